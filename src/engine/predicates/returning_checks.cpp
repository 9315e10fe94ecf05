// A white check after which every black reply must go back to the square
// Black's previous move came from, without repeating a position of the
// line: the test that keeps SH_KEYWHITEFIGURE on after a black king move.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/repetition.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/predicates/returning_checks.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

// The check C (already made on p1) forces every black reply back: a reply
// from U to V that repeats nothing, or one onto V after which no black piece
// has a move avoiding the short mate. An escape or any other reply rejects.
bool ForcesRepliesBack(TChessboard& p1, uint8_t U, uint8_t V) {
    TMove replies[256];
    const uint8_t n = GenerateBlackMoveList(p1, replies);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* p2 = PrepareChild(p1);
        if (!p2) return false;
        const uint8_t result = MakeBlackMove(*p2, replies[i], false);
        if (result == MOVE_REFUSED) continue;
        if (result == MOVE_MADE_BLACK_ESCAPES) return false;
        const TMove& r = replies[i];
        if (r.m_byTo != V) return false;
        if (r.m_byFrom == U) {
            if (RepeatsEarlierPosition(*p2)) return false;
            continue;
        }
        if (p2->m_shPliesLeft == 1) return false;
        const uint8_t avoiding = (p2->m_nHeuristics & SH_SEASNAKE) ? CountBlackPiecesWithMoveAvoidingMateInTwo(*p2)
                                                                   : CountBlackPiecesWithMoveAvoidingMateInOne(*p2);
        if (avoiding > 0) return false;
    }
    return true;
}

}  // namespace

uint8_t ListWhiteMovesWithoutRepetitionReply(TChessboard& board, TMove* moves) {
    TSearchContext* ctx = board.m_pSearchContext;
    if (!ctx || board.m_shPliesLeft < 2 || board.m_shPliesLeft >= PLY_STACK_SLOTS) return 0;
    // The two slots written below are the caller's to keep: put them back.
    TChessboard* slots = ctx->m_pPlyStack;
    const TChessboard saved[2] = {slots[board.m_shPliesLeft], slots[board.m_shPliesLeft - 1]};
    const uint8_t U = board.m_LastMove.m_byTo, V = board.m_LastMove.m_byFrom;
    TMove checks[256];
    const uint8_t n = GenerateWhiteChecks(board, checks);
    uint8_t found = 0;
    for (uint8_t i = 0; i < n && !found; ++i) {
        TChessboard* p1 = PrepareChild(board);
        TMove check = checks[i];
        if (!p1 || !MakeWhiteMove(*p1, check)) continue;
        if (ForcesRepliesBack(*p1, U, V)) {
            moves[0] = checks[i];
            found = 1;
        }
    }
    slots[board.m_shPliesLeft] = saved[0];
    slots[board.m_shPliesLeft - 1] = saved[1];
    return found;
}
