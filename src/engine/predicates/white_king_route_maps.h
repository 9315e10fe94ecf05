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
