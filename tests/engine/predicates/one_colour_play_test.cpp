// The one-colour play conditions: the knight's covered squares beside the
// king, the two knight tests, the pawn test and the bishop-square test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/predicates/one_colour_play.h"
#include "engine/run/search_context.h"
#include "engine/support/board_cases.h"
#include "engine/support/test_boards.h"

namespace {

std::string Covered(const char* knight, const char* king) {
    const TKnightCoveredSquares c = GetKingSquaresCoveredByKnight(Sq(knight), Sq(king));
    std::string s;
    for (int i = 0; i < c.m_byCount; ++i) {
        if (!s.empty()) s += ' ';
        s += char('a' + c.m_aSquares[i][0]);
        s += char('1' + c.m_aSquares[i][1]);
    }
    return s;
}

TEST(OneColourPlay, KingSquaresCoveredByKnight) {
    const struct {
        const char *knight, *king, *expected;
    } cases[] = {
        {"e4", "e5", "d6 f6"},
        {"d4", "e5", "e6 f5"},
        {"c3", "e5", "e4 d5"},
        {"a4", "a5", "b6"},   // the other candidate lies off the board
        {"e1", "e5", ""},     // four ranks away
        {"d3", "e5", "d4 d6"},  // a checking knight gets the two squares of its row
        {"g2", "e5", "f4"},   // |dx| = 2, |dy| = 3
        {"b8", "e5", ""},     // |dx| + |dy| = 6
    };
    for (const auto& c : cases) EXPECT_EQ(Covered(c.knight, c.king), c.expected) << c.knight << " " << c.king;
}

// Away from the checking distance the covered squares are exactly the king's
// neighbours the knight attacks.
TEST(OneColourPlay, CoveredSquaresAreTheAttackedNeighboursOfTheKing) {
    for (int n = 0; n < 64; ++n) {
        for (int k = 0; k < 64; ++k) {
            const int dx = std::abs((n & 7) - (k & 7)), dy = std::abs((n >> 3) - (k >> 3));
            if (n == k || dx * dy == 2) continue;
            std::set<int> expected;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = (k & 7) + df, r = (k >> 3) + dr;
                    if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8 &&
                        std::abs(f - (n & 7)) * std::abs(r - (n >> 3)) == 2)
                        expected.insert(r * 8 + f);
                }
            const TKnightCoveredSquares c = GetKingSquaresCoveredByKnight(uint8_t(n), uint8_t(k));
            std::set<int> got;
            for (int i = 0; i < c.m_byCount; ++i) got.insert(c.m_aSquares[i][1] * 8 + c.m_aSquares[i][0]);
            ASSERT_EQ(got, expected) << "knight " << n << " king " << k;
        }
    }
}

TEST(OneColourPlay, KnightsSoleGuardsOfOpenKingSquares) {
    const BoardCase cases[] = {
        {"no knight", "4k3/8/8/8/8/8/8/4K3 w", true},
        {"knight e4 alone on d6 and f6", "8/8/8/4k3/4N3/8/8/4K3 w", true},
        {"a rook on d6 doubles f6 only", "8/8/3R4/4k3/4N3/8/8/4K3 w", true},
        {"d6 and f6 both doubly guarded", "8/8/R7/4k3/4N3/8/8/4K3 w", false},
        {"black knights on both squares", "8/8/3n1n2/4k3/4N3/8/8/4K3 w", false},
        {"a black bishop leaves its square open", "8/8/3b1n2/4k3/4N3/8/8/4K3 w", true},
        {"a knight far away covers nothing", "4k3/8/8/8/8/8/8/N3K3 w", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return AreWhiteKnightsSoleGuardsOfOpenKingSquares(b); });
}

TEST(OneColourPlay, KnightTestsWithoutTracking) {
    // Untracked squares: the first test answers false, the second still
    // reads the stored knight squares.
    TestBoard t("8/8/8/4k3/8/3N4/8/4K3 w");
    ASSERT_TRUE(AreWhiteKnightsSoleGuardsNearBlackKing(t.board));
    t.board.m_bPieceSquaresTracked = false;
    EXPECT_FALSE(AreWhiteKnightsSoleGuardsOfOpenKingSquares(t.board));
    EXPECT_TRUE(AreWhiteKnightsSoleGuardsNearBlackKing(t.board));
}

