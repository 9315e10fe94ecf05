// quorvel-solve end to end: the built program on the fixtures, its output
// lines, its log and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <regex>
#include <string>

#include "app/solve_test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(QUORVEL_SOURCE_DIR) / "tests" / "app" / "fixtures";

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs quorvel-solve with `args` (already quoted) in the current directory;
// `prefix` goes before the program (a time limit).
RunResult RunSolver(const std::string& args, const std::string& prefix = "") {
    const std::string errFile = (fs::current_path() / "stderr.txt").string();
    const std::string command = prefix + Quote(QUORVEL_SOLVE_BINARY) + " " + args + " 2>" + Quote(errFile);
    RunResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = solve_test::ReadFile(errFile);
    return r;
}

std::string WithoutSeconds(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\(\d+(\.\d+)? sec\.\))"), "(t sec.)");
}

using namespace std::string_literals;

class SolveCli : public solve_test::InTempDirectory {};

TEST_F(SolveCli, SolvesEveryProblemOfAFileInIdOrder) {
    const RunResult r = RunSolver(Quote((kFixtures / "solve.cp").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutSeconds(r.out),
              "1. #1 Back rank: Ra1-a8 (t sec.)\n"
              "2. #2 Morphy: Ra1-a6 (t sec.)\n"
              "5. #1 No mate: no solution (t sec.)\n");
}

TEST_F(SolveCli, SolvesAProblemWhoseDescriptionLineStartsWithANumber) {
    const RunResult r = RunSolver(Quote((kFixtures / "multiline.cp").string()));
    EXPECT_EQ(r.status, 0) << r.err;  // the stored answer is met
    const std::string out = WithoutSeconds(r.out);
    // One problem, one line: the description's lines are joined by a blank.
    EXPECT_EQ(out, "1. #2 Paul Morphy 1999 tourney: Ra1-a6 (t sec.)\n");
}

// A description is printed as one line that cannot drive the terminal: its
// control bytes escaped, a NUL not ending the line.
TEST_F(SolveCli, ADescriptionsControlBytesArePrintedEscaped) {
    {
        std::ofstream f("control.cp", std::ios::binary);
        f << "UTF-8\n1 #1\n{Back\x1B]0;title\x07 rank" << '\0' << "tail\ttab}\n"
          << "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n";
    }
    const RunResult r = RunSolver("control.cp --quiet");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutSeconds(r.out), "1. #1 Back\\x1B]0;title\\x07 rank\\x00tail\ttab: Ra1-a8 (t sec.)\n");
    // The regression run prints its lines the same way; its log keeps the bytes.
    const RunResult all = RunSolver("--all control.cp --quiet");
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("1. #1 Back\\x1B]0;title\\x07 rank\\x00tail\ttab: "), std::string::npos) << all.out;
    EXPECT_NE(solve_test::ReadFile("RegressionTest.log").find("Back\x1B]0;title\x07 rank"s + '\0' + "tail"),
              std::string::npos);
}

// The network library (and its long tree of TLS and directory libraries) is
// opened only by a request to the online tablebase: a solve that asks none
// never loads it. The dynamic loader lists every library it opens.
TEST_F(SolveCli, ASolveWithoutTheTablebaseLoadsNoNetworkLibrary) {
    const RunResult r = RunSolver(Quote((kFixtures / "solve.cp").string()) + " 2 --threads 2 --quiet", "LD_DEBUG=libs ");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.err.find("libc.so.6"), std::string::npos) << "the loader's list is missing: " << r.err;
    EXPECT_EQ(r.err.find("libcurl"), std::string::npos) << r.err;
}

TEST_F(SolveCli, SolvesTheNamedProblemsOnly) {
    const RunResult r = RunSolver(Quote((kFixtures / "solve.cp").string()) + " 2 1 --threads 4 --quiet");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutSeconds(r.out), "2. #2 Morphy: Ra1-a6 (t sec.)\n1. #1 Back rank: Ra1-a8 (t sec.)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(SolveCli, OneThreadAndSixteenGiveTheSameLines) {
    const std::string file = Quote((kFixtures / "solve.cp").string());
    const RunResult one = RunSolver(file + " --threads 1 --quiet");
    const RunResult many = RunSolver(file + " --threads 16 --quiet");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(WithoutSeconds(many.out), WithoutSeconds(one.out));
}

