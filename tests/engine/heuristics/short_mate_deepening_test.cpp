// The short-mate deepening of SH_CAPTUREKNIGHT: when it runs, which depths
// it tries, and the key move it hands back.
#include <gtest/gtest.h>

#include <string>

#include "engine/run/search_context.h"
#include "engine/heuristics/short_mate_deepening.h"
#include "engine/support/search_test_support.h"

namespace {

struct DeepeningCase {
    const char* name;
    const char* fen;
    uint16_t plies;
    bool startOfPass;  // half-moves left equal the pass's total
    const char* keys;  // space-separated; empty: no mate found
};

// White's queen alone against a black knight White cannot take: Qb7 or Qa7
// mate at once; in the second position Kc7 and Qa1 mate in two moves.
const DeepeningCase kCases[] = {
    {"mate in one found at d = 1", "k3n3/7Q/1K6/8/8/8/8/8 w", 3, true, "h7b7 h7a7"},
    {"a black pawn keeps the deepening off", "k3n3/7Q/1K6/8/8/p7/8/8 w", 3, true, ""},
    {"two white figures keep it off", "k3n3/7Q/1K6/8/8/8/8/7R w", 3, true, ""},
    {"only at the start position of the pass", "k3n3/7Q/1K6/8/8/8/8/8 w", 3, false, ""},
    {"three half-moves try d = 1 only", "k5n1/8/2K5/8/8/8/8/7Q w", 3, true, ""},
    {"seven half-moves reach d = 3", "k5n1/8/2K5/8/8/8/8/7Q w", 7, true, "c6c7"},
};

TEST(ShortMateDeepening, RunsWhereItMayAndFindsTheKey) {
    for (const DeepeningCase& c : kCases) {
        TestPosition p(c.fen, c.plies);
        TChessboard& b = p.Board();
        if (!c.startOfPass) b.m_shPliesTotal = uint16_t(b.m_shPliesTotal + 2);
        TMove key{};
        const bool found = white_move_analysis::RunShortMateDeepening(b, key);
        EXPECT_EQ(found, *c.keys != 0) << c.name;
        if (found) {
            EXPECT_NE(std::string(c.keys).find(MoveText(key)), std::string::npos) << c.name << ": " << MoveText(key);
        }
        // The pass leaves the context as it found it.
        EXPECT_EQ(b.m_pSearchContext->m_shNestedDepth, 0) << c.name;
        EXPECT_EQ(b.m_pSearchContext->m_byCaptureKnightQualifier, 0) << c.name;
    }
}

}  // namespace
