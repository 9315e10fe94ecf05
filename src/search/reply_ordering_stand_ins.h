#pragma once
// Routines the reply ordering calls whose own work has not landed. The
// answers keep the search exact: the pruning test cuts nothing, nothing is
// logged or reported, and the position questions that only feed scores
// answer by their plain rule where it is a few lines, else with the answer
// that claims least. Remove an entry when its routine lands.
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/pending_services.h"
#include "core/detail/rules.h"
#include "core/detail/stand_ins.h"
#include "search/pruning_test.h"

namespace ordering_pending {

// The pruning test on the position after the reply; it may mark the reply.
inline int8_t PruneBySpecialHeuristics(TChessboard& b, TMove& reply) { return ::PruneBySpecialHeuristics(b, &reply); }
inline int8_t PruneBySpecialHeuristicsRecordingReason(TChessboard& b, TMove& reply) {
    return ::PruneBySpecialHeuristicsRecordingReason(b, &reply);
}

// TODO(AnalyzeSeventhRankWhitePawns): stand-in until the chessboard core
// rates White's seventh-rank pawns: nothing taken off Black's material.
inline int16_t AnalyzeSeventhRankWhitePawns(TChessboard&) { return 0; }

// TODO(CanBlackDefendSquareAfterShift): stand-in until the defence test of
// a square (CanBlackDefendPieceOnSquare) lands: no defence shown, so the
// rook's capture next to the white king is judged by the exchange.
inline bool CanBlackDefendSquareAfterShift(TChessboard&, uint8_t, uint8_t, uint8_t) { return false; }


}  // namespace ordering_pending
