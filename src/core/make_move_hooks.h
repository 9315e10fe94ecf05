#pragma once
// The seam of the make-moves for the steps that later work fills in: the
// global-register flag, the special-heuristics bookkeeping and the material
// verdicts. Every hook does nothing yet and lets the move stand, which keeps
// the search exact (only without those prunings).
//
// Results: true / MOVE_MADE lets the move go on; false / MOVE_REFUSED
// refuses it; MOVE_MADE_BLACK_ESCAPES (Black only) makes it and rules that
// Black has escaped.
#include <cstdint>

#include "core/chessboard.h"

namespace core::hooks {

// White's make-move, inside the capture bookkeeping: promoted-piece counter,
// bare-king test (may refuse), wrong-bishop flag.
// TODO(material verdicts): stand-in until the material-verdict steps land.
inline bool WhiteCaptureMaterialSteps(TChessboard&, const TMove&, uint8_t /*captured*/) { return true; }

// White's make-move after a capture: the special-heuristics squares and
// SH_KEYSQUARE, the global-register flag, the knight-ending refusals (may
// refuse) and the relaxations after a capture.
// TODO(special-heuristics bookkeeping): stand-in until it lands.
inline bool WhiteAfterCapture(TChessboard&, const TMove&, uint8_t /*captured*/) { return true; }

// White's make-move after a promotion: global-register flag, queen-promotion
// step, wrong-bishop clean-up.
// TODO(global-register flag): stand-in until it lands.
inline void WhiteAfterPromotion(TChessboard&, const TMove&) {}

// Black's make-move after taking a White piece: SH_SAVEQUEEN/ROOK marks (rook
// or queen taken) and search-flag bit 0x8.
// TODO(special-heuristics bookkeeping): stand-in until it lands.
inline void BlackAfterCapture(TChessboard&, const TMove&, uint8_t /*captured*/) {}

// Black's king moves: SH_KEYWHITEFIGURE test, edge-breach marks, the
// king-and-pawn verdict.
// TODO(material verdicts): stand-in until it lands.
inline uint8_t BlackAfterKingMove(TChessboard&, const TMove&) { return MOVE_MADE; }

// Black's make-move after the half-move count fell: SH_DONTLETFIGUREUNBLOCK
// and SH_KEYSQUARE follow-up.
// TODO(special-heuristics bookkeeping): stand-in until it lands.
inline void BlackAfterMove(TChessboard&, const TMove&) {}

// Black's material steps: minor-piece classification and wrong-bishop test.
// TODO(material verdicts): stand-in until it lands.
inline uint8_t BlackMaterialVerdicts(TChessboard&, const TMove&, uint8_t /*captured*/) { return MOVE_MADE; }

// The global-register flag of Black's make-move (search-flag bit 0x800).
// TODO(global-register flag): stand-in until it lands.
inline void BlackGlobalRegisterFlag(TChessboard&) {}

// Black's make-move: the single-queen set-up.
// TODO(special-heuristics bookkeeping): stand-in until it lands.
inline void BlackSingleQueenSetUp(TChessboard&, const TMove&) {}

}  // namespace core::hooks
