// The reply scoring, one rule group at a time: a node (Black to move), the
// reply played on its reply board, the analysis of the call (some of its
// quantities set by hand where a case needs them), and the changes the
// group makes to the two scores.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/support/search_test_support.h"

namespace {

// Needs a file letter and a rank digit. Tables that write "" for no square test the first
// character before calling this.
uint8_t Sq(const char* s) { return SquareOf(uint8_t(s[0] - 'a'), uint8_t(s[1] - '1')); }

using Rule = std::function<void(TReplyAnalysis&, TReplyScore&)>;
using Tweak = std::function<void(TReplyAnalysis&, TReplyScore&)>;

// The values are positional, so a case with a tweak but no heuristics has to write 0 for the mask
// first. The two scores are the exact totals left by the rule group, starting from zero. What
// helps Black comes out negative and what hurts it positive: taking White's last rook can give -7,
// leaving a rook attacked twice +3.
struct RuleCase {
    const char* name;
    const char* fen;  // the node, Black to move
    // Half-moves left at the node. They pick the mode and with it the rules that run: the case
    // names call 6 quick mode, 10 and 12 short mode and 16 full mode, so changing this number can
    // switch a rule off without touching the position.
    uint16_t plies;
    const char* reply;
    int major;
    int minor;
    uint32_t mask = 0;
    Tweak tweak = nullptr;
};

// The analysis and the score are copied out so that a test can look at fields beyond the two
// totals. The node belongs to a position local to ScoreWith, so only plain values may be read from
// the copies afterwards, nothing through m_pNode.
struct Scored {
    int major, minor;
    TReplyAnalysis analysis;
    TReplyScore score;
};

// Scores one reply with one rule group, as the ordering does: the analysis
// of the node, the reply on the reply board (inside the ordering's nesting,
// so the make-move leaves its heuristic bookkeeping alone), the tweak, the
// rule.
Scored ScoreWith(const RuleCase& c, const Rule& rule, bool verify = true,
                 const std::function<void(TChessboard&)>& setUp = nullptr) {
    TestPosition pos(c.fen, c.plies);
    TChessboard& node = pos.Board();
    // The mask has to be on the node as well as in the call below, and before setUp, which may
    // then change anything on the node.
    node.m_nHeuristics = c.mask;
    // setUp comes before the analysis, so what it sets can shape the analysis as well as the rule.
    // A tweak comes after the reply was made and can only overrule finished quantities. A flag set
    // by one route is therefore not the same test as a flag set by the other.
    if (setUp) setUp(node);
    TSearchContext& ctx = *node.m_pSearchContext;
    Scored out{};
    AnalyseReplyOrderingCall(node, verify, c.mask, out.analysis);
    // The sweep adds to the analysis the call has just filled in, so the two stay in this order.
    AnalyseReplyOrderingSweep(node, out.analysis);
    TMove reply{};
    reply.ParseFullDescription(c.reply, false);
    ++ctx.m_byReplyOrderingNesting;
    const uint8_t made = BeginReplyScore(node, reply, out.analysis, out.score);
    // ASSERT is not possible in a function that returns a value, and it would also jump over the
    // decrement of the nesting counter. The check is therefore an EXPECT, and the branch below
    // keeps the rule away from a reply that was not made.
    EXPECT_EQ(made, MOVE_MADE) << c.name;
    if (made == MOVE_MADE) {
        if (c.tweak) c.tweak(out.analysis, out.score);
        rule(out.analysis, out.score);
    }
    // Runs whether or not the reply was made, so the counter ends where it started.
    --ctx.m_byReplyOrderingNesting;
    out.major = out.score.m_shMajor;
    out.minor = out.score.m_shMinor;
    return out;
}

// Each case gets its own position and analysis, so no case can lean on an earlier one; the rule
// object is shared and must not keep state between calls. Both totals are compared, so a rule that
// moves a point from the minor to the major score fails twice.
void ExpectRule(std::initializer_list<RuleCase> cases, const Rule& rule) {
    for (const RuleCase& c : cases) {
        const Scored s = ScoreWith(c, rule);
        EXPECT_EQ(s.major, c.major) << c.name;
        EXPECT_EQ(s.minor, c.minor) << c.name;
    }
}

// Tweaks of the injected quantities.
Tweak NodeFlights(int n) {
    // Replaces the flight count found by the analysis, so that a case can reach the branches for a
    // boxed king without building such a position.
    return [n](TReplyAnalysis& a, TReplyScore&) { a.m_byNodeFlights = uint8_t(n); };
}
Tweak DLFUSquare(const char* square) {
    return [square](TReplyAnalysis&, TReplyScore& s) {
        // All slots are emptied first and the square goes into the fourth one, so a rule finds it
        // only if it looks past the first entry.
        for (uint8_t& q : s.m_pNode->m_aDLFUBoardSquares) q = NO_SQUARE;
        s.m_pNode->m_aDLFUBoardSquares[3] = Sq(square);
    };
}
Tweak EnPrise(const char* square) {
    // The empty string is not neutral: it erases a figure the analysis may have found, which
    // leaves the rule to judge the moved piece alone.
    return [square](TReplyAnalysis& a, TReplyScore&) { a.m_byEnPriseFigure = *square ? Sq(square) : NO_SQUARE; };
}

// ------------------------------------------------------------ the analysis

TEST(ReplyAnalysis, PromotableBlackPawn) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* pawn;  // "" none
    } cases[] = {
        {"the push is covered, the capture of the rook is safe", "7k/8/8/8/8/2N5/1p6/R6K b", 16, "b2"},
        {"in check from c1: only the captures of the checker", "2k5/8/8/8/8/8/1p1p4/2Q4K b", 16, "b2"},
        {"quick mode: none", "7k/8/8/8/8/8/1p6/7K b", 6, ""},
        {"a free push", "7k/8/8/8/8/8/1p6/7K b", 16, "b2"},
        {"a pawn pinned on the diagonal, its push covered", "7K/8/8/4k3/8/8/1p1N4/B7 b", 16, ""},
    };
    // The position with the pawn on b2 and nothing in its way appears twice, at 6 and at 16
    // half-moves, and only the longer one yields the pawn. The search is thus tied to the mode and
    // not just to the board. The square and the found flag must agree in each case.
    for (const auto& c : cases) {
        TestPosition pos(c.fen, c.plies);
        TReplyAnalysis a;
        AnalyseReplyOrderingCall(pos.Board(), true, 0, a);
        EXPECT_EQ(a.m_byPromotablePawn, *c.pawn ? Sq(c.pawn) : NO_SQUARE) << c.name;
        EXPECT_EQ(a.m_bPromotablePawnFound, *c.pawn != 0) << c.name;
    }
}

// The value grows with the number of edges the king touches: b1 touches one and gives 4, a1
// touches two and gives 8, and c3 touches none and gives -1.
TEST(ReplyAnalysis, KingEdgeValueAndFigures) {
    const struct {
        const char* name;
        const char* fen;
        int edge;
    } cases[] = {
        {"on the edge", "8/8/8/8/8/8/8/1k5K b", 4},
        {"in the corner", "8/8/8/8/8/8/8/k6K b", 8},
        {"two squares from the edge", "8/8/8/8/8/2k5/8/7K b", -1},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 16);
        TReplyAnalysis a;
        AnalyseReplyOrderingCall(pos.Board(), true, 0, a);
        AnalyseReplyOrderingSweep(pos.Board(), a);
        EXPECT_EQ(a.m_chKingEdge, c.edge) << c.name;
    }
    {
        // Two black figures and three flights: no en-prise search.
        TestPosition pos("k7/8/1n6/8/8/2b5/8/1R5K b", 16);
        TReplyAnalysis a;
        // No sweep follows, so both quantities read below are already settled by the call
        // analysis.
        AnalyseReplyOrderingCall(pos.Board(), true, 0, a);
        // The knight on b6 shuts the file against the rook on b1, which leaves a7, b7 and b8 to
        // the king. The rook does attack that undefended knight, so the empty en-prise square
        // below comes from the search not being run and not from a lack of targets.
        EXPECT_EQ(a.m_byNodeFlights, 3);
        EXPECT_EQ(a.m_byEnPriseFigure, NO_SQUARE);
    }
    {
        // White's single bishop that the black king takes: no search.
        TestPosition pos("8/8/8/8/8/2k5/2B5/7K b", 16);
        TReplyAnalysis a;
        AnalyseReplyOrderingCall(pos.Board(), true, 0, a);
        // The single-figure balance and the material replies are read only after the sweep, unlike
        // the flights in the block above.
        AnalyseReplyOrderingSweep(pos.Board(), a);
        EXPECT_EQ(a.m_bySingleWhiteFigureBalance, 0);
        EXPECT_EQ(a.m_byMaterialReplyCount, 0);
    }
}

// ------------------------------------------------------------ first phase: counter-attack, promotable pawn

TEST(ReplyScoring, CounterAttack) {
    // The queen on g3 covers g1, g2 and h2, the three squares beside the king on h1. Take her away
    // and the same rook move earns nothing. With her on the board the check on b8 has to be
    // answered as well, which the knight on d7 does; without the knight the reward is gone too.
    ExpectRule(
        {
            // The knight keeps the queen's only uncapturable check (b8) away.
            {"the rook comes beside the cornered king", "7k/r2n2pp/8/8/8/6Q1/8/7K b", 16, "Ra7-a2", 0, -1},
            {"White keeps a check Black cannot take", "7k/r7/8/8/8/6Q1/8/7K b", 16, "Ra7-a2", 0, 0},
            {"a square next to the king left uncovered", "7k/r7/8/8/8/8/8/7K b", 16, "Ra7-a2", 0, 0},
            {"short mode", "7k/r7/8/8/8/6Q1/8/7K b", 10, "Ra7-a2", 0, 0},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreCounterAttack(a, s); });
}

TEST(ReplyScoring, PromotablePawn) {
    // P1 to P4 are branches of the rule, and a flight count of 0 leads to P1, P3 and P4. The P2
    // cases keep the real count, a7, b7 and b8 for the king on a8. In the boxed case the rook on
    // g8 covers g1 and g2 and the bishop on e5 covers h2, so White cannot move and the reply gains
    // a point. Guarding b2 with a rook cuts the P1 loss from 4 to 1.
    ExpectRule(
        {
            {"P1: a knight takes the pawn after a quiet reply", "k7/8/8/8/8/3N4/1p6/7K b", 16, "Ka8-b7", 4, 0, 0,
             NodeFlights(0)},
            {"P1: Black guards it and no white pawn takes", "kr6/8/8/8/8/3N4/1p6/7K b", 16, "Ka8-a7", 1, 0, 0,
             NodeFlights(0)},
            {"P2: the knight has safe moves", "k7/8/8/8/8/3N4/1p6/7K b", 16, "Ka8-b7", 4, 0},
            {"P2: the boxed white king has no move", "k5r1/8/8/4b3/8/8/1p6/7K b", 16, "Ka8-b7", -1, 0},
            {"P3: a knight steps in front of the pawn", "k7/8/8/8/8/8/1p1n4/7K b", 16, "Nd2-b1", 1, 0, 0,
             NodeFlights(0)},
            {"P3: a white rook on a capture square", "k7/8/8/8/8/8/1p1n4/2R4K b", 16, "Nd2-b1", 0, 0, 0, NodeFlights(0)},
            {"P4: a checking capture leaves the promotion free", "k3r3/4N3/8/4K3/8/8/2p4P/8 b", 16, "Re8:e7", -1, 0, 0,
             NodeFlights(0)},
            {"P4: a rook covers the promotion square", "k3r3/4N3/8/4K3/8/8/2p4P/3R4 b", 16, "Re8:e7", 0, 0, 0,
             NodeFlights(0)},
            {"the reply moves the pawn itself", "k7/8/8/8/8/3N4/1p6/7K b", 16, "b2-b1Q", 0, 0},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScorePromotablePawn(a, s); });
    // ExpectRule hands nothing back, so the boxed P2 case is scored once more to read the flag.
    // The two zeros in its case are placeholders that are not compared.
    const Scored s = ScoreWith({"P2 sets the flag", "k5r1/8/8/4b3/8/8/1p6/7K b", 16, "Ka8-b7", 0, 0},
                               [](TReplyAnalysis& a, TReplyScore& sc) { ScorePromotablePawn(a, sc); });
    EXPECT_TRUE(s.analysis.m_bPromotablePawnFlag);
}

