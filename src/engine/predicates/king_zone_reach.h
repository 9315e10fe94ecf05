#pragma once
// Counts around the black king: men in square boxes centred on it, the
// distinct pieces able to take on its neighbour squares, pawns near it, how
// a rook line reaches its zone; and small mobility counts of single pieces.

#include <cstdint>

#include "board/position.h"

// White pawns on files kf-2..kf+2, ranks 2-7 from kr-2 to kr+1
// (analysis::CountWhitePawnsNearBlackKing counts pawns within two king
// steps).
uint8_t CountWhitePawnsNearBlackKing(const TChessboard& board);

// --- reach lists ---
// White pieces but pawns that capture on a square next to the black king,
// appended to the list without repeats; the list's count.
uint8_t ListWhiteFiguresReachingBlackKingZone(const TChessboard& board, TSmallSquareList& list);

// --- king-zone and box counts ---
// Boxes of radius 1, 2, 3 around the black king (clipped to the board);
// white men other than pawns, the white king included; black figures.
uint8_t CountWhiteNonPawnsAroundBlackKing(const TChessboard& board);
uint8_t CountWhiteNonPawnsNearBlackKing(const TChessboard& board);
uint8_t CountWhiteNonPawnsWithinThreeOfBlackKing(const TChessboard& board);
uint8_t CountBlackNonPawnsNearBlackKing(const TChessboard& board);
// Distinct white men that can take next to the black king (pin-aware),
// the white king first when within two steps: the count leaves pawns out,
// the list (a local one when `out` is null) keeps them.
uint8_t CountWhitePiecesReachingBlackKingZone(const TChessboard& board);
uint8_t ListWhitePiecesReachingBlackKingZone(const TChessboard& board, TSmallSquareList* out);
// Black men but the king (figures only) that can take next to their king,
// appended to the caller's list; returns its count.
uint8_t ListBlackDefendersOfBlackKingZone(const TChessboard& board, TSmallSquareList& list);
uint8_t ListBlackFigureDefendersOfBlackKingZone(const TChessboard& board, TSmallSquareList& list);
uint8_t CountBlackPawnsOnSecondRank(const TChessboard& board);
// Black pawns on ranks 2 to n + 1.
uint8_t CountBlackPawnsUpToRank(const TChessboard& board, uint8_t n);
// Black's figures minus those the root's square choice recorded blocked.
uint8_t CountBlackFiguresNotRecordedBlocked(const TChessboard& board);
// A rook on the square: 2 on the king's rank or file (within one file or
// rank), 1 when its line reaches a square next to the king's zone, else 0.
uint8_t GetRookReachToBlackKingZone(const TChessboard& board, uint8_t square);

// --- single-piece counts and the mobile black figure ---
uint8_t FindLastWhitePawnSquare(const TChessboard& board);  // the highest square, 255 none
// Neighbours on the board holding no man of the colour on `square`.
uint8_t CountOpenOrthogonalNeighbours(const TChessboard& board, uint8_t square);
// Distinct white knights, bishops, rooks and queens that can take next to
// the black king.
uint8_t CountWhiteFiguresReachingBlackKingZone(const TChessboard& board);
// A black figure has a legal move (after a white pass when White is to
// move; the figure that checked before such a pass counts as mobile).
// Uses the next ply slot.
bool HasLegallyMobileBlackFigure(TChessboard& board);
