#include "engine/forced_mate/worker_records.h"

#include "engine/run/search_context.h"

namespace ffm {

template <class R>
void ReleaseThreadParam(R& record) {
    // The thread first: nothing of the worker may run while its board goes.
    if (record.m_hThread.joinable()) record.m_hThread.join();
    if (record.m_pBoardCopy != nullptr) {
        FreeSearchContext(*record.m_pBoardCopy);
        delete record.m_pBoardCopy;
        record.m_pBoardCopy = nullptr;
    }
    record.m_pNode = nullptr;
    record.m_dwThreadId = 0;
    record.m_pMoves = nullptr;
}

template void ReleaseThreadParam(TMultithreadingLevelParamFFM&);
template void ReleaseThreadParam(TMultithreadingLevelThreadParam&);

}  // namespace ffm
