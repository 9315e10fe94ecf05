// The solving driver: texts of the results, the passes of SolveProblem, its
// flags on every exit, and the regression run with its log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/solve_test_support.h"
#include "board/chess_exception.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "engine/run/solve_run.h"
#include "stores/tablebase/lichess_cache.h"

namespace {

using solve_test::CollectionFromText;
using solve_test::ProblemFromFen;
using solve_test::ReadFile;

// ------------------------------------------------------------ texts

TEST(SolveTexts, SecondsAreCutToTheirDecimalsAndZeroDecimalsLeftOut) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"},        {5, "0.005"},       {500, "0.500"},    {999, "0.999"},   {1000, "1"},
        {1005, "1"},     {1239, "1.23"},     {59999, "59.99"},  {60000, "60"},    {61299, "61.2"},
        {599999, "599.9"}, {600000, "600"}, {754321, "754"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(FormatSolveSeconds(ms), text) << ms;
}

TEST(SolveTexts, MirroredMovesSwapFilesAndKeepRanks) {
    const std::vector<TMove> moves{{0, 40, 0, 0}, {52, 59, KIND_KNIGHT, 0}};
    const std::vector<TMove> mirrored = MirrorMoves(moves);
    EXPECT_EQ(mirrored[0].m_byFrom, 7);
    EXPECT_EQ(mirrored[0].m_byTo, 47);
    EXPECT_EQ(mirrored[1].m_byFrom, 51);
    EXPECT_EQ(mirrored[1].m_byTo, 60);
    EXPECT_EQ(mirrored[1].m_byPromotion, KIND_KNIGHT);
    const std::vector<TMove> back = MirrorMoves(mirrored);
    EXPECT_TRUE(TMove::IsSameMove(back[1], moves[1]));
}

TEST(SolveTexts, KeysMeetAnswersByTheSolutionMode) {
    const TMove a{0, 56, 0, 0}, b{1, 57, 0, 0}, c{2, 58, 0, 0};
    struct Case {
        bool all;
        std::vector<TMove> keys, answers;
        bool met;
    };
    const Case cases[] = {
        {false, {a}, {a}, true},       {false, {a}, {a, b}, true},   {false, {c}, {a, b}, false},
        {false, {}, {a}, false},       {false, {a}, {}, true},       {true, {a}, {a, b}, false},
        {true, {b, a}, {a, b}, true},  {true, {a, b, c}, {a, b}, false},
    };
    for (const Case& k : cases) {
        TChessProblem p;
        if (k.all) p.m_nOptions |= OPT_ALLSOLUTIONS;
        EXPECT_EQ(KeysMeetAnswers(p, k.keys, k.answers), k.met)
            << k.all << " " << k.keys.size() << " " << k.answers.size();
    }
}

TEST(SolveTexts, RegressionLineForEachVerdict) {
    auto p = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, 7);
    p->m_wsDescription = L"Back rank";
    const TChessboard& root = *p->m_pRootBoard;
    const TMove key{0, 56, 0, 0}, other{0, 48, 0, 0};
    EXPECT_EQ(RegressionResultLine(*p, root, {key}, {key}, 1500), "7. #1 Back rank: OK (1.50 sec.)\n");
    EXPECT_EQ(RegressionResultLine(*p, root, {key}, {other}, 20),
              "7. #1 Back rank: Failed: expected Ra1-a7 found Ra1-a8 (0.020 sec.)\n");
    EXPECT_EQ(RegressionResultLine(*p, root, {}, {key}, 0),
              "7. #1 Back rank: Failed: expected Ra1-a8 found no solution (0 sec.)\n");
    EXPECT_EQ(RegressionResultLine(*p, root, {key}, {}, 0),
              "7. #1 Back rank: Not checked (no stored answer): found Ra1-a8 (0 sec.)\n");
}

// ------------------------------------------------------------ SolveProblem

struct SolveOutcome {
    std::vector<TMove> keys;
    int passes = 0;
    bool timeLimitHit = false;
    uint64_t elapsed = 0;
};

int g_nPassesStarted = 0;
void CountPass(TChessProblem*) { ++g_nPassesStarted; }

// The arguments of a SolveProblem call without a regression log; Run makes
// the call.
struct SolveCall {
    TMoveList keys;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    bool hit = false;
    void Run(TChessProblem& problem) {
        SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, hit);
    }
};

