// The forced-mate node's split with the quick searches of the default depth
// (searches of seconds): split and serial give the same answers.
#include "node_split_fixture.h"

namespace {

using namespace split_test;
using ffm::NodeSettings;
using ffm::Reg;

// Two rooks mate (the searches before the candidate loop prove it, so the
// node need not split); king and rook do not mate in time, and the node
// splits its candidates.
const SplitCase kCases[] = {
    {"8/8/8/3k4/8/8/8/R3K3 w", "a1a4", "d5e5", 0},
    {"8/8/8/8/8/2k5/8/4K2R w", "h1h3", "c3c2", 0},
};

TEST_F(NodeSplit, WithQuickSearchesSplitAndSerialGiveTheSameAnswers) {
    {
        SCOPED_TRACE("level 4");
        ExpectSplitAnswersAsSerial<NodeSettings{4, 1, false, Reg::On, false, 9}>(kCases, -1);
    }
    SCOPED_TRACE("level 0");
    ExpectSplitAnswersAsSerial<NodeSettings{0, 1, false, Reg::On, false, 9}>(kCases, -1);
}

}  // namespace
