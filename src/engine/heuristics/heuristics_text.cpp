/*
 * Turns the special heuristics mask into readable text and finds a bit again from its name.
 * HeuristicsText splits the mask into single bits, takes each name from one shared table and adds
 * in parentheses the qualifiers read from the board, its search context and the caller's inputs.
 * The board and context are only read, so the text shows the settings as they stand at the call.
 */
#include "engine/heuristics/heuristics_text.h"

#include <strings.h>

#include <cstring>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

namespace {

// Index = bit number. Bits 0x100, 0x10000000 and 0x20000000 have no name.
constexpr const char* kNames[32] = {
    "SH_AREKINGSNEAR",
    "SH_SWEEPINGWHITEROOK",
    "SH_KEEPKINGONTHEEDGE",
    "SH_ONECOLORPLAYPOSSIBLE",
    "SH_ZUGZWANGTRIANGLES",
    "SH_DONTLEAVEMAINDIAGONAL",
    "SH_KEEPKINGWITHINEXTEDGE",
    "SH_DONTLETFIGUREUNBLOCK",
    "...",
    "SH_FINDFORCEDMATE",
    "SH_DONTRECEDEBLACKKING",
    "SH_DONTLETPROMOTEDQUEENMOVE",
    "SH_KEYLINE",
    "SH_KEYDIAGONAL",
    "SH_SAVEQUEEN/ROOK",
    "SH_DONTLOSEANYFIGURES",
    "SH_DONTLETBLACKQUEENCHECKTWICE",
    "SH_USEBLOCKBLACKPAWNSLEVEL",
    "SH_KEYSQUARE",
    "SH_ASSERTBLACKKINGSURROUNDED",
    "SH_SINGLEQUEENMATE",
    "SH_3MOVESTOMATE",
    "SH_KEYWHITEFIGURE",
    "SH_CAPTUREKNIGHT",
    "SH_SKIPWORSTWHITEMOVES",
    "SH_DONTLETPROMOTEDFIGUREMOVE",
    "SH_KEEPKINGNEARCORNER",
    "SH_SEASNAKE",
    "...",
    "...",
    "SH_REDUCTIONTOGLOBREGPOS",
    "SH_ZUGZWANG",
};
// Must stay equal to the table's placeholder text: the search by name compares against it to pass
// over unnamed bits.
constexpr const char kNoName[] = "...";

// Any other level yields an empty string, so the caller then shows no level text.
const char* FfmLevelText(int level) {
    switch (level) {
    case 2: return "CheckOnly";
    case 3: return "#1";
    case 4: return "#1+";
    case 5: return "#2";
    case 6: return "#2+";
    case 7: return "#3";
    case 8: return "#4";
    case 9: return "#5";
    default: return "";
    }
}

// The comma goes in only when something is already there, so callers can add optional items in any
// combination.
void AddItem(std::string& text, const std::string& item) {
    if (!text.empty()) text += ',';
    text += item;
}

// The edge-relaxation items of SH_KEEPKINGWITHINEXTEDGE, with or without
// its "incl.corner" item, then its "strict" item.
void AddExtEdgeItems(std::string& text, const TSearchContextData& c, bool withCorner) {
    // Two captures give "C2" when pawns count and "C2f" when they do not; with the advanced-pawn
    // flag and strict also set, the result is "C2f,A,strict".
    if (c.m_byEdgeRelaxCaptures != 0)
        AddItem(text, "C" + std::to_string(c.m_byEdgeRelaxCaptures) + (c.m_bEdgeRelaxCountPawns ? "" : "f"));
    if (c.m_bEdgeRelaxOnAdvancedPawn) AddItem(text, "A");
    // m_shEdgeCheckDefer = m_shEdgeRelaxDeferMoves, m_shEdgeCheckDeferPly =
    // m_shDeferCheckDeadline.
    if (c.m_shEdgeRelaxDeferMoves != 0)
        AddItem(text, "D" + std::to_string(c.m_shEdgeRelaxDeferMoves) + ",M" +
                          std::to_string(static_cast<uint16_t>(c.m_shDeferCheckDeadline)));
    if (withCorner && c.m_bKeepKingOnEdgeInclCorner) AddItem(text, "incl.corner");
    if (c.m_bExtEdgeStrict) AddItem(text, "strict");
}

}  // namespace