SolveOutcome Solve(TChessProblem& problem, bool regression = false) {
    g_nPassesStarted = 0;
    problem.m_pfnPassStarting = CountPass;
    TMoveList keys;
    SolveOutcome out;
    uint64_t promptMs = 0;
    TDbRecord rec;
    rec.m_nDate = 123;
    // No database lookup: these runs must search (the database has its own tests).
    SolveProblem(problem, keys, nullptr, out.elapsed, false, rec, promptMs, 0, regression, nullptr, out.timeLimitHit);
    EXPECT_EQ(rec.m_nDate, 0) << "no answer from the solved-problems database";
    out.keys = keys.m_vMoves;
    out.passes = g_nPassesStarted;
    return out;
}

TEST(SolveProblem, TimedRelaxationsRaiseTheExpectedPassesOncePerPair) {
    TChessProblem problem;
    problem.m_run.m_llExpectedPasses = 3;
    EXPECT_TRUE(ProblemAddTimedRelaxation(&problem, 0x10, 7));
    EXPECT_FALSE(ProblemAddTimedRelaxation(&problem, 0x10, 7)) << "a second thread hands over the same pair";
    EXPECT_TRUE(ProblemAddTimedRelaxation(&problem, 0x10, 8));
    EXPECT_EQ(problem.m_run.m_llExpectedPasses.load(), 5);
    EXPECT_EQ(problem.m_setTimedRelaxations.size(), 2u);
    EXPECT_FALSE(ProblemAddTimedRelaxation(nullptr, 1, 1));
}

// The settings of a run as the window's solving thread and the console give
// them: threads and levels (a THREADS clause wins unless overridden) and
// the scheduler levels by the stipulation's depth.
TEST(SolveProblem, RunThreadSettingsFollowTheLayoutTheClauseAndTheDepth) {
    auto problem = ProblemFromFen("8/8/8/8/8/5k2/8/KQ6 w - - 0 1", 9);  // 17 half-moves
    ApplyRunThreadSettings(*problem, TThreadLayout{4, 2}, false);
    EXPECT_EQ(problem->m_byThreads, 4);
    EXPECT_EQ(problem->m_byThreadLevels, 2);
    EXPECT_EQ(problem->m_byRunSchedulerLevels, 1) << "(17 - 15) / 2";
    problem->m_byThreads = 3;  // as a THREADS 3^1 clause
    problem->m_byThreadLevels = 1;
    ApplyRunThreadSettings(*problem, TThreadLayout{4, 2}, false, 0);
    EXPECT_EQ(problem->m_byThreads, 3) << "the clause wins";
    EXPECT_EQ(problem->m_byRunSchedulerLevels, 0) << "no scheduler levels set";
    ApplyRunThreadSettings(*problem, TThreadLayout{16, 1}, true);
    EXPECT_EQ(problem->m_byThreads, 16) << "--threads overrides it";
    problem->m_shSchedulerLevels = 0;  // SCHEDULERLEVELS 0 in the file
    ApplyRunThreadSettings(*problem, TThreadLayout{16, 1}, true);
    EXPECT_EQ(problem->m_byRunSchedulerLevels, 0);
}

TEST(SolveProblem, PassesFollowTheMirrorOptionsAndKeysAreStartBoardMoves) {
    const char* const morphy = "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1";
    // Castling key: the mirror would be another problem, so no mirrored pass
    // unless asked for with MIRRORONLY.
    const char* const castling = "8/8/2P5/p7/5R2/6k1/8/R3K2R w KQ - 0 1";
    const char* const castlingDenied = "8/8/2P5/p7/5R2/6k1/8/R3K2R w - - 0 1";
    struct Case {
        const char* fen;
        uint32_t options;
        int passes;
        const char* keys;
    };
    const Case cases[] = {
        {morphy, 0, 2, "Ra1-a6"},
        {morphy, OPT_NOMIRROR, 1, "Ra1-a6"},
        {morphy, OPT_MIRRORONLY, 1, "Ra1-a6"},
        {castling, 0, 1, "0-0"},
        {castlingDenied, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.options));
        auto p = ProblemFromFen(c.fen, 2);
        p->m_nOptions = c.options;
        const uint8_t before = p->m_pRootBoard->m_aBoard[0];
        const SolveOutcome out = Solve(*p);
        EXPECT_EQ(out.passes, c.passes);
        if (c.keys) {
            EXPECT_EQ(FormatMoveListText(*p->m_pRootBoard, out.keys), c.keys);
        }
        // The start board is back as it was.
        EXPECT_EQ(p->m_pRootBoard->m_aBoard[0], before);
        EXPECT_FALSE(p->m_abMirrorFlags[0]);
    }
}

