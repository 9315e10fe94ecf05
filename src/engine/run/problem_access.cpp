/*
 * Each accessor fetches the problem's fields from the board and, when there are none, returns a
 * neutral answer instead of failing. Most results are pointers into those fields or small copies
 * of them, so the pointers are good only as long as the problem's fields exist.
 */
#include "engine/run/problem_access.h"

#include "engine/run/search_context.h"
#include "engine/run/run_problem_fields.h"

const TZugzwangIndicationMap* ProblemZugzwangIndications(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f ? &f->m_mapZugzwangIndications : nullptr;
}

const std::set<uint32_t>* ProblemSelectedFirstMoves(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f ? &f->m_setSelectedFirstMoves : nullptr;
}

const std::set<uint8_t>* ProblemSeaSnakeSquares(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f ? &f->m_setSeaSnakeSquares : nullptr;
}

TKeyLines ProblemKeyLines(const TChessboard& board) {
    TKeyLines lines;
    const TRunProblemFields* f = ProblemFieldsOf(board);
    if (!f) return lines;
    lines.m_byFile = f->m_byKeyLineFile;
    // Negative means no diagonal and leaves both squares at 255. Otherwise the low byte is one end
    // and the next byte the other: 0x3807 gives squares 7 and 56.
    if (f->m_aKeyDiagonalSquares >= 0) {
        lines.m_aDiagonal[0] = uint8_t(f->m_aKeyDiagonalSquares & 0xFF);
        lines.m_aDiagonal[1] = uint8_t(f->m_aKeyDiagonalSquares >> 8);
    }
    return lines;
}

TSolutionReporting ProblemSolutionReporting(const TChessboard& board) {
    TSolutionReporting report;
    const TRunProblemFields* f = ProblemFieldsOf(board);
    if (!f) return report;
    report.m_bAllSolutions = (f->m_bySolutionMode & 2) != 0;
    report.m_bStopRelaxOnFirstSolution = f->m_bStopRelaxOnFirstSolution;
    report.m_pfnSolutionFound = f->m_pfnSolutionFound;
    report.m_nId = f->m_nId;
    // Points at the problem's own string; the report must not outlive it.
    report.m_pDescription = &f->m_wsDescription;
    return report;
}

void SetProblemStopRelaxHeuristics(const TChessboard& board) {
    if (TRunProblemFields* f = ProblemFieldsOf(board)) f->m_bStopRelaxHeuristics.store(true);
}

bool IsProblemBestDefenceSearch(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f && f->m_bBestDefenceSearch.load();
}

bool IsProblemStoppingWorker(const TChessboard& board, int16_t worker, bool countSkip) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    if (!f || !f->m_pRun) return false;
    int16_t thread = 0;
    // State and addressee come from one locked read, so they belong to the same request.
    const uint8_t state = f->m_pRun->RunStateLocked(&thread);
    if (state < (countSkip ? 2 : 3)) return false;
    // -1 addresses all threads.
    return thread == -1 || thread == worker;
}

int ProblemSearchPliesOf(const TChessboard& board) {
    if (!board.m_pProblem) return board.m_shPliesTotal;
    // A board that names a problem but yields no fields gets MAX_PLIES, not its own total.
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f ? RunSearchPlies(*f) : MAX_PLIES;
}

TSeaSnakeProblemData ProblemSeaSnakeData(const TChessboard& board) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    if (!f) return TSeaSnakeProblemData{};
    // These pointers are writable: the finder's results go straight into the problem's fields.
    return TSeaSnakeProblemData{&f->m_mapSeaSnakeWhitePieceTargets, &f->m_setSeaSnakeAfterMoves,
                                &f->m_setSeaSnakeWhiteMovesSaved, &f->m_mapSeaSnakeGuards, &f->m_mapSeaSnakeIntro};
}
