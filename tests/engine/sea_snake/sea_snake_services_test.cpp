// The sea-snake finder's single tests: the bishop's threat test, the
// queen's neighbour test and the white king's region (the mates the threat
// test claims checked by brute force).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/support/brute_mate.h"
#include "engine/sea_snake/detail/sea_snake_services.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/predicates/white_king_route_maps.h"

using core::detail::AnalyseWhiteKingRegion;
using core::detail::CanListedBlackQueenMoveAgain;
using core::detail::TestSeaSnakeBishopThreat;

namespace {

TEST(SeaSnakeBishopThreat, ThreatsAndTheirMove) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
        const char* move;  // the threat left in the context ("" none)
    };
    const Case cases[] = {
        {"a mate in one is a threat no reply meets", "6k1/5ppp/8/8/8/8/8/R5K1 w", 5, true, "a1-a8"},
        {"the same in a deep position, cut to five half-moves", "6k1/5ppp/8/8/8/8/8/R5K1 w", 31, true, "a1-a8"},
        {"too few half-moves: the short tests' business", "6k1/5ppp/8/8/8/8/8/R5K1 w", 3, false, ""},
        {"a lone rook has no threat", "8/8/8/4k3/8/8/8/R3K3 w", 31, false, ""},
        {"Black to move", "6k1/5ppp/8/8/8/8/8/R5K1 b", 6, false, ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        t.board.m_shPliesLeft = c.plies;
        t.board.m_pSearchContext->m_nMateMove = TMove{};
        EXPECT_EQ(Unchanged(t.board, [&] { return TestSeaSnakeBishopThreat(t.board); }, c.name), c.expected)
            << c.name;
        if (c.expected) {
            EXPECT_EQ(MovesAsText(&t.board.m_pSearchContext->m_nMateMove, 1), c.move) << c.name;
        }
    }
}

// Every threat it claims is a mate in three at most.
TEST(SeaSnakeBishopThreat, ClaimedThreatsMate) {
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(400, 3511u, 5)) {
        if (fen.compare(fen.size() - 2, 2, " w") != 0) continue;
        TestBoard t(fen, 5);
        t.board.m_shPliesLeft = 5;
        ++positions;
        if (!TestSeaSnakeBishopThreat(t.board)) continue;
        ++claims;
        SCOPED_TRACE(fen);
        EXPECT_TRUE(BruteWhiteMates(t.board, 5));
    }
    EXPECT_GT(positions, 100);
    EXPECT_GT(claims, 3);
}

// Black: king a8 and the queen a1; White: king g3, rook d2 (a2, b2, c2) and
// knight e2 (c1). b1 is free, and from b1 the queen has nowhere further.
constexpr const char* kQueenTied = "k7/8/8/8/8/6K1/3RN3/q7 w";

TEST(SeaSnakeQueenNeighbour, TiedGuardedAndFree) {
    struct Case {
        const char* name;
        const char* fen;
        const char* queen;
        const char* neighbour;
        bool expected;
        int listCount;       // the queen's list afterwards (her square first)
        const char* guard;   // the white guard that joins the second list ("" none)
    };
    const Case cases[] = {
        {"a free neighbour with no square beyond", kQueenTied, "a1", "b1", true, 2, ""},
        {"a neighbour a free rook holds", kQueenTied, "a1", "b2", true, 1, "d2"},
        {"without the knight she goes on to c1", "k7/8/8/8/8/6K1/3R4/q7 w", "a1", "b1", false, 2, ""},
        // The queen shields her king from the bishop a1: stepping off checks.
        {"the step lets White check", "7k/6q1/8/8/8/8/8/B3K3 w", "g7", "f7", true, 1, ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 31);
        TSmallSquareList list{}, busy{}, second{};
        TSquareList figures{};
        list.AddUnique(Sq(c.queen));
        const bool answer = Unchanged(
            t.board,
            [&] { return CanListedBlackQueenMoveAgain(t.board, Sq(c.queen), Sq(c.neighbour), list, busy, second,
                                                      figures); },
            c.name);
        EXPECT_EQ(answer, c.expected) << c.name;
        EXPECT_EQ(list.m_byCount, c.listCount) << c.name;
        if (*c.guard) {
            EXPECT_TRUE(second.Contains(Sq(c.guard))) << c.name;
        } else {
            EXPECT_EQ(second.m_byCount, 0) << c.name;
        }
    }
}

// Black cannot move at all: the rook c6, pinned on the diagonal by the
// bishop e4, fences the white king into d1-h5 with its file and rank (its
// own square, holding a black figure, is no square for the king either).
TEST(SeaSnakeWhiteKingRegion, ReachableSafeSquaresOnly) {
    TestBoard t("k7/p2N4/P1r5/8/4B3/8/8/4K3 w", 41);
    TSeaSnakeRecord record{};
    int8_t allowed[64];
    std::memset(allowed, 0x55, sizeof allowed);
    AssertUnchangedBy(t.board, "region", [&] { AnalyseWhiteKingRegion(t.board, record, allowed); });
    for (uint8_t q = 0; q < 64; ++q) {
        const bool inFence = FileOf(q) >= 3 && RankOf(q) <= 4 && q != Sq("e4");
        EXPECT_EQ(allowed[q], inFence ? 1 : 0) << int(q);
    }
    // a5 would be safe, but the king cannot get there.
    TSmallSquareList continuations{};
    EXPECT_EQ(IsSquareSafeForWhiteKingA(t.board, F("a5"), R("a5"), record, continuations, nullptr), 1);
}

}  // namespace
