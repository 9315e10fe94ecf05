#pragma once
// Two endgame cuts of the special-heuristics pruning test: the position with
// the far, idle black pawns lifted off looked up among the precalculated
// mates, and a black rook that two white minor pieces cannot win; with the
// stalemate probe the first one needs.

#include <cstdint>

#include "board/position.h"

// --- endgame cut tests of the pruning test ---
bool HasWhiteStalematingMove(TChessboard& board);
// Changes the record (lifts black pawns): the caller saves and restores it
// (alias DoesGlobalRegisterDenyMateAfterReduction).
bool IsNoMateInReducedPosition(TChessboard& board);
bool IsBlackRookSafeFromMinorPieces(const TChessboard& board);  // alias IsBlackRookFreeAndSafe
