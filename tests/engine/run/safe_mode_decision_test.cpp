// The safe-mode decision of the automatic choice and its two small tests.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "engine/predicates/move_chain.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/run/safe_mode_decision.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

uint8_t Sq(const char* name) { return SquareOf(uint8_t(name[0] - 'a'), uint8_t(name[1] - '1')); }

TEST(DecideSafeMode, Table) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint32_t mask;
        bool seaSnake;
        bool alreadySafe;
        bool expected;
    };
    // A quiet middle position: White ahead, several black men mobile.
    const char* quiet = "4k3/pppp4/8/8/8/8/PPPP4/R3K2R w";
    const Case cases[] = {
        {"safe mode already on", "4k3/8/8/8/8/8/7r/Q3K3 w", 15, 0, false, true, false},
        {"twelve half-moves", "4k3/8/8/8/8/8/7r/Q3K3 w", 12, 0, false, false, false},
        // Twice Black's material below White's: 10 < 12 with a knight beside
        // the queen, not 10 < 9 with the queen alone.
        {"a lone black rook against queen and knight", "4k3/8/8/8/8/8/7r/Q3K1N1 w", 15, 0, false, false, true},
        {"a lone black rook against a lone queen", "4k3/8/8/8/8/8/7r/Q3K3 w", 15, 0, false, false, false},
        {"the rook with a pawn", "4k3/7p/8/8/8/8/7r/Q3K3 w", 15, 0, false, false, false},
        {"a sweeping rook", quiet, 15, SH_SWEEPINGWHITEROOK, false, false, true},
        {"a lone white pawn decides nothing", "4k3/8/8/8/8/8/P6r/4K3 w", 15, SH_SWEEPINGWHITEROOK, false, false, false},
        {"a sea snake", quiet, 15, 0, true, false, true},
        {"a sea snake with a running pawn column", "4k3/p7/p7/p7/8/8/1PPP4/R3K2R w", 15, SH_SEASNAKE, false, false,
         false},
        {"the column blocked by a white pawn", "4k3/p7/p7/p7/P7/8/1PPP4/R3K2R w", 15, SH_SEASNAKE, false, false, true},
        {"nothing special", quiet, 15, 0, false, false, false},
        // The bishop c8 is Black's one movable man and White's king its only
        // active one: a pendulum White cannot stop. Nothing else in the
        // position asks for safe mode, as the same with a free white pawn shows.
        {"a lone movable bishop against the lone active king", "k1b5/p1P5/P1P5/8/8/1p6/1P6/B6K w", 31, 0, false,
         false, true},
        {"the same with a white pawn to move", "k1b5/p1P5/P1P5/8/8/1p6/1P5P/B5K1 w", 31, 0, false, false, false},
        // Only the black king moves, with a flight, and White mates in two.
        {"a mate in two against the lone king", "7k/8/6K1/8/8/8/8/R7 w", 15, 0, false, false, true},
    };
    for (const Case& c : cases) {
        FakeProblem problem;
        problem.m_bSafeMode = c.alreadySafe;
        TestPosition p(c.fen, c.plies);
        TChessboard& b = p.Board();
        problem.Attach(b);
        b.m_nHeuristics = c.mask;
        b.m_nHeurParams = ComputeHeurParams(b);
        EXPECT_EQ(DecideSafeMode(b, c.seaSnake, nullptr), c.expected) << c.name;
        EXPECT_EQ(problem.m_bSafeMode, c.alreadySafe || c.expected) << c.name;
    }
}

// The key figure is all White has to move: only the black king can move,
// and White's active men other than the key figure number fewer than two.
TEST(DecideSafeMode, KeyFigureAloneWithTheKing) {
    struct Case {
        const char* name;
        const char* fen;
        uint32_t mask;
        bool expected;
    };
    const Case cases[] = {
        {"the key rook and the king", "8/8/8/4k3/8/8/8/R6K w", SH_KEYWHITEFIGURE, true},
        {"the same without the key figure", "8/8/8/4k3/8/8/8/R6K w", 0, false},
        {"a knight besides", "8/8/8/4k3/8/8/8/R5NK w", SH_KEYWHITEFIGURE, false},
    };
    for (const Case& c : cases) {
        FakeProblem problem;
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_byKeyWhiteFigureSquare = Sq("a1");
        b.m_nHeuristics = c.mask;
        b.m_nHeurParams = ComputeHeurParams(b);
        EXPECT_EQ(DecideSafeMode(b, false, nullptr), c.expected) << c.name;
        EXPECT_EQ(problem.m_bSafeMode, c.expected) << c.name;
    }
}

TEST(DecideSafeMode, MateInTwoIgnoringChecks) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"a mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w", true},
        // Ra1-a7 and Ra8 mate whatever the king does.
        {"rook and king against the cornered king", "7k/8/6K1/8/8/8/8/R7 w", true},
        {"a bare rook far from the king", "4k3/8/8/8/8/8/8/R3K3 w", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        EXPECT_EQ(HasWhiteMateInTwoIgnoringChecks(p.Board()), c.expected) << c.name;
    }
}

