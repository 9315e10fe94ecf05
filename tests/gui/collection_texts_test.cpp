// Summaries of the collection commands in the UI languages.
#include "gui/collection_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(CollectionTexts, OpenedFileSummaryHintChangesAtTenProblems) {
    EXPECT_EQ(FormatOpenedFileSummary(9, 1),
              "The opened file contains 9 chess problem(s)\nYou can find sample compositions in file sample_problems.cp "
              "(Ctrl+O or from menu: File->Open file...)");
    EXPECT_EQ(FormatOpenedFileSummary(10, 1),
              "The opened file contains 10 chess problem(s)\nYou can search the contents of the file using Ctrl+F or "
              "from menu: Problem -> Find problem");
    // Language 0 gives the Polish text. With start position 0, rfind can match only at the very
    // beginning, so this checks a prefix.
    EXPECT_EQ(FormatOpenedFileSummary(1, 0).rfind("Otwarty plik zawiera 1 problem", 0), 0u);
}

TEST(CollectionTexts, MergeAndRemoveSummaries) {
    TProblemCollection open;
    // Three half-moves make a mate in 2, printed below as "4 #2".
    open.m_mapProblems[4].m_shPlies = 3;
    TMergeResult none;
    // With nothing appended and no differing stipulation, the text ends after the count and asks
    // nothing about saving.
    EXPECT_EQ(FormatMergeSummary(none, open, 1), "Appended problems: 0");
    TMergeResult both;
    both.m_setAppended = {7};
    // The value is in moves, not half-moves: 3 prints as #3, while 3 half-moves would print as #2.
    both.m_mapOtherStipulation = {{4, 3}};
    EXPECT_EQ(FormatMergeSummary(both, open, 1),
              "Appended problems: 1\nMoreover some problems differ only by stipulation (#n): \n4 #2 vs. #3"
              "\n\nDo you want to save changes? (select 'No' to reject them)");
    TRemoveResult current;
    // This flag alone brings the warning, even with zero problems removed.
    current.m_bCurrentProblemMatched = true;
    EXPECT_EQ(FormatRemoveSummary(current, 1), "Removed problems: 0\nWarning: the current problem cannot be removed.");
}

}  // namespace
