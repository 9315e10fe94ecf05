/*
 * Keeps the one process-wide set of solve counters and turns it into plain numbers that can be
 * compared. Searching threads add to the atomics in g_SolveStages; ReadSolveStages copies them
 * into a TSolveStageFigures, and the operators subtract or add such copies. Scalar counters go
 * through the kCounters table, while the array counters are walked by hand in both the read and
 * the subtraction. The two name functions supply the labels for printing.
 */
#include "engine/run/solve_stages.h"

// Nothing here sets the counters back to zero, so the cost of one solve is a snapshot taken after
// it minus one taken before it.
TSolveStageTotals g_SolveStages;

namespace {

// Each scalar counter with its figure: read and subtracted by one loop.
struct TCounter {
    // Pointers to members rather than addresses, so one row serves any pair of totals and figures
    // objects.
    std::atomic<int64_t> TSolveStageTotals::*total;
    int64_t TSolveStageFigures::*figure;
};
// A scalar added to both structs also needs a row here: without it the code still compiles, but
// the figure stays 0 in snapshots and differences.
constexpr TCounter kCounters[] = {
    {&TSolveStageTotals::m_llThreadsStarted, &TSolveStageFigures::m_llThreadsStarted},
    {&TSolveStageTotals::m_llKeyMoveNs, &TSolveStageFigures::m_llKeyMoveNs},
    {&TSolveStageTotals::m_llKeyMoveIdleNs, &TSolveStageFigures::m_llKeyMoveIdleNs},
    {&TSolveStageTotals::m_llSplitWorkerNs, &TSolveStageFigures::m_llSplitWorkerNs},
    {&TSolveStageTotals::m_llSplitTailIdleNs, &TSolveStageFigures::m_llSplitTailIdleNs},
    {&TSolveStageTotals::m_llPasses, &TSolveStageFigures::m_llPasses},
    {&TSolveStageTotals::m_llPassFirstMoves, &TSolveStageFigures::m_llPassFirstMoves},
    {&TSolveStageTotals::m_llPassNs, &TSolveStageFigures::m_llPassNs},
    {&TSolveStageTotals::m_llPassLongestMoveNs, &TSolveStageFigures::m_llPassLongestMoveNs},
    {&TSolveStageTotals::m_llPassLongestStartNs, &TSolveStageFigures::m_llPassLongestStartNs},
    {&TSolveStageTotals::m_llPassMoveCpuNs, &TSolveStageFigures::m_llPassMoveCpuNs},
    {&TSolveStageTotals::m_llPassLongestMoveCpuNs, &TSolveStageFigures::m_llPassLongestMoveCpuNs},
    {&TSolveStageTotals::m_llAheadSearches, &TSolveStageFigures::m_llAheadSearches},
    {&TSolveStageTotals::m_llAheadDropped, &TSolveStageFigures::m_llAheadDropped},
    {&TSolveStageTotals::m_llAheadVerdictsTaken, &TSolveStageFigures::m_llAheadVerdictsTaken},
    {&TSolveStageTotals::m_llSplits, &TSolveStageFigures::m_llSplits},
    {&TSolveStageTotals::m_llSplitPlies, &TSolveStageFigures::m_llSplitPlies},
    {&TSolveStageTotals::m_llSplitJoins, &TSolveStageFigures::m_llSplitJoins},
};

}  // namespace

// Each counter is loaded on its own with relaxed order, so a snapshot taken while threads are
// adding is no single moment: it may hold a split from CountSplit but not yet its half-moves.
TSolveStageFigures ReadSolveStages() {
    TSolveStageFigures f;
    const TSolveStageTotals& t = g_SolveStages;
    for (unsigned s = 0; s < STAGE_COUNT; ++s) f.m_aNs[s] = t.m_aNs[s].load(std::memory_order_relaxed);
    // The parentheses are needed because a call binds tighter than the member-pointer operator.
    for (const TCounter& c : kCounters) f.*c.figure = (t.*c.total).load(std::memory_order_relaxed);
    for (unsigned i = 0; i < TSolveStageTotals::kThreads; ++i) {
        f.m_aKeyMoveThreadNs[i] = t.m_aKeyMoveThreadNs[i].load(std::memory_order_relaxed);
        f.m_aKeyMoveThreadIdleNs[i] = t.m_aKeyMoveThreadIdleNs[i].load(std::memory_order_relaxed);
    }
    // An array added per pass kind must be copied here and subtracted in operator-; addition then
    // follows by itself.
    for (unsigned k = 0; k < PASS_KIND_COUNT; ++k) {
        f.m_aKindPasses[k] = t.m_aKindPasses[k].load(std::memory_order_relaxed);
        f.m_aKindPositions[k] = t.m_aKindPositions[k].load(std::memory_order_relaxed);
        f.m_aKindNs[k] = t.m_aKindNs[k].load(std::memory_order_relaxed);
        f.m_aKindAgainMoves[k] = t.m_aKindAgainMoves[k].load(std::memory_order_relaxed);
        f.m_aKindAgainPositions[k] = t.m_aKindAgainPositions[k].load(std::memory_order_relaxed);
        f.m_aKindRepeatMoves[k] = t.m_aKindRepeatMoves[k].load(std::memory_order_relaxed);
        f.m_aKindRepeatPositions[k] = t.m_aKindRepeatPositions[k].load(std::memory_order_relaxed);
        f.m_aKindMatesAfterNoMate[k] = t.m_aKindMatesAfterNoMate[k].load(std::memory_order_relaxed);
    }
    return f;
}

