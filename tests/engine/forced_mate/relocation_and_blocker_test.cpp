// The mate test with one piece moved by hand, and the single blocker
// between a white line piece and the black king.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/run/search_context.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/support/search_test_support.h"

namespace {

// Turns a lower-case square name into its number, a1 = 0 to h8 = 63; b5 gives 4 * 8 + 1 = 33.
// Nothing checks the input.
uint8_t Sq(const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); }

TEST(HasSingleBlockerToBlackKing, LinesToTheKing) {
    struct Case {
        const char* name;
        const char* fen;
        const char* piece;
        bool expected;
    };
    // From b5 the line to e8 runs over c6 and d7. A black piece that itself slides along the line
    // is not counted: the bishop on the diagonal and the rook on the file give false, while a
    // bishop on the file gives true.
    const Case cases[] = {
        {"a bishop with nothing between gives check", "4k3/8/8/1B6/8/8/8/4K3 b", "b5", false},
        {"a white knight between", "4k3/3N4/8/1B6/8/8/8/4K3 w", "b5", true},
        {"a black knight between", "4k3/3n4/8/1B6/8/8/8/4K3 w", "b5", true},
        {"a black bishop between is pinned, not a blocker", "4k3/3b4/8/1B6/8/8/8/4K3 w", "b5", false},
        {"two men between", "4k3/3P4/2N5/1B6/8/8/8/4K3 w", "b5", false},
        {"a black rook on the rook's file", "4k3/4r3/8/8/8/8/8/4RK2 w", "e1", false},
        {"a black bishop on the rook's file", "4k3/4b3/8/8/8/8/8/4RK2 w", "e1", true},
        {"a rook on a diagonal does not count", "4k3/3N4/8/1R6/8/8/8/4K3 w", "b5", false},
        {"not on a line", "4k3/8/8/2B5/8/8/8/4K3 w", "c5", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 3);
        EXPECT_EQ(HasSingleBlockerToBlackKing(p.Board(), Sq(c.piece)), c.expected) << c.name;
    }
}

TEST(TestMateAfterRelocatingPiece, MovedByHand) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        uint8_t expected;
    };
    // The target square may be occupied, in which case the rook replaces the pawn. A relocation
    // that checks Black while White is to move would be an illegal position, hence the answer 0.
    const Case cases[] = {
        {"onto its own square: the position as it stands", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w", "a1", "a1", 1},
        {"to another square on the open file", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w", "a1", "c1", 1},
        {"onto a white pawn's square, shut in", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w", "a1", "f2", 0},
        {"giving check to Black answers no", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w", "a1", "a8", 0},
        // With Black to move Black passes first.
        {"Black to move", "6k1/5ppp/8/8/8/8/5PPP/R5K1 b", "a1", "b1", 1},
    };
    for (const Case& c : cases) {
        // The last letter of the FEN is the side to move. White needs 1 half-move for a mate in
        // one; Black's pass uses up another, so 2.
        TestPosition p(c.fen, c.fen[std::strlen(c.fen) - 1] == 'w' ? 1 : 2);
        TChessboard& b = p.Board();
        const TChessboard before = b;
        const uint8_t from = Sq(c.from), to = Sq(c.to);
        // The function takes file and rank separately: c1 is square 2, so file 2 and rank 0.
        EXPECT_EQ(TestMateAfterRelocatingPiece(b, from & 7, from >> 3, to & 7, to >> 3), c.expected) << c.name;
        // The piece is moved on the caller's own board, so every byte of the record has to be back
        // in place afterwards, not just the squares.
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << c.name << ": the record changed";
    }
}

// One half-move left asks for a mate in one, more for a mate in two (the
// longer horizon cut to three half-moves); Black in check cannot pass.
TEST(TestMateAfterRelocatingPiece, ShortTestByHalfMovesLeft) {
    // The first three rows share one position: Rh8+ lets the king out to a7, but Kc7 Ka7, Ra1 is
    // mate. One half-move therefore gives 0 and three give 1.
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint8_t expected;
    } cases[] = {
        {"mate in two, one half-move left", "k7/8/2K5/8/8/8/8/7R w", 1, 0},
        {"mate in two, three half-moves left", "k7/8/2K5/8/8/8/8/7R w", 3, 1},
        {"mate in two, five half-moves left", "k7/8/2K5/8/8/8/8/7R w", 5, 1},
        {"Black to move in check", "R5k1/8/6K1/8/8/8/8/8 b", 4, 0},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, c.plies);
        TChessboard& b = p.Board();
        // The FEN that begins with R has its rook on a8, the others on h1. Source and target are
        // the same square, so nothing is relocated and the horizon alone decides.
        const uint8_t s = Sq(c.fen[0] == 'R' ? "a8" : "h1");
        EXPECT_EQ(TestMateAfterRelocatingPiece(b, s & 7, s >> 3, s & 7, s >> 3), c.expected) << c.name;
    }
}

}  // namespace
