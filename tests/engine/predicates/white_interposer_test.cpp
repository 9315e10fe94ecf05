// The white interposer on a check line and White's checking moves onto a
// square: one table per routine.
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/white_interposer.h"
#include "engine/support/predicate_test_util.h"

namespace {

// The first test asks for one white piece that can move onto an empty square, the second for the
// captures onto a square that give check. Both use the board as set up from the FEN, except that
// some rows of the first switch piece tracking off so that the other way of searching is
// exercised. The first routine returns 0 or 1 and writes its answer as file and rank; the second
// fills a move list and returns the count.
TEST(WhiteInterposer, Table) {
    // Pins are judged by direction. The e3 rook pinned by e8 may still go to e5, as it stays on
    // the file, but the d2 pawn pinned by the a5 bishop may not step to d3, so the b2 knight is
    // found instead.
    const struct {
        const char* name;
        const char* fen;
        const char* target;
        const char* found;  // "" none
        bool tracked = true;  // the piece squares tracked, else searched on the board
    } cases[] = {
        {"a double step onto the fourth rank", "4k3/8/8/8/8/8/3P4/4K3 w", "d4", "d2"},
        {"a pinned pawn below the square: the knight instead", "4k3/8/8/b7/8/8/1N1P4/4K3 w", "d3", "b2"},
        {"a rook pinned on the king's file moves along it", "4r1k1/8/8/8/8/4R3/8/4K3 w", "e5", "e3"},
        {"a bishop pinned off the square's diagonal", "4k3/8/8/8/1b6/8/3B4/4K3 w", "e3", ""},
        {"a black man first on the ray hides the rook", "4k3/8/8/R1n5/8/8/8/4K3 w", "e5", ""},
        {"the king is never a candidate", "4k3/8/8/8/8/8/8/4K3 w", "e2", ""},
        {"no double step past a man in front", "4k3/8/8/8/8/3N4/3P4/4K3 w", "d4", ""},
        {"the second tracked knight", "4k3/8/8/8/8/8/8/1N2K1N1 w", "f3", "g1"},
        {"a tracked knight that is no jump away", "4k3/8/8/8/8/8/8/1N2K3 w", "e4", ""},
        {"a tracked queen with its walk blocked: the rook instead", "3R1k2/8/8/8/Qn6/8/8/4K3 w", "d4", "d8"},
        {"a tracked bishop with its walk blocked", "4k3/8/8/8/8/2n5/8/B3K3 w", "e5", ""},
        {"the second tracked rook", "4k3/8/8/8/8/8/8/R3K2R w", "h4", "h1"},
        {"the second tracked bishop", "4k3/8/8/8/8/8/8/2B1KB2 w", "h3", "f1"},
        {"searched: a knight jump that wraps round the board edge", "4k3/8/8/8/1N6/8/8/4K3 w", "h4", "", false},
        {"searched: a knight jump", "4k3/8/8/8/8/6N1/8/4K3 w", "h5", "g3", false},
        {"searched: a black man first on the ray hides the rook", "4k3/8/8/R1n5/8/8/8/4K3 w", "e5", "", false},
        {"searched: the bishop on a diagonal", "4k3/8/8/8/8/8/8/B3K3 w", "e5", "a1", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // Cleared after setup, so the pieces stand as before and only the search method changes;
        // the row with the black knight on c5 runs both ways.
        if (!c.tracked) t.board.m_bPieceSquaresTracked = false;
        // 99 is no file or rank, which makes an untouched output recognisable.
        uint8_t out[2] = {99, 99};
        const uint8_t target = Sq(c.target);
        const uint8_t result = FindWhiteInterposer(t.board, int8_t(FileOf(target)), int8_t(RankOf(target)), out);
        EXPECT_EQ(result, *c.found ? 1 : 0) << c.name;
        if (*c.found) {
            // The file comes first, then the rank; both are read only when a piece is expected.
            EXPECT_EQ(SquareOf(out[0], out[1]), Sq(c.found)) << c.name;
        } else {
            EXPECT_EQ(out[0], 99) << c.name << ": out untouched";
        }
    }
}

TEST(WhiteCheckingMovesToSquare, Promotions) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        // Promotion kinds in the order listed, with 0 for a move that does not promote. Taking on
        // b8 beside a king on a8 checks with queen or rook; with the king on a6 only a knight on
        // b8 does.
        std::vector<uint8_t> kinds;
    } cases[] = {
        {"taking on b8: queen and rook check, bishop and knight do not", "kr6/2P5/8/8/8/8/8/7K w", "b8",
         {KIND_QUEEN, KIND_ROOK}},
        {"only the knight checks", "1r6/2P5/k7/8/8/8/8/7K w", "b8", {KIND_KNIGHT}},
        {"a push is no capture: nothing listed", "k7/2P5/8/8/8/8/8/7K w", "c8", {}},
        {"a plain capture with check", "k7/8/p7/8/8/8/8/R6K w", "a6", {0}},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove moves[16];
        const uint8_t n = ListWhiteCheckingMovesToSquare(t.board, Sq(c.square), moves);
        // Must stop the test on a mismatch, because the loop below indexes the expected kinds by
        // the returned count.
        ASSERT_EQ(n, c.kinds.size()) << c.name;
        for (uint8_t i = 0; i < n; ++i) EXPECT_EQ(moves[i].PromotionKind(), c.kinds[i]) << c.name;
    }
}

}  // namespace
