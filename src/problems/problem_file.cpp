// Reading and writing .cp problem files and single problem texts.
//
// Locks: g_csProblemCollection only, taken while problems are inserted.
#include "problems/problem_file.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/atomic_file.h"
#include "problems/position_text.h"
#include "problems/program_options.h"
#include "problems/sort_indications.h"
#include "problems/theme_tags.h"
#include "problems/text_encoding.h"
#include "problems/variants.h"

platform::CriticalSection g_csProblemCollection{4000};
// ReadProblemFileText adds to this set while it holds g_csProblemCollection.
std::set<std::wstring> g_setKnownTagNames;

namespace {

// The first line of a file that is stored as UTF-8. The reader takes a file without it as
// Windows-1250, and the writer puts it in front each time, so an old file changes its encoding on
// the first save.
const char* const UTF8_MARKER = "UTF-8";
// Text for the sample problem of ConfirmOverwriteFile. The escapes in these narrow literals come
// out in the compiler's execution character set, which has to be UTF-8 to agree with the marker
// written above them.
const char* NewFileDescription() {
    switch (ProgramOptions().LanguageId.load()) {
    case 0: return "Kliknij tutaj, aby zmieni\u0107 opis problemu";
    case 2: return "\u041d\u0430\u0442\u0438\u0441\u043d\u0456\u0442\u044c \u0442\u0443\u0442, \u0449\u043e\u0431 "
                   "\u0437\u043c\u0456\u043d\u0438\u0442\u0438 \u043e\u043f\u0438\u0441 \u0437\u0430\u0434\u0430\u0447\u0456";
    default: return "Click here to change problem description";
    }
}

// ------------------------------------------------------------ small text helpers

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the caller's text and copies nothing, so the result lives only as long as
// that text. The same holds for the words from SplitWords.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::vector<std::string_view> SplitWords(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !IsBlank(s[j])) ++j;
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// Unsigned decimal number, all of `s`; false when empty, not digits or above max.
bool ParseUnsigned(std::string_view s, uint64_t max, uint64_t& out) {
    // Ten digits at most keep v below 10^10, so the multiplication cannot overflow and the
    // comparison with max can wait until after the loop. Leading zeros count towards the ten.
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max) return false;
    out = v;
    return true;
}

bool ParseSigned(std::string_view s, int64_t min, int64_t max, int64_t& out) {
    bool negative = !s.empty() && s[0] == '-';
    uint64_t v;
    // The magnitude may be one larger for a negative number, so that -32768 passes with max 32767.
    // The real lower bound is tested afterwards: with min -1 and max 255, "-5" gets through here
    // and is refused below. A lone "-" fails as an empty number.
    if (!ParseUnsigned(negative ? s.substr(1) : s, uint64_t(max) + (negative ? 1 : 0), v)) return false;
    const int64_t r = negative ? -int64_t(v) : int64_t(v);
    if (r < min || r > max) return false;
    out = r;
    return true;
}

// A line read as a record header at the top of the file: an id, blanks,
// something more.
bool LooksLikeHeader(std::string_view line) {
    line = Trim(line);
    size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    // "12 #3" qualifies; "12" alone and "12.5 x" do not, because a blank must follow the digits
    // directly.
    return i > 0 && i < line.size() && IsBlank(line[i]);
}

// File text quoted in a message, as it may be printed to a terminal: control
// bytes as \xNN (an escape sequence would act on the terminal, a NUL would
// end the printed line there) and at most maxBytes, cut between characters.
std::string Shown(std::string_view text, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length comes from the UTF-8 lead byte. A stray continuation byte counts as one, and
        // the next line stops a sequence that is cut off by the end of the text from reading past
        // it.
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - i);
        std::string piece;
        if (c < 0x20 || c == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            piece = {'\\', 'x', digits[c >> 4], digits[c & 15]};
        } else {
            piece = std::string(text.substr(i, length));
        }
        // The limit applies to the output, where an escaped control byte takes four places, and a
        // piece is added whole or not at all. The three dots come on top of maxBytes.
        if (out.size() + piece.size() > maxBytes) return out + "...";
        out += piece;
        i += length;
    }
    return out;
}

// A message of the reader: its own words and what it quotes of the file.
constexpr size_t kMaxMessageBytes = 200;

enum class TStipulationKind { DirectMate, Selfmate, Game };
struct TStipulation {
    TStipulationKind m_kind;
    uint16_t m_nMoves;  // 0 for a game
};

// "#n" (n 1..300), "s#n" (n 1..299) or "game".
std::optional<TStipulation> ParseStipulation(std::string_view word) {
    uint64_t n;
    if (word == "game") return TStipulation{TStipulationKind::Game, 0};
    // "#3" gives a direct mate in 3. "#" fails because no digits follow, and "#0" fails on n >= 1.
    if (StartsWith(word, "#") && ParseUnsigned(word.substr(1), 300, n) && n >= 1)
        return TStipulation{TStipulationKind::DirectMate, uint16_t(n)};
    if (StartsWith(word, "s#") && ParseUnsigned(word.substr(2), 299, n) && n >= 1)
        return TStipulation{TStipulationKind::Selfmate, uint16_t(n)};
    return std::nullopt;
}

// A header-like line whose second word is a stipulation: where reading
// starts again after a broken record. A description line such as
// "1999 tourney}" is none.
bool IsRecordStart(std::string_view line) {
    if (!LooksLikeHeader(line)) return false;
    const auto words = SplitWords(Trim(line));
    return words.size() >= 2 && ParseStipulation(words[1]).has_value();
}

// Lines such as "//#TAGS" or "//@Answers:" count as comments here as well. ReadProblemFileText
// relies on this to keep the lines before a header together with that header.
bool IsBlankOrComment(std::string_view line) {
    line = Trim(line);
    return line.empty() || StartsWith(line, "//");
}

// ------------------------------------------------------------ options of the header

