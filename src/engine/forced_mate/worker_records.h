#pragma once
// The worker records of a thread split: one per worker thread, filled by the
// splitting thread, handed to the worker as its only argument, and polled
// until the worker is done. TMultithreadingLevelParamFFM serves the split of
// the forced-mate node, TMultithreadingLevelThreadParam the split of the
// FindMate node. A split keeps its records in a deque of its own.
//
// State byte, written only by atomic exchange: 0xFF waiting for the
// release, 0xFE cancelled before it (the worker leaves at once), 1 released
// (the FindMate worker writes 2 once running), 0 done. A worker stores its
// depth (the forced-mate worker also its skip mark), then exchanges its
// result, then the state, so a reader that sees state 0 sees them all. Release and destruction run on the splitting thread
// only, once every worker is done or, cancelled, has ended.
#include <atomic>
#include <cstdint>
#include <deque>

#include "engine/predicates/chessboard.h"
#include "platform/thread.h"

struct TSplitMoveArray;

namespace ffm {

inline constexpr uint8_t kWorkerWaiting = 0xFF;
inline constexpr uint8_t kWorkerCancelled = 0xFE;
inline constexpr uint8_t kWorkerReleased = 1;
inline constexpr uint8_t kWorkerRunning = 2;
inline constexpr uint8_t kWorkerDone = 0;
inline constexpr uint8_t kWorkerNoResult = 254;

struct TMultithreadingLevelParamFFM {
    TChessboard* m_pBoardCopy = nullptr;  // owned, with its cloned context
    TChessboard* m_pNode = nullptr;       // entry node: slot PliesLeft + 1 of the clone's ply stack
    std::atomic<uint8_t> m_chResult{kWorkerNoResult};
    int16_t m_shResultDepth = 0;  // plain store, published by the exchanges after it
    std::atomic<uint8_t> m_chState{kWorkerWaiting};
    uint32_t m_dwThreadId = 0;
    platform::Thread m_hThread;  // joined when the record is released
    int16_t m_shWorkerId = -1;
    TSplitMoveArray* m_pMoves = nullptr;  // the split's shared moves, not owned
    // The settings of the node member that split, which the worker runs.
    bool m_bMovesLogger = false;
    int16_t m_shLookForQuickerMateDepth = -9;  // matches no member until the split writes it
    bool m_bUseTemporaryRegister = true;
    int8_t m_chFFMLevel = 0;
    int8_t m_chVerifyHeuristics = -1;
    bool m_bExtraPruningTest = false;
    // The worker's search ended in an exception (its result is 0): the
    // split can tell a failed search from one that found no mate.
    bool m_bSearchFailed = false;
    // A skip request cut a line of the worker's search short, so a 1 it
    // answers proves nothing (its context's m_bResultCutBySkip). Plain
    // store, published by the exchanges after it, like the depth.
    bool m_bResultCutBySkip = false;
};

struct TMultithreadingLevelThreadParam {
    TChessboard* m_pBoardCopy = nullptr;
    TChessboard* m_pNode = nullptr;
    std::atomic<uint8_t> m_chResult{kWorkerNoResult};
    std::atomic<int16_t> m_shResultDepth{0};
    std::atomic<uint8_t> m_chState{kWorkerWaiting};
    uint32_t m_dwThreadId = 0;
    platform::Thread m_hThread;
    bool m_bMovesLogger = false;
    uint32_t m_nMultithreadingLevel = 0;  // 0, 1 or 2: the FindMate member the worker runs
    int16_t m_shWorkerId = -1;
    TSplitMoveArray* m_pMoves = nullptr;
};

using TFFMThreadParams = std::deque<TMultithreadingLevelParamFFM>;
using TLevelThreadParams = std::deque<TMultithreadingLevelThreadParam>;

// Releases what a record owns, in place: joins its thread, frees its board
// copy with the cloned context, clears the node, the thread id and the
// move array. Result, depth, state, worker id and settings stay.
template <class R>
void ReleaseThreadParam(R& record);

// Appends records at their defaults, or releases and removes the last ones,
// until the queue holds `count`.
template <class R>
void ResizeThreadParams(std::deque<R>& queue, size_t count) {
    while (queue.size() < count) queue.emplace_back();
    while (queue.size() > count) {
        ReleaseThreadParam(queue.back());
        queue.pop_back();
    }
}
// Releases and removes the last record.
template <class R>
void PopThreadParam(std::deque<R>& queue) {
    ReleaseThreadParam(queue.back());
    queue.pop_back();
}
// Releases every record from the back, then frees the queue's storage.
template <class R>
void DestroyThreadParams(std::deque<R>& queue) {
    while (!queue.empty()) PopThreadParam(queue);
    queue.shrink_to_fit();
}

inline void ResizeFFMThreadParams(TFFMThreadParams& q, size_t n) { ResizeThreadParams(q, n); }
inline void ResizeLevelThreadParams(TLevelThreadParams& q, size_t n) { ResizeThreadParams(q, n); }
inline void PopFFMThreadParam(TFFMThreadParams& q) { PopThreadParam(q); }
inline void PopLevelThreadParam(TLevelThreadParams& q) { PopThreadParam(q); }
inline void DestroyFFMThreadParams(TFFMThreadParams& q) { DestroyThreadParams(q); }
inline void DestroyLevelThreadParams(TLevelThreadParams& q) { DestroyThreadParams(q); }

}  // namespace ffm
