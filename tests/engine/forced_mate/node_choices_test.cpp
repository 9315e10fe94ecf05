// The choices of the forced-mate node that its settings and the position
// make before any search answers: which quick search runs and under which
// mask, the depth-9 selection, the bound of a reply's search (the extra
// pruning cap, the level-3 retry) and the gates of the full mate search
// after a reply the node left open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/detail/node_body.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using ffm::Body;
using ffm::NodeSettings;
using ffm::Reg;
using ffm::detail::TQuickSearchChoice;
using Kind = TQuickSearchChoice::Kind;

// Every field but the last is the same for each depth: level 4, VerifyHeuristics group 1 and the
// extra pruning test off. Rows built from it can therefore differ in their choice only through the
// quick-search depth.
constexpr NodeSettings Depth(int16_t qmDepth) { return NodeSettings{4, 1, false, Reg::On, false, qmDepth}; }

// ------------------------------------------------------------ the quick search

TEST(QuickSearchChoice, FollowsTheDepthTheBudgetAndTheHalfMovesLeft) {
    // One row sets the node's settings, the user's depth and the two limits that can shorten the
    // quick search, the half-moves left and the bound. The expected choice holds the kind of
    // search, its cap and the depth credited to it, in that order.
    struct Case {
        const char* name;
        NodeSettings settings;
        int16_t problemDepth;  // the user's setting, read by the 0x7fff members only
        // The two are in different units: left counts half-moves, bound counts White's moves. A
        // bound of 0x7fff stands for an unbounded node.
        uint16_t left, bound;
        TQuickSearchChoice expected;
    };
    // dx takes its depth from the user's setting, so the problemDepth column matters for its rows,
    // while a d9 row with the setting 3 still gives the depth-9 selection. d7 borrows the
    // refutation search's settings, whose rows end in a cap of 7 unless 11 half-moves are left.
    const NodeSettings d9 = Depth(9), d11 = Depth(11), dx = Depth(ffm::kExplicitDepth), d7 = ffm::kNoSplitLevel3;
    // Cap and credit part when fewer half-moves are left than the cap allows: depth 9 with 7 left
    // runs under cap 9 but is credited 7. A small budget lowers both: bound 4 is a budget of 7,
    // and with 9 left the choice is cap 5, credited 5. A default-constructed choice means that no
    // quick search runs.
    const Case cases[] = {
        {"depth 9, 11 left: cap 11", d9, -1, 11, 0x7fff, {Kind::UpTo, 11, 11}},
        {"depth 9, 9 left: cap 9", d9, -1, 9, 0x7fff, {Kind::UpTo, 9, 9}},
        {"depth 9, 7 left: cap 9 credited 7", d9, -1, 7, 0x7fff, {Kind::UpTo, 9, 7}},
        {"depth 9, 13 left: the depth-9 selection", d9, -1, 13, 0x7fff, {Kind::DepthNine, 0, 0}},
        {"depth 9, 10 left: the depth-9 selection", d9, -1, 10, 0x7fff, {Kind::DepthNine, 0, 0}},
        {"depth 9 reads no user setting", d9, 3, 13, 0x7fff, {Kind::DepthNine, 0, 0}},
        {"budget 7, 9 left: cap 5", d9, -1, 9, 4, {Kind::UpTo, 5, 5}},
        {"budget 5, 9 left: cap 3", d9, -1, 9, 3, {Kind::UpTo, 3, 3}},
        {"budget 15, 13 left: cap 11", d9, -1, 13, 8, {Kind::UpTo, 11, 11}},
        {"budget 15, 9 left: cap 9", d9, -1, 9, 8, {Kind::UpTo, 9, 9}},
        {"budget 17 is no small budget", d9, -1, 13, 9, {Kind::DepthNine, 0, 0}},
        {"depth 11, 13 left: cap 11", d11, -1, 13, 0x7fff, {Kind::UpTo, 11, 11}},
        {"depth 11, 7 left: cap 11 credited 7", d11, -1, 7, 0x7fff, {Kind::UpTo, 11, 7}},
        {"depth 11, budget 7: cap 5", d11, -1, 13, 4, {Kind::UpTo, 5, 5}},
        {"user's depth automatic, 13 left: deepening", dx, -1, 13, 0x7fff, {Kind::Deepening, 0, 13}},
        {"user's depth automatic, 11 left: cap 11", dx, -1, 11, 0x7fff, {Kind::UpTo, 11, 11}},
        {"user's depth automatic, 9 left: deepening", dx, -1, 9, 0x7fff, {Kind::Deepening, 0, 9}},
        {"budget 11, 7 left: cap 7", d9, -1, 7, 6, {Kind::UpTo, 7, 7}},
        {"user's depth 4: the cap-3 member, credited 4", dx, 4, 13, 0x7fff, {Kind::UpTo, 4, 4}},
        {"user's depth automatic, budget 17 below 21 left", dx, -1, 21, 9, {Kind::UpTo, 17, 17}},
        {"user's depth automatic, budget 15", dx, -1, 13, 8, {Kind::UpTo, 11, 11}},
        {"user's depth 0: none", dx, 0, 13, 0x7fff, {}},
        {"user's depth 2: cap 1", dx, 2, 13, 0x7fff, {Kind::UpTo, 2, 2}},
        {"user's depth 25, 21 left: none", dx, 25, 21, 0x7fff, {}},
        {"user's depth 25, 15 left: cap 15", dx, 25, 15, 0x7fff, {Kind::UpTo, 15, 15}},
        {"user's depth 14, 29 left: the 13 band credited 14", dx, 14, 29, 0x7fff, {Kind::UpTo, 14, 14}},
        {"user's depth 20, 17 left: cap 17", dx, 20, 17, 0x7fff, {Kind::UpTo, 17, 17}},
        {"user's depth 7 within budget 5", dx, 7, 13, 3, {Kind::UpTo, 5, 5}},
        {"user's depth before the small budget", dx, 13, 13, 8, {Kind::UpTo, 13, 13}},
        {"the refutation search: cap 7", d7, -1, 13, 0x7fff, {Kind::UpTo, 7, 7}},
        {"the refutation search, 11 left: cap 11", d7, -1, 11, 0x7fff, {Kind::UpTo, 11, 11}},
        {"the refutation search, 5 left: cap 7 credited 5", d7, -1, 5, 0x7fff, {Kind::UpTo, 7, 5}},
        {"the pruning test's short node: none", ffm::kFindShortMateForPruningB, -1, 13, 0x7fff, {}},
        {"the level-2-then-3 node: none", ffm::Level2Then3Node(1, false), -1, 13, 0x7fff, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = c.problemDepth;
        TestPosition pos("7k/8/8/8/5K2/8/8/6R1 w", 21);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        // The count is overwritten after the position is built, so one simple position serves all
        // rows. The choice depends on these numbers and the settings rather than on the pieces.
        b.m_shPliesLeft = c.left;
        b.m_shPliesTotal = 21;
        // A mate in n White moves takes 2n - 1 half-moves, since Black does not answer the last
        // one: bound 4 gives 7, bound 8 gives 15. The unbounded 0x7fff gives 65533, which still
        // fits in 16 bits and exceeds any count of half-moves in the table.
        const uint16_t budget = uint16_t(2 * c.bound - 1);
        EXPECT_TRUE(ffm::detail::ChooseQuickSearch(c.settings, b, budget) == c.expected);
    }
}

// ------------------------------------------------------------ the depth-9 selection

struct CapCase {
    const char* name;
    const char* fen;
    std::vector<const char*> line;  // played from the position first (15 half-moves left)
    // Heuristic bits of the judged node. They can take attackers out of the reckoning, as in the
    // sweeping-rook row, where the knight no longer counts as a capturer of the queen and the cap
    // drops from 13 to 11.
    uint32_t mask;
    // Handed straight to the selection, so a row can claim a repetition without playing one.
    bool repeats;
    uint16_t cap;
    // A negative value moves the root of the search forward, past moves of the line, and relies on
    // unsigned wrap-around to do so.
    uint16_t extraTotal = 0;  // half-moves played before the position
};

// The selection answers 13, 11 or 9, with 9 as the fallback when no rule applies. Neighbouring
// rows change one feature of the position, so a failure points at one rule. The repetition row
// uses the same position as the last row, which gives 9 without the repetition.
TEST(DepthNineSelection, PicksTheCapByTheFirstRuleThatHolds) {
    // What counts is whether the checking queen can really be taken. On e2 it is guarded by a king
    // on f3, so the white king cannot take it and the cap is 11; with the black king on f4, two
    // ranks away, it can, and the cap is 13. The rook on c1 is held on the first rank by the rook
    // on h1, so it does not count as an attacker of c3.
    const CapCase cases[] = {
        {"a repeated line", "7k/8/8/8/5K2/8/8/6R1 w", {}, 0, true, 13},
        {"White just took Black's last queen", "k7/8/8/3q4/8/8/8/K2Q4 w", {"d1d5", "a8a7"}, 0, false, 13},
        // The search starts after the capture: its line lies before the root.
        {"the queen taken before the search's root", "k7/8/8/3q4/8/8/8/K2Q4 w", {"d1d5", "a8a7"}, 0, false, 9,
         uint16_t(-2)},
        {"White just took a rook", "k7/8/8/3r4/8/8/8/K2Q4 w", {"d1d5", "a8a7"}, 0, false, 9},
        {"White just took a queen, Black keeps another", "k7/8/8/3q3q/8/8/8/K2Q4 w", {"d1d5", "a8a7"}, 0, false, 9},
        {"a checking queen a pawn wins", "k7/8/8/8/8/4q3/3P4/4K3 w", {}, 0, false, 13},
        {"a checking queen only the king attacks, its king beside it", "8/8/8/8/8/5k2/4q3/R3K3 w", {}, 0, false, 11},
        {"a checking queen only the king attacks, its king away", "k7/8/8/8/8/8/4q3/1R2K3 w", {}, 0, false, 13},
        {"a checking queen only the king attacks, its king two squares off", "8/8/8/8/5k2/8/4q3/R3K3 w", {}, 0, false,
         13},
        {"king and queen attack the checking queen, its king beside it", "8/8/8/8/8/5k2/4q3/3QK3 w", {}, 0, false, 13},
        {"only a queen attacks the checking queen; lifted, it opens a rook's line", "7k/8/8/8/r1Q1q3/8/8/4K3 w", {}, 0,
         false, 11},
        {"two queens attack the checking queen, its king beside it", "8/8/8/1Q6/8/5k2/4q3/3QK3 w", {}, 0, false, 13},
        {"a checking queen a knight wins", "k7/8/8/8/4q3/8/5N2/4K3 w", {}, 0, false, 13},
        {"the sweeping rook keeps only rooks: the knight goes", "k7/8/8/8/4q3/8/5N2/4K3 w", {},
         SH_SWEEPINGWHITEROOK, false, 11},
        {"a rook attacks the checking queen", "k7/8/8/8/8/2q5/8/K1R5 w", {}, 0, false, 13},
        {"a pinned rook attacks the checking queen", "k7/8/8/8/8/2q5/8/K1R4r w", {}, 0, false, 11},
        {"a check by a rook", "k7/8/8/8/8/8/8/K6r w", {}, 0, false, 11},
        {"the black king out of the corner at the root's reply", "7K/7R/8/8/8/8/8/k7 w", {"h7h6", "a1b2"}, 0, false, 11},
        {"the same a move deeper", "7K/7R/8/8/8/8/8/k7 w", {"h7h6", "a1b2"}, 0, false, 9, 2},
        {"the king to the edge", "7K/7R/8/8/8/8/8/k7 w", {"h7h6", "a1b1"}, 0, false, 9},
        {"none of them", "7k/8/8/8/5K2/8/8/6R1 w", {}, 0, false, 9},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 15);
        TChessboard& root = pos.Board();
        root.m_shPliesTotal = uint16_t(root.m_shPliesTotal + c.extraTotal);
        root.m_nHeuristics = c.mask;
        // A row without a line judges the root itself; otherwise the board after the last move of
        // the line is judged, with its parents still linked behind it.
        TChessboard* node = c.line.empty() ? &root : PlayLine(root, c.line);
        // Set again on the judged board, so that the row's mask holds there whatever the played
        // line left in it.
        node->m_nHeuristics = c.mask;
        EXPECT_EQ(ffm::detail::DepthNineCap(*node, c.repeats), c.cap);
    }
}