struct TOptionWord {
    const char* m_pszWord;
    // May cover several bits. The reader sets all of them, and the writer prints the word only
    // when all of them are set.
    uint32_t m_nBits;
};
// In the order the writer uses; a word whose bits are covered by an earlier
// written word (SWM) is read only.
const TOptionWord OptionWords[] = {
    {"NOMIRROR", OPT_NOMIRROR},
    {"ALLSOLUTIONS", OPT_ALLSOLUTIONS},
    {"STOPONDUAL", OPT_STOPONDUAL},
    {"STOPON3SOL", OPT_STOPON3SOL},
    {"STOPON4SOL", OPT_STOPON4SOL},
    {"SAFEMODE", OPT_SAFEMODE},
    {"MIRRORONLY", OPT_MIRRORONLY},
    {"EXPECTEDSORTWHITEMOVESONLY", OPT_EXPECTEDSORTWHITEMOVESONLY},
    {"EXPECTEDSORTWHITEMOVES", OPT_EXPECTEDSORTWHITEMOVES},
    {"SWM", OPT_EXPECTEDSORTWHITEMOVES},
    {"GUICHECKBESTDEFENCE", OPT_GUICHECKBESTDEFENCE},
    {"GUICHECK", OPT_GUICHECK},
    {"REQUIRESSYZYGY", OPT_REQUIRESSYZYGY},
    {"ALLSOLUTIONSREQUIRESSYZYGY", OPT_ALLSOLUTIONSREQUIRESSYZYGY},
    {"HYBRIDBRUTEFORCE", OPT_HYBRIDBRUTEFORCE},
    {"BRUTEFORCE", OPT_BRUTEFORCE},
};

// ------------------------------------------------------------ the record reader

struct TLine {
    std::string_view m_sText;  // without the line end
    size_t m_nNumber;          // 1-based
};

// Reads one record by its grammar from a line on, so that the record ends
// where its body ends, whatever the lines of its description look like.
class TRecordReader {
public:
    // checkUtf8: every line read must be valid UTF-8.
    TRecordReader(TChessProblem& problem, const std::vector<TLine>& lines, size_t first, bool checkUtf8 = false)
        : m_problem(problem), m_lines(lines), m_nPos(first), m_bCheckUtf8(checkUtf8) {}

    // Reads one record from the current line on; the position after it is
    // Position(). headerHasId: the first word is the id. Throws
    // TProblemParseError.
    void Read(bool headerHasId) {
        // The header has to come first: it sets the problem's type and length, which ReadPosition
        // and SetUp use to judge the side to move and to fill in the half-moves.
        ReadHeader(headerHasId);
        ReadMetaAndBody();
    }
    size_t Position() const { return m_nPos; }
    uint32_t Id() const { return m_nId; }

    // True when `line` reads whole as a record header: id, stipulation and
    // known options.
    static bool IsWholeHeader(std::string_view line) {
        if (!IsRecordStart(line)) return false;
        // The options are parsed into a throwaway problem, so the record being read is not
        // touched. The one-line vector must outlive the reader, which keeps a reference to it.
        TChessProblem scratch;
        const std::vector<TLine> one{{line, 1}};
        TRecordReader reader(scratch, one, 0);
        try {
            reader.ReadHeader(true);
            return true;
        } catch (const TProblemParseError&) {
            return false;
        }
    }

private:
    // Until the header's id has been read m_nId is 0, and TProblemFileError::Text then names the
    // line alone. Callers depend on this not returning: several of them have no return statement
    // after it.
    [[noreturn]] void Fail(const std::string& message, size_t lineNumber) const {
        throw TProblemParseError(TProblemFileError{m_nId, lineNumber, Shown(message, kMaxMessageBytes)});
    }
    [[noreturn]] void FailHere(const std::string& message) const {
        Fail(message, m_nPos < m_lines.size() ? m_lines[m_nPos].m_nNumber : LastLineNumber());
    }
    size_t LastLineNumber() const { return m_lines.empty() ? 1 : m_lines.back().m_nNumber; }

    const TLine& Next(const char* what) {
        if (m_nPos >= m_lines.size()) Fail(std::string("Unexpected end of file: ") + what + " missing", LastLineNumber());
        const TLine& line = m_lines[m_nPos];
        // The check comes before the position moves on, so on failure m_nPos still points at the
        // bad line. The reference returned stays valid as long as the caller's vector is
        // unchanged.
        if (m_bCheckUtf8 && !IsValidUtf8(line.m_sText)) Fail("Invalid UTF-8 byte", line.m_nNumber);
        ++m_nPos;
        return line;
    }

    void ReadHeader(bool headerHasId) {
        const TLine& line = Next("header");
        const auto words = SplitWords(Trim(line.m_sText));
        size_t w = 0;
        // Without an id in the text m_problem.m_nId keeps the value the caller gave it, while the
        // reader's own m_nId stays 0.
        if (headerHasId) {
            uint64_t id;
            if (words.empty() || !ParseUnsigned(words[0], 0xFFFFFFFFull, id))
                Fail("Bad problem id", line.m_nNumber);
            m_nId = m_problem.m_nId = static_cast<uint32_t>(id);
            w = 1;
        }
        if (w >= words.size()) Fail("Stipulation missing", line.m_nNumber);
        ReadStipulation(words[w++], line.m_nNumber);
        // ReadOption answers the index of the last word it used and the loop steps on from there.
        // In "THREADS 4^2 SAFEMODE" it returns the index of "4^2", so SAFEMODE is next.
        for (; w < words.size(); ++w) w = ReadOption(words, w, line.m_nNumber);
    }

    void ReadStipulation(std::string_view word, size_t lineNumber) {
        const auto stipulation = ParseStipulation(word);
        if (!stipulation) Fail("Bad stipulation: " + std::string(word), lineNumber);
        switch (stipulation->m_kind) {
        case TStipulationKind::Game: m_problem.SetGame(); break;
        case TStipulationKind::DirectMate: m_problem.SetDirectMateLength(stipulation->m_nMoves); break;
        case TStipulationKind::Selfmate: m_problem.SetSelfmateLength(stipulation->m_nMoves); break;
        }
    }

