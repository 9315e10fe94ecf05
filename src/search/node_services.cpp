/*
 * Reaches a problem's data for the search through one shared table of function pointers. The
 * wrappers test both the problem and its hook before a call; if either is missing they return
 * zero, false or null, or do nothing, so the search also runs on a board without a problem. Stored
 * position costs are looked up and recorded under one key, and a hit is added to the problem's
 * counters in place of a new search. FindKnownMatingMove uses no hook: it tries White's moves on
 * child boards.
 */
#include "search/node_services.h"

#include "core/search_context.h"
#include "search/mate_search.h"
#include "search/move_lists.h"
#include "search/move_timing.h"
#include "search/position_costs.h"
#include "search/problem_link.h"
#include "search/temporary_register_link.h"

#include "heuristics/heuristics_params.h"

// The table is built on the first call and shared by all threads. The hooks are plain pointers
// read without a lock, so they must be set before search threads start.
TNodeProblemServices& GetNodeProblemServices() {
    static TNodeProblemServices services;
    return services;
}

namespace {
const TNodeProblemServices& Services() { return GetNodeProblemServices(); }

// Null when there is no problem, no hook or no counter; callers test the result before using it.
std::atomic<int64_t>* SecondCounter(TChessProblem* problem) {
    const auto reader = Services().m_pfnSecondPositionCount;
    return problem != nullptr && reader != nullptr ? reader(problem) : nullptr;
}

// The stored cost of the board, or false.
bool FindStoredCost(TChessProblem* problem, const TChessboard& board, uint32_t mask, uint32_t params,
                    int64_t* count) {
    const auto reader = Services().m_pfnPositionCosts;
    const TPositionCosts* costs = problem != nullptr && reader != nullptr ? reader(problem) : nullptr;
    // The key joins mask and params with the squares, so a cost stored under other parameters is
    // not taken for this one.
    return costs != nullptr && costs->Find(HeuristicsKey(mask, params), board.m_aBoard, count);
}

// TODO(AreAllBlackRepliesKnownMated): stand-in until the reach and safety
// predicates land: undecided (255), so only a mate in one is a known mate.
uint8_t AreAllBlackRepliesKnownMated(TChessboard&, uint16_t) { return 255; }
}  // namespace

uint32_t ProblemIdOf(const TChessProblem* problem) {
    const auto reader = Services().m_pfnProblemId;
    return problem != nullptr && reader != nullptr ? reader(problem) : 0;
}

uint8_t ProblemStartBlackQueens(const TChessProblem* problem) {
    const auto reader = Services().m_pfnStartBlackQueens;
    return problem != nullptr && reader != nullptr ? reader(problem) : 0;
}

void AddSecondPositionCount(TChessProblem* problem, int64_t count) {
    if (std::atomic<int64_t>* counter = SecondCounter(problem)) counter->fetch_add(count, std::memory_order_relaxed);
}

int64_t LoadSecondPositionCount(TChessProblem* problem) {
    const std::atomic<int64_t>* counter = SecondCounter(problem);
    return counter != nullptr ? counter->load(std::memory_order_relaxed) : 0;
}

// Drops what was counted between entry and moveStart and keeps what came after. With entry 100,
// moveStart 150 and a counter at 170, the new value is 100 + (170 - 150) = 120.
void RewindSecondPositionCount(TChessProblem* problem, int64_t entry, int64_t moveStart) {
    std::atomic<int64_t>* counter = SecondCounter(problem);
    if (counter == nullptr) return;
    int64_t now = counter->load(std::memory_order_relaxed);
    // A failed exchange reloads now, so the value is worked out again and counts added meanwhile
    // by other threads are kept.
    while (!counter->compare_exchange_weak(now, entry + (now - moveStart), std::memory_order_relaxed)) {
    }
}

TLevelCountMarks* ProblemLevelCountMarks(TChessProblem* problem) {
    const auto reader = Services().m_pfnLevelCountMarks;
    return problem != nullptr && reader != nullptr ? reader(problem) : nullptr;
}

bool AddStoredPositionCost(TChessProblem* problem, const TChessboard& board, uint32_t mask, uint32_t params) {
    int64_t count = 0;
    // On a miss no counter has changed, so the caller still has to count the position itself.
    if (!FindStoredCost(problem, board, mask, params, &count)) return false;
    ProblemAddPositionCount(problem, count);
    return true;
}

