// The threat tests after a black pass, the bounded forced-mate nodes of the
// pruning test and the candidate expansion, and the shallow mate searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "loop_doubles.h"
#include "engine/forced_mate/node.h"
#include "engine/forced_mate/pass_tests.h"
#include "engine/forced_mate/shallow_mate.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/heuristics/special_heuristic.h"

namespace {

using namespace ffm_test;
using namespace ffm;

// Black to move. After a pass White mates: at once / in two (Kb6, Rh8) / not soon.
constexpr const char* kThreatInOne = "k7/8/1K6/8/8/8/8/7R b";
// After the pass, Kb6 leaves Black only Kb8, and Rh8 mates. That line takes three half-moves.
constexpr const char* kThreatInTwo = "k7/8/2K5/8/8/8/8/7R b";
constexpr const char* kNoThreat = "k7/8/8/8/8/8/8/K6R b";
// The rook on a1 checks along the a-file, so Black may not pass, although the king still has b8.
constexpr const char* kBlackInCheck = "k7/8/1K6/8/8/8/8/R7 b";
// The same positions with White to move: mate in one, mate in two.
constexpr const char* kMateInOne = "k7/8/1K6/8/8/8/8/7R w";
constexpr const char* kMateInTwo = "k7/8/2K5/8/8/8/8/7R w";

// ------------------------------------------------------------ pass tests

struct PassCase {
    // One position with the verdict of seven tests. The half-moves are counted before the pass,
    // which uses up one of them.
    const char* name;
    const char* fen;
    uint16_t plies;
    // MateInOne, InOneThorough, Capped, Plain, Quicker9, WithinDepth, ShortThreat; -1 not asserted
    int expected[7];
};

TEST(PassTests, EachDepthFindsItsThreats) {
    // With 6 half-moves, 5 remain after the pass, enough for the three of a mate in two. With 2,
    // only 1 remains, so the same position has no threat while a mate in one is still found.
    const PassCase cases[] = {
        {"a mate in one after the pass", kThreatInOne, 6, {1, 1, 1, 1, 1, 1, 1}},
        {"a mate in two after the pass", kThreatInTwo, 6, {0, -1, 1, 1, 1, 1, 1}},
        {"no threat", kNoThreat, 6, {0, 0, 0, 0, 0, 0, 0}},
        {"Black in check: never a threat", kBlackInCheck, 6, {0, 0, 0, 0, 0, 0, 0}},
        {"one half-move after the pass: the mate in one alone", kThreatInTwo, 2, {0, 0, 0, 0, 0, 0, 0}},
        {"one half-move after the pass, mate in one", kThreatInOne, 2, {1, 1, 1, 1, 1, 1, 1}},
    };
    using TTest = bool (*)(TChessboard&);
    // The order must match the columns of PassCase::expected, as one index t picks both the
    // function and its expected answer.
    const TTest tests[] = {HasWhiteMateInOneThreat, ThreatensMateInOneThorough, ThreatensMateCapped, ThreatensMatePlain,
                           ThreatensMateQuicker9,   ThreatensMateWithinDepth,   HasWhiteShortMateThreat};
    for (const PassCase& c : cases) {
        for (int t = 0; t < 7; ++t) {
            if (c.expected[t] < 0) continue;
            SCOPED_TRACE(std::string(c.name) + ", test " + std::to_string(t));
            TestPosition pos(c.fen, c.plies);
            // The tests play moves below the node, so the 64 squares are compared before and after
            // to show that the node's own board is left as it was.
            const std::string before(reinterpret_cast<const char*>(pos.Board().m_aBoard), 64);
            EXPECT_EQ(tests[t](pos.Board()), c.expected[t] != 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(pos.Board().m_aBoard), 64), before);
        }
    }
}

