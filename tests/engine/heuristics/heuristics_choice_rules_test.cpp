// The pattern rules of the automatic choice: the tests they ask of the
// position (each a table of positions with the answer), the material
// classes, the queen-check test, the forced exchange and the king
// confinement, each leaving the board as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/predicates/black_mobility.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/node_services.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

uint8_t Sq(const char* name) { return SquareOf(uint8_t(name[0] - 'a'), uint8_t(name[1] - '1')); }

void SetMask(TChessboard& b, uint32_t mask) {
    b.m_nHeuristics = mask;
    b.m_nHeurParams = ComputeHeurParams(b);
}

// ------------------------------------------------------------ small tests

TEST(ChoiceRulePredicates, KingSurroundings) {
    struct Case {
        const char* name;
        const char* fen;
        int secondRing, pawnsAround, rookLines, advanceable;
        bool openOnOneSide, minorBlocked, shieldLow;
    };
    const Case kCases[] = {
        {"bare king in the middle", "8/8/8/3k4/8/8/8/4K3 w", 16, 0, 0, 0, false, false, false},
        {"king in the corner, own pawns", "7k/6pp/8/8/8/8/8/4K3 w", 5, 2, 0, 0, false, false, false},
        {"a rook's file beside the king", "8/8/8/3k4/8/8/8/2R1K3 w", 14, 0, 3, 0, false, false, false},
        {"pawns on the 7th: free or blocked", "r5k1/P6P/8/8/8/8/8/4K3 w", 6, 0, 0, 1, false, false, false},
        {"closed but for one file", "8/8/2pp4/2pk4/2pp4/8/8/4K3 w", 16, 5, 0, 0, true, false, false},
        {"knight behind a pawn, rook above", "4r3/8/8/8/8/8/4p3/K3N2k w", 4, 0, 0, 0, false, true, false},
        {"king low behind its pawn", "8/8/8/8/8/8/5p2/K5k1 w", 6, 1, 0, 0, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        const TChessboard& b = pos.Board();
        EXPECT_EQ(CountFreeSecondRingSquares(b), c.secondRing);
        EXPECT_EQ(CountBlackPawnsAroundBlackKing(b), c.pawnsAround);
        EXPECT_EQ(CountKingNeighboursOnWhiteRookLines(b), c.rookLines);
        EXPECT_EQ(CountAdvanceableWhitePawnsOnSeventh(b), c.advanceable);
        EXPECT_EQ(IsBlackKingOpenOnOneSide(b), c.openOnOneSide);
        EXPECT_EQ(IsWhiteMinorBlockedOnBackRank(b), c.minorBlocked);
        EXPECT_EQ(HasBlackPawnShieldLow(b), c.shieldLow);
    }
}

// One move of the piece brings a square next to the black king under attack.
TEST(CanWhitePieceAttackBlackKingNeighbour, ByPieceKind) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    };
    const Case kCases[] = {
        {"queen steps onto another diagonal", "7k/8/8/8/8/8/8/Q3K3 w", "a1", true},
        {"knight two jumps away", "7k/8/4N3/8/8/8/8/4K3 w", "e6", true},
        {"knight far off", "7k/8/8/8/8/8/8/N3K3 w", "a1", false},
        {"rook over a corner though its file is blocked", "7k/8/8/8/8/6p1/6P1/4K1R1 w", "g1", true},
        {"rook takes the one black man on the file", "7k/6p1/7P/8/8/8/8/K5R1 w", "g1", true},
        {"rook shut in by its own men", "7k/8/8/8/8/8/PP6/RN2K3 w", "a1", false},
        {"rook over a corner", "7k/8/8/8/8/8/8/R3K3 w", "a1", true},
        {"pawn push next to the king's square", "7k/8/8/5P2/8/8/8/4K3 w", "f5", true},
        {"pawn far off", "7k/8/8/8/8/8/P7/4K3 w", "a2", false},
        {"king two from a neighbour square", "7k/8/5K2/8/8/8/8/8 w", "f6", true},
        {"king far off", "7k/8/8/8/8/8/8/K7 w", "a1", false},
        {"knight steps off and uncovers the rook", "6k1/8/8/8/8/8/6N1/4K1R1 w", "g2", true},
        {"in check: only the moved piece counts", "7k/8/8/8/8/8/8/Rr2K3 w", "a1", false},
        // Castling brings the rook under a neighbour square on its file.
        {"short castling, the rook under f6", "8/6k1/8/8/8/8/8/4K2R w", "e1", true},
        {"long castling, the rook under d6", "8/2k5/8/8/8/8/8/R3K3 w", "e1", true},
        {"the rook not in its corner", "8/6k1/8/8/8/8/7R/4K3 w", "e1", false},
        {"g1 attacked", "8/b5k1/8/8/8/8/8/4K2R w", "e1", false},
        {"f1 attacked", "8/6k1/b7/8/8/8/8/4K2R w", "e1", false},
        {"a man between king and rook", "8/6k1/8/8/8/8/8/4KN1R w", "e1", false},
        {"the rook's file blocked", "8/6k1/8/8/8/5P2/8/4K2R w", "e1", false},
        {"the king off e1", "8/6k1/8/8/8/8/8/3K3R w", "d1", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        uint8_t before[64];
        std::memcpy(before, pos.Board().m_aBoard, 64);
        EXPECT_EQ(CanWhitePieceAttackBlackKingNeighbour(pos.Board(), Sq(c.square)), c.expected);
        EXPECT_EQ(std::memcmp(before, pos.Board().m_aBoard, 64), 0);
    }
}

