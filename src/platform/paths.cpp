/*
 * Decides which folders the program uses and maps Windows-style names into them.
 * ChooseProgramDirectories only picks the folders; UseProgramDirectories creates and stores them,
 * and the getters and resolvers read what is stored. One mutex guards the three stored paths, and
 * an empty config or cache path falls back to the start-up directory.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/process.h"

namespace platform {
namespace fs = std::filesystem;

namespace {
std::mutex g_startupMutex;
fs::path g_startupDirectory;
// Empty: the start-up directory.
fs::path g_configDirectory, g_cacheDirectory;

// The caller must hold g_startupMutex. The getters share this helper because locking that mutex
// twice in one thread is not allowed. The first call fixes the folder, so a later change of
// working directory has no effect.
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
    // Clearing both makes config and cache follow the new start-up directory, so this call undoes
    // an earlier UseProgramDirectories.
    g_configDirectory.clear();
    g_cacheDirectory.clear();
}

std::string ReadEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

TProgramDirectories ChooseProgramDirectories(const fs::path& workingDirectory, TEnvironmentReader readEnvironment) {
    std::error_code error;
    if (fs::is_regular_file(workingDirectory / "options.ini", error))
        return {workingDirectory, workingDirectory, workingDirectory};
    const std::string home = readEnvironment("HOME");
    // The base directory specification ignores relative values.
    const auto base = [&](const char* variable, const char* fallback) -> fs::path {
        // An unset variable reads as an empty path, which is not absolute, so it takes the
        // fallback too. With HOME=/h and no XDG_CONFIG_HOME the result is /h/.config/quorvel.
        const fs::path set(readEnvironment(variable));
        if (set.is_absolute()) return set / "quorvel";
        if (!home.empty() && fs::path(home).is_absolute()) return fs::path(home) / fallback / "quorvel";
        return workingDirectory;
    };
    return {base("XDG_CONFIG_HOME", ".config"), base("XDG_DATA_HOME", ".local/share"),
            base("XDG_CACHE_HOME", ".cache")};
}

void UseProgramDirectories(const TProgramDirectories& dirs) {
    for (const fs::path* dir : {&dirs.m_Config, &dirs.m_Data, &dirs.m_Cache}) {
        std::error_code error;
        fs::create_directories(*dir, error);  // a failure shows where a file is written
    }
    // Taken after the folders are made, so other threads do not wait on the disk.
    std::lock_guard<std::mutex> lock(g_startupMutex);
    std::error_code error;
    const fs::path data = fs::absolute(dirs.m_Data, error);
    g_startupDirectory = error ? dirs.m_Data : data.lexically_normal();
    g_configDirectory = dirs.m_Config;
    g_cacheDirectory = dirs.m_Cache;
}

fs::path GetConfigDirectory() {
    std::lock_guard<std::mutex> lock(g_startupMutex);
    return g_configDirectory.empty() ? StartupDirectoryLocked() : g_configDirectory;
}

fs::path GetCacheDirectory() {
    std::lock_guard<std::mutex> lock(g_startupMutex);
    return g_cacheDirectory.empty() ? StartupDirectoryLocked() : g_cacheDirectory;
}

namespace {
fs::path ResolveUnder(const fs::path& base, std::string_view windowsStylePath) {
    std::string text(windowsStylePath);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    // Tested after the slashes are turned, so "\data" also counts as absolute. Normalising works
    // on the text alone: ".\Data\x" under /base gives /base/Data/x.
    if (!text.empty() && text.front() == '/') return fs::path(text).lexically_normal();
    // The drive letter's colon stays in the folder name "D:", under the base folder.
    return (base / fs::path(text)).lexically_normal();
}
}  // namespace

fs::path ResolveProgramPath(std::string_view windowsStylePath) {
    return ResolveUnder(GetStartupDirectory(), windowsStylePath);
}

fs::path FindShippedFile(const std::string& name) {
    const fs::path local = GetStartupDirectory() / name;
    std::error_code error;
    if (fs::exists(local, error)) return local;
    // The first parent_path drops the file name, the second the bin folder: /usr/bin/app leads to
    // /usr/share/quorvel.
    const fs::path installed = GetExecutablePath().parent_path().parent_path() / "share" / "quorvel" / name;
    if (fs::is_regular_file(installed, error)) return installed;
    return local;
}

fs::path ResolveCachePath(std::string_view windowsStylePath) {
    return ResolveUnder(GetCacheDirectory(), windowsStylePath);
}

}  // namespace platform
