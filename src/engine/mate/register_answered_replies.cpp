// Are all black replies to a white first move answered without a search:
// by the temporary register, a short mate, or the global register of
// precalculated mates? Missing knowledge never refutes a reply (it stays
// undecided); only a stored no-mate or an escape does.
#include "engine/mate/global_register_finders.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/heuristics/material_counts.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/mate/register_answered_replies.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;

using namespace material;

namespace {

enum class TReply : uint8_t { Answered, Undecided, Refuted };


// The short mate within the bound: a mate in two at most, on a copy cut to
// three half-moves when more are left.
bool IsShortMate(TChessboard& q) {
    if (q.m_shPliesLeft <= 1) return IsMateInOne(q);
    if (q.m_shPliesLeft == 3) return IsMateInTwo(q);
    TChessboard* copy = PrepareChild(q);
    if (copy == nullptr) return false;
    *copy = q;
    copy->m_shPliesLeft = 3;
    copy->m_pParent = q.m_pParent;
    return IsMateInTwo(*copy);
}

TReply AskGlobalRegister(TChessboard& q, uint16_t bound) {
    const TSearchContext& ctx = Context(q);
    TGlobalRegister* found = nullptr;
    if (q.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) {
        found = core_registers::FindGlobalRegisterForSearch(q);
    } else if (Men(q) <= 6 && ctx.m_byReplyOrderingNesting != 0 && ctx.m_pReplyOrderingStartBoard != nullptr &&
               ctx.m_pReplyOrderingStartBoard->m_shPliesLeft >= 16) {
        found = core_registers::FindGlobalRegister(q);
    } else {
        return TReply::Undecided;
    }
    const TGlobalRegisterUse use(found);  // the use ends on every path
    TGlobalRegisterFinders* finders = GlobalRegisterFinders();
    if (!use || finders == nullptr || !q.HasNoCastlingOrEnPassantRights()) return TReply::Undecided;
    const uint16_t length = finders->IsMateByIndex(*use.get(), q);
    if (length == 0xFFFF) return TReply::Undecided;
    return length != 0 && length <= bound ? TReply::Answered : TReply::Refuted;
}

TReply ClassifyReply(TChessboard& q, uint16_t bound) {
    if (MayLookUpTemporaryRegister(q) && CanUseSquaresAsKey(q)) {
        const uint16_t depth = bound == 0xFFFF ? q.m_shPliesLeft : bound;
        const uint8_t stored = TemporaryRegisterFind(q, depth, depth);
        if (stored >= 1 && stored <= 127) return TReply::Answered;
        // 253 (a mate under the heuristics key only) and 254 (nothing
        // stored) hand the reply on; a stored no-mate refutes it.
        if (stored != 253 && stored != REG_NOTHING) return TReply::Refuted;
    }
    if (bound >= 3 && IsShortMate(q)) return TReply::Answered;
    return AskGlobalRegister(q, bound);
}

}  // namespace

uint8_t ClassifyBlackRepliesByRegisters(TChessboard& board, uint16_t bound) {
    const uint16_t m = bound != 0 ? bound : uint16_t(board.m_shPliesLeft - 1);
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    bool made = false, undecided = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* q = PrepareChild(board);
        if (q == nullptr) return 0;
        TMove reply = replies[i];
        const uint8_t result = MakeBlackMove(*q, reply, false);
        if (result == MOVE_REFUSED) continue;
        made = true;
        if (result == MOVE_MADE_BLACK_ESCAPES) return 0;
        switch (ClassifyReply(*q, m)) {
        case TReply::Refuted:
            return 0;
        case TReply::Undecided:
            undecided = true;
            break;
        case TReply::Answered:
            break;
        }
    }
    if (!made) return board.m_chBlackChecker >= 0 ? 1 : 0;
    return undecided ? 255 : 1;
}
