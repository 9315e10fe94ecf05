// Promotion tests of the search and of the analysis.
#include <gtest/gtest.h>

#include "engine/predicates/promotion_tests.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(PromotionTests, WhitePromotionMoves) {
    // In the two rows with the black king on b7, a8 lies next to the king, so the rook on a1
    // decides: once the pawn has left a7, the file behind it is open up to a8. In the check row
    // Rb8 attacks b1 down the file, and a7xb8 removes it while promoting.
    const NamedCase cases[] = {
        {"a8 covered along the eighth rank", "7r/P7/8/8/8/8/8/k3K3 w", false},
        {"a free push", "8/P7/8/8/8/8/8/k3K3 w", true},
        {"next to the black king, uncovered", "8/Pk6/8/8/8/8/8/4K3 w", false},
        {"next to the black king, covered by a rook", "8/Pk6/8/8/8/8/8/R3K3 w", true},
        {"in check: only the capture of the checker", "1r6/P7/8/8/8/8/8/1K5k w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasWhitePromotionMove(b); });
}

TEST(PromotionTests, LoneGuardOfAPromotionSquare) {
    // Callers have three kinds of answer to tell apart: 0 when nothing guards the promotion
    // square, the guard's own square when a single undefended piece does, and NO_SQUARE otherwise.
    // Nf7 is what defends h8 in the third board.
    TestBoard open("7k/P7/8/8/8/8/8/4K3 w");
    EXPECT_EQ(FindLoneGuardOfPromotionSquare(open.board), 0) << "an unguarded square: 0 at once";
    TestBoard rook("7r/P7/8/8/8/8/8/k3K3 w");
    EXPECT_EQ(FindLoneGuardOfPromotionSquare(rook.board), Sq("h8"));
    TestBoard defended("7r/P4n2/8/8/8/8/8/k3K3 w");
    EXPECT_EQ(FindLoneGuardOfPromotionSquare(defended.board), NO_SQUARE) << "the guard has a defender";
    TestBoard twice("r6r/1P6/8/8/8/8/8/k3K3 w");
    EXPECT_EQ(FindLoneGuardOfPromotionSquare(twice.board), NO_SQUARE) << "two guards";
}

TEST(PromotionTests, BlackPiecesAgainstSeventhRankPawns) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
        bool guards;  // a move of the piece covers the free promotion square
    };
    // The two answers are independent. Behind the knight on f7 the rook cannot reach b7, yet h7-h8
    // covers b8. The bishop on e4 takes b7 but runs on light squares, so it can never cover the
    // dark square b8. The knight on c5 covers b8 from a6 or d7.
    const Case cases[] = {
        {"a rook on the rank", "8/1P5r/8/8/8/8/8/k3K3 b", "h7", true, true},
        {"a rook behind a man", "8/1P3n1r/8/8/8/8/8/k3K3 b", "h7", false, true},
        {"a bishop on the diagonal", "8/1P6/8/8/4b3/8/8/k3K3 b", "e4", true, false},
        {"a knight a jump away", "8/1P6/8/2n5/8/8/8/k3K3 b", "c5", true, true},
        {"a knight frozen by a pin", "8/1P2B3/8/2n5/8/k7/8/4K3 b", "c5", false, false},
        {"the king next to an unguarded pawn", "8/kP6/8/8/8/8/8/4K3 b", "a7", true, false},
        {"the king next to a guarded pawn", "8/kP6/8/8/8/8/8/1R2K3 b", "a7", false, false},
        {"a pawn never", "8/1P6/p7/8/8/8/8/k3K3 b", "a6", false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPieceCaptureSeventhRankPawn(t.board, Sq(c.square)); }), c.expected)
            << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPieceGuardFreePromotionSquare(t.board, Sq(c.square)); }),
                  c.guards)
            << c.name << ": a move covering the promotion square";
    }
}

