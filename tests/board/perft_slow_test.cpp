// Perft to depth 5 (label "slow").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/perft.h"
#include "fen_case_name.h"
#include "perft_cases.h"

// Counts the move tree five half-moves deep and compares it with the table. WithDepthFive supplies
// the cases and drops entries of 0, which mean no count is given.
class PerftDepthFive : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftDepthFive, CountsMatch) {
    const PerftCase& c = GetParam();
    // The half-moves left match the depth of the walk.
    FenBoard t(c.fen, 5);
    EXPECT_EQ(Perft(t.board, 5, false), c.nodes[5]) << c.fen;
}

// The positions that have a depth-5 count.
std::vector<PerftCase> WithDepthFive() {
    std::vector<PerftCase> v;
    for (const PerftCase& c : PERFT_CASES)
        if (c.nodes[5]) v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftDepthFive, ::testing::ValuesIn(WithDepthFive()), FenCaseName<PerftCase>);
