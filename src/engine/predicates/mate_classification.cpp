// The pin test of the mate classification: a white rook, bishop or queen
// that pins a black piece against the mated king takes part in the mate.
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/mate_classification.h"

using namespace core::detail;

uint8_t FindBlackPiecePinnedByWhitePiece(const TChessboard& board, uint8_t s) {
    const uint8_t k = board.BlackKingSquare();
    if (!AreSquaresAligned(s, k)) return 0;
    const bool straight = FileOf(s) == FileOf(k) || RankOf(s) == RankOf(k);
    const uint8_t slider = straight ? 0x48 : 0x44;
    if ((board.m_aBoard[s] & slider) != slider) return 0;
    const int q = FirstOccupied(board, FileOf(s), RankOf(s), SignOf(FileOf(k) - FileOf(s)), SignOf(RankOf(k) - RankOf(s)));
    // Reaching the king first is a check, not a pin.
    if (q < 0 || q == k || (board.m_aBoard[q] & COLOUR_WHITE)) return 0;
    // A black piece that moves along the line is not held by it.
    const uint8_t along = straight ? 0x88 : 0x84;
    if ((board.m_aBoard[q] & along) == along) return 0;
    return IsPathClear(board, uint8_t(q), k) ? uint8_t(q) : 0;
}
