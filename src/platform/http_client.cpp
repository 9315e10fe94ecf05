/*
 * Performs single GET requests through a table of libcurl functions found at run time. A request
 * copies the options under the mutex, then checks scheme, host, path and the abort flag before the
 * library is touched. It then runs its own transfer handle, whose callbacks gather the body into a
 * record on the caller's stack and watch the abort flag. The refusals and transfer errors found on
 * the way become text in the reply. The function table is built once and shared by all threads;
 * PrepareHttpClient builds it ahead of the first request.
 */
#include "platform/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <type_traits>

namespace platform {

namespace {

// libcurl is opened at the first request, not at process start: its library
// tree (TLS, Kerberos, LDAP, ...) costs every start of the console more than
// a short problem's whole search, and most runs never ask the network.
struct TCurlApi {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    // Being variadic, this converts nothing: each value must be passed in exactly the type libcurl
    // expects for the option, hence the 1L constants and the long and curl_off_t casts in Get.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    std::string error;  // why the library could not be used; empty when it can
};

// Opens the library and finds every function this program calls; the
// handle stays open unless `keepOpen` is false.
TCurlApi LoadCurlApi(const char* file, bool keepOpen) {
    TCurlApi a;
    // RTLD_NOW resolves everything here, so a broken dependency shows as a load error rather than
    // in the middle of a request; RTLD_LOCAL keeps the library's symbols from serving other
    // libraries loaded later.
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* why = dlerror();
        a.error = std::string("cannot load libcurl: ") + (why ? why : "unknown error");
        return a;
    }
    bool all = true;
    auto bind = [&](auto& fn, const char* name) {
        // `fn` is a reference to one of the table's pointers, so the cast takes its type from the
        // field being filled. One name not found turns `all` false for good.
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        all = all && fn != nullptr;
    };
    bind(a.global_init, "curl_global_init");
    bind(a.easy_init, "curl_easy_init");
    bind(a.easy_cleanup, "curl_easy_cleanup");
    bind(a.easy_setopt, "curl_easy_setopt");
    bind(a.easy_perform, "curl_easy_perform");
    bind(a.easy_getinfo, "curl_easy_getinfo");
    bind(a.easy_strerror, "curl_easy_strerror");
    if (!all) a.error = std::string("libcurl lacks a function this program uses (") + file + ")";
    // After this close the pointers in the table lead nowhere, so a caller that passes false for
    // keepOpen may use only `error`.
    if (!keepOpen || !all) dlclose(lib);
    return a;
}

const TCurlApi& Curl() {
    // The static is initialised once, and threads arriving meanwhile wait for it. A failed load is
    // kept too: later requests get the same error without another try.
    static const TCurlApi api = [] {
        // Kept open for the process: transfers may run on any thread.
        TCurlApi a = LoadCurlApi("libcurl.so.4", true);
        if (a.error.empty()) a.global_init(CURL_GLOBAL_DEFAULT);
        return a;
    }();
    return api;
}

// State of one transfer, shared by Get and the two callbacks through their user pointer. The body
// never grows past `cap`.
struct TTransfer {
    std::string body;
    size_t cap = 0;
    bool overflow = false;
    const std::atomic<bool>* aborted = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    // Subtracting from the cap cannot wrap, as the body is never longer than it, whereas adding
    // the sizes could. With a cap of 10 and 8 bytes held, 2 more fit and 3 end the transfer.
    if (bytes > t->cap - t->body.size()) {
        t->overflow = true;
        return 0;  // ends the transfer with a write error
    }
    t->body.append(data, bytes);
    return bytes;
}

// A result other than 0 makes libcurl end the transfer; this is how AbortRequests reaches one
// already running.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TTransfer*>(user)->aborted->load(std::memory_order_acquire) ? 1 : 0;
}

// "https" or "http" from the address, empty for any other scheme.
std::string SchemeOf(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (startsWith("https://")) return "https";
    if (startsWith("http://")) return "http";
    return {};
}

// The host of an address: behind the scheme and any "user@", before the
// port and the path; an IPv6 literal keeps its brackets.
std::string HostOf(const std::string& url) {
    const size_t start = url.find("://");
    if (start == std::string::npos) return {};
    std::string authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    // Cutting at ':' would break an IPv6 literal. Without a closing bracket, npos + 1 is 0 and the
    // result is empty, which is not a loopback host.
    if (!authority.empty() && authority.front() == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

// This computer: "localhost", [::1], or 127.x.y.z written in full.
bool IsLoopbackHost(std::string host) {
    for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]") return true;
    int parts = 0;
    size_t pos = 0;
    int first = -1;
    while (pos <= host.size()) {
        const size_t dot = std::min(host.find('.', pos), host.size());
        const std::string part = host.substr(pos, dot - pos);
        // At most three digits also keeps stoi within range.
        if (part.empty() || part.size() > 3) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        if (std::stoi(part) > 255) return false;
        if (parts++ == 0) first = std::stoi(part);
        pos = dot + 1;
    }
    // Short forms fail here: "127.1" has only two parts.
    return parts == 4 && first == 127;
}

bool IsSafeObjectName(const std::string& name) {
    // Bytes from 0x7F up are refused as well, so text beyond ASCII must arrive percent-encoded. An
    // empty name passes and asks for the base address itself.
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F || c == '#' || c == '\\') return false;
    return true;
}

