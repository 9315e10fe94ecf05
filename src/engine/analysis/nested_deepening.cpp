/*
 * Proves a forced mate by plain alternation: a white node needs one move that works, a black node
 * needs every playable reply to lose. The white node first asks the registers and a mate-in-one
 * probe, then plays its moves and hands each child to the black node with d lowered by one, which
 * calls back for each reply. d is the budget of the current iteration, while m_shPliesLeft belongs
 * to the whole search. Both nodes poll the run state before each move, and white nodes pass their
 * results to the temporary register.
 */
#include "engine/analysis/nested_deepening.h"

#include "engine/run/solve_run.h"

#include <algorithm>

#include "board/legal_moves.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;

// Equal from and to squares cannot be a real move, so the marker can be told apart from played
// ones.
void TMoveTree::AddRegisterMarker() {
    auto marker = std::make_unique<TMoveTree>();
    marker->m_Move = TMove{9, 9, 0, 0};
    m_vChildren.push_back(std::move(marker));
}

namespace {

enum class RunCheck { Go, End };

// The run-state check made before each move of either node: a stop ends
// the node, a skip or reorder request at or below it is served here, one
// above it ends the node; a pause waits.
RunCheck CheckRunState(TChessboard& board, TMove* list, uint8_t count, uint8_t& i) {
    TSearchContext& ctx = Context(board);
    TSolveRun* const solveRun = RunOf(board);
    const int16_t worker = ctx.m_shWorkerId;
    // Loops until the state no longer concerns this worker; a stop state that is not a stop for
    // this worker is simply read again.
    while (IsRunStateFor(solveRun, worker)) {
        const uint8_t state = RunStateOf(solveRun);
        if (state >= RUNSTATE_STOP) {
            if (IsStopFor(solveRun, worker)) return RunCheck::End;
            continue;
        }
        if (state == RUNSTATE_SKIP) {
            const TReorderRequest req = ReorderRequestOf(solveRun);
            if (int(board.m_shPliesLeft) < req.m_shReorderLevel) return RunCheck::End;
            // The move at i - 1 is the one just abandoned. With A B C D and i = 2, mode 1 gives A
            // C B D and the other modes A C D B; i drops to 1 in both cases, so C comes next and B
            // is tried again later.
            if (req.m_byReorderMode != 0 && i > 0) {
                if (req.m_byReorderMode == 1) {
                    std::swap(list[i - 1], list[i]);
                } else {
                    const TMove abandoned = list[i - 1];
                    std::copy(list + i, list + count, list + i - 1);
                    list[count - 1] = abandoned;
                }
                --i;
                ctx.m_aPlyMoveCount[board.m_shPliesLeft] = count;
                ctx.m_apPlyMoves[board.m_shPliesLeft] = list;
            }
            // The skip must be taken back before the node goes on, or the next check would serve
            // it once more. A stop or a pause level of 2 ends the wait.
            while (!RestoreAfterServedSkipOf(solveRun, req)) {
                if (IsStopFor(solveRun, worker) || LoadPause(ctx) >= 2) return RunCheck::End;
                platform::YieldThread();
            }
            return RunCheck::Go;
        }
        platform::SleepMs(100);  // a pause: look again
    }
    return RunCheck::Go;
}

// The black knight taken on t is won: no black pawn retakes, and Black
// does not attack t while White leaves it undefended.
bool IsKnightWon(TChessboard& child, uint8_t t) {
    const int tf = t & 7, tr = t >> 3;
    if (tr < 6 && child.m_aPieceCounts[PC_BP]) {
        for (int df : {-1, 1}) {
            const int pf = tf + df;
            if (pf < 0 || pf > 7 || child.m_aBoard[SquareOf(pf, tr + 1)] != BLACK_PAWN) continue;
            // A pinned pawn may still take along its pin line.
            if (!child.IsPinnedToBlackKing(uint8_t(pf), uint8_t(tr + 1))) return false;
            const int kf = child.m_byBlackKingFile, kr = child.m_byBlackKingRank;
            // Compares the directions king to pawn and pawn to target by cross product. King h8,
            // pawn g7 and target f6 give (-1, -1) twice, so 1 == 1: the capture stays on the pin
            // line and the pawn can retake.
            const int lf = pf - kf, lr = tr + 1 - kr, mf = tf - pf, mr = -1;
            if (lf * mr == lr * mf) return false;
        }
    }
    return !(child.IsSquareAttackedByBlack(uint8_t(tf), uint8_t(tr)) &&
             !child.IsSquareAttackedByWhite(uint8_t(tf), uint8_t(tr)));
}

// The window's best-defence search must see every move: no register
// shortcut below the nested root.
bool IsBestDefenceSearch(const TChessboard& b) { return IsProblemBestDefenceSearch(b); }

// The register shortcuts below the nested root; 254 nothing known.
int8_t RegisterShortcut(TChessboard& board, TMoveTree* node) {
    const TSearchContext& ctx = Context(board);
    if ((board.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) && !IsBestDefenceSearch(board) &&
        board.HasNoCastlingOrEnPassantRights()) {
        // "Not generated" (or no register) proves nothing either way.
        const uint16_t n = GlobalRegisterMateDepth(board);
        if (n != 0xFFFF) {
            // The register's depth is held against the half-moves left: n = 5 answers 1 with 7
            // left and 0 with 3 left, and n = 0 answers 0 at any distance.
            const int8_t answer = n != 0 && board.m_shPliesLeft >= n ? 1 : 0;
            if (answer == 1 && node) node->AddRegisterMarker();
            return answer;
        }
    }
    if (board.m_shPliesTotal >= 10 &&
        (board.m_shPliesLeft > 2 || (ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0)) &&
        CanUseSquaresAsKey(board)) {
        const uint8_t answer = TemporaryRegisterFind(board, board.m_shPliesLeft, board.m_shPliesLeft);
        // From the second pass on a doubtful entry no longer settles the node, which is then
        // searched.
        if (answer != REG_NOTHING && !(answer == REG_DOUBTFUL && board.m_byPass >= 2)) {
            if (answer == REG_MATE && node) node->AddRegisterMarker();
            return static_cast<int8_t>(answer);
        }
    }
    // 254 becomes -2 in an int8_t, so the caller has to compare with the same cast.
    return int8_t(REG_NOTHING);
}

}  // namespace

