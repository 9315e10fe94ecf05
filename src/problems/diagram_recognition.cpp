/*
 * Reads a chess diagram from a picture and assigns a piece code to each of the 64 squares. The
 * pixels become a grey image, from which a light threshold is chosen; with it the board edges are
 * found as the outermost lines that alternate like a chessboard. The area inside is cut into
 * squares, each square's drawing is scanned row by row into a set of shape features, and a fixed
 * sequence of tests turns those into a piece and colour. Each stage relies on members set by the
 * one before, so the order in Recognize matters.
 */
#include "problems/diagram_recognition.h"

#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"

namespace {

// One row of a square, scanned from both sides for the edge of the ink.
struct TRowScan {
    int m_nLeftBoundary = -1, m_nLeftStop = 0;   // -1: no ink in the row
    int m_nRightBoundary = -1, m_nRightStop = 0;
};

}  // namespace

// Expects width * height pixels with no padding between rows. After a false result m_aSquares has
// not been written by this call, so it may still hold the squares of an earlier picture.
bool TDiagramRecognizer::Recognize(int width, int height, const uint32_t* pixels, bool bottomUp) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || pixels == nullptr) return false;
    m_shWidth = static_cast<int16_t>(width);
    m_shHeight = static_cast<int16_t>(height);
    m_vGrey.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(bottomUp ? height - 1 - y : y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // The plain average of the three low bytes does not depend on their channel order; the
            // top byte is ignored.
            m_vGrey[size_t(y) * size_t(width) + size_t(x)] =
                static_cast<uint8_t>(((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3);
        }
    }
    // Has to come before the edge search, because IsBoardLine compares against the threshold
    // chosen here.
    ChooseLightThreshold();
    m_shLeft = m_shRight = m_shTop = m_shBottom = -1;
    // The four searches run inward from the picture's edges and stop at the first hit, since the
    // loop condition tests the member being set.
    for (int x = 0; x < width && m_shLeft < 0; ++x)
        if (IsBoardColumn(x)) m_shLeft = static_cast<int16_t>(x);
    for (int x = width - 1; x >= 0 && m_shRight < 0; --x)
        if (IsBoardColumn(x)) m_shRight = static_cast<int16_t>(x);
    for (int y = 0; y < height && m_shTop < 0; ++y)
        if (IsBoardRow(y)) m_shTop = static_cast<int16_t>(y);
    for (int y = height - 1; y >= 0 && m_shBottom < 0; --y)
        if (IsBoardRow(y)) m_shBottom = static_cast<int16_t>(y);
    if (m_shLeft < 0 || m_shRight < 0 || m_shTop < 0 || m_shBottom < 0) return false;
    m_shBoardWidth = static_cast<int16_t>(m_shRight - m_shLeft + 1);
    m_shBoardHeight = static_cast<int16_t>(m_shBottom - m_shTop + 1);
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            // Multiplying before dividing spreads the rounding and leaves no gaps: a board 403
            // wide gets squares 0-49, 50-99, 100-150 and so on, the last one ending at 402. Both
            // ends are inclusive.
            const int x0 = m_shLeft + f * m_shBoardWidth / 8, x1 = m_shLeft + (f + 1) * m_shBoardWidth / 8 - 1;
            // Picture rows count downward and ranks upward, hence 7 - r: index 0 is the bottom
            // left square.
            const int y0 = m_shTop + (7 - r) * m_shBoardHeight / 8, y1 = m_shTop + (8 - r) * m_shBoardHeight / 8 - 1;
            m_aSquares[r * 8 + f] = ClassifySquare(x0, y0, x1, y1, f, r);
        }
    return true;
}

// Builds a histogram of every fourth pixel in 16 bins of 16 grey levels and looks for the dip
// below the bright background. If no bin meets the conditions, 210 stays.
void TDiagramRecognizer::ChooseLightThreshold() {
    uint64_t bins[16] = {};
    uint64_t n = 0;
    for (size_t i = 0; i < m_vGrey.size(); i += 4, ++n) ++bins[m_vGrey[i] / 16];
    const uint64_t q = n / 4;
    m_byLightThreshold = 210;
    if (bins[15] > q) {
        m_byLightThreshold = 240;
        return;
    }
    uint64_t above = bins[15];
    for (int b = 14; b >= 0; --b) {
        // The first clear rise below the brightest quarter marks the next darker group, and the
        // threshold goes to that bin's upper edge. With 1000 samples, none above bin 12, and 400,
        // 10 and 60 in bins 12, 11 and 10, bin 10 qualifies (400 > 250, 60 - 10 > 10) and gives
        // 176.
        if (above > q && bins[b] > bins[b + 1] && bins[b] - bins[b + 1] > n / 100) {
            int t = (b + 1) * 16;
            // A low threshold right above a well filled bin moves up one bin: 160 becomes 176.
            if (t < 180 && bins[b] > q) t += 16;
            m_byLightThreshold = static_cast<uint8_t>(t);
            return;
        }
        above += bins[b];
    }
}

