#pragma once
// Cheap pawn-structure scans: black pawns on a file or ahead of a white
// pawn, the black king by its own advanced pawn, and whether a step of the
// white king would let a black pawn run.

#include <cstdint>

#include "board/position.h"

// --- pawn structure ---
bool HasBlackPawnOnFile(const TChessboard& board, uint8_t file);
bool IsWhitePawnBlockedOrOpposed(const TChessboard& board, uint8_t file, uint8_t rank);
bool IsBlackKingNearOwnAdvancedPawn(const TChessboard& board);
bool DoesWhiteKingStepReleaseBlackPawn(TChessboard& board, uint8_t square);

uint8_t CountBlackPawnsAheadOnFileAndNeighbours(const TChessboard& board, uint8_t file, uint8_t rank);