// The later snapshot goes on the left: 700 minus 500 gives 200. Swapped operands give negative
// figures without any check, and operator+ relies on negatives being allowed.
TSolveStageFigures operator-(const TSolveStageFigures& a, const TSolveStageFigures& b) {
    TSolveStageFigures d;
    for (unsigned s = 0; s < STAGE_COUNT; ++s) d.m_aNs[s] = a.m_aNs[s] - b.m_aNs[s];
    for (const TCounter& c : kCounters) d.*c.figure = a.*c.figure - b.*c.figure;
    for (unsigned i = 0; i < TSolveStageTotals::kThreads; ++i) {
        d.m_aKeyMoveThreadNs[i] = a.m_aKeyMoveThreadNs[i] - b.m_aKeyMoveThreadNs[i];
        d.m_aKeyMoveThreadIdleNs[i] = a.m_aKeyMoveThreadIdleNs[i] - b.m_aKeyMoveThreadIdleNs[i];
    }
    for (unsigned k = 0; k < PASS_KIND_COUNT; ++k) {
        d.m_aKindPasses[k] = a.m_aKindPasses[k] - b.m_aKindPasses[k];
        d.m_aKindPositions[k] = a.m_aKindPositions[k] - b.m_aKindPositions[k];
        d.m_aKindNs[k] = a.m_aKindNs[k] - b.m_aKindNs[k];
        d.m_aKindAgainMoves[k] = a.m_aKindAgainMoves[k] - b.m_aKindAgainMoves[k];
        d.m_aKindAgainPositions[k] = a.m_aKindAgainPositions[k] - b.m_aKindAgainPositions[k];
        d.m_aKindRepeatMoves[k] = a.m_aKindRepeatMoves[k] - b.m_aKindRepeatMoves[k];
        d.m_aKindRepeatPositions[k] = a.m_aKindRepeatPositions[k] - b.m_aKindRepeatPositions[k];
        d.m_aKindMatesAfterNoMate[k] = a.m_aKindMatesAfterNoMate[k] - b.m_aKindMatesAfterNoMate[k];
    }
    return d;
}

TSolveStageFigures operator+(const TSolveStageFigures& a, const TSolveStageFigures& b) {
    TSolveStageFigures negated;
    // Adding is done as a - (0 - b), so the list of fields is not repeated a third time: for 5 and
    // 3, negated holds -3 and 5 - (-3) gives 8.
    negated = TSolveStageFigures{} - b;
    return a - negated;
}

const char* SolveStageName(TSolveStage stage) {
    switch (stage) {
        case STAGE_RUN_SETUP: return "setup";
        case STAGE_REGISTER: return "register";
        case STAGE_CHOICE: return "choice";
        case STAGE_ANALYSIS: return "analysis";
        case STAGE_THREAD_START: return "threads";
        case STAGE_PASSES: return "passes";
        case STAGE_PROOFS: return "proofs";
        case STAGE_DATABASE: return "database";
        // The count is no stage; it and any value outside the enum end at the question mark, so
        // callers always get a printable string.
        case STAGE_COUNT: break;
    }
    return "?";
}

const char* PassKindName(TPassKind kind) {
    switch (kind) {
        case PASS_HEURISTICS: return "heuristics";
        case PASS_FIRST_PLAIN: return "pass 1 plain";
        case PASS_WITHOUT_HEURISTICS: return "pass 2";
        case PASS_KIND_COUNT: break;
    }
    return "?";
}
