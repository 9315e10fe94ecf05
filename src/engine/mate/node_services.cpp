/*
 * Answers search nodes' questions about their problem and finds mates that are known without a
 * deeper search. The problem services fetch the board's problem fields on each call and fall back
 * to a neutral answer when the fields, the run, the cost table or the callback is null. The mate
 * services work downwards: White's candidates are made on a child board, Black's replies on a
 * child of that, and each resulting position is looked up in short mate tests and the two
 * registers. They give three-valued answers, so an undecided position is never taken for a mate.
 */
#include "engine/mate/node_services.h"

#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/move_timing.h"
#include "engine/run/position_costs.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/temporary_register_link.h"

#include "engine/heuristics/heuristics_params.h"
#include "engine/bookkeeping/make_move.h"

namespace {
std::atomic<int64_t>* SecondCounter(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f != nullptr && f->m_pRun != nullptr ? &f->m_pRun->m_llSecondPositionCount : nullptr;
}

// The stored cost of the board, or false.
bool FindStoredCost(const TChessboard& board, uint32_t mask, uint32_t params, int64_t* count) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    const TPositionCosts* costs = f != nullptr ? f->m_pPositionCosts : nullptr;
    return costs != nullptr && costs->Find(HeuristicsKey(mask, params), board.m_aBoard, count);
}

// What is known of the position after a black reply (White to move) within
// h half-moves without a search: 1 mated, 0 escapes, 255 nothing known.
uint8_t KnownAfterReply(TChessboard& next, uint16_t h) {
    // A mate in one needs 1 half-move and a mate in two needs 3, hence the two bounds. Failing
    // these tests proves nothing about longer mates, so the registers are asked next.
    if (h >= 1 && IsMateInOne(next)) return 1;
    if (h >= 3 && IsMateInTwo(next)) return 1;
    // The register is asked only when the squares alone identify the position; otherwise an entry
    // of a different position could answer.
    if (CanUseSquaresAsKey(next)) {
        const uint8_t stored = TemporaryRegisterFind(next, h, h);
        if (stored == REG_MATE) return 1;
        if (stored == REG_NO_MATE) return 0;
    }
    // The global register's entries are exact: 2k - 1 for a mate in k.
    uint16_t depth = 0;
    // With h = 3, a stored depth of 3 (mate in two) gives 1, while 5 (mate in three) gives 0
    // because that mate comes too late. Depth 0 also gives 0, and 0xFFFF leaves the position
    // undecided.
    if (core_registers::FindGlobalRegisterMateDepth(next, &depth) && depth != 0xFFFF)
        return depth != 0 && depth <= h ? 1 : 0;
    return 255;
}
}  // namespace

uint8_t AreAllBlackRepliesKnownMated(TChessboard& board, uint16_t h) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateBlackReplies(board, replies);
    bool legal = false, unknown = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(board);
        // Without a child board the reply cannot be examined, so the answer is undecided rather
        // than an escape.
        if (next == nullptr) return 255;
        const uint8_t made = MakeBlackMove(*next, replies[i], false);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return 0;  // the make-move rules an escape
        legal = true;
        const uint8_t known = KnownAfterReply(*next, h);
        if (known == 0) return 0;
        // An undecided reply does not end the loop, because a later reply may still be a known
        // escape, and 0 takes precedence over 255.
        unknown |= known == 255;
    }
    if (!legal) return board.m_chBlackChecker >= 0 ? 1 : 0;  // mated, or stalemate
    return unknown ? 255 : 1;
}

uint32_t ProblemIdOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f != nullptr ? f->m_nId : 0;
}

uint8_t ProblemStartBlackQueens(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f != nullptr ? f->m_byStartBlackQueens : 0;
}

TStartMaterial ProblemStartMaterial(const TChessboard& board) {
    if (const TRunProblemFields* f = ProblemFieldsOf(board))
        return TStartMaterial{f->m_byStartWhiteFigures, f->m_byStartBlackFigures, f->m_byStartWhitePawns,
                              f->m_byStartBlackPawns};
    // Without problem fields the material is counted from piece counts. The added 1 on each side
    // is the king, which the sums leave out.
    const TChessboard* root = board.m_pSearchContext != nullptr ? board.m_pSearchContext->m_pLineRootBoard : nullptr;
    const uint8_t* n = (root != nullptr ? *root : board).m_aPieceCounts;
    return {uint8_t(n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] + 1), uint8_t(n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] + 1),
            n[PC_WP], n[PC_BP]};
}

void AddSecondPositionCount(const TChessboard& board, int64_t count) {
    if (std::atomic<int64_t>* counter = SecondCounter(board)) counter->fetch_add(count, std::memory_order_relaxed);
}

int64_t LoadSecondPositionCount(const TChessboard& board) {
    const std::atomic<int64_t>* counter = SecondCounter(board);
    return counter != nullptr ? counter->load(std::memory_order_relaxed) : 0;
}

void RewindSecondPositionCount(const TChessboard& board, int64_t entry, int64_t moveStart) {
    std::atomic<int64_t>* counter = SecondCounter(board);
    if (counter == nullptr) return;
    int64_t now = counter->load(std::memory_order_relaxed);
    // A failed exchange reloads `now`, so the sum is redone with whatever other threads added
    // meanwhile and none of it is lost. With entry 100, moveStart 250 and a counter of 300, the
    // new value is 100 + 50 = 150.
    while (!counter->compare_exchange_weak(now, entry + (now - moveStart), std::memory_order_relaxed)) {
    }
}

