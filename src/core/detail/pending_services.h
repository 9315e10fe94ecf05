#pragma once
// Stand-ins for the services of the attack, reach and pattern predicates
// (and a few others) that the position tests call before those predicates
// exist. Each gives the answer that claims least: no win, no hold, no
// safe square, nothing blocked, so that a test built on it proves nothing it
// has not seen. Where the service is a few lines of plain rule the stand-in
// answers exactly. Remove each one when its routine lands.
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/mate_search_calls.h"
#include "core/search_context.h"

namespace core::pending {

// ---------------------------------------------------------------- checks and captures

// TODO(EvaluateWhitePromotionMove): stand-in until the reach predicates
// land: no promotion counts (flag 0, gain 0).
inline void EvaluateWhitePromotionMove(TChessboard&, uint8_t* flag, uint8_t* gain, uint8_t, uint8_t, uint8_t,
                                       uint8_t) {
    *flag = 0;
    *gain = 0;
}
// TODO(GetWhiteImmediateCaptureValue): stand-in until the attack predicates
// land: White wins nothing at once.
inline uint8_t GetWhiteImmediateCaptureValue(TChessboard&) { return 0; }

// ---------------------------------------------------------------- black replies

// TODO(CollectStrongBlackReplies): stand-in: every reply is kept.
inline uint8_t CollectStrongBlackReplies(TChessboard&, uint8_t count, TMove*) { return count; }
// TODO(FindMateIn2WithTempRegister): the mate-in-two test of the search
// (which probes the temporary register) answers the same question.
inline bool FindMateIn2WithTempRegister(TChessboard& b) { return IsMateInTwo(b); }

// ---------------------------------------------------------------- lines and guards

// TODO(ListWhiteLinePiecesThroughSquare): stand-in: no entries.
inline uint8_t ListWhiteLinePiecesThroughSquare(const TChessboard&, uint8_t, uint8_t*, uint8_t*) { return 0; }
// TODO(ListWhiteMovesStoppingPawn): stand-in until the attack predicates
// land: no stopping move is known.
inline uint8_t ListWhiteMovesStoppingPawn(TChessboard&, uint8_t, uint8_t, uint8_t, uint8_t, TMove*) { return 0; }

// ---------------------------------------------------------------- black guards and checks


// ---------------------------------------------------------------- generators

// ---------------------------------------------------------------- global register


// ---------------------------------------------------------------- sea-snake finder

}  // namespace core::pending
