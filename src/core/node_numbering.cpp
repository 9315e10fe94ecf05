// Worker ids of the split search: the first id of the tree layout for a split
// at a position, and whether a worker id belongs to a node's subtree.
#include <atomic>

#include "core/chessboard.h"
#include "core/search_context.h"
#include "core/split_layout.h"

namespace {

std::atomic<TSplitLayoutReader> g_splitLayoutReader{nullptr};
std::atomic<TWorkerSubtreeTest> g_workerSubtreeTest{nullptr};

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

void SetSplitLayoutReader(TSplitLayoutReader reader) { g_splitLayoutReader.store(reader); }
void SetWorkerSubtreeTest(TWorkerSubtreeTest test) { g_workerSubtreeTest.store(test); }

TSplitLayout ReadSplitLayout(const TChessProblem* problem) {
    const TSplitLayoutReader reader = g_splitLayoutReader.load();
    if (!problem || !reader) return TSplitLayout{};
    return reader(problem);
}

int32_t TChessboard::ComputeAnalysisNodeNumber() const {
    const TSplitLayout layout = ReadSplitLayout(m_pProblem);
    const uint16_t n = MovesPlayed(*this);
    const uint32_t base = m_pSearchContext ? m_pSearchContext->m_byMaxThreadsPerSplit : 0;
    const int32_t worker = m_pSearchContext ? m_pSearchContext->m_shWorkerId : 0;
    const uint32_t spread = Spread(layout, base);
    // 32-bit arithmetic that wraps, done unsigned to keep the wrap defined.
    uint32_t s = base, p = 0;
    for (int i = 1; i < n; ++i) {
        p = s;
        s = s * (spread + 1);
    }
    return static_cast<int32_t>(s + (static_cast<uint32_t>(worker) - p) * spread);
}

bool TChessboard::IsStopMarkerInSubtree(int16_t threadIndex) const {
    // The ids come from the problem's allocator, not from the layout of
    // ComputeAnalysisNodeNumber: a range N .. N + R would match key-move
    // threads and other threads' workers by coincidence, and a node would
    // withdraw a request meant for them. The problem records which thread
    // handed out each live id at which depth.
    if (m_pProblem == nullptr || m_pSearchContext == nullptr || threadIndex < 0) return false;
    const TWorkerSubtreeTest test = g_workerSubtreeTest.load();
    const int16_t own = m_pSearchContext->m_shWorkerId;
    return test != nullptr && threadIndex != own && test(m_pProblem, threadIndex, own, m_shPliesLeft);
}