// The mirror pass searches the start board mirrored: the keys it finds are
// listed and told as moves of the start board (once), never as the mirrored
// board's moves (a rook on h1 where the problem has none).
std::vector<std::string> g_ToldKeys;
void NoteToldKey(uint32_t, const char* text, uint32_t, const std::wstring&) { g_ToldKeys.push_back(text); }

TEST(SolveProblem, TheMirrorPassTellsTheKeysOfTheStartBoard) {
    for (uint32_t options : {uint32_t(0), uint32_t(OPT_ALLSOLUTIONS), uint32_t(OPT_MIRRORONLY)}) {
        SCOPED_TRACE(options);
        auto p = ProblemFromFen("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2);
        p->m_nOptions = options;
        g_ToldKeys.clear();
        p->m_pfnSolutionFound = NoteToldKey;
        Solve(*p);
        EXPECT_EQ(g_ToldKeys, std::vector<std::string>{"Ra1-a6"});
        ASSERT_EQ(p->m_vKeyMoves.size(), 1u);
        EXPECT_EQ(FormatMoveListText(*p->m_pRootBoard, p->m_vKeyMoves), "Ra1-a6");
    }
}

TEST(SolveProblem, ClearsAnEarlierStopAndRestoresTheFlags) {
    auto p = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    p->m_nOptions = OPT_NOMIRROR;
    p->StopAllThreads();
    p->m_bStopRequested = true;
    SetProgressTextCallback(nullptr);
    const SolveOutcome out = Solve(*p);
    ASSERT_EQ(out.keys.size(), 1u);
    EXPECT_TRUE(p->m_bRunFinished.load());
    EXPECT_FALSE(p->m_bSolving.load());
    EXPECT_EQ(g_pfnProgressTextCallback.load(), nullptr);
}

// A stop asked after the run was requested holds, though the solve has not
// begun; without the request the solve clears it as an earlier run's.
TEST(SolveProblem, AStopAskedAfterTheRunRequestHolds) {
    for (const bool requested : {true, false}) {
        SCOPED_TRACE(requested ? "requested" : "not requested");
        auto p = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
        p->m_nOptions = OPT_NOMIRROR;
        if (requested) PrepareRunRequest(*p);
        p->m_bStopRequested = true;
        p->StopAllThreads();
        const SolveOutcome out = Solve(*p);
        EXPECT_EQ(out.keys.size(), requested ? 0u : 1u);
        // The request is used up: the next solve clears an earlier stop.
        const SolveOutcome again = Solve(*p);
        EXPECT_EQ(again.keys.size(), 1u);
    }
}

TEST(SolveProblem, ABadStartPositionThrowsWithTheFlagsRestored) {
    // White to move while Black stands in check (set up behind the reader's back).
    auto p = ProblemFromFen("6k1/8/8/8/8/8/8/K7 w - - 0 1", 1);
    p->m_pRootBoard->m_aBoard[6] = WHITE_ROOK;
    SetProgressTextCallback(nullptr);
    SolveCall call;
    EXPECT_THROW(call.Run(*p), ChessException);
    EXPECT_TRUE(p->m_bRunFinished.load());
    EXPECT_FALSE(p->m_bSolving.load());
    EXPECT_EQ(g_pfnProgressTextCallback.load(), nullptr);
}

TEST(SolveProblem, RefusesProblemsOtherThanDirectMates) {
    auto p = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    p->SetSelfmateLength(1);
    SolveCall call;
    EXPECT_THROW(call.Run(*p), ChessException);
}

// The solve is held at its 1000th position while another thread posts the
// stop; once let go it ends within a few positions, without keys.
TEST(SolveProblem, StopFromAnotherThreadEndsTheSolvePromptly) {
    auto p = ProblemFromFen(solve_test::LongSearchFen, solve_test::LongSearchMoves);
    solve_test::SearchFreeze freeze(1000);
    SolveCall call;
    auto run = std::async(std::launch::async, [&] { call.Run(*p); });
    ASSERT_TRUE(freeze.WaitUntilFrozen());
    EXPECT_TRUE(p->m_bSolving.load());
    p->m_bStopRequested = true;
    p->StopAllThreads();
    freeze.Release();
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    EXPECT_EQ(call.keys.size(), 0u);
    EXPECT_LT(freeze.CountedAfterRelease(), 100);
    EXPECT_FALSE(call.hit);
}

// On a manual clock only the heuristics prompt moves time: the solve's
// elapsed time, which leaves the prompt out, is then exactly zero, and the
// prompt's time is added to the caller's total in promptMs. Asked once per run, on the first
// pass; a solve without the prompt setting never asks.
TEST(SolveProblem, ElapsedTimeLeavesOutThePromptTime) {
    struct Row {
        bool asked;
        uint64_t promptMs;
    } rows[] = {{true, 50}, {true, 12340}, {true, 0}, {false, 50}};
    static platform::ManualClock* s_clock = nullptr;
    static uint64_t s_promptMs = 0;
    static int s_prompts = 0;
    const bool before = ProgramOptions().PromptHeuristics.load();
    for (const Row& r : rows) {
        platform::ManualClock clock(1000);
        s_clock = &clock;
        s_promptMs = r.promptMs;
        s_prompts = 0;
        ProgramOptions().PromptHeuristics = r.asked;
        auto p = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
        p->m_nOptions = OPT_NOMIRROR;
        p->m_pfnHeuristicsPrompt = [](TChessboard*, uint8_t, void*) {
            ++s_prompts;
            s_clock->Advance(s_promptMs);
            return 1;
        };
        SolveCall call;
        call.promptMs = 777;  // the caller's total so far
        call.Run(*p);
        EXPECT_EQ(s_prompts, r.asked ? 1 : 0);
        EXPECT_EQ(call.promptMs, 777 + (r.asked ? r.promptMs : 0u));
        EXPECT_EQ(call.elapsed, 0u);
        EXPECT_EQ(call.keys.size(), 1u);
    }
    ProgramOptions().PromptHeuristics = before;
}

// ------------------------------------------------------------ tablebase answers

// An answer from outside only orders or shortens the search: a lying or
// damaged answer in the problem's cache file (here: Qb1-b2 mates, every
// other move draws) must not cost the one key of the #8, Qb1-f5; nor may
// a true one. One thread and four, as both root loops apply it.
class TablebaseAnswer : public solve_test::InTempDirectory {
protected:
    // The cache files go under the start-up directory: the test's own folder.
    void SetUp() override {
        InTempDirectory::SetUp();
        m_startup = platform::GetStartupDirectory();
        platform::SetStartupDirectory(m_folder);
    }
    void TearDown() override {
        platform::SetStartupDirectory(m_startup);
        InTempDirectory::TearDown();
    }
    std::filesystem::path m_startup;
};

TEST_F(TablebaseAnswer, AWrongAnswerNeverCostsTheKey) {
    const char* const fen = "8/8/8/8/8/5k2/8/KQ6 w - - 0 1";
    auto move = [](uint8_t from, uint8_t to, int8_t result, int16_t dtm) {
        return TLichessMoveAnswer{from, to, 0, 0, result, dtm, 1};
    };
    constexpr uint8_t a1 = 0, a2 = 8, b1 = 1, b2 = 9, f5 = 37;
    TLichessAnswer lie;
    lie.m_chResult = LICHESS_WIN;
    lie.m_shDtm = 3;
    lie.m_byDtz = 1;
    lie.m_vMoves = {move(b1, b2, LICHESS_LOSS, -2), move(b1, f5, LICHESS_DRAW, LICHESS_NO_DTM),
                    move(a1, a2, LICHESS_DRAW, LICHESS_NO_DTM), move(a1, b2, LICHESS_DRAW, LICHESS_NO_DTM)};
    lie.m_shMoveCount = int16_t(lie.m_vMoves.size());
    TLichessAnswer truth = lie;
    truth.m_shDtm = 15;
    truth.m_vMoves = {move(b1, b2, LICHESS_DRAW, LICHESS_NO_DTM), move(b1, f5, LICHESS_LOSS, -14),
                      move(a1, a2, LICHESS_LOSS, -18), move(a1, b2, LICHESS_LOSS, -16)};
    struct Case {
        const char* name;
        const TLichessAnswer* answer;
        uint8_t threads;
    };
    const Case cases[] = {{"lie, one thread", &lie, 1}, {"lie, four threads", &lie, 4},
                          {"truth, one thread", &truth, 1}, {"truth, four threads", &truth, 4}};
    FILE* const progress = g_pConsoleProgressStream.exchange(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto problem = ProblemFromFen(fen, 8);
        problem->m_nOptions |= OPT_NOMIRROR;
        ApplyRunThreadSettings(*problem, c.threads == 1 ? TThreadLayout{1, 1} : ProcessorThreadRule(c.threads, c.threads),
                               true);
        const TChessboard& start = *problem->m_pRootBoard;
        std::filesystem::remove(LichessCacheFilePath(start));
        std::string key;
        GetFEN(&start, key, false, 64);
        for (char& ch : key)
            if (ch == ' ') ch = '_';
        ASSERT_TRUE(AppendLichessCacheRecord(key, *c.answer, start));
        ASSERT_EQ(LichessCacheFilePath(start).string().rfind(m_folder.string(), 0), 0u);
        bool hit = false;
        const std::vector<TMove> keys = solve_test::SolveForKeys(*problem, hit);
        EXPECT_FALSE(hit);
        EXPECT_EQ(solve_test::SortedMoveTexts(start, keys), "Qb1-f5");
    }
    g_pConsoleProgressStream = progress;
}

// ------------------------------------------------------------ brute-force and hybrid runs

// What a pass of a special run began with, seen from its pass-start callback.
struct PassSettings {
    int hybridPhase;
    bool bruteForce, safeMode;
    int64_t fixedHeuristics;
    int solutionMode, schedulerLevels, threadLevels;
};
std::vector<PassSettings> g_vPassSettings;
void RecordPass(TChessProblem* p) {
    g_vPassSettings.push_back({p->m_byHybridPhase, p->m_bBruteForceRun.load(), p->m_bSafeMode, p->m_llFixedHeuristics,
                               p->m_bySolutionMode, p->m_byRunSchedulerLevels, p->m_byThreadLevels});
}
// A key reported stops the run: the hybrid run must not go on to its second phase.
TChessProblem* g_pStopOnKey = nullptr;
void StopOnKey(uint32_t move, const char*, uint32_t, const std::wstring&) {
    if (move != 0 && g_pStopOnKey != nullptr) g_pStopOnKey->m_bStopRequested = true;
}

TEST(SolveProblemSpecialRun, PhasesByRunModeAndOptions) {
    // Two rooks, two mates in one: a search for one key stops at the first.
    const std::string fen = "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1";
    struct Case {
        const char* name;
        uint8_t runMode;
        uint32_t options;
        bool regression, stopOnKey;
        std::vector<int> phases;  // m_byHybridPhase at each pass start
        size_t keys;
        int betweenCalls, lastPhase;
    };
    const Case cases[] = {
        {"brute force", 1, 0, false, false, {0}, 2, 0, 0},
        {"hybrid", 2, 0, false, false, {1, 2}, 2, 1, 2},
        {"hybrid stopped in its first phase", 2, 0, false, true, {1}, 1, 0, 1},
        {"BRUTEFORCE option", 0, OPT_BRUTEFORCE, false, false, {0}, 2, 0, 0},
        {"HYBRIDBRUTEFORCE option", 0, OPT_HYBRIDBRUTEFORCE, false, false, {1, 2}, 2, 1, 2},
        {"regression test", 2, 0, true, false, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = ProblemFromFen(fen, 1, 9);
        p->m_nOptions |= OPT_NOMIRROR | c.options;
        p->m_bySolutionMode = 1;
        p->m_bySearchMode = 1;
        p->m_byRunSchedulerLevels = 3;
        p->m_byThreadLevels = 2;
        p->m_bSafeMode = false;
        p->m_pfnPassStarting = RecordPass;
        g_pStopOnKey = p.get();
        p->m_pfnSolutionFound = c.stopOnKey ? StopOnKey : nullptr;
        g_vPassSettings.clear();
        int between = 0;
        uint32_t betweenId = 0;
        TMoveList keys;
        uint64_t elapsed = 0, promptMs = 0;
        TDbRecord rec;
        bool hit = false;
        SolveProblemSpecialRun(*p, c.runMode, keys, elapsed, rec, promptMs, c.regression, hit, [&](uint32_t id) {
            ++between;
            betweenId = id;
            EXPECT_FALSE(p->m_bBruteForceRun.load()) << "the display is reset before the brute-force phase";
        });
        ASSERT_EQ(g_vPassSettings.size(), c.phases.size());
        for (size_t i = 0; i < c.phases.size(); ++i) {
            const PassSettings& s = g_vPassSettings[i];
            EXPECT_EQ(s.hybridPhase, c.phases[i]) << i;
            const bool brute = i + 1 == c.phases.size() && c.phases[i] != 1;
            EXPECT_EQ(s.bruteForce, brute) << i;
            EXPECT_EQ(s.solutionMode, brute ? 2 : 1) << i;
            if (brute) {
                EXPECT_TRUE(s.safeMode);
                EXPECT_EQ(s.fixedHeuristics, 0) << "no special heuristics";
                EXPECT_EQ(s.schedulerLevels, 0);
                EXPECT_EQ(s.threadLevels, 1);
            } else {
                EXPECT_FALSE(s.safeMode) << "the first phase keeps the run's own settings";
                EXPECT_EQ(s.fixedHeuristics, -1);
                EXPECT_EQ(s.schedulerLevels, 3);
            }
        }
        EXPECT_EQ(keys.m_vMoves.size(), c.keys);
        EXPECT_EQ(between, c.betweenCalls);
        if (between) {
            EXPECT_EQ(betweenId, 9u);
        }
        EXPECT_EQ(p->m_byHybridPhase, c.lastPhase) << "the last phase stays for the result's log line";
        // Everything else is the problem's own again.
        EXPECT_FALSE(p->m_bBruteForceRun.load());
        EXPECT_FALSE(p->m_bBruteForcePhase);
        EXPECT_EQ(p->m_llFixedHeuristics, -1);
        EXPECT_EQ(p->m_bySolutionMode, 1);
        EXPECT_EQ(p->m_bySearchMode, 1);
        EXPECT_EQ(p->m_byRunSchedulerLevels, 3);
        EXPECT_EQ(p->m_byThreadLevels, 2);
        EXPECT_FALSE(p->m_bSafeMode);
    }
}

// ------------------------------------------------------------ regression run

const char* const kRegressionFile =
    "UTF-8\n"
    "1 #1\n//@Answers: Ra1-a8\n{Back rank}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n\n"
    "2 #1\n//@Answers: Ra1-a7\n{Wrong stored answer}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n\n"
    "3 #2 REQUIRES QR\n//@Answers: Ra1-a6\n{Needs data}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n\n"
    "4 #2 NOMIRROR\n//@Answers: Ra1-a6\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n\n"
    "5 #2 MIRRORONLY\n//@Answers: Ra1-a6\n{Mirror only}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n\n"
    "6 #2 ALLSOLUTIONS ALLSOLUTIONSREQUIRES QRR\n//@Answers: Ra1-a6\n{All needs data}\n"
    "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n";

std::string WithoutSeconds(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\(\d+(\.\d+)? sec\.\))"), "(t sec.)");
}

class RegressionRun : public solve_test::InTempDirectory {};

// The log goes to its backup name, replacing an older backup; no log, no
// backup made.
TEST_F(RegressionRun, TheLogMovesToItsBackup) {
    EXPECT_EQ(MoveRegressionLogToBackup(), 0);
    EXPECT_FALSE(std::filesystem::exists("RegressionTest.log.BAK"));
    std::ofstream("RegressionTest.log") << "last run\n";
    std::ofstream("RegressionTest.log.BAK") << "the run before\n";
    EXPECT_EQ(MoveRegressionLogToBackup(), 0);
    EXPECT_FALSE(std::filesystem::exists("RegressionTest.log"));
    EXPECT_EQ(ReadFile("RegressionTest.log.BAK"), "last run\n");
}

TEST_F(RegressionRun, WritesOneLinePerPassAndKeepsThePreviousLog) {
    {
        std::ofstream old("RegressionTest.log");
        old << "earlier run\n";
    }
    TProblemCollection collection = CollectionFromText(kRegressionFile);
    std::string reported;
    const TRegressionSummary s =
        RunRegressionTest(collection, true, false, [&](const std::string& line) { reported += line; });
    const std::string expected =
        "1. #1 Back rank: OK (t sec.)\n"
        "1. #1 Mirror: Back rank: OK (t sec.)\n"
        "2. #1 Wrong stored answer: Failed: expected Ra1-a7 found Ra1-a8 (t sec.)\n"
        "2. #1 Mirror: Wrong stored answer: Failed: expected Rh1-h7 found Rh1-h8 (t sec.)\n"
        "Requires clause not satisfied\n"
        "4. #2 Morphy: OK (t sec.)\n"
        "5. #2 Mirror: Mirror only: OK (t sec.)\n"
        "AllSolutionsRequires clause not satisfied\n"
        "6. #2 All needs data: OK (t sec.)\n"
        "6. #2 Mirror: All needs data: OK (t sec.)\n";
    const std::string log = ReadFile("RegressionTest.log");
    EXPECT_EQ(WithoutSeconds(log), expected);
    EXPECT_EQ(reported, log);
    EXPECT_EQ(ReadFile("RegressionTest.log.BAK"), "earlier run\n");
    EXPECT_EQ(s.m_nSolved, 4);
    EXPECT_EQ(s.m_nFailed, 1);
    EXPECT_EQ(s.m_nSkipped, 1);

    // Every problem is as it was loaded, except the ALLSOLUTIONS bit that a
    // failed clause clears.
    const TChessProblem& p2 = collection.m_mapProblems.at(2);
    EXPECT_EQ(p2.m_wsDescription, L"Wrong stored answer");
    EXPECT_EQ(p2.m_vAnswers[0].m_byTo, 48);
    EXPECT_EQ(p2.m_pRootBoard->m_aBoard[0], WHITE_ROOK);
    EXPECT_FALSE(p2.m_bMirroredForTest);
    EXPECT_EQ(collection.m_mapProblems.at(6).m_nOptions & OPT_ALLSOLUTIONS, 0u);
}

// Without the mirror passes a problem that asks for the mirrored one only is
// not solved at all, and counts as skipped, not as a problem that passed.
TEST_F(RegressionRun, AMirrorOnlyProblemWithoutMirrorPassesIsSkipped) {
    TProblemCollection collection = CollectionFromText(kRegressionFile);
    const TRegressionSummary s = RunRegressionTest(collection, false, false);
    EXPECT_EQ(WithoutSeconds(ReadFile("RegressionTest.log")),
              "1. #1 Back rank: OK (t sec.)\n"
              "2. #1 Wrong stored answer: Failed: expected Ra1-a7 found Ra1-a8 (t sec.)\n"
              "Requires clause not satisfied\n"
              "4. #2 Morphy: OK (t sec.)\n"
              "AllSolutionsRequires clause not satisfied\n"
              "6. #2 All needs data: OK (t sec.)\n");
    EXPECT_EQ(s.m_nSolved, 3);
    EXPECT_EQ(s.m_nFailed, 1);
    EXPECT_EQ(s.m_nSkipped, 2);
}

// The limit passes while the search stands at its first position (the
// clock is a manual one): the run is stopped and the log says so.
TEST_F(RegressionRun, ATimeLimitHitIsLogged) {
    TProblemCollection collection;
    auto& p = collection.m_mapProblems[1];
    auto src = ProblemFromFen(solve_test::LongSearchFen, solve_test::LongSearchMoves, 1);
    p.AssignDefinitionFrom(*src);
    p.m_nOptions = OPT_NOMIRROR;
    p.m_wsDescription = L"Too long";
    p.m_vAnswers = {TMove{21, 38, 0, 0}};
    platform::ManualClock clock(1000);
    solve_test::TimeLimitScope limit(1);
    solve_test::SearchFreeze freeze;
    // On the searching thread, at its first position: a second passes, and
    // the search waits there until the watch has posted the stop.
    freeze.m_OnFrozen = [&](const TChessboard& board) {
        clock.Advance(1000);
        EXPECT_TRUE(solve_test::WaitFor([&] { return board.m_pProblem->GetRunState() == RUN_STATE_STOP; }));
    };
    freeze.Release();  // no further hold once the stop is posted
    const TRegressionSummary s = RunRegressionTest(collection, true, false);
    EXPECT_EQ(WithoutSeconds(ReadFile("RegressionTest.log")),
              "1. #5 Too long: Failed: expected Nf3-g5 found no solution (t sec.)\n"
              "Solving time limit hit: 1 seconds\n");
    EXPECT_EQ(s.m_nFailed, 1);
}

const char* const kThreeMatesInOne =
    "UTF-8\n"
    "1 #1 NOMIRROR\n//@Answers: Ra1-a8\n{One}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n\n"
    "2 #1 NOMIRROR\n//@Answers: Ra1-a8\n{Two}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n\n"
    "3 #1 NOMIRROR\n//@Answers: Ra1-a8\n{Three}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n";

// The lines go to the end of the one log file: it is appended to, not
// rewritten whole for every line (a rewrite renames a new file into place).
TEST_F(RegressionRun, EveryLineIsAppendedToTheSameFile) {
    TProblemCollection collection = CollectionFromText(kThreeMatesInOne);
    std::vector<ino_t> inodes;
    TRegressionHooks hooks;
    hooks.m_fnKeepGoing = [&] {
        struct stat st{};
        if (::stat("RegressionTest.log", &st) == 0) inodes.push_back(st.st_ino);
        return true;
    };
    const TRegressionSummary s = RunRegressionTest(collection, false, false, {}, hooks);
    EXPECT_EQ(s.m_nSolved, 3);
    EXPECT_EQ(WithoutSeconds(ReadFile("RegressionTest.log")),
              "1. #1 One: OK (t sec.)\n2. #1 Two: OK (t sec.)\n3. #1 Three: OK (t sec.)\n");
    struct stat last{};
    ASSERT_EQ(::stat("RegressionTest.log", &last), 0);
    inodes.push_back(last.st_ino);
    ASSERT_GE(inodes.size(), 3u);
    for (const ino_t inode : inodes) EXPECT_EQ(inode, inodes.front());
}

// A log that cannot be written is said once through the report and fails
// the run; the problems are still solved. Either its name is taken by a
// folder from the start (and so is the backup's, so it cannot be moved
// aside), or the disk fills after the first line (/dev/full stands in).
TEST_F(RegressionRun, ALogThatCannotBeWrittenIsReportedAndFailsTheRun) {
    for (const bool fullLater : {false, true}) {
        SCOPED_TRACE(fullLater ? "disk full after the first line" : "name taken by a folder");
        std::filesystem::remove_all("RegressionTest.log");
        std::filesystem::remove_all("RegressionTest.log.BAK");
        if (!fullLater) {
            std::filesystem::create_directory("RegressionTest.log");
            std::filesystem::create_directories("RegressionTest.log.BAK/kept");
        }
        TProblemCollection collection = CollectionFromText(kThreeMatesInOne);
        std::vector<std::string> reported;
        TRegressionHooks hooks;
        int problems = 0;
        hooks.m_fnKeepGoing = [&] {
            if (fullLater && ++problems == 2) {
                std::filesystem::remove("RegressionTest.log");
                std::filesystem::create_symlink("/dev/full", "RegressionTest.log");
            }
            return true;
        };
        const TRegressionSummary s = RunRegressionTest(
            collection, false, false, [&](const std::string& line) { reported.push_back(line); }, hooks);
        EXPECT_EQ(s.m_nSolved, 3);
        EXPECT_NE(s.m_sLogError.find("RegressionTest.log"), std::string::npos) << s.m_sLogError;
        const auto said = std::count_if(reported.begin(), reported.end(), [&](const std::string& line) {
            return line == s.m_sLogError + "\n";
        });
        EXPECT_EQ(said, 1);
        // Every result line still reaches the caller.
        EXPECT_EQ(reported.size(), 4u);
    }
    std::filesystem::remove("RegressionTest.log");
    // A run whose log is written says nothing of the kind.
    TProblemCollection collection = CollectionFromText(kThreeMatesInOne);
    EXPECT_EQ(RunRegressionTest(collection, false, false).m_sLogError, "");
}

// Before each problem of the run, the problems before it hold no register
// and no search context any more: the run's memory does not grow with the
// collection.
TEST_F(RegressionRun, EachProblemsSolveDataGoesBeforeTheNext) {
    TProblemCollection collection = CollectionFromText(kThreeMatesInOne);
    std::vector<const TChessProblem*> done;
    size_t checked = 0;
    TRegressionHooks hooks;
    hooks.m_fnAfterPass = [&](TChessProblem& problem, int, const std::vector<TMove>&) {
        EXPECT_NE(problem.m_TemporaryRegister.get(), nullptr) << "the pass used a register";
        done.push_back(&problem);
    };
    hooks.m_fnKeepGoing = [&] {
        for (const TChessProblem* p : done) {
            EXPECT_EQ(p->m_TemporaryRegister.get(), nullptr) << p->m_nId;
            EXPECT_EQ(p->m_pRootBoard->m_pSearchContext, nullptr) << p->m_nId;
            ++checked;
        }
        return true;
    };
    const TRegressionSummary s = RunRegressionTest(collection, false, false, {}, hooks);
    EXPECT_EQ(s.m_nSolved, 3);
    // Before problem 2 and its pass problem 1 was looked at, before problem
    // 3 and its pass problems 1 and 2.
    EXPECT_EQ(checked, 6u);
}

TEST_F(RegressionRun, AnEngineErrorFailsTheProblemAndTheRunGoesOn) {
    TProblemCollection collection = CollectionFromText(
        "UTF-8\n"
        "1 s#1\n{Selfmate}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n\n"
        "2 #1 NOMIRROR\n//@Answers: Ra1-a8\n{Back rank}\n6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n");
    const TRegressionSummary s = RunRegressionTest(collection, false, false);
    EXPECT_EQ(WithoutSeconds(ReadFile("RegressionTest.log")),
              "1. s#1 Selfmate: Failed: Only direct-mate problems can be solved: s#1\n"
              "2. #1 Back rank: OK (t sec.)\n");
    EXPECT_EQ(s.m_nFailed, 1);
    EXPECT_EQ(s.m_nSolved, 1);
}

}  // namespace
