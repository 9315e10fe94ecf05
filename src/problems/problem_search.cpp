/*
 * Filters a problem collection by the criteria of a find request and steps through the hits.
 * SearchProblems first settles what the name text means, builds the readable list of criteria,
 * then runs the problems through one chain of tests, with the costly heuristics analysis last. A
 * FEN without an exact hit gets a second pass that accepts similar positions, measured by
 * FENDistance. The ids found go into TFindResults, whose set and index ChooseFindTarget uses to
 * move to the next or previous hit. The analysis changes the problems it looks at, and
 * CopyProblemsForSearch builds a separate collection for such a search.
 */
#include "problems/problem_search.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <regex>

#include "board/chessboard_id.h"
#include "engine/heuristics/heuristics_text.h"
#include "platform/atomic_file.h"
#include "problems/position_text.h"
#include "problems/program_options.h"
#include "problems/text_encoding.h"

// The row order is shared by CountPrefixes, the output of CountMen and the rows of
// TFindCriteria::m_aCounts, which are all indexed by the same number. Moving a row here means
// moving it there as well.
const TCountRule CountRules[kCountPairs] = {
    {3, 64, 3, 64, "Improper number of pieces on chessboard."},
    {2, 64, 2, 64, "Improper number of figures on chessboard."},
    {2, 63, 2, 63, "Improper number of white pieces on chessboard."},
    {1, 63, 1, 63, "Improper number of black pieces on chessboard."},
    {1, 63, 1, 63, "Improper number of white figures on chessboard."},
    {1, 63, 1, 63, "Improper number of black figures on chessboard."},
    {0, 62, 0, 62, "Improper number of major figures on chessboard."},
    {0, 62, 0, 62, "Improper number of white major figures."},
    {0, 62, 0, 62, "Improper number of black major figures."},
    {0, 62, 0, 62, "Improper number of pawns on chessboard."},
    {0, 62, 0, 62, "Improper number of white pawns on chessboard."},
    {0, 62, 0, 62, "Improper number of black pawns on chessboard."},
};

