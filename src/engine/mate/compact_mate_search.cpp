// The compact mate search with a move budget: a small refutation search on
// the ply stack, without thread split, scheduler, candidate generators or
// moves log. Its job is to show quickly that White cannot mate; a budget
// that runs out counts as "not refuted", so an answer 0 never means a mate.
//
// Exactness: a refutation here ends a line in the reply ordering in every
// pass. In a pass without heuristics (mask 0) it therefore rests only on
// proofs: the main table of the temporary register, the global register,
// stalemate, the make-move's escape verdict and repetitions inside the
// searched line. The pruning test runs only while the pass is at most 1,
// as in the black node, and a doubtful register entry counts as a
// refutation only under a non-empty mask.
#include <algorithm>

#include "engine/analysis/analysis_node_predicates.h"
#include "board/geometry.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/compact_mate_search.h"
#include "engine/forced_mate/ffm_generators.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_filters.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/node_context.h"
#include "engine/mate/node_steps.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/repetition.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;

namespace {

// One-colour marker as the register keys use it: the lookups and stores go
// through the link, which places it.
bool MayKey(const TChessboard& b) { return MayLookUpTemporaryRegister(b) && CanUseSquaresAsKey(b); }

// A run-state request for this thread inside a move loop: Stop, or Go once
// a pause is over. Skip requests are answered by the caller.
enum class RunPoll { Go, Stop, Skip };
RunPoll PollCompact(const TChessboard& board) {
    TSolveRun* const solveRun = RunOf(board);
    const int16_t worker = Context(board).m_shWorkerId;
    while (IsRunStateFor(solveRun, worker)) {
        const uint8_t state = RunStateOf(solveRun);
        if (state >= RUNSTATE_STOP) return RunPoll::Stop;
        if (state == RUNSTATE_SKIP) return RunPoll::Skip;
        platform::SleepMs(100);
    }
    return RunPoll::Go;
}

// A skip asked below the level at which the outermost short search started.
bool SkipBelowShortSearch(const TChessboard& board) {
    const TSearchContext& ctx = Context(board);
    TSolveRun* const solveRun = RunOf(board);
    if (!IsRunStateFor(solveRun, ctx.m_shWorkerId) || RunStateOf(solveRun) != RUNSTATE_SKIP) return false;
    const TChessboard* start = ctx.m_pShortMateStartBoard;
    return start != nullptr && start->m_shPliesLeft < ReorderRequestOf(solveRun).m_shReorderLevel;
}

// Stores of the compact search: only under the heuristics key (a sub-register
// that the nodes read for no-mates only), never in the main table.
void StoreUnderHeuristics(TChessboard& b, uint16_t plies, bool mate) {
    if (!MayStore(b)) return;
    if (mate) {
        TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(b);
        // The link's spies see no bound stores; the one-colour marker is not
        // needed for a mate bound that only this search reads back.
        if (reg != nullptr && reg->RunStoreProtocol())
            reg->InsertDoubtfulBound(plies, b, b.m_nHeuristics, b.m_nHeurParams, false);
    } else {
        TemporaryRegisterInsertDoubtful(b, plies);
    }
}

// A mate bound within `plies` stored by an earlier compact search under the
// position's heuristics key.
bool HasStoredMateBound(TChessboard& b, uint16_t r, uint16_t plies) {
    TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(b);
    return reg != nullptr && reg->FindDoubtful(r, plies, b, b.m_nHeuristics, b.m_nHeurParams) == REG_MATE;
}

// Repetition of the position after White's move: the depth of an equal
// earlier position of the line, 0 for none.
uint16_t RepeatedDepth(const TChessboard& child) { return RepeatedLineDepth(child, SearchPlies(child)); }

}  // namespace

