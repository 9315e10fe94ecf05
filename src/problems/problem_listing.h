#pragma once
// A problem heading copied from an outside source (a database page, a
// magazine's list of awards): source, year, distinction and stipulation, as
// in "Die Schwalbe 1995, 2. Preis, #3" or "The Problemist 2001 3rd-4th Place
// Mate in 4". The window's paste reads it into the current problem when the
// text is no problem definition.
#include <cstdint>
#include <string>

class TChessProblem;

struct TProblemListing {
    bool m_bRecognised = false;  // a stipulation was found
    uint16_t m_shMoves = 0;      // mate in n
    std::string m_sSource;       // text before the year (or the rest)
    int m_nYear = 0;             // 0 none
    std::string m_sFurther;      // the other parts, the distinction among them
    uint8_t m_byPrizeRank = 0;   // 1..3 for a first to third prize or place; else 0
};

// Reads `text` (UTF-8). The stipulation is required: "#n", "Mate in n",
// "Matt in n" or "Mat w n" (n from 1 to 299); without it nothing is
// recognised. Nor is a text with braces, piece lists ("White:") or a FEN:
// that is a problem text of this program's own that failed to read.
TProblemListing ParseProblemListingText(const std::string& text);

// Sets the problem's stipulation (mate in n), its description (source, year
// and further text joined by ", ") and, for a first to third distinction,
// the tag "1st prize", "2nd prize" or "3rd prize". The start position keeps
// its squares.
void ApplyProblemListing(TChessProblem& problem, const TProblemListing& listing);