TEST(PromotionTests, MovesKeepingPromotionSquaresGuarded) {
    TestBoard t("4k3/8/8/8/8/4K3/1p6/7R w");
    // Sq(move) reads the two characters before the dash and Sq(move + 3) the two after it, so
    // these strings must keep the form "h1-h5", without a piece letter.
    auto keeps = [&](const char* move) {
        return Unchanged(t.board, [&] { return DoesWhiteMoveKeepPromotionSquaresGuarded(t.board, Sq(move), Sq(move + 3)); });
    };
    EXPECT_FALSE(keeps("h1-h5")) << "the rook was b1's only guard";
    EXPECT_TRUE(keeps("h1-c1"));
    EXPECT_TRUE(keeps("h1-h8")) << "it leaves b1 but gives check";
    EXPECT_TRUE(keeps("e3-e4")) << "another man moves";
}

TEST(PromotionTests, CaptureAndForcedPromotion) {
    TestBoard capture("3r4/2P2N2/8/7k/8/8/8/4K3 w");
    EXPECT_TRUE(Unchanged(capture.board, [&] { return CanWhiteCaptureAndPromote(capture.board, Sq("d8")); }));
    // The same board has just answered true, so the refusal that follows can come only from the
    // shortened search.
    capture.board.m_shPliesLeft = 2;
    EXPECT_FALSE(CanWhiteCaptureAndPromote(capture.board, Sq("d8"))) << "two half-moves left: nothing tried";
    TestBoard retaken("3rrr2/2P2N2/8/8/8/8/8/k6K w");
    EXPECT_FALSE(CanWhiteCaptureAndPromote(retaken.board, Sq("d8"))) << "Re8 retakes, covering c8, and f8 defends d8";

    // In the last row b6-b7 attacks the king on c8, and the king answers by taking the unprotected
    // pawn, so no second step to b8 follows.
    const NamedCase force[] = {
        {"a promotion now", "8/1P6/8/8/8/8/8/k3K3 w", true},
        {"b6-b7 and b8 after every reply", "8/8/1P6/8/8/8/8/k3K3 w", true},
        {"b6-b7 checks and the king takes", "2k5/8/1P6/8/8/8/8/4K3 w", false},
    };
    ExpectTable(force, [](TChessboard& b, const NamedCase&) { return CanWhiteForcePromotion(b); });
}

TEST(PromotionTests, AnalysisRules) {
    // The bishop on b2 covers h8 along the whole long diagonal, while its king on f8 is two files
    // away and plays no part in that row.
    const NamedCase uncontested[] = {
        {"b8 occupied, nothing to take", "1r5k/1P6/8/8/8/8/8/4K3 w", false},
        {"the king next to h8", "8/6kP/8/8/8/8/8/4K3 w", false},
        {"the king two steps away", "8/7P/5k2/8/8/8/8/4K3 w", true},
        {"a black piece covers h8", "5k2/7P/8/8/8/8/1b6/4K3 w", false},
    };
    ExpectTable(uncontested, [](TChessboard& b, const NamedCase&) { return HasWhitePawnUncontestedPromotion(b); });
    // This rule is stricter about the king than the one above, which accepts a king two steps from
    // the promotion square. Here g6, two steps from e8, already refuses the pawn, and g5, three
    // steps away, lets it through.
    TestBoard sixth("8/4P3/6k1/8/8/8/8/4K3 w");
    EXPECT_FALSE(CanWhitePawnOnSeventhRankPromote(sixth.board, Sq("e7")));
    TestBoard fifth("8/4P3/8/6k1/8/8/8/4K3 w");
    EXPECT_TRUE(CanWhitePawnOnSeventhRankPromote(fifth.board, Sq("e7")));
    EXPECT_TRUE(HasPromotableWhitePawnOnSeventhRank(fifth.board));
    TestBoard guarded("r7/4P3/8/6k1/8/8/8/4K3 w");
    EXPECT_FALSE(CanWhitePawnOnSeventhRankPromote(guarded.board, Sq("e7")));

    // The black pawn must already stand on the second rank: on b3 it is not reported. On b2 it is
    // reported with the white king on h1, but not with the king on c1, next to b1.
    TestBoard third("4k3/8/8/8/8/1p6/8/7K w");
    EXPECT_EQ(FindPromotableBlackPawnOnSecondRank(third.board), NO_SQUARE);
    TestBoard second("4k3/8/8/8/8/8/1p6/7K w");
    EXPECT_EQ(FindPromotableBlackPawnOnSecondRank(second.board), Sq("b2"));
    TestBoard near("4k3/8/8/8/8/8/1p6/2K5 w");
    EXPECT_EQ(FindPromotableBlackPawnOnSecondRank(near.board), NO_SQUARE);
    TestBoard figure("4k3/8/8/8/8/8/1p6/1R5K w");
    EXPECT_EQ(FindPromotableBlackPawnOnSecondRank(figure.board), NO_SQUARE) << "a rook covers b1";
}

