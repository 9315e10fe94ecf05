// Headings copied from outside sources: what is read and what a problem
// takes from them.
#include <gtest/gtest.h>

#include <string>

#include "problems/chess_problem.h"
#include "problems/problem_listing.h"

namespace {

// Feeds copied headings to ParseProblemListingText and, in a second test, hands the parsed result
// to ApplyProblemListing on a problem. The parser splits a heading into stipulation, source, year,
// further text and prize rank; a heading without a stipulation is not recognised. The apply step
// then writes length, description and tag to the problem, and leaves it alone when the listing was
// not recognised.
TEST(ProblemListing, ReadsSourceYearDistinctionAndStipulation) {
    const struct {
        const char* text;
        bool recognised;
        int moves;
        const char* source;
        int year;
        const char* further;
        int rank;
    } cases[] = {
        {"Die Schwalbe 1995, 2. Preis, #3", true, 3, "Die Schwalbe", 1995, "2. Preis", 2},
        {"The Problemist 2001 3rd-4th Place Mate in 4 moves", true, 4, "The Problemist", 2001, "3rd-4th Place", 3},
        {"British Chess Magazine, 1923, 1st Prize\n#2", true, 2, "British Chess Magazine", 1923, "1st Prize", 1},
        {"Szachy 1960, 4. nagroda, Mat w 5", true, 5, "Szachy", 1960, "4. nagroda", 0},
        {"feenschach 1977, Lob, Matt in 12 Zügen", true, 12, "feenschach", 1977, "Lob", 0},
        {"#7", true, 7, "", 0, "", 0},
        {"A quiet key, #2", true, 2, "A quiet key", 0, "", 0},
        {"Die Schwalbe 1995, 2. Preis", false, 0, "", 0, "", 0},   // no stipulation
        {"Mate in 0", false, 0, "", 0, "", 0},
        {"#300", false, 0, "", 0, "", 0},
        {"#2\n{broken}\nWhite: Ke1 Kd1\nBlack: Ke8", false, 0, "", 0, "", 0},  // a problem text
        {"Die Welt 1950 #2 k7/8/1K6/8/8/8/8/7R", false, 0, "", 0, "", 0},    // with a FEN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TProblemListing l = ParseProblemListingText(c.text);
        EXPECT_EQ(l.m_bRecognised, c.recognised);
        // A refused text is checked for the flag alone; the other columns of its row are fillers
        // and promise nothing about those fields.
        if (!c.recognised) continue;
        EXPECT_EQ(l.m_shMoves, c.moves);
        EXPECT_EQ(l.m_sSource, c.source);
        EXPECT_EQ(l.m_nYear, c.year);
        EXPECT_EQ(l.m_sFurther, c.further);
        EXPECT_EQ(l.m_byPrizeRank, c.rank);
    }
}

TEST(ProblemListing, AppliedToAProblem) {
    TChessProblem problem;
    problem.m_setTags.insert(L"favourites");
    ApplyProblemListing(problem, ParseProblemListingText("Die Schwalbe 1995, 2. Preis, #3"));
    // Three moves are stored as half-moves, White's three and Black's two in between: 2 * 3 - 1 =
    // 5.
    EXPECT_EQ(problem.m_shPlies, 5);
    EXPECT_EQ(problem.m_wsDescription, L"Die Schwalbe, 1995, 2. Preis");
    // Prize rank 2 becomes a tag beside those already there, so favourites must survive.
    EXPECT_EQ(problem.m_setTags.count(L"2nd prize"), 1u);
    EXPECT_EQ(problem.m_setTags.count(L"favourites"), 1u);
    // Not recognised: nothing changes.
    ApplyProblemListing(problem, ParseProblemListingText("no heading at all"));
    EXPECT_EQ(problem.m_shPlies, 5);
    EXPECT_EQ(problem.m_wsDescription, L"Die Schwalbe, 1995, 2. Preis");
}

}  // namespace
