// Material that cannot take part in the play: white figures shut in by their
// own blocked pawns, a black pawn on the 2nd rank stopped by a white figure,
// a white queen that is lost, and the values of the listed black figures
// bearing on a square.
#include <cstdlib>

#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

// A white pawn with a black man in front and nothing to take (on the a-file
// only toward h, on the h-file only toward a).
bool IsBlockedWhitePawn(const TChessboard& b, int s) {
    if (b.m_aBoard[s] != WHITE_PAWN || s >= 56 || !(b.m_aBoard[s + 8] & COLOUR_BLACK)) return false;
    const int f = s & 7;
    return !(f > 0 && (b.m_aBoard[s + 7] & COLOUR_BLACK)) && !(f < 7 && (b.m_aBoard[s + 9] & COLOUR_BLACK));
}

// Every neighbour of s on the board in the given directions holds a blocked
// white pawn.
bool IsWalledInByBlockedPawns(const TChessboard& b, int s, bool diagonal) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || (df && dr) != diagonal) continue;
            const int f = (s & 7) + df, r = (s >> 3) + dr;
            if (OnBoard(f, r) && !IsBlockedWhitePawn(b, SquareOf(f, r))) return false;
        }
    return true;
}

bool IsKnightWalledIn(const TChessboard& b, int s) {
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i)
        if (!IsBlockedWhitePawn(b, s + KnightJumpRows[cls][i])) return false;
    return true;
}

// The white queen's square: the tracked one, else the only one on the board
// (-1 with none or with two).
int WhiteQueenSquare(const TChessboard& b) {
    if (!b.m_aPieceCounts[PC_WQ]) return -1;
    if (b.m_bPieceSquaresTracked) return b.m_byWhiteQueenSquare;
    int found = -1;
    for (int s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != WHITE_QUEEN) continue;
        if (found >= 0) return -1;
        found = s;
    }
    return found;
}

}  // namespace

bool IsWhiteBishopWalledIn(const TChessboard& board, uint8_t square) { return IsWalledInByBlockedPawns(board, square, true); }
bool IsWhiteRookWalledIn(const TChessboard& board, uint8_t square) { return IsWalledInByBlockedPawns(board, square, false); }

uint8_t SumDlfuFigureValuesGuardingSquare(const TChessboard& board, uint8_t square) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !board.m_pSearchContext) return 0;
    uint8_t sum = 0;
    for (int i = 0; i < board.m_pSearchContext->m_byDLFUCount && i < 8; ++i) {
        const uint8_t p = board.m_aDLFUBoardSquares[i];
        if (p > 63 || KingDistance(p, square) > 1 || !DoesPieceAttackSquare(board, square, p)) continue;
        sum = uint8_t(sum + Value(board.m_aBoard[p]));
    }
    return sum;
}

uint8_t CountBlockedWhiteFigures(const TChessboard& board) {
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        switch (board.m_aBoard[s]) {
        case WHITE_BISHOP: n += IsWhiteBishopWalledIn(board, uint8_t(s)); break;
        case WHITE_ROOK: n += IsWhiteRookWalledIn(board, uint8_t(s)); break;
        case WHITE_KNIGHT: n += IsKnightWalledIn(board, s); break;
        default: break;
        }
    }
    return n;
}

bool HasBlackPawnBlockedByWhiteFigureOnSecondRank(const TChessboard& board) {
    for (int p = 8; p < 16; ++p) {
        if (board.m_aBoard[p] != BLACK_PAWN || !IsWhiteFigure(board.m_aBoard[p - 8])) continue;
        const int f = p & 7;
        // Protected by a 3rd-rank pawn that may take back on p.
        if (f > 0 && board.m_aBoard[p + 7] == BLACK_PAWN && IsMovePinLegal<Side::Black>(board, p + 7, p)) return true;
        if (f < 7 && board.m_aBoard[p + 9] == BLACK_PAWN && IsMovePinLegal<Side::Black>(board, p + 9, p)) return true;
    }
    return false;
}

uint8_t IsWhiteQueenTrapped(TChessboard& board, uint8_t* out) {
    *out = 0;
    const int q = WhiteQueenSquare(board);
    if (q < 0) return 0;
    uint8_t takers[40];
    const uint8_t n = board.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(q), RankOf(q), takers);
    if (!n) return 0;
    if (board.m_chWhiteChecker == SEVERAL_SQUARES) return 1;
    if (board.m_chWhiteChecker < 0) {
        TMove moves[32];
        const uint8_t m = FilterPinnedWhiteMoves(board, moves, board.GenerateWhitePieceMoves(uint8_t(q), moves));
        TLiftedPiece lift(board, uint8_t(q));
        for (int i = 0; i < m; ++i) {
            const int d = moves[i].m_byTo;
            uint8_t square;
            if (board.FindBlackNonKingPieceCapturingOnSquare(FileOf(d), RankOf(d), &square)) continue;
            if (!IsNextToBlackKing(board, d) || board.IsSquareAttackedByWhite(FileOf(d), RankOf(d))) return 0;
        }
        return 1;
    }
    // In check from C: the queen stops it or falls.
    const int c = board.m_chWhiteChecker;
    if (!AreSquaresAligned(uint8_t(q), uint8_t(c)) || !IsPathClear(board, q, c)) return 1;
    uint8_t defenders[40], attackers[40];
    const uint8_t f = board.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(c), RankOf(c), defenders);
    const uint8_t w = board.ListWhiteAttackersOfSquareFlagged(FileOf(c), RankOf(c), attackers);
    if (!f) return 0;
    bool checkerTakesQueen = false;
    for (int i = 0; i < n; ++i) checkerTakesQueen |= (takers[i] & 63) == c;
    if (n == 1 && checkerTakesQueen) {
        if (w > 1) return 0;
        *out = n;
        return 1;
    }
    return f >= w || n != 1;
}
