#pragma once
// The worker side of the forced-mate split. Each worker thread runs
// FindMateMultithreadingLevelThreadProcFFM with its record: it waits for the
// release, prepares its own context for the hand-over (the entry node takes
// its moves from the split's shared array), runs exactly the node member the
// record names, and reports result and depth back.
//
// The record's level, VerifyHeuristics and moves log pick one of 60
// dispatchers CallFindForcedMateForThread; each turns register use, extra
// pruning test and quicker-mate depth into one of its 12 cells of the grid.
// A value without a member raises the "no implementation" text, which the
// worker catches: result 0.
//
// The splitting side here: starting the workers (with the records' release
// or, when a thread cannot be created, their cancellation), and cancelling
// running workers through their own contexts, never through the problem's
// run state.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/thread.h"
#include "engine/forced_mate/settings.h"
#include "engine/forced_mate/worker_records.h"

namespace ffm {

// The thread start routine; exit code 1 on every path.
unsigned FindMateMultithreadingLevelThreadProcFFM(void* record);
using TWorkerProc = unsigned (*)(void*);

// What a split writes into each record: the settings of its own member.
void WriteNodeSettings(TMultithreadingLevelParamFFM& record, const NodeSettings& settings);

// Split result when the worker threads could not be started: the node then
// searches serially.
inline constexpr uint8_t kSplitThreadsFailed = 128;

using TThreadStarter = std::function<platform::Thread(std::function<void()> body, size_t stackSize, int niceOffset)>;

// Starts a thread per record (each running `proc` on it), then releases
// them all together. When a thread cannot be started, the workers started
// so far are cancelled and joined and kSplitThreadsFailed is returned;
// otherwise 0. A null starter creates platform threads.
uint8_t StartFFMWorkers(TFFMThreadParams& records, size_t stackSize, int niceOffset,
                        const TThreadStarter& starter = {}, TWorkerProc proc = &FindMateMultithreadingLevelThreadProcFFM);
// Blocks until every released worker has written state 0.
void WaitForFFMWorkers(TFFMThreadParams& records);
// Asks every worker to give up (its own context's pause byte), so that one
// split's cancellation never touches the problem's run state.
void CancelFFMWorkers(TFFMThreadParams& records);

}  // namespace ffm
