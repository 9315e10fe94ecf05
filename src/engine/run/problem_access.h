#pragma once
// What the position tests read from the problem a position belongs to: the
// zugzwang indications, the selected first moves, the sea-snake squares, the
// run state, the longest line of the run and the solution report. They read
// the board's problem fields (engine/run/run_problem_fields.h); a position of
// no problem gets the answer of no problem: no indications, nothing
// selected, running, nothing reported.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/predicates/chessboard.h"

// TChessProblem::m_mapZugzwangIndications: a white move (TMove as its 32-bit
// value) -> the 64 squares of the position after it and the black pawn
// squares on which that position may differ.
using TZugzwangIndicationMap = std::map<uint32_t, std::pair<std::array<uint8_t, 64>, TSmallSquareList>>;
// TChessProblem::m_pfnSolutionFound: move, move text, problem id, description.
using TSolutionFoundCallback = void (*)(uint32_t, const char*, uint32_t, const std::wstring&);

// What a search that proves its own first moves needs to report them.
struct TSolutionReporting {
    bool m_bAllSolutions = false;              // m_bySolutionMode has bit 0x2
    bool m_bStopRelaxOnFirstSolution = false;
    TSolutionFoundCallback m_pfnSolutionFound = nullptr;
    uint32_t m_nId = 0;
    const std::wstring* m_pDescription = nullptr;
};

// The key line and key diagonal of the heuristics SH_KEYLINE and
// SH_KEYDIAGONAL (TChessProblem::m_byKeyLineFile, m_aKeyDiagonalSquares).
struct TKeyLines {
    uint8_t m_byFile = 0xFF;          // 0..7 = a..h; 255 none
    uint8_t m_aDiagonal[2] = {0xFF, 0xFF};  // end squares; 64+ none
};

// The sea-snake finder's part of the problem record: per white piece square
// its target squares (m_mapSeaSnakeWhitePieceTargets), the white moves after
// which the pattern was found (m_setSeaSnakeWhiteMoves, alias
// m_setSeaSnakeAfterMoves: the dialog's "only after") and their saved copy.
using TSeaSnakeTargetMap = std::map<uint8_t, TSmallSquareList>;
// The guard map the sea-snake generator reads (m_mapSeaSnakeGuards): per
// white piece's square, in the position where the pattern was found, the
// black pieces it holds and the squares of theirs that must stay attacked.
using TSeaSnakeGuardMap = std::map<uint8_t, std::map<uint8_t, TSmallSquareList>>;
struct TSeaSnakeProblemData {
    TSeaSnakeTargetMap* m_pTargets = nullptr;
    std::set<uint32_t>* m_pWhiteMoves = nullptr;
    std::set<uint32_t>* m_pWhiteMovesSaved = nullptr;
    // The finder's writes of the guard map and of the introductory-line
    // map (not empty: the pattern was found after a forced line).
    TSeaSnakeGuardMap* m_pGuards = nullptr;
    std::map<uint32_t, uint8_t>* m_pIntro = nullptr;
};
// All null outside a problem.
TSeaSnakeProblemData ProblemSeaSnakeData(const TChessboard& board);

// Readers of the board's problem fields with the no-problem answers built in.
const TZugzwangIndicationMap* ProblemZugzwangIndications(const TChessboard& board);
const std::set<uint32_t>* ProblemSelectedFirstMoves(const TChessboard& board);
const std::set<uint8_t>* ProblemSeaSnakeSquares(const TChessboard& board);
TKeyLines ProblemKeyLines(const TChessboard& board);
// Nothing to report with outside a problem.
TSolutionReporting ProblemSolutionReporting(const TChessboard& board);
// The relaxation stops after this pass (m_bStopRelaxHeuristics).
void SetProblemStopRelaxHeuristics(const TChessboard& board);
// The problem's best-defence search runs (false outside a problem).
bool IsProblemBestDefenceSearch(const TChessboard& board);
// A stop (3 or more) or, with skips, a skip (2) addressed to all threads or
// to `worker`, read under the run-state spin flag of the problem's run.
bool IsProblemStoppingWorker(const TChessboard& board, int16_t worker, bool countSkip);
// The problem's m_shSearchPlies; the board's own total outside a problem.
int ProblemSearchPliesOf(const TChessboard& board);
