#pragma once
// White's answers to a black check and White's captures on a square, as the
// reply ordering asks them after a black reply: the white king's flights,
// whether White can answer a check at all, interpose on it or lose a figure
// skewered behind the king, whether White can take the piece that moved
// with check, and the first white capturer of a square that no pin holds.
// All of them leave the record as they found it.

#include <cstdint>

#include "board/position.h"

// --- White's answers to a check, captures on a square ---
// White, in check, has an answer (alias CanWhiteParryCheckWithoutKing):
// exact, a "no" is confirmed by White's legal evasions.
bool CanWhiteEscapeCheck(TChessboard& board);
bool CanWhiteInterposeOnCheckLine(TChessboard& board);
// The white figure behind the king on a slider's check line that the
// check wins; 255 none.
uint8_t FindSkeweredWhitePiece(const TChessboard& board);
// First white piece that takes on the square without exposing its king;
// *out = its square, + 128 for a line piece behind a pinned white man.
bool FindUnpinnedWhitePieceCapturingOnSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out);

// White takes the black piece on the square with the king, or with a
// check Black cannot simply answer by taking back.
bool CanWhiteTakeOnSquareWithCheck(TChessboard& board, uint8_t file, uint8_t rank);
// The same test under the name the king-step scoring uses.
inline bool CanWhiteKingStepTo(TChessboard& b, uint8_t file, uint8_t rank) { return CanWhiteTakeOnSquareWithCheck(b, file, rank); }

// White king's flights with the king lifted (0..8).
uint8_t CountWhiteKingFlights(TChessboard& board);
