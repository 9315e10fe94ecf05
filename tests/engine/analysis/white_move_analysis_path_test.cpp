// The white-move analysis' choice between the deep path and the main path:
// one case per rule, each beside a twin that the rule turns the other way.
#include <gtest/gtest.h>

#include <string>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "engine/support/search_test_support.h"

using namespace white_move_analysis;

namespace {

enum class Path { Main, Deep };

struct PathCase {
    const char* name;
    const char* fen;
    Path expected;
    uint32_t mask = 0;
    int16_t searchFlags = 0;
    int16_t boardFlags = 0;  // or-ed into the board's flags
    bool atRoot = false;     // plies left equal to plies total
    // Ending plans of the node features (zero unless a case sets them).
    int8_t queenEndingState = 0;
    int8_t pawnEndingClass = 0;
    bool pawnEndingUnclear = false;
    bool loneFigureWin = false;
    bool nearHorizon = false;
    uint8_t oneColourPlay = 0;
};

Path Choose(const PathCase& c, int16_t* flagsAfter = nullptr) {
    TestPosition pos(c.fen, 15);
    TChessboard& b = pos.Board();
    b.m_shPliesTotal = c.atRoot ? b.m_shPliesLeft : uint16_t(b.m_shPliesLeft + 4);
    b.m_nHeuristics = c.mask;
    b.m_shSearchFlags = c.searchFlags;
    b.m_shBoardFlags = int16_t(b.m_shBoardFlags | c.boardFlags);
    b.m_byOneColorPlay = c.oneColourPlay;
    TMove none[1] = {};
    TAnalysisFrame f(b, 0, none, nullptr, c.nearHorizon);
    const uint8_t* n = b.m_aPieceCounts;
    f.nWhiteQueens = n[PC_WQ];
    f.nWhiteFigures = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN];
    f.nBlackFigures = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];
    f.chQueenEndingState = c.queenEndingState;
    f.chPawnEndingClass = c.pawnEndingClass;
    f.bPawnEndingUnclear = c.pawnEndingUnclear;
    f.bLoneFigureWin = c.loneFigureWin;
    const Path path = ChooseDeepPath(f) ? Path::Deep : Path::Main;
    if (flagsAfter) *flagsAfter = b.m_shSearchFlags;
    return path;
}

// Two white rooks: deep by the heavy-piece rule unless a gate stops it.
constexpr const char* kTwoRooks = "4k3/8/8/8/8/8/8/R3K2R w";
// King and rook against a central king with two flights, the kings two apart.
constexpr const char* kRookNear = "8/8/R7/4k3/8/4K3/8/8 w";

TEST(AnalysisPath, GatesAndTheForcedMateRule) {
    const PathCase cases[] = {
        {"two rooks", kTwoRooks, Path::Deep},
        {"promotion race flags without a queen", kTwoRooks, Path::Main, 0, 0x6},
        {"promotion race flags with a queen", "4k3/8/8/8/8/8/8/R2QK2R w", Path::Deep, 0, 0x6},
        {"only flag 0x4", kTwoRooks, Path::Deep, 0, 0x4},
        {"the knight capture heuristic", kTwoRooks, Path::Main, SH_CAPTUREKNIGHT},
        {"search flag 0x8", kTwoRooks, Path::Main, 0, 0x8},
        {"board flag 0x1000", kTwoRooks, Path::Main, 0, 0, 0x1000},
        {"no white figure", "4k3/8/8/8/8/8/4P3/4K3 w", Path::Main},
        // The forced-mate rule comes before the gates.
        {"forced mate below the root", kTwoRooks, Path::Deep, SH_FINDFORCEDMATE, 0x8},
        {"forced mate at the root, two figures", kTwoRooks, Path::Main, SH_FINDFORCEDMATE, 0x8, 0, true},
        {"forced mate at the root, three figures", "4k3/8/8/8/8/8/8/R2QK2R w", Path::Deep, SH_FINDFORCEDMATE, 0x8, 0,
         true},
        // Flag 0x100 with a lone rook: the central king's two flights send
        // it to the main path.
        {"rook near the king", kRookNear, Path::Deep},
        {"rook near the king, flag 0x100", kRookNear, Path::Main, 0, 0x100},
        {"rook and knight, flag 0x100", "8/8/R7/4k3/8/4K3/8/7N w", Path::Deep, 0, 0x100},
    };
    for (const PathCase& c : cases) EXPECT_EQ(Choose(c), c.expected) << c.name;
}

