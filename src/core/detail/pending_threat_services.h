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


// TODO(CanBlackParryDoubleAttackAfterWhiteMove): stand-in until the
// double-attack test lands: Black parries, so no double attack is claimed.
inline bool CanBlackParryDoubleAttackAfterWhiteMove(TChessboard&, uint8_t /*count*/, const uint8_t* /*targets*/,
                                                    const TMove&) {
    return true;
}

// TODO(CanBlackKingRenewPromotionAfterPin): stand-in until the pin tests
// land: Black renews the threat, so a pin is never an answer.
inline bool CanBlackKingRenewPromotionAfterPin(TChessboard&, const TMove&, uint8_t /*pawn*/, uint8_t /*square*/) {
    return true;
}

}  // namespace core::detail
