/*
 * Turns the text of sort indications into TSortIndication values filed by move number, and back
 * into text. SetSortIndicationsFromText splits the text, hands each item to ParseSortIndications
 * and restores the old map when one of them fails. The parser strips an item from both ends until
 * nothing is left, so whatever remains unread is an error. Errors are thrown as std::string in the
 * current UI language. SetProblemSortIndications then derives the set of packed moves from the
 * map, so the two must be refilled together.
 */
#include "problems/sort_indications.h"

#include <cctype>

#include "problems/chess_problem.h"
#include "problems/program_options.h"

namespace {

bool Polish() { return ProgramOptions().LanguageId.load() == 0; }

[[noreturn]] void Invalid(const std::string& item) {
    throw std::string(Polish() ? "Nieprawid\u0142owy opis SortIndication: " : "Invalid description of SortIndication: ") +
        item;
}

std::string Trim(const std::string& s) {
    // Strips spaces and tabs but no line breaks. Blank text returns early, so the second search
    // below cannot come back with npos.
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Tests both characters for being in range, so SquareAt may be called without further checks once
// this has returned true.
bool IsSquareAt(const std::string& s, size_t i) {
    return i + 1 < s.size() && s[i] >= 'a' && s[i] <= 'h' && s[i + 1] >= '1' && s[i + 1] <= '8';
}
uint8_t SquareAt(const std::string& s, size_t i) { return SquareOf(s[i] - 'a', s[i + 1] - '1'); }

// Upper-case piece letter to its kind, 0 for anything else.
uint8_t KindOfLetter(char c) {
    // Lower-case letters are refused first, so that the file letter "b" is not taken for a piece.
    // The cast is needed because isupper is undefined for negative char values.
    if (!std::isupper(static_cast<unsigned char>(c))) return 0;
    try {
        return FigureLetterToCode(c);
    } catch (const std::string&) {
        return 0;
    }
}

char LetterOfKind(uint8_t kind) {
    // The mask drops the colour bit that ParseSortIndications puts into m_byPiece.
    switch (kind & KIND_MASK) {
    case KIND_KING: return 'K';
    case KIND_QUEEN: return 'Q';
    case KIND_ROOK: return 'R';
    case KIND_BISHOP: return 'B';
    case KIND_KNIGHT: return 'N';
    case KIND_PAWN: return 'P';
    default: return '?';
    }
}

// The longest move part an item can have ("~Qa1xh8=Q++*" less number and pattern).
constexpr size_t kMaxMoveText = 12;

}  // namespace

// Example: "12.~e7xf8=N+*" gives up 12, then "~", "*", "+" and "=N"; the "e7xf8" left yields
// target f8, the capture and the from square e7.
TSortIndication ParseSortIndications(const std::string& itemText) {
    const std::string item = Trim(itemText);
    TSortIndication s;
    std::string rest = item;
    // The pattern is cut off first because its digits and letters would otherwise be read as parts
    // of the move. An "@" with nothing behind it is an error.
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
        s.m_sRowPattern = Trim(rest.substr(at + 1));
        if (s.m_sRowPattern.empty()) Invalid(item);
        rest = Trim(rest.substr(0, at));
    }
    size_t i = 0;
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
    if (i > 0) {
        // Three digits at most keep the number within int16_t. Digits without a dot are refused,
        // so "12" alone is invalid.
        if (i > 3 || i >= rest.size() || rest[i] != '.') Invalid(item);
        s.m_shMoveNumber = static_cast<int16_t>(std::stoi(rest.substr(0, i)));
        rest = Trim(rest.substr(i + 1));
    }
    // A blank inside the move part usually means two moves without a separator, hence the special
    // message.
    if (rest.find_first_of(" \t") != std::string::npos || rest.size() > kMaxMoveText)
        throw std::string(Polish() ? "Zbyt d\u0142ugi opis posuni\u0119cia (posuni\u0119cia nale\u017cy rozdziela\u0107 "
                                     "przecinkiem lub \u015brednikiem)"
                                   : "Move description too long (note that moves should be separated with a comma "
                                     "or semicolon)");
    if (!rest.empty() && rest[0] == '~') {
        s.m_bLoose = true;
        rest.erase(0, 1);
    }
    // The suffixes come off in the reverse of their written order: "*" stands last, so the check
    // marks are only at the end once it is gone.
    if (!rest.empty() && rest.back() == '*') {
        s.m_bSafe = true;
        rest.pop_back();
    }
    // "++" has to be tested before "+"; otherwise one plus would be left over and spoil the target
    // square.
    if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "++") == 0) {
        s.m_byCheckLevel = 2;
        rest.resize(rest.size() - 2);
    } else if (!rest.empty() && rest.back() == '+') {
        s.m_byCheckLevel = 1;
        rest.pop_back();
    }
    // Promotion: "=Q" or a letter right after the target square.
    if (rest.size() >= 3 && KindOfLetter(rest.back())) {
        const bool equals = rest[rest.size() - 2] == '=';
        // A final letter counts as a promotion only with a square right before it: "e8=Q" needs 4
        // characters, "e8Q" needs 3. Otherwise the letter stays and the target square test rejects
        // the item.
        const size_t need = equals ? 4 : 3;
        if (rest.size() >= need && IsSquareAt(rest, rest.size() - need)) {
            const uint8_t kind = KindOfLetter(rest.back());
            if (kind == KIND_KING || kind == KIND_PAWN) Invalid(item);
            s.m_byPromotionKind = kind;
            rest.resize(rest.size() - (equals ? 2 : 1));
        }
    }
    // The target square is the one mandatory part; what stands in front of it is optional.
    if (rest.size() < 2 || !IsSquareAt(rest, rest.size() - 2)) Invalid(item);
    s.m_byToSquare = SquareAt(rest, rest.size() - 2);
    rest.resize(rest.size() - 2);
    // A colon is accepted as a capture too and is written back as "x".
    if (!rest.empty() && (rest.back() == 'x' || rest.back() == ':' || rest.back() == '-')) {
        s.m_chCapture = rest.back() == '-' ? 0 : 1;
        rest.pop_back();
    }
    // The from square is whole or absent. "Nbd7" leaves "Nb", which is neither a square nor a
    // single letter, and ends in Invalid.
    if (rest.size() >= 2 && IsSquareAt(rest, rest.size() - 2)) {
        s.m_byFromSquare = SquareAt(rest, rest.size() - 2);
        rest.resize(rest.size() - 2);
    }
    if (rest.size() == 1 && KindOfLetter(rest[0])) {
        s.m_byPiece = static_cast<uint8_t>(COLOUR_WHITE | KindOfLetter(rest[0]));
        rest.clear();
    }
    if (!rest.empty()) Invalid(item);
    return s;
}

