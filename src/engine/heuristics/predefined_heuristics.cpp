/*
 * Looks up the board part of the position's FEN in a fixed table and applies the texts stored for
 * it. Each text is matched by its beginning and then changes the heuristics mask, the flags of the
 * search context or the settings of the problem. The search context must be attached before this,
 * otherwise nothing is applied. A text that cannot be read throws, and the message goes to the
 * error hook if one is set.
 */
#include "engine/heuristics/predefined_heuristics.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "board/fen_text.h"
#include "board/perft.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/run/run_problem_fields.h"

// Null until someone sets it, and errors are then dropped without notice. Being atomic, it can be
// set while another thread applies texts.
std::atomic<TPredefinedHeuristicsErrorHook> g_pfnPredefinedHeuristicsError{nullptr};

namespace {

// A key must equal the text of FenBoardOf character for character. The texts are in a set, so they
// are applied in sorted order, not as written: "AssertBKS(strict)" comes before "LFQMDepth(#3)".
const std::map<std::string, std::set<std::string>> kTable = {
    {"1K1R4/Bp1Np2B/4p3/2pkN2p/1q1p4/1r1p3n/2P2Pn1/b2R4", {"AssertBKS(strict)"}},
    {"1R1nN3/K1pP1nr1/B1k2Np1/3b4/P4P2/ppPpp1P1/2R5/6r1", {"AssertBKS(strict)"}},
    {"2b2b2/2B2p1r/1n1r3p/8/1P1P1P2/2n1P1k1/1N3N2/4K2Q", {"AssertBKS(strict)"}},
    {"3n4/K1B2P1q/2p1N1pp/6p1/1p1p2B1/1p1rkP2/R1PbN1R1/3r4", {"DontLetKingMove"}},
    {"4n3/4K3/3BpNp1/1R1bP3/pPPk1pr1/2R3pQ/2PPr2n/q4Bb1", {"AssertBKS(strict)", "LFQMDepth(#3)"}},
    {"6Q1/8/8/5r2/2p5/4K3/7p/7k", {"ExtEdge"}},
    {"6n1/p2r2P1/3N3p/1P1KR2n/3p1k1N/3r2pP/1p2p3/1R1Bb3", {"LFQMDepth(#4)"}},
    {"7k/4KR2/5Pq1/8/3B4/5B2/8/8", {"AssertBKS"}},
    {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn", {"SafeMode"}},
    {"8/3p4/1KBpk3/3p4/P4P2/5P2/1NPPNP2/8", {"LFQMDepth(#4)"}},
    {"8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n", {"DLFU(h1,d5,e7)"}},
    {"8/8/8/8/6R1/2B2p1K/5b2/7k", {"LFQMDepth(#4)"}},
    {"8/p2p1p1p/p7/8/p3R3/5p2/1n5p/b4K1k", {"LFQMDepth(#4)"}},
    {"8/p5p1/4K2p/2p2Pb1/P1NkN1p1/1P1B4/p1P3P1/8", {"DontLetPromotedQueenMove NO"}},
    {"n7/3p1p1b/3R1p1r/BN2P3/p5Bq/3pN3/2p1P2n/K1k5", {"AssertBKS(strict)"}},
    {"n7/brp1K3/2R3p1/4Q2P/pkPpN2P/pp3p2/qr6/3b4", {"LFQMDepth(#4)"}},
    {"r5k1/1p1p2p1/N7/1p4N1/1p4p1/8/7Q/bK4n1", {"LFQMDepth(#5)"}},
};

// Searching backward from position 0 can match only at the start. Unlike EqualsIgnoringCase, this
// test is case-sensitive.
bool StartsWith(const std::string& text, const char* form) { return text.rfind(form, 0) == 0; }
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    // Both texts must end together, so a mere prefix is not equal.
    return i == a.size() && b[i] == '\0';
}

// Leading blanks, a sign, then digits up to the first other character; no
// digits give 0.
long ReadInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long n = 0;
    // Reading stops once the value has reached 100000, so a long row of digits cannot overflow.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 100000; ++i) n = n * 10 + (text[i] - '0');
    return negative ? -n : n;
}

// The squares of a DLFU text, each once in the order of first appearance;
// throws with the message the user sees.
std::vector<uint8_t> ParseSquares(const std::string& squares) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < squares.size();) {
        const char c = squares[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
            continue;
        }
        const size_t at = i + 1;
        // The rank is checked before the file, so the index in the message is that of the
        // character after the letter, which may lie just past the end of the text.
        if (at >= squares.size() || squares[at] < '1' || squares[at] > '8')
            throw std::runtime_error("Invalid square description at index " + std::to_string(at) + ": " + squares);
        int file;
        if (c >= 'a' && c <= 'h')
            file = c - 'a';
        else if (c >= 'A' && c <= 'H')
            file = c - 'A';
        else
            throw std::runtime_error("Invalid square");
        // a1 is 0 and files run fastest: h1 gives 7, d5 gives 3 + 8 * 4 = 35, and e7 gives 4 + 8 *
        // 6 = 52.
        const uint8_t square = uint8_t(file + 8 * (squares[at] - '1'));
        bool seen = false;
        for (const uint8_t s : out) seen = seen || s == square;
        if (!seen) out.push_back(square);
        i = at + 1;
    }
    return out;
}

