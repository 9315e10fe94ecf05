// Trap tests of white figures shut in by black pawns: closed squares, the
// knight, rook and queen traps, the walls of the blocked-figure count and
// the box below a square. One table; every row also checks that the record
// comes back unchanged.
#include <gtest/gtest.h>

#include <functional>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/trapped_pieces.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

using Probe = std::function<bool(TChessboard&, uint8_t)>;

struct TrapCase {
    const char* name;
    const char* routine;
    const char* fen;
    const char* square;
    bool expected;
};

Probe ProbeFor(const std::string& routine) {
    if (routine == "closed") return [](TChessboard& b, uint8_t s) { return IsSquareClosedByBlackPawns(b, FileOf(s), RankOf(s)); };
    if (routine == "safe") return [](TChessboard& b, uint8_t s) { return IsSquareSafelyGuardedByBlackPawn(b, FileOf(s), RankOf(s)); };
    if (routine == "knight") return [](TChessboard& b, uint8_t s) { return AreKnightSquaresGuardedByBlackPawns(b, s); };
    if (routine == "rook") return [](TChessboard& b, uint8_t s) { return IsWhiteLinePieceTrappedByBlackPawns(b, s); };
    if (routine == "queen") return [](TChessboard& b, uint8_t s) { return IsWhiteQueenTrappedByBlackPawns(b, s); };
    if (routine == "diagonals") return [](TChessboard& b, uint8_t s) { return IsWhiteBishopTrappedByBlackPawns(b, s); };
    if (routine == "bishop") return [](TChessboard& b, uint8_t s) { return IsWhiteBishopTrappedAfterCaptures(b, s); };
    if (routine == "bishop wall") return [](TChessboard& b, uint8_t s) { return IsWhiteBishopBlocked(b, s); };
    if (routine == "rook wall") return [](TChessboard& b, uint8_t s) { return IsWhiteRookBlocked(b, s); };
    if (routine == "box") return [](TChessboard& b, uint8_t s) { return AreWhiteFiguresBelowSquareUntrappedStrict(b, FileOf(s), RankOf(s)); };
    if (routine == "plain box") return [](TChessboard& b, uint8_t s) { return AreWhiteFiguresBelowSquareUntrapped(b, FileOf(s), RankOf(s)); };
    if (routine == "pawn run") return [](TChessboard& b, uint8_t s) { return CanBlackPawnRunFromSquare(b, FileOf(s), RankOf(s)); };
    return nullptr;
}

