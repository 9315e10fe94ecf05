/*
 * Turns the live atomic counters of g_SolveStages into plain figures that can be subtracted and
 * added. A reading taken before some work and subtracted from one taken after it leaves what was
 * counted in between, so the shared totals need no reset. SolveStageName gives the label of each
 * stage.
 */
#include "search/solve_stages.h"

TSolveStageTotals g_SolveStages;

TSolveStageFigures ReadSolveStages() {
    TSolveStageFigures f;
    const TSolveStageTotals& t = g_SolveStages;
    // Relaxed loads make each value whole but do not order the counters among themselves: while
    // other threads still count, one field may be newer than another. Related figures surely match
    // only once the counting threads have been joined.
    for (unsigned s = 0; s < STAGE_COUNT; ++s) f.m_aNs[s] = t.m_aNs[s].load(std::memory_order_relaxed);
    f.m_llThreadsStarted = t.m_llThreadsStarted.load(std::memory_order_relaxed);
    f.m_llKeyMoveNs = t.m_llKeyMoveNs.load(std::memory_order_relaxed);
    f.m_llKeyMoveIdleNs = t.m_llKeyMoveIdleNs.load(std::memory_order_relaxed);
    f.m_llSplitWorkerNs = t.m_llSplitWorkerNs.load(std::memory_order_relaxed);
    f.m_llSplitTailIdleNs = t.m_llSplitTailIdleNs.load(std::memory_order_relaxed);
    f.m_llPasses = t.m_llPasses.load(std::memory_order_relaxed);
    f.m_llPassFirstMoves = t.m_llPassFirstMoves.load(std::memory_order_relaxed);
    f.m_llPassNs = t.m_llPassNs.load(std::memory_order_relaxed);
    f.m_llPassLongestMoveNs = t.m_llPassLongestMoveNs.load(std::memory_order_relaxed);
    f.m_llPassLongestStartNs = t.m_llPassLongestStartNs.load(std::memory_order_relaxed);
    f.m_llSplits = t.m_llSplits.load(std::memory_order_relaxed);
    f.m_llSplitPlies = t.m_llSplitPlies.load(std::memory_order_relaxed);
    f.m_llSplitJoins = t.m_llSplitJoins.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < TSolveStageTotals::kThreads; ++i) {
        f.m_aKeyMoveThreadNs[i] = t.m_aKeyMoveThreadNs[i].load(std::memory_order_relaxed);
        f.m_aKeyMoveThreadIdleNs[i] = t.m_aKeyMoveThreadIdleNs[i].load(std::memory_order_relaxed);
    }
    return f;
}

// The later reading goes on the left. A field added to the figures needs a line here as well as in
// ReadSolveStages; left out here, it would be missing from sums too, because operator+ is built on
// this one.
TSolveStageFigures operator-(const TSolveStageFigures& a, const TSolveStageFigures& b) {
    TSolveStageFigures d;
    for (unsigned s = 0; s < STAGE_COUNT; ++s) d.m_aNs[s] = a.m_aNs[s] - b.m_aNs[s];
    d.m_llThreadsStarted = a.m_llThreadsStarted - b.m_llThreadsStarted;
    d.m_llKeyMoveNs = a.m_llKeyMoveNs - b.m_llKeyMoveNs;
    d.m_llKeyMoveIdleNs = a.m_llKeyMoveIdleNs - b.m_llKeyMoveIdleNs;
    d.m_llSplitWorkerNs = a.m_llSplitWorkerNs - b.m_llSplitWorkerNs;
    d.m_llSplitTailIdleNs = a.m_llSplitTailIdleNs - b.m_llSplitTailIdleNs;
    d.m_llPasses = a.m_llPasses - b.m_llPasses;
    d.m_llPassFirstMoves = a.m_llPassFirstMoves - b.m_llPassFirstMoves;
    d.m_llPassNs = a.m_llPassNs - b.m_llPassNs;
    d.m_llPassLongestMoveNs = a.m_llPassLongestMoveNs - b.m_llPassLongestMoveNs;
    d.m_llPassLongestStartNs = a.m_llPassLongestStartNs - b.m_llPassLongestStartNs;
    d.m_llSplits = a.m_llSplits - b.m_llSplits;
    d.m_llSplitPlies = a.m_llSplitPlies - b.m_llSplitPlies;
    d.m_llSplitJoins = a.m_llSplitJoins - b.m_llSplitJoins;
    for (unsigned i = 0; i < TSolveStageTotals::kThreads; ++i) {
        d.m_aKeyMoveThreadNs[i] = a.m_aKeyMoveThreadNs[i] - b.m_aKeyMoveThreadNs[i];
        d.m_aKeyMoveThreadIdleNs[i] = a.m_aKeyMoveThreadIdleNs[i] - b.m_aKeyMoveThreadIdleNs[i];
    }
    return d;
}

TSolveStageFigures operator+(const TSolveStageFigures& a, const TSolveStageFigures& b) {
    TSolveStageFigures negated;
    // Adds by subtracting the negative, which keeps the field list in one place: for 5 and 3, 0 -
    // 3 gives -3, then 5 - (-3) gives 8. This relies on a value-initialised TSolveStageFigures
    // being all zeros.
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
        // The count is no stage; it leaves the switch and gets "?", as does a value outside the
        // enumeration.
        case STAGE_COUNT: break;
    }
    return "?";
}
