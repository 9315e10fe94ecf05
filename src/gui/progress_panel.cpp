/*
 * Turns the last engine report and the run's numbers into texts, colours and rectangles, without
 * painting. LayoutProgressPanel sends the pass, the memory use, the optional heuristics list, the
 * analysed line and the totals through one TFlow, whose cursor and stop flag they share, so their
 * order in the code is their order on the panel. TProgressLineMap keeps state between reports, the
 * line number of each thread. The reply list is separate: TakeReplyList chooses the data,
 * LayoutReplyList makes the cells.
 */
#include "gui/progress_panel.h"

#include <algorithm>
#include <cstdio>

#include "engine/heuristics/special_heuristic.h"
#include "gui/progress_format.h"
#include "problems/chess_problem.h"
#include "engine/run/multithread_solve.h"
#include "engine/run/scheduler.h"

namespace {

constexpr int kGap = 5;
const TRgb kBlack{0, 0, 0}, kGrey{128, 128, 128}, kGreen{0, 128, 0};

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string PassItemText(const TProgressView& v) {
    const TProgressReport& r = v.m_report;
    std::string text = "Pass " + std::to_string(r.m_byPass);
    // Step 1 of pass 1 gives "Pass 1b"; the remainder keeps the character a letter, so step 27 is
    // "b" again.
    if (r.m_byPass < 2 && r.m_byRelaxationStep != 0) text += char('a' + r.m_byRelaxationStep % 26);
    if (r.m_nHeuristics != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%xh", unsigned(r.m_nHeuristics));
        text += std::string(" SH(") + hex + ")";
    }
    text += " ";
    if (v.m_bSafeModeOn) text += "Safe mode ON ";
    return text;
}

std::string MemoryItemText(const TProgressView& v) {
    std::string text = "TR=" + FormatTempRegisterSize(v.m_nRegisterEntries);
    if (v.m_bRegisterCleaning) text += " cleaning";
    if (v.m_nGlobalRegisterBytes != 0) text += " GR=" + FormatMemorySize(v.m_nGlobalRegisterBytes);
    if (!v.m_sThreads.empty()) text += " Thrds=" + v.m_sThreads;
    return text;
}

std::string HeuristicEntryText(uint32_t bit, const std::string& qualifier, uint16_t captureKnightParameter,
                               const char* name) {
    std::string q = qualifier;
    // The parameter joins the qualifier before the brackets are added: "x" and 3 become "(x, 3)",
    // an empty qualifier "(3)".
    if (bit == SH_CAPTUREKNIGHT && captureKnightParameter != 0)
        q += (q.empty() ? "" : ", ") + std::to_string(captureKnightParameter);
    std::string text = std::string(name) + (q.empty() ? "" : "(" + q + ")");
    // The finished text is compared whole and case counts, so other qualifiers of this heuristic
    // keep their own name.
    if (text == "SH_KEEPKINGONTHEEDGE(strict)" || text == "SH_KEEPKINGONTHEEDGE(STRICT)") return "SH_DONTLETKINGMOVE";
    if (text == "SH_KEEPKINGONTHEEDGE(ALMOST_STRICT)") return "SH_DONTLETKINGMOVE(excptns)";
    return text;
}

TRgb HeuristicColour(const TProgressReport& r, uint32_t bit) {
    const bool ffm = (r.m_nHeuristics & SH_FINDFORCEDMATE) != 0;
    // In the preliminary phase the remaining bits skip the branch below and end up blue.
    if (ffm && r.m_bFFMPreliminary) {
        if (bit == SH_FINDFORCEDMATE || bit == SH_KEEPKINGWITHINEXTEDGE) return {255, 69, 0};
    } else if (ffm && bit != SH_FINDFORCEDMATE) {
        if (r.m_chVerifyHeuristics == 0) return {200, 200, 200};
        // Zero has returned above, so only negative values get here.
        if (!r.m_bFFMCustom && r.m_chVerifyHeuristics < 1) return {200, 200, 255};
    }
    return {0, 0, 255};
}

std::string ThreadsItemText(int firstLevel, const std::vector<int>& furtherLevels, unsigned schedulerThreads) {
    std::string levels;
    for (int n : furtherLevels) levels += "*" + std::to_string(n);
    std::string text = std::to_string(firstLevel) + levels;
    if (schedulerThreads != 0) text += "+" + std::to_string(schedulerThreads);
    return text;
}

std::string ProgressThreadsText(const TChessProblem& p) {
    if (p.m_byRunSchedulerLevels == 0 || p.m_bSchedulerDepthLimit || p.m_bCurrentPositionSearch) return {};
    const int threads = std::max<int>(p.m_byThreadCount, 1);
    // The key-move threads still running (all of them until the run starts them).
    const int running = int(RunningKeyMoveThreads());
    // With 4 threads, 2 still running show as 2, while 0 running shows 4; the minimum keeps the
    // figure within the problem's own count.
    const int first = threads > 1 && running > 0 ? std::min(running, threads) : threads;
    const int perLevel = p.m_pMultiThreadRoot != nullptr ? int(p.m_pMultiThreadRoot->GetPrevThreadCount()) : 0;
    std::vector<int> further;
    // Level 0 is the first figure, so this starts at 1. Three levels with 4 threads and 2 per
    // split give "4*2*2".
    for (int level = 1; level < p.m_byThreadLevels; ++level)
        further.push_back(perLevel == 0 || perLevel >= threads ? threads : perLevel);
    return ThreadsItemText(first, further, SchedulerThreadCount());
}

// ------------------------------------------------------------------ layout

namespace {

// Items left to right in rows; the first item whose row falls below the
// panel ends the layout.
class TFlow {
public:
    using TSize = TTextSize;
    TFlow(int width, int height, int textHeight) : m_nWidth(width), m_nHeight(height), m_nText(textHeight) {}

