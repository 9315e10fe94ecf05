// How deep the pass tests look after Black's pass, and a reply-wise test
// that meets an escape: a reply the make-move rules an escape answers no at
// once.
#include <gtest/gtest.h>

#include <utility>

#include "engine/forced_mate/pass_tests.h"
#include "engine/support/search_test_support.h"

namespace {

using namespace ffm;

// With White to move, Rc7 and Ka4 against Ka8 mate in three moves, Rd7 and
// Ka4 in four (and neither sooner); here Black is to move and passes.
constexpr const char* kMateInThree = "k7/2R5/8/8/K7/8/8/8 b";
constexpr const char* kMateInFour = "k7/3R4/8/8/K7/8/8/8 b";

// The capped test looks five half-moves deep after the pass, the plain test
// five and the within-depth test seven, however many are left.
TEST(PassTestDepths, EachTestStopsAtItsHorizon) {
    struct Row {
        const char* about;
        const char* fen;
        uint16_t plies;  // Black to move; one fewer after the pass
        int capped, plain, withinDepth;  // -1 not asserted
    } rows[] = {
        {"mate in four, seven half-moves after the pass", kMateInFour, 8, 0, 0, 1},
        {"mate in four, nine half-moves after the pass", kMateInFour, 10, 0, 0, 1},
        {"mate in four, five half-moves after the pass", kMateInFour, 6, 0, 0, 0},
        {"mate in three, nine half-moves after the pass", kMateInThree, 10, -1, 1, 1},
        {"mate in three, five half-moves after the pass", kMateInThree, 6, -1, 1, 1},
        {"mate in three, three half-moves after the pass", kMateInThree, 4, 0, 0, 0},
    };
    using TTest = bool (*)(TChessboard&);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.about);
        const std::pair<TTest, int> checks[] = {
            {ThreatensMateCapped, r.capped}, {ThreatensMatePlain, r.plain}, {ThreatensMateWithinDepth, r.withinDepth}};
        for (const auto& [test, expected] : checks) {
            if (expected < 0) continue;
            TestPosition pos(r.fen, r.plies);
            EXPECT_EQ(test(pos.Board()), expected != 0);
        }
    }
}

// Kxb7 is Black's only reply and leaves White a bare king: the make-move
// rules it an escape, so no answer can meet it.
TEST(PassTestDepths, AnEscapingReplyAnswersNoAtOnce) {
    TestPosition pos("k7/1R6/8/2K5/8/8/8/8 b", 6);
    EXPECT_FALSE(AnswersEveryReplyWithThreatCapped(pos.Board()));
    EXPECT_FALSE(AnswersEveryReplyWithThreatWithinDepth(pos.Board()));
}

}  // namespace
