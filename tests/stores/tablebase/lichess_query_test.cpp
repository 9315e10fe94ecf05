// The client end to end, against a loopback server that replays recorded
// answers: the answer map, the cache file, failures, the timeout and the
// query slot.
#include "stores/tablebase/lichess_query.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/test_http_server.h"
#include "stores/tablebase/fixture_text.h"
#include "stores/tablebase/lichess_test_support.h"

namespace tablebase_test {
namespace {

namespace fs = std::filesystem;
using platform_test::TestHttpServer;
using platform_test::TTestReply;

// Runs the tablebase client against a local HTTP server and judges each query by its callback
// outcome, the cached entry and the requests the server saw. A test registers replies under the
// request target of a position, starts a query, and waits for its callback or for the queries to
// end before reading the map. The client, its answer map and its settings outlive a single test,
// so set-up points them at a new server and folder, and tear-down waits until no query is running.
// The last test checks the building of the request path alone, with no server.
TTestReply Reply(std::string body, int status = 200, TTestReply::Mode mode = TTestReply::Mode::Whole) {
    TTestReply r;
    r.m_nStatus = status;
    r.m_sBody = std::move(body);
    r.m_mode = mode;
    return r;
}

// The callbacks heard, with the program's clock when each came.
class CallbackLog {
public:
    // The function holds a plain pointer to this log, so the log must outlive the query it is
    // given to. A second call for the same key replaces the first outcome and tick.
    TLichessCallback Callback() {
        return [this](const std::string& key, uint8_t outcome) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heard[key] = {outcome, platform::GetTickCount64()};
            m_changed.notify_all();
        };
    }
    // The outcome for `key`, waiting at most 30 s of real time; -1 if none.
    int WaitFor(const std::string& key) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(120), [&] { return m_heard.count(key) != 0; });
        // Counts before indexing, because operator[] would insert the missing key and make Heard
        // report a callback that never came.
        return m_heard.count(key) ? m_heard[key].first : -1;
    }
    // Does not wait, so it suits a polling loop or a check that no callback came.
    bool Heard(const std::string& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heard.count(key) != 0;
    }
    // Call it after the key was heard: for an unknown key operator[] inserts a zero entry and the
    // tick returned is 0.
    uint64_t TickOf(const std::string& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heard[key].second;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::pair<int, uint64_t>> m_heard;
};

class LichessQuery : public LichessFixture {
protected:
    // The base class first empties the map and resets the settings. The client then gets this
    // test's own server and a 10000 ms limit, replacing what an earlier test configured.
    void SetUp() override {
        LichessFixture::SetUp();
        Configure(m_server.BaseUrl(), 10000);
    }
    void TearDown() override {
        // A test that stopped early may leave a reply held. Releasing it first lets that query end
        // without running into its timeout.
        m_server.ReleaseHeld();
        // Running queries can still call into m_log and touch the map, so they must end before the
        // base class clears the map and the fixture's members are destroyed.
        EXPECT_TRUE(WaitForLichessQueries(30000));
        EXPECT_EQ(LichessQueriesInFlight(), 0);
        LichessFixture::TearDown();
    }

    static void Configure(const std::string& url, uint32_t timeoutMs) {
        // Works on a copy of the current options, so settings other than the address and the two
        // timeouts keep their values.
        platform::THttpOptions o = LichessClient().Options();
        o.m_sBaseUrl = url;
        o.m_nConnectTimeoutMs = o.m_nTimeoutMs = timeoutMs;
        LichessClient().Configure(o);
    }
    // The reply for the position of `fen`, asked as the client asks it.
    void Serve(const char* fen, TTestReply reply) {
        // The server's handler reads the same map while answering, hence the lock. Serving a
        // position again replaces its earlier reply.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[TargetOf(fen)] = std::move(reply);
    }
    // The key carries move number 64 whatever the FEN says: kWinFen ends in "0 1" but its target
    // ends in "_0_64". This matches the client's request for positions without an en-passant
    // square; with one, the request has the file in lower case and the key does not.
    static std::string TargetOf(const char* fen) { return "/standard?fen=" + KeyOf(BoardOf(fen)); }
    size_t RequestsFor(const char* fen) {
        size_t n = 0;
        for (const std::string& target : m_server.Requests()) n += target == TargetOf(fen);
        return n;
    }

