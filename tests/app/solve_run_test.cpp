// The single-thread solve run: key moves, solution modes, run state (stop,
// pause, skip), time limit, progress line and move texts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/solve_test_support.h"
#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "problems/solving_driver.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/run/key_proof.h"
#include "engine/run/solve_run.h"
#include "engine/run/solve_stages.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using solve_test::ProblemFromFen;

// The start board's own context, serving the run of its problem.
void GiveContext(TChessboard& root) { EnsureRootContext(root); }

std::string KeysText(const TChessboard& root, const TMoveList& keys) {
    return FormatMoveListText(root, keys.m_vMoves);
}

struct KeyCase {
    const char* name;
    const char* fen;
    uint16_t moves;
    bool all;
    int result;
    const char* keys;
};

// Known problems: unique keys, a position with two mates in one, one without
// mate.
const KeyCase kKeyCases[] = {
    {"BackRankMateInOne", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, false, 1, "Ra1-a8"},
    {"MorphyMateInTwo", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, false, 1, "Ra1-a6"},
    {"NoMateWithLoneQueen", "k7/8/8/8/8/8/8/KQ6 w - - 0 1", 1, false, 0, ""},
    {"TwoMatesOneSolutionStopsAtFirst", "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1", 1, false, 1, "Ra1-a8"},
    {"TwoMatesAllSolutions", "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1", 1, true, 2, "Ra1-a8, Rb1-b8"},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class SolveRunKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SolveRunKeys, FindsTheKeysOfThePosition) {
    const KeyCase& c = GetParam();
    auto problem = ProblemFromFen(c.fen, c.moves);
    TChessboard& root = *problem->m_pRootBoard;
    GiveContext(root);
    if (c.all) problem->m_bySolutionMode = 2;
    TMoveList keys;
    const int result = SolveSingleThread(root, problem->m_shPlies, keys);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(KeysText(root, keys), c.keys);
    // Every key also reached the problem record.
    EXPECT_EQ(problem->m_vKeyMoves.size(), keys.size());
}

