#pragma once
// The pruning test: judged on the position a black reply reached (White to
// move), it says whether White can still mate in the half-moves left under
// the special heuristics of the position's mask, so that the reply ordering
// can end a line early. Runs while the black-to-move position's pass is at
// most 1; pass 2 never calls it.
//
// Verdicts: 0 keep, 1 doubtful cut (no mate under the heuristics in force),
// 2 no-mate cut (no mate at all), -1 uncertain keep (a mate probe inside a
// test answered "doubtful"). Never anything else.
//
// Only an exact judgement is a no-mate cut: with mask 0 the one that can cut
// is "White is checkmated". The material estimates that close the test are
// doubtful cuts, and with mask 0 they are not taken at all, so a pass
// without heuristics stays exact and nothing they decide is stored as a
// proven "no mate".
//
// While the test runs, the context's m_byPruningNesting is non-zero (the
// moves log stays silent, the quicker-mate search skips its replay). The
// recording twin also writes the reason of a cut into the context's
// m_nDoubtfulReason (alias m_nPruneReason) for the moves log.
#include <cstdint>

#include "engine/predicates/chessboard.h"

enum : int8_t {
    PRUNE_UNCERTAIN_KEEP = -1,
    PRUNE_KEEP = 0,
    PRUNE_DOUBTFUL = 1,
    PRUNE_NO_MATE = 2,
};

// TChessboard::PruneBySpecialHeuristics and its recording twin. `pBlackReply`
// is the reply in the caller's list (may be null): a test may OR bit 0x20 or
// 0x80 into its promotion byte, never the promotion kind.
int8_t PruneBySpecialHeuristics(TChessboard& board, TMove* pBlackReply = nullptr);
int8_t PruneBySpecialHeuristicsRecordingReason(TChessboard& board, TMove* pBlackReply = nullptr);

// White, in check, is checkmated: no flight and no legal answer.
bool IsWhiteCheckmated(TChessboard& board);