// ------------------------------------------------------------ figure, material and queen rules

TEST(ReplyScoring, FigureRules) {
    // SH_ASSERTBLACKKINGSURROUNDED treats the two rewards differently. The escape of the attacked
    // rook drops from -3 to 0, while the rescue of the knight on c6 keeps its 2 points but moves
    // from the minor to the major score. A white queen on the board halves the rescue to -1.
    ExpectRule(
        {
            {"a rook a pawn attacks escapes", "k7/8/8/3r4/4P3/8/8/7K b", 16, "Rd5-d8", 0, -3, 0, EnPrise("")},
            {"the same with SH_ASSERTBLACKKINGSURROUNDED", "k7/8/8/3r4/4P3/8/8/7K b", 16, "Rd5-d8", 0, 0,
             SH_ASSERTBLACKKINGSURROUNDED, EnPrise("")},
            {"a bishop guards the threatened knight, light board", "k3b3/8/2n5/8/B7/8/8/7K b", 16, "Be8-d7", 0, -2, 0,
             EnPrise("c6")},
            {"the same with a white queen on the board", "k3b3/8/2n5/8/B7/8/7Q/7K b", 16, "Be8-d7", 0, -1, 0,
             EnPrise("c6")},
            {"the rescue scored on the major under SH_ASSERTBLACKKINGSURROUNDED", "k3b3/8/2n5/8/B7/8/8/7K b", 16,
             "Be8-d7", -2, 0, SH_ASSERTBLACKKINGSURROUNDED, EnPrise("c6")},
            {"a discovered check by another piece", "k3r3/8/8/n7/4b3/8/8/4K3 b", 16, "Be4-d5", 0, 0, 0, EnPrise("a5")},
            {"a king reply is no figure", "k7/8/8/3r4/4P3/8/8/7K b", 16, "Ka8-b8", 0, 0, 0, EnPrise("")},
            // The rook, en prise to the pawn and worth more than the knight
            // White threatens, is judged by its own escape.
            {"an en-prise rook worth more than the threatened knight escapes", "k7/8/2n5/8/B2r4/4P3/8/7K b", 16,
             "Rd4-d8", 0, -3, 0, EnPrise("c6")},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreFigureRules(a, s); });
    // The escape of the moved figure is not rewarded in the second sweep.
    const Scored second = ScoreWith({"second sweep", "k7/8/8/3r4/4P3/8/8/7K b", 16, "Rd5-d8", 0, 0, 0,
                                     [](TReplyAnalysis& a, TReplyScore&) {
                                         // Position, reply and en-prise square match the first
                                         // case above, which gives -3, so the sweep flag alone
                                         // accounts for the 0.
                                         a.m_byEnPriseFigure = NO_SQUARE;
                                         a.m_bSecondSweep = true;
                                     }},
                                    [](TReplyAnalysis& a, TReplyScore& s) { ScoreFigureRules(a, s); });
    EXPECT_EQ(second.minor, 0);
}

TEST(ReplyScoring, MaterialAndQueenRules) {
    // With queen 9, rook 5, minor piece 3 and pawn 1, Black has 9 + 3 + 2 = 14 and White 9 + 5 + 1
    // = 15. The three flights set here lift Black to 17, which beats 15. With three white pawns
    // White has 17 itself, and equality is not enough.
    const Tweak material = [](TReplyAnalysis& a, TReplyScore& s) {
        a.m_bUnrefutedBlackCheck = false;
        s.m_byReplyFlights = 3;
    };
    ExpectRule(
        {
            // Black 14 (two pawns) plus 3 flights against White's 15; Qh4+
            // is the check White cannot take.
            {"Black's active material above White's", "k7/pp6/7b/7q/8/8/6P1/3QR2K b", 16, "a7-a6", 0, -1, 0,
             material},
            {"no black check left", "k7/pp6/7b/7q/8/8/6PP/3QR2K b", 16, "a7-a6", 0, 0, 0, material},
            {"White's weight 17", "k7/pp6/7b/7q/8/8/4PPP1/3QR2K b", 16, "a7-a6", 0, 0, 0, material},
            {"the node keeps an unrefuted black check", "k7/pp6/7b/7q/8/8/6P1/3QR2K b", 16, "a7-a6", 0, 0, 0,
             [](TReplyAnalysis& a, TReplyScore& s) {
                 a.m_bUnrefutedBlackCheck = true;
                 s.m_byReplyFlights = 3;
             }},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreMaterialRule(a, s); });
    // The flights are set by hand so that they do not decide by accident: 2 switches the rule off,
    // and 3 lets the other conditions speak. Only the fork costs a point, because after h7-h6 the
    // knight can go from d4 to c6 with check and take the queen next.
    ExpectRule(
        {
            {"two black queens", "k7/8/8/7q/8/8/6q1/KQ6 b", 16, "Ka8-a7", 0, 0, 0,
             [](TReplyAnalysis&, TReplyScore& s) { s.m_byReplyFlights = 3; }},
            {"fewer than three flights", "k7/8/8/7q/8/8/8/KQ6 b", 16, "Ka8-a7", 0, 0, 0,
             [](TReplyAnalysis&, TReplyScore& s) { s.m_byReplyFlights = 2; }},
            // Nc6+ forks the king on b8 and the queen on e7.
            {"White wins the queen with a check", "1k6/4q2p/8/8/3N4/8/8/K7 b", 16, "h7-h6", 0, 1, 0,
             [](TReplyAnalysis&, TReplyScore& s) { s.m_byReplyFlights = 3; }},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreQueenRule(a, s); });
}

// ------------------------------------------------------------ checking replies

TEST(ReplyScoring, CheckingReplies) {
    const Tweak flag2 = [](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_shSearchFlags |= 0x2; };
    // Several cases share a board and differ in one thing. The rook check on c1 gives -2 and -6 at
    // 10 half-moves but only the -6 at 6, since quick mode looks at the kind of check and not at
    // the rook behind the king. For the discovered check the bishop's target makes the difference:
    // from g5 it attacks the rook on h4, worth -8 on the major score, while from f4 it adds
    // nothing.
    ExpectRule(
        {
            {"second sweep: -15 on the major and nothing else", "k7/8/8/8/8/8/1p1K4/8 b", 10, "b2-b1N", -15, 0, 0,
             [](TReplyAnalysis& a, TReplyScore&) { a.m_bSecondSweep = true; }},
            {"a knight promotion with check", "k7/8/8/8/8/8/1p1K4/8 b", 10, "b2-b1N", 0, -2},
            {"a queen promotion with check, 19 or fewer left", "k7/8/8/8/8/8/1p6/3K4 b", 10, "b2-b1Q", 0, -6},
            {"a checking knight White wins, more than 19 left", "k7/3R4/8/8/4n3/8/8/1K6 b", 20, "Ne4-d2", 0, -3},
            {"a skewered rook behind the king, the checker defended", "k1r5/8/8/8/8/b6N/8/3K2R1 b", 10, "Rc8-c1", -2,
             -6},
            {"quick mode: the kind of check only", "k1r5/8/8/8/8/b6N/8/3K2R1 b", 6, "Rc8-c1", 0, -6},
            {"no check: no change", "k7/8/8/8/8/8/1p6/7K b", 10, "Ka8-b8", 0, 0},
            {"search flag 0x2, a queen's check", "k7/8/8/7q/8/8/8/3K4 b", 10, "Qh5-h1", -3, -1, 0, flag2},
            {"search flag 0x2, a rook's check", "k7/8/8/7r/8/8/8/3K4 b", 10, "Rh5-h1", -3, 0, 0, flag2},
            // The rook d8 checks once the bishop leaves d2; White's one
            // figure is the rook h4.
            {"a discovered check whose bishop attacks White's rook", "k2r4/8/8/8/7R/8/3b4/3K4 b", 10, "Bd2-g5", -8,
             -6},
            {"a discovered check whose bishop attacks nothing", "k2r4/8/8/8/7R/8/3b4/3K4 b", 10, "Bd2-f4", 0, -6},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreCheckingReply(a, s); });
}

// ------------------------------------------------------------ line pins and the promotion square

TEST(ReplyScoring, LinePinsAndPromotionSquare) {
    // The strength flag chooses between two rules for the same pin: without it rule B takes 1 off
    // the minor score, with it rule A takes 2 off the major.
    const Tweak strong = [](TReplyAnalysis& a, TReplyScore&) { a.m_bBlackStrength = true; };
    // The pin runs from b5 through c4, d3 and e2 to the king on f1. It has to be new: a bishop
    // coming from a6 already stood on that diagonal and earns nothing under either rule. Quick
    // mode drops rule B but keeps rule A.
    ExpectRule(
        {
            {"a bishop pins a knight; White cannot take it", "k3b3/8/8/8/8/3N4/8/5K2 b", 16, "Be8-b5", 0, -1},
            {"the same pin with a strong Black", "k3b3/8/8/8/8/3N4/8/5K2 b", 16, "Be8-b5", -2, 0, 0, strong},
            {"the bishop already pinned the knight", "k7/8/b7/8/8/3N4/8/5K2 b", 16, "Ba6-b5", 0, 0},
            {"the same, strong Black", "k7/8/b7/8/8/3N4/8/5K2 b", 16, "Ba6-b5", 0, 0, 0, strong},
            {"quick mode: rule B does not run", "k3b3/8/8/8/8/3N4/8/5K2 b", 6, "Be8-b5", 0, 0},
            {"quick mode: rule A still does", "k3b3/8/8/8/8/3N4/8/5K2 b", 6, "Be8-b5", -2, 0, 0, strong},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreLinePins(a, s); });
    // What counts is that a square in front of a pawn becomes free on balance. The knight clears
    // a1 for the pawn on a2, but the rook that clears a1 blocks c1 in front of the pawn on c2, so
    // its gain is cancelled.
    ExpectRule(
        {
            {"a knight leaves the square in front of a pawn", "k7/8/8/8/8/8/p7/n6K b", 10, "Na1-b3", 0, -7},
            {"a rook from one such square to another", "k7/8/8/8/8/7K/p1p5/r7 b", 10, "Ra1-c1", 0, 0},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScorePromotionSquare(a, s); });
}

// ------------------------------------------------------------ special heuristics and the main diagonal

