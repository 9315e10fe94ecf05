#pragma once
// Walks along the line of play (m_pParent, m_LastMove): a square traced back
// to the line's first board or forward from its second move, promoted black
// pieces and recent white queen promotions; White's pass on a child slot;
// and the loaded global-register data of a position's material.

#include <cstdint>

#include "board/position.h"

// --- services of the material verdicts and the heuristic bookkeeping ---
// The same trace bounded to the last move and six earlier ones of its side.
bool IsPieceFromRecentBlackPawn(const TChessboard& board, uint8_t square);

// --- the line of play ---
// Where the piece now on `square` stood on the line's first board.
uint8_t TraceSquareBackToRoot(const TChessboard& board, uint8_t square);
// White has a queen promoted two, four or six half-moves back.
bool WasQueenPromotedRecently(const TChessboard& board);
// On a copy already in its slot: White passes (false when the parent
// had White in check; then nothing changes).
bool MakeWhiteNullMove(TChessboard& board);
// The square followed from the line's second move on; 255 when taken.
uint8_t TraceSquareForwardFromSecondMove(const TChessboard& board, uint8_t square);

// The black piece on the square began the line as a black pawn (this
// position is the one before White's move).
bool IsPieceFromPromotedBlackPawn(const TChessboard& board, uint8_t square);
