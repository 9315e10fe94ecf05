// The problem record's services of the search: the key-move report, the
// root-move exclusions of the best-defence analysis, the position costs,
// the solve records and the heuristic clauses.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/mate/candidate_evaluation.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_params.h"
#include "problems/chess_problem.h"
#include "problems/problem_types.h"
#include "engine/mate/move_timing.h"
#include "engine/mate/node_services.h"
#include "engine/run/run_problem_fields.h"
#include "engine/ordering/reply_ordering.h"
#include "board_fixture.h"

namespace {

TEST(KeyMoveReport, ReadersSeeOnlyPublishedMoves) {
    TStoredMoveList report;
    const TMove a = MoveOf("a1", "a8"), b = MoveOf("b1", "b8");
    report.Add(a);
    EXPECT_TRUE(report.Contains(TMove{a.m_byFrom, a.m_byTo, 0, 77}));  // the score is not compared
    EXPECT_FALSE(report.Contains(b));
    // A slot reserved and written but not yet published stays unseen.
    const uint16_t slot = report.m_shReserved.fetch_add(1);
    report.m_aMoves[slot].store(b.AsUInt32());
    EXPECT_FALSE(report.Contains(b));
    report.m_shPublished.fetch_add(1);
    EXPECT_TRUE(report.Contains(b));
    // Beyond its capacity nothing more is reported, and nothing breaks.
    for (unsigned i = 0; i < 300; ++i) report.Add(TMove{uint8_t(i & 63), uint8_t(i >> 6), 0, 0});
    EXPECT_FALSE(report.Contains(TMove{uint8_t(299 & 63), uint8_t(299 >> 6), 0, 0}));
}

TEST(KeyMoveReport, AddKeyMoveReportsEachKeyOnceAndStopsByTheOptions) {
    const struct {
        uint32_t option;
        size_t stopAt;  // keys at which all threads are stopped, 0 never
    } cases[] = {{OPT_STOPONDUAL, 2}, {OPT_STOPON3SOL, 3}, {OPT_STOPON4SOL, 4}, {0, 0}};
    for (const auto& c : cases) {
        TChessProblem problem;
        problem.m_nOptions = c.option;
        TStoredMoveList report;
        problem.m_run.m_pKeyMoveReport = &report;
        const TMove keys[] = {MoveOf("a1", "a8"), MoveOf("b1", "b8"), MoveOf("c1", "c8"), MoveOf("d1", "d8")};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(problem.AddKeyMove(keys[i]));
            EXPECT_FALSE(problem.AddKeyMove(keys[i])) << "a key already listed";
            const bool stopped = problem.GetRunState() == RUN_STATE_STOP;
            EXPECT_EQ(stopped, c.stopAt != 0 && i + 1 >= c.stopAt) << c.option << " after key " << i + 1;
            EXPECT_TRUE(problem.m_run.IsKeyMoveToStop(keys[i]));
        }
        EXPECT_EQ(report.m_shPublished.load(), 4);
    }
}

TEST(RootMoveExclusions, FlagsFollowTheRecordRules) {
    TChessProblem problem;
    const TMove a = MoveOf("e7", "e8"), b = MoveOf("d7", "d8");
    EXPECT_FALSE(problem.IsExcludedRootMove(a));
    problem.SetRootMoveExclusion(a, 1);
    EXPECT_TRUE(problem.IsExcludedRootMove(TMove{a.m_byFrom, a.m_byTo, 0, 5}));
    problem.SetRootMoveExclusion(a, 0);  // a set flag takes the new value
    problem.SetRootMoveExclusion(a, 1);  // a clear flag is never set again
    EXPECT_FALSE(problem.TakeRootMoveForReanalysis(a));
    EXPECT_TRUE(problem.IsExcludedRootMove(a));
    problem.SetRootMoveExclusion(b, 1);
    EXPECT_TRUE(problem.TakeRootMoveForReanalysis(b)) << "due for one more analysis";
    EXPECT_FALSE(problem.IsExcludedRootMove(b)) << "and out of the list";
    EXPECT_FALSE(problem.TakeRootMoveForReanalysis(b));
    EXPECT_EQ(problem.m_vExcludedRootMoves.size(), problem.m_vExcludedRootMoveFlags.size());
}