uint8_t FindMateFromStart(TChessboard& board, uint16_t budget) {
    if (board.m_pSearchContext == nullptr) return COMPACT_NOT_REFUTED;
    TSearchContext& ctx = Context(board);
    ctx.m_shCompactSearchBudget = int16_t(budget);
    TChessProblem* problem = board.m_pProblem;
    TSolveRun* const solveRun = RunOf(board);
    const int r = board.m_shPliesLeft;
    if (OutsideSlotArrays(r) || r < 1) return COMPACT_NOT_REFUTED;
    const bool exact = board.m_byPass >= 2 || board.m_nHeuristics == 0;

    // 1. Global register.
    if ((board.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) &&
        !(problem && SearchSettingsOf(board).m_bPositionCostMode) && board.HasNoCastlingOrEnPassantRights()) {
        const uint16_t v = GlobalRegisterMateDepth(board);
        if (v != 0xFFFF) return v == 0 || v > r ? COMPACT_REFUTED_FOR_CERTAIN : COMPACT_NOT_REFUTED;
    }
    // 2. Temporary register.
    if (MayKey(board)) {
        const uint8_t a = TemporaryRegisterFind(board, uint16_t(r), uint16_t(r));
        if (a == REG_MATE) return COMPACT_NOT_REFUTED;
        if (a == REG_NO_MATE || (a == REG_DOUBTFUL && !exact)) return COMPACT_REFUTED;
        const bool edgeLoose = (board.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && !ctx.m_bKeepKingOnEdgeStrict &&
                               (board.m_shBoardFlags & BF_EDGE_DISTANCE) != 0;
        if (!edgeLoose && HasStoredMateBound(board, uint16_t(r), uint16_t(budget + 1))) return COMPACT_NOT_REFUTED;
    }

    // 3. Candidates: under SH_FINDFORCEDMATE (not in its preliminary run)
    // and with budget enough for the level, only the level's forced-mate
    // candidates, a restricted list; otherwise every white move. Keyed by
    // the sort keys from budget 4 on.
    TMove moves[NODE_MOVE_LIST_SIZE];
    const bool restricted = (board.m_nHeuristics & SH_FINDFORCEDMATE) && !ctx.m_bFFMPreliminary &&
                            int(budget) >= ctx.m_chFFMLevel - 2;
    uint8_t count = restricted ? GenerateFFMCandidatesForLevel(board, moves, 0) : GenerateAllWhiteMoves(board, moves);
    if (budget > 3) count = AssignMoveSortKeys(board, count, moves);
    // SH_KEYWHITEFIGURE: the key figure keeps its line to the black king.
    uint8_t keyFigure[2] = {NO_SQUARE, 0};
    if (board.m_nHeuristics & SH_KEYWHITEFIGURE) FindKeyWhiteFigureLine(board, keyFigure);
    if (count == 0) return COMPACT_REFUTED_FOR_CERTAIN;

    uint16_t pending = 0;
    bool refutedChild = false;
    ctx.m_aSlotDepth[r + 1] = 0;
    for (uint8_t i = 0; i < count; ++i) {
        switch (PollCompact(board)) {
        case RunPoll::Go: break;
        case RunPoll::Stop:
        case RunPoll::Skip: return COMPACT_UNDECIDED;
        }
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) break;
        TMove move = moves[i];
        if (MakeWhiteMove(*child, move) == MOVE_REFUSED) continue;
        if (const uint16_t e = RepeatedDepth(*child)) {
            pending = std::max(pending, e);
            continue;
        }
        if (FilterWhiteMove(board, *child, true)) continue;
        MarkLostWhiteFigure(board, *child);
        if (LeavesKeyFigureLine(board, keyFigure[0], move)) continue;
        const uint8_t c = FindMateFromStartBlackToMove(*child, uint16_t(budget - 1));
        if (c == COMPACT_NOT_REFUTED) {
            if (board.m_shPliesTotal >= 10) StoreUnderHeuristics(board, uint16_t(budget + 1), true);
            return COMPACT_NOT_REFUTED;
        }
        if (c == COMPACT_REFUTED) {
            refutedChild = true;
        } else if (c == COMPACT_UNDECIDED) {
            if (SkipBelowShortSearch(board)) return COMPACT_UNDECIDED;
            if (IsStopFor(solveRun, ctx.m_shWorkerId)) {
                ctx.m_aSlotDepth[r + 1] = board.m_shPliesTotal;
                return COMPACT_UNDECIDED;
            }
            pending = std::max(pending, ctx.m_aSlotDepth[r]);
        }
    }

    // 5. No move mated.
    if (pending != 0) {
        if (pending > r) {
            RaiseSlotDepth(ctx, r + 1, pending);
            return COMPACT_UNDECIDED;
        }
        StoreUnderHeuristics(board, uint16_t(r), false);
        return COMPACT_REFUTED;
    }
    // A restricted list proves no refutation for certain.
    if (refutedChild || restricted) {
        StoreUnderHeuristics(board, uint16_t(r), false);
        return COMPACT_REFUTED;
    }
    return COMPACT_REFUTED_FOR_CERTAIN;
}

