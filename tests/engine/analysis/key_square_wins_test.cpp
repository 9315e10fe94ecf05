// The key-square searches by depth and the lone pawn guarding a square.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/analysis/key_square_wins.h"
#include "engine/support/search_test_support.h"

namespace {

// A fake search that succeeds from a given depth on and records the depths
// it was asked for.
std::vector<int> g_asked;
// Zero stands for a search that never wins, as real depths start at 1.
int g_winsFrom = 0;
// The depth is recorded before the outcome is decided, so the list also shows the depths that
// failed and their order.
bool FakeSearch(TChessboard& b, int depth) {
    g_asked.push_back(depth);
    if (g_winsFrom == 0 || depth < g_winsFrom) return false;
    b.m_pSearchContext->m_KeySearchMove = TMove{1, 9, 0, 0};
    return true;
}
// The depth is stored negated, which lets a row tell this function from FakeSearch in the same
// list.
bool FakeLast(TChessboard& b, int depth) {
    g_asked.push_back(-depth);
    b.m_pSearchContext->m_KeySearchMove = TMove{2, 10, 0, 0};
    return true;
}

TEST(KeySquareWins, FirstWinningDepth) {
    struct Case {
        const char* name;
        int target;
        int winsFrom;
        int deepest;
        bool withLast;
        int expected;
        std::vector<int> asked;  // negative: the last member
    };
    // With 4 as the deepest depth and a last member given, FakeSearch is asked for 1, 2 and 3 and
    // FakeLast for 4, so the list reads 1, 2, 3, -4. With a target of -1 nothing may be asked at
    // all, although the fake would win at depth 1.
    const Case cases[] = {
        {"no target: nothing is searched", -1, 1, 7, false, 0, {}},
        {"the first depth that wins", 20, 3, 7, false, 3, {1, 2, 3}},
        {"no depth wins", 20, 0, 7, false, 0, {1, 2, 3, 4, 5, 6, 7}},
        {"the deepest depth runs the last member", 20, 0, 4, true, 4, {1, 2, 3, -4}},
    };
    for (const Case& c : cases) {
        TestPosition pos("7k/8/8/8/8/8/8/KR6 w", 9);
        TChessboard& b = pos.Board();
        b.m_pSearchContext->m_chKeySearchTarget = int8_t(c.target);
        g_asked.clear();
        g_winsFrom = c.winsFrom;
        // The out move starts with a value that neither fake produces, so a routine that left it
        // untouched would be noticed.
        TMove move{7, 7, 0, 0};
        const uint16_t depth = FirstWinningDepth(b, &move, &FakeSearch, c.deepest, c.withLast ? &FakeLast : nullptr);
        EXPECT_EQ(depth, c.expected) << c.name;
        EXPECT_EQ(g_asked, c.asked) << c.name;
        if (depth) {
            EXPECT_TRUE(TMove::IsSameMove(move, b.m_pSearchContext->m_KeySearchMove)) << c.name;
        } else {
            EXPECT_TRUE(TMove::IsSameMove(move, TMove{})) << c.name << ": the out move is cleared";
        }
    }
}

TEST(KeySquareWins, Searches) {
    struct Case {
        const char* name;
        const char* fen;
        int target;
        TKeySquareSearch search;
        int depth;
        const char* move;  // the first move found; null: no win
    };
    // The knight on f6 guards d5; taking it frees the square unless Black
    // covers it again with the rook (a quiet defence).
    const char* guard = "7k/6p1/r4n2/6B1/8/8/8/3R2K1 w";
    // Targets are square indices: 33 is 1 + 8 * 4, b5, and 35 is d5. In the mate row the target is
    // 24, a4, which Rb1-b8 does not touch, so the win comes from the mate alone.
    const Case cases[] = {
        {"a quiet move onto a free target", "7k/8/8/8/8/8/8/KR6 w", 33, &FindKeySquareWin, 1, "b1-b5"},
        {"the target is guarded", guard, 35, &FindKeySquareWin, 1, nullptr},
        {"a mate wins too", "7k/8/6K1/8/8/8/8/1R6 w", 24, &FindKeySquareWin, 1, "b1-b8"},
        {"the rook's quiet cover refutes the capture of the guard", guard, 35, &FindKeySquareWin, 2, nullptr},
        {"the alternative search leaves quiet defences out", guard, 35, &FindKeySquareWinAlt, 2, "g5-f6"},
        {"the extended search counts a target left open", guard, 35, &FindKeySquareWinExtended, 1, "g5-f6"},
        {"no target, no search", "7k/8/8/8/8/8/8/KR6 w", -1, &FindKeySquareWin, 1, nullptr},
    };
    for (const Case& c : cases) {
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        b.m_pSearchContext->m_chKeySearchTarget = int8_t(c.target);
        b.m_pSearchContext->m_KeySearchMove = TMove{};
        // The copy is compared byte by byte after the search. The found move is kept in the
        // context behind a pointer, so storing it does not count as a change of the position.
        const TChessboard before = b;
        const bool won = c.search(b, c.depth);
        EXPECT_EQ(won, c.move != nullptr) << c.name;
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << c.name << ": the position changed";
        if (won && c.move) {
            // The text has the form b1-b5, so the second square begins at offset 3.
            const auto square = [](const char* t) { return uint8_t((t[0] - 'a') + 8 * (t[1] - '1')); };
            const TMove& found = b.m_pSearchContext->m_KeySearchMove;
            EXPECT_EQ(found.m_byFrom, square(c.move)) << c.name;
            EXPECT_EQ(found.m_byTo, square(c.move + 3)) << c.name;
        }
    }
}

// The result is the square of the pawn, or 0 when there is no such guard; a pawn can never stand
// on a1, so 0 is free for that use.
TEST(KeySquareWins, LoneUnprotectedPawnGuard) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t square;
        uint8_t expected;
    };
    // Square 27 is d4 and 36 is e5, from where a black pawn attacks d4. A pawn on f6 protects it,
    // and a second pawn on c5 attacks d4 as well; either is enough for 0.
    const Case cases[] = {
        {"one loose pawn guards d4", "7k/8/8/4p3/8/8/8/K7 w", 27, 36},
        {"the pawn is protected", "7k/8/5p2/4p3/8/8/8/K7 w", 27, 0},
        {"two pawns guard the square", "7k/8/8/2p1p3/8/8/8/K7 w", 27, 0},
        {"a knight guards it", "7k/8/8/8/8/4n3/8/K7 w", 27, 0},
        {"nobody guards it", "7k/8/8/8/8/8/8/K7 w", 27, 0},
    };
    for (const Case& c : cases) {
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(FindLoneUnprotectedPawnGuard(pos.Board(), c.square), c.expected) << c.name;
    }
}

}  // namespace