    // Declared before the server, as is the reply map, so both are still alive while the server,
    // whose handler uses them, is being destroyed.
    std::mutex m_mutex;
    std::map<std::string, TTestReply> m_replies;
    TestHttpServer m_server{[this](const std::string& target) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_replies.find(target);
        // An unregistered position gets a 404, so an unexpected request shows up as a failed
        // query. The reply is copied out, so it can be served more than once.
        return it != m_replies.end() ? it->second : Reply("not found", 404);
    }};
    CallbackLog m_log;
};

TEST_F(LichessQuery, RecordedAnswersReachTheMapAndTheCacheFile) {
    struct Case {
        const char* fen;
        const char* fixture;
        int8_t result;
        // Signed: the loss row expects -4, and the draw row expects LICHESS_NO_DTM because it has
        // no distance.
        int16_t dtm;
        uint8_t dtz;
        int16_t moves;
    } cases[] = {
        {kWinFen, "win_mate_in_one.json", LICHESS_WIN, 1, 1, 4},
        {kDrawFen, "draw_bishop.json", LICHESS_DRAW, LICHESS_NO_DTM, 0, 2},
        {kLossFen, "loss_black_to_move.json", LICHESS_LOSS, -4, 2, 2},
        {kCursedFen, "cursed_win_promotion.json", LICHESS_WIN, 75, 101, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Serve(c.fen, Reply(Fixture(c.fixture)));
        const TChessboard board = BoardOf(c.fen);
        const std::string key = KeyOf(board);
        ASSERT_EQ(StartLichessQuery(board, m_log.Callback()), 1);
        ASSERT_EQ(m_log.WaitFor(key), LICHESS_ANSWER_STORED);

        const std::optional<TLichessAnswer> answer = FindLichessCacheEntry(board);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->m_chResult, c.result);
        EXPECT_EQ(answer->m_shDtm, c.dtm);
        EXPECT_EQ(answer->m_byDtz, c.dtz);
        EXPECT_EQ(answer->m_shMoveCount, c.moves);

        // The answer is in the position's cache file, and reads back equal.
        ClearLichessCache();
        // With the map emptied, the entry can only come from the file. Nothing waits between the
        // callback and this load, so the client must have written the file before it reports the
        // answer as stored.
        ASSERT_TRUE(LoadLichessCacheFile(nullptr, board, true));
        EXPECT_EQ(FindLichessCacheEntry(board), answer);
    }
    // Each position was asked once, with the FEN the service reads.
    EXPECT_EQ(m_server.RequestCount(), 4u);
    EXPECT_EQ(m_server.Requests()[0], "/standard?fen=4k3/8/4K3/8/8/8/8/7Q_w_-_-_0_64");
    EXPECT_TRUE(m_messages.Take().empty());
}

