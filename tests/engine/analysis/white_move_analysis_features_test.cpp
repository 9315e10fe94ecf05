// The main path's node features.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "engine/support/search_test_support.h"
#include "engine/predicates/detail/probes.h"
#include "engine/bookkeeping/make_move.h"

using namespace white_move_analysis;
using namespace core::detail;

namespace {

std::string Name(uint8_t s) {
    if (s > 63) return "none";
    return std::string{char('a' + (s & 7)), char('1' + (s >> 3))};
}

TChessboard* PrepareChildForTest(TChessboard& b, TMove m) {
    TChessboard* a = PrepareChild(b);
    MakeWhiteMove(*a, m);
    return a;
}

struct Node {
    TestPosition pos;
    TMove none[1] = {};
    TAnalysisFrame f;
    TMainPathFeatures x;
    Node(const char* fen, uint16_t plies, int8_t pawnEndingClass = 0)
        : pos(fen, plies), f(pos.Board(), 0, none, nullptr, false) {
        TChessboard& b = pos.Board();
        b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 2);
        const uint8_t* n = b.m_aPieceCounts;
        f.nWhiteQueens = n[PC_WQ];
        f.nWhiteFigures = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN];
        f.nBlackFigures = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];
        f.chPawnEndingClass = pawnEndingClass;
        f.chLockedPawns = 0;
        ComputeMainPathFeatures(f, x);
    }
};

// The key a king move gets with the features as given.
int KeyOf(Node& n, const TMainPathFeatures& x, const char* text) {
    TChessboard& b = n.pos.Board();
    for (TMove m : LegalMoves(b)) {
        if (MoveText(m) != text) continue;
        TMainPathFeatures y = x;
        bool restart = false;
        return ScoreMainPathCandidate(n.f, y, 0, m, *PrepareChildForTest(b, m), restart);
    }
    ADD_FAILURE() << "no move " << text;
    return 0;
}

// The advancing black pawn runs free of a lone knight unless the knight
// gets ahead of it; a rook or queen leaves the knights unjudged.
TEST(MainPathFeatures, KnightAheadOfTheAdvancingPawn) {
    const struct {
        const char* name;
        const char* fen;
        bool runsFree;
        const char* knight;  // the knight whose verdict is non-zero, or "none"
    } cases[] = {
        {"the knight far away", "k7/8/8/8/8/1p6/8/6NK w", true, "none"},
        {"the knight covers the queening square", "k7/8/8/8/8/Np6/8/7K w", false, "a3"},
        {"the knight covers the path", "k7/8/8/8/8/1p6/3N4/7K w", false, "d2"},
        {"a queen besides", "k7/8/8/8/8/Np6/8/Q6K w", false, "none"},
    };
    for (const auto& c : cases) {
        Node n(c.fen, 15);
        EXPECT_EQ(Name(n.x.byAdvancingBlackPawn), "b3") << c.name;
        EXPECT_EQ(n.x.bAdvancingPawnRunsFree, c.runsFree) << c.name;
        std::string judged = "none";
        for (int s = 0; s < 64; ++s)
            if (n.x.aKnightPawnVerdict[s]) judged = Name(uint8_t(s));
        EXPECT_EQ(judged, c.knight) << c.name;
    }
}

// The watched pawns that White's single figure catches in time, and the
// catch of both of two black pawns in a pawn-ending plan.
TEST(MainPathFeatures, WatchedPawnsAndTheSingleFigure) {
    const struct {
        const char* name;
        const char* fen;
        int8_t pawnEndingClass;
        const char* watched;  // "square:verdict ..."
        bool catchBoth;
    } cases[] = {
        {"a knight next to one of two pawns", "7k/8/8/8/8/8/p6p/2N4K w", 1, "a2:1 h2:0", true},
        {"the same without the pawn-ending plan", "7k/8/8/8/8/8/p6p/2N4K w", 0, "a2:1 h2:0", false},
        {"two knights", "7k/8/8/8/8/8/p6p/2N3NK w", 1, "a2:0 h2:0", false},
    };
    for (const auto& c : cases) {
        Node n(c.fen, 15, c.pawnEndingClass);
        std::string watched;
        for (int i = 0; i < n.x.PawnsToWatch.m_byCount; ++i) {
            const uint8_t s = n.x.PawnsToWatch.m_aSquares[i];
            watched += (watched.empty() ? "" : " ") + Name(s) + ":" + std::to_string(n.x.aPawnKnightVerdict[s]);
        }
        EXPECT_EQ(watched, c.watched) << c.name;
        EXPECT_EQ(n.x.bCatchBothPawns, c.catchBoth) << c.name;
    }
}

