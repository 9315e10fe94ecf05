// Short exhaustive mate tests, which call the mate search's mate-in-one: the
// edge cases, and every black reply mated in one against a brute force on
// the rules core.
#include <gtest/gtest.h>

#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_tests.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// White to move: some legal move leaves Black without a legal move, in check.
bool BruteMateInOne(TChessboard& b) {
    for (const TMove& m : LegalMoves(b)) {
        TChessboard* child = PrepareChild(b);
        TMove made = m;
        if (MakeWhiteMove(*child, made) == MOVE_REFUSED) continue;
        if (child->m_chBlackChecker >= 0 && LegalMoves(*child).empty()) return true;
    }
    return false;
}

bool BruteAllRepliesMated(TChessboard& b) {
    const std::vector<TMove> replies = LegalMoves(b);
    if (replies.empty()) return b.m_chBlackChecker >= 0;
    for (const TMove& m : replies) {
        TChessboard* child = PrepareChild(b);
        TMove made = m;
        if (MakeBlackMove(*child, made, true) == MOVE_REFUSED) return false;
        if (!BruteMateInOne(*child)) return false;
    }
    return true;
}

TEST(ShortMateTests, AllRepliesMatedInOneMatchesABruteForce) {
    int agreed = 0;
    for (const std::string& fen : RandomLegalFens(150, 777u, 6)) {
        TestBoard t(fen);
        if (t.board.IsWhiteToMove()) continue;
        SCOPED_TRACE(fen);
        ASSERT_EQ(AreAllBlackRepliesMatedInOne(t.board), BruteAllRepliesMated(t.board));
        ++agreed;
    }
    EXPECT_GT(agreed, 30);
}

struct MateCase {
    const char* name;
    const char* fen;
    bool expected;
};

TEST(ShortMateTests, RepliesMatedTable) {
    const MateCase cases[] = {
        {"checkmated: true", "k7/1Q6/1K6/8/8/8/8/8 b", true},
        {"stalemated: false", "k7/8/1QK5/8/8/8/8/8 b", false},
        {"the only reply is met by a mate", "k7/8/1K6/8/8/8/8/7R b", true},
        {"a reply escapes", "8/8/8/3k4/8/8/8/K6R b", false},
    };
    for (const MateCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(AreAllBlackRepliesMatedInOne(t.board), c.expected) << c.name;
        EXPECT_EQ(AreAllBlackRepliesMatedInOneCopy(t.board), c.expected) << c.name;

    }
}

TEST(ShortMateTests, MateInTwoByCaptureOnSquare) {
    // Rh1:h7 leaves Ka8 only Kb8, and Rh8 mates.
    TestBoard t("k7/7n/1K6/8/8/8/8/7R w");
    EXPECT_TRUE(HasWhiteMateInTwoByCaptureOnSquare(t.board, Sq("h7")));
    // No white piece reaches d4.
    EXPECT_FALSE(HasWhiteMateInTwoByCaptureOnSquare(t.board, Sq("d4")));
    // Qb1:b6, the only capture there, stalemates.
    TestBoard stalemate("k7/8/1n6/8/8/8/8/1Q5K w");
    EXPECT_FALSE(HasWhiteMateInTwoByCaptureOnSquare(stalemate.board, Sq("b6")));
}

TEST(ShortMateTests, MateByEnPassantCaptureOfACheckingPawn) {
    // ...d7-d5+ checks Ke4; Kxd5 is refused (Bg8 guards d5), but e5xd6 e.p.
    // takes the checker and uncovers Bb2 onto the cornered king: mate.
    TestBoard t("6bk/3p3p/8/4P3/4K3/8/1B6/8 b");
    TChessboard* after = Play(t.board, "d7-d5");
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->m_chWhiteChecker, Sq("d5"));
    EXPECT_TRUE(HasWhiteMateInTwoByCaptureOnSquare(*after, Sq("d5")));
}

TEST(ShortMateTests, EdgeProbeReplyTestOnMateAndStalemate) {
    TestBoard mate("k7/1Q6/1K6/8/8/8/8/8 b");
    EXPECT_TRUE(AreAllBlackRepliesHeldOnEdge(mate.board, 1, false));
    TestBoard stalemate("k7/8/1QK5/8/8/8/8/8 b");
    EXPECT_FALSE(AreAllBlackRepliesHeldOnEdge(stalemate.board, 1, false));
}

