#pragma once
// The progress panel under the board, without Qt: what the engine reported
// last (the line of play level by level, the pass and its heuristics), the
// texts of its items, the colours of the heuristics list, the flow layout
// of the items in rows, the numbering of the reporting threads' lines, and
// the list of replies of a hovered line's level.
// The window measures the texts in its font and paints the laid-out items.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/run/observed_context.h"
#include "gui/side_panel.h"

class TChessProblem;

// One level of the analysed line.
struct TProgressLine {
    std::string m_sMove;
    uint16_t m_shPlySlot = 0;  // half-moves left before the move (the ply-stack slot it was made in)
    uint16_t m_shHalfMove = 0; // half-moves from the problem's start up to and including it
    int16_t m_shWorkerId = 0;
    std::array<uint8_t, 64> m_aSquares{};  // the position after the move
    // The replies of this level as the reporting context held them.
    TSearchSlotInfo m_replies;
};

// One bit of the heuristics list: its name with the qualifiers.
struct THeuristicEntry {
    uint32_t m_nBit = 0;
    std::string m_sText;
};

// What a report of the engine left for the panel, copied in the progress
// callback while the reporting board is valid.
struct TProgressReport {
    uint64_t m_nSerial = 0;  // raised with every report let through
    std::vector<TProgressLine> m_vLines;
    uint8_t m_byPass = 0;
    uint8_t m_byRelaxationStep = 0;  // shown as a letter after pass 1
    uint32_t m_nHeuristics = 0;
    std::vector<THeuristicEntry> m_vHeuristics;
    // The forced-mate state of the reporting context (the list's colours).
    bool m_bFFMPreliminary = false, m_bFFMCustom = false;
    int8_t m_chVerifyHeuristics = 1;
    bool m_bPliesLeft = false;  // the reporting position had half-moves left
};

// Everything the panel shows: the last report and the run's numbers.
struct TProgressView {
    std::string m_sHeader;  // the solutions found so far
    TProgressReport m_report;
    float m_fPercent = 0;
    int64_t m_llPositions = 0;
    uint64_t m_nRegisterEntries = 0;
    bool m_bRegisterCleaning = false;
    uint64_t m_nGlobalRegisterBytes = 0;
    std::string m_sThreads;     // the text after " Thrds=", empty: not shown
    bool m_bSafeModeOn = false;  // safe mode set although the quick mode is on
    bool m_bStopping = false;    // a stop for all threads: nothing is drawn
    bool m_bHidePercent = false; // Black's defence runs
};

// "Pass 1b SH(1204h) Safe mode ON ".
std::string PassItemText(const TProgressView& v);
// "TR=125MB cleaning GR=3MB Thrds=4*2+3".
std::string MemoryItemText(const TProgressView& v);
// A bit's name with its qualifier text and, for the knight capture, the
// context's parameter; the edge forms that keep the king from moving are
// shown as SH_DONTLETKINGMOVE.
std::string HeuristicEntryText(uint32_t bit, const std::string& qualifier, uint16_t captureKnightParameter,
                               const char* name);
// The colour of a bit of the list: the forced-mate phase marks which bits
// act now.
TRgb HeuristicColour(const TProgressReport& r, uint32_t bit);
// The threads of a scheduler run: the first level's running threads, the
// count of each further level, and the scheduler's slot threads ("4*2+3").
std::string ThreadsItemText(int firstLevel, const std::vector<int>& furtherLevels, unsigned schedulerThreads);
// That text for a running problem; empty unless the run uses the scheduler
// with its depth uncapped and its own thread count.
std::string ProgressThreadsText(const TChessProblem& problem);

// ------------------------------------------------------------------ reply list

// The replies of a hovered line's level: the report's own, or, when the
// reporting context had no reply of that level under analysis (a split
// worker's copy of a level above its split), those of the observed context
// read now, unless the run is stopping or the position had no half-moves left.
TSearchSlotInfo TakeReplyList(const TProgressLine& line, bool stopping, bool pliesLeft);

struct TReplyCell {
    std::string m_sText;  // "e2-e4 ", "a7-a8Q"
    TPanelRect m_rect;    // client coordinates
    TRgb m_colour;
};
// The list painted with its origin at (x, y): 20 rows to a column, 50 x 15
// pixels a reply; replies that are no moves are left out. Coloured by the
// per-reply states when the context had them, else by how far the node got.
std::vector<TReplyCell> LayoutReplyList(const TSearchSlotInfo& s, int x, int y);
// The white area the list is painted on.
TPanelRect ReplyListArea(int x, int y);

// ------------------------------------------------------------------ layout

struct TTextSize {
    int m_nWidth = 0, m_nHeight = 0;
};
// Size of a text in the panel's font: one line (wrapWidth 0) or wrapped
// at words within wrapWidth.
using TPanelMeasure = std::function<TTextSize(const std::string& text, int wrapWidth)>;

struct TPanelItem {
    std::string m_sText;
    TPanelRect m_rect;  // relative to the panel's top-left corner
    TRgb m_colour;
    bool m_bYellow = false;  // the hovered line, or the pass item while its list shows
    bool m_bWrapped = false;
};
struct TProgressPanelLayout {
    std::vector<TPanelItem> m_vItems;
    TPanelRect m_passItem;
    // Per progress line where it was drawn (an even line from its number
    // on when both share a row); empty for lines not drawn.
    std::vector<TPanelRect> m_vLineRects;
};

// Lays the items out in rows within width x height: an item that does not
// fit in the rest of a row starts the next, 5 pixels between items, and
// everything from the first item whose row falls below the panel is left
// out. `remainingMoves`: lines are numbered by their ply slot instead of
// their move number.
TProgressPanelLayout LayoutProgressPanel(const TProgressView& v, int width, int height, const TPanelMeasure& measure,
                                         bool showHeuristicsList, int hoveredLine, bool remainingMoves);

// ------------------------------------------------------------------ thread lines

// Which line number each reporting thread has (a thread is known by the
// ply stack of its search context, the key). With one multithreading level
// lines are given in the order of the threads' first reports; with more,
// each worker has the line of its worker id beyond the first `base` ids.
class TProgressLineMap {
public:
    // A report of `key` from worker `workerId`; `single` is set when the
    // map held one entry (the panel then repaints whole). Returns the key's
    // line (0 none).
    int16_t Report(uint64_t key, int16_t workerId, int levels, int base, bool& single);
    int16_t LineOf(uint64_t key) const;
    void Erase(uint64_t key) { m_map.erase(key); }
    void Clear() { m_map.clear(); }
    size_t Size() const { return m_map.size(); }

private:
    std::map<uint64_t, int16_t> m_map;
};
// The worker ids of the first line: cap x (w + 1)^(levels - 2) from three
// levels on, else cap; w is the split cap, or the start object's thread
// count s when 1 < s < cap, at most 64.
int ProgressLineBase(int levels, int capPerSplit, int startThreads);