// Writes the normal form, which can differ from what was typed: "e8Q" comes out as "e8=Q". Squares
// above 63 count as not given and are left out.
std::string SortIndicationText(const TSortIndication& s) {
    auto square = [](uint8_t sq) { return std::string{char('a' + FileOf(sq)), char('1' + RankOf(sq))}; };
    std::string out;
    if (s.m_shMoveNumber) out += std::to_string(s.m_shMoveNumber) + ".";
    if (s.m_bLoose) out += '~';
    if (s.m_byPiece) out += LetterOfKind(s.m_byPiece);
    if (s.m_byFromSquare <= 63) out += square(s.m_byFromSquare);
    if (s.m_chCapture == 1) out += 'x';
    else if (s.m_chCapture == 0) out += '-';
    if (s.m_byToSquare <= 63) out += square(s.m_byToSquare);
    if (s.m_byPromotionKind) out += std::string("=") + LetterOfKind(s.m_byPromotionKind);
    if (s.m_byCheckLevel == 1) out += '+';
    if (s.m_byCheckLevel == 2) out += "++";
    if (s.m_bSafe) out += '*';
    if (!s.m_sRowPattern.empty()) out += "@" + s.m_sRowPattern;
    return out;
}

void SetSortIndicationsFromText(TMoveIndications& indications, const std::string& textIn) {
    // Taken before the map is cleared, so that any exception below can put the old state back.
    const TMoveIndications copy = indications;
    indications.clear();
    const std::string text = Trim(textIn);
    if (text.empty()) return;
    // A single comma anywhere makes commas the separator of the whole text; semicolons then belong
    // to the items.
    const char separator = text.find(',') != std::string::npos ? ',' : ';';
    try {
        size_t start = 0;
        // With "<=", a trailing separator yields one more, empty item and so an error: for "Qa1,"
        // the start becomes 4, equal to the size.
        while (start <= text.size()) {
            size_t end = text.find(separator, start);
            if (end == std::string::npos) end = text.size();
            const std::string item = Trim(text.substr(start, end - start));
            if (item.empty())
                throw std::string(Polish() ? "Nieprawid\u0142owy opis SortIndication"
                                           : "Invalid description of SortIndication");
            TSortIndication s = ParseSortIndications(item);
            indications[s.m_shMoveNumber].push_back(std::move(s));
            start = end + 1;
        }
    } catch (...) {
        indications = copy;
        throw;
    }
}

std::string SortIndicationsToText(const TMoveIndications& indications) {
    std::string out;
    for (const auto& [number, items] : indications)
        for (const TSortIndication& s : items) {
            if (!out.empty()) out += "; ";
            out += SortIndicationText(s);
        }
    return out;
}

void SetProblemSortIndications(TChessProblem& problem, const std::string& text) {
    // If this throws, the set below is not touched and still fits the restored map.
    SetSortIndicationsFromText(problem.m_mapSortIndications, text);
    problem.m_setSortIndicationMoves.clear();
    for (const auto& [number, items] : problem.m_mapSortIndications)
        for (const TSortIndication& s : items)
            problem.m_setSortIndicationMoves.insert(
                TMove{s.m_byFromSquare, s.m_byToSquare, s.m_byPromotionKind, 0}.AsUInt32());
}
