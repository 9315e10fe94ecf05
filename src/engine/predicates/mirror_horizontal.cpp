// A board of a problem is mirrored through MirrorProblemBoardHorizontally
// (src/problems), which has the problem follow.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/mirror_horizontal.h"

// Reflects the position left to right in place; a false result does not mean the board was left
// alone, only that a king on its d or e home square shared the rank with a corner rook.
bool MirrorHorizontally(TChessboard& board) {
    auto at = [&board](int sq) { return board.m_aBoard[sq]; };
    bool result = true;
    // Squares 3 and 4 mirror into each other, as do 0 and 7, so the answer is the same before and
    // after the swap.
    if ((at(4) == WHITE_KING || at(3) == WHITE_KING) && (at(0) == WHITE_ROOK || at(7) == WHITE_ROOK)) result = false;
    if ((at(60) == BLACK_KING || at(59) == BLACK_KING) && (at(56) == BLACK_ROOK || at(63) == BLACK_ROOK)) result = false;
    // Stops at file 3, since going on to 7 would swap each pair back; with r = 1, f = 2, squares
    // 10 and 13 trade places.
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 4; ++f) {
            const uint8_t t = board.m_aBoard[r * 8 + f];
            board.m_aBoard[r * 8 + f] = board.m_aBoard[r * 8 + 7 - f];
            board.m_aBoard[r * 8 + 7 - f] = t;
        }
    // Must follow the swap, which writes the squares directly.
    board.ValidatePosition(true);
    return result;
}
