// The order in which key-move threads take a pass's first moves: the root
// list's order in a first pass and whenever one solution is wanted; with
// all solutions, the moves the pass before took longest first, untimed ones
// ahead of all, ties in root-list order.
#include <gtest/gtest.h>

#include <vector>

#include "engine/run/multithread_solve.h"

namespace {

TMove M(uint8_t from, uint8_t to) { return TMove{from, to, 0, 0}; }

struct THandOutCase {
    const char* name;
    std::vector<TFirstMoveTime> lastPass;  // over the moves a1b1 .. a1e1 below
    bool allSolutions;
    std::vector<size_t> order;
};

TEST(KeyMoveHandOut, LongestFirstWithAllSolutionsElseTheRootListsOrder) {
    const std::vector<TMove> moves = {M(0, 1), M(0, 2), M(0, 3), M(0, 4)};
    const THandOutCase cases[] = {
        {"first pass", {}, true, {0, 1, 2, 3}},
        {"longest first", {{M(0, 1), 5}, {M(0, 2), 40}, {M(0, 3), 10}, {M(0, 4), 20}}, true, {1, 3, 2, 0}},
        {"one solution keeps the root list", {{M(0, 1), 5}, {M(0, 2), 40}, {M(0, 3), 10}, {M(0, 4), 20}}, false,
         {0, 1, 2, 3}},
        {"untimed moves ahead", {{M(0, 2), 40}, {M(0, 4), 20}}, true, {0, 2, 1, 3}},
        {"ties in root-list order", {{M(0, 1), 7}, {M(0, 2), 9}, {M(0, 3), 7}, {M(0, 4), 9}}, true, {1, 3, 0, 2}},
        {"a move of the pass before that is gone", {{M(5, 6), 99}, {M(0, 3), 30}, {M(0, 1), 1}, {M(0, 2), 2}, {M(0, 4), 3}},
         true, {2, 3, 1, 0}},
    };
    for (const THandOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyMoveHandOutOrder(moves, c.lastPass, c.allSolutions), c.order);
    }
}

TEST(KeyMoveHandOut, AnEmptyRootListHandsOutNothing) {
    EXPECT_TRUE(KeyMoveHandOutOrder({}, {{M(0, 1), 5}}, true).empty());
}

}  // namespace
