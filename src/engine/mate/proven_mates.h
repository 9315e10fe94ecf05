#pragma once
// Mating moves proven from what a search left behind, without searching
// again: the problem's temporary register, the global register and
// immediate mates. The window lists the proven key moves with these and
// measures how quickly White mates after each defence. Anything the stored
// data does not settle counts as unproven.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Answers of AreAllBlackRepliesProvenMated.
enum : uint8_t {
    PROVEN_REFUTED = 0,     // some reply refutes (also a stalemate)
    PROVEN_ALL_MATED = 1,   // every reply proven mated (or Black is mated now)
    PROVEN_UNSETTLED = 255, // no reply refutes, but some stays unproven
};

// TChessboard::FindProvenWhiteMatingMove, White to move: the first White
// move whose mate within n half-moves (0: the position's own count) is
// proven, written to *out; the empty move (0-0) when there is none.
TMove FindProvenWhiteMatingMove(TChessboard& board, TMove* out, uint16_t n);
// TChessboard::ListProvenWhiteMatingMoves: when the temporary register
// holds a mate for the position, every proven move goes to list (room for
// 248) with its count in *count and the first to *first; without a list
// the first proven move. Returns the first move (empty when none).
TMove ListProvenWhiteMatingMoves(TChessboard& board, TMove* first, TMove* list, uint8_t* count);
// TChessboard::AreAllBlackRepliesProvenMated, Black to move: each position
// after a reply must be proven mated within n (0: the half-moves left less
// one); with perPosition, within that position's own half-moves left.
uint8_t AreAllBlackRepliesProvenMated(TChessboard& board, uint16_t n, bool perPosition = false);
