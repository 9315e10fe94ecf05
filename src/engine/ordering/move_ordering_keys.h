#pragma once
// Sort keys of White's candidate lists (checks, mate threats, safe queen
// promotions, hanging pieces, black promotion threats), the ordering of the
// queen searches, and two small helpers of the reply ordering.

#include <cstdint>

#include "board/position.h"

// --- move-ordering keys ---
// search of engine/mate/mate_search.h) ---
// Each move is played on the next ply slot; its signed key goes to
// m_chScore (127 refused), then the list is sorted ascending. Both
// return the number of legal moves.
uint8_t AssignMoveSortKeys(TChessboard& board, uint8_t count, TMove* moves);
uint8_t AssignCheckingMoveSortKeys(TChessboard& board, TMove* moves, uint8_t count);
// Within one black rook's replies: contact checks next to the white king
// forward, the more the nearer the king stands to an edge (alias
// PenaliseMovesNextToWhiteKing). Scores saturate at -128.
void FavourMovesNextToWhiteKing(TChessboard& board, TMove* moves, int32_t count);
bool AreAllListedMovesByOnePiece(const TChessboard& board, const TMove* moves, uint8_t count);
// Black to move, not in check: after a black pass White mates in one.
bool ThreatensMateInOne(TChessboard& board);
// The best gain of a black promotion on the next move: the piece taken
// plus 8 when White cannot take back, 8 for a push White cannot take back.
uint8_t EvaluateBlackPromotionThreat(TChessboard& board);
