#pragma once
// Asking the online tablebase: one query in flight in the whole process (the
// query slot), always on a background thread, so that neither the search nor
// the window ever waits on the network.
//
// Entry points (TChessboard::QueryLichess and
// TChessboard::StartLichessQuery) admit a position only when the setting
// LichessLevels is not negative or the problem's LICHESSLEVELS is at least 1,
// and when it has at most seven men. The query itself, QueryLichessCached,
// stores a pending entry, asks, stores the answer in the map and appends it
// to the problem's cache file, then frees the slot.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/predicates/chessboard.h"
#include "stores/tablebase/lichess_client.h"

// Outcomes of a query (QueryLichessCached, the callback).
enum : uint8_t {
    LICHESS_NOTHING_STORED = 0,   // refused, failed or rejected
    LICHESS_ANSWER_STORED = 1,    // a new answer is in the map
    LICHESS_ALREADY_KNOWN = 2,    // the position was in the map already
    LICHESS_SLOT_BUSY = 255,      // gave up waiting for the query slot
};

// Called on the query's thread with the key (FEN, '_' for blanks) and the
// outcome. It must not wait for the thread that started the query.
using TLichessCallback = std::function<void(const std::string& key, uint8_t outcome)>;

// g_nLichessQueriesInFlight: 0 when no query runs (LichessQueriesInFlight).
int32_t LichessQueriesInFlight();
// Takes the slot by compare-exchange; false when it is taken.
bool TryTakeLichessQuerySlot();
// Waits for the slot: yields, then polls every 50 ms until `waitMs` have
// passed on the program's clock (platform::GetTickCount64). False: still taken.
bool TakeLichessQuerySlot(uint32_t waitMs);
void ReleaseLichessQuerySlot();
// How long a query started from the window waits for the slot.
inline constexpr uint32_t kLichessSlotWaitMs = 1500;

// The query, for a caller that holds the slot (which it frees, whatever
// happens). Outcome 2 when the key is in the map, 1 when a new answer was
// stored (and appended to `cacheFile` unless this is a second instance),
// 0 otherwise (the pending entry then stays). Refuses with 0 when the
// setting LichessLevels is negative. The callback, when given, gets the
// outcome except for that refusal.
uint8_t QueryLichessCached(const CLiChess& client, std::string fen, const std::filesystem::path& cacheFile,
                           const TLichessCallback& callback);

// Why the last query that stored nothing failed ("" when none has), for a
// status line: the network's or the server's error, or the reply's fault.
std::string LichessLastQueryError();

// TChessboard::StartLichessQuery. Returns 0 when the position is refused,
// 255 when no thread could be started, else 1: a background thread waits up
// to kLichessSlotWaitMs for the slot and runs the query for the board's FEN
// (move number 64), then reports through the callback (255 when the slot
// stayed busy; nothing when the setting refuses the query).
uint8_t StartLichessQuery(const TChessboard& board, TLichessCallback callback);

// TChessboard::QueryLichess, for the search: returns at once. 0 when the
// position was refused, is already in the map, or its query was started in
// the background, its pending entry already in the map; 255 when the slot
// was busy or no thread could be started (nothing stored). The caller then
// looks the answer up with FindLichessCacheEntry.
uint8_t QueryLichess(const TChessboard& board);

// Waits until every query thread has ended, at most `timeoutMs` of real
// time; true when none is left.
bool WaitForLichessQueries(uint32_t timeoutMs);
// Ends the requests in flight and joins the query threads (at exit).
void ShutdownLichessQueries();

// Would the entry points admit the board? (settings, problem, men)
bool IsLichessQueryAllowed(const TChessboard& board);
// The men on the board, kings included (the service knows up to seven).
int CountLichessMen(const TChessboard& board);