TEST_F(LichessQuery, KnownPositionIsNotAskedAgain) {
    Serve(kWinFen, Reply(Fixture("win_mate_in_one.json")));
    const TChessboard board = BoardOf(kWinFen);
    ASSERT_EQ(StartLichessQuery(board, m_log.Callback()), 1);
    ASSERT_EQ(m_log.WaitFor(KeyOf(board)), LICHESS_ANSWER_STORED);
    // Lets the first query give up the slot, so the second one is judged on the known position and
    // not on a busy slot.
    ASSERT_TRUE(WaitForLichessQueries(30000));

    // A new log is needed: m_log already holds this key and would return the first query's outcome
    // at once.
    CallbackLog again;
    ASSERT_EQ(StartLichessQuery(board, again.Callback()), 1);
    EXPECT_EQ(again.WaitFor(KeyOf(board)), LICHESS_ALREADY_KNOWN);
    // QueryLichess returns 0 both when it starts a query and when the position is known, so the
    // request count below is what proves that nothing was sent.
    EXPECT_EQ(QueryLichess(board), 0);
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(LichessQuery, FailedQueriesStoreNothingAndAreNotRepeated) {
    struct Case {
        const char* name;
        TTestReply reply;
        const char* error;  // the end of LichessLastQueryError
    } cases[] = {
        {"error page", Reply(Fixture("error_page.html"), 500), "HTTP status 500"},
        {"error page with status 200", Reply(Fixture("error_page.html")), "not a complete tablebase answer"},
        {"malformed JSON", Reply(Fixture("malformed.json")), "not a complete tablebase answer"},
        {"cut connection", Reply(Fixture("win_mate_in_one.json"), 200, TTestReply::Mode::Cut), ""},
        {"answer without a result or distance", Reply(R"({"category":"unknown","dtm":null,"moves":[]})"),
         "no usable tablebase answer"},
        {"no such page", Reply("", 404), "HTTP status 404"},
    };
    const TChessboard board = BoardOf(kWinFen);
    const std::string key = KeyOf(board);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pending entry left by the previous case would otherwise make this position count as
        // already asked, and no request would go out.
        ClearLichessCache();
        Serve(kWinFen, c.reply);
        const size_t asked = m_server.RequestCount();
        CallbackLog log;
        ASSERT_EQ(StartLichessQuery(board, log.Callback()), 1);
        EXPECT_EQ(log.WaitFor(key), LICHESS_NOTHING_STORED);
        EXPECT_EQ(m_server.RequestCount(), asked + 1);
        const std::string error = LichessLastQueryError();
        // Finding the text at position 0 means the message starts with the position's key,
        // followed by a colon and a space.
        EXPECT_EQ(error.rfind(key + ": ", 0), 0u) << error;
        EXPECT_TRUE(error.ends_with(c.error)) << error;

        // The pending entry stays: the position counts as asked.
        const std::optional<TLichessAnswer> pending = FindLichessCacheEntry(board);
        ASSERT_TRUE(pending);
        EXPECT_EQ(*pending, LichessPendingAnswer());
        // Ends the query before the local log goes out of scope, and frees the slot so that the 0
        // below does not depend on timing.
        ASSERT_TRUE(WaitForLichessQueries(30000));
        EXPECT_EQ(QueryLichess(board), 0);
        ASSERT_TRUE(WaitForLichessQueries(30000));
        EXPECT_EQ(m_server.RequestCount(), asked + 1);
    }
    EXPECT_FALSE(fs::exists(LichessCacheFilePath(board)));
}

TEST_F(LichessQuery, NoServerMeansAFailedQueryAndTheProgramGoesOn) {
    Configure("http://127.0.0.1:" + std::to_string(platform_test::UnusedLocalPort()) + "/", 10000);
    const TChessboard board = BoardOf(kWinFen);
    ASSERT_EQ(StartLichessQuery(board, m_log.Callback()), 1);
    EXPECT_EQ(m_log.WaitFor(KeyOf(board)), LICHESS_NOTHING_STORED);
    // A move count of -1 marks the pending entry, which a failed query leaves in the map.
    EXPECT_EQ(FindLichessCacheEntry(board)->m_shMoveCount, -1);
}

TEST_F(LichessQuery, SlowReplyEndsAtTheTimeout) {
    Configure(m_server.BaseUrl(), 200);
    Serve(kWinFen, Reply(Fixture("win_mate_in_one.json"), 200, TTestReply::Mode::Hold));
    const TChessboard board = BoardOf(kWinFen);
    ASSERT_EQ(StartLichessQuery(board, m_log.Callback()), 1);
    // The server holds the reply until released, so only the timeout ends the query.
    EXPECT_EQ(m_log.WaitFor(KeyOf(board)), LICHESS_NOTHING_STORED);
    // Proves that the request reached the server, so the failure came from waiting for the reply
    // and not from connecting.
    EXPECT_TRUE(m_server.WaitForHeld(1));
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(LichessQueriesInFlight(), 0);
    EXPECT_EQ(FindLichessCacheEntry(board)->m_shMoveCount, -1);
}

