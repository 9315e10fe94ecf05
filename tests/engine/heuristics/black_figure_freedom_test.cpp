// How free Black's men are: figures with a move that avoids a quick mate,
// figures with no useful move at all, pawn breaks and the pawns a white
// bishop holds back. Every answer leaves the record as it was.
#include <gtest/gtest.h>

#include "engine/heuristics/black_figure_freedom.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Black: Kg8 with its back rank shut by f7 g7 h7; the knight on a1 can only
// go where it does not cover e8, so each of its moves allows Re8 mate.
constexpr const char* kBackRankKnight = "6k1/5ppp/8/8/8/8/8/n3R1K1 w";

TEST(BlackFigureFreedom, FigureWithSafeMove) {
    const NamedCase cases[] = {
        {"no black figure", "4k3/8/8/8/8/8/4P3/4K3 w", false},
        {"a free knight against a bare king", "n3k3/8/8/8/8/8/8/4K3 w", true},
        {"every knight move allows the back-rank mate", kBackRankKnight, false},
        {"the same with a flight on f7", "6k1/6pp/8/8/8/8/8/n3R1K1 w", true},
        {"Black to move: asked at once", "6k1/5ppp/8/8/8/8/8/n3R1K1 b", false},
        // White passes out of the rook's check: the checker counts untested.
        {"the rook that checks White", "8/8/8/8/8/7k/8/r6K w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasBlackFigureWithSafeMove(b) == 1; });
}

TEST(BlackFigureFreedom, StuckFigures) {
    struct Case {
        const char* name;
        const char* fen;
        int stuck;
    };
    const Case cases[] = {
        {"the back-rank knight", kBackRankKnight, 1},
        {"a knight whose squares are both taken", "8/2R5/8/3k4/8/8/P7/n6K b", 1},
        {"the same knight with b3 free", "8/2R5/8/3k4/8/8/8/n6K b", 0},
        {"the king and pawns are no figures", "6k1/5ppp/8/8/8/8/8/4R1K1 w", 0},
        {"two stuck knights", "6k1/5ppp/8/8/8/8/8/n3R1Kn w", 2},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CountStuckBlackFigures(t.board); }), c.stuck) << c.name;
    }
}

// A figure the unblock list holds is left out unless its listed square came
// from the predefined squares.
TEST(BlackFigureFreedom, StuckFiguresOnTheList) {
    for (const bool predefined : {false, true}) {
        TestBoard t(kBackRankKnight);
        TChessboard& b = t.board;
        TSearchContext& ctx = *b.m_pSearchContext;
        b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        ctx.m_byDLFUCount = 1;
        ctx.m_aDLFUSquares[0] = Sq("a1");
        b.m_aDLFUBoardSquares[0] = Sq("a1");
        ctx.m_PredefinedDLFUSquares.Clear();
        if (predefined) ctx.m_PredefinedDLFUSquares.AddUnique(Sq("a1"));
        EXPECT_EQ(CountStuckBlackFigures(b), predefined ? 1 : 0) << predefined;
    }
}

TEST(BlackFigureFreedom, PawnBreak) {
    const NamedCase cases[] = {
        {"a free push", "4k3/8/8/8/3p4/8/8/6K1 w", true},
        {"the push square taken by a bishop", "4k3/8/8/8/3p4/8/8/5BK1 w", false},
        {"a blocked pawn", "4k3/8/8/8/3p4/3N4/8/6K1 w", false},
        {"a blocked pawn takes a knight", "4k3/8/8/8/3p4/3NN3/8/6K1 w", true},
        {"a double step past the guarded square", "4k3/3p4/8/8/8/8/7B/6K1 w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasBlackPawnBreak(b); });
}

TEST(BlackFigureFreedom, PawnAdvancesCoveredByBishop) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    // The b1 bishop takes on c2, d3 and e4, in front of the three pawns.
    constexpr const char* held = "7k/8/8/4p3/3p4/2p5/8/1B4K1 w";
    const Case cases[] = {
        {"three pawns held by the bishop", held, 17, true},
        {"too few half-moves left", held, 15, false},
        {"a rook instead of the bishop", "7k/8/8/4p3/3p4/2p5/8/1R4K1 w", 17, false},
        {"a knight supports c2 and d3", "7k/8/8/4p3/1n1p4/2p5/8/1B4K1 w", 17, false},
        {"a pawn could take a white knight", "7k/8/8/4p3/3p1N2/2p5/8/1B4K1 w", 17, false},
        {"a free pawn beside a held one", "7k/8/8/4pp2/3p4/2p5/8/1B4K1 w", 17, false},
        {"two pawns only", "7k/8/8/8/3p4/2p5/8/1B4K1 w", 17, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        t.board.m_shPliesLeft = c.plies;
        EXPECT_EQ(Unchanged(t.board, [&] { return AreBlackPawnAdvancesCoveredByWhiteBishop(t.board); }), c.expected)
            << c.name;
    }
}

}  // namespace
