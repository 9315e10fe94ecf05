// The forced-mate node members outside the grid that never split: the
// level-3 node of the pruning test's short searches (register lookup and
// store, extra pruning test, no quick search) and the refutation searches of
// the candidate expansion at levels 2 and 3 (store only, quick search capped
// at 7). Their bound stays small (at most 10), so no split is ever possible.
#include <algorithm>

#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "platform/clock.h"
#include "search/forced_mate/detail/move_proof.h"
#include "search/forced_mate/generators.h"
#include "search/forced_mate/node.h"
#include "search/mate_search.h"
#include "search/quicker_mate.h"
#include "search/reply_ordering.h"
#include "search/solve_run.h"
#include "search/temporary_register_link.h"
#include "search/white_move_analysis.h"

namespace ffm {

namespace {

// Step object for detail::ProveWhiteMove: it carries the node's bound and supplies the ordering of
// Black's replies and the search after each of them.
template <NodeSettings S>
struct NodeStep {
    static constexpr bool kChecksOnly = S.level == 0;
    // Depth 0 keeps the progress panel's entries as they were.
    static constexpr bool kPublish = S.qmDepth != 0;
    // Counted in White moves: a bound of 5 allows 2 x 5 - 1 = 9 half-moves.
    uint16_t bound;
    bool knightTour;

    void LogMove(TChessboard&, const TMove&) {}
    int Order(TChessboard& d, int count, TMove* list) {
        if constexpr (S.verify == 1) return OrderBlackReplies(d, static_cast<uint8_t>(count), list);
        else return OrderBlackRepliesNoVerify(d, count, list);
    }
    // Searches the position after one White move and one Black reply, with the bound lowered by
    // one. From bound 8 the child gets 7, or 4 where the queen rule below applies, which is 7
    // half-moves instead of 13. Bound 2 is already answered by the leaf test, so the recursion
    // ends there.
    uint8_t SearchReply(TChessboard& node, TChessboard& d, TChessboard& reply) {
        uint16_t child = static_cast<uint16_t>(bound - 1);
        if constexpr (S.extraPruning) {
            // A queen move with few black figures left inside is searched short.
            if (d.m_aBoard[d.m_LastMove.m_byTo] == WHITE_QUEEN && CountInnerBlackFiguresOutsideDlfuList(node) < 3 &&
                child > 4)
                child = 4;
        }
        uint8_t answer = FindForcedMate<S>(reply, child);
        if constexpr (S == kNoSplitLevel2 || S == kFindShortMateForPruningB) {
            if (answer == 0 && knightTour) {
                // A knight tour of checks: the reply again at level 3.
                constexpr NodeSettings kRetry = S == kNoSplitLevel2 ? kNoSplitLevel3 : kShortSearchLevel3Node;
                TSearchContext& ctx = *node.m_pSearchContext;
                // The level lives in the context shared by the whole search, so it is put back
                // after the retry. The reply's parameters are recomputed while the retry level is
                // set.
                const int8_t level = ctx.m_chFFMLevel;
                ctx.m_chFFMLevel = kLevelRetry;
                reply.m_nHeurParams = ComputeHeurParams(reply);
                answer = FindForcedMate<kRetry>(reply, child);
                ctx.m_chFFMLevel = level;
            }
        }
        return answer;
    }
    int8_t FullMateSearch(TChessboard& reply) { return FindMate(reply, true); }
};

// The quick search of the depth-7 members, under the mask without the
// forced-mate restriction; the half-moves it proves, or 0.
uint16_t QuickSearch(TChessboard& node, uint16_t budget) {
    const uint16_t left = node.m_shPliesLeft;
    // The node goes on to its candidate search afterwards, so both the mask and the parameters
    // derived from it are restored before returning.
    const uint32_t savedMask = node.m_nHeuristics, savedParams = node.m_nHeurParams;
    node.m_nHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
    if (node.m_pSearchContext->m_bFFMCustom) node.m_nHeuristics &= ~uint32_t(SH_ASSERTBLACKKINGSURROUNDED);
    node.m_nHeurParams = ComputeHeurParams(node);
    uint16_t h;
    bool mate;
    if (budget <= 15) {
        // Stays two half-moves below the budget. Bound 5 with 20 left has budget 9, so h is 7 and
        // index (7 - 3) / 2 = 2 picks LookForQuickerMate7. An even h of 6 picks the solver for 5,
        // yet 6 is returned as the limit.
        h = std::min<uint16_t>({uint16_t(budget - 2), left, 11});
        static bool (*const kByDepth[])(TChessboard&) = {LookForQuickerMate3, LookForQuickerMate5, LookForQuickerMate7,
                                                         LookForQuickerMate9, LookForQuickerMate11};
        // Raising h to at least 3 keeps the unsigned subtraction from wrapping.
        mate = kByDepth[(std::max<uint16_t>(h, 3) - 3) / 2](node);
    } else if (left == 11) {
        h = 11;
        mate = LookForQuickerMate11(node);
    } else {
        h = std::min<uint16_t>(left, 7);
        mate = LookForQuickerMate7(node);
    }
    node.m_nHeuristics = savedMask;
    node.m_nHeurParams = savedParams;
    return mate ? h : 0;
}

}  // namespace

// Runs from cheap to costly: leaf test, register, quick search, then the candidates, where one
// proven move is enough. A proof past the leaf test is stored by the quick search and the move
// loop; a failed loop returns 0 without storing anything.
template <NodeSettings S>
uint8_t BoundedNode(TChessboard& node, uint16_t bound) {
    static_assert(GridIndex(S) < 0, "a member of the grid splits; its body is the node's own");
    TSearchContext& ctx = *node.m_pSearchContext;
    const uint16_t left = node.m_shPliesLeft;
    const uint16_t budget = static_cast<uint16_t>(2 * bound - 1);
    ctx.m_byHandOverState = 0;  // these members are never a split's entry node
    if (left == 0) return 0;

    // Leaf test: mate in one, or mate in two within three half-moves.
    if (left <= 3 || budget <= 3) {
        // Only a limit of exactly 3 allows mate in two; 1 or 2 half-moves leave room for mate in
        // one only.
        const uint16_t m = std::min(left, budget);
        if (m != 3) return IsMateInOne(node) ? 1 : 0;
        if (IsMateInOne(node)) return 1;
        if (left <= 3) return IsMateInTwo(node) ? 1 : 0;
        // Reached with more half-moves left than the budget, such as 9 left at bound 2. The copy
        // is cut to 3 and takes the node's own parent, so it stands in the node's place and not
        // one move below it.
        TChessboard* copy = PrepareChild(node);
        if (copy == nullptr) return 0;
        copy->m_shPliesLeft = 3;
        copy->m_pParent = node.m_pParent;
        return IsMateInTwo(*copy) ? 1 : 0;
    }

    if constexpr (S.reg == Reg::On) {
        if (node.m_shPliesTotal > 9 && (node.m_pParent == nullptr || CanUseSquaresAsKey(node))) {
            const bool forcedMate = (node.m_nHeuristics & SH_FINDFORCEDMATE) != 0;
            // The register is asked for the depth this node would really search, the smaller of
            // both limits.
            const uint16_t n = std::min(left, budget);
            const uint8_t answer = TemporaryRegisterFind(node, n, n);
            if (answer == REG_MATE) return 1;
            if (answer == REG_NO_MATE) return 0;
            // A doubtful no-mate holds only while the heuristics stay.
            if (answer == REG_DOUBTFUL && node.m_byPass < 2 && forcedMate) return 0;
        }
    }

    const int played = node.m_shPliesTotal - left;
    const TChessboard* grand = node.m_pParent != nullptr ? node.m_pParent->m_pParent : nullptr;
    // A repeated position widens the candidate type by 2; failing that, a repetition two
    // half-moves earlier widens it by 1. The two never add up: a level-2 node uses type 4 or 3.
    const bool relaxBy2 = left >= 13 && IsRepetitionExceptCapturedBlackPawn(node);
    const bool relaxBy1 = !relaxBy2 && left >= 13 && played >= 6 && grand != nullptr &&
                          IsRepetitionExceptCapturedBlackPawn(*grand);

    if constexpr (S.qmDepth != 0) {
        // Reports at 11, 43, 75 and so on half-moves left. Above 11, at least 11 must have been
        // played, so 43 left of 50 stays silent.
        if (left % 32 == 11 && (left == 11 || played >= 11)) {
            // Loaded once into a local, so the null test and the call use the same pointer.
            if (const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire))
                callback(&node, nullptr);
            ctx.m_llLastProgressTick = platform::GetTickCount64();
        }
        if (const uint16_t h = QuickSearch(node, budget)) {
            StoreProvenPositionWithin(node, h);
            return 1;
        }
    }

