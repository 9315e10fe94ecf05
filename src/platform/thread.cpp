#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {
std::atomic<uint32_t> g_nRunningThreads{0};
}  // namespace

uint32_t RunningThreadCount() { return g_nRunningThreads.load(std::memory_order_relaxed); }

struct Thread::State {
    std::function<void()> body;
    int niceOffset = 0;
    bool pooled = false;  // no pthread of its own to join
    pthread_t handle{};
    std::atomic<uint64_t> id{0};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable finishedChanged;
    std::exception_ptr error;
    bool joined = false;
};

void Thread::RunBody(State& state) {
    state.id.store(CurrentThreadId(), std::memory_order_release);
    g_nRunningThreads.fetch_add(1, std::memory_order_relaxed);
    try {
        state.body();
    } catch (...) {
        state.error = std::current_exception();
    }
    state.body = nullptr;  // drop captured resources on this thread, before "finished"
    g_nRunningThreads.fetch_sub(1, std::memory_order_relaxed);
}

void Thread::Finish(State& state) {
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.finished.store(true, std::memory_order_release);
    }
    state.finishedChanged.notify_all();
}

void* Thread::Run(void* argument) {
    // The thread holds its own reference until it ends, so the handle may go first.
    auto* owner = static_cast<std::shared_ptr<State>*>(argument);
    std::shared_ptr<State> state = std::move(*owner);
    delete owner;
    if (state->niceOffset != 0) AdjustCurrentThreadNice(state->niceOffset);
    RunBody(*state);
    Finish(*state);
    return nullptr;
}

namespace {

// Rounds a stack size up to the floor and to whole pages.
size_t StackSizeToAsk(size_t stackSize) {
    size_t stack = stackSize < kMinThreadStackSize ? kMinThreadStackSize : stackSize;
    long page = sysconf(_SC_PAGE_SIZE);
    if (page > 0) stack = (stack + static_cast<size_t>(page) - 1) / static_cast<size_t>(page) * static_cast<size_t>(page);
    return stack;
}

// Starts a detached or joinable pthread; the pthread error code, 0 on success.
int StartPthread(pthread_t* handle, size_t stack, void* (*routine)(void*), void* argument, bool detached) {
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) return rc;
    int rc = pthread_attr_setstacksize(&attributes, stack);
    if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (rc == 0) rc = pthread_create(handle, &attributes, routine, argument);
    pthread_attr_destroy(&attributes);
    return rc;
}

}  // namespace

// A thread of the pool: what it was made for, and the body handed to it.
struct Thread::PoolWorker {
    size_t stack = 0;
    int niceOffset = 0;
    int creatorNice = 0;  // the nice value it inherited before adding its offset
    int nice = 0;         // its nice value after that
    std::shared_ptr<State> job;  // under the pool's mutex
    std::condition_variable wake;
};

struct Thread::Pool {
    std::mutex mutex;
    std::vector<PoolWorker*> parked;
    size_t bound = 0;
};

// Never destroyed: parked threads wait on it until the process ends.
Thread::Pool& Thread::ThePool() {
    static Pool* const pool = [] {
        auto* p = new Pool;
        const unsigned cores = std::thread::hardware_concurrency();
        p->bound = std::max<size_t>(64, size_t{4} * cores);
        // A child process has none of the parent's threads: its pool starts empty.
        pthread_atfork([] { ThePool().mutex.lock(); }, [] { ThePool().mutex.unlock(); },
                       [] {
                           ThePool().parked.clear();  // their records are the parent's, left behind
                           ThePool().mutex.unlock();
                       });
        return p;
    }();
    return *pool;
}

uint32_t ParkedPooledThreadCount() {
    Thread::Pool& pool = Thread::ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return static_cast<uint32_t>(pool.parked.size());
}

void* Thread::RunPooled(void* argument) {
    auto* worker = static_cast<PoolWorker*>(argument);
    if (worker->niceOffset != 0) AdjustCurrentThreadNice(worker->niceOffset);
    worker->nice = GetCurrentThreadNice();
    Pool& pool = ThePool();
    for (;;) {
        std::shared_ptr<State> state;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            worker->wake.wait(lock, [&] { return worker->job != nullptr; });
            state = std::move(worker->job);
        }
        RunBody(*state);
        // Parked before the body is reported finished, so that a caller
        // starting its next body right after the join finds this thread.
        // A body that changed the thread's priority leaves a thread unlike a new one.
        bool park = GetCurrentThreadNice() == worker->nice;
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            park = park && pool.parked.size() < pool.bound;
            if (park) pool.parked.push_back(worker);
        }
        if (!park) delete worker;
        Finish(*state);
        if (!park) return nullptr;
    }
}

