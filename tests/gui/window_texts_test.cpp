// The window's menu texts as a table: the key letters of the menu titles
// and the order of the popups.
#include "gui/window_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// The letter after the first single '&' (UTF-8), lower-cased for Latin and
// Cyrillic capitals; 0 when there is none.
char32_t Mnemonic(const std::string& text) {
    // Stopping one byte early keeps text[i + 1] in range. An empty text or a lone '&' at the very
    // end gives 0.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            // "&&" stands for a literal ampersand. This step and the loop's own pass both of its
            // bytes, so "a&&b &c" gives 'c'.
            ++i;
            continue;
        }
        const unsigned char a = static_cast<unsigned char>(text[i + 1]);
        char32_t c = a;
        // Joins a two-byte UTF-8 sequence into one code point: the lead byte gives five bits, the
        // next byte six. "М" is D0 9C, so 0x10 << 6 | 0x1C = 0x41C, which the steps below lower to
        // 0x43C.
        if (a >= 0xC0 && i + 2 < text.size()) c = ((a & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 2]) & 0x3F);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        // А to Я lie 0x20 below their small letters, the block with Є, І and Ї 0x50 below. This
        // step yields 0x430 to 0x44F, outside the next range, so no letter is shifted twice.
        if (c >= 0x410 && c <= 0x42F) c += 0x20;
        if (c >= 0x400 && c <= 0x40F) c += 0x50;
        return c;
    }
    return 0;
}

// 0 is Polish, 2 Ukrainian, and every other number English, a stray value
// in the settings included.
TEST(LanguageText, PolishUkrainianOrElseEnglish) {
    const struct {
        int language;
        const char* information;
        const char* question;
    } rows[] = {
        {0, "Informacja", "Pytanie"}, {1, "Information", "Question"}, {2, "Інформація", "Питання"},
        {7, "Information", "Question"}, {-1, "Information", "Question"}, {3, "Information", "Question"},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(SelectLanguageText(texts::Information, r.language), r.information) << r.language;
        EXPECT_STREQ(SelectLanguageText(texts::Question, r.language), r.question) << r.language;
    }
    EXPECT_STREQ(SelectLanguageText(texts::Error, 2), "Помилка");
    EXPECT_STREQ(SelectLanguageText(texts::Warning, 0), "Ostrzeżenie");
}

TEST(MenuTitles, EachTitleHasAKeyLetterOfItsOwnInEveryLanguage) {
    for (int language : {0, 1, 2}) {
        // A fresh set for each language: letters may repeat between languages, as the Language
        // title's 'l' does, but not within one.
        std::set<char32_t> letters;
        for (const TText& title : MenuTitles()) {
            const char32_t m = Mnemonic(SelectLanguageText(title, language));
            EXPECT_NE(m, 0u) << SelectLanguageText(title, language);
            // insert() reports false in second when the letter is already there. Mnemonic
            // lower-cases, so titles marked "&P" and "&p" would clash.
            EXPECT_TRUE(letters.insert(m).second)
                << "one key letter opens two menus in language " << language << ": "
                << SelectLanguageText(title, language);
        }
    }
}

TEST(MenuTitles, PopupsInTheirOrderAndOneLanguageTitleForAll) {
    const char* const english[] = {"&File", "&Position", "P&roblem", "&View",     "Var&iant",
                                   "&Advanced", "Priori&ty", "&Help", "&Language/Język/Mова"};
    // ASSERT, not EXPECT: the loop below indexes MenuTitles() by the length of this list and would
    // read past the end of a shorter table.
    ASSERT_EQ(MenuTitles().size(), std::size(english));
    for (size_t i = 0; i < std::size(english); ++i) EXPECT_STREQ(SelectLanguageText(MenuTitles()[i], 1), english[i]);
    for (int language : {0, 2}) EXPECT_STREQ(SelectLanguageText(MenuTitles().back(), language), "&Language/Język/Mова");
    // The Help popup holds About, the Language popup the three languages.
    for (const TMenuCommand& c : MenuCommands()) {
        // m_nPopup is a zero-based index into MenuTitles(): 7 is "&Help", 8 the Language title, 4
        // "Var&iant". Inserting or moving a title therefore means renumbering the commands too.
        if (c.m_nId == 185 || c.m_nId == 165) {
            EXPECT_EQ(c.m_nPopup, 7);
        } else if (c.m_nId >= 285 && c.m_nId <= 287) {
            EXPECT_EQ(c.m_nPopup, 8);
        } else if (c.m_nId >= 270 && c.m_nId <= 280) {
            EXPECT_EQ(c.m_nPopup, 4) << c.m_nId;
        }
    }
}

