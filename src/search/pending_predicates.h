#pragma once
// Predicates of other subsystems that the candidate generators and the mate
// probes call, here until their owners build them. Each body is either the
// routine itself where it is short and fully specified, or a stand-in with
// the answer that keeps a candidate rather than dropping it (the search
// stays exact, only slower). Each is marked with the routine it stands for.
#include <cstdint>

#include "core/chessboard.h"

namespace pending {

// TODO(AppendKingApproachMoves): the core's routine, written here until the
// core has it: king steps to squares neither White's nor attacked by Black
// that end exactly two squares from the black king; listed moves skipped.
uint8_t AppendKingApproachMoves(TChessboard& board, TMove* list, uint8_t count);
// TODO(FilterCapturesNearBlackKing): stand-in keeps every capture of a
// black bishop, rook, queen or knight, near the king or not.
uint8_t FilterCapturesNearBlackKing(TChessboard& board, TMove* list, uint8_t count);
// The core's TChessboard::HasLegalBlackMove (kept here for the callers' namespace).
bool HasLegalBlackMove(TChessboard& board);
// The core's FindWhitePieceEnPrise (kept here for the callers' namespace).
uint8_t FindWhitePieceEnPrise(TChessboard& board);
// TODO(TestBlackPromotionsAgainstWhitePiece): stand-in answers true, so a
// The core's AreAllWhiteMovesToSquareStalemating.
bool AreAllWhiteMovesToSquareStalemating(TChessboard& board, uint8_t square);
// TODO(DoesBlackFigureGuardKingZone): stand-in true (the capture is kept).
bool DoesBlackFigureGuardKingZone(TChessboard& board, uint8_t square);
// TODO(HasSingleBlackDefence): stand-in true (the threat test decides).
bool HasSingleBlackDefence(TChessboard& board);
// TODO(AppendWhitePawnMovesFromSixthRank): stand-in appends every legal
// TODO(AppendWhiteEvasionsWithCheckOrPromotionThreat): stand-in appends
// TODO(CanBlackFigureBeReleased): a black piece next to the figure in one
// of its directions, with the square beyond on the board, has a legal move.
bool CanBlackFigureBeReleased(TChessboard& board, uint8_t square);

// The move is one of the first `count` of the list (from, to, promotion kind).
bool IsListed(const TMove* list, uint8_t count, const TMove& move);

}  // namespace pending