// ------------------------------------------------------------ forced exchange

TEST(FindForcedExchangePosition, NoneAndTheMaskComesBack) {
    const char* kFens[] = {
        "4k3/8/8/8/8/8/8/R3K3 w",                  // Black has no figure
        "4k3/8/8/8/8/8/8/r3K3 w",                  // White has no figure
        "4k3/3q4/8/8/8/8/3Q4/4K3 w",               // White has a safe move
        "k7/pp6/qq6/8/8/8/8/KQ6 w",                // two black queens: no single top figure
    };
    for (const char* fen : kFens) {
        SCOPED_TRACE(fen);
        TestPosition pos(fen, 9);
        TChessboard& b = pos.Board();
        SetMask(b, SH_KEEPKINGONTHEEDGE | SH_3MOVESTOMATE);
        const uint32_t params = b.m_nHeurParams;
        EXPECT_EQ(FindForcedExchangePosition(b), nullptr);
        EXPECT_EQ(CountFlightsAfterForcedExchange(b), 0xFF);
        EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE | SH_3MOVESTOMATE));
        EXPECT_EQ(b.m_nHeurParams, params);
    }
}

// The rook pinned on the a-file takes the pinning queen, the king takes
// back: the exchange position has the king in the corner with three flights.
// Each counter-case breaks one step of the exchange.
TEST(FindForcedExchangePosition, RookTakesTheQueenAndTheKingTakesBack) {
    const struct {
        const char* name;
        const char* fen;
        bool found;
    } kCases[] = {
        {"the exchange", "q7/1k6/8/8/8/2p5/R1p5/K7 w", true},
        {"White's top figure worth the queen", "q7/1k6/8/8/8/2p5/Q1p5/K7 w", false},
        {"a black rook besides the queen still lets it go", "q6r/1k6/8/8/8/2p5/R1p5/K7 w", true},
        {"two black rooks worth more than the queen", "q5rr/1k6/8/8/8/2p5/R1p5/K7 w", false},
        {"the rook is the key white figure", "q7/1k6/8/8/8/2p5/R1p5/K7 w", false},
        {"nothing takes the rook back", "q7/2k5/8/8/8/2p5/R1p5/K7 w", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        uint32_t mask = SH_KEEPKINGONTHEEDGE | SH_3MOVESTOMATE;
        if (std::string(c.name) == "the rook is the key white figure") {
            mask |= SH_KEYWHITEFIGURE;
            b.m_pSearchContext->m_byKeyWhiteFigureSquare = Sq("a2");
        }
        SetMask(b, mask);
        const uint32_t params = b.m_nHeurParams;
        uint8_t before[64];
        std::memcpy(before, b.m_aBoard, 64);
        const TChessboard* after = FindForcedExchangePosition(b);
        EXPECT_EQ(after != nullptr, c.found);
        EXPECT_EQ(b.m_nHeuristics, mask);
        EXPECT_EQ(b.m_nHeurParams, params);
        EXPECT_EQ(std::memcmp(before, b.m_aBoard, 64), 0);
        if (!after) continue;
        EXPECT_EQ(after->m_aBoard[Sq("a8")], BLACK_KING);
        EXPECT_EQ(after->m_aBoard[Sq("a2")], NO_PIECE);
        EXPECT_EQ(after->m_nHeuristics, 0u) << "the exchange is played without heuristics";
        EXPECT_EQ(CountFlightsAfterForcedExchange(b), 3);
    }
}

// ------------------------------------------------------------ queen checks

TEST(ConfirmQueenCheckTwiceHeuristic, AnswersBeforeTheSearch) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    const Case kCases[] = {
        {"Black has no queen", "4k3/8/8/8/8/8/8/R3K3 w", 21, false},
        {"two black figures worth little", "4k3/8/8/8/8/8/1qn5/QQQQK3 w", 21, false},
        {"a mate in 8 needs no search", "7k/8/8/8/8/8/1q6/Q3K3 w", 15, true},
        {"black king with two flights", "8/8/8/3k4/8/8/1q6/Q3K3 w", 21, true},
        {"no white piece near the black king", "7k/6pp/8/8/8/8/1q6/Q3K3 w", 21, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(ConfirmQueenCheckTwiceHeuristic(pos.Board()), c.expected);
    }
}

// ------------------------------------------------------------ material classes

TEST(ClassifyMaterialForHeuristics, WordAndHeuristicsByMaterial) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint16_t word;     // bits that must be in the word
        uint32_t set;      // bits that must be in the mask
        uint32_t cleared;  // bits that must not
    };
    const Case kCases[] = {
        {"bare king against two knights", "7k/8/8/8/8/8/8/NN2K3 w", 9, 0x0406, 0, SH_DONTLOSEANYFIGURES},
        {"lone rook against a knight, king with a flight", "7k/8/8/8/8/8/8/R3Kn2 w", 11, 0x0002,
         SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE, SH_KEEPKINGONTHEEDGE},
        {"two bishops, king in the corner on the long diagonal", "7k/8/8/8/8/8/1BB5/4K3 w", 15, 0x0002,
         SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL, 0},
        {"mate in 5: no promoted-piece rule", "4k3/8/8/8/8/8/p7/4K2R w", 9, 0x0002, 0,
         SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE},
        {"both promoted-piece rules: the figure one stays", "4k3/8/8/8/8/p7/8/4K1N1 w", 15, 0x0002,
         SH_DONTLETPROMOTEDFIGUREMOVE, SH_DONTLETPROMOTEDQUEENMOVE},
        // The c8 bishop never gets past the blocked pawn chain.
        {"black bishop walled in behind its blocked pawns", "2b5/8/8/1p1p1p1p/1P1P1P1P/8/R7/K6k w", 15, 0,
         SH_ONECOLORPLAYPOSSIBLE, 0},
        {"the same bishop with an open pawn chain", "2b5/8/8/1p1p1p1p/1P1P1P2/8/R7/K6k w", 15, 0, 0,
         SH_ONECOLORPLAYPOSSIBLE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_bKeepKingOnEdgeStrict = false;
        SetMask(b, 0);
        TTrialCache cache;
        const uint16_t word = ClassifyMaterialForHeuristics(b, true, false, &cache);
        EXPECT_EQ(word & c.word, c.word);
        EXPECT_EQ(b.m_nHeuristics & c.set, c.set);
        EXPECT_EQ(b.m_nHeuristics & c.cleared, 0u);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
        EXPECT_FALSE(problem.m_bSafeMode);  // trials put it back
        if (c.set & SH_ONECOLORPLAYPOSSIBLE) {
            EXPECT_EQ(b.m_byOneColorPlay & 3, 3);
        }
    }
}