TEST(ReplyScoring, SpecialHeuristics) {
    const auto rule = [](TReplyAnalysis& a, TReplyScore& s) { ScoreSpecialHeuristics(a, s); };
    // The heuristic mask switches each rule on, and without it even the capture of a rook with
    // check gives 0. In the centre cases the reply is a pawn move, so the king stays on b2, two
    // steps from d4; the tweak claims it was 3 steps away before, which makes the approach worth
    // -2. Search flag 0x2 doubles that to -4.
    ExpectRule(
        {
            {"mask 0: nothing", "k7/8/8/8/8/8/6PP/r2R2K1 b", 10, "Ra1:d1", 0, 0},
            {"sea snake: a checking capture of a rook", "k7/8/8/8/8/8/6PP/r2R2K1 b", 10, "Ra1:d1", -32, 0, SH_SEASNAKE},
            {"sweeping rook: a pawn's double step", "k7/p7/8/8/8/8/8/7K b", 10, "a7-a5", 7, 0, SH_SWEEPINGWHITEROOK},
            {"sweeping rook: a promotion the rook takes unguarded", "k7/1R6/8/8/8/7K/1p6/8 b", 10, "b2-b1Q", 5, 0,
             SH_SWEEPINGWHITEROOK},
            {"sweeping rook: a piece on the king's line", "k7/8/8/8/8/8/8/1r5K b", 10, "Rb1-b8", 3, 0,
             SH_SWEEPINGWHITEROOK},
            {"the king nearer the centre than it was", "7K/7p/8/8/8/8/1k6/8 b", 16, "h7-h6", -2, 0,
             SH_KEEPKINGWITHINEXTEDGE, [](TReplyAnalysis& a, TReplyScore&) { a.m_chStepsToCentre = 3; }},
            {"the same under search flag 0x2", "7K/7p/8/8/8/8/1k6/8 b", 16, "h7-h6", -4, 0, SH_KEEPKINGWITHINEXTEDGE,
             [](TReplyAnalysis& a, TReplyScore& s) {
                 a.m_chStepsToCentre = 3;
                 s.m_pNode->m_shSearchFlags |= 0x2;
             }},
            {"a king reply gaining flights", "k7/8/8/8/8/8/8/7K b", 10, "Ka8-b7", 0, -2,
             SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED},
        },
        rule);
    // A listed rook gets out through the square the reply went to (+1), and
    // the bishop's step unblocks it (code 2: twice that, taken off).
    const RuleCase listed{"a listed figure's line through the square", "rb6/8/n7/8/8/8/8/K3k3 b", 16, "Bb8-a7", -3, 0,
                          SH_DONTLETFIGUREUNBLOCK};
    // The listed square is set up before the analysis, not by a tweak.
    const Scored s = ScoreWith(listed, rule, true, [](TChessboard& node) {
        TSearchContext& ctx = *node.m_pSearchContext;
        ctx.m_byDLFUCount = 1;
        // The list is kept twice, in the search context with its count and on the node's board,
        // and both copies must name the same square.
        ctx.m_aDLFUSquares[0] = node.m_aDLFUBoardSquares[0] = Sq("a8");
    });
    EXPECT_EQ(s.major, -3);
    // The adjustment equals the whole major score, so nothing else contributed: 1 for the way out,
    // less 2 * 2 for code 2, makes -3.
    EXPECT_EQ(s.score.m_chHeuristicAdjust, -3);
    // Two half-moves left: the listed figures are not looked at.
    const Scored two = ScoreWith({"two half-moves left", "rb6/8/n7/8/8/8/8/K3k3 b", 2, "Bb8-a7", 0, 0,
                                  SH_DONTLETFIGUREUNBLOCK},
                                 rule, true, [](TChessboard& node) {
                                     TSearchContext& ctx = *node.m_pSearchContext;
                                     ctx.m_byDLFUCount = 1;
                                     ctx.m_aDLFUSquares[0] = node.m_aDLFUBoardSquares[0] = Sq("a8");
                                 });
    EXPECT_EQ(two.major, 0);
    EXPECT_EQ(two.score.m_chHeuristicAdjust, 0);

    // The tweak names the square on the line from a8 to h1 whose man matters. The knight leaving
    // d5 gives -23, and the same capture gives 0 when a8 is named, because the reply then starts
    // elsewhere. A bishop stepping from d5 to c6 keeps to the diagonal and gives 0 too.
    ExpectRule(
        {
            {"the piece leaves the main diagonal taking a knight", "k7/8/8/3n4/8/4N3/7P/7K b", 10, "Nd5:e3", -23, 0, 0,
             [](TReplyAnalysis& a, TReplyScore&) { a.m_byMainDiagonalSquare = Sq("d5"); }},
            {"it stays on a diagonal of the king", "k7/8/8/3b4/8/8/8/7K b", 10, "Bd5-c6", 0, 0, 0,
             [](TReplyAnalysis& a, TReplyScore&) { a.m_byMainDiagonalSquare = Sq("d5"); }},
            {"another piece", "k7/8/8/3n4/8/4N3/7P/7K b", 10, "Nd5:e3", 0, 0, 0,
             [](TReplyAnalysis& a, TReplyScore&) { a.m_byMainDiagonalSquare = Sq("a8"); }},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreMainDiagonal(a, s); });
}

// ------------------------------------------------------------ captures

TEST(ReplyScoring, Captures) {
    // The bishop on c3 attacks the rook on e5, so taking it also saves the rook, worth 3 more on
    // the major score. With a knight on f3 the rook is still attacked and the score falls back
    // from -5 to -2. For the king's capture on d7 a white rook on the board cuts the minor gain
    // from 12 to 8.
    ExpectRule(
        {
            {"a rook takes a knight, rooks on both sides", "k2r3r/8/8/8/3N4/8/8/1R4K1 b", 16, "Rd8:d4", -2, 0},
            {"a bishop takes a knight, no queen and no rook", "k7/8/8/3b4/8/1N6/7P/7K b", 10, "Bd5:b3", -3, 0},
            {"taking the bishop that was winning a rook", "k7/8/8/4r3/4n3/2B5/7P/7K b", 16, "Ne4:c3", -5, 0},
            {"a cheaper attacker still wins the rook", "k7/8/8/4r3/4n3/2B2N2/7P/7K b", 16, "Ne4:c3", -2, 0},
            {"the king takes a pawn that could promote, no rook or queen left", "4k3/3P4/8/B7/8/8/7P/7K b", 16,
             "Ke8:d7", -1, -12},
            {"the same with a white rook on the board", "4k3/3P4/8/B7/8/8/8/R6K b", 16, "Ke8:d7", -1, -8},
            {"quick mode: a pawn below the seventh rank", "8/8/8/3k4/4P3/8/PP4PK/8 b", 6, "Kd5:e4", -2, 3},
        },
        [](TReplyAnalysis& a, TReplyScore& s) { ScoreCaptures(a, s); });
    const Scored s = ScoreWith({"the captured value", "k7/8/8/3b4/8/1N6/7P/7K b", 10, "Bd5:b3", 0, 0},
                               [](TReplyAnalysis& a, TReplyScore& sc) { ScoreCaptures(a, sc); });
    // This value outlives the rule: the heavy-capture rules read it later. A knight is worth 3
    // here, with no queen or rook on the board, while the cases below speak of 2 for a bishop
    // taken when White keeps a rook.
    EXPECT_EQ(s.score.m_byCapturedValue, 3);
}

}  // namespace

// ------------------------------------------------------------ where the reply lands

namespace {
// Made for the setUp argument of ScoreWith, so the bits are on the node before the analysis. They
// are added to the flags already there, not put in their place.
std::function<void(TChessboard&)> SearchFlags(uint16_t bits) {
    return [bits](TChessboard& b) { b.m_shSearchFlags |= bits; };
}
}  // namespace

TEST(ReplyScoring, HeavyCaptures) {
    // The capture rules of the first phase fill in the captured value; the
    // scores are those of the heavy-capture rules alone.
    auto rule = [](TReplyAnalysis& a, TReplyScore& s) {
        ScoreCaptures(a, s);
        // Only the two totals are wiped. The captured value and whatever else the first group
        // stored in the score must survive for the call below.
        s.m_shMajor = s.m_shMinor = 0;
        ScoreHeavyCapture(a, s);
    };
    auto flag100 = [](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_shSearchFlags |= 0x100; };
    const uint32_t ffm = SH_FINDFORCEDMATE, surrounded = SH_ASSERTBLACKKINGSURROUNDED;
    // The rook capture with only a knight left for White runs with and without SH_FINDFORCEDMATE:
    // the major score is -11 both times, but the mask drops the extra -2 on the minor. The pawn on
    // g7 changes the material sum: with queen and rook Black holds 14 against 5 for the rook on
    // c1, yet once that pawn is counted as a queen White has 14 as well and the major gain
    // disappears.
    ExpectRule(
        {
            {"forced mate: the queen taken, no pawn to promote", "k7/1p6/8/8/3q4/8/3Q4/KN6 b", 10, "Qd4:d2", -11, 0, ffm},
            {"forced mate: the queen taken, g7 promotes; it was White's only heavy piece",
             "k7/6P1/8/8/3q4/8/3Q4/K7 b", 10, "Qd4:d2", 0, -6, ffm},
            {"forced mate: the last rook taken, a white pawn left", "k7/8/8/8/3r4/8/3R3P/K7 b", 10, "Rd4:d2", -7, 0,
             ffm},
            {"forced mate: the last rook taken, a knight left", "k7/1p6/8/8/3r4/8/3R4/KN6 b", 10, "Rd4:d2", -11, 0, ffm},
            {"forced mate: a rook taken while White keeps its queen", "k7/8/8/8/3r4/8/3R4/K1Q5 b", 10, "Rd4:d2", 0,
             -2, ffm},
            {"White's only heavy piece, no mask", "k7/1p6/8/8/3r4/8/3R4/KN6 b", 10, "Rd4:d2", -11, -2},
            {"Black keeps more material", "k3q3/8/8/8/3r4/8/3R4/K1R5 b", 10, "Rd4:d2", -2, -2},
            {"Black is ahead only until g7 promotes", "k7/6P1/8/q7/3r4/8/3R4/2R4K b", 10, "Rd4:d2", 0, -2},
            {"a knight taken on a light board, no black heavy piece", "k7/8/8/8/4n3/8/3B3P/K7 b", 10, "Ne4:d2", 0,
             0},
            {"the same next to a surrounded king", "8/8/8/8/4n3/2k5/3B3P/K7 b", 10, "Ne4:d2", -5, 0, surrounded},
            {"next to a surrounded king while g7 promotes", "8/6P1/8/8/4n3/2k5/3B4/K7 b", 10, "Ne4:d2", 0, 0,
             surrounded},
            {"captured value 2, search flag 0x100: the material won counts", "k7/8/8/8/4n3/8/3B4/K6R b", 10,
             "Ne4:d2", -2, 0, 0, flag100},
            {"captured value 2 without the flag", "k7/8/8/8/4n3/8/3B4/K6R b", 10, "Ne4:d2", 0, 0},
            {"a pawn taken: nothing here", "k7/8/8/8/4n3/8/3P3P/K7 b", 10, "Ne4:d2", 0, 0},
        },
        rule);
}

// The first row meets the conditions together, and each later row breaks just one of them: a pawn
// on b3 that retakes, the flag cleared, fewer half-moves, no capture, a white rook left, or the
// king off the edge. A new condition in the rule needs a row of the same kind.
TEST(ReplyScoring, SafeCaptureSquareBesideAnEdgeKing) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* reply;
        uint16_t flags;
        int major;
    } cases[] = {
        {"a capture White cannot contest", "4k3/8/3n4/8/2P5/8/7P/7K b", 16, "Nd6:c4", 0x2, -3},
        {"White retakes safely", "4k3/8/3n4/8/2P5/1P6/7P/7K b", 16, "Nd6:c4", 0x2, 0},
        {"search flag 0x2 clear", "4k3/8/3n4/8/2P5/8/7P/7K b", 16, "Nd6:c4", 0, 0},
        {"short mode", "4k3/8/3n4/8/2P5/8/7P/7K b", 12, "Nd6:c4", 0x2, 0},
        {"a quiet reply", "4k3/8/3n4/8/2P5/8/7P/7K b", 16, "Nd6-b5", 0x2, 0},
        {"a white rook stays and a pawn was taken", "4k3/8/3n4/8/2P5/8/7P/R6K b", 16, "Nd6:c4", 0x2, 0},
        {"the king not on the edge", "8/4k3/3n4/8/2P5/8/7P/7K b", 16, "Nd6:c4", 0x2, 0},
    };
    for (const auto& c : cases) {
        // The expected values sit in the local table, so the two zeros handed over here only fill
        // the positions before the defaults.
        const Scored s = ScoreWith({c.name, c.fen, c.plies, c.reply, 0, 0}, ScoreSafeCaptureSquare, true,
                                   SearchFlags(c.flags));
        EXPECT_EQ(s.major, c.major) << c.name;
        EXPECT_EQ(s.minor, 0) << c.name;
    }
}

