// Forcing check lines: the depth rule, the checks left out, and, on random
// positions, every line claimed is a mate the brute-force search confirms.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/forcing_check_lines.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

enum class Entry { WithoutParry, OnlyReply, ContinueWithoutParry, ContinueOnlyReply };

bool Ask(TChessboard& b, Entry e, uint8_t depth) {
    switch (e) {
    case Entry::WithoutParry: return HasWhiteCheckWithoutParry(b, depth);
    case Entry::OnlyReply: return HasWhiteMoveForcingOnlyReply(b, depth);
    case Entry::ContinueWithoutParry: return ContinueWhiteCheckWithoutParry(b, depth);
    case Entry::ContinueOnlyReply: return ContinueWhiteMoveForcingOnlyReply(b, depth);
    }
    return false;
}

TEST(ForcingCheckLines, Cases) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        Entry entry;
        uint8_t depth;
        bool expected;
    };
    const char* backRank = "6k1/5ppp/8/8/8/8/8/R5K1 w";
    const char* ladder = "6k1/5pp1/8/5K2/8/8/8/RR6 w";  // Rb8+ Kh7 Rh1#
    const Case cases[] = {
        {"one half-move left: no check is tried", backRank, 1, Entry::WithoutParry, 7, false},
        {"one half-move left: the continuation is the mate in one", backRank, 1, Entry::ContinueWithoutParry, 7, true},
        {"a mating check answers at once", backRank, 3, Entry::WithoutParry, 7, true},
        {"a mating check, king-confined replies", backRank, 3, Entry::OnlyReply, 7, true},
        {"depth 1 from the caller tries nothing", backRank, 9, Entry::WithoutParry, 1, false},
        {"check, the single king step, mate", ladder, 3, Entry::WithoutParry, 7, true},
        {"discovered checks whose queen the rook takes are dropped", "7k/6p1/8/8/7N/2K5/8/r6Q w", 3,
         Entry::WithoutParry, 7, false},
        // A line of two checks and a mate: depth 7 finds it, depth 3 (the
        // second check cut to one half-move) does not.
        {"two checks and a mate within depth 7", "8/3P1Q2/8/2R5/1K1k4/8/8/8 w", 9, Entry::WithoutParry, 7, true},
        {"the same line is too long for depth 3", "8/3P1Q2/8/2R5/1K1k4/8/8/8 w", 9, Entry::WithoutParry, 3, false},
        {"depth 3, king-confined replies", "8/3P1Q2/8/2R5/1K1k4/8/8/8 w", 9, Entry::OnlyReply, 3, false},
        // White mates after a line whose check Black answers by taking the
        // checking piece: such a line is not followed.
        {"a check whose only reply takes the checker", "8/1kP1Q3/5B2/8/1P6/4K3/3B4/3B4 w", 7, Entry::WithoutParry, 7,
         false},
        {"an open king: two or more flights after every check", "8/8/8/4k3/8/8/8/Q3K3 w", 7, Entry::OnlyReply, 7,
         false},
        {"the continuation without a mate in one and depth 1", "8/8/8/4k3/8/8/8/Q3K3 w", 7, Entry::ContinueOnlyReply,
         1, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        EXPECT_EQ(Unchanged(t.board, [&] { return Ask(t.board, c.entry, c.depth); }, c.name), c.expected) << c.name;
    }
}

TEST(ForcingCheckLines, ClaimedLinesAreMates) {
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(3000, 1733u, 6)) {
        if (fen.size() < 2 || fen.compare(fen.size() - 2, 2, " w") != 0) continue;
        TestBoard t(fen, 5);
        ++positions;
        const bool parry = HasWhiteCheckWithoutParry(t.board, 7);
        const bool only = HasWhiteMoveForcingOnlyReply(t.board, 7);
        if (!parry && !only) continue;
        ++claims;
        SCOPED_TRACE(fen);
        EXPECT_TRUE(BruteWhiteMates(t.board, 5));
    }
    EXPECT_GT(positions, 100);
    EXPECT_GT(claims, 3);
}

}  // namespace