TEST(DecideSafeMode, BishopRegionCoveredByWhitePawns) {
    struct Case {
        const char* name;
        const char* fen;
        const char* bishop;
        bool expected;
    };
    const Case cases[] = {
        {"open diagonals", "4k3/8/8/8/3b4/8/8/4K3 w", "d4", false},
        {"walled in by its own pawns", "4k3/8/8/2p1p3/3b4/2p1p3/8/4K3 w", "d4", true},
        {"a white figure on the diagonal", "4k3/8/8/2p1p3/3b4/2p1N3/8/4K3 w", "d4", false},
        {"every square of its one diagonal taken by white pawns", "b3k3/8/2P5/3P4/8/8/8/4K3 w", "a8", true},
        {"the pawn ending the ray unguarded", "b3k3/8/2P5/8/8/8/8/4K3 w", "a8", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        EXPECT_EQ(IsBishopRegionCoveredByWhitePawns(p.Board(), Sq(c.bishop)), c.expected) << c.name;
    }
}

TEST(DecideSafeMode, MovableBlackMenCounts) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t narrow, wide, key;
    };
    const Case cases[] = {
        // The bishop a5 is pinned: only the wide count takes it. The pawn h5
        // is blocked and counts nowhere.
        {"a pinned bishop and a blocked pawn", "k7/8/8/b6p/7P/8/8/R5K1 w", 1, 2, 1},
        // Kg8 walks into Ra8 mate: the narrow count leaves it out.
        {"a king whose one move is mated", "7k/8/6K1/8/8/8/8/R7 w", 0, 1, 1},
        // White in check by the pinned knight e5: it counts as the checker.
        {"a checker frozen by a pin", "4k3/8/8/4n3/8/3K4/8/4R3 w", 2, 2, 2},
        {"Black to move: no pass", "k7/8/8/b7/8/8/8/R5K1 b", 1, 2, 1},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        const TChessboard before = b;
        TSmallSquareList listed{};
        EXPECT_EQ(CountMovableBlackMenNarrow(b), c.narrow) << c.name;
        EXPECT_EQ(CountMovableBlackMenWide(b, &listed), c.wide) << c.name;
        EXPECT_EQ(listed.m_byCount, c.wide) << c.name;
        EXPECT_EQ(CountMovableBlackMenKeyTest(b), c.key) << c.name;
        EXPECT_EQ(std::memcmp(&before, &b, sizeof before), 0) << c.name;
    }
}

// Random positions against the oracle: the narrow count lists the men with
// a move after which White has no mate in one, the key test those with a
// legal move (the plain list, White not in check), the wide one both.
TEST(DecideSafeMode, MovableBlackMenOnRandomPositions) {
    std::mt19937 rng(2512);
    TestPosition pos;
    int tested = 0;
    while (tested < 400) {
        if (!pos.Randomize(rng, 8, 15)) continue;
        TChessboard& b = pos.Board();
        if (b.m_chWhiteChecker >= 0) continue;
        ++tested;
        const TChessboard before = b;
        TSmallSquareList narrow{}, wide{}, key{}, plain{};
        CountMovableBlackMenNarrow(b, &narrow);
        CountMovableBlackMenWide(b, &wide);
        CountMovableBlackMenKeyTest(b, &key);
        ListMovableBlackMen(b, plain);
        ASSERT_EQ(std::memcmp(&before, &b, sizeof before), 0) << pos.Fen();

        TChessboard* pass = PrepareChild(b);
        ASSERT_TRUE(pass != nullptr && MakeWhiteNullMove(*pass)) << pos.Fen();
        std::set<uint8_t> legal, mateFree;
        for (TMove m : LegalMoves(*pass)) {
            legal.insert(m.m_byFrom);
            TChessboard* child = PrepareChild(*pass);
            ASSERT_NE(MakeBlackMoveForGui(*child, m, true), 0) << pos.Fen();
            if (!OracleWhiteMates(*child, 1)) mateFree.insert(m.m_byFrom);
        }
        auto asSet = [](const TSmallSquareList& l) { return std::set<uint8_t>(l.m_aSquares, l.m_aSquares + l.m_byCount); };
        EXPECT_EQ(asSet(narrow), mateFree) << pos.Fen();
        EXPECT_EQ(asSet(key), legal) << pos.Fen();
        EXPECT_EQ(asSet(plain), legal) << pos.Fen();
        for (const uint8_t s : legal) EXPECT_TRUE(wide.Contains(s)) << pos.Fen();
    }
}

TEST(DecideSafeMode, ActiveWhiteMenKeyTest) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t oneColourPlay;
        uint8_t plain, key;
    };
    const Case cases[] = {
        {"every legal move usable", "4k3/8/8/8/8/8/8/4KB2 w", 0, 2, 2},
        // Dark squares only: the bishop f1 has none, the king has d2 and f2.
        {"moves the one-colour play refuses", "4k3/8/8/8/8/8/8/4KB2 w", 2, 2, 1},
        // In check only the evasions count: the bishop can neither block nor take a knight.
        {"in check", "4k3/8/8/8/8/8/2n5/4KB2 w", 0, 1, 1},
        {"Black to move", "4k3/8/8/8/8/8/8/4KB2 b", 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        b.m_byOneColorPlay = c.oneColourPlay;
        const TChessboard before = b;
        TSquareList plain{}, key{};
        EXPECT_EQ(ListActiveWhiteMen(b, plain), c.plain) << c.name;
        EXPECT_EQ(ListActiveWhiteMenKeyTest(b, key), c.key) << c.name;
        for (uint8_t i = 0; i < key.m_byCount; ++i) EXPECT_TRUE(plain.Contains(key.m_aSquares[i])) << c.name;
        EXPECT_EQ(std::memcmp(&before, &b, sizeof before), 0) << c.name;
    }
}

}  // namespace
