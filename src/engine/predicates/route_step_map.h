#pragma once
// TRouteStepMap: route-step constraints of a white-king region (built by the
// region cache, read by the route searches of every search thread). A square
// with an entry may be left only towards the squares of its list; an empty
// list makes the square a dead end. Readers hold the lock shared for each
// look; the builder holds it exclusively while it changes the map.
#include <cstdint>
#include <map>
#include <shared_mutex>

#include "engine/predicates/chessboard.h"

struct TRouteStepMap {
    std::map<int8_t, TSmallSquareList> m_mapSteps;
    mutable std::shared_mutex m_Lock;

    // The entry of `square` copied out under the reader lock; false without one.
    bool Lookup(uint8_t square, TSmallSquareList& out) const {
        std::shared_lock<std::shared_mutex> lock(m_Lock);
        const auto it = m_mapSteps.find(int8_t(square));
        if (it == m_mapSteps.end()) return false;
        out = it->second;
        return true;
    }
};
