// Is a black rook locked in: by its own men, by white guards that Black
// cannot answer, or free through a line or a neighbouring square?
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/rook_confinement.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(RookConfinement, ShutInAndConfined) {
    struct Case {
        const char* name;
        const char* fen;
        const char* rook;
        bool shutIn, confined;
        std::vector<const char*> reached;  // L after the shut-in test
    } cases[] = {
        {"hemmed in by its own men", "r1k5/pp6/8/8/8/8/8/K7 w", "a8", true, true, {"a8", "b8"}},
        {"an open file", "r3k3/8/8/8/8/8/8/K7 w", "a8", false, false, {"a8"}},
        // Every square down the file is held by the white rook (Black answers
        // with the rook alone), but the white rook itself is an exit.
        {"a white rook on the file is an exit", "r1k5/1p6/8/8/8/8/8/R6K w", "a8", false, false, {"a8"}},
    };
    // The confinement count: the rook's own square and the usable squares of
    // one line may be two, not three.
    const struct {
        const char* name;
        const char* fen;
        bool confined;
    } counts[] = {
        {"a7 and its own square", "r1k5/1p6/p7/8/8/8/8/K7 w", true},
        {"a7, a6 and its own square", "r1k5/1p6/1p6/p7/8/8/8/K7 w", false},
    };
    for (const auto& c : counts) {
        TestBoard t(c.fen);
        TSmallSquareList L{}, D{};
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBlackRookConfined(t.board, F("a8"), R("a8"), L, D); }, c.name),
                  c.confined)
            << c.name;
    }
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        TSmallSquareList L{}, D{}, G{};
        TSquareList T{};
        const bool shut = Unchanged(b, [&] { return IsBlackRookShutIn(b, F(c.rook), R(c.rook), L, D, G, T); }, c.name);
        EXPECT_EQ(shut, c.shutIn) << c.name;
        EXPECT_EQ(L.m_byCount, c.reached.size()) << c.name;
        for (const char* s : c.reached) EXPECT_TRUE(L.Contains(Sq(s))) << c.name << ": " << s;
        if (!shut) {
            EXPECT_EQ(G.m_byCount, 0) << c.name << ": an exit gives the guard list back";
        }
        TSmallSquareList L2{};
        EXPECT_EQ(Unchanged(b, [&] { return IsBlackRookConfined(b, F(c.rook), R(c.rook), L2, D); }, c.name), c.confined)
            << c.name;
    }
}

}  // namespace