    // Reads the option at words[w]; returns the index of its last word.
    size_t ReadOption(const std::vector<std::string_view>& words, size_t w, size_t lineNumber) {
        const std::string_view word = words[w];
        for (const TOptionWord& o : OptionWords)
            if (word == o.m_pszWord) {
                m_problem.m_nOptions |= o.m_nBits;
                return w;
            }
        auto argument = [&]() -> std::string_view {
            if (w + 1 >= words.size()) Fail("Value missing after " + std::string(word), lineNumber);
            return words[w + 1];
        };
        int64_t v;
        uint64_t u;
        if (word == "THREADS") {
            const std::string_view a = argument();
            const size_t caret = a.find('^');
            // "8^2" means 8 threads and 2 levels, plain "8" means 1 level. Without a caret, substr
            // takes the whole word. Zero is refused on either side; the writer uses 0 threads as
            // the sign that the option is not set.
            uint64_t levels = 1;
            if (!ParseUnsigned(a.substr(0, caret), 255, u) || u == 0 ||
                (caret != std::string_view::npos && (!ParseUnsigned(a.substr(caret + 1), 255, levels) || levels == 0)))
                Fail("Bad THREADS value: " + std::string(a), lineNumber);
            m_problem.m_byThreads = static_cast<uint8_t>(u);
            m_problem.m_byThreadLevels = static_cast<uint8_t>(levels);
            return w + 1;
        }
        if (StartsWith(word, "LFQMDepth(") && word.back() == ')') {
            // Ten characters of "LFQMDepth(" and the closing bracket are cut off; "LFQMDepth()"
            // leaves an empty number and fails.
            std::string_view inner = word.substr(10, word.size() - 11);
            const bool moves = StartsWith(inner, "#");
            if (moves) inner.remove_prefix(1);
            if (!ParseSigned(inner, -599, 599, v)) Fail("Bad LFQMDepth value: " + std::string(word), lineNumber);
            // A depth with "#" counts moves and is turned into half-moves: "#3" becomes 2 * 3 - 1
            // = 5. Anything below 1 is stored as -1, which the writer leaves out; it writes the
            // half-move form, so "#3" comes back as "LFQMDepth(5)".
            if (moves) v = 2 * v - 1;
            m_problem.m_shLookForQuickerMateDepth = static_cast<int16_t>(v < 1 ? -1 : v);
            return w;
        }
        if (word == "LICHESSLEVELS") {
            if (!ParseSigned(argument(), -32768, 32767, v)) Fail("Bad LICHESSLEVELS value", lineNumber);
            m_problem.m_shLichessLevels = static_cast<int16_t>(v);
            return w + 1;
        }
        if (word == "SCHEDULERLEVELS") {
            if (!ParseSigned(argument(), -1, 255, v)) Fail("Bad SCHEDULERLEVELS value", lineNumber);
            m_problem.m_shSchedulerLevels = static_cast<int16_t>(v);
            return w + 1;
        }
        if (word == "GUICHECKMOVES") {
            if (!ParseUnsigned(argument(), 65535, u)) Fail("Bad GUICHECKMOVES value", lineNumber);
            m_problem.m_shGuiCheckMoves = static_cast<uint16_t>(u);
            return w + 1;
        }
        if (word == "REQUIRES" || word == "ALLSOLUTIONSREQUIRES") {
            const std::string letters(argument());
            // The letters are decoded just to reject unknown ones; the text itself is what gets
            // stored.
            for (char c : letters) {
                try {
                    FigureLetterToCode(c);
                } catch (const std::string& e) {
                    Fail(e + " in " + std::string(word), lineNumber);
                }
            }
            auto& map = word == "REQUIRES" ? m_problem.m_mapRequires : m_problem.m_mapAllSolutionsRequires;
            // The map's size serves as the next key, so repeated REQUIRES words get the keys 0, 1,
            // 2 and are written back in the order they were read.
            map[int(map.size())] = letters;
            return w + 1;
        }
        Fail("Unknown option: " + std::string(word), lineNumber);
    }

    // Moves separated by commas or blanks, White's side for castling.
    std::vector<TMove> ReadMoveList(std::string_view text, size_t lineNumber) {
        std::vector<TMove> moves;
        std::string item;
        // Ends the current item. Empty items are passed over, so the comma and blank of "a2-a4,
        // b2-b4" do not produce a move between the two.
        auto flush = [&]() {
            if (item.empty()) return;
            const TMove m = ParseMove(item, true, lineNumber);
            // A stored answer is a real move: a pass would be written as "-".
            if (m.m_byFrom == m.m_byTo) Fail("Improper full description of move: " + item, lineNumber);
            // A pawn or king as promotion would be written back as none.
            const uint8_t promotion = m.m_byPromotion & KIND_MASK;
            if (promotion == KIND_PAWN || promotion == KIND_KING) Fail("Improper promotion: " + item, lineNumber);
            moves.push_back(m);
            item.clear();
        };
        for (char c : text) {
            if (c == ',' || c == ';' || IsBlank(c)) flush();
            else item += c;
        }
        // The last move has no separator after it and would be lost without this call.
        flush();
        return moves;
    }

    TMove ParseMove(const std::string& text, bool white, size_t lineNumber) {
        TMove m{};
        // The parser may throw either type. Both are turned into a record error that quotes the
        // move, so that one bad move costs this record and not the whole file.
        try {
            m.ParseFullDescription(text.c_str(), white);
        } catch (const ChessException& e) {
            Fail(e.m_sMessage + ": " + text, lineNumber);
        } catch (const std::string& e) {
            Fail(e + ": " + text, lineNumber);
        }
        if (m.m_byFrom > 63 || m.m_byTo > 63) Fail("Improper full description of move: " + text, lineNumber);
        return m;
    }

