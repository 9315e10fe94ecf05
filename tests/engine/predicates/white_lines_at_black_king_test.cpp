// White rooks cutting the black king off and rooks or queens closing in on it.
#include <gtest/gtest.h>

#include "engine/predicates/white_lines_at_black_king.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Asks the questions about white lines near the black king over tables of FEN positions and
// compares each answer with the expected verdict: can one move empty a line, do rooks cut the king
// off, can a rook or queen come up beside it, which moves pin a black piece. A new board is built
// for each case, so no case depends on an earlier one. The rook count and the pin generator run
// inside Unchanged, and the generator's result is then compared with that of its tracked twin,
// which must list the same moves.
TEST(WhiteLinesAtBlackKing, LineClearedInOneMove) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    };
    // The line is given by its end squares, and the far end may be occupied: a8, e8 and h1 hold
    // kings in rows that expect true. What counts is whether the man between can leave the line. A
    // pawn leaves its own file only by a capture, but a push is enough on a rank or diagonal. On
    // a2-d5 the c4 pawn's capture on d5 stays on the line, so it needs a man on b5.
    const Case cases[] = {
        {"two men on the line", "k7/8/8/n7/8/N7/8/7K w", "a1", "a8", false},
        {"only the white king on it", "k7/8/8/8/K7/8/8/8 w", "a1", "a8", true},
        {"a pawn on the file with a capture", "4k3/8/8/3p4/4P3/8/8/K7 w", "e1", "e8", true},
        {"a pawn on the file, only a push", "4k3/8/8/8/4P3/8/8/K7 w", "e1", "e8", false},
        {"a pawn on the rank pushes off it", "4k3/8/8/8/4P3/8/8/K7 w", "a4", "h4", true},
        {"a blocked pawn on the rank", "4k3/8/8/4n3/4P3/8/8/K7 w", "a4", "h4", false},
        {"a pawn on a diagonal pushes off it", "4k3/8/8/8/8/2P5/8/K7 w", "a1", "h8", true},
        {"its only capture runs on along the diagonal", "4k3/8/8/2nn4/2P5/8/8/K7 w", "a2", "d5", false},
        {"a capture off the diagonal", "4k3/8/8/1nnn4/2P5/8/8/K7 w", "a2", "d5", true},
        {"a black knight defended by a rook", "3r3k/8/8/8/8/8/8/3n3K w", "a1", "h1", false},
        {"guarded only by the king, attacked by White", "3R4/8/8/8/8/8/4k3/3n3K w", "a1", "h1", true},
        {"guarded only by the king, not attacked", "8/8/8/8/8/8/4k3/3n3K w", "a1", "h1", false},
        {"a white knight pinned to its king", "3r3k/8/8/8/8/8/3N4/3K4 w", "a2", "h2", false},
        {"the same knight free", "7k/8/8/8/8/8/3N4/3K4 w", "a2", "h2", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanLineBeCleared(t.board, F(c.from), R(c.from), F(c.to), R(c.to)), c.expected) << c.name;
    }
}

TEST(WhiteLinesAtBlackKing, RooksCuttingOffAndApproaching) {
    struct CutCase {
        const char* name;
        const char* fen;
        uint8_t expected;
    };
    // With the king on e8 a rook on d1 cuts off the d-file. A bishop of either colour on d4 is
    // looked through, while a white pawn there gives 0. The rook must also survive: the knight on
    // e3 attacks d1.
    const CutCase cuts[] = {
        {"a rook on the neighbouring file", "4k3/8/8/8/8/8/8/K2R4 b", 1},
        {"a white pawn in the way", "4k3/8/8/8/3P4/8/8/K2R4 b", 0},
        {"a white bishop in the way is lifted", "4k3/8/8/8/3B4/8/8/K2R4 b", 1},
        {"a black bishop in the way is lifted", "4k3/8/8/8/3b4/8/8/K2R4 b", 1},
        {"a black knight attacks the rook", "4k3/8/8/8/8/4n3/8/K2R4 b", 0},
        {"next to the king, undefended", "4k3/3R4/8/8/8/8/8/K7 b", 0},
        {"next to the king, defended", "4k3/3R4/2K5/8/8/8/8/8 b", 1},
        {"on the king's file and the neighbouring one", "4k3/8/8/8/8/8/8/K2RR3 b", 2},
        {"along the neighbouring rank", "4k3/R7/8/8/8/8/8/K7 b", 1},
        {"two files off", "4k3/8/8/8/8/8/8/KR6 b", 0},
    };
    for (const CutCase& c : cuts) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CountWhiteRooksCuttingOffBlackKing(t.board); }, c.name), c.expected)
            << c.name;
    }

    struct ApproachCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    // For the king on a5 and the rook on b1 the test asks about b3 alone, so pawns on b2 and b4 do
    // not change the answer. The queen on g1 walks f2, e3, d4, c5 to b6, and a pawn on d4 stops
    // her.
    const ApproachCase approaches[] = {
        {"b3 empty; b2 and b4 not looked at", "8/8/8/k7/1p6/8/1p6/KR6 w", true},
        {"b3 taken", "8/8/8/k7/8/1p6/8/KR6 w", false},
        {"two files off", "8/8/8/k7/8/8/8/K1R5 w", false},
        {"along the rank", "8/8/8/k7/8/8/8/K7 w", false},
        {"a rook on a neighbouring rank", "8/8/8/k7/7R/8/8/K7 w", true},
        {"a queen two steps off", "8/8/8/k7/8/2Q5/8/K7 w", true},
        {"a queen's free diagonal walk to beside the king", "7K/8/8/k7/8/8/8/6Q1 w", true},
        {"the same walk blocked", "7K/8/8/k7/3p4/8/8/6Q1 w", false},
        {"a queen too far off the diagonal", "7K/8/8/k7/8/8/8/7Q w", false},
    };
    for (const ApproachCase& c : approaches) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanWhiteMajorPieceApproachBlackKing(t.board), c.expected) << c.name;
    }
}

