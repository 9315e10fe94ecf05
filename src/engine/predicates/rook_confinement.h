#pragma once
// Is a black rook locked in, so that the search may treat it as a piece
// that takes no part in the defence? The exit tests here decide where the
// rook could stand: a square White guards only with a capturer Black
// answers, and where no short mate follows the rook's arrival.
//
// Every doubt resolves towards "the rook gets out": a rook wrongly called
// free only costs search time, one wrongly called locked in could hide a
// defence from the special heuristics.

#include <cstdint>

#include "board/position.h"

// --- black rook confinement ---
// D and T hold squares the caller reserves; L collects the squares the
// rook reaches, G the white guards the exit tests record.
// The rook on (f, r) gets out neither along its lines nor through one
// neighbouring square.
bool IsBlackRookShutIn(TChessboard& board, uint8_t f, uint8_t r, TSmallSquareList& L, const TSmallSquareList& D, TSmallSquareList& G,
                       const TSquareList& T);
// Every square the rook can use along files and ranks lies within one
// file and one rank.
bool IsBlackRookConfined(TChessboard& board, uint8_t f, uint8_t r, TSmallSquareList& L, const TSmallSquareList& D);
// Some square on the rank or file through (x, y) where the rook on
// (rf, rr) could stand; on true G is as it came in.
bool HasBlackRookExitOnLines(TChessboard& board, uint8_t x, uint8_t y, uint8_t rf, uint8_t rr, TSmallSquareList& G);
// The rook on (rf, rr) may stand on (tf, tr): White's cheapest capturer
// there (those on D left out) is answered and no short mate follows.
bool CanBlackRookUseSquare(TChessboard& board, uint8_t tf, uint8_t tr, uint8_t rf, uint8_t rr, const TSmallSquareList& D);
// Black wins the white piece on (f, r): two free capturers, or no white
// guard of it that holds (the guard found goes to G).
bool CanBlackWinWhitePieceOnSquare(TChessboard& board, uint8_t f, uint8_t r, const TSmallSquareList& S, TSmallSquareList& G,
                                   const TSquareList& T);