TEST_F(LichessQuery, OneQueryAtATimeAndNoCallerWaitsOnTheNetwork) {
    // No line here advances this clock, so the wait for the slot cannot run out however slowly the
    // test runs.
    platform::ManualClock clock(1000000);
    Serve(kWinFen, Reply(Fixture("win_mate_in_one.json"), 200, TTestReply::Mode::Hold));
    Serve(kDrawFen, Reply(Fixture("draw_bishop.json")));
    Serve(kLossFen, Reply(Fixture("loss_black_to_move.json")));
    const TChessboard first = BoardOf(kWinFen), second = BoardOf(kDrawFen), third = BoardOf(kLossFen);

    // The search's entry starts the query and returns at once.
    ASSERT_EQ(QueryLichess(first), 0);
    // The request is now at the server, so the slot is certainly taken when the checks below run.
    ASSERT_TRUE(m_server.WaitForHeld(1));
    EXPECT_EQ(LichessQueriesInFlight(), 1);
    EXPECT_EQ(FindLichessCacheEntry(first), LichessPendingAnswer());
    // With the slot taken the search gives up at once; the window's query waits.
    EXPECT_EQ(QueryLichess(third), LICHESS_SLOT_BUSY);
    ASSERT_EQ(StartLichessQuery(second, m_log.Callback()), 1);
    ASSERT_EQ(StartLichessQuery(third, m_log.Callback()), 1);
    // It waits on the program's clock: nothing happens until the slot frees.
    m_server.ReleaseHeld();
    EXPECT_EQ(m_log.WaitFor(KeyOf(second)), LICHESS_ANSWER_STORED);
    EXPECT_EQ(m_log.WaitFor(KeyOf(third)), LICHESS_ANSWER_STORED);
    // The first query was started without a callback, so waiting for the queries to end is how the
    // test knows its answer has arrived.
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(FindLichessCacheEntry(first)->m_shMoveCount, 4);
    // One request for each of the three positions; the refused search attempt added none.
    EXPECT_EQ(m_server.RequestCount(), 3u);
}

TEST_F(LichessQuery, TheSearchsLookUpMeetsThePendingEntryWhicheverThreadRunsFirst) {
    Serve(kWinFen, Reply(Fixture("win_mate_in_one.json")));
    const TChessboard board = BoardOf(kWinFen);
    {
        // While this thread holds the answers' (recursive) lock the query's
        // thread cannot touch the map: only the caller can have stored the
        // entry that its look-up meets.
        std::lock_guard<platform::CriticalSection> lock(LichessAnswerLock());
        ASSERT_EQ(QueryLichess(board), 0);
        EXPECT_EQ(FindLichessCacheEntry(board), LichessPendingAnswer());
    }
    // Must stay outside the locked block: the query's thread needs that lock to store its answer
    // and could not finish while this thread held it.
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(FindLichessCacheEntry(board)->m_shMoveCount, 4);
    EXPECT_EQ(m_server.RequestCount(), 1u);
}

TEST_F(LichessQuery, WaitForTheSlotEndsAfterOneAndAHalfSeconds) {
    platform::ManualClock clock(1000000);
    Serve(kWinFen, Reply(Fixture("win_mate_in_one.json"), 200, TTestReply::Mode::Hold));
    Serve(kDrawFen, Reply(Fixture("draw_bishop.json")));
    const TChessboard first = BoardOf(kWinFen), second = BoardOf(kDrawFen);
    ASSERT_EQ(StartLichessQuery(first, m_log.Callback()), 1);
    ASSERT_TRUE(m_server.WaitForHeld(1));

    const uint64_t started = clock.Now();
    ASSERT_EQ(StartLichessQuery(second, m_log.Callback()), 1);
    // Real time bounds the loop, so a client that never gives up fails the test instead of hanging
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!m_log.Heard(KeyOf(second)) && std::chrono::steady_clock::now() < deadline) {
        // Moves the program's clock by 20 ms, then sleeps 2 ms of real time so the waiting thread
        // can notice. A wait of 1500 ms thus takes at least 75 steps.
        clock.Advance(20);
        platform::SleepMs(2);
    }
    EXPECT_EQ(m_log.WaitFor(KeyOf(second)), LICHESS_SLOT_BUSY);
    // At least, not exactly: the clock moves in steps and may move on before the waiting thread
    // looks at it.
    EXPECT_GE(m_log.TickOf(KeyOf(second)), started + kLichessSlotWaitMs);
    EXPECT_FALSE(FindLichessCacheEntry(second));  // dropped, not queued

    m_server.ReleaseHeld();
    EXPECT_EQ(m_log.WaitFor(KeyOf(first)), LICHESS_ANSWER_STORED);
    EXPECT_EQ(RequestsFor(kDrawFen), 0u);
}

