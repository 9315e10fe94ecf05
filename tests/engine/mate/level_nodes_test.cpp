// The nodes of multithreading levels 1 and 2: the best-defence analysis at
// its start position, the position-cost records of their stores, and their
// register lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_params.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_timing.h"
#include "engine/mate/node_members.h"
#include "engine/mate/node_services.h"
#include "engine/run/position_costs.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// What the problem record would hold: the excluded root moves and the
// replies reported to the user, the costs and the marks.
struct ProblemRecords {
    static inline std::set<uint32_t> s_Excluded, s_Reported;
    static inline TPositionCosts s_Costs;
    static inline TLevelCountMarks s_Marks;
    static uint32_t Key(const TMove& m) { return TMove{m.m_byFrom, m.m_byTo, m.PromotionKind(), 0}.AsUInt32(); }
    static void Report(uint32_t move, const char*, uint32_t, const std::wstring&) {
        s_Reported.insert(Key(TMove::FromUInt32(move)));
    }
};

class LevelNodes : public ::testing::Test {
protected:
    void SetUp() override {
        ProblemRecords::s_Excluded.clear();
        ProblemRecords::s_Reported.clear();
        ProblemRecords::s_Costs.Clear();
    }
    void TearDown() override { SetTemporaryRegisterLink(nullptr); }
    // The problem keeps its records where the test reads them.
    static void KeepRecords(FakeProblem& problem) {
        problem.m_Calls.m_pfnSetRootMoveExclusion = [](TRunProblemFields&, const TMove& m, uint8_t) {
            ProblemRecords::s_Excluded.insert(ProblemRecords::Key(m));
        };
        problem.m_pPositionCosts = &ProblemRecords::s_Costs;
        problem.m_Calls.m_pfnLevelCountMarks = [](TRunProblemFields&) { return &ProblemRecords::s_Marks; };
        problem.m_pfnSolutionFound = &ProblemRecords::Report;
    }
};

struct TryCase {
    const char* fen;
    int moves;
};

TEST_F(LevelNodes, TheDefenceAnalysisFindsTheRefutationsOfEveryTry) {
    const TryCase cases[] = {
        {"8/1P6/2R5/1k6/2N5/2K5/8/8 w", 3},
        {"K3k2r/2Q5/8/8/8/8/8/6R1 w", 2},
        {"8/8/8/8/5R2/6k1/8/4K2R w", 2},
    };
    for (const TryCase& c : cases) {
        const uint16_t plies = static_cast<uint16_t>(2 * c.moves - 1);
        TestPosition pos(c.fen, plies);
        FakeProblem problem;
        KeepRecords(problem);
        problem.Attach(pos.Board());
        pos.Board().m_byPass = 2;
        for (const TMove& first : LegalMoves(pos.Board())) {
            SCOPED_TRACE(std::string(c.fen) + " " + MoveText(first));
            // Kept outside the ply stack: the oracle's searches use its slots.
            TChessboard* made = PrepareChild(pos.Board());
            TMove move = first;
            ASSERT_TRUE(MakeWhiteMove(*made, move));
            TChessboard afterTry = *made;
            TChessboard* child = &afterTry;
            // The oracle's refutations: the replies after which White has no
            // mate in the moves left (a reply the make-move refuses for the
            // moves left is none; one it rules an escape refutes).
            std::set<uint32_t> refutations;
            bool anyReply = false;
            for (const TMove& reply : LegalMoves(*child)) {
                TChessboard after = *child;
                TChessboard* next = PrepareChild(after);
                TMove r = reply;
                const uint8_t made = MakeBlackMove(*next, r, false);
                if (made == MOVE_REFUSED) continue;
                anyReply = true;
                if (made != MOVE_MADE || !OracleWhiteMates(*next, plies - 2))
                    refutations.insert(ProblemRecords::Key(reply));
            }
            const bool key = anyReply ? refutations.empty() : child->m_chBlackChecker >= 0;

            ProblemRecords::s_Excluded.clear();
            ProblemRecords::s_Reported.clear();
            child->m_pSearchContext->m_shRootMovePlies = child->m_shPliesLeft;
            const int8_t defence = FindMateBlackToMoveLevel1(*child);
            EXPECT_EQ(defence, key ? NODE_MATE : NODE_NO_MATE);
            EXPECT_EQ(ProblemRecords::s_Reported, refutations) << "every refutation is shown";
            EXPECT_EQ(ProblemRecords::s_Excluded, refutations) << "and excluded from later analysis";
            child->m_pSearchContext->m_shRootMovePlies = 0;
            // Below the level-1 loop: the level-2 loop, which reports nothing.
            ProblemRecords::s_Reported.clear();
            EXPECT_EQ(FindMateBlackToMoveLevel2(*child) == NODE_MATE, key);
            EXPECT_TRUE(ProblemRecords::s_Reported.empty());
        }
    }
}