// Two rooks against the lone king in the centre: no mate within 9
// half-moves, but the rook contact probe proves one within 11. The probe
// runs only with 16 or more half-moves left.
TEST(DepthNineSelection, TheContactProbeFollowsAFailedNineOnlyFromSixteenHalfMovesLeft) {
    // The credited value is the depth that the probes answer for, in half-moves; 0 means that none
    // of them proved a mate.
    struct Row {
        uint16_t left;
        uint16_t credited;
    };
    // One row on each side of the limit of 16. With 17 left the contact probe runs after the
    // failed 9 and its mate is credited as 11; with 15 left it is not tried and the result stays
    // 0.
    const Row rows[] = {{17, 11}, {15, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.left);
        TestPosition pos("8/8/8/4k3/8/8/8/RR4K1 w", r.left);
        // The row proves something only if the selection starts at cap 9. With a cap of 11 or 13
        // the mate within 11 could be found by the first search, and the contact probe would not
        // be what is tested.
        ASSERT_EQ(ffm::detail::DepthNineCap(pos.Board(), false), 9);
        EXPECT_EQ(ffm::detail::DepthNineProbes(pos.Board(), false), r.credited);
    }
}

// ------------------------------------------------------------ the mask of the quick search

TEST(QuickSearchMask, FollowsVerifyHeuristicsAndIsPutBack) {
    // kEdge is kBase without the surrounded-king bit. kSwapped is what the exchange leaves of
    // either: the forced-mate and edge-rule bits are gone, the surrounded-king bit is set and the
    // queen-and-rook bit stays.
    constexpr uint32_t kBase = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED | SH_SAVEQUEENROOK;
    constexpr uint32_t kEdge = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE | SH_SAVEQUEENROOK;
    constexpr uint32_t kSwapped = SH_ASSERTBLACKKINGSURROUNDED | SH_SAVEQUEENROOK;
    struct Case {
        const char* name;
        const char* fen;
        int8_t verify;
        uint32_t mask;
        // Both are flags of the search context rather than of the board. The mask object reads
        // them, and it may switch the strict one off while it lives.
        bool custom, strict;
        // The mask and the strict flag expected while the quick search would run. Afterwards the
        // row's own values must be back.
        uint32_t during;
        bool strictDuring;
    };
    // Group 1 drops the forced-mate bit, group 0 empties the mask, and group -1 may also exchange
    // the edge rule for the surrounded king. In the custom row of -1 the surrounded-king bit first
    // goes with the forced-mate bit, then the exchange removes the edge rule and sets it again,
    // giving kSwapped. Distance decides some rows: from a8 the king on d5 is 3 away and the
    // exchange happens, on c6 it is 2 away and it does not.
    const Case cases[] = {
        {"1: without the forced-mate bit", "7k/8/8/8/5K2/8/8/6R1 w", 1, kBase, false, true,
         kBase & ~uint32_t(SH_FINDFORCEDMATE), true},
        {"1, custom: without the surrounded king too", "7k/8/8/8/5K2/8/8/6R1 w", 1, kBase, true, true,
         kBase & ~uint32_t(SH_FINDFORCEDMATE | SH_ASSERTBLACKKINGSURROUNDED), true},
        {"0: empty", "7k/8/8/8/5K2/8/8/6R1 w", 0, kBase, false, true, 0, true},
        {"-1, strict, queen and bishop: the edge rule swapped", "k7/8/8/8/8/7K/2Q5/1B6 w", -1, kEdge, false, true,
         kSwapped, false},
        {"-1, custom: the exchange sets the surrounded king again", "k7/8/8/8/8/7K/2Q5/1B6 w", -1, kBase, true, true,
         kSwapped, false},
        {"-1, strict, queen and rook: kept, strictness off", "k7/8/8/8/8/7K/2Q5/1R6 w", -1, kEdge, false, true,
         kEdge & ~uint32_t(SH_FINDFORCEDMATE), false},
        {"-1, strict, queen, bishop and knight: kept", "k7/8/8/8/8/7K/2Q5/1B4N1 w", -1, kEdge, false, true,
         kEdge & ~uint32_t(SH_FINDFORCEDMATE), false},
        {"-1, four light figures and a rook, kings 3 apart: swapped", "k7/8/8/3K4/8/8/8/1RBBN3 w", -1, kEdge, false,
         false, kSwapped, false},
        {"-1, custom: the swap brings the surrounded king back", "k7/8/8/3K4/8/8/8/1RBBN3 w", -1, kBase, true,
         false, kSwapped, false},
        {"-1, the same, kings 2 apart: kept", "k7/8/2K5/8/8/8/8/1RBBN3 w", -1, kEdge, false, false,
         kEdge & ~uint32_t(SH_FINDFORCEDMATE), false},
        {"-1, the same with two rooks: kept", "k7/8/8/3K4/8/8/8/1RRBN3 w", -1, kEdge, false, false,
         kEdge & ~uint32_t(SH_FINDFORCEDMATE), false},
        {"-1, a queen among four: kept", "k7/8/8/3K4/8/8/8/1QBBN3 w", -1, kEdge, false, false,
         kEdge & ~uint32_t(SH_FINDFORCEDMATE), false},
        {"-1, three figures: kept", "k7/8/8/3K4/8/8/8/1RBB4 w", -1, kEdge, false, false,
         kEdge & ~uint32_t(SH_FINDFORCEDMATE), false},
        {"-1 without the edge rule: strictness untouched", "k7/8/8/8/8/7K/2Q5/1B6 w", -1,
         SH_FINDFORCEDMATE | SH_SAVEQUEENROOK, false, true, SH_SAVEQUEENROOK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 13);
        TChessboard& b = pos.Board();
        TSearchContext& ctx = *b.m_pSearchContext;
        b.m_nHeuristics = c.mask;
        // The parameter word is derived from the mask, so it is computed after the mask is set.
        // Otherwise the word saved and put back later would not belong to the row's mask.
        b.m_nHeurParams = ComputeHeurParams(b);
        ctx.m_bFFMCustom = c.custom;
        ctx.m_bKeepKingOnEdgeStrict = c.strict;
        const uint32_t params = b.m_nHeurParams;
        {
            // The constructor changes the board and the context, and the destructor puts them back
            // at the closing brace. The inner block exists for this: the first three checks see
            // the changed state, the three after it the restored one.
            ffm::detail::TQuickSearchMask mask(b, c.verify);
            EXPECT_EQ(b.m_nHeuristics, c.during);
            // The word must follow the mask at once. A search that ran with the new mask and the
            // old word would work under parameters that do not match its heuristics.
            EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b)) << "the parameter word of the changed mask";
            EXPECT_EQ(ctx.m_bKeepKingOnEdgeStrict, c.strictDuring);
        }
        EXPECT_EQ(b.m_nHeuristics, c.mask);
        EXPECT_EQ(b.m_nHeurParams, params);
        // The strict flag belongs to the context, which outlives the quick search, so leaving it
        // switched off would change how later nodes apply the edge rule.
        EXPECT_EQ(ctx.m_bKeepKingOnEdgeStrict, c.strict);
    }
}

