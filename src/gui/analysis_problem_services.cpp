/*
 * Keeps one process-wide map from problem id to heuristics snapshot behind a single mutex, and
 * edits a problem's excluded root moves under that problem's own lock. A stored snapshot stays in
 * the map until the same id is stored again; restoring copies it out and then applies the copy to
 * a board.
 */
#include "gui/analysis_problem_services.h"

#include <map>
#include <mutex>

#include "engine/run/search_context.h"
#include "problems/chess_problem.h"
#include "problems/mate_kinds.h"
#include "problems/program_options.h"
#include "engine/mate/mate_search.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/solve_run.h"


namespace {

std::mutex& SnapshotMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<uint32_t, THeuristicsSnapshot>& Snapshots() {
    static std::map<uint32_t, THeuristicsSnapshot> snapshots;
    return snapshots;
}

}  // namespace

void StoreHeuristicsSnapshot(const TChessProblem& problem, const THeuristicsSnapshot& snapshot) {
    std::lock_guard lock(SnapshotMutex());
    Snapshots()[problem.m_nId] = snapshot;
}

bool RestoreHeuristicsSnapshot(TChessProblem& problem, TChessboard& board) {
    THeuristicsSnapshot snapshot;
    {
        // The lock covers only the lookup and copy, so ApplyTo runs without holding up other
        // threads.
        std::lock_guard lock(SnapshotMutex());
        const auto it = Snapshots().find(problem.m_nId);
        if (it == Snapshots().end()) return false;
        snapshot = it->second;
    }
    return snapshot.IsValid() && snapshot.ApplyTo(board);
}

void ClearExcludedRootMoves(TChessProblem& problem) {
    std::lock_guard<platform::CriticalSection> lock(problem.m_cs);
    // The two vectors run in parallel by index, so they are cleared together, just as
    // SetRootMoveExclusion grows them together.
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
    // The copy is made before the lock is released.
    return problem.m_vExcludedRootMoves;
}