TEST(ReplyScoring, StepBesideTheOwnKing) {
    // The knight landing on d8 can take a flight from the king on e8, hence the cost of 1. In full
    // mode it is charged in the case where White is ahead, a rook against a knight, and not where
    // Black is. A capture, a piece already beside the king and a move of the king itself are
    // exempt.
    ExpectRule(
        {
            {"short mode: always", "4k3/8/2n5/8/8/8/8/7K b", 10, "Nc6-d8", 0, 1},
            {"full mode, the king keeps its flights and Black has more", "4k3/8/2n5/8/8/8/8/7K b", 16, "Nc6-d8", 0, 0},
            {"full mode, White has more material", "4k3/8/2n5/8/8/8/8/R6K b", 16, "Nc6-d8", 0, 1},
            {"a capture beside the king", "3Rk3/8/2n5/8/8/8/7P/7K b", 10, "Nc6:d8", 0, 0},
            {"from a square beside the king", "4k3/3n4/8/8/8/8/8/7K b", 10, "Nd7-f8", 0, 0},
            {"the king itself", "4k3/8/8/8/8/8/8/7K b", 10, "Ke8-d8", 0, 0},
        },
        ScoreStepBesideKing);
}

TEST(ReplyScoring, Promotions) {
    auto promotion = [](TReplyAnalysis& a, TReplyScore& s) { ScorePromotion(a, s); };
    // Two pairs share a position. With the bishop on a3 guarding b2 the pawn was worth keeping, so
    // losing the new queen to the king leaves -1; without the bishop White could have had the pawn
    // anyway and the result is -3. The knight promotion gives -3 in quick mode, where the analysis
    // looks for no promotable pawn, and -2 at 10 half-moves, where it finds one.
    ExpectRule(
        {
            // White's king wins the new queen: the 2 comes back, 1 for the queen.
            {"a queen White's king takes", "7k/8/8/8/8/b7/1p6/2K5 b", 16, "b2-b1Q", 0, -1},
            // White could have taken the pawn before it moved.
            {"the pawn was White's already", "7k/8/8/8/8/8/1p6/2K5 b", 16, "b2-b1Q", 0, -3},
            {"a queen that stays, 19 half-moves left", "7k/8/8/8/8/8/1p6/7K b", 20, "b2-b1Q", -6, -4},
            {"a queen that stays, White has two figures", "7k/8/8/8/8/8/1p6/5NRK b", 16, "b2-b1Q", -4, -2},
            {"short mode: the listed-queen rule always applies", "7k/8/8/8/8/8/1p6/7K b", 10, "b2-b1Q", -9, -2,
             SH_DONTLETPROMOTEDQUEENMOVE},
            {"SH_SAVEQUEEN/ROOK", "7k/8/8/8/8/8/1p6/7K b", 10, "b2-b1Q", -13, -2, SH_SAVEQUEENROOK},
            {"a knight on a light board (quick mode: no promotable pawn)", "7k/8/8/8/8/8/1p6/7K b", 6, "b2-b1N", -3, -2},
            {"a knight with a promotable pawn", "7k/8/8/8/8/8/1p6/7K b", 10, "b2-b1N", -2, -2},
            {"a rook under SH_DONTLETPROMOTEDFIGUREMOVE", "7k/8/8/8/8/8/1p6/7K b", 10, "b2-b1R", -3, -4,
             SH_DONTLETPROMOTEDFIGUREMOVE},
            {"no promotion", "7k/8/8/8/8/8/1p6/7K b", 10, "Kh8-g8", 0, 0},
        },
        promotion);
}

// ------------------------------------------------------------ the last stage

TEST(ReplyScoring, EdgeRule) {
    // The rule rewards a man that leaves a square beside the king while the king is where the
    // heuristic wants it: on the edge for one bit, one line further in for the other. With both
    // bits set the edge form applies alone, so the rook leaving d7 gives -1 and not -2.
    ExpectRule(
        {
            {"a piece leaves a square beside the edge king", "4k3/3r4/8/8/8/8/8/4K3 b", 10, "Rd7-d5", -1, 0,
             SH_KEEPKINGONTHEEDGE},
            {"both bits: the edge form alone", "4k3/3r4/8/8/8/8/8/4K3 b", 10, "Rd7-d5", -1, 0,
             SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE},
            {"the king leaves the edge itself", "4k3/8/8/8/8/8/8/4K3 b", 10, "Ke8-e7", 0, 0, SH_KEEPKINGONTHEEDGE},
            {"no confinement heuristic", "4k3/3r4/8/8/8/8/8/4K3 b", 10, "Rd7-d5", 0, 0},
            {"within the extended edge", "8/4k3/3r4/8/8/8/8/4K3 b", 10, "Rd6-d3", -1, 0, SH_KEEPKINGWITHINEXTEDGE},
            {"within the extended edge, the king on the edge", "4k3/3r4/8/8/8/8/8/4K3 b", 10, "Rd7-d5", 0, 0,
             SH_KEEPKINGWITHINEXTEDGE},
        },
        ScoreEdgeRule);
}

TEST(ReplyScoring, HangingSingleFigure) {
    auto hanging = [](const char* square) {
        // The figure and its hanging mark are forced together, since the rule needs both. The last
        // case of the table leaves them alone and shows that the same rook move then earns
        // nothing.
        return [square](TReplyAnalysis& a, TReplyScore&) {
            a.m_bySingleFigure = Sq(square);
            a.m_bySingleFigureHang = 2;
        };
    };
    // The rook on d4 is attacked from d1 and goes to b4 three times. A free square gives -3, a
    // square the knight on a2 attacks and the pawn on a5 defends gives -2, and a square the pawn
    // on c3 attacks gives 0.
    ExpectRule(
        {
            {"the rook goes where nothing attacks it", "k7/8/8/8/3r4/8/8/3R3K b", 10, "Rd4-b4", -3, 0, 0, hanging("d4")},
            {"to a square only a white pawn attacks", "k7/8/8/8/3r4/2P5/8/3R3K b", 10, "Rd4-b4", 0, 0, 0,
             hanging("d4")},
            {"to a square a knight attacks and Black defends", "k7/8/8/p7/3r4/8/N7/3R3K b", 10, "Rd4-b4", -2, 0, 0,
             hanging("d4")},
            {"a knight left hanging, still undefended", "k7/8/8/8/3n4/8/8/3R3K b", 10, "Ka8-b8", 0, 0, 0,
             hanging("d4")},
            {"not hanging", "k7/8/8/8/3r4/8/8/3R3K b", 10, "Rd4-b4", 0, 0},
        },
        ScoreMaterialAtStake);
}

TEST(ReplyScoring, ClosingRules) {
    auto secondPass = [](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_byPass = 2; };
    auto loneHeavy = [](TReplyAnalysis& a, TReplyScore& s) {
        s.m_pNode->m_byPass = 2;
        a.m_bLoneHeavyCapturable = true;
    };
    auto ffmLevel = [](int level) {
        // The level lives in the search context and not on the node, so it is reached through the
        // node's pointer.
        return [level](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_pSearchContext->m_chFFMLevel = int8_t(level); };
    };
    auto materialReplies = [](std::initializer_list<const char*> moves) {
        std::vector<TMove> list;
        for (const char* text : moves) {
            TMove m{};
            m.ParseFullDescription(text, false);
            list.push_back(m);
        }
        // The parsed moves are captured by value, so the tweak does not depend on how long the
        // texts it was built from stay alive.
        return [list](TReplyAnalysis& a, TReplyScore&) {
            for (size_t i = 0; i < list.size(); ++i) a.m_aMaterialReplies[i] = list[i];
            // Only the first entries of the array are overwritten; the count is what marks them as
            // valid, so it has to match the list.
            a.m_byMaterialReplyCount = uint8_t(list.size());
        };
    };
    // The second-pass check rule starts at 8 men: three black pawns, knight, two white pawns and
    // two kings qualify, and with one black pawn fewer the same knight check gives 0. In the mate
    // case the pawn leaves g7, and with the white king on b6 covering a7 and b7 the rook mates on
    // h8, which costs 6 at 17 half-moves but is not looked for at 14. A reply listed twice still
    // earns its -5 only once.
    ExpectRule(
        {
            {"pass 2: White's last heavy piece taken", "k7/8/8/8/3r4/8/3Q3P/7K b", 10, "Rd4:d2", -2, 0, 0, secondPass},
            {"pass 1: no second-pass rule", "k7/8/8/8/3r4/8/3Q3P/7K b", 10, "Rd4:d2", 0, 0},
            {"pass 2, 8 men: a check nothing takes", "k7/ppp5/8/8/4n3/8/6PP/7K b", 10, "Ne4-f2", 0, -6, 0, secondPass},
            {"pass 2, 8 men: a check a pawn takes", "k7/ppp5/8/8/4n3/8/6PP/7K b", 10, "Ne4-g3", 0, 0, 0, secondPass},
            {"pass 2, 7 men: checks change nothing", "k7/pp6/8/8/4n3/8/6PP/7K b", 10, "Ne4-f2", 0, 0, 0, secondPass},
            {"pass 2: a pawn runs home while White's lone heavy piece hangs", "k7/8/8/8/8/1p6/8/4Q2K b", 10, "b3-b2",
             1, 0, 0, loneHeavy},
            {"forced mate, 17 left: White mates in one after the reply", "k7/6p1/1K6/8/8/8/8/7R b", 17, "g7-g6", 6,
             0, SH_FINDFORCEDMATE},
            {"forced mate, 14 left: only the check count", "k7/6p1/1K6/8/8/8/8/7R b", 14, "g7-g6", 0, 0,
             SH_FINDFORCEDMATE},
            {"forced mate, no white check after the reply", "k7/8/8/8/8/8/p7/K7 b", 14, "Ka8-b7", -1, 0,
             SH_FINDFORCEDMATE},
            {"forced mate far from the leaves: White has no safe move", "k5r1/8/n7/8/8/7p/7P/7K b", 22, "Na6-b8", -4,
             -14, SH_FINDFORCEDMATE},
            {"the same at forced-mate level 3", "k5r1/8/n7/8/8/7p/7P/7K b", 22, "Na6-b8", -4, 0, SH_FINDFORCEDMATE,
             ffmLevel(3)},
            {"the same by the black king", "k5r1/8/n7/8/8/7p/7P/7K b", 22, "Ka8-b7", -4, 0, SH_FINDFORCEDMATE},
            {"a pinned knight beside the white king, attacked twice, a bishop among the attackers",
             "k3r1r1/8/2b5/8/8/8/6N1/7K b", 16, "Re8-e3", -2, 0},
            {"pinned along the rank, no bishop or queen among the attackers", "k5r1/8/8/8/3n4/8/8/r5NK b", 16,
             "Nd4-f3", 0, -2},
            {"the pinned knight defended by a bishop", "k3r1r1/8/2b5/8/8/7B/6N1/7K b", 16, "Re8-e3", 0, 0},
            {"the pinned knight, short mode", "k3r1r1/8/2b5/8/8/8/6N1/7K b", 10, "Re8-e3", 0, 0},
            {"a reply the material search listed", "k7/8/8/8/8/8/8/R6K b", 16, "Ka8-b8", -5, 0, 0,
             materialReplies({"Ka8-b8"})},
            {"listed twice: once", "k7/8/8/8/8/8/8/R6K b", 16, "Ka8-b8", -5, 0, 0,
             materialReplies({"Ka8-b8", "Ka8-b8"})},
            {"another reply listed", "k7/8/8/8/8/8/8/R6K b", 16, "Ka8-b8", 0, 0, 0, materialReplies({"Ka8-a7"})},
            {"listed, short mode", "k7/8/8/8/8/8/8/R6K b", 10, "Ka8-b8", 0, 0, 0, materialReplies({"Ka8-b8"})},
        },
        ScoreClosingRules);
}

