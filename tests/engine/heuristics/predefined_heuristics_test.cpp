// The built-in heuristic texts of known positions: each text form, its
// errors, and the lookup by piece placement.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/predefined_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

// Feeds heuristic texts to ApplyPredefinedHeuristicTexts and checks what they change: the board's
// mask, the flags and square list in its search context, and the safe mode and quicker-mate depth
// of the attached problem. The second test enters through ApplyPredefinedAdditionalHeuristics,
// which finds its entry by the placement of the men. Error messages arrive through a global
// callback and collect in s_Errors, which has to be cleared before each case. The key below has
// black men on d5, e7 and h1, the squares the lookup is expected to list.
constexpr const char* kDlfuKey = "8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n w";

std::vector<std::string> s_Errors;
void RecordError(const std::string& message) { s_Errors.push_back(message); }

// Keeps the stored order, so the expectations fix the order of the list as well as its content. An
// index is file + 8 * rank, both from zero: 35 gives 35 & 7 = 3, file d, and 35 >> 3 = 4, rank 5.
std::string ListedSquares(const TSearchContext& c) {
    std::string s;
    for (uint8_t i = 0; i < c.m_byDLFUCount; ++i) {
        if (!s.empty()) s += ' ';
        s += char('a' + (c.m_aDLFUSquares[i] & 7));
        s += char('1' + (c.m_aDLFUSquares[i] >> 3));
    }
    return s;
}

// Filled by position in the case table, so the member order matters: two swapped bools would still
// compile.
struct Outcome {
    uint32_t mask;
    bool assertStrict, edgeStrict, safeMode;
    int16_t depth;
    std::string squares, error;
};

