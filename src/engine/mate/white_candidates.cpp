// Small services of the search nodes: stored moves put in front of a
// candidate list, and the checks that drive the black king back.
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include <algorithm>

#include "engine/mate/quicker_mate_escapes.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/mate/mate_search.h"
#include "engine/analysis/move_hints.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/repetition.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace node_support;

uint8_t PrependStoredWhiteMoves(TChessboard& board, TMove* moves, uint8_t count, const TMove* stored,
                                uint8_t storedCount) {
    if (storedCount == 0) return count;
    TMove legal[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMoves(board, legal);
    for (uint8_t s = 0; s < storedCount; ++s) {
        const TMove& m = stored[s];
        bool listed = false;
        for (uint8_t i = 0; i < count && !listed; ++i) listed = TMove::IsSameMove(moves[i], m);
        if (listed) continue;
        bool isLegal = false;
        for (uint8_t i = 0; i < n && !isLegal; ++i) {
            if (!TMove::IsSameMove(legal[i], m)) continue;
            // The generators give pseudo-legal moves: the make-move decides.
            TChessboard* child = PrepareChild(board);
            TMove trial = legal[i];
            isLegal = child != nullptr && MakeWhiteMove(*child, trial) != MOVE_REFUSED;
        }
        if (!isLegal || count >= NODE_MOVE_LIST_SIZE - 8) continue;
        for (uint8_t i = count; i > 0; --i) moves[i] = moves[i - 1];
        moves[0] = TMove{m.m_byFrom, m.m_byTo, m.m_byPromotion, 0};
        ++count;
    }
    return count;
}

uint8_t PrependStoredMovesOnSecondMove(TChessboard& board, TMove* moves, uint8_t count) {
    if (board.m_shPliesLeft + 2 != board.m_shPliesTotal) return count;
    const TMoveHints* hints = ProblemMoveHints(board);
    if (hints == nullptr || hints->m_vStoredMoves.empty()) return count;
    const uint8_t n = static_cast<uint8_t>(std::min<size_t>(hints->m_vStoredMoves.size(), 255));
    return PrependStoredWhiteMoves(board, moves, count, hints->m_vStoredMoves.data(), n);
}

namespace {

// The position after `reply` repeats an earlier position of the line (same
// squares, same side to move, half-moves left above 0, same castling
// possibilities), walking back two half-moves at a time over reversible moves.
bool RepeatsLine(const TChessboard& pos) {
    const TChessboard* p = &pos;
    for (;;) {
        for (int k = 0; k < 2; ++k) {
            if (p->m_pParent == nullptr || !IsReversibleStep(*p)) return false;
            p = p->m_pParent;
        }
        if (p->m_shPliesLeft > 0 && IsSameForRepetition(*p, pos)) return true;
    }
}

}  // namespace

uint8_t ListWhiteMovesWithRepetitionReplies(TChessboard& board, TMove* out) {
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateWhiteChecks(board, checks);
    const uint8_t f = board.m_LastMove.m_byFrom, t = board.m_LastMove.m_byTo;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(board);
        TMove check = checks[i];
        if (child == nullptr || !MakeWhiteMove(*child, check)) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t count = GenerateBlackReplies(*child, replies);
        bool rejected = false;
        for (uint8_t j = 0; j < count && !rejected; ++j) {
            TChessboard* next = PrepareChild(*child);
            if (next == nullptr) {
                rejected = true;
                break;
            }
            const TMove reply = replies[j];
            TMove played = reply;
            const uint8_t made = MakeBlackMove(*next, played, false);
            if (made == MOVE_REFUSED) continue;
            if (made != MOVE_MADE) {
                rejected = true;
            } else if (reply.m_byFrom == t && reply.m_byTo == f) {
                rejected = RepeatsLine(*next);
            } else {
                // Back onto f: harmless when no black piece has a move that
                // avoids the mate any more.
                rejected = reply.m_byTo != f || next->m_shPliesLeft <= 1 ||
                           ((next->m_nHeuristics & SH_SEASNAKE) ? CountBlackPiecesWithMoveAvoidingMateInTwo(*next)
                                                                : CountBlackPiecesWithMoveAvoidingMateInOne(*next)) != 0;
            }
        }
        if (!rejected) out[kept++] = checks[i];
    }
    return kept;
}
