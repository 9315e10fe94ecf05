#include "stores/tablebase/lichess_query.h"

#include "platform/http_client.h"

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "stores/tablebase/lichess_cache.h"
#include "stores/tablebase/lichess_settings.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int32_t> g_nLichessQueriesInFlight{0};
std::atomic<bool> g_bStopping{false};  // shutdown: waiters give up

struct TQueryThreads;
bool WaitForThreads(TQueryThreads& registry, uint32_t timeoutMs);
void StopThreads(TQueryThreads& registry);

// The query threads, joined when they are reaped, waited for or at exit.
struct TQueryThreads {
    std::mutex lock;
    std::vector<platform::Thread> threads;
    ~TQueryThreads() { StopThreads(*this); }
};

TQueryThreads& QueryThreads() {
    // What the threads use is made first, so that it is destroyed after them.
    (void)LichessClient();
    (void)LichessAnswerMap();
    (void)LichessAnswerLock();
    (void)GetLichessSettings();
    (void)GetLichessProblemServices();
    static TQueryThreads threads;
    return threads;
}

bool StartQueryThread(std::function<void()> body) {
    // The libraries' global set-up runs here, before any query thread exists.
    platform::PrepareHttpClient();
    TQueryThreads& registry = QueryThreads();
    std::lock_guard<std::mutex> lock(registry.lock);
    std::erase_if(registry.threads, [](platform::Thread& t) {
        if (!t.IsFinished()) return false;
        try {
            t.join();
        } catch (...) {
            // A failed query has nobody to tell; its slot is already free.
        }
        return true;
    });
    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            registry.threads.emplace_back(body);
            return true;
        } catch (const std::system_error&) {
            platform::SleepMs(1);
        }
    }
    return false;
}

std::string KeyOf(std::string fen) {
    for (char& c : fen)
        if (c == ' ') c = '_';
    return fen;
}

std::mutex g_errorLock;
std::string g_sLastError;

void NoteQueryError(std::string text) {
    std::lock_guard<std::mutex> lock(g_errorLock);
    g_sLastError = std::move(text);
}

struct TSlotRelease {
    ~TSlotRelease() { ReleaseLichessQuerySlot(); }
};

}  // namespace

// ------------------------------------------------------------------ the slot

int32_t LichessQueriesInFlight() { return g_nLichessQueriesInFlight.load(std::memory_order_acquire); }

