// Small reach questions: can a black pawn walk down to a square, which is
// the next black figure on the board, which listed square lies nearest, and
// the two squares of a move.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/geometry.h"
#include "engine/predicates/reach_lists.h"

namespace {

// The pawn walk from x down to (tf, tr): pushes through empty squares and
// black pawns, captures of white pieces; `moved` is false on the start square
// (the pawn has to make at least one step).
bool PawnWalks(const uint8_t* board, int tf, int tr, int x, bool moved) {
    const int xf = x & 7, xr = x >> 3;
    if (moved && x == tr * 8 + tf) return true;
    if (tr >= xr) return false;
    if (tr == xr - 1 && std::abs(tf - xf) == 1) return true;  // a capture there
    const uint8_t below = board[x - 8];
    if ((below == NO_PIECE || below == BLACK_PAWN) && PawnWalks(board, tf, tr, x - 8, true)) return true;
    if (xf > 0 && (board[x - 9] & COLOUR_WHITE) && PawnWalks(board, tf, tr, x - 9, true)) return true;
    if (xf == 7) return false;
    return (board[x - 7] & COLOUR_WHITE) && PawnWalks(board, tf, tr, x - 7, true);
}

}  // namespace

bool CanBlackPawnReachSquareOn(const uint8_t* squares, uint8_t file, uint8_t rank, uint8_t pawn) {
    return pawn < 64 && PawnWalks(squares, file, rank, pawn, false);
}

bool CanBlackPawnReachSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t pawn) {
    return CanBlackPawnReachSquareOn(board.m_aBoard, file, rank, pawn);
}

uint8_t FindNextBlackFigureSquare(const TChessboard& board, uint8_t after) {
    for (int s = after == NO_SQUARE ? 0 : after + 1; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if ((code & COLOUR_BLACK) && (code & KIND_MASK) >= KIND_BISHOP) return uint8_t(s);
    }
    return NO_SQUARE;
}

uint8_t* CopyMoveFromTo(uint8_t* out, const TMove& move) {
    out[0] = move.m_byFrom;
    out[1] = move.m_byTo;
    return out;
}

uint8_t FindListedSquareNearestTo(const TSquareList& list, uint8_t square) {
    uint8_t best = list.m_aSquares[0];
    int bestDistance = 99;
    for (int i = 0; i < list.m_byCount; ++i) {
        const int d = KingDistance(list.m_aSquares[i], square);
        if (d < bestDistance) bestDistance = d, best = list.m_aSquares[i];
    }
    return best;
}
