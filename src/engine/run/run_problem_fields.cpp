/*
 * Keeps a process-wide table from a problem's address to its live fields, and turns those fields
 * into what the search reads. ProblemFieldsOf turns to the table when a board's run does not lead
 * to its problem's fields. SearchSettingsOf copies values into a snapshot, whereas
 * RelaxationFieldsOf mainly hands out pointers, so that writes through them reach the problem.
 */
#include "engine/run/run_problem_fields.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

std::shared_mutex g_registryLock;
// Built on the first call, so it is ready even for a static initialiser elsewhere. Callers hold
// g_registryLock.
std::unordered_map<const TChessProblem*, TRunProblemFields*>& Registry() {
    static std::unordered_map<const TChessProblem*, TRunProblemFields*> registry;
    return registry;
}

}  // namespace

// Entering a problem again replaces its pointer; removing an absent one does nothing.
void RegisterProblemFields(const TChessProblem* problem, TRunProblemFields* fields) {
    std::unique_lock lock(g_registryLock);
    if (fields != nullptr)
        Registry()[problem] = fields;
    else
        Registry().erase(problem);
}

TRunProblemFields* RegisteredProblemFields(const TChessProblem* problem) {
    std::shared_lock lock(g_registryLock);
    // find, not operator[], which could insert under a lock shared with other readers. The lock
    // ends with the lookup, so the fields must outlive the caller's use of them.
    const auto it = Registry().find(problem);
    return it != Registry().end() ? it->second : nullptr;
}

TProblemSearchSettings SearchSettingsOf(const TRunProblemFields* fields) {
    TProblemSearchSettings s;
    // The defaults differ from those of fresh fields: 599 plies here, 3 there.
    if (fields == nullptr) return s;
    const TRunProblemFields& f = *fields;
    s.m_bSafeMode = f.m_bSafeMode;
    s.m_bNoPromotionFollowUp = f.m_bNoPromotionFollowUp;
    // The best-defence analysis measures position costs.
    s.m_bPositionCostMode = f.m_bPositionCostMode || f.m_bBestDefenceSearch.load(std::memory_order_acquire);
    s.m_bSolvingFromCurrentPosition = f.m_bCurrentPositionSearch.load(std::memory_order_acquire);
    s.m_byThreadLevels = f.m_byThreadLevels;
    s.m_bySchedulerLevelsInUse = f.m_byRunSchedulerLevels;
    s.m_shSearchPlies = RunSearchPlies(f);
    s.m_shLookForQuickerMateDepth = f.m_shLookForQuickerMateDepth;
    s.m_bQuickerMateCapInLoops = f.m_bQuickerMateCapInLoops;
    s.m_byThreadCount = f.m_byThreadCount;
    s.m_nPrevThreadCount = f.m_Calls.m_pfnPrevThreadCount != nullptr ? f.m_Calls.m_pfnPrevThreadCount(f) : 0;
    s.m_bBruteForceRun = f.m_bBruteForceRun.load(std::memory_order_acquire);
    s.m_nThreadPriority = f.m_nThreadPriority;
    s.m_bCustomScheduler = f.m_bRunCustomScheduler;
    s.m_bySchedulerBlock = f.m_bySchedulerBlock;
    s.m_bExtraSplitAllowed = f.m_bExtraSplitAllowed && f.m_bSolveRunActive.load(std::memory_order_acquire);
    return s;
}

TRelaxationProblemFields RelaxationFieldsOf(const TChessboard& board) {
    TRelaxationProblemFields r;
    TRunProblemFields* f = ProblemFieldsOf(board);
    if (f == nullptr) return r;
    // Without a run only the two tick pointers stay null.
    if (TSolveRun* run = f->m_pRun) {
        r.m_pRunStartTick = &run->m_ullRunStartTick;
        r.m_pPassStartTick = &run->m_ullPassStartTick;
    }
    r.m_pStepTicks = f->m_Calls.m_pfnRelaxationStepTicks != nullptr ? f->m_Calls.m_pfnRelaxationStepTicks(*f) : nullptr;
    r.m_pSafeMode = &f->m_bSafeMode;
    r.m_pLookForQuickerMateDepth = &f->m_shLookForQuickerMateDepth;
    r.m_pFields = f;
    r.m_bUsePredefinedIndications =
        f->m_Calls.m_pfnUsePredefinedIndications != nullptr && f->m_Calls.m_pfnUsePredefinedIndications(*f);
    r.m_bHasZugzwangPositions = !f->m_mapZugzwangIndications.empty();
    r.m_bSeaSnakeOption = f->m_bSeaSnakeOption;
    r.m_pKnownMatePositions = &f->m_setKnownMatePositions;
    // Only the first entry counts: {"", "x"} gives false. The emptiness test must precede front().
    r.m_bHeuristicsOverride = !f->m_vHeuristicsOverrides.empty() && !f->m_vHeuristicsOverrides.front().empty();
    return r;
}
