#pragma once
// Services of other subsystems that the capture, guard, promotion and route
// predicates call before their owners have built them. A body is either the
// routine itself where it is short and fully specified, or a stand-in whose
// answer claims nothing that was not shown, so the predicates built on it
// prove less, never more. Remove an entry when its routine lands.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/pending_services.h"
#include "core/detail/stand_ins.h"
#include "core/detail/rules.h"
#include "core/square_lines.h"

namespace core::detail {

// Kept once with the other stand-ins of routines not built yet.

// TODO(MakeMovesAttackingSquare): the promotion writer of the move-trial
// predicates, written here until it lands: the promotions from -> to whose
// new piece attacks the target from `to` (knight; else queen and rook on a
// line, queen and bishop on a diagonal, the way clear with `from` emptied).
inline uint8_t MakeMovesAttackingSquare(TChessboard& b, uint8_t from, uint8_t to, uint8_t target, TMove* out) {
    const int tf = to & 7, tr = to >> 3, gf = target & 7, gr = target >> 3;
    const int adf = std::abs(gf - tf), adr = std::abs(gr - tr);
    auto write = [&](uint8_t first, uint8_t second) {
        out[0].m_byFrom = from, out[0].m_byTo = to, out[0].m_byPromotion = first;
        if (!second) return uint8_t(1);
        out[1].m_byFrom = from, out[1].m_byTo = to, out[1].m_byPromotion = second;
        return uint8_t(2);
    };
    if (adf * adr == 2) return write(KIND_KNIGHT, 0);
    const bool straight = adf == 0 || adr == 0, diagonal = adf == adr;
    if ((!straight && !diagonal) || to == target) return 0;
    const bool clear = WithSquareEmptied(b, from, [&] { return IsPathClear(b, to, target); });
    if (!clear) return 0;
    return straight ? write(KIND_QUEEN, KIND_ROOK) : write(KIND_QUEEN, KIND_BISHOP);
}


// TODO(CanBlackParryDoubleAttackAfterWhiteMove): stand-in until the
// double-attack test lands: Black parries, so no double attack is claimed.
inline bool CanBlackParryDoubleAttackAfterWhiteMove(TChessboard&, uint8_t /*count*/, const uint8_t* /*targets*/,
                                                    const TMove&) {
    return true;
}

// TODO(DoesWhiteMovePinBlackPieceOnSquare): stand-in until the pin tests
// land: no pin shown.
inline bool DoesWhiteMovePinBlackPieceOnSquare(TChessboard&, const TMove&, uint8_t /*a*/, uint8_t /*b*/) {
    return false;
}

// TODO(CanBlackKingRenewPromotionAfterPin): stand-in until the pin tests
// land: Black renews the threat, so a pin is never an answer.
inline bool CanBlackKingRenewPromotionAfterPin(TChessboard&, const TMove&, uint8_t /*pawn*/, uint8_t /*square*/) {
    return true;
}

// TODO(ListWhiteKingStepsUncoveringLine): stand-in until the king-step
// lists land: no step written.
inline uint8_t ListWhiteKingStepsUncoveringLine(TChessboard&, uint8_t /*file*/, uint8_t /*rank*/, TMove*) {
    return 0;
}

}  // namespace core::detail
