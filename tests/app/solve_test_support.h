#pragma once
// Helpers of the solve-run and driver tests: problems from FEN text or from
// .cp text, and a fresh current directory per test (the regression log is
// written there).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <cstdlib>
#include <stdlib.h>

#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"
#include "problems/solving_driver.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_run.h"
#include "app/solve_cases.h"

namespace solve_test {

// SolveProblem as the console runs it, without a regression log: the keys
// as moves of the start board.
inline std::vector<TMove> SolveForKeys(TChessProblem& problem, bool& timeLimitHit) {
    TMoveList keys;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
    return keys.m_vMoves;
}

inline TProblemCollection CollectionFromText(const std::string& text) {
    TProblemCollection collection;
    for (const auto& e : ReadProblemFileText(text, collection)) ADD_FAILURE() << e.Text();
    return collection;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the test in a new empty folder as the current directory.
class InTempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-solve-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_folder = pattern;
        std::filesystem::current_path(m_folder);
        // A solver started here without an options.ini keeps its files in
        // the user's folders: make those the test's own.
        for (const auto& [name, sub] : kUserFolders) {
            const char* value = std::getenv(name);
            m_savedEnvironment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::setenv(name, (m_folder / sub).c_str(), 1);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : m_savedEnvironment) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
        m_savedEnvironment.clear();
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::filesystem::path m_previous, m_folder;

private:
    static constexpr std::pair<const char*, const char*> kUserFolders[] = {
        {"XDG_CONFIG_HOME", "user-config"}, {"XDG_DATA_HOME", "user-data"}, {"XDG_CACHE_HOME", "user-cache"}};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_savedEnvironment;
};

// Every wait of these tests has this deadline: long enough for any machine,
// reached only when something is broken.
inline constexpr std::chrono::seconds kDeadline{120};

// Holds a search at its `at`-th counted position (the searching thread waits
// inside the position hook) until the test releases it, so that a test can
// move a manual clock or post a request while the search stands at a known
// point. One at a time; the destructor releases and removes the hook.
class SearchFreeze {
public:
    explicit SearchFreeze(int64_t at = 1) : m_llAt(at) {
        s_pActive = this;
        g_pfnPositionCountedHook = &Hook;
    }
    ~SearchFreeze() {
        Release();
        g_pfnPositionCountedHook = nullptr;
        s_pActive = nullptr;
    }
    SearchFreeze(const SearchFreeze&) = delete;
    SearchFreeze& operator=(const SearchFreeze&) = delete;

    // True once the search stands at the point.
    bool WaitUntilFrozen() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kDeadline, [this] { return m_bFrozen; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_cv.notify_all();
    }
    // Runs on the searching thread when it reaches the point, before it waits.
    std::function<void(const TChessboard&)> m_OnFrozen;
    // Positions counted after the release.
    int64_t CountedAfterRelease() const { return m_llAfterRelease.load(); }

private:
    static void Hook(const TChessboard& board) {
        SearchFreeze* self = s_pActive;
        if (self == nullptr) return;
        const int64_t n = ++self->m_llCounted;
        if (n > self->m_llAt) {
            ++self->m_llAfterRelease;
            return;
        }
        if (n < self->m_llAt) return;
        if (self->m_OnFrozen) self->m_OnFrozen(board);
        std::unique_lock<std::mutex> lock(self->m_mutex);
        self->m_bFrozen = true;
        self->m_cv.notify_all();
        self->m_cv.wait_for(lock, kDeadline, [self] { return self->m_bReleased; });
    }

    static inline SearchFreeze* s_pActive = nullptr;
    const int64_t m_llAt;
    std::atomic<int64_t> m_llCounted{0}, m_llAfterRelease{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bFrozen = false, m_bReleased = false;
};

// The many-thread form of SearchFreeze: from the `at`-th counted position
// on, every searching thread that counts a position waits in the hook until
// the test releases them all. OnGate runs once, on the thread that reaches
// the gate first (a test may post a request there). One at a time.
class SearchGate {
public:
    explicit SearchGate(int64_t at = 1) : m_llAt(at) {
        s_pActive = this;
        g_pfnPositionCountedHook = &Hook;
    }
    ~SearchGate() {
        Release();
        g_pfnPositionCountedHook = nullptr;
        s_pActive = nullptr;
    }
    SearchGate(const SearchGate&) = delete;
    SearchGate& operator=(const SearchGate&) = delete;

    bool WaitUntilClosed() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kDeadline, [this] { return m_nWaiting > 0; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_cv.notify_all();
    }
    std::function<void(const TChessboard&)> m_OnGate;
    // Which counted positions close the gate (all by default).
    std::function<bool(const TChessboard&)> m_Closes;
    // Positions counted after the release.
    int64_t CountedAfterRelease() const { return m_llAfterRelease.load(); }

private:
    static void Hook(const TChessboard& board) {
        SearchGate* self = s_pActive;
        if (self == nullptr) return;
        std::unique_lock<std::mutex> lock(self->m_mutex);
        if (self->m_bReleased) {
            ++self->m_llAfterRelease;
            return;
        }
        if (!self->m_bClosed) {
            if (++self->m_llCounted < self->m_llAt || (self->m_Closes && !self->m_Closes(board))) return;
            self->m_bClosed = true;
            if (self->m_OnGate) self->m_OnGate(board);
        }
        ++self->m_nWaiting;
        self->m_cv.notify_all();
        self->m_cv.wait_for(lock, kDeadline, [self] { return self->m_bReleased; });
        --self->m_nWaiting;
    }

    static inline SearchGate* s_pActive = nullptr;
    const int64_t m_llAt;
    int64_t m_llCounted = 0;
    std::atomic<int64_t> m_llAfterRelease{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nWaiting = 0;
    bool m_bClosed = false, m_bReleased = false;
};

// Waits until the solve run's watch thread has completed `polls` more polls
// (it has then seen the clock as it is now). False at the deadline.
inline bool WaitForRunWatchPolls(uint64_t polls = 2) {
    const uint64_t target = g_nRunWatchPolls.load() + polls;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (g_nRunWatchPolls.load() < target) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits for `done` to turn true. False at the deadline.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Restores the solve runs' time limit when the test ends.
struct TimeLimitScope {
    explicit TimeLimitScope(int32_t seconds) { SolvingTimeLimit = seconds; }
    ~TimeLimitScope() { SolvingTimeLimit = -1; }
};

// The long search of the stop and time-limit tests: an open middle game
// without a mate in 5, whose search runs for minutes; the tests freeze it or
// stop it, so they never depend on how long it would take.
inline const char* const LongSearchFen = "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1";
inline constexpr uint16_t LongSearchMoves = 5;

}  // namespace solve_test