namespace {

const char* const CountPrefixes[kCountPairs] = {
    "Search by num.of pieces on board: from ",        "Search by num.of figures on board: from ",
    "Search by num.of white pieces on board: from ",  "Search by num.of black pieces on board: from ",
    "Search by num.of white figures on board: from ", "Search by num.of black figures on board: from ",
    "Search by num.of major figures on board: from ", "Search by num.of white major figures on board: from ",
    "Search by num.of black major figures on board: from ", "Search by num.of pawns on board: from ",
    "Search by num.of white pawns on board: from ",   "Search by num.of black pawns on board: from ",
};

// Criteria texts given in three languages: Polish, English, Ukrainian.
struct TTriple {
    const wchar_t* m_a[3];
    // The language is read at each call, so a changed setting shows in the next search. Values
    // other than 0 and 2 give English.
    std::wstring operator()() const {
        const int l = ProgramOptions().LanguageId.load();
        return m_a[l == 0 ? 0 : l == 2 ? 2 : 1];
    }
};
const TTriple SimilarOnlyText{{L"Tylko podobne pozycje", L"Similar positions only",
                               L"\u0422\u0456\u043b\u044c\u043a\u0438 \u0441\u0445\u043e\u0436\u0456 \u043f\u043e\u0437\u0438\u0446\u0456\u0457"}};
const TTriple NameText{{L"Poszukiwanie wg FEN lub z opisem zawieraj\u0105cym: ",
                        L"Search for problems by FEN or with description containing: ",
                        L"\u041f\u043e\u0448\u0443\u043a \u043f\u0440\u043e\u0431\u043b\u0435\u043c \u0437\u0430 FEN \u0430\u0431\u043e "
                        L"\u0437 \u043e\u043f\u0438\u0441\u043e\u043c, \u0449\u043e \u043c\u0456\u0441\u0442\u0438\u0442\u044c: "}};
const TTriple TagsText{{L"Poszukiwanie problem\u00f3w oznaczonych tagiem/etykiet\u0105: ",
                        L"Search for problems tagged/labelled with: ",
                        L"\u041f\u043e\u0448\u0443\u043a \u043f\u0440\u043e\u0431\u043b\u0435\u043c, \u043f\u043e\u0437\u043d\u0430\u0447\u0435\u043d\u0438\u0445 "
                        L"\u0442\u0435\u0433\u0430\u043c\u0438/\u043c\u0456\u0442\u043a\u0430\u043c\u0438: "}};
const TTriple FenText{{L"Poszukiwanie wg kodu FEN: ", L"Search by FEN code: ",
                       L"\u041f\u043e\u0448\u0443\u043a \u0437\u0430 \u043a\u043e\u0434\u043e\u043c \u0424\u0415\u041d: "}};
const TTriple MateText{{L"Poszukiwanie wg warunku ilo\u015bci posuni\u0119\u0107: od #",
                        L"Search by stipulation (num.of moves) : from #",
                        L"\u041f\u043e\u0448\u0443\u043a \u0437\u0430 \u0443\u043c\u043e\u0432\u043e\u044e (num.of \u0445\u043e\u0434\u0456\u0432) : \u0432\u0456\u0434 #"}};
const TTriple EdgeText{{L"Tylko gdy czarny kr\u00f3l na bandzie", L"Search positions when black king on band only",
                        L"\u041f\u043e\u0448\u0443\u043a \u043f\u043e\u0437\u0438\u0446\u0456\u0439, \u043a\u043e\u043b\u0438 \u0447\u043e\u0440\u043d\u0438\u0439 "
                        L"\u043a\u043e\u0440\u043e\u043b\u044c \u0437\u043d\u0430\u0445\u043e\u0434\u0438\u0442\u044c\u0441\u044f \u0442\u0456\u043b\u044c\u043a\u0438 "
                        L"\u043d\u0430 \u043a\u0440\u0430\u044e \u0448\u0430\u0445\u0456\u0432\u043d\u0438\u0446\u0456"}};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::string BoardPart(const TChessboard* board) {
    std::string fen;
    GetFEN(board, fen, true);
    return fen;
}

// Upper case of a-z only: other letters match in their own case.
std::wstring UpperAscii(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

// The 12 counts of a position, in the order of CountRules.
void CountMen(const uint8_t* squares, int* out) {
    std::fill(out, out + kCountPairs, 0);
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t c = squares[sq];
        if (!c) continue;
        const bool white = (c & COLOUR_WHITE) != 0;
        const uint8_t kind = c & KIND_MASK;
        ++out[0];
        ++out[white ? 2 : 3];
        if (kind == KIND_PAWN) {
            ++out[9];
            ++out[white ? 10 : 11];
            // Pawns leave here, so the figure counts below take in everything else, kings
            // included. King and queen against king and pawn give 4 pieces, 3 figures, 1 major
            // figure and 1 pawn.
            continue;
        }
        ++out[1];
        ++out[white ? 4 : 5];
        if (kind == KIND_QUEEN || kind == KIND_ROOK) {
            ++out[6];
            ++out[white ? 7 : 8];
        }
    }
}

// Only the 64 squares are taken over, so side to move and other FEN fields play no part. On
// failure the caller's array is left unwritten.
bool ReadBoardPart(const std::string& text, uint8_t* squares) {
    TFenRecord record;
    if (!ParseFenText(text, record)) return false;
    std::memcpy(squares, record.m_aBoard, 64);
    return true;
}

// Squares differing, a piece standing elsewhere counting once.
int SquareDistance(const uint8_t* a, const uint8_t* b) {
    // Differences are gathered per piece code: how often it is surplus in a and how often in b.
    // The larger of the two counts, so a rook on another square costs 1, while a knight in place
    // of a bishop costs 2, one for each code.
    std::map<uint8_t, std::pair<int, int>> mismatches;
    for (int sq = 0; sq < 64; ++sq) {
        if (a[sq] == b[sq]) continue;
        if (a[sq]) ++mismatches[a[sq]].first;
        if (b[sq]) ++mismatches[b[sq]].second;
    }
    int d = 0;
    for (const auto& [code, m] : mismatches) d += std::max(m.first, m.second);
    return d;
}

// The whole log is held in memory and the file rewritten with it at each call, so a first call
// with an empty log and line replaces an earlier file by an empty one.
void AppendLog(const std::filesystem::path& file, std::string& log, const std::string& line) {
    log += line;
    try {
        platform::WriteFileAtomic(file, log);
    } catch (...) {
        // a log that cannot be written is left unwritten
    }
}

}  // namespace