// A text that matches no form is ignored, as is one whose closing bracket is missing.
// b.m_pSearchContext must not be null.
void ApplyText(TChessboard& b, const std::string& text, const TRelaxationProblemFields& problem) {
    TSearchContextData& c = *b.m_pSearchContext;
    uint32_t& mask = b.m_nHeuristics;
    if (StartsWith(text, "DLFU(")) {
        const size_t close = text.find(')');
        if (close == std::string::npos) return;
        const std::vector<uint8_t> squares = ParseSquares(text.substr(5, close - 5));
        // Black pawns first, then the other squares, each group in text order.
        for (const bool pawns : {true, false})
            for (const uint8_t s : squares)
                if ((b.m_aBoard[s] == BLACK_PAWN) == pawns) AddDontLetFigureUnblockSquare(b, s);
    } else if (EqualsIgnoringCase(text, "SafeMode")) {
        if (problem.m_pSafeMode != nullptr) *problem.m_pSafeMode = true;
    } else if (StartsWith(text, "AssertBKS")) {
        // The three king rules exclude one another: setting one here clears the other two, so
        // among several such texts the last one applied wins.
        mask = (mask | SH_ASSERTBLACKKINGSURROUNDED) & ~uint32_t(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
        // Assigned both ways, so the plain form also switches a strict setting off.
        c.m_bAssertBKSStrict = EqualsIgnoringCase(text, "AssertBKS(strict)");
    } else if (StartsWith(text, "ExtEdge")) {
        mask = (mask | SH_KEEPKINGWITHINEXTEDGE) & ~uint32_t(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED);
    } else if (StartsWith(text, "DontLetKingMove")) {
        mask = (mask | SH_KEEPKINGONTHEEDGE) & ~uint32_t(SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED);
        c.m_bKeepKingOnEdgeStrict = true;
    } else if (StartsWith(text, "DontLetPromotedQueenMove")) {
        // The blank belongs to the search text; any form without " NO" sets the bit.
        if (text.find(" NO") != std::string::npos)
            mask &= ~uint32_t(SH_DONTLETPROMOTEDQUEENMOVE);
        else
            mask |= SH_DONTLETPROMOTEDQUEENMOVE;
    } else if (StartsWith(text, "LFQMDepth(")) {
        const size_t close = text.find(')');
        if (close == std::string::npos) return;
        const std::string value = text.substr(10, close - 10);
        // With '#' the number counts moves and is turned into half-moves ending with White's: "#4"
        // gives 2 * 4 - 1 = 7. Without it the number is taken as it stands. Anything below 1, such
        // as "#0", is stored as -1.
        const long depth = !value.empty() && value[0] == '#' ? 2 * ReadInteger(value.substr(1)) - 1 : ReadInteger(value);
        if (problem.m_pLookForQuickerMateDepth != nullptr)
            *problem.m_pLookForQuickerMateDepth = depth < 1 ? int16_t(-1) : int16_t(depth);
    }
}

}  // namespace

const std::map<std::string, std::set<std::string>>& PredefinedAdditionalHeuristicsTable() { return kTable; }

void ApplyPredefinedAdditionalHeuristics(TChessboard& b) {
    // A position not in the table is left unchanged.
    const auto entry = kTable.find(FenBoardOf(b));
    if (entry != kTable.end()) ApplyPredefinedHeuristicTexts(b, entry->second);
}

// An error ends the loop at the failing text; those applied before it stay in force, and
// exceptions derived from std::exception or of other types are both caught here rather than passed
// to the caller.
void ApplyPredefinedHeuristicTexts(TChessboard& b, const std::set<std::string>& texts) {
    if (b.m_pSearchContext == nullptr) return;
    const TRelaxationProblemFields problem = RelaxationFieldsOf(b);
    std::string error;
    try {
        for (const std::string& text : texts) ApplyText(b, text, problem);
        return;
    } catch (const std::exception& e) {
        error = std::string("Error occurred in ApplyPredefinedAdditionalHeuristics() : ") + e.what();
    } catch (...) {
        error = "Error occurred in ApplyPredefinedAdditionalHeuristics()";
    }
    // The hook is loaded once, so the pointer tested is the one called even if another thread
    // changes it in between.
    if (const TPredefinedHeuristicsErrorHook hook = g_pfnPredefinedHeuristicsError.load()) hook(error);
}
