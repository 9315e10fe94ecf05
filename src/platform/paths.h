#pragma once
// Paths written the Windows way (".\Folder\name") mapped under the start-up
// directory, where the program keeps its options, logs and data folders.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The working directory when the program started (taken on first call, or
// set by SetStartupDirectory at the top of main).
std::filesystem::path GetStartupDirectory();
void SetStartupDirectory(const std::filesystem::path& dir);

// Where the program keeps its files: settings (options.ini), data (the
// default collection, logs, the solved-problems database) and caches (saved
// registers, index caches, tablebase answers).
struct TProgramDirectories {
    std::filesystem::path m_Config, m_Data, m_Cache;
};

// Reads an environment variable; empty when unset.
using TEnvironmentReader = std::string (*)(const char* name);
std::string ReadEnvironment(const char* name);

// Started from a folder that holds an options.ini, the program keeps every
// file beside it, as it always has. Anywhere else (an installed program
// started from the desktop menu, a read-only folder) it uses the user's
// folders: $XDG_CONFIG_HOME/quorvel, $XDG_DATA_HOME/quorvel and
// $XDG_CACHE_HOME/quorvel, or their defaults under $HOME. Without HOME
// either, the working folder serves all three.
TProgramDirectories ChooseProgramDirectories(const std::filesystem::path& workingDirectory,
                                             TEnvironmentReader readEnvironment = &ReadEnvironment);

// Makes the three folders the program's (the start-up directory becomes the
// data folder) and creates those that are missing. Until this is called
// (tests, tools) all three are the start-up directory.
void UseProgramDirectories(const TProgramDirectories& dirs);
std::filesystem::path GetConfigDirectory();
std::filesystem::path GetCacheDirectory();

// Maps a Windows-style path to a path on this system: backslashes become
// '/', and a relative path (".\Folder\name", "Folder\name") is placed under
// the start-up directory. A path that starts with '/' is kept as it is.
// A drive letter ("D:\data") means nothing here and is kept as a folder name
// under the start-up directory, so a Windows setting never reaches '/'.
std::filesystem::path ResolveProgramPath(std::string_view windowsStylePath);
// A file the program ships (the sample collection): the one in the
// start-up directory when there is one, else the installed copy in
// <prefix>/share/quorvel beside the program's bin folder, else the
// start-up directory's name (for the caller to report as missing).
std::filesystem::path FindShippedFile(const std::string& name);

// The same under the cache folder, for files the program can make again.
std::filesystem::path ResolveCachePath(std::string_view windowsStylePath);

}  // namespace platform
