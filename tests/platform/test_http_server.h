#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for the tests of
// the HTTP client and the tablebase client: it answers each GET with what
// the test's handler returns, can hold a reply until the test releases it,
// or cut the connection in the middle of the body. One thread per
// connection; everything is joined when the server goes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform_test {

struct TTestReply {
    enum class Mode {
        Whole,   // status, headers and the whole body
        Hold,    // nothing until ReleaseHeld (or the server goes)
        Cut,     // announces the whole body, sends half, closes
    };
    int m_nStatus = 200;
    std::string m_sBody;
    std::string m_sHeaders;  // extra header lines, each ending in "\r\n"
    Mode m_mode = Mode::Whole;
};

class TestHttpServer {
public:
    // handler(target, userAgent): target is the request's path and query.
    using Handler = std::function<TTestReply(const std::string& target)>;

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t Port() const { return m_nPort; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/"; }

    // Targets of the requests read so far, in order; their User-Agent lines.
    std::vector<std::string> Requests() const;
    std::vector<std::string> UserAgents() const;
    size_t RequestCount() const;

    // Waits (at most timeoutMs of real time) until `count` replies are held.
    bool WaitForHeld(size_t count, int timeoutMs = 10000) const;
    // Lets every held reply go, and every later one at once.
    void ReleaseHeld();

private:
    void AcceptLoop();
    void Serve(int fd);

    Handler m_handler;
    int m_nListenFd = -1;
    uint16_t m_nPort = 0;
    std::atomic<bool> m_bStopping{false};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::thread> m_connections;
    std::vector<std::string> m_vRequests;
    std::vector<std::string> m_vUserAgents;
    size_t m_nHeld = 0;
    bool m_bReleased = false;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
uint16_t UnusedLocalPort();

}  // namespace platform_test
