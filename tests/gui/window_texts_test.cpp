// The window's menu texts as a table: the key letters of the menu titles
// and the order of the popups.
#include "gui/window_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The letter after the first single '&' (UTF-8), lower-cased for Latin and
// Cyrillic capitals; 0 when there is none.
char32_t Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const unsigned char a = static_cast<unsigned char>(text[i + 1]);
        char32_t c = a;
        if (a >= 0xC0 && i + 2 < text.size()) c = ((a & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 2]) & 0x3F);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c >= 0x410 && c <= 0x42F) c += 0x20;
        if (c >= 0x400 && c <= 0x40F) c += 0x50;
        return c;
    }
    return 0;
}

TEST(MenuTitles, EachTitleHasAKeyLetterOfItsOwnInEveryLanguage) {
    for (int language : {0, 1, 2}) {
        std::set<char32_t> letters;
        for (const TText& title : MenuTitles()) {
            const char32_t m = Mnemonic(SelectLanguageText(title, language));
            EXPECT_NE(m, 0u) << SelectLanguageText(title, language);
            EXPECT_TRUE(letters.insert(m).second)
                << "one key letter opens two menus in language " << language << ": "
                << SelectLanguageText(title, language);
        }
    }
}

TEST(MenuTitles, PopupsInTheirOrderAndOneLanguageTitleForAll) {
    const char* const english[] = {"&File", "&Position", "P&roblem", "&View",     "Var&iant",
                                   "&Advanced", "Priori&ty", "&Help", "&Language/Język/Mова"};
    ASSERT_EQ(MenuTitles().size(), std::size(english));
    for (size_t i = 0; i < std::size(english); ++i) EXPECT_STREQ(SelectLanguageText(MenuTitles()[i], 1), english[i]);
    for (int language : {0, 2}) EXPECT_STREQ(SelectLanguageText(MenuTitles().back(), language), "&Language/Język/Mова");
    // The Help popup holds About, the Language popup the three languages.
    for (const TMenuCommand& c : MenuCommands()) {
        if (c.m_nId == 185) {
            EXPECT_EQ(c.m_nPopup, 7);
        } else if (c.m_nId >= 285 && c.m_nId <= 287) {
            EXPECT_EQ(c.m_nPopup, 8);
        } else if (c.m_nId >= 270 && c.m_nId <= 280) {
            EXPECT_EQ(c.m_nPopup, 4) << c.m_nId;
        }
    }
}

TEST(MenuTitles, SolveItemsForBlacksDefence) {
    EXPECT_STREQ(SelectLanguageText(SolveCommandText(false, false), 1), "&Solve problem");
    EXPECT_STREQ(SelectLanguageText(SolveCommandText(false, true), 1), "Find best defence for &black");
    EXPECT_STREQ(SelectLanguageText(SolveCommandText(true, true), 1),
                 "Find best defence for black - more &thorough search\tright mouseclick");
}

}  // namespace
