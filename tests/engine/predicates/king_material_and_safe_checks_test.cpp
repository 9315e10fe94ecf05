// White's safe checks, the material around the kings and the trapped-piece
// tests after a black reply: one table per routine.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/predicates/king_neighbourhood_material.h"
#include "engine/predicates/safe_checks.h"
#include "engine/predicates/trapped_piece_tests.h"
#include "engine/predicates/white_queen_guard_check.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Checks routines that judge white checks, captures, loose or pinned figures and trapped pieces,
// mostly with one table of positions per routine. A row's position is set up on its own board and
// the result compared with the expected number or answer; many calls run inside Unchanged, which
// hands the result back. The move lists for the filter test are built here from text, in the order
// given, and serve both as input and as the expected remainder. The pinned-piece table differs in
// that a black reply is played first and the resulting board is judged.
std::vector<TMove> Moves(std::initializer_list<const char*> texts) {
    std::vector<TMove> out;
    for (const char* t : texts) out.push_back(ParsedMove(t));
    return out;
}

// The queen on d1 has four checks: a4, h5, d7 and d8. The king on e6 guards d7 but not d8, where
// the black king would take her, so three count. A rook on a7 also takes on a4 and d7, leaving h5
// alone. A knight check that a pawn can capture does not count even when the knight is protected.
TEST(SafeCheckScans, Count) {
    const struct {
        const char* name;
        const char* fen;
        int expected;
    } cases[] = {
        {"knight checks onto squares a black pawn guards", "4k3/4p3/8/8/4N3/8/8/4K3 w", 0},
        {"the same with the knight protected", "4k3/4p3/8/4P3/4N3/8/8/4K3 w", 0},
        {"queen checks: next to the king only where White guards", "4k3/8/4K3/8/8/8/8/3Q4 w", 3},
        {"a black rook takes two of them", "4k3/r7/4K3/8/8/8/8/3Q4 w", 1},
        {"no check", "4k3/8/8/8/8/8/8/4K3 w", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return int(CountSafeWhiteChecks(t.board)); }, c.name), c.expected)
            << c.name;
    }
}

// The kept moves must stand at the front of the list in their old order, with the new length
// returned. In the first row only Kd4 leaves the e-file and opens it for the rook e1.
TEST(SafeCheckScans, FilterInPlace) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<TMove> list;
        std::vector<TMove> kept;
    } cases[] = {
        {"a king step off the file uncovers the rook; steps along it are not tried", "4k3/8/8/8/4K3/8/8/4R3 w",
         Moves({"Ke4-e5", "Ke4-d4", "Ke4-e3"}), Moves({"Ke4-d4"})},
        {"a move that gives no check is dropped", "4k3/8/4K3/8/8/8/8/3Q4 w", Moves({"Qd1-d2", "Qd1-h5"}),
         Moves({"Qd1-h5"})},
        {"an unguarded check next to the king is dropped", "4k3/8/4K3/8/8/8/8/3Q4 w", Moves({"Qd1-d8", "Qd1-d7"}),
         Moves({"Qd1-d7"})},
        {"an empty list", "4k3/8/4K3/8/8/8/8/3Q4 w", {}, {}},
    };
    // The row is copied because the filter writes over its list, and the table itself is const.
    for (auto c : cases) {
        TestBoard t(c.fen);
        // The same buffer is source and destination, so the routine must not overwrite a move it
        // has yet to read.
        const uint8_t n = FilterSafeChecksInHandedOverList(t.board, c.list.data(), uint8_t(c.list.size()), c.list.data());
        // A wrong length has to end the test here, or the loop could read past the end of the
        // expected list.
        ASSERT_EQ(n, c.kept.size()) << c.name;
        for (uint8_t i = 0; i < n; ++i) {
            EXPECT_EQ(c.list[i].m_byFrom, c.kept[i].m_byFrom) << c.name;
            EXPECT_EQ(c.list[i].m_byTo, c.kept[i].m_byTo) << c.name;
        }
    }
}

