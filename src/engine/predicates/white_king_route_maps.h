#pragma once
// Where the white king may stand while Black shuttles its pendulum piece,
// and the route maps built from that: the square safety test with its reply
// evaluation, and the route-map builders that store their map in the
// problem's white-king region cache. The instances A, B, C and D differ only
// in the mate test behind each black reply; each is one template
// instantiation over that test.

#include <cstdint>
#include <memory>

#include "board/position.h"

struct TSeaSnakeRecord;           // engine/run/search_context.h
struct TWhiteKingRouteMap;        // engine/predicates/king_region.h
struct TRouteStepMap;         // engine/predicates/route_step_map.h

// --- white-king square safety and route maps ---
bool AreBlackRepliesAnsweredAfterKingStepA(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations);
bool AreBlackRepliesAnsweredAfterKingStepB(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations);
bool AreBlackRepliesAnsweredAfterKingStepC(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations);
bool AreBlackRepliesAnsweredAfterKingStepD(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations);
// The same with the squares of the problem's sea-snake set opened, and
// the cache entry replaced.
TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresA(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                               const std::shared_ptr<TRouteStepMap>& steps);
TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresB(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                               const std::shared_ptr<TRouteStepMap>& steps);
TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresC(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                               const std::shared_ptr<TRouteStepMap>& steps);

// The instances differ only in the mate test behind each black reply (A
// to C ever shallower; D the capture-or-quiet-win test of the sea-snake
// lines). 1: the white king may stand on the square; the
// pawn flag (when given) gets the verdict the square would have once its
// attacking black pawns are taken.
uint8_t IsSquareSafeForWhiteKingA(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                  TSmallSquareList& continuations, uint8_t* pawnFlag);
uint8_t IsSquareSafeForWhiteKingB(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                  TSmallSquareList& continuations, uint8_t* pawnFlag);
uint8_t IsSquareSafeForWhiteKingC(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                  TSmallSquareList& continuations, uint8_t* pawnFlag);
uint8_t IsSquareSafeForWhiteKingD(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                  TSmallSquareList& continuations, uint8_t* pawnFlag);
// The king's square map for the pattern, stored in the problem's region
// cache with the route-step map filled here; the record's route step
// (m_byKingTarget2) gets the king's next route square, 255 none.
TWhiteKingRouteMap& BuildWhiteKingRouteMapA(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                            const std::shared_ptr<TRouteStepMap>& steps);
TWhiteKingRouteMap& BuildWhiteKingRouteMapB(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                            const std::shared_ptr<TRouteStepMap>& steps);
TWhiteKingRouteMap& BuildWhiteKingRouteMapC(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                            const std::shared_ptr<TRouteStepMap>& steps);