TEST(PassTests, ThePassIsAMoveOfTheKingOntoItself) {
    TestPosition pos(kThreatInTwo, 6);
    // A value other than 0 is planted, so that the check at the end shows the pass clearing the
    // slot and not a slot that was empty anyway.
    pos.Board().m_pSearchContext->m_aSlotDepth[6] = 9;
    // The pass is an ordinary child position: it points back to its parent, has one half-move less
    // (6 becomes 5) and carries a last move from a8 to a8.
    TChessboard* pass = MakeBlackPassPosition(pos.Board());
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->m_LastMove.m_byFrom, SquareOf(0, 7));
    EXPECT_EQ(pass->m_LastMove.m_byTo, SquareOf(0, 7));
    EXPECT_EQ(pass->m_shPliesLeft, 5);
    EXPECT_EQ(pass->m_pParent, &pos.Board());
    EXPECT_EQ(pos.Board().m_pSearchContext->m_aSlotDepth[6], 0) << "the pass position's own slot";
}

// The answer is yes only if White can meet each black reply with a move that keeps a mate threat,
// so a single reply without one is enough for a no.
TEST(PassTests, EveryReplyMetByAThreat) {
    TestPosition shallow(kThreatInTwo, 2);
    EXPECT_FALSE(AnswersEveryReplyWithThreatCapped(shallow.Board())) << "two half-moves: no";
    TestPosition threat(kThreatInTwo, 6);
    EXPECT_TRUE(AnswersEveryReplyWithThreatCapped(threat.Board())) << "Kb8 Kb6 and Ka7 Kc7 keep a mate threat";
    TestPosition none(kNoThreat, 6);
    EXPECT_FALSE(AnswersEveryReplyWithThreatCapped(none.Board()));
    // The king on b6 covers a7 and b7 and the bishop covers b8, so Black has no move. A condition
    // on every reply holds when there are none, and the test must return true rather than fail on
    // an empty list.
    TestPosition stalemate("k7/8/1K1B4/8/8/8/8/8 b", 4);
    EXPECT_TRUE(AnswersEveryReplyWithThreatWithinDepth(stalemate.Board())) << "no reply to meet";
}

// ------------------------------------------------------------ bounded nodes

struct LeafCase {
    // The bound counts White's moves, the half-moves left count both sides. A bound of n allows 2n
    // - 1 half-moves, so bound 2 allows 3.
    const char* name;
    const char* fen;
    uint16_t plies, bound;
    uint8_t expected;
};

TEST(BoundedNodes, LeafTestsByBudget) {
    // The smaller of half-moves left and budget decides. With five left and bound 2 only 3 may be
    // used, so the mate in two is still found, but on a copy cut down to that depth.
    const LeafCase cases[] = {
        {"bound 1: mate in one", kMateInOne, 3, 1, 1},
        {"bound 1: a mate in two is not asked", kMateInTwo, 3, 1, 0},
        {"bound 2: mate in two", kMateInTwo, 3, 2, 1},
        {"bound 2, five half-moves: mate in two on a capped copy", kMateInTwo, 5, 2, 1},
        {"one half-move left", kMateInTwo, 1, 5, 0},
        {"bound 0 sets no limit", kMateInTwo, 3, 0, 1},
    };
    for (const LeafCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        const uint16_t left = pos.Board().m_shPliesLeft;
        // A leaf consumes a hand-over it was entered with.
        pos.Board().m_pSearchContext->m_byHandOverState = 3;
        EXPECT_EQ(FindForcedMate<kShortSearchLevel3Node>(pos.Board(), c.bound), c.expected);
        EXPECT_EQ(pos.Board().m_pSearchContext->m_byHandOverState, 0);
        // Runs on the same board straight after the first search, so it also depends on that
        // search having left the position and its depth intact.
        EXPECT_EQ(FindForcedMateNoSplitLevel2(pos.Board(), c.bound), c.expected);
        EXPECT_EQ(pos.Board().m_shPliesLeft, left) << "the capped copy stands in the child slot";
    }
}