TEST_F(LevelNodes, AnExcludedRootReplyIsPassedOverUnlessDueAgain) {
    // After 1.b8=Q (no mate in three) every reply but the excluded ones is
    // examined; an excluded reply counts as refuting.
    TestPosition pos("8/1P6/2R5/1k6/2N5/2K5/8/8 w", 5);
    FakeProblem problem;
    KeepRecords(problem);
    problem.Attach(pos.Board());
    TChessboard* child = PlayLine(pos.Board(), {"b7b8q"});
    static std::set<uint32_t> listed;
    static int taken = 0;
    listed = {ProblemRecords::Key(TMove{33, 24, 0, 0})};  // Kb5-a4
    problem.m_Calls.m_pfnIsExcludedRootMove = [](TRunProblemFields&, const TMove& m) {
        return listed.count(ProblemRecords::Key(m)) != 0;
    };
    problem.m_Calls.m_pfnTakeRootMoveForReanalysis = [](TRunProblemFields&, const TMove&) { return ++taken > 1; };
    child->m_pSearchContext->m_shRootMovePlies = child->m_shPliesLeft;
    taken = 0;
    EXPECT_EQ(FindMateBlackToMoveLevel1(*child), NODE_NO_MATE);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(ProblemRecords::s_Reported.count(ProblemRecords::Key(TMove{33, 24, 0, 0})), 0u)
        << "passed over, not searched again";
}

// What the level-1 loop hands to the problem on its exits.
struct HandedResults {
    static inline std::vector<TRootMoveList> s_Lists;
    static void Store(TRunProblemFields&, const TRootMoveList& list) { s_Lists.push_back(list); }
};

