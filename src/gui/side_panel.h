#pragma once
// The side panel beside the board, without Qt: the list of moves made (with
// the moves that can be replayed, numbers, check and mate signs, the
// variant colours, comments and variant marks), or on the "Position
// details" tab the result of every move of the shown position; and the
// small tools around it: the threads box, the thread peek, the walk to a
// clicked move, the variant cycle of a variant mark.
//
// Places are client pixels of the window's layout: cells of 80 pixels from
// x 440, rows of 25 pixels (16 from 25 half-moves on) from y 130.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "problems/variants.h"

struct TPanelRect {
    int m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
    // left <= x < right, top <= y <= bottom, as the window's hit tests.
    bool Contains(int x, int y) const {
        return x >= m_nX && x < m_nX + m_nWidth && y >= m_nY && y <= m_nY + m_nHeight - 1;
    }
};
struct TRgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const TRgb&) const = default;
};

// One half-move of the list.
struct TMoveCell {
    int m_nIndex = 0;      // half-move counted from the start, 0 = White's first
    int m_nRow = 0;        // screen row
    int m_nColumn = 0;     // 0 White, 1 Black
    TPanelRect m_rect;     // the cell (the number box lies left of it for column 0)
    std::string m_sNumber; // "N." in column 0
    std::string m_sText;   // the move with its sign
    TRgb m_colour;
    bool m_bReplayable = false;
    bool m_bComment = false;
    std::string m_sTip;    // the comment, or the cell's help
    // Variants that branch at this half-move (a variant mark), by name.
    std::vector<std::wstring> m_vBranching;
};

struct TMoveListLayout {
    bool m_bShown = false;
    int m_nRowHeight = 25;
    int m_nFirstIndex = 0;  // the half-move in row 0
    int m_nLastRow = -1, m_nLastColumn = 0;
    int m_nListedReplayable = 0;
    std::vector<TMoveCell> m_vCells;  // in half-move order
    TPanelRect m_mainVariantMarker;
};

// The move list of `shown` (a position of the line of `problem`); `searching`
// while a search of the problem runs (nothing is listed then).
TMoveListLayout LayoutMoveList(const TChessboard& shown, const TChessProblem& problem, const TTakenBackList& replayable,
                               bool searching, int language);

// The cell under a point, -1 none.
int MoveCellAt(const TMoveListLayout& layout, int x, int y);
// The walk to a clicked move: > 0 moves to replay, < 0 moves to take back, 0
// nothing (a cell after the last one, or the current position's own).
int WalkToClickedMove(const TMoveListLayout& layout, int x, int y);

// One line of the position details.
struct TDetailLine {
    TMove m_Move{};
    std::string m_sText;
    TRgb m_colour;
    TPanelRect m_rect;
};
struct TPositionDetails {
    std::vector<TDetailLine> m_vLines;
    std::string m_sUnavailable;  // "Last move - details unavailable"
};
// From the global register (or, without one, the cached tablebase answer).
TPositionDetails LayoutPositionDetails(TChessboard& shown, int language);
// Whether the position has anything for the details: an entry of the
// global register (small positions and the single-queen-mate pattern, asked
// only while no search runs) or a cached tablebase answer (up to 7 men).
bool HasPositionDetailsSource(const TChessboard& shown, bool searchRunning);

// The threads box: a click in its lower half lowers the count, in the upper
// half raises it while threads^levels stay below 32767; 1..32.
uint32_t ClickThreadsBox(uint32_t threads, int levels, bool upperHalf);
// The thread peek: -1 (all), 1 .. highest, cycled up or down.
int16_t ClickThreadPeek(int16_t peeked, int16_t highest, bool upperHalf);
// The highest peekable worker of a run with `threads` threads on `levels`
// levels (two per split with extra workers), capped by the split limit.
int16_t HighestPeekableThread(int threads, int levels, bool extraSplitWorkers, int splitLimit, int largestExtraWorker,
                              int processors);

// The cycle through the variants of a variant mark: each click on the same
// mark shows the next variant not shown yet (variants with the same moves
// count as shown), then starts again.
class TVariantCycle {
public:
    // `key`: the mark (its half-move); `variants`: in name order.
    std::wstring Next(int key, const std::vector<std::wstring>& variants, const TChessProblem& problem);

private:
    int m_nKey = -1;
    size_t m_nCount = 0;
    std::set<std::wstring> m_setShown;
};