    // "{name}e2-e4 e7-e5 {comment} Ng1-f3"
    void ReadVariant(std::string_view text, size_t lineNumber) {
        if (!StartsWith(text, "{")) Fail("Variant name missing", lineNumber);
        const size_t close = text.find('}');
        if (close == std::string_view::npos) Fail("Variant name not closed", lineNumber);
        const std::wstring name = Utf8ToWide(text.substr(1, close - 1));
        TVariant variant;
        variant.m_wsName = name;
        // The colour changes with each move and not with a comment; the parser needs it to put
        // castling on the right rank.
        bool white = true;
        size_t i = close + 1;
        while (i < text.size()) {
            if (IsBlank(text[i])) {
                ++i;
                continue;
            }
            // Comments are written in brackets; files of earlier versions
            // of this program hold them in braces.
            if (text[i] == '[' || text[i] == '{') {
                const size_t end = text.find(text[i] == '[' ? ']' : '}', i);
                if (end == std::string_view::npos) Fail("Comment not closed", lineNumber);
                if (variant.m_vMoves.empty()) Fail("Comment before the first move", lineNumber);
                // A comment belongs to the move before it, and a second comment after the same
                // move replaces the first.
                variant.m_vMoves.back().m_wsComment = Utf8ToWide(text.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            // A move ends at a blank or at an opening bracket, so "e2-e4[good]" splits without a
            // blank between the parts.
            size_t j = i;
            while (j < text.size() && !IsBlank(text[j]) && text[j] != '{' && text[j] != '[') ++j;
            TVariantMove vm;
            vm.m_sMoveText = std::string(text.substr(i, j - i));
            vm.m_Move = ParseMove(vm.m_sMoveText, white, lineNumber);
            variant.m_vMoves.push_back(std::move(vm));
            white = !white;
            i = j;
        }
        // A second variant of the same name replaces the first.
        m_problem.m_mapVariants[name] = std::move(variant);
    }

    void ReadMetaAndBody() {
        // Says which block the loop is inside. The tag block ends by itself at the first line that
        // is no tag, while the variant block needs its closing line.
        enum { NONE, TAGS, VARIANTS } block = NONE;
        while (true) {
            const TLine& line = Next("description");
            const std::string_view text = Trim(line.m_sText);
            if (block == TAGS) {
                if (StartsWith(text, "//#") && text != "//#TAGS") {
                    m_problem.m_setTags.insert(Utf8ToWide(text.substr(3)));
                    continue;
                }
                // No continue here: the line that ends the tag block has not been handled yet and
                // goes through the tests below. A blank line ends the block too, and a "//#" line
                // after it is kept as an unknown line.
                block = NONE;
            }
            if (block == VARIANTS) {
                if (text == "//!ENDVARIANTS") {
                    block = NONE;
                    continue;
                }
                // Inside the variant block even a blank line is an error, because without the
                // closing line the rest of the record would be read as variants.
                if (!StartsWith(text, "//!")) Fail("Variant block not closed with //!ENDVARIANTS", line.m_nNumber);
                ReadVariant(text.substr(3), line.m_nNumber);
                continue;
            }
            if (text.empty()) continue;
            if (text == "//#TAGS") {
                block = TAGS;
            } else if (text == "//!VARIANTS") {
                block = VARIANTS;
            } else if (StartsWith(text, "//@SortIndications:")) {
                try {
                    SetProblemSortIndications(m_problem, std::string(Trim(text.substr(19))));
                } catch (const std::string& e) {
                    Fail(e, line.m_nNumber);
                }
            } else if (StartsWith(text, "//@EXPECTEDSORTWHITEMOVESONLY:")) {
                // The three spellings fill the same list, and a later line replaces an earlier
                // one. The option bits in the header are not changed here.
                m_problem.m_vExpectedSortWhiteMoves = ReadMoveList(text.substr(30), line.m_nNumber);
            } else if (StartsWith(text, "//@EXPECTEDSORTWHITEMOVES:")) {
                m_problem.m_vExpectedSortWhiteMoves = ReadMoveList(text.substr(26), line.m_nNumber);
            } else if (StartsWith(text, "//@SWM:")) {
                m_problem.m_vExpectedSortWhiteMoves = ReadMoveList(text.substr(7), line.m_nNumber);
            } else if (StartsWith(text, "//@Answers:")) {
                m_problem.m_vAnswers = ReadMoveList(text.substr(11), line.m_nNumber);
            } else if (StartsWith(text, "//@Heuristics:")) {
                const std::string_view clause = text.substr(14);
                // The first "=" separates name and text, so the text may hold further ones. A
                // repeated name replaces its clause.
                const size_t eq = clause.find('=');
                if (eq == std::string_view::npos || eq == 0) Fail("Heuristics clause needs NAME=text", line.m_nNumber);
                m_problem.m_mapHeuristicClauses[std::string(Trim(clause.substr(0, eq)))] =
                    std::string(Trim(clause.substr(eq + 1)));
            } else if (StartsWith(text, "//")) {
                // Keeps the untrimmed line and not `text`, so that a save writes it back as it
                // stood.
                m_problem.m_vUnknownLines.emplace_back(line.m_sText);
            } else if (StartsWith(text, "{")) {
                // The description and the position after it close the record, so tags, variants
                // and "//@" lines have to come before the brace.
                ReadDescription(line);
                ReadPosition();
                return;
            } else {
                Fail("Expected the description in braces", line.m_nNumber);
            }
        }
    }

    void ReadDescription(const TLine& first) {
        std::string text(Trim(first.m_sText).substr(1));
        // Only a brace at the end of a line closes the description, so "{a} b" goes on to the next
        // line. Continuation lines are trimmed and joined with a line feed.
        while (text.empty() || text.back() != '}') {
            // Any line may go on a description, one starting with a number
            // too; but a whole header means the closing brace is missing and
            // the next problem begins.
            if (m_nPos < m_lines.size() && IsWholeHeader(m_lines[m_nPos].m_sText))
                Fail("Description not closed with }", first.m_nNumber);
            const TLine& line = Next("end of the description");
            text += '\n';
            text += std::string(Trim(line.m_sText));
        }
        text.pop_back();
        m_problem.m_wsDescription = Utf8ToWide(text);
    }

    void ReadPieces(TChessboard& board, std::string_view list, bool white, size_t lineNumber) {
        std::string item;
        auto place = [&]() {
            if (item.empty()) return;
            uint8_t code = KIND_PAWN;
            try {
                // Three characters are a letter and a square ("Ke1"), two are a pawn's square
                // ("e2").
                if (item.size() == 3) code = FigureLetterToCode(item[0]);
                else if (item.size() != 2) throw std::string("Bad piece: ") + item;
                const uint8_t square = String2Square(item.substr(item.size() - 2));
                // Both colours are read into the same board, so this also catches a black man on a
                // square that the white list has used.
                if (board.m_aBoard[square]) throw std::string("Square given twice: ") + item;
                board.m_aBoard[square] = static_cast<uint8_t>(code | (white ? COLOUR_WHITE : COLOUR_BLACK));
            } catch (const std::string& e) {
                Fail(e, lineNumber);
            }
            item.clear();
        };
        for (char c : list) {
            if (c == ',' || IsBlank(c)) place();
            else item += c;
        }
        place();
    }

    void ReadPosition() {
        const TLine& line = Next("position");
        const std::string_view text = Trim(line.m_sText);
        TChessboard board(false);
        board.m_pProblem = &m_problem;
        board.m_pParent = nullptr;
        board.m_LastMove = TMove{0, 0, 0, 0};
        board.m_shPliesLeft = board.m_shPliesTotal = 0;  // the stipulation sets them
        uint8_t denied = 0, ep = NO_SQUARE;
        // The two-line piece list has no way to name castling rights, an en-passant square or a
        // move number. They keep their neutral values: nothing denied, NO_SQUARE and 0.
        if (StartsWith(text, "White:")) {
            const TLine& black = Next("Black: piece list");
            const std::string_view blackText = Trim(black.m_sText);
            if (!StartsWith(blackText, "Black:")) Fail("Black: piece list expected", black.m_nNumber);
            ReadPieces(board, text.substr(6), true, line.m_nNumber);
            ReadPieces(board, blackText.substr(6), false, black.m_nNumber);
            m_problem.m_bPieceListBody = true;
            m_problem.m_shStartMoveNumber = 0;
            SetUp(board, black.m_nNumber);
        } else {
            TFenRecord rec;
            try {
                ReadFENOrThrow(&board, text, rec);
            } catch (const ChessException& e) {
                Fail(e.m_sMessage, line.m_nNumber);
            }
            // A mate stipulation counts its half-moves from White's first move, so a FEN with
            // Black to move is accepted for a game alone.
            if (!rec.m_bWhiteToMove && m_problem.m_byType != PROBLEM_GAME)
                Fail("The problem's FEN must have White to move", line.m_nNumber);
            // Keeps the rights that the squares would allow and the FEN withholds. With king e1
            // and rooks a1 and h1 the squares give 3; a FEN that names just "K" gives 1, so 3 & ~1
            // = 2 denies White's long castling.
            denied = static_cast<uint8_t>(PositionalCastlingRights(rec.m_aBoard) & ~rec.m_byCastling);
            ep = rec.m_byEnPassant;
            m_problem.m_bPieceListBody = false;
            m_problem.m_shStartMoveNumber = rec.m_shMoveNumber;
            SetUp(board, line.m_nNumber);
        }
        // Comes after SetUp, so that the board handed over is already validated and carries its
        // half-move counts.
        m_problem.SetStartPosition(board, denied, ep);
    }

    void SetUp(TChessboard& board, size_t lineNumber) {
        try {
            // A game has no length to set, so its board keeps the counts it got from the FEN. For
            // a mate SetTaskDepthAndValidate puts in m_shPlies, which ReadHeader must have set by
            // then.
            if (m_problem.m_byType == PROBLEM_GAME) {
                board.ValidatePosition(true);
            } else {
                SetTaskDepthAndValidate(&board, m_problem.m_shPlies, true, nullptr);
            }
        } catch (const ChessException& e) {
            Fail(e.m_sMessage, lineNumber);
        }
    }

    TChessProblem& m_problem;
    // A reference: the vector, and the text that its views point into, must outlive the reader.
    const std::vector<TLine>& m_lines;
    size_t m_nPos;
    bool m_bCheckUtf8;
    uint32_t m_nId = 0;
};

// Splits into lines (LF or CRLF); a last line without a line end counts.
std::vector<TLine> SplitLines(std::string_view text) {
    // The lines are views into `text`. An empty text gives no lines, and a line feed at the very
    // end does not add an empty one.
    std::vector<TLine> lines;
    size_t start = 0, number = 1;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // All of them: a line kept as it stood and written with "\n" must
        // not read back with one carriage return less.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({line, number++});
        start = end + 1;
    }
    return lines;
}

// ------------------------------------------------------------ the writer

std::string MoveText(const TChessboard* board, const TMove& move) {
    // The moves carry squares without a piece, so the piece is looked up on the board given here.
    // The callers pass the start position, against which the stored moves were entered.
    const uint8_t piece = move.m_byFrom < 64 ? board->m_aBoard[move.m_byFrom] : 0;
    bool capture = false;
    if (move.m_byTo < 64 && move.m_byFrom < 64) {
        // A pawn that changes its file captures even when the target square is empty, which covers
        // en passant.
        capture = board->m_aBoard[move.m_byTo] != 0 ||
                  ((piece & KIND_MASK) == KIND_PAWN && FileOf(move.m_byFrom) != FileOf(move.m_byTo));
    }
    // The short form writes every king move of two files as castling, which
    // reads back as e1-g1 or e1-c1: any other such stored move goes square by
    // square, so that it reads back as it was.
    const int fileStep = move.m_byTo < 64 && move.m_byFrom < 64 ? FileOf(move.m_byTo) - FileOf(move.m_byFrom) : 0;
    if ((piece & KIND_MASK) == KIND_KING && (move.m_byPromotion & KIND_MASK) == 0 && (fileStep >= 2 || fileStep <= -2) &&
        !(move.m_byFrom == 4 && (move.m_byTo == 6 || move.m_byTo == 2))) {
        auto square = [](uint8_t sq) { return std::string{char('a' + FileOf(sq)), char('1' + RankOf(sq))}; };
        return "K" + square(move.m_byFrom) + (capture ? ":" : "-") + square(move.m_byTo);
    }
    return move.ToText(piece, capture);
}

std::string MoveListText(const TChessboard* board, const std::vector<TMove>& moves) {
    std::string out;
    for (const TMove& m : moves) {
        // The separator is one that ReadMoveList splits on, so the list reads back move by move.
        if (!out.empty()) out += ", ";
        out += MoveText(board, m);
    }
    return out;
}

std::string HeaderOptionsText(const TChessProblem& p) {
    std::string out;
    uint32_t written = 0;
    for (const TOptionWord& o : OptionWords) {
        // A word is skipped when all its bits have been written by an earlier one. SWM has the
        // same bits as EXPECTEDSORTWHITEMOVES, which precedes it in the table, and therefore does
        // not appear.
        if ((p.m_nOptions & o.m_nBits) == o.m_nBits && (written & o.m_nBits) != o.m_nBits) {
            out += ' ';
            out += o.m_pszWord;
            written |= o.m_nBits;
        }
    }
    if (p.m_byThreads)
        out += " THREADS " + std::to_string(p.m_byThreads) + "^" + std::to_string(p.m_byThreadLevels);
    // Values that stand for "not set" are left out here and below: a depth under 1, 0 Lichess
    // levels, negative scheduler levels and 0 GUI check moves. For a faithful round trip a fresh
    // problem has to start with such values.
    if (p.m_shLookForQuickerMateDepth >= 1) out += " LFQMDepth(" + std::to_string(p.m_shLookForQuickerMateDepth) + ")";
    if (p.m_shLichessLevels) out += " LICHESSLEVELS " + std::to_string(p.m_shLichessLevels);
    for (const auto& [k, letters] : p.m_mapRequires) out += " REQUIRES " + letters;
    for (const auto& [k, letters] : p.m_mapAllSolutionsRequires) out += " ALLSOLUTIONSREQUIRES " + letters;
    if (p.m_shSchedulerLevels >= 0) out += " SCHEDULERLEVELS " + std::to_string(p.m_shSchedulerLevels);
    if (p.m_shGuiCheckMoves) out += " GUICHECKMOVES " + std::to_string(p.m_shGuiCheckMoves);
    return out;
}

std::string PieceListText(const TChessboard* board, bool white) {
    static const uint8_t kindOrder[] = {KIND_KING, KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT, KIND_PAWN};
    std::string out;
    const uint8_t colour = white ? COLOUR_WHITE : COLOUR_BLACK;
    for (uint8_t kind : kindOrder)
        for (uint8_t sq = 0; sq < 64; ++sq) {
            if (board->m_aBoard[sq] != (colour | kind)) continue;
            out += ' ';
            // Both colours use White's letters, since the label in front of the list already tells
            // the colour. Pawns are written as a bare square, as in " Ke1 Qd1 e2".
            if (kind != KIND_PAWN) out += static_cast<char>(LetterByPieceCode[COLOUR_WHITE | kind]);
            out += char('a' + FileOf(sq));
            out += char('1' + RankOf(sq));
        }
    return out;
}

// The prompt is empty until SetConfirmOverwritePrompt is called, and ConfirmOverwriteFile takes an
// empty prompt as a refusal.
TConfirmOverwritePrompt& ConfirmPrompt() {
    static TConfirmOverwritePrompt prompt;
    return prompt;
}

}  // namespace