Thread Thread::Pooled(std::function<void()> body, size_t stackSize, int niceOffset, bool* started) {
    if (started != nullptr) *started = false;
    Thread thread;
    thread.m_pState = std::make_shared<State>();
    thread.m_pState->body = std::move(body);
    thread.m_pState->niceOffset = niceOffset;
    thread.m_pState->pooled = true;
    const size_t stack = StackSizeToAsk(stackSize);
    // A new thread inherits the caller's nice value.
    const int creatorNice = GetCurrentThreadNice();
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (auto it = pool.parked.end(); it != pool.parked.begin();) {
            PoolWorker* w = *--it;
            if (w->stack != stack || w->niceOffset != niceOffset || w->creatorNice != creatorNice) continue;
            pool.parked.erase(it);
            w->job = thread.m_pState;
            w->wake.notify_one();
            return thread;
        }
    }
    auto* worker = new PoolWorker;
    worker->stack = stack;
    worker->niceOffset = niceOffset;
    worker->creatorNice = creatorNice;
    worker->job = thread.m_pState;  // taken at once: no one else knows this worker yet
    pthread_t handle{};
    if (int rc = StartPthread(&handle, stack, &RunPooled, worker, true); rc != 0) {
        delete worker;
        thread.m_pState.reset();
        throw std::system_error(rc, std::generic_category(), "Cannot start a thread");
    }
    if (started != nullptr) *started = true;
    return thread;
}

void Thread::WaitForBody() {
    std::unique_lock<std::mutex> lock(m_pState->mutex);
    m_pState->finishedChanged.wait(lock, [&] { return m_pState->finished.load(std::memory_order_acquire); });
}

Thread::Thread(std::function<void()> body, size_t stackSize, int niceOffset)
    : m_pState(std::make_shared<State>()) {
    m_pState->body = std::move(body);
    m_pState->niceOffset = niceOffset;
    auto* argument = new std::shared_ptr<State>(m_pState);
    if (int rc = StartPthread(&m_pState->handle, StackSizeToAsk(stackSize), &Run, argument, false); rc != 0) {
        delete argument;
        m_pState.reset();
        throw std::system_error(rc, std::generic_category(), "Cannot start a thread");
    }
}

Thread::~Thread() {
    if (joinable()) {
        if (m_pState->pooled)
            WaitForBody();
        else
            pthread_join(m_pState->handle, nullptr);
        // An error nobody asked for is dropped with the handle.
    }
}

Thread::Thread(Thread&& other) noexcept : m_pState(std::move(other.m_pState)) {}

Thread& Thread::operator=(Thread&& other) {
    if (this != &other) {
        if (joinable()) {
            if (m_pState->pooled)
                WaitForBody();
            else
                pthread_join(m_pState->handle, nullptr);
        }
        m_pState = std::move(other.m_pState);
    }
    return *this;
}

bool Thread::IsFinished() const {
    return !m_pState || m_pState->finished.load(std::memory_order_acquire);
}

void Thread::join() {
    if (!m_pState) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "join of a thread that is not running");
    if (m_pState->pooled) WaitForBody();
    std::shared_ptr<State> state = std::move(m_pState);
    if (!state->pooled) {
        if (int rc = pthread_join(state->handle, nullptr); rc != 0) {
            throw std::system_error(rc, std::generic_category(), "pthread_join");
        }
    }
    if (state->error) std::rethrow_exception(state->error);
}

bool Thread::JoinFor(uint32_t timeoutMs) {
    if (!m_pState) return true;
    {
        std::unique_lock<std::mutex> lock(m_pState->mutex);
        if (!m_pState->finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
                return m_pState->finished.load(std::memory_order_acquire);
            })) {
            return false;
        }
    }
    join();
    return true;
}

uint64_t Thread::Id() const { return m_pState ? m_pState->id.load(std::memory_order_acquire) : 0; }

uint64_t CurrentThreadId() {
    thread_local const uint64_t id = static_cast<uint64_t>(::syscall(SYS_gettid));
    return id;
}

namespace {
// The calling thread's stack as [low, high), read once per thread; {0, 0}
// when it cannot be read.
struct TStackBounds {
    uintptr_t low = 0, high = 0;
};
const TStackBounds& CurrentStackBounds() {
    thread_local const TStackBounds bounds = [] {
        TStackBounds b;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return b;
        void* base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
            b.low = reinterpret_cast<uintptr_t>(base);
            b.high = b.low + size;
        }
        pthread_attr_destroy(&attributes);
        return b;
    }();
    return bounds;
}
}  // namespace

size_t StackBytesInUse() {
    const uintptr_t top = CurrentStackBounds().high;
    const uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return top > sp ? top - sp : 0;
}

size_t StackBytesLeft() {
    const TStackBounds& b = CurrentStackBounds();
    const uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return sp > b.low && sp < b.high ? sp - b.low : 0;
}

int64_t ThreadCpuTimeNs() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0;
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

int GetCurrentThreadNice() {
    errno = 0;
    int value = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
    return errno == 0 ? value : 0;
}

bool AdjustCurrentThreadNice(int niceOffset) {
    int target = GetCurrentThreadNice() + niceOffset;
    if (target < -20) target = -20;
    if (target > 19) target = 19;
    // On Linux a thread id names just that thread here.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), target) == 0;
}

}  // namespace platform