TEST(TrappedWhitePieces, EdgeCases) {
    const TrapCase cases[] = {
        {"blocked white pawn is closed", "closed", "k7/8/8/8/4p3/4P3/8/7K w", "e3", true},
        {"pawn-guarded empty square is closed", "closed", "k7/8/8/8/3p4/8/8/7K w", "e3", true},
        {"a black figure is never closed", "closed", "k7/8/8/8/3p4/4n3/8/7K w", "e3", false},
        {"the guard may not leave its pin", "closed", "3k4/8/8/8/3p4/8/8/3R3K w", "e3", false},
        {"pawn guard no white man can shift", "safe", "k7/8/8/8/3p4/8/8/7K w", "e3", true},
        {"a white knight reaches the square", "safe", "k7/8/8/8/3p4/8/8/5N1K w", "e3", false},
        {"7th rank: only a bishop below guards", "safe", "k7/8/3b4/8/8/8/8/7K w", "e7", true},
        {"knight: both jumps pawn-guarded", "knight", "k7/8/8/8/p7/3p4/8/N6K w", "a1", true},
        {"knight: one guard pinned", "knight", "3k4/8/8/8/p7/3p4/8/N2R3K w", "a1", false},
        {"rook: walk passes a guarded square", "rook", "k7/8/8/8/8/7p/5p1P/K6R w", "h1", false},
        {"rook: defended pawn only it can take", "rook", "7k/8/8/8/8/2n5/p7/RN5K w", "a1", true},
        {"rook: a second white piece takes too", "rook", "7k/8/8/8/8/1Bn5/p7/RN5K w", "a1", false},
        {"queen: corner, neighbours closed and held", "queen", "7k/8/8/8/8/1p5K/BPp5/QN6 w", "a1", true},
        {"queen: bends off the edge to a free square", "queen", "7k/8/8/8/8/1p5K/BP6/QN6 w", "a1", false},
        // Qb1: the step up-left reaches a2 on the a-file and bends back to
        // b3, which is open (a white pawn nothing blocks): the queen is free,
        // though the straight way on would leave the board.
        {"queen: the reflected square decides", "queen", "8/8/6k1/8/1P1p1p1p/pP1p2p1/1pp3pp/1QK5 w", "b1", false},
        // The pawns c3 and b4 shut the long diagonal; the file and rank stay open.
        {"queen: diagonal shut, lines open", "queen", "7k/8/8/8/1p6/2p5/8/Q6K w", "a1", false},
        {"diagonals: the same queen", "diagonals", "7k/8/8/8/1p6/2p5/8/Q6K w", "a1", true},
        {"diagonals: the guard of c3 gone", "diagonals", "7k/8/8/8/8/2p5/8/Q6K w", "a1", false},
        // Ra1: b1 holds the white king behind the b2 pawn that Black guards
        // and only the king could take: that way stays shut.
        {"rook: the white king stuck behind a guarded pawn", "rook", "8/7k/8/8/1pp2P1P/pp1pp3/1pP5/RK6 w", "a1",
         true},
        // The black queen b1, guarded by the pawns a2 and c2 both, is passed
        // over; the walk ends shut further on.
        {"rook: a doubly pawn-guarded queen is passed over", "rook", "7k/8/4K3/8/8/1Pp2P2/pppp2pp/Rq6 w", "a1", true},
        {"bishop wall: four blocked pawns", "bishop wall", "k7/8/2p1p3/2P1P3/2pBp3/2P1P3/8/7K w", "d4", true},
        {"bishop bouncing between b1 and a2 ends free", "bishop", "7k/8/8/8/1p6/1Pp5/2P5/1B5K w", "b1", false},
        {"bishop wall: pawns and the edge", "bishop wall", "7k/8/8/8/1p6/1Pp5/2P5/1B5K w", "b1", true},
        {"bishop wall: open diagonals", "bishop wall", "k7/8/8/8/3B4/8/8/7K w", "d4", false},
        {"rook wall: blocked pawns and the edge", "rook wall", "k7/8/8/8/8/p7/P1p5/Rn5K w", "a1", true},
        {"rook wall: open file", "rook wall", "k7/8/8/8/8/8/8/R6K w", "a1", false},
        {"box on the first rank: king two steps off", "box", "k7/8/8/8/8/8/8/6K1 w", "e1", true},
        {"box on the first rank: king next to it", "box", "k7/8/8/8/8/8/5K2/8 w", "e1", false},
        {"box: a white pawn below", "box", "k7/8/8/8/8/8/3P4/7K w", "e5", false},
        {"box: a pinned black man on the file", "box", "8/8/1k6/8/8/4n3/5B2/7K w", "e5", false},
        {"box: the black man is free", "box", "8/8/1k6/8/8/4n3/8/5B1K w", "e5", true},
        {"plain box: a pinned black man does not count", "plain box", "8/8/1k6/8/8/4n3/5B2/7K w", "e5", true},
        {"plain box: a white pawn below", "plain box", "k7/8/8/8/8/8/3P4/7K w", "e5", false},
        {"plain box: king next to the first-rank square", "plain box", "k7/8/8/8/8/8/5K2/8 w", "e1", false},
        {"plain box: a trapped rook on the file", "plain box", "7k/8/8/8/8/2n5/p7/RN5K w", "a3", false},
        {"plain box: a trapped rook off the file's squares", "plain box", "7k/8/8/8/8/2n5/p7/RN5K w", "c3", true},
        {"pawn run: nothing below", "pawn run", "k7/8/8/8/8/8/8/7K w", "d3", true},
        {"pawn run: the white king beside the path", "pawn run", "k7/8/8/8/8/8/2K5/8 w", "d3", false},
        {"pawn run: a pinned black man on the file", "pawn run", "8/8/1k6/8/8/4n3/5B2/7K w", "e5", false},
    };
    for (const TrapCase& c : cases) {
        TestBoard t(c.fen, 9);
        const Probe probe = ProbeFor(c.routine);
        ASSERT_TRUE(probe) << c.routine;
        EXPECT_EQ(Unchanged(t.board, [&] { return probe(t.board, Sq(c.square)); }, c.name), c.expected) << c.name;
    }
}

// The count of trapped figures dispatches each figure to the test of its kind.
TEST(TrappedWhitePieces, CountUsesTheTestOfEachKind) {
    TestBoard t("7k/8/8/8/p7/3p4/8/N6K w", 9);
    uint8_t squares[16];
    ASSERT_EQ(CountTrappedWhitePieces(t.board, squares), 1);
    EXPECT_EQ(squares[0], Sq("a1"));
    TestBoard open("7k/8/8/8/8/8/8/N6K w", 9);
    EXPECT_EQ(CountTrappedWhitePieces(open.board, nullptr), 0);
}

}  // namespace
