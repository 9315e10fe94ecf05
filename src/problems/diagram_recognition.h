#pragma once
// Reads a printed chess diagram from a picture: the board is found by the
// alternation of light and darker squares along rows and columns, each of
// the 8 x 8 squares is measured (pixel runs of the outlined drawing) and
// classified as empty or a white or black piece. The bottom band of the
// board is rank 1 and the left band file a, whatever the drawing meant.
#include <cstddef>
#include <cstdint>
#include <vector>

// The measurements of one square (inner rows and columns, without the
// square's outermost pixels).
struct TSquareFeatures {
    int16_t m_shInkedRows = 0;   // rows between first and last inked row with ink
    int16_t m_shInkHeight = 0;   // last inked row - first + 1
    int16_t m_shAverageSpan = 0;
    int16_t m_shInnerWidth = 0;
    bool m_bWideTop = false;
    int16_t m_shBrokenRows = 0;  // rows whose inside changes dark/light more than once
    uint8_t m_byNarrowTopRows = 0;
    uint8_t m_byThinTopRows = 0;
    uint8_t m_byBaseRows = 0;
    uint8_t m_byMiddleWidth = 0;
    uint32_t m_nSpanPixels = 0, m_nLightPixels = 0, m_nGreyPixels = 0;
    uint8_t m_byOffCentreRows = 0;
};

class TDiagramRecognizer {
public:
    // Largest side accepted: the measurements use 16-bit sizes.
    static constexpr int kMaxSide = 32767;

    // 32-bit pixels (blue in the low byte, then green, red), `width` per row;
    // rows bottom-up as a device-independent bitmap has them, or top-down.
    // True when a board was found; the squares are then in m_aSquares.
    bool Recognize(int width, int height, const uint32_t* pixels, bool bottomUp = true);

    uint8_t ClassifySquare(int x0, int y0, int x1, int y1, int file, int rank) const;
    // The piece the measurements of a square on `file` and `rank` tell.
    static uint8_t ClassifyFeatures(const TSquareFeatures& f, int file, int rank);
    void MeasureSquare(int x0, int y0, int x1, int y1, TSquareFeatures& f) const;
    bool IsBoardColumn(int x) const;
    bool IsBoardRow(int y) const;

    int16_t m_shWidth = 0, m_shHeight = 0;
    std::vector<uint8_t> m_vGrey;  // row 0 at the top
    uint8_t m_byLightThreshold = 210;
    uint8_t m_byDarkThreshold = 96;
    int16_t m_shLeft = -1, m_shTop = -1, m_shRight = -1, m_shBottom = -1;
    int16_t m_shBoardWidth = 0, m_shBoardHeight = 0;
    uint8_t m_aSquares[64] = {};  // rank * 8 + file, piece codes of TChessboard

private:
    uint8_t Grey(int x, int y) const { return m_vGrey[size_t(y) * size_t(m_shWidth) + size_t(x)]; }
    void ChooseLightThreshold();
    bool IsBoardLine(int fixed, bool column) const;
};
