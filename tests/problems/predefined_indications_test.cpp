// The built-in lines and position moves of known problems as sort
// indications.
#include <gtest/gtest.h>

#include "app/solve_test_support.h"
#include "problems/predefined_indications.h"
#include "problems/problem_file.h"
#include "problems/sort_indications.h"
#include "engine/run/predefined_solutions.h"

namespace {

// Checks how known problems receive built-in sort indications, and how a problem's own variants
// can be turned into them. A problem is recognised by its position, its lines or position moves
// are added to a map keyed by White's move number, and a removal call takes them out again.
// Indications the problem brought along itself take part in the same map but are kept apart when
// the problem is written to text. Each indication made from a line also points to that whole line,
// which the tests use to follow it move by move.
uint8_t Sq(const char* name) { return SquareOf(uint8_t(name[0] - 'a'), uint8_t(name[1] - '1')); }

// Sums over all move numbers, so one line adds as many as it has White moves.
size_t CountIndications(const TChessProblem& p) {
    size_t n = 0;
    for (const auto& [number, items] : p.m_mapSortIndications) n += items.size();
    return n;
}

TEST(PredefinedIndications, Table) {
    struct Case {
        const char* name;
        const char* fen;
        // The value returned by ApplyPredefinedSortIndications counts lines only. Position moves
        // and a move list show up just in the total below, as in the row with 0 lines and 21
        // indications.
        uint16_t lines;
        size_t indications;
        bool known;
    };
    const Case cases[] = {
        {"no key of any table", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, false},
        // Two lines: seven and eight White moves.
        {"two solution lines", "8/8/8/8/7R/7P/6p1/2B1K1kb w - - 0 1", 2, 15, true},
        // One line of five White moves and 34 position moves.
        {"a line and the position moves", "8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn w - - 0 1", 1, 39, true},
        // The move list replaces the (empty) indications: no line is read.
        {"a move list", "8/pp1p4/rrbQ4/kp1n4/1p6/8/P1N5/K7 w - - 0 1", 0, 21, true},
        // A known problem whose lines are not carried: known, nothing to add.
        {"a key without texts", "r7/8/2K1Q3/6q1/8/5R2/7p/7k w - - 0 1", 0, 0, true},
        {"the same men elsewhere", "r7/8/2K1Q3/6q1/8/5R2/6p1/7k w - - 0 1", 0, 0, false},
    };
    for (const Case& c : cases) {
        auto p = solve_test::ProblemFromFen(c.fen, 8);
        // Being known and having something to add are separate: one row is recognised and still
        // adds nothing. Moving a single pawn from h2 to g2 is enough to lose the match.
        EXPECT_EQ(HasPredefinedIndications(*p), c.known) << c.name;
        EXPECT_EQ(ApplyPredefinedSortIndications(*p), c.lines) << c.name;
        EXPECT_EQ(CountIndications(*p), c.indications) << c.name;
        // A second call replaces, it does not add.
        EXPECT_EQ(ApplyPredefinedSortIndications(*p), c.lines) << c.name;
        EXPECT_EQ(CountIndications(*p), c.indications) << c.name;
        RemovePredefinedSortIndications(*p);
        EXPECT_EQ(CountIndications(*p), 0u) << c.name;
        // The set of packed moves is kept beside the map and has to be emptied with it.
        EXPECT_TRUE(p->m_setSortIndicationMoves.empty()) << c.name;
    }
}

TEST(PredefinedIndications, LinesAreVariantsInSetOrder) {
    auto p = solve_test::ProblemFromFen("8/8/8/8/7R/7P/6p1/2B1K1kb w - - 0 1", 8);
    ASSERT_EQ(ApplyPredefinedSortIndications(*p), 2);
    const std::vector<TSortIndication>& first = p->m_mapSortIndications.at(1);
    // Both lines contribute to White's first move, one entry each.
    ASSERT_EQ(first.size(), 2u);
    // "1. Bc1-a3" sorts before "1. Rh4-g4": variant 0 and variant 1.
    EXPECT_EQ(first[0].m_byFromSquare, Sq("c1"));
    EXPECT_EQ(first[0].m_byToSquare, Sq("a3"));
    EXPECT_EQ(first[1].m_byFromSquare, Sq("h4"));
    ASSERT_NE(first[0].m_pLine, nullptr);
    ASSERT_NE(first[1].m_pLine, nullptr);
    // Lines hold the moves of both sides. 13 entries are 7 by White and 6 by Black, 15 are 8 and
    // 7, which matches the 7 + 8 = 15 indications in the table test.
    EXPECT_EQ(first[0].m_pLine->size(), 13u);
    EXPECT_EQ(first[1].m_pLine->size(), 15u);
    // Index 3 is Black's second move, since entries alternate starting with White at 0.
    EXPECT_EQ((*first[1].m_pLine)[3].m_byTo, Sq("g1"));  // g2-g1Q+
    // The mask strips the colour, so only the kind of the promoted piece is compared.
    EXPECT_EQ((*first[1].m_pLine)[3].m_byPromotion & KIND_MASK, KIND_QUEEN);
    // The third White move of the second line is a capture.
    const std::vector<TSortIndication>& third = p->m_mapSortIndications.at(3);
    // The map key 3 is White's third move, and entry 1 belongs to the second line.
    EXPECT_EQ(third[1].m_chCapture, 1);
    EXPECT_EQ(third[1].m_byToSquare, Sq("g1"));
}

TEST(PredefinedIndications, TheProblemsOwnIndicationsStayAndAreTheOnlyOnesWritten) {
    auto p = solve_test::ProblemFromFen("8/pp1p4/rrbQ4/kp1n4/1p6/8/P1N5/K7 w - - 0 1", 8);
    SetProblemSortIndications(*p, "1.Qd6-c5");
    // The problem's own indications must be set before this call, because their presence is what
    // keeps the move list out.
    EXPECT_EQ(ApplyPredefinedSortIndications(*p), 0);
    EXPECT_EQ(CountIndications(*p), 1u) << "the move list does not replace the problem's own";

    auto q = solve_test::ProblemFromFen("8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn w - - 0 1", 8);
    SetProblemSortIndications(*q, "1.Bf5-e4");
    ApplyPredefinedSortIndications(*q);
    std::string text;
    ProblemToText(q->GetRootBoard(), text, true, 0, true);
    // The line break right after the move shows that none of the built-in moves was appended to
    // the problem's own.
    EXPECT_NE(text.find("//@SortIndications:1.Bf5-e4\n"), std::string::npos) << text;
}

TEST(PredefinedIndications, EveryKnownProblemHasItsKey) {
    // A guard on the table sizes: adding or losing an entry must be matched by a change here.
    EXPECT_EQ(PredefinedSolutionLinesTable().size(), 73u);
    EXPECT_EQ(PredefinedPositionMovesTable().size(), 1u);
}

TEST(PredefinedIndications, EveryBuiltInTextReads) {
    for (const auto& [key, texts] : PredefinedSolutionLinesTable())
        for (const std::string& text : texts) {
            TMoveIndications list;
            // Texts without a comma are passed over, so this loop does not vouch for them.
            if (text.find(',') != std::string::npos) {
                EXPECT_NO_THROW(SetSortIndicationsFromText(list, text)) << key;
            }
        }
    // Position moves go through a different parser from the lines above.
    for (const auto& [key, positions] : PredefinedPositionMovesTable())
        for (const auto& [position, move] : positions) EXPECT_NO_THROW(ParseSortIndications(move)) << position;
}

}  // namespace

