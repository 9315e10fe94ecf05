#pragma once
// The quicker-mate search: before a node spends its full depth on a
// position (White to move, r half-moves left), it asks whether White mates
// much sooner, by searching the same position as a mate in 1, 3, 5 ...
// half-moves up to a small cap and stopping at the first depth that mates.
//
// One loop body serves every member; the members differ only in how the cap
// is chosen, the node searched at each depth, and the extras of the driver.
// Every member returns true when a mate within its cap is proven, leaves the
// position's half-moves left as it found them, and takes the positions it
// counted off the problem's position counter again.
//
// Context bookkeeping (read by the nodes below): m_byQuickerMateNesting
// (1 = the outermost search), m_shQuickerMateSkippedMoves (moves the running
// searches cut from the line; alias m_shQuickerMateSavedMoves) and the
// allowance m_shQuickerMateExtraMoves (alias m_shQuickerMateLateSkippedMoves):
// a stored mate that is longer than the probed depth by at most twice the
// allowance still counts, and a mate proved with it is stored for r + 2 *
// allowance.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The driver: cap from the problem's quicker-mate depth (0 or more) or from
// the automatic rules; post-loop probes when the cap is 13 or less.
bool LookForQuickerMate(TChessboard& board);

// Members with a fixed cap: min(N, r).
bool LookForQuickerMate1(TChessboard& board);
bool LookForQuickerMate3(TChessboard& board);
bool LookForQuickerMate5(TChessboard& board);
bool LookForQuickerMate7(TChessboard& board);
bool LookForQuickerMate9(TChessboard& board);
bool LookForQuickerMate11(TChessboard& board);
bool LookForQuickerMate13(TChessboard& board);
bool LookForQuickerMate15(TChessboard& board);
bool LookForQuickerMate17(TChessboard& board);
bool LookForQuickerMate19(TChessboard& board);
// The single depth min(9, r).
bool LookForQuickerMate9B(TChessboard& board);
// Every depth up to r (cap 32767).
bool LookForQuickerMateByDeepening(TChessboard& board);

// Members of the move loops of multithreading levels 2 and 1: cap from the
// problem's setting or the automatic rules when the problem caps the loops,
// else r - 2.
bool LookForQuickerMateInLoopAuto(TChessboard& board);
bool LookForQuickerMateInLoopAutoLevel1(TChessboard& board);
// The loop members with a fixed cap (1, 3, ..., 17) when the problem caps
// the loops, else r - 2.
bool LookForQuickerMateInLoop1(TChessboard& board);
bool LookForQuickerMateInLoop3(TChessboard& board);
bool LookForQuickerMateInLoop5(TChessboard& board);
bool LookForQuickerMateInLoop7(TChessboard& board);
bool LookForQuickerMateInLoop9(TChessboard& board);
bool LookForQuickerMateInLoop11(TChessboard& board);
bool LookForQuickerMateInLoop13(TChessboard& board);
bool LookForQuickerMateInLoop15(TChessboard& board);
bool LookForQuickerMateInLoop17(TChessboard& board);

// The capped member for a run-time cap (1, 3, ..., 19, or 32767 for the
// deepening member); any other value throws ChessException "Error: no
// implementation in FindMateMultithreadingLevelThreadProcFFM for
// m_shLookForQuickerMateDepth".
bool LookForQuickerMateCapped(TChessboard& board, int cap);

// The driver's post-loop probes (engine/mate/quicker_mate_probes.cpp), on the
// position as the loop found it: queen promotions (cap 13 or less), a lone
// queen against the king and forcing lines (cap 13 only); true for a mate
// they prove within the half-moves left.
bool RunQuickerMatePostLoopProbes(TChessboard& board, uint16_t cap);

// The zugzwang replay with White passing (level 0 and level 2). When it
// proves a mate and pMateMove is not null, the mating move is put there.
bool LookForQuickerMateWithAdditionalMoves(TChessboard& board, TMove* pMateMove);
bool LookForQuickerMateWithAdditionalMovesLevel2(TChessboard& board, TMove* pMateMove);
bool LookForQuickerMateWithAdditionalMovesLevel1(TChessboard& board, TMove* pMateMove);

// The automatic depth of the driver (before the cap by r): the rules on the
// mask, the search and board flags, the material and the line. *pbGiveUp is
// set when the driver must answer false at once.
uint16_t QuickerMateAutomaticDepth(const TChessboard& board, bool* pbGiveUp);
// The cap of the driver: min(r, setting) for a setting of 0 or more, else
// min(r, automatic depth).
uint16_t QuickerMateDriverCap(const TChessboard& board, int16_t setting, bool* pbGiveUp);

