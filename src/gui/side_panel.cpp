/*
 * Works out what the side panel shows and what clicks on it mean, without drawing anything.
 * LayoutMoveList turns the shown board's parent chain and the taken-back moves into placed cells,
 * which MoveCellAt and WalkToClickedMove then read for a click. LayoutPositionDetails lists a
 * result per move from the register or, failing that, from the Lichess cache, while
 * HasPositionDetailsSource tells whether there is a source to ask. The remaining functions step
 * the thread boxes and the choice among variants; TVariantCycle keeps its place between calls.
 */
#include "gui/side_panel.h"

#include <algorithm>

#include "engine/mate/global_register_finders.h"
#include "engine/predicates/single_queen_pattern.h"
#include "gui/precalculated_results.h"
#include "gui/window_texts.h"
#include "problems/chess_problem.h"
#include "problems/mate_kinds.h"
#include "problems/move_notation.h"
#include "problems/text_encoding.h"
#include "engine/run/solve_run.h"
#include "stores/tablebase/lichess_cache.h"

namespace {

constexpr int kListX = 440, kListY = 130, kCellX = 475, kCellWidth = 75, kColumnStep = 80;
// Moves of the main variant are green, those of another variant blue, the rest black or grey.
// Moves already made are dark, replayable ones light.
constexpr TRgb kMainMade{0, 64, 0}, kOtherMade{0, 0, 64}, kMade{0, 0, 0};
constexpr TRgb kMainReplay{166, 240, 166}, kOtherReplay{166, 166, 240}, kReplay{186, 186, 186};

const TText kCellHelp{
    "Naciśnij prawy przycisk myszy, aby dodać komentarz do ruchu (tylko gdy ruch należy już do wariantu). Naciśnij "
    "lewy przycisk myszy, aby wykonać ten ruch na szachownicy.",
    "Press the right mouse button to add a comment to the move (available only if the move is already a part of a "
    "variant). Press the left mouse button to make this move on the chessboard.",
    "Натисніть праву кнопку миші, щоб додати коментар до ходу (лише якщо хід уже є частиною варіанта). Натисніть "
    "ліву кнопку миші, щоб зробити цей хід на дошці."};
const TText kDetailsUnavailable{"Ostatni ruch - szczegóły niedostępne", "Last move - details unavailable",
                                "Останній хід - подробиці недоступні"};

bool SameMove(const TMove& a, const TMove& b) { return TMove::IsSameMove(a, b); }

// The half-move `index` of a variant, or null.
const TVariantMove* MoveOf(const TVariant* v, size_t index) {
    return v != nullptr && index < v->m_vMoves.size() ? &v->m_vMoves[index] : nullptr;
}

// Variants that follow the line up to `index` and differ there, by name.
std::vector<std::wstring> BranchingAt(const TChessProblem& problem, const std::vector<TMove>& line, size_t index) {
    std::vector<std::wstring> names;
    std::vector<TMove> moves;
    for (const auto& [name, variant] : problem.m_mapVariants) {
        if (variant.m_vMoves.size() <= index) continue;
        bool follows = true;
        for (size_t i = 0; i < index && follows; ++i) follows = i < line.size() && SameMove(variant.m_vMoves[i].m_Move, line[i]);
        if (!follows) continue;
        names.push_back(name);
        const TMove& m = variant.m_vMoves[index].m_Move;
        if (std::none_of(moves.begin(), moves.end(), [&](const TMove& o) { return SameMove(o, m); })) moves.push_back(m);
    }
    // Names count only where at least two different moves follow. Variants going on with e4, e4
    // and d4 give all three names; e4 and e4 give none.
    if (moves.size() < 2) names.clear();
    return names;
}

// The sign of a made half-move: mate, double check, check, stalemate.
std::string MoveSign(const TChessboard& after, bool lastMade, bool searching) {
    TChessboard probe = after;
    if (lastMade && !searching && GetCheckmateKind(probe, false) != MATE_KIND_NONE) return "x";
    const uint8_t check = GetCheckState(after);
    if (check == 2) return "++";
    if (check == 1) return "+";
    // Stalemate is looked for only with Black to move and not in check. The list is filtered in
    // place, and no legal move left means "=".
    if (lastMade && !after.IsWhiteToMove() && after.m_chBlackChecker == -1) {
        TMove moves[256];
        TChessboard copy = after;
        if (copy.FilterLegalBlackMoves(moves, ListBlackMovesForAnalysis(copy, moves)) == 0) return "=";
    }
    return {};
}

}  // namespace