TFindCriteria::TFindCriteria() {
    for (int i = 0; i < kCountPairs; ++i) {
        m_aCounts[i][0] = CountRules[i].m_nDefaultFrom;
        m_aCounts[i][1] = CountRules[i].m_nDefaultTo;
    }
}

// Tests whether the ranges are at least as wide as the defaults, not equal to them. A piece range
// of 2 to 64 also passes, and the material test is then skipped.
bool TFindCriteria::CountsAtDefaults() const {
    for (int i = 0; i < kCountPairs; ++i)
        if (m_aCounts[i][0] > CountRules[i].m_nDefaultFrom || m_aCounts[i][1] < CountRules[i].m_nDefaultTo) return false;
    return true;
}

// Blank text gives the default, but text without leading digits gives 0, and whatever follows the
// digits is ignored: "12abc" is 12 and " -3" is -3. Limits are left to ValidateFindCriteria.
int ParseCountField(const std::wstring& text, int dflt) {
    size_t i = text.find_first_not_of(L" \t");
    if (i == std::wstring::npos) return dflt;
    bool negative = false;
    if (text[i] == L'-' || text[i] == L'+') negative = text[i++] == L'-';
    long long v = 0;
    // The cap is applied after each digit, so the long long cannot overflow however many digits
    // are typed.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) v = std::min(v * 10 + (text[i] - L'0'), 1LL << 31);
    return static_cast<int>(negative ? -v : v);
}

// Returns the message of the first rule broken, or an empty string when the criteria hold. Moves 5
// to 301 bring the hint about the maximum; moves 5 to 3 only the plain message.
std::string ValidateFindCriteria(const TFindCriteria& c) {
    // Checked on the values as typed: a count is narrowed only once it holds.
    if (c.m_nMateFrom < 1 || c.m_nMateTo < c.m_nMateFrom || c.m_nMateTo > 300)
        return std::string("Improper number of moves") + (c.m_nMateTo > 300 ? "\n\nmax = 300" : "");
    for (int i = 0; i < kCountPairs; ++i) {
        const int from = c.m_aCounts[i][0], to = c.m_aCounts[i][1];
        if (from < CountRules[i].m_nMinFrom || to > CountRules[i].m_nMaxTo || from > to) return CountRules[i].m_szMessage;
    }
    return {};
}

// The special values sit next to the bit they refine: 513 and 511 around 0x200, 5 and 6 just above
// 0x4. They become that bit plus a qualifier, which SearchProblems compares with the analyser's
// answer; other values are used as the mask itself.
THeuristicChoice HeuristicChoiceOfValue(int32_t value) {
    switch (value) {
    case 513: return {0x200, 1, 0};
    case 511: return {0x200, -1, 0};
    case 5: return {0x4, 0, 1};
    case 6: return {0x4, 0, 2};
    default: return {static_cast<uint32_t>(value), 0, 0};
    }
}