// The members without register that only a split or their own recursion
// enter: the same leaf tests, the budget worked out in 16 bits.
TEST(BoundedNodes, MembersWithoutRegisterAnswerTheirLastHalfMovesByTheLeafTests) {
    // Bound 0 gives 2 * 0 - 1, which wraps to 65535 in 16 bits. The budget is then far above the
    // half-moves left, so the depth of 5 alone decides and the node goes past the leaf tests into
    // its search.
    const LeafCase cases[] = {
        {"three left, any bound: mate in two on the node", kMateInTwo, 3, ffm::kWorkerBound, 1},
        {"bound 2, seven left: mate in two on a capped copy", kMateInTwo, 7, 2, 1},
        {"bound 1, five left: a mate in two is not asked", kMateInTwo, 5, 1, 0},
        {"bound 1, five left: mate in one", kMateInOne, 5, 1, 1},
        {"one left, any bound: mate in one only", kMateInOne, 1, ffm::kWorkerBound, 1},
        {"bound 0 is a budget of 65535, no leaf: the node searches", kMateInTwo, 5, 0, 1},
    };
    // Every level is combined with every VerifyHeuristics value, and the expected answers do not
    // depend on either: at this depth the settings must not change a result.
    for (const int8_t level : {int8_t(1), int8_t(2), int8_t(3)}) {
        for (const int8_t verify : {int8_t(-1), int8_t(0), int8_t(1)}) {
            const NodeSettings s{level, verify, false, Reg::Off, false, 11};
            for (const LeafCase& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level) + ", VerifyHeuristics " +
                             std::to_string(verify));
                TestPosition pos(c.fen, c.plies);
                const uint16_t left = pos.Board().m_shPliesLeft;
                pos.Board().m_pSearchContext->m_byHandOverState = 3;
                EXPECT_EQ(ffm::FindForcedMateBySettings(s, pos.Board(), c.bound), c.expected);
                EXPECT_EQ(pos.Board().m_pSearchContext->m_byHandOverState, 0);
                EXPECT_EQ(pos.Board().m_shPliesLeft, left);
            }
        }
    }
}

// A register that gives one scripted answer to all positions and notes the depth of each lookup.
// The state is static because the link holds plain function pointers, which cannot carry an
// object. The inserts do nothing, so a search cannot change later answers.
struct ScriptedRegister {
    static inline uint8_t s_answer = REG_NOTHING;
    static inline std::vector<uint16_t> s_finds;
    static uint8_t Find(TChessboard&, uint16_t plies, uint16_t) {
        s_finds.push_back(plies);
        return s_answer;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};
};

// The register answers the node's own position only.
struct RootRegister {
    static inline uint8_t s_answer = REG_NOTHING;
    static inline const TChessboard* s_root = nullptr;
    static inline int s_asked = 0;
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        // Positions below the node get no stored answer and are not counted. The scripted answer
        // can therefore act only through the node's own lookup.
        if (&b != s_root) return REG_NOTHING;
        ++s_asked;
        return s_answer;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};
};

