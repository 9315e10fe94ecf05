/*
 * Turns a board and a look into pixels: PaintBoard fills each square, draws its piece as a font
 * glyph and then lays the frames on top. SquareRect and SquareAt are inverse mappings between
 * squares and pixels and share the same rotation rule, so a change to one needs the same change in
 * the other. The piece font is looked up once, on first use, and its family name is kept for later
 * drawing.
 */
#include "gui/board_painter.h"

#include <QFile>
#include <QFontDatabase>

namespace {

QString g_pieceFamily = QStringLiteral("DejaVu Sans");

// Index in the glyph order king, queen, rook, bishop, knight, pawn.
int GlyphIndex(uint8_t kind) {
    switch (kind) {
    case KIND_KING: return 0;
    case KIND_QUEEN: return 1;
    case KIND_ROOK: return 2;
    case KIND_BISHOP: return 3;
    case KIND_KNIGHT: return 4;
    case KIND_PAWN: return 5;
    default: return -1;
    }
}

bool IsDrawableCode(uint8_t code) {
    if (code == 0xA2) return true;  // a marked black pawn is still a pawn
    const uint8_t colour = code & 0xC0;
    // Exactly one colour, a clear 0x20 bit and a known kind are required. 0xA2 has the 0x20 bit
    // set, which is why it is accepted earlier.
    return (colour == COLOUR_WHITE || colour == COLOUR_BLACK) && (code & 0x20) == 0 && GlyphIndex(code & KIND_MASK) >= 0;
}

void Frame(QPainter& p, const QRect& r, const QColor& c, int width) {
    for (int i = 0; i < width; ++i) {
        p.setPen(c);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel larger than its size, hence the extra -1.
        // Each pass moves one pixel inwards, so the frame stays inside the square.
        p.drawRect(r.adjusted(i, i, -1 - i, -1 - i));
    }
}

}  // namespace

bool LoadPieceFont() {
    // The static runs the lookup once; later calls return the cached result.
    static const bool loaded = [] {
        for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
            if (!QFile::exists(path)) continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty()) {
                g_pieceFamily = QFontDatabase::applicationFontFamilies(id).first();
                return true;
            }
        }
        // Without the file, a family already known to Qt under the default name will do.
        return QFontDatabase::families().contains(g_pieceFamily);
    }();
    return loaded;
}

QRect SquareRect(unsigned square, const TBoardLook& look) {
    int f = FileOf(square), r = RankOf(square);
    if (look.m_bRotated) {
        f = 7 - f;
        r = 7 - r;
    }
    // Pixel rows grow downwards, so ranks are flipped: a1 lies at (0, 350) from the origin, or at
    // (350, 0) when rotated.
    return QRect(look.m_origin.x() + f * kSquarePixels, look.m_origin.y() + (7 - r) * kSquarePixels, kSquarePixels,
                 kSquarePixels);
}

int SquareAt(QPoint point, const TBoardLook& look) {
    const int x = point.x() - look.m_origin.x(), y = point.y() - look.m_origin.y();
    // Checked before dividing, because integer division rounds towards zero: -10 / 50 is 0 and
    // would count as the first file.
    if (x < 0 || y < 0 || x >= 8 * kSquarePixels || y >= 8 * kSquarePixels) return -1;
    // The point (120, 30) gives file 2 and rank 7, c8; rotated it becomes file 5 and rank 0, f1.
    int f = x / kSquarePixels, r = 7 - y / kSquarePixels;
    if (look.m_bRotated) {
        f = 7 - f;
        r = 7 - r;
    }
    return SquareOf(f, r);
}

void PaintPiece(QPainter& p, const QRect& rect, uint8_t code) {
    if (!IsDrawableCode(code)) return;
    // Has to come before the QFont is built, since it may replace g_pieceFamily.
    LoadPieceFont();
    const int index = GlyphIndex(code & KIND_MASK);
    QFont font(g_pieceFamily);
    // Scales with the rectangle: 40 pixels on a full square, 20 in a promotion quarter.
    font.setPixelSize(rect.height() * 4 / 5);
    p.save();
    p.setFont(font);
    const QString filled(QChar(0x265A + index)), outline(QChar(0x2654 + index));
    if (code & COLOUR_WHITE) {
        // A white piece: the filled shape in white under the outlined glyph.
        p.setPen(Qt::white);
        p.drawText(rect, Qt::AlignCenter, filled);
        p.setPen(Qt::black);
        p.drawText(rect, Qt::AlignCenter, outline);
    } else {
        p.setPen(Qt::black);
        p.drawText(rect, Qt::AlignCenter, filled);
    }
    p.restore();
}

void PaintBoard(QPainter& p, const TChessboard& board, const TBoardLook& look) {
    for (unsigned sq = 0; sq < 64; ++sq) {
        const QRect r = SquareRect(sq, look);
        p.fillRect(r, SquareColour(sq) ? kLightSquare : kDarkSquare);
        PaintPiece(p, r, look.m_pSquares != nullptr ? look.m_pSquares[sq] : board.m_aBoard[sq]);
    }
    const QColor mark = look.m_bSetupMode ? kSetupTarget : (look.m_bIllegalTarget ? kIllegalTarget : kLegalTarget);
    if (look.m_nDragSource >= 0) Frame(p, SquareRect(look.m_nDragSource, look), mark, 3);
    if (look.m_nHovered >= 0 && look.m_bPromotionTarget) {
        const QRect r = SquareRect(look.m_nHovered, look);
        // The rank tells who promotes: the top rank means White, otherwise Black.
        const uint8_t colour = RankOf(look.m_nHovered) == 7 ? COLOUR_WHITE : COLOUR_BLACK;
        const int half = kSquarePixels / 2;
        PaintPiece(p, QRect(r.left(), r.top(), half, half), colour | KIND_QUEEN);
        PaintPiece(p, QRect(r.left() + half, r.top(), half, half), colour | KIND_ROOK);
        PaintPiece(p, QRect(r.left(), r.top() + half, half, half), colour | KIND_BISHOP);
        PaintPiece(p, QRect(r.left() + half, r.top() + half, half, half), colour | KIND_KNIGHT);
        Frame(p, r, kLegalTarget, 1);
    } else if (look.m_nHovered >= 0) {
        Frame(p, SquareRect(look.m_nHovered, look), mark, 3);
    }
    // Drawn last, so it covers a drag frame on the same square.
    if (look.m_nHighlighted >= 0) Frame(p, SquareRect(look.m_nHighlighted, look), kLegalTarget, 3);
}

QImage RenderBoardImage(const TChessboard& board, const TBoardLook& look) {
    QImage image(8 * kSquarePixels, 8 * kSquarePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The caller's origin is an offset in its own view and would shift the board out of this
    // image, so a copy starts at zero.
    TBoardLook at = look;
    at.m_origin = QPoint(0, 0);
    PaintBoard(p, board, at);
    return image;
}