TEST_F(LevelNodes, TheLevelOneLoopHandsItsMatedRepliesToTheProblem) {
    const struct Row {
        const char* fen;
        bool everyReplyMated;
        std::set<uint32_t> listed;  // the replies the last hand-over lists
    } rows[] = {
        // Kh8-h7 and a6-a5, each mated by Rh1.
        {"7k/5K2/p7/8/8/8/8/6R1 b", true,
         {ProblemRecords::Key(TMove{63, 55, 0, 0}), ProblemRecords::Key(TMove{40, 32, 0, 0})}},
        // h7-h6 refutes: what was listed before it is dropped.
        {"7k/5K1p/8/1p5P/8/8/8/R7 b", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        TestPosition pos(row.fen, 2);
        FakeProblem problem;
        KeepRecords(problem);
        problem.m_Calls.m_pfnStoreRootMoveResults = &HandedResults::Store;
        problem.Attach(pos.Board());
        pos.Board().m_byPass = 2;
        HandedResults::s_Lists.clear();
        pos.Board().m_pSearchContext->m_shRootMovePlies = pos.Board().m_shPliesLeft;
        const int64_t before = problem.m_llSecondPositionCount.load();
        EXPECT_EQ(FindMateBlackToMoveLevel1(pos.Board()), row.everyReplyMated ? NODE_MATE : NODE_NO_MATE);
        ASSERT_EQ(HandedResults::s_Lists.size(), 1u) << "once, at the exit";
        const TRootMoveList& list = HandedResults::s_Lists.back();
        EXPECT_TRUE(list.m_bDefenceRoot);
        EXPECT_EQ(list.m_bDropped, !row.everyReplyMated);
        std::set<uint32_t> listed;
        int64_t positions = 0;
        for (const TRootMoveEntry& e : list.m_vEntries) {
            listed.insert(ProblemRecords::Key(e.m_Move));
            EXPECT_GE(e.m_llPositions, 0);
            positions += e.m_llPositions;
        }
        if (row.everyReplyMated) {
            EXPECT_EQ(listed, row.listed);
        }
        for (uint32_t refutation : ProblemRecords::s_Excluded) EXPECT_EQ(listed.count(refutation), 0u);
        EXPECT_LE(positions, problem.m_llSecondPositionCount.load() - before) << "each reply's share of the count";

        // Below the start position the loop hands its list over too, not
        // as the start's.
        HandedResults::s_Lists.clear();
        pos.Board().m_pSearchContext->m_shRootMovePlies = 0;
        FindMateBlackToMoveLevel1(pos.Board());
        ASSERT_EQ(HandedResults::s_Lists.size(), 1u);
        EXPECT_FALSE(HandedResults::s_Lists.back().m_bDefenceRoot);
    }
}

// The register answers for one watched position.
struct WatchedAnswer {
    static inline uint8_t s_aSquares[64];
    static inline uint8_t s_byAnswer = uint8_t(REG_NOTHING);
    static inline int s_nFinds = 0;
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        if (std::memcmp(b.m_aBoard, s_aSquares, 64) != 0) return uint8_t(REG_NOTHING);
        ++s_nFinds;
        return s_byAnswer;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

TEST_F(LevelNodes, StoresRecordTheirCostUnderTheirKey) {
    // A proven no-mate is recorded under (0, 0); a doubtful one (one-colour
    // play searched a position that is not the game's) under the node's key.
    const struct {
        uint32_t mask;
        uint8_t pass;
        uint8_t oneColour;
        bool doubtful;
    } cases[] = {{0, 2, 0, false}, {SH_3MOVESTOMATE, 1, 1, true}};
    for (const auto& c : cases) {
        ProblemRecords::s_Costs.Clear();
        TestPosition pos("7k/8/8/8/5K2/8/8/6R1 w", 5);  // no mate in three
        FakeProblem problem;
        KeepRecords(problem);
        problem.EnableRegister();
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_shPliesTotal = 13;  // as deep in a longer search: the node stores
        b.m_byPass = c.pass;
        b.m_byOneColorPlay = c.oneColour;
        b.m_nHeuristics = c.mask;
        b.m_nHeurParams = ComputeHeurParams(b);
        EXPECT_EQ(FindMateLevel2(b, true), c.doubtful ? NODE_DOUBTFUL : NODE_NO_MATE);
        int64_t cost = 0;
        ASSERT_TRUE(ProblemRecords::s_Costs.Find(HeuristicsKey(b.m_nHeuristics, b.m_nHeurParams), b.m_aBoard, &cost));
        EXPECT_EQ(cost, problem.m_llSecondPositionCount.load()) << "the positions the node's search took";
        EXPECT_GT(cost, 0);
        if (c.doubtful) {
            EXPECT_FALSE(ProblemRecords::s_Costs.Find(HeuristicsKey(0, 0), b.m_aBoard, &cost));
        }
    }
}

TEST_F(LevelNodes, ANoMateBelowARepetitionIsStoredWithoutItsCost) {
    // Pass 2 with an empty mask, a repetition depth left for the node's
    // replies: the no-mate is stored, its cost is not recorded; without the
    // depth entry it is.
    for (const uint16_t depth : {uint16_t(0), uint16_t(3)}) {
        for (const bool level1 : {true, false}) {
            ProblemRecords::s_Costs.Clear();
            TestPosition pos("7k/8/8/8/5K2/8/8/6R1 w", 5);  // no mate in three
            FakeProblem problem;
            KeepRecords(problem);
            problem.EnableRegister();
            TChessboard& b = pos.Board();
            problem.Attach(b);
            b.m_shPliesTotal = 13;
            b.m_byPass = 2;
            b.m_nHeuristics = 0;
            b.m_nHeurParams = 0;
            b.m_pSearchContext->m_aSlotDepth[6] = depth;
            EXPECT_EQ(level1 ? FindMateLevel1(b, true) : FindMateLevel2(b, true), NODE_NO_MATE);
            int64_t cost = 0;
            EXPECT_EQ(ProblemRecords::s_Costs.Find(HeuristicsKey(0, 0), b.m_aBoard, &cost), depth == 0)
                << "depth " << depth << (level1 ? ", level 1" : ", level 2");
        }
    }
}

TEST_F(LevelNodes, DuringTheDefenceAnalysisAStoredAnswerCountsOnlyWithItsCost) {
    // The register claims no mate for a mate in two.
    TestPosition pos("k7/8/1K6/8/8/8/8/7R w", 3);
    FakeProblem problem;
    KeepRecords(problem);
    problem.m_bPositionCostMode = true;
    TChessboard& b = pos.Board();
    problem.Attach(b);
    b.m_shPliesTotal = 13;
    std::memcpy(WatchedAnswer::s_aSquares, b.m_aBoard, 64);
    WatchedAnswer::s_byAnswer = uint8_t(REG_NO_MATE);
    const TTemporaryRegisterLink link{&WatchedAnswer::Find, &WatchedAnswer::Insert, &WatchedAnswer::InsertDoubtful};
    SetTemporaryRegisterLink(&link);

    // No cost known: the position is searched.
    EXPECT_EQ(FindMateLevel1(b, true), NODE_MATE);
    // Known: the answer counts, its cost is added to both counters.
    ProblemRecords::s_Costs.Record(HeuristicsKey(0, 0), b.m_aBoard, 42);
    problem.m_llPositionCount = 0;
    problem.m_llSecondPositionCount = 0;
    EXPECT_EQ(FindMateLevel1(b, true), NODE_NO_MATE);
    EXPECT_EQ(problem.m_llPositionCount.load(), 42);
    EXPECT_EQ(problem.m_llSecondPositionCount.load(), 42);
    // Level 1 looks the position up even when told not to; level 2 does not.
    WatchedAnswer::s_nFinds = 0;
    FindMateLevel1(b, false);
    EXPECT_EQ(WatchedAnswer::s_nFinds, 1);
    WatchedAnswer::s_nFinds = 0;
    EXPECT_EQ(FindMateLevel2(b, false), NODE_MATE);
    EXPECT_EQ(WatchedAnswer::s_nFinds, 0);
}

}  // namespace