// Most rows pair an answer with a position, so that the result shows whether the register or the
// search decided.
TEST(RegisterAnswer, EndsTheNodeOrLetsItSearch) {
    struct Case {
        const char* name;
        const char* fen;  // kMateInTwo mates, the other does not
        uint8_t answer;
        uint8_t pass;
        bool forcedMateBit;
        uint16_t total;
        uint8_t expected;
        int asked;
    };
    constexpr const char* kNoMate = "k7/8/8/8/8/8/8/K6R w";
    // The stored mate is given for a position without one, and the stored no-mate for a position
    // with a mate in two. A node that ignored the register would return the opposite. A doubtful
    // entry ends the node with 0 in passes 0 and 1 under the forced-mate heuristic, and otherwise
    // the search runs and finds the mate.
    const Case cases[] = {
        {"a stored mate", kNoMate, REG_MATE, 2, false, 11, 1, 1},
        {"a proven no-mate", kMateInTwo, REG_NO_MATE, 2, false, 11, 0, 1},
        {"nothing stored", kMateInTwo, REG_NOTHING, 2, false, 11, 1, 1},
        {"a mate in the sub-register only", kMateInTwo, 253, 2, false, 11, 1, 1},
        {"doubtful in the first pass under the forced-mate heuristic", kMateInTwo, REG_DOUBTFUL, 1, true, 11, 0, 1},
        {"doubtful in the first pass without it", kMateInTwo, REG_DOUBTFUL, 1, false, 11, 1, 1},
        {"doubtful in pass 0 under the forced-mate heuristic", kMateInTwo, REG_DOUBTFUL, 0, true, 11, 0, 1},
        {"doubtful in the second pass", kMateInTwo, REG_DOUBTFUL, 2, true, 11, 1, 1},
        {"a search of nine half-moves asks nothing", kMateInTwo, REG_NO_MATE, 2, false, 9, 1, 0},
    };
    // The link is global, so it is taken out again after the loop. Otherwise the tests that follow
    // would search with this register.
    SetTemporaryRegisterLink(&RootRegister::kLink);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        // Only the length of the whole search changes here, the node keeps its 9 half-moves. This
        // shows that the lookup depends on the total and not on the depth left at the node.
        b.m_shPliesTotal = c.total;
        b.m_byPass = c.pass;
        b.m_nHeuristics = c.forcedMateBit ? uint32_t(SH_FINDFORCEDMATE) : 0u;
        // Computed from the board, so it has to come after the pass and the heuristics have been
        // set.
        b.m_nHeurParams = ComputeHeurParams(b);
        RootRegister::s_answer = c.answer;
        RootRegister::s_root = &b;
        RootRegister::s_asked = 0;
        // Bound 5 allows 2 * 5 - 1 = 9 half-moves, just what the node has left, so the budget does
        // not cut the search.
        EXPECT_EQ(FindForcedMate<kShortSearchLevel3Node>(b, 5), c.expected);
        EXPECT_EQ(RootRegister::s_asked, c.asked);
    }
    SetTemporaryRegisterLink(nullptr);
    // The positions of the loop are gone by now, so the pointer must not be kept.
    RootRegister::s_root = nullptr;
}

TEST(BoundedNodes, TheShortSearchesLevelThreeNodeAsksTheRegister) {
    SetTemporaryRegisterLink(&ScriptedRegister::kLink);
    // Both answers must lead to 1, one by the stored mate and one by the search. Only the number
    // of lookups tells them apart.
    for (uint8_t answer : {uint8_t(REG_MATE), uint8_t(REG_NOTHING)}) {
        ScriptedRegister::s_answer = answer;
        ScriptedRegister::s_finds.clear();
        TestPosition pos(kMateInTwo, 11);
        // Without a stored mate the node searches its candidates and finds
        // the mate in two itself.
        EXPECT_EQ(FindForcedMate<kShortSearchLevel3Node>(pos.Board(), 4), 1);
        ASSERT_FALSE(ScriptedRegister::s_finds.empty());
        // Bound 4 allows 2 * 4 - 1 = 7 half-moves, fewer than the 11 left. The first lookup is the
        // node's own, which is why the front entry is checked.
        EXPECT_EQ(ScriptedRegister::s_finds.front(), 7) << "min(half-moves left, budget)";
        if (answer == REG_MATE) {
            EXPECT_EQ(ScriptedRegister::s_finds.size(), 1u) << "a stored mate ends the node";
        }
    }
    ScriptedRegister::s_finds.clear();
    TestPosition shortSearch(kMateInTwo, 9);
    // The result does not matter here, only that no lookup was noted. The list was emptied just
    // before, so that entries of the loop cannot be mistaken for new ones.
    FindForcedMate<kShortSearchLevel3Node>(shortSearch.Board(), 4);
    EXPECT_TRUE(ScriptedRegister::s_finds.empty()) << "nine half-moves in all: no lookup";
    SetTemporaryRegisterLink(nullptr);
}

