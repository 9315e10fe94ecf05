#pragma once
// Threads with an explicit stack size and a priority offset.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// The default and smallest stack given to a thread. Deep searches recurse
// one frame per half-move; sanitizers enlarge the frames.
inline constexpr size_t kMinThreadStackSize = size_t{8} << 20;

// Stack for a search thread of `plies` half-moves: 16 KiB a ply, at least the
// floor. (The Windows rule of 2048 bytes a ply, at least 1 MiB, overflows here.)
constexpr size_t StackSizeForPlies(uint32_t plies) {
    const size_t wanted = size_t{plies} * (size_t{16} << 10);
    return wanted > kMinThreadStackSize ? wanted : kMinThreadStackSize;
}

uint32_t ParkedPooledThreadCount();

// A started thread. Joins in its destructor if still joinable.
class Thread {
public:
    Thread() = default;
    // Starts `body` on a new thread with at least `stackSize` bytes of stack
    // (never below kMinThreadStackSize) and `niceOffset` added to the nice
    // value of the process (negative raises priority; a refused raise is
    // ignored). Throws std::system_error when the thread cannot be started.
    // An exception leaving `body` is kept and thrown again by join().
    Thread(std::function<void()> body, size_t stackSize = kMinThreadStackSize,
           int niceOffset = 0);
    // As the constructor, but the body runs on a parked thread of the
    // process's pool when one was made for the same stack size, the same
    // nice offset and the caller's nice value (so it runs as a new thread
    // would); else a new pooled thread is started. After the body has
    // returned the thread parks for the next one (up to a bound), which
    // spares the start and exit of a thread for short bodies. `started`
    // (may be null) tells whether a new thread was started. join(),
    // JoinFor(), IsFinished() and Id() are those of a thread of its own;
    // join() returns once the body has returned and dropped its captures.
    static Thread Pooled(std::function<void()> body, size_t stackSize = kMinThreadStackSize, int niceOffset = 0,
                         bool* started = nullptr);
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // True once the body has returned (or thrown).
    bool IsFinished() const;
    bool joinable() const { return m_pState != nullptr; }
    void join();
    // Waits at most `timeoutMs`; true when the thread has finished (and is joined).
    bool JoinFor(uint32_t timeoutMs);
    // Id of the thread (as CurrentThreadId() reports inside it), 0 before it runs.
    uint64_t Id() const;

private:
    struct State;
    struct PoolWorker;
    struct Pool;
    static Pool& ThePool();
    friend uint32_t ParkedPooledThreadCount();
    static void* Run(void* state);
    static void* RunPooled(void* worker);
    static void RunBody(State& state);
    static void Finish(State& state);
    void WaitForBody();
    std::shared_ptr<State> m_pState;
};

// Threads started by Thread whose body is running now (for bounds that
// tests and benches check).
uint32_t RunningThreadCount();

// Pooled threads parked now, waiting for a body (Thread::Pooled).
uint32_t ParkedPooledThreadCount();

// An id of the calling thread, never 0 (the kernel's thread id).
uint64_t CurrentThreadId();

// Bytes of the calling thread's stack in use now (from its top to this
// call's frame); 0 when the stack cannot be read.
size_t StackBytesInUse();
// Bytes of the calling thread's stack still free below this call's frame;
// 0 when the stack cannot be read.
size_t StackBytesLeft();

// CPU time the calling thread has used so far, in nanoseconds (for benchmarks:
// unlike the wall time it does not grow while the thread waits for a processor).
int64_t ThreadCpuTimeNs();

// Adds `niceOffset` to the nice value of the calling thread; false when refused.
bool AdjustCurrentThreadNice(int niceOffset);
// The nice value of the calling thread.
int GetCurrentThreadNice();

}  // namespace platform
