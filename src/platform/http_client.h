#pragma once
// HTTP GET for the program's few web requests (the online tablebase, the
// start-up message page), over libcurl, opened at the first request.
//
// Every request gets its own transfer, so any thread may ask at any time.
// Only the scheme of the configured address is allowed: an "https://"
// address is never answered over plain HTTP, and certificates and host
// names are checked. Plain "http://" is refused except to this computer
// (localhost, 127.x.y.z, [::1]), where nobody on the way can read or answer.
// Redirects are not followed, the body is capped, and a request ends at its
// timeout, so a server that never answers cannot hold the caller for long.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform {

struct THttpOptions {
    // Scheme, host, optional port and path prefix: "https://host/" or
    // "http://127.0.0.1:8080/". Request paths are appended after a '/'.
    std::string m_sBaseUrl;
    uint32_t m_nConnectTimeoutMs = 5000;
    uint32_t m_nTimeoutMs = 20000;  // the whole request
    size_t m_nMaxBodyBytes = size_t{1} << 20;
    std::string m_sUserAgent = "InetURL:/1.0";
};

struct THttpReply {
    bool m_bOk = false;    // the whole body arrived with a 2xx status
    long m_nStatus = 0;    // HTTP status, 0 when none was received
    std::string m_sBody;   // empty unless m_bOk
    std::string m_sError;  // why not m_bOk
};

// One configured server. It is named HTTPConnect after the handles such a
// class holds; here it only keeps the options, read afresh by every request.
class HTTPConnect {
public:
    explicit HTTPConnect(THttpOptions options = {});
    HTTPConnect(const HTTPConnect&) = delete;
    HTTPConnect& operator=(const HTTPConnect&) = delete;

    void Configure(THttpOptions options);
    THttpOptions Options() const;

    // GET of base address + objectName. objectName is a path with an
    // optional query, already escaped; characters that could change the
    // request (blanks, controls, '#', '\\') refuse it.
    THttpReply Get(const std::string& objectName) const;
    // The body of Get, empty when it failed; "Exception occurred in
    // GetHTMLPage()" when the body could not be kept.
    std::string GetHTMLPage(const std::string& objectName) const;

    // Ends the requests in flight (within about a second) and refuses new
    // ones until ResumeRequests: for shutdown, so that nothing waits on the
    // network.
    void AbortRequests() { m_bAborted.store(true, std::memory_order_release); }
    void ResumeRequests() { m_bAborted.store(false, std::memory_order_release); }

private:
    mutable std::mutex m_csConnection;  // guards m_options
    THttpOptions m_options;
    std::atomic<bool> m_bAborted{false};
};

// Loads the transfer library and runs its global set-up (and so that of its
// TLS library) on the calling thread. Neither set-up may run while another
// thread uses the libraries: call it on the thread that starts the request
// threads, before it starts them.
void PrepareHttpClient();

// Why the transfer library in `file` cannot be used (it cannot be opened, or
// it lacks a function this program calls): the text a request answers with
// when that is its library; empty when it can be used. The requests open
// "libcurl.so.4" at the first of them and never before.
std::string CheckHttpLibrary(const std::string& file);

}  // namespace platform
