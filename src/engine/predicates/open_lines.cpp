// Small line questions of the search: does a white queen still have a
// telling check, is a white minor piece on a square's rank or file left
// undefended, does a piece stand on open lines to its king and to a square.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/open_lines.h"
#include "engine/predicates/uncapturable_checks.h"

using namespace core::detail;

bool TestEachWhiteQueen(TChessboard& board) {
    const bool blackToMove = (board.m_shPliesLeft & 1) == 0;
    if (blackToMove && board.m_chBlackChecker == 64) return false;
    for (int s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != WHITE_QUEEN) continue;
        if (blackToMove && board.m_chBlackChecker == s) continue;
        if (TestWhiteChecksOfPiece(board, uint8_t(s))) return true;
    }
    return false;
}

bool HasUndefendedWhiteMinorOnRankOrFile(const TChessboard& board, uint8_t square) {
    if (board.m_aPieceCounts[PC_WB] + board.m_aPieceCounts[PC_WN] == 0) return false;
    static constexpr int kWalks[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& walk : kWalks) {
        const int s = FirstOccupied(board, square & 7, square >> 3, walk[0], walk[1]);
        if (s < 0) continue;
        const uint8_t c = board.m_aBoard[s];
        if ((c == WHITE_BISHOP || c == WHITE_KNIGHT) && !board.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return true;
    }
    return false;
}

bool IsPieceOnOpenLinesToKingAndSquare(const TChessboard& board, uint8_t p, uint8_t t) {
    // A square counts as on a line with itself (no square between).
    auto aligned = [](uint8_t a, uint8_t b) { return a == b || AreSquaresAligned(a, b); };
    if (!aligned(p, t)) return false;
    const uint8_t king = (board.m_aBoard[p] & COLOUR_WHITE) ? board.WhiteKingSquare() : board.BlackKingSquare();
    if (!aligned(p, king)) return false;
    return IsPathClear(board, p, king) && IsPathClear(board, p, t);
}