TLevelCountMarks* ProblemLevelCountMarks(const TChessboard& board) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    return f != nullptr && f->m_Calls.m_pfnLevelCountMarks != nullptr ? f->m_Calls.m_pfnLevelCountMarks(*f) : nullptr;
}

bool AddStoredPositionCost(const TChessboard& board, uint32_t mask, uint32_t params) {
    int64_t count = 0;
    // When no cost is stored the counters stay untouched, and false tells the caller that nothing
    // was added.
    if (!FindStoredCost(board, mask, params, &count)) return false;
    AddPositionCountTo(RunOf(board), count);
    return true;
}

bool AddStoredPositionCostB(const TChessboard& board, uint32_t mask, uint32_t params) {
    int64_t count = 0;
    if (!FindStoredCost(board, mask, params, &count)) return false;
    AddPositionCountTo(RunOf(board), count);
    AddSecondPositionCount(board, count);
    return true;
}

void RecordPositionCost(const TChessboard& board, uint32_t mask, uint32_t params, int64_t count) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    if (TPositionCosts* costs = f != nullptr ? f->m_pPositionCosts : nullptr)
        costs->Record(HeuristicsKey(mask, params), board.m_aBoard, count);
}

void SetRootMoveExclusion(const TChessboard& board, const TMove& move, uint8_t flag) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    if (f != nullptr && f->m_Calls.m_pfnSetRootMoveExclusion != nullptr) f->m_Calls.m_pfnSetRootMoveExclusion(*f, move, flag);
}

bool TakeRootMoveForReanalysis(const TChessboard& board, const TMove& move) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    // A missing problem or callback answers false, as if the move were not up for reanalysis.
    return f != nullptr && f->m_Calls.m_pfnTakeRootMoveForReanalysis != nullptr &&
           f->m_Calls.m_pfnTakeRootMoveForReanalysis(*f, move);
}

bool IsExcludedRootMove(const TChessboard& board, const TMove& move) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    return f != nullptr && f->m_Calls.m_pfnIsExcludedRootMove != nullptr && f->m_Calls.m_pfnIsExcludedRootMove(*f, move);
}

void MoveRootMoveToFront(const TChessboard& board, const TMove& move) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    if (f != nullptr && f->m_Calls.m_pfnMoveRootMoveToFront != nullptr) f->m_Calls.m_pfnMoveRootMoveToFront(*f, move);
}

void ReportRefutingMove(const TChessboard& board, const TMove& move, const char* text) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    if (f != nullptr && f->m_Calls.m_pfnReportRefutingMove != nullptr) f->m_Calls.m_pfnReportRefutingMove(*f, move, text);
}

void StoreRootMoveResults(const TChessboard& board, const TRootMoveList& list) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    if (f != nullptr && f->m_Calls.m_pfnStoreRootMoveResults != nullptr) f->m_Calls.m_pfnStoreRootMoveResults(*f, list);
}

uint8_t CountFlaggedScoredMoves(const TChessboard&, uint8_t count, const TMove* moves) {
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i)
        if ((moves[i].m_byPromotion & 0x80) && moves[i].m_chScore != 0) ++n;
    return n;
}

uint8_t ListKnownMatingMoves(TChessboard& board, uint16_t depth, TMove* out, uint8_t room) {
    const TSearchContext& ctx = *board.m_pSearchContext;
    // A depth of 0 stands for the board's own remaining half-moves.
    const int r = depth != 0 ? depth : board.m_shPliesLeft;
    if (board.m_shPliesTotal <= 9 ||
        !(r > 2 || (ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0)))
        return 0;
    // A board without a parent skips this test; any other board must be fully described by its
    // squares.
    if (board.m_pParent != nullptr && !CanUseSquaresAsKey(board)) return 0;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t count = node_support::GenerateAllWhiteMoves(board, moves);
    uint8_t found = 0;
    for (uint8_t i = 0; i < count && found < room; ++i) {
        TChessboard* child = PrepareChild(board);
        // Moves found before the child board became unavailable are still returned, so the list
        // can be incomplete.
        if (child == nullptr) break;
        TMove move = moves[i];
        if (MakeWhiteMove(*child, move) == MOVE_REFUSED) continue;
        const bool mated = child->m_chBlackChecker >= 0 && !child->CanBlackEscapeCheck();
        // White's move and Black's reply use up two half-moves, so with r = 5 each reply must lead
        // to a mate known within 3. Only the answer 1 counts: an undecided 255 leaves the move
        // out, so a move missing from the list is not thereby refuted.
        if (mated || AreAllBlackRepliesKnownMated(*child, static_cast<uint16_t>(r - 2)) == 1) out[found++] = moves[i];
    }
    return found;
}

TMove FindKnownMatingMove(TChessboard& board, uint16_t depth) {
    TMove move{0, 0, 0, 0};
    // Room for one entry makes the listing stop at its first hit. If there is none, `move` keeps
    // its zeros, which is the null answer.
    ListKnownMatingMoves(board, depth, &move, 1);
    return move;
}