    // An item of the first group: rows t + 2 apart, fitting while t + 1 remains.
    const TPanelRect* First(TProgressPanelLayout& l, const std::string& text, TSize size, TRgb colour, bool yellow) {
        return Place(l, text, size, colour, yellow, m_nText + 2, m_nText + 1);
    }
    // An item of the analysed line: rows as high as its tallest item + 1
    // so far (at least 12), fitting while its height (+ 1 below the first
    // row) remains.
    const TPanelRect* Line(TProgressPanelLayout& l, const std::string& text, TSize size, TRgb colour, bool yellow) {
        // The row height is kept across calls and only grows, so one tall move also spaces the
        // later rows.
        m_nLineRow = std::max({m_nLineRow, size.m_nHeight + 1, 12});
        // Wraps is asked before Place moves the cursor, so an item about to leave the first row
        // already needs the extra pixel: 14 high needs 14 at the top, 15 further down.
        return Place(l, text, size, colour, yellow, m_nLineRow, size.m_nHeight + (m_nY > 0 || Wraps(size) ? 1 : 0));
    }
    // Puts the cursor behind something placed without the flow. A rowAdvance of 0 lets the next
    // item alone decide the height of its row.
    void Continue(int x, int y, int rowAdvance) {
        m_nX = x;
        m_nY = y;
        m_nRow = rowAdvance;
    }
    bool Stopped() const { return m_bStopped; }

private:
    // At the start of a row nothing wraps, so an item wider than the panel is placed there instead
    // of leaving an empty row.
    bool Wraps(TSize size) const { return m_nX > 0 && m_nX + size.m_nWidth > m_nWidth; }
    const TPanelRect* Place(TProgressPanelLayout& l, const std::string& text, TSize size, TRgb colour, bool yellow,
                            int rowAdvance, int needed) {
        // The stop is final; otherwise a later, lower item could still appear after the one left
        // out.
        if (m_bStopped) return nullptr;
        if (Wraps(size)) {
            m_nX = 0;
            m_nY += m_nRow;
            m_nRow = 0;
        }
        // Checked after the wrap, because the item must fit in the row it really lands in.
        if (m_nY + needed > m_nHeight) {
            m_bStopped = true;
            return nullptr;
        }
        m_nRow = std::max(m_nRow, rowAdvance);
        l.m_vItems.push_back({text, {m_nX, m_nY, size.m_nWidth, size.m_nHeight}, colour, yellow, false});
        m_nX += size.m_nWidth + kGap;
        // The pointer leads into the vector and holds only until the next item is added, so
        // callers must copy the rectangle before placing another.
        return &l.m_vItems.back().m_rect;
    }