// Answers -1 when the FEN cannot be read, so callers must test for a negative value before
// comparing. With variants the target is also tried mirrored and moved by one square in four
// directions, and the smallest distance wins.
int FENDistance(const uint8_t* squares, const std::string& fen, bool variants) {
    uint8_t target[64];
    if (!ReadBoardPart(fen, target)) return -1;
    int best = SquareDistance(squares, target);
    if (!variants) return best;
    uint8_t moved[64];
    for (int sq = 0; sq < 64; ++sq) moved[sq ^ 7] = target[sq];
    // The added 1 is the price of mirroring: an exact mirror image is at distance 1, not 0.
    best = std::min(best, SquareDistance(squares, moved) + 1);
    const int shifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : shifts) {
        int lost = 0;
        std::fill(moved, moved + 64, 0);
        for (int sq = 0; sq < 64; ++sq) {
            if (!target[sq]) continue;
            const int f = FileOf(sq) + s[0], r = RankOf(sq) + s[1];
            if (f < 0 || f > 7 || r < 0 || r > 7) ++lost;
            else moved[SquareOf(f, r)] = target[sq];
        }
        // Men pushed off the board are missing from the moved target, so they are charged here. A
        // shift that loses nobody is free; one that loses two pawns starts at 2.
        best = std::min(best, SquareDistance(squares, moved) + lost);
    }
    return best;
}