// ------------------------------------------------------------ the bound of a reply's search

// The node's own member and its level-3 retry as doubles: the bounds they
// were called with, and the level byte the retry saw.
struct SpyCell {
    NodeSettings settings;
    // What the first search of a reply returns: 0 leaves the reply open, which is the precondition
    // for a retry, and 1 answers it.
    uint8_t firstAnswer = 0;
    // The step calls its cell through const methods, so the records have to be mutable. An empty
    // vector afterwards shows that the method was not called.
    mutable std::vector<uint16_t> firstBounds, retryBounds;
    // Stays at -1 when no retry ran, a value that none of the rows uses as a level.
    mutable int8_t retryLevel = -1;
    mutable uint32_t retryParams = 0;
    uint8_t First(TChessboard&, uint16_t bound) const {
        firstBounds.push_back(bound);
        return firstAnswer;
    }
    uint8_t Retry(TChessboard& b, uint16_t bound) const {
        retryBounds.push_back(bound);
        // Level and parameter word are read during the call because both belong to the retry
        // alone. After it the level byte is put back, and a check made then would no longer show
        // what the retry ran under.
        retryLevel = b.m_pSearchContext->m_chFFMLevel;
        retryParams = b.m_nHeurParams;
        return 0;
    }
};

// The reply's bound is the node's bound minus one, then cut to 4 if White moved or made a queen
// and Black had at most two figures inside the edge. Bound 6 gives 5 and then 4; an unbounded
// 0x7fff also ends at 4; bound 4 gives 3 and stays there, since the cap only lowers.
TEST(ReplySearch, TheExtraPruningTestCapsTheBoundAfterAQueenMove) {
    // Two black figures inside the board's edge, or three.
    constexpr const char* kTwoInside = "k7/8/8/2nn4/8/8/8/K2Q4 w";
    // The knights on c5, d5 and e6 count, the king on a8 stands on the edge and does not. After a
    // capture on d5 two are left here, yet the row expects no cap, because three stood there
    // before the move.
    constexpr const char* kThreeInside = "k7/8/4n3/2nn4/8/8/8/K2Q4 w";
    constexpr const char* kTwoInsideRook = "k7/8/8/2nn4/8/8/8/K2R4 w";
    struct Case {
        const char* name;
        const char* fen;
        bool pruning;
        // The bound of the node and the bound that its reply's search must receive.
        uint16_t bound, child;
        const char* white = "d1d2";
        const char* black = "a8b8";
    };
    // The count is taken before White's move: a captured figure counts.
    constexpr const char* kPromotion = "k7/4P3/8/2nn4/8/8/8/K7 w";
    const Case cases[] = {
        {"a queen move, two inside: 4", kTwoInside, true, 6, 4},
        {"a pawn promoted to a queen: 4", kPromotion, true, 6, 4, "e7e8q", "a8a7"},
        {"an under-promotion: no cap", kPromotion, true, 6, 5, "e7e8r", "a8a7"},
        {"a queen takes one of two inside: 4", kTwoInside, true, 6, 4, "d1d5", "a8b8"},
        {"a queen takes one of three inside: no cap", kThreeInside, true, 6, 5, "d1d5", "a8b8"},
        {"bound 5 gives 4 without the cap", kTwoInside, true, 5, 4},
        {"bound 4 gives 3: never raised", kTwoInside, true, 4, 3},
        {"an unbounded node: 4", kTwoInside, true, 0x7fff, 4},
        {"three inside: no cap", kThreeInside, true, 6, 5},
        {"a rook move: no cap", kTwoInsideRook, true, 6, 5},
        {"members without the test: no cap", kTwoInside, false, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 13);
        TChessboard& node = pos.Board();
        // The step needs three boards in a row: the node, the position after White's move and the
        // one after Black's answer. The figures are counted on the first, while the search runs on
        // the last.
        TChessboard* d = PlayLine(node, {c.white});
        TChessboard* reply = PlayLine(*d, {c.black});
        // The first search answers 1, so the reply is settled at once and the test sees the bound
        // of a single call. The pruning field of the settings is the row's switch for the cap.
        SpyCell cell{NodeSettings{4, 1, false, Reg::On, c.pruning, 9}, 1, {}, {}};
        ffm::detail::NodeStep<SpyCell> step{cell, c.bound, false};
        EXPECT_EQ(step.SearchReply(node, *d, *reply), 1);
        EXPECT_EQ(cell.firstBounds, std::vector<uint16_t>{c.child});
        EXPECT_TRUE(cell.retryBounds.empty());
    }
}

