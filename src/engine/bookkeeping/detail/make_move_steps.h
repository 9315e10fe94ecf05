#pragma once
// The steps of the make-moves that run only when material or the special
// heuristics change: the material verdicts, the special-heuristics
// bookkeeping and the upward link for the heuristics' parameter word. The
// make-move family (engine/bookkeeping/make_move.cpp) calls them at its fixed steps.
#include <atomic>
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace core::detail {

// Results of a verdict step of Black's make-move.
enum : uint8_t {
    VERDICT_NONE = 0,      // no verdict: the move goes on
    VERDICT_ESCAPE = 255,  // Black has escaped (the make-move answers 255)
};

// ---------------------------------------------------------- material
// "Bishops of one colour": one bishop, or all on squares of one colour.
bool AreWhiteBishopsOfOneColour(const TChessboard& b);
// Colour of the first White bishop (tracked, else the first from a1).
uint8_t FirstWhiteBishopColour(const TChessboard& b);

// White's capture bookkeeping: promoted-piece count, bare-king test and
// wrong-bishop flag. False refuses the capture (only with bareKingRefusal).
bool WhiteCaptureMaterialSteps(TChessboard& b, uint8_t captured, uint8_t mover, uint8_t to, bool bareKingRefusal);
// White's knight endings after a capture: true refuses the capture.
bool IsKnightEndingCaptureRefused(TChessboard& b);
// After a White promotion: the wrong-bishop bit no longer fits.
void WrongBishopCleanUp(TChessboard& b);
// Black took a White figure: search-flag bit 0x8.
void MarkFewBlackKingNeighbours(TChessboard& b);
// Black king move with only the king left to Black: drawn pawn endings.
uint8_t KingAndPawnVerdict(const TChessboard& b);
// Black's minor-piece classification (generator: the register generator's
// variant, run at every depth and without the promotion race).
uint8_t MinorPieceClassification(TChessboard& b, bool replyCaptured, bool generator);
// Black's wrong-bishop test; cornerVerdicts false keeps only the bit.
uint8_t WrongBishopTest(TChessboard& b, bool cornerVerdicts);

// ---------------------------------------------------------- heuristics
// The parameter word after the mask changed (TChessboard::ComputeHeurParams,
// engine/heuristics/special_heuristics.h).
void RecomputeHeurParams(TChessboard& b);

// White after a capture on `square` (the captured man's square): the
// blocked-figure squares and SH_KEYSQUARE.
void WhiteCaptureHeuristicSquares(TChessboard& b, const TMove& move, uint8_t captured, uint8_t square);
// White after a capture, once the register flag and the knight endings
// are decided: the automatic relaxations.
void WhiteCaptureRelaxations(TChessboard& b, uint8_t captured);
// White's queen promotion giving a safe check along a line.
void WhiteQueenPromotionRelaxation(TChessboard& b, uint8_t to);
// Black took a White rook or queen with a deferral-marked move.
void BlackSaveQueenRookMarks(TChessboard& b, const TMove& move);
// Black's deferral-marked king move breaching an edge heuristic.
void BlackEdgeBreachMarks(TChessboard& b, const TMove& move, uint16_t pliesBefore);
// Black's blocked figures follow their piece; SH_KEYSQUARE.
void BlackFollowBlockedFigures(TChessboard& b, uint8_t from, uint8_t to, uint8_t mover);
// Black's single-queen set-up at the end of its make-move.
void BlackSingleQueenSetUp(TChessboard& b, bool replyCaptured);

}  // namespace core::detail
