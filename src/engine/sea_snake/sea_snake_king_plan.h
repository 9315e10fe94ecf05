#pragma once
// The white king's plan against the sea snake: the pendulum's second
// square, the square the king marches to (next to the pendulum where
// possible), the route map for that target and the king's route from its
// route step to the target.

#include <cstdint>
#include <memory>

#include "board/position.h"

struct TSeaSnakeRecord;           // engine/run/search_context.h
struct TWhiteKingRouteMap;        // engine/predicates/king_region.h
struct TRouteStepMap;         // engine/predicates/route_step_map.h

// --- the white king's plan against the sea snake ---
// Completes the record: B when unset (a safe square on A's lines, the
// exclusion lists aside), the king's target, the route map for it and
// the route from the route step to the target; A = 255 when no plan is
// found. `squares` is copied into the result.
TWhiteKingRouteMap& PlanSeaSnakeKingRoute(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                          const TSmallSquareList* excluded1, const TSmallSquareList& excluded2,
                                          const TSmallSquareList& squares,
                                          const std::shared_ptr<TRouteStepMap>& steps);
// A square beside A or B the white king can walk to and hold, nearest
// to the king; 255 none.
uint8_t ChooseWhiteKingTargetNearSeaSnake(TChessboard& board, uint8_t a, uint8_t b, const TSeaSnakeRecord& record);
