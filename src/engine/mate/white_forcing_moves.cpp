/*
 * Plays each of White's pseudo-legal moves on the next ply slot and keeps, in generation order,
 * those that check or pass a threat test.
 */
#include "engine/mate/white_forcing_moves.h"

#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/threat_tests.h"
#include "engine/bookkeeping/make_move.h"

uint8_t GenerateWhiteForcingMoves(TChessboard& b, TMove* out) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateAllWhiteMoves(b, moves);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (!c) break;
        TMove m = moves[i];
        if (MakeWhiteMove(*c, m) == MOVE_REFUSED) continue;
        // The check is tested first because the threat tests answer false when Black is in check.
        if (c->m_chBlackChecker >= 0 || RunThreatChoice(&HasWhiteMateInOneThreat, &HasWhiteShortMateThreat, *c))
            out[kept++] = moves[i];
    }
    return kept;
}
