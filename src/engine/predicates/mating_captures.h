#pragma once
// Tests the heuristic chooser runs on start and imagined positions: a white
// capture after which every black reply is mated, moving the white king off
// a square where Black has no dangerous check, and a white figure move after
// which no black reply escapes a short mate.

#include <cstdint>

#include "board/position.h"

// --- mating captures, short-mate escapes, white king steps ---
// White to move: a capture that cannot simply be taken back after which
// every black reply is mated (or Black is mated at once); written to
// the context's m_nMateMove.
bool FindWhiteCaptureForcingMate(TChessboard& board);
// Move the white king (on this record: board, king square, check state)
// to a neighbour at least two (one) king steps from (file, rank) where
// Black has no check White cannot answer by a capture, else to the first
// free unattacked neighbour; false, unchanged, when there is none. True
// at once when the king already stands that far away.
bool StepWhiteKingAwayFromSquare(TChessboard& board, uint8_t file, uint8_t rank);
bool StepWhiteKingOffSquare(TChessboard& board, uint8_t file, uint8_t rank);
// White to move: 1 when a move of a white figure (the SH_KEYWHITEFIGURE
// figure left out) leaves no black reply that escapes a short mate.
uint8_t HasWhiteFigureMoveForcingShortMate(TChessboard& board);
// Black to move: 1 when a reply escapes (the make-move rules it so, the
// pruning test cuts it, or White has no mate in two after it); with
// SH_FINDFORCEDMATE switched off for the scan.
uint8_t HasBlackReplyEscapingShortMate(TChessboard& board);
uint8_t ScanBlackRepliesForShortMateEscape(TChessboard& board);
