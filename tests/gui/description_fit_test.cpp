// Fitting a description into the title bar: names to initials, the cut
// with "...", and links kept clickable (their texts shortened only when a
// cut would drop one). Widths are 7 pixels a character.
#include "gui/description_fit.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a font's measure, so each width in the tables is plain arithmetic: 110 pixels hold
// 15 characters (105), not 16 (112).
int SevenEach(const std::wstring& t) { return int(t.size()) * 7; }

// Puts the segment texts back together, so a test can compare them with the one string they must
// spell.
std::wstring Joined(const std::vector<TDescriptionSegment>& segments) {
    std::wstring t;
    for (const auto& s : segments) t += s.m_wsText;
    return t;
}

// The last word that counts as a name is the surname and stays whole; longer capitalised words
// before it shrink to a letter and a dot. In "Ludwig van Beethoven" the lower-case "van" is
// neither shortened nor taken for the surname.
TEST(DescriptionFit, FirstNamesBecomeInitials) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } rows[] = {
        {L"Johann Friedrich Berger", L"J. F. Berger"},
        {L"Jo Smith", L"Jo Smith"},                               // two letters stay
        {L"Smith", L"Smith"},                                     // one word
        {L"Anna Maria Schmidt-Weber", L"A. M. Schmidt-Weber"},    // one inner hyphen: a surname
        {L"Anna Schmidt-Weber-Lang", L"Anna Schmidt-Weber-Lang"},  // two: none, so Anna is the surname
        {L"Ludwig van Beethoven", L"L. van Beethoven"},
        {L"Sam Loyd 1858", L"S. Loyd 1858"},                      // the surname need not be last
        {L"johann Berger", L"johann Berger"},                     // not capitalised
        {L"Berger Johann", L"B. Johann"},                         // the last capitalised word is the surname
        {L"\u0141ukasz Kowalski", L"\u0141. Kowalski"},           // not ASCII
        {L"Sm1th Berger", L"Sm1th Berger"},                       // a digit: no first name
        {L"", L""},
    };
    for (const auto& r : rows) EXPECT_EQ(AbbreviateFirstNames(r.in), r.out) << std::wstring(r.in).size();
}

TEST(DescriptionFit, AuthorNamesUpToTheFirstPartWithADigit) {
    // The commas separate the parts, and "1890" ends the work: Anna Smith behind it keeps her
    // first name, though alone she would become "A. Smith".
    EXPECT_EQ(AbbreviateAuthorNames(L"Sam Loyd, Johann Berger, 1890, Anna Smith"),
              L"S. Loyd, J. Berger, 1890, Anna Smith");
    EXPECT_EQ(AbbreviateAuthorNames(L"Schachzeitung 1858, Anna Smith"), L"Schachzeitung 1858, Anna Smith");
}

// The link sits between two plain texts, so a cut can fall behind it, inside it or before it.
// Trimming changes the vector in place, hence a fresh copy for the cases after a successful cut.
std::vector<TDescriptionSegment> ThreeSegments() {
    return {{L"Source: ", "", L""}, {L"P1234567", "https://pdb/P1234567", L""}, {L" and more", "", L""}};
}

TEST(DescriptionFit, TrimSegmentsToACut) {
    auto s = ThreeSegments();
    EXPECT_TRUE(TrimSegmentsToText(s, L"Source: P1234567 and more", false)) << "the whole text";
    EXPECT_EQ(s.size(), 3u);
    // Text beyond the segments' own is accepted and changes nothing, so the next case can go on
    // with the same vector.
    EXPECT_TRUE(TrimSegmentsToText(s, L"Source: P1234567 and more, and more", false)) << "a prefix of the text";
    EXPECT_EQ(s.size(), 3u);

    EXPECT_TRUE(TrimSegmentsToText(s, L"Source: P1234567 a...", false));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].m_wsText, L" a...");

    s = ThreeSegments();
    // Only the visible text of the link gets the dots, its address stays complete. Losing the
    // plain segment behind it is no reason to refuse.
    EXPECT_TRUE(TrimSegmentsToText(s, L"Source: P12...", false)) << "the cut falls in the link itself";
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].m_wsText, L"P12...");
    EXPECT_EQ(s[1].m_sUrl, "https://pdb/P1234567");

    s = ThreeSegments();
    // The refusal must leave the segments untouched: the call with true below starts from the same
    // vector and gives up the link.
    EXPECT_FALSE(TrimSegmentsToText(s, L"Sour...", false)) << "a link would be dropped";
    EXPECT_EQ(Joined(s), L"Source: P1234567 and more") << "nothing changed";
    EXPECT_TRUE(TrimSegmentsToText(s, L"Sour...", true));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].m_wsText, L"Sour...");
}

TEST(DescriptionFit, FittingSteps) {
    struct Row {
        const char* name;
        std::wstring description;
        int width;
        bool references;
        std::wstring shown;
        size_t links;  // segments with a link after the fit
    };
    // In the row with two links, 40 characters need 280 pixels. A cut to 37 would end inside
    // P1234567 and lose Y345, so both link texts shrink and 36 characters (252) fit. In the last
    // row even "A. Smith" leaves 26 characters (182), but with short links the full name takes
    // exactly 140.
    const Row rows[] = {
        {"fits as it is", L"Johann Berger", 91, false, L"Johann Berger", 0},
        {"initials make it fit", L"Johann Berger, 1890", 110, false, L"J. Berger, 1890", 0},
        {"never a part with a digit", L"Johann Berger 1890", 100, false, L"Johann Berg...", 0},
        {"cut with dots, at least six characters", L"Schachzeitung 1858 Leipzig", 20, false, L"Schach...", 0},
        {"the cut keeps the link in front", L"P1234567 Johann Berger, Deutsche Schachzeitung 1858", 200, true,
         L"P1234567 Johann Berger, D...", 1},
        {"a cut that would drop a link shortens the links", L"Schachzeitung 1858 Leipzig P1234567 Y345", 260, true,
         L"Schachzeitung 1858 Leipzig P... Y...", 2},
        {"the first name comes back once the links are short", L"Anna Smith P1234567 P7654321", 140, true,
         L"Anna Smith P... P...", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<TDescriptionSegment> segments;
        if (r.references) {
            ASSERT_TRUE(ParseSourceReferences(r.description, segments, {"http://y", "https://p", "", "", "", ""}));
        }
        // The segments are both input and result; rows without references pass an empty vector,
        // which has to stay empty even when the text is cut.
        const std::wstring shown = FitDescriptionToWidth(r.description, SevenEach, r.width, segments);
        EXPECT_EQ(shown, r.shown);
        // The 20-pixel row needs this floor: "Schach..." takes 63 pixels, wider than asked.
        EXPECT_LE(SevenEach(shown), std::max(r.width, 9 * 7)) << "six characters and the dots at least";
        if (r.references) {
            EXPECT_EQ(Joined(segments), shown) << "the segments follow the text";
            size_t links = 0;
            for (const auto& s : segments) links += !s.m_sUrl.empty();
            EXPECT_EQ(links, r.links);
        } else {
            EXPECT_TRUE(segments.empty());
        }
    }
}

}  // namespace