// A retry needs three things at once: a level below 3, the knight-tour flag and a reply that the
// first search left open. The first two rows meet them; each later row breaks one.
TEST(ReplySearch, LevelsZeroToTwoRetryAFailedReplyAtLevelThreeInAKnightTour) {
    struct Case {
        const char* name;
        int8_t level;
        bool knightTour;
        uint8_t firstAnswer;
        bool retried;
    };
    const Case cases[] = {
        {"level 2, knight tour, reply open: retried", 2, true, 0, true},
        {"level 0 as well", 0, true, 0, true},
        {"no knight tour: not retried", 2, false, 0, false},
        {"reply answered: not retried", 2, true, 1, false},
        {"level 3 has no retry", 3, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("k7/8/8/2nn4/8/8/8/K2Q4 w", 13);
        TChessboard& node = pos.Board();
        // Set before the moves are played, so that the line is built under the row's own level.
        node.m_pSearchContext->m_chFFMLevel = c.level;
        TChessboard* d = PlayLine(node, {"d1d2"});
        TChessboard* reply = PlayLine(*d, {"a8b8"});
        // The level is part of the register key of a forced-mate search.
        reply->m_nHeuristics |= SH_FINDFORCEDMATE;
        // The mask has just gained the forced-mate bit, so the word is computed again. With that
        // bit set it also depends on the level, which the comparison below needs.
        reply->m_nHeurParams = ComputeHeurParams(*reply);
        // The level is raised for a moment to learn which word the retry should carry, then set
        // back. The word is computed from the level in the context, so the step must not start
        // before the row's level is in place again.
        node.m_pSearchContext->m_chFFMLevel = ffm::kLevelRetry;
        const uint32_t levelThreeParams = ComputeHeurParams(*reply);
        node.m_pSearchContext->m_chFFMLevel = c.level;
        // At level 3 both words come from the same level and cannot differ, so that row is left
        // out. In the others a difference is required, or the later check of the retry's word
        // would pass even if the word had never been recomputed.
        if (c.level != ffm::kLevelRetry) {
            ASSERT_NE(levelThreeParams, reply->m_nHeurParams);
        }
        SpyCell cell{NodeSettings{c.level, 1, false, Reg::On, true, 9}, c.firstAnswer, {}, {}};
        // Bound 6 becomes 5 for the reply, and the queen move with two figures inside the edge
        // cuts it to 4. The retry must receive the same 4 rather than a bound worked out anew.
        ffm::detail::NodeStep<SpyCell> step{cell, 6, c.knightTour};
        step.SearchReply(node, *d, *reply);
        EXPECT_EQ(cell.retryBounds, c.retried ? std::vector<uint16_t>{4} : std::vector<uint16_t>{})
            << "the retry gets the reply's bound";
        if (c.retried) {
            EXPECT_EQ(cell.retryLevel, ffm::kLevelRetry) << "under the level byte 3";
            EXPECT_EQ(cell.retryParams, levelThreeParams) << "with the register key of level 3";
        }
        // Checked in every row, with or without a retry, because the context is shared with the
        // rest of the search and a level left at 3 would change how later nodes run.
        EXPECT_EQ(node.m_pSearchContext->m_chFFMLevel, c.level) << "the level byte is put back";
    }
}

// ------------------------------------------------------------ the full mate search after an open reply

// The full mate search as a double: the mask and the DLFU count of each
// call, answers from the case.
struct FullSearchSpy {
    // Answers for a first and a second search of the same reply. Above zero is a mate; zero and
    // the negative values are not.
    int8_t answers[2] = {0, 0};
    std::vector<uint32_t> masks;
    std::vector<uint8_t> listed;
    int8_t FullMateSearch(TChessboard& reply) {
        masks.push_back(reply.m_nHeuristics);
        listed.push_back(reply.m_pSearchContext->m_byDLFUCount);
        // The mask was stored just before, so the number of stored masks minus one is the index of
        // this call: the first call reads answers[0], the second answers[1].
        return answers[masks.size() - 1];
    }
};

// The rows vary White's remaining force, the distance of the kings, the half-moves left and the
// mobility of what Black still has. The double replaces the search itself, so the test sees which
// calls are made and under which mask, not whether the position is a mate.
TEST(FullSearchAfterAnOpenReply, RunsOnlyWhenWhitesForceOutweighsBlacksLastFigures) {
    // Qd1xd7+ takes Black's last queen in each; the reply follows.
    struct Case {
        const char* name;
        const char* fen;
        const char* reply;
        // Half-moves at the root; the reply has two fewer. A root with 3 leaves 1 after the reply,
        // too few for a search, and a root with 15 leaves 13.
        uint16_t rootLeft;
        uint32_t mask;
        // Signed bytes: 253 is stored as -3 and 255 as -1. Code that tested for non-zero instead
        // of above zero would take both for a mate.
        int8_t answers[2];
        size_t searches;
        bool skipWorst;  // the first search skips White's worst moves
        int added;       // squares added to the DLFU list for the second search
    };
    // The queen is lost when the king takes back on d7, so the force that counts is the rooks on
    // g3 and h2, the bishop on b2 and the knight on f3. In rows where the king goes to f8 instead,
    // the queen stays on d7 and counts.
    constexpr const char* kForce = "4k3/3q4/8/8/8/5NR1/1B5R/2KQ4 w";  // two rooks, bishop, knight
    constexpr uint32_t kEdge = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
    // Distances are measured after the reply. With the black king on f8, a white king on c5 is 3
    // files and 3 ranks away and the search runs; on c4 it is 4 ranks away and it does not. A
    // second search needs the edge rule in the mask and a first search without a mate, which is
    // why the kEdge rows can reach two.
    const Case cases[] = {
        {"enough force, Black without figures", kForce, "e8d7", 11, SH_FINDFORCEDMATE, {1, 0}, 1, false, 0},
        {"a first search without a mate and no king confinement: no second", kForce, "e8d7", 11,
         SH_FINDFORCEDMATE, {0, 1}, 1, false, 0},
        {"the king confinement allows a second search", kForce, "e8d7", 11, kEdge, {0, 1}, 2, false, 0},
        {"an abandoned first search (253) finds no mate", kForce, "e8d7", 11, kEdge, {-3, 0}, 2, false, 0},
        {"nor does a doubtful one (255)", kForce, "e8d7", 11, SH_FINDFORCEDMATE, {-1, 1}, 1, false, 0},
        {"15 half-moves and two rooks: White's worst moves skipped", kForce, "e8d7", 15, SH_FINDFORCEDMATE, {0, 0},
         1, true, 0},
        {"13 half-moves: not skipped", kForce, "e8d7", 13, SH_FINDFORCEDMATE, {0, 0}, 1, false, 0},
        {"15 half-moves and a queen alone of the heavy pieces: not skipped", "4k3/3q4/8/8/8/8/N7/N1KQ4 w", "e8f8", 15,
         SH_FINDFORCEDMATE, {0, 0}, 1, false, 0},
        // Black keeps a second queen, mobile after the capture; only the
        // reply Kg8 walls it in. Neither form of the capture rule holds.
        {"a queen taken while Black keeps another: none", "5k1q/3q2pp/8/8/8/5NR1/1B5R/2KQ4 w", "f8g8", 11,
         SH_FINDFORCEDMATE, {1, 1}, 0, false, 0},
        {"one half-move after the reply: none", kForce, "e8d7", 3, SH_FINDFORCEDMATE, {1, 1}, 0, false, 0},
        {"a bishop and two knights, no rook or queen: none", "4k3/3q4/8/8/8/5N2/1B6/2KQ2N1 w", "e8d7", 11, SH_FINDFORCEDMATE, {1, 1}, 0,
         false, 0},
        {"queen and rook, kings 3 apart", "4k3/3q4/8/2K5/8/8/8/3Q3R w", "e8f8", 11, SH_FINDFORCEDMATE, {1, 1}, 1,
         false, 0},
        {"queen and rook, kings 4 apart: none", "4k3/3q4/8/8/2K5/8/8/3Q3R w", "e8f8", 11, SH_FINDFORCEDMATE, {1, 1},
         0, false, 0},
        {"queen and two knights, kings far apart", "4k3/3q4/8/8/8/8/N7/N1KQ4 w", "e8f8", 11, SH_FINDFORCEDMATE,
         {1, 1}, 1, false, 0},
        {"a black bishop that can move: none", "4k3/3q4/8/8/8/5NR1/1B5R/2KQ3b w", "e8d7", 11, SH_FINDFORCEDMATE,
         {1, 1}, 0, false, 0},
        {"a black bishop walled in", "4k2b/3q2p1/8/8/8/5NR1/1B5R/2KQ4 w", "e8d7", 11, kEdge, {0, 1}, 2, false, 1},
        {"a pinned black knight still counts as mobile", "4k3/3q4/2n5/8/B7/5NR1/7R/2KQ4 w", "e8d7", 11,
         SH_FINDFORCEDMATE, {1, 1}, 0, false, 0},
        {"two black knights: none", "4k2n/3q4/2n5/8/8/5NR1/7R/2KQ4 w", "e8d7", 11, SH_FINDFORCEDMATE, {1, 1}, 0,
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.rootLeft);
        TChessboard& root = pos.Board();
        root.m_nHeuristics = c.mask;
        root.m_nHeurParams = ComputeHeurParams(root);
        TChessboard* afterMove = PlayLine(root, {"d1d7"});
        TChessboard* reply = PlayLine(*afterMove, {c.reply});
        // Taken before the call, since the reply's mask is changed for the searches and the
        // expected value has to start from the one it came with.
        const uint32_t entryMask = reply->m_nHeuristics;
        const uint8_t listedBefore = root.m_pSearchContext->m_byDLFUCount;
        FullSearchSpy spy{{c.answers[0], c.answers[1]}, {}, {}};
        const bool proven = ffm::detail::FullSearchProvesReply(spy, root, *afterMove, *reply);
        ASSERT_EQ(spy.masks.size(), c.searches);
        // The last search that ran decides. With no search the left side is false, which also
        // keeps the index from going below zero.
        EXPECT_EQ(proven, c.searches > 0 && c.answers[c.searches - 1] > 0);
        if (c.searches > 0) {
            const uint32_t first =
                (entryMask & ~uint32_t(SH_FINDFORCEDMATE)) | (c.skipWorst ? uint32_t(SH_SKIPWORSTWHITEMOVES) : 0u);
            // The first search runs without the forced-mate bit. The bit that skips White's worst
            // moves is added when the row asks for it, as with 15 half-moves at the root and two
            // rooks.
            EXPECT_EQ(spy.masks[0], first);
            EXPECT_EQ(spy.listed[0], listedBefore);
        }
        if (c.searches > 1) {
            // The second mask is built from the first: the bits of 0x80044 are cleared and two
            // bits are set. SH_DONTLETFIGUREUNBLOCK is removed from the observed mask before the
            // comparison, so this check does not say whether it was set.
            EXPECT_EQ(spy.masks[1] & ~uint32_t(SH_DONTLETFIGUREUNBLOCK),
                      (spy.masks[0] & ~uint32_t(0x80044)) | SH_SAVEQUEENROOK | SH_DONTLETPROMOTEDFIGUREMOVE);
            // The count seen during the second search. For the bishop on h8 behind the pawn on g7
            // it is one higher than before, because that walled-in figure is listed for this
            // search.
            EXPECT_EQ(spy.listed[1], listedBefore + c.added);
        }
        // Whatever was listed for the second search must be taken off again, or the next reply
        // would inherit a blocked square from this one.
        EXPECT_EQ(root.m_pSearchContext->m_byDLFUCount, listedBefore) << "the list as it was";
    }
}

// Taking Black's last queen lets the full search run whatever Black's other
// figure's wall is made of; taking another figure needs that wall to hold
// (what a capture leaves immobile has its own table). Every other condition
// holds: two rooks, a bishop and a knight; Black's last figure cannot move.
TEST(FullSearchAfterAnOpenReply, AfterTheLastQueenTheWallOfTheLastFigurePlaysNoPart) {
    // The two rows share White's men, the reply and the bishop on h8; the piece taken on d7 is the
    // one difference, a knight or a queen. The bishop's wall is the pawn on g7, which can still
    // move, so it does not hold.
    struct Case {
        const char* name;
        const char* fen;
        const char* white;
        const char* reply;
        bool runs;
    };
    const Case cases[] = {
        {"a knight taken, the bishop stuck behind a pawn that can move", "4k2b/3n2p1/8/8/8/5NR1/1B5R/2KQ4 w", "d1d7",
         "e8d7", false},
        {"the queen taken, the same bishop", "4k2b/3q2p1/8/8/8/5NR1/1B5R/2KQ4 w", "d1d7", "e8d7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 11);
        TChessboard& root = pos.Board();
        root.m_nHeuristics = SH_FINDFORCEDMATE;
        root.m_nHeurParams = ComputeHeurParams(root);
        TChessboard* afterMove = PlayLine(root, {c.white});
        TChessboard* reply = PlayLine(*afterMove, {c.reply});
        // Both answers are mates, so the result depends on the gate alone: if a search runs, the
        // first one proves the reply, and one call is expected.
        FullSearchSpy spy{{1, 1}, {}, {}};
        EXPECT_EQ(ffm::detail::FullSearchProvesReply(spy, root, *afterMove, *reply), c.runs);
        EXPECT_EQ(spy.masks.size(), c.runs ? 1u : 0u);
    }
}

// With the blocked-figure list already full, the second search runs without
// Black's last figure listed, and no entry of the full list is taken out.
TEST(FullSearchAfterAnOpenReply, AFullBlockedFigureListLosesNoEntry) {
    TestPosition pos("4k2b/3q2p1/8/8/8/5NR1/1B5R/2KQ4 w", 11);
    TChessboard& root = pos.Board();
    // The edge rule has to be in the mask here. Without it a first search that finds no mate ends
    // the matter, and the second search, the one that would list the bishop, would not run.
    root.m_nHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
    root.m_nHeurParams = ComputeHeurParams(root);
    TChessboard* afterMove = PlayLine(root, {"d1d7"});
    TChessboard* reply = PlayLine(*afterMove, {"e8d7"});
    TSearchContext& ctx = *root.m_pSearchContext;
    // The list is filled after the moves are played, so that playing them cannot disturb it. Eight
    // entries fill it and leave no room for the bishop's square.
    ctx.m_byDLFUCount = 8;
    // The squares are kept in the context and on the reply board, and both get the same values.
    // The run 32 to 39 has no duplicates, so an entry that was overwritten, dropped or shifted
    // would show in the last loop.
    for (uint8_t i = 0; i < 8; ++i) ctx.m_aDLFUSquares[i] = reply->m_aDLFUBoardSquares[i] = uint8_t(32 + i);
    FullSearchSpy spy{{0, 1}, {}, {}};
    EXPECT_TRUE(ffm::detail::FullSearchProvesReply(spy, root, *afterMove, *reply));
    ASSERT_EQ(spy.listed.size(), 2u);
    // Still 8 during the second search: nothing was added. Cleaning up by lowering the count
    // regardless would leave 7 afterwards, which the next check catches.
    EXPECT_EQ(spy.listed[1], 8);
    EXPECT_EQ(ctx.m_byDLFUCount, 8);
    for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(ctx.m_aDLFUSquares[i], 32 + i);
}

// A reply that only the full search answers proves that reply alone: the
// later replies must still be answered before White's move counts as a mate.
struct ReplyLoopSpy {
    std::vector<int8_t> fullAnswers;  // per full search, in order
    // The index of the next answer and, as long as answers remain, the number of full searches
    // made so far.
    size_t full = 0;
    int searched = 0;
    bool ChecksOnly() const { return false; }
    void MoveTried(const TChessboard&) {}
    void LogMove(const TChessboard&, const TMove&) {}
    // Returning the count unchanged leaves the replies in the order in which they were generated.
    int Order(TChessboard&, int count, TMove*) { return count; }
    bool Publish() const { return false; }
    uint8_t SearchReply(TChessboard&, TChessboard&, TChessboard&) {
        ++searched;
        return 0;  // the search leaves every reply open
    }
    // Past the end of the list the answer is 0, so an unexpected further search finds no mate and
    // does not read outside the vector.
    int8_t FullMateSearch(TChessboard&) { return full < fullAnswers.size() ? fullAnswers[full++] : 0; }
};

// After the capture Black has two replies, Kxd7 and Kf8. The mask lacks the edge rule, so an open
// reply gets one full search and no second, and the answers of a row map one to one onto the
// replies.
TEST(ReplyLoop, AFullSearchMateAnswersOnlyItsOwnReply) {
    // Qd1xd7+ takes Black's last queen; the king takes back or steps aside.
    struct Case {
        const char* name;
        std::vector<int8_t> full;
        bool mates;
    };
    const Case cases[] = {
        {"the first reply answered by the full search, the second not", {1, 0}, false},
        {"both replies answered by the full search", {1, 1}, true},
        {"the first reply left open", {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("4k3/3q4/8/8/8/5NR1/1B5R/2KQ4 w", 11);
        TChessboard& root = pos.Board();
        root.m_nHeuristics = SH_FINDFORCEDMATE;
        root.m_nHeurParams = ComputeHeurParams(root);
        ReplyLoopSpy spy{c.full};
        // SquareOf takes file and rank counted from 0: file 3 is the d-file, so rank 0 gives d1
        // and rank 6 gives d7.
        const TMove take{SquareOf(3, 0), SquareOf(3, 6), 0, 0};  // Qd1xd7+
        const bool mates = ffm::detail::ProveWhiteMove(root, take, spy);
        EXPECT_EQ(mates, c.mates);
        // The loop stops at the first reply left open. Answers 1, 0 give two searched replies and
        // two full searches, and 0, 1 stops after one of each; a mate needs both replies searched.
        EXPECT_EQ(spy.searched, c.mates ? 2 : int(spy.full));
    }
}

// ------------------------------------------------------------ the repetition flags and the candidate type

TEST(RepetitionFlags, AskedFromThirteenHalfMovesLeftAndTheGrandparentOnlyAfterSix) {
    // The order of the questions matters: the node is asked first, and once it repeats the
    // grandparent is not asked, so both flags are not set together in these rows. The number of
    // questions is checked because a repetition test costs time even when its answer goes unused.
    struct Case {
        const char* name;
        uint16_t left, played;
        bool nodeRepeats, grandRepeats;
        bool withGrand;
        ffm::detail::TRepetitionFlags expected;
        int asked;      // how many boards the test was asked about
        uint8_t type;   // of a level-4 node
    };
    // The type is the level plus 2 if the node repeats, plus 1 if its grandparent does, and the
    // plain level otherwise: 6, 5 and 4 for level 4. The limits lie at 13 half-moves left and 6
    // played; the rows with 12 and with 5 fall just short.
    const Case cases[] = {
        {"the node repeats", 13, 6, true, true, true, {true, false}, 1, 6},
        {"the grandparent repeats", 13, 6, false, true, true, {false, true}, 2, 5},
        {"neither repeats", 13, 6, false, false, true, {}, 2, 4},
        {"12 left: nothing asked", 12, 6, true, true, true, {}, 0, 4},
        {"5 played: the grandparent not asked", 13, 5, false, true, true, {}, 1, 4},
        {"no grandparent", 13, 6, false, true, false, {}, 1, 4},
        {"deeper lines ask as well", 21, 8, false, true, true, {false, true}, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("k7/8/8/8/8/8/8/K6R w", 21);
        TChessboard* node = PlayLine(pos.Board(), {"h1h2", "a8b8"});
        // Remembered before the link may be cut in the next step. The predicate recognises the
        // board by its address, so it needs the pointer even in the row where the node can no
        // longer reach it.
        const TChessboard* grand = node->m_pParent->m_pParent;
        if (!c.withGrand) node->m_pParent->m_pParent = nullptr;
        node->m_shPliesLeft = c.left;
        // The half-moves played are the total minus those left, so the total is set to match: 13
        // left and 6 played make 19. The two moves actually played serve to provide the parent and
        // the grandparent.
        node->m_shPliesTotal = uint16_t(c.left + c.played);
        int asked = 0;
        const auto flags = ffm::detail::RepetitionFlagsOf(*node, [&](const TChessboard& b) {
            ++asked;
            // A board other than the node and its grandparent would get false but still raise the
            // count, so a stray question shows up there.
            return &b == node ? c.nodeRepeats : &b == grand && c.grandRepeats;
        });
        EXPECT_TRUE(flags == c.expected);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(ffm::detail::CandidateTypeOf(4, flags), c.type);
    }
    // Level 9 asks for types 11 and 10, which the switch serves with the
    // type-9 generator; level 0 asks for 2 and 1.
    EXPECT_EQ(ffm::detail::CandidateTypeOf(9, {true, false}), 11);
    // The same additions at the other levels: 9 + 1 is 10 for a repeated grandparent, and 0 + 2 is
    // 2 for a repeated node.
    EXPECT_EQ(ffm::detail::CandidateTypeOf(9, {false, true}), 10);
    EXPECT_EQ(ffm::detail::CandidateTypeOf(0, {true, false}), 2);
}

// ------------------------------------------------------------ the progress report

TEST(ProgressReport, ByTheDepthNineMembersAtElevenHalfMovesAndEveryThirtySecondBeyond) {
    // A report needs settings that take part, a suitable number of half-moves left and, beyond 11
    // left, at least 11 played. At exactly 11 left the number played does not matter.
    struct Case {
        const char* name;
        NodeSettings settings;
        uint16_t left, played;
        bool reports;
    };
    const NodeSettings d9 = Depth(9), d11 = Depth(11), dx = Depth(ffm::kExplicitDepth);
    // The counts that report lie 32 apart starting from 11: 43 is 11 + 32 and 75 is 11 + 64, while
    // 13 is 2 past and stays silent. At 43 left, 11 played reports and 10 does not.
    const Case cases[] = {
        {"11 left at the start", d9, 11, 0, true},
        {"11 left deeper", d9, 11, 20, true},
        {"43 left, 11 played", d9, 43, 11, true},
        {"43 left, 10 played", d9, 43, 10, false},
        {"75 left, 12 played", d9, 75, 12, true},
        {"13 left", d9, 13, 30, false},
        {"the depth-11 members never", d11, 11, 0, false},
        {"the user's-depth members never", dx, 11, 0, false},
        {"the refutation search's node at 11", ffm::kNoSplitLevel3, 11, 0, true},
        {"the pruning test's short node never", ffm::kFindShortMateForPruningB, 11, 0, false},
        {"the pruning test's depth-3 search at 11", ffm::kFindShortMateForPruning, 11, 0, true},
        {"the pruning test's depth-3 search, 43 left, 10 played", ffm::kFindShortMateForPruning, 43, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos("7k/8/8/8/5K2/8/8/6R1 w", 11);
        TChessboard& b = pos.Board();
        b.m_shPliesLeft = c.left;
        // The half-moves played are not stored but follow from the total, so 43 left with 10
        // played needs a total of 53.
        b.m_shPliesTotal = uint16_t(c.left + c.played);
        EXPECT_EQ(ffm::detail::ReportsProgress(c.settings, b), c.reports);
    }
}

// ------------------------------------------------------------ the white-move analysis

TEST(WhiteMoveAnalysis, RunsWithThirteenHalfMovesInReachAndNeverOnASharedList) {
    // Both limits have to allow 13 half-moves, the number left and the budget. A shared list rules
    // the analysis out even with 21 left.
    struct Case {
        const char* name;
        NodeSettings settings;
        bool shared;
        uint16_t bound, left;
        bool analyses;
    };
    const NodeSettings d9 = Depth(9);
    const Case cases[] = {
        {"13 left, unbounded", d9, false, 0x7fff, 13, true},
        {"11 left", d9, false, 0x7fff, 11, false},
        {"13 left within a budget of 13", d9, false, 7, 13, true},
        {"13 left within a budget of 11", d9, false, 6, 13, false},
        {"a worker's entry node", d9, true, 0x7fff, 21, false},
        {"the pruning test's short node", ffm::kFindShortMateForPruningB, false, 0x7fff, 21, false},
        {"the refutation search's node", ffm::kNoSplitLevel3, false, 0x7fff, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bound becomes a budget in half-moves: 7 gives 13, just enough, and 6 gives 11, which
        // is too little although 13 are left.
        EXPECT_EQ(ffm::detail::AnalysesWhiteMoves(c.settings, c.shared, uint16_t(2 * c.bound - 1), c.left), c.analyses);
    }
}

// ------------------------------------------------------------ the split's gate

// Fewer half-moves left in a shorter search: still one full move played.
void SetLeft(TChessboard& node, uint16_t left) {
    // Two more in total than are left means two half-moves played, one full move. That keeps the
    // node apart from the start board and within the two thread levels, so that the half-moves
    // left alone decide the row.
    node.m_shPliesTotal = uint16_t(left + 2);
    node.m_shPliesLeft = left;
}

// The first row is the baseline that may split; the others change it on one side. Rows that still
// split mark the near side of a limit: bound 16384 passes and 16383 does not, and flag 0x20 lowers
// the required half-moves from 13 to 11.
TEST(SplitGate, EveryConditionMustHold) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. The node and the
        // problem are changed in place, while bound, hand-over and count are passed by reference
        // to the test's own variables.
        void (*change)(TChessboard& node, FakeProblem& problem, uint16_t& bound, uint8_t& handOver, uint8_t& count);
        bool splits;
    };
    using P = FakeProblem;
    const Case cases[] = {
        {"all hold", [](TChessboard&, P&, uint16_t&, uint8_t&, uint8_t&) {}, true},
        {"bound 16384", [](TChessboard&, P&, uint16_t& bound, uint8_t&, uint8_t&) { bound = 16384; }, true},
        {"bound 16383", [](TChessboard&, P&, uint16_t& bound, uint8_t&, uint8_t&) { bound = 16383; }, false},
        {"a resumed list", [](TChessboard&, P&, uint16_t&, uint8_t& h, uint8_t&) { h = 1; }, false},
        {"a worker's entry node", [](TChessboard&, P&, uint16_t&, uint8_t& h, uint8_t&) { h = 3; }, false},
        {"one candidate", [](TChessboard&, P&, uint16_t&, uint8_t&, uint8_t& n) { n = 1; }, false},
        {"the start board of the search",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { b.m_shPliesTotal = b.m_shPliesLeft; }, false},
        {"no parent", [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { b.m_pParent = nullptr; }, false},
        {"11 left", [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { SetLeft(b, 11); }, false},
        {"11 left with the search flag 0x20",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) {
             SetLeft(b, 11);
             b.m_shSearchFlags |= 0x20;
         },
         true},
        {"12 left with the search flag 0x20",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) {
             SetLeft(b, 12);
             b.m_shSearchFlags |= 0x20;
         },
         true},
        {"12 left", [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { SetLeft(b, 12); }, false},
        {"10 left with the search flag 0x20",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) {
             SetLeft(b, 10);
             b.m_shSearchFlags |= 0x20;
         },
         false},
        {"9 left with the search flag 0x20",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) {
             SetLeft(b, 9);
             b.m_shSearchFlags |= 0x20;
         },
         false},
        {"a full move played beyond one thread level",
         [](TChessboard&, P& p, uint16_t&, uint8_t&, uint8_t&) { p.m_byThreadLevels = 1; }, false},
        {"one thread level more from the current position",
         [](TChessboard&, P& p, uint16_t&, uint8_t&, uint8_t&) {
             // Full moves played must stay below the thread levels, and a search from the current
             // position counts one level more. One move played is not below 1, but it is below 1 +
             // 1.
             p.m_byThreadLevels = 1;
             p.m_bCurrentPositionSearch = true;
         },
         true},
        {"inside a quick search",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_byQuickerMateNesting = 1; },
         false},
        {"inside a short mate search",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_byShortMateNesting = 1; },
         false},
        {"inside a reply ordering",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_byReplyOrderingNesting = 1; },
         false},
        {"inside a white-move analysis",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) {
             b.m_pSearchContext->m_byWhiteMoveAnalysisNesting = 1;
         },
         false},
        {"inside an additional-moves line",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_shAdditionalMovesPly = 0; },
         false},
        {"the zugzwang triangles",
         [](TChessboard& b, P&, uint16_t&, uint8_t&, uint8_t&) { b.m_nHeuristics |= SH_ZUGZWANGTRIANGLES; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        // Two levels leave room for the one full move already played; with one level the baseline
        // itself would fail.
        problem.m_byThreadLevels = 2;
        TestPosition pos("k7/8/8/8/8/8/8/K6R w", 15);
        problem.Attach(pos.Board());
        // Cleared so that the zugzwang-triangle bit is present only in the row that sets it.
        pos.Board().m_nHeuristics = 0;
        TChessboard* node = PlayLine(pos.Board(), {"h1h2", "a8b8"});  // 13 left, one full move played
        uint16_t bound = ffm::kReplyBound;
        uint8_t handOver = 0, count = 2;
        // Applied last, to the finished node, so that playing the line cannot undo the change of
        // the row.
        c.change(*node, problem, bound, handOver, count);
        EXPECT_EQ(ffm::detail::MaySplit(*node, bound, handOver, count), c.splits);
    }
}

// ------------------------------------------------------------ the split

// A node shares its candidates among threads only when every condition
// holds; each row breaks one of them.
TEST(SplitConditions, EveryConditionMustHold) {
    // The limits are tested here from a deeper start, with four thread levels instead of two and
    // ten candidates instead of two, so that the thread-level rows can also try two full moves
    // played and none.
    struct Case {
        const char* name;
        std::function<void(TChessboard&, FakeProblem&, uint16_t&, uint8_t&, uint8_t&)> change;
        bool splits;
    };
    auto none = [](TChessboard&, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) {};
    const Case cases[] = {
        {"every condition holds", none, true},
        {"a bounded node", [](TChessboard&, FakeProblem&, uint16_t& bound, uint8_t&, uint8_t&) { bound = 16383; }, false},
        {"the smallest unbounded bound", [](TChessboard&, FakeProblem&, uint16_t& bound, uint8_t&, uint8_t&) { bound = 16384; },
         true},
        {"eleven half-moves left", [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_shPliesLeft = 11; },
         false},
        {"eleven half-moves left with search flag 0x20",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) {
             // The total stays 17, so 6 half-moves count as played. That is three full moves,
             // still below the four thread levels, and flag 0x20 alone decides between this row
             // and the one before.
             b.m_shPliesLeft = 11;
             b.m_shSearchFlags |= 0x20;
         },
         true},
        {"two full moves played, two thread levels",
         [](TChessboard& b, FakeProblem& f, uint16_t&, uint8_t&, uint8_t&) {
             // With 15 left the total becomes 19: four half-moves played, two full moves, which is
             // not below the two levels.
             b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 4);
             f.m_byThreadLevels = 2;
         },
         false},
        {"one full move played, two thread levels",
         [](TChessboard& b, FakeProblem& f, uint16_t&, uint8_t&, uint8_t&) {
             b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 2);
             f.m_byThreadLevels = 2;
         },
         true},
        {"two full moves played, two levels, solving from the current position",
         [](TChessboard& b, FakeProblem& f, uint16_t&, uint8_t&, uint8_t&) {
             // The same two full moves as before, but solving from the current position raises the
             // limit from 2 to 3, and the node may split.
             b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 4);
             f.m_byThreadLevels = 2;
             f.m_bCurrentPositionSearch = true;
         },
         true},
        {"no thread levels, no full move played",
         [](TChessboard& b, FakeProblem& f, uint16_t&, uint8_t&, uint8_t&) {
             // One half-move played is no full move, yet the total differs from the number left,
             // so the node is not taken for the start board. What fails is the thread-level
             // condition, as 0 is not below 0; with one level the next row passes.
             b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 1);
             f.m_byThreadLevels = 0;
         },
         false},
        {"one thread level, no full move played",
         [](TChessboard& b, FakeProblem& f, uint16_t&, uint8_t&, uint8_t&) {
             b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 1);
             f.m_byThreadLevels = 1;
         },
         true},
        {"inside a quick search",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_byQuickerMateNesting = 1; },
         false},
        {"inside a short mate search",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_byShortMateNesting = 1; },
         false},
        {"the search's first position", [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_pParent = nullptr; },
         false},
        {"the search's first position, reached by moves before it",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_shPliesTotal = b.m_shPliesLeft; }, false},
        {"a worker's entry node", [](TChessboard&, FakeProblem&, uint16_t&, uint8_t& handOver, uint8_t&) { handOver = 3; },
         false},
        {"a resumed list", [](TChessboard&, FakeProblem&, uint16_t&, uint8_t& handOver, uint8_t&) { handOver = 1; }, false},
        {"one candidate", [](TChessboard&, FakeProblem&, uint16_t&, uint8_t&, uint8_t& count) { count = 1; }, false},
        {"inside an additional-moves line",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_shAdditionalMovesPly = 4; },
         false},
        {"the zugzwang-triangle heuristic",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_nHeuristics |= SH_ZUGZWANGTRIANGLES; }, false},
        {"inside a reply ordering",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) { b.m_pSearchContext->m_byReplyOrderingNesting = 1; },
         false},
        {"inside a white-move analysis",
         [](TChessboard& b, FakeProblem&, uint16_t&, uint8_t&, uint8_t&) {
             b.m_pSearchContext->m_byWhiteMoveAnalysisNesting = 1;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblem fake;
        fake.m_byThreadLevels = 4;
        TestPosition pos("8/8/8/4k3/8/8/8/RR2K3 w", 17);
        fake.Attach(pos.Board());
        TChessboard* node = PlayLine(pos.Board(), {"e1e2", "e5d5"});  // 15 left, one move played
        uint16_t bound = ffm::kReplyBound;
        uint8_t handOver = 0, count = 10;
        c.change(*node, fake, bound, handOver, count);
        EXPECT_EQ(ffm::detail::MaySplit(*node, bound, handOver, count), c.splits);
    }
}