TEST(WhiteLinesAtBlackKing, SafeRookOrQueenCuttingOff) {
    // Two things are needed: a free walk up to the king's rank and a piece Black cannot take. The
    // knight on f2 attacks d1 and spoils the second while the d-file stays open.
    const NamedCase cases[] = {
        {"next to the king on its rank, defended", "3Rk3/2K5/8/8/8/8/8/8 b", true},
        {"the same rook undefended", "3Rk3/8/8/8/8/8/8/K7 b", false},
        {"the same rook defended but taken by a knight", "3Rk3/2K2n2/8/8/8/8/8/8 b", false},
        {"a free walk on the neighbouring file", "8/8/8/4k3/8/8/8/K2R4 b", true},
        {"the walk blocked", "8/8/8/4k3/8/3P4/8/K2R4 b", false},
        {"the walk free but a knight takes the rook", "8/8/8/4k3/8/8/5n2/K2R4 b", false},
        {"the king on the edge: the walk ends on its rank", "4k3/8/8/8/8/8/8/K2R4 b", true},
        {"a queen on the neighbouring rank", "8/8/8/4k3/Q7/8/8/K7 b", true},
        {"two files off", "8/8/8/4k3/8/8/8/K1R5 b", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasSafeWhiteRookOrQueenCuttingOffBlackKing(b); });
}

TEST(WhiteLinesAtBlackKing, MovesPinningABlackPiece) {
    struct Case {
        const char* name;
        const char* fen;
        const char* piece;
        const char* moves;
    };
    // A man that can still move along the line is not pinned: the e7 pawn may push until e6 is
    // blocked, and then Ra6 takes the blocker and pins it. From c6 each of the knight's eight
    // jumps opens the bishop's line a4-d7-e8, so all eight are listed.
    const Case cases[] = {
        {"a bishop reaches the diagonal behind a knight", "4k3/8/2n5/8/8/8/8/4KB2 w", "c6", "f1-b5"},
        {"a rook on the king's file is not pinned along it", "4k3/4r3/8/8/8/8/8/R5K1 w", "e7", ""},
        {"a pawn on the king's file, free to move", "4k3/4p3/8/R7/8/8/8/6K1 w", "e7", ""},
        {"the same pawn blocked: the rook takes the blocker", "4k3/4p3/R3n3/8/8/8/8/6K1 w", "e7", "a6-e6"},
        {"a promotion on the last rank behind the knight", "8/7P/5n2/4k3/8/8/8/B5K1 w", "f6", "h7-h8B h7-h8Q"},
        {"a white knight unmasks the bishop behind it", "4k3/3n4/2N5/8/B7/8/8/6K1 w", "d7",
         "c6-a5 c6-a7 c6-b4 c6-b8 c6-d4 c6-d8 c6-e5 c6-e7"},
        {"the king's line to the piece is blocked", "4k3/3p4/2n5/8/8/8/8/4KB2 w", "c6", ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove moves[64];
        const uint8_t n = Unchanged(t.board, [&] {
            return GenerateWhiteMovesPinningBlackPiece(t.board, moves, F(c.piece), R(c.piece));
        });
        EXPECT_EQ(MovesAsText(moves, n), c.moves) << c.name;
        // The tracked twin is called only on a board that keeps its piece squares; otherwise the
        // test stops here.
        ASSERT_TRUE(t.board.m_bPieceSquaresTracked) << c.name;
        const uint8_t tracked = GenerateWhiteMovesPinningBlackPieceTracked(t.board, moves, F(c.piece), R(c.piece));
        EXPECT_EQ(MovesAsText(moves, tracked), c.moves) << c.name << " (tracked)";
    }
}

}  // namespace
