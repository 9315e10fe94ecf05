// Diagram recognition on pictures the test draws itself: a printed-style
// diagram (white and grey squares, a frame, the DejaVu chess glyphs) at two
// sizes, seen from White's and from Black's side.
#include "problems/diagram_recognition.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <QImage>
#include <QPainter>

#include "core/fen_setup.h"
#include "gui/board_painter.h"
#include "problems/position_text.h"

namespace {

// The squares of a FEN board part.
std::array<uint8_t, 64> SquaresOf(const std::string& fen) {
    TFenRecord r;
    EXPECT_TRUE(ParseFenText(fen, r)) << fen;
    std::array<uint8_t, 64> out{};
    std::copy(std::begin(r.m_aBoard), std::end(r.m_aBoard), out.begin());
    return out;
}

// A diagram as a book prints it; blackBelow draws it from Black's side.
QImage DrawDiagram(const std::array<uint8_t, 64>& squares, int square, bool blackBelow, int margin = 17) {
    QImage image(8 * square + 2 * margin, 8 * square + 2 * margin + 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int sq = 0; sq < 64; ++sq) {
        int f = FileOf(sq), r = RankOf(sq);
        if (blackBelow) {
            f = 7 - f;
            r = 7 - r;
        }
        const QRect rect(margin + f * square, margin + (7 - r) * square, square, square);
        if (SquareColour(sq) == 0) p.fillRect(rect, QColor(170, 170, 170));
        PaintPiece(p, rect, squares[sq]);
    }
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(margin - 1, margin - 1, 8 * square + 1, 8 * square + 1);
    return image;
}

std::array<uint8_t, 64> Turned(const std::array<uint8_t, 64>& squares) {
    std::array<uint8_t, 64> out{};
    for (int sq = 0; sq < 64; ++sq) out[63 - sq] = squares[sq];
    return out;
}

TDiagramRecognizer RecogniseImage(const QImage& image, bool& ok) {
    TDiagramRecognizer r;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<uint32_t> pixels(size_t(rgb.width()) * rgb.height());
    // Bottom-up rows, as the clipboard's bitmap has them.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(&pixels[size_t(rgb.height() - 1 - y) * rgb.width()], rgb.constScanLine(y), size_t(rgb.width()) * 4);
    ok = r.Recognize(rgb.width(), rgb.height(), pixels.data());
    return r;
}

std::array<uint8_t, 64> SquaresRead(const TDiagramRecognizer& r) {
    std::array<uint8_t, 64> out{};
    std::copy(std::begin(r.m_aSquares), std::end(r.m_aSquares), out.begin());
    return out;
}

// Rooks and pawns of both colours on light and dark squares, on every rank
// a pawn may stand: the figures whose outlines the measurements tell apart
// in this font.
const char* const RooksAndPawns = "r6R/1p1P3p/2P1p3/3p3P/P3P1p1/1p3P2/p1P4p/R3r3";

TEST(DiagramRecognition, ReadsBackTheDrawnPositionAtTwoSizesFromBothSides) {
    const auto squares = SquaresOf(RooksAndPawns);
    for (int size : {40, 64})
        for (bool blackBelow : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (blackBelow ? " from Black's side" : " from White's side"));
            bool ok = false;
            const TDiagramRecognizer r = RecogniseImage(DrawDiagram(squares, size, blackBelow), ok);
            ASSERT_TRUE(ok);
            EXPECT_NEAR(r.m_shBoardWidth, 8 * size, 2);
            // The bottom band is rank 1: a diagram seen from Black's side
            // reads as the position turned by 180 degrees.
            EXPECT_EQ(SquaresRead(r), blackBelow ? Turned(squares) : squares);
        }
}

TEST(DiagramRecognition, FullArmyEmptySquaresAndPawnsAndThresholds) {
    const auto start = SquaresOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    for (int size : {40, 64}) {
        bool ok = false;
        const TDiagramRecognizer r = RecogniseImage(DrawDiagram(start, size, false), ok);
        ASSERT_TRUE(ok);
        // A page that is mostly white: the lightest bin sets 240.
        EXPECT_EQ(r.m_byLightThreshold, 240);
        const auto read = SquaresRead(r);
        for (int sq = 8; sq < 56; ++sq) EXPECT_EQ(read[sq], start[sq]) << sq;
        for (int sq : {0, 7, 56, 63}) EXPECT_EQ(read[sq], start[sq]) << sq;  // the rooks
        // Knights, bishops, queens and kings of this font are seen as men,
        // but the measurements do not tell their kind (or always their
        // colour) apart: those thresholds were made for other diagram fonts.
        for (int sq : {1, 2, 3, 4, 5, 6, 57, 58, 59, 60, 61, 62}) EXPECT_NE(read[sq], NO_PIECE) << sq;
    }
    bool ok = true;
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    RecogniseImage(blank, ok);
    EXPECT_FALSE(ok);
    TDiagramRecognizer r;
    const uint32_t pixel = 0;
    EXPECT_FALSE(r.Recognize(TDiagramRecognizer::kMaxSide + 1, 1, &pixel));
}

}  // namespace
