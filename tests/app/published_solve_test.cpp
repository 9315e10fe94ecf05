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

#include <algorithm>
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
    std::set<std::string> keys;  // empty: no solution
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
            for (std::string k; keys >> k;) p.keys.insert(k);
        }
        problems.push_back(p);
    }
    return problems;
}

// Coordinate text of a move: from, to, promotion letter in lower case.
std::string CoordinateText(const TMove& m) {
    std::string text{char('a' + (m.m_byFrom & 7)), char('1' + (m.m_byFrom >> 3)), char('a' + (m.m_byTo & 7)),
                     char('1' + (m.m_byTo >> 3))};
    switch (m.PromotionKind()) {
    case KIND_QUEEN: text += 'q'; break;
    case KIND_ROOK: text += 'r'; break;
    case KIND_BISHOP: text += 'b'; break;
    case KIND_KNIGHT: text += 'n'; break;
    default: break;
    }
    return text;
}

std::string Joined(const std::set<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += (out.empty() ? "" : " ") + k;
    return out.empty() ? "-" : out;
}

TEST(PublishedSet, FileIsWellFormed) {
    std::string error;
    const std::vector<PublishedProblem> problems = ReadPublished(&error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(problems.size(), 95u);
    std::set<std::string> ids;
    for (const PublishedProblem& p : problems) {
        EXPECT_TRUE(ids.insert(p.id).second) << "duplicate " << p.id;
        for (const std::string& k : p.keys) EXPECT_TRUE(k.size() == 4 || k.size() == 5) << p.id << " " << k;
    }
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
    TMoveList keys;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    bool timeLimitHit = false;
    SolveProblem(*problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
    EXPECT_FALSE(timeLimitHit);
    std::set<std::string> found;
    for (const TMove& m : keys.m_vMoves) found.insert(CoordinateText(m));
    EXPECT_EQ(Joined(found), Joined(p.keys)) << p.id << " #" << p.moves << " " << p.fen;
}

INSTANTIATE_TEST_SUITE_P(Published, PublishedProblems, ::testing::ValuesIn(ReadPublished()),
                         [](const ::testing::TestParamInfo<PublishedProblem>& info) { return info.param.id; });

}  // namespace
