/*
 * Shortens a description step by step until the caller's measure says it fits, and keeps the text
 * and link segments in step with the shown string. FitDescriptionToWidth drives it: names become
 * initials segment by segment, CutToWidth cuts the joined text, and TrimSegmentsToText carries
 * that cut back into the segments or refuses it because a later link would go. After a refusal the
 * link texts shrink and the next cut is accepted whatever it drops. The segment vector is the only
 * data the steps hand on besides the text itself.
 */
#include "gui/description_fit.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include <algorithm>

namespace {

// Names are not ASCII only: letters and capitals by the Unicode tables of
// the C.UTF-8 locale where the system has it, ASCII otherwise.
locale_t UnicodeLocale() {
    // Created once on first use and kept; newlocale gives a null locale on failure, which sends
    // IsLetter and IsCapital to their ASCII ranges.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

bool IsLetter(wchar_t c) {
    if (const locale_t l = UnicodeLocale()) return iswalpha_l(wint_t(c), l) != 0;
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsCapital(wchar_t c) {
    if (const locale_t l = UnicodeLocale()) return iswupper_l(wint_t(c), l) != 0;
    return c >= L'A' && c <= L'Z';
}

std::vector<std::wstring> SplitAt(const std::wstring& text, wchar_t delimiter) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (size_t at = text.find(delimiter); at != std::wstring::npos; at = text.find(delimiter, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The tail is pushed even when empty, so there is at least one part, and joining the parts
    // with the delimiter restores the text, doubled blanks included.
    parts.push_back(text.substr(start));
    return parts;
}

bool IsSurname(const std::wstring& word) {
    if (word.empty() || !IsCapital(word[0])) return false;
    int hyphens = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] == L'-') {
            if (++hyphens > 1 || i == 0 || i + 1 == word.size()) return false;
        } else if (!IsLetter(word[i])) {
            return false;
        }
    }
    return true;
}

bool IsFirstName(const std::wstring& word) {
    // A hyphen is no letter here, so "Karl-Heinz" stays in full, as do two-letter words and
    // lower-case particles such as "von".
    return word.size() > 2 && IsCapital(word[0]) && std::all_of(word.begin(), word.end(), IsLetter);
}

// Cuts the text to fit with "..." behind it, at least six characters.
std::wstring CutToWidth(std::wstring text, const TTextMeasure& measure, int width) {
    int overflow = measure(text) - width;
    while (text.size() > 6 && overflow > 0) {
        // Seven pixels count as one character, rounded up: 20 pixels too many remove (20 + 6) / 7
        // = 3 characters. An overflow of 1 still removes one, so the loop ends. After the first
        // round the dots are measured too. At six characters it stops, even if the result is still
        // too wide.
        text.resize(size_t(std::max<long>(6, long(text.size()) - (overflow + 6) / 7)));
        overflow = measure(text + L"...") - width;
    }
    return text + L"...";
}

}  // namespace

std::wstring AbbreviateFirstNames(const std::wstring& text) {
    const std::vector<std::wstring> words = SplitAt(text, L' ');
    if (words.size() < 2) return text;
    size_t surname = words.size();
    // Searched from the end: in "Karl Meyer (Berlin)" the bracketed word fails and "Meyer" is
    // taken, which gives "K. Meyer (Berlin)".
    for (size_t i = words.size(); i-- > 0;)
        if (IsSurname(words[i])) {
            surname = i;
            break;
        }
    if (surname == words.size() || surname == 0) return text;
    std::wstring out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += L' ';
        if (i < surname && IsFirstName(words[i])) {
            out += words[i][0];
            out += L'.';
        } else {
            out += words[i];
        }
    }
    return out;
}

std::wstring AbbreviateAuthorNames(const std::wstring& text) {
    std::wstring out;
    bool keep = false;
    const std::vector<std::wstring> parts = SplitAt(text, L',');
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += L',';
        // Once set, the flag stays set: "Karl Meyer, 1923, Hans Berger" becomes "K. Meyer, 1923,
        // Hans Berger".
        keep = keep || std::any_of(parts[i].begin(), parts[i].end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
        out += keep ? parts[i] : AbbreviateFirstNames(parts[i]);
    }
    return out;
}

std::wstring AbbreviateDescriptionSegments(std::vector<TDescriptionSegment>& segments, bool shortenLinks) {
    std::wstring out;
    bool linkSeen = false;
    for (TDescriptionSegment& s : segments) {
        if (!s.m_sUrl.empty()) {
            linkSeen = true;
            if (shortenLinks && !s.m_wsText.empty()) s.m_wsText = s.m_wsText.substr(0, 1) + L"...";
        } else if (!linkSeen) {
            const std::wstring shorter = AbbreviateAuthorNames(s.m_wsText);
            // Only a real shortening stores the long form. FitDescriptionToWidth may run this
            // twice, and the second run, finding initials already, must not overwrite the full
            // names with them.
            if (shorter.size() < s.m_wsText.size()) {
                s.m_wsLongForm = s.m_wsText;
                s.m_wsText = shorter;
            }
        }
        out += s.m_wsText;
    }
    return out;
}

bool TrimSegmentsToText(std::vector<TDescriptionSegment>& segments, const std::wstring& text, bool dropLinks) {
    size_t matched = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        const std::wstring& piece = segments[k].m_wsText;
        // With segments "J. Berger, " and "P1234567" and the text "J. Berger, P12...", the first
        // matches 11 characters; the second does not match and becomes "P12...", still with its
        // address.
        if (matched + piece.size() <= text.size() && text.compare(matched, piece.size(), piece) == 0) {
            matched += piece.size();
            continue;
        }
        // Checked before anything is written, so that after a refusal the caller can go on with
        // the same segments.
        if (!dropLinks)
            for (size_t j = k + 1; j < segments.size(); ++j)
                if (!segments[j].m_sUrl.empty()) return false;
        segments[k].m_wsText = text.substr(matched);
        segments.resize(k + 1);
        return true;
    }
    return true;
}

std::wstring FitDescriptionToWidth(const std::wstring& description, const TTextMeasure& measure, int width,
                                   std::vector<TDescriptionSegment>& segments) {
    if (measure(description) <= width) return description;
    // A description without references is fitted as one plain segment; the
    // caller keeps drawing it without segments.
    std::vector<TDescriptionSegment> plain{{description, "", L""}};
    std::vector<TDescriptionSegment>& work = segments.empty() ? plain : segments;

    bool linksShortened = false;
    std::wstring text = AbbreviateDescriptionSegments(work, false);
    for (;;) {
        if (measure(text) <= width) break;
        const std::wstring cut = CutToWidth(text, measure, width);
        // The flag doubles as the permission to drop links, so the second cut cannot be refused
        // and the loop ends by then.
        if (TrimSegmentsToText(work, cut, linksShortened)) {
            text = cut;
            break;
        }
        text = AbbreviateDescriptionSegments(work, true);
        linksShortened = true;
    }
    // Links shortened: the first author's full name comes back when it fits.
    if (linksShortened && text.size() > 1 && text[1] == L'.' && (description.size() < 2 || description[1] != L'.') &&
        work.size() >= 2 && !work[0].m_wsLongForm.empty() && text.rfind(work[0].m_wsText, 0) == 0) {
        // With two or more segments left, no cut fell into the first one, so its long form can
        // replace its text as a whole. All names in that segment come back, not just one.
        const std::wstring longer = work[0].m_wsLongForm + text.substr(work[0].m_wsText.size());
        if (measure(longer) <= width) {
            work[0].m_wsText = work[0].m_wsLongForm;
            text = longer;
        }
    }
    return text;
}
