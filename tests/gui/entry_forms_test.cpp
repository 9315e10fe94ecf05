// The one-field dialogs as values: the sort indications of a problem and a
// move typed for the skip command.
#include "gui/entry_forms.h"

#include <gtest/gtest.h>

#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "problems/sort_indications.h"

namespace {

TEST(EnterMove, TheFieldReadInFullNotation) {
    struct Row {
        const char* typed;
        const char *from, *to;  // null: refused
        const char* message;
    } rows[] = {
        {"e2-e4", "e2", "e4", ""},
        {"  Ng1-f3 ", "g1", "f3", ""},
        {"0-0", "e1", "g1", ""},  // castling is read as White's
        {"0-0-0", "e1", "c1", ""},
        {"", nullptr, nullptr, "Empty string"},
        {"e2", nullptr, nullptr, "Improper string length"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        TDialogForm form;
        form.SetText(1009, r.typed);
        TMove move{12, 28, 4, 77};
        std::string message;
        const bool accepted = AcceptEnteredMove(form, move, message);
        EXPECT_EQ(accepted, r.from != nullptr);
        if (r.from != nullptr) {
            EXPECT_TRUE(TMove::IsSameMove(move, MoveOf(r.from, r.to)));
        } else {
            EXPECT_NE(message.find(r.message), std::string::npos) << message;
            EXPECT_EQ(move.m_byFrom, move.m_byTo) << "no move entered";
        }
    }
}

TEST(SortIndicationsDialog, OkReplacesOrKeepsTheIndications) {
    TChessProblem problem;
    EXPECT_EQ(FillSortIndicationsForm(problem).Text(1007), "") << "none yet: an empty field";
    struct Row {
        const char* typed;
        bool accepted;
        const char* shown;  // the field on the next opening
    } rows[] = {
        {" Ra6, 1.e4;2.Qh5 ", false, ""},  // split at the comma only: "1.e4;2.Qh5" is no item
        {"Ra6; 1.e4", true, "Ra6; 1.e4"},
        {"Ra6, Zz9", false, "Ra6; 1.e4"},  // a bad item keeps what was there
        {"  ", true, ""},                   // an empty field removes them
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        TDialogForm form = FillSortIndicationsForm(problem);
        form.SetText(1007, r.typed);
        std::string message;
        EXPECT_EQ(AcceptSortIndications(form, problem, message), r.accepted);
        EXPECT_EQ(message.empty(), r.accepted) << message;
        if (!r.accepted) {
            EXPECT_NE(message.find("SortIndication"), std::string::npos) << message;
        }
        EXPECT_EQ(FillSortIndicationsForm(problem).Text(1007), r.shown);
    }
}

}  // namespace
