#pragma once
// A small static exchange on one square, and yes-or-no tests of who can
// take what there: cheap listed pieces, a lone undefended black pawn taker,
// the capture of a checker that just moved, a white piece that loses its
// last defender, frozen white pieces and the safety of the last move's target.

#include <cstdint>

#include "board/position.h"

// --- static exchange and capture tests ---
bool HasListedPieceCheaperThan(const TChessboard& board, uint8_t count, const uint8_t* list, uint8_t limit);
uint8_t FindLoneUndefendedBlackPawnCapturer(const TChessboard& board, uint8_t square);  // 0 none
bool CanWhiteCaptureCheckingPiece(TChessboard& board);
uint8_t CheckLastCaptureOnParent(const TChessboard& board);                    // 255 none
uint8_t FindWhitePieceLosingLastDefender(const TChessboard& board, uint8_t square);  // 255 none
void ListFrozenWhiteRooksBishopsKnights(const TChessboard& board, TSmallSquareList& list);
bool IsLastMoveTargetSafeFromWhite(const TChessboard& board);