std::string TProblemFileError::Text() const {
    std::string out = m_nId || m_nLine == 0 ? "Problem " + std::to_string(m_nId) + ", line " : "Line ";
    return out + std::to_string(m_nLine) + ": " + m_sMessage;
}

// ------------------------------------------------------------ single problem

void ProblemToText(const TChessboard* position, std::string& out, bool withVariants, int nameFlag, bool withTags) {
    const TChessProblem& p = *position->m_pProblem;
    const TChessboard* root = p.GetRootBoard();
    // Compares addresses: a copy of the root board with the same squares counts as a position in
    // play and gets the "After ..." description.
    const bool atStart = position == root;
    // The header is written without the id, which ProblemFileText puts in front. This assignment
    // also discards whatever `out` held before.
    out = p.StipulationText() + HeaderOptionsText(p) + "\n";
    std::string tags, meta;
    if (withTags && !p.m_setTags.empty()) {
        tags = "//#TAGS\n";
        for (const std::wstring& tag : p.m_setTags) tags += "//#" + WideToUtf8(tag) + "\n";
    }
    // Variants are lines from the start position and would not fit a later one.
    if (withVariants && atStart && !p.m_mapVariants.empty()) {
        meta += "//!VARIANTS\n";
        std::string text;
        for (const auto& [name, variant] : p.m_mapVariants) {
            variant.FormatAsText(text, true, nameFlag == 1 ? 1 : 0, false, nullptr, nullptr, nullptr, false);
            meta += "//!" + text + "\n";
        }
        meta += "//!ENDVARIANTS\n";
    }
    // Indications made from a variant before a run are not the problem's text.
    TMoveIndications written;
    for (const auto& [number, items] : p.m_mapSortIndications)
        for (const TSortIndication& item : items)
            if (item.m_pLine == nullptr && !item.m_bBuiltIn) written[number].push_back(item);
    if (!written.empty()) meta += "//@SortIndications:" + SortIndicationsToText(written) + "\n";
    if (!p.m_vExpectedSortWhiteMoves.empty())
        meta += "//@EXPECTEDSORTWHITEMOVES:" + MoveListText(root, p.m_vExpectedSortWhiteMoves) + "\n";
    if (!p.m_vAnswers.empty()) meta += "//@Answers: " + MoveListText(root, p.m_vAnswers) + "\n";
    for (const auto& [name, text] : p.m_mapHeuristicClauses) meta += "//@Heuristics:" + name + "=" + text + "\n";
    // Kept "//#" lines right after the tag block would read back as tags:
    // those go before it.
    const std::vector<std::string>& unknown = p.m_vUnknownLines;
    size_t beforeTags = 0;
    // Needed only when no other line follows the tags: any line in `meta` starts with "//!" or
    // "//@" and so ends the tag block for the reader.
    if (!tags.empty() && meta.empty())
        while (beforeTags < unknown.size() && StartsWith(Trim(unknown[beforeTags]), "//#")) ++beforeTags;
    for (size_t i = 0; i < beforeTags; ++i) out += unknown[i] + "\n";
    out += tags + meta;
    for (size_t i = beforeTags; i < unknown.size(); ++i) out += unknown[i] + "\n";

    std::string description = WideToUtf8(p.m_wsDescription);
    if (!atStart) {
        const int played = position->m_shPliesTotal >= position->m_shPliesLeft
                               ? position->m_shPliesTotal - position->m_shPliesLeft : 0;
        description = "After " + std::to_string(played) + " move(s): " + description;
    }
    out += "{" + description + "}\n";
    // The piece list cannot express a denied castling right or an en-passant square, so such a
    // problem is written as a FEN even if it was read as a list.
    if (atStart && p.m_bPieceListBody && !p.m_byCastlingDenied && p.m_byStartEnPassantSquare == NO_SQUARE) {
        out += "White:" + PieceListText(position, true) + "\n";
        out += "Black:" + PieceListText(position, false) + "\n";
    } else {
        std::string fen;
        // Away from the start 0 is passed, which lets WriteFEN work out the move number from the
        // half-moves played.
        GetFEN(position, fen, false, atStart ? p.m_shStartMoveNumber : 0);
        out += fen + "\n";
    }
}

