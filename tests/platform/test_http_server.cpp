/*
 * Answers GET requests on a loopback socket from a caller-supplied handler, with one accept thread
 * that starts a further thread per connection. A connection thread reads the request head, records
 * target and agent, wakes waiters, then calls the handler and sends, holds or cuts the reply. The
 * request lists, the held count and the release flag share one mutex and one condition variable.
 * Teardown ends the accept thread before it joins the connection threads, so none can be added
 * meanwhile.
 */
#include "platform/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace platform_test {

namespace {

int ListenOnLoopback(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away
        sent += size_t(n);
    }
}

const char* ReasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

TestHttpServer::TestHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_nListenFd = ListenOnLoopback(m_nPort);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    m_bStopping = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a holding thread between its check of the flag and its sleep
        // cannot miss the wake-up.
        m_bReleased = true;
    }
    m_changed.notify_all();
    m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The threads are moved out and joined without the lock: Serve takes the same mutex, so
        // joining under it could deadlock.
        connections.swap(m_connections);
    }
    for (std::thread& t : connections) t.join();
    ::close(m_nListenFd);
}

void TestHttpServer::AcceptLoop() {
    while (!m_bStopping) {
        pollfd p{m_nListenFd, POLLIN, 0};
        // The 20 ms timeout bounds how long the destructor waits for this loop to see m_bStopping.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.emplace_back([this, fd] {
            Serve(fd);
            ::close(fd);
        });
    }
}

void TestHttpServer::Serve(int fd) {
    // The request head, bounded; a client that sends nothing is dropped.
    std::string head;
    char buffer[4096];
    // The head may arrive in pieces. The size is tested before each read, so the last one can
    // overshoot 16384 by less than 4096 bytes.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, size_t(n));
        // Anything but a plain request (a TLS hello, say) is dropped at once.
        if (head.size() >= 4 && head.compare(0, 4, "GET ") != 0) return;
    }
    const size_t firstSpace = head.find(' ');
    const size_t secondSpace = head.find(' ', firstSpace + 1);
    if (head.compare(0, 4, "GET ") != 0 || secondSpace == std::string::npos) return;
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, which gives the 4 characters "/a?b".
    const std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::string agent;
    if (const size_t at = head.find("\r\nUser-Agent: "); at != std::string::npos) {
        // 14 is the length of the searched text, its leading CR LF included. Without such a line
        // agent stays empty but is still recorded, so both lists keep matching indexes.
        const size_t from = at + 14;
        agent = head.substr(from, head.find("\r\n", from) - from);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vRequests.push_back(target);
        m_vUserAgents.push_back(agent);
    }
    m_changed.notify_all();

    // Called without the mutex, so the handler may use the server's own accessors; it can run on
    // several connection threads at once.
    const TTestReply reply = m_handler(target);
    if (reply.m_mode == TTestReply::Mode::Hold) {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_nHeld;
        m_changed.notify_all();
        // Held until the test releases it; the bound only guards a broken test.
        m_changed.wait_for(lock, std::chrono::seconds(120), [this] { return m_bReleased; });
        --m_nHeld;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.m_nStatus) + " " + ReasonOf(reply.m_nStatus) + "\r\n" +
                      "Content-Type: application/json\r\nContent-Length: " + std::to_string(reply.m_sBody.size()) +
                      "\r\nConnection: close\r\n" + reply.m_sHeaders + "\r\n";
    if (reply.m_mode == TTestReply::Mode::Cut) {
        // A 5-byte body sends 2 bytes after a Content-Length of 5, so the client can tell that the
        // reply is short.
        out += reply.m_sBody.substr(0, reply.m_sBody.size() / 2);
        SendAll(fd, out);
        ::shutdown(fd, SHUT_RDWR);
        return;
    }
    SendAll(fd, out + reply.m_sBody);
    ::shutdown(fd, SHUT_WR);
}

std::vector<std::string> TestHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vRequests;
}

std::vector<std::string> TestHttpServer::UserAgents() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vUserAgents;
}

size_t TestHttpServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vRequests.size();
}

bool TestHttpServer::WaitForHeld(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns false if the count is not reached in time; replies already held count at once.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_nHeld >= count; });
}

void TestHttpServer::ReleaseHeld() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
    }
    m_changed.notify_all();
}

uint16_t UnusedLocalPort() {
    uint16_t port = 0;
    ::close(ListenOnLoopback(port));
    return port;
}

}  // namespace platform_test
