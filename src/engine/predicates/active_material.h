#pragma once
// Black's material that can still act, a white piece's winning capture of a
// black figure, and men in front of a square: small scores of the reply
// ordering and of the promotion tests.

#include <cstdint>

#include "board/position.h"

// --- captures a move makes possible ---
uint16_t SumActiveBlackFigureMaterial(TChessboard& board);

// --- active material, winning captures ---
// Black pawns 1 each, black figures by value while neither pinned stiff
// nor blocked.
uint16_t SumActiveBlackMaterial(TChessboard& board);
bool CanWhitePieceCaptureBlackFigure(TChessboard& board, uint8_t square);
bool HasPawnOrWhiteKingAheadOnNearbyFiles(const TChessboard& board, uint8_t file, uint8_t rank);