std::wstring ParseProblemDefinition(TChessboard* startPosition, std::wstring& description, const std::string& text,
                                    int flag) {
    (void)flag;
    TChessProblem* target = startPosition->m_pProblem;
    if (!target) throw ChessException("The position belongs to no problem");
    const std::vector<TLine> lines = SplitLines(text);
    size_t first = 0;
    while (first < lines.size() && Trim(lines[first].m_sText).empty()) ++first;
    // The id is optional in a single problem: "12 #3" has one, "#3" does not. Blank text leaves no
    // line to read, and the reader then fails with the header missing.
    const bool withId = first < lines.size() && LooksLikeHeader(lines[first].m_sText);
    // Read into a fresh record so that a failure leaves the problem as it was.
    TChessProblem parsed;
    // Keeps the target's id for a text that brings none.
    parsed.m_nId = target->m_nId;
    TRecordReader reader(parsed, lines, first);
    reader.Read(withId);
    // The comment lines before a problem come from its file and are not part of the edited text,
    // so they are carried over.
    parsed.m_vLeadingLines = target->m_vLeadingLines;
    target->AssignDefinitionFrom(parsed);
    TChessboard* root = target->GetRootBoard();
    if (startPosition != root) {
        // The assignment of the whole board overwrites the search context pointer, which belongs
        // to the caller's board. It is saved here and put back before AttachSolveRun is called.
        TSearchContext* context = startPosition->m_pSearchContext;
        *startPosition = *root;
        startPosition->m_pSearchContext = context;
        AttachSolveRun(*startPosition);
    }
    description = target->m_wsDescription;
    return description;
}