// The problem types have a popup of their own after the bar's popups (the
// window puts it inside the Problem popup); every other command is on the bar.
TEST(MenuTitles, TheProblemTypePopupFollowsTheBarsPopups) {
    // With nine titles at 0 to 8 the problem types' popup is 9, so adding a title to the bar moves
    // this constant up by one.
    EXPECT_EQ(size_t(kProblemTypePopup), MenuTitles().size());
    for (const TMenuCommand& c : MenuCommands()) {
        // The cast to size_t turns a negative popup number into a huge one, so the upper bound
        // alone also catches that.
        if (c.m_nId >= 195 && c.m_nId <= 197) EXPECT_EQ(c.m_nPopup, kProblemTypePopup) << c.m_nId;
        else EXPECT_LT(size_t(c.m_nPopup), MenuTitles().size()) << c.m_nId;
    }
    EXPECT_STREQ(SelectLanguageText(ProblemTypePopupTitle(), 1), "Problem &type");
    // This title is not in MenuTitles(), so the key letter check over the bar does not reach it.
    // Here it only has to have a letter.
    for (int language : {0, 1, 2}) EXPECT_NE(Mnemonic(SelectLanguageText(ProblemTypePopupTitle(), language)), 0u);
}

TEST(MenuTitles, SolveItemsForBlacksDefence) {
    // The second argument switches from solving to Black's defence, the first to the more thorough
    // search. The comparison is exact, with the '&' and the tab before the mouse hint included.
    EXPECT_STREQ(SelectLanguageText(SolveCommandText(false, false), 1), "&Solve problem");
    EXPECT_STREQ(SelectLanguageText(SolveCommandText(false, true), 1), "Find best defence for &black");
    EXPECT_STREQ(SelectLanguageText(SolveCommandText(true, true), 1),
                 "Find best defence for black - more &thorough search\tright mouseclick");
}

}  // namespace

#include "gui/window_tooltips.h"

