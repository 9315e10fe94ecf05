#pragma once
// The position record with the engine's free helpers on it. The record,
// the move and the square lists are the board library's (board/); the
// engine's predicates are declared in the headers of their families.

#include <cstdint>

#include "board/position.h"

class TChessProblem;
class TSearchContext;

// The context's sea-snake qualifiers (pendulum, approach and turn-back
// squares, region cache keys) from its record m_SeaSnake.
void StoreSeaSnakeSquares(TSearchContext& ctx);

// The pendulum as the black-piece analysis finds it (the white king on its
// triangulation square); no pendulum when it cannot swing freely.
TSeaSnakeRecord AnalyseSeaSnakePendulum(TChessboard& b, TSquareList& figures, TSmallSquareList& busy,
                                        TSmallSquareList& second, TSmallSquareList& pawnTests, TSmallSquareList& moved,
                                        TSmallSquareList& figureTests, int8_t& count);

// Orders the list by king distance from the square, then by file plus rank
// distance, nearest first (stable); a square listed twice stays once.
void SortSquaresByDistance(TSmallSquareList& list, uint8_t square);
// Writes the move's from and to squares into out[0], out[1]; returns out.
uint8_t* CopyMoveFromTo(uint8_t* out, const TMove& move);
// The first listed square nearest to `square` in king steps (the list is
// not empty; alias FindNearestSquareInList).
uint8_t FindListedSquareNearestTo(const TSquareList& list, uint8_t square);

// The legality test of an en-passant capture that the reply ordering and
// the candidate expansion use: every such capture counts.
bool AlwaysTrue(const TChessboard& board);

// x strictly between x1 and x2, y strictly between y1 and y2 (either order).
bool IsPointStrictlyInsideRectangle(int8_t x, int8_t y, int8_t x1, int8_t y1, int8_t x2, int8_t y2);
// 1, 1, 2, 3, 4, 5, 6, 6 for a file or rank 0..7.
uint8_t ClampToInnerCoordinate(uint8_t coordinate);
// The square lies on a1-h8 or h1-a8.
bool IsSquareOnLongDiagonal(uint8_t square);

// Codes the board painting can draw: empty, the twelve pieces, and 0xA2
// (painted as a black pawn).
bool IsDrawablePieceCode(uint8_t code);
// q lies on the key diagonal given by the pair: q - a and q - b are both
// multiples of 9 or both of 7 (no board-edge test; the board is not read).
bool IsSquareOnKeyDiagonal(const TChessboard& board, uint8_t q, const uint8_t pair[2]);
// The squares next to the king on `king` that a knight on `knight` attacks:
// count 0, 1 or 2, each as (file, rank).
struct TKnightCoveredSquares {
    uint8_t m_byCount;
    uint8_t m_aSquares[2][2];
};
TKnightCoveredSquares GetKingSquaresCoveredByKnight(uint8_t knight, uint8_t king);
