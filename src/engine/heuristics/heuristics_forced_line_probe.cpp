// A short forced line under the surrounded-king assertion: White's moves as
// the white-move analysis keeps and orders them, every black reply answered
// down to the quicker-mate leaves. The choice asks it before it switches the
// forced-mate mode on for a long problem with a tied black heavy piece.
#include <algorithm>
#include <cstring>
#include <optional>

#include "board/legal_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/quicker_mate.h"
#include "engine/mate/repetition.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The top level puts the whole board record back on every way out: the
// white-move analysis may write more than the mask and the unblock list.
struct TProbeSnapshot {
    alignas(TChessboard) unsigned char bytes[sizeof(TChessboard)];
    explicit TProbeSnapshot(const TChessboard& b) { std::memcpy(bytes, static_cast<const void*>(&b), sizeof bytes); }
    void Restore(TChessboard& b) const { std::memcpy(static_cast<void*>(&b), bytes, sizeof bytes); }
};

// Every black reply to the white move on `child` is answered (a mate when
// Black has none and is in check).
bool AreAllRepliesAnswered(TChessboard& child, uint16_t depth) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    // With the pass of one-colour play; the make-move refuses what is illegal.
    const uint8_t count = node_support::GenerateBlackReplies(child, replies);
    const bool inCheck = child.m_chBlackChecker != -1;
    const int searchPlies = SearchSettingsOf(child).m_shSearchPlies;
    bool made = false;
    for (int i = 0; i < count; ++i) {
        TChessboard* next = PrepareChild(child);
        if (!next) return false;
        TMove reply = replies[i];
        const uint8_t r = MakeBlackMove(*next, reply, false);
        if (r == MOVE_REFUSED) continue;
        if (r == MOVE_MADE_BLACK_ESCAPES) return false;
        made = true;
        // Back in a position of the line with the same side to move: no progress.
        if (node_support::RepeatedLineDepth(*next, searchPlies) != 0) return false;
        if (!ProbeSurroundedKingForcedLine(*next, uint16_t(depth - 1), false)) return false;
    }
    return made || inCheck;
}

}  // namespace

bool ProbeSurroundedKingForcedLine(TChessboard& b, uint16_t depth, bool top) {
    TSearchContext& ctx = *b.m_pSearchContext;
    if (top && IsMateInOne(b)) return true;
    if (!top && LookForQuickerMate7(b)) return true;
    std::optional<TProbeSnapshot> snapshot;
    if (top) snapshot.emplace(b);
    const bool e = ctx.m_bDLFUSetByAnalysis;
    // The top level's answer, with the board and the analysis flag put back.
    auto finish = [&](bool answer) {
        if (top) {
            snapshot->Restore(b);
            ctx.m_bDLFUSetByAnalysis = e;
        }
        return answer;
    };
    if (top) {
        b.m_nHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t count = CollectLegalWhiteMoves(b, moves);
    bool mate = false;
    uint8_t marked = 0;
    if (count > 0) count = AnalyseWhiteMoves(b, count, moves, &mate, &marked, false, nullptr);
    if (b.m_nHeuristics & SH_KEYSQUARE) return finish(true);
    if (depth == 0) return finish(false);
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(b);
        if (!child) break;
        TMove m = moves[i];
        if (MakeWhiteMove(*child, m) == MOVE_REFUSED) continue;
        if (AreAllRepliesAnswered(*child, depth)) return finish(top ? ctx.m_bDLFUSetByAnalysis : true);
    }
    return finish(false);
}