// The refutation searches store what they prove but never read the
// register at their entry: a no-mate stored for the node's own depth does
// not keep them from the mate (their quick searches still ask for shorter
// mates, and find none stored).
struct NoMateAtEleven {
    static inline std::vector<uint16_t> s_finds;
    static uint8_t Find(TChessboard&, uint16_t plies, uint16_t) {
        s_finds.push_back(plies);
        // Eleven is the full depth of the node under test. Shorter lookups, such as those of the
        // quick searches, get no stored answer and cannot affect the result.
        return plies == 11 ? REG_NO_MATE : REG_NOTHING;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};
};

TEST(BoundedNodes, TheRefutationSearchesNeverAskTheRegisterAtTheirEntry) {
    SetTemporaryRegisterLink(&NoMateAtEleven::kLink);
    for (const auto node : {&FindForcedMateNoSplitLevel2, &FindForcedMateNoSplitLevel3}) {
        NoMateAtEleven::s_finds.clear();
        TestPosition pos(kMateInTwo, 11);
        // Bound 20 allows 39 half-moves, more than the 11 left, so a lookup at the entry would
        // have to ask for 11. That is the depth at which the register would wrongly deny the mate.
        EXPECT_EQ(node(pos.Board(), 20), 1);
        EXPECT_EQ(std::count(NoMateAtEleven::s_finds.begin(), NoMateAtEleven::s_finds.end(), 11), 0);
    }
    SetTemporaryRegisterLink(nullptr);
}

TEST(BoundedNodes, TheRefutationSearchStoresItsQuickMateAtTheQuickDepth) {
    struct Case {
        uint16_t bound;
        uint16_t stored;
    };
    // The stored depth does not simply grow with the bound: with 11 half-moves left, bound 6
    // stores at 9 and bound 8 at 11, while bound 20 with 13 left stores at 7.
    for (const Case c : {Case{6, 9}, Case{8, 11}, Case{20, 7}}) {
        SCOPED_TRACE(c.bound);
        RegisterSpy spy;
        TestPosition pos(kMateInTwo, c.bound == 20 ? 13 : 11);
        EXPECT_EQ(FindForcedMateNoSplitLevel2(pos.Board(), c.bound), 1);
        // The quick search stores what it proves itself; the node's own entry comes last.
        ASSERT_FALSE(spy.s_entries.empty());
        // Comparing the squares makes sure the last entry belongs to the node itself and not to a
        // position below it.
        EXPECT_EQ(spy.s_entries.back().squares, std::string(reinterpret_cast<const char*>(pos.Board().m_aBoard), 64));
        EXPECT_EQ(spy.s_entries.back().plies, c.stored);
    }
}

// Collects the boards reported by the callback, a plain function that needs a global to write to.
// The pointers serve only as identities and are compared by address.
std::vector<const TChessboard*> g_reported;
void RecordProgress(TChessboard* board, const void*) { g_reported.push_back(board); }

TEST(BoundedNodes, ProgressAtElevenHalfMovesAndTheLevelThreeNodeWritesNoPanelEntries) {
    g_reported.clear();
    SetProgressTextCallback(&RecordProgress);
    TestPosition eleven(kMateInTwo, 11);
    FindForcedMateNoSplitLevel2(eleven.Board(), 6);
    TestPosition thirteen(kMateInTwo, 13);
    FindForcedMateNoSplitLevel2(thirteen.Board(), 6);
    SetProgressTextCallback(nullptr);
    // Counting one address leaves out reports for other boards. Both positions are still alive at
    // this point, so their addresses cannot coincide.
    EXPECT_EQ(std::count(g_reported.begin(), g_reported.end(), &eleven.Board()), 1);
    EXPECT_EQ(std::count(g_reported.begin(), g_reported.end(), &thirteen.Board()), 0);

    TestPosition white("k7/8/8/8/8/8/8/K6R w", 11);
    TSearchContext& ctx = *white.Board().m_pSearchContext;
    // A pattern is used instead of zeros, since a node that wrote an index or a count of 0 would
    // otherwise go unnoticed.
    std::memset(ctx.m_aPlyMoveIndex, 0x5A, sizeof ctx.m_aPlyMoveIndex);
    std::memset(ctx.m_aPlyMoveCount, 0x5A, sizeof ctx.m_aPlyMoveCount);
    EXPECT_EQ(FindForcedMate<kShortSearchLevel3Node>(white.Board(), 6), 0);
    // The slots 0 to 11 cover each depth from the node's 11 half-moves down to none left.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(ctx.m_aPlyMoveIndex[i], 0x5A) << i;
        EXPECT_EQ(ctx.m_aPlyMoveCount[i], 0x5A) << i;
    }
}