// The readers: the both-pawns catch weighs four coarse points in the pawn
// structure test; a settled advancing pawn lets the king's approach count
// although no figure stops the pawn.
TEST(MainPathFeatures, PawnCatchFeaturesMoveTheKeys) {
    {
        Node n("7k/8/8/8/8/8/p6p/2N4K w", 15, 1);
        ASSERT_TRUE(n.x.bCatchBothPawns);
        TMainPathFeatures without = n.x;
        without.bCatchBothPawns = false;
        // Taking a pawn keeps the catch in hand: no points either way.
        const struct { const char* move; int difference; } moves[] = {{"h1g2", 16}, {"h1h2", 0}};
        for (const auto& m : moves) EXPECT_EQ(KeyOf(n, n.x, m.move) - KeyOf(n, without, m.move), m.difference) << m.move;
    }
    {
        Node n("7k/8/8/8/8/8/p7/3N3K w", 15, 1);
        ASSERT_EQ(Name(n.x.byAdvancingBlackPawn), "a2");
        ASSERT_TRUE(n.x.bNoFigureStopsPawn);
        ASSERT_EQ(n.x.aPawnKnightVerdict[8], 0);
        TMainPathFeatures settled = n.x;
        settled.aPawnKnightVerdict[8] = 1;
        EXPECT_NE(KeyOf(n, n.x, "h1h2"), KeyOf(n, settled, "h1h2"));
    }
}

// A pawn on the seventh rank counts as promoting only with a safe push or
// capture; in check only by taking the checker.
TEST(MainPathFeatures, PromotingPawn) {
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
    } cases[] = {
        {"a free push", "7k/P7/8/8/8/8/8/K7 w", "a7"},
        {"blocked by a knight", "n6k/P7/8/8/8/8/8/K7 w", "none"},
        {"in check, taking the checker", "1r5k/P7/8/8/8/8/8/1K6 w", "a7"},
        {"in check from another square", "7k/P7/8/8/8/8/8/K6r w", "none"},
        {"the second pawn counts", "n6k/P1P5/8/8/8/8/8/K7 w", "c7"},
    };
    for (const auto& c : cases) {
        Node n(c.fen, 15);
        EXPECT_EQ(n.x.byPromotingPawn == 0 ? std::string("none") : Name(n.x.byPromotingPawn), c.pawn) << c.name;
    }
}

// The black bishop's moves to a free square of its colour next to its king.
TEST(MainPathFeatures, BishopDistanceToBlackKing) {
    const struct {
        const char* name;
        const char* fen;
        const char* lifted;
        int moves;
    } cases[] = {
        {"an open board", "7k/8/8/8/8/8/8/K4b2 w", "c3", 2},
        {"the light neighbour holds a black piece", "k7/1n6/8/8/8/8/8/5b1K w", "c3", 255},
        {"a white knight stands on both short routes", "7k/8/8/8/8/8/4N3/K4b2 w", "c3", 3},
        {"the same knight lifted", "7k/8/8/8/8/8/4N3/K4b2 w", "e2", 2},
        {"one step from the king", "7k/8/5b2/8/8/8/8/K7 w", "c3", 1},
        {"the bishop stands on the only free square of its colour", "7k/6b1/8/8/8/8/8/K7 w", "c3", 255},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 17);
        TChessboard& b = pos.Board();
        const TChessboard before = b;
        const uint8_t bishop = [&] {
            for (uint8_t s = 0; s < 64; ++s)
                if (b.m_aBoard[s] == BLACK_BISHOP) return s;
            return NO_SQUARE;
        }();
        const uint8_t lifted = uint8_t((c.lifted[1] - '1') * 8 + (c.lifted[0] - 'a'));
        EXPECT_EQ(int(GetBishopDistanceToBlackKing(b, bishop, lifted)), c.moves) << c.name;
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << c.name;
    }
}

// The queen chase: a blocked black pawn that has just made its double step
// is taken en passant.
TEST(MainPathFeatures, QueenChaseTakesTheDoubleStepPawnEnPassant) {
    for (const bool doubleStep : {true, false}) {
        TestPosition root(doubleStep ? "4k3/4p3/8/3P4/4P3/8/Q7/7K b" : "4k3/8/4p3/3P4/4P3/8/Q7/7K b", 12);
        TChessboard* node = PlayLine(root.Board(), {doubleStep ? "e7e5" : "e6e5"});
        ASSERT_NE(node, nullptr);
        TMove none[1] = {};
        TAnalysisFrame f(*node, 0, none, nullptr, false);
        f.chQueenEndingState = 1;
        f.nWhiteQueens = f.nWhiteFigures = 1;
        f.chLockedPawns = 0;
        TMainPathFeatures x;
        ComputeMainPathFeatures(f, x);
        ASSERT_TRUE(x.bQueenChase) << "fewer than 17 half-moves: no step count, the chase is on";
        ASSERT_TRUE(x.BlockedBlackPawns.Contains(36));
        EXPECT_EQ(x.bWhitePawnTakesListedPawn, doubleStep);
    }
}

}  // namespace

