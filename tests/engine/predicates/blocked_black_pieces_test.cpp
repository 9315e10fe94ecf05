// Black pieces hemmed in by their own men: the blocked test with its one
// level of look-through at neighbouring rooks, the walled-in knight, and the
// marked pawn columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/board_cases.h"
#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/chessboard.h"
#include "engine/support/test_boards.h"

namespace {

// Both predicates are asked about the same square of the same position, so a row shows where their
// answers part. Wherever a row expects the first to be true, it expects the second to be true as
// well.
struct BlockedCase {
    const char* name;
    const char* fen;
    const char* square;
    // A neighbouring black rook or queen counts as a wall only if it cannot move itself. With
    // rooks on a8 and b8 and a pawn on a7, the b8 rook can still go to b7 or c8, so a8 is not
    // blocked.
    bool blocked;       // IsBlackPieceOnSquareBlocked
    // Neighbours are taken as they stand, so the same a8 rook counts as shut in by a7 and b8
    // whether or not the b8 rook could step away.
    bool byNeighbours;  // IsBlackPieceOnSquareBlockedByNeighbours
};

TEST(BlockedBlackPieces, BlockedByOwnMen) {
    // In the three-rook rows a8 is blocked because b8 is shut in by a8, b7 and c8, although c8
    // itself could go to d8 or c7. The king row expects true with a7, b7 and b8 all empty, so for
    // a king the answer says nothing about its room to move.
    const BlockedCase cases[] = {
        {"rook boxed by a pawn and a knight", "rn5k/p7/8/8/8/8/8/K7 w", "a8", true, true},
        {"rook beside a rook that can move", "rr5k/p7/8/8/8/8/8/K7 w", "a8", false, true},
        {"rook beside a boxed-in rook", "rrb4k/pp6/8/8/8/8/8/K7 w", "a8", true, true},
        {"the look-through stops after one rook", "rrr4k/pp6/8/8/8/8/8/K7 w", "a8", true, true},
        {"the rook one level out is not boxed in", "rrr4k/pp6/8/8/8/8/8/K7 w", "c8", false, false},
        {"rook with an empty neighbour", "r6k/p7/8/8/8/8/8/K7 w", "a8", false, false},
        {"rook with a white neighbour", "rN5k/p7/8/8/8/8/8/K7 w", "a8", false, false},
        {"rook beside a queen that can move", "rq5k/p7/8/8/8/8/8/K7 w", "a8", false, true},
        {"queen with an empty diagonal neighbour", "qn5k/p7/8/8/8/8/8/K7 w", "a8", false, false},
        {"queen boxed in on all lines", "qn5k/pp6/8/8/8/8/8/K7 w", "a8", true, true},
        {"bishop boxed in on its diagonals, lines open", "k7/8/8/2p1p3/3b4/2n1n3/8/K7 w", "d4", true, true},
        {"bishop with an open diagonal", "k7/8/8/2p1p3/3b4/2n5/8/K7 w", "d4", false, false},
        {"knight in the corner, jumps taken", "7n/5p2/6p1/8/8/8/8/K6k w", "h8", true, true},
        {"knight in the corner next to its king's jump", "7n/5p2/6k1/8/8/8/8/K7 w", "h8", true, true},
        {"knight with a white piece on a jump", "7n/5p2/6P1/8/8/8/8/K6k w", "h8", false, false},
        {"pawn with an empty square below", "k7/8/8/7p/8/8/8/K7 w", "h5", false, false},
        {"pawn held, a white piece to take", "k7/8/8/7p/6Pn/8/8/K7 w", "h5", false, false},
        {"pawn held, a black piece beside", "k7/8/8/7p/6pn/8/8/K7 w", "h5", true, true},
        {"pawn before a white man, nothing to take", "k7/8/8/7p/7P/8/8/K7 w", "h5", true, true},
        {"a-pawn takes to the right only", "k7/8/8/p7/nP6/8/8/K7 w", "a5", false, false},
        {"a-pawn, a black piece to the right", "k7/8/8/p7/np6/8/8/K7 w", "a5", true, true},
        {"the black king", "k7/8/8/8/8/8/8/K7 w", "a8", true, true},
    };
    for (const BlockedCase& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(IsBlackPieceOnSquareBlocked(t.board, int8_t(FileOf(s)), int8_t(RankOf(s))), c.blocked) << c.name;
        EXPECT_EQ(IsBlackPieceOnSquareBlockedByNeighbours(t.board, int8_t(FileOf(s)), int8_t(RankOf(s))),
                  c.byNeighbours)
            << c.name;
    }
}

// The king is the dividing line from the blocked test: with f7 a pawn and g6 the king, the h8
// knight counts as blocked there but not as walled in here.
TEST(BlockedBlackPieces, KnightWalledInByMenOtherThanTheKing) {
    // From h8 only f7 and g6 are on the board, so the six jumps off the edge must not count as
    // open. From d5 all eight exist, and emptying e3 alone turns the answer to false.
    const SquareCase cases[] = {
        {"corner, both jumps black men", "7n/5p2/6p1/8/8/8/8/K6k w", "h8", true},
        {"corner, the king on a jump", "7n/5p2/6k1/8/8/8/8/K7 w", "h8", false},
        {"corner, a white man on a jump", "7n/5p2/6P1/8/8/8/8/K6k w", "h8", false},
        {"corner, an empty jump", "7n/5p2/8/8/8/8/8/K6k w", "h8", false},
        {"centre, all eight jumps black", "k7/2p1p3/1p3p2/3n4/1p3p2/2p1p3/8/K7 w", "d5", true},
        {"centre, one jump open", "k7/2p1p3/1p3p2/3n4/1p3p2/2p5/8/K7 w", "d5", false},
    };
    ExpectEachSquare(cases, [](TChessboard& b, uint8_t s) {
        return IsBlackKnightOnSquareWalledIn(b, int8_t(FileOf(s)), int8_t(RankOf(s)));
    });
}

struct ColumnCase {
    const char* name;
    const char* fen;
    // The listed squares keep their order and may repeat, the marked ones become a mask over the
    // board, and the last group is already in the list before the call.
    std::vector<const char*> listed, marked, before;
    // Names are separated by spaces in list order, so a right set in the wrong order fails too.
    const char* expected;  // the list after the call
    // In these rows it is true exactly when the list ends up non-empty, even if the call added
    // nothing: a closed e-file with a1 already held still gives true.
    bool result;
};

TEST(BlockedBlackPieces, MarkedPawnColumns) {
    const ColumnCase cases[] = {
        {"the listed pawn, not the lowest one", "k7/8/8/4p3/4p3/8/8/K7 w", {"e5"}, {"e5"}, {}, "e5", true},
        {"a marked neighbour follows", "k7/8/8/4p3/4p3/8/8/K7 w", {"e5"}, {"e5", "e4"}, {}, "e5 e4", true},
        {"the white king below counts as free", "k7/8/8/4p3/4p3/4K3/8/8 w", {"e5"}, {"e5"}, {}, "e5", true},
        {"another man below closes the column", "k7/8/8/4p3/4p3/4N3/8/K7 w", {"e5"}, {"e5"}, {}, "", false},
        {"an unmarked square is not taken", "k7/8/8/4p3/8/8/8/K7 w", {"e5"}, {}, {}, "", false},
        {"neighbours of a square without a pawn", "k7/8/8/3p1p2/8/8/8/K7 w", {"e5"}, {"d5", "f5"}, {}, "d5 f5",
         true},
        {"neighbours in file, then rank order", "k7/8/4p1p1/5p2/4p1p1/8/8/K7 w", {"f5"},
         {"e4", "e6", "f5", "g4", "g6"}, {}, "f5 e4 e6 g4 g6", true},
        {"listed squares already held count", "k7/8/8/4p3/4p3/4N3/8/K7 w", {"e5"}, {"e5"}, {"a1"}, "a1", true},
        {"a square already held is not added again", "k7/8/8/4p3/8/8/8/K7 w", {"e5", "e5"}, {"e5"}, {"e5"}, "e5",
         true},
    };
    for (const ColumnCase& c : cases) {
        TestBoard t(c.fen);
        std::vector<uint8_t> squares;
        for (const char* s : c.listed) squares.push_back(Sq(s));
        // Indexed by square and zeroed anew for each row, so marks from one row cannot reach the
        // next.
        uint8_t mask[64] = {};
        for (const char* s : c.marked) mask[Sq(s)] = 1;
        TSmallSquareList list{};
        list.Clear();
        for (const char* s : c.before) list.AddUnique(Sq(s));
        // The call adds to what the list already holds and does not reset it, which is why the
        // preloading has to come first.
        EXPECT_EQ(CollectMarkedBlackPawnColumns(t.board, uint8_t(squares.size()), squares.data(), mask, list),
                  c.result)
            << c.name;
        EXPECT_EQ(SquareNames(list.m_aSquares, list.m_byCount), c.expected) << c.name;
    }
}

}  // namespace