TEST_F(LichessQuery, AdmissionBySettingsAndMen) {
    // Six pawns and two kings make eight men, one too many. The board further down has five pawns
    // and two kings, and its seven men are accepted.
    const TChessboard eightMen = BoardOf("4k3/pppppp2/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(StartLichessQuery(eightMen, m_log.Callback()), 0);
    EXPECT_EQ(QueryLichess(eightMen), 0);
    EXPECT_EQ(LichessQueriesInFlight(), 0);
    EXPECT_TRUE(IsLichessQueryAllowed(BoardOf("4k3/ppppp3/8/8/8/8/8/4K3 w - - 0 1"))) << "seven men are asked";

    // Switched off: refused, unless the problem asks for the tablebase. Then
    // the slot is taken, the query refuses on the setting and frees it.
    TChessProblem problem;
    TChessboard board = BoardOf(kWinFen);
    board.m_pProblem = &problem;
    // Switches the tablebase off for the whole program; the fixture's set-up puts 1 back for the
    // next test.
    GetLichessSettings().m_shLichessLevels = -1;
    EXPECT_EQ(StartLichessQuery(board, m_log.Callback()), 0);
    problem.m_shLichessLevels = 1;
    EXPECT_EQ(StartLichessQuery(board, m_log.Callback()), 1);
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(QueryLichess(board), 0);
    // The board points at the local problem record, so the queries must have ended before that
    // record goes out of scope.
    ASSERT_TRUE(WaitForLichessQueries(30000));
    EXPECT_EQ(LichessQueriesInFlight(), 0);
    // A return of 1 from StartLichessQuery does not promise a callback: this query was started,
    // refused on the setting and ended without one.
    EXPECT_FALSE(m_log.Heard(KeyOf(board)));
    EXPECT_FALSE(FindLichessCacheEntry(board));
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(LichessQuery, SecondInstanceKeepsAnswersInMemoryOnly) {
    const platform::SingleInstanceLock first("QuorvelTablebaseTest", m_folder->path());
    // Must be created after the first lock: with the same name and folder already held, this one
    // stands for the second running program.
    const platform::SingleInstanceLock second("QuorvelTablebaseTest", m_folder->path());
    SetLichessInstanceFromLock(second);
    ASSERT_TRUE(GetLichessSettings().m_bSecondInstance);
    Serve(kWinFen, Reply(Fixture("win_mate_in_one.json")));
    const TChessboard board = BoardOf(kWinFen);
    ASSERT_EQ(StartLichessQuery(board, m_log.Callback()), 1);
    ASSERT_EQ(m_log.WaitFor(KeyOf(board)), LICHESS_ANSWER_STORED);
    EXPECT_EQ(FindLichessCacheEntry(board)->m_shMoveCount, 4);
    EXPECT_FALSE(fs::exists(LichessCacheFilePath(board)));
    SetLichessInstanceFromLock(first);
    EXPECT_FALSE(GetLichessSettings().m_bSecondInstance);
}

TEST(LichessRequest, PathOfAFen) {
    const std::pair<const char*, const char*> cases[] = {
        {"4k3/8/4K3/8/8/8/8/7Q w - - 0 64", "standard?fen=4k3/8/4K3/8/8/8/8/7Q_w_-_-_0_64"},
        // The writer gives the en-passant file in upper case; the service reads lower case.
        {"4k3/8/8/3pP3/8/8/8/4K3_w_-_D6_0_64", "standard?fen=4k3/8/8/3pP3/8/8/8/4K3_w_-_d6_0_64"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 64", "standard?fen=r3k2r/8/8/8/8/8/8/R3K2R_w_KQkq_-_0_64"},
        {"8/8 w&x=1", "standard?fen=8/8_w%26x%3D1"},
    };
    // The path has no leading slash. Spaces become underscores, "&" and "=" become %26 and %3D,
    // and slashes stay. Only the en-passant file is lowered, D6 to d6, while castling letters such
    // as KQkq keep their case.
    for (const auto& [fen, path] : cases) EXPECT_EQ(LichessRequestPath(fen), path) << fen;
}

}  // namespace
}  // namespace tablebase_test