// The two answers come from the same search called with false and with true. They part in one row
// only, where White is in check from e4: pushing the pawn on d7 does not meet the check, so the
// plain search reports none while the other still names it.
TEST(ReplyScoring, SafelyPromotingWhitePawn) {
    const struct {
        const char* name;
        const char* fen;  // White to move
        const char* plain;  // the pawn found, "" none
        const char* guarded;
    } cases[] = {
        {"a free push", "k7/6P1/8/8/8/8/8/K7 w", "g7", "g7"},
        {"the rook retakes on g8 and on h8, no second pawn", "r6b/6P1/8/8/8/k7/8/K7 w", "", ""},
        {"a capture Black answers once, a second pawn retakes", "2r5/1P1Pn3/8/8/8/8/k7/7K w", "b7", "b7"},
        {"a capture Black answers twice", "2r5/nP1Pn3/8/8/8/8/k7/7K w", "", ""},
        {"in check from e8: the pawn takes the checker", "4r3/3P4/8/8/8/8/k7/4K3 w", "d7", "d7"},
        {"in check from below the eighth rank", "8/3P4/8/8/4r3/8/k7/4K3 w", "", "d7"},
        {"pinned along the king's rank", "8/K2P3r/8/8/8/8/k7/8 w", "", ""},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 9);
        // The text of the position is compared after both calls, so a search that tries moves on
        // the board has to take them all back.
        const std::string before = pos.Fen();
        EXPECT_EQ(FindSafelyPromotingWhitePawn(pos.Board(), false), *c.plain ? Sq(c.plain) : NO_SQUARE) << c.name;
        EXPECT_EQ(FindSafelyPromotingWhitePawn(pos.Board(), true), *c.guarded ? Sq(c.guarded) : NO_SQUARE) << c.name;
        EXPECT_EQ(pos.Fen(), before) << c.name;
    }
}

TEST(ReplyScoring, PromotionThreat) {
    // The pawn is named by hand for the blocking cases. The last three run without it, because
    // there the rook on a8 guards g8 until the reply takes it away.
    auto promotionPawn = [](TReplyAnalysis& a, TReplyScore&) { a.m_byWhitePromotionPawn = Sq("b7"); };
    // Blocking b8 is worth -8 against a bare king and -5 while White still has a queen and a
    // bishop. SH_SAVEQUEENROOK adds another -7 to the latter, which makes -12, and more half-moves
    // add -2 on the minor score. Letting a pawn through costs 2, or 1 when White has a queen
    // already, and quick mode does not look.
    ExpectRule(
        {
            {"the promotion square blocked, two white figures and a queen", "8/1P1n4/8/8/4k3/8/8/Q1B4K b", 10,
             "Nd7-b8", -5, 0, 0, promotionPawn},
            {"blocked, White without figures", "8/1P1n4/8/8/4k3/8/8/7K b", 10, "Nd7-b8", -8, 0, 0, promotionPawn},
            {"blocked, 19 half-moves left", "8/1P1n4/8/8/4k3/8/8/7K b", 20, "Nd7-b8", -8, -2, 0, promotionPawn},
            {"blocked, SH_SAVEQUEEN/ROOK", "8/1P1n4/8/8/4k3/8/8/Q1B4K b", 10, "Nd7-b8", -12, 0, SH_SAVEQUEENROOK,
             promotionPawn},
            {"the pawn still promotes", "8/1P6/3n4/8/4k3/8/8/7K b", 10, "Nd6-f5", 0, 0, 0, promotionPawn},
            {"no promotion pawn: the reply lets one promote", "r7/6P1/8/8/8/8/k7/7K b", 10, "Ra8-a3", 2, 0},
            {"the same with a white queen", "r7/6P1/8/8/8/8/k7/6QK b", 10, "Ra8-a3", 1, 0},
            {"the same in quick mode", "r7/6P1/8/8/8/8/k7/7K b", 6, "Ra8-a3", 0, 0},
        },
        ScorePromotionThreat);
}

TEST(ReplyScoring, PawnReplies) {
    auto flag2 = [](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_shSearchFlags |= 0x2; };
    auto flag200 = [](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_shSearchFlags |= 0x200; };
    auto lastMoveTo = [](const char* square) {
        // Only the target square of the last move is replaced. Naming the square the white king
        // stands on makes the move read as a king move; naming b1 makes it read as another one.
        return [square](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_LastMove.m_byTo = Sq(square); };
    };
    // The pawn-capture flag, with the flagged and the capturable pawn lists.
    auto pawnCapture = [](const char* flagged, const char* capturable, bool flag2) {
        return [=](TReplyAnalysis& a, TReplyScore& s) {
            a.m_bPawnCapture = true;
            // Both lists are emptied before a square is added, so pawns the analysis may have
            // listed cannot satisfy the rule by themselves. An empty string leaves its list empty.
            a.m_FlaggedPawns.Clear();
            a.m_CapturablePawns.Clear();
            if (*flagged) a.m_FlaggedPawns.AddUnique(Sq(flagged));
            if (*capturable) a.m_CapturablePawns.AddUnique(Sq(capturable));
            // Here flag2 is the bool parameter, not the tweak of the same name above.
            if (flag2) s.m_pNode->m_shSearchFlags |= 0x2;
        };
    };
    auto secondPass = [](TReplyAnalysis&, TReplyScore& s) { s.m_pNode->m_byPass = 2; };
    // Many cases come in pairs that differ in one value. The free step from d4 to d3 gives 0 at 4
    // and at 6 half-moves and -2 at 10, because the pawn must have time to reach the first rank. A
    // step to d2 before a free square gives -8, or -5 when Black has a queen already. With a white
    // knight on h3 that can take the only black figure, the rook on f2, that -8 shrinks to -2 and
    // 2 is added to the major score.
    ExpectRule(
        {
            // The run to the first rank: in time and not yet promoted.
            {"one half-move short of the run", "k7/8/8/8/3p4/8/8/7K b", 6, "d4-d3", 0, 0},
            {"a promotion gets the tail rules only", "k7/8/8/8/8/8/3p4/7K b", 16, "d2-d1Q", 0, 0},
            {"blocked by a black pawn", "k7/8/8/8/3p4/8/3p4/7K b", 10, "d4-d3", 0, 4},
            {"blocked, three figures", "kn6/8/8/8/3p4/8/3P4/1NB4K b", 10, "d4-d3", 0, 0},
            {"the pawn-capture flag: no blocking scan", "k7/8/8/8/3p4/8/3P4/7K b", 10, "d4-d3", 0, -2, 0,
             pawnCapture("", "", false)},
            // Flag 0x2 with the pawn-capture flag: a listed pawn below the
            // new square, flagged list first.
            {"flag 0x2, a flagged pawn below", "k7/3p4/8/8/8/8/8/7K b", 16, "d7-d6", 0, -3, 0,
             pawnCapture("b3", "", true)},
            {"flag 0x2, a capturable pawn below", "k7/3p4/8/8/8/8/8/7K b", 16, "d7-d6", 0, -3, 0,
             pawnCapture("", "b3", true)},
            {"flag 0x2, the listed pawns above", "k7/3p4/8/8/8/8/8/7K b", 16, "d7-d6", -1, 0, 0,
             pawnCapture("b7", "c7", true)},
            {"flag 0x2 in short mode: the lists are not read", "k7/8/8/8/3p4/8/8/7K b", 12, "d4-d3", -1, 0, 0,
             pawnCapture("b2", "c2", true)},
            {"flag 0x2 in short mode, Black holds both squares", "8/8/8/8/8/3p4/4k3/7K b", 12, "d3-d2", -1, -2, 0,
             flag2},
            {"flag 0x2, Black holds the pawn's square only", "8/8/8/8/8/3pk3/8/7K b", 16, "d3-d2", -1, -2, 0,
             flag2},
            // Flag 0x2 clear, the second rank (a pawn White cannot take costs 1
            // more outside short mode).
            {"a black man on the promotion square", "k7/8/8/8/8/3p4/8/3n3K b", 16, "d3-d2", 0, -3},
            {"a hanging pawn goes to the defence of the promotion square", "k7/8/8/8/8/3p4/7R/7K b", 16, "d3-d2",
             0, -2},
            {"the same with the king kept on the edge", "k7/8/8/8/8/3p4/7R/7K b", 16, "d3-d2", 0, -2,
             SH_KEEPKINGONTHEEDGE},
            {"White covers the promotion square, Black does not", "1k6/8/8/8/8/3p4/8/R6K b", 16, "d3-d2", 0, -2},
            {"White covers the promotion square, Black too", "1k1r4/8/8/8/8/3p4/8/R6K b", 16, "d3-d2", 0, -7},
            {"a white man beside the promotion square: no knight count", "k6K/8/8/8/8/3p3N/5r2/4N3 b", 16,
             "d3-d2", 0, -8},
            {"the same on the other side", "k6K/8/8/8/8/3p3N/5r2/2N5 b", 16, "d3-d2", 0, -8},
            {"the king kept on the edge, White's only figure: no knight count", "k6K/8/8/8/8/3p3N/5r2/8 b", 16,
             "d3-d2", 0, -8, SH_KEEPKINGONTHEEDGE},
            {"the king kept on the edge, two white figures: the knight count", "k6K/8/8/8/8/N2p3N/5r2/8 b", 16,
             "d3-d2", 2, -2, SH_KEEPKINGONTHEEDGE},
            {"the knight count in short mode", "k6K/8/8/8/8/3p3N/5r2/8 b", 12, "d3-d2", 0, -8},
            {"SH_SAVEQUEEN/ROOK in short mode", "7K/8/8/8/8/3p4/1k6/r7 b", 12, "d3-d2", 0, -8, SH_SAVEQUEENROOK},
            {"SH_SAVEQUEEN/ROOK, the pawn en prise", "7K/8/8/8/8/3p4/1k5R/r7 b", 16, "d3-d2", 0, -2,
             SH_SAVEQUEENROOK},
            // The queen's check that guards the pawn, asked unless Black
            // defends a pawn White attacks, or guards one White does not.
            {"SH_SAVEQUEEN/ROOK, the queen checks guarding the pawn", "r7/7K/1k6/8/7Q/3p4/8/r7 b", 16, "d3-d2", 0,
             -8, SH_SAVEQUEENROOK},
            {"SH_SAVEQUEEN/ROOK, a defended pawn: no queen test", "8/7K/1k6/6B1/7Q/3p4/r7/r7 b", 16, "d3-d2", -7,
             -7, SH_SAVEQUEENROOK},
            {"SH_SAVEQUEEN/ROOK, an unattacked pawn Black guards: no queen test", "8/7K/1k6/8/7Q/3p4/r7/r7 b", 16,
             "d3-d2", -7, -8, SH_SAVEQUEENROOK},
            // A pawn leaves the black king's side.
            {"the square it leaves is attacked by White", "k7/p7/8/8/8/8/8/6BK b", 6, "a7-a6", 0, 0},
            {"not quick, Black ahead, three flights", "k7/p7/8/8/8/8/8/7K b", 10, "a7-a6", 0, -1, 0,
             NodeFlights(3)},
            {"the same in quick mode", "k7/p7/8/8/8/8/8/7K b", 6, "a7-a6", -1, 0, 0, NodeFlights(3)},
            {"the same with two flights", "k7/p7/8/8/8/8/8/7K b", 10, "a7-a6", -1, 0, 0, NodeFlights(2)},
            {"the same with equal material", "k7/p7/8/8/8/8/7P/7K b", 10, "a7-a6", -1, 0, 0, NodeFlights(3)},
            {"the king without a flight", "k7/p7/8/8/8/8/8/1R5K b", 6, "a7-a6", -2, 0},
            // The double step.
            {"a double step", "k7/3p4/8/8/8/8/8/7K b", 12, "d7-d5", 0, 1},
            {"a double step with the pawn-capture flag", "k7/3p4/8/8/8/8/8/7K b", 12, "d7-d5", 0, -1, 0,
             pawnCapture("", "", false)},
            {"a double step in the last pass", "k7/3p4/8/8/8/8/8/7K b", 12, "d7-d5", 0, -1, 0, secondPass},
            {"after a white king move, two black figures", "kr6/1n6/8/7p/8/8/K7/1RNB4 b", 9, "h5-h4", 0, -1, 0,
             lastMoveTo("a2")},
            {"blocked by a white pawn, few figures", "k7/8/8/8/3p4/8/3P4/7K b", 10, "d4-d3", 0, 4},
            {"free, on the third rank", "k7/8/8/8/3p4/8/8/7K b", 10, "d4-d3", 0, -2},
            {"too far from the first rank", "k7/8/8/8/3p4/8/8/7K b", 4, "d4-d3", 0, 0},
            {"to the second rank before a free square", "k7/8/8/8/8/3p4/8/7K b", 10, "d3-d2", 0, -8},
            {"the same with a black queen", "k7/8/8/8/8/q2p4/8/7K b", 10, "d3-d2", 0, -5},
            {"search flag 0x2: a double step", "k7/3p4/8/8/8/8/8/7K b", 12, "d7-d5", -1, 1, 0, flag2},
            {"a pawn leaves the king's side", "k7/p7/8/8/8/8/8/7K b", 6, "a7-a6", -1, 0},
            {"not a pawn", "k7/8/8/8/3n4/8/8/7K b", 10, "Nd4-e2", 0, 0},
            {"search flag 0x2: to the second rank, Black holds both squares", "8/8/8/8/8/3p4/4k3/7K b", 16, "d3-d2",
             -5, -2, 0, flag2},
            {"the same with the king away", "k7/8/8/8/8/3p4/8/7K b", 16, "d3-d2", -1, -2, 0, flag2},
            {"Black holds the promotion square only", "k6K/8/8/8/8/3p4/8/r7 b", 16, "d3-d2", -1, -2, 0, flag2},
            {"SH_SAVEQUEEN/ROOK: a guarded rook can come to the promotion square", "7K/8/8/8/8/3p4/1k6/r7 b", 16,
             "d3-d2", -7, -8, SH_SAVEQUEENROOK},
            {"the same rook unguarded", "k6K/8/8/8/8/3p4/8/r7 b", 16, "d3-d2", 0, -8, SH_SAVEQUEENROOK},
            {"a knight could win Black's only figure beside the promotion square", "k6K/8/8/8/8/3p3N/5r2/8 b", 16,
             "d3-d2", 2, -2},
            {"no white knight: the free run counts", "k6K/8/8/8/8/3p4/5r2/8 b", 16, "d3-d2", 0, -8},
            {"search flag 0x200: onto the long diagonal", "k7/5p2/8/8/8/8/8/7K b", 10, "f7-f6", -1, 0, 0, flag200},
            {"the same off the long diagonal", "k7/6p1/8/8/8/8/8/7K b", 10, "g7-g6", 0, 0, 0, flag200},
            {"onto the long diagonal without the flag", "k7/5p2/8/8/8/8/8/7K b", 10, "f7-f6", 0, 0},
            {"after a white king move, three figures on each side", "kr6/1nb5/8/7p/8/8/K7/1RNB4 b", 9, "h5-h4", 0, 0,
             0, lastMoveTo("a2")},
            {"after another white move", "kr6/1nb5/8/7p/8/8/K7/1RNB4 b", 9, "h5-h4", 0, -1, 0, lastMoveTo("b1")},
            {"after a white king move, two white figures", "kr6/1nb5/8/7p/8/8/K7/1RN5 b", 9, "h5-h4", 0, -1, 0,
             lastMoveTo("a2")},
        },
        ScorePawnReply);
}
TEST(ReplyScoring, KingReplies) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* reply;
        uint32_t mask;
        uint16_t flags;
        int major, minor;
    } cases[] = {
        {"flag 0x2: off the edge, -12 moved to -20", "4k3/8/8/8/8/8/P7/K7 b", 10, "Ke8-e7", 0, 0x2, 0, -20},
        {"the same taking a rook", "4k3/4R3/8/8/8/8/P7/K7 b", 10, "Ke8:e7", 0, 0x2, 0, -20},
        {"plain: towards the edge", "8/8/3k4/8/8/8/P7/K7 b", 6, "Kd6-d7", 0, 0, 0, 1},
        {"SH_ASSERTBLACKKINGSURROUNDED: no gain on an inner square", "8/8/3k4/8/8/8/P7/K7 b", 6, "Kd6-d7",
         SH_ASSERTBLACKKINGSURROUNDED, 0, 0, 0},
        {"SH_KEEPKINGONTHEEDGE: the king leaves the edge", "4k3/8/8/8/8/8/P7/K7 b", 6, "Ke8-e7",
         SH_KEEPKINGONTHEEDGE, 0, 0, -7 - 4},
        {"the lone white pawn taken, two bishops left", "8/8/8/8/8/2k5/2P5/K5BB b", 10, "Kc3:c2", 0, 0x400, -1, 0},
    };
    // The flags go in through setUp, before the analysis, and the mask through the case. In the
    // table leaving the edge is a gain for Black, -20 under flag 0x2 and -7 - 4 = -11 under
    // SH_KEEPKINGONTHEEDGE, while going back towards it costs 1, unless
    // SH_ASSERTBLACKKINGSURROUNDED cancels the charge on the inner square d7.
    for (const auto& c : cases) {
        const Scored s = ScoreWith({c.name, c.fen, c.plies, c.reply, 0, 0, c.mask}, ScoreKingReply, true,
                                   SearchFlags(c.flags));
        EXPECT_EQ(s.major, c.major) << c.name;
        EXPECT_EQ(s.minor, c.minor) << c.name;
    }
}

