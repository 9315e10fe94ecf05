#pragma once
// What the node numbering of the split search reads from the problem a
// position belongs to (its fields: engine/run/run_problem_fields.h); a position
// of no problem has a single-thread layout: no split levels, no thread
// range.
#include <cstdint>

class TChessboard;

struct TSplitLayout {
    uint8_t m_byThreadLevels = 0;   // TChessProblem::m_byThreadLevels
    uint8_t m_byThreads = 0;        // TChessProblem::m_byThreads
    bool m_bHasRootBoard = false;   // TChessProblem::m_pRootBoard is not null
    uint32_t m_nPrevThreadCount = 0;  // the start board's TMultiThreadChessboard::m_nPrevThreadCount
    bool m_bBruteForce = false;     // TChessProblem::m_bBruteForce
};

// The layout of the board's problem, or the default single-thread layout.
TSplitLayout ReadSplitLayout(const TChessboard& board);
