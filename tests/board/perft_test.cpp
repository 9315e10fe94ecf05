// Perft to depth 4 on the standard test positions, and verifying walks
// (incremental fields against a rebuild, legal lists against a brute-force
// legality oracle) at depth 2 or 3.
#include <gtest/gtest.h>

#include <string>

#include "board/perft.h"
#include "fen_case_name.h"
#include "perft_cases.h"

class PerftTable : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTable, CountsMatchToDepthFour) {
    const PerftCase& c = GetParam();
    for (int depth = 1; depth <= 4; ++depth) {
        FenBoard t(c.fen, uint16_t(depth));
        // Sanitizer builds verify every node up to depth 3.
        const bool verify = PERFT_VERIFY_BY_DEFAULT && depth <= 3;
        EXPECT_EQ(Perft(t.board, depth, verify), c.nodes[depth]) << c.fen << " depth " << depth;
    }
}

TEST_P(PerftTable, VerifiedWalkAgreesWithRebuildAndOracle) {
    const PerftCase& c = GetParam();
    const int depth = c.nodes[3] < 100000 ? 3 : 2;
    FenBoard t(c.fen, uint16_t(depth));
    EXPECT_EQ(Perft(t.board, depth, true), c.nodes[depth]) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(Positions, PerftTable, ::testing::ValuesIn(PERFT_CASES), FenCaseName<PerftCase>);

// Positions whose traps live in the first plies: en passant that bares the
// king along the rank, promotions with check, castling through an attacked
// square, double checks. Counts from the standard perft collections.
struct SmallCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};
class PerftTraps : public ::testing::TestWithParam<SmallCase> {};

TEST_P(PerftTraps, CountsMatchAndVerify) {
    const SmallCase& c = GetParam();
    FenBoard t(c.fen, uint16_t(c.depth));
    EXPECT_EQ(Perft(t.board, c.depth, false), c.nodes) << c.fen;
    FenBoard v(c.fen, 3);
    EXPECT_NO_THROW(Perft(v.board, 3, true)) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PerftTraps,
    ::testing::Values(SmallCase{"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
                      SmallCase{"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
                      SmallCase{"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
                      SmallCase{"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
                      SmallCase{"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
                      SmallCase{"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
                      SmallCase{"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
                      SmallCase{"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
                      SmallCase{"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
                      SmallCase{"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
                      SmallCase{"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
                      SmallCase{"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
                      SmallCase{"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
                      SmallCase{"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527}),
    FenCaseName<SmallCase>);