namespace {

// Under SH_CAPTUREKNIGHT: where White's first rook goes to attack the black
// knight, two squares beyond it as seen from the black king.
TEST(MainPathFeatures, RookSquareAgainstTheBlackKnight) {
    const struct {
        const char* name;
        const char* fen;
        const char* expected;
    } cases[] = {
        {"rook on the file beyond the knight", "7K/2k5/8/4n3/8/8/8/6R1 w", "g3"},
        {"rook on the rank beyond the knight", "7K/2k5/8/4n3/8/R7/8/8 w", "g3"},
        {"rook two files from the knight", "7K/2k5/8/4n3/8/8/8/2R5 w", "c3"},
        {"any other rook: the file beyond, on its rank", "7K/2k5/8/4n3/8/8/8/R7 w", "g1"},
        {"the file beyond is off the board", "7K/4k3/8/6n1/8/8/8/R7 w", "a3"},
        {"both beyond the board", "R6K/8/8/4k3/8/8/7n/8 w", "none"},
        {"no white rook", "7K/2k5/8/4n3/8/8/8/6B1 w", "none"},
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, 15);
        TChessboard& b = pos.Board();
        b.m_nHeuristics |= SH_CAPTUREKNIGHT;
        b.m_shPliesTotal = uint16_t(b.m_shPliesLeft + 2);  // not the pass's start: no deepening
        TMove none[1] = {};
        TAnalysisFrame f(b, 0, none, nullptr, false);
        const uint8_t* n = b.m_aPieceCounts;
        f.nWhiteFigures = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN];
        f.nBlackFigures = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];
        TMainPathFeatures x;
        ComputeMainPathFeatures(f, x);
        EXPECT_EQ(Name(x.byRookAttackSquare), c.expected) << c.name;
    }
}

}  // namespace

namespace {

// b8=Q with the rook on h8 en prise to the one black figure, a knight that
// cannot reach b8: the rook and the new queen guard each other, and the
// promotion's key improves by what the rook is worth. Without the piece en
// prise, or with a second black figure, nothing changes.
TEST(MainPathCandidates, PromotionCoveredByThePieceEnPrise) {
    Node n("7R/1P3n2/8/8/8/K7/8/6k1 w", 15);
    ASSERT_EQ(Name(n.x.byWhitePieceEnPrise), "h8");
    const int with = KeyOf(n, n.x, "b7b8q");
    TMainPathFeatures off = n.x;
    off.byWhitePieceEnPrise = NO_SQUARE;
    const int without = KeyOf(n, off, "b7b8q");
    EXPECT_LT(with, without);

    Node two("7R/1P3n2/8/8/8/K7/6b1/6k1 w", 15);
    TMainPathFeatures twoOff = two.x;
    twoOff.byWhitePieceEnPrise = NO_SQUARE;
    EXPECT_EQ(KeyOf(two, two.x, "b7b8q"), KeyOf(two, twoOff, "b7b8q"));
}

}  // namespace

namespace {

// The pawn corridor on files c and d: a move into it costs 22 fine points
// unless it comes from the corridor with both files held from above its
// origin; from the eighth rank nothing lies above, so the move pays.
TEST(MainPathCandidates, PawnCorridorFromTheEighthRank) {
    Node n("2N4k/2pp4/8/8/8/8/8/K7 w", 15);
    TChessboard& b = n.pos.Board();
    b.m_pSearchContext->m_byCorridorFile = 2;
    const int off = KeyOf(n, n.x, "c8d6");
    b.m_shSearchFlags = int16_t(b.m_shSearchFlags | 0x40);
    const int on = KeyOf(n, n.x, "c8d6");
    EXPECT_LT(on, off);
}

}  // namespace

namespace {

// A held runner on b2 that White does not attack yet: a move that leaves its
// promotion square covered, with no black guard near, gains two coarse points
// (a white attack on the runner already counted takes the rule away).
TEST(MainPathCandidates, HeldRunnerWithItsPromotionSquareCovered) {
    Node n("7k/8/8/8/8/8/1p6/4R2K w", 15);
    TMainPathFeatures x = n.x;
    x.byAdvancingBlackPawn = 9;
    x.chAdvancingPawnFile = 1;
    x.chAdvancingPawnRank = 1;
    x.bAdvancingPawnHeld = true;
    x.bAdvancingPawnAttacked = false;
    TMainPathFeatures attacked = x;
    attacked.bAdvancingPawnAttacked = true;
    EXPECT_LT(KeyOf(n, x, "h1g2"), KeyOf(n, attacked, "h1g2"));
}

// With the pawns locked only king moves walk; the other moves still get the
// new-runner test, which no locked-pawn rule replaces: the key of a knight
// move is the same with and without the lock when only that test speaks.
TEST(MainPathCandidates, LockedPawnsKeepTheNewRunnerTest) {
    Node n("k6N/8/8/8/8/p7/8/4K3 w", 15);
    TMainPathFeatures x = n.x;
    x.byAdvancingBlackPawn = NO_SQUARE;
    const int open = KeyOf(n, x, "h8g6");
    n.f.chLockedPawns = 1;
    EXPECT_EQ(KeyOf(n, x, "h8g6"), open);
}

}  // namespace
