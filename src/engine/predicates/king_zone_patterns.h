#pragma once
// Counts around the two kings that the automatic choice of special
// heuristics combines: white pawns below the black king, free squares two
// steps from it, white pawns ready to promote, black pawns beside it, black
// rooks near the white king, white rook lines through the black king's
// neighbours, and the white pieces bearing on its zone. All read only.

#include <cstdint>

#include "board/position.h"

// --- king-zone counts of the heuristic choice ---
// White pawns in the box below the black king (files kf-2..kf+2; ranks
// from kr-2, or the 2nd rank with the king on the 5th, up to kr+1, within
// ranks 2 to 7).
uint8_t CountWhitePawnsBelowBlackKing(const TChessboard& board);
uint8_t CountBlackPawnsNextToBlackKing(const TChessboard& board);
// Squares two king steps from the black king, not Black's, not attacked by White.
uint8_t CountFreeSquaresTwoStepsFromBlackKing(const TChessboard& board);
// 7th-rank white pawns with the square ahead free, or a black man to take.
uint8_t CountWhitePawnsReadyToPromote(const TChessboard& board);
// Distinct black rooks bearing on the white king's neighbours.
uint8_t CountBlackRooksNearWhiteKing(const TChessboard& board);
// Neighbours of the black king that a white rook sees along a rank or file.
uint8_t CountBlackKingNeighboursOnWhiteRookLines(const TChessboard& board);
// White men but pawns (bishops, rooks and queens only) that take next to
// the black king, unpinned; the list is cleared first and returned.
TSmallSquareList& ListWhitePiecesAttackingBlackKingZone(const TChessboard& board, TSmallSquareList& list);
TSmallSquareList& ListWhiteLinePiecesAttackingBlackKingZone(const TChessboard& board, TSmallSquareList& list);
// Black takes one of the listed white pieces (the king only where White
// does not cover it).
bool CanBlackCaptureListedPiece(const TChessboard& board, const TSmallSquareList& list);
// With SH_DONTLETFIGUREUNBLOCK on: drops the list entries standing on
// either square of the pair (null: the sea-snake squares while
// SH_SEASNAKE is on); an emptied list clears the heuristic.
void RemoveDontLetFigureUnblockSquaresAt(TChessboard& board, const uint8_t* pair);