// ------------------------------------------------------------ files

std::vector<TProblemFileError> ReadProblemFileText(std::string_view bytes, TProblemCollection& collection) {
    // A record that cannot be read adds an error and is kept as raw lines, and reading goes on, so
    // the result may list errors although most of the file has been loaded.
    std::vector<TProblemFileError> errors;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::vector<TLine> lines = SplitLines(bytes);
    bool utf8 = false;
    if (!lines.empty()) {
        std::string_view first = lines[0].m_sText;
        while (!first.empty() && IsBlank(first.front())) first.remove_prefix(1);
        // Decided by the beginning of the first line, after a byte order mark and leading blanks
        // have been skipped. An empty file counts as not UTF-8, which makes no difference as it
        // has no lines.
        utf8 = StartsWith(first, UTF8_MARKER);
    }
    std::string converted;
    if (!utf8) {
        converted = Windows1250ToUtf8(bytes);
        // The first split pointed into `bytes`, so the converted text is split again. `converted`
        // has to stay alive as long as `lines` is used.
        lines = SplitLines(converted);
    }
    size_t pos = utf8 ? 1 : 0;

    // Everything is gathered in local variables first; the collection is changed only at the end,
    // under the lock.
    std::map<uint32_t, TChessProblem> loaded;
    std::vector<TUnreadProblemRecord> unread;
    int64_t lastReadId = -1;           // where an unread record goes back on a save
    std::vector<std::string> pending;  // lines before the next record
    // Keeps lines [from, to) with the lines before them as they stood.
    auto keepUnread = [&](size_t from, size_t to) {
        TUnreadProblemRecord record{lastReadId, std::move(pending)};
        // A moved-from vector has no guaranteed content, so it is cleared before it collects lines
        // again.
        pending.clear();
        for (size_t k = from; k < to; ++k) record.m_vLines.emplace_back(lines[k].m_sText);
        unread.push_back(std::move(record));
    };
    // What cannot be read runs to the next line that starts a record, less
    // the blank and comment lines before that record, which go with it.
    auto keepUnreadToNextRecord = [&](size_t from) {
        // The failing line is taken in any case. It may itself look like a record start, and a
        // search from `from` would then stop at once and the main loop would never move on.
        size_t end = from + 1;
        while (end < lines.size() && !IsRecordStart(lines[end].m_sText)) ++end;
        while (end > from + 1 && IsBlankOrComment(lines[end - 1].m_sText)) --end;
        keepUnread(from, end);
        return end;
    };
    while (pos < lines.size()) {
        const TLine& line = lines[pos];
        if (!LooksLikeHeader(line.m_sText)) {
            size_t bad;
            const bool comment = IsBlankOrComment(line.m_sText);
            if (utf8 && !IsValidUtf8(line.m_sText, &bad))
                errors.push_back({0, line.m_nNumber, "Invalid UTF-8 byte at column " + std::to_string(bad + 1)});
            else if (!comment)
                errors.push_back(
                    {0, line.m_nNumber, "Text outside a problem: " + Shown(Trim(line.m_sText), 40)});
            // A comment is held back until it is known what follows it: the next problem, an
            // unreadable record or the end of the file. A comment with a bad byte is reported
            // above and still kept.
            if (comment) {
                pending.emplace_back(line.m_sText);
                ++pos;
            } else {
                pos = keepUnreadToNextRecord(pos);
            }
            continue;
        }
        TChessProblem problem;
        TRecordReader reader(problem, lines, pos, utf8);
        try {
            reader.Read(true);
        } catch (const TProblemParseError& e) {
            errors.push_back(e.m_Error);
            // Starts again from the record's header and not from the line where the reader gave
            // up, so that the whole record is kept.
            pos = keepUnreadToNextRecord(pos);
            continue;
        }
        // The first problem with an id wins. The later one is kept word for word as an unread
        // record, so a save does not lose it.
        if (loaded.count(problem.m_nId)) {
            errors.push_back({problem.m_nId, line.m_nNumber, "Duplicate problem id"});
            keepUnread(pos, reader.Position());
        } else {
            // Must precede try_emplace, which copies the problem; lines set afterwards would be
            // missing from the stored copy.
            problem.m_vLeadingLines = std::move(pending);
            pending.clear();
            lastReadId = problem.m_nId;
            loaded.try_emplace(problem.m_nId, problem);
        }
        pos = reader.Position();
    }

    // Tags and the main variant's name are shown in the UI language.
    const int language = ProgramOptions().LanguageId.load();
    std::lock_guard<platform::CriticalSection> lock(g_csProblemCollection);
    for (auto& [id, problem] : loaded) {
        for (const std::wstring& tag : problem.m_setTags) g_setKnownTagNames.insert(tag);
        TranslateProblemTags(problem, language, g_setKnownTagNames);
        problem.m_mapVariants.LocalizeMainVariantName(language);
    }
    while (!loaded.empty()) {
        // The map node changes owner without the problem being copied, so its address, which
        // boards may hold in m_pProblem, stays the same.
        auto node = loaded.extract(loaded.begin());
        // Inserting a node whose key is already present would leave the old problem in place, so
        // that one is erased first.
        collection.m_mapProblems.erase(node.key());
        collection.m_mapProblems.insert(std::move(node));
    }
    collection.m_vUnreadRecords = std::move(unread);
    // What is still pending here had no record after it.
    collection.m_vTrailingLines = std::move(pending);
    return errors;
}

