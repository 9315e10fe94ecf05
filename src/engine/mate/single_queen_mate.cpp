// The two white-to-move nodes of the single-queen mate search, one body.
#include "engine/mate/single_queen_mate.h"

#include "engine/run/solve_run.h"

#include "board/detail/rules.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_mating_squares.h"
#include "engine/mate/single_queen_search.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/mate/node_services.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/incremental_generation.h"

using namespace node_support;

namespace {


bool IsListed(const TMoveList& list, const TMove& move) {
    for (const TMove& m : list.m_vMoves)
        if (TMove::IsSameMove(m, move)) return true;
    return false;
}

uint8_t SquareOfPhase(uint32_t squares, unsigned phase) { return uint8_t(squares >> (8 * (phase & 3))); }

// The fields the phase loop leaves behind on every exit: the next position
// that needs squares computes them afresh.
void ResetPhaseFields(TSearchContext& ctx) {
    ctx.m_nSingleQueenMateSquares = 0xFF;
    ctx.m_bySingleQueenMatePhase = 0;
    ctx.m_chSingleQueenMode = 1;
}

// A run-state request for this worker: false means leave the node (0).
// On a served skip the loop index may step back onto the moved list.
bool ServeRunState(TChessboard& board, TMove* moves, uint8_t count, int& i) {
    TSearchContext& ctx = Context(board);
    TSolveRun* const solveRun = RunOf(board);
    while (IsRunStateFor(solveRun, ctx.m_shWorkerId)) {
        const uint8_t state = RunStateOf(solveRun);
        if (state >= RUNSTATE_STOP) return false;
        if (state != RUNSTATE_SKIP) {
            platform::SleepMs(100);
            continue;
        }
        const TReorderRequest req = ReorderRequestOf(solveRun);
        if (board.m_shPliesLeft < req.m_shReorderLevel) return false;
        if (req.m_byReorderMode != 0 && i > 0) {
            --i;
            const TMove interrupted = moves[i];
            if (req.m_byReorderMode == 1) {
                if (i + 1 < count) std::swap(moves[i], moves[i + 1]);
            } else {
                for (int j = i; j + 1 < count; ++j) moves[j] = moves[j + 1];
                moves[count - 1] = interrupted;
            }
        }
        ctx.m_aPlyMoveCount[board.m_shPliesLeft] = count;
        ctx.m_apPlyMoves[board.m_shPliesLeft] = moves;
        RestoreAfterServedSkipOf(solveRun, req);
    }
    return true;
}

template <bool Entry>
int8_t SingleQueenNode(TChessboard& board, uint8_t flag) {
    TSearchContext& ctx = Context(board);
    const int r = board.m_shPliesLeft;
    if (r + 1 >= PLY_STACK_SLOTS) return NODE_DOUBTFUL;
    const int extra = ctx.m_shQuickerMateExtraMoves;

    // 1. Global register (not while position costs are measured: its
    // answers carry no cost).
    if ((board.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) && !(board.m_pProblem && PositionCostModeOf(board)) &&
        board.HasNoCastlingOrEnPassantRights()) {
        const uint16_t v = GlobalRegisterMateDepth(board);
        if (v == 0) return NODE_NO_MATE;
        if (v != 0xFFFF) {
            if (v <= r) return NODE_MATE;
            if (ctx.m_byQuickerMateNesting != 0 && extra != 0 && v <= r + 2 * extra) {
                ctx.m_bQuickerMateByRegister = true;
                return NODE_MATE;
            }
            return NODE_NO_MATE;
        }
    }

    // 2. Phase loop: squares found at the first position whose pawns are locked.
    if (ctx.m_chSingleQueenMode != 0) {
        if (board.m_pParent && board.m_aBoard[board.m_LastMove.m_byTo & 63] > BLACK_PAWN) return NODE_NO_MATE;
        if (AreBlackPawnsLocked(board)) {
            ctx.m_nSingleQueenMateSquares = PackSingleQueenMatingSquares(board);
            if (ctx.m_nSingleQueenMateSquares == 0xFF) {
                ResetPhaseFields(ctx);
                return NODE_NO_MATE;
            }
            ctx.m_chSingleQueenMode = 0;
            bool doubtful = false;
            for (uint8_t j = 0; j < 4 && SquareOfPhase(ctx.m_nSingleQueenMateSquares, j) != NO_SQUARE; ++j) {
                ctx.m_bySingleQueenMatePhase = j;
                board.m_nHeurParams = ComputeHeurParams(board);
                const int8_t result = SingleQueenNode<Entry>(board, flag);
                if (result == NODE_MATE) {
                    ResetPhaseFields(ctx);
                    board.m_nHeurParams = ComputeHeurParams(board);
                    return NODE_MATE;
                }
                if (result < 0) doubtful = true;
            }
            ResetPhaseFields(ctx);
            return doubtful ? NODE_DOUBTFUL : NODE_NO_MATE;
        }
    }

    // 3. Temporary register.
    if (board.m_shPliesTotal != r && MayLookUpTemporaryRegister(board) && CanUseSquaresAsKey(board)) {
        const uint8_t answer = TemporaryRegisterFind(board, uint16_t(r), uint16_t(r));
        if (answer == REG_MATE || answer == REG_NO_MATE || answer == REG_DOUBTFUL) return int8_t(answer);
    }

    // 4.-5. At the root the mating first moves are wanted, so even a mate in
    // one is searched move by move there.
    const bool root = Entry && board.m_shPliesTotal == r;
    if (r == 1 && !root) {
        CountPosition(board);
        AddSecondPositionCount(board, 1);
        return IsMateInOne(board) ? NODE_MATE : NODE_NO_MATE;
    }
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WQ] == 0 && pc[PC_WP] == 0) return NODE_DOUBTFUL;
    // 6. Progress.
    if ((r & 15) == 9 && g_pfnProgressTextCallback.load(std::memory_order_acquire) != nullptr) {
        ReportNodeProgress(board);
        ctx.m_llLastProgressTick = platform::GetTickCount64();
    }

    bool doubtful = false;
    unsigned phase = ctx.m_bySingleQueenMatePhase;
    for (;;) {
        // 7. The queen's moves (all moves without a queen), scored toward
        // the square of the phase.
        TMove moves[NODE_MOVE_LIST_SIZE];
        uint8_t count;
        if (pc[PC_WQ]) {
            count = board.GenerateWhitePieceMoves(uint8_t(core::detail::WhiteQueenSquareOf(board)), moves);
        } else {
            count = GenerateWhiteMoveList(board, moves);
        }
        // A mate in one on the target square proves the node, but at the root
        // the mating first moves are wanted: there the (unsorted) list is searched.
        if (OrderSingleQueenWhiteMoves(board, count, moves, SquareOfPhase(ctx.m_nSingleQueenMateSquares, phase)) &&
            !root)
            return NODE_MATE;
        ctx.m_aPlyMoveCount[r] = count;
        ctx.m_apPlyMoves[r] = moves;

        // 8. Move loop.
        for (int i = 0; i < count; ++i) {
            if constexpr (Entry) {
                // This worker's share; a first move already proved is not
                // searched again (each phase sorts the list anew, so the
                // moves are known by themselves, not by their index).
                const unsigned threads = ctx.m_byMaxThreadsPerSplit ? ctx.m_byMaxThreadsPerSplit : 1;
                if (unsigned(i) % threads != unsigned(ctx.m_shWorkerId)) continue;
                if (root && IsListed(ctx.m_SingleQueenMateMoves, moves[i])) continue;
            }
            if (!ServeRunState(board, moves, count, i)) return NODE_NO_MATE;
            TChessboard* child = PrepareChild(board);
            if (child == nullptr) break;
            TMove move = moves[i];
            if (!MakeWhiteMove(*child, move)) continue;
            ctx.m_aPlyMoveIndex[r] = uint8_t(i);
            ctx.m_aPlyMoveIndex2[r] = uint8_t(i);
            const int8_t result = SearchSingleQueenBlackReplies(*child, flag);
            if (result == NODE_MATE) {
                if (MayStore(board)) {
                    const int n = r + (ctx.m_bQuickerMateByRegister ? 2 * extra : 0);
                    TemporaryRegisterInsert(board, uint16_t(n), true);
                }
                if (!root) return NODE_MATE;
                ctx.m_SingleQueenMateMoves.Push(moves[i]);
                const bool allSolutions = ProblemSolutionReporting(board).m_bAllSolutions;
                if (!allSolutions) return NODE_MATE;
            } else if (result == NODE_DOUBTFUL) {
                doubtful = true;
            }
        }
        // 9. At the root every phase is tried for more first moves.
        if (!root) break;
        if (phase < 3 && SquareOfPhase(ctx.m_nSingleQueenMateSquares, phase) != NO_SQUARE &&
            SquareOfPhase(ctx.m_nSingleQueenMateSquares, phase + 1) != NO_SQUARE) {
            ++phase;
            continue;
        }
        if (!ctx.m_SingleQueenMateMoves.m_vMoves.empty()) return NODE_MATE;
        break;
    }

    // 10. Only queen moves (and no figure replies) were searched, so no
    // answer of this search proves that the position has no mate: what it
    // found is kept under its own heuristics key only.
    if constexpr (!Entry) {
        if (MayStore(board)) TemporaryRegisterInsertDoubtful(board, uint16_t(r));
    }
    return doubtful ? NODE_DOUBTFUL : NODE_NO_MATE;
}

}  // namespace

int8_t FindMateForSingleQueen(TChessboard& board, uint8_t flag) { return SingleQueenNode<true>(board, flag); }

int8_t FindMateForMoveOrdering(TChessboard& board, uint8_t flag) { return SingleQueenNode<false>(board, flag); }