// Half-moves are numbered from 0: first the made ones from the boards, then the replayable ones.
// Even numbers go to the left column. When the list is too long, late replayable moves are hidden
// first, then the earliest moves scroll off.
TMoveListLayout LayoutMoveList(const TChessboard& shown, const TChessProblem& problem, const TTakenBackList& replay,
                               bool searching, int language) {
    TMoveListLayout layout;
    if (searching) return layout;
    // The boards of the line, first move first.
    std::vector<const TChessboard*> boards;
    const int made = std::max(0, int(shown.m_shPliesTotal) - int(shown.m_shPliesLeft));
    // After the reversal boards[i] is the position after half-move i. With 7 plies in total and 4
    // left, three boards are taken; a board without a parent is not added.
    for (const TChessboard* b = &shown; int(boards.size()) < made && b->m_pParent != nullptr; b = b->m_pParent)
        boards.push_back(b);
    std::reverse(boards.begin(), boards.end());
    const std::vector<TMove> line = CollectLineMoves(shown, replay);
    const int a = int(replay.size());
    const int n = int(boards.size()) + a;
    std::vector<std::wstring> branchHere;
    try {
        branchHere = BranchingAt(problem, line, boards.size());
    } catch (...) {
    }
    if (n == 0 && branchHere.size() < 2) return layout;

    // A variant that cannot be read leaves the list without variant colours,
    // comments and marks.
    const TVariant* main = nullptr;
    const TVariant* other = nullptr;
    int m = 0, v = 0;
    bool variantsRead = true;
    try {
        main = GetMainVariant(problem, language);
        // m and v serve as counts of leading half-moves: an index below m takes the main variant's
        // colour and comment, otherwise one below v takes the other variant's.
        m = main ? CountVariantMovesPlayed(*main, shown, replay) : 0;
        v = FindVariantContainingLine(problem, shown, replay, &other);
    } catch (...) {
        main = other = nullptr;
        m = v = 0;
        variantsRead = false;
    }
    const auto branching = [&](size_t index) {
        if (!variantsRead) return std::vector<std::wstring>{};
        try {
            return BranchingAt(problem, line, index);
        } catch (...) {
            return std::vector<std::wstring>{};
        }
    };

    layout.m_bShown = true;
    layout.m_nRowHeight = n < 25 ? 25 : 16;
    // 21 rows hold 42 cells. For an odd total of plies, an even sum here means an odd n, and 41
    // then keeps first even, so the list starts in the left column. 99 plies with 52 left and
    // nothing taken back make n 47 and first 6.
    int capacity = n > 0 && (a + shown.m_shPliesLeft) % 2 == 0 ? 41 : 42;
    int hidden = 0;
    // Starting at -1 makes hidden odd, so an odd n ends in the right column and can fill all 42
    // cells. The loop then hides pairs until at most 22 replayable moves stay or the list fits.
    // For n 47 and a 30, hidden goes from -1 to 5: 42 moves are listed, 25 of them replayable.
    if (a > capacity - 20 && n > capacity && capacity == 41) {
        hidden = -1;
        capacity = 42;
    }
    while (a - hidden > capacity - 20 && n - hidden > capacity) hidden += 2;
    hidden = std::max(0, std::min(hidden, a));
    const int listed = n - hidden;
    const int first = std::max(0, listed - capacity);
    layout.m_nFirstIndex = first;
    layout.m_nListedReplayable = a - hidden;

    auto place = [&](int index) {
        TMoveCell c;
        c.m_nIndex = index;
        // An odd first is shifted by one cell to keep the columns: with first 7, move 7 goes to
        // row 0 on the right and move 8 to row 1 on the left.
        const int cell = index - first + (first % 2);
        c.m_nRow = cell / 2;
        c.m_nColumn = index % 2;
        c.m_rect = {kCellX + kColumnStep * c.m_nColumn, kListY + c.m_nRow * layout.m_nRowHeight, kCellWidth,
                    layout.m_nRowHeight};
        if (c.m_nColumn == 0) c.m_sNumber = std::to_string(index / 2 + 1) + ".";
        return c;
    };
    int lastBlackCell = -1;
    for (int index = first; index < listed; ++index) {
        TMoveCell c = place(index);
        const bool isMade = index < int(boards.size());
        c.m_bReplayable = !isMade;
        if (isMade) {
            const TChessboard& after = *boards[index];
            std::string text;
            LastMoveText(after, text);
            c.m_sText = text + MoveSign(after, index + 1 == int(boards.size()), searching);
            c.m_colour = index < m ? kMainMade : index < v ? kOtherMade : kMade;
        } else {
            // The last entry of replay is the next move to play again. With 5 boards and 3
            // entries, index 5 reads entry 2 and index 7 reads entry 0.
            c.m_sText = replay[replay.size() - 1 - (index - boards.size())].second;
            c.m_colour = index < m ? kMainReplay : index < v ? kOtherReplay : kReplay;
        }
        const TVariantMove* vm = index < m ? MoveOf(main, index) : index < v ? MoveOf(other, index) : nullptr;
        c.m_bComment = vm != nullptr && !vm->m_wsComment.empty();
        c.m_sTip = c.m_bComment ? WideToUtf8(vm->m_wsComment) : SelectLanguageText(kCellHelp, language);
        c.m_vBranching = branching(size_t(index));
        if (c.m_nColumn == 1) lastBlackCell = int(layout.m_vCells.size());
        layout.m_vCells.push_back(std::move(c));
    }
    if (hidden > 0 && lastBlackCell >= 0) layout.m_vCells[lastBlackCell].m_sText += "...";
    if (a == 0 && branchHere.size() >= 2 && variantsRead) {
        // An empty cell that only carries the mark of the variants branching here.
        TMoveCell c = place(listed);
        c.m_vBranching = branchHere;
        layout.m_vCells.push_back(std::move(c));
    }
    if (!layout.m_vCells.empty()) {
        const TMoveCell& last = layout.m_vCells.back();
        layout.m_nLastRow = last.m_nRow;
        layout.m_nLastColumn = last.m_nColumn;
    }
    int lastWhiteRow = -1;
    for (const TMoveCell& c : layout.m_vCells)
        if (!c.m_bReplayable && c.m_nColumn == 0 && !c.m_sText.empty()) lastWhiteRow = c.m_nRow;
    layout.m_mainVariantMarker = {607, kListY + 1 + std::max(0, lastWhiteRow) * layout.m_nRowHeight, 16, 16};
    return layout;
}