TEST(AnalysisPath, PromotionRaceAndEndingPlans) {
    // Bishop and knight against a central king with a black knight: deep by
    // the minor-piece rule; with flag 0x2 the king's flights decide.
    constexpr const char* minors = "7n/8/8/4k3/8/8/8/K1B3N1 w";
    // The same without the black knight, and the king in the corner.
    constexpr const char* bare = "k7/8/8/8/8/8/8/K1B3N1 w";
    const PathCase cases[] = {
        {"two minors", minors, Path::Deep},
        {"two minors, flag 0x2, central king", minors, Path::Main, 0, 0x2},
        {"two minors, flag 0x2, cornered king", "k6n/8/8/8/8/8/8/K1B3N1 w", Path::Deep, 0, 0x2},
        {"bare king, flag 0x2, no confinement heuristic", bare, Path::Main, 0, 0x2},
        {"bare king, flag 0x2, king kept on the edge", bare, Path::Deep, SH_KEEPKINGONTHEEDGE, 0x2},
        {"bare king, flag 0x2, king surrounded", bare, Path::Deep, SH_ASSERTBLACKKINGSURROUNDED, 0x2},
        // Ending plans.
        {"queen ending plan", kTwoRooks, Path::Main, 0, 0, 0, false, 1},
        {"queen ending state 255 with one-colour mode 1", kTwoRooks, Path::Deep, 0, 0, 0, false, -1, 0, false, false,
         false, 1},
        {"one-colour mode", kTwoRooks, Path::Main, 0, 0, 0, false, 0, 0, false, false, false, 2},
        {"pawn ending class", kTwoRooks, Path::Main, 0, 0, 0, false, 0, 1},
        {"unclear pawn ending", kTwoRooks, Path::Main, 0, 0, 0, false, 0, 0, true},
        {"lone figure win", kTwoRooks, Path::Main, 0, 0, 0, false, 0, 0, false, true},
        {"near the horizon with two rooks", kTwoRooks, Path::Deep, 0, 0, 0, false, 0, 0, false, false, true},
        {"near the horizon with one rook", kRookNear, Path::Main, 0, 0, 0, false, 0, 0, false, false, true},
    };
    for (const PathCase& c : cases) EXPECT_EQ(Choose(c), c.expected) << c.name;
}

TEST(AnalysisPath, MaterialRules) {
    const PathCase cases[] = {
        // No heavy piece: two minors, or fewer than three flights.
        {"knight, cornered king with one flight", "k7/8/1K6/8/8/8/8/7N w", Path::Deep},
        {"knight, central king", "8/8/8/4k3/8/8/8/K6N w", Path::Main},
        {"knight, cornered king with two flights", "k7/8/2K5/8/8/8/8/7N w", Path::Deep},
        {"rook and two minors", "4k3/8/8/8/8/8/8/RB2K1N1 w", Path::Deep},
        // One rook, the king on the edge: the kings' distance.
        {"rook, edge king, kings far apart", "4k3/8/8/8/8/8/8/R3K3 w", Path::Main},
        {"rook, edge king, kings three apart", "4k3/8/8/4K3/8/8/8/R7 w", Path::Deep},
        {"rook, edge king, two black men beside it", "3nkb2/8/8/8/8/8/8/R3K3 w", Path::Deep},
        // One rook, a central king with three flights.
        {"rook, central king, kings three apart", "7K/8/8/4k3/8/7B/8/3R4 w", Path::Deep},
        {"rook, central king, kings four apart", "K7/8/8/4k3/8/7B/8/3R4 w", Path::Main},
        // One queen.
        {"queen, central king far off", "8/8/8/4k3/8/8/8/K2Q4 w", Path::Main},
        {"queen, central king near, no pawn or bishop", "8/8/8/4k3/8/2K5/8/3Q4 w", Path::Main},
        {"queen, central king near, king kept within the edge", "8/8/8/4k3/8/2K5/8/3Q4 w", Path::Deep,
         SH_KEEPKINGWITHINEXTEDGE},
        {"queen, edge king far off, one black knight", "4k3/8/8/8/8/8/8/K2Q3n w", Path::Main},
        {"queen, edge king far off, no black figure", "4k3/8/8/8/8/8/8/K2Q4 w", Path::Deep},
        {"queen and bishop, edge king near", "4k3/8/4K3/8/8/8/8/3QB3 w", Path::Deep},
    };
    for (const PathCase& c : cases) EXPECT_EQ(Choose(c), c.expected) << c.name;
}