// Tells whether a picture line crosses alternating squares: it needs at least four long light and
// four long dark runs. A plain margin or a solid frame line has too few runs to pass.
bool TDiagramRecognizer::IsBoardLine(int fixed, bool column) const {
    const int length = column ? m_shHeight : m_shWidth;
    // For a length of 400 the minimum is 25, for 80 it is 10. From 192 on it is length / 16, so
    // the squares must measure at least that much and the board about half the picture.
    const int minRun = std::max(std::min(length / 8, 12), length / 16);
    int longLight = 0, longDark = 0, run = 0;
    bool light = false;
    for (int i = 0; i < length; ++i) {
        const bool l = (column ? Grey(fixed, i) : Grey(i, fixed)) > m_byLightThreshold;
        if (i > 0 && l != light) {
            if (run >= minRun) ++(light ? longLight : longDark);
            run = 0;
        }
        light = l;
        ++run;
    }
    // The last run has no change of shade after it, so it is counted here.
    if (run >= minRun) ++(light ? longLight : longDark);
    return longLight + longDark >= 8 && longLight >= 4 && longDark >= 4;
}

bool TDiagramRecognizer::IsBoardColumn(int x) const { return IsBoardLine(x, true); }
bool TDiagramRecognizer::IsBoardRow(int y) const { return IsBoardLine(y, false); }