    int m_nWidth, m_nHeight, m_nText;
    int m_nX = 0, m_nY = 0, m_nRow = 0, m_nLineRow = 0;
    bool m_bStopped = false;
};

}  // namespace

TProgressPanelLayout LayoutProgressPanel(const TProgressView& v, int width, int height, const TPanelMeasure& measure,
                                         bool showHeuristicsList, int hoveredLine, bool remainingMoves) {
    TProgressPanelLayout l;
    const TProgressReport& r = v.m_report;
    // Sized before any early return, so every line index has a rectangle, empty until the line is
    // drawn.
    l.m_vLineRects.resize(r.m_vLines.size());
    if (v.m_bStopping) return l;
    const int t = measure("|ILE|", 0).m_nHeight;
    TFlow flow(width, height, t);

    // The solutions so far, wrapped; the next item follows on its row when
    // it took one row.
    if (!v.m_sHeader.empty()) {
        const std::string header = v.m_sHeader + "... ";
        const TTextSize s = measure(header, width);
        if (t + 1 > height) return l;
        l.m_vItems.push_back({header, {0, 0, s.m_nWidth, s.m_nHeight}, kBlack, false, true});
        // Below two text heights the header took one row. With t = 14, a header 14 high lets the
        // pass item follow beside it; one 28 high sends it to x = 0, y = 30.
        if (s.m_nHeight < 2 * t) flow.Continue(s.m_nWidth + kGap, 0, t + 2);
        else flow.Continue(0, s.m_nHeight + 2, 0);
    }
    const bool list = showHeuristicsList && r.m_nHeuristics != 0;
    const std::string pass = PassItemText(v);
    if (const TPanelRect* rect = flow.First(l, pass, measure(pass, 0), kBlack, list)) l.m_passItem = *rect;
    const std::string memory = MemoryItemText(v);
    flow.First(l, memory, measure(memory, 0), kGrey, false);
    if (list)
        for (const THeuristicEntry& e : r.m_vHeuristics)
            flow.First(l, e.m_sText, measure(e.m_sText, 0), HeuristicColour(r, e.m_nBit), false);

    for (size_t i = 0; i < r.m_vLines.size(); ++i) {
        const TProgressLine& line = r.m_vLines[i];
        const bool hovered = int(i) == hoveredLine;
        const TPanelRect* number = nullptr;
        TPanelRect numberRect;
        if (i % 2 == 0) {
            // Half-moves 1 and 2 both give move 1, and 3 gives move 2.
            const std::string n = std::to_string(remainingMoves ? line.m_shPlySlot : (line.m_shHalfMove + 1) / 2) + ".";
            number = flow.Line(l, n, measure(n, 0), kBlack, false);
            if (number == nullptr) break;
            // Copied now, since placing the move may reallocate the items and leave the pointer
            // dangling.
            numberRect = *number;
        }
        const TPanelRect* text = flow.Line(l, line.m_sMove, measure(line.m_sMove, 0), kBlack, hovered);
        if (text == nullptr) break;
        TPanelRect rect = *text;
        // A number at x = 0 and a move at x = 17, 30 wide, join into one area 47 wide. If the move
        // wrapped, its area covers the move alone.
        if (number != nullptr && numberRect.m_nY == rect.m_nY) {
            rect.m_nWidth = rect.m_nX + rect.m_nWidth - numberRect.m_nX;
            rect.m_nX = numberRect.m_nX;
        }
        l.m_vLineRects[i] = rect;
    }
    // If the loop broke off, the flow has stopped and these items are dropped too.
    if (!v.m_bHidePercent) {
        const std::string percent = Format("%0.1f%%", double(v.m_fPercent));
        flow.Line(l, percent, measure(percent, 0), kGreen, false);
        const std::string positions = std::to_string(v.m_llPositions);
        flow.Line(l, positions, measure(positions, 0), kBlack, false);
    }
    return l;
}

// ------------------------------------------------------------------ thread lines

int16_t TProgressLineMap::Report(uint64_t key, int16_t workerId, int levels, int base, bool& single) {
    const int16_t own = int16_t(workerId - base + 1);
    auto it = m_map.find(key);
    if (it != m_map.end() && it->second != 0) {
        // The key now reports for another worker, so its old number goes. A worker id below the
        // base gets no new entry, and the result is then 0.
        if (levels > 1 && it->second != own) {
            m_map.erase(it);
            single = m_map.size() == 1;
            if (workerId >= base) m_map[key] = own;
        }
        return LineOf(key);
    }
    // Counted before the new key goes in, so the second thread to report sets it.
    single = m_map.size() == 1;
    if (levels > 1) {
        if (workerId >= base) m_map[key] = own;
    } else {
        int16_t& line = m_map[key];
        line = int16_t(m_map.size());
    }
    return LineOf(key);
}

int16_t TProgressLineMap::LineOf(uint64_t key) const {
    const auto it = m_map.find(key);
    return it == m_map.end() ? 0 : it->second;
}

int ProgressLineBase(int levels, int cap, int startThreads) {
    int w = cap;
    if (startThreads > 1 && startThreads < cap) w = startThreads;
    w = std::min(w, 64);
    if (levels < 3) return cap;
    long c = cap;
    // Four levels, a cap of 3 and 2 start threads give 3 * 3 * 3 = 27. The loop stops once the
    // product passes 0x7FFF, before it could overflow, and the result is cut to that limit.
    for (int i = 0; i < levels - 2 && c <= 0x7FFF; ++i) c *= w + 1;
    return int(std::min<long>(c, 0x7FFF));
}

// ------------------------------------------------------------------ reply list

TSearchSlotInfo TakeReplyList(const TProgressLine& line, bool stopping, bool pliesLeft) {
    TSearchSlotInfo info = line.m_replies;
    if (info.m_byCurrent == 0xFF && !stopping && pliesLeft) {
        TSearchSlotInfo observed;
        // Read into a separate object, so a failed read leaves the report's own list intact.
        if (ReadObservedSearchSlot(line.m_shPlySlot, observed)) info = std::move(observed);
    }
    return info;
}

// The list's origin lies 15 pixels inside the left edge; a full column of 20 rows takes 300 of the
// 333 pixels.
TPanelRect ReplyListArea(int x, int y) { return TPanelRect{x - 15, y, 185, 333}; }

std::vector<TReplyCell> LayoutReplyList(const TSearchSlotInfo& s, int x, int y) {
    const unsigned n = std::min<unsigned>(std::min<size_t>(s.m_byCount, s.m_vMoves.size()), 248);
    // The per-reply colours need all three arrays to cover the n replies, otherwise indexing them
    // would run past an end.
    const bool arrays = s.m_vValues.size() >= n && s.m_vResults.size() >= n && s.m_vStates.size() >= n &&
                        !s.m_vStates.empty();
    uint8_t smallest = 0xFF;
    if (arrays)
        for (unsigned i = 0; i < n; ++i)
            if (s.m_vStates[i] & 0x80) smallest = std::min(smallest, s.m_vValues[i]);
    // As n is at most 248, the marker 0xFF always falls out of range and counts as 0.
    const unsigned current = s.m_byCurrent >= n ? 0 : s.m_byCurrent;
    std::vector<TReplyCell> cells;
    for (unsigned i = 0; i < n; ++i) {
        const TMove& m = s.m_vMoves[i];
        const uint8_t kind = m.PromotionKind();
        if (m.m_byFrom >= 64 || m.m_byTo >= 64 || m.m_byFrom == m.m_byTo) continue;
        char letter;
        switch (kind) {
        case 0:
        case KIND_PAWN: letter = ' '; break;
        case KIND_KING: letter = 'K'; break;
        case KIND_BISHOP: letter = 'B'; break;
        case KIND_ROOK: letter = 'R'; break;
        case KIND_QUEEN: letter = 'Q'; break;
        case KIND_KNIGHT: letter = 'N'; break;
        default: continue;
        }
        // Counts placed cells, so skipped replies leave no gap in the columns; the arrays are
        // still read by i.
        const unsigned j = unsigned(cells.size());
        char text[16];
        std::snprintf(text, sizeof text, "%c%d-%c%d%c", 'a' + FileOf(m.m_byFrom), RankOf(m.m_byFrom) + 1,
                      'a' + FileOf(m.m_byTo), RankOf(m.m_byTo) + 1, letter);
        TRgb colour;
        if (arrays) {
            if ((s.m_vStates[i] & 0x80) == 0) colour = TRgb{128, 0, 0};
            else if (s.m_vResults[i] != 0) colour = kGreen;
            else if (s.m_vValues[i] == smallest) colour = kBlack;
            else colour = kGrey;
        } else if (j < s.m_byFinished) {
            colour = kGrey;
        } else if (j > current) {
            colour = kBlack;
        } else {
            // Here j lies from m_byFinished to current. With 3 finished and current 5, cells 3 to
            // 5 are orange; with current 3, cell 3 is green.
            colour = s.m_byFinished < current ? TRgb{255, 128, 0} : kGreen;
        }
        // Cell 23 goes to the second column, fourth row, at x + 50, y + 45.
        cells.push_back({text, TPanelRect{x + 50 * int(j / 20), y + 15 * int(j % 20), 49, 14}, colour});
    }
    return cells;
}
