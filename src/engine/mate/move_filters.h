#pragma once
// The first-pass filters of the white-to-move node, shared by the nodes of
// every multithreading level: after a candidate has been played on the
// child (Black to move) and has passed the repetition test, the special
// heuristics decide whether it is searched at all.
//
// They run only in pass 1 and only while the child's mask has one of the
// heuristics they serve; a cut move is not searched and counts as doubtful
// in its node, so they may make a pass miss a mate, never invent one. Two of
// them do not cut but narrow the child's mask (and so its whole subtree).
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Heuristics served by the filters (SH_SWEEPINGWHITEROOK, SH_KEEPKINGONTHEEDGE,
// SH_DONTLEAVEMAINDIAGONAL, SH_DONTLETFIGUREUNBLOCK, SH_DONTLETPROMOTEDQUEENMOVE,
// SH_ASSERTBLACKKINGSURROUNDED, SH_DONTLETPROMOTEDFIGUREMOVE).
constexpr uint32_t kFilteredHeuristics = 0x20808a6;

// `node` (White to move) and `child` (after White's move). 0 when the move
// passes, else the bit of the heuristic whose test cut it (the reason the
// logging members print). May clear SH_SWEEPINGWHITEROOK on the child.
// `anyPass` lets the filters run outside pass 1 too (the compact search,
// where each needs only its own bit).
uint32_t FilterWhiteMove(TChessboard& node, TChessboard& child, bool anyPass = false);
// The doubtfulness of a mate from `position` (Black to move, after White's
// move from its parent) under the active special heuristics: the node's
// filters asked on a copy, as the window's doubtfulness box shows it. False
// without a parent position (no White move to judge) or a search context.
bool IsMateDoubtful(const TChessboard& position);
// Under SH_DONTLOSEANYFIGURES: marks the child (board flag 0x2000) when the
// black move that led to `node` took a white figure.
void MarkLostWhiteFigure(const TChessboard& node, TChessboard& child);

// Black passes on a copy of `board` (Black to move) in the next ply slot:
// from = to = the black king's square, one half-move less, the slot's depth
// entry cleared. Null when no slot is left.
TChessboard* MakeBlackPassOnCopy(const TChessboard& board);
