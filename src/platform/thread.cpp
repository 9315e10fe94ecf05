#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>

namespace platform {

namespace {
std::atomic<uint32_t> g_nRunningThreads{0};
}  // namespace

uint32_t RunningThreadCount() { return g_nRunningThreads.load(std::memory_order_relaxed); }

struct Thread::State {
    std::function<void()> body;
    int niceOffset = 0;
    pthread_t handle{};
    std::atomic<uint64_t> id{0};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable finishedChanged;
    std::exception_ptr error;
    bool joined = false;
};

void* Thread::Run(void* argument) {
    // The thread holds its own reference until it ends, so the handle may go first.
    auto* owner = static_cast<std::shared_ptr<State>*>(argument);
    std::shared_ptr<State> state = std::move(*owner);
    delete owner;
    state->id.store(CurrentThreadId(), std::memory_order_release);
    if (state->niceOffset != 0) AdjustCurrentThreadNice(state->niceOffset);
    g_nRunningThreads.fetch_add(1, std::memory_order_relaxed);
    try {
        state->body();
    } catch (...) {
        state->error = std::current_exception();
    }
    state->body = nullptr;  // drop captured resources on this thread, before "finished"
    g_nRunningThreads.fetch_sub(1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished.store(true, std::memory_order_release);
    }
    state->finishedChanged.notify_all();
    return nullptr;
}

Thread::Thread(std::function<void()> body, size_t stackSize, int niceOffset)
    : m_pState(std::make_shared<State>()) {
    m_pState->body = std::move(body);
    m_pState->niceOffset = niceOffset;

    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) {
        throw std::system_error(rc, std::generic_category(), "pthread_attr_init");
    }
    size_t stack = stackSize < kMinThreadStackSize ? kMinThreadStackSize : stackSize;
    long page = sysconf(_SC_PAGE_SIZE);
    if (page > 0) stack = (stack + static_cast<size_t>(page) - 1) / static_cast<size_t>(page) * static_cast<size_t>(page);
    int rc = pthread_attr_setstacksize(&attributes, stack);
    if (rc == 0) {
        auto* argument = new std::shared_ptr<State>(m_pState);
        rc = pthread_create(&m_pState->handle, &attributes, &Run, argument);
        if (rc != 0) delete argument;
    }
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        m_pState.reset();
        throw std::system_error(rc, std::generic_category(), "Cannot start a thread");
    }
}

Thread::~Thread() {
    if (joinable()) {
        pthread_join(m_pState->handle, nullptr);
        // An error nobody asked for is dropped with the handle.
    }
}

Thread::Thread(Thread&& other) noexcept : m_pState(std::move(other.m_pState)) {}

Thread& Thread::operator=(Thread&& other) {
    if (this != &other) {
        if (joinable()) pthread_join(m_pState->handle, nullptr);
        m_pState = std::move(other.m_pState);
    }
    return *this;
}

bool Thread::IsFinished() const {
    return !m_pState || m_pState->finished.load(std::memory_order_acquire);
}

void Thread::join() {
    if (!m_pState) throw std::system_error(std::make_error_code(std::errc::invalid_argument), "join of a thread that is not running");
    std::shared_ptr<State> state = std::move(m_pState);
    if (int rc = pthread_join(state->handle, nullptr); rc != 0) {
        throw std::system_error(rc, std::generic_category(), "pthread_join");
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

size_t StackBytesInUse() {
    // The top of the stack is read once per thread.
    thread_local const uintptr_t top = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return uintptr_t{0};
        void* base = nullptr;
        size_t size = 0;
        const int rc = pthread_attr_getstack(&attributes, &base, &size);
        pthread_attr_destroy(&attributes);
        return rc == 0 ? reinterpret_cast<uintptr_t>(base) + size : uintptr_t{0};
    }();
    const uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return top > sp ? top - sp : 0;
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
