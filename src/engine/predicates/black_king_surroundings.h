#pragma once
// How crowded and how free the black king stands, two quick mating
// resources of White next to it (a pawn about to promote, a king step that
// uncovers a diagonal check), a quiet threat of mate in one, and the race of
// a lone black knight against a white passed pawn.

#include <cstdint>

#include "board/position.h"

// --- the black king's surroundings ---
// Black men in the king's 3x3 box (the king not counted); its flights,
// stopping at 2; the free squares two steps off that White does not
// cover (the king stays on its square for these tests); White's pieces
// other than pawns within four files and ranks of it.
uint8_t CountBlackPiecesAroundBlackKing(const TChessboard& board);
uint8_t CountBlackKingFlightsUpToTwo(const TChessboard& board);
uint8_t CountBlackKingSecondRingFreeSquares(const TChessboard& board);
uint8_t CountWhiteNonPawnsWithinFourOfBlackKing(const TChessboard& board);
// A white pawn on the 7th rank, on the black king's file or next to it,
// with the square ahead empty.
bool HasWhitePawnReadyToPromoteNearBlackKing(const TChessboard& board);
// Kings on one open diagonal with a white bishop or queen behind the
// white king: its steps off that diagonal to squares Black does not
// cover (at most 6, into `squares`); 0 otherwise.
uint8_t ListWhiteKingDiscoveredCheckSteps(TChessboard& board, uint8_t* squares);
// White has a move after which, were Black to pass, White mates in one.
bool HasWhiteMoveThreateningMateInOne(TChessboard& board);
// A lone black knight on `knight` gets in front of the white pawn whose
// next square is (file, rank), one jump per pawn step; the knight is
// only imagined on its new squares.
bool CanBlackKnightStopWhitePawn(TChessboard& board, uint8_t knight, uint8_t file, uint8_t rank);
bool CanBlackKnightStopWhitePawnFrom(TChessboard& board, uint8_t knight, uint8_t file, uint8_t rank, uint8_t previous);