// ------------------------------------------------------------ Black's replies

// Out of check every black man's moves, square by square, and in one-colour
// play a pass of the king onto its own square at the end; in check only the
// evasions.
TEST(BlackReplies, OneColourPlayEndsTheListWithAPassOutOfCheckOnly) {
    // The list may hold moves that turn out to be illegal, so its raw length is not compared; the
    // test plays each move and counts those that succeed.
    struct Case {
        const char* name;
        const char* fen;
        uint8_t mode;
        int count;  // the legal moves of the position, plus the pass
        bool pass;
    };
    // The king on a8 can go to a7, b7 or b8 while the rook on h1 covers none of them: 3 moves, and
    // 4 with the pass. With the rook on h8 the king is in check and b8 is covered, which leaves 2;
    // the pass is missing although mode 1 is set.
    const Case cases[] = {
        {"normal play", "k7/8/8/8/8/8/8/K6R b", 0, 3, false},
        {"one-colour play, mode 1", "k7/8/8/8/8/8/8/K6R b", 1, 4, true},
        {"mode 2", "k7/8/8/8/8/8/8/K6R b", 2, 4, true},
        {"mode 3", "k7/8/8/8/8/8/8/K6R b", 3, 4, true},
        {"in check: the evasions alone", "k6R/8/8/8/8/8/8/K7 b", 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 12);
        TChessboard& b = pos.Board();
        b.m_byOneColorPlay = c.mode;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const int n = ffm::detail::BlackRepliesOrNone(b, replies);
        int legal = 0;
        for (int i = 0; i < n; ++i) {
            // A new child for each reply, since making a move changes the board it is made on and
            // the next reply must start from the same position.
            TChessboard* next = PrepareChild(b);
            ASSERT_NE(next, nullptr);
            // The pass is tested for first and never played here; it is added once to the expected
            // sum below. A move that Black may not make does not return MOVE_MADE and is not
            // counted.
            if (!replies[i].IsPass() && MakeBlackMove(*next, replies[i], false) == MOVE_MADE) ++legal;
        }
        EXPECT_EQ(legal + (c.pass ? 1 : 0), c.count);
        // Guards the access to the last element: with an empty list the index would be -1.
        ASSERT_GT(n, 0);
        const TMove& last = replies[n - 1];
        EXPECT_EQ(last.IsPass(), c.pass);
        if (c.pass) {
            // A pass is a king move whose start and target are the same square, so both ends are
            // compared with the king's place.
            EXPECT_EQ(last.m_byFrom, b.BlackKingSquare());
            EXPECT_EQ(last.m_byTo, b.BlackKingSquare());
        }
    }
}

}  // namespace
