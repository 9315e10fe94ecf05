// Sort indications as text: every field read and written back, the error
// texts, and a failed text leaving the stored indications alone.
#include "problems/sort_indications.h"

#include <gtest/gtest.h>

#include "problems/chess_problem.h"
#include "problems/program_options.h"

namespace {

struct RoundTrip {
    const char* text;
    const char* written;  // nullptr: the same text
};

// The last two rows change only the spelling: a colon is written as x, and a promotion letter
// gains its equals sign.
const RoundTrip RoundTrips[] = {
    {"Ra6", nullptr},
    {"1.Ra1-a6", nullptr},
    {"2.~Nxf7+", nullptr},
    {"e7-e8=N++", nullptr},
    {"3.Qh5*", nullptr},
    {"e4@8/8/8/8/4P3/8/8/8", nullptr},
    {"Kd2:e3", "Kd2xe3"},
    {"d7d8Q", "d7d8=Q"},
};

TEST(SortIndications, EveryFieldRoundTrips) {
    for (const RoundTrip& c : RoundTrips) {
        SCOPED_TRACE(c.text);
        const TSortIndication s = ParseSortIndications(c.text);
        EXPECT_EQ(SortIndicationText(s), c.written ? c.written : c.text);
        // The written form must parse again and come out the same, so repeated saving cannot make
        // it drift.
        EXPECT_EQ(SortIndicationText(ParseSortIndications(SortIndicationText(s))), SortIndicationText(s));
    }
    // Squares count from a1 = 0 along the ranks, so b1 is 1 and c3 is 2 + 8 * 2 = 18. The parser
    // has no board, which is why a promoting knight is accepted.
    const TSortIndication s = ParseSortIndications("12.~Nb1xc3=Q++*@rook");
    EXPECT_EQ(s.m_shMoveNumber, 12);
    EXPECT_TRUE(s.m_bLoose);
    EXPECT_EQ(s.m_byPiece, WHITE_KNIGHT);
    EXPECT_EQ(s.m_byFromSquare, 1);
    EXPECT_EQ(s.m_byToSquare, 18);
    EXPECT_EQ(s.m_chCapture, 1);
    EXPECT_EQ(s.m_byPromotionKind, KIND_QUEEN);
    EXPECT_EQ(s.m_byCheckLevel, 2);
    EXPECT_TRUE(s.m_bSafe);
    EXPECT_EQ(s.m_sRowPattern, "rook");
    // Fields left out get values of their own: the source square is 0xFF because 0 already means
    // a1.
    const TSortIndication any = ParseSortIndications("f5");
    EXPECT_EQ(any.m_byPiece, 0);
    EXPECT_EQ(any.m_byFromSquare, 0xFF);
    EXPECT_EQ(any.m_chCapture, -1);
}

TEST(SortIndications, TextsSplitAtCommasOrSemicolonsAndJoinBySemicolons) {
    TMoveIndications m;
    SetSortIndicationsFromText(m, " 2.Qh5, Ra6 ,1.e4 ");
    // Output goes by move number, not by input order; an indication without a number comes first.
    EXPECT_EQ(SortIndicationsToText(m), "Ra6; 1.e4; 2.Qh5");
    SetSortIndicationsFromText(m, "Ra6; 1.e4;2.Qh5");
    EXPECT_EQ(SortIndicationsToText(m), "Ra6; 1.e4; 2.Qh5");
    // Blank text clears the map, unlike the empty item in "e4,,d4", which is refused.
    SetSortIndicationsFromText(m, "  ");
    EXPECT_TRUE(m.empty());
}

struct BadText {
    const char* text;
    const char* error;
};

const BadText BadTexts[] = {
    {"Zz9", "Invalid description of SortIndication: Zz9"},
    {"Ra6, Rx", "Invalid description of SortIndication: Rx"},
    {"e4,,d4", "Invalid description of SortIndication"},
    {"e4 d4 Nf3", "Move description too long (note that moves should be separated with a comma or semicolon)"},
    {"e7-e8=K", "Invalid description of SortIndication: e7-e8=K"},
    {"Qh5@", "Invalid description of SortIndication: Qh5@"},
};

TEST(SortIndications, ErrorsNameTheItemAndKeepTheStoredIndications) {
    TMoveIndications m;
    SetSortIndicationsFromText(m, "1.Ra6");
    for (const BadText& c : BadTexts) {
        SCOPED_TRACE(c.text);
        try {
            SetSortIndicationsFromText(m, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::string& e) {
            EXPECT_EQ(e, c.error);
        }
        // "Ra6, Rx" begins with a good item, yet nothing of it is stored: the old indications are
        // replaced only when the whole text parses.
        EXPECT_EQ(SortIndicationsToText(m), "1.Ra6");
    }
    // The language option is shared, so it must go back to 1 afterwards or later checks would meet
    // Polish texts.
    ProgramOptions().LanguageId = 0;
    try {
        ParseSortIndications("Zz9");
    } catch (const std::string& e) {
        EXPECT_EQ(e.rfind("Nieprawid", 0), 0u);
    }
    ProgramOptions().LanguageId = 1;
}

TEST(SortIndications, TheProblemKeepsTheIndicatedMoves) {
    TChessProblem p;
    SetProblemSortIndications(p, "Ra1-a6, e7-e8=N");
    // The set holds packed moves, so a lookup must carry the same promotion kind as the
    // indication.
    EXPECT_EQ(p.m_setSortIndicationMoves.count(TMove{0, 40, 0, 0}.AsUInt32()), 1u);
    EXPECT_EQ(p.m_setSortIndicationMoves.count(TMove{52, 60, KIND_KNIGHT, 0}.AsUInt32()), 1u);
}

}  // namespace
