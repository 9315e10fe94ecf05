#pragma once
// The search over all problems of the open collection: the find criteria
// with their defaults and checks, the search itself (description words or a
// regular expression, a FEN or position id, exact or similar positions,
// tags, a FEN of the start position, stipulation, material counts, the
// black king on the edge, unsolved problems, special heuristics) and the
// choice of the match that Find next / Find previous show.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "problems/problem_collection.h"

// Count pairs in their fixed order: men, figures, white men, black men,
// white figures, black figures, major figures, white major, black major,
// pawns, white pawns, black pawns (men: all pieces and pawns; figures: men
// that are not pawns; major: queens and rooks).
constexpr int kCountPairs = 12;
struct TCountRule {
    int m_nDefaultFrom, m_nDefaultTo;
    int m_nMinFrom, m_nMaxTo;
    const char* m_szMessage;  // English
};
extern const TCountRule CountRules[kCountPairs];

struct TFindCriteria {
    std::wstring m_wsName;   // description words, a FEN or a position id
    std::string m_sFen;      // FEN of the start position
    bool m_bCaseSensitive = false;
    bool m_bRegularExpression = false;
    int m_nMateFrom = 1, m_nMateTo = 300;
    int m_aCounts[kCountPairs][2];  // from, to
    bool m_bBlackKingOnEdge = false;
    bool m_bUnsolvedOnly = false;
    bool m_bForcedSafeModeOnly = false;
    std::set<std::wstring> m_setTags;
    uint32_t m_nHeuristicsMask = 0;
    int8_t m_chForceMateMode = 0;  // 1, 0, -1 (SH_FINDFORCEDMATE)
    uint8_t m_byKingMode = 0;      // 0, 1, 2 (SH_KEEPKINGONTHEEDGE)
    bool m_bRelaxed = false;
    bool m_bSimilarOnly = false;
    TFindCriteria();
    bool CountsAtDefaults() const;
};

// The text of a count field: trimmed, its leading number (0 for none), or
// `dflt` when empty.
int ParseCountField(const std::wstring& text, int dflt);
// Checks the mate range and the count pairs in order, before any value is
// narrowed; the first fault's English message ("Improper number of moves",
// with "\n\nmax = 300" for a range beyond 300), empty when all hold.
std::string ValidateFindCriteria(const TFindCriteria& criteria);
// Heuristics choice of the find dialog: mask, force-mate mode, king mode.
struct THeuristicChoice {
    uint32_t m_nMask;
    int8_t m_chForceMateMode;
    uint8_t m_byKingMode;
};
THeuristicChoice HeuristicChoiceOfValue(int32_t value);

// The number of squares in which the squares and a FEN board part differ, a
// piece standing elsewhere counting once; with `variants` the smallest such
// number over the FEN, its mirror image (+1) and the FEN shifted by a rank
// or a file (+ the men pushed off). -1 for a text that is no board part.
int FENDistance(const uint8_t* squares, const std::string& fenBoardPart, bool variants);

struct TFindResults {
    std::set<int32_t> m_setIds;
    std::vector<std::wstring> m_vCriteria;
    uint64_t m_nIndex = 0;
    uint8_t m_bySimilar = 0;  // 0 exact, 1 similar and not yet told, 2 told
    std::wstring m_wsError;
    void Clear() { *this = TFindResults{}; }
};

// The root analysis of one problem for the heuristics criteria: its chosen
// mask, whether SafeMode was forced, the VerifyHeuristics value and the king
// qualifier; and the relaxation steps after it (mask 0: nothing left).
struct THeuristicsAnswer {
    uint32_t m_nMask = 0;
    bool m_bSafeMode = false;
    int8_t m_chVerify = 0;
    uint8_t m_byKing = 0;
    bool m_bTimeDependent = false;
    std::string m_sText;  // HeuristicsText of the start position
};
struct THeuristicsAnalyser {
    std::function<THeuristicsAnswer(TChessProblem&, bool release)> m_fnAnalyse;
    std::function<THeuristicsAnswer(TChessProblem&)> m_fnRelaxStep;
};

struct TSearchHooks {
    const std::atomic<bool>* m_pRunning = nullptr;  // cleared: stop before the next problem
    uint32_t m_nCurrentId = 0;
    const THeuristicsAnalyser* m_pAnalyser = nullptr;
    std::filesystem::path m_LogFolder;  // SearchProblems.log, SearchHeuristics.log; empty: no logs
    std::function<void(double fraction, unsigned found)> m_fnProgress;
    // Asked before each problem is examined; false stops the search there.
    // A paused run waits in it.
    std::function<bool()> m_fnGoOn;
};

// Runs the search into `results` (ids, criteria texts, similar mark). Throws
// std::regex_error for a bad regular expression before any problem is looked at.
void SearchProblems(const TProblemCollection& collection, const TFindCriteria& criteria, const TSearchHooks& hooks,
                    TFindResults& results);

// A copy of the problems for a search run beside a solve, which makes its
// moves on its problem's own start board: `held`, when given, stands for the
// problem of its id (its definition taken before the solve began), with the
// description, tags and variants of the live problem, which only the
// window changes while the solve runs. Solved marks are copied too.
TProblemCollection CopyProblemsForSearch(const TProblemCollection& live, const TChessProblem* held = nullptr);

// The match Find first / next / previous shows from the current problem;
// moves the results' index. None when there is no such match.
std::optional<uint32_t> ChooseFindTarget(TFindResults& results, uint32_t currentId, bool first, bool previous);
