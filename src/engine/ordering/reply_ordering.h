#pragma once
// Ordering of Black's replies in the black-to-move nodes: one call tries to
// settle the node without search (a repetition, a check that mates White or
// cannot be met, a temporary-register answer, the pruning test), scores
// every other reply (reply_scoring.h), drops the replies that need no search
// and sorts the rest so that the most dangerous defence comes first.
//
// Results: n > 0 search replies[0..n-1] in that order; 0 nothing to search
// (every reply refused); 1 with replies[0] replaced: the make-move ruled
// that reply an escape; -1 doubtful (holds only under the special
// heuristics); -2 no mate (a reply refutes); -3 repetition (the context's
// m_aSlotDepth entry of the reply slot, alias m_ashRepetitionDepth, tells the
// depth). Every legal reply survives unless a reply is proven to refute or
// the special heuristics of a first pass cut it; an illegal reply is dropped.
//
// The members are one routine with three settings: the moves log, whether
// the special heuristics are verified (VerifyHeuristics 1, else 0 or -1 read
// from the context), and reports of refuting replies (which then do not end
// the ordering). The reply board is the ply-stack slot below the node; no
// member allocates. Context bookkeeping: m_byReplyOrderingNesting (alias
// m_byOrderingNesting) and m_pReplyOrderingStartBoard (alias
// m_pOrderingEntryBoard).
#include <cstdint>

#include "engine/predicates/chessboard.h"

//                                     moves log  VerifyHeuristics  reports
int OrderBlackReplies(TChessboard& board, int count, TMove* replies);                  //  -    1       -
int OrderBlackRepliesLogging(TChessboard& board, int count, TMove* replies);           //  yes  1       -
int OrderBlackRepliesNoVerify(TChessboard& board, int count, TMove* replies);          //  -    0, -1   -
int OrderBlackRepliesLoggingNoVerify(TChessboard& board, int count, TMove* replies);   //  yes  0, -1   -
int OrderBlackRepliesReporting(TChessboard& board, int count, TMove* replies);         //  -    1       yes
int OrderBlackRepliesLoggingReporting(TChessboard& board, int count, TMove* replies);  //  yes  1       yes

// The reduced members: the same routine in quick and short mode whatever
// the node, without the listed-figure rule, the check, register and flight
// probes, the check penalty and the verification of the kept replies.
//                                                                                 moves log  pruning test
int OrderBlackRepliesReduced(TChessboard& board, int count, TMove* replies);         //  -    forced-mate swap, surrounded king
int OrderBlackRepliesReducedB(TChessboard& board, int count, TMove* replies);        //  -    heuristics' test, checking-promotion probe
int OrderBlackRepliesReducedLogging(TChessboard& board, int count, TMove* replies);  //  yes  as ReducedB, recording the reason

// The probe that stands for SH_ASSERTBLACKKINGSURROUNDED in the members
// without heuristic verification, on the position after a black reply: cut
// (true) when the black king has at least 5 flights before and after the
// reply and White has no mate within two moves. The recording twin also
// leaves the heuristic's bit in the context for the moves log.
bool PruneByAssertBlackKingSurrounded(TChessboard& board);
bool PruneByAssertBlackKingSurroundedRecordingReason(TChessboard& board);

// The short mate searches of the special-heuristics pruning test, White to
// move: a mate in at most n moves (2n - 1 half-moves, never more than the
// board has left), for n = 1 just the mate in one. The checks-only twin
// plays only checks from 5 half-moves of budget on. A stop gives false and
// stores nothing; mates found go into the temporary register.
bool FindShortMateForPruning(TChessboard& board, uint16_t n);
bool FindShortMateForPruningB(TChessboard& board, uint16_t n);