// Each call rates a list of one move. The first two rows share board and move, so the flag passed
// in, not the pawns on the board, lowers the bishop from 3 to 2. A capture that is illegal because
// of a pin or a guarded square rates 0, the same as no capture.
TEST(SafeCheckScans, BestCaptureInList) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        bool promotablePawn;
        int expected;
    } cases[] = {
        {"a bishop on a board without rooks and queens", "4k3/8/8/3b4/8/2N5/8/7K w", "Nc3:d5", false, 3},
        {"the same with a promotable black pawn", "4k3/8/8/3b4/8/2N5/8/7K w", "Nc3:d5", true, 2},
        {"a queen", "4k3/8/8/3q4/8/2N5/8/7K w", "Nc3:d5", false, 4},
        {"a pinned knight leaving its line", "4k3/8/8/8/1b6/5p2/3N4/4K3 w", "Nd2:f3", false, 0},
        {"the king onto a guarded pawn", "4k3/8/8/8/8/6b1/5p2/4K3 w", "Ke1:f2", false, 0},
        {"the king onto a loose pawn", "4k3/8/8/8/8/8/5p2/4K3 w", "Ke1:f2", false, 1},
        {"no capture", "4k3/8/8/3b4/8/2N5/8/7K w", "Nc3-b5", false, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(t.board, [&] { return int(BestCaptureInHandedOverList(t.board, &m, 1, c.promotablePawn)); },
                            c.name),
                  c.expected)
            << c.name;
    }
}

// The result packs two counts: the low byte holds the figures next to the king, the high byte the
// loose ones, so 2 * 256 + 2 means two figures, both loose. A guard that is itself loose does not
// protect: the bishop d7 counts as loose until the pawn g6 guards the rook f7. A single figure
// leaves the high byte at 0.
TEST(KingNeighbourhoodMaterial, WhiteFiguresNextToBlackKing) {
    const struct {
        const char* name;
        const char* fen;
        int expected;
    } cases[] = {
        {"one rook: no loose count", "4k3/4R3/8/8/8/8/8/K7 b", 1},
        {"two undefended knights", "4k3/3NN3/8/8/8/8/8/K7 b", 2 * 256 + 2},
        {"a bishop guarded only by a loose rook", "4k3/3B1R2/8/8/8/8/8/K7 b", 2 * 256 + 2},
        {"the rook guarded by a pawn", "4k3/3B1R2/6P1/8/8/8/8/K7 b", 2},
        {"none", "4k3/8/8/8/8/8/8/K7 b", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return int(CountWhiteFiguresNextToBlackKing(t.board)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// The queen c3 is a knight's jump from d1 and attacked by the knight e4. She rates 2 while Black
// still has a rook, 3 as the last figure, and 0 once the pawn b4 defends her.
TEST(KingNeighbourhoodMaterial, WinnableBlackPiecesNearSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        int expected;
    } cases[] = {
        {"a loose queen a knight jump away, Black keeps a rook", "r6k/8/8/8/4N3/2q5/8/7K w", "d1", 2},
        {"the queen Black's only figure", "7k/8/8/8/4N3/2q5/8/7K w", "d1", 3},
        {"the queen defended by a pawn", "7k/8/8/8/1p2N3/2q5/8/7K w", "d1", 0},
        {"a rook first on the file that a white rook wins", "7k/8/8/R2r4/8/8/8/7K w", "d1", 3},
        {"nothing to win", "7k/8/8/8/8/8/8/7K w", "d1", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return int(RateWinnableBlackPiecesNearSquare(t.board, Sq(c.square))); },
                            c.name),
                  c.expected)
            << c.name;
    }
}

// The bishop d4 pins the knight f2 to the king g1. After Nc5-e4 the knight is attacked twice and
// cannot take on e4, although it attacks that square. A rook on a2 adds a second guard along the
// rank and brings the rating to 0.
TEST(KingNeighbourhoodMaterial, PinnedPieceLossNearWhiteKing) {
    const struct {
        const char* name;
        const char* fen;  // Black to move; the reply is played first
        const char* reply;
        int a, b;
    } cases[] = {
        {"a pinned knight attacked twice, attacking the piece that just came", "7k/8/8/2n5/3b4/8/5N2/6K1 b",
         "Nc5-e4", 3, 3},
        {"the same knight guarded by a rook", "7k/8/8/2n5/3b4/8/R4N2/6K1 b", "Nc5-e4", 0, 0},
        {"the reply lands where the knight does not reach", "7k/8/8/2n5/3b4/8/5N2/6K1 b", "Nc5-b3", 0, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* r = PlayLine(t.board, {c.reply});
        // The board is dereferenced below, so a reply that could not be played must stop the test.
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*r, [&] { return int(PinnedPieceLossNearWhiteKingA(*r)); }, c.name), c.a) << c.name;
        EXPECT_EQ(Unchanged(*r, [&] { return int(PinnedPieceLossNearWhiteKingB(*r)); }, c.name), c.b) << c.name;
    }
}

}  // namespace

