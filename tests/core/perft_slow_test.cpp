// Perft to depth 5 (label "slow").
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/perft.h"
#include "test_boards.h"

namespace {
// Test names may hold only letters, digits and underscores, so other characters of the piece
// placement become underscores. The index in front keeps names apart when two positions differ
// only after the first space, such as in the side to move.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.fen; *p && *p != ' '; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return std::to_string(info.index) + "_" + name;
}
}  // namespace

class PerftDepthFive : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftDepthFive, CountsMatch) {
    const PerftCase& c = GetParam();
    TestBoard t(c.fen, 5);
    EXPECT_EQ(Perft(t.board, 5, false), c.nodes[5]) << c.fen;
}

// The positions that have a depth-5 count.
std::vector<PerftCase> WithDepthFive() {
    // A zero in nodes[5] means no count is known for that depth.
    std::vector<PerftCase> v;
    for (const PerftCase& c : PERFT_CASES)
        if (c.nodes[5]) v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftDepthFive, ::testing::ValuesIn(WithDepthFive()), CaseName<PerftCase>);