// Gives a position in m_vCells, not a half-move index, or -1 when the point falls in a gap or
// outside.
int MoveCellAt(const TMoveListLayout& layout, int x, int y) {
    for (size_t i = 0; i < layout.m_vCells.size(); ++i)
        if (layout.m_vCells[i].m_rect.Contains(x, y)) return int(i);
    return -1;
}

// Gives the steps to walk from the shown position: positive forward through the replayable moves,
// negative back, 0 to stay or for a click outside. Unlike MoveCellAt it also accepts the move
// numbers and the gaps.
int WalkToClickedMove(const TMoveListLayout& layout, int x, int y) {
    if (!layout.m_bShown || y < kListY || x < kListX) return 0;
    const int row = (y - kListY) / layout.m_nRowHeight, col = std::min((x - kListX) / kColumnStep, 1);
    if (row > layout.m_nLastRow || (row == layout.m_nLastRow && col > layout.m_nLastColumn)) return 0;
    // The last cell stands for m_nListedReplayable steps forward. With six move cells, three of
    // them replayable, cell 5 gives 3, cell 2 gives 0 and cell 0 gives -2.
    return (2 * row + col) - (2 * layout.m_nLastRow + layout.m_nLastColumn) + layout.m_nListedReplayable;
}

TPositionDetails LayoutPositionDetails(TChessboard& shown, int language) {
    TPositionDetails details;
    std::vector<std::pair<std::string, TRgb>> texts;
    std::vector<TMove> moves;
    TMoveResultMap map;
    // With 6 or more men besides the kings only a custom register of the
    // single-queen pattern can hold the position: the window's set-up tells
    // whether it applies (its mode in the context keys the lookups). The
    // shown board's mask is kept, so no window filter acts on the bit.
    unsigned men = 0;
    for (uint8_t c : shown.m_aPieceCounts) men += c;
    if (men >= 6 && shown.m_pSearchContext != nullptr) {
        const uint32_t heuristics = shown.m_nHeuristics, params = shown.m_nHeurParams;
        TrySetSingleQueenMateHeuristicForWindow(shown);
        shown.m_nHeuristics = heuristics;
        shown.m_nHeurParams = params;
    }
    const uint8_t verdict = GroupMovesByPrecalculatedResult(shown, map);
    const bool white = shown.IsWhiteToMove();
    auto add = [&](const TMove& move, const std::string& text, const std::string& result, TRgb colour) {
        moves.push_back(move);
        texts.push_back({text + " " + result, colour});
    };
    const bool blackMen = shown.m_aPieceCounts[PC_BQ] + shown.m_aPieceCounts[PC_BR] + shown.m_aPieceCounts[PC_BB] +
                              shown.m_aPieceCounts[PC_BN] + shown.m_aPieceCounts[PC_BP] > 0;
    auto precalculated = [&](int16_t r, const TMoveText& m) {
        if (r == 0 || r == RESULT_NO_MATE) add(m.m_Move, m.m_sText, verdict == 0 && blackMen ? "No #" : "Draw", {252, 173, 3});
        else if (r == RESULT_NO_DATA) add(m.m_Move, m.m_sText, "n.a.", {0, 0, 0});
        else if (r < 1) add(m.m_Move, m.m_sText, "L#" + std::to_string(-r), {250, 5, 46});
        else add(m.m_Move, m.m_sText, "#" + std::to_string(r), 2 * r - 1 > shown.m_shPliesLeft ? TRgb{51, 63, 138} : TRgb{42, 171, 10});
    };
    bool any = false;
    // The map can hold results with empty sets; the cache is asked only when no move at all was
    // grouped.
    for (const auto& [r, set] : map) any = any || !set.empty();
    if (any) {
        auto walk = [&](auto begin, auto end) {
            for (auto it = begin; it != end; ++it)
                for (const TMoveText& m : it->second) precalculated(it->first, m);
        };
        white ? walk(map.begin(), map.end()) : walk(map.rbegin(), map.rend());
    } else if (const std::optional<TLichessAnswer> answer = FindLichessCacheEntry(shown)) {
        TTablebaseResultMap tb;
        if (GroupTablebaseMovesByResult(&*answer, shown, tb)) {
            // Counts here are half-moves, unlike the register's: 5 prints #3, -4 prints L#2, and r
            // is compared with the plies left directly. RESULT_NO_MATE prints Win here, not Draw.
            auto line = [&](int r, const TTablebaseMove& m) {
                if (r == RESULT_NO_DATA) add(m.m_Move, m.m_sText, "n.a.", {0, 0, 0});
                else if (r == RESULT_TABLEBASE_LOSS) add(m.m_Move, m.m_sText, "Lose", {250, 5, 46});
                else if (r == RESULT_NO_MATE) add(m.m_Move, m.m_sText, "Win", {0, 64, 0});
                else if (r > 0)
                    add(m.m_Move, m.m_sText, "#" + std::to_string(r / 2 + 1),
                        r > shown.m_shPliesLeft ? TRgb{51, 63, 138} : TRgb{42, 171, 10});
                else if (r < 0) add(m.m_Move, m.m_sText, "L#" + std::to_string((-r + 1) / 2), {250, 5, 46});
                else add(m.m_Move, m.m_sText, "Draw", {252, 173, 3});
            };
            auto walk = [&](auto begin, auto end) {
                for (auto it = begin; it != end; ++it)
                    for (const TTablebaseMove& m : it->second) line(it->first, m);
            };
            white ? walk(tb.begin(), tb.end()) : walk(tb.rbegin(), tb.rend());
        }
    }
    for (size_t k = 0; k < texts.size(); ++k)
        details.m_vLines.push_back({moves[k], texts[k].first, texts[k].second,
                                    {kListX + 96 * int(k / 21), kListY + 16 * int(k % 21), 95, 15}});
    if (details.m_vLines.empty() && shown.m_shPliesLeft < 2) details.m_sUnavailable = SelectLanguageText(kDetailsUnavailable, language);
    return details;
}