// Black has just promoted to a queen White cannot take, with both
// promotion-race flags set: the rules run again without flag 0x4 and give
// the deep path the knight and bishop call for.
TEST(AnalysisPath, RetryAfterBlackQueenPromotion) {
    TestPosition pos("7k/8/8/8/2B5/5N1K/p7/8 w", 11);
    TChessboard* node = PlayLine(pos.Board(), {"c4d3", "a2a1q"});
    ASSERT_NE(node, nullptr);
    const struct { int16_t flags; Path expected; int16_t after; } cases[] = {
        {0x2, Path::Deep, 0x2},
        {0x6, Path::Deep, 0x2},  // the retry
        {0x4, Path::Deep, 0x4},  // no retry without flag 0x2: the gate needs both
    };
    for (const auto& c : cases) {
        node->m_shSearchFlags = c.flags;
        TMove none[1] = {};
        TAnalysisFrame f(*node, 0, none, nullptr, false);
        f.nWhiteFigures = 2;
        f.nBlackFigures = 1;
        EXPECT_EQ(ChooseDeepPath(f) ? Path::Deep : Path::Main, c.expected) << std::hex << c.flags;
        EXPECT_EQ(node->m_shSearchFlags, c.after) << std::hex << c.flags;
    }
    // A promoted queen White can take back keeps the flags and the gate.
    TestPosition guarded("7k/8/8/8/2B5/1N5K/p7/8 w", 11);
    TChessboard* taken = PlayLine(guarded.Board(), {"c4d3", "a2a1q"});
    ASSERT_NE(taken, nullptr);
    taken->m_shSearchFlags = 0x6;
    TMove none[1] = {};
    TAnalysisFrame f(*taken, 0, none, nullptr, false);
    f.nWhiteFigures = 2;
    f.nBlackFigures = 1;
    EXPECT_FALSE(ChooseDeepPath(f));
    EXPECT_EQ(taken->m_shSearchFlags, 0x6);
}

// King, bishop and a rook pawn against pawns that block it: the bishop of
// the wrong colour for the queening square sends the node to the deep path.
TEST(AnalysisPath, WrongBishopPawnEnding) {
    const PathCase cases[] = {
        {"dark bishop, a-pawns, b-pawn beside", "7k/8/1p6/p7/P7/8/3B4/K7 w", Path::Deep},
        {"light bishop", "7k/8/1p6/p7/P7/8/4B3/K7 w", Path::Main},
        {"no black pawn on the b-file", "7k/8/8/p7/P7/8/3B4/K7 w", Path::Main},
        {"the b-pawn below the white pawn", "7k/8/8/p7/P7/1p6/3B4/K7 w", Path::Main},
        {"a black pawn only beside", "7k/8/1p6/8/P7/8/3B4/K7 w", Path::Main},
        {"pawns on two files", "7k/8/1p6/p7/P7/8/3B3P/K7 w", Path::Main},
        {"the same on the h-file, light bishop", "k7/8/6p1/7p/7P/8/4B3/7K w", Path::Deep},
        {"a black figure", "7k/8/1p6/p7/P7/8/3B4/K6n w", Path::Main},
    };
    for (const PathCase& c : cases) EXPECT_EQ(Choose(c), c.expected) << c.name;
}

}  // namespace