// As AddStoredPositionCost, but a hit goes to the second counter too; both get the same amount.
bool AddStoredPositionCostB(TChessProblem* problem, const TChessboard& board, uint32_t mask, uint32_t params) {
    int64_t count = 0;
    if (!FindStoredCost(problem, board, mask, params, &count)) return false;
    ProblemAddPositionCount(problem, count);
    AddSecondPositionCount(problem, count);
    return true;
}

// Must build its key exactly as FindStoredCost does, or recorded costs would never be found.
void RecordPositionCost(TChessProblem* problem, const TChessboard& board, uint32_t mask, uint32_t params,
                        int64_t count) {
    const auto reader = Services().m_pfnPositionCosts;
    if (TPositionCosts* costs = problem != nullptr && reader != nullptr ? reader(problem) : nullptr)
        costs->Record(HeuristicsKey(mask, params), board.m_aBoard, count);
}

void SetRootMoveExclusion(TChessProblem* problem, const TMove& move, uint8_t flag) {
    if (problem != nullptr && Services().m_pfnSetRootMoveExclusion) Services().m_pfnSetRootMoveExclusion(problem, move, flag);
}

bool TakeRootMoveForReanalysis(TChessProblem* problem, const TMove& move) {
    const auto take = Services().m_pfnTakeRootMoveForReanalysis;
    // The hook is asked last, once problem and hook are known to exist; without them no move is
    // taken.
    return problem != nullptr && take != nullptr && take(problem, move);
}

bool IsExcludedRootMove(TChessProblem* problem, const TMove& move) {
    const auto listed = Services().m_pfnIsExcludedRootMove;
    return problem != nullptr && listed != nullptr && listed(problem, move);
}

void MoveRootMoveToFront(TChessProblem* problem, const TMove& move) {
    if (problem != nullptr && Services().m_pfnMoveRootMoveToFront) Services().m_pfnMoveRootMoveToFront(problem, move);
}

void ReportRefutingMove(TChessProblem* problem, const TMove& move, const char* text) {
    if (problem != nullptr && Services().m_pfnReportRefutingMove) Services().m_pfnReportRefutingMove(problem, move, text);
}

void StoreRootMoveResults(TChessProblem* problem, const TRootMoveList& list) {
    if (problem != nullptr && Services().m_pfnStoreRootMoveResults) Services().m_pfnStoreRootMoveResults(problem, list);
}

// Counts moves that have both the top bit of m_byPromotion set and a score other than zero; either
// alone is not enough.
uint8_t CountFlaggedScoredMoves(const TChessboard&, uint8_t count, const TMove* moves) {
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i)
        if ((moves[i].m_byPromotion & 0x80) && moves[i].m_chScore != 0) ++n;
    return n;
}

// Returns the first move in generation order that is known to mate, or the all-zero move when
// there is none or the search conditions do not hold.
TMove FindKnownMatingMove(TChessboard& board) {
    const TMove none{0, 0, 0, 0};
    const TSearchContext& ctx = *board.m_pSearchContext;
    const int r = board.m_shPliesLeft;
    if (board.m_shPliesTotal <= 9 ||
        !(r > 2 || (ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0)))
        return none;
    // A board without a parent skips the key test; any other must be identified by its squares
    // alone.
    if (board.m_pParent != nullptr && !CanUseSquaresAsKey(board)) return none;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t count = node_support::GenerateAllWhiteMoves(board, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) break;
        // MakeWhiteMove gets a copy, so the move returned below is the one generated. Moves are
        // pseudo-legal, and a refused one is passed over.
        TMove move = moves[i];
        if (child->MakeWhiteMove(move) == MOVE_REFUSED) continue;
        // Both parts are needed: without the check, a black side that cannot move would be
        // stalemated, not mated.
        const bool mated = child->m_chBlackChecker >= 0 && !child->CanBlackEscapeCheck();
        if (mated || AreAllBlackRepliesKnownMated(*child, static_cast<uint16_t>(r - 2)) == 1) return moves[i];
    }
    return none;
}
