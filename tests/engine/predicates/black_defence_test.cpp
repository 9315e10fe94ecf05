// The defence questions the reply ordering asks: Black defends a square (a
// guard brought in, or the piece on it stepping to safety), the same after
// a trial shift, White brings another man onto a square, and what a white
// pawn on the seventh rank wins by promoting at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/predicates/black_defence.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Shared by the two tables that ask about a single square. The square is kept as text and split
// into file and rank in the lambda given to ExpectTable.
struct SquareCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};

// Black's defence is asked with White to move in each row, so the predicate must find Black's
// guarding move without Black having the turn.
TEST(BlackDefence, DefendsThePieceOnASquare) {
    // Neighbouring rows differ in one detail that flips the answer. The knight on g1 can guard d4
    // from e2 or f3, and a queen on f2 covers both squares. With the king on e3 instead, the
    // bishop on h5 decides: it backs up f3 and e2 along one diagonal, so the king may not take the
    // knight there.
    const SquareCase cases[] = {
        {"a knight steps to guard", "k7/8/8/8/8/8/8/K5n1 w", "d4", true},
        {"no black piece reaches a guard square", "k7/8/8/8/8/8/8/K5n1 w", "a4", false},
        // Along its pin line the rook lands where the pinner takes it.
        {"a pinned rook's guard move lands where the pinner takes it", "4k3/8/8/4r3/8/8/8/K3R3 w", "b4", false},
        {"both guard squares of the knight are covered by the queen", "k7/8/8/8/8/8/5Q2/K5n1 w", "d4", false},
        // Ng1-e2 and Ng1-f3 both land beside the white king on e3.
        {"a guard square beside the white king that Black still covers", "k7/8/8/7b/8/4K3/8/6n1 w", "d4", true},
        {"the same squares with nothing else covering them", "k7/8/8/8/8/4K3/8/6n1 w", "d4", false},
        {"a pinned bishop may not leave the line", "4k3/8/4b3/8/8/8/8/K3R3 w", "b5", false},
        {"the same bishop unpinned", "4k3/8/4b3/8/8/8/8/K2R4 w", "b5", true},
        {"the bishop's only flight is taken by the white king", "7k/8/8/8/8/8/1P6/b1K5 w", "a1", false},
        {"a rook guards the flight: the king may not take", "7k/8/8/8/8/8/1P5r/b1K5 w", "a1", true},
        {"an empty square nobody can guard", "7k/8/8/8/8/8/8/K7 w", "d4", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanBlackDefendPieceOnSquare(b, F(c.square), R(c.square)); });
}

// The shift puts a white man on a square that may hold a black one, and undoing it must bring that
// man back. The rows with the rook on e2 and the knight on c3 test this through Unchanged, which
// would notice a captured man left off the board.
TEST(BlackDefence, ShiftIsUndoneWhateverStoodOnTheTarget) {
    const struct {
        const char* name;
        const char* fen;
        // The square whose defence is asked about. It equals the target in the king rows and
        // differs from it in the rook rows, so the two must not be confused.
        const char* asked;
        const char* from;
        const char* to;
        bool expected;
    } cases[] = {
        // The white king tried on the rook's square, as the rook rule asks.
        {"the king shifted onto an empty square a knight can guard", "7k/8/8/8/8/8/8/K6n w", "e2", "a1", "e2",
         true},
        {"the king shifted onto a black rook's square", "7k/8/8/8/8/8/4r3/K7 w", "e2", "a1", "e2", false},
        {"a tracked white rook shifted onto a black knight", "7k/8/8/8/8/2n5/8/R3K2R w", "d4", "h1", "c3", false},
        {"a tracked white rook shifted off the guard's path", "7k/8/8/8/8/8/8/R3K1nR w", "d4", "h1", "h4", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackDefendSquareAfterShift(t.board, Sq(c.asked), Sq(c.from), Sq(c.to)); },
                            c.name),
                  c.expected)
            << c.name;
    }
}

TEST(BlackDefence, WhiteMoveOntoASquare) {
    // A white man already on the asked square counts as lifted, so the king on e1 can "reach" d2
    // where its own knight stands. Lifting it also opens lines for Black: with a bishop on f4, d2
    // is then guarded and the king may not go there.
    const SquareCase cases[] = {
        {"the king steps onto its knight's square", "7k/8/8/8/8/8/3N4/4K3 w", "d2", true},
        {"not onto a square Black guards once the knight is gone", "7k/8/8/8/5b2/8/3N4/4K3 w", "d2", false},
        {"a pinned rook along its pin line", "7k/8/8/8/r2R3K/8/8/8 w", "c4", true},
        {"a pinned rook off its pin line", "7k/8/8/8/r2R3K/8/8/8 w", "d7", false},
        {"in check: an interposition", "4r2k/8/8/8/8/8/8/2N1K3 w", "e2", true},
        {"in check: a knight move that leaves the check", "4r2k/8/8/8/8/8/8/2N1K3 w", "a2", false},
        {"a pawn capture onto a black man", "7k/8/8/3n4/4P3/8/8/K7 w", "d5", true},
        {"a pawn push onto the lifted man's square", "7k/8/8/8/4N3/4P3/8/K7 w", "e4", true},
        {"the white king's own square", "7k/8/8/8/8/8/3N4/4K3 w", "e1", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return HasWhiteMoveToSquare(b, F(c.square), R(c.square)); });
}