// The old hits are cleared at once, while the new ids, criteria and index are stored only at the
// end. A search stopped half-way still delivers the ids found so far.
void SearchProblems(const TProblemCollection& collection, const TFindCriteria& c, const TSearchHooks& hooks,
                    TFindResults& results) {
    results.m_setIds.clear();
    results.m_bySimilar = 0;
    results.m_wsError.clear();

    // What the name text is: a FEN (its board part), a position id, or words.
    const std::string narrow = WideToUtf8(c.m_wsName);
    std::string fenName;
    int fenMen = 0;
    bool isId = false;
    uint8_t idSquares[64] = {};
    // The readings are tried in a fixed order: a valid FEN wins over a position id, and an id over
    // plain words. The description is searched only when both fail.
    if (!c.m_wsName.empty() && IsValidFEN(narrow)) {
        fenName = Trim(narrow);
        // Cutting at the first space keeps the board part alone. The trim must come first, since a
        // leading space would leave an empty name and switch the FEN test off.
        fenName = fenName.substr(0, fenName.find(' '));
        // Letters in the board part are men, while digits and slashes are not. The number sets the
        // tolerance of the second pass.
        for (char ch : fenName) fenMen += std::isalpha(static_cast<unsigned char>(ch)) ? 1 : 0;
    } else if (!c.m_wsName.empty()) {
        TChessboardId id;
        try {
            // A text refused as an id, by a false answer or by a thrown string, goes on as words
            // to look for in the description.
            if (id.FromAlphanum6(narrow.c_str())) {
                id.Decode(idSquares);
                isId = true;
            }
        } catch (const std::string&) {
            isId = false;
        }
    }
    const std::wstring upperName = UpperAscii(c.m_wsName);
    const auto flags = std::regex::ECMAScript | (c.m_bCaseSensitive ? std::regex::flag_type{} : std::regex::icase);
    // Plain words are never compiled, since a single "(" among them would make the constructor
    // throw std::regex_error. The same exception leaves this function when the user's own
    // expression is malformed.
    const std::wregex expression(c.m_bRegularExpression ? c.m_wsName : std::wstring(L".*"), flags);

    // These texts only describe the search for the results; the filtering below reads the criteria
    // themselves.
    std::vector<std::wstring> criteria;
    if (c.m_bSimilarOnly) criteria.push_back(SimilarOnlyText());
    if (!c.m_wsName.empty()) criteria.push_back(NameText() + c.m_wsName);
    if (!c.m_setTags.empty()) {
        std::wstring t = TagsText();
        bool first = true;
        for (const std::wstring& tag : c.m_setTags) {
            t += (first ? L"" : L", ") + tag;
            first = false;
        }
        criteria.push_back(t);
    }
    if (!c.m_sFen.empty()) criteria.push_back(FenText() + Utf8ToWide(c.m_sFen));
    if (c.m_nMateFrom != 1 || c.m_nMateTo != 300)
        criteria.push_back(MateText() + std::to_wstring(c.m_nMateFrom) + L" to #" + std::to_wstring(c.m_nMateTo));
    if (c.m_bBlackKingOnEdge) criteria.push_back(EdgeText());
    if (c.m_bUnsolvedOnly)
        criteria.push_back(L"Search for unsolved problems only (solved problems are marked with book(s) sign in the "
                           L"left bottom corner)");
    for (int i = 0; i < kCountPairs; ++i)
        if (c.m_aCounts[i][0] != CountRules[i].m_nDefaultFrom || c.m_aCounts[i][1] != CountRules[i].m_nDefaultTo)
            criteria.push_back(Utf8ToWide(CountPrefixes[i]) + std::to_wstring(c.m_aCounts[i][0]) + L" to " +
                               std::to_wstring(c.m_aCounts[i][1]));
    if (c.m_nHeuristicsMask) {
        std::wstring t = L"Search by the following heuristics:";
        for (int bit = 0; bit < 32; ++bit)
            if (c.m_nHeuristicsMask & (1u << bit)) t += L" " + Utf8ToWide(SpecialHeuristicName(1u << bit));
        criteria.push_back(t);
    }
    if (c.m_bForcedSafeModeOnly) criteria.push_back(L"Search positions with forced SafeMode only");

    // Without an analyser the heuristics and SafeMode criteria are still listed, but the other
    // tests alone decide.
    const bool heuristics = (c.m_nHeuristicsMask != 0 || c.m_bForcedSafeModeOnly) && hooks.m_pAnalyser != nullptr;
    std::string searchLog, heuristicsLog;
    const bool logs = !hooks.m_LogFolder.empty();
    if (logs) {
        // Writing an empty text here replaces the logs of the previous search before the first
        // hit.
        AppendLog(hooks.m_LogFolder / "SearchHeuristics.log", heuristicsLog, "");
        AppendLog(hooks.m_LogFolder / "SearchProblems.log", searchLog, "");
    }
    const bool materialTest = !c.CountsAtDefaults();
    std::set<int32_t> found;
    int tolerance = 0;
    uint64_t visits = 0;
    // Both the flag and the callback must agree to go on; one that is not set counts as agreement.
    auto running = [&] {
        return (hooks.m_pRunning == nullptr || hooks.m_pRunning->load()) && (!hooks.m_fnGoOn || hooks.m_fnGoOn());
    };

    // The tests run from cheap to dear, and the first that fails ends the examination. Everything
    // before the heuristics only reads the problem.
    auto examine = [&](const TChessProblem& p, std::string& heuristicsText) -> bool {
        const TChessboard* root = p.GetRootBoard();
        if (root == nullptr) return false;
        if (!c.m_wsName.empty()) {
            if (!fenName.empty()) {
                const bool exact = BoardPart(root) == fenName;
                // The first pass has tolerance 0 and wants the exact board. With similar positions
                // only, it refuses even that, so it ends empty and leads to the second pass.
                if (tolerance == 0 && (!exact || c.m_bSimilarOnly)) return false;
                if (tolerance > 0) {
                    const int d = FENDistance(root->m_aBoard, fenName, true);
                    // The negative distance of an unreadable FEN has to be refused separately, as
                    // it would otherwise lie below the tolerance.
                    if (d < 0 || d > tolerance || (c.m_bSimilarOnly && exact)) return false;
                }
            } else if (isId) {
                if (std::memcmp(root->m_aBoard, idSquares, 64) != 0) return false;
            } else if (c.m_bRegularExpression) {
                if (!std::regex_search(p.m_wsDescription, expression)) return false;
            } else if (c.m_bCaseSensitive) {
                if (p.m_wsDescription.find(c.m_wsName) == std::wstring::npos) return false;
            } else if (UpperAscii(p.m_wsDescription).find(upperName) == std::wstring::npos) {
                return false;
            }
        }
        for (const std::wstring& tag : c.m_setTags)
            if (p.m_setTags.count(tag) == 0) return false;
        if (!c.m_sFen.empty() && BoardPart(root) != c.m_sFen) return false;
        // Half-moves are rounded up to moves: 5 give 3 and 4 give 2.
        const int moves = (p.m_shPlies + 1) / 2;
        if (moves < c.m_nMateFrom || moves > c.m_nMateTo) return false;
        if (c.m_bBlackKingOnEdge) {
            int king = -1;
            for (int sq = 0; sq < 64; ++sq)
                if (root->m_aBoard[sq] == BLACK_KING) king = sq;
            // The smallest distance to the four edges must be 0. A king on file 7, rank 3 gives
            // the minimum of 7, 3, 0 and 4, which is 0. A board without a black king is refused.
            if (king < 0 || std::min({FileOf(king), RankOf(king), uint8_t(7 - FileOf(king)), uint8_t(7 - RankOf(king))}) != 0)
                return false;
        }
        if (c.m_bUnsolvedOnly && (p.m_bSolvedMark1 || p.m_bSolvedMark2)) return false;
        if (materialTest) {
            int counts[kCountPairs];
            CountMen(root->m_aBoard, counts);
            for (int i = 0; i < kCountPairs; ++i)
                if (counts[i] < c.m_aCounts[i][0] || counts[i] > c.m_aCounts[i][1]) return false;
        }
        if (!heuristics) return true;
        // The id is logged before the analysis begins, so the last line names the problem being
        // analysed.
        if (logs) AppendLog(hooks.m_LogFolder / "SearchHeuristics.log", heuristicsLog, std::to_string(p.m_nId) + "\n");
        ++visits;
        // Progress is reported on visits 1, 11, 21 and so on. Only problems that reach the
        // analysis are counted, but the share is taken of the whole collection, so it may end well
        // below 1.
        if (visits % 10 == 1 && hooks.m_fnProgress)
            hooks.m_fnProgress(double(visits) / double(collection.m_mapProblems.size()), unsigned(found.size()));
        // The analyser needs a writable problem, so the const of the collection does not protect
        // it here. A caller that must keep its problems unchanged has to pass a copy.
        TChessProblem& problem = const_cast<TChessProblem&>(p);
        THeuristicsAnswer a = hooks.m_pAnalyser->m_fnAnalyse(problem, p.m_nId != hooks.m_nCurrentId);
        // SafeMode is judged on this first answer alone; the relaxation steps below do not change
        // the verdict.
        if (c.m_bForcedSafeModeOnly && !a.m_bSafeMode) return false;
        if (c.m_bRelaxed) heuristicsText = "\t" + a.m_sText;
        if (c.m_nHeuristicsMask == 0) return true;
        // One bit in common is enough. The qualifier is compared only when the mask is exactly
        // 0x200 or 0x4; with 0x204 either heuristic matches whatever its mode.
        auto matches = [&](const THeuristicsAnswer& x) {
            if ((x.m_nMask & c.m_nHeuristicsMask) == 0) return false;
            if (c.m_nHeuristicsMask == 0x200) return x.m_chVerify == c.m_chForceMateMode;
            if (c.m_nHeuristicsMask == 0x4) return x.m_byKing == c.m_byKingMode;
            return true;
        };
        bool accepted = matches(a);
        if (!c.m_bRelaxed || !hooks.m_pAnalyser->m_fnRelaxStep) return accepted;
        // Relaxed on to the end when accepted, so the log shows the whole chain.
        while (true) {
            // Steps build on the state the analysis and the earlier steps left in the problem, so
            // their order matters. A mask of 0 ends the chain, and one matching step anywhere in
            // it is enough to accept the problem.
            const THeuristicsAnswer step = hooks.m_pAnalyser->m_fnRelaxStep(problem);
            if (step.m_nMask == 0) return accepted;
            heuristicsText += "\n\t" + step.m_sText + (step.m_bTimeDependent ? "* (time-dependent relaxation)" : "");
            accepted = accepted || matches(step);
        }
    };

    // Runs at most twice: the second pass is entered only with tolerance 0 and sets it to at least
    // 1. A stopped search does not begin it.
    while (true) {
        for (const auto& [id, p] : collection.m_mapProblems) {
            if (!running()) break;
            std::string heuristicsText;
            if (!examine(p, heuristicsText)) continue;
            if (logs)
                AppendLog(hooks.m_LogFolder / "SearchProblems.log", searchLog,
                          std::to_string(id) + "\n" + (heuristicsText.empty() ? "" : heuristicsText + "\n"));
            found.insert(static_cast<int32_t>(id));
        }
        // A FEN found nowhere exactly is looked for once more among similar positions.
        if (!fenName.empty() && c.m_nHeuristicsMask == 0 && found.empty() && tolerance == 0 && running()) {
            // One difference is allowed, plus one for every five men in the FEN: 4 men give 1, 10
            // give 3 and 32 give 7.
            tolerance = fenMen / 5 + 1;
            continue;
        }
        break;
    }
    results.m_setIds = std::move(found);
    results.m_vCriteria = std::move(criteria);
    results.m_nIndex = 0;
    results.m_bySimilar = !results.m_setIds.empty() && tolerance > 0 ? 1 : 0;
}