namespace {

// The first and third rows use the same board, so only the missing square makes the first answer
// false. The bishop a1 can move only by taking on b2, which the king c3 guards: for a pawn that
// loses the bishop, for a knight it does not.
TEST(TrappedPieceTests, WhitePieceLost) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;  // "" none
        bool expected;
    } cases[] = {
        {"no square", "7K/8/8/8/8/2k5/1p6/B7 w", "", false},
        {"a rook next to the black king, guarded by a pawn", "4k3/3R4/2P5/8/8/8/8/K7 w", "d7", false},
        {"a bishop whose only square the king guards", "7K/8/8/8/8/2k5/1p6/B7 w", "a1", true},
        {"the same bishop takes the pawn freely", "k6K/8/8/8/8/8/1p6/B7 w", "a1", false},
        {"a cornered bishop that can take a knight instead", "7K/8/8/8/8/2k5/1n6/B7 w", "a1", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t sq = *c.square ? Sq(c.square) : NO_SQUARE;
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePieceLostOnSquare(t.board, sq); }, c.name), c.expected)
            << c.name;
    }
}

// Passing c8 as the emptied square opens a8-b8-c8-d8 for the rook. Passing h1, which is empty
// anyway, leaves the bishop in the way and the list empty. The black king on e8 stands next to d8
// but is not listed in either case.
TEST(TrappedPieceTests, BackRankReachersWithASquareEmptied) {
    TestBoard t("r1B1k3/8/8/8/8/8/8/K7 w");
    uint8_t out[40];
    // The bishop on c8 is the only blocker of the rook's line to d8.
    EXPECT_EQ(Unchanged(t.board, [&] { return ListReachersOfBackRankSquareA(t.board, Sq("d8"), Sq("c8"), out); }), 1);
    EXPECT_EQ(out[0], Sq("a8"));
    EXPECT_EQ(ListReachersOfBackRankSquareB(t.board, Sq("d8"), Sq("c8"), out), 1);
    EXPECT_EQ(out[0], Sq("a8"));
    EXPECT_EQ(ListReachersOfBackRankSquareA(t.board, Sq("d8"), Sq("h1"), out), 0);
    EXPECT_EQ(ListReachersOfBackRankSquareB(t.board, Sq("d8"), Sq("h1"), out), 0);
}

}  // namespace

namespace {

// In the second row the knight b6 could take a queen on d5, but from g8 she checks along the rank
// and still guards d5 through f7 and e6. The last row keeps the target d5 and adds a second queen,
// which alone makes the answer false.
TEST(WhiteQueenGuardCheck, Table) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"a safe queen check on the square itself", "k7/8/8/8/8/8/6Q1/7K w", "d5", true},
        {"a knight takes on the square: Qg8+ guards it from afar", "k7/8/1n6/8/8/8/6Q1/7K w", "d5", true},
        {"the black king next to the square", "k7/8/8/8/8/8/8/6KQ w", "b7", false},
        {"two white queens", "k7/8/8/8/8/8/6Q1/6KQ w", "d5", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanWhiteQueenCheckGuardingSquare(t.board, Sq(c.square)), c.expected) << c.name;
    }
}

}  // namespace
