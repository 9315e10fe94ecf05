// Moves that guard a square: the edge cases of each colour (the oracle
// comparison is in guard_moves_oracle_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/guard_moves.h"
#include "engine/support/predicate_test_util.h"

namespace {

// The expected text is sorted, so the order of generation is not tested here, but repeats are: a
// move written twice must appear twice. An empty text means that no move may be listed.
struct GuardCase {
    const char* name;
    const char* fen;
    const char* line;  // moves played first, or null
    const char* square;
    const char* expected;  // sorted move texts
};

TEST(GuardMoves, WhiteEdgeCases) {
    // A move is listed once for each reason it guards. The knight on e3 uncovers the rook on e1
    // with every jump, and from d5 and f5 it also attacks e7 itself, so those two appear twice:
    // seven different jumps give nine entries. The bishop on e3 stands on the other square colour
    // from e6, can never guard it itself, and so gives each of its eleven moves once. The castling
    // rows have no castling field in their position; the right is lost there by playing the rook
    // to h2 and back.
    const GuardCase cases[] = {
        {"in check only legal moves: none of them reaches a8", "4k3/4r3/8/8/8/8/8/R3K3 w", nullptr, "a8", ""},
        {"in check only legal moves: the king steps that touch c1", "4k3/4r3/8/8/8/8/8/R3K3 w", nullptr, "c1",
         "e1-d1 e1-d2"},
        {"rook on the target's file, file open: it already guards", "4k3/8/8/8/8/8/8/R3K3 w", nullptr, "a6", ""},
        {"rook on the target's file, one black man between: its capture", "4k3/8/8/8/n7/8/8/R3K3 w", nullptr, "a6",
         "a1-a4"},
        {"rook on the target's file behind a white pawn: the pawn's file moves do not count",
         "4k3/8/8/8/8/8/P7/R3K3 w", nullptr, "a6", ""},
        {"bishop on the target's diagonal: towards and past it, not away", "4k3/8/8/8/8/8/1B6/4K3 w", nullptr, "f6",
         "b2-c3 b2-d4 b2-e5 b2-f6 b2-g7 b2-h8"},
        {"pawn on g7: g8 as queen and bishop for e6", "k7/6P1/8/8/8/8/8/4K3 w", nullptr, "e6", "g7-g8B g7-g8Q"},
        {"pawn on g7: g8 as knight for f6", "k7/6P1/8/8/8/8/8/4K3 w", nullptr, "f6", "g7-g8N"},
        {"short castling for f5 with f2-f4 open, and the rook's own corners", "4k3/8/8/8/8/8/8/4K2R w", nullptr,
         "f5", "e1-g1 h1-f1 h1-h5"},
        {"no castling after a move of the line ended on h1", "4k3/8/8/8/8/8/8/4K2R w", "Rh1-h2 Ke8-d8 Rh2-h1 Kd8-e8",
         "f5", "h1-f1 h1-h5"},
        {"knight in front of a rook on the file: every jump, the guarding ones twice", "k7/8/8/8/8/4N3/8/4RK2 w",
         nullptr, "e7", "e3-c2 e3-c4 e3-d1 e3-d5 e3-d5 e3-f5 e3-f5 e3-g2 e3-g4"},
        {"bishop in front of a rook on the file: every diagonal move", "4k3/8/8/8/8/4B3/8/4RK2 w", nullptr, "e6",
         "e3-a7 e3-b6 e3-c1 e3-c5 e3-d2 e3-d4 e3-f2 e3-f4 e3-g1 e3-g5 e3-h6"},
        // Pawns are not dropped by the frozen-piece test: a pinned pawn may
        // still take its pinner, wherever it stands on the pin line.
        {"a pawn pinned on a diagonal takes the pinner in front of it", "4k3/8/8/8/7b/6P1/8/4K3 w", nullptr, "g5",
         "g3-h4"},
        {"the same pawn may not leave the pin line", "4k3/8/8/8/5n1b/6P1/8/4K3 w", nullptr, "e5", ""},
        {"a pinned knight gives nothing", "4k3/8/8/8/7b/6N1/8/4K3 w", nullptr, "e5", ""},
        {"the king two steps away: the common neighbours Black does not cover", "4k3/8/8/8/8/2p5/8/4K3 w", nullptr,
         "e3", "e1-e2 e1-f2"},
        {"a rook off the target's lines: its two corners", "4k3/8/8/8/8/8/8/1R2K3 w", nullptr, "e6", "b1-b6"},
        {"a rook pinned on its file: only the corner along the file", "4r2k/8/8/8/4R3/8/8/4K3 w", nullptr, "b6",
         "e4-e6"},
        // Both pawns leave the fifth rank: the black rook would then attack
        // the white king, though the capturing pawn alone is not pinned.
        {"en passant unmasking the rook but baring the king", "8/8/3p4/KPp4r/1R3p1k/4P3/6P1/8 w - c6", nullptr, "b8",
         ""},
        {"the same en passant with the rank closed", "8/8/3p4/KPp3Nr/1R3p1k/4P3/6P1/8 w - c6", nullptr, "b8",
         "b5-c6"},
        {"a queen writes its squares that see the target", "4k3/8/8/8/8/8/8/Q3K3 w", nullptr, "c6",
         "a1-a4 a1-a6 a1-a8 a1-c1 a1-c3 a1-f6"},
    };
    for (const GuardCase& c : cases) {
        TestBoard t(c.fen);
        // The position to ask about is the one returned, not t.board, which is the start of the
        // line. A null result ends the whole test through the ASSERT, so the rows after a broken
        // line are not run.
        TChessboard* b = PlayLineText(t.board, c.line);
        ASSERT_NE(b, nullptr) << c.name;
        TMove out[256];
        const uint8_t n = Unchanged(*b, [&] { return GenerateWhiteMovesToGuardSquare(*b, F(c.square), R(c.square), out); });
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
}

// The order of one piece's moves: its own guards (the rook's corners, rank
// first), then the discovered guards (a rook: along its rank left and
// right, then along its file down and up).
TEST(GuardMoves, WhiteOrderOfOnePiece) {
    // The rook on c3 reaches e5 by the corners e3 and c5, and it also blocks the bishop on a1, so
    // each of its fourteen moves uncovers a guard. That makes sixteen entries, with c3-e3 and
    // c3-c5 in both groups. Within a direction the squares run outwards from the rook.
    TestBoard t("k7/8/8/8/8/2R5/8/B6K w");
    TMove out[64];
    const uint8_t n = GenerateWhiteMovesToGuardSquare(t.board, F("e5"), R("e5"), out);
    // The text is taken in the order written, unlike the sorted one of the edge cases, since a
    // change of order alone must fail here.
    EXPECT_EQ(MoveOrder(out, n),
              "c3-e3 c3-c5 c3-b3 c3-a3 c3-d3 c3-e3 c3-f3 c3-g3 c3-h3 c3-c2 c3-c1 c3-c4 c3-c5 c3-c6 c3-c7 c3-c8");
}

TEST(GuardMoves, BlackEdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* piece;
        const char* target;
        const char* expected;
    };
    // Black's generator is asked about one piece at a time, so a square without a black piece must
    // give an empty list. In the bishop row b3 and f3 see d1 themselves besides clearing the
    // d-file for the rook on d8, and are therefore written twice. The knight row has no repeats,
    // because no jump from d5 lands where the knight itself attacks f3. In the en passant rows the
    // pawns on b4 and c4 both leave the fourth rank, which bares the king on a4 to the rook on h4
    // unless the knight on g4 stands between.
    const Case cases[] = {
        {"a white piece's square gives nothing", "4k3/8/8/8/8/8/3N4/4K3 b", "d2", "d4", ""},
        {"an empty square gives nothing", "4k3/8/8/8/8/8/8/4K3 b", "d2", "d4", ""},
        {"a rook on the target's rank, one white man between: its capture", "4k3/8/8/r2N4/8/8/8/4K3 b", "a5", "h5",
         "a5-d5"},
        {"a rook on the target's rank, a black man between: nothing", "4k3/8/8/r2n4/8/8/8/4K3 b", "a5", "h5", ""},
        {"b2 promotes as queen and bishop for d3 with c2 empty", "4k3/8/8/8/8/8/1p6/4K3 b", "b2", "d3",
         "b2-b1B b2-b1Q"},
        {"b2 promotes as knight for c3", "4k3/8/8/8/8/8/1p6/4K3 b", "b2", "c3", "b2-b1N"},
        {"a knight on the target's diagonal in front of a bishop: every jump", "k7/1b6/8/3n4/8/8/8/4K3 b", "d5", "f3",
         "d5-b4 d5-b6 d5-c3 d5-c7 d5-e3 d5-e7 d5-f4 d5-f6"},
        {"a bishop on the target's file in front of a rook: every diagonal move, its own guards twice",
         "3rk3/8/8/3b4/8/8/8/4K3 b", "d5", "d1",
         "d5-a2 d5-a8 d5-b3 d5-b3 d5-b7 d5-c4 d5-c6 d5-e4 d5-e6 d5-f3 d5-f3 d5-f7 d5-g2 d5-g8 d5-h1"},
        {"long castling guards d5 when d7 and d6 are empty", "r3k3/8/8/8/8/8/8/4K3 b", "e8", "d5", "e8-c8"},
        {"no castling in check", "r3k3/8/8/8/8/8/8/4R1K1 b", "e8", "d5", ""},
        {"en passant unmasking the rook but baring the king", "8/8/8/1r6/kpP4R/8/8/4K3 b - c3", "b4", "b1", ""},
        {"the same en passant with the rank closed", "8/8/8/1r6/kpP3nR/8/8/4K3 b - c3", "b4", "b1", "b4-c3"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TMove out[256];
        const uint8_t n =
            Unchanged(t.board, [&] { return GenerateBlackPieceMovesToGuardSquare(t.board, Sq(c.piece), Sq(c.target), out); });
        // Comparing the sorted texts also checks the promotion piece, as b2-b1B and b2-b1Q differ
        // only in the last letter.
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
}

}  // namespace
