// A Black reply that repeats the line refutes White's move, and keeps its
// line in the moves log: the line is written before the repetition test,
// and no search and no result line follow it.
#include <string>
#include <vector>

#include "loop_doubles.h"

namespace {

using namespace ffm_test;

TEST(DroppedMoveLines, ARepeatingReplyKeepsItsLine) {
    constexpr LoopSettings kLogged{1, 0, true, false};
    // Knights out and home again: after Nf3 Nf6 the move Ng1 and the reply
    // Ng8 bring back the first position.
    FakeProblem fake;
    TestPosition pos("6nk/8/8/8/8/8/8/K5N1 w", 11);
    fake.Attach(pos.Board());
    TChessboard* start = PlayLine(pos.Board(), {"g1f3", "g8f6"});
    ScopedScript script;
    script.order = [](TChessboard& d, int count, TMove* replies) {
        count = d.FilterLegalBlackMoves(replies, uint8_t(count));
        for (int i = 0; i < count; ++i)
            if (MoveText(replies[i]) == "f6g8") std::swap(replies[0], replies[i]);
        return count;
    };
    EXPECT_EQ(RunLoop<kLogged>(*start, "f3g1"), 0);
    EXPECT_TRUE(script.nodes.empty()) << "nothing after the repetition is searched";
    EXPECT_EQ(script.log, (std::vector<std::string>{"move f3g1 8", "move f6g8 7", "result 255 9"}));
}

}  // namespace
