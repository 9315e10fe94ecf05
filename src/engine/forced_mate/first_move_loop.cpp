#include "engine/forced_mate/first_move_loop.h"

#include "engine/forced_mate/detail/first_move_loop_body.h"
#include "engine/forced_mate/run_state.h"

namespace ffm {

namespace {

// The member tables: each loop member calls the node of its own level,
// VerifyHeuristics and log with the register on and no extra pruning test,
// at depth 9 (levels 0 to 6) or 11 (7 to 9) in the default class and
// 0x7fff in the explicit one; levels 0 to 2 retry at level 3 of the same
// class (depth 9 by default), levels 7 to 9 run the prelude.
constexpr bool MembersMatchTables() {
    constexpr int16_t kDefaultDepth[kLevels] = {9, 9, 9, 9, 9, 9, 9, 11, 11, 11};
    for (int i = 0; i < kLoopMembers; ++i) {
        const LoopSettings l = LoopAt(i);
        if (LoopIndex(l) != i) return false;
        const int16_t depth = l.explicitQm ? kExplicitDepth : kDefaultDepth[l.level];
        const NodeSettings node = ReplyNode(l);
        if (!(node == NodeSettings{l.level, l.verify, l.log, Reg::On, false, depth})) return false;
        if (GridIndex(node) < 0) return false;  // every node a loop calls is a grid cell
        const NodeSettings retry = RetryNode(l);
        if (!(retry == NodeSettings{3, l.verify, l.log, Reg::On, false, l.explicitQm ? kExplicitDepth : int16_t(9)}))
            return false;
        // The retry node is the node the level-3 member of the class calls.
        if (!(retry == ReplyNode(LoopSettings{3, l.verify, l.log, l.explicitQm}))) return false;
        if (HasRetry(l.level) != (l.level <= 2) || HasLevel2Then3Prelude(l.level) != (l.level >= 7)) return false;
    }
    return true;
}
static_assert(MembersMatchTables(), "the loop members call the nodes of their tables");
static_assert(detail::kLoopTable<LoopDeps>.size() == 120);

}  // namespace

TLoopMember LoopMember(const LoopSettings& l) { return detail::kLoopTable<LoopDeps>[size_t(LoopIndex(l))]; }

uint8_t FindForcedMateAtRoot(TChessboard& root, int8_t verify, bool log) {
    return FindForcedMateAtRootT<LoopDeps>(root, verify, log);
}

uint8_t DispatchFirstMoveLoop(TChessboard& root, bool log) { return DispatchFirstMoveLoopT<LoopDeps>(root, log); }

bool ForcedMateProvesKeyMove(TChessboard& root, const TMove& keyMove, bool logMoves) {
    TSearchContext& ctx = *root.m_pSearchContext;
    ctx.m_nAssignedFirstMove = keyMove;
    ctx.m_bResultCutBySkip = false;
    const uint8_t result = logMoves ? FindForcedMateAtRootLogged(root) : DispatchFirstMoveLoopSilent(root);
    return !TakeResultCutBySkip(ctx) && result != 0;
}

}  // namespace ffm
