// The depth-9 cap at the first position of a search that starts from a
// position reached by moves played before it: the queen White took there
// belongs to the line before the search and does not raise the cap.
#include <gtest/gtest.h>

#include "search/forced_mate/detail/node_body.h"
#include "../search_test_support.h"

namespace {

TEST(DepthNineSelection, AQueenTakenBeforeTheSearchDoesNotCount) {
    for (const bool searchStart : {false, true}) {
        SCOPED_TRACE(searchStart ? "the search's first position" : "two half-moves into the search");
        TestPosition pos("k7/8/8/3q4/8/8/8/K2Q4 w", 15);
        TChessboard* node = PlayLine(pos.Board(), {"d1d5", "a8a7"});
        ASSERT_NE(node, nullptr);
        if (searchStart) node->m_shPliesTotal = node->m_shPliesLeft;
        EXPECT_EQ(ffm::detail::DepthNineCap(*node, false), searchStart ? 9 : 13);
    }
}

}  // namespace