    const bool knightTour = (S == kNoSplitLevel2 || S == kFindShortMateForPruningB) &&
                            IsCheckingKnightTourRepetition(node, kKnightTourPairs);
    const uint8_t type = static_cast<uint8_t>(S.level + (relaxBy2 ? 2 : relaxBy1 ? 1 : 0));
    // The context is given a pointer to this stack array below, so that entry must not be used
    // after the function returns.
    TMove candidates[kCandidateListRoom];
    uint8_t count = S.verify == 1 ? GenerateFFMCandidates(node, type, candidates, knightTour)
                                  : GenerateFFMCandidatesNoVerify(node, type, candidates, knightTour);
    if constexpr (S.qmDepth != 0) {
        // The analysis needs 13 half-moves in both limits, thus a bound of at least 7. It may
        // change the count, so the count is published after it.
        if (std::min(budget, left) > 12) {
            bool mateFound = false, retry = false;
            uint8_t marked = 0;
            count = AnalyseWhiteMoves(node, count, candidates, &mateFound, &marked, false, &retry);
            if (mateFound) return 1;
        }
        ctx.m_aPlyMoveCount[left] = count;
        ctx.m_apPlyMoves[left] = candidates;
    }
    [[maybe_unused]] detail::TPublishedList published(ctx, left, S.qmDepth != 0);

    NodeStep<S> step{bound, knightTour};
    for (uint8_t i = 0; i < count; ++i) {
        // Asked again before each candidate, since the gate can end the node with either answer
        // while the loop runs.
        switch (RunStateGate(node, candidates, count, i)) {
        case Gate::Return0: return 0;
        case Gate::Return1: return 1;
        case Gate::Play: break;
        }
        if constexpr (S.qmDepth != 0) ctx.m_aPlyMoveIndex[left] = ctx.m_aPlyMoveIndex2[left] = i;
        if (detail::ProveWhiteMove(node, candidates[i], step)) {
            StoreProvenPosition(node, bound);
            return 1;
        }
    }
    return 0;
}

// The body is visible only in this source, so each member that IsBoundedMember accepts needs its
// instantiation here to link.
template uint8_t BoundedNode<kFindShortMateForPruning>(TChessboard&, uint16_t);
template uint8_t BoundedNode<kFindShortMateForPruningB>(TChessboard&, uint16_t);
template uint8_t BoundedNode<kShortSearchLevel3Node>(TChessboard&, uint16_t);
template uint8_t BoundedNode<kNoSplitLevel2>(TChessboard&, uint16_t);
template uint8_t BoundedNode<kNoSplitLevel3>(TChessboard&, uint16_t);

}  // namespace ffm
