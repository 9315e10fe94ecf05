// Worker ids of the split search: the first id of the tree layout for a split
// at a position, and whether a worker id belongs to a node's subtree.

#include "engine/predicates/chessboard.h"
#include "engine/run/node_numbering.h"
#include "engine/run/search_context.h"
#include "engine/run/split_layout.h"
#include "engine/run/run_problem_fields.h"

namespace {

uint16_t MovesPlayed(const TChessboard& b) {
    return static_cast<uint16_t>((int32_t(b.m_shPliesTotal) - int32_t(b.m_shPliesLeft)) / 2);
}

uint32_t Spread(const TSplitLayout& layout, uint32_t base) {
    uint32_t spread = base;
    if (layout.m_byThreads > 1 && layout.m_bHasRootBoard && layout.m_nPrevThreadCount > 1 &&
        layout.m_nPrevThreadCount < base)
        spread = layout.m_nPrevThreadCount;
    if (layout.m_bBruteForce) spread = 2;
    return spread;
}

}  // namespace

TSplitLayout ReadSplitLayout(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    TSplitLayout layout;
    if (f == nullptr) return layout;
    layout.m_byThreadLevels = f->m_byThreadLevels;
    layout.m_byThreads = f->m_byThreads;
    layout.m_bHasRootBoard = f->m_pRootBoardSlot != nullptr && *f->m_pRootBoardSlot != nullptr;
    layout.m_nPrevThreadCount = f->m_Calls.m_pfnPrevThreadCount != nullptr ? f->m_Calls.m_pfnPrevThreadCount(*f) : 0;
    layout.m_bBruteForce = f->m_bBruteForceRun.load();
    return layout;
}

int32_t ComputeAnalysisNodeNumber(const TChessboard& board) {
    const TSplitLayout layout = ReadSplitLayout(board);
    const uint16_t n = MovesPlayed(board);
    const uint32_t base = board.m_pSearchContext ? board.m_pSearchContext->m_byMaxThreadsPerSplit : 0;
    const int32_t worker = board.m_pSearchContext ? board.m_pSearchContext->m_shWorkerId : 0;
    const uint32_t spread = Spread(layout, base);
    // 32-bit arithmetic that wraps, done unsigned to keep the wrap defined.
    uint32_t s = base, p = 0;
    for (int i = 1; i < n; ++i) {
        p = s;
        s = s * (spread + 1);
    }
    return static_cast<int32_t>(s + (static_cast<uint32_t>(worker) - p) * spread);
}

bool IsStopMarkerInSubtree(const TChessboard& board, int16_t threadIndex) {
    // The ids come from the problem's allocator, not from the layout of
    // ComputeAnalysisNodeNumber: a range N .. N + R would match key-move
    // threads and other threads' workers by coincidence, and a node would
    // withdraw a request meant for them. The problem's run records which thread
    // handed out each live id at which depth.
    if (board.m_pProblem == nullptr || board.m_pSearchContext == nullptr || threadIndex < 0) return false;
    const TRunProblemFields* f = ProblemFieldsOf(board);
    const int16_t own = board.m_pSearchContext->m_shWorkerId;
    return f != nullptr && f->m_pRun != nullptr && threadIndex != own &&
           f->m_pRun->IsWorkerInSubtree(threadIndex, own, board.m_shPliesLeft);
}