// The level-1 loop's results at its exit: the map is rebuilt each time; the
// reply that took the most positions is listed for one more analysis only at
// the start position, with every reply mated and the run going on.
TEST(RootMoveExclusions, StoredResultsRebuildTheMapAndListTheChosenReply) {
    const TMove a = MoveOf("h8", "h7"), b = MoveOf("a6", "a5"), c = MoveOf("b5", "b4");
    const struct Row {
        const char* what;
        bool root, dropped, stopped;
        bool listed;
    } rows[] = {
        {"at the start, all mated", true, false, false, true},
        {"below the start", false, false, false, false},
        {"a reply refuted", true, true, false, false},
        {"the run was stopped", true, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TChessProblem problem;
        problem.m_mapMoveResults.insert_or_assign(c.AsUInt32(), 1000);  // an earlier loop's
        TRootMoveList list;
        list.m_pProblem = &problem;
        list.m_bDefenceRoot = row.root;
        list.m_bDropped = row.dropped;
        list.m_vEntries = {{a, 40, 3, false}, {b, 70, 5, true}};
        if (row.stopped) problem.StopAllThreads();
        problem.StoreResultsInProblem(list);
        const auto results = problem.MoveResults();
        ASSERT_EQ(results.size(), 2u) << "rebuilt from this loop's replies";
        EXPECT_EQ(results.at(a.AsUInt32()), 40);
        EXPECT_EQ(results.at(TMove{b.m_byFrom, b.m_byTo, 0, 99}.AsUInt32()), 70) << "the score is no part of the key";
        if (!row.listed) {
            EXPECT_TRUE(problem.m_vExcludedRootMoves.empty());
            continue;
        }
        ASSERT_EQ(problem.m_vExcludedRootMoves.size(), 1u);
        EXPECT_TRUE(TMove::IsSameMove(problem.m_vExcludedRootMoves[0], b));
        EXPECT_TRUE(problem.TakeRootMoveForReanalysis(b)) << "due for one more analysis";
    }
    // A refutation listed before keeps its clear flag.
    TChessProblem problem;
    problem.SetRootMoveExclusion(a, 0);
    TRootMoveList list;
    list.m_bDefenceRoot = true;
    list.m_vEntries = {{a, 90, 0, false}};
    problem.StoreResultsInProblem(list);
    EXPECT_FALSE(problem.TakeRootMoveForReanalysis(a));
}

TEST(RootMoveExclusions, FrontInsertionKeepsAListedMove) {
    TChessProblem problem;
    const TMove a = MoveOf("e7", "e8"), b = MoveOf("d7", "d8");
    problem.SetRootMoveExclusion(a, 1);
    problem.MoveRootMoveToFront(b);
    problem.MoveRootMoveToFront(a);  // listed: stays where it is, flag and all
    ASSERT_EQ(problem.m_vExcludedRootMoves.size(), 2u);
    EXPECT_TRUE(TMove::IsSameMove(problem.m_vExcludedRootMoves[0], b));
    EXPECT_EQ(problem.m_vExcludedRootMoveFlags[0], 0);
    EXPECT_TRUE(problem.TakeRootMoveForReanalysis(a));
}

// Two level-1 loops of one problem report the same refutation while the
// root loop reads the list and the refutation search installs and removes
// the callback: one entry, every call through a live callback.
TEST(RootMoveExclusions, TwoThreadsReportIntoOneProblem) {
    TChessProblem problem;
    static std::atomic<int> calls{0};
    calls = 0;
    using Callback = decltype(problem.m_pfnSolutionFound);
    const Callback callback = [](uint32_t, const char* text, uint32_t id, const std::wstring&) {
        EXPECT_EQ(id, 31u);
        EXPECT_NE(text[0], 0);
        calls.fetch_add(1);
    };
    problem.m_nId = 31;
    std::atomic_ref(problem.m_pfnSolutionFound).store(callback);
    constexpr int kRounds = 200;
    std::atomic<bool> done{false};
    auto worker = [&] {
        TBoardFixture f("r6k/8/8/8/8/8/6PP/7K b");
        SetSideToMove(f.board, false, 30);
        f.board.m_pProblem = &problem;
        AttachSolveRun(f.board);
        f.board.m_byPass = 2;
        for (int i = 0; i < kRounds; ++i) {
            TMove replies[256];
            const int n = GenerateBlackMoveList(f.board, replies);
            EXPECT_GT(OrderBlackRepliesReporting(f.board, n, replies), 0);
        }
    };
    std::thread first(worker), second(worker);
    std::thread root([&] {
        const TMove refutation = MoveOf("a8", "a1");
        while (!done.load()) {
            problem.TakeRootMoveForReanalysis(refutation);
            problem.IsExcludedRootMove(refutation);
            std::atomic_ref(problem.m_pfnSolutionFound).store(nullptr);
            std::atomic_ref(problem.m_pfnSolutionFound).store(callback);
        }
    });
    first.join();
    second.join();
    done = true;
    root.join();
    // The root loop may take the entry for reanalysis after the last report
    // (its last round can run after the workers end): never two entries,
    // and the flags stay in step with the list.
    ASSERT_LE(problem.m_vExcludedRootMoves.size(), 1u);
    if (!problem.m_vExcludedRootMoves.empty()) {
        EXPECT_TRUE(TMove::IsSameMove(problem.m_vExcludedRootMoves[0], MoveOf("a8", "a1")));
    }
    EXPECT_EQ(problem.m_vExcludedRootMoveFlags.size(), problem.m_vExcludedRootMoves.size());
    // One more report with nobody taking it or swapping the callback: one
    // entry, and the callback hears of it (during the race every report may
    // have met a removed callback).
    problem.m_vExcludedRootMoves.clear();
    problem.m_vExcludedRootMoveFlags.clear();
    calls = 0;
    TBoardFixture f("r6k/8/8/8/8/8/6PP/7K b");
    SetSideToMove(f.board, false, 30);
    f.board.m_pProblem = &problem;
    AttachSolveRun(f.board);
    f.board.m_byPass = 2;
    TMove replies[256];
    const int n = GenerateBlackMoveList(f.board, replies);
    EXPECT_GT(OrderBlackRepliesReporting(f.board, n, replies), 0);
    ASSERT_EQ(problem.m_vExcludedRootMoves.size(), 1u);
    EXPECT_TRUE(TMove::IsSameMove(problem.m_vExcludedRootMoves[0], MoveOf("a8", "a1")));
    EXPECT_GT(calls.load(), 0);
}

TEST(PositionCosts, RecordedCostsCountOnlyWhereStored) {
    TChessProblem problem;
    TBoardFixture f("4k3/8/8/8/8/8/8/R3K3 w");
    f.board.m_pProblem = &problem;
    AttachSolveRun(f.board);
    // Nothing stored: no answer, no count.
    EXPECT_FALSE(AddStoredPositionCost(f.board, 0, 0));
    EXPECT_FALSE(AddStoredPositionCostB(f.board, 0, 0));
    EXPECT_EQ(problem.m_run.m_llPositionCount.load(), 0);
    // A count of 0 records nothing; the last record wins; the key pair counts.
    RecordPositionCost(f.board, 4, 9, 0);
    EXPECT_FALSE(problem.m_mapPositionCosts.Find(HeuristicsKey(4, 9), f.board.m_aBoard, nullptr));
    RecordPositionCost(f.board, 4, 9, 10);
    RecordPositionCost(f.board, 4, 9, 30);
    EXPECT_FALSE(AddStoredPositionCost(f.board, 4, 8));
    EXPECT_TRUE(AddStoredPositionCost(f.board, 4, 9));
    EXPECT_EQ(problem.m_run.m_llPositionCount.load(), 30);
    EXPECT_EQ(problem.m_run.m_llSecondPositionCount.load(), 0);
    EXPECT_TRUE(AddStoredPositionCostB(f.board, 4, 9));
    EXPECT_EQ(problem.m_run.m_llPositionCount.load(), 60);
    EXPECT_EQ(problem.m_run.m_llSecondPositionCount.load(), 30);
}

TEST(SolveRecords, ForcedMatePositionsAndRootMoveResults) {
    TChessProblem problem;
    TBoardFixture f("4k3/8/8/8/8/8/8/R3K3 w");
    problem.InsertPositionIntoMap(f.board, 11);
    problem.InsertPositionIntoMap(f.board, 11);
    problem.InsertPositionIntoMap(f.board, 15);
    EXPECT_EQ(problem.m_setRootForcedMatePositions.size(), 2u) << "the same key once; another value apart";

    const TMove move = MoveOf("a1", "a7");
    TCandidateEvaluation result(move);
    result.m_shLowestZoneScore = 5;
    problem.StoreRootMoveResult(f.board, move, result);
    const uint32_t key = TMove{move.m_byFrom, move.m_byTo, 0, 0}.AsUInt32();
    ASSERT_EQ(problem.m_mapRootMoveResults.count(key), 1u);
    EXPECT_EQ(problem.m_mapRootMoveResults.at(key).first.m_aBoard[move.m_byTo], WHITE_ROOK) << "the position after it";
    EXPECT_EQ(problem.m_mapRootMoveResults.at(key).second.m_shLowestZoneScore, 5);
    // A pass keeps the board itself.
    const TMove pass{4, 4, 0, 0};
    problem.StoreRootMoveResult(f.board, pass, TCandidateEvaluation(pass));
    EXPECT_EQ(problem.m_mapRootMoveResults.at(pass.AsUInt32()).first.m_aBoard[0], WHITE_ROOK);
}

TEST(HeuristicClauses, OffClearsTextSetsAndTheListFollowsThePass) {
    TChessProblem problem;
    TBoardFixture f("4k3/3q4/8/8/8/8/8/R3K3 w");
    f.board.m_pProblem = &problem;
    AttachSolveRun(f.board);
    TSearchContext& ctx = *f.board.m_pSearchContext;
    f.board.m_nHeuristics = SH_3MOVESTOMATE | SH_ASSERTBLACKKINGSURROUNDED | SH_SAVEQUEENROOK;
    problem.m_mapHeuristicClauses = {{"SH_SAVEQUEEN/ROOK", "off"}, {"SH_KEEPKINGONTHEEDGE", "on"}};
    problem.ApplyHeuristicClauses(f.board);
    EXPECT_EQ(f.board.m_nHeuristics, uint32_t(SH_3MOVESTOMATE | SH_KEEPKINGONTHEEDGE))
        << "off in any case clears; SH_KEEPKINGONTHEEDGE drops SH_ASSERTBLACKKINGSURROUNDED";
    EXPECT_NE(f.board.m_nHeurParams, 0u);

    // The square list of SH_DONTLETFIGUREUNBLOCK: read in pass 1 (at most
    // the eight squares the context keeps), only the bit from pass 2 on.
    problem.m_mapHeuristicClauses = {{"SH_DONTLETFIGUREUNBLOCK", "d7,a1,b1,c1,d1,e1,f1,g1,h1,a2"}};
    f.board.m_byPass = 2;
    problem.ApplyHeuristicClauses(f.board);
    EXPECT_NE(f.board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK, 0u);
    EXPECT_EQ(ctx.m_byDLFUCount, 0);
    f.board.m_byPass = 1;
    problem.ApplyHeuristicClauses(f.board);
    EXPECT_EQ(ctx.m_byDLFUCount, 8);
    EXPECT_EQ(ctx.m_aDLFUSquares[0], SquareOf(3, 6));
}

TEST(HeuristicClauses, EachEdgeHeuristicDropsTheOthersAndMirroredSquaresFollow) {
    const uint32_t edge = SH_KEEPKINGONTHEEDGE, extended = SH_KEEPKINGWITHINEXTEDGE,
                   surrounded = SH_ASSERTBLACKKINGSURROUNDED;
    const struct {
        const char* clause;
        uint32_t expected;
    } cases[] = {
        {"SH_KEEPKINGONTHEEDGE", edge | SH_3MOVESTOMATE},
        {"SH_KEEPKINGWITHINEXTEDGE", extended | SH_3MOVESTOMATE},
        {"SH_ASSERTBLACKKINGSURROUNDED", surrounded | SH_3MOVESTOMATE},
    };
    for (const auto& c : cases) {
        TChessProblem problem;
        TBoardFixture f("4k3/3q4/8/8/8/8/8/R3K3 w");
        f.board.m_pProblem = &problem;
        AttachSolveRun(f.board);
        f.board.m_nHeuristics = edge | extended | surrounded | SH_3MOVESTOMATE;
        problem.m_mapHeuristicClauses = {{c.clause, "on"}};
        problem.ApplyHeuristicClauses(f.board);
        EXPECT_EQ(f.board.m_nHeuristics, c.expected) << c.clause;
    }
    // On the mirrored position the listed squares change file: d7 is e7.
    TChessProblem problem;
    TBoardFixture f("4k3/4q3/8/8/8/8/8/R3K3 w");
    f.board.m_pProblem = &problem;
    AttachSolveRun(f.board);
    problem.m_abMirrorFlags[1] = true;
    problem.m_mapHeuristicClauses = {{"SH_DONTLETFIGUREUNBLOCK", "d7,a2"}};
    problem.ApplyHeuristicClauses(f.board);
    const TSearchContext& ctx = *f.board.m_pSearchContext;
    ASSERT_EQ(ctx.m_byDLFUCount, 2);
    EXPECT_EQ(ctx.m_aDLFUSquares[0], SquareOf(4, 6));
    EXPECT_EQ(ctx.m_aDLFUSquares[1], SquareOf(7, 1));
}

}  // namespace