uint8_t FindMateFromStartBlackToMove(TChessboard& board, uint16_t budget) {
    if (board.m_pSearchContext == nullptr) return COMPACT_NOT_REFUTED;
    TSearchContext& ctx = Context(board);
    ctx.m_shCompactSearchBudget = int16_t(budget);
    TSolveRun* const solveRun = RunOf(board);
    const int16_t worker = ctx.m_shWorkerId;
    const int r = board.m_shPliesLeft;
    if (OutsideSlotArrays(r) || r < 1) return COMPACT_NOT_REFUTED;

    // 1. A thread parked by the scheduler.
    while (uint8_t pause = LoadPause(ctx)) {
        if (pause > 1 || IsStopFor(solveRun, worker)) return COMPACT_NOT_REFUTED;
        platform::SleepMs(10);
    }

    // 2. Replies, ordered from budget 2 on (the ordering may end the node).
    TMove replies[NODE_MOVE_LIST_SIZE];
    int count = GenerateBlackReplies(board, replies);
    if (budget >= 2 && count > 0) {
        const int k = OrderBlackReplies(board, count, replies);
        if (k == -1 || k == -2) return COMPACT_REFUTED;
        if (k <= -3) {
            if (ctx.m_aSlotDepth[r] > r) {
                RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
                return COMPACT_UNDECIDED;
            }
            return COMPACT_REFUTED;
        }
        count = k;
    }
    // 3. No reply at all.
    if (count == 0)
        return board.m_chBlackChecker >= 0 && !board.CanBlackEscapeCheck() ? COMPACT_NOT_REFUTED
                                                                           : COMPACT_REFUTED_FOR_CERTAIN;

    // 4. Every reply must be answered.
    bool legal = false;
    uint8_t code = COMPACT_NOT_REFUTED;
    TChessboard* refuting = nullptr;
    for (int i = 0; i < count && code == COMPACT_NOT_REFUTED; ++i) {
        if (IsRunStateFor(solveRun, worker)) {
            uint8_t n = uint8_t(count), at = uint8_t(i);
            const PollResult p = PollRunState(board, replies, n, at, true, false);
            if (p == PollResult::Return0 || p == PollResult::Return1) return COMPACT_UNDECIDED;
            i = at;
        }
        TChessboard* next = PrepareChild(board);
        if (next == nullptr) return COMPACT_NOT_REFUTED;
        TMove reply = replies[i];
        const uint8_t made = MakeBlackMove(*next, reply, false);
        if (made == MOVE_REFUSED) continue;
        legal = true;
        if (made != MOVE_MADE) return COMPACT_REFUTED_FOR_CERTAIN;
        if (IsMateInOne(*next)) continue;
        if (budget < 2) {
            if (const uint16_t e = RepeatedDepth(*next)) {
                ctx.m_aSlotDepth[r + 1] = e;
                return COMPACT_UNDECIDED;
            }
            if (board.m_byPass < 2) {
                const int8_t p = PruneBySpecialHeuristics(*next, &replies[i]);
                if (p > 0) {
                    code = uint8_t(p);
                    refuting = next;
                }
            }
            continue;
        }
        const uint8_t m2 = IsMateInTwoCompact(*next, uint16_t(budget - 1));
        if (m2 == REG_MATE) continue;
        if (m2 == REG_NO_MATE) {
            code = COMPACT_REFUTED;
            refuting = next;
            continue;
        }
        const uint8_t w = FindMateFromStart(*next, uint16_t(budget - 1));
        if (w == COMPACT_NOT_REFUTED) continue;
        if (w == COMPACT_UNDECIDED) {
            if (ctx.m_aSlotDepth[r] > r) {
                RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
                return COMPACT_UNDECIDED;
            }
            if (IsStopFor(solveRun, worker)) return COMPACT_UNDECIDED;
            code = COMPACT_REFUTED;
        } else {
            code = w;
        }
        refuting = next;
    }
    if (code == COMPACT_NOT_REFUTED) {
        if (!legal && board.m_chBlackChecker < 0) return COMPACT_REFUTED_FOR_CERTAIN;  // stalemate
        return COMPACT_NOT_REFUTED;
    }
    // 5. The refuting position keeps its no-mate under the heuristics key.
    if (refuting != nullptr && refuting->m_shPliesTotal > 9 && refuting->m_shPliesLeft > 2)
        StoreUnderHeuristics(*refuting, refuting->m_shPliesLeft, false);
    return code;
}