struct TCurlDeleter {
    void operator()(CURL* handle) const { Curl().easy_cleanup(handle); }
};

}  // namespace

HTTPConnect::HTTPConnect(THttpOptions options) : m_options(std::move(options)) {}

void HTTPConnect::Configure(THttpOptions options) {
    std::lock_guard<std::mutex> lock(m_csConnection);
    m_options = std::move(options);
}

THttpOptions HTTPConnect::Options() const {
    std::lock_guard<std::mutex> lock(m_csConnection);
    return m_options;
}

THttpReply HTTPConnect::Get(const std::string& objectName) const {
    THttpReply reply;
    // Working on a copy keeps the mutex free during the transfer, and a Configure in the meantime
    // affects only later requests.
    const THttpOptions options = Options();
    const std::string scheme = SchemeOf(options.m_sBaseUrl);
    if (scheme.empty()) {
        reply.m_sError = "unsupported server address: " + options.m_sBaseUrl;
        return reply;
    }
    // Plain text could be read and answered by anyone on the way.
    if (scheme == "http" && !IsLoopbackHost(HostOf(options.m_sBaseUrl))) {
        reply.m_sError = "refused server address " + options.m_sBaseUrl +
                         ": only https:// is allowed, except to this computer";
        return reply;
    }
    if (!IsSafeObjectName(objectName)) {
        reply.m_sError = "refused request path";
        return reply;
    }
    // Refuses new requests; a stop that comes after this point is seen by OnProgress.
    if (m_bAborted.load(std::memory_order_acquire)) {
        reply.m_sError = "requests are stopped";
        return reply;
    }
    std::string url = options.m_sBaseUrl;
    if (url.back() != '/') url += '/';
    url += !objectName.empty() && objectName.front() == '/' ? objectName.substr(1) : objectName;

    const TCurlApi& api = Curl();
    if (!api.error.empty()) {
        reply.m_sError = api.error;
        return reply;
    }
    std::unique_ptr<CURL, TCurlDeleter> curl(api.easy_init());
    if (!curl) {
        reply.m_sError = "cannot start a transfer";
        return reply;
    }
    TTransfer transfer;
    transfer.cap = options.m_nMaxBodyBytes;
    transfer.aborted = &m_bAborted;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    api.easy_setopt(h, CURLOPT_URL, url.c_str());
    // Only the configured scheme, also for anything the server points at.
    api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    api.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
    api.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host being asked.
    api.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // signals would hit other threads
    api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(options.m_nConnectTimeoutMs));
    api.easy_setopt(h, CURLOPT_TIMEOUT_MS, long(options.m_nTimeoutMs));
    // Stops a reply whose announced length is too large before its body is read; OnBody enforces
    // the same limit when no length was announced.
    api.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.m_nMaxBodyBytes));
    api.easy_setopt(h, CURLOPT_USERAGENT, options.m_sUserAgent.c_str());
    api.easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    api.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // libcurl leaves the progress callback uncalled unless this is 0, and aborting would then not
    // work.
    api.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    CURLcode rc = CURLE_OK;
    try {
        rc = api.easy_perform(h);
    } catch (const std::bad_alloc&) {
        reply.m_sError = "out of memory";
        return reply;
    }
    // Read before the result is judged, so a reply that broke off after its headers still carries
    // its status.
    api.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.m_nStatus);
    if (rc != CURLE_OK) {
        // A body refused by OnBody comes back as a plain write error; the flag lets the message
        // name the size limit instead.
        if (transfer.overflow || rc == CURLE_FILESIZE_EXCEEDED)
            reply.m_sError = "reply larger than " + std::to_string(options.m_nMaxBodyBytes) + " bytes";
        else
            reply.m_sError = errorText[0] ? errorText : api.easy_strerror(rc);
        return reply;
    }
    // Redirects end here too, as they are not followed: a 301 gives "HTTP status 301" and its body
    // is dropped.
    if (reply.m_nStatus < 200 || reply.m_nStatus > 299) {
        reply.m_sError = "HTTP status " + std::to_string(reply.m_nStatus);
        return reply;
    }
    reply.m_bOk = true;
    reply.m_sBody = std::move(transfer.body);
    return reply;
}

// Later calls do nothing more, since the table is built only once.
void PrepareHttpClient() { (void)Curl(); }

std::string HTTPConnect::GetHTMLPage(const std::string& objectName) const {
    try {
        // A page that is really empty and a failed request both give an empty string; callers who
        // must tell them apart need Get.
        THttpReply reply = Get(objectName);
        return reply.m_bOk ? std::move(reply.m_sBody) : std::string();
    } catch (const std::exception&) {
        return "Exception occurred in GetHTMLPage()";
    }
}

// Loads a table of its own and leaves the shared one alone; the library's global set-up is not
// run.
std::string CheckHttpLibrary(const std::string& file) { return LoadCurlApi(file.c_str(), false).error; }

}  // namespace platform
