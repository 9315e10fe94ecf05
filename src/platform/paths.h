#pragma once
// Paths written the Windows way (".\Folder\name") mapped under the start-up
// directory, where the program keeps its options, logs and data folders.
#include <filesystem>
#include <string_view>

namespace platform {

// The working directory when the program started (taken on first call, or
// set by SetStartupDirectory at the top of main).
std::filesystem::path GetStartupDirectory();
void SetStartupDirectory(const std::filesystem::path& dir);

// Maps a Windows-style path to a path on this system: backslashes become
// '/', and a relative path (".\Folder\name", "Folder\name") is placed under
// the start-up directory. A path that starts with '/' is kept as it is.
// A drive letter ("D:\data") means nothing here and is kept as a folder name
// under the start-up directory, so a Windows setting never reaches '/'.
std::filesystem::path ResolveProgramPath(std::string_view windowsStylePath);

}  // namespace platform