// The current problem need not be a hit itself. With hits 3, 7 and 12 and current 5, next gives 7
// and previous gives 3; past either end the answer is nullopt and there is no wrap-around.
std::optional<uint32_t> ChooseFindTarget(TFindResults& r, uint32_t currentId, bool first, bool previous) {
    const auto& ids = r.m_setIds;
    if (ids.empty()) return std::nullopt;
    const int32_t current = static_cast<int32_t>(currentId);
    if (first) {
        r.m_nIndex = 0;
        return static_cast<uint32_t>(*ids.begin());
    }
    if (!previous) {
        auto it = ids.lower_bound(current);
        if (it != ids.end() && *it == current) {
            ++it;
            // The index moves only when the step starts from a hit and another one follows. From 5
            // to 7 in the example it stays, from 7 to 12 it goes up by one.
            if (it != ids.end() && r.m_nIndex + 1 < ids.size()) ++r.m_nIndex;
        }
        if (it == ids.end()) return std::nullopt;
        return static_cast<uint32_t>(*it);
    }
    // The entry before upper_bound is the largest id not above the current one. If that is the
    // current id itself, one more step back is needed, and from the first hit there is none.
    auto it = ids.upper_bound(current);
    if (it == ids.begin()) return std::nullopt;
    --it;
    if (*it == current) {
        if (it == ids.begin()) return std::nullopt;
        --it;
        if (r.m_nIndex > 0) --r.m_nIndex;
    }
    return static_cast<uint32_t>(*it);
}

// Where held has the id of a live problem, it supplies the copy's base, while description, tags,
// variants and solved marks come from the live record. A held problem whose id is not in the live
// collection is ignored, and null means plain copies throughout.
TProblemCollection CopyProblemsForSearch(const TProblemCollection& live, const TChessProblem* held) {
    TProblemCollection copy;
    for (const auto& [id, problem] : live.m_mapProblems) {
        const bool fromHeld = held != nullptr && held->m_nId == id;
        // The problem is copied straight into its map node, and the reference to it stays valid
        // while later ids are inserted.
        TChessProblem& p = copy.m_mapProblems.try_emplace(id, fromHeld ? *held : problem).first->second;
        if (fromHeld) {
            p.m_wsDescription = problem.m_wsDescription;
            p.m_setTags = problem.m_setTags;
            p.m_mapVariants = problem.m_mapVariants;
        }
        p.m_bSolvedMark1 = problem.m_bSolvedMark1;
        p.m_bSolvedMark2 = problem.m_bSolvedMark2;
    }
    copy.m_wsFilePath = live.m_wsFilePath;
    return copy;
}