INSTANTIATE_TEST_SUITE_P(Positions, SolveRunKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SolveRun, StopRulesEndAnAllSolutionsRunAfterTheirCount) {
    // Three mates in one: Ra8, Rb8, Rc8.
    const struct {
        uint32_t options;
        const char* keys;
        bool stopped;
    } cases[] = {
        {0, "Ra1-a8, Rb1-b8, Rc1-c8", false},
        {OPT_STOPONDUAL, "Ra1-a8, Rb1-b8", true},
        {OPT_STOPON3SOL, "Ra1-a8, Rb1-b8, Rc1-c8", true},
        {OPT_STOPON4SOL, "Ra1-a8, Rb1-b8, Rc1-c8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto problem = ProblemFromFen("6k1/5ppp/8/8/8/8/8/RRR3K1 w - - 0 1", 1);
        problem->m_nOptions = OPT_ALLSOLUTIONS | c.options;
        GiveContext(*problem->m_pRootBoard);
        TMoveList keys;
        bool stopped = false;
        TSolveArgs args;
        args.m_pbStopped = &stopped;
        const int result = SolveSingleThread(*problem->m_pRootBoard, 1, keys, args);
        EXPECT_EQ(KeysText(*problem->m_pRootBoard, keys), c.keys);
        EXPECT_EQ(result, int(keys.size()));  // keys found before a stop still count
        EXPECT_EQ(stopped, c.stopped);
    }
}

int g_nSolutionsReported = 0;

TEST(SolveRun, TheSameKeyTwiceIsRecordedOnceAndTriggersNoStopRule) {
    TChessProblem problem;
    problem.m_nOptions = OPT_STOPONDUAL;
    problem.m_pfnSolutionFound = [](uint32_t, const char*, uint32_t, const std::wstring&) { ++g_nSolutionsReported; };
    g_nSolutionsReported = 0;
    const TMove a{0, 56, 0, 0}, b{1, 57, 0, 0};
    ProblemAddKeyMove(&problem, a, "Ra1-a8");
    ProblemAddKeyMove(&problem, TMove{0, 56, 0, 5}, "Ra1-a8");  // same move, other score
    EXPECT_EQ(problem.m_vKeyMoves.size(), 1u);
    EXPECT_EQ(problem.GetRunState(), RUN_STATE_RUNNING);
    ProblemAddKeyMove(&problem, b, "Rb1-b8");
    EXPECT_EQ(problem.m_vKeyMoves.size(), 2u);
    EXPECT_EQ(problem.GetRunState(), RUN_STATE_STOP);
    EXPECT_EQ(problem.GetRunStateThread(), RUN_STATE_ALL_THREADS);
    EXPECT_EQ(g_nSolutionsReported, 2);  // each new key once
}

TEST(SolveRun, CountsEachPassUnderItsKindWithoutTheProofs) {
    // Kh4-g3 mates in two; kept to the light squares the rook never reaches
    // a1: the pass under that mask finds nothing, its relaxation step (no
    // one-colour play) finds the key, and pass 2 follows for the others.
    const struct {
        const char* name;
        uint32_t mask;
        int64_t heuristics, plain, withoutHeuristics;
    } cases[] = {
        {"UnderHeuristicsThenPass2", SH_ONECOLORPLAYPOSSIBLE | SH_AREKINGSNEAR, 2, 0, 1},
        {"WithoutHeuristicsFromTheStart", 0, 0, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto problem = ProblemFromFen("8/8/8/8/7K/8/R7/7k w - - 0 1", 2);
        problem->m_bySolutionMode = 2;
        TChessboard& root = *problem->m_pRootBoard;
        GiveContext(root);
        root.m_nHeuristics = c.mask;
        if (c.mask != 0) root.m_byOneColorPlay = uint8_t((root.m_byOneColorPlay & ~3u) | 1u);
        const TSolveStageFigures before = ReadSolveStages();
        const int64_t proofPositions = g_KeyProofTotals.m_llPositions.load();
        TMoveList keys;
        ASSERT_EQ(SolveSingleThread(root, problem->m_shPlies, keys), 1);
        EXPECT_EQ(KeysText(root, keys), "Kh4-g3");
        const TSolveStageFigures f = ReadSolveStages() - before;
        EXPECT_EQ(f.m_aKindPasses[PASS_HEURISTICS], c.heuristics);
        EXPECT_EQ(f.m_aKindPasses[PASS_FIRST_PLAIN], c.plain);
        // Whether a plain first pass needs pass 2 is the search's verdict.
        if (c.withoutHeuristics >= 0) {
            EXPECT_EQ(f.m_aKindPasses[PASS_WITHOUT_HEURISTICS], c.withoutHeuristics);
        }
        int64_t positions = 0;
        for (unsigned k = 0; k < PASS_KIND_COUNT; ++k) {
            if (f.m_aKindPasses[k] > 0) {
                EXPECT_GT(f.m_aKindPositions[k], 0) << PassKindName(TPassKind(k));
            }
            positions += f.m_aKindPositions[k];
        }
        // A move searched again after a "no mate" is counted with the
        // positions of its pass, never more; pass 2 searches every first move
        // but the key, and this mate in two's other moves all met a refutation
        // in the passes before.
        for (unsigned k = 0; k < PASS_KIND_COUNT; ++k) {
            EXPECT_LE(f.m_aKindRepeatPositions[k], f.m_aKindAgainPositions[k]) << PassKindName(TPassKind(k));
            EXPECT_LE(f.m_aKindAgainPositions[k], f.m_aKindPositions[k]) << PassKindName(TPassKind(k));
            EXPECT_EQ(f.m_aKindMatesAfterNoMate[k], 0) << PassKindName(TPassKind(k));
        }
        EXPECT_EQ(f.m_aKindAgainMoves[PASS_WITHOUT_HEURISTICS], c.mask != 0 ? 18 : 0);
        EXPECT_EQ(f.m_aKindAgainMoves[PASS_FIRST_PLAIN], 0);
        // The passes and the proofs they ran make up the run's positions.
        EXPECT_EQ(positions + (g_KeyProofTotals.m_llPositions.load() - proofPositions),
                  problem->m_run.m_llPositionCount.load());
    }
}

TEST(SolveRun, FirstMoveHistoryCountsTheMovesSearchedAgainAfterANoMate) {
    // Each step: a first move's verdict in a pass (mate, no mate or neither)
    // and the positions it counted.
    struct TStep {
        uint32_t move;
        char verdict;  // 'm' mate, 'n' no mate, 'd' neither (a doubtful answer)
        int64_t positions;
    };
    const struct {
        const char* name;
        std::vector<TStep> steps;
        int64_t againMoves, againPositions, repeatMoves, repeatPositions, mates;
    } cases[] = {
        {"SearchedOnce", {{1, 'n', 7}}, 0, 0, 0, 0, 0},
        {"NoMateRepeated", {{1, 'n', 7}, {1, 'n', 7}}, 1, 7, 1, 7, 0},
        {"NoMateWithOtherPositions", {{1, 'n', 7}, {1, 'n', 9}}, 1, 9, 0, 0, 0},
        {"DoubtfulFirst", {{1, 'd', 7}, {1, 'n', 7}}, 0, 0, 0, 0, 0},
        {"NoMateThenDoubtful", {{1, 'n', 7}, {1, 'd', 7}}, 1, 7, 0, 0, 0},
        {"NoMateThenMate", {{1, 'n', 7}, {1, 'm', 7}}, 1, 7, 0, 0, 1},
        // A "no mate" stays, the positions compared are the last search's.
        {"NoMateKeptOverADoubtfulPass", {{1, 'n', 5}, {1, 'd', 7}, {1, 'n', 7}}, 2, 14, 1, 7, 0},
        {"MovesApart", {{1, 'n', 5}, {2, 'd', 5}, {2, 'n', 5}, {1, 'n', 5}}, 1, 5, 1, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSolveStageFigures before = ReadSolveStages();
        TFirstMoveHistory history;
        for (const TStep& s : c.steps)
            history.Count(PASS_HEURISTICS, s.move, s.verdict == 'm', s.verdict == 'n', s.positions);
        const TSolveStageFigures f = ReadSolveStages() - before;
        EXPECT_EQ(f.m_aKindAgainMoves[PASS_HEURISTICS], c.againMoves);
        EXPECT_EQ(f.m_aKindAgainPositions[PASS_HEURISTICS], c.againPositions);
        EXPECT_EQ(f.m_aKindRepeatMoves[PASS_HEURISTICS], c.repeatMoves);
        EXPECT_EQ(f.m_aKindRepeatPositions[PASS_HEURISTICS], c.repeatPositions);
        EXPECT_EQ(f.m_aKindMatesAfterNoMate[PASS_HEURISTICS], c.mates);
        EXPECT_EQ(f.m_aKindAgainMoves[PASS_WITHOUT_HEURISTICS], 0);
    }
}

TEST(SolveRun, RefusesARootWithoutContextOrWithBlackToMove) {
    auto problem = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    TChessboard& root = *problem->m_pRootBoard;
    TMoveList keys;
    EXPECT_THROW(SolveSingleThread(root, 1, keys), ChessException);
    GiveContext(root);
    EXPECT_THROW(SolveSingleThread(root, 2, keys), ChessException);
    EXPECT_EQ(root.m_shPliesLeft, 1);
}

TEST(SolveRun, WithoutProblemSolvesAndRecordsNothingElsewhere) {
    auto problem = ProblemFromFen("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2);
    TChessboard root(*problem->m_pRootBoard);
    root.m_pProblem = nullptr;
    AttachSolveRun(root);
    root.m_pSearchContext = nullptr;
    GiveContext(root);
    TMoveList keys;
    EXPECT_EQ(SolveSingleThread(root, 3, keys), 1);
    EXPECT_EQ(KeysText(root, keys), "Ra1-a6");
    FreeSearchContext(root);
}

// ------------------------------------------------------------ run state

// The search is held at its 1000th position while another thread posts the
// stop; once let go it must end within a few positions, with no key.
TEST(SolveRun, StopFromAnotherThreadEndsALongSolvePromptly) {
    auto problem = ProblemFromFen(solve_test::LongSearchFen, solve_test::LongSearchMoves);
    TChessboard& root = *problem->m_pRootBoard;
    GiveContext(root);
    solve_test::SearchFreeze freeze(1000);
    TMoveList keys;
    bool stopped = false;
    auto run = std::async(std::launch::async, [&] {
        TSolveArgs args;
        args.m_pbStopped = &stopped;
        return SolveSingleThread(root, problem->m_shPlies, keys, args);
    });
    ASSERT_TRUE(freeze.WaitUntilFrozen());
    problem->StopAllThreads();
    freeze.Release();
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    EXPECT_LT(run.get(), 0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(keys.size(), 0u);
    EXPECT_LT(freeze.CountedAfterRelease(), 100) << "the stop must end the search at its next polls";
}

TEST(SolveRun, StopMeantForAnotherWorkerDoesNotEndTheRun) {
    auto problem = ProblemFromFen("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2);
    GiveContext(*problem->m_pRootBoard);
    ASSERT_TRUE(problem->PassStopTo(5));
    TMoveList keys;
    EXPECT_EQ(SolveSingleThread(*problem->m_pRootBoard, 3, keys), 1);
}

// A mate in one solved on its own thread from a paused start; result stays
// -100 until the run returns.
struct PausedRun {
    std::unique_ptr<TChessProblem> problem = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    std::atomic<int> result{-100};
    TMoveList keys;
    std::thread solver;

    PausedRun() {
        GiveContext(*problem->m_pRootBoard);
        EXPECT_TRUE(problem->SetRunState(RUN_STATE_PAUSED, RUN_STATE_ALL_THREADS));
        solver = std::thread([this] { result = SolveSingleThread(*problem->m_pRootBoard, 1, keys); });
    }
    ~PausedRun() {
        if (solver.joinable()) {
            problem->StopAllThreads();
            solver.join();
        }
    }
};

TEST(SolveRun, PauseHoldsTheRunUntilReleased) {
    PausedRun run;
    platform::SleepMs(150);
    EXPECT_EQ(run.result.load(), -100) << "a paused run went on";
    ASSERT_TRUE(run.problem->SetRunState(RUN_STATE_RUNNING, RUN_STATE_ALL_THREADS));
    run.solver.join();
    EXPECT_EQ(run.result.load(), 1);
}

TEST(SolveRun, StopWhilePausedEndsTheRun) {
    PausedRun run;
    platform::SleepMs(50);
    run.problem->StopAllThreads();
    run.solver.join();
    EXPECT_LT(run.result.load(), 0);
}

TEST(SolveRun, SkipRequestAtTheTopLevelIsServedAndTheStateRestored) {
    // A request posted before the run: the first root move is sent to the end
    // of the list, the run goes on and still finds the key.
    auto problem = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    GiveContext(*problem->m_pRootBoard);
    ASSERT_TRUE(problem->SkipAnalysedMove(0, 599, 2, TMove{}, 1));
    TMoveList keys;
    EXPECT_EQ(SolveSingleThread(*problem->m_pRootBoard, 1, keys), 1);
    EXPECT_EQ(KeysText(*problem->m_pRootBoard, keys), "Ra1-a8");
    EXPECT_EQ(problem->GetRunState(), RUN_STATE_RUNNING);
}

// The time limit on a manual clock, with the search held still: 999 ms in,
// the run goes on; at 1000 ms the watch stops it and says so.
// The long solve of `problem` on its own thread, telling whether the time
// limit ended it.
std::future<int> StartLongSolve(TChessProblem& problem, TMoveList& keys, bool& hit) {
    GiveContext(*problem.m_pRootBoard);
    return std::async(std::launch::async, [&problem, &keys, &hit] {
        TSolveArgs args;
        args.m_pbTimeLimitHit = &hit;
        return SolveSingleThread(*problem.m_pRootBoard, problem.m_shPlies, keys, args);
    });
}

TEST(SolveRun, TimeLimitEndsTheRunAndSaysSo) {
    platform::ManualClock clock(5000);
    solve_test::TimeLimitScope limit(1);
    auto problem = ProblemFromFen(solve_test::LongSearchFen, solve_test::LongSearchMoves);
    solve_test::SearchFreeze freeze;
    TMoveList keys;
    bool hit = false;
    auto run = StartLongSolve(*problem, keys, hit);
    ASSERT_TRUE(freeze.WaitUntilFrozen());
    clock.Advance(999);
    ASSERT_TRUE(solve_test::WaitForRunWatchPolls());
    EXPECT_EQ(problem->GetRunState(), RUN_STATE_RUNNING) << "stopped before the limit";
    clock.Advance(1);
    EXPECT_TRUE(solve_test::WaitFor([&] { return problem->GetRunState() == RUN_STATE_STOP; }));
    freeze.Release();
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    EXPECT_LT(run.get(), 0);
    EXPECT_TRUE(hit);
}

// The time the heuristics dialog stood open during the run is added to the
// limit; what earlier runs' prompts took is not.
TEST(SolveRun, TimeInTheHeuristicsPromptIsNotCountedAgainstTheLimit) {
    platform::ManualClock clock(5000);
    solve_test::TimeLimitScope limit(1);
    auto problem = ProblemFromFen(solve_test::LongSearchFen, solve_test::LongSearchMoves);
    problem->m_run.m_ullPromptMs = 60000;  // an earlier run's prompts
    solve_test::SearchFreeze freeze;
    TMoveList keys;
    bool hit = false;
    auto run = StartLongSolve(*problem, keys, hit);
    ASSERT_TRUE(freeze.WaitUntilFrozen());
    problem->m_run.m_ullPromptMs += 3000;  // this run's prompt stood open 3 s
    clock.Advance(3999);
    ASSERT_TRUE(solve_test::WaitForRunWatchPolls());
    EXPECT_EQ(problem->GetRunState(), RUN_STATE_RUNNING) << "the prompt's time counted";
    clock.Advance(1);
    EXPECT_TRUE(solve_test::WaitFor([&] { return problem->GetRunState() == RUN_STATE_STOP; }));
    freeze.Release();
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    EXPECT_TRUE(hit);
}

// ------------------------------------------------------------ progress

std::vector<std::string> g_vProgressLines;
std::mutex g_progressMutex;
int g_nLiveContextReports = 0;

size_t ProgressLineCount() {
    std::lock_guard<std::mutex> lock(g_progressMutex);
    return g_vProgressLines.size();
}

// Progress on a manual clock, with the search held inside a root move: no
// line in the first 999 ms, one at 1000 ms, the next a second later.
TEST(SolveRun, ReportsProgressEverySecondDuringALongRootMove) {
    platform::ManualClock clock(5000);
    auto problem = ProblemFromFen(solve_test::LongSearchFen, solve_test::LongSearchMoves);
    GiveContext(*problem->m_pRootBoard);
    g_vProgressLines.clear();
    g_nLiveContextReports = 0;
    const TProgressTextCallback previous = g_pfnProgressTextCallback.exchange([](TChessboard* board, const void* key) {
        std::lock_guard<std::mutex> lock(g_progressMutex);
        if (board == nullptr) return;
        // The watch thread hands over a copy that cannot reach the context
        // the search is writing, with what that context held.
        if (board->m_pSearchContext != nullptr || key == nullptr) ++g_nLiveContextReports;
        g_vProgressLines.push_back(BuildConsoleProgressLine(*board, 79, static_cast<const TWatchReport*>(key)));
    });
    solve_test::SearchFreeze freeze;
    TMoveList keys;
    auto run = std::async(std::launch::async,
                          [&] { return SolveSingleThread(*problem->m_pRootBoard, problem->m_shPlies, keys); });
    ASSERT_TRUE(freeze.WaitUntilFrozen());
    clock.Advance(999);
    ASSERT_TRUE(solve_test::WaitForRunWatchPolls());
    EXPECT_EQ(ProgressLineCount(), 0u) << "a report before the first second";
    clock.Advance(1);
    EXPECT_TRUE(solve_test::WaitFor([] { return ProgressLineCount() == 1; }));
    clock.Advance(999);
    ASSERT_TRUE(solve_test::WaitForRunWatchPolls());
    EXPECT_EQ(ProgressLineCount(), 1u);
    clock.Advance(1);
    EXPECT_TRUE(solve_test::WaitFor([] { return ProgressLineCount() == 2; }));
    problem->StopAllThreads();
    freeze.Release();
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    g_pfnProgressTextCallback = previous;
    EXPECT_LT(run.get(), 0);
    std::lock_guard<std::mutex> lock(g_progressMutex);
    ASSERT_EQ(g_vProgressLines.size(), 2u);
    EXPECT_EQ(g_nLiveContextReports, 0);
    // Pass, mask, register counts, the root move under search, percentage
    // and positions, padded with blanks.
    EXPECT_TRUE(std::regex_match(g_vProgressLines[0],
                                 std::regex(R"(Pass 1, 00000000 \d+/\d+ [KQRBN]?[a-h][1-8][-:][a-h][1-8][QRBN]? )"
                                            R"(\d+\.\d% [1-9]\d* *)")))
        << g_vProgressLines[0];
}

TEST(ConsoleProgress, PrintsTheLineAsItIsAndNothingForANullBoard) {
    auto problem = ProblemFromFen("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2);
    TChessboard& root = *problem->m_pRootBoard;
    GiveContext(root);
    problem->m_run.m_fProgressPercent = 12.5f;
    problem->m_run.m_llPositionCount = 4321;
    TChessboard* child = PrepareChild(root);
    ASSERT_NE(child, nullptr);
    TMove key{0, 40, 0, 0};  // Ra1-a6
    ASSERT_EQ(MakeWhiteMove(*child, key), MOVE_MADE);

    const std::string line = BuildConsoleProgressLine(*child);
    EXPECT_EQ(line.rfind("Pass 1, 00000000 ", 0), 0u) << line;
    EXPECT_NE(line.find("Ra1-a6 12.5% 4321"), std::string::npos) << line;
    EXPECT_EQ(line.size(), 79u);

    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    FILE* previous = g_pConsoleProgressStream.exchange(out);
    ConsoleProgressCallback(nullptr, root.m_pSearchContext->m_pPlyStack);
    ConsoleProgressCallback(child, nullptr);
    g_pConsoleProgressStream = previous;
    std::rewind(out);
    std::string written;
    for (int c; (c = std::fgetc(out)) != EOF;) written += char(c);
    std::fclose(out);
    // The '%' of the line reaches the console untouched (never a format).
    EXPECT_EQ(written, line + '\r');

    // A watch report: the copy has no context, the report gives its
    // relaxation letter and thread key as the context held them.
    root.m_pSearchContext->m_bySubPassLetterIndex = 2;
    const TWatchReport facts = MakeWatchReport(*child->m_pSearchContext);
    EXPECT_EQ(facts.m_bySubPassLetterIndex, 2);
    EXPECT_EQ(facts.m_nThreadKey, reinterpret_cast<uintptr_t>(root.m_pSearchContext->m_pPlyStack));
    TChessboard copy = *child;
    copy.m_pSearchContext = nullptr;
    EXPECT_EQ(BuildConsoleProgressLine(copy, 79, &facts).rfind("Pass 1b, 00000000 ", 0), 0u);
    EXPECT_EQ(BuildConsoleProgressLine(copy).rfind("Pass 1, 00000000 ", 0), 0u);
}

// ------------------------------------------------------------ move texts

struct TextCase {
    const char* fen;
    TMove move;
    const char* text;
};

const TextCase kTextCases[] = {
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", {3, 39, 0, 0}, "Qd1-h5"},
    {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", {52, 59, KIND_KNIGHT, 0}, "e7:d8N"},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", {4, 6, 0, 0}, "0-0"},
    {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", {4, 2, 0, 0}, "0-0-0"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {36, 43, 0, 0}, "e5:d6"},
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", {12, 28, 0, 0}, "e2-e4"},
};

TEST(MoveTexts, FormatOnTheBoardAndAsTheLastMove) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.text);
        auto problem = ProblemFromFen(c.fen, 1);
        TChessboard& root = *problem->m_pRootBoard;
        EXPECT_EQ(FormatMoveOnBoard(root, c.move), c.text);
        GiveContext(root);
        TChessboard* child = PrepareChild(root);
        ASSERT_NE(child, nullptr);
        TMove m = c.move;
        ASSERT_EQ(MakeWhiteMove(*child, m), MOVE_MADE);
        std::string text;
        const TMove last = LastMoveText(*child, text);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(TMove::IsSameMove(last, c.move));
    }
}

TEST(MoveTexts, WithoutParentThePieceOnTheTargetAndNoCaptureSign) {
    TChessboard board(false);
    board.ClearSquares();
    board.m_aBoard[39] = WHITE_QUEEN;
    board.m_pParent = nullptr;
    board.m_LastMove = TMove{3, 39, 0, 0};
    char text[8];
    WriteLastMoveText(board, text);
    EXPECT_STREQ(text, "Qd1-h5");
}

}  // namespace

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "engine/run/solve_root.h"

namespace {

// The watch thread is left to end with the process: a process ends without
// waiting for it. A child whose watch thread is held in a progress report
// (it never returns) ends at once; were the thread stopped and joined at the
// end, the child would wait for it until its alarm ends it. The child is a
// fresh run of this test alone, with no thread of this process.
TEST(SolveRun, TheProcessEndsWithoutWaitingForTheWatchThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(static_cast<unsigned>(solve_test::kDeadline.count()));
            platform::ManualClock clock(5000);
            static std::atomic<bool> reporting{false};
            g_pfnProgressTextCallback = [](TChessboard*, const void*) {
                reporting = true;
                for (;;) ::pause();
            };
            auto* watch = new solve_root::TRunWatch(nullptr, -1, 5000);
            watch->SetLine(TChessboard(false));
            clock.Advance(1000);
            while (!reporting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