bool TryTakeLichessQuerySlot() {
    int32_t expected = 0;
    return g_nLichessQueriesInFlight.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

bool TakeLichessQuerySlot(uint32_t waitMs) {
    const uint64_t start = platform::GetTickCount64();
    for (uint32_t pass = 0;; ++pass) {
        if (TryTakeLichessQuerySlot()) return true;
        if (g_bStopping.load(std::memory_order_acquire)) return false;
        if (platform::GetTickCount64() - start >= waitMs) return false;
        // A query that is about to end frees the slot soon: yield first.
        if (pass < 4097) platform::YieldThread();
        else platform::SleepMs(50);
    }
}

void ReleaseLichessQuerySlot() { g_nLichessQueriesInFlight.store(0, std::memory_order_release); }

// ------------------------------------------------------------------ the query

namespace {

// Under the answers' lock: true when the key is in the map already (answered,
// pending or failed); else its pending entry is stored and the answer false.
bool StorePendingEntryUnlessKnown(const std::string& key) {
    std::lock_guard<platform::CriticalSection> lock(LichessAnswerLock());
    TLichessAnswerMap& map = LichessAnswerMap();
    if (FindLichessMapEntry(map, key) != map.end()) return true;
    map[key] = LichessPendingAnswer();
    return false;
}

// Takes back the pending entry of a query that never started, so that the
// position can be asked again.
void DropPendingEntry(const std::string& key) {
    std::lock_guard<platform::CriticalSection> lock(LichessAnswerLock());
    TLichessAnswerMap& map = LichessAnswerMap();
    const auto it = map.find(key);
    if (it != map.end() && it->second == LichessPendingAnswer()) map.erase(it);
}

// Asks for `key`, whose pending entry is in the map, and keeps a usable
// answer in its place; a failure leaves the pending entry.
uint8_t AskAndStore(const CLiChess& client, const std::string& key, const fs::path& cacheFile) {
    try {
        TLichessAnswer answer;
        std::string error = client.Query(answer, key);
        // An answer that says nothing, or does not hold together, is not kept.
        const bool empty = answer.m_chResult == LICHESS_NO_RESULT && answer.m_shDtm == LICHESS_NO_DTM;
        if (error.empty() && (empty || !IsLichessAnswerWellFormed(answer)))
            error = "the reply holds no usable tablebase answer";
        if (!error.empty()) {
            NoteQueryError(key + ": " + error);
            return LICHESS_NOTHING_STORED;
        }
        {
            std::lock_guard<platform::CriticalSection> lock(LichessAnswerLock());
            LichessAnswerMap()[key] = answer;
        }
        AppendLichessCacheRecord(key, answer, cacheFile);  // refuses in a second instance
        return LICHESS_ANSWER_STORED;
    } catch (const std::exception& e) {
        NoteQueryError(key + ": " + e.what());
        return LICHESS_NOTHING_STORED;
    }
}

}  // namespace

uint8_t QueryLichessCached(const CLiChess& client, std::string fen, const fs::path& cacheFile,
                           const TLichessCallback& callback) {
    TSlotRelease release;
    if (GetLichessSettings().m_shLichessLevels.load() < 0) return LICHESS_NOTHING_STORED;
    const std::string key = KeyOf(std::move(fen));
    if (StorePendingEntryUnlessKnown(key)) {
        if (callback) callback(key, LICHESS_ALREADY_KNOWN);
        return LICHESS_ALREADY_KNOWN;
    }
    const uint8_t outcome = AskAndStore(client, key, cacheFile);
    if (callback) callback(key, outcome);
    return outcome;
}

std::string LichessLastQueryError() {
    std::lock_guard<std::mutex> lock(g_errorLock);
    return g_sLastError;
}

// ------------------------------------------------------------------ entry points

bool IsLichessQueryAllowed(const TChessboard& board) {
    const TLichessProblemServices& services = GetLichessProblemServices();
    if (!services.m_pfnWriteFEN) return false;
    const int16_t problemLevels =
        services.m_pfnLichessLevels && board.m_pProblem ? services.m_pfnLichessLevels(board.m_pProblem) : 0;
    if (GetLichessSettings().m_shLichessLevels.load() < 0 && problemLevels < 1) return false;
    return CountLichessMen(board) <= 7;
}

int CountLichessMen(const TChessboard& board) {
    int men = 0;
    for (uint8_t square : board.m_aBoard) men += square != NO_PIECE;
    return men;
}

uint8_t StartLichessQuery(const TChessboard& board, TLichessCallback callback) {
    if (!IsLichessQueryAllowed(board)) return LICHESS_NOTHING_STORED;
    // Everything the thread needs is taken now: the board may be gone by then.
    std::string fen = GetLichessProblemServices().m_pfnWriteFEN(board, 64);
    fs::path file = LichessCacheFilePath(LichessStartBoardOf(board));
    const bool started = StartQueryThread([fen = std::move(fen), file = std::move(file), callback]() {
        if (!TakeLichessQuerySlot(kLichessSlotWaitMs)) {
            if (callback) callback(KeyOf(fen), LICHESS_SLOT_BUSY);
            return;
        }
        QueryLichessCached(LichessClient(), fen, file, callback);
    });
    return started ? LICHESS_ANSWER_STORED : LICHESS_SLOT_BUSY;
}

uint8_t QueryLichess(const TChessboard& board) {
    if (!IsLichessQueryAllowed(board)) return 0;
    std::string fen = GetLichessProblemServices().m_pfnWriteFEN(board, 64);
    // Asked before (answered, pending or failed): nothing to start.
    if (FindLichessCacheEntry(KeyOf(fen))) return 0;
    if (!TryTakeLichessQuerySlot()) return LICHESS_SLOT_BUSY;
    // Refused on the setting as the query itself refuses: slot freed, nothing stored.
    if (GetLichessSettings().m_shLichessLevels.load() < 0) {
        ReleaseLichessQuerySlot();
        return 0;
    }
    std::string key = KeyOf(std::move(fen));
    // The pending entry goes in on the caller's thread, not the query's: the
    // caller looks the position up next, and what it finds must not depend on
    // which of the two threads the system runs first (a one-thread search
    // would otherwise search differently from run to run).
    if (StorePendingEntryUnlessKnown(key)) {
        ReleaseLichessQuerySlot();
        return 0;
    }
    fs::path file = LichessCacheFilePath(LichessStartBoardOf(board));
    const bool started = StartQueryThread([key, file = std::move(file)]() {
        TSlotRelease release;
        (void)AskAndStore(LichessClient(), key, file);
    });
    if (!started) {
        DropPendingEntry(key);
        ReleaseLichessQuerySlot();
        return LICHESS_SLOT_BUSY;
    }
    return 0;
}

bool WaitForLichessQueries(uint32_t timeoutMs) { return WaitForThreads(QueryThreads(), timeoutMs); }

void ShutdownLichessQueries() { StopThreads(QueryThreads()); }

namespace {

bool WaitForThreads(TQueryThreads& registry, uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<platform::Thread> taken;
        {
            std::lock_guard<std::mutex> lock(registry.lock);
            taken.swap(registry.threads);
        }
        if (taken.empty()) return true;
        // Joined outside the lock: a callback may start the next query.
        std::vector<platform::Thread> left;
        for (platform::Thread& t : taken) {
            const auto now = std::chrono::steady_clock::now();
            const auto remaining = now < deadline
                                       ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()
                                       : 0;
            bool joined = false;
            try {
                joined = t.JoinFor(uint32_t(remaining));
            } catch (...) {
                joined = true;  // it ended; its failure was already reported as outcome 0
            }
            if (!joined) left.push_back(std::move(t));
        }
        if (!left.empty()) {
            std::lock_guard<std::mutex> lock(registry.lock);
            for (platform::Thread& t : left) registry.threads.push_back(std::move(t));
            return false;
        }
    }
}

void StopThreads(TQueryThreads& registry) {
    g_bStopping.store(true, std::memory_order_release);
    LichessClient().AbortRequests();
    // Aborted transfers end within about a second; the bound only guards a hang.
    WaitForThreads(registry, 60000);
    LichessClient().ResumeRequests();
    g_bStopping.store(false, std::memory_order_release);
}

}  // namespace
