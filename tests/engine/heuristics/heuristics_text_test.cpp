// Names, qualifier texts and the mask text of the special heuristics.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "board/fen_setup.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_text.h"

namespace {

// A board owning its context, from the board part of a FEN.
struct Board {
    // Declared as a member so that it exists before the constructor body fills it from the FEN.
    TChessboard b{true};
    // The default position is two bare kings with White to move, enough for texts that depend on
    // settings and not on pieces. The FEN is parsed first because the side to move comes from its
    // result.
    explicit Board(const char* fen = "4k3/8/8/8/8/8/8/4K3 w") {
        const TFenSetup s = SetUpFromFenBoard(b, fen);
        SetSideToMove(b, s.m_bWhiteToMove, 3);
    }
    // The context is released with the board, so each table case can build a Board and drop it at
    // the end of its loop pass.
    ~Board() { FreeSearchContext(b); }
    // Dereferences without a null check, so the board must already hold a context.
    TSearchContext& Ctx() { return *b.m_pSearchContext; }
};

// A name belongs to exactly one set bit. Zero and combinations such as 0x3 give "...", the same
// text as the three single bits that have no name.
TEST(SpecialHeuristicName, EveryBitAndTheValuesWithoutAName) {
    // The values are written as literals and not as SH_ constants, so renumbering a bit makes its
    // row fail.
    const struct {
        uint32_t value;
        const char* name;
    } kCases[] = {
        {0x00000001, "SH_AREKINGSNEAR"},
        {0x00000002, "SH_SWEEPINGWHITEROOK"},
        {0x00000004, "SH_KEEPKINGONTHEEDGE"},
        {0x00000008, "SH_ONECOLORPLAYPOSSIBLE"},
        {0x00000010, "SH_ZUGZWANGTRIANGLES"},
        {0x00000020, "SH_DONTLEAVEMAINDIAGONAL"},
        {0x00000040, "SH_KEEPKINGWITHINEXTEDGE"},
        {0x00000080, "SH_DONTLETFIGUREUNBLOCK"},
        {0x00000100, "..."},
        {0x00000200, "SH_FINDFORCEDMATE"},
        {0x00000400, "SH_DONTRECEDEBLACKKING"},
        {0x00000800, "SH_DONTLETPROMOTEDQUEENMOVE"},
        {0x00001000, "SH_KEYLINE"},
        {0x00002000, "SH_KEYDIAGONAL"},
        {0x00004000, "SH_SAVEQUEEN/ROOK"},
        {0x00008000, "SH_DONTLOSEANYFIGURES"},
        {0x00010000, "SH_DONTLETBLACKQUEENCHECKTWICE"},
        {0x00020000, "SH_USEBLOCKBLACKPAWNSLEVEL"},
        {0x00040000, "SH_KEYSQUARE"},
        {0x00080000, "SH_ASSERTBLACKKINGSURROUNDED"},
        {0x00100000, "SH_SINGLEQUEENMATE"},
        {0x00200000, "SH_3MOVESTOMATE"},
        {0x00400000, "SH_KEYWHITEFIGURE"},
        {0x00800000, "SH_CAPTUREKNIGHT"},
        {0x01000000, "SH_SKIPWORSTWHITEMOVES"},
        {0x02000000, "SH_DONTLETPROMOTEDFIGUREMOVE"},
        {0x04000000, "SH_KEEPKINGNEARCORNER"},
        {0x08000000, "SH_SEASNAKE"},
        {0x10000000, "..."},
        {0x20000000, "..."},
        {0x40000000, "SH_REDUCTIONTOGLOBREGPOS"},
        {0x80000000, "SH_ZUGZWANG"},
        {0, "..."},
        {0x3, "..."},
        {0x80000001, "..."},
    };
    for (const auto& c : kCases) {
        // The trace prints the value in decimal, so a failure for 0x00004000 is reported as 16384.
        SCOPED_TRACE(c.value);
        EXPECT_STREQ(SpecialHeuristicName(c.value), c.name);
        // Picking by name finds the bit again, whatever the case of the letters.
        if (std::string(c.name) != "...") {
            // The lower-case copy differs from the stored name, so an exact comparison in the
            // lookup would fail here. Digits, underscores and the slash in "SH_SAVEQUEEN/ROOK"
            // stay as they are.
            std::string lower = c.name;
            // The cast to unsigned char is needed because tolower is undefined for negative char
            // values other than EOF.
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // This also proves the names distinct: if two bits shared one, the lookup could return
            // only one of them and the other row would fail.
            EXPECT_EQ(FindSpecialHeuristicByName(lower.c_str()), c.value);
        }
    }
    // Zero is the "not found" result, and no heuristic bit has that value, so callers can tell it
    // from a hit.
    EXPECT_EQ(FindSpecialHeuristicByName("..."), 0u) << "the unnamed bits cannot be picked";
    EXPECT_EQ(FindSpecialHeuristicByName("SH_NOSUCHTHING"), 0u);
}

// Squares count from A1 along the rank, index = rank * 8 + file with both from zero. Index 28 is 3
// * 8 + 4, so rank 4 and file E.
TEST(SquareToText, SquaresAndFallbacks) {
    EXPECT_EQ(SquareToText(0), "A1");
    EXPECT_EQ(SquareToText(28), "E4");
    EXPECT_EQ(SquareToText(63), "H8");
    // 64 is the first index off the board. The second argument is returned in that case, and
    // leaving it out gives an empty string.
    EXPECT_EQ(SquareToText(64, "-"), "-");
    EXPECT_EQ(SquareToText(255), "");
}

TEST(SpecialHeuristicBitSet, AscendingWithTheHighBitLast) {
    // The stale 42 must be gone afterwards, which shows that the call replaces the contents and
    // does not add to them.
    std::set<uint32_t> bits{42};
    // 0x80000101 splits into 0x1, 0x100 and 0x80000000. The bit 0x100 is kept although it has no
    // name.
    SpecialHeuristicBitSet(0x80000101u, bits);
    // The key type is unsigned, so the top bit sorts as the largest value; as a signed number it
    // would be negative and come first.
    EXPECT_EQ(bits, (std::set<uint32_t>{0x1, 0x100, 0x80000000u}));
}

// One row of the table: the mask and the settings that go in, and the exact text expected back,
// spaces included.
struct TextCase {
    const char* about;
    uint32_t mask;
    // Runs after the loop has set the pass and the mask, so a case can override either. The inputs
    // start at their defaults.
    std::function<void(Board&, THeuristicsInputs&)> setUp;
    // Only a request: the note is left out in the second pass and in safe mode even when this is
    // true.
    bool showQuickMode;
    const char* text;
};

// Items follow ascending bit order, joined by ", ", with qualifiers in parentheses. For the
// near-corner distance, a positive value prints as squares (2 gives "2S"), while zero and negative
// values print as moves (-1 gives "1M").
TEST(HeuristicsText, MasksWithTheirQualifiers) {
    auto none = [](Board&, THeuristicsInputs&) {};
    const TextCase kCases[] = {
        // A fresh context lets the search apply the DLFU list dynamically, so
        // no note is added.
        {"empty mask", 0, none, false, ""},
        {"empty mask after a reset of the context", 0,
         [](Board& x, THeuristicsInputs&) {
             // Cleared first so that the reset has something to restore. Without this line the
             // case would pass even if the reset left the flag alone.
             x.Ctx().m_bApplyDLFUDynamically = false;
             x.Ctx().ResetPositionData(true);
         },
         false, ""},
        {"empty mask, first pass, note asked", 0, none, true, " QuickMode"},
        {"empty mask, DLFU not dynamic", 0, [](Board& x, THeuristicsInputs&) { x.Ctx().m_bApplyDLFUDynamically = false; },
         false, " (CannotApplyDLFUDynamically)"},
        {"second pass: no note", SH_AREKINGSNEAR, [](Board& x, THeuristicsInputs&) { x.b.m_byPass = 2; }, true,
         "SH_AREKINGSNEAR"},
        {"safe mode: no note", SH_AREKINGSNEAR, [](Board&, THeuristicsInputs& in) { in.m_bSafeMode = true; }, true,
         "SH_AREKINGSNEAR"},
        {"the example", SH_KEEPKINGONTHEEDGE | SH_FINDFORCEDMATE,
         [](Board& x, THeuristicsInputs&) {
             // Strict alone turns the edge heuristic's name into SH_DONTLETKINGMOVE. Level 5
             // prints as "#2". The note brings its own leading space after the ", " separator,
             // hence the two blanks before QuickMode.
             x.Ctx().m_bKeepKingOnEdgeStrict = true;
             x.Ctx().m_chFFMLevel = 5;
             x.Ctx().m_bFFMPreliminary = true;
         },
         true, "SH_DONTLETKINGMOVE, SH_FINDFORCEDMATE(#2-Preliminary),  QuickMode"},
        {"unnamed bit in its place, zugzwang last", SH_ZUGZWANG | 0x100 | SH_AREKINGSNEAR, none, false,
         "SH_AREKINGSNEAR, ..., SH_ZUGZWANG"},
        {"edge without parameters", SH_KEEPKINGONTHEEDGE, none, false, "SH_KEEPKINGONTHEEDGE"},
        {"almost strict", SH_KEEPKINGONTHEEDGE,
         [](Board& x, THeuristicsInputs&) {
             // Almost strict still uses the replaced name and adds "(excptns)" to it.
             x.Ctx().m_bKeepKingOnEdgeStrict = true;
             x.Ctx().m_bKeepKingOnEdgeAlmostStrict = true;
         },
         false, "SH_DONTLETKINGMOVE(excptns)"},
        {"strict with corner keeps its name", SH_KEEPKINGONTHEEDGE,
         [](Board& x, THeuristicsInputs&) {
             // With the corner included the replaced name no longer applies, so strictness has to
             // appear as the item STRICT.
             x.Ctx().m_bKeepKingOnEdgeStrict = true;
             x.Ctx().m_bKeepKingOnEdgeInclCorner = true;
         },
         false, "SH_KEEPKINGONTHEEDGE(STRICT,incl.corner)"},
        {"strict with two captures without pawns", SH_KEEPKINGONTHEEDGE,
         [](Board& x, THeuristicsInputs&) {
             // "C2f" is the capture count 2 with pawns not counted; when pawns count too, the "f"
             // is dropped.
             x.Ctx().m_bKeepKingOnEdgeStrict = true;
             x.Ctx().m_byEdgeRelaxCaptures = 2;
         },
         false, "SH_KEEPKINGONTHEEDGE(STRICT,C2f)"},
        {"relaxation reserved for the extended edge", SH_KEEPKINGONTHEEDGE,
         [](Board& x, THeuristicsInputs&) {
             // The last flag withholds the capture relaxation from the plain edge, so the text is
             // the same as for strict alone.
             x.Ctx().m_bKeepKingOnEdgeStrict = true;
             x.Ctx().m_byEdgeRelaxCaptures = 2;
             x.Ctx().m_bEdgeRelaxExtEdgeOnly = true;
         },
         false, "SH_DONTLETKINGMOVE"},
        // Any one relaxation parameter brings the extended edge's items and
        // its strict item behind the edge's own, without its corner item.
        {"edge, advanced pawn alone brings the strict item", SH_KEEPKINGONTHEEDGE,
         [](Board& x, THeuristicsInputs&) {
             // Lower-case "strict" comes from the extended edge, upper-case STRICT from the edge
             // itself. The corner item is the edge's own and therefore stands before "A".
             x.Ctx().m_bEdgeRelaxOnAdvancedPawn = true;
             x.Ctx().m_bExtEdgeStrict = true;
             x.Ctx().m_bKeepKingOnEdgeInclCorner = true;
         },
         false, "SH_KEEPKINGONTHEEDGE(incl.corner,A,strict)"},
        {"edge, deferred check alone", SH_KEEPKINGONTHEEDGE,
         [](Board& x, THeuristicsInputs&) {
             x.Ctx().m_shEdgeRelaxDeferMoves = 2;
             x.Ctx().m_shDeferCheckDeadline = 7;
         },
         false, "SH_KEEPKINGONTHEEDGE(D2,M7)"},
        {"edge, extended-edge strict without a relaxation parameter", SH_KEEPKINGONTHEEDGE,
         [](Board& x, THeuristicsInputs&) { x.Ctx().m_bExtEdgeStrict = true; }, false, "SH_KEEPKINGONTHEEDGE"},
        {"extended edge, all items", SH_KEEPKINGWITHINEXTEDGE,
         [](Board& x, THeuristicsInputs&) {
             // Here the corner item follows the relaxation items, unlike on the plain edge, where
             // it comes first.
             TSearchContext& c = x.Ctx();
             c.m_byEdgeRelaxCaptures = 2;
             c.m_bEdgeRelaxCountPawns = true;
             c.m_bEdgeRelaxOnAdvancedPawn = true;
             c.m_shEdgeRelaxDeferMoves = 3;
             c.m_shDeferCheckDeadline = 5;
             c.m_bKeepKingOnEdgeInclCorner = true;
             c.m_bExtEdgeStrict = true;
         },
         false, "SH_KEEPKINGWITHINEXTEDGE(C2,A,D3,M5,incl.corner,strict)"},
        {"one-colour mode", SH_ONECOLORPLAYPOSSIBLE, [](Board& x, THeuristicsInputs&) { x.b.m_byOneColorPlay = 3; },
         false, "SH_ONECOLORPLAYPOSSIBLE(SeparatedBlackBishop)"},
        {"main diagonal", SH_DONTLEAVEMAINDIAGONAL,
         [](Board& x, THeuristicsInputs&) { x.Ctx().m_byMainDiagonalSquare = 9; }, false,
         "SH_DONTLEAVEMAINDIAGONAL(B2)"},
        {"DLFU with EFF and squares", SH_DONTLETFIGUREUNBLOCK,
         [](Board& x, THeuristicsInputs&) {
             // EFF precedes the squares. Index 34 is 4 * 8 + 2, so C5, and 52 is 6 * 8 + 4, so E7.
             TSearchContext& c = x.Ctx();
             c.m_bDLFUPerBoard = true;
             c.m_byDLFUCount = 2;
             c.m_aDLFUSquares[0] = 34;
             c.m_aDLFUSquares[1] = 52;
         },
         false, "SH_DONTLETFIGUREUNBLOCK(EFF,C5,E7)"},
        {"DLFU squares only", SH_DONTLETFIGUREUNBLOCK,
         [](Board& x, THeuristicsInputs&) {
             x.Ctx().m_byDLFUCount = 2;
             x.Ctx().m_aDLFUSquares[0] = 34;
             x.Ctx().m_aDLFUSquares[1] = 52;
         },
         false, "SH_DONTLETFIGUREUNBLOCK(C5,E7)"},
        {"DLFU EFF alone", SH_DONTLETFIGUREUNBLOCK, [](Board& x, THeuristicsInputs&) { x.Ctx().m_bDLFUPerBoard = true; },
         false, "SH_DONTLETFIGUREUNBLOCK(EFF)"},
        {"DLFU nothing", SH_DONTLETFIGUREUNBLOCK, none, false, "SH_DONTLETFIGUREUNBLOCK"},
        {"DLFU count beyond the list reads 8 entries", SH_DONTLETFIGUREUNBLOCK,
         [](Board& x, THeuristicsInputs&) {
             // A count larger than the array must be cut to its 8 entries, or the text would read
             // past the end.
             x.Ctx().m_byDLFUCount = 200;
             // Filling each entry with A1 makes the expected text independent of the list's
             // initial contents.
             for (uint8_t& s : x.Ctx().m_aDLFUSquares) s = 0;
         },
         false, "SH_DONTLETFIGUREUNBLOCK(A1,A1,A1,A1,A1,A1,A1,A1)"},
        {"forced mate level 1 custom", SH_FINDFORCEDMATE,
         [](Board& x, THeuristicsInputs&) {
             // Level 1 prints no "#" part, but the suffix keeps its hyphen, giving "(-Custom)".
             x.Ctx().m_chFFMLevel = 1;
             x.Ctx().m_bFFMCustom = true;
         },
         false, "SH_FINDFORCEDMATE(-Custom)"},
        {"forced mate level 0", SH_FINDFORCEDMATE, none, false, "SH_FINDFORCEDMATE"},
        {"forced mate #2+ preliminary custom", SH_FINDFORCEDMATE,
         [](Board& x, THeuristicsInputs&) {
             // Level 6 prints as "#2+", one step above the "#2" of level 5. Preliminary comes
             // before Custom when both are set.
             x.Ctx().m_chFFMLevel = 6;
             x.Ctx().m_bFFMPreliminary = true;
             x.Ctx().m_bFFMCustom = true;
         },
         false, "SH_FINDFORCEDMATE(#2+-Preliminary-Custom)"},
        {"promoted pieces strict", SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE,
         [](Board& x, THeuristicsInputs&) { x.Ctx().m_bDontLetPromotedStrict = true; }, false,
         "SH_DONTLETPROMOTEDQUEENMOVE(strict), SH_DONTLETPROMOTEDFIGUREMOVE(strict)"},
        {"key line and diagonal", SH_KEYLINE | SH_KEYDIAGONAL,
         [](Board&, THeuristicsInputs& in) {
             in.m_byKeyLineFile = 3;
             // The two end squares are packed into one value: the low byte 0 gives A1 and the high
             // byte 0x3F, which is 63, gives H8. The default value prints "-" instead.
             in.m_shKeyDiagonal = 0x3F00;
         },
         false, "SH_KEYLINE(D), SH_KEYDIAGONAL(A1-H8)"},
        {"key diagonal without squares", SH_KEYDIAGONAL, none, false, "SH_KEYDIAGONAL(-)"},
        {"don't lose figures, pawns before promotion", SH_DONTLOSEANYFIGURES,
         [](Board& x, THeuristicsInputs&) { x.Ctx().m_byDontLoseAnyFiguresMode = 2; }, false,
         "SH_DONTLOSEANYFIGURES(incl.pawnsBeforePromo)"},
        {"key square, key figure, surrounded strict", SH_KEYSQUARE | SH_ASSERTBLACKKINGSURROUNDED | SH_KEYWHITEFIGURE,
         [](Board& x, THeuristicsInputs&) {
             x.Ctx().m_byKeySquare = 63;
             // 200 is off the board, so there is no square text and the parentheses are dropped
             // with it.
             x.Ctx().m_byKeyWhiteFigureSquare = 200;
             x.Ctx().m_bAssertBKSStrict = true;
         },
         false, "SH_KEYSQUARE(H8), SH_ASSERTBLACKKINGSURROUNDED(strict), SH_KEYWHITEFIGURE"},
        {"near corner 0 moves", SH_KEEPKINGNEARCORNER, none, false, "SH_KEEPKINGNEARCORNER(0M)"},
        {"near corner 2 squares", SH_KEEPKINGNEARCORNER,
         [](Board& x, THeuristicsInputs&) { x.Ctx().m_chNearCornerDistance = 2; }, false,
         "SH_KEEPKINGNEARCORNER(2S)"},
        {"near corner 1 move", SH_KEEPKINGNEARCORNER,
         [](Board& x, THeuristicsInputs&) { x.Ctx().m_chNearCornerDistance = -1; }, false,
         "SH_KEEPKINGNEARCORNER(1M)"},
        {"sea snake empty", SH_SEASNAKE, none, false, "SH_SEASNAKE(,)"},
        {"sea snake full", SH_SEASNAKE,
         [](Board& x, THeuristicsInputs&) {
             // Index 27 is D4 and 44 is E6. The comma between the squares is printed even when
             // both are missing, while the count appears only when set.
             x.Ctx().m_bySeaSnakeApproachSquare = 27;
             x.Ctx().m_bySeaSnakeTurnBackSquare = 44;
             x.Ctx().m_chSeaSnakeCount = 3;
         },
         false, "SH_SEASNAKE(D4,E6,3)"},
    };
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.about);
        // A new board for each case keeps flags set by one row from reaching the next.
        Board x;
        // The QuickMode note needs the first pass, so this is the starting point, and the
        // second-pass case changes it in its setUp.
        x.b.m_byPass = 1;
        x.b.m_nHeuristics = c.mask;
        THeuristicsInputs in;
        c.setUp(x, in);
        EXPECT_EQ(HeuristicsText(x.b, c.showQuickMode, in), c.text);
    }
}

TEST(SpecialHeuristicQualifiers, NullBoardOrBitWithoutQualifiers) {
    THeuristicsInputs in;
    // A key square normally has a qualifier, so the empty result here is due to the null board.
    EXPECT_EQ(SpecialHeuristicQualifiers(SH_KEYSQUARE, nullptr, in), "");
    Board x;
    // The flag gives the promoted-piece heuristics a "strict" qualifier; a bit that has none must
    // ignore it.
    x.Ctx().m_bDontLetPromotedStrict = true;
    EXPECT_EQ(SpecialHeuristicQualifiers(SH_ZUGZWANG, &x.b, in), "");
}

}  // namespace