// A DLFU list given as h1,d5,e7 comes out as d5 e7 h1, neither the order written nor that of the
// indices 7, 35, 52, and a repeated square is listed once. In LFQMDepth a # counts moves and is
// turned into half-moves: #4 gives 2 * 4 - 1 = 7, while a plain 9 stays 9. Zero or no number gives
// -1, and a missing bracket changes nothing.
TEST(PredefinedHeuristics, TextForms) {
    // Three bits are set beforehand so that a text can be seen to remove bits too: ExtEdge drops
    // SH_KEEPKINGONTHEEDGE, for example.
    const uint32_t kStart = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETPROMOTEDQUEENMOVE;
    const uint32_t kDlfu = kStart | SH_DONTLETFIGUREUNBLOCK;
    const uint32_t kAssert = SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLETPROMOTEDQUEENMOVE;
    const char* kDepthError = "";
    struct Case {
        std::set<std::string> texts;
        Outcome expected;
    };
    // Before each case: strict surround assertion on, quicker-mate depth 42.
    const Case cases[] = {
        {{"DLFU(h1,d5,e7)"}, {kDlfu, true, false, false, 42, "d5 e7 h1", kDepthError}},
        {{"DLFU(H1 d5,,e7)"}, {kDlfu, true, false, false, 42, "d5 e7 h1", kDepthError}},
        {{"DLFU(h1,h1)"}, {kDlfu, true, false, false, 42, "h1", kDepthError}},
        {{"DLFU(h9)"},
         {kStart, true, false, false, 42, "",
          "Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square description at index 1: h9"}},
        {{"DLFU(x1)"},
         {kStart, true, false, false, 42, "", "Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square"}},
        {{"DLFU(h1"}, {kStart, true, false, false, 42, "", kDepthError}},
        {{"dlfu(h1)"}, {kStart, true, false, false, 42, "", kDepthError}},
        {{"safemode"}, {kStart, true, false, true, 42, "", kDepthError}},
        {{"AssertBKS"}, {kAssert, false, false, false, 42, "", kDepthError}},
        {{"AssertBKS(strict)", "LFQMDepth(#3)"}, {kAssert, true, false, false, 5, "", kDepthError}},
        {{"ExtEdge"},
         {SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETPROMOTEDQUEENMOVE, true, false, false, 42, "", kDepthError}},
        {{"DontLetKingMove"},
         {SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE, true, true, false, 42, "", kDepthError}},
        {{"DontLetPromotedQueenMove NO"},
         {SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE, true, false, false, 42, "", kDepthError}},
        {{"DontLetPromotedQueenMove"}, {kStart, true, false, false, 42, "", kDepthError}},
        {{"LFQMDepth(#4)"}, {kStart, true, false, false, 7, "", kDepthError}},
        {{"LFQMDepth(#5)"}, {kStart, true, false, false, 9, "", kDepthError}},
        {{"LFQMDepth(9)"}, {kStart, true, false, false, 9, "", kDepthError}},
        {{"LFQMDepth(0)"}, {kStart, true, false, false, -1, "", kDepthError}},
        {{"LFQMDepth(#0)"}, {kStart, true, false, false, -1, "", kDepthError}},
        {{"LFQMDepth()"}, {kStart, true, false, false, -1, "", kDepthError}},
        {{"LFQMDepth(#4"}, {kStart, true, false, false, 42, "", kDepthError}},
        {{"Unknown"}, {kStart, true, false, false, 42, "", kDepthError}},
    };
    g_pfnPredefinedHeuristicsError = &RecordError;
    for (const Case& c : cases) {
        const std::string name = *c.texts.begin();
        TestPosition p(kDlfuKey, 9);
        FakeProblem problem;
        TChessboard& b = p.Board();
        problem.Attach(b);
        // No text in the table yields 42, so finding it afterwards shows that the depth was not
        // written.
        problem.m_shLookForQuickerMateDepth = 42;
        b.m_nHeuristics = kStart;
        b.m_pSearchContext->m_bAssertBKSStrict = true;
        s_Errors.clear();
        ApplyPredefinedHeuristicTexts(b, c.texts);
        const TSearchContext& ctx = *b.m_pSearchContext;
        EXPECT_EQ(b.m_nHeuristics, c.expected.mask) << name;
        EXPECT_EQ(ctx.m_bAssertBKSStrict, c.expected.assertStrict) << name;
        EXPECT_EQ(ctx.m_bKeepKingOnEdgeStrict, c.expected.edgeStrict) << name;
        EXPECT_EQ(problem.m_bSafeMode, c.expected.safeMode) << name;
        EXPECT_EQ(problem.m_shLookForQuickerMateDepth, c.expected.depth) << name;
        EXPECT_EQ(ListedSquares(ctx), c.expected.squares) << name;
        EXPECT_EQ(s_Errors.empty() ? "" : s_Errors.front(), c.expected.error) << name;
        // The board is detached while the problem still exists; both are destroyed at the end of
        // this pass.
        Detach(b);
    }
    // EXPECT failures do not leave the function, so this reset is reached and later tests do not
    // report into s_Errors.
    g_pfnPredefinedHeuristicsError = nullptr;
}

TEST(PredefinedHeuristics, LookupByPiecePlacement) {
    EXPECT_EQ(PredefinedAdditionalHeuristicsTable().size(), 17u);
    // The key matches whatever the side to move; the same men elsewhere do not.
    for (const char* fen : {kDlfuKey, "8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n b"}) {
        TestPosition p(fen, 10);
        ApplyPredefinedAdditionalHeuristics(p.Board());
        EXPECT_EQ(ListedSquares(*p.Board().m_pSearchContext), "d5 e7 h1") << fen;
    }
    TestPosition other("8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/6n1 w", 9);
    // Starts from an empty mask, so a bit set by a wrong match would show. Only the knight differs
    // from the key, on g1 instead of h1.
    other.Board().m_nHeuristics = 0;
    ApplyPredefinedAdditionalHeuristics(other.Board());
    EXPECT_EQ(other.Board().m_nHeuristics, 0u);
    EXPECT_EQ(other.Board().m_pSearchContext->m_byDLFUCount, 0);
}

}  // namespace
