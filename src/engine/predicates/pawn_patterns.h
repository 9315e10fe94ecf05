#pragma once
// Pawn races and known king-and-pawn draws that let the make-moves and the
// pruning test cut lines early, and small neighbourhood tests of the black
// king.

#include <cstdint>

#include "board/position.h"

// --- pawn races and king-and-pawn patterns ---
bool CanNoWhitePawnPromoteInTime(const TChessboard& board);
bool IsKingAndPawnEndingDrawn(const TChessboard& board);
bool IsWrongBishopRookPawnDrawn(const TChessboard& board);
bool HasListedPawnFreeRunNearFile(const TChessboard& board, uint8_t square);
bool HasProtectedWhitePawnNextToBlackKing(const TChessboard& board);
bool HasBlackPieceNearBlackKing(const TChessboard& board, uint8_t radius);
// Follows a square of the line's first position through the moves of
// the line: its piece's square now, or 255 when it was taken there.
uint8_t TraceSquareThroughMoveChain(const TChessboard& board, uint8_t square);

bool IsWhitePawnNextToBlackKing(const TChessboard& board);