// A file whose name begins with a dash is named after "--"; without it the
// name is refused as an option, with the way out in the message.
TEST_F(SolveCli, AFileNamedLikeAnOptionComesAfterTheEndOfOptions) {
    fs::copy_file(kFixtures / "solve.cp", "-d.cp");
    RunResult r = RunSolver("--quiet -- -d.cp 2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutSeconds(r.out), "2. #2 Morphy: Ra1-a6 (t sec.)\n");
    r = RunSolver("-d.cp");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quorvel-solve: unknown option: -d.cp (a file of that name goes after --)\n");
}

TEST_F(SolveCli, AStoredAnswerNotMetGivesStatusOne) {
    const RunResult r = RunSolver(Quote((kFixtures / "regression.cp").string()) + " 2");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(WithoutSeconds(r.out), "2. #1 Wrong stored answer: Ra1-a8 (t sec.)\n");
}

TEST_F(SolveCli, SolvesAPositionGivenByFen) {
    const RunResult r = RunSolver("--fen " + Quote("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1") + " --moves 2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutSeconds(r.out), "1. #2 kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1: Ra1-a6 (t sec.)\n");
}

TEST_F(SolveCli, RegressionRunWritesTheLogAndFailsOnAWrongAnswer) {
    {
        std::ofstream old("RegressionTest.log");
        old << "earlier\n";
    }
    const RunResult r = RunSolver("--all " + Quote((kFixtures / "regression.cp").string()));
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string expectedLog =
        "1. #1 Back rank: OK (t sec.)\n"
        "1. #1 Mirror: Back rank: OK (t sec.)\n"
        "2. #1 Wrong stored answer: Failed: expected Ra1-a7 found Ra1-a8 (t sec.)\n"
        "2. #1 Mirror: Wrong stored answer: Failed: expected Rh1-h7 found Rh1-h8 (t sec.)\n"
        "Requires clause not satisfied\n"
        "4. #2 Morphy: OK (t sec.)\n";
    EXPECT_EQ(WithoutSeconds(solve_test::ReadFile("RegressionTest.log")), expectedLog);
    EXPECT_EQ(solve_test::ReadFile("RegressionTest.log.BAK"), "earlier\n");
    EXPECT_EQ(WithoutSeconds(r.out), expectedLog + "Solved: 2, failed: 1, skipped: 1 (t sec.)\n");
}

// A regression log that cannot be written (its name and the backup's taken
// by folders) is said on standard error and fails the run.
TEST_F(SolveCli, ARegressionLogThatCannotBeWrittenFailsTheRun) {
    fs::create_directory("RegressionTest.log");
    fs::create_directories("RegressionTest.log.BAK/kept");
    const RunResult r = RunSolver("--all --quiet " + Quote((kFixtures / "solve.cp").string()));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("quorvel-solve: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("RegressionTest.log"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Solved: "), std::string::npos) << r.out;
}

TEST_F(SolveCli, BadInputGivesStatusTwoAndOneLine) {
    const std::string file = Quote((kFixtures / "solve.cp").string());
    // Input that is no collection: a device, a FIFO without writer, a
    // folder, a file far too large (sparse), an empty one.
    ASSERT_EQ(::mkfifo("fifo.cp", 0600), 0);
    { std::ofstream("big.cp"); }
    fs::resize_file("big.cp", (64u << 20) + 1);
    { std::ofstream("empty.cp"); }
    { std::ofstream("marker.cp") << "UTF-8\n// nothing yet\n"; }
    struct Case {
        std::string args;
        std::string error;  // start of the one line on stderr
    };
    const Case cases[] = {
        {Quote((fs::current_path() / "missing.cp").string()), "quorvel-solve: Error opening file: "},
        {file + " 99", "quorvel-solve: unknown problem id 99 in "},
        {file + " x1", "quorvel-solve: bad problem id: x1"},
        {"--fen " + Quote("8/8/8/8 w") + " --moves 2", "quorvel-solve: bad FEN: "},
        {"--fen " + Quote("kbK5/pp6/1P6/8/8/8/8/R7 b - - 0 1") + " --moves 2", "quorvel-solve: bad FEN: "},
        {"--fen " + Quote("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1"), "quorvel-solve: --fen needs --moves N"},
        {"--fen " + Quote("6k1/8/8/8/8/8/8/K5R1 w - - 0 1") + " --moves 1", "quorvel-solve: "},
        {file + " --threads 0", "quorvel-solve: bad number of threads: 0"},
        {file + " --forced-mate 10", "quorvel-solve: bad forced-mate level: 10"},
        {file + " --frobnicate", "quorvel-solve: unknown option: --frobnicate"},
        {"/dev/zero", "quorvel-solve: Not a regular file: /dev/zero"},
        {"fifo.cp", "quorvel-solve: Not a regular file: fifo.cp"},
        {Quote(kFixtures.string()), "quorvel-solve: Not a regular file: "},
        {"big.cp", "quorvel-solve: File too large for a problem file (over 64 MiB): big.cp"},
        {"empty.cp", "quorvel-solve: empty.cp: no problems in the file"},
        {"--all marker.cp", "quorvel-solve: marker.cp: no problems in the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Ends the run should a refusal ever turn into reading without end.
        const RunResult r = RunSolver(c.args, "timeout 60 ");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Results that cannot be written (a full disk, a closed standard output)
// fail the run with a message instead of exit status 0 and nothing written.
TEST_F(SolveCli, ResultsThatCannotBeWrittenFailTheRun) {
    const std::string file = Quote((kFixtures / "solve.cp").string());
    const std::string fen = "--fen " + Quote("kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1") + " --moves 2";
    for (const char* sink : {" >/dev/full", " >&-"}) {
        for (const std::string& args : {file + " --quiet", fen + " --quiet", "--all --quiet " + file, std::string("--version")}) {
            SCOPED_TRACE(args + sink);
            const RunResult r = RunSolver(args + sink);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find("quorvel-solve: cannot write the results"), std::string::npos) << r.err;
        }
    }
    // The regression log beside the lost results is still whole.
    EXPECT_NE(solve_test::ReadFile("RegressionTest.log").find("2. #2 Morphy: OK"), std::string::npos);
}

TEST_F(SolveCli, HelpVersionAndSelfCheck) {
    RunResult r = RunSolver("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--fen"), std::string::npos);
    r = RunSolver("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Quorvel ", 0), 0u);
    r = RunSolver("--self-check");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("self-check: ok"), std::string::npos);
}