TEST(OneColourPlay, KnightsSoleGuardsNearBlackKing) {
    const BoardCase cases[] = {
        {"no knight", "4k3/8/8/8/8/8/8/4K3 w", true},
        // Nd3 toward e5: e5 itself is the first candidate (one file, two ranks).
        {"knight d3 guards its jump toward the king alone", "8/8/8/4k3/8/3N4/8/4K3 w", true},
        // Nc3: d5 and e4; the rooks on d1 and h4 guard one each as well.
        {"rooks guard both jump squares too", "8/8/8/4k3/7R/2N5/8/3RK3 w", false},
        {"rook guards only the first jump square", "8/8/8/4k3/8/2N5/8/3RK3 w", true},
        {"three files and three ranks away", "8/8/8/4k3/8/8/1N6/4K3 w", false},
        {"the jump toward the king runs off the board", "4k3/4N3/8/8/8/8/8/K7 w", false},
        {"four ranks away", "4k3/8/8/8/4N3/8/8/4K3 w", false},
        // Same file: d3/f3 toward the king; the a-file knight has only b-file jumps.
        {"knight on the king's file", "8/8/8/4k3/8/8/4N3/K7 w", true},
        {"knight on the edge file, king's file", "8/8/8/k7/8/8/N7/7K w", true},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return AreWhiteKnightsSoleGuardsNearBlackKing(b); });
}

TEST(OneColourPlay, PawnsFitForOneColourPlay) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t colour;
        bool expected;
    } cases[] = {
        {"no pawns, dark", "4k3/8/8/8/8/8/8/4K3 w", 0, true},
        {"no pawns, light", "4k3/8/8/8/8/8/8/4K3 w", 1, true},
        // d5 is light: White plays on dark squares. A black piece blocks it.
        {"black pawn blocked by a black piece", "k7/8/8/3p4/3n4/8/8/K7 w", 0, true},
        {"black pawn blocked by an unprotected white piece", "k7/8/8/3p4/3N4/8/8/K7 w", 0, true},
        {"black pawn blocked by a white piece Black attacks", "k7/8/8/1n1p4/3N4/8/8/K7 w", 0, false},
        {"black pawn on White's colour", "k7/8/8/4p3/4N3/8/8/K7 w", 0, false},
        {"black pawn free to push", "k7/8/8/3p4/8/8/8/K7 w", 0, false},
        {"black pawn with a capture", "k7/8/8/3p4/2B5/8/8/K7 w", 0, false},
        // Pinned along its file: the capture is no threat, the push is held.
        {"black pawn pinned on its file", "3k4/8/8/3p4/2B5/8/8/K2R4 w", 0, true},
        {"black pawn pinned on its rank: no push", "8/8/8/R2p3k/8/8/8/K7 w", 0, true},
        {"the square below attacked by both sides", "k7/8/8/1n1p4/8/8/8/K2R4 w", 0, false},
        {"white pawn on c6, rank 6", "k7/8/2P5/8/8/8/8/K7 w", 1, false},
        {"white pawn on h7 is never looked at", "k7/7P/8/8/8/8/8/K7 w", 1, true},
        {"white pawn on b2 alone", "k7/8/8/8/8/8/1P6/K7 w", 0, false},
        {"white pawn on b2 on the wrong colour", "k7/8/8/8/8/8/1P6/K7 w", 1, false},
        {"white pawn on b2 blocked by a black pawn", "k7/8/8/8/8/1p6/1P6/K7 w", 0, true},
        {"white pawn on c4, light, rank 4", "k7/8/8/8/2P5/8/8/K7 w", 1, true},
        {"white pawn on c4 on the wrong colour", "k7/8/8/8/2P5/8/8/K7 w", 0, false},
        // Ranks 3 and 5 bound the ranks where a lone white pawn passes.
        {"white pawn on d3, light, rank 3", "k7/8/8/8/8/3P4/8/K7 w", 1, true},
        {"white pawn on e5, dark, rank 5", "k7/8/8/4P3/8/8/8/K7 w", 0, true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(ArePawnsFitForOneColourPlay(t.board, c.colour), c.expected) << c.name;
    }
}