bool HasPositionDetailsSource(const TChessboard& shown, bool searchRunning) {
    int men = 0;
    for (uint8_t piece : shown.m_aBoard) men += piece != NO_PIECE;
    if (shown.m_byWhiteKingFile >= 8 || shown.m_byBlackKingFile >= 8 || men > 64) return false;
    // The register is asked only outside a search, and only with fewer than 6 men besides the
    // kings or in the single-queen pattern.
    if (!searchRunning && (men - 2 < 6 || IsSingleQueenMatePattern(shown, false))) {
        // A copy outside the line: the lookup rebuilds the derived fields.
        TChessboard probe = shown;
        probe.m_pParent = nullptr;
        probe.m_pSearchContext = nullptr;
        TGlobalRegisterUse use(core_registers::FindGlobalRegister(probe));
        if (use) return true;
    }
    // A query in progress or failed leaves an entry without moves: nothing to show.
    if (men > 7) return false;
    const std::optional<TLichessAnswer> answer = FindLichessCacheEntry(shown);
    return answer && answer->m_shMoveCount >= 0;
}

uint32_t ClickThreadsBox(uint32_t threads, int levels, bool upperHalf) {
    int64_t t = threads;
    if (!upperHalf) {
        --t;
    } else {
        // One more thread is taken only if the sum of the powers of m over the levels stays below
        // 32767. For three levels, 31 gives 31 + 961 + 29791 = 30783 and fits, while 32 fails at
        // 32768. Leaving the loop at the first excess also keeps the products small.
        const int64_t m = t + 1;
        int64_t term = 1, sum = 0;
        bool fits = true;
        for (int l = 0; l < std::max(levels, 1) && fits; ++l) {
            term *= m;
            sum += term;
            fits = term <= 32767 && sum <= 32767;
        }
        if (fits && sum < 32767) t = m;
    }
    return uint32_t(std::clamp<int64_t>(t, 1, 32));
}

