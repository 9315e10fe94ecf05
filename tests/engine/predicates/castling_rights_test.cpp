// Castling values and en-passant chances read off the line of play.
#include <gtest/gtest.h>

#include <vector>

#include "engine/support/test_boards.h"

namespace {

// Feeds each move to Play on the board the previous move returned and hands back the last board,
// or null as soon as Play returns null. With an empty list the result is the root itself, so the
// caller's TestBoard must outlive it.
TChessboard* PlayLine(TChessboard& root, const std::vector<const char*>& moves) {
    TChessboard* b = &root;
    for (const char* m : moves) {
        b = Play(*b, m);
        if (!b) return nullptr;
    }
    return b;
}

struct RightsCase {
    const char* name;
    const char* fen;
    std::vector<const char*> line;
    // Expected castling values: 1 for a king with only its h-file rook, 3 with both rooks, 0 once
    // no right is left.
    uint8_t white, black;
    bool plain;  // HasNoCastlingOrEnPassantRights
};

TEST(CastlingRights, Table) {
    // The FENs have no castling field, so a right at the root follows from king and rook standing
    // at home. The king walk e1-f1-e1 ends on the placement of the first row yet expects 0: the
    // moves played count, not only the final position.
    const RightsCase cases[] = {
        {"root with a right alive", "4k3/8/8/8/8/8/8/4K2R w", {}, 1, 0, false},
        {"root without rights", "4k3/8/8/8/8/8/8/4K1R1 w", {}, 0, 0, true},
        {"both sides, both rooks", "r3k2r/8/8/8/8/8/8/R3K2R w", {}, 3, 3, false},
        {"king went away and back", "4k3/8/8/8/8/8/8/4K2R w", {"Ke1-f1", "Ke8-d8", "Kf1-e1", "Kd8-e8"}, 0, 0, true},
        {"rook taken on a8 and replaced", "rr2k3/8/8/8/8/8/8/R3K3 w", {"Ra1:a8", "Rb8:a8"}, 0, 0, true},
        {"double step beside an enemy pawn", "4k3/8/8/8/3p4/8/4P3/4K3 w", {"e2-e4"}, 0, 0, false},
        {"double step with no pawn beside", "4k3/8/8/8/8/8/4P3/4K3 w", {"e2-e4"}, 0, 0, true},
    };
    for (const RightsCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* b = PlayLine(t.board, c.line);
        // Ends the test when a move of the line fails, since the board is dereferenced next.
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->GetWhiteCastlingValue(), c.white) << c.name;
        EXPECT_EQ(b->GetBlackCastlingValue(), c.black) << c.name;
        EXPECT_EQ(b->HasNoCastlingOrEnPassantRights(), c.plain) << c.name;
    }
}

// After d7-d5 beside the e5 pawn White could take en passant, unless the
// step uncovered a check from elsewhere (Bc8 on h3): then it is plain.
TEST(CastlingRights, EnPassantChanceGoneUnderACheckFromElsewhere) {
    TestBoard open("4k3/8/8/3pP3/8/7K/8/8 w - d6");
    EXPECT_FALSE(open.board.HasNoCastlingOrEnPassantRights());
    TestBoard checked("2b1k3/8/8/3pP3/8/7K/8/8 w - d6");
    // The line c8, d7, e6, f5, g4, h3 is open only because the pawn has left d7.
    ASSERT_EQ(checked.board.m_chWhiteChecker, Sq("c8"));
    EXPECT_TRUE(checked.board.HasNoCastlingOrEnPassantRights());
}

TEST(CastlingRights, OneColourPlayIsNeverPlain) {
    TestBoard t("4k3/8/8/8/8/8/8/4K1R1 w");
    // The same placement without this flag expects true in the table above, so the flag alone
    // turns the answer.
    t.board.m_byOneColorPlay = 1;
    EXPECT_FALSE(t.board.HasNoCastlingOrEnPassantRights());
}

TEST(CastlingRights, EnPassantCapturersAfterADoubleStep) {
    // Two slots are enough: only pawns directly left and right of the landing square can capture.
    uint8_t out[2];
    TMove step{};
    // The boards below still have the pawn on its start square, so the call must judge lines as
    // they will be after the step.
    step.ParseFullDescription("e2-e4", true);
    // The step uncovers the rook h2 on the king a2: no capture can follow.
    TestBoard check("4K3/8/8/8/3p4/8/k3P2R/8 w");
    EXPECT_EQ(check.board.ListEnPassantCapturersAfterDoubleStep(step, out), 0);
    // The same along a diagonal: Bf1 on the king b5.
    TestBoard diagonal("8/8/8/1k6/3p4/8/4P3/4KB2 w");
    EXPECT_EQ(diagonal.board.ListEnPassantCapturersAfterDoubleStep(step, out), 0);
    TestBoard plain("4K3/8/8/8/3p1p2/8/k3P3/8 w");
    ASSERT_EQ(plain.board.ListEnPassantCapturersAfterDoubleStep(step, out), 2);
    // The capturer on the lower file comes first.
    EXPECT_EQ(out[0], Sq("d4"));
    EXPECT_EQ(out[1], Sq("f4"));
    TMove blackStep{};
    blackStep.ParseFullDescription("d7-d5", false);
    TestBoard black("4k3/3p4/8/4P3/8/8/8/4K3 b");
    ASSERT_EQ(black.board.ListEnPassantCapturersAfterDoubleStep(blackStep, out), 1);
    EXPECT_EQ(out[0], Sq("e5"));
}

TEST(CastlingRights, SomeWhitePawnCapture) {
    TestBoard capture("4k3/8/8/3n4/4P3/8/8/4K3 w");
    EXPECT_TRUE(capture.board.CanSomeWhitePawnCapture());
    TestBoard none("4k3/8/8/4n3/4P3/8/8/4K3 w");
    EXPECT_FALSE(none.board.CanSomeWhitePawnCapture());
    // Black is to move here, so a true answer does not depend on White having the turn.
    TestBoard king("8/8/8/3k4/4P3/8/8/4K3 b");
    EXPECT_TRUE(king.board.CanSomeWhitePawnCapture());  // the king counts
    TestBoard ep("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    EXPECT_TRUE(ep.board.CanSomeWhitePawnCapture());
    TestBoard epRight("4k3/8/8/4Pp2/8/8/8/4K3 w - f6");
    EXPECT_TRUE(epRight.board.CanSomeWhitePawnCapture());
    // Same placement as the row before, but without the en-passant square f6 the pawn on f5 cannot
    // be taken.
    TestBoard notJustMoved("4k3/8/8/4Pp2/8/8/8/4K3 w");
    EXPECT_FALSE(notJustMoved.board.CanSomeWhitePawnCapture());
}

}  // namespace
