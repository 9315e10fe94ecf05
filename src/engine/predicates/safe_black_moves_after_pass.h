#pragma once
// What Black can still do: a safe move at all, a figure with a legal move,
// and whether every white king move still leaves Black a check White cannot
// answer by a capture. Questions that need the other side to move first ask
// them after a pass on the next ply slot; the board under test is unchanged.

#include <cstdint>

#include "board/position.h"

// --- safe black moves after a pass ---
// Black has a safe move (one the make-move rules an escape, or after
// which White neither wins the moved piece, nor takes a lone queen on
// the vacated diagonal, nor mates in one); White to move: after a pass.
bool HasSafeBlackMove(TChessboard& board);
// Black to move: one of the moves of the black piece on the square is safe.
bool HasSafeBlackMoveOfPiece(TChessboard& board, uint8_t square);
// Black to move: how many of the piece's moves are safe.
uint8_t CountSafeMovesOfBlackPiece(TChessboard& board, uint8_t square);
// 1 when a black figure (not king, not pawn) has a legal move, its square
// noted in the context's m_byMobileBlackFigureSquare; White to move:
// after a pass.
uint8_t FindLegallyMobileBlackFigure(TChessboard& board);
// Every white king move (with Black to move: after a black pass) still
// leaves Black a check White cannot answer by a capture.
bool AreWhiteKingMovesAnsweredByCheck(TChessboard& board);
