#pragma once
// Register probes of a node: settle a position with Black to move from what
// the registers hold, without searching.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Answers of ProbeRegistersForNode.
enum : uint8_t {
    PROBE_ALL_REPLIES_LOSE = 1,  // every reply is proven lost within r - 1 (or Black is mated)
    PROBE_ESCAPE = 0,            // some reply is proven to escape, or Black is stalemated
    PROBE_UNDECIDED = 255,       // some reply is proven neither way
};

// TChessboard::ProbeRegistersForNode. Board with Black to move; the replies
// are made in the next ply-stack slot, the board itself is not changed.
// A doubtful register entry (no mate only under the caller's heuristics)
// leaves its reply undecided: it proves no escape.
uint8_t ProbeRegistersForNode(TChessboard& board);
