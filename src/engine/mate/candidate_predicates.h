#pragma once
// Small predicates that the candidate generators, the forcing appenders, the
// threat tests and the mate probes share: the single black defence, the
// king's approach steps, the near-king capture filter and the king-zone
// guard of a black figure; three forward to the core under the callers'
// namespace.
#include <cstdint>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/analysis/candidate_test_predicates.h"
#include "engine/predicates/usable_black_moves.h"
#include "engine/predicates/chessboard.h"

namespace candidate_predicates {

// The white king's steps to squares neither White's nor attacked by Black
// that end exactly two squares from the black king; listed moves skipped.
uint8_t AppendKingApproachMoves(TChessboard& board, TMove* list, uint8_t count);
// Keeps, in order, the captures of a black rook or queen at most three
// squares from the black king (on both axes), or of a black bishop or
// knight at most two; returns the new count.
uint8_t FilterCapturesNearBlackKing(TChessboard& board, TMove* list, uint8_t count);
// The predicate of engine/predicates/usable_black_moves.h, under the callers' namespace.
using ::HasLegalBlackMove;
// The core's FindWhitePieceEnPrise (kept here for the callers' namespace).
using ::FindWhitePieceEnPrise;
// The core's AreAllWhiteMovesToSquareStalemating.
using ::AreAllWhiteMovesToSquareStalemating;
// The black figure on the square covers a square next to the black king:
// a knight at king distance at most 3 and not 3 away on both axes; a rook
// or queen beside the king's file (rank) whose walk towards the king
// reaches its zone before any man, or next to the king; a bishop or queen
// on the king's file or rank within two squares, or whose diagonal walk
// reaches the zone first.
bool DoesBlackFigureGuardKingZone(const TChessboard& board, uint8_t square);
// Black to move: exactly one reply holds off a quick mate (a reply after
// which White mates in one, or that a short mate or a forcing line answers,
// is no defence; a reply a special heuristic rules an escape ends the test
// with false). The defence found goes to *defence when given.
bool HasSingleBlackDefence(TChessboard& board, TMove* defence = nullptr);
// A black piece next to the figure in one of its directions, with the
// square beyond on the board, has a legal move.
bool CanBlackFigureBeReleased(TChessboard& board, uint8_t square);

// The move is one of the first `count` of the list (from, to, promotion kind).
bool IsListed(const TMove* list, uint8_t count, const TMove& move);

}  // namespace candidate_predicates
