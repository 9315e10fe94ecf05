/*
 * Forwards questions about a problem record to function pointers kept in one shared table, so this
 * code needs no knowledge of the record's layout. Each query tests the problem and its pointer
 * before calling, and otherwise gives a neutral answer such as null, false or an empty value.
 */
#include "core/problem_access.h"

#include "core/search_context.h"

// Built on the first call; a pointer set through the reference takes effect at the next query,
// since none keeps a copy.
TProblemAccess& GetProblemAccess() {
    static TProblemAccess access;
    return access;
}

// Null also covers a missing problem or reader, so callers must test it.
const TZugzwangIndicationMap* ProblemZugzwangIndications(const TChessProblem* problem) {
    const TProblemAccess& a = GetProblemAccess();
    return problem && a.m_pfnZugzwangIndications ? a.m_pfnZugzwangIndications(problem) : nullptr;
}

const std::set<uint32_t>* ProblemSelectedFirstMoves(const TChessProblem* problem) {
    const TProblemAccess& a = GetProblemAccess();
    return problem && a.m_pfnSelectedFirstMoves ? a.m_pfnSelectedFirstMoves(problem) : nullptr;
}

const std::set<uint8_t>* ProblemSeaSnakeSquares(const TChessProblem* problem) {
    const TProblemAccess& a = GetProblemAccess();
    return problem && a.m_pfnSeaSnakeSquares ? a.m_pfnSeaSnakeSquares(problem) : nullptr;
}

TKeyLines ProblemKeyLines(const TChessProblem* problem) {
    const TProblemAccess& a = GetProblemAccess();
    return problem && a.m_pfnKeyLines ? a.m_pfnKeyLines(problem) : TKeyLines{};
}

bool IsProblemBestDefenceSearch(const TChessProblem* problem) {
    const TProblemAccess& a = GetProblemAccess();
    return problem && a.m_pfnBestDefenceSearch && a.m_pfnBestDefenceSearch(problem);
}

bool IsProblemStoppingWorker(const TChessProblem* problem, int16_t worker, bool countSkip) {
    const TProblemAccess& a = GetProblemAccess();
    if (!problem || !a.m_pfnRunStateLocked) return false;
    int16_t thread = 0;
    const uint8_t state = a.m_pfnRunStateLocked(problem, &thread);
    // State 2 counts only with countSkip; 3 and above count either way.
    if (state < (countSkip ? 2 : 3)) return false;
    // Thread -1 addresses all workers: with state 3 and thread 5, worker 5 gets true, worker 4
    // false.
    return thread == -1 || thread == worker;
}

int ProblemSearchPliesOf(const TChessboard& board) {
    const TProblemAccess& a = GetProblemAccess();
    if (!board.m_pProblem) return board.m_shPliesTotal;
    // RepeatsEarlierPosition takes this as its upper limit on an earlier position's half-moves
    // left.
    return a.m_pfnSearchPlies ? a.m_pfnSearchPlies(board.m_pProblem) : MAX_PLIES;
}

TSeaSnakeProblemData ProblemSeaSnakeData(TChessProblem* problem) {
    const TProblemAccess& a = GetProblemAccess();
    return problem && a.m_pfnSeaSnakeData ? a.m_pfnSeaSnakeData(problem) : TSeaSnakeProblemData{};
}