const char* SpecialHeuristicName(uint32_t bit) {
    // A power of two shares no bit with itself minus one, so zero and combined masks stop here.
    // Zero must not reach __builtin_ctz, whose result is undefined for it. For 0x80 the count is
    // 7, the table index.
    if (bit == 0 || (bit & (bit - 1)) != 0) return kNoName;
    return kNames[__builtin_ctz(bit)];
}

// Compares the whole name without regard to case, so a name with qualifiers attached is not found.
// Returns 0 for null or no match.
uint32_t FindSpecialHeuristicByName(const char* name) {
    if (name == nullptr) return 0;
    for (unsigned i = 0; i < 32; ++i)
        if (std::strcmp(kNames[i], kNoName) != 0 && strcasecmp(kNames[i], name) == 0) return 1u << i;
    return 0;
}

// Files run fastest: square 28 has remainder 4 and quotient 3, giving "E4". From 64 upwards, 0xFF
// included, the fallback is used, or empty text if that is null.
std::string SquareToText(uint8_t square, const char* fallback) {
    if (square >= 64) return fallback ? std::string(fallback) : std::string();
    return std::string{static_cast<char>('A' + square % 8), static_cast<char>('1' + square / 8)};
}

// The set sorts its values, so callers walk the bits from lowest to highest.
void SpecialHeuristicBitSet(uint32_t mask, std::set<uint32_t>& bits) {
    bits.clear();
    for (unsigned i = 0; i < 32; ++i)
        if (mask & (1u << i)) bits.insert(1u << i);
}

