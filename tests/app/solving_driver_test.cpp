// The solving driver: texts of the results, the passes of SolveProblem, its
// flags on every exit, and the regression run with its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/solve_test_support.h"
#include "core/chess_exception.h"
#include "platform/clock.h"
#include "problems/solving_driver.h"
#include "search/solve_run.h"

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
    problem.m_llExpectedPasses = 3;
    EXPECT_TRUE(ProblemAddTimedRelaxation(&problem, 0x10, 7));
    EXPECT_FALSE(ProblemAddTimedRelaxation(&problem, 0x10, 7)) << "a second thread hands over the same pair";
    EXPECT_TRUE(ProblemAddTimedRelaxation(&problem, 0x10, 8));
    EXPECT_EQ(problem.m_llExpectedPasses.load(), 5);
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

// On a manual clock only the "prompt" moves time: the elapsed time of the
// solve, which leaves the prompt out, is then exactly zero.
TEST(SolveProblem, ElapsedTimeLeavesOutThePromptTime) {
    static platform::ManualClock* s_clock = nullptr;
    platform::ManualClock clock(1000);
    s_clock = &clock;
    auto p = ProblemFromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
    p->m_nOptions = OPT_NOMIRROR;
    static uint64_t* s_prompt = nullptr;
    SolveCall call;
    s_prompt = &call.promptMs;
    p->m_pfnPassStarting = [](TChessProblem*) {
        s_clock->Advance(50);
        *s_prompt += 50;
    };
    call.Run(*p);
    EXPECT_EQ(call.promptMs, 50u);
    EXPECT_EQ(call.elapsed, 0u);
    EXPECT_EQ(call.keys.size(), 1u);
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
