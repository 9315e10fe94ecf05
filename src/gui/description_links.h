#pragma once
// References to outside problem databases in a problem's description
// ("P1234567", "Y345", "yacpdb=77", ...) and plain web links, cut into
// segments with the address each reference opens. The texts come from
// problem files, so every address is built from a fixed pattern with the
// reference's digits, and a web link is kept only when it is an http or
// https address; the window opens them through Qt's URL handling only.
#include <string>
#include <vector>

struct TDescriptionSegment {
    std::wstring m_wsText;     // the piece of the description
    std::string m_sUrl;        // empty for plain text
    // The text before the title bar abbreviated it (empty: not abbreviated).
    std::wstring m_wsLongForm;
};

// The web servers of the six services (scheme and host): YACPDB, the PDB,
// Meson, a fourth problem database, a site with game comments, a site of
// composing tourneys. An empty host makes no link of its references.
struct TLinkHosts {
    std::string m_sYacpdb, m_sPdb, m_sMeson, m_sFourth, m_sGames, m_sTourneys;
};
// The hosts the program uses (YACPDB and the PDB from the settings).
TLinkHosts DefaultLinkHosts();

// The address of a reference of `kind` ('Y', 'P', 'M', 'A', 'G', 'S') with
// its digits; empty without a host.
std::string ReferenceUrl(char kind, const std::string& digits, const TLinkHosts& hosts);

// True when the description holds a reference; `out` then holds the whole
// description cut into segments.
bool ParseSourceReferences(const std::wstring& description, std::vector<TDescriptionSegment>& out,
                           const TLinkHosts& hosts);
// The first "http://" (else "https://") link up to the first blank; true
// when there is one.
bool SplitAtFirstWebLink(const std::wstring& description, std::vector<TDescriptionSegment>& out);

// The About text cut at its links ("https://" or "http://" up to a blank or
// a line feed).
std::vector<std::wstring> SplitAtLinks(const std::wstring& text);
// A segment that begins with an http or https scheme (any letter case).
bool IsLinkSegment(const std::wstring& segment);