void TDiagramRecognizer::MeasureSquare(int x0, int y0, int x1, int y1, TSquareFeatures& f) const {
    f = TSquareFeatures{};
    // One pixel is left out on each side, so border lines do not count as ink: a square from 0 to
    // 49 has an inner width of 48.
    const int w = x1 - x0 - 1;        // inner width
    const int rows = y1 - y0 - 1;     // inner rows
    f.m_shInnerWidth = static_cast<int16_t>(w);
    if (w <= 0 || rows <= 0) return;
    const uint8_t lightT = m_byLightThreshold, darkT = m_byDarkThreshold;
    auto pixel = [&](int row, int x) { return Grey(x0 + 1 + x, y0 + 1 + row); };
    auto isLight = [&](uint8_t g) { return g >= lightT; };
    auto isDark = [&](uint8_t g) { return g < darkT; };
    auto scanLeft = [&](int row, TRowScan& s) {
        // Starting as light keeps a light first pixel from being taken for the far side of an
        // outline.
        bool previousLight = true;
        for (int x = 0; x < w; ++x) {
            const uint8_t g = pixel(row, x);
            if (isDark(g)) {
                s.m_nLeftStop = x;
                // The stop is the outline itself, the boundary the first pixel behind it. With 7
                // dark, 8 grey and 9 light, the stop is 7 and the boundary 9.
                s.m_nLeftBoundary = x < w - 2 && pixel(row, x + 1) < lightT && isLight(pixel(row, x + 2)) ? x + 2 : x + 1;
                return;
            }
            // Light after grey counts as an edge too, so a thin outline that does not reach the
            // dark threshold is still found.
            if (isLight(g) && !previousLight) {
                s.m_nLeftStop = x;
                s.m_nLeftBoundary = x;
                return;
            }
            previousLight = isLight(g);
        }
        s.m_nLeftStop = w;
        s.m_nLeftBoundary = -1;
    };
    auto scanRight = [&](int row, TRowScan& s) {
        bool previousLight = true;
        for (int x = w - 1; x >= 0; --x) {
            const uint8_t g = pixel(row, x);
            if (isDark(g)) {
                s.m_nRightStop = x;
                s.m_nRightBoundary = x >= 2 && pixel(row, x - 1) < lightT && isLight(pixel(row, x - 2)) ? x - 2 : x - 1;
                return;
            }
            if (isLight(g) && !previousLight) {
                s.m_nRightStop = x;
                s.m_nRightBoundary = x;
                return;
            }
            previousLight = isLight(g);
        }
        s.m_nRightStop = -1;
        s.m_nRightBoundary = -1;
    };

    std::vector<TRowScan> scans(static_cast<size_t>(rows));
    int first = -1, last = -1;
    for (int row = 0; row < rows; ++row) {
        scanLeft(row, scans[row]);
        if (scans[row].m_nLeftBoundary >= 0) {
            if (first < 0) first = row;
            last = row;
        }
    }
    if (first < 0) return;  // empty square
    for (int row = first; row <= last; ++row)
        if (scans[row].m_nLeftBoundary >= 0) scanRight(row, scans[row]);

    // The base: full-width rows from the bottom of the drawing upward.
    int baseRightEdge = 0;
    for (int row = last; row >= first; --row) {
        const TRowScan& s = scans[row];
        if (s.m_nLeftBoundary < 0) break;
        // Taken before the width test, so the edge is set even if the lowest row is too narrow for
        // a base. The widths below are measured from each row's left stop to this one common edge.
        baseRightEdge = s.m_nRightStop;
        if (s.m_nRightBoundary - s.m_nLeftBoundary + 1 < 2 * w / 3) break;
        ++f.m_byBaseRows;
    }
    if (first < last) {
        const int middle = (first + last) / 2;
        int widest = 0;
        // With 48 inner rows the band reaches 4 rows above and below the middle of the drawing.
        for (int row = std::max(0, middle - rows / 12); row <= std::min(rows - 1, middle + rows / 12); ++row)
            if (scans[row].m_nLeftBoundary >= 0)
                widest = std::max(widest, baseRightEdge - scans[row].m_nLeftStop + 1);
        f.m_byMiddleWidth = static_cast<uint8_t>(std::clamp(widest, 0, 255));
        // The top zone is 16 % of a square's height: 8 rows for a board 400 high. A row there
        // counts as wide from three quarters of a square on, 37 pixels for a board 400 wide.
        const int topRows = first + (m_shBoardHeight / 8 * 16) / 100;
        for (int row = first; row <= std::min(last, topRows); ++row)
            if (scans[row].m_nLeftBoundary >= 0 &&
                baseRightEdge - scans[row].m_nLeftStop + 1 >= (m_shBoardWidth / 8 * 3) / 4)
                f.m_bWideTop = true;
    }
    for (int row = first; row <= last; ++row) {
        const TRowScan& s = scans[row];
        if (s.m_nLeftBoundary < 0) continue;
        // The sum of the boundaries is twice the row's centre, so a limit of 6 means about 3
        // pixels off centre. A row from 10 to 30 at inner width 48 gives 8. The loop ends at the
        // first centred row with a real span, so the count describes the top of the drawing.
        const int offset = std::abs(s.m_nRightBoundary + s.m_nLeftBoundary - w);
        if (offset >= 6) {
            ++f.m_byOffCentreRows;
        } else if (s.m_nLeftBoundary <= s.m_nRightBoundary && s.m_nLeftStop < s.m_nRightStop) {
            break;
        }
    }
    int inked = 0, spanSum = 0;
    for (int row = first; row <= last; ++row) {
        const TRowScan& s = scans[row];
        if (s.m_nLeftBoundary < 0) continue;
        if (s.m_nLeftBoundary < s.m_nRightBoundary) {
            const int span = s.m_nRightStop - s.m_nLeftStop + 1;
            // The counter equals `inked` just as long as all inked rows so far were thin, so it
            // measures an unbroken run from the top. The narrow counter below works the same way,
            // with a limit of 12 pixels at width 48.
            if (f.m_byThinTopRows == inked && w > 34 && span <= 4) ++f.m_byThinTopRows;
            if (f.m_byNarrowTopRows == inked && span <= w / 4) ++f.m_byNarrowTopRows;
            spanSum += span;
            // Two rows at the top and two at the bottom are left out, so the outline there does
            // not weigh in the colour counts.
            if (row > first + 1 && row < last - 1) {
                f.m_nSpanPixels += uint32_t(s.m_nRightBoundary - s.m_nLeftBoundary + 1);
                int changes = 0, previous = 0;  // previous: 1 light, -1 dark, 0 none yet
                for (int x = s.m_nLeftBoundary; x <= s.m_nRightBoundary; ++x) {
                    const uint8_t g = pixel(row, x);
                    if (isLight(g)) ++f.m_nLightPixels;
                    else if (!isDark(g)) ++f.m_nGreyPixels;
                    if (x == s.m_nLeftBoundary || x == s.m_nRightBoundary) continue;
                    const int cls = isLight(g) ? 1 : isDark(g) ? -1 : 0;
                    if (cls != 0) {
                        if (previous != 0 && cls != previous) ++changes;
                        previous = cls;
                    }
                }
                // One dark line across a light body already makes two changes, light to dark and
                // back. Grey pixels do not count as a change.
                if (changes > 1) ++f.m_shBrokenRows;
            }
        } else {
            // The boundaries meet or cross, so nothing lies inside the outline; the row counts as
            // thin and narrow with a span of 1.
            if (f.m_byThinTopRows == inked) ++f.m_byThinTopRows;
            if (f.m_byNarrowTopRows == inked) ++f.m_byNarrowTopRows;
            spanSum += 1;
        }
        ++inked;
    }
    f.m_shInkedRows = static_cast<int16_t>(inked);
    f.m_shInkHeight = static_cast<int16_t>(last - first + 1);
    f.m_shAverageSpan = static_cast<int16_t>(inked ? spanSum / inked : 0);
}