std::vector<TProblemFileError> LoadProblemFile(const std::filesystem::path& requested, TProblemCollection& collection,
                                               int unused, bool create) {
    (void)unused;
    std::filesystem::path path = requested;
    // In this mode the name gets an "x" unless it already ends in one: "a.cp" becomes "a.cpx". The
    // changed path is also the one stored in the collection below.
    if (ProgramOptions().CommentCompatibilityMode.load() && !path.empty() && path.native().back() != 'x') path += "x";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && create) {
        try {
            // The new file holds the marker line alone and loads as a file without problems or
            // errors.
            platform::WriteFileAtomic(path, std::string(UTF8_MARKER) + "\n");
        } catch (const platform::FileError&) {
            // reported below as a file that cannot be opened
        }
    }
    std::string bytes;
    std::optional<platform::ReadRefusal> refusal;
    try {
        refusal = platform::ReadRegularFile(path, kMaxProblemFileBytes, bytes);
    } catch (const platform::FileError&) {
        throw std::wstring(L"Error opening file: ") + path.wstring();
    }
    if (refusal == platform::ReadRefusal::NotRegularFile)
        throw std::wstring(L"Not a regular file: ") + path.wstring();
    if (refusal == platform::ReadRefusal::TooLarge)
        throw std::wstring(L"File too large for a problem file (over 64 MiB): ") + path.wstring();
    auto errors = ReadProblemFileText(bytes, collection);
    collection.m_wsFilePath = path;
    const auto stamp = std::filesystem::last_write_time(path, ec);
    // 0 stands for a time that could not be read.
    collection.m_ullLastWriteTime = ec ? 0 : uint64_t(stamp.time_since_epoch().count());
    return errors;
}

std::string ProblemFileText(const TProblemCollection& collection) {
    // Takes no lock itself; SaveProblemFile holds g_csProblemCollection round the call.
    std::string out = std::string(UTF8_MARKER) + "\n";
    // Unread records go back after the problem they followed in the file.
    std::vector<const TUnreadProblemRecord*> unread;
    for (const TUnreadProblemRecord& r : collection.m_vUnreadRecords) unread.push_back(&r);
    // Stable, so that several records after the same problem keep their order from the file.
    std::stable_sort(unread.begin(), unread.end(),
                     [](const auto* a, const auto* b) { return a->m_nAfterId < b->m_nAfterId; });
    size_t nextUnread = 0;
    auto writeUnreadBefore = [&](int64_t id) {
        // With problems 3, 5 and 9, a record that followed 5 comes out just before 9, and it keeps
        // that place even if 5 has been deleted. Records with -1 come before the first problem.
        // nextUnread only moves forward, so each record is written once.
        for (; nextUnread < unread.size() && unread[nextUnread]->m_nAfterId < id; ++nextUnread)
            for (const std::string& line : unread[nextUnread]->m_vLines) out += line + "\n";
    };
    bool first = true;
    for (const auto& [id, problem] : collection.m_mapProblems) {
        writeUnreadBefore(id);
        for (const std::string& line : problem.m_vLeadingLines) out += line + "\n";
        // After a load the blank line between two problems is already among the leading lines of
        // the second, and adding another would make the file grow with each save.
        if (problem.m_vLeadingLines.empty() && !first) out += "\n";
        first = false;
        std::string text;
        ProblemToText(problem.GetRootBoard(), text, true, 0, true);
        out += std::to_string(id) + " " + text;
    }
    // Writes the records that followed the last problem, since no id reaches this limit.
    writeUnreadBefore(INT64_MAX);
    for (const std::string& line : collection.m_vTrailingLines) out += line + "\n";
    return out;
}

void SaveProblemFile(const std::filesystem::path& path, TProblemCollection& collection, int flag) {
    (void)flag;
    std::string bytes;
    {
        // Held while the text is built and released before the disk is touched, so a slow write
        // does not block others that need the collection.
        std::lock_guard<platform::CriticalSection> lock(g_csProblemCollection);
        bytes = ProblemFileText(collection);
    }
    std::filesystem::path backup = path;
    // Appended to the whole name: "a.cp" gives "a.cp.BAK".
    backup += ".BAK";
    platform::WriteFileAtomic(path, bytes, backup);
    // The new write time is the reference of the outside-change test; the
    // window re-arms its watch on the path after every save.
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path, ec);
    collection.m_ullLastWriteTime = ec ? 0 : uint64_t(stamp.time_since_epoch().count());
    collection.m_wsFilePath = path;
}

void SetConfirmOverwritePrompt(TConfirmOverwritePrompt prompt) { ConfirmPrompt() = std::move(prompt); }

bool ConfirmOverwriteFile(const std::filesystem::path& path, void* owner, int flag) {
    (void)owner;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // An existing file is replaced only with flag 1, a prompt that has been set and a yes from
        // it. A file that does not exist is created without a question.
        if (flag != 1) return false;
        const std::string question =
            "File " + path.string() + " already exists.\nDo you want to replace it with a new file?";
        const auto& prompt = ConfirmPrompt();
        if (!prompt || !prompt(question)) return false;
    }
    // The new file holds one problem, id 1, a mate in 2 with just the two kings, so that the user
    // has something to edit. It is written in the same form that ReadProblemFileText reads.
    const std::string content = std::string(UTF8_MARKER) + "\n1 #2\n{" + NewFileDescription() +
                                "}\nWhite: Ke1\nBlack: Ke8\n";
    platform::WriteFileAtomic(path, content);
    return true;
}