// Expects a single bit. An empty result means no qualifiers, and HeuristicsText then leaves out
// the parentheses.
std::string SpecialHeuristicQualifiers(uint32_t bit, const TChessboard* board, const THeuristicsInputs& in) {
    if (board == nullptr || board->m_pSearchContext == nullptr) return {};
    const TSearchContextData& c = *board->m_pSearchContext;
    std::string t;
    switch (bit) {
    case SH_KEEPKINGONTHEEDGE:
        // Both strict flags read as the almost strict form.
        if (c.m_bKeepKingOnEdgeStrict) AddItem(t, c.m_bKeepKingOnEdgeAlmostStrict ? "ALMOST_STRICT" : "STRICT");
        if (c.m_bKeepKingOnEdgeInclCorner) AddItem(t, "incl.corner");
        // The strict item of the extended edge shows here only alongside a relaxation. False is
        // passed because the corner item was already added above.
        if ((c.m_bEdgeRelaxOnAdvancedPawn || c.m_byEdgeRelaxCaptures != 0 || c.m_shEdgeRelaxDeferMoves != 0) &&
            !c.m_bEdgeRelaxExtEdgeOnly)
            AddExtEdgeItems(t, c, false);
        break;
    case SH_KEEPKINGWITHINEXTEDGE:
        AddExtEdgeItems(t, c, true);
        break;
    case SH_ONECOLORPLAYPOSSIBLE: {
        static constexpr const char* kModes[4] = {"", "WhiteSquaresOnly", "BlackSquaresOnly", "SeparatedBlackBishop"};
        // The mask keeps the index within the four entries; mode 0 gives empty text.
        t = kModes[board->m_byOneColorPlay & 3];
        break;
    }
    case SH_DONTLEAVEMAINDIAGONAL:
        if (c.m_byMainDiagonalSquare != 0xFF) t = SquareToText(c.m_byMainDiagonalSquare);
        break;
    case SH_DONTLETFIGUREUNBLOCK: {
        if (c.m_bDLFUPerBoard) t = "EFF";
        const unsigned n = c.m_byDLFUCount < 8 ? c.m_byDLFUCount : 8;  // the list holds 8
        for (unsigned i = 0; i < n; ++i) {
            // The first square needs a comma only after "EFF": "EFF,E4,D5" against "E4,D5".
            if (i > 0 || c.m_bDLFUPerBoard) t += ',';
            t += SquareToText(c.m_aDLFUSquares[i]);
        }
        break;
    }
    case SH_FINDFORCEDMATE:
        t = FfmLevelText(c.m_chFFMLevel);
        if (c.m_bFFMPreliminary) t += "-Preliminary";
        if (c.m_bFFMCustom) t += "-Custom";
        break;
    case SH_DONTLETPROMOTEDQUEENMOVE:
    case SH_DONTLETPROMOTEDFIGUREMOVE:
    case SH_ASSERTBLACKKINGSURROUNDED:
        if (bit == SH_ASSERTBLACKKINGSURROUNDED ? c.m_bAssertBKSStrict : c.m_bDontLetPromotedStrict) t = "strict";
        break;
    case SH_KEYLINE:
        t = std::string(1, static_cast<char>('A' + in.m_byKeyLineFile));
        break;
    case SH_KEYDIAGONAL:
        // The low byte is the first square and the high byte the second: 0x3F00 gives "A1-H8".
        t = SquareToText(static_cast<uint8_t>(in.m_shKeyDiagonal & 0xFF)) + "-" +
            SquareToText(static_cast<uint8_t>(in.m_shKeyDiagonal >> 8));
        break;
    case SH_DONTLOSEANYFIGURES:
        if (c.m_byDontLoseAnyFiguresMode == 1)
            t = "incl.pawns";
        else if (c.m_byDontLoseAnyFiguresMode >= 2)
            t = "incl.pawnsBeforePromo";
        break;
    case SH_KEYSQUARE:
        t = SquareToText(c.m_byKeySquare);
        break;
    case SH_KEYWHITEFIGURE:
        t = SquareToText(c.m_byKeyWhiteFigureSquare);
        break;
    case SH_KEEPKINGNEARCORNER: {
        const int n = c.m_chNearCornerDistance;  // alias m_chKingNearCornerDistance
        // The sign selects the suffix: 3 gives "3S", -2 gives "2M".
        t = n > 0 ? std::to_string(n) + "S" : std::to_string(-n) + "M";
        break;
    }
    case SH_SEASNAKE:
        t = SquareToText(c.m_bySeaSnakeApproachSquare) + "," + SquareToText(c.m_bySeaSnakeTurnBackSquare);
        if (c.m_chSeaSnakeCount > 0) t += "," + std::to_string(c.m_chSeaSnakeCount);
        break;
    default:
        break;
    }
    return t;
}

std::string HeuristicsText(const TChessboard& board, bool showQuickMode, const THeuristicsInputs& in) {
    std::set<uint32_t> bits;
    SpecialHeuristicBitSet(board.m_nHeuristics, bits);
    std::string text;
    for (uint32_t bit : bits) {
        std::string item = SpecialHeuristicName(bit);
        const std::string q = SpecialHeuristicQualifiers(bit, &board, in);
        if (!q.empty()) item += "(" + q + ")";
        // Matches the complete item, so a further qualifier such as "incl.corner" keeps the long
        // name.
        if (item == "SH_KEEPKINGONTHEEDGE(STRICT)")
            item = "SH_DONTLETKINGMOVE";
        else if (item == "SH_KEEPKINGONTHEEDGE(ALMOST_STRICT)")
            item = "SH_DONTLETKINGMOVE(excptns)";
        if (!text.empty()) text += ", ";
        text += item;
    }
    if (showQuickMode && board.m_byPass < 2 && !in.m_bSafeMode) {
        if (!text.empty()) text += ", ";
        text += " QuickMode";
    }
    // The context may be null here, as in the qualifiers, so it is tested before the flag is read.
    if (board.m_pSearchContext != nullptr && !board.m_pSearchContext->m_bApplyDLFUDynamically)
        text += " (CannotApplyDLFUDynamically)";
    return text;
}
