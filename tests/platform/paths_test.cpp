#include "platform/paths.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Paths, WindowsStylePathsLandUnderStartupDirectory) {
    const std::filesystem::path saved = GetStartupDirectory();
    EXPECT_TRUE(saved.is_absolute());
    SetStartupDirectory("/opt/quorvel/run");
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {".\\SavedTmpSyzygyData\\abc.lichess", "/opt/quorvel/run/SavedTmpSyzygyData/abc.lichess"},
        {".\\registerInfo.log", "/opt/quorvel/run/registerInfo.log"},
        {"SolvedProblemsDB\\x.cspdb", "/opt/quorvel/run/SolvedProblemsDB/x.cspdb"},
        {"./Precalc/KQK.precalc", "/opt/quorvel/run/Precalc/KQK.precalc"},
        {"options.ini", "/opt/quorvel/run/options.ini"},
        {"/var/data/x", "/var/data/x"},
        {"D:\\precalc\\data", "/opt/quorvel/run/D:/precalc/data"},  // a drive never reaches '/'
        {".\\", "/opt/quorvel/run/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ResolveProgramPath(c.input).string(), c.expected);
    }
    SetStartupDirectory(saved);
    EXPECT_EQ(GetStartupDirectory(), saved);
}

}  // namespace
}  // namespace platform
