// quorvel-solve: the console solver (app/solve/solve_cli.h).
#include <filesystem>

#include "platform/paths.h"
#include "solve/solve_cli.h"

int main(int argc, char** argv) {
    // Settings, data and caches beside an options.ini in the working folder,
    // else in the user's folders (an installed program run from anywhere).
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    if (!error) platform::UseProgramDirectories(platform::ChooseProgramDirectories(working));
    // Nothing of the solves' threads is to be flushed when the process ends.
    LeaveSolveCliThreadsToProcessEnd();
    return RunSolveCli(argc, argv);
}
