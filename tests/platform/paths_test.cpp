/*
 * Checks how program paths become absolute and which folders serve for settings, data and cache.
 * The startup directory is state of the whole process, so the tests that set it save the old value
 * first and put it back at the end. The choice of folders does not touch the real environment: it
 * asks a lookup function that is passed in and answers from a map.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/temp_folder.h"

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
    // Backslashes become slashes and a leading dot step is dropped, while a path that starts with
    // a slash is taken as it stands. A drive such as D: counts as an ordinary folder name below
    // the startup directory. A bare dot step leaves the directory with a slash at its end.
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

// The environment a case sees; a plain function pointer reads it.
std::map<std::string, std::string> g_environment;
// A name missing from the map gives an empty string, so the code under test sees an unset variable
// as an empty one.
std::string FakeEnvironment(const char* name) {
    const auto it = g_environment.find(name);
    return it == g_environment.end() ? std::string() : it->second;
}

TEST(Paths, ProgramDirectoriesFollowOptionsIniOrTheUsersFolders) {
    platform_test::TempFolder withIni, without;
    std::ofstream(withIni / "options.ini") << "[chess]\n";
    std::filesystem::create_directory(without / "options.ini");  // a folder of that name is no settings file
    struct Case {
        const char* name;
        bool inIniFolder;
        std::map<std::string, std::string> environment;
        std::string config, data, cache;  // "" = the working folder
    };
    // Each of the three folders is chosen on its own: an absolute XDG value comes first, then the
    // usual place under an absolute HOME, then the working folder. In the row without HOME, for
    // example, the cache alone has a place of its own. A regular options.ini in the working folder
    // overrides all of this.
    const Case cases[] = {
        {"beside options.ini", true, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x/c"}}, "", "", ""},
        {"defaults under HOME", false, {{"HOME", "/home/u"}},
         "/home/u/.config/quorvel", "/home/u/.local/share/quorvel", "/home/u/.cache/quorvel"},
        {"XDG variables", false,
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x/c"}, {"XDG_DATA_HOME", "/x/d"}, {"XDG_CACHE_HOME", "/x/k"}},
         "/x/c/quorvel", "/x/d/quorvel", "/x/k/quorvel"},
        {"relative XDG values are ignored", false, {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel/d"}},
         "/home/u/.config/quorvel", "/home/u/.local/share/quorvel", "/home/u/.cache/quorvel"},
        {"no HOME", false, {{"XDG_CACHE_HOME", "/x/k"}}, "", "", "/x/k/quorvel"},
        {"relative HOME", false, {{"HOME", "home"}}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_environment = c.environment;
        const std::filesystem::path working = c.inIniFolder ? withIni.path() : without.path();
        const TProgramDirectories d = ChooseProgramDirectories(working, &FakeEnvironment);
        // The temporary folders get their names at run time, so the table cannot spell them out.
        const auto expect = [&](const std::string& e) { return e.empty() ? working : std::filesystem::path(e); };
        EXPECT_EQ(d.m_Config, expect(c.config));
        EXPECT_EQ(d.m_Data, expect(c.data));
        EXPECT_EQ(d.m_Cache, expect(c.cache));
    }
}

TEST(Paths, UsedDirectoriesAreCreatedAndServeTheirFiles) {
    const std::filesystem::path saved = GetStartupDirectory();
    platform_test::TempFolder home;
    // Three different folders, so that a mix-up between them shows. UseProgramDirectories has to
    // create them.
    const TProgramDirectories dirs{home / "config", home / "data", home / "cache"};
    UseProgramDirectories(dirs);
    EXPECT_TRUE(std::filesystem::is_directory(home / "config"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "data"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "cache"));
    // The data folder becomes the startup directory, which is why program paths resolve below it
    // while cache paths go elsewhere.
    EXPECT_EQ(GetStartupDirectory(), home / "data");
    EXPECT_EQ(GetConfigDirectory(), home / "config");
    EXPECT_EQ(ResolveProgramPath(".\\SolvedProblemsDB\\x.cspdb"), home / "data/SolvedProblemsDB/x.cspdb");
    EXPECT_EQ(ResolveCachePath(".\\SavedTmpRegisterData"), home / "cache/SavedTmpRegisterData");
    // Setting the start-up directory again puts everything back beside it.
    SetStartupDirectory(saved);
    // Config and cache follow the startup directory again, so later tests do not see the folders
    // below home.
    EXPECT_EQ(GetConfigDirectory(), saved);
    EXPECT_EQ(GetCacheDirectory(), saved);
}

}  // namespace
}  // namespace platform
