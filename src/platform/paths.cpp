#include "platform/paths.h"

#include <mutex>
#include <string>

namespace platform {
namespace fs = std::filesystem;

namespace {
std::mutex g_startupMutex;
fs::path g_startupDirectory;

fs::path& StartupDirectoryLocked() {
    if (g_startupDirectory.empty()) {
        std::error_code error;
        g_startupDirectory = fs::current_path(error);
        if (error) g_startupDirectory = "/";
    }
    return g_startupDirectory;
}
}  // namespace

fs::path GetStartupDirectory() {
    std::lock_guard<std::mutex> lock(g_startupMutex);
    return StartupDirectoryLocked();
}

void SetStartupDirectory(const fs::path& dir) {
    std::lock_guard<std::mutex> lock(g_startupMutex);
    std::error_code error;
    fs::path absolute = fs::absolute(dir, error);
    g_startupDirectory = error ? dir : absolute.lexically_normal();
}

fs::path ResolveProgramPath(std::string_view windowsStylePath) {
    std::string text(windowsStylePath);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (!text.empty() && text.front() == '/') return fs::path(text).lexically_normal();
    // The drive letter's colon stays in the folder name "D:", under the start-up directory.
    return (GetStartupDirectory() / fs::path(text)).lexically_normal();
}

}  // namespace platform
