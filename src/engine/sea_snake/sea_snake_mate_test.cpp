/*
 * Looks for a White mate from cheap to costly means: mate in one, the register, the quicker-mate
 * search, then White's moves one by one. A move succeeds only if each legal reply is answered by a
 * shallow mate search or brings the tracked piece onto the goal. Both sides' trial moves are
 * played on child positions, so the node itself keeps its position. A false result means only that
 * no mate was found, since missing slots also lead to it.
 */
#include "engine/sea_snake/sea_snake_mate_test.h"

#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/detail/en_passant.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/shallow_mate.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/mate/quicker_mate.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;
using core::detail::IsDoubleStepOpenToEnPassant;

namespace {

// Extra depth for a move onto the square where Black just promoted: a
// promoted piece taken (or attacked) for good earns ten more half-moves.
int ExtraDepthAfterPromotion(TChessboard& after, const TMove& m) {
    if (!ffm::IsWhitePieceSafe(after, m.m_byTo)) return 0;
    const bool checkedByOther = after.m_chBlackChecker >= 0 && after.m_chBlackChecker != int8_t(m.m_byTo);
    // A double step open to en passant earns nothing, unless a piece other than the moved one
    // gives check.
    return !checkedByOther && IsDoubleStepOpenToEnPassant(after, m) ? 0 : 10;
}

}  // namespace

bool HasWhiteMateWithinPliesLeft(TChessboard& b, uint8_t tracked, uint8_t goal) {
    if (IsMateInOne(b)) return true;
    if (b.m_shPliesLeft <= 1) return false;
    // Only a stored mate ends the test here; without one the search goes on.
    if (MayLookUpTemporaryRegister(b) && CanUseSquaresAsKey(b) &&
        TemporaryRegisterFind(b, b.m_shPliesLeft, b.m_shPliesLeft) == REG_MATE)
        return true;
    if (LookForQuickerMate7(b)) return true;
    const TMove last = b.m_LastMove;
    const bool afterPromotion = last.PromotionKind() != 0 && b.m_shPliesLeft > 7;

    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = AssignMoveSortKeys(b, GenerateAllWhiteMoves(b, moves), moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* after = PrepareChild(b);
        if (after == nullptr) break;
        TMove move = moves[i];
        if (!MakeWhiteMove(*after, move)) continue;
        const int extra = afterPromotion && move.m_byTo == last.m_byTo ? ExtraDepthAfterPromotion(*after, move) : 0;
        // A piece that can be won costs four. Without extra depth the budget becomes 7 or 3, with
        // it 17 or 13, and the shallow search below gets two less.
        int budget = extra - 4 * (CanLastMovedPieceBeWon(*after) ? 1 : 0);
        budget = budget < -4 ? 3 : budget + 7;

        TMove replies[NODE_MOVE_LIST_SIZE];
        const int k = OrderBlackRepliesReducedB(*after, GenerateBlackReplies(*after, replies), replies);
        if (k < 0) continue;
        if (k == 0) {
            if (after->m_chBlackChecker >= 0) return true;  // mate
            continue;
        }
        bool made = false, refuted = false;
        for (int j = 0; j < k && !refuted; ++j) {
            TChessboard* reply = PrepareChild(*after);
            // Without a slot the reply stays untested, so it counts against White's move.
            if (reply == nullptr) {
                refuted = true;
                break;
            }
            const uint8_t result = MakeBlackMove(*reply, replies[j], false);
            if (result == MOVE_REFUSED) continue;
            made = true;
            if (static_cast<int8_t>(result) < 0 || (budget > 6 && PruneBySpecialHeuristics(*reply, &replies[j]) > 0)) {
                refuted = true;
                break;
            }
            uint8_t followed = tracked;
            // The tracked piece is dropped when White's move lands on it, and otherwise follows
            // its own move: tracked on 20, the reply 20 to 36 makes it 36.
            if (tracked == NO_SQUARE || move.m_byTo == tracked) followed = NO_SQUARE;
            else if (replies[j].m_byFrom == tracked) followed = replies[j].m_byTo;
            if (goal != NO_SQUARE && followed == goal) continue;
            const int8_t f = followed == NO_SQUARE ? int8_t(-1) : int8_t(followed);
            const int8_t g = goal == NO_SQUARE ? int8_t(-1) : int8_t(goal);
            if (!ffm::FindShallowMate(*reply, uint16_t(budget - 2), f, g)) refuted = true;
        }
        // When all replies were refused, only a check makes it mate; without one it is stalemate.
        if (!refuted && (made || after->m_chBlackChecker >= 0)) return true;
    }
    return false;
}
