#include "gui/analysis_problem_services.h"

#include <mutex>

#include "core/search_context.h"
#include "problems/chess_problem.h"
#include "problems/mate_kinds.h"
#include "problems/program_options.h"
#include "search/mate_search.h"
#include "search/problem_link.h"
#include "search/solve_run.h"


bool RestoreHeuristicsSnapshot(TChessProblem&, TChessboard&) {
    // Nothing ever stores a heuristics snapshot in the problem record (the
    // window remembers the prompt's choice itself), so there is none to
    // apply.
    return false;
}

void ClearExcludedRootMoves(TChessProblem& problem) {
    std::lock_guard<platform::CriticalSection> lock(problem.m_cs);
    problem.m_vExcludedRootMoves.clear();
    problem.m_vExcludedRootMoveFlags.clear();
}

void SetRootMoveExclusion(TChessProblem& problem, const TMove& move) {
    std::lock_guard<platform::CriticalSection> lock(problem.m_cs);
    for (const TMove& m : problem.m_vExcludedRootMoves)
        if (TMove::IsSameMove(m, move)) return;
    problem.m_vExcludedRootMoves.push_back(move);
    problem.m_vExcludedRootMoveFlags.push_back(0);
}

std::vector<TMove> GetExcludedRootMoves(TChessProblem& problem) {
    std::lock_guard<platform::CriticalSection> lock(problem.m_cs);
    return problem.m_vExcludedRootMoves;
}
