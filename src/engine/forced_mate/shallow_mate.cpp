/*
 * Searches depth first for a forced white mate within a small budget of half-moves: one white move
 * must hold against each legal black reply, either by a mate found deeper or because the followed
 * figure reached its goal. The two entry points share one template and differ in which moves
 * lengthen the budget. After White's move the budget a becomes j, and the position after the reply
 * is searched with j - 2. Positions are linked through parent pointers, and the pass test
 * overwrites slots below an earlier position, so it replays the line before it returns.
 */
#include "engine/forced_mate/shallow_mate.h"

#include <algorithm>
#include <cstdlib>

#include "engine/ordering/move_ordering_keys.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/bounded_lists.h"
#include "engine/forced_mate/pass_tests.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/mate/quicker_mate.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

namespace ffm {

namespace {

// A white move and its reply cost 2, so an extension of 6 pays for three more move pairs and the
// en-prise cost of 4 takes two away.
constexpr uint16_t kExtension = 6;
constexpr uint16_t kEnPriseCost = 4;

int KingDistance(uint8_t a, uint8_t b) {
    return std::max(std::abs(int(FileOf(a)) - int(FileOf(b))), std::abs(int(RankOf(a)) - int(RankOf(b))));
}

// The extension t of White's move `m` from `b` (made on `c`).
template <bool Extended>
uint16_t Extension(TChessboard& b, TChessboard& c, const TMove& m, uint16_t a, bool promotionCaptured) {
    if constexpr (Extended) {
        if (m.PromotionKind() == KIND_QUEEN) {
            // What Black's last move captured, read from the board before that move. If Black took
            // a white figure, the new queen merely restores material and earns no extension by
            // this route.
            const uint8_t took = b.m_pParent != nullptr ? b.m_pParent->m_aBoard[b.m_LastMove.m_byTo] : uint8_t(NO_PIECE);
            const bool tookFigure = (took & COLOUR_WHITE) != 0 && took != WHITE_KING && took != WHITE_PAWN;
            if (!tookFigure && IsWhitePieceSafe(c, m.m_byTo)) return kExtension;
        }
    }
    // The flag only says that Black has just promoted with more plies left than a. That White
    // captures the promoted piece is established here, by comparing target squares.
    if (!promotionCaptured || m.m_byTo != b.m_LastMove.m_byTo || !IsWhitePieceSafe(c, m.m_byTo)) return 0;
    if constexpr (!Extended) {
        return kExtension;
    } else {
        // The position with Black to move, before the promotion. The pass test needs Black not to
        // be in check there, since a side in check cannot pass.
        TChessboard* beforePromotion = b.m_pParent;
        if (a < 7 || beforePromotion == nullptr || beforePromotion->m_chBlackChecker >= 0) return 0;
        // The last move of that position is White's, so this is the case where White queened and
        // Black promoted in answer; it is extended without the costlier threat search.
        if (beforePromotion->m_LastMove.PromotionKind() == KIND_QUEEN && beforePromotion->m_pParent != nullptr)
            return kExtension;
        return IsMateThreatenedAfterBlackPass(c, *beforePromotion) ? kExtension : 0;
    }
}

template <bool Extended>
bool ShallowMate(TChessboard& b, uint16_t a, int8_t followed, int8_t goal) {
    if (b.m_shPliesLeft == 0) return false;
    if (IsMateInOne(b)) return true;
    if (a <= 1 || b.m_shPliesLeft == 1) return false;
    // The lookup is given the plies left, not the budget a. Only a stored mate settles the node;
    // other answers fall through to the search.
    if (MayLookUpTemporaryRegister(b) && (b.m_pParent == nullptr || CanUseSquaresAsKey(b)) &&
        TemporaryRegisterFind(b, b.m_shPliesLeft, b.m_shPliesLeft) == REG_MATE)
        return true;
    // The quicker-mate probe shrinks with the budget: a = 8 uses the 7 probe, a = 5 the 5 probe,
    // and a below 5 none.
    if (a >= 9 ? LookForQuickerMate9(b) : a >= 7 ? LookForQuickerMate7(b) : a >= 5 ? LookForQuickerMate5(b) : false)
        return true;

    TMove moves[NODE_MOVE_LIST_SIZE];
    const int generated = detail::WhiteMovesOrNone(b, moves);
    if (generated < 0) return false;
    uint8_t n = static_cast<uint8_t>(generated);
    if (a >= 7) n = AssignMoveSortKeys(b, n, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove m = moves[i];
        if (MakeWhiteMove(*c, m) == MOVE_REFUSED) continue;
        // Must come after White's move and before the replies are listed: the extended form may
        // overwrite and replay this very slot.
        const int j = ShallowChildBudget(b, *c, m, a, Extended);

        TMove replies[NODE_MOVE_LIST_SIZE];
        int count = detail::BlackRepliesOrNone(*c, replies);
        // Without a usable reply list the move cannot be proved, so it is dropped. Treating it as
        // an empty list would turn a check into mate.
        if (count < 0) continue;
        if (a >= 5 && count > 0) {
            count = OrderBlackRepliesReducedB(*c, count, replies);
            if (count < 0) continue;
        }
        bool legal = false, mates = true;
        for (int r = 0; r < count && mates; ++r) {
            TChessboard* reply = PrepareChild(*c);
            if (reply == nullptr) return false;
            const uint8_t made = MakeBlackMove(*reply, replies[r], false);
            if (made == MOVE_REFUSED) continue;
            // A refused reply is illegal and ignored, but a result that is neither refused nor
            // made counts against White.
            if (made != MOVE_MADE) {
                mates = false;
                break;
            }
            legal = true;
            if (j >= 7 && PruneBySpecialHeuristics(*reply) != 0) {
                mates = false;
                break;
            }
            const int8_t next = FollowedSquareAfter(followed, m, replies[r]);
            // The test goal >= 0 matters: with no goal and no followed figure both values can be
            // -1, and each reply would pass as answered.
            if (goal >= 0 && next == goal) continue;  // back home: answered
            // j is at least 3, so the unsigned budget cannot wrap below 1, and the next node still
            // gets its mate-in-one test.
            mates = ShallowMate<Extended>(*reply, uint16_t(j - 2), next, goal);
        }
        // No legal reply without check is stalemate: try the next move.
        if (mates && (legal || c->m_chBlackChecker >= 0)) return true;
    }
    return false;
}

}  // namespace

// For example, with a figure followed on 20, a white move to 33 and a reply from 20 to 5 give 5;
// had White moved to 20, the result would be -1 for the rest of the line.
int8_t FollowedSquareAfter(int8_t followed, const TMove& white, const TMove& reply) {
    if (followed < 0 || white.m_byTo == uint8_t(followed)) return -1;  // none, or White took it
    if (reply.m_byFrom == uint8_t(followed)) return int8_t(reply.m_byTo);
    return followed;
}

uint16_t ShallowChildBudget(TChessboard& b, TChessboard& c, const TMove& m, uint16_t a, bool extended) {
    // Black has just promoted and the line still runs beyond the budget.
    const bool promotionCaptured = b.m_pParent != nullptr && b.m_LastMove.PromotionKind() != 0 && b.m_shPliesLeft > a;
    const uint16_t t = extended ? Extension<true>(b, c, m, a, promotionCaptured)
                                : Extension<false>(b, c, m, a, promotionCaptured);
    // Despite its name, the service returns 1 for a piece left en prise. So a = 9 with an
    // extension gives 15, a = 9 with the piece en prise gives 5, and a = 5 en prise gives 1,
    // raised to 3.
    const int j = int(a) + t - (IsLastMovedWhitePieceSafe(c) == 1 ? kEnPriseCost : 0);
    return static_cast<uint16_t>(std::max(j, 3));
}

bool FindShallowMate(TChessboard& b, uint16_t budget, int8_t followed, int8_t goal) {
    return ShallowMate<false>(b, budget, followed, goal);
}
bool FindShallowMateExtended(TChessboard& b, uint16_t budget, int8_t followed, int8_t goal) {
    return ShallowMate<true>(b, budget, followed, goal);
}

bool IsMateThreatenedAfterBlackPass(TChessboard& current, TChessboard& ancestor) {
    if (ancestor.m_chBlackChecker >= 0 || ancestor.m_shPliesLeft < 2) return false;
    TMove line[PLY_STACK_SLOTS];
    int length = 0;
    // The moves are saved newest first and before any trial position is made, because those
    // positions take the slots that hold them. Leaving here on a bad line has changed nothing yet.
    for (TChessboard* p = &current; p != &ancestor; p = p->m_pParent) {
        if (p == nullptr || length >= PLY_STACK_SLOTS) return false;  // not an ancestor of the line
        line[length++] = p->m_LastMove;
    }
    bool threat = false;
    if (TChessboard* pass = MakeBlackPassPosition(ancestor)) {
        threat = IsMateInOne(*pass);
        if (!threat && pass->m_shPliesLeft > 1) {
            if (pass->m_shPliesLeft <= 3) {
                threat = IsMateInTwo(*pass);
            } else if (TChessboard* copy = PrepareChild(*pass)) {
                // The copy caps the mate-in-two test at 3 plies and hangs from the ancestor just
                // as the pass position does. The pass position keeps its own ply count for the
                // mate-in-3 search below.
                copy->m_shPliesLeft = 3;
                copy->m_pParent = &ancestor;
                threat = IsMateInTwo(*copy);
            }
        }
        if (!threat) threat = FindMateIn3WithTempRegister(*pass);
    }
    // Rebuild the line below the ancestor, oldest move first.
    TChessboard* board = &ancestor;
    // Callers still hold references into these slots, so the replay runs whether or not a threat
    // was found. For a line of promotion then capture, line[1] is the promotion and is made first.
    for (int i = length - 1; i >= 0; --i) {
        TChessboard* child = PrepareChild(*board);
        if (child == nullptr) break;
        TMove m = line[i];
        if (child->IsWhiteToMove()) MakeWhiteMove(*child, m);
        else MakeBlackMove(*child, m, false);
        board = child;
    }
    return threat;
}

// With no check, or check from g itself, both the king and other pieces may take. The king may do
// so only when White does not guard g.
bool IsWhitePieceSafe(TChessboard& c, uint8_t g) {
    const uint8_t k = c.BlackKingSquare();
    if (c.m_chBlackChecker < 0 || c.m_chBlackChecker == int8_t(g)) {
        if (KingDistance(g, k) == 1 && !c.IsSquareAttackedByWhite(FileOf(g), RankOf(g))) return false;
        uint8_t from;
        return !c.FindBlackNonKingPieceCapturingOnSquare(FileOf(g), RankOf(g), &from);
    }
    // A discovered check: the king alone may take, with its own square empty.
    if (KingDistance(g, k) != 1) return true;
    // The king would otherwise shield squares behind it: a rook on e1 checking a king on e4 covers
    // e5 only once e4 is empty. The king must be put back before returning, as the caller goes on
    // using c.
    c.m_aBoard[k] = NO_PIECE;
    const bool guarded = c.IsSquareAttackedByWhiteScan(FileOf(g), RankOf(g));
    c.m_aBoard[k] = BLACK_KING;
    return guarded;
}

}  // namespace ffm
