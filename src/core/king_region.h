#pragma once
// A white-king region: the squares over which the white king is steered
// toward one target, with each square's distance to it and the next step of
// that path, and the successor map that restricts where a route may go on.
// The region cache of the search builds and owns these; the route steps of
// core (TChessboard::FindKingRouteStep, ChooseSeaSnakeKingStep) only read
// them, the successor map under the reader lock.
#include <cstdint>
#include <map>
#include <shared_mutex>

#include "core/chessboard.h"

struct TWhiteKingRegion {
    // Above 0: in the region; -1: outside, entered by a route only from a
    // black pawn's square one rank down and one file aside (taking it);
    // 2: a square a sea-snake route must not pass.
    int8_t m_aMark[64] = {};
    // Length of the king path to the target, -1 none.
    int8_t m_aDistance[64] = {};
    // The second square of that path (the target for a one-step path).
    uint8_t m_aNextStep[64] = {};
    // Squares a route may go on to from a square; no entry: no restriction.
    std::map<uint8_t, TSmallSquareList> m_mapSuccessors;
    mutable std::shared_mutex m_SuccessorLock;

    // The successor list of `square` copied out under the reader lock;
    // false when the map has no entry for it.
    bool FindSuccessors(uint8_t square, TSmallSquareList& out) const {
        std::shared_lock<std::shared_mutex> guard(m_SuccessorLock);
        const auto it = m_mapSuccessors.find(square);
        if (it == m_mapSuccessors.end()) return false;
        out = it->second;
        return true;
    }
};
