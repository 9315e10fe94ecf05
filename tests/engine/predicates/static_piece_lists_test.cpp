// The static-piece lists of the single-queen mate: which men stand still,
// and which listed black pawns no black figure can replace.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/static_piece_lists.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Square lists become text such as "a1 b2 h2", so that a table row can state what it expects as a
// plain string. Each row sets up its own board, one call fills both lists, and both texts must
// match exactly. The order of the squares therefore counts as well as the members, and an empty
// list reads as an empty string.
std::string Names(const TSquareList& list) {
    std::string s;
    for (uint8_t i = 0; i < list.m_byCount; ++i) {
        if (!s.empty()) s += ' ';
        s += char('a' + FileOf(list.m_aSquares[i]));
        s += char('1' + RankOf(list.m_aSquares[i]));
    }
    return s;
}

TEST(StaticPieceLists, ColumnsAndFixedPawns) {
    struct Case {
        const char* name;
        const char* fen;
        const char* statics;
        const char* fixedPawns;
    };
    // In the last row the bishop d5 can run to b3 but not to b2, a square of the other colour, yet
    // neither pawn is expected as fixed.
    const Case cases[] = {
        {"the queen and the black king move", "k7/8/8/8/8/8/8/K1Q5 w", "a1", ""},
        {"a pawn on the second rank", "k7/8/8/8/8/8/1p6/K1Q5 w", "a1 b2", "b2"},
        {"a pawn over an empty square", "k7/8/8/8/8/1p6/8/K1Q5 w", "a1", ""},
        {"a pawn on a white blocker", "k7/8/8/8/8/1p6/1P6/K1Q5 w", "a1 b2 b3", "b3"},
        {"a rook can take the pawn's place", "k7/8/8/8/8/8/1p5r/K1Q5 w", "a1 b2 h2", ""},
        {"a figure reaches the pawn above", "k7/8/8/3b4/8/1p6/1p6/K1Q5 w", "a1 b2 b3 d5", ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSquareList statics{}, fixed{};
        ListStaticPieceSquares(t.board, statics, fixed);
        EXPECT_EQ(Names(statics), c.statics) << c.name;
        EXPECT_EQ(Names(fixed), c.fixedPawns) << c.name;
    }
}

}  // namespace
