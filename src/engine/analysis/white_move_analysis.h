#pragma once
// The analysis of White's candidate list at a white-to-move node
// (TChessboard::AnalyseWhiteMoves): it gives every candidate an ordering key
// in its score byte, drops the candidates the make-move refuses, sorts the
// list and returns how many candidates the node searches (they stand first).
//
// Two ways of judging: the deep path plays every candidate and tests every
// black reply for a short mate (keys read unsigned: 255 dropped, 254 and 253
// kept behind every ordinary key); the main path keys each candidate from
// position tests (keys read signed: 127 dropped, 126 repetition, 125 no mate
// or last, -127 register mate, -128 first). A kept candidate never carries
// the drop mark of its path, so the returned count always covers it.
// A key changes only the order. Candidates are left out only where a
// heuristic of the mask asks for it (SH_SKIPWORSTWHITEMOVES, the key figure
// leaving its line below the root) and where the tablebase answers; a
// pruning may miss a mate, never invent one.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Returns the count to search. mateFound (alias pnAnswer) is set when the
// tablebase answers the node (a mate within the half-moves left; the list is
// then the tablebase's); markedCount (pbyMarkedMoves) counts the deep
// path's candidates with at most one open reply; light (bNearHorizon) is the
// caller's closeness to its horizon; retryWithoutDLFU (pbDLFUChosen) is set
// when the analysis itself switched SH_DONTLETFIGUREUNBLOCK on. Pointers may
// be null.
uint8_t AnalyseWhiteMoves(TChessboard& board, uint8_t count, TMove* moves, bool* mateFound, uint8_t* markedCount,
                          bool light, bool* retryWithoutDLFU);

// The rules shared by both paths, exposed for their tests.
namespace white_move_analysis {
// Deep path: the running score S' as the unsigned key of a kept candidate
// (never the drop mark 255).
uint8_t DeepPathKey(int16_t score);
// The hint shift at the end of either path: one better, never onto or past
// the drop mark and never wrapping.
uint8_t ShiftDeepPathKey(uint8_t key);
int8_t ShiftMainPathKey(int8_t key);
// The count returned for `kept` candidates under SH_SKIPWORSTWHITEMOVES.
uint8_t CutWorstMoves(uint8_t kept);
// The first white pawn of the seventh rank (a7 to h7) that promotes safely
// by the seventh-rank rule (in check only by taking the checker); 255 none.
// The deep path's promotion scan and the main path's promoting pawn.
uint8_t FindSafelyPromotingPawn(TChessboard& board);
}  // namespace white_move_analysis