TEST(ShortMateTests, EdgeProbe) {
    // White to move, the black king on the edge, flag false: true at once.
    TestBoard edge("7k/8/8/8/8/8/8/K7 w");
    EXPECT_TRUE(CanWhiteHoldBlackKingOnEdge(edge.board, 2, false));
    // With the flag, the kings must stand two apart.
    EXPECT_FALSE(CanWhiteHoldBlackKingOnEdge(edge.board, 2, true));
    TestBoard apart("7k/8/5K2/8/8/8/8/8 w");
    EXPECT_TRUE(CanWhiteHoldBlackKingOnEdge(apart.board, 2, true));

    // Black to move: only king steps to inner squares are tried.
    const MateCase black[] = {
        {"no step to an inner square is legal: true", "k7/8/8/8/8/8/8/1R4K1 b", true},
        {"a black check White cannot take: false", "k7/8/8/8/8/8/q7/1R4K1 b", false},
        {"Kb7 and White cannot drive the king back", "k7/8/8/8/8/8/8/6K1 b", false},
    };
    for (const MateCase& c : black) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanWhiteHoldBlackKingOnEdge(t.board, 2, false), c.expected) << c.name;
    }
    // The pawns cover g4, g5 and g6; Kh4 and Kh6 stay on the h-file and are
    // not tried (after them White would have no check at all).
    TestBoard hFile("8/8/8/5P1k/5P2/5P2/8/K7 b");
    EXPECT_TRUE(CanWhiteHoldBlackKingOnEdge(hFile.board, 2, true));
    // Steps along the edge are not tried either (with the flag they would fail).
    TestBoard edgeSteps("k7/8/8/8/8/8/8/1R4K1 b");
    EXPECT_TRUE(CanWhiteHoldBlackKingOnEdge(edgeSteps.board, 2, true));
}

// With one half-move of depth a reply leaving the edge is held by a mate in
// one or a pawn threat, else only with a white queen against black figures
// that cannot move or whose squares White can take.
TEST(ShortMateTests, EdgeProbeRepliesAtTheLastDepth) {
    const MateCase cases[] = {
        {"the king leaves the edge, White has no queen", "R2k4/8/8/8/8/8/8/4K3 b", false},
        {"the same with a white queen and no black figure", "Q2k4/8/8/8/8/8/8/4K3 b", true},
        {"a free black rook on a square White cannot take", "Q2k4/8/8/8/8/8/7r/4K3 b", false},
    };
    for (const MateCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(AreAllBlackRepliesHeldOnEdge(t.board, 1, false), c.expected) << c.name;
    }
}


// White to move with the black king off the edge: a capture of a figure with
// a white queen on the board holds when the queen then stands safe, check or
// no check.
TEST(ShortMateTests, EdgeProbeQueenWinsAFigure) {
    const MateCase cases[] = {
        // In check from Rh1, White's only captures are by the queen or none.
        {"Qe4xh1 and no black piece reaches h1", "8/8/3k4/8/4Q3/8/8/K6r w", true},
        {"Qe4xh1 but Bc6 sees h1 once the queen has left e4", "8/8/2bk4/8/4Q3/8/8/K6r w", false},
        {"Rh4xh1: without a white queen the capture proves nothing", "8/8/3k4/8/7R/8/8/K6r w", false},
        // Qg7xb2 answers the pawn's check, but a pawn is no figure.
        {"a pawn taken proves nothing", "8/6Q1/3k4/8/8/8/1p6/K7 w", false},
        // Qa2xe6 stands next to the black king with nothing guarding it.
        {"the queen left next to the black king unguarded", "8/8/3kr3/8/8/8/Q7/4K3 w", false},
    };
    for (const MateCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanWhiteHoldBlackKingOnEdge(t.board, 0, false), c.expected) << c.name;
    }
}

// Replies at the last depth: the king back on the edge (with the flag, only
// two squares from the white king), a promotion threat, or a queen against
// black figures that cannot move.
TEST(ShortMateTests, EdgeProbeHeldReplies) {
    struct Case {
        const char* name;
        const char* fen;
        bool flag;
        bool expected;
    } const cases[] = {
        {"Kb8 back on the edge two squares from Kb6", "k7/8/1K6/8/8/8/8/8 b", true, true},
        {"Kd7 answered by h7-h8 threatening to promote", "3k4/7P/8/8/8/8/8/4K3 b", false, true},
        {"a knight walled in by its pawns, Qh2 cannot reach a8", "n2k4/2p5/1p6/8/8/8/7Q/4K3 b", false, true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(AreAllBlackRepliesHeldOnEdge(t.board, 1, c.flag), c.expected) << c.name;
    }
}

}  // namespace