// The upper half cycles through -1, 1, 2 and so on up to highest, then back to -1; the lower half
// goes the other way, from -1 to highest.
int16_t ClickThreadPeek(int16_t p, int16_t highest, bool upperHalf) {
    if (upperHalf) {
        if (p == -1) return 1;
        return p >= highest ? int16_t(-1) : int16_t(p + 1);
    }
    if (p == -1) return highest;
    return p <= 1 ? int16_t(-1) : int16_t(p - 1);
}

int16_t HighestPeekableThread(int n, int levels, bool extraSplitWorkers, int splitLimit, int largestExtraWorker,
                              int processors) {
    const int f = extraSplitWorkers ? 2 : n;
    int t = n;
    // n 4 with 3 levels gives 64, or 16 when extraSplitWorkers sets the factor to 2.
    for (int l = 1; l < levels; ++l) t = int16_t(t * f);
    // Replaces one factor f by splitLimit: 64 with f 4 and a limit of 3 becomes 48.
    if (n > 1 && splitLimit != 0 && f != 0) t = int16_t((t / f) * splitLimit);
    // With 8 processors and a largest extra worker of 20, this adds 20 - 4 - 8 + 1 = 9.
    if (largestExtraWorker != 0) t = int16_t(t + largestExtraWorker - processors / 2 - processors + 1);
    return int16_t(t);
}

// Each call returns the next variant not yet shown for this key, remembered in m_setShown. When
// all have been shown, or the key or the number of variants changes, a new round begins with the
// first. An empty list returns an empty name and leaves the state alone.
std::wstring TVariantCycle::Next(int key, const std::vector<std::wstring>& variants, const TChessProblem& problem) {
    if (variants.empty()) return {};
    auto texts = [&](const std::wstring& name) {
        auto it = problem.m_mapVariants.find(name);
        std::vector<std::string> t;
        if (it != problem.m_mapVariants.end())
            for (const TVariantMove& m : it->second.m_vMoves) t.push_back(m.m_sMoveText);
        return t;
    };
    if (key != m_nKey || variants.size() != m_nCount) {
        m_nKey = key;
        m_nCount = variants.size();
        m_setShown = {variants.front()};
        return variants.front();
    }
    for (const std::wstring& name : variants) {
        // A variant with the same move texts as a shown one is passed over: if B repeats A, the
        // calls give A, C, A.
        const bool shown = m_setShown.count(name) != 0 ||
                           std::any_of(m_setShown.begin(), m_setShown.end(),
                                       [&](const std::wstring& s) { return texts(s) == texts(name); });
        if (shown) continue;
        m_setShown.insert(name);
        return name;
    }
    m_setShown = {variants.front()};
    return variants.front();
}