// White's legal moves onto squares not holding a white man are exactly the
// moves of the full generation (castling aside).
TEST(BlackDefence, WhiteMoveOntoASquareAgreesWithTheLegalMoves) {
    ForEachOracleNode([](TChessboard& b) {
        // The legal moves are those of the side to move, so they can serve as the reference for
        // White only when it is White's turn.
        if (!b.IsWhiteToMove()) return;
        // Indexed by destination, so several moves onto one square, promotions included, count as
        // one.
        bool reached[64] = {};
        for (const TMove& m : LegalMoves(b)) {
            // A king move changes the square index by 1, 7, 8 or 9, and castling changes it by 2,
            // as from e1 (4) to g1 (6). Just that move is skipped: if another piece can go to g1,
            // the square is still marked as reached.
            const bool castles = b.m_aBoard[m.m_byFrom] == WHITE_KING && std::abs(int(m.m_byTo) - int(m.m_byFrom)) == 2;
            if (!castles) reached[m.m_byTo] = true;
        }
        for (uint8_t s = 0; s < 64; ++s) {
            // No legal move lands on a white man, whereas the predicate treats such a man as
            // lifted. The two would disagree on these squares by design, so they are left out.
            if (b.m_aBoard[s] & COLOUR_WHITE) continue;
            // The inner lambda returns nothing, as gtest's ASSERT macros require of the function
            // they stand in.
            AssertUnchangedBy(b, "HasWhiteMoveToSquare",
                              [&] { ASSERT_EQ(HasWhiteMoveToSquare(b, FileOf(s), RankOf(s)), reached[s]) << NodeText(b) << " square " << int(s); });
        }
    });
}

// The result is what promoting gains, on a scale where a queen is 9, a rook 5 and a knight 3. When
// b7 takes the rook on a8 and the rook on a2 recaptures, the answer is 5: the lost pawn is not
// deducted. A pawn that cannot move legally, through a pin or a check elsewhere, gives 0.
TEST(BlackDefence, SeventhRankPawns) {
    const struct {
        const char* name;
        const char* fen;
        int expected;
    } cases[] = {
        {"no pawn on the seventh rank", "k7/8/8/8/8/8/P7/K7 w", 0},
        {"a free promotion keeps its queen", "7k/1P6/8/8/8/8/8/K7 w", 9},
        {"the queen is lost, a rook taken", "r6k/1P6/8/8/8/8/r7/7K w", 5},
        {"the push is blocked, a knight taken and lost", "nb5k/1P6/8/8/8/8/r7/7K w", 3},
        {"the queen is lost on a square White guards", "7r/P7/8/8/8/8/8/R3K2k w", 1},
        {"the queen is lost for nothing", "7r/P7/8/8/8/8/8/4K2k w", 0},
        {"the pawn is pinned along the rank", "7k/KP5r/8/8/8/8/8/8 w", 0},
        {"the same pawn free", "7k/KP6/7r/8/8/8/8/8 w", 9},
        {"White in check: the promotion does not answer it", "7k/1P6/8/8/8/8/8/K6r w", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // The cast matches the int in the table, so a failure prints both values as numbers.
        EXPECT_EQ(Unchanged(t.board, [&] { return int(AnalyzeSeventhRankWhitePawns(t.board)); }, c.name), c.expected)
            << c.name;
    }
}

// A knight already standing on the square does not count as reaching it. In the last row the
// knight on h1 can jump to f2 or g3, and the bishop on e1 covers both along one diagonal, so it
// never gets near a5.
TEST(BlackDefence, KnightRaceToAPawnsPath) {
    const struct {
        const char* name;
        const char* fen;
        const char* knight;
        const char* square;  // in front of the white pawn
        bool expected;
    } cases[] = {
        {"the knight already stands there", "7k/8/8/4n3/4P3/8/8/K7 w", "e5", "e5", false},
        {"one jump lands beside the path ahead", "6n1/8/8/8/4P3/8/8/K6k w", "g8", "e5", true},
        {"every jump lands on a guarded square", "7k/8/8/8/P7/8/8/K3B2n w", "h1", "a5", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPieceReachSquareInTime(t.board, Sq(c.knight), Sq(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

}  // namespace