uint8_t TDiagramRecognizer::ClassifySquare(int x0, int y0, int x1, int y1, int file, int rank) const {
    TSquareFeatures f;
    MeasureSquare(x0, y0, x1, y1, f);
    return ClassifyFeatures(f, file, rank);
}

// The tests run in order and the first match wins, so each one relies on the earlier ones having
// failed; moving one changes the results of those after it.
uint8_t TDiagramRecognizer::ClassifyFeatures(const TSquareFeatures& f, int file, int rank) {
    if (f.m_shInkedRows <= 2) return NO_PIECE;
    const int64_t light = f.m_nLightPixels, grey = f.m_nGreyPixels;
    const int64_t dark = int64_t(f.m_nSpanPixels) - light - grey;
    const uint8_t colour = light < dark ? COLOUR_BLACK : COLOUR_WHITE;
    const int w = f.m_shInnerWidth;
    // Heavy means much inner drawing. The pixel limit is half the average span per ink row: 800
    // span pixels over 40 rows give 10. The lower bound of 1 prevents a division by zero.
    const bool heavy = f.m_shBrokenRows > 2 ||
                       std::min(light, dark) + grey > int64_t(f.m_nSpanPixels) / (2 * std::max<int>(1, f.m_shInkHeight));
    const bool wideMiddle = f.m_byMiddleWidth > w / 2;
    if (f.m_byOffCentreRows >= 2 && wideMiddle) return colour | KIND_KNIGHT;
    if (f.m_byNarrowTopRows >= 3 && heavy && f.m_byBaseRows >= 2) return colour | KIND_BISHOP;
    if (rank >= 1 && rank <= 6 && f.m_byNarrowTopRows >= 3 && !heavy) return colour | KIND_PAWN;
    // Three thin top rows are also narrow ones, so a heavy drawing with two or more base rows has
    // already been taken as a bishop. A king gets here with fewer than two.
    if (heavy && wideMiddle && (f.m_byThinTopRows >= 3 || (f.m_byNarrowTopRows >= 3 && f.m_byMiddleWidth >= 3 * w / 4)))
        return colour | KIND_KING;
    if (wideMiddle && (f.m_bWideTop || f.m_shAverageSpan >= 6 * w / 10)) {
        // On the darker squares the queen's own hatching can outweigh its colour.
        if ((rank + file) % 2 == 1) return colour | KIND_QUEEN;
        // White needs just over 60 % of the dark count here: light 350 against dark 500 gives 583
        // > 500, although the plain comparison above says black.
        return ((light * 10 / 6 > dark || light + grey > dark) ? COLOUR_WHITE : COLOUR_BLACK) | KIND_QUEEN;
    }
    if (f.m_byNarrowTopRows < 3 && !wideMiddle) return colour | KIND_ROOK;
    // What is left counts as a pawn, except on the first and last rank, where no pawn can stand.
    return colour | (rank == 0 || rank == 7 ? KIND_BISHOP : KIND_PAWN);
}
