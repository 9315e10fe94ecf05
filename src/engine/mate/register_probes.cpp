#include "engine/mate/register_probes.h"

#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/node_context.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;

namespace {

enum class ReplyVerdict { Lost, Escapes, Undecided };

// The node may load a missing register for a reply: few men, and a reply
// ordering running from a board with enough half-moves left to be worth it
// (the context's loading switch and the board it refers to).
bool MayLoadRegisterForReply(const TChessboard& next) {
    unsigned men = 2;
    for (uint8_t c : next.m_aPieceCounts) men += c;
    const TSearchContext& ctx = Context(next);
    return men <= 6 && ctx.m_byReplyOrderingNesting != 0 && ctx.m_pReplyOrderingStartBoard &&
           ctx.m_pReplyOrderingStartBoard->m_shPliesLeft >= 16;
}

// Global register of precalculated mates for the position after a reply.
ReplyVerdict GlobalRegisterVerdict(TChessboard& next, int r) {
    // The global register indexes only plain positions: no castling right,
    // no en-passant capture, no one-colour play.
    if (!next.HasNoCastlingOrEnPassantRights()) return ReplyVerdict::Undecided;
    uint16_t v;
    if (next.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND)
        v = GlobalRegisterMateDepth(next);
    else if (MayLoadRegisterForReply(next))
        v = GlobalRegisterMateDepthLoading(next);
    else
        return ReplyVerdict::Undecided;
    if (v == 0xFFFF) return ReplyVerdict::Undecided;
    if (v == 0 || v > r) return ReplyVerdict::Escapes;
    return ReplyVerdict::Lost;
}

ReplyVerdict TemporaryRegisterVerdict(TChessboard& next, int r) {
    const TSearchContext& ctx = Context(next);
    if (next.m_shPliesTotal <= 9) return ReplyVerdict::Undecided;
    if (r < 3 && !(ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0))
        return ReplyVerdict::Undecided;
    // A position whose squares do not tell its en-passant and castling
    // rights has no key of its own.
    if (!CanUseSquaresAsKey(next)) return ReplyVerdict::Undecided;
    switch (TemporaryRegisterFind(next, static_cast<uint16_t>(r), static_cast<uint16_t>(r))) {
    case REG_MATE: return ReplyVerdict::Lost;
    case REG_NO_MATE: return ReplyVerdict::Escapes;
    default: return ReplyVerdict::Undecided;  // nothing stored, or doubtful
    }
}

}  // namespace

uint8_t ProbeRegistersForNode(TChessboard& board) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t count = GenerateBlackReplies(board, replies, true);
    const bool inCheck = board.m_chBlackChecker >= 0;
    const int r = board.m_shPliesLeft - 1;
    bool allLost = true, legal = false;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* next = PrepareChild(board);
        if (next == nullptr) return PROBE_UNDECIDED;
        TMove reply = replies[i];
        const uint8_t made = MakeBlackMove(*next, reply, false);
        if (made == MOVE_REFUSED) continue;
        legal = true;
        if (made != MOVE_MADE) return PROBE_ESCAPE;  // the make-move rules an escape
        ReplyVerdict v = TemporaryRegisterVerdict(*next, r);
        if (v == ReplyVerdict::Undecided) v = GlobalRegisterVerdict(*next, r);
        if (v == ReplyVerdict::Escapes) return PROBE_ESCAPE;
        if (v == ReplyVerdict::Undecided) allLost = false;
    }
    // Without a legal reply Black is mated or stalemated, whatever the
    // generators listed.
    if (!legal) return inCheck ? PROBE_ALL_REPLIES_LOSE : PROBE_ESCAPE;
    return allLost ? PROBE_ALL_REPLIES_LOSE : PROBE_UNDECIDED;
}
