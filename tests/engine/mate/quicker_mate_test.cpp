// The quicker-mate search: the driver's depth rules, the deepening loop and
// its bookkeeping, and agreement of every member with the brute force.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/chess_exception.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/quicker_mate.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"

namespace {

// ---------------------------------------------------------------- depth rules

struct DepthCase {
    const char* about;
    const char* fen;
    uint16_t plies;                     // half-moves left of the root
    std::vector<const char*> line;      // moves played from the root
    uint32_t mask;
    int16_t setting;                    // the problem's quicker-mate depth
    std::function<void(TChessboard&)> adjust;
    uint16_t cap;
};

TEST(QuickerMateDriverCap, DepthRules) {
    auto none = [](TChessboard&) {};
    constexpr uint32_t k3 = SH_3MOVESTOMATE;  // present in every first-pass mask; adds no rule
    const char* queenAndRook = "7k/8/8/8/8/8/8/R3K2Q w";
    const DepthCase kCases[] = {
        {"setting 0: nothing searched", queenAndRook, 31, {}, k3, 0, none, 0},
        {"setting 5", queenAndRook, 31, {}, k3, 5, none, 5},
        {"setting above r: r", queenAndRook, 9, {}, k3, 20, none, 9},
        {"automatic, one half-move left", queenAndRook, 1, {}, k3, -1, none, 0},
        {"automatic start: 13", queenAndRook, 31, {}, k3, -1, none, 13},
        {"sweeping rook starts from r", "8/8/8/8/8/3k4/8/R3K2Q w", 7, {}, k3 | SH_SWEEPINGWHITEROOK, -1, none, 7},
        {"sweeping rook, king on the first rank: r - 1", "8/8/8/8/8/8/8/R2k1K1Q w", 7, {},
         k3 | SH_SWEEPINGWHITEROOK, -1, none, 6},
        {"empty mask: 11", queenAndRook, 31, {}, 0, -1, none, 11},
        {"search flag 0x20: 11", queenAndRook, 31, {}, k3, -1,
         [](TChessboard& b) { b.m_shSearchFlags |= 0x20; }, 11},
        {"few half-moves left with a queen: 13 - 2", queenAndRook, 15, {}, k3, -1, none, 11},
        {"confining heuristic keeps 13", queenAndRook, 15, {}, k3 | SH_KEEPKINGONTHEEDGE, -1, none, 13},
        {"no queen deep in the line: 11", "7k/8/8/8/8/8/8/R3K3 w", 25, {}, k3, -1,
         [](TChessboard& b) { b.m_shPliesTotal = 31; }, 11},
        {"lone queen far from the king deep in the line: 11", "7k/8/8/8/8/8/8/K6Q w", 25, {}, k3, -1,
         [](TChessboard& b) { b.m_shPliesTotal = 31; }, 11},
        {"lone queen, white pawn next to the king: 13", "7k/6P1/8/8/8/8/8/K6Q w", 25, {}, k3, -1,
         [](TChessboard& b) { b.m_shPliesTotal = 31; }, 13},
        {"one-colour play halves the depth", queenAndRook, 31, {}, k3 | SH_ONECOLORPLAYPOSSIBLE, -1, none, 7},
        {"one-colour play, few half-moves: d/2 + 3", queenAndRook, 9, {}, k3 | SH_ONECOLORPLAYPOSSIBLE, -1, none,
         7},
        {"one-colour play, d/2 + 3 above 7: d/2 + 1", queenAndRook, 11, {}, k3 | SH_ONECOLORPLAYPOSSIBLE, -1, none,
         6},
        {"zugzwang alone: 11", queenAndRook, 31, {}, k3 | SH_ZUGZWANG, -1, none, 11},
        {"zugzwang with the edge heuristic: 13", queenAndRook, 31, {}, k3 | SH_ZUGZWANG | SH_KEEPKINGONTHEEDGE, -1,
         none, 13},
        {"board flag 0x200: 11", queenAndRook, 31, {}, k3, -1, [](TChessboard& b) { b.m_shBoardFlags |= 0x200; },
         11},
        {"board flag 0x4: the context's depth limit", queenAndRook, 31, {}, k3, -1,
         [](TChessboard& b) {
             b.m_shBoardFlags |= 0x4;
             b.m_pSearchContext->m_shQuickerMateDepthLimit = 5;
         },
         5},
        {"three queens, few men: 9", "7k/8/8/8/8/8/8/QQ2K2Q w", 31, {}, k3 | SH_KEEPKINGONTHEEDGE, -1, none, 9},
        {"black queen just taken: +6", "k7/8/8/8/8/1q4Q1/8/2R1K3 b", 28, {"b3b1", "c1b1", "a8a7"},
         k3 | SH_KEEPKINGONTHEEDGE, -1, none, 19},
        {"the taken queen was a promoted pawn: no raise", "k7/8/8/8/8/6Q1/1p6/2R1K3 b", 28,
         {"b2b1q", "c1b1", "a8a7"}, k3 | SH_KEEPKINGONTHEEDGE, -1, none, 13},
        {"queen taken, raise above r lowered by twos", "k7/8/8/8/8/1q4Q1/8/2R1K3 b", 28, {"b3b1", "c1b1", "a8a7"},
         k3 | SH_KEEPKINGONTHEEDGE, -1,
         [](TChessboard& b) {
             b.m_shPliesLeft = 11;  // 6 + 6 = 12 > 11: 10
             b.m_shBoardFlags |= 0x4;
             b.m_pSearchContext->m_shQuickerMateDepthLimit = 6;
         },
         10},
        {"queen just promoted, another pawn on the 7th: +2", "8/2P3P1/8/8/8/8/8/k3K3 w", 27, {"c7c8q", "a1a2"},
         k3 | SH_KEEPKINGONTHEEDGE, -1, none, 15},
    };
    for (const DepthCase& c : kCases) {
        SCOPED_TRACE(c.about);
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = c.setting;
        TestPosition pos(c.fen, c.plies);
        problem.Attach(pos.Board());
        pos.Board().m_nHeuristics = c.mask;
        TChessboard* b = PlayLine(pos.Board(), c.line);
        ASSERT_TRUE(b->IsWhiteToMove());
        // A set-up position carries board flag 0x4 until White moves; the
        // rule on that flag has its own row.
        b->m_shBoardFlags &= static_cast<uint16_t>(~BF_CONSTRUCTED);
        c.adjust(*b);
        // The rules read the nesting as the driver leaves it: 1 = outermost.
        b->m_pSearchContext->m_byQuickerMateNesting = 1;
        bool giveUp = true;
        EXPECT_EQ(QuickerMateDriverCap(*b, c.setting, &giveUp), c.cap);
        EXPECT_FALSE(giveUp);
        b->m_pSearchContext->m_byQuickerMateNesting = 0;
    }
}

// ---------------------------------------------------------------- the loop

// Sees every register lookup of the probed position: the depth searched and
// the bound of a longer mate. Every other position answers "no mate", so
// each depth costs one node.
struct DepthSpy {
    static inline const uint8_t* s_pRoot = nullptr;
    static inline std::vector<std::pair<int, int>> s_vSeen;  // (depth, longest counted mate)
    static inline std::vector<int> s_vSkipped;               // skipped moves seen at each depth
    static inline int s_nMateAt = 0;                         // answer a mate at this depth
    static inline uint8_t s_byMateAnswer = REG_MATE;
    static uint8_t Find(TChessboard& b, uint16_t pliesLeft, uint16_t maxPlies) {
        if (std::memcmp(b.m_aBoard, s_pRoot, 64) != 0) return REG_NO_MATE;
        s_vSeen.emplace_back(pliesLeft, maxPlies);
        s_vSkipped.push_back(b.m_pSearchContext->m_shQuickerMateSkippedMoves);
        return pliesLeft == s_nMateAt ? s_byMateAnswer : uint8_t{REG_NOTHING};
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static void Reset(const uint8_t* root) {
        s_pRoot = root;
        s_vSeen.clear();
        s_vSkipped.clear();
        s_nMateAt = 0;
        s_byMateAnswer = REG_MATE;
    }
    static std::vector<int> Depths() {
        std::vector<int> d;
        for (auto& p : s_vSeen) d.push_back(p.first);
        return d;
    }
};

class QuickerMateLoop : public ::testing::Test {
protected:
    void SetUp() override { SetTemporaryRegisterLink(&m_Spy); }
    void TearDown() override { SetTemporaryRegisterLink(nullptr); }
    // Bare kings and a rook: a deep position whose lookups the spy sees
    // (the register is asked from 3 half-moves on, in a search of more
    // than 9 half-moves).
    TestPosition& Position(uint16_t plies, int16_t setting) {
        m_pPos = std::make_unique<TestPosition>("7k/8/8/8/8/8/8/R3K3 w", plies);
        TChessboard& b = m_pPos->Board();
        b.m_shPliesTotal = 31;
        b.m_shBoardFlags &= static_cast<uint16_t>(~BF_CONSTRUCTED);  // as after a white move
        m_Problem.Attach(b);
        m_Problem.m_shLookForQuickerMateDepth = setting;
        DepthSpy::Reset(b.m_aBoard);
        return *m_pPos;
    }
    const TTemporaryRegisterLink m_Spy{&DepthSpy::Find, &DepthSpy::Insert, &DepthSpy::InsertDoubtful};
    FakeProblem m_Problem;
    std::unique_ptr<TestPosition> m_pPos;
};

TEST_F(QuickerMateLoop, DepthsSearchedByEachMember) {
    const struct {
        const char* about;
        bool (*member)(TChessboard&);
        uint16_t plies;
        int16_t setting;
        std::vector<int> depths;  // depths of 3 or more (1 is the mate-in-one leaf)
        bool capInLoops = false;  // the problem's m_bQuickerMateCapInLoops
    } kCases[] = {
        {"driver, setting 9", &LookForQuickerMate, 15, 9, {3, 5, 7, 9}},
        {"driver, setting 0", &LookForQuickerMate, 15, 0, {}},
        {"driver, automatic, empty mask: cap 11", &LookForQuickerMate, 31, -1, {3, 5, 7, 9, 11}},
        {"cap 5", &LookForQuickerMate5, 15, 0, {3, 5}},
        {"cap 19 at r = 11", &LookForQuickerMate19, 11, 0, {3, 5, 7, 9, 11}},
        {"9B: the single depth 9", &LookForQuickerMate9B, 15, 0, {9}},
        {"9B at r = 7: the single depth 7", &LookForQuickerMate9B, 7, 0, {7}},
        {"deepening: every depth up to r", &LookForQuickerMateByDeepening, 9, 0, {3, 5, 7, 9}},
        {"loop member: r - 2", &LookForQuickerMateInLoopAuto, 11, 0, {3, 5, 7, 9}},
        {"loop member 3 without the problem's cap flag: r - 2", &LookForQuickerMateInLoop3, 9, 0, {3, 5, 7}},
        {"loop member 3 with the problem's cap flag: cap 3", &LookForQuickerMateInLoop3, 9, 0, {3}, true},
        {"loop member 9 with the cap flag at r = 7: the cap is r", &LookForQuickerMateInLoop9, 7, 0, {3, 5, 7}, true},
        {"automatic loop member with the cap flag: the problem's setting", &LookForQuickerMateInLoopAuto, 11, 5,
         {3, 5}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.about);
        TChessboard& b = Position(c.plies, c.setting).Board();
        m_Problem.m_bQuickerMateCapInLoops = c.capInLoops;
        EXPECT_FALSE(c.member(b));
        EXPECT_EQ(DepthSpy::Depths(), c.depths);
        EXPECT_EQ(b.m_shPliesLeft, c.plies);
    }
}

TEST_F(QuickerMateLoop, StopsAtTheFirstDepthThatMates) {
    TChessboard& b = Position(15, 13).Board();
    DepthSpy::s_nMateAt = 7;
    EXPECT_TRUE(LookForQuickerMate(b));
    EXPECT_EQ(DepthSpy::Depths(), (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(b.m_shPliesLeft, 15);
}

// From the depth cap - 6 on, deep enough below r, a stored mate may be
// longer than the probed depth: up to r itself.
TEST_F(QuickerMateLoop, LongerMateAllowanceFromCapMinusSix) {
    TChessboard& b = Position(31, 13).Board();
    EXPECT_FALSE(LookForQuickerMate(b));
    const std::vector<std::pair<int, int>> expected{{3, 3}, {5, 5}, {7, 31}, {9, 31}, {11, 31}, {13, 31}};
    EXPECT_EQ(DepthSpy::s_vSeen, expected);
    EXPECT_EQ(DepthSpy::s_vSkipped, (std::vector<int>{14, 13, 12, 11, 10, 9})) << "(r - i) / 2";

    // Too close to r (r - i must exceed 14): no allowance.
    TChessboard& near = Position(19, 13).Board();
    EXPECT_FALSE(LookForQuickerMate(near));
    for (auto& [depth, bound] : DepthSpy::s_vSeen) EXPECT_EQ(bound, depth);

    // Restricted to one white figure against none: the rook and nothing else
    // qualifies, a second figure does not.
    TChessboard& lone = Position(31, 13).Board();
    lone.m_pSearchContext->m_bQuickerMateLateLoneFigure = true;
    EXPECT_FALSE(LookForQuickerMate(lone));
    EXPECT_EQ(DepthSpy::s_vSeen, expected);
    lone.m_aPieceCounts[PC_WB] = 1;  // a second white figure
    DepthSpy::Reset(lone.m_aBoard);
    EXPECT_FALSE(LookForQuickerMate(lone));
    for (auto& [depth, bound] : DepthSpy::s_vSeen) EXPECT_EQ(bound, depth);
    lone.m_aPieceCounts[PC_WB] = 0;
}

TEST_F(QuickerMateLoop, LongerStoredMateCountsAndTheBookkeepingIsRestored) {
    TChessboard& b = Position(31, 13).Board();
    TSearchContext& ctx = *b.m_pSearchContext;
    DepthSpy::s_nMateAt = 9;
    DepthSpy::s_byMateAnswer = REG_LONGER_MATE;
    ctx.m_bQuickerMateByRegister = false;
    EXPECT_TRUE(LookForQuickerMate(b));
    EXPECT_TRUE(ctx.m_bQuickerMateByRegister) << "the node marks a mate found by the allowance";
    EXPECT_EQ(ctx.m_byQuickerMateNesting, 0);
    EXPECT_EQ(ctx.m_shQuickerMateExtraMoves, 0);
    EXPECT_EQ(ctx.m_shQuickerMateSkippedMoves, 0);
    EXPECT_EQ(b.m_shPliesLeft, 31);
    ctx.m_bQuickerMateByRegister = false;
}

// A nested search adds its own skipped moves for its time and gives back
// the outer search's values.
TEST_F(QuickerMateLoop, NestedSearchAddsAndRestoresTheCounts) {
    TChessboard& b = Position(15, 0).Board();
    TSearchContext& ctx = *b.m_pSearchContext;
    ctx.m_byQuickerMateNesting = 1;  // inside an outer search
    ctx.m_shQuickerMateSkippedMoves = 2;
    ctx.m_shQuickerMateExtraMoves = 3;
    EXPECT_FALSE(LookForQuickerMate5(b));
    // With an allowance running, depth 1 asks the register too; every bound
    // comes to r + 2 * 3.
    EXPECT_EQ(DepthSpy::s_vSkipped, (std::vector<int>{2 + 7, 2 + 6, 2 + 5}));
    EXPECT_EQ(DepthSpy::s_vSeen,
              (std::vector<std::pair<int, int>>{{1, 1 + 2 * (3 + 7)}, {3, 3 + 2 * (3 + 6)}, {5, 5 + 2 * (3 + 5)}}));
    EXPECT_EQ(ctx.m_byQuickerMateNesting, 1);
    EXPECT_EQ(ctx.m_shQuickerMateSkippedMoves, 2);
    EXPECT_EQ(ctx.m_shQuickerMateExtraMoves, 3);
    ctx.m_byQuickerMateNesting = 0;
    ctx.m_shQuickerMateSkippedMoves = ctx.m_shQuickerMateExtraMoves = 0;
}

TEST_F(QuickerMateLoop, NothingWhileTheShortMateSearchRuns) {
    TChessboard& b = Position(15, 9).Board();
    b.m_pSearchContext->m_byShortMateNesting = 1;
    EXPECT_FALSE(LookForQuickerMate(b));
    EXPECT_TRUE(DepthSpy::s_vSeen.empty());
    EXPECT_EQ(b.m_pSearchContext->m_byQuickerMateNesting, 0) << "not raised";
    EXPECT_FALSE(LookForQuickerMateInLoopAuto(b));
    EXPECT_TRUE(DepthSpy::s_vSeen.empty());
    EXPECT_FALSE(LookForQuickerMate5(b)) << "the capped members run anyway";
    EXPECT_EQ(DepthSpy::Depths(), (std::vector<int>{3, 5}));
    b.m_pSearchContext->m_byShortMateNesting = 0;
}

TEST(LookForQuickerMateCapped, DispatchesOddCapsAndRejectsTheRest) {
    TestPosition pos("7k/8/6K1/8/8/8/8/R7 w", 9);  // Ra8 mates
    for (int cap : {1, 3, 9, 19, 32767}) EXPECT_TRUE(LookForQuickerMateCapped(pos.Board(), cap)) << cap;
    for (int cap : {0, 2, 21, -1, 100}) {
        try {
            LookForQuickerMateCapped(pos.Board(), cap);
            ADD_FAILURE() << "no exception for cap " << cap;
        } catch (const ChessException& e) {
            EXPECT_EQ(e.m_sMessage,
                      "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for "
                      "m_shLookForQuickerMateDepth");
        }
    }
    EXPECT_EQ(pos.Board().m_shPliesLeft, 9);
}

// ---------------------------------------------------------------- counters

// The positions a quicker-mate search counts are taken off the problem's
// counter again, but only its own: counts that another thread adds while
// it runs are kept.
TEST(QuickerMate, PositionCounterKeepsOtherThreadsCounts) {
    FakeProblem problem;
    problem.m_shLookForQuickerMateDepth = 5;
    TestPosition pos("7k/8/8/8/8/8/8/R3K3 w", 9);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    problem.m_llPositionCount = 100;
    int calls = 0;
    problem.m_OnPositionCounted = [&](FakeProblem& p) {
        if (++calls == 3) p.m_llPositionCount += 1000;  // another thread's share
    };
    problem.WatchPositionCounts();
    EXPECT_FALSE(LookForQuickerMate(b));
    ASSERT_GT(calls, 3) << "the search counted positions";
    EXPECT_EQ(problem.m_llPositionCount, 1100);
    EXPECT_EQ(b.m_shPliesLeft, 9);

    // Nested inside a counted search: the outer search takes off only what
    // the inner one left.
    calls = 0;
    problem.m_OnPositionCounted = nullptr;
    const int64_t before = problem.m_llPositionCount;
    b.m_byPass = 2;
    TChessboard* child = PlayLine(b, {"a1a8"});
    problem.m_shLookForQuickerMateDepth = 3;
    EXPECT_EQ(FindMateBlackToMove(*child), NODE_NO_MATE);  // runs the driver on every reply
    const int64_t searched = problem.m_llPositionCount - before;
    EXPECT_FALSE(LookForQuickerMate7(b));
    EXPECT_EQ(problem.m_llPositionCount, before + searched) << "nothing of the probe stays counted";
}

// ---------------------------------------------------------------- members agree

// Every member proves a mate exactly when one exists within its cap.
TEST(QuickerMate, MembersAgreeWithTheBruteForce) {
    std::mt19937 rng(2024);
    FakeProblem problem;
    TestPosition pos;
    int tested = 0, mates[2] = {0, 0};
    while (tested < 3000) {
        if (!pos.Randomize(rng, 4, 3)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_byPass = 2;
        b.m_shBoardFlags &= static_cast<uint16_t>(~BF_CONSTRUCTED);  // as after a white move
        const bool within[2] = {OracleWhiteMates(b, 1), OracleWhiteMates(b, 3)};
        for (int i = 0; i < 2; ++i) mates[i] += within[i];
        const std::string fen = pos.Fen();
        ASSERT_EQ(LookForQuickerMate1(b), within[0]) << fen;
        // The loop members search up to r - 2.
        ASSERT_EQ(LookForQuickerMateInLoopAuto(b), within[0]) << fen;
        ASSERT_EQ(LookForQuickerMateInLoopAutoLevel1(b), within[0]) << fen;
        ASSERT_EQ(LookForQuickerMateInLoop17(b), within[0]) << fen;
        for (auto member : {&LookForQuickerMate3, &LookForQuickerMate5, &LookForQuickerMate7, &LookForQuickerMate9,
                            &LookForQuickerMate11, &LookForQuickerMate13, &LookForQuickerMate15,
                            &LookForQuickerMate17, &LookForQuickerMate19, &LookForQuickerMate9B,
                            &LookForQuickerMateByDeepening})
            ASSERT_EQ(member(b), within[1]) << fen;
        problem.m_shLookForQuickerMateDepth = 3;
        ASSERT_EQ(LookForQuickerMate(b), within[1]) << fen;
        problem.m_shLookForQuickerMateDepth = -1;  // automatic: r - 1 = 2, so depth 1 only
        ASSERT_EQ(LookForQuickerMate(b), within[0]) << fen;
        problem.m_shLookForQuickerMateDepth = 0;
        ASSERT_EQ(b.m_shPliesLeft, 3);
        ASSERT_EQ(problem.m_llPositionCount, 0) << "the pre-search counts nothing";
        Detach(b);
    }
    std::printf("members: positions %d, mates within 1/3: %d/%d\n", tested, mates[0], mates[1]);
    EXPECT_GT(mates[0], 5);
    EXPECT_GT(mates[1] - mates[0], 5);
}

}  // namespace
