#pragma once
// Routines of other subsystems that the reach, safety and mobility
// predicates call before their owners have built them. A body is the
// routine itself where it is short and fully specified; otherwise a
// stand-in whose answer claims nothing it has not seen (a counted piece
// stays counted, a defence is never invented), so that what is built on it
// prunes less, never more. Remove an entry when its routine lands.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/geometry.h"
#include "core/search_context.h"

namespace core::detail {

// TODO(IsBlackStepToSquareTenable): the routine of the board core, written
// here until it lands: the black piece on s may go to t without a pin
// stopping it, and there White has no capturer (the white king aside), or
// Black has another defender than the piece itself.
inline bool IsBlackStepToSquareTenable(const TChessboard& b, uint8_t s, uint8_t t) {
    if (!IsMovePinLegal<Side::Black>(b, s, t)) return false;
    uint8_t list[40];
    const int w = b.ListWhitePiecesCapturingOnSquare(FileOf(t), RankOf(t), list) + (t != b.WhiteKingSquare() ? 1 : 0);
    if (w == 0) return true;
    const uint8_t n = b.ListBlackNonKingPiecesCapturingOnSquare(FileOf(t), RankOf(t), list);
    int defenders = 0;
    for (int i = 0; i < n; ++i)
        if ((list[i] & 63) != s) ++defenders;
    if (defenders == 0 && t == b.BlackKingSquare()) return false;
    return defenders > 0 || w == 1;
}

// TODO(CanDlfuFigureStepToSquare): the routine of the board core, written
// here until it lands: a listed square other than `square` holds a piece
// that reaches it in one step of its own kind (colours and the board's copy
// of the list are not looked at).
inline bool CanDlfuFigureStepToSquare(const TChessboard& b, uint8_t square) {
    const TSearchContext* c = b.m_pSearchContext;
    if (!c) return false;
    for (int i = 0; i < c->m_byDLFUCount && i < 8; ++i) {
        const uint8_t l = c->m_aDLFUSquares[i];
        if (l > 63 || l == square) continue;
        const uint8_t code = b.m_aBoard[l];
        const int adf = std::abs((l & 7) - (square & 7)), adr = std::abs((l >> 3) - (square >> 3));
        if ((code & KIND_MASK) == KIND_KNIGHT) {
            if (adf * adr == 2) return true;
            continue;
        }
        if ((code & KIND_BISHOP) && adf == 1 && adr == 1) return true;
        if ((code & KIND_ROOK) && adf + adr == 1) return true;
    }
    return false;
}

}  // namespace core::detail
