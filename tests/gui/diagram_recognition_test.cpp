// Diagram recognition on pictures the test draws itself: a printed-style
// diagram (white and grey squares, a frame, the DejaVu chess glyphs) at two
// sizes, seen from White's and from Black's side.
#include "problems/diagram_recognition.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <QImage>
#include <QPainter>

#include "board/fen_setup.h"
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

// The decision of one square from its measurements, rule by rule: an inner
// width of 40, ink 30 rows high over 1000 span pixels, so that "heavy"
// starts above 16 mixed pixels.
TEST(DiagramRecognition, SquareDecisionsFromTheirMeasurements) {
    struct Row {
        const char* what;
        int16_t inked = 20, brokenRows = 0, averageSpan = 10;
        uint8_t narrowTop = 0, thinTop = 0, base = 0, middle = 10, offCentre = 0;
        bool wideTop = false;
        uint32_t light = 1000, grey = 0;
        int file = 1, rank = 3;
        uint8_t piece;
    };
    auto row = [](const char* what, uint8_t piece, auto&& set) {
        Row r;
        r.what = what;
        r.piece = piece;
        set(r);
        return r;
    };
    const uint8_t W = COLOUR_WHITE, B = COLOUR_BLACK;
    const Row rows[] = {
        row("two inked rows", NO_PIECE, [](Row& r) { r.inked = 2; }),
        row("three inked rows, narrow and thin", W | KIND_ROOK, [](Row& r) { r.inked = 3; }),
        row("off-centre with a wide middle", W | KIND_KNIGHT, [](Row& r) { r.offCentre = 2; r.middle = 21; }),
        row("one off-centre row", W | KIND_QUEEN, [](Row& r) { r.offCentre = 1; r.middle = 21; r.wideTop = true; }),
        row("off-centre, middle at half", W | KIND_ROOK, [](Row& r) { r.offCentre = 2; r.middle = 20; }),
        row("narrow top, heavy, base", W | KIND_BISHOP, [](Row& r) { r.narrowTop = 3; r.base = 2; r.brokenRows = 3; }),
        row("narrow top, heavy, one base row", W | KIND_PAWN, [](Row& r) { r.narrowTop = 3; r.base = 1; r.brokenRows = 3; }),
        row("narrow top, light", W | KIND_PAWN, [](Row& r) { r.narrowTop = 3; r.base = 2; r.brokenRows = 2; }),
        row("narrow top, light, first rank", W | KIND_BISHOP, [](Row& r) { r.narrowTop = 3; r.rank = 0; }),
        row("narrow top, light, last rank", W | KIND_BISHOP, [](Row& r) { r.narrowTop = 3; r.rank = 7; }),
        row("two narrow top rows", W | KIND_ROOK, [](Row& r) { r.narrowTop = 2; }),
        row("mixed 16: not heavy", W | KIND_PAWN, [](Row& r) { r.narrowTop = 3; r.base = 2; r.light = 984; }),
        row("mixed 17: heavy", W | KIND_BISHOP, [](Row& r) { r.narrowTop = 3; r.base = 2; r.light = 983; }),
        row("heavy, wide middle, thin top", W | KIND_KING, [](Row& r) { r.thinTop = 3; r.middle = 21; r.brokenRows = 3; }),
        row("wide middle, thin top, not heavy", W | KIND_PAWN, [](Row& r) { r.thinTop = 3; r.middle = 21; r.averageSpan = 23; }),
        row("heavy, narrow top, middle 3/4", W | KIND_KING, [](Row& r) { r.narrowTop = 3; r.middle = 30; r.brokenRows = 3; }),
        row("heavy, narrow top, middle below 3/4", W | KIND_PAWN, [](Row& r) { r.narrowTop = 3; r.middle = 29; r.brokenRows = 3; }),
        row("wide middle and wide top", W | KIND_QUEEN, [](Row& r) { r.middle = 21; r.wideTop = true; }),
        row("wide middle, average span 6/10", W | KIND_QUEEN, [](Row& r) { r.middle = 21; r.averageSpan = 24; }),
        row("wide middle, average span below", W | KIND_PAWN, [](Row& r) { r.middle = 21; r.averageSpan = 23; }),
        row("mostly dark", B | KIND_ROOK, [](Row& r) { r.light = 400; }),
        row("light as dark", W | KIND_ROOK, [](Row& r) { r.light = 500; }),
        // A queen on an odd square keeps the usual colour; on the others
        // light x 10 / 6 above the dark pixels, or light + grey, makes it white.
        row("queen, odd square", B | KIND_QUEEN, [](Row& r) { r.middle = 21; r.wideTop = true; r.light = 400; r.file = 0; }),
        row("queen, even square", W | KIND_QUEEN, [](Row& r) { r.middle = 21; r.wideTop = true; r.light = 400; }),
        row("queen, even square, dark", B | KIND_QUEEN, [](Row& r) { r.middle = 21; r.wideTop = true; r.light = 300; }),
        row("queen, even square, grey", W | KIND_QUEEN,
            [](Row& r) { r.middle = 21; r.wideTop = true; r.light = 100; r.grey = 500; }),
        row("queen, odd square, grey", B | KIND_QUEEN,
            [](Row& r) { r.middle = 21; r.wideTop = true; r.light = 100; r.grey = 500; r.file = 0; }),
    };
    for (const Row& r : rows) {
        TSquareFeatures f;
        f.m_shInkedRows = r.inked;
        f.m_shInkHeight = 30;
        f.m_shAverageSpan = r.averageSpan;
        f.m_shInnerWidth = 40;
        f.m_bWideTop = r.wideTop;
        f.m_shBrokenRows = r.brokenRows;
        f.m_byNarrowTopRows = r.narrowTop;
        f.m_byThinTopRows = r.thinTop;
        f.m_byBaseRows = r.base;
        f.m_byMiddleWidth = r.middle;
        f.m_nSpanPixels = 1000;
        f.m_nLightPixels = r.light;
        f.m_nGreyPixels = r.grey;
        f.m_byOffCentreRows = r.offCentre;
        EXPECT_EQ(int(TDiagramRecognizer::ClassifyFeatures(f, r.file, r.rank)), int(r.piece)) << r.what;
    }
}

}  // namespace
