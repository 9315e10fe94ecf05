#pragma once
// Can White stop a black pawn on the second rank: the verdict of the reply
// ordering and the white-move analysis, White's stopping moves and the
// routines that qualify them (a pin that keeps the pawn off its target, a
// stop that fails, king steps that unmask a line onto the target).

#include <cstdint>

#include "board/position.h"

// --- stopping a black pawn on the second rank ---
uint8_t ListWhiteKingUnmaskingMoves(TChessboard& board, int8_t file, int8_t rank, TMove* out);
bool DoesWhiteMovePinPieceOnSquare(TChessboard& board, const TMove& move, uint8_t a, uint8_t b);
bool IsWhiteStopMoveRefuted(TChessboard& board, const TMove& move, uint8_t a, uint8_t b);
// White's moves that keep the black pawn off its promotion target, the
// key in m_chScore (0 a stop, 1 a stop whose piece Black takes for
// nothing while its material counts, 2 a check), sorted by key. In check
// only the king's answers.
uint8_t ListWhiteMovesStoppingPawn(TChessboard& board, uint8_t pawnFile, uint8_t pawnRank, uint8_t targetFile, uint8_t targetRank,
                                   TMove* out);
// 0, 1, 2 or 255.
uint8_t EvaluateBlackPawnPromotionOnFile(TChessboard& board, int8_t file, int8_t flag);