Tweak Pawns(std::initializer_list<const char*> capturable, std::initializer_list<const char*> flagged) {
    // The squares are converted and copied at once, so the tweak owns its data and does not rely
    // on the storage of the initializer lists.
    std::vector<uint8_t> c, f;
    for (const char* s : capturable) c.push_back(Sq(s));
    for (const char* s : flagged) f.push_back(Sq(s));
    return [c, f](TReplyAnalysis& a, TReplyScore&) {
        // Clearing both lists gives Pawns({}, {}) a meaning of its own: no listed pawns at all,
        // even if the analysis found some.
        a.m_CapturablePawns.Clear();
        a.m_FlaggedPawns.Clear();
        for (const uint8_t s : c) a.m_CapturablePawns.AddUnique(s);
        for (const uint8_t s : f) a.m_FlaggedPawns.AddUnique(s);
    };
}

TEST(ReplyScoring, KingNeighbourhood) {
    auto scan = [](TReplyAnalysis& a, TReplyScore& s) {
        // Starts at 0 for each reply and is not read back; these cases look at the two scores
        // only.
        int edgeChange = 0;
        ScoreKingNeighbourhood(a, s, edgeChange);
    };
    // The rook on c7 is attacked from b8 and c1. While the king stood on d6 it was guarded by king
    // and knight; after the step to e5 only the knight on e8 is left, and two attackers against
    // one defender cost 3. The loose knight on f4 is a gain of 1 for the king on e5, which a pawn
    // on g3 takes away.
    ExpectRule(
        {
            {"a loose white knight beside the new square", "8/8/3k4/8/5N2/8/8/7K b", 10, "Kd6-e5", -1, 0},
            {"the knight defended by a pawn", "8/8/3k4/8/5N2/6P1/8/7K b", 10, "Kd6-e5", 0, 0},
            {"a white runner Black cannot stop", "8/8/3k4/5P2/8/8/7K/r7 b", 10, "Kd6-e5", -1, 0},
            {"the runner with a white pawn further up its file", "8/5P2/3k4/5P2/8/8/7K/r7 b", 10, "Kd6-e5", 0, -1},
            {"a rook left attacked twice and defended once", "1B2n3/2r5/3k4/8/8/8/8/2R4K b", 10, "Kd6-e5", 3, 0},
            {"a listed pawn White can no longer take, White keeps a rook", "8/8/8/2p1k3/8/8/8/2R4K b", 10,
             "Ke5-d4", 0, 1, 0, Pawns({"c5"}, {})},
            {"the king steps in front of its pawn", "7K/8/8/3p4/8/2kN4/8/8 b", 10, "Kc3-d4", 0, 2},
            {"the same with the white king near the file low", "8/8/8/3p4/8/2kN4/4K3/8 b", 10, "Kc3-d4", 0, 0},
            {"a free pawn beside the new square, White without a heavy piece", "7K/8/8/3p4/4k3/8/8/N7 b", 10,
             "Ke4-d4", 0, -4, 0, Pawns({}, {})},
        },
        scan);
}

TEST(ReplyScoring, KingPawnDistances) {
    // The king makes the same step from f2 to e2 each time, so the list and White's material
    // decide. Next to the pawn on d2 it earns -10 if the pawn is flagged, and for a capturable
    // pawn -5 while White has a rook and -2 without one. Empty lists give nothing, although the
    // pawn still stands on the board.
    ExpectRule(
        {
            {"next to a flagged second-rank pawn and the square below it", "7K/8/8/8/8/8/3p1k2/8 b", 10, "Kf2-e2",
             0, -10, 0, Pawns({}, {"d2"})},
            {"the same towards a capturable pawn, White with a rook", "7K/8/8/8/8/8/3p1k2/R7 b", 10, "Kf2-e2", 0, -5,
             0, Pawns({"d2"}, {})},
            {"the same without a white rook or queen", "7K/8/8/8/8/8/3p1k2/8 b", 10, "Kf2-e2", 0, -2, 0,
             Pawns({"d2"}, {})},
            {"empty lists", "7K/8/8/8/8/8/3p1k2/8 b", 10, "Kf2-e2", 0, 0, 0, Pawns({}, {})},
        },
        ScoreKingPawnDistances);
}

TEST(ReplyScoring, CapturablePawnsAgain) {
    // The pawn lists with their old codes, and the strict-capture flag.
    auto listed = [](const char* square, uint8_t code, bool strict) {
        return [=](TReplyAnalysis& a, TReplyScore&) {
            a.m_CapturablePawns.Clear();
            a.m_CapturablePawns.AddUnique(Sq(square));
            // Codes and listed pawns share their index, so code 0 belongs to the one pawn just
            // added. The codes are heeded only with the valid flag set: the last case leaves it
            // alone, and the pawn step that gave -4 then gives 0.
            a.m_aPawnCodes[0] = code;
            a.m_bCodesValid = true;
            a.m_bStrictCapture = strict;
        };
    };
    // From e2 the bishop shuts the rank between h2 and the pawn on d2, worth -2, and newly guards
    // d1, worth another -2 under conditions. Black's bishop and pawn make 4 against 10 for two
    // rooks, so White is ahead and 24 half-moves suffice. An added queen makes it 13 to 10, and a
    // rook with a pawn makes it 10 to 10; both lose the second part at 24, and the queen case
    // regains it at 30.
    ExpectRule(
        {
            {"a piece steps in front of a pawn the bishop still wins", "k7/5B2/8/3p4/8/1n6/8/7K b", 10, "Nb3-d4", 0,
             2, 0, listed("d5", 2, false)},
            {"the pawn steps out of reach", "k7/5B2/8/3p4/8/8/8/7K b", 10, "d5-d4", 0, -4, 0, listed("d5", 2, false)},
            {"the pawn promotes: its entry is skipped", "k7/8/8/8/8/8/3p4/7K b", 10, "d2-d1Q", 0, 0, 0,
             listed("d2", 1, false)},
            {"a defended pawn White can take, codes not strict", "k7/5B2/2p5/3p4/8/8/8/7K b", 10, "Ka8-b8", 0, 2, 0,
             listed("d5", 0, false)},
            {"the same with strict captures", "k7/5B2/2p5/3p4/8/8/8/7K b", 10, "Ka8-b8", 0, 0, 0,
             listed("d5", 0, true)},
            {"strict captures: an old code 1 counts as 0 too", "k7/5B2/2p5/3p4/8/8/8/7K b", 10, "Ka8-b8", 0, 0, 0,
             listed("d5", 1, true)},
            {"a bishop blocks the capture and newly guards the promotion square", "k7/8/8/1b6/8/7K/3p3R/7R b", 30,
             "Bb5-e2", 0, -4, 0, listed("d2", 1, false)},
            // The guard of the promotion square counts with more than 24
            // half-moves left or White ahead in material.
            {"the same at 24 half-moves, White ahead", "k7/8/8/1b6/8/7K/3p3R/7R b", 24, "Bb5-e2", 0, -4, 0,
             listed("d2", 1, false)},
            {"at 30 half-moves, Black ahead", "k5q1/8/8/1b6/8/7K/3p3R/7R b", 30, "Bb5-e2", 0, -4, 0,
             listed("d2", 1, false)},
            {"at 24 half-moves, Black ahead", "k5q1/8/8/1b6/8/7K/3p3R/7R b", 24, "Bb5-e2", 0, -2, 0,
             listed("d2", 1, false)},
            {"at 24 half-moves, equal material", "k7/r5p1/8/1b6/8/7K/3p3R/7R b", 24, "Bb5-e2", 0, -2, 0,
             listed("d2", 1, false)},
            {"a white man on a rank-1 square diagonally in front", "k7/8/8/1b6/8/7K/3p3R/2N4R b", 30, "Bb5-e2",
             0, -2, 0, listed("d2", 1, false)},
            {"Black already guarded the promotion square", "k7/8/8/1b6/8/7K/3p3R/r6R b", 30, "Bb5-e2", 0, -2, 0,
             listed("d2", 1, false)},
            {"the same when White could not take on the promotion square", "k7/8/8/1b6/8/7K/3p3R/8 b", 30,
             "Bb5-e2", 0, -2, 0, listed("d2", 1, false)},
            {"a knight blocks the capture but does not guard the promotion square", "k7/8/8/8/5n1K/8/3p3R/7R b", 30,
             "Nf4-g2", 0, -2, 0, listed("d2", 1, false)},
            {"codes not valid: nothing", "k7/5B2/8/3p4/8/8/8/7K b", 10, "d5-d4", 0, 0, 0,
             [](TReplyAnalysis& a, TReplyScore&) { a.m_CapturablePawns.AddUnique(Sq("d5")); }},
        },
        ScoreCapturablePawnsAgain);
}