namespace {

// Code points of a UTF-8 text.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted: "Język" is six bytes but five
    // code points.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

TEST(Tooltips, PolishBaseTextTitledInEnglishAndUkrainian) {
    const TTipState rest;
    const TTip polish = TooltipFor(TTipArea::Options, rest, 0);
    EXPECT_EQ(polish.m_sText, "Opcje programu");
    EXPECT_TRUE(polish.m_sTitle.empty()) << "no title in Polish";
    const TTip english = TooltipFor(TTipArea::Options, rest, 1);
    EXPECT_EQ(english.m_sText, "Opcje programu") << "the base text in every language";
    EXPECT_EQ(english.m_sTitle, "Program options");
    EXPECT_FALSE(TooltipFor(TTipArea::Options, rest, 2).m_sTitle.empty());
}

TEST(Tooltips, SwitchedOnAndOffByTheState) {
    struct TCase {
        TTipArea area;
        // Changes a default state, so a case names only what differs from rest.
        std::function<void(TTipState&)> state;
        bool shown;
    };
    // At rest there is no search, the game is at its start, and nothing is replayable or changed.
    // A search hides the tips for settings and moves but leaves Save, Options and StartStop;
    // ThreadPeek needs both the search and its own flag.
    const TCase cases[] = {
        {TTipArea::Threads, [](TTipState&) {}, true},
        {TTipArea::Threads, [](TTipState& s) { s.m_bSearching = true; }, false},
        {TTipArea::Stipulation, [](TTipState&) {}, true},
        {TTipArea::Stipulation, [](TTipState& s) { s.m_bSearching = true; }, false},
        {TTipArea::SetupToggle, [](TTipState&) {}, true},
        {TTipArea::ProgressPanel, [](TTipState&) {}, true},
        {TTipArea::MainVariantMarker, [](TTipState&) {}, true},
        {TTipArea::SetupToggle, [](TTipState& s) { s.m_bSearching = true; }, false},
        {TTipArea::ProgressPanel, [](TTipState& s) { s.m_bSearching = true; }, false},
        {TTipArea::MainVariantMarker, [](TTipState& s) { s.m_bSearching = true; }, false},
        {TTipArea::BackMove, [](TTipState&) {}, false},
        {TTipArea::BackMove, [](TTipState& s) { s.m_bAtStart = false; }, true},
        {TTipArea::BackMove, [](TTipState& s) { s.m_bAtStart = false, s.m_bSearching = true; }, false},
        {TTipArea::RedoMove, [](TTipState&) {}, false},
        {TTipArea::RedoMove, [](TTipState& s) { s.m_bReplayable = true; }, true},
        {TTipArea::RedoMove, [](TTipState& s) { s.m_bReplayable = true, s.m_bSearching = true; }, false},
        {TTipArea::Save, [](TTipState& s) { s.m_bChanged = true, s.m_bSearching = true; }, true},
        {TTipArea::Save, [](TTipState&) {}, false},
        {TTipArea::Save, [](TTipState& s) { s.m_bChanged = true; }, true},
        {TTipArea::Options, [](TTipState& s) { s.m_bSearching = true; }, true},
        {TTipArea::StartStop, [](TTipState& s) { s.m_bSearching = true; }, true},
        {TTipArea::ThreadPeek, [](TTipState&) {}, false},
        {TTipArea::ThreadPeek, [](TTipState& s) { s.m_bSearching = true; }, false},
        {TTipArea::ThreadPeek, [](TTipState& s) { s.m_bSearching = s.m_bThreadPeek = true; }, true},
        {TTipArea::RemainingMoves, [](TTipState& s) { s.m_bSearching = true; }, true},
    };
    for (const TCase& c : cases) {
        TTipState s;
        c.state(s);
        // An empty m_sText means that no tip is shown, so the text and not the title is tested.
        EXPECT_EQ(!TooltipFor(c.area, s, 1).m_sText.empty(), c.shown) << int(c.area);
    }
}

TEST(Tooltips, TagsListTheProblemsTagsAndTitlesStayShort) {
    TTipState s;
    // Without tags the label stands alone, with no colon. Unlike the Options text, which stays
    // Polish, this base text follows the language: "Tags" in English, "Tagi" in Polish.
    EXPECT_EQ(TooltipFor(TTipArea::Tags, s, 1).m_sText, "Tags");
    s.m_vTags = {"miniature", "zugzwang"};
    EXPECT_EQ(TooltipFor(TTipArea::Tags, s, 1).m_sText, "Tags: miniature, zugzwang");
    EXPECT_EQ(TooltipFor(TTipArea::Tags, s, 0).m_sText, "Tagi: miniature, zugzwang");
    // A title holds at most 99 characters.
    TTipState all;
    // Sets the flags that bring tips out, but not m_bSearching, which would hide several of them
    // and leave no title to measure.
    all.m_bAtStart = false, all.m_bReplayable = true, all.m_bChanged = true, all.m_bThreadPeek = true;
    // Walks the areas by number, so RemainingMoves must stay the last enumerator for a new area to
    // be covered. Polish is left out as it has no titles. Code points are counted because a
    // Cyrillic letter takes two bytes.
    for (int a = 0; a <= int(TTipArea::RemainingMoves); ++a)
        for (int language : {1, 2}) EXPECT_LT(CodePoints(TooltipFor(TTipArea(a), all, language).m_sTitle), 100u) << a;
}

}  // namespace
