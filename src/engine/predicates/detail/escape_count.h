#pragma once
// The count behind CountBlackPiecesWithMoveAvoidingMateInOne and ...InTwo:
// Black to move, has some black piece but a pawn a legal move after which
// White does not mate (by the caller's test)? When the position was reached
// by a pass White made in check, any piece with a legal move counts, and
// the checker either counts at once or is passed over.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"

namespace core::detail {

enum class TCheckerRule { CountsAtOnce, PassedOver };

template <class Mated>
uint8_t CountBlackPiecesEscaping(TChessboard& b, TCheckerRule checkerRule, Mated&& mated) {
    const bool passInCheck = b.m_LastMove.m_byFrom == b.m_LastMove.m_byTo && b.m_pParent && b.m_pParent->m_chWhiteChecker >= 0;
    const int checker = passInCheck ? b.m_pParent->m_chWhiteChecker : -1;
    for (int s = 0; s < 64; ++s) {
        if (!(b.m_aBoard[s] & COLOUR_BLACK) || b.m_aBoard[s] == BLACK_PAWN) continue;
        if (s == checker) {
            if (checkerRule == TCheckerRule::CountsAtOnce) return 1;
            continue;
        }
        TMove moves[64];
        const uint8_t n = b.FilterLegalBlackMoves(moves, b.GenerateBlackPieceMoves(uint8_t(s), moves));
        if (n == 0) continue;
        if (passInCheck) return 1;
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t result;
            TChessboard* after = PlayOnChild<Side::Black>(b, moves[i], result);
            if (!after) continue;
            if (IsEscape(result) || !mated(*after)) return 1;
        }
    }
    return 0;
}

}  // namespace core::detail
