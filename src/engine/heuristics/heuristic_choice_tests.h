#pragma once
// Small position tests of the automatic choice of special heuristics and of
// the search: the queen-against-rook pattern, attacked and frozen black
// figures, the wrong bishop, a freed black figure, and the material classes;
// and the fillers of the SH_DONTLETFIGUREUNBLOCK list with all black figures
// or pawns.

#include <cstdint>

#include "board/position.h"

// --- predicates of the heuristic choice ---
bool HasAttackedBlackFigure(TChessboard& board, bool mode);
void UpdateWrongBishopFlag(TChessboard& board);  // sets or clears BF_WRONG_BISHOP
bool IsBlackPieceFrozen(const TChessboard& board, uint8_t square);
bool IsBlackKingWalledInByFrozenPieces(const TChessboard& board);
// Black figures (pawns) a1..h8 into the list; the number accepted.
uint8_t AddBlackFiguresToDontLetFigureUnblockList(TChessboard& board);
uint8_t AddBlackPawnsToDontLetFigureUnblockList(TChessboard& board);
// The black figure the move just brought to its target got free.
bool TestMovedBlackFigureEscape(const TChessboard& board, const TMove& move);
bool HasBlockedBlackPawnBackedByHeavyPiece(const TChessboard& board);
bool IsLowWhiteMaterialCase(const TChessboard& board);

// `pattern`: 4 queen squares, 3 rook squares, a spare byte, 64 squares.
bool MatchesQueenRookPattern(const TChessboard& board, const uint8_t* pattern);
