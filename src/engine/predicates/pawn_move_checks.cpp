// Does a white pawn move check the black king by the piece it promotes to or
// by a line it uncovers? The pawn's own direct attack is its caller's.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/pawn_move_checks.h"
#include "engine/predicates/safe_moves.h"

using namespace core::detail;

bool DoesWhitePawnMoveCheckByPromotionOrDiscovery(TChessboard& board, const TMove& move) {
    const int f = move.m_byFrom, t = move.m_byTo, k = board.BlackKingSquare();
    const int kf = k & 7, kr = k >> 3;
    if (const uint8_t kind = move.PromotionKind()) {
        // The promoted piece seen from t with the pawn gone from f, which may
        // be the only man between t and the king.
        TLiftedPiece pawn(board, uint8_t(f));
        const int adf = std::abs((t & 7) - kf), adr = std::abs((t >> 3) - kr);
        if (kind == KIND_KNIGHT) {
            if (adf * adr == 2) return true;
        } else {
            const bool straight = adf == 0 || adr == 0, diagonal = adf == adr;
            const bool lineKind = (straight && (kind & KIND_ROOK)) || (diagonal && (kind & KIND_BISHOP));
            if (lineKind && t != k && IsPathClear(board, t, k)) return true;
        }
    }
    if (board.m_aBoard[f] == WHITE_PAWN && (f & 7) != (t & 7) && !board.m_aBoard[t]) return DoesWhiteMoveDiscoverCheck(board, move);
    if (!AreSquaresAligned(uint8_t(f), uint8_t(k)) || !IsPathClear(board, f, k)) return false;
    const int lf = SignOf(kf - (f & 7)), lr = SignOf(kr - (f >> 3));
    const int mf = SignOf((t & 7) - (f & 7)), mr = SignOf((t >> 3) - (f >> 3));
    if ((mf == lf && mr == lr) || (mf == -lf && mr == -lr)) return false;  // stays on the line
    const int s = FirstOccupied(board, f & 7, f >> 3, -lf, -lr);
    if (s < 0 || !(board.m_aBoard[s] & COLOUR_WHITE)) return false;
    return (lf == 0 || lr == 0) ? (board.m_aBoard[s] & KIND_ROOK) != 0 : (board.m_aBoard[s] & KIND_BISHOP) != 0;
}
