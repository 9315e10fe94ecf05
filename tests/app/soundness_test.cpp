// Differential soundness: on seeded random endgames and on variants of the
// published problems (one man removed or moved elsewhere), the solver's key
// set, every key wanted, equals a brute-force oracle's, under the automatic
// choice of heuristics and under every forced-mate level, on one thread and
// on four. A heuristic may cost a pass its mate; no setting may report a
// move that does not force mate, or lose one that does.
//
// The oracle, the settings and the positions: app/soundness_cases.h.
//
// This file builds two executables: the quick one runs a small sample (the
// sanitizer builds run it), the slow one (label "slow") a larger one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/soundness_cases.h"

#ifndef QUORVEL_SOUNDNESS_RANDOM
#define QUORVEL_SOUNDNESS_RANDOM 12  // random endgames per stipulation
#define QUORVEL_SOUNDNESS_VARIANTS 4  // variants of the published problems
#define QUORVEL_SOUNDNESS_SUITE Soundness
#endif

namespace {

using namespace soundness;

std::vector<TCase> Cases() {
    std::vector<TCase> cases = RandomEndgames(QUORVEL_SOUNDNESS_RANDOM, 2, 1047);
    for (const TCase& c : RandomEndgames(QUORVEL_SOUNDNESS_RANDOM / 2, 3, 2047)) cases.push_back(c);
    for (const TCase& c : RandomEndgames(QUORVEL_SOUNDNESS_RANDOM / 2, 2, 4047, true)) cases.push_back(c);
    for (const TCase& c : RandomEndgames(QUORVEL_SOUNDNESS_RANDOM / 4, 3, 5047, true)) cases.push_back(c);
    for (const TCase& c : PublishedVariants(QUORVEL_SOUNDNESS_VARIANTS, {2, 3}, 3047)) cases.push_back(c);
    return cases;
}

const TSetting kSettings[] = {
    {"default", -1, 1}, {"ffm0", 0, 1}, {"ffm1", 1, 1}, {"ffm2", 2, 1}, {"ffm3", 3, 1},
    {"ffm4", 4, 1},     {"ffm5", 5, 1}, {"ffm6", 6, 1}, {"ffm7", 7, 1}, {"ffm8", 8, 1},
    {"ffm9", 9, 1},     {"default4", -1, 4}, {"ffm0x4", 0, 4}, {"ffm3x4", 3, 4}, {"ffm9x4", 9, 4},
};

class QUORVEL_SOUNDNESS_SUITE : public ::testing::TestWithParam<TCase> {
protected:
    static void SetUpTestSuite() { g_pConsoleProgressStream = nullptr; }
};

TEST_P(QUORVEL_SOUNDNESS_SUITE, EverySettingGivesTheOraclesKeys) {
    const TCase& c = GetParam();
    const std::string expected = OracleKeys(c.fen, c.moves);
    for (const TSetting& setting : kSettings) {
        EXPECT_EQ(SolverKeys(c.fen, c.moves, setting), expected)
            << setting.name << ": #" << c.moves << " " << c.fen;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, QUORVEL_SOUNDNESS_SUITE, ::testing::ValuesIn(Cases()));

// The position where a review saw a wrong key: a black bishop set aside by
// one-colour play made Rh8+ a key, which Bxh8 refutes. Every key, or the
// first one, on one thread and on sixteen.
TEST(SoundnessFixtures, TheSeparatedBishopIsNotForgotten) {
    const char* fen = "3k4/4p1b1/1K2Pp2/5Pp1/6P1/8/8/7R w - - 0 1";
    const struct {
        int moves;
        std::set<std::string> keys;
    } cases[] = {{2, {"Rh1-a1"}}, {3, {"Kb6-b7", "Rh1-a1", "Rh1-c1"}}};
    for (const auto& c : cases) {
        std::string all;
        for (const std::string& k : c.keys) all += (all.empty() ? "" : ", ") + k;
        for (unsigned threads : {1u, 16u}) {
            const TSetting setting{"default", -1, threads};
            EXPECT_EQ(SolverKeys(fen, c.moves, setting), all) << "#" << c.moves << ", " << threads << " threads";
            const std::string first = SolverKeys(fen, c.moves, setting, false);
            EXPECT_EQ(c.keys.count(first), 1u) << first << ": #" << c.moves << ", " << threads << " threads";
        }
    }
}

}  // namespace
