// Mating captures (every one claimed checked by brute force on random
// positions), the white king's steps off a square, and figure moves after
// which no black reply escapes a short mate.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/mating_captures.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(MatingCaptures, CaptureForcingMate) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
        const char* move;  // the stored capture
    };
    const Case cases[] = {
        {"a capture that mates at once", "r6k/6pp/8/8/8/8/8/R6K w", true, "a1-a8"},
        {"the king takes back an undefended man next to it", "5nk1/6pp/8/8/8/8/8/5Q1K w", false, nullptr},
        {"a capture that stalemates", "k7/p1K5/P7/8/8/8/8/n6R w", false, nullptr},
        // Qxc2 checks by itself and the queen h2 takes back along the rank:
        // a checking capture is judged like a quiet one, not only by the king.
        {"a checking capture a black piece takes back", "6R1/7B/8/K7/5p2/Pk6/2b4q/3Q4 w", false, nullptr},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        t.board.m_pSearchContext->m_nMateMove = TMove{};
        EXPECT_EQ(Unchanged(t.board, [&] { return FindWhiteCaptureForcingMate(t.board); }, c.name), c.expected)
            << c.name;
        if (c.move) {
            const TMove stored = t.board.m_pSearchContext->m_nMateMove;
            EXPECT_EQ(MoveOrder(&stored, 1), c.move) << c.name;
        }
    }
}

TEST(MatingCaptures, ClaimedCapturesMate) {
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(6000, 90210u, 6)) {
        if (fen.compare(fen.size() - 2, 2, " w") != 0) continue;
        TestBoard t(fen, 3);
        ++positions;
        if (!FindWhiteCaptureForcingMate(t.board)) continue;
        ++claims;
        SCOPED_TRACE(fen);
        // The stored capture, then a mate within the next two moves.
        TChessboard* after = nullptr;
        {
            const TMove m = t.board.m_pSearchContext->m_nMateMove;
            after = Play(t.board, MoveOrder(&m, 1).c_str());
        }
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(BruteBlackLoses(*after, 2));
    }
    EXPECT_GT(positions, 500);
    EXPECT_GT(claims, 15);
}

TEST(MatingCaptures, WhiteKingSteps) {
    // Already two steps away: true, nothing moves.
    {
        TestBoard t("k7/8/8/8/8/8/8/4K3 w");
        EXPECT_TRUE(Unchanged(t.board, [&] { return StepWhiteKingAwayFromSquare(t.board, F("e3"), R("e3")); }));
    }
    // Off its own square: the first neighbour in scan order, d1.
    {
        TestBoard t("k7/8/8/8/8/8/8/4K3 w");
        EXPECT_TRUE(StepWhiteKingOffSquare(t.board, F("e1"), R("e1")));
        EXPECT_EQ(t.board.WhiteKingSquare(), Sq("d1"));
        EXPECT_EQ(t.board.m_aBoard[Sq("d1")], WHITE_KING);
        EXPECT_EQ(t.board.m_aBoard[Sq("e1")], NO_PIECE);
    }
    // Away from e2 every neighbour is too close: false, nothing moves.
    {
        TestBoard t("k7/8/8/8/8/8/8/4K3 w");
        EXPECT_FALSE(Unchanged(t.board, [&] { return StepWhiteKingAwayFromSquare(t.board, F("e2"), R("e2")); }));
    }
    // Boxed in by its own men: false, nothing moves.
    {
        TestBoard t("k7/8/8/8/8/8/PP6/KB6 w");
        EXPECT_FALSE(Unchanged(t.board, [&] { return StepWhiteKingOffSquare(t.board, F("a1"), R("a1")); }));
    }
    // The only square (the rook takes b1 and b2 away) leaves the queen the
    // check Qg2+: the king still moves there.
    {
        TestBoard t("k5q1/8/8/8/8/1r6/8/K7 w");
        const int8_t checker = t.board.m_chBlackChecker;
        EXPECT_TRUE(StepWhiteKingOffSquare(t.board, F("a1"), R("a1")));
        EXPECT_EQ(t.board.WhiteKingSquare(), Sq("a2"));
        EXPECT_EQ(t.board.m_chBlackChecker, checker);
    }
}

TEST(MatingCaptures, FigureMoveForcingShortMate) {
    const NamedCase cases[] = {
        {"a rook mates on the back rank", "6k1/5ppp/8/8/8/8/8/R5K1 w", true},
        {"king and pawns are never tried", "6k1/5ppp/8/8/8/8/5PPP/6K1 w", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasWhiteFigureMoveForcingShortMate(b); });

    // Rxc8 mates; with the a8 rook as the key figure (behind the knight on
    // the king's rank) it is never tried.
    for (const bool key : {false, true}) {
        TestBoard t("R1n4k/6pp/8/8/8/8/8/K7 w");
        if (key) {
            t.board.m_nHeuristics = SH_KEYWHITEFIGURE;
            t.board.m_pSearchContext->m_byKeyWhiteFigureSquare = Sq("a8");
            t.board.m_pSearchContext->m_bKeyWhiteFigureIsRook = true;
        }
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteFigureMoveForcingShortMate(t.board); }) != 0, !key)
            << (key ? "the key figure" : "no key figure");
    }
}

TEST(MatingCaptures, BlackReplyEscapingShortMate) {
    struct Case {
        const char* name;
        const char* fen;
        uint32_t heuristics;
        bool expected;
    };
    const Case cases[] = {
        {"the same with SH_FINDFORCEDMATE, switched off and put back", "k7/8/1K6/8/8/8/8/7R b", SH_FINDFORCEDMATE,
         false},
        {"the only reply is mated next move", "k7/8/1K6/8/8/8/8/7R b", 0, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 4);
        t.board.m_nHeuristics = c.heuristics;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasBlackReplyEscapingShortMate(t.board); }, c.name) != 0,
                  c.expected)
            << c.name;
    }
}

}  // namespace
