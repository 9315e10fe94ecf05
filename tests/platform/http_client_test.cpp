/*
 * Drives HTTPConnect against a TestHttpServer on this computer, whose handler builds a reply for
 * each request target. The tests compare the client's reply with what the server recorded, so a
 * refusal can be told from a request that was sent and failed. Limits and the base address travel
 * in THttpOptions, given at construction or later through Configure. The last test needs no server
 * and checks only how loading the transfer library is reported.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/test_http_server.h"

namespace platform {
namespace {

using platform_test::TestHttpServer;
using platform_test::TTestReply;

// One limit covers both connecting and the whole request, so a test that passes a short timeout
// bounds both phases.
THttpOptions LocalOptions(const TestHttpServer& server, uint32_t timeoutMs = 10000) {
    THttpOptions o;
    o.m_sBaseUrl = server.BaseUrl();
    o.m_nConnectTimeoutMs = timeoutMs;
    o.m_nTimeoutMs = timeoutMs;
    return o;
}

TEST(HttpClient, RepliesByStatusBodyAndConnection) {
    // The target arrives with its leading '/' and its query, so the comparisons must spell out
    // both.
    TestHttpServer server([](const std::string& target) {
        TTestReply r;
        if (target == "/ok?x=1") r.m_sBody = "{\"a\":1}";
        else if (target == "/missing") r.m_nStatus = 404, r.m_sBody = "<html>no</html>";
        else if (target == "/big") r.m_sBody = std::string(5000, 'x');
        else if (target == "/cut") r.m_sBody = std::string(2000, 'y'), r.m_mode = TTestReply::Mode::Cut;
        else if (target == "/moved") r.m_nStatus = 302, r.m_sHeaders = "Location: /ok?x=1\r\n";
        return r;
    });
    THttpOptions options = LocalOptions(server);
    // The 5000 bytes of "/big" exceed this cap while the 2000 of "/cut" stay under it, so "cut"
    // can fail only through the broken connection, not through its size.
    options.m_nMaxBodyBytes = 4096;
    HTTPConnect client(options);

    struct Case {
        const char* path;
        bool ok;
        long status;
        const char* body;
    } cases[] = {
        {"ok?x=1", true, 200, "{\"a\":1}"},
        {"/ok?x=1", true, 200, "{\"a\":1}"},  // a leading '/' is not doubled
        {"missing", false, 404, ""},           // error pages never pass as answers
        {"big", false, 200, ""},               // over the body cap
        {"cut", false, 200, ""},               // connection closed inside the body
        {"moved", false, 302, ""},             // redirects are not followed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const THttpReply reply = client.Get(c.path);
        EXPECT_EQ(reply.m_bOk, c.ok) << reply.m_sError;
        EXPECT_EQ(reply.m_nStatus, c.status);
        EXPECT_EQ(reply.m_sBody, c.body);
        // Success and an error text exclude each other: a failed reply has to carry a reason, a
        // good one must not.
        EXPECT_EQ(reply.m_bOk, reply.m_sError.empty());
        // This sends a second request for the same path. GetHTMLPage returns the body alone, so a
        // failure shows up as an empty string.
        EXPECT_EQ(client.GetHTMLPage(c.path), c.body);
    }
    // The redirect's target was never asked; every request carried the agent.
    int okRequests = 0;
    for (const std::string& t : server.Requests()) okRequests += t == "/ok?x=1";
    // Two rows reach this target and each asks twice, by Get and by GetHTMLPage: 2 * 2 = 4.
    // Following the redirect would add two more and give 6.
    EXPECT_EQ(okRequests, 4);
    for (const std::string& agent : server.UserAgents()) EXPECT_EQ(agent, "InetURL:/1.0");
}

TEST(HttpClient, RefusesAddressesAndPathsThatCouldChangeTheRequest) {
    TestHttpServer server([](const std::string&) { return TTestReply{}; });
    HTTPConnect client(LocalOptions(server));
    // Each path holds something that must not go into a request as it stands: a space, a line
    // break that would begin a new header, a fragment mark, a backslash, or bytes outside ASCII.
    for (const char* path : {"a b", "a\r\nX: y", "a#b", "a\\b", "caf\xc3\xa9"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(client.Get(path).m_bOk);
    }
    for (const char* base : {"", "ftp://127.0.0.1/", "file:///etc/", "127.0.0.1"}) {
        SCOPED_TRACE(base);
        THttpOptions o = LocalOptions(server);
        o.m_sBaseUrl = base;
        // The same client takes the new base address. The path "x" is acceptable, so a failure
        // comes from the base.
        client.Configure(o);
        EXPECT_FALSE(client.Get("x").m_bOk);
    }
    // Counting at the server shows that the refusals happened before sending, not as failed
    // replies.
    EXPECT_EQ(server.RequestCount(), 0u);
}

// Plain HTTP carries no proof of who answers: it is allowed to this computer
// only (the loopback addresses and "localhost"); any other host is refused
// before anything is sent, whatever the address tries to hide it behind.
TEST(HttpClient, PlainHttpOnlyToThisComputer) {
    TestHttpServer server([](const std::string&) {
        TTestReply r;
        r.m_sBody = "here";
        return r;
    });
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string base;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + port + "/", true},
        {"HTTP://127.0.0.1:" + port + "/tb/", true},
        {"http://localhost:" + port + "/", true},
        {"http://LocalHost:" + port, true},
        {"http://user@127.0.0.1:" + port + "/", true},
        {"http://tablebase.example/", false},
        {"http://127.0.0.1@tablebase.example/", false},
        {"http://127.0.0.1.tablebase.example:" + port + "/", false},
        {"http://localhost.tablebase.example:" + port + "/", false},
        {"http://127.0.0.256:" + port + "/", false},
        {"http://127.1:" + port + "/", false},
        {"http://[::2]:" + port + "/", false},
        {"http://192.168.1.1:" + port + "/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        THttpOptions o = LocalOptions(server, 2000);
        o.m_sBaseUrl = c.base;
        HTTPConnect client(o);
        // The server is shared by all rows, so each row checks the growth of the count: one for an
        // allowed address, none for a refused one.
        const size_t before = server.RequestCount();
        const THttpReply reply = client.Get("x");
        EXPECT_EQ(reply.m_bOk, c.allowed) << reply.m_sError;
        EXPECT_EQ(server.RequestCount(), before + (c.allowed ? 1 : 0));
        if (!c.allowed) {
            EXPECT_NE(reply.m_sError.find("https://"), std::string::npos) << reply.m_sError;
        }
    }
}

// The server on this port speaks plain HTTP, so no TLS connection can be set up. A good reply here
// would mean that the client had fallen back to plain text.
TEST(HttpClient, HttpsAddressIsNeverAnsweredInPlainText) {
    TestHttpServer server([](const std::string&) { return TTestReply{}; });
    THttpOptions o = LocalOptions(server, 3000);
    o.m_sBaseUrl = "https://127.0.0.1:" + std::to_string(server.Port()) + "/";
    HTTPConnect client(o);
    const THttpReply reply = client.Get("standard?fen=x");
    EXPECT_FALSE(reply.m_bOk);
    EXPECT_TRUE(reply.m_sBody.empty());
}

TEST(HttpClient, SlowServerEndsAtTheTimeoutAndAbortEndsAWait) {
    TestHttpServer server([](const std::string&) {
        TTestReply r;
        r.m_sBody = "late";
        r.m_mode = TTestReply::Mode::Hold;
        return r;
    });
    HTTPConnect client(LocalOptions(server, 200));
    // The server holds the reply until released, so the timeout must end it.
    const THttpReply timedOut = client.Get("slow");
    EXPECT_FALSE(timedOut.m_bOk);
    // The status stays 0 when no response arrived before the timeout.
    EXPECT_EQ(timedOut.m_nStatus, 0);

    client.Configure(LocalOptions(server, 60000));
    // Get blocks until the request ends, so it runs on another thread while this one aborts it.
    auto pending = std::async(std::launch::async, [&] { return client.Get("slow"); });
    // The timed-out request was the first one held and the pending one is the second. Waiting for
    // both makes sure that the abort meets a request already under way.
    ASSERT_TRUE(server.WaitForHeld(2));
    client.AbortRequests();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_FALSE(pending.get().m_bOk);
    EXPECT_FALSE(client.Get("slow").m_bOk);  // refused while stopped
    // The handler still asks for Hold, so the final Get can succeed only because the release also
    // covers later requests.
    server.ReleaseHeld();
    // An abort outlasts the request it ended: the client keeps refusing until this call.
    client.ResumeRequests();
    EXPECT_TRUE(client.Get("slow").m_bOk);
}

// With no listener on the port the connection itself fails, which Get reports as not ok and
// GetHTMLPage as an empty string.
TEST(HttpClient, NothingListening) {
    THttpOptions o;
    o.m_sBaseUrl = "http://127.0.0.1:" + std::to_string(platform_test::UnusedLocalPort()) + "/";
    HTTPConnect client(o);
    EXPECT_FALSE(client.Get("x").m_bOk);
    EXPECT_EQ(client.GetHTMLPage("x"), "");
}

// The library is opened at the first request: one that is missing or is not
// the transfer library gives a reason a user can act on.
TEST(HttpClient, AMissingOrWrongTransferLibraryIsSaidPlainly) {
    // The rows separate two failures: the first file cannot be loaded at all, while the maths
    // library loads but lacks the needed functions. Both reasons must name the file. The last row
    // needs libcurl installed on the machine running the test.
    struct Case {
        const char* file;
        std::vector<std::string> says;  // parts of the reason; none: usable
    } cases[] = {
        {"libquorvel-no-such-curl.so.4", {"cannot load libcurl: ", "libquorvel-no-such-curl.so.4"}},
        {"libm.so.6", {"libcurl lacks a function this program uses", "libm.so.6"}},
        {"libcurl.so.4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string reason = CheckHttpLibrary(c.file);
        // An empty list demands an empty reason; the loop below would otherwise check nothing for
        // that row.
        if (c.says.empty()) {
            EXPECT_EQ(reason, "");
        }
        for (const std::string& part : c.says) EXPECT_NE(reason.find(part), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace platform