// Started beside an options.ini the solver reads that one; anywhere else it
// reads the user's settings folder, and it solves from a folder it cannot
// write to.
TEST_F(SolveCli, SettingsComeFromTheWorkingFolderOrTheUsersFolder) {
    const std::string ini = "[chess]\nUseDataPackedForRandomAccess=0\nAskForGlobalRegisterRecompression=2\n";
    const std::string warning = "AskForGlobalRegisterRecompression should not be greater";
    const std::string collection = Quote((kFixtures / "solve.cp").string()) + " 1";

    RunResult r = RunSolver(collection);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find(warning), std::string::npos);
    for (const char* folder : {"user-config/quorvel", "user-data/quorvel", "user-cache/quorvel"})
        EXPECT_TRUE(fs::is_directory(m_folder / folder)) << folder;

    std::ofstream(m_folder / "user-config/quorvel/options.ini") << ini;
    r = RunSolver(collection);
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;

    const fs::path beside = m_folder / "beside";
    fs::create_directory(beside);
    std::ofstream(beside / "options.ini") << "[chess]\n";
    fs::current_path(beside);
    r = RunSolver(collection);
    EXPECT_EQ(r.err.find(warning), std::string::npos) << "the user's settings were read beside an options.ini";

    const fs::path readOnly = m_folder / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    fs::current_path(readOnly);
    const std::string errFile = (m_folder / "stderr.txt").string();
    FILE* pipe = ::popen((Quote(QUORVEL_SOLVE_BINARY) + " " + collection + " 2>" + Quote(errFile)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    fs::current_path(m_folder);
    fs::permissions(readOnly, fs::perms::owner_all);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << solve_test::ReadFile(errFile);
    EXPECT_EQ(WithoutSeconds(out), "1. #1 Back rank: Ra1-a8 (t sec.)\n");
}

}  // namespace