TEST(PromotionTests, SeventhRankRule) {
    // In the first row a7xb8 is retaken by Nd7 and c7 takes again, so one black taker is
    // outnumbered; adding Nc6 gives Black a second taker and turns the answer. With the king on a7
    // and the rook on h7, a push from b7 would open the seventh rank.
    const NamedCase cases[] = {
        {"guarded once, a second pawn retakes, one black taker", "1r6/P1Pn4/8/8/8/8/8/k3K3 w", true},
        {"two black takers", "1r6/P1Pn4/2n5/8/8/8/8/k3K3 w", false},
        {"a safe push", "8/P7/8/8/8/8/8/k3K3 w", true},
        {"pinned on the rank", "8/KP5r/8/8/8/8/8/4k3 w", false},
        {"in check from b8: the capture of the checker", "1b5k/P7/8/8/8/8/7K/8 w", true},
        {"the same checker guarded by a rook", "rb5k/P7/8/8/8/8/7K/8 w", false},
        {"in check from elsewhere: no promotion", "7k/P7/8/8/8/2b5/8/K7 w", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return FindSafeSeventhRankPromotion(b); });
    // A position without black replies needs its own decision: mate counts as success and
    // stalemate as failure, so an empty reply list alone must not settle the answer.
    const NamedCase replies[] = {
        {"mated", "k7/1Q6/1K6/8/8/8/8/8 b", true},
        {"stalemated", "k7/8/1QK5/8/8/8/8/8 b", false},
        {"every king move leaves b8", "8/1P6/8/8/8/8/8/k3K3 b", true},
        {"the rook stops it", "8/1P6/8/8/8/8/8/k3K2r b", false},
    };
    ExpectTable(replies, [](TChessboard& b, const NamedCase&) { return DoAllBlackRepliesAllowWhitePromotion(b); });
}

