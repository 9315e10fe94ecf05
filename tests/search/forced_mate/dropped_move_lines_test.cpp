// A White move or a Black reply dropped because it repeats the line keeps
// its line in the moves log: the line is written before the repetition
// test, and no result line follows it.
#include <string>
#include <vector>

#include "loop_doubles.h"

namespace {

using namespace ffm_test;

TEST(DroppedMoveLines, ARepeatingMoveOrReplyKeepsItsLine) {
    constexpr LoopSettings kLogged{1, 0, true, false};
    struct Case {
        const char* name;
        std::vector<const char*> line;  // played before the loop's root
        const char* move;
        std::vector<std::string> log;
    };
    // Knights out and home again: Nf3 Nf6 Ng1 Ng8 brings back the first
    // position; the reply Ng8 after Ng1 does so for the position after Nf6.
    const Case cases[] = {
        {"the move", {"g1f3", "g8f6", "f3g1", "f6g8"}, "g1f3", {"move g1f3 6", "result 255 7"}},
        {"the reply", {"g1f3", "g8f6"}, "f3g1", {"move f3g1 8", "move f6g8 7", "result 255 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblem fake;
        TestPosition pos("6nk/8/8/8/8/8/8/K5N1 w", 11);
        fake.Attach(pos.Board());
        TChessboard* start = PlayLine(pos.Board(), c.line);
        ScopedScript script;
        script.order = [](TChessboard& d, int count, TMove* replies) {
            count = d.FilterLegalBlackMoves(replies, uint8_t(count));
            for (int i = 0; i < count; ++i)
                if (MoveText(replies[i]) == "f6g8") std::swap(replies[0], replies[i]);
            return count;
        };
        EXPECT_EQ(RunLoop<kLogged>(*start, c.move), 0);
        EXPECT_TRUE(script.nodes.empty()) << "nothing after the repetition is searched";
        EXPECT_EQ(script.log, c.log);
    }
}

}  // namespace