int8_t NestedSearchWhiteToMove(TChessboard& board, uint16_t d, TMove* out, bool full, TMoveTree* node) {
    TSearchContext& ctx = Context(board);
    const bool atRoot = board.m_shPliesLeft == board.m_shPliesTotal;
    if (!atRoot) {
        const int8_t shortcut = RegisterShortcut(board, node);
        if (shortcut != int8_t(REG_NOTHING)) return shortcut;
    }
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    const int wf = board.m_byWhiteKingFile, wr = board.m_byWhiteKingRank;
    // Kings two squares apart on a file or rank, such as e6 and e8, let the mate-in-one probe run
    // at any depth; otherwise it runs at d = 1.
    const bool kingsFacing = (board.m_shBoardFlags & BF_EDGE_DISTANCE) == 0 &&
                             ((kf == wf && std::abs(kr - wr) == 2) || (kr == wr && std::abs(kf - wf) == 2));
    if ((d == 1 || kingsFacing) && IsMateInOne(board)) return 1;
    if (d < 1) return 0;

    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t count = GenerateWhiteMoveList(board, moves);
    if (atRoot) {
        // The knight heuristic is masked while the root's moves are analysed and switched on
        // afterwards, whatever its state was before.
        board.m_nHeuristics &= ~uint32_t(SH_CAPTUREKNIGHT);
        count = AnalyseWhiteMoves(board, count, moves, nullptr, nullptr, false, nullptr);
        board.m_nHeuristics |= SH_CAPTUREKNIGHT;
        ctx.m_byCaptureKnightQualifier = 0;
    } else if (d >= 11 && board.m_shPliesLeft >= 11) {
        count = AnalyseWhiteMoves(board, count, moves, nullptr, nullptr, false, nullptr);
    }
    // Progress every sixth half-move of the deeper iterations.
    if ((board.m_shPliesLeft - 5) % 6 == 0 && d > 5 && g_pfnProgressTextCallback.load(std::memory_order_acquire)) {
        ReportNodeProgress(board);
        ctx.m_llLastProgressTick = platform::GetTickCount64();
    }
    for (uint8_t i = 0; i < count; ++i) {
        // i goes by reference: after a reorder it points at the move that took the abandoned one's
        // place.
        if (CheckRunState(board, moves, count, i) == RunCheck::End) return 0;
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) break;
        TMove move = moves[i];
        const uint8_t taken = board.m_aBoard[move.m_byTo];
        if (!MakeWhiteMove(*child, move)) continue;
        auto candidate = node ? std::make_unique<TMoveTree>() : nullptr;
        if (candidate) candidate->m_Move = moves[i];
        bool proved = false;
        if (taken == BLACK_KNIGHT && IsKnightWon(*child, move.m_byTo)) {
            // Outside full mode, a won knight and a black king without a flight square count as
            // proof with no further search. Full mode lets the black-to-move search decide.
            if (!full) {
                proved = !HasBlackKingFlightFromSquare(*child, child->m_byBlackKingFile, child->m_byBlackKingRank);
                if (proved && out) *out = moves[i];
            } else {
                proved = FindMateBlackToMove(*child) == NODE_MATE;
                if (proved) StoreNestedSearchResult(board, d, true);
            }
        }
        // At d = 1 no budget is left for replies, so in this loop a move can then be proved just
        // by the knight capture above.
        if (!proved && d >= 2 && NestedSearchBlackToMove(*child, uint16_t(d - 1), full, candidate.get())) {
            proved = true;
            if (out) *out = moves[i];
            if (full) StoreNestedSearchResult(board, d, true);
        }
        if (proved) {
            // Failed candidates are dropped with their subtrees; the proving move joins the tree.
            if (node) node->m_vChildren.push_back(std::move(candidate));
            return 1;
        }
    }
    StoreNestedSearchResult(board, d, false);
    return 0;
}

