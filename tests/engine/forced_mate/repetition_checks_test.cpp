// The check lists that let the repetition test judge: a check that brings
// back an earlier position of the line is no candidate, and a check whose
// replies only take Black's last move back into a repetition forces nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/forced_mate/check_sequences.h"
#include "engine/support/search_test_support.h"

namespace {

std::vector<std::string> SafeChecks(TChessboard& b) {
    TMove out[256];
    const uint8_t n = ListSafeNonRepeatingChecks(b, out);
    std::vector<std::string> kept;
    for (uint8_t i = 0; i < n; ++i) kept.push_back(MoveText(out[i]));
    return kept;
}

TEST(RepetitionAwareChecks, ARepeatingCheckIsNotListed) {
    struct Case {
        const char* about;
        std::vector<const char*> line;
        std::vector<std::string> kept;
    } cases[] = {
        {"fresh line: both rook checks", {}, {"a1a8", "a1h1"}},
        // Ra8+ Kh7 Ra1 Kh8: Ra8+ now brings back the position after the first.
        {"Ra8+ would repeat the position of four half-moves before", {"a1a8", "h8h7", "a8a1", "h7h8"}, {"a1h1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos("7k/8/8/8/8/2K5/8/R7 w", 9);
        TChessboard* at = c.line.empty() ? &pos.Board() : PlayLine(pos.Board(), c.line);
        EXPECT_EQ(SafeChecks(*at), c.kept);
    }
}

TEST(RepetitionAwareChecks, ACheckForcingOnlyATakeBackIntoARepetitionFails) {
    // The f6 pawn holds g7: after Ra8+ the king's one reply is Kh7, taking
    // back Black's last move h7-h8. Rh1+ lets it go to g8.
    TMove out{};
    TestPosition fresh("8/7k/5P2/8/8/8/8/R5K1 b", 10);
    ASSERT_TRUE(FindCheckForcingReturn(*PlayLine(fresh.Board(), {"h7h8"}), &out));
    EXPECT_EQ(MoveText(out), "a1a8");
    TestPosition line("7k/8/5P2/8/8/8/8/R5K1 w", 11);
    EXPECT_FALSE(FindCheckForcingReturn(*PlayLine(line.Board(), {"a1a8", "h8h7", "a8a1", "h7h8"}), &out))
        << "Kh7 now brings back the position after the first Kh7";
}

}  // namespace