std::string SquaresText(const uint8_t* squares, uint8_t count) {
    std::vector<std::string> names;
    for (uint8_t i = 0; i < count; ++i) names.push_back({char('a' + FileOf(squares[i])), char('1' + RankOf(squares[i]))});
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return text;
}

// The c8 bishop is walled in behind its blocked pawns: one-colour play
// leaves it out, and White's make-move then keeps off its region, the
// squares between, and the wall.
TEST(ClassifyMaterialForHeuristics, SeparatedBishopListsRefuseWhiteMoves) {
    FakeProblem problem;
    TestPosition pos("2b5/8/8/1p1p1p1p/1P1P1P1P/8/R7/K6k w", 15);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    SetMask(b, 0);
    TTrialCache cache;
    ClassifyMaterialForHeuristics(b, true, false, &cache);
    ASSERT_EQ(b.m_byOneColorPlay & 3, 3);
    const TSearchContext& ctx = *b.m_pSearchContext;
    EXPECT_EQ(SquaresText(ctx.m_EnclosedBishopWall.m_aSquares, ctx.m_EnclosedBishopWall.m_byCount), "b5 d5 f5 h5");
    EXPECT_EQ(SquaresText(ctx.m_EnclosedBishopRegion.m_aSquares, ctx.m_EnclosedBishopRegion.m_byCount),
              "a6 a8 b7 c6 c8 d7 e6 e8 f7 g6 g8 h7");
    struct Move {
        const char* name;
        uint8_t from, to;
        bool made;
    };
    const Move kMoves[] = {
        {"onto a region square", Sq("a2"), Sq("a6"), false},
        {"through a region square", Sq("a2"), Sq("a8"), false},
        {"short of the region", Sq("a2"), Sq("a5"), true},
        {"along its own rank", Sq("a2"), Sq("g2"), true},
    };
    for (const Move& m : kMoves) {
        SCOPED_TRACE(m.name);
        TChessboard* child = PrepareChild(b);
        ASSERT_NE(child, nullptr);
        TMove move{m.from, m.to, 0, 0};
        EXPECT_EQ(MakeWhiteMove(*child, move) != MOVE_REFUSED, m.made);
        if (m.made) {
            EXPECT_EQ(child->m_aPieceCounts[PC_BB], 0) << "the bishop leaves at White's first move";
        }
    }
    Detach(b);
}

