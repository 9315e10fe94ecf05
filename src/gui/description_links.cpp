/*
 * Finds database references and web links in a text and cuts the text around them into segments
 * that, joined again, give the same text. ParseSourceReferences repeatedly takes the nearest
 * reference, reads its digits, builds the address through ReferenceUrl and goes on with the
 * remainder. SplitAtFirstWebLink and SplitAtLinks look for web links only and end them at a blank
 * instead of by a character set. Searches run on an upper-case copy, while the pieces are cut from
 * the original, so the spelling shown stays as written.
 */
#include "gui/description_links.h"

#include <algorithm>
#include <cwctype>

#include "problems/program_options.h"
#include "problems/text_encoding.h"

namespace {

// Converts character by character, so the copy has the same length and a position found in it is
// valid in the original text. The callers depend on this.
std::wstring Upper(const std::wstring& s) {
    std::wstring u = s;
    for (wchar_t& c : u) c = wchar_t(std::towupper(c));
    return u;
}

bool IsAlnum(wchar_t c) { return std::iswalnum(c) != 0; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The characters a web link of a description goes on with.
bool IsLinkCharacter(wchar_t c) {
    // A comma, a colon or a blank ends the link; letters and digits are judged by the current C
    // locale.
    return IsAlnum(c) || std::wstring(L"!#$%&'()*+-./=?_").find(c) != std::wstring::npos;
}

struct TFound {
    size_t m_nAt = std::wstring::npos;
    wchar_t m_cKind = 0;  // 'Y' (also YACPDB=), 'P', 'A', 'M', 'G', 'S', 'H' for a web link
};

// The first occurrence of `key` at or after `from` that starts the text or
// follows a non-alphanumeric character and continues the right way.
size_t FindKey(const std::wstring& upper, const std::wstring& text, const std::wstring& key, size_t from) {
    for (size_t at = upper.find(key, from); at != std::wstring::npos; at = upper.find(key, at + 1)) {
        if (at > 0 && IsAlnum(upper[at - 1])) continue;
        const size_t next = at + key.size();
        // A key that ends the text has nothing behind it, and no later occurrence can exist, so
        // the search is over.
        if (next >= upper.size()) return std::wstring::npos;
        if (key == L"HTTP") {
            // For "HTTPS" at the very end `rest` equals the length, which compare still accepts;
            // it then finds no "://".
            const size_t rest = upper[next] == L'S' ? next + 1 : next;
            if (upper.compare(rest, 3, L"://") == 0) return at;
        } else if (key.size() > 1) {
            if (IsDigit(upper[next])) return at;
        } else if (IsDigit(upper[next]) && text[at] == key[0]) {
            // Single letters must be capitals in the original text: "P12" is a reference, "p12" is
            // not. The longer keys match in any case.
            return at;
        }
    }
    return std::wstring::npos;
}

TFound FindNextSourceReference(const std::wstring& upper, const std::wstring& text, size_t from) {
    TFound best;
    static const std::pair<const wchar_t*, wchar_t> kKeys[] = {{L"YACPDB=", L'Y'}, {L"P", L'P'}, {L"A", L'A'},
                                                              {L"M", L'M'},        {L"Y", L'Y'}, {L"HTTP", L'H'},
                                                              {L"G", L'G'},        {L"S", L'S'}};
    for (const auto& [key, kind] : kKeys) {
        const size_t at = FindKey(upper, text, key, from);
        // Not found is npos, the largest value, so a missing key never wins and `best` stays at
        // npos when no key is found.
        if (at < best.m_nAt) best = {at, kind};
    }
    return best;
}

// The end of the reference at `at` and its digits.
size_t ReadReferenceId(const std::wstring& upper, size_t at, wchar_t kind, std::string& digits) {
    size_t i = at;
    if (kind == L'H') {
        i += upper.compare(at, 8, L"HTTPS://") == 0 ? 8 : 7;
        while (i < upper.size() && IsLinkCharacter(upper[i])) ++i;
        return i;
    }
    // "YA" can only be the start of "YACPDB=", since a lone Y is accepted only before a digit. So
    // "yacpdb=77" skips 7 characters and "Y345" skips 1, leaving the digits "77" and "345".
    i += upper.compare(at, 2, L"YA") == 0 ? 7 : 1;
    while (i < upper.size() && IsDigit(upper[i])) digits += char(upper[i++]);
    return i;
}

bool IsWebScheme(const std::string& base) { return base.rfind("https://", 0) == 0 || base.rfind("http://", 0) == 0; }

}  // namespace

TLinkHosts DefaultLinkHosts() {
    const TProgramOptions& o = ProgramOptions();
    // The values follow the order of the fields in TLinkHosts. The three empty hosts mean that
    // references of kinds A, G and S still become segments of their own, but without an address.
    return {o.YacpdbHost, o.PdbHost, "https://www.mesonproblems.com", "", "", ""};
}

std::string ReferenceUrl(char kind, const std::string& digits, const TLinkHosts& hosts) {
    auto with = [&](const std::string& base, const std::string& tail) {
        // A host must begin with a lower-case http or https scheme; any other setting gives an
        // empty address, and the reference is then plain text.
        return IsWebScheme(base) && !digits.empty() ? base + tail : std::string();
    };
    switch (kind) {
    case 'Y': return with(hosts.m_sYacpdb, "/?id=" + digits);
    // The query's quotes go percent-encoded.
    case 'P': return with(hosts.m_sPdb, "/search.jsp?expression=PROBID=%27P" + digits + "%27");
    case 'M': return with(hosts.m_sMeson, "/meson/pidsearch.pl?pid=" + digits + "&type=search");
    case 'A': return with(hosts.m_sFourth, "/search5.php?spalten=ProblemNr&search=" + digits);
    case 'G': return with(hosts.m_sGames, "/comment.pl?t=2&k=" + digits);
    case 'S': return with(hosts.m_sTourneys, "/en/competitions/standard/annual/annual.php?ELEMENT_ID=" + digits);
    default: return {};
    }
}

bool ParseSourceReferences(const std::wstring& description, std::vector<TDescriptionSegment>& out,
                           const TLinkHosts& hosts) {
    out.clear();
    std::wstring rest = description;
    bool found = false;
    for (;;) {
        const std::wstring upper = Upper(rest);
        const TFound ref = FindNextSourceReference(upper, rest, 0);
        if (ref.m_nAt == std::wstring::npos) break;
        found = true;
        std::string digits;
        const size_t end = ReadReferenceId(upper, ref.m_nAt, ref.m_cKind, digits);
        const std::wstring refText = rest.substr(ref.m_nAt, end - ref.m_nAt);
        // A web link is its own address, taken from the original text because upper-casing could
        // change where its path leads.
        const std::string url = ref.m_cKind == L'H' ? WideToUtf8(refText) : ReferenceUrl(char(ref.m_cKind), digits, hosts);
        if (ref.m_nAt > 0) out.push_back({rest.substr(0, ref.m_nAt), "", L""});
        out.push_back({refText, url, L""});
        if (end >= rest.size()) return true;
        // The remainder is searched as a new text, so a key directly behind a reference counts as
        // standing at the start: "P12A34" gives two references. "Meyer, P12 (yacpdb=77)" is cut
        // into "Meyer, ", "P12", " (", "yacpdb=77" and ")". Each reference has at least one
        // character, so the remainder shrinks and the loop ends.
        rest = rest.substr(end);
    }
    if (found && !rest.empty()) out.push_back({rest, "", L""});
    if (!found) out.clear();
    return found;
}

bool SplitAtFirstWebLink(const std::wstring& description, std::vector<TDescriptionSegment>& out) {
    out.clear();
    const std::wstring upper = Upper(description);
    size_t at = upper.find(L"HTTP://");
    if (at == std::wstring::npos) at = upper.find(L"HTTPS://");
    if (at == std::wstring::npos) return false;
    size_t end = description.find(L' ', at);
    if (end == std::wstring::npos) end = description.size();
    const std::wstring link = description.substr(at, end - at);
    if (at > 0) out.push_back({description.substr(0, at), "", L""});
    out.push_back({link, WideToUtf8(link), L""});
    if (end < description.size()) out.push_back({description.substr(end), "", L""});
    return true;
}

bool IsLinkSegment(const std::wstring& segment) {
    // Eight characters are the length of the longer scheme, so the rest need not be converted; a
    // shorter or empty segment simply fails both tests.
    const std::wstring u = Upper(segment.substr(0, 8));
    return u.rfind(L"HTTPS://", 0) == 0 || u.rfind(L"HTTP://", 0) == 0;
}

std::vector<std::wstring> SplitAtLinks(const std::wstring& text) {
    std::vector<std::wstring> segments;
    const std::wstring upper = Upper(text);
    size_t p = 0;
    while (p < text.size()) {
        const size_t https = upper.find(L"HTTPS://", p), http = upper.find(L"HTTP://", p);
        // npos is the largest value, so min gives the nearer link, or npos when there is neither.
        // The same holds for the blank and the line feed below.
        const size_t link = std::min(https, http);
        if (link == std::wstring::npos) {
            segments.push_back(text.substr(p));
            break;
        }
        // The text before a link goes out first; the next round then finds the link exactly at
        // `p`.
        if (link > p) {
            segments.push_back(text.substr(p, link - p));
            p = link;
            continue;
        }
        const size_t end = std::min(text.find(L' ', p), text.find(L'\n', p));
        if (end == std::wstring::npos) {
            segments.push_back(text.substr(p));
            break;
        }
        segments.push_back(text.substr(p, end - p));
        // The blank or line feed stays at the front of the next segment, so nothing is lost. The
        // scheme alone moves `end` beyond `p`, so every round advances.
        p = end;
    }
    return segments;
}
