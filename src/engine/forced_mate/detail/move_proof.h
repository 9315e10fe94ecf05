#pragma once
// Proving one White move of the forced-mate search against every Black
// reply: the step the first-move loop and the serial loop of the nodes
// share. The move is made in the slot below the position; every reply is
// made in the slot below that and answered by the caller's search (its node
// with the level-3 retry); a reply the search leaves open gets the full mate
// search under relaxed heuristics.
//
// A reply that the full mate search proves is refuted, that reply alone:
// the walk goes on with the next reply, so a move counts as proven only
// when every reply is answered.
//
// The Step policy gives: ChecksOnly() (level 0: only checks are played),
// Publish() (write the progress-panel entries), MoveTried(position) (the
// move is made and, at level 0, checks: the node records its index),
// LogMove(board, move),
// Order(position after the move, count, list), SearchReply(position, position
// after the move, reply position) -> byte, FullMateSearch(reply position) ->
// signed byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/blocked_figure_list.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/detail/bounded_lists.h"
#include "engine/forced_mate/line_tests.h"
#include "engine/forced_mate/run_state.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

namespace ffm::detail {

inline constexpr uint32_t kKingConfinementMask = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
inline constexpr uint32_t kSecondSearchMask = SH_SAVEQUEENROOK | SH_DONTLETPROMOTEDFIGUREMOVE;
static_assert(kKingConfinementMask == 0x80044 && kSecondSearchMask == 0x2004000);

// The full mate search after a reply the search left open: only when White's
// move took Black's last queen, or took a figure and left Black's others
// immobile, White keeps enough force and Black at most one immobile figure.
template <class Step>
bool FullSearchProvesReply(Step& step, const TChessboard& root, TChessboard& afterMove, TChessboard& reply) {
    if (reply.m_shPliesLeft <= 1) return false;
    const uint8_t captured = root.m_aBoard[afterMove.m_LastMove.m_byTo];
    if (!(captured == BLACK_QUEEN && afterMove.m_aPieceCounts[PC_BQ] == 0) &&
        !DidCaptureLeaveBlackFiguresImmobile(afterMove))
        return false;
    const uint8_t* c = reply.m_aPieceCounts;
    const int heavy = c[PC_WQ] + c[PC_WR];
    if (heavy < 1) return false;
    const int fileGap = int(reply.m_byWhiteKingFile) - reply.m_byBlackKingFile;
    const int rankGap = int(reply.m_byWhiteKingRank) - reply.m_byBlackKingRank;
    const int kings = std::max(std::abs(fileGap), std::abs(rankGap));
    if (heavy + c[PC_WB] + c[PC_WN] + (kings <= 3 ? 1 : 0) < 3) return false;
    const int figures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    if (figures > 1 || (figures == 1 && HasBlackFigureThatCanMove(reply))) return false;

    reply.m_nHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
    if (heavy >= 2 && root.m_shPliesLeft > 13) reply.m_nHeuristics |= SH_SKIPWORSTWHITEMOVES;
    reply.m_nHeurParams = ComputeHeurParams(reply);
    if (step.FullMateSearch(reply) > 0) return true;

    // Once more with the king confinement exchanged for keeping Black's
    // last figure blocked.
    if ((reply.m_nHeuristics & kKingConfinementMask) == 0) return false;
    reply.m_nHeuristics = (reply.m_nHeuristics & ~kKingConfinementMask) | kSecondSearchMask;
    uint8_t entry = 255;
    if (figures > 0) {
        for (uint8_t s = 0; s < 64; ++s) {
            if (reply.m_aBoard[s] >= BLACK_BISHOP) {
                entry = AddDontLetFigureUnblockSquare(reply, s);
                break;
            }
        }
    }
    reply.m_nHeurParams = ComputeHeurParams(reply);
    const bool mate = step.FullMateSearch(reply) > 0;
    if (entry < 8) RemoveDontLetFigureUnblockSquare(reply, entry);
    return mate;
}

// Clears the progress-panel entry of a list that lives on the caller's
// stack when the caller leaves, so the panel never reads a dead list.
class TPublishedList {
public:
    TPublishedList(TSearchContext& ctx, uint16_t slot, bool enabled) : m_Ctx(ctx), m_shSlot(slot), m_bEnabled(enabled) {}
    ~TPublishedList() {
        if (!m_bEnabled) return;
        m_Ctx.m_apPlyMoves[m_shSlot] = nullptr;
        m_Ctx.m_aPlyMoveCount[m_shSlot] = 0;
    }
    TPublishedList(const TPublishedList&) = delete;
    TPublishedList& operator=(const TPublishedList&) = delete;

private:
    TSearchContext& m_Ctx;
    uint16_t m_shSlot;
    bool m_bEnabled;
};

// True when `move` forces mate from `position` against every reply.
template <class Step>
bool ProveWhiteMove(TChessboard& position, const TMove& move, Step& step) {
    TChessboard* afterMove = PrepareChild(position);
    if (afterMove == nullptr) return false;
    TMove made = move;
    if (MakeWhiteMove(*afterMove, made) == MOVE_REFUSED) return false;
    TChessboard& d = *afterMove;
    if (step.ChecksOnly()) {
        if (d.m_chBlackChecker < 0) return false;
    }
    step.MoveTried(position);
    step.LogMove(d, move);
    if (IsPositionRepeated(d)) return false;

    const bool inCheck = d.m_chBlackChecker >= 0;
    if (inCheck && !d.CanBlackEscapeCheck()) return true;
    TMove replies[NODE_MOVE_LIST_SIZE];
    int count = BlackRepliesOrNone(d, replies);
    if (count < 0) return false;
    if (count >= 2 && position.m_shPliesLeft >= 4) {
        count = step.Order(d, count, replies);
        if (count < 0) return false;
    }
    TSearchContext& ctx = *position.m_pSearchContext;
    const uint16_t slot = d.m_shPliesLeft;
    [[maybe_unused]] TPublishedList published(ctx, slot, step.Publish());
    if (step.Publish()) {
        ctx.m_aPlyMoveCount[slot] = static_cast<uint8_t>(count);
        ctx.m_apPlyMoves[slot] = replies;
    }
    int repliesMade = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard* reply = PrepareChild(d);
        if (reply == nullptr) return false;
        const uint8_t result = MakeBlackMove(*reply, replies[i], false);
        if (result == MOVE_REFUSED) continue;
        if (result != MOVE_MADE) return false;  // the heuristics rule the reply an escape
        ++repliesMade;
        if (step.Publish()) ctx.m_aPlyMoveIndex[slot] = ctx.m_aPlyMoveIndex2[slot] = static_cast<uint8_t>(i);
        step.LogMove(*reply, replies[i]);
        if (IsPositionRepeated(*reply)) return false;  // Black escapes by repeating
        const uint8_t answer = step.SearchReply(position, d, *reply);
        WithdrawServedRequest(position);
        if (answer != 0) continue;
        if (!FullSearchProvesReply(step, position, d, *reply)) return false;
    }
    // Black not in check without a legal reply is stalemated.
    return inCheck || repliesMade > 0;
}

}  // namespace ffm::detail