// ------------------------------------------------------------ shallow searches

TEST(ShallowMate, BudgetAndMates) {
    // The budget here counts half-moves, unlike the bound of the nodes above: a mate in two needs
    // a budget of 3, and a budget of 1 covers the mate in one alone.
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies, budget;
        bool mate;
    };
    const Case cases[] = {
        {"budget 1, mate in one", kMateInOne, 3, 1, true},
        {"budget 1: the mate in one alone", kMateInTwo, 3, 1, false},
        {"budget 3: mate in two", kMateInTwo, 3, 3, true},
        {"budget 7: mate in two", kMateInTwo, 7, 7, true},
        {"no mate", "k7/8/8/8/8/8/8/K6R w", 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        // The two -1 arguments mean that no black figure is followed. Without one, the plain and
        // the extended search must agree on all rows.
        EXPECT_EQ(FindShallowMate(pos.Board(), c.budget, -1, -1), c.mate);
        EXPECT_EQ(FindShallowMateExtended(pos.Board(), c.budget, -1, -1), c.mate);
    }
}

TEST(ShallowMate, ThePassTestRebuildsTheLine) {
    TestPosition pos(kMateInTwo, 11);
    TChessboard* ancestor = PlayLine(pos.Board(), {"h1h2"});
    // The ancestor is the position after Rh2. Below it stand two boards, after Kb8 and after Rh1,
    // and Black is to move again in the current one.
    TChessboard* current = PlayLine(*ancestor, {"a8b8", "h2h1"});
    std::vector<TChessboard> before;
    // Whole boards are copied, newest first and without the ancestor. Keeping pointers would not
    // do, as the line is rebuilt in place and they would show the changed boards.
    for (const TChessboard* b = current; b != ancestor; b = b->m_pParent) before.push_back(*b);
    EXPECT_TRUE(IsMateThreatenedAfterBlackPass(*current, *ancestor)) << "Kb6 and Rh8 mate after a pass";
    size_t i = 0;
    // Walks up the parents in the same order as the copy, so board i belongs to before[i].
    // Squares, depth and last move must all be back, because the search goes on from this line
    // after the test.
    for (const TChessboard* b = current; b != ancestor; b = b->m_pParent, ++i) {
        EXPECT_EQ(std::memcmp(b->m_aBoard, before[i].m_aBoard, 64), 0) << i;
        EXPECT_EQ(b->m_shPliesLeft, before[i].m_shPliesLeft);
        EXPECT_TRUE(TMove::IsSameMove(b->m_LastMove, before[i].m_LastMove));
    }
    // Two boards were passed on the way, so the parent links still lead from the current position
    // to the ancestor.
    EXPECT_EQ(i, 2u);
}


