/*
 * Reads a one-line problem heading by elimination: the stipulation and then the year are matched
 * in a working copy and cut out of it, and what is left is split into source and further text. The
 * cuts leave commas, so the split finds part borders where the removed pieces stood. The parser
 * only fills a TProblemListing; ApplyProblemListing then writes it into a problem, and does
 * nothing unless a stipulation was recognised.
 */
#include "problems/problem_listing.h"

#include <regex>
#include <vector>

#include "problems/chess_problem.h"
#include "problems/text_encoding.h"

namespace {

// The full stop is stripped at the front but kept at the end, so an abbreviation closing a part
// keeps its dot. Text of separators alone gives an empty string.
std::string TrimSeparators(const std::string& s) {
    const char* const kSeparators = " \t\r\n,;:-./|";
    const size_t a = s.find_first_not_of(kSeparators);
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n,;:-/|");
    return s.substr(a, b - a + 1);
}

// The text with [from, to) cut out and a comma left in its place.
void Cut(std::string& s, size_t from, size_t to) { s.replace(from, to - from, ","); }

}  // namespace

TProblemListing ParseProblemListingText(const std::string& text) {
    TProblemListing out;
    std::string rest = text;
    std::smatch m;
    // A problem text of our own that failed to read (braces, piece lists, a
    // FEN) is no heading: its error must stand.
    static const std::regex kProblemText(R"([{}]|\b(?:white|black)\s*:|(?:[1-8pnbrqk]+/){7})", std::regex::icase);
    if (std::regex_search(rest, kProblemText)) return out;
    static const std::regex kStipulation(R"((?:#|\bmate?\s+in\b|\bmatt\s+in\b|\bmat\s+w\b)\s*(\d{1,3}))",
                                         std::regex::icase);
    if (!std::regex_search(rest, m, kStipulation)) return out;
    // The pattern passes on at most three digits, so stoi cannot overflow; "#0" and "#300" match
    // but are refused by the range test.
    const int moves = std::stoi(m[1].str());
    if (moves < 1 || moves > 299) return out;
    out.m_shMoves = uint16_t(moves);
    size_t first = size_t(m.position(0));
    Cut(rest, first, first + size_t(m.length(0)));
    // A trailing word of the stipulation ("moves", "Zügen", "posunięciach").
    static const std::regex kMovesWord(R"(^,\s*(?:moves?|z\S*gen|posuni\S*|ruch\S*)\b)", std::regex::icase);
    std::string tail = rest.substr(first);
    // The match begins with the comma left by the cut, so erasing starts one character later and
    // keeps it: ", moves" becomes ",".
    if (std::regex_search(tail, m, kMovesWord)) rest.erase(first + 1, size_t(m.length(0)) - 1);

    static const std::regex kYear(R"(\b(1[89]\d\d|20\d\d)\b)");
    size_t yearAt = std::string::npos;
    if (std::regex_search(rest, m, kYear)) {
        out.m_nYear = std::stoi(m[1].str());
        yearAt = size_t(m.position(0));
        Cut(rest, yearAt, yearAt + size_t(m.length(0)));
    }
    // The distinction is located but not cut, so its words stay in the further text. In "3rd-4th
    // Place" the first number counts, giving rank 3; a fifth prize leaves the rank at 0.
    static const std::regex kPrize(
        R"(\b(\d{1,2})(?:st|nd|rd|th|\.)?(?:\s*[-/]\s*\d{1,2}(?:st|nd|rd|th|\.)?)?\s*(?:prize|preis|place|platz|nagroda|miejsce)\b)",
        std::regex::icase);
    size_t prizeAt = std::string::npos;
    if (std::regex_search(rest, m, kPrize)) {
        const int rank = std::stoi(m[1].str());
        if (rank >= 1 && rank <= 3) out.m_byPrizeRank = uint8_t(rank);
        prizeAt = size_t(m.position(0));
    }
    // The source runs up to the year, or up to the distinction, or is all
    // that is left.
    const size_t sourceEnd = std::min({yearAt, prizeAt, rest.size()});
    // A missing year or prize is npos, the largest size_t, so min passes over it. "Die Schwalbe
    // 1995, 2. Preis, #3" has become "Die Schwalbe ,, 2. Preis, ,": the source is "Die Schwalbe"
    // and the further text "2. Preis".
    out.m_sSource = TrimSeparators(rest.substr(0, sourceEnd));
    // The further parts, each trimmed, joined by ", ".
    std::string further;
    std::string part;
    // The index runs one past the last character so that the final part is flushed too.
    for (size_t i = sourceEnd; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == ',' || rest[i] == ';') {
            const std::string p = TrimSeparators(part);
            if (!p.empty()) further += (further.empty() ? "" : ", ") + p;
            part.clear();
        } else {
            part += rest[i];
        }
    }
    out.m_sFurther = further;
    out.m_bRecognised = true;
    return out;
}

// Replaces the description but only adds to the tags. The example above gives "Die Schwalbe, 1995,
// 2. Preis" and the tag "2nd prize".
void ApplyProblemListing(TChessProblem& problem, const TProblemListing& listing) {
    if (!listing.m_bRecognised) return;
    problem.SetDirectMateLength(listing.m_shMoves);
    std::string description = listing.m_sSource;
    auto add = [&description](const std::string& part) {
        if (part.empty()) return;
        if (!description.empty()) description += ", ";
        description += part;
    };
    if (listing.m_nYear != 0) add(std::to_string(listing.m_nYear));
    add(listing.m_sFurther);
    problem.m_wsDescription = Utf8ToWide(description);
    static const wchar_t* const kTags[] = {L"1st prize", L"2nd prize", L"3rd prize"};
    if (listing.m_byPrizeRank >= 1 && listing.m_byPrizeRank <= 3) problem.m_setTags.insert(kTags[listing.m_byPrizeRank - 1]);
}
