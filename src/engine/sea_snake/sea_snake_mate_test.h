#pragma once
// The sea-snake generator's own mate test: White to move, does White mate
// within the half-moves left? The register and the quicker-mate search are
// asked first; then White's moves are tried against the second reduced
// reply ordering, one square followed through Black's replies to a goal.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// `tracked`, `goal`: squares, 255 none. A reply that brings the tracked
// piece onto the goal is answered without search.
bool HasWhiteMateWithinPliesLeft(TChessboard& board, uint8_t tracked, uint8_t goal);
