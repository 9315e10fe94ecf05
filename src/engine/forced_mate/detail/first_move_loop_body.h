#pragma once
// The body of the first-move loop and of its root dispatch, over the loop's
// settings and the routines it calls (LoopDeps, or a test's doubles).
#include <array>
#include <cstdint>
#include <utility>

#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/move_proof.h"
#include "engine/forced_mate/first_move_loop.h"
#include "engine/forced_mate/line_tests.h"
#include "engine/forced_mate/run_state.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"

namespace ffm {

namespace detail {

template <LoopSettings L, class Deps>
struct LoopStep {
    static constexpr bool ChecksOnly() { return L.level == 0; }
    static constexpr bool Publish() { return true; }
    bool knightTour;

    // The loop records the index of the reply, not of its one first move.
    static void MoveTried(const TChessboard&) {}

    void LogMove(TChessboard& b, const TMove& move) {
        if constexpr (L.log) Deps::LogMove(b, move);
    }
    int Order(TChessboard& d, int count, TMove* list) {
        return Deps::template OrderReplies<L.verify == 1, L.log>(d, count, list);
    }
    uint8_t SearchReply(TChessboard& root, TChessboard&, TChessboard& reply) {
        uint8_t answer = Deps::template Node<ReplyNode(L)>(reply, kReplyBound);
        if constexpr (HasRetry(L.level)) {
            if (answer == 0 && knightTour) {
                // The level-3 node keys its register entries by level 3.
                TSearchContext& ctx = *root.m_pSearchContext;
                const int8_t level = ctx.m_chFFMLevel;
                ctx.m_chFFMLevel = kLevelRetry;
                reply.m_nHeurParams = ComputeHeurParams(reply);
                answer = Deps::template Node<RetryNode(L)>(reply, kReplyBound);
                ctx.m_chFFMLevel = level;
            }
        }
        return answer;
    }
    int8_t FullMateSearch(TChessboard& reply) { return Deps::FullMateSearch(reply, L.log); }
};

// Levels 7 to 9: White's previous move took a black queen that was no
// promoted pawn, and the heuristics fallback is on (the loop's
// level-2-then-3 prelude, the node's level-2 pre-search).
template <class Deps>
bool QueenTakenFallbackApplies(const TChessboard& root) {
    const TChessboard* parent = root.m_pParent;
    const TChessboard* grand = parent != nullptr ? parent->m_pParent : nullptr;
    if (grand == nullptr) return false;
    const uint8_t square = parent->m_LastMove.m_byTo;
    if (square > 63 || grand->m_aBoard[square] != BLACK_QUEEN) return false;
    const int played = int(root.m_shPliesTotal) - int(root.m_shPliesLeft);
    if (played > 2 && Deps::PromotedBlackPawn(*grand, square)) return false;
    return root.m_pSearchContext->m_bHeuristicsFallback;
}

}  // namespace detail

template <LoopSettings L, class Deps>
uint8_t FindForcedMateFirstMoves(TChessboard& root, uint16_t) {
    TSearchContext& ctx = *root.m_pSearchContext;
    // No split hands its moves to a loop: the loop always generates them.
    ctx.m_byHandOverState = 0;
    const TMove assigned = ctx.m_nAssignedFirstMove;
    bool knightTour = false;
    if constexpr (HasRetry(L.level)) knightTour = Deps::KnightTourRepetition(root);
    if constexpr (HasLevel2Then3Prelude(L.level)) {
        if (detail::QueenTakenFallbackApplies<Deps>(root) &&
            Deps::template Level2Then3<L.verify, L.explicitQm>(root, kRootBound) != 0)
            return 1;
    }
    TMove list[kCandidateListRoom];
    const uint8_t count = Deps::template GenerateFirstMoves<L.level, L.verify == 1>(root, list, assigned, knightTour);
    if (count == 0) {
        if constexpr (L.log) {
            ctx.m_nDoubtfulReason = SH_FINDFORCEDMATE;
            Deps::LogResult(root, 255);
        }
        return 0;
    }
    // A reorder publishes the list; it lives on this frame only.
    [[maybe_unused]] detail::TPublishedList published(ctx, root.m_shPliesLeft, true);
    detail::LoopStep<L, Deps> step{knightTour};
    for (uint8_t i = 0; i < count; ++i) {
        if (!TMove::IsSameMove(list[i], assigned)) continue;
        switch (RunStateGate(root, list, count, i)) {
        case Gate::Return0: return 0;
        case Gate::Return1: return 1;
        case Gate::Play: break;
        }
        if (detail::ProveWhiteMove(root, list[i], step)) {
            StoreProvenPosition(root, kRootBound);
            if constexpr (L.log) Deps::LogResult(root.m_pSearchContext->m_pPlyStack[root.m_shPliesLeft], 1);
            return 1;
        }
    }
    if constexpr (L.log) Deps::LogResult(root, 255);
    return 0;
}

namespace detail {

template <class Deps, size_t... I>
constexpr std::array<TLoopMember, kLoopMembers> MakeLoopTable(std::index_sequence<I...>) {
    return {&FindForcedMateFirstMoves<LoopAt(int(I)), Deps>...};
}
template <class Deps>
inline constexpr auto kLoopTable = MakeLoopTable<Deps>(std::make_index_sequence<kLoopMembers>());

}  // namespace detail

// The root dispatch over a table of the loop's members.
template <class Deps>
uint8_t FindForcedMateAtRootT(TChessboard& root, int8_t verify, bool log) {
    const uint8_t level = static_cast<uint8_t>(root.m_pSearchContext->m_chFFMLevel);
    if (level >= kLevels) return 0;
    const int16_t setting =
        root.m_pProblem != nullptr ? SearchSettingsOf(root).m_shLookForQuickerMateDepth : int16_t(-1);
    const LoopSettings l{int8_t(level), verify, log, setting >= 0};
    return detail::kLoopTable<Deps>[size_t(LoopIndex(l))](root, kRootBound);
}

// The dispatcher of the context's VerifyHeuristics group.
template <class Deps>
uint8_t DispatchFirstMoveLoopT(TChessboard& root, bool log) {
    const TSearchContext& ctx = *root.m_pSearchContext;
    const int8_t group = ChooseVerifyGroup(ctx.m_chVerifyHeuristics, ctx.m_bFFMPreliminary, ctx.m_bFFMCustom);
    return FindForcedMateAtRootT<Deps>(root, group, log);
}

}  // namespace ffm
