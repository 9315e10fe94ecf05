#pragma once
// A white-king region: the squares over which the white king is steered
// toward one target, with each square's path length to it and the next step
// of that path, and the route-step map that restricts where a route may go
// on. The region cache (engine/predicates/white_king_region_cache.h) builds these and
// hands them out as snapshots that never change, so the route steps of core
// (TChessboard::FindKingRouteStep, ChooseSeaSnakeKingStep) read them without
// a lock.
#include <cstdint>
#include <memory>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/route_step_map.h"

struct TWhiteKingRegionEntry {
    // 1 or more: the king may stand there (2: also a square of a tempo
    // triangle, which a sea-snake route must not pass); -1: allowed unless a
    // black pawn attacks it (outside the region, entered only by taking that
    // pawn); 0 or another negative value: forbidden.
    int8_t m_aAllowed[64];       // alias allowed, m_aMark
    int8_t m_aPathLength[64];    // king steps to the target, 0 or below none (alias pathLength, m_aDistance)
    int8_t m_aNextStep[64];      // second square of that path, the target for a one-step path
    uint8_t m_aRegion[64];       // the squares the flood fill reached, in the order found
    uint8_t m_byRegionCount = 0;
    bool m_bProvisional = false;  // computed with fewer than 9 half-moves left
    // The route-step map of the king-path search (alias squareSet), shared
    // with its builder: the fallback build may still add steps after the
    // entry is stored, so readers hold the map's lock shared and writers
    // exclusively.
    std::shared_ptr<const TRouteStepMap> m_pSquareSet;

    TWhiteKingRegionEntry() {
        for (int s = 0; s < 64; ++s) m_aAllowed[s] = m_aPathLength[s] = m_aNextStep[s] = -1;
        for (uint8_t& s : m_aRegion) s = 0;
    }

    const TRouteStepMap* SquareSet() const { return m_pSquareSet.get(); }
    bool InRegion(uint8_t square) const {
        for (int i = 0; i < m_byRegionCount; ++i)
            if (m_aRegion[i] == square) return true;
        return false;
    }
    // The route-step list of `square` copied out; false when the map has no
    // entry for it (no restriction).
    bool FindSuccessors(uint8_t square, TSmallSquareList& out) const {
        return m_pSquareSet && m_pSquareSet->Lookup(square, out);
    }
    // The allowed table as the square map of the route searches: 1 or more
    // open, -1 open once the black pawns guarding it are taken (255), any
    // other value closed.
    void RouteMap(uint8_t out[64]) const {
        for (int s = 0; s < 64; ++s) out[s] = m_aAllowed[s] >= 1 ? uint8_t(m_aAllowed[s]) : m_aAllowed[s] == -1 ? 255 : 0;
    }
};

// The result of a white-king route map builder: the square map in the form
// of the route searches (0 closed, 1 open, 255 open once the attacking black
// pawns are taken), and the route from the king's route step to its target
// with a list of squares, which the sea-snake route planner fills.
struct TWhiteKingRouteMap {
    uint8_t m_aSquareMap[64];
    uint8_t m_aRouteSquares[64];
    uint8_t m_byRouteLength;
    TSmallSquareList m_Squares;
};