// A black king on the edge against little material is judged by the men of
// the problem's start position, not by those left in a later position of
// the game that is solved from there.
TEST(ClassifyMaterialForHeuristics, FewMenEdgeKingCountsTheStartMen) {
    struct Case {
        const char* name;
        const char* fen;
        TStartMaterial start;  // figures with the king, then pawns, of each side
        bool fewMen;
    };
    constexpr const char* kRook = "4k3/8/8/8/8/8/8/R3K3 w";
    constexpr const char* kPawn = "4k3/8/8/8/8/8/P7/4K3 w";
    const Case kCases[] = {
        {"the start had as few men", kRook, {2, 1, 0, 0}, true},
        {"the start had eleven men", kRook, {2, 1, 4, 4}, false},
        {"White started with king and pawn among many", kPawn, {1, 1, 1, 8}, true},
        {"White started with king and two pawns", kPawn, {1, 1, 2, 8}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        problem.m_byStartWhiteFigures = c.start.m_byStartWhiteFigures;
        problem.m_byStartBlackFigures = c.start.m_byStartBlackFigures;
        problem.m_byStartWhitePawns = c.start.m_byStartWhitePawns;
        problem.m_byStartBlackPawns = c.start.m_byStartBlackPawns;
        TestPosition pos(c.fen, 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        TTrialCache cache;
        ClassifyMaterialForHeuristics(b, true, false, &cache);
        EXPECT_EQ(b.m_pSearchContext->m_bFewMenEdgeKing, c.fewMen);
        Detach(b);
    }
}

// With few men the promoted-queen test passes when White dominates in
// mobility (three heavy pieces against none) even where the plain mate
// search without the black pawn is not asked (13 half-moves or fewer).
TEST(ClassifyMaterialForHeuristics, PromotedQueenTestOfFewMen) {
    struct Case {
        const char* name;
        const char* fen;
        bool passed;
    };
    const Case kCases[] = {
        {"queen and two rooks against a pawn", "4k3/8/8/8/8/3p4/8/QRR1K3 w", true},
        {"a lone queen against a pawn", "4k3/8/8/8/8/3p4/8/Q3K3 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TestPosition pos(c.fen, 11);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        SetMask(b, 0);
        b.m_pSearchContext->m_bPromotedQueenTestPassed = false;
        TTrialCache cache;
        ClassifyMaterialForHeuristics(b, true, false, &cache);
        EXPECT_EQ(b.m_pSearchContext->m_bPromotedQueenTestPassed, c.passed);
        Detach(b);
    }
}

// White's mobility against Black's: three heavy pieces against none at
// once, else five times Black's mobility with more than twenty squares and
// three figures.
TEST(ChoiceRulePredicates, WhiteMobilityDominant) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case kCases[] = {
        {"queen and two rooks against the bare king", "4k3/8/8/8/8/8/8/QRR1K3 w", true},
        {"the same against a black rook", "r3k3/8/8/8/8/8/8/QRR1K3 w", false},
        {"queen, bishop and knight against a cornered king", "7k/8/8/8/8/8/8/QBN1K3 w", true},
        {"the same against a black queen", "q6k/8/8/8/8/8/8/QBN1K3 w", false},
        {"only two figures", "7k/8/8/8/8/8/8/QB2K3 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(IsWhiteMobilityDominant(pos.Board()), c.expected);
    }
}

// White mates without the black a-pawn far from its king (Qb8 mates at
// once), asked only with more than 13 half-moves and for a lone pawn on
// the second rank.
TEST(ChoiceRulePredicates, WhiteMatesWithoutPromotingPawn) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    const Case kCases[] = {
        {"the pawn on the second rank", "7k/8/6K1/8/8/8/p7/1Q6 w", 15, true},
        {"thirteen half-moves", "7k/8/6K1/8/8/8/p7/1Q6 w", 13, false},
        {"the pawn on the third rank", "7k/8/6K1/8/8/p7/8/1Q6 w", 15, false},
        {"a second pawn on the second rank", "7k/8/6K1/8/8/8/p6p/1Q6 w", 15, false},
        {"the pawn next to its king", "8/8/8/8/8/2K5/kp6/7Q w", 15, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        SetMask(b, SH_DONTLETPROMOTEDQUEENMOVE);
        const TChessboard before = b;
        EXPECT_EQ(DoesWhiteMateWithoutPromotingPawn(b), c.expected);
        EXPECT_TRUE(std::equal(std::begin(b.m_aBoard), std::end(b.m_aBoard), std::begin(before.m_aBoard)));
        EXPECT_EQ(b.m_nHeuristics, before.m_nHeuristics);
    }
}

TEST(ClassifyMaterialForHeuristics, EdgeQualifiersOfALoneRookAndTheCornerStrictness) {
    TestPosition rook("7k/8/8/8/8/8/8/R3Kn2 w", 9);
    TTrialCache cache;
    ClassifyMaterialForHeuristics(rook.Board(), true, true, &cache);
    const TSearchContext& ctx = *rook.Board().m_pSearchContext;
    EXPECT_EQ(ctx.m_byEdgeRelaxCaptures, 1);
    EXPECT_EQ(ctx.m_shEdgeRelaxDeferMoves, 3);
    EXPECT_TRUE(ClassifyMaterialForHeuristics(rook.Board(), true, true, &cache) & SF_GLOBAL_REGISTER_AT_HAND);
}

// ------------------------------------------------------------ king confinement

struct ConfinementCase {
    const char* name;
    const char* fen;
    uint16_t plies;
    uint32_t set, cleared;
};

// Runs phases A to D on the start position as the choice would (after the
// reset that makes the strict edge the default form).
void ExpectConfinement(const ConfinementCase& c, FakeProblem& problem, TChoiceState& st) {
    TestPosition pos(c.fen, c.plies);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    b.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
    b.m_pSearchContext->m_byRootMobileBlackPieces = CountMobileBlackPieces(b, true);
    SetMask(b, SH_3MOVESTOMATE);
    InitChoiceState(b, st);
    ChooseKingConfinementAtoD(b, st);
    EXPECT_EQ(b.m_nHeuristics & c.set, c.set);
    EXPECT_EQ(b.m_nHeuristics & c.cleared, 0u);
    EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
}

TEST(ChooseKingConfinement, PhasesAToD) {
    const ConfinementCase kCases[] = {
        {"king on the edge, not open on one side: the edge all the same", "4k3/pppp4/8/8/8/8/8/R3K2R w", 9,
         SH_KEEPKINGONTHEEDGE, 0},
        {"king off the edge walled in by its pawns: surrounded", "8/8/2ppp3/2pkp3/2ppp3/8/8/4K3 w", 9,
         SH_ASSERTBLACKKINGSURROUNDED, SH_KEEPKINGONTHEEDGE},
        {"two heavy pieces against little: no confinement", "8/8/2p5/3k4/2p5/8/8/QR2K3 w", 9, 0,
         SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE},
    };
    for (const ConfinementCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TChoiceState st;
        ExpectConfinement(c, problem, st);
    }
}

// A lone heavy piece with a pawn on the 7th against more black material:
// the pawn guard clears the confinement and the queen rules and forces safe
// mode, and SH_DONTLOSEANYFIGURES counts pawns before their promotion.
TEST(ChooseKingConfinement, PawnGuard) {
    FakeProblem problem;
    TChoiceState st;
    const ConfinementCase c{"pawn guard", "1r2k3/P7/2K5/8/8/8/8/1n1Q3r w", 9, SH_DONTLOSEANYFIGURES,
                            SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK |
                                SH_DONTLETBLACKQUEENCHECKTWICE};
    ExpectConfinement(c, problem, st);
    EXPECT_TRUE(st.m_bS2);
    EXPECT_TRUE(problem.m_bSafeMode);
}

// ------------------------------------------------------------ forced-line probe

// The probe answers, and the board comes back with its mask, parameters and
// the analysis flag as they were.
TEST(ProbeSurroundedKingForcedLine, AnswersAndPutsTheBoardBack) {
    struct Case {
        const char* name;
        const char* fen;
        uint32_t mask;
        uint16_t depth;
        bool expected;
    };
    const Case kCases[] = {
        {"White mates in one at the top", "7k/8/6K1/8/8/8/8/R7 w", SH_3MOVESTOMATE, 5, true},
        {"SH_KEYSQUARE in the mask: true without a search", "4k3/8/8/8/8/8/8/R3K3 w", SH_KEYSQUARE, 5, true},
        {"a forced line without listed figures: false", "k7/8/2K5/8/8/8/8/7R w", SH_3MOVESTOMATE, 5, false},
        {"depth 0: false", "4k3/8/8/8/8/8/8/R3K3 w", SH_3MOVESTOMATE, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        SetMask(b, c.mask);
        const uint32_t params = b.m_nHeurParams;
        b.m_pSearchContext->m_bDLFUSetByAnalysis = false;
        std::vector<unsigned char> before(sizeof(TChessboard));
        std::memcpy(before.data(), static_cast<const void*>(&b), before.size());
        EXPECT_EQ(ProbeSurroundedKingForcedLine(b, c.depth, true), c.expected);
        EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(&b), before.size()), 0) << "the whole record";
        EXPECT_EQ(b.m_nHeuristics, c.mask);
        EXPECT_EQ(b.m_nHeurParams, params);
        EXPECT_FALSE(b.m_pSearchContext->m_bDLFUSetByAnalysis);
    }
    // The false answer of the forced line is the flag's: below the top the
    // same line is found.
    TestPosition pos("k7/8/2K5/8/8/8/8/7R w", 9);
    SetMask(pos.Board(), SH_3MOVESTOMATE | SH_ASSERTBLACKKINGSURROUNDED);
    EXPECT_TRUE(ProbeSurroundedKingForcedLine(pos.Board(), 5, false));
}

}  // namespace
