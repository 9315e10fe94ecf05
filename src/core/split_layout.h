#pragma once
// What the node numbering of the split search reads from the problem record.
// The problem record lives above core, so its library installs a reader;
// without one (or for a position of no problem) a single-thread layout is
// assumed: no split levels, no thread range.
#include <cstdint>

class TChessProblem;

struct TSplitLayout {
    uint8_t m_byThreadLevels = 0;   // TChessProblem::m_byThreadLevels
    uint8_t m_byThreads = 0;        // TChessProblem::m_byThreads
    bool m_bHasRootBoard = false;   // TChessProblem::m_pRootBoard is not null
    uint32_t m_nPrevThreadCount = 0;  // the start board's TMultiThreadChessboard::m_nPrevThreadCount
    bool m_bBruteForce = false;     // TChessProblem::m_bBruteForce
};

using TSplitLayoutReader = TSplitLayout (*)(const TChessProblem* problem);

// Installed once by the problem record's library (before any search runs).
void SetSplitLayoutReader(TSplitLayoutReader reader);

// Whether the split worker `worker` was handed out by the thread `ancestor`
// at a node with at most `pliesLeft` half-moves left, directly or through
// workers of its own (TChessProblem::IsWorkerInSubtree). Installed with the
// reader; without one no id is in any subtree.
using TWorkerSubtreeTest = bool (*)(const TChessProblem* problem, int16_t worker, int16_t ancestor,
                                    uint16_t pliesLeft);
void SetWorkerSubtreeTest(TWorkerSubtreeTest test);
// The layout of `problem`: the installed reader's answer, or the default
// single-thread layout for a null problem or with no reader installed.
TSplitLayout ReadSplitLayout(const TChessProblem* problem);
