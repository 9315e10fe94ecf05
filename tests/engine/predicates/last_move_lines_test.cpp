// Pins the last black move made against the white king, the cover of a
// square by White's men other than the king, and the held line piece
// behind the square the last move left.
#include <gtest/gtest.h>

#include "engine/predicates/last_move_lines.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(LastMoveLines, PinAgainstTheWhiteKing) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        int a;
        int b;
    } cases[] = {
        {"a rook check next to the king", "7k/8/8/8/8/8/r7/4K3 b", "Ra2-e2", 0, 0},
        {"a bishop pins a knight next to the king", "5b1k/8/8/8/8/8/3N4/4K3 b", "Bf8-b4", 1, 1},
        {"a second man between", "5b1k/8/8/8/8/2P5/3N4/4K3 b", "Bf8-b4", 0, 0},
        {"a queen between rook and king on a file", "r6k/8/8/8/8/8/4Q3/4K3 b", "Ra8-e8", 0, 0},
        {"a rook between bishop and king is graded", "5b1k/8/8/8/8/8/3R4/4K3 b", "Bf8-b4", 1, 1},
        {"the pinned knight defended by a pawn", "2b4k/8/8/8/8/3N4/2P5/5K2 b", "Bc8-a6", 1, 1},
        // The pinned pawn could still push: the pin does not matter to it.
        {"a pawn pinned on its file, nothing to take", "7k/q7/8/8/8/4P3/8/4K3 b", "Qa7-e7", 0, 0},
        {"a pawn pinned on its file with a man to take", "7k/q7/8/8/3n4/4P3/8/4K3 b", "Qa7-e7", 1, 0},
        // Beside the king, uncovered, reached by two black men: only a white
        // man that could step onto its square keeps the grade at 1 (the king
        // cannot: the pinner sees the square).
        {"two black men reach the pinned knight, a pawn can push there", "3rb2k/8/8/8/8/3N4/3PK3/8 b", "Be8-b5", 1,
         1},
        {"the same without the pawn", "3rb2k/8/8/8/8/3N4/4K3/8 b", "Be8-b5", 2, 2},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* after = Play(t.board, c.move);
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*after, [&] { return int(TestLastMoveLineToWhiteKingA(*after)); }, c.name), c.a) << c.name;
        EXPECT_EQ(Unchanged(*after, [&] { return int(TestLastMoveLineToWhiteKingB(*after)); }, c.name), c.b) << c.name;
    }
}

TEST(LastMoveLines, CoverForTheBlackKingAgreesWithTheAttackPatterns) {
    ForEachOracleNode([&](TChessboard& b) {
        // The white king neither covers nor lets a line through.
        TChessboard blocked = b;
        blocked.m_aBoard[b.WhiteKingSquare()] = BLACK_PAWN;
        for (int s = 0; s < 64; ++s) {
            if (s == b.WhiteKingSquare()) continue;
            ASSERT_EQ(IsSquareCoveredForBlackKing(b, FileOf(s), RankOf(s)), BruteIsAttacked(blocked, true, s))
                << NodeText(b) << " square " << s;
        }
    });
}

TEST(LastMoveLines, HeldLinePieceBehindTheVacatedSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        const char* viewer;   // G
        const char* found;    // "" = 255
    } cases[] = {
        {"a rook beside its king behind the knight", "7K/8/8/8/8/8/6k1/Q1n2r2 b", "Nc1-e2", "a1", "f1"},
        {"a knight behind instead", "7K/8/8/8/8/8/6k1/Q1n2n2 b", "Nc1-e2", "a1", ""},
        {"a rook on a diagonal walk", "K7/8/5r2/8/3n4/8/8/7k b", "Nd4-e2", "b2", ""},
        {"a rook guarded by another black man", "7K/8/8/5r2/8/8/8/Q1n2r1k b", "Nc1-e2", "a1", "f1"},
        {"the king on the walked line: no pin asked", "7K/8/8/8/8/8/8/Q1n2rk1 b", "Nc1-e2", "a1", "f1"},
        {"a rook pinned along another line", "5r2/8/7k/8/Q1n2r2/4B3/8/K7 b", "Nc4-e5", "a4", ""},
        {"the same rook unpinned, guarded from f8", "5r2/8/7k/8/Q1n2r2/8/8/K7 b", "Nc4-e5", "a4", "f4"},
        {"the walk leaves the board", "7K/8/8/8/8/8/6k1/Q1n5 b", "Nc1-e2", "a1", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* after = Play(t.board, c.move);
        ASSERT_NE(after, nullptr) << c.name;
        const uint8_t got =
            Unchanged(*after, [&] { return TestLineFromLastMoveSource(*after, F(c.viewer), R(c.viewer)); }, c.name);
        EXPECT_EQ(got, *c.found ? Sq(c.found) : NO_SQUARE) << c.name;
    }
}

}  // namespace