bool NestedSearchBlackToMove(TChessboard& board, uint16_t d, bool full, TMoveTree* node) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    uint8_t count = GenerateBlackMoveList(board, replies);
    if (full) {
        const int ordered = OrderBlackReplies(board, count, replies);
        // A negative result of the ordering ends the node as not mated before any reply is played.
        if (ordered < 0) return false;
        count = static_cast<uint8_t>(ordered);
    }
    auto fail = [&]() {
        if (node) node->DeleteChildren();
        return false;
    };
    bool made = false;
    for (uint8_t i = 0; i < count; ++i) {
        if (CheckRunState(board, replies, count, i) == RunCheck::End) return false;
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) return fail();
        TMove reply = replies[i];
        const uint8_t result = MakeBlackMove(*child, reply, false);
        // A refused reply leaves `made` unset, so a node whose replies are all refused still
        // reaches the mate or stalemate test below.
        if (result == MOVE_REFUSED) continue;
        if (result != MOVE_MADE) return fail();  // an escape ruled by the material verdicts
        made = true;
        TMoveTree* replyNode = nullptr;
        if (node) {
            node->m_vChildren.push_back(std::make_unique<TMoveTree>());
            replyNode = node->m_vChildren.back().get();
            replyNode->m_Move = replies[i];
        }
        bool settled = false;
        if (d > 3) {
            // Short white searches first: a quick mate settles the reply.
            const TChessboard saved = *child;
            // With d = 8 the depths 1, 3 and 5 are tried before the full 7; with d = 10 it is 1,
            // 3, 5 and 7 before 9. The child is restored after each try, so the next one starts
            // from the same position.
            for (uint16_t j = 1; j <= std::min<int>(d - 3, 7) && !settled; j = uint16_t(j + 2)) {
                settled = NestedSearchWhiteToMove(*child, j, nullptr, full, replyNode) == 1;
                *child = saved;
            }
        }
        if (!settled && NestedSearchWhiteToMove(*child, uint16_t(d - 1), nullptr, full, replyNode) < 1) return fail();
    }
    // When no reply could be made, a check on the black king means mate.
    if (made || board.m_chBlackChecker >= 0) return true;
    return fail();  // stalemate
}

void StoreNestedSearchResult(TChessboard& board, uint16_t d, bool mate) {
    const TSearchContext& ctx = Context(board);
    if (board.m_shPliesTotal < 10 || board.m_shPliesLeft < 3) return;
    // An interrupted search below comes back as a failure without having seen all moves; stored,
    // it would pass for a finished result.
    if (IsSkipOrStopForThread(RunOf(board), ctx.m_shWorkerId)) return;
    if (ctx.m_byPause.load() > 1) return;
    if (ctx.m_bNoTemporaryRegisterStore || !CanUseSquaresAsKey(board)) return;
    if (mate) {
        // An extra move is two half-moves: a mate with 7 left that used 2 extra moves is stored
        // for 11.
        const int extra = ctx.m_bMateUsedExtraMoves ? 2 * ctx.m_shQuickerMateExtraMoves : 0;
        TemporaryRegisterInsert(board, static_cast<uint16_t>(board.m_shPliesLeft + extra), true);
        return;
    }
    // Root 11 left and k = 5 give the horizon 6. A node with 9 left and d = 3 matches it (9 - 3 =
    // 6) and is stored for 9; a short inner search there with d = 1 gives 8 and is stored for 1.
    const uint16_t n = board.m_shPliesLeft - d == ctx.m_shNestedHorizon ? board.m_shPliesLeft : d;
    TemporaryRegisterInsertDoubtful(board, n);
}
