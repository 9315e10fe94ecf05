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
    static void* Run(void* state);
    std::shared_ptr<State> m_pState;
};

// Threads started by Thread whose body is running now (for bounds that
// tests and benches check).
uint32_t RunningThreadCount();

// An id of the calling thread, never 0 (the kernel's thread id).
uint64_t CurrentThreadId();

// Bytes of the calling thread's stack in use now (from its top to this
// call's frame); 0 when the stack cannot be read.
size_t StackBytesInUse();

// Adds `niceOffset` to the nice value of the calling thread; false when refused.
bool AdjustCurrentThreadNice(int niceOffset);
// The nice value of the calling thread.
int GetCurrentThreadNice();

}  // namespace platform