// The same rule for one pawn: the promotion scans of the white-move
// analysis take the first pawn that passes it.
TEST(PromotionTests, SeventhRankRuleForOnePawn) {
    // Each row asks about the pawn named in it, not the whole board. With a knight on a8 the
    // a-pawn fails while the c-pawn of the same position passes. A square without a pawn, such as
    // b7 in the last row, gives false.
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"a free push", "7k/P7/8/8/8/8/8/K7 w", "a7", true},
        {"blocked, nothing to take", "n6k/P7/8/8/8/8/8/K7 w", "a7", false},
        {"blocked, the other pawn is free", "n6k/P1P5/8/8/8/8/8/K7 w", "c7", true},
        {"blocked, a capture promotion instead", "1nn4k/P1P5/8/8/8/8/8/K7 w", "c7", true},
        {"blocked, the capture square guarded", "1nn4k/2P5/2n5/8/8/8/8/K7 w", "c7", false},
        {"in check, taking the checker", "1r5k/P7/8/8/8/8/8/1K6 w", "a7", true},
        {"in check, the checker guarded", "1r5k/P2n4/8/8/8/8/8/1K6 w", "a7", false},
        {"in check from another rank, the safe push does not count", "7k/P7/8/8/8/8/8/K6r w", "a7", false},
        {"a guarded capture square, a second pawn retakes", "1r6/P1Pn4/8/8/8/8/8/k3K3 w", "a7", true},
        {"pinned on the rank", "8/KP5r/8/8/8/8/8/4k3 w", "b7", false},
        {"no pawn there", "7k/P7/8/8/8/8/8/K7 w", "b7", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanPawnPromoteSafelyFromSeventhRank(t.board, Sq(c.pawn)); }, c.name),
                  c.expected)
            << c.name;
    }
    // Captures only: the free push no longer counts, the capture does.
    TestBoard push("7k/P7/8/8/8/8/8/K7 w");
    // The third argument set to true limits the test to captures.
    EXPECT_FALSE(CanPawnPromoteSafelyFromSeventhRank(push.board, Sq("a7"), true));
    TestBoard capture("1n5k/P7/8/8/8/8/8/K7 w");
    EXPECT_TRUE(CanPawnPromoteSafelyFromSeventhRank(capture.board, Sq("a7"), true));
}

TEST(PromotionTests, ThreatWithPieceLiftedAndKingBesidePath) {
    TestBoard t("4k3/1P6/8/8/8/8/8/r3K3 w");
    const int8_t check = t.board.m_chWhiteChecker;
    // With the checking rook lifted, b7-b8 promotes where Black cannot take.
    EXPECT_TRUE(Unchanged(t.board, [&] { return HasWhitePromotionThreatWithPieceLifted(t.board, Sq("a1")); }));
    // The lifted rook is itself the recorded checker of the white king, so the routine has to
    // leave this field as it found it, although its answer is worked out without the rook.
    EXPECT_EQ(t.board.m_chWhiteChecker, check);
    const SquareCase lifted[] = {
        // The knight on a2 shields the king from the rook on a7: without it
        // White is in check and c7-c8 answers nothing.
        {"the lift uncovers a check on the white king", "8/r1P5/7k/8/8/8/N7/K7 w", "a2", false},
        {"an empty square off the king's lines changes nothing", "8/r1P5/7k/8/8/8/N7/K7 w", "e4", true},
        // The checking knight on b3 is gone: out of check, c7xd8 promotes
        // (in check only a capture of the checker would count).
        {"the checking knight lifted", "3n4/2P5/b6k/8/8/1n6/8/K7 w", "b3", true},
        // Without the knight on a7 the rook on a1 attacks the black king.
        {"the lift uncovers White's attack on the black king", "k7/n1P5/8/8/8/8/8/R3K3 w", "a7", false},
    };
    for (const SquareCase& c : lifted) {
        TestBoard b(c.fen);
        EXPECT_EQ(Unchanged(b.board, [&] { return HasWhitePromotionThreatWithPieceLifted(b.board, Sq(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
    // The arguments are a file and a rank counted from 0. The king on c7 is file 2, rank 6: it is
    // beside the path for file 3 and rank 5, one file over and one rank ahead, but not for rank 4.
    // On c8, rank 7, the matching argument is rank 6.
    TestBoard king("8/2K5/8/8/8/8/8/k7 w");
    EXPECT_TRUE(IsWhiteKingBesidePawnPath(king.board, 3, 5));
    EXPECT_FALSE(IsWhiteKingBesidePawnPath(king.board, 3, 4));
    EXPECT_FALSE(IsWhiteKingBesidePawnPath(king.board, 2, 5)) << "same file";
    TestBoard high("2K5/8/8/8/8/8/8/k7 w");
    EXPECT_FALSE(IsWhiteKingBesidePawnPath(high.board, 3, 5));
    EXPECT_TRUE(IsWhiteKingBesidePawnPath(high.board, 3, 6));
}

}  // namespace