// The budget of the replies to White's last move of each line, a given.
TEST(ShallowMate, ChildBudget) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        std::vector<const char*> line;  // the last move is White's
        uint16_t a;
        bool extended;
        uint16_t budget;
    };
    // Black promotes on b1 and White's rook takes the new queen.
    constexpr const char* kFar = "7k/8/8/8/8/8/1p5K/R7 b";
    // The black king on c2 stands next to b1 and can take back the rook that captured the new
    // queen.
    constexpr const char* kBesideTheKing = "8/8/8/8/8/8/1pk4K/R7 b";
    // The king on f7 and the pawn on g6 take all squares from the king on h8. If Black passes
    // instead of promoting, Rh1 is mate, which is the threat the extended rule asks for.
    constexpr const char* kBoxedKing = "7k/5K2/6P1/8/8/8/1p6/R7 b";
    constexpr const char* kAfterQueening = "8/4P3/7k/8/8/8/1p5K/R7 w";
    const std::vector<const char*> takeTheQueen = {"b2b1q", "a1b1"};
    // A safe capture or promotion adds 6, so 5 becomes 11 and 7 becomes 13. A queen that can be
    // taken costs 4: 9 becomes 5, but 5 would fall to 1 and is held at 3.
    const Case cases[] = {
        {"a safe capture of the new queen: + 6", kFar, 12, takeTheQueen, 5, false, 11},
        {"no line beyond the budget: nothing added", kFar, 12, takeTheQueen, 11, false, 11},
        {"the king takes back: nothing added", kBesideTheKing, 12, takeTheQueen, 5, false, 5},
        {"another move after the promotion: nothing added", kFar, 12, {"b2b1q", "h2g2"}, 5, false, 5},
        {"extended: not below a budget of 7", kBoxedKing, 12, takeTheQueen, 6, true, 6},
        {"extended: no mate threat after a pass before the promotion", kFar, 12, takeTheQueen, 7, true, 7},
        {"extended: a mate threat after a pass before the promotion", kBoxedKing, 12, takeTheQueen, 7, true, 13},
        {"extended: White queened just before", kAfterQueening, 13, {"e7e8q", "b2b1q", "a1b1"}, 7, true, 13},
        {"extended: White moved the king just before", kAfterQueening, 13, {"h2g2", "b2b1q", "a1b1"}, 7, true, 7},
        {"a safe queen promotion, extended: + 6", "1k6/4P3/8/8/8/8/8/K7 b", 12, {"b8b7", "e7e8q"}, 5, true, 11},
        {"the same, plain: nothing added", "1k6/4P3/8/8/8/8/8/K7 b", 12, {"b8b7", "e7e8q"}, 5, false, 5},
        {"a queen promotion after Black took a figure", "1k6/4P3/8/N7/8/8/r7/7K b", 12, {"a2a5", "e7e8q"}, 5, true,
         5},
        {"a queen left en prise: - 4", "k2r4/4P3/8/8/8/8/8/7K b", 12, {"a8b7", "e7e8q"}, 9, false, 5},
        {"never below 3", "k2r4/4P3/8/8/8/8/8/7K b", 12, {"a8b7", "e7e8q"}, 5, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        std::vector<const char*> before(c.line.begin(), c.line.end() - 1);
        TChessboard* b = before.empty() ? &pos.Board() : PlayLine(pos.Board(), before);
        // The last move is made apart from the others, because the function needs both positions:
        // b before White's move and the child after it.
        TChessboard* made = PlayLine(*b, {c.line.back()});
        // The search makes White's move on the slot below b, as PlayLine does.
        TChessboard& child = *made;
        const TMove move = child.m_LastMove;
        EXPECT_EQ(ShallowChildBudget(*b, child, move, c.a, c.extended), c.budget);
    }
}

TEST(ShallowMate, FollowedSquare) {
    struct Case {
        const char* name;
        // The square of the black figure being followed, or -1 for none. It has to be carried
        // along through each pair of moves.
        int8_t followed;
        TMove white, reply;
        int8_t after;
    };
    // White's move is looked at first: from 12 to 28 it takes a figure followed on 28, and nothing
    // is left to follow. Otherwise a reply from 50 to 42 takes the followed square along to 42,
    // and a reply by another man leaves it at 50.
    const Case cases[] = {
        {"nothing followed", -1, TMove{12, 28, 0, 0}, TMove{48, 40, 0, 0}, -1},
        {"White took the figure", 28, TMove{12, 28, 0, 0}, TMove{48, 40, 0, 0}, -1},
        {"the reply moved it", 50, TMove{12, 28, 0, 0}, TMove{50, 42, 0, 0}, 42},
        {"another black man moved", 50, TMove{12, 28, 0, 0}, TMove{48, 40, 0, 0}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FollowedSquareAfter(c.followed, c.white, c.reply), c.after);
    }
}

}  // namespace