namespace {

// UseMainVariantAsSortIndications: 0 none, 1 the main variant's White
// moves along its line, 2 every variant's; dropped with the built-in ones.
TEST(PredefinedIndications, VariantsAsIndications) {
    TProblemCollection c;
    ReadProblemFileText("UTF-8\n1 #2\n//!VARIANTS\n//!{Main variant}Ra1-a6 b7:a6 b6-b7\n//!{Other}Ra1-a2 a7-a6 Ra2:a6\n"
                        "//!ENDVARIANTS\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n",
                        c);
    ASSERT_EQ(c.m_mapProblems.size(), 1u);
    // A reference into the collection, which therefore has to outlive it.
    TChessProblem& p = c.m_mapProblems.begin()->second;
    const struct {
        uint8_t mode;
        uint16_t variants;
        size_t indications;
    } rows[] = {{0, 0, 0}, {1, 1, 2}, {2, 2, 4}, {7, 2, 4}};
    for (const auto& r : rows) {
        // Starts each row from nothing, so the totals do not include the previous mode.
        RemovePredefinedSortIndications(p);
        EXPECT_EQ(AddVariantSortIndications(p, r.mode), r.variants) << int(r.mode);
        EXPECT_EQ(CountIndications(p), r.indications) << int(r.mode);
    }
    RemovePredefinedSortIndications(p);
    ASSERT_EQ(AddVariantSortIndications(p, 1), 1);
    const TSortIndication& key = p.m_mapSortIndications.at(1).at(0);
    EXPECT_EQ(key.m_byFromSquare, Sq("a1"));
    EXPECT_EQ(key.m_byToSquare, Sq("a6"));
    ASSERT_NE(key.m_pLine, nullptr);
    // Both of White's moves and Black's reply between them.
    EXPECT_EQ(key.m_pLine->size(), 3u);
    const TSortIndication& second = p.m_mapSortIndications.at(2).at(0);
    EXPECT_EQ(second.m_byFromSquare, Sq("b6"));
    // Compares the pointers, not the contents: the indications of one variant share a single line.
    EXPECT_EQ(second.m_pLine, key.m_pLine) << "White's second move follows the same line";
    // The key move is also entered in packed form in the set of moves, here with neither promotion
    // nor capture.
    EXPECT_TRUE(p.m_setSortIndicationMoves.count(TMove{Sq("a1"), Sq("a6"), 0, 0}.AsUInt32()));
    RemovePredefinedSortIndications(p);
    EXPECT_EQ(CountIndications(p), 0u);
}

}  // namespace
