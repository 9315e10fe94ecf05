// Check tests of white moves before the move: the edge cases.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/support/test_boards.h"

namespace {

struct CheckCase {
    const char* name;
    const char* fen;
    const char* move;
    bool expected;
};

TEST(WhiteMoveGivesCheck, Table) {
    const CheckCase cases[] = {
        {"castling: the rook lands on the king's file", "5k2/8/8/8/8/8/8/4K2R w", "0-0", true},
        {"castling: the king on another file", "6k1/8/8/8/8/8/8/4K2R w", "0-0", false},
        {"castling: a man on the file", "5k2/5p2/8/8/8/8/8/4K2R w", "0-0", false},
        {"queen leaving the rook's file: no discovery test", "k7/8/8/8/Q7/8/8/R3K3 w", "Qa4-d4", false},
        {"rook leaving the queen's file: discovered", "k7/8/8/8/R7/8/8/Q3K3 w", "Ra4-d4", true},
        {"knight leaving a diagonal on a step whose signs match it", "7k/8/8/8/8/2N5/8/B3K3 w", "Nc3-d5", true},
        {"knight step gives direct check", "7k/8/8/8/8/8/8/4KN2 w", "Nf1-g3", false},
        {"knight jump onto a checking square", "7k/8/8/6N1/8/8/8/4K3 w", "Ng5-f7", true},
        {"pawn one rank below and one file beside", "4k3/8/3P4/8/8/8/8/4K3 w", "d6-d7", true},
        {"pawn moving along the bishop's line", "7k/8/8/8/3P4/8/1B6/4K3 w", "d4-d5", true},
        {"en passant clearing the rank for a rook", "8/8/8/k2pP2R/8/8/8/4K3 w - d6", "e5:d6", true},
        {"en passant clearing the rank for a queen", "8/8/8/k2pP2Q/8/8/8/4K3 w - d6", "e5:d6", true},
        {"en passant landing next to the king", "8/4k3/8/3pP3/8/8/8/K7 w - d6", "e5:d6", true},
        {"en passant opening the file for a rook", "4k3/8/8/3pP3/8/8/8/K3R3 w - d6", "e5:d6", true},
        {"en passant with no line to the king", "7k/8/8/3pP3/8/8/8/K7 w - d6", "e5:d6", false},
        {"knight promotion without check", "4k3/2P5/8/8/8/8/8/4K3 w", "c7-c8N", false},
        {"knight promotion checking from d8", "8/3P1k2/8/8/8/8/8/4K3 w", "d7-d8N", true},
        {"promotion to a queen on the king's rank", "5k2/1P6/8/8/8/8/8/4K3 w", "b7-b8Q", true},
        {"promotion to a knight next to the king: no check", "5k2/1P6/8/8/8/8/8/4K3 w", "b7-b8N", false},
    };
    for (const CheckCase& c : cases) {
        TestBoard t(c.fen);
        TMove m{};
        m.ParseFullDescription(c.move, true);
        const TChessboard before = t.board;
        EXPECT_EQ(t.board.DoesWhiteMoveGiveCheck(m), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
}

// The capture en passant leaves the capturing pawn's file: a rook behind it
// on the black king's file gives check, one on another file does not.
TEST(EnPassantUncoversCheck, CapturingPawnOnTheKingsFile) {
    TestBoard file("4k3/8/8/3pP3/8/8/8/K3R3 w - d6");
    EXPECT_TRUE(file.board.DoesWhiteEnPassantUncoverCheck(4, 4));
    TestBoard elsewhere("4k3/8/8/3pP3/8/8/8/K4R2 w - d6");
    EXPECT_FALSE(elsewhere.board.DoesWhiteEnPassantUncoverCheck(4, 4));
    TestBoard blocked("4k3/4n3/8/3pP3/8/8/8/K3R3 w - d6");
    EXPECT_FALSE(blocked.board.DoesWhiteEnPassantUncoverCheck(4, 4));
    // Asked on its own, the en-passant test sees the landing square first.
    TestBoard landing("8/4k3/8/3pP3/8/8/8/K7 w - d6");
    TMove m{};
    m.ParseFullDescription("e5:d6", true);
    EXPECT_TRUE(landing.board.DoesWhiteEnPassantGiveCheck(m));
}

TEST(WhiteQueenCheckFromSquare, PinnedQueenKeepsToItsLine) {
    // Queen c3 pinned on the c-file by the rook c8 against the king c1.
    // Taking the rook checks along the eighth rank: on the pin line.
    TestBoard onLine("2r4k/6p1/8/8/8/2Q5/8/2K5 w");
    EXPECT_TRUE(onLine.board.CanWhiteQueenCheckFromSquare(Sq("c3")));
    // With the eighth rank shut, only c3-h3 would check: off the pin line.
    TestBoard offLine("2r1n2k/6p1/8/8/8/2Q5/8/2K5 w");
    EXPECT_FALSE(offLine.board.CanWhiteQueenCheckFromSquare(Sq("c3")));
    TestBoard free("4n2k/6p1/8/8/8/2Q5/8/2K5 w");
    EXPECT_TRUE(free.board.CanWhiteQueenCheckFromSquare(Sq("c3")));
}

}  // namespace