TEST(OneColourPlay, SquareFitForOneColourPlay) {
    const SquareCase cases[] = {
        {"more than one step from the king", "k7/8/8/8/8/8/8/6bK w", "g1", true},
        // b8 is dark, the king's a8 light: the white rook attacks b8.
        {"next to the king, attacked, other colour", "kb6/8/8/8/8/8/8/1R5K w", "b8", true},
        {"next to the king, not attacked", "kb6/8/8/8/8/8/8/7K w", "b8", false},
        // b7 is light like a8.
        {"next to the king, attacked, same colour", "k7/1b6/8/8/8/8/8/1R5K w", "b7", false},
    };
    ExpectEachSquare(cases, [](TChessboard& b, uint8_t s) { return IsSquareFitForOneColourPlay(b, s); });
}

TEST(OneColourPlay, SquareFitAfterABlackKingMoveOutOfNoCheck) {
    // 1... Kb8-a8 2. Kh1-g1: the king stood next to the bishop's square two
    // plies ago by a king move from a position without check.
    TestBoard t("1k6/1b6/8/8/8/8/8/7K b", 20);
    TChessboard* p1 = Play(t.board, "b8-a8");
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = Play(*p1, "h1-g1");
    ASSERT_NE(p2, nullptr);
    TChessboard* p3 = Play(*p2, "a8-a7");
    ASSERT_NE(p3, nullptr);
    // b7 is next to the king on a7, unattacked: only the history lets it pass.
    EXPECT_TRUE(IsSquareFitForOneColourPlay(*p3, Sq("b7")));
    EXPECT_FALSE(IsSquareFitForOneColourPlay(*p1, Sq("b7")));
    // The king's move is read through the parents: no ply stack needed.
    TChessboard detached = *p3;
    detached.m_pSearchContext = nullptr;
    EXPECT_TRUE(IsSquareFitForOneColourPlay(detached, Sq("b7")));

    // The same king walk out of a check (Be5 on b8) does not count.
    TestBoard checked("1k6/1b6/8/4B3/8/8/7K/8 b", 20);
    TChessboard* c1 = Play(checked.board, "b8-a8");
    ASSERT_NE(c1, nullptr);
    TChessboard* c2 = Play(*c1, "h2-h3");
    ASSERT_NE(c2, nullptr);
    TChessboard* c3 = Play(*c2, "a8-a7");
    ASSERT_NE(c3, nullptr);
    EXPECT_FALSE(IsSquareFitForOneColourPlay(*c3, Sq("b7")));
}

TEST(OneColourPlay, SquareFitRightAfterAMoveOntoIt) {
    // 1. Ke1-d1 Bc6-b7 2. Kd1-e1: the bishop came to the empty b7 one ply ago.
    TestBoard t("k7/8/2b5/8/8/8/8/4K3 w", 20);
    TChessboard* p1 = Play(t.board, "e1-d1");
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = Play(*p1, "c6-b7");
    ASSERT_NE(p2, nullptr);
    TChessboard* p3 = Play(*p2, "d1-e1");
    ASSERT_NE(p3, nullptr);
    EXPECT_TRUE(IsSquareFitForOneColourPlay(*p3, Sq("b7")));
    EXPECT_FALSE(IsSquareFitForOneColourPlay(*p3, Sq("b8")));  // no move went there

    // A capture on b7 does not count: the square was not empty before.
    TestBoard taken("k7/1N6/2b5/8/8/8/8/4K3 w", 20);
    TChessboard* q1 = Play(taken.board, "e1-d1");
    ASSERT_NE(q1, nullptr);
    TChessboard* q2 = Play(*q1, "c6-b7");
    ASSERT_NE(q2, nullptr);
    TChessboard* q3 = Play(*q2, "d1-e1");
    ASSERT_NE(q3, nullptr);
    EXPECT_FALSE(IsSquareFitForOneColourPlay(*q3, Sq("b7")));
}

}  // namespace
