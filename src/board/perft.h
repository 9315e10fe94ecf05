#pragma once
// Counting the leaves of the legal-move tree with the board's generators,
// evasions, filters and rule steps of making a move. With verification every node
// also checks the incremental fields against a full rebuild and the legal
// list against an independent brute-force legality test.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "board/position.h"

#ifdef QUORVEL_SANITIZE
inline constexpr bool PERFT_VERIFY_BY_DEFAULT = true;
#else
inline constexpr bool PERFT_VERIFY_BY_DEFAULT = false;
#endif

// Thrown by a verifying perft when a node disagrees with the oracle.
class PerftMismatch : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The board must own (or point to) a search context, have the side to move
// and at least `depth` half-moves left (see SetSideToMove).
uint64_t Perft(TChessboard& board, int depth, bool verify = PERFT_VERIFY_BY_DEFAULT);

// The checks of one verifying node (throws PerftMismatch): derived fields
// equal a full rebuild of a copy, and the legal list equals the moves that a
// brute-force test finds legal.
void VerifyPerftNode(TChessboard& board);