TEST(ReplyScoring, BishopAndKnightReplies) {
    // A knight on a1 can leave only by b3 and c2, and both lie on the diagonal from d1 to a4. The
    // bishop that takes post at one end earns -2, and moving from one end to the other changes
    // nothing. A white rook on h1 that can take on d1 turns the same move into a loss of 2.
    ExpectRule(
        {
            {"a bishop onto an end of a cornered knight's exit diagonal", "k6K/8/8/8/8/5b2/8/N7 b", 10, "Bf3-d1", -2,
             0},
            {"from one end to the other", "k6K/8/8/8/8/8/8/N2b4 b", 10, "Bd1-a4", 0, 0},
            {"a bishop en prise", "k6K/8/8/8/8/5b2/8/7R b", 10, "Bf3-d1", 2, 0},
            {"a knight towards the centre", "k6K/8/8/8/8/8/8/1n6 b", 10, "Nb1-c3", 0, -2},
            {"a checking knight: no placement", "k6K/8/8/8/5n2/8/8/8 b", 10, "Nf4-g6", 0, 0},
            {"a knight forking rook and queen", "k6K/8/8/1R3Q2/8/8/4n3/b7 b", 10, "Ne2-d4", 0, -4},
            {"a piece below a pawn White could take", "k6K/8/8/3p4/8/1n6/8/8 b", 10, "Nb3-d4", 0, -1, 0,
             Pawns({"d5"}, {})},
        },
        ScorePieceReply);
}

TEST(ReplyScoring, SliderCoverNearSquareAndLoneFigure) {
    const struct {
        const char* name;
        const char* fen;
        const char* near;
        const char* slider;
        int count;
    } cases[] = {
        {"a rook on the king's file: the square below it and the king", "4k3/8/8/8/8/8/8/4r2K b", "e8", "e1", 2},
        {"a rook beside the zone covers along its rank and file", "k7/8/8/8/8/8/8/r5K1 b", "g1", "a1", 2},
        {"a bishop's diagonal into the zone, stopped by a pawn", "k7/8/8/2b5/8/8/5P2/6K1 b", "g1", "c5", 1},
        {"a queen whose diagonal passes beside the zone", "k7/8/q7/8/8/8/8/6K1 b", "g1", "a6", 1},
        {"a rook on no line of the zone", "k7/8/8/r7/8/8/8/6K1 b", "g1", "a5", 0},
    };
    // The zone is the asked square with its neighbours, and the asked square itself counts. The
    // rook on a1 covers f1 and g1, which makes 2, as the king on g1 hides h1. The bishop on c5
    // covers f2 but not g1, because the pawn on f2 stops it there after being counted, which makes
    // 1. Squares a line crosses outside the zone add nothing.
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 10);
        EXPECT_EQ(reply_scoring::CountSliderSquaresNearSquare(pos.Board(), Sq(c.near), Sq(c.slider)), c.count)
            << c.name;
    }
    const struct {
        const char* fen;
        const char* square;
    } lone[] = {
        {"k7/8/8/8/8/8/8/Q2R3K b", "a1"},
        {"k7/8/8/8/8/8/8/B2R3K b", "d1"},
        {"k7/8/8/8/8/8/8/R2R3K b", ""},
        {"k7/8/8/8/8/8/8/1N5K b", "b1"},
        {"k7/8/8/8/8/8/8/BN5K b", ""},
    };
    // Lone refers to the heaviest kind White has and not to the only figure: the queen is named
    // beside a rook, and the rook beside a bishop. Two figures of the same weight give none, and
    // bishop and knight count as equal.
    for (const auto& c : lone) {
        TestPosition pos(c.fen, 10);
        EXPECT_EQ(reply_scoring::FindLoneWhiteFigureSquare(pos.Board()), *c.square ? Sq(c.square) : NO_SQUARE)
            << c.fen;
    }
}

namespace {
// Cases with the node's search flags set before the analysis.
struct FlaggedCase {
    // The order differs from RuleCase: the flags stand between the reply and the two scores. A row
    // moved from one table to the other has to be rearranged.
    const char* name;
    const char* fen;
    uint16_t plies;
    const char* reply;
    uint16_t flags;
    int major, minor;
    uint32_t mask = 0;
    Tweak tweak = nullptr;
};
void ExpectFlagged(std::initializer_list<FlaggedCase> cases, const Rule& rule) {
    for (const auto& c : cases) {
        // The scores are passed on as zeros because ScoreWith does not compare them; the
        // expectations below come from the flagged case.
        const Scored s =
            ScoreWith({c.name, c.fen, c.plies, c.reply, 0, 0, c.mask, c.tweak}, rule, true, SearchFlags(c.flags));
        EXPECT_EQ(s.major, c.major) << c.name;
        EXPECT_EQ(s.minor, c.minor) << c.name;
    }
}
}  // namespace

TEST(ReplyScoring, RookReplies) {
    // On d4 the rook is attacked by the knight on b3 and the bishop on f2 and defended by the
    // knight on c6 alone, which costs 3. With the white king on h4 the rook also gives check, and
    // the check bonus is added: 3 more at 12 half-moves makes 6, 2 more at 10 makes 5. In the case
    // with Black exactly five ahead the count after the capture is 5 + 3 + 3 = 11 against 6, and
    // the exchange is no longer charged.
    ExpectFlagged(
        {
            {"attacked twice, defended once", "k2r4/8/2n5/8/8/1N6/5B2/7K b", 16, "Rd8-d4", 0, 3, 0},
            {"the same onto a square on the white king's rank: check bonuses", "k2r4/8/2n5/8/7K/1N6/5B2/8 b", 16,
             "Rd8-d4", 0, 6, 0},
            {"quick mode: the general rules instead", "k2r4/8/2n5/8/8/1N6/5B2/7K b", 6, "Rd8-d4", 0, 0, 0},
            {"as many defenders as attackers, a white pawn the cheapest", "k2r4/8/2n5/8/8/4P3/8/7K b", 16,
             "Rd8-d4", 0, 3, 0},
            {"a white bishop the cheapest, a quiet move", "k2r4/8/2n5/8/8/8/5B2/7K b", 16, "Rd8-d4", 0, 0, 2},
            {"flag 0x2: from distance 2 to 4 of the black king", "k7/2r5/8/8/8/8/8/7K b", 16, "Rc7-c4", 0x2, 1, 0},
            {"flag 0x2: from 5 to 4 changes nothing", "k4r2/8/8/8/8/8/8/7K b", 16, "Rf8-e8", 0x2, 0, 0},
            {"an undefended white knight on the new rank", "k7/8/8/5N2/8/8/1r6/7K b", 16, "Rb2-b5", 0, 0, -1},
            // A knight taken beside the white king, Black 3 ahead: the rook
            // is judged by the exchange unless Black could guard the square
            // once the king has taken there (Nb4-d3, where no white man but
            // the king takes the knight).
            {"beside the king, a black knight can come to guard", "k4r2/8/7B/2R5/1n6/7b/5N2/6K1 b", 16, "Rf8:f2", 0,
             0, 0},
            {"the knight's guard square is covered by the rook", "k4r2/8/7B/8/1n6/1R5b/5N2/6K1 b", 16, "Rf8:f2", 0, 3,
             0},
            {"the same knight too far", "k4r1n/8/7B/8/8/1R5b/5N2/6K1 b", 16, "Rf8:f2", 0, 3, 0},
            {"beside the king in short mode: no guard is looked for", "k4r2/8/7B/2R5/1n6/7b/5N2/6K1 b", 12,
             "Rf8:f2", 0, 3, 0},
            {"beside the king, a white bishop covers the square", "k4r2/8/8/2R5/1n6/7b/5N2/4B1K1 b", 16, "Rf8:f2",
             0, 3, 0},
            // The rook that discovers a check goes to the general rules.
            {"a discovered check", "k7/1b6/4n3/3r4/8/1N6/5B2/7K b", 16, "Rd5-d4", 0, 0, 0, 0,
             [](TReplyAnalysis&, TReplyScore& s) { s.m_bDiscoveredCheck = true; }},
            // Taking a white rook: Black five ahead takes the general rules;
            // below that with at most two black figures the exchange decides.
            {"a rook taken, Black exactly five ahead", "k2r4/6pp/2n4p/8/3R4/1N6/5B2/7K b", 16, "Rd8:d4", 0, 0, -1},
            {"a rook taken, Black three ahead", "k2r4/8/2n5/8/3R4/1N6/5B2/7K b", 16, "Rd8:d4", 0, 3, 0},
            {"a rook taken, Black on 15 and ahead", "kq1r4/8/8/4p3/3R4/1N4R1/5B2/7K b", 16, "Rd8:d4", 0, 2, 0},
            {"a rook taken, Black on 15 and level", "kq1r4/8/8/4p3/3R4/1N4R1/P1P2BPP/7K b", 16, "Rd8:d4", 0, 2,
             0},
            // Taking a knight.
            {"a knight taken that alone guarded an attacked bishop", "k2r4/8/2n3p1/5B2/3N4/1N6/5B2/7K b", 16,
             "Rd8:d4", 0, 0, -1},
            {"a knight taken that alone guarded an attacked pawn", "k2r4/8/2n3p1/5P2/3N4/1N6/5B2/7K b", 16,
             "Rd8:d4", 0, 3, 0},
            {"a knight taken, Black five ahead with two figures", "k2r4/6pp/2n4p/8/3N4/1N6/5B2/7K b", 16,
             "Rd8:d4", 0, 3, 0},
            {"the same with three black figures", "k2r2b1/6pp/2n4p/8/3N4/1N6/5B2/7K b", 16, "Rd8:d4", 0, 0, -1},
            // Check bonuses: 3 above 11 half-moves left, else 2.
            {"the check bonuses at 12 half-moves", "k2r4/8/2n5/8/7K/1N6/5B2/8 b", 12, "Rd8-d4", 0, 6, 0},
            {"the check bonuses at 10 half-moves", "k2r4/8/2n5/8/7K/1N6/5B2/8 b", 10, "Rd8-d4", 0, 5, 0},
            // The cheapest white taker a bishop or knight.
            {"a white knight the cheapest, a quiet move", "k2r4/8/2n5/8/8/5N2/8/7K b", 16, "Rd8-d4", 0, 0, 2},
            {"a capture beside the black king", "8/kP6/8/8/4B3/8/1r4P1/7K b", 16, "Rb2:b7", 0, 0, -1},
            {"a capture two steps from the black king", "3n4/1P1k4/8/8/4B3/8/1r4P1/7K b", 16, "Rb2:b7", 0, 0, 0},
            {"SH_DONTLETFIGUREUNBLOCK: the rook leaves a listed square", "k2r4/8/2n5/8/8/8/5B2/7K b", 16, "Rd8-d4",
             0, 1, 2, SH_DONTLETFIGUREUNBLOCK, DLFUSquare("d8")},
            {"SH_DONTLETFIGUREUNBLOCK: another square listed", "k2r4/8/2n5/8/8/8/5B2/7K b", 16, "Rd8-d4", 0, 0, 2,
             SH_DONTLETFIGUREUNBLOCK, DLFUSquare("d4")},
            // The general rules.
            {"flag 0x2: from distance 4 to 3", "k3r3/8/8/8/8/8/8/7K b", 16, "Re8-d8", 0x2, 0, 0},
            {"flag 0x2: from distance 3 to 2", "k2r4/8/8/8/8/8/8/7K b", 16, "Rd8-c8", 0x2, -1, 0},
            {"the rook leaves the white king's rank", "k7/8/8/8/8/8/8/1r2B2K b", 16, "Rb1-b5", 0, 0, 1},
            {"the rook comes onto the white king's file", "k7/8/8/1r6/8/7P/8/7K b", 16, "Rb5-h5", 0, 0, -1},
            {"with a black queen: the cover of the white king's zone lost", "kq6/8/8/8/8/8/6r1/7K b", 16,
             "Rg2-c4", 0, 0, 2},
        },
        ScorePieceReply);
}

