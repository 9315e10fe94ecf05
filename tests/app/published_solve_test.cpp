// Solver regression over published problems: each one solved with all
// solutions wanted must give exactly its published key set.
//
// tests/data/published.tsv is a copy of the project's collection of 95
// published orthodox #2-#6 problems (composer, source and complete key sets
// established by exhaustive search). Columns: id, fen, moves_n, keys
// (coordinate moves such as e2e4, e7e8q, e1g1 for 0-0; "-" when no first
// move forces mate), author, source, notes. The FEN's castling field grants
// a right wherever king and rook stand at home; its en-passant field is set
// only where retro analysis proves Black's double step.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/solve_test_support.h"
#include "problems/solving_driver.h"
#include "search/solve_run.h"

namespace {

struct PublishedProblem {
    std::string id, fen;
    int moves = 0;
    std::vector<TMove> keys;  // empty: no solution
};

void PrintTo(const PublishedProblem& p, std::ostream* os) { *os << p.id; }

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// "e2e4", "e7e8q", "e1g1" (castling as the king's move) into a move.
bool ParseCoordinateMove(const std::string& text, TMove& move) {
    if (text.size() != 4 && text.size() != 5) return false;
    std::string full = text.substr(0, 2) + "-" + text.substr(2, 2);
    if (text.size() == 5) full += char(std::toupper(static_cast<unsigned char>(text[4])));
    try {
        move.ParseFullDescription(full.c_str(), true);
    } catch (...) {
        return false;
    }
    return true;
}

// The problems of the file, or none when it is missing or a row is not
// well formed (PublishedSet.FileIsWellFormed tells which).
std::vector<PublishedProblem> ReadPublished(std::string* error = nullptr) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return std::vector<PublishedProblem>{};
    };
    const std::filesystem::path path = std::filesystem::path(QUORVEL_SOURCE_DIR) / "tests/data/published.tsv";
    std::ifstream in(path);
    if (!in) return fail("cannot read " + path.string());
    std::string line;
    std::getline(in, line);
    if (line.rfind("id\tfen\tmoves_n\tkeys\t", 0) != 0) return fail("unexpected header: " + line);
    std::vector<PublishedProblem> problems;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 7) return fail("not 7 columns: " + line);
        PublishedProblem p;
        p.id = f[0];
        p.fen = f[1];
        p.moves = std::atoi(f[2].c_str());
        if (p.moves < 2 || p.moves > 6) return fail(p.id + ": bad moves_n " + f[2]);
        if (f[3] != "-") {
            std::stringstream keys(f[3]);
            for (std::string k; keys >> k;) {
                TMove move{};
                if (!ParseCoordinateMove(k, move)) return fail(p.id + ": bad key " + k);
                p.keys.push_back(move);
            }
        }
        problems.push_back(p);
    }
    return problems;
}

TEST(PublishedSet, FileIsWellFormed) {
    std::string error;
    const std::vector<PublishedProblem> problems = ReadPublished(&error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(problems.size(), 95u);
    std::set<std::string> ids;
    for (const PublishedProblem& p : problems) EXPECT_TRUE(ids.insert(p.id).second) << "duplicate " << p.id;
}

class PublishedProblems : public ::testing::TestWithParam<PublishedProblem> {
protected:
    // No progress lines between the test's own.
    static void SetUpTestSuite() { g_pConsoleProgressStream = nullptr; }
};

TEST_P(PublishedProblems, AllKeysAreThePublishedOnes) {
    const PublishedProblem& p = GetParam();
    auto problem = solve_test::ProblemFromFen(p.fen, uint16_t(p.moves));
    // Pass 0 only: the mirrored pass's keys are not part of the result.
    problem->m_nOptions |= OPT_ALLSOLUTIONS | OPT_NOMIRROR;
    bool timeLimitHit = false;
    const std::vector<TMove> keys = solve_test::SolveForKeys(*problem, timeLimitHit);
    EXPECT_FALSE(timeLimitHit);
    const TChessboard& root = *problem->m_pRootBoard;
    EXPECT_EQ(solve_test::SortedMoveTexts(root, keys), solve_test::SortedMoveTexts(root, p.keys))
        << p.id << " #" << p.moves << " " << p.fen;
}

INSTANTIATE_TEST_SUITE_P(Published, PublishedProblems, ::testing::ValuesIn(ReadPublished()),
                         [](const ::testing::TestParamInfo<PublishedProblem>& info) { return info.param.id; });

}  // namespace
