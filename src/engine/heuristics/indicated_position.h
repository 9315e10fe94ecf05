#pragma once
// Positions the user indicated for SH_ZUGZWANG: which pieces stand away from
// their indicated squares, whether a position matches an indication (black
// pawns of its list may differ), how to order White's moves toward it, and
// whether White can force it, or a mate, within a few half-moves.

#include <cstdint>

#include "board/position.h"

// --- reaching an indicated position ---
// `indicated`: the 64 squares of the indicated position; `pawns`: the
// black pawn squares on which it may differ.
uint8_t ListDisplacedWhitePieces(const TChessboard& board, const uint8_t* indicated, const TSmallSquareList& pawns,
                                 TSmallSquareList& out);
uint8_t ListDisplacedBlackPieces(const TChessboard& board, const uint8_t* indicated, TSmallSquareList pawns, TSmallSquareList& out);
bool MatchesIndicatedPosition(const TChessboard& board, const uint8_t* indicated, const TSmallSquareList& pawns);
void OrderMovesTowardPosition(TChessboard& board, TMove* moves, uint8_t count, const uint8_t* indicated, const TSmallSquareList& pawns);
bool CanReachIndicatedPosition(TChessboard& board, uint16_t budget, const uint8_t* indicated, const TSmallSquareList& pawns,
                               bool checksOnly, bool quickerMate);