TEST(ReplyScoring, QueenReplies) {
    // The kind of attacker matters: the pawn on e3 makes d4 cost 5 although the knight on c6
    // defends it, while an attack by king and queen alone leaves the defended queen to the
    // mobility rule. Flag 0x2 merges the cost of an undefended checking queen into the major
    // score, 9 and 0 in place of 5 and 6.
    ExpectFlagged(
        {
            {"a quiet move onto a square a white pawn attacks, defended once", "k2q4/8/2n5/8/8/4P3/8/7K b", 16,
             "Qd8-d4", 0, 5, 0},
            {"attacked only by king and queen, defended: on to the mobility", "k2q4/8/2n5/8/7Q/4K3/8/8 b", 16,
             "Qd8-d4", 0, 0, -2},
            {"an undefended checking queen", "k2q4/8/8/8/7K/4P3/8/8 b", 16, "Qd8-d4", 0, 5, 6},
            {"the same with flag 0x2", "k2q4/8/8/8/7K/4P3/8/8 b", 16, "Qd8-d4", 0x2, 9, 0},
            {"takes White's queen far ahead: nothing", "kr1q4/1r6/8/8/3Q4/4P3/8/7K b", 16, "Qd8:d4", 0, 0, 0},
            {"takes White's queen, not ahead, undefended", "k2q4/8/8/8/3Q4/4P3/8/7K b", 16, "Qd8:d4", 0, 4, 0},
        },
        ScorePieceReply);
}

TEST(ReplyScoring, QueenRepliesByMaterial) {
    // The first case repeats the undefended queen trade from the table above, where it costs 4;
    // under SH_FINDFORCEDMATE it costs only 1. The others vary what White keeps after the pawn on
    // c3 can take the queen: against a bare pawn Black may give her up for nothing, while two
    // rooks or two bishops make the loss count as 5.
    ExpectRule(
        {
            {"takes White's queen, not ahead, undefended, in a forced-mate search", "k2q4/8/8/8/3Q4/4P3/8/7K b", 16,
             "Qd8:d4", 1, 0, SH_FINDFORCEDMATE},
            // Qd8xd4 takes a knight; the e5 pawn guards d4, the c3 pawn attacks it.
            {"far ahead with four figures against none: the queen may go", "k2q1rr1/1b6/8/4p3/3N4/2P5/8/7K b", 16,
             "Qd8:d4", 0, 0},
            {"White keeps two rooks: the queen en prise", "k2q1rr1/1b6/8/4p3/3N4/2P5/8/4RR1K b", 16, "Qd8:d4", 5, 0},
            {"far enough ahead, but White keeps two bishops", "k2q1rr1/1b6/8/4p3/3N4/2P5/8/4BB1K b", 16, "Qd8:d4", 5,
             0},
        },
        ScorePieceReply);
}

TEST(ReplyScoring, LoneQueenAttacks) {
    // From f3 the knight attacks the king on e1 and the queen on g5. A pawn on g2 could take it,
    // which wipes out the score at 16 half-moves, but quick mode does not look at recaptures and
    // keeps -4 and -2. A slider must open a new line on the queen: the rook moving down the d-file
    // already faced her, so a quiet step gives 0 in quick mode, while taking the knight that stood
    // between gives -2.
    ExpectFlagged(
        {
            {"a knight fork with check, quick mode", "k7/8/8/6Q1/3n4/8/8/4K3 b", 6, "Nd4-f3", 0, -4, -2},
            {"the same outside quick mode: the queen cannot answer", "k7/8/8/6Q1/3n4/8/8/4K3 b", 16, "Nd4-f3", 0,
             -4, -2},
            {"a white pawn takes the knight: nothing outside quick mode", "k7/8/8/6Q1/3n4/8/6P1/4K3 b", 16,
             "Nd4-f3", 0, 0, 0},
            {"the same in quick mode: scored", "k7/8/8/6Q1/3n4/8/6P1/4K3 b", 6, "Nd4-f3", 0, -4, -2},
            {"flag 0x2: a new attack costs a major point", "k7/8/8/6Q1/3n4/8/6P1/4K3 b", 6, "Nd4-f3", 0x2, -5, 0},
            {"a pawn attack the queen can take back freely", "k7/8/8/4p3/8/3Q4/8/7K b", 16, "e5-e4", 0, 0, 0},
            {"a defended pawn attack", "k3r3/8/8/4p3/8/3Q4/8/7K b", 16, "e5-e4", 0, 0, -2},
            {"a rook along the queen's file, quick, quiet: no new attack", "k2r4/8/8/8/8/8/3Q4/7K b", 6, "Rd8-d6",
             0, 0, 0},
            {"the same capturing the piece between", "k2r4/8/3N4/8/8/8/3Q4/7K b", 6, "Rd8:d6", 0, 0, -2},
            {"the same with flag 0x2", "k2r4/8/3N4/8/8/8/3Q4/7K b", 6, "Rd8:d6", 0x2, 0, -4},
            {"outside quick mode the queen takes the rook for free", "k2r4/8/8/8/8/8/3Q4/7K b", 16, "Rd8-d6", 0, 0,
             0},
            {"the queen already attackable, a quiet move: nothing", "k2rn3/8/8/8/8/8/3Q4/7K b", 16, "Rd8-d6", 0,
             0, 0},
            {"a defended rook attacks the queen", "k3n3/8/1r6/8/8/8/3Q4/7K b", 16, "Rb6-d6", 0, 0, -2},
            {"two white queens: no lone queen", "k3n3/8/1r6/8/8/8/3Q4/6QK b", 16, "Rb6-d6", 0, 0, 0},
            {"a bishop along the queen's diagonal, quick, quiet: no new attack", "k7/8/5Q2/8/8/2b5/8/7K b", 6,
             "Bc3-d4", 0, 0, 0},
            {"a bishop onto the queen's diagonal from another one, quick", "k7/8/1b3Q2/8/8/8/8/7K b", 6, "Bb6-d4", 0,
             0, -2},
            {"the same bishop pinned to its king on the edge file", "k7/8/1b6/8/8/8/3Q4/R6K b", 6, "Bb6-a5", 0, 0, 0},
            {"the same bishop not pinned", "k7/8/1b6/8/8/8/3Q4/7K b", 6, "Bb6-a5", 0, 0, -2},
            {"a pinned queen cannot take the rook: scored", "7k/1r6/b7/8/8/8/1N2Q3/5K2 b", 16, "Rb7:b2", 0, 0,
             -1},
            {"a knight attack on a queen shut in by its own men", "k4r2/8/8/8/8/3n4/6PP/6KQ b", 16, "Nd3-f2", 0, -7,
             -2},
            {"the same while White keeps a rook", "k4r2/8/8/8/1R6/3n4/6PP/6KQ b", 16, "Nd3-f2", 0, 0, -2},
        },
        ScoreLoneQueenAttacks);
}

TEST(ReplyScoring, PawnRace) {
    // The rule hangs on search flag bit 0x8: the capture of White's only pawn gives -10 with it
    // and 0 without. For the guarded pawn on c7 the direction counts, as a rook on c8 already
    // stood in its way and gets 0, while one coming along the rank gets -5. The bishop on b4 newly
    // guards d6 in front of the pawn on d5, which is lost as a gain once the knight on d3 can take
    // it.
    ExpectFlagged(
        {
            {"White's only pawn taken", "k7/8/1n6/8/2P5/8/8/6RK b", 16, "Nb6:c4", 0x8, -10, 0},
            {"the bit clear: nothing", "k7/8/1n6/8/2P5/8/8/6RK b", 16, "Nb6:c4", 0, 0, 0},
            {"a guarded seventh-rank pawn taken from in front", "2r4k/2P5/N7/8/8/8/7P/7K b", 16, "Rc8:c7", 0x8, 0,
             0},
            {"the same taken from the side", "7k/r1P5/N7/8/8/8/7P/7K b", 16, "Ra7:c7", 0x8, -5, 0},
            {"a sixth-rank pawn taken while White has another", "k7/8/2P5/8/1n6/8/7P/7K b", 16, "Nb4:c6", 0x8, 0,
             0},
            {"a safe bishop newly guards the square in front", "k7/8/8/3P4/8/8/8/4b2K b", 16, "Be1-b4", 0x8, 0, -8},
            {"the same where White wins the bishop", "k7/8/8/3P4/8/3N4/8/4b2K b", 16, "Be1-b4", 0x8, 0, 0},
            {"a knight a step away from the square in front", "k7/8/2n5/3P4/8/8/8/7K b", 16, "Nc6-a5", 0x8, 0, 2},
        },
        ScorePawnRace);
}

TEST(ReplyScoring, SafeChecksAfterKingStep) {
    // The major score follows the safe checks left to White. With the king on b8 the rooks can
    // check on g8, h8, b2 and b1, and those four give 4. Without any check the reply earns -3, and
    // a pawn check on e4 that the king on d5 can answer by taking the pawn leaves -1.
    ExpectRule(
        {
            {"no white check at all", "4k3/8/8/8/8/8/P7/7K b", 16, "Ke8-d8", -3, 0, SH_FINDFORCEDMATE},
            {"only an unsafe pawn check", "8/8/3k4/8/8/4P3/8/7K b", 16, "Kd6-d5", -1, 0, SH_FINDFORCEDMATE},
            {"four safe rook checks", "k7/8/8/8/8/4K3/6R1/7R b", 16, "Ka8-b8", 4, 0, SH_FINDFORCEDMATE},
            {"White in check: its safe checks counted", "3r4/8/8/3k4/8/8/8/3K4 b", 16, "Kd5-c5", 0, 0,
             SH_FINDFORCEDMATE},
        },
        ScoreSafeChecksAfterKingStep);
}
