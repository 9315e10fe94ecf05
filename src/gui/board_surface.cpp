/*
 * Draws the chess board window by hand with QPainter and turns mouse events on it into calls on
 * TMainWindow and its session. PaintAll runs the panel painters in a fixed order, and several of
 * them store what they laid out (title and link rectangles, move cells, progress lines, tab state)
 * in members. The mouse handlers then hit-test against those members, so a click is judged by the
 * last paint, and a change to a painted position usually needs its hit test changed too. A press
 * starts a drag or picks a palette piece, moves update the hover state, and the release decides
 * what the click means. Lookups that may be costly are cached under a key of the shown position.
 */
#include "gui/board_surface.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <cmath>
#include <QMouseEvent>
#include <QPainter>

#include "board/legal_moves.h"
#include "gui/description_fit.h"
#include "gui/description_links.h"
#include "gui/main_window.h"
#include "gui/progress_format.h"
#include "gui/window_texts.h"
#include "problems/chess_problem.h"
#include "problems/move_notation.h"
#include "problems/predefined_indications.h"
#include "problems/program_options.h"
#include "problems/variants.h"
#include "platform/system_info.h"
#include "stores/registers/solved_problems_db.h"
#include "stores/registers/temporary_register.h"

namespace {

const QColor kStartupBackground{173, 216, 230};
const QColor kSetupPanel{195, 227, 235};
const QColor kFramePen{0, 0, 242};
const QColor kSolvedMark{0, 128, 0};
// The order is the palette's column order. PaintSidePanel draws from it, and ColumnToPiece and
// PieceToColumn index the same array, so reordering it moves picture and hit test together.
const uint8_t kPaletteKinds[6] = {KIND_KING, KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT, KIND_PAWN};

QString Tr(const TText& t) { return QString::fromUtf8(SelectLanguageText(t)); }

// The same colour as kSetupPanel: round the help panel the gaps blend into its ground, while round
// the board they show as light dashes.
const QColor kGapPen{195, 227, 235};

// One colour of the set-up frame: dashes of `length` pixels, every other
// one from `offset` along the outline, walked clockwise from the top-left
// corner, so that the pattern runs on round the corners. Two pixels thick,
// inside the rectangle (whose right and bottom edges lie outside it).
void DrawDashedEdges(QPainter& p, const QRect& r, int length, int offset, const QColor& colour) {
    // Each corner pixel is counted by both sides that meet there, so the outline is 2 * (w + h)
    // steps long and not four fewer.
    const int w = r.width(), h = r.height(), perimeter = 2 * (w + h);
    // Maps a step t on the outline to its pixel and paints that pixel with its inner neighbour,
    // which gives the thickness of two. For a 400 by 400 rectangle t = 0 is the top-left corner,
    // 400 the top of the right side, 800 the right end of the bottom and 1200 the bottom of the
    // left side.
    const auto plot = [&](int t) {
        int x, y, dx = 0, dy = 0;
        if (t < w) x = r.left() + t, y = r.top(), dy = 1;
        else if (t < w + h) x = r.left() + w - 1, y = r.top() + (t - w), dx = -1;
        else if (t < 2 * w + h) x = r.left() + w - 1 - (t - w - h), y = r.top() + h - 1, dy = -1;
        else x = r.left(), y = r.top() + h - 1 - (t - 2 * w - h), dx = 1;
        p.fillRect(QRect(x, y, 1, 1), colour);
        p.fillRect(QRect(x + dx, y + dy, 1, 1), colour);
    };
    // A step of two lengths leaves a gap as long as the dash. The last dash is cut at the
    // perimeter, since a larger t would run past the top-left corner and out of the rectangle.
    for (int start = offset; start < perimeter; start += 2 * length)
        for (int t = start; t < std::min(start + length, perimeter); ++t) plot(t);
}

}  // namespace

// Picks the first of 16, 15 and 17 that divides the perimeter with at most one pixel over, so that
// the pattern closes almost evenly where it began. A 400 by 400 square has a perimeter of 1600 and
// takes 16. The 175 by 317 help panel has 984, which leaves 8, 9 and 15, so it falls back to 16.
int DashLength(const QRect& r) {
    const int perimeter = 2 * (r.width() + r.height());
    for (int length : {16, 15, 17})
        if (perimeter % length <= 1) return length;
    return 16;
}

// Two interleaved passes cover the whole outline. With length 16 the steps 0 to 7 are gap colour,
// 8 to 23 blue, 24 to 39 gap colour, and so on: blue starts at half a dash and the gap pass one
// dash later. Painting the gaps too makes the frame independent of what lies under it.
void DrawDashedFrame(QPainter& p, const QRect& r) {
    const int length = DashLength(r);
    DrawDashedEdges(p, r, length, length / 2, kFramePen);
    // The gap colour fills the rest: the corner's half dash, then every other dash.
    p.fillRect(QRect(r.left(), r.top(), length / 2, 2), kGapPen);
    DrawDashedEdges(p, r, length, length + length / 2, kGapPen);
}

TBoardSurface::TBoardSurface(TMainWindow& window) : QWidget(&window), m_window(window) {
    // Without tracking, Qt delivers move events only while a button is held, and hovering over
    // progress lines and links would have no effect.
    setMouseTracking(true);
    m_pRemainingMoves = new QCheckBox(this);
    m_pRemainingMoves->setObjectName(QStringLiteral("c502"));
    m_pRemainingMoves->setGeometry(kRemainingMovesBox);
    // PaintProgressPanel passes the box's state to the layout, so a toggle needs no more than a
    // repaint.
    connect(m_pRemainingMoves, &QCheckBox::toggled, this, [this] { update(); });
    // This already asks the window whether the progress panel is enlarged, and if it is, reads the
    // displayed board. The window must be able to answer both before it creates this surface.
    UpdateSize();
}

bool TBoardSurface::IsRemainingMovesNumbering() const { return m_pRemainingMoves->isChecked(); }

// Extra height in pixels by the length of the problem: 60 half-moves give 82, 61 to 128 give 152,
// and 129 or more give 402.
int TBoardSurface::EnlargedExtra(int totalPlies) { return totalPlies <= 60 ? 82 : totalPlies <= 128 ? 152 : 402; }

int TBoardSurface::ProgressExtra() const {
    // The displayed board is looked at only when the panel is enlarged; otherwise no board is
    // needed.
    return m_window.IsProgressEnlarged() ? EnlargedExtra(m_window.Session().DisplayedBoard()->m_shPliesTotal) : 0;
}

// ProgressRect follows the window's state at once, but the widget grows or shrinks only here. Call
// it after the enlargement or the displayed problem's length changes, or the panel may be laid out
// beyond the widget's edge. The comparison avoids a needless resize.
void TBoardSurface::UpdateSize() {
    if (size() != QSize(kWidth, kHeight + ProgressExtra())) setFixedSize(kWidth, kHeight + ProgressExtra());
}

QRect TBoardSurface::ProgressRect() const {
    // Both corner points belong to the rectangle: it is 555 wide and 32 high, or 114 high with an
    // extra of 82.
    return QRect(QPoint(55, 470), QPoint(609, 501 + ProgressExtra()));
}

// Collects what PaintBoard needs to know about view and drag state, so that the board painter does
// not depend on this widget.
TBoardLook TBoardSurface::Look() const {
    TBoardLook look;
    look.m_bRotated = m_window.IsRotated();
    look.m_bSetupMode = m_window.Session().IsSetupMode();
    look.m_nDragSource = m_nDragSource;
    look.m_nHovered = m_nHovered;
    look.m_bIllegalTarget = m_bIllegalTarget;
    look.m_bPromotionTarget = m_bPromotionTarget;
    look.m_origin = kBoardRect.topLeft();
    look.m_nHighlighted = m_window.HighlightedSquare();
    // While a progress line is hovered, the board shows that line's position instead of its own
    // squares. The pointer goes to a member of this surface, so the look must not be kept longer
    // than the surface lives.
    if (m_nHoveredLine >= 0) look.m_pSquares = m_aHoveredPosition.data();
    return look;
}

// Takes the same path as a screen paint, and so also refreshes the stored hit rectangles. The
// check box is a child widget which PaintAll does not draw, so it is absent from the image.
QImage TBoardSurface::Render() {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintAll(p);
    return image;
}

void TBoardSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintAll(p);
}

// Paints at once instead of waiting for the event loop. PaintAll still runs in full and Qt clips
// the output to the panel, so the flag tells PaintSidePanel not to change the tab: the new choice
// would not be visible outside the clipped area. As with any repaint(), it must not be called from
// inside a paint.
void TBoardSurface::RepaintProgressPanelNow() {
    m_bProgressPanelOnly = true;
    repaint(ProgressRect());
    m_bProgressPanelOnly = false;
}

// The order matters. The title bar sets m_bTitleGreen, which is read further down; the progress
// panel clears a strip from the left edge before the buttons are drawn; and the set-up frame comes
// last so that the board does not cover it. Before the window is ready the session is not touched
// at all.
void TBoardSurface::PaintAll(QPainter& p) {
    if (!m_window.IsReady()) {
        PaintStartupScreen(p);
        return;
    }
    p.fillRect(rect(), Qt::white);
    PaintTitleBar(p);
    const TChessboard* board = m_window.Session().DisplayedBoard();
    PaintBoard(p, *board, Look());
    // Coordinates for the current view.
    p.setPen(Qt::black);
    // Here i is the place on the screen and c the file or rank shown there. On a rotated board i =
    // 0 gives c = 7, so "h" stands at the far left and "8" beside the bottom row at y 380.
    for (int i = 0; i < 8; ++i) {
        const int c = m_window.IsRotated() ? 7 - i : i;
        p.drawText(QRect(i * 50, 430, 50, 18), Qt::AlignCenter, QString(QChar('a' + c)));
        p.drawText(QRect(400, 30 + (7 - i) * 50, 30, 50), Qt::AlignCenter, QString::number(c + 1));
    }
    PaintSidePanel(p);
    PaintProgressPanel(p);
    PaintThreadPeek(p);
    PaintButtons(p);
    PaintRegisterCount(p);
    // The flag was set by PaintTitleBar during this same paint.
    if (m_bTitleGreen) {
        // The position is a key of the built-in indications: an L at the board's edge.
        p.setPen(kSolvedMark);
        p.drawPolyline(QPolygon({QPoint(0, 430), QPoint(400, 430), QPoint(400, 30)}));
        p.drawPolyline(QPolygon({QPoint(1, 431), QPoint(401, 431), QPoint(401, 31)}));
    }
    if (m_window.Session().IsSetupMode() && !m_window.IsSolving()) DrawDashedFrame(p, kBoardRect);
}

void TBoardSurface::PaintStartupScreen(QPainter& p) {
    p.fillRect(rect(), kStartupBackground);
    p.setPen(Qt::black);
    p.drawText(QRect(5, 5, 635, 25), Qt::AlignVCenter | Qt::AlignLeft, Tr(texts::Initialization) + QStringLiteral("..."));
    // The picture of the start-up screen: a king over the board's colours.
    const QRect art(220, 140, 200, 200);
    p.fillRect(art, kDarkSquare);
    p.fillRect(art.adjusted(20, 20, -20, -20), kLightSquare);
    PaintPiece(p, art.adjusted(30, 30, -30, -30), WHITE_KING);
}

// Besides drawing the bar, this sets the rectangles for the problem number, the stipulation
// arrows, the description and its links, which ReleaseAt tests. They depend on the measured text
// widths and so must be worked out again whenever title or font changes.
void TBoardSurface::PaintTitleBar(QPainter& p) {
    p.fillRect(QRect(0, 0, kWidth, 30), Qt::white);
    TChessProblem* problem = m_window.Session().CurrentProblem();
    p.setPen(Qt::black);
    p.drawText(kPrevious, Qt::AlignCenter, QStringLiteral("\u25C0"));
    p.drawText(kNext, Qt::AlignCenter, QStringLiteral("\u25B6"));
    // Cleared before the check for a missing problem, so that links of the problem shown before do
    // not stay clickable.
    m_vDescriptionLinks.clear();
    m_bTitleGreen = false;
    if (problem == nullptr) return;
    const QFontMetrics fm(p.font());
    const QString title = QString::number(problem->m_nId) + QStringLiteral(". ") + QString::fromStdString(problem->StipulationText());
    // Green: the position is one of the predefined-indications keys, and
    // the setting asks to show that.
    const bool predefined = ProgramOptions().UsePredefinedIndications > 1 && HasPredefinedIndications(*problem);
    // Kept in a member for PaintAll, which draws the green edge of the board from it.
    m_bTitleGreen = predefined;
    p.setPen(predefined ? QColor(0, 128, 0) : QColor(Qt::black));
    p.drawText(QRect(31, 0, 609, 30), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, title);
    // The width of the number with its full stop but without the blank after it, so the clickable
    // part ends where the stipulation text is about to begin.
    const int idWidth = fm.horizontalAdvance(QString::number(problem->m_nId) + QLatin1Char('.'));
    const int titleWidth = fm.horizontalAdvance(title);
    // The full bar height, not the text's: the number is drawn centred in
    // it, and a click on its lower half must still open the selector.
    m_problemNumberRect = QRect(31, 0, idWidth, 30);
    m_bLargeTitleFont = fm.height() > 18;
    // Told after the paint: a box cannot open inside it.
    if (m_bLargeTitleFont && !m_window.IsScalingWarningShown())
        QMetaObject::invokeMethod(&m_window, [w = &m_window] { w->CheckScalingWarning(); }, Qt::QueuedConnection);
    m_stipulationRect = QRect(31 + titleWidth, 0, 22, 30);
    // The arrows: black where they work (set-up mode), grey otherwise.
    p.setPen(m_window.Session().IsSetupMode() ? QColor(Qt::black) : QColor(Qt::gray));
    p.drawText(StipulationUpRect(), Qt::AlignCenter, QStringLiteral("\u25B4"));
    p.drawText(StipulationDownRect(), Qt::AlignCenter, QStringLiteral("\u25BE"));
    p.setPen(predefined ? QColor(0, 128, 0) : QColor(Qt::black));
    // The fallback area, used when there is no description or while its editor is open. It gives a
    // click somewhere to land so that a description can be entered where none exists yet.
    m_descriptionRect = QRect(120, 0, 470, 30);
    if (!m_window.IsDescriptionEditorOpen() && !problem->m_wsDescription.empty()) {
        // The band right of the title and its stipulation arrows; the text
        // is fitted to it, keeping the references clickable.
        const int bandLeft = (idWidth + titleWidth + 22) / 2, bandWidth = kWidth - bandLeft;
        std::vector<TDescriptionSegment> segments;
        // The second splitter runs only when the first reports no success. If neither fills the
        // segments, the text is drawn below as one plain piece.
        if (!ParseSourceReferences(problem->m_wsDescription, segments, DefaultLinkHosts()))
            SplitAtFirstWebLink(problem->m_wsDescription, segments);
        const auto measure = [&fm](const std::wstring& t) { return fm.horizontalAdvance(QString::fromStdWString(t)); };
        // The text may use 558 pixels less the widths of number and title. With 20 for the number
        // and 120 for the whole title that is 418, and the band in which it is centred starts at
        // (20 + 120 + 22) / 2 = 81. The segments go along because they have to match the text as
        // drawn.
        const QString text = QString::fromStdWString(
            FitDescriptionToWidth(problem->m_wsDescription, measure, 558 - idWidth - titleWidth, segments));
        const QRect band(bandLeft, 0, bandWidth, 30);
        const int textWidth = fm.horizontalAdvance(text), textHeight = fm.height();
        if (segments.empty()) {
            p.drawText(band, Qt::AlignCenter, text);
        } else {
            // With links the text cannot be left to Qt's centring, because the left edge of each
            // piece has to be known. The start is worked out here, and x then walks on by the
            // width of each segment, link or not.
            int x = bandLeft + (bandWidth - textWidth + 1) / 2;
            p.drawText(QRect(x, 0, kWidth - x, 30), Qt::AlignVCenter | Qt::AlignLeft, text);
            // The links drawn again in blue and underlined, at most five,
            // none reaching under the next-problem button.
            const int bottom = 15 + textHeight / 2;
            for (const TDescriptionSegment& seg : segments) {
                const QString piece = QString::fromStdWString(seg.m_wsText);
                const int w = fm.horizontalAdvance(piece);
                // From the sixth link on the text stays black and gets no rectangle, so it cannot
                // be clicked.
                if (!seg.m_sUrl.empty() && m_vDescriptionLinks.size() < 5) {
                    // The underline and the clickable part stop at the next-problem button, so a
                    // link that runs on beneath it cannot take that button's clicks.
                    const int right = std::min({x + w, kWidth, kNext.left()});
                    const QRect r(QPoint(x, 15 - textHeight / 2), QPoint(right - 1, bottom));
                    p.setPen(QColor(0, 0, 255));
                    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
                    p.drawText(QRect(x, 0, kWidth - x, 30), Qt::AlignVCenter | Qt::AlignLeft, piece);
                    // mouseMoveEvent uses this entry to show the hand cursor and ReleaseAt to open
                    // the address.
                    m_vDescriptionLinks.push_back({r, QString::fromStdString(seg.m_sUrl)});
                }
                x += w;
            }
        }
        // The box the description's hint and click belong to: around the
        // text, kept right of the arrows and clear of the buttons.
        const int centre = bandLeft + bandWidth / 2;
        // Five pixels of margin on each side of the text, within limits. With the centre at 360
        // and a text 200 wide, left is 360 - 100 - 5 = 255 and right is 255 + 210 = 465. A long
        // text is held right of the arrows, at 100 or more, and ends before 540.
        const int left = std::max({centre - textWidth / 2 - 5, 100, m_stipulationRect.right() + 1});
        const int right = std::min(centre - textWidth / 2 - 5 + textWidth + 10, 540);
        m_descriptionRect = QRect(QPoint(left, 15 - textHeight / 2), QPoint(right - 1, 15 - textHeight / 2 + textHeight - 1));
    }
    p.setPen(Qt::black);
}

// Shows one of three things: the palette and help in set-up mode, the position details, or the
// list of moves. The last two leave their layout in m_details or m_layout for ReleaseAt to test
// clicks against. It may also switch the window back from the details tab.
void TBoardSurface::PaintSidePanel(QPainter& p) {
    TBoardSession& s = m_window.Session();
    if (s.IsSetupMode() && !m_window.IsSolving()) {
        // Palette: white pieces above, black below; the chosen one framed.
        for (int c = 0; c < 6; ++c) {
            for (int row = 0; row < 2; ++row) {
                // Cells are 32 by 27 pixels: the black rook, c = 2 and row = 1, is at x 494, y 57.
                // PalettePieceAtPoint relies on the same origin and column width.
                const QRect cell(430 + 32 * c, 30 + 27 * row, 32, 27);
                const uint8_t piece = static_cast<uint8_t>(kPaletteKinds[c] | (row ? COLOUR_BLACK : COLOUR_WHITE));
                p.fillRect(cell, (c + row) % 2 ? kDarkSquare : kLightSquare);
                PaintPiece(p, cell, piece);
            }
        }
        // The check is needed because PieceToColumn answers 255 for NO_PIECE, which would put the
        // frame far outside the panel.
        if (m_byPalettePiece != NO_PIECE) {
            // The chosen piece: a two-pixel frame round its column's cell.
            const int c = PieceToColumn(m_byPalettePiece);
            const bool black = (m_byPalettePiece & COLOUR_BLACK) != 0;
            // For a black king the frame spans x 430 to 461 and y 57 to 84. Either row's frame is
            // 28 high, one pixel more than a cell.
            const QRect frame(QPoint(430 + 32 * c, black ? 57 : 30), QPoint(462 + 32 * c - 1, (black ? 85 : 58) - 1));
            p.fillRect(QRect(frame.left(), frame.top(), frame.width(), 2), kLegalTarget);
            // bottom() and right() of a QRect are the last pixel inside it, so a bar of two pixels
            // has to start one before them.
            p.fillRect(QRect(frame.left(), frame.bottom() - 1, frame.width(), 2), kLegalTarget);
            p.fillRect(QRect(frame.left(), frame.top(), 2, frame.height()), kLegalTarget);
            p.fillRect(QRect(frame.right() - 1, frame.top(), 2, frame.height()), kLegalTarget);
        }
        const QRect help(QPoint(435, 130), QPoint(609, 446));
        p.fillRect(help, kSetupPanel);
        DrawDashedFrame(p, help);
        QFont small = p.font();
        small.setPixelSize(10);
        // Keeps the small font and the coloured pens from reaching the painters that follow.
        p.save();
        p.setFont(small);
        // The text centred in the frame, its first line overdrawn as a heading.
        const QRect inside = help.adjusted(1, 1, -1, -1);
        const QRect bound =
            QFontMetrics(small).boundingRect(inside, Qt::AlignHCenter | Qt::TextWordWrap, Tr(texts::SetupHelp));
        // The top is worked out by hand so that both texts below can start from it. The inner
        // height is 315, so a text 215 high starts 50 pixels down.
        const QRect text(inside.left(), inside.top() + (inside.height() - bound.height()) / 2, inside.width(), bound.height());
        p.setPen(QColor(50, 117, 168));
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Tr(texts::SetupHelp));
        p.setPen(QColor(50, 117, 255));
        // Drawn with the same rectangle and flags as the whole help text, so it covers that text's
        // beginning exactly. This holds as long as the heading's wording is also how the help text
        // begins, in each language.
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Tr(texts::SetupHeading));
        p.restore();
        return;
    }
    // The header: two tabs when the position has details to show, else the
    // plain heading of the moves.
    const TChessboard& shown = *s.DisplayedBoard();
    const bool solving = m_window.IsBusy();
    // Asks for a details source only when the shown position or the busy state has changed, since
    // paints come far more often than either. The busy state is compared separately because it is
    // passed to the lookup but is not part of the key.
    if (const TShownPositionKey key = ShownPositionKey(); !(m_sourceKey == key) || m_bSourceSearching != solving) {
        m_bCachedSource = HasPositionDetailsSource(shown, solving);
        m_sourceKey = key;
        m_bSourceSearching = solving;
    }
    // Also read by ReleaseAt, which takes a click on a tab only while the tabs are on screen.
    m_bTabsShown = m_bCachedSource;
    // A paint of the progress panel alone leaves the tab choice as it is.
    if (!m_bTabsShown && m_window.IsDetailsTab() && !m_bProgressPanelOnly) m_window.SetDetailsTab(false);
    // Must be read after the possible switch above, or a paint could draw details for a tab that
    // was just left.
    const bool details = m_window.IsDetailsTab();
    if (m_bTabsShown) {
        p.fillRect(QRect(QPoint(429, 30), QPoint(622, 84)), Qt::white);
        for (int tab = 0; tab < 2; ++tab) {
            // The tab is drawn seven pixels narrower on each side than the area that takes its
            // clicks.
            const QRect r = (tab == 0 ? kMovesTab : kDetailsTab).adjusted(7, 0, -7, 0);
            const bool selected = details == (tab == 1);
            if (selected) {
                // Open at the bottom: the tab runs into the list below it.
                p.setPen(QColor(62, 176, 247));
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.drawLine(r.topRight(), r.bottomRight());
            } else {
                p.setPen(QColor(160, 174, 184));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            p.setPen(selected ? QColor(247, 176, 62) : QColor(184, 174, 160));
            p.drawText(r.adjusted(0, 2, 0, 2), Qt::AlignCenter | Qt::TextWordWrap,
                       Tr(tab == 0 ? texts::MovesMadeSoFar : texts::PositionDetails));
        }
    } else {
        QFont bold = p.font();
        bold.setBold(true);
        p.save();
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(QRect(440, 40, 185, 18), Qt::AlignLeft | Qt::AlignVCenter, Tr(texts::MovesMadeSoFar));
        p.restore();
    }
    // Emptied before anything is laid out: when the other tab is showing or there is no problem,
    // no cells of an earlier paint remain to be clicked.
    m_layout = TMoveListLayout{};
    m_details = TPositionDetails{};
    TChessProblem* problem = s.CurrentProblem();
    if (problem == nullptr) return;
    if (details) {
        // Computed once per shown position: the lookups may load registers.
        if (const TShownPositionKey key = ShownPositionKey(); !(m_detailsKey == key)) {
            m_cachedDetails = LayoutPositionDetails(*s.DisplayedBoard(), ProgramOptions().LanguageId);
            m_detailsKey = key;
        }
        // Copied from the cache on each paint, because the member was emptied above.
        m_details = m_cachedDetails;
        for (const TDetailLine& line : m_details.m_vLines) {
            p.setPen(QColor(line.m_colour.r, line.m_colour.g, line.m_colour.b));
            const TPanelRect& r = line.m_rect;
            p.drawText(QRect(r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(line.m_sText));
        }
        if (!m_details.m_sUnavailable.empty()) {
            p.setPen(Qt::black);
            p.drawText(QRect(440, 130, 192, 32), Qt::TextWordWrap, QString::fromStdString(m_details.m_sUnavailable));
        }
        return;
    }
    // Unlike the details, the move list is laid out anew on each paint, so moves made, taken back
    // or found by a running search show without any key to reset.
    m_layout = LayoutMoveList(*s.DisplayedBoard(), *problem, s.TakenBackMoves(), m_window.IsBusy(),
                              ProgramOptions().LanguageId);
    for (const TMoveCell& c : m_layout.m_vCells) {
        const QRect cell(c.m_rect.m_nX, c.m_rect.m_nY, c.m_rect.m_nWidth, c.m_rect.m_nHeight);
        p.setPen(QColor(c.m_colour.r, c.m_colour.g, c.m_colour.b));
        if (!c.m_sNumber.empty())
            p.drawText(QRect(440, cell.y(), 30, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(c.m_sNumber));
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(c.m_sText));
        if (c.m_bComment) {
            // The comment mark: a small speech box left of the cell.
            p.setPen(QColor(200, 150, 0));
            p.drawRect(QRect(cell.x() - 18, cell.y() + 2, 14, 10));
        }
        // ReleaseAt rebuilds the mark's rectangle from the same numbers (14 left, 2 down, 13 by
        // 13) to recognise a click on it. Change both places together.
        if (!c.m_vBranching.empty()) {
            // The variant mark: a small fork, right-click or click for the variants.
            const QRect mark(cell.x() - 14, cell.y() + 2, 13, 13);
            p.setPen(QColor(0, 0, 200));
            p.drawLine(mark.center().x(), mark.bottom(), mark.center().x(), mark.center().y());
            p.drawLine(mark.center(), mark.topLeft());
            p.drawLine(mark.center(), mark.topRight());
        }
    }
    if (m_layout.m_bShown) {
        // The main-variant marker: a ring for a problem without played-in
        // moves; after them filled when the problem has a main variant.
        const TPanelRect& r = m_layout.m_mainVariantMarker;
        p.setPen(QColor(0, 100, 0));
        // Compares the board pointers and not the positions: the current board is another object
        // than the root once moves have been played in.
        const bool playedIn = problem->GetCurrentBoard() != problem->GetRootBoard();
        p.setBrush(!playedIn ? QBrush(kMarkerRing) : HasMainVariant(*problem) ? QBrush(kMarkerMain) : QBrush(Qt::white));
        p.drawEllipse(QRect(r.m_nX + 3, r.m_nY + 3, 10, 10));
        // The painter is not saved here, and a brush left set would fill the set-up toggle's
        // outline, which PaintButtons draws later.
        p.setBrush(Qt::NoBrush);
    }
}

// The address of the board is not enough as a key, because one board object can change in place
// and an address can be used again. Plies left, moves made, problem id and the 64 squares are
// therefore compared as well.
TBoardSurface::TShownPositionKey TBoardSurface::ShownPositionKey() const {
    const TBoardSession& s = m_window.Session();
    const TChessboard& shown = *s.DisplayedBoard();
    TShownPositionKey key;
    key.m_pBoard = &shown;
    key.m_nPlies = shown.m_shPliesLeft;
    key.m_nMoves = s.MovesMade();
    key.m_nProblem = s.CurrentId();
    std::copy(shown.m_aBoard, shown.m_aBoard + 64, key.m_aSquares.begin());
    return key;
}

// Puts a default key in place of both cached ones, so the next paint looks up again. Needed when
// the answers may have changed although the position has not.
void TBoardSurface::ForgetPositionDetails() {
    m_sourceKey = TShownPositionKey{};
    m_detailsKey = TShownPositionKey{};
}

// Decides the button's picture in steps, the first that fits winning: something running or paused,
// then White's side, then Black's. PaintButtons turns the result into colours and shapes.
TStartStopLook TBoardSurface::StartStopLook() const {
    TBoardSession& s = m_window.Session();
    const int mainVariant = m_window.MainVariantState(), presentation = m_window.PresentationState();
    // A run counts as paused when the window says so or when the main-variant or presentation
    // state is 2 or more; a state of 1 shows as running.
    if (m_window.IsSolving() || m_window.IsRegressionRunning() || mainVariant != 0 || presentation != 0)
        return m_window.IsRunPaused() || mainVariant > 1 || presentation >= 2 ? TStartStopLook::Pause : TStartStopLook::Run;
    const TChessProblem* problem = s.CurrentProblem();
    const TChessboard& shown = *s.DisplayedBoard();
    // Only a register already open for the problem is asked: the paint loads nothing.
    TSolvedProblemsRegister* reg = problem != nullptr ? problem->m_SolvedProblemsRegister.get() : nullptr;
    const uint16_t plies = static_cast<uint16_t>(shown.m_shPliesLeft);
    const bool game = problem != nullptr && problem->m_byType == PROBLEM_GAME;
    // Set-up mode and problems of the game type get White's look whoever is to move.
    if (s.IsSetupMode() || shown.IsWhiteToMove() || game) {
        // At the start position the register is asked about the problem's length as a whole, a
        // solution of that length taking precedence over a merely settled one. Later positions are
        // looked up by their squares.
        if (s.IsAtStart() && !s.IsSetupMode()) {
            if (reg != nullptr && reg->HasSolutionOfLength(plies)) return TStartStopLook::Solved;
            if (reg != nullptr && reg->IsLengthSettled(plies)) return TStartStopLook::Answered;
            return TStartStopLook::White;
        }
        const bool mateProblem = problem != nullptr && problem->m_byType == PROBLEM_DIRECT_MATE;
        // Only direct mates are looked up this way. In set-up mode the question is skipped, and
        // the button stays plain.
        if (!s.IsSetupMode() && mateProblem && reg != nullptr && reg->FindWhiteToMove(plies, shown.m_aBoard) <= 1)
            return TStartStopLook::Answered;
        return TStartStopLook::White;
    }
    if (plies == 0) return TStartStopLook::Black;
    // An answer of 254 from Find is treated like having no register at all: the triangle is drawn
    // hollow.
    if (reg == nullptr || reg->Find(plies, shown.m_aBoard) == 254) return TStartStopLook::BlackOpen;
    return TStartStopLook::BlackAnswered;
}

void TBoardSurface::PaintButtons(QPainter& p) {
    TBoardSession& s = m_window.Session();
    p.setPen(Qt::black);
    // The clock takes the area of the take-back and redo arrows, which have no effect while
    // solving.
    if (m_window.IsSolving()) {
        p.drawText(QRect(427, 92, 66, 36), Qt::AlignCenter, QString::fromStdString(FormatProblemClock(m_window.ClockSeconds())));
    } else {
        p.fillRect(QRect(QPoint(427, 92), QPoint(492, 127)), Qt::white);
        // Not while a main variant or a presentation plays its moves.
        const bool playing = m_window.MainVariantState() != 0 || m_window.PresentationState() != 0;
        // Hidden under the same conditions under which TakeBackMove and RedoMove are not called in
        // ReleaseAt, apart from the checks for moves being there.
        if (!s.IsAtStart() && !playing) p.drawText(kBack, Qt::AlignCenter, QStringLiteral("\u21B6"));
        if (!s.TakenBackMoves().empty() && !playing) p.drawText(kRedo, Qt::AlignCenter, QStringLiteral("\u21B7"));
    }
    // Start/stop: a red square while running, two bars when paused; at rest
    // a triangle of the side to move on a ground that tells what the
    // registers know of the position.
    const QRect b = kStartStop;
    const TStartStopLook look = StartStopLook();
    const auto ground = [](TStartStopLook l) {
        switch (l) {
        case TStartStopLook::Solved: return kSolvedGround;
        case TStartStopLook::Answered:
        case TStartStopLook::BlackAnswered: return kAnsweredGround;
        default: return kRestGround;
        }
    };
    p.fillRect(b, ground(look));
    if (look == TStartStopLook::Pause) {
        p.fillRect(QRect(b.x() + 16, b.y() + 7, 6, 17), QColor(200, 120, 0));
        p.fillRect(QRect(b.x() + 29, b.y() + 7, 6, 17), QColor(200, 120, 0));
    } else if (look == TStartStopLook::Run) {
        p.fillRect(QRect(b.x() + 17, b.y() + 7, 17, 17), QColor(200, 0, 0));
    } else {
        const bool black = look == TStartStopLook::Black || look == TStartStopLook::BlackAnswered ||
                           look == TStartStopLook::BlackOpen;
        // BlackOpen is a white triangle with a black outline. The other looks are filled and have
        // no outline, so that black and white marks keep the same size.
        p.setBrush(look == TStartStopLook::BlackOpen ? QBrush(Qt::white) : QBrush(black ? QColor(0, 0, 0) : kWhiteToMoveMark));
        p.setPen(look == TStartStopLook::BlackOpen ? QPen(Qt::black, 2) : QPen(Qt::NoPen));
        const QPoint tri[3] = {{b.x() + 18, b.y() + 6}, {b.x() + 36, b.y() + 15}, {b.x() + 18, b.y() + 24}};
        p.drawPolygon(tri, 3);
        // The set-up toggle is drawn as an outline further down and would otherwise be filled with
        // the triangle's colour.
        p.setBrush(Qt::NoBrush);
        if (look == TStartStopLook::Black) {
            // No half-moves left: a bar after the triangle.
            p.fillRect(QRect(b.x() + 38, b.y() + 6, 3, 19), Qt::black);
        }
    }
    PaintToolButtons(p);
    // The set-up toggle ("hand" tool).
    p.setPen(s.IsSetupMode() ? kFramePen : Qt::black);
    p.drawRect(kSetupToggle.adjusted(2, 4, -3, -6));
    p.drawText(kSetupToggle, Qt::AlignCenter, QStringLiteral("\u261A"));
}

// Lays out the search report and draws it, then puts the reply list of the hovered line beside it.
// The layout is kept for TrackProgressPanelHover, which finds the line under the mouse from it.
void TBoardSurface::PaintProgressPanel(QPainter& p) {
    const QRect panel = ProgressRect();
    // Starts at x 0, left of the panel, and so also wipes the corner where IsOnStartStop takes
    // clicks. PaintButtons has to run after this.
    p.fillRect(QRect(0, 470, kWidth, panel.bottom() - 469), Qt::white);
    p.setPen(Qt::black);
    // Reset first, so that in status mode, where a plain text fills the panel, no line of an older
    // report can be hovered.
    m_progressLayout = TProgressPanelLayout{};
    m_bReplyListPresent = false;
    if (m_window.IsStatusMode()) {
        p.save();
        p.setFont(FitFontToRect(p.font(), panel, m_window.StatusText()));
        p.drawText(panel, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_window.StatusText());
        p.restore();
        return;
    }
    const QFontMetrics fm(p.font());
    // Lets the layout code measure text without knowing Qt. A wrap width of zero or less means a
    // single line; otherwise the text is wrapped in a box 10000 high, enough for its full height
    // to be returned.
    const auto measure = [&fm](const std::string& text, int wrapWidth) {
        const QString t = QString::fromStdString(text);
        if (wrapWidth <= 0) return TTextSize{fm.horizontalAdvance(t), fm.height()};
        const QRect r = fm.boundingRect(QRect(0, 0, wrapWidth, 10000), Qt::TextWordWrap, t);
        return TTextSize{r.width(), r.height()};
    };
    const TProgressView& v = m_window.Progress();
    // The report may have become shorter since the mouse last moved. Without this check the index
    // would run past the end of the lines when the reply list is fetched below.
    if (m_nHoveredLine >= int(v.m_report.m_vLines.size())) m_nHoveredLine = -1;
    m_progressLayout = LayoutProgressPanel(v, panel.width(), panel.height(), measure, m_bShowHeuristicsList,
                                           m_nHoveredLine, IsRemainingMovesNumbering());
    p.save();
    p.setClipRect(panel);
    for (const TPanelItem& item : m_progressLayout.m_vItems) {
        // The layout counts from the panel's top-left corner; TrackProgressPanelHover subtracts
        // the same corner from the mouse position.
        const QRect r(panel.left() + item.m_rect.m_nX, panel.top() + item.m_rect.m_nY, item.m_rect.m_nWidth,
                      item.m_rect.m_nHeight);
        if (item.m_bYellow) p.fillRect(r, QColor(255, 255, 0));
        p.setPen(QColor(item.m_colour.r, item.m_colour.g, item.m_colour.b));
        p.drawText(r, item.m_bWrapped ? Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(item.m_sText));
    }
    p.restore();
    if (m_nHoveredLine >= 0 && !v.m_bStopping && !m_progressLayout.m_vItems.empty()) {
        m_replyList = TakeReplyList(v.m_report.m_vLines[size_t(m_nHoveredLine)], v.m_bStopping, v.m_report.m_bPliesLeft);
        m_bReplyListPresent = true;
        PaintReplyList(p, &m_replyList, kReplyListOrigin.x(), kReplyListOrigin.y());
    }
}

// The white ground is painted even when replies is null, so calling it without a list clears the
// area.
void TBoardSurface::PaintReplyList(QPainter& p, const TSearchSlotInfo* replies, int x, int y) {
    const TPanelRect area = ReplyListArea(x, y);
    p.fillRect(QRect(area.m_nX, area.m_nY, area.m_nWidth, area.m_nHeight), Qt::white);
    if (replies == nullptr) return;
    p.save();
    for (const TReplyCell& cell : LayoutReplyList(*replies, x, y)) {
        p.setPen(QColor(cell.m_colour.r, cell.m_colour.g, cell.m_colour.b));
        p.drawText(QRect(cell.m_rect.m_nX, cell.m_rect.m_nY, cell.m_rect.m_nWidth, cell.m_rect.m_nHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(cell.m_sText));
    }
    p.restore();
}

void TBoardSurface::PaintThreadPeek(QPainter& p) {
    if (!m_window.IsThreadPeekShown()) return;
    // An eye over a small arrow pair: up and down change the thread.
    const QRect icon = kThreadPeekIcon;
    p.fillRect(icon, QColor(230, 230, 230));
    p.setPen(QColor(60, 60, 60));
    p.drawLine(icon.left() + 1, icon.top() + 3, icon.left() + 4, icon.top());
    p.drawLine(icon.left() + 5, icon.top(), icon.left() + 8, icon.top() + 3);
    p.drawLine(icon.left() + 1, icon.bottom() - 3, icon.left() + 4, icon.bottom());
    p.drawLine(icon.left() + 5, icon.bottom(), icon.left() + 8, icon.bottom() - 3);
    p.fillRect(QRect(icon.left() + 3, icon.top() + 4, 4, 3), QColor(0, 0, 160));
    const int16_t peeked = m_window.PeekedThread();
    QFont font = p.font();
    // One character is drawn in bold: the "A" shown for -1 and the digits 0 to 9. Longer numbers
    // keep the normal weight.
    if (peeked < 10) font.setBold(true);
    p.save();
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(kThreadPeekLabel, Qt::AlignLeft | Qt::AlignVCenter,
               peeked == -1 ? QStringLiteral("A") : QString::number(peeked));
    p.restore();
}

void TBoardSurface::PaintRegisterCount(QPainter& p) {
    TChessProblem* problem = m_window.Session().CurrentProblem();
    // The count is left out during a search.
    if (problem == nullptr || m_window.IsSolving()) return;
    const TAggregatedTemporaryChessboardRegister* reg = problem->m_TemporaryRegister.get();
    const std::string count = reg != nullptr ? FormatRegisterCount(reg->GetElementsIn()) : std::string();
    if (count.empty()) return;
    p.setPen(QColor(0, 128, 0));
    p.drawText(kRegisterCount, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(count));
}

// Works out which progress line or list the mouse is on and repaints only if that changed. True
// means the point is in the panel but not on the pass item, and mouseMoveEvent then skips its test
// for description links.
bool TBoardSurface::TrackProgressPanelHover(QPoint pt) {
    const QRect panel = ProgressRect();
    const bool listBefore = m_bShowHeuristicsList;
    const int lineBefore = m_nHoveredLine;
    if (!panel.contains(pt)) {
        m_bShowHeuristicsList = false;
        m_nHoveredLine = -1;
        if (lineBefore != -1 || listBefore) update();
        return false;
    }
    const int x = pt.x() - panel.left(), y = pt.y() - panel.top();
    // An empty layout has no pass item, so the width is tested as well as the position.
    if (m_progressLayout.m_passItem.Contains(x, y) && m_progressLayout.m_passItem.m_nWidth > 0) {
        m_nHoveredLine = -1;
        m_bShowHeuristicsList = m_window.Progress().m_report.m_nHeuristics != 0;
        if (lineBefore != -1 || listBefore != m_bShowHeuristicsList) update();
        return false;
    }
    m_bShowHeuristicsList = false;
    m_nHoveredLine = -1;
    const auto& rects = m_progressLayout.m_vLineRects;
    const auto& lines = m_window.Progress().m_report.m_vLines;
    bool positionChanged = false;
    // The rectangles come from the last paint and the lines from the report as it is now, so their
    // numbers can differ; the loop stays within both.
    for (size_t i = 0; i < rects.size() && i < lines.size(); ++i) {
        if (rects[i].m_nWidth == 0 || !rects[i].Contains(x, y)) continue;
        m_nHoveredLine = int(i);
        if (m_aHoveredPosition != lines[i].m_aSquares) {
            // A copy, so that the board can go on showing this position after the report has been
            // replaced. It is renewed when the mouse moves, which is why a change in the squares
            // alone also asks for a repaint.
            m_aHoveredPosition = lines[i].m_aSquares;
            positionChanged = true;
        }
        break;
    }
    if (m_nHoveredLine != lineBefore || listBefore || positionChanged) update();
    return true;
}

QFont TBoardSurface::FitFontToRect(const QFont& font, const QRect& rect, const QString& text) {
    // Smaller type rather than lines cut off, down to a size still read.
    QFont fitted = font;
    // pixelSize() is -1 for a font set in points; the font's height less two then serves as the
    // starting size.
    int size = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontMetrics(fitted).height() - 2;
    // Starting from 12, the sizes 12, 11, 10 and 9 are measured, and 8 is taken untested if none
    // of them fits. A font already at 8 or below keeps its size.
    for (; size > 8; --size) {
        fitted.setPixelSize(size);
        if (QFontMetrics(fitted).boundingRect(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text).height() <=
            rect.height())
            break;
    }
    // Needed when the loop runs out: size has then dropped to 8, but the font still has the last
    // size tried.
    fitted.setPixelSize(size);
    return fitted;
}

// Draws the four tools from simple shapes relative to their button rectangles. Antialiasing, pen
// and brush changes end with the restore, ahead of the thread count.
void TBoardSurface::PaintToolButtons(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Tags: a luggage label with its hole.
    const QRect t = kTagsButton.adjusted(5, 7, -5, -7);
    const QPointF tag[5] = {{t.left() + 7.0, double(t.top())}, {double(t.right()), double(t.top())},
                            {double(t.right()), double(t.bottom())}, {t.left() + 7.0, double(t.bottom())},
                            {double(t.left()), t.center().y() + 0.5}};
    p.setPen(QPen(QColor(120, 80, 20), 1.5));
    p.setBrush(QColor(250, 215, 120));
    p.drawPolygon(tag, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(t.left() + 7.0, t.center().y() + 0.5), 2.5, 2.5);
    // Options: a cog wheel.
    const QPointF c = QRectF(kOptionsButton).center();
    p.setPen(QPen(QColor(90, 90, 110), 3.0, Qt::SolidLine, Qt::FlatCap));
    // Eight teeth, 45 degrees apart, from radius 6 to 10. The disc of radius 7 drawn next covers
    // their inner ends.
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265 / 4;
        p.drawLine(QPointF(c.x() + 6 * std::cos(a), c.y() + 6 * std::sin(a)),
                   QPointF(c.x() + 10 * std::cos(a), c.y() + 10 * std::sin(a)));
    }
    p.setPen(QPen(QColor(90, 90, 110), 1.5));
    p.setBrush(QColor(170, 170, 190));
    p.drawEllipse(c, 7.0, 7.0);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 3.0, 3.0);
    // Save: a floppy disk, coloured while the problem has unsaved changes.
    const QRect d = kSaveButton.adjusted(6, 7, -6, -7);
    const bool changed = m_window.IsCurrentProblemChanged();
    p.setPen(QPen(changed ? QColor(0, 60, 150) : QColor(150, 150, 150), 1.5));
    p.setBrush(changed ? QColor(60, 120, 220) : QColor(215, 215, 215));
    p.drawRect(d);
    p.setBrush(Qt::white);
    p.drawRect(QRect(d.left() + 4, d.top(), d.width() - 8, 7));
    p.drawRect(QRect(d.left() + 3, d.bottom() - 9, d.width() - 6, 9));
    // Threads: arrows for more (upper half) and fewer (lower half); the
    // count of threads per level at rest, in the colour of its load.
    const QRect b = kThreadsBox;
    // "At rest" means more than not solving: the start position must be showing, with White to
    // move. Otherwise the box is grey and has no number.
    const bool active = m_window.IsSolving() || !m_window.Session().IsAtStart() ||
                        !m_window.Session().DisplayedBoard()->IsWhiteToMove();
    p.setPen(QPen(QColor(120, 120, 120), 1.0));
    p.setBrush(active ? QColor(230, 230, 230) : Qt::white);
    p.drawRoundedRect(QRectF(b).adjusted(1, 1, -1, -1), 4, 4);
    p.setBrush(QColor(120, 120, 120));
    const QPointF up[3] = {{b.center().x() - 4.0, b.top() + 8.0}, {b.center().x() + 4.0, b.top() + 8.0},
                           {b.center().x() + 0.0, b.top() + 3.0}};
    const QPointF down[3] = {{b.center().x() - 4.0, b.bottom() - 7.0}, {b.center().x() + 4.0, b.bottom() - 7.0},
                             {b.center().x() + 0.0, b.bottom() - 2.0}};
    p.drawPolygon(up, 3);
    p.drawPolygon(down, 3);
    p.restore();
    if (!active) {
        const TProgramOptions& o = ProgramOptions();
        const uint32_t threads = o.EngineThreadCount.load();
        const int levels = std::max(1, int(o.MultithreadingLevels.load()));
        // The load is threads to the power of levels, kept as a double so that large settings
        // cannot overflow. With 8 physical and 16 logical processors, 4 threads on 2 levels make
        // 16, more than 8 and so orange; 8 threads on 2 levels make 64, more than 24 and so red.
        double load = 1;
        for (int i = 0; i < levels; ++i) load *= threads;
        const uint32_t cores = platform::GetPhysicalCoreCount(), logical = platform::GetLogicalProcessorCount();
        p.setPen(load > cores + logical ? QColor(255, 0, 0) : load > cores ? QColor(219, 109, 34) : QColor(0, 160, 0));
        p.drawText(b, Qt::AlignCenter, QString::number(threads));
        // The level count stands like an exponent beside the thread count, and is left out where
        // it would not change the load: one level or one thread.
        if (levels > 1 && threads > 1) {
            QFont small = p.font();
            small.setPixelSize(9);
            p.save();
            p.setFont(small);
            p.drawText(QRect(b.center().x() + 3, b.top() + 6, b.width() / 2 - 3, 10), Qt::AlignCenter, QString::number(levels));
            p.restore();
        }
    }
}

// ------------------------------------------------------------------ mouse

// ------------------------------------------------------------------ mouse

uint8_t ColumnToPiece(int column) {
    // Columns 0 to 6 are accepted. The palette takes clicks up to x 623, and (623 - 430) / 32 is
    // 6, one past the last kind. The exception is a std::string, which a handler for
    // std::exception does not catch.
    if (column < 0 || column > 6) throw std::string("Cannot convert column to piece.");
    return kPaletteKinds[std::min(column, 5)];  // the last two pixels also give the pawn
}

// Gives 0 to 5 whatever the piece's colour, and 255 for NO_PIECE, which callers must check before
// using the result as a column. An unknown kind throws a std::string.
int PieceToColumn(uint8_t piece) {
    if (piece == NO_PIECE) return 255;
    for (int c = 0; c < 6; ++c)
        if ((piece & KIND_MASK) == kPaletteKinds[c]) return c;
    throw std::string("Unknown figure code passed to PieceToColumn.");
}

// Returns the square under a point, or -1 off the board. The point (120, 200) gives file 2 and
// rank 230 / 50 = 4, which is c5; on a rotated board the same point is file 5, rank 3, or f4.
int TBoardSurface::BoardSquareAtPoint(QPoint pt, bool rotated) {
    // One pixel lower than the squares are painted: y 430 is still rank 1,
    // y 30 belongs to the bar above.
    if (pt.x() < 0 || pt.x() > 400 || pt.y() < 31 || pt.y() > 430) return -1;
    // x = 400 is still accepted and would give file 8; the limit puts it on the last file.
    int file = std::min(pt.x() / 50, 7), rank = std::min((430 - pt.y()) / 50, 7);
    if (rotated) {
        file = 7 - file;
        rank = 7 - rank;
    }
    return SquareOf(file, rank);
}

// The bounds checked first keep the column within 0 to 6, so ColumnToPiece cannot throw here.
// NO_PIECE means the point is outside the palette.
uint8_t TBoardSurface::PalettePieceAtPoint(QPoint pt) {
    if (pt.x() < 430 || pt.x() > 623 || pt.y() < 30 || pt.y() > 95) return NO_PIECE;
    return static_cast<uint8_t>(ColumnToPiece((pt.x() - 430) / 32) | (pt.y() < 58 ? COLOUR_WHITE : COLOUR_BLACK));
}

bool TBoardSurface::IsOnStartStop(QPoint pt) { return pt.x() >= 0 && pt.x() <= 51 && pt.y() >= 462 && pt.y() <= 501; }

uint8_t TBoardSurface::PromotionKindAtPoint(QPoint pt) {
    // The quarter of the target square on the screen, whichever way the board is turned.
    const bool left = (pt.x() / 25) % 2 == 0, upper = ((430 - pt.y()) / 25) % 2 == 1;
    // Queen and rook are above, bishop and knight below. At (110, 50) the quotients are 4 and 15,
    // left and upper, a queen; at (130, 70) on the same square they are 5 and 14, right and lower,
    // a knight.
    return left ? (upper ? KIND_QUEEN : KIND_BISHOP) : (upper ? KIND_ROOK : KIND_KNIGHT);
}

// Ends a drag and resets the cursor, including the hand over a link, whose flag must be cleared
// with it. It does not repaint; mouseReleaseEvent does that after ReleaseAt.
void TBoardSurface::ClearDrag() {
    m_nDragSource = m_nHovered = -1;
    m_bIllegalTarget = m_bPromotionTarget = m_bOverLink = false;
    unsetCursor();
}

void TBoardSurface::mousePressEvent(QMouseEvent* event) {
    // A click beside the open problem-number box closes it, as leaving it does.
    m_window.CloseProblemSelector();
    // Handled ahead of the checks for readiness and for a move being shown, so HandleRightButton
    // is reached in those states too.
    if (event->button() == Qt::RightButton) {
        HandleRightButton(event->position().toPoint(), event->modifiers());
        return;
    }
    if (!m_window.IsReady() || m_window.IsMoveBeingShown() || event->button() != Qt::LeftButton) return;
    const QPoint pt = event->position().toPoint();
    TBoardSession& s = m_window.Session();
    const int sq = BoardSquareAtPoint(pt, m_window.IsRotated());
    const bool solving = m_window.IsBusy();
    const TChessboard& shown = *s.DisplayedBoard();
    if (s.IsSetupMode()) {
        // In set-up mode a piece of either colour can be dragged. A press on an empty square does
        // nothing yet: placing a piece waits for the release.
        if (sq >= 0 && shown.m_aBoard[sq] != NO_PIECE && !solving) {
            m_nDragSource = sq;
            setCursor(Qt::SizeAllCursor);
        } else if (const uint8_t piece = PalettePieceAtPoint(pt); piece != NO_PIECE && !solving) {
            m_byPalettePiece = piece;
        }
    } else if (sq >= 0 && !solving && shown.m_shPliesLeft > 0) {
        // Only pieces of the side to move can be picked up, tested by their colour bit.
        if (shown.m_aBoard[sq] & (shown.IsWhiteToMove() ? COLOUR_WHITE : COLOUR_BLACK)) {
            m_nDragSource = sq;
            setCursor(Qt::SizeAllCursor);
        }
    }
    update();
}

// Without a drag it follows the mouse over the progress panel and the links. During a drag it
// tracks the target square and whether the move there would be legal.
void TBoardSurface::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    if (m_nDragSource < 0) {
        if (!m_window.IsReady() || TrackProgressPanelHover(pt)) return;
        // The hand over a link of the description.
        const bool over = std::any_of(m_vDescriptionLinks.begin(), m_vDescriptionLinks.end(),
                                      [&](const TDescriptionLink& l) { return l.m_rect.contains(pt); });
        // The cursor is touched only when the mouse enters or leaves a link, not on each move
        // event.
        if (over != m_bOverLink) {
            m_bOverLink = over;
            if (over) setCursor(Qt::PointingHandCursor);
            else unsetCursor();
        }
        return;
    }
    const int sq = BoardSquareAtPoint(pt, m_window.IsRotated());
    if (sq < 0) {
        if (m_nHovered >= 0) {
            m_nHovered = -1;
            m_bPromotionTarget = m_bIllegalTarget = false;
            update();
        }
        return;
    }
    // The legal moves are generated once for each square entered and not for each pixel the mouse
    // travels.
    if (sq == m_nHovered) return;
    m_bPromotionTarget = false;
    m_nHovered = sq;
    m_bIllegalTarget = false;
    TBoardSession& s = m_window.Session();
    if (!s.IsSetupMode() && sq != m_nDragSource) {
        // The frame tells before the drop whether the move is legal (a pawn
        // reaching the last rank is tried as a queen).
        const TChessboard& shown = *s.DisplayedBoard();
        TMove move{static_cast<uint8_t>(m_nDragSource), static_cast<uint8_t>(sq), 0, 0};
        const bool promotion = (shown.m_aBoard[m_nDragSource] & KIND_MASK) == KIND_PAWN && (RankOf(sq) == 0 || RankOf(sq) == 7);
        if (promotion) move.m_byPromotion = KIND_QUEEN;
        // The shown board is const, so the move generator gets a copy to work on.
        TChessboard probe = shown;
        TMove legal[MAX_MOVES];
        // With no half-moves left the count is zero, and any target is marked illegal.
        const uint8_t n = shown.m_shPliesLeft > 0 ? CollectLegalMoves(probe, legal) : 0;
        bool found = false;
        for (uint8_t i = 0; i < n && !found; ++i) found = TMove::IsSameMove(legal[i], move);
        m_bIllegalTarget = !found;
        // The promotion mark, whose quarters PromotionKindAtPoint reads at the drop, appears only
        // when the move itself is legal.
        m_bPromotionTarget = found && promotion;
    }
    update();
}

void TBoardSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_window.IsReady()) return;
    const bool middle = event->button() == Qt::MiddleButton;
    if (!middle && event->button() != Qt::LeftButton) return;
    // A release that comes while an earlier one still waits in a message box is dropped.
    const uint8_t nesting = m_byMouseUpNesting++;
    // Lowers the counter on each way out, early returns and exceptions included. A first release
    // reads 0 and leaves the counter at 1; one arriving inside its message box reads 1, is
    // dropped, and the counter is back at 1.
    struct TRestore {
        uint8_t& c;
        ~TRestore() { --c; }
    } restore{m_byMouseUpNesting};
    if (nesting != 0 && nesting != 255) return;
    const QPoint pt = event->position().toPoint();
    m_bIllegalTarget = false;
    // A click in the start/stop button's corner keeps the temporary register.
    m_window.SetKeepRegisterCorner(kKeepRegisterCorner.contains(pt));
    ReleaseAt(pt, middle, event->modifiers());
    m_window.UpdateMenuState();
    update();
}

// A chain of hit tests in which the first that returns wins, so the order decides where areas
// overlap or a condition fails. Most branches clear the drag before they call the window, so that
// a dialog opened there does not leave a piece hanging on the mouse. What nothing else takes ends
// in StartStopClick.
void TBoardSurface::ReleaseAt(QPoint pt, bool middle, Qt::KeyboardModifiers modifiers) {
    TBoardSession& s = m_window.Session();
    const bool solving = m_window.IsSolving();
    const bool runs = m_window.MainVariantState() != 0 || m_window.PresentationState() != 0;
    // While a found line is being played on the board only the start/stop
    // button of a main-variant run or a presentation takes a click.
    if (m_window.IsMoveBeingShown()) {
        ClearDrag();
        if (runs) StartStopClick(pt, middle, modifiers);
        return;
    }
    if (middle) {
        ClearDrag();
        StartStopClick(pt, true, modifiers);
        return;
    }
    // Saved now, because finish and ClearDrag reset the member while the tests below still need to
    // know where the drag began.
    const int source = m_nDragSource;
    const auto finish = [this] { ClearDrag(); };
    if (ProgressRect().contains(pt)) {
        finish();
        m_window.RunCommand(192);
        return;
    }
    if (kThreadPeek.contains(pt) && m_window.IsThreadPeekShown()) {
        finish();
        m_window.ClickThreadPeek(pt.y() < kThreadPeek.top() + kThreadPeek.height() / 2);
        return;
    }
    if (kTagsButton.contains(pt)) {
        finish();
        m_window.TagCommand(false);
        return;
    }
    if (!m_window.IsDetailsTab() && m_layout.m_bShown && m_layout.m_mainVariantMarker.Contains(pt.x(), pt.y())) {
        finish();
        // The marker takes the click even when there is nothing to save, so it does not fall
        // through to the tests below.
        if (!m_window.IsBusy() && !s.IsAtStart()) m_window.SaveMovesAsVariant(true);
        return;
    }
    if (kThreadsBox.contains(pt) && !solving) {
        finish();
        m_window.ClickThreadsBox(pt.y() < kThreadsBox.top() + kThreadsBox.height() / 2);
        return;
    }
    if (m_problemNumberRect.contains(pt)) {
        finish();
        m_window.OpenProblemSelector(false);
        return;
    }
    // A link may reach past the description's box, up to the next-problem button.
    for (const TDescriptionLink& link : m_vDescriptionLinks)
        if (link.m_rect.contains(pt)) {
            finish();
            m_window.OpenDescriptionLink(link.m_sUrl);
            return;
        }
    // Tested after the links, which lie within or beside this box; the other way round a link
    // would open the editor.
    if (m_descriptionRect.contains(pt)) {
        finish();
        m_window.OpenDescriptionEditor();
        return;
    }
    if (kOptionsButton.contains(pt)) {
        finish();
        m_window.ShowOptionsDialog();
        return;
    }
    if (!m_window.IsDetailsTab() && !m_window.IsBusy()) {
        // A variant mark lies left of its cell.
        for (const TMoveCell& c : m_layout.m_vCells) {
            if (c.m_vBranching.empty()) continue;
            if (!QRect(c.m_rect.m_nX - 14, c.m_rect.m_nY + 2, 13, 13).contains(pt)) continue;
            finish();
            if (TChessProblem* problem = s.CurrentProblem())
                m_window.ShowVariantByName(m_variantCycle.Next(c.m_nIndex, c.m_vBranching, *problem));
            return;
        }
    }
    // The list is 21 rows high: with a row height of 15 it reaches from y 130 to 445.
    const bool inMoveList = pt.x() >= 440 && pt.x() <= 600 && pt.y() >= 130 && pt.y() <= 130 + 21 * m_layout.m_nRowHeight;
    // The test on source keeps a piece dropped over the list from being taken as a click on a
    // move.
    if (inMoveList && source < 0 && !m_window.IsBusy()) {
        if (m_window.IsDetailsTab() && m_window.PresentationState() == 0) {
            for (const TDetailLine& line : m_details.m_vLines)
                if (line.m_rect.Contains(pt.x(), pt.y())) {
                    // If the window does not play the move, the click goes on to the remaining
                    // tests.
                    if (m_window.PlayDetailsMove(line.m_Move)) return;
                    break;
                }
        } else if (!m_window.IsDetailsTab() && !runs && m_layout.m_bShown) {
            // A click after the last listed move does nothing, and ends here too.
            if (const int d = WalkToClickedMove(m_layout, pt.x(), pt.y()); d != 0) m_window.WalkMoves(d);
            return;
        }
    }
    // Stands before the toolbar tests, so a piece dropped on a button does not press it. Legality
    // is not tested here: PlayUserMove receives the move even if the frame had marked the target
    // illegal.
    if (!s.IsSetupMode() && source >= 0) {
        // A drag in play mode: a move when it ends on the board.
        const int target = BoardSquareAtPoint(pt, m_window.IsRotated());
        if (target >= 0 && target != source) {
            TMove move{static_cast<uint8_t>(source), static_cast<uint8_t>(target), 0, 0};
            const uint8_t piece = s.DisplayedBoard()->m_aBoard[source];
            if ((piece & KIND_MASK) == KIND_PAWN && (RankOf(target) == 0 || RankOf(target) == 7))
                move.m_byPromotion = PromotionKindAtPoint(pt);
            // Cleared before the move is played, since the drag source refers to the position
            // before it. The squares are already held in move.
            ClearDrag();
            m_window.PlayUserMove(move.m_byFrom, move.m_byTo, move.m_byPromotion);
        }
        ClearDrag();
        return;
    }
    // The tools of the bar and the set-up edits.
    if (!s.IsSetupMode()) {
        if (kMovesTab.contains(pt) && m_bTabsShown) m_window.SetDetailsTab(false);
        else if (kDetailsTab.contains(pt) && m_bTabsShown) m_window.SetDetailsTab(true);
    }
    if (kSetupToggle.contains(pt)) {
        finish();
        m_window.ToggleSetupMode();
        return;
    }
    if (kRedo.contains(pt)) {
        finish();
        // While solving or during a run the click is used up without effect.
        if (!solving && !runs) m_window.RedoMove();
        return;
    }
    if (kBack.contains(pt)) {
        finish();
        if (!solving && !runs) m_window.TakeBackMove();
        return;
    }
    if (kSaveButton.contains(pt) && m_window.IsCurrentProblemChanged()) {
        finish();
        m_window.SaveProblemFileCommand();
        return;
    }
    if (m_stipulationRect.contains(pt)) {
        // Inside the strip whatever is not the down arrow counts as up. When the command reports
        // false, the click goes on to the tests below.
        if (m_window.ChangeStipulationCommand(StipulationDownRect().contains(pt) ? -1 : 1)) {
            finish();
            return;
        }
    }
    if (s.IsSetupMode() && !m_window.IsBusy()) {
        const int target = BoardSquareAtPoint(pt, m_window.IsRotated());
        if (target >= 0) {
            const TChessboard& shown = *s.DisplayedBoard();
            // A drag to another square moves the piece. Released on its own square it counts as a
            // click, which either puts the palette piece on an empty square or, with no palette
            // piece chosen, picks up the kind standing there.
            if (source >= 0 && source != target) {
                s.SetupMovePiece(static_cast<uint8_t>(source), static_cast<uint8_t>(target));
                ClearDrag();
                m_window.ShowPrecalculatedMateInfo();
            } else {
                if (source >= 0) ClearDrag();  // a click on a piece
                if (shown.m_aBoard[target] == NO_PIECE && m_byPalettePiece != NO_PIECE) {
                    s.SetupPlacePiece(static_cast<uint8_t>(target), m_byPalettePiece);
                    m_window.ShowPrecalculatedMateInfo();
                } else if (shown.m_aBoard[target] != NO_PIECE && m_byPalettePiece == NO_PIECE) {
                    // Picking a piece for the palette counts as an edit step.
                    s.PushUndoSnapshot(true);
                    m_byPalettePiece = shown.m_aBoard[target];
                }
            }
        }
    }
    // Tests the member and not source: a drop on the board has already cleared it above, so what
    // remains is a piece released outside.
    if (m_nDragSource >= 0 && s.IsSetupMode() && !m_window.IsBusy()) {
        // Released off the board: the piece is taken away.
        const uint8_t from = static_cast<uint8_t>(m_nDragSource);
        ClearDrag();
        s.SetupRemovePiece(from);
        m_window.ShowPrecalculatedMateInfo();
        return;
    }
    ClearDrag();
    if (s.IsSetupMode()) {
        if (const uint8_t piece = PalettePieceAtPoint(pt); piece != NO_PIECE) m_byPalettePiece = piece;
    }
    StartStopClick(pt, false, modifiers);
}

// Handles the start/stop button and, at its end, the two problem arrows of the title bar. What a
// click on the button does depends on whether something is running, paused or at rest, and on
// which part was hit.
void TBoardSurface::StartStopClick(QPoint pt, bool middle, Qt::KeyboardModifiers modifiers) {
    // The flag is set while StopSolving runs, so a further click arriving before it returns does
    // not stop a second time.
    if (IsOnStartStop(pt) && !m_bStopClickInProgress) {
        // The larger of the two states, so one variable covers a main-variant run and a
        // presentation.
        const int runState = m_window.MainVariantState() > m_window.PresentationState() ? m_window.MainVariantState()
                                                                                          : m_window.PresentationState();
        // The button takes x 0 to 51; its left part, up to 17, means stop even where the rest
        // means resume or continue.
        const bool stopStrip = pt.x() <= 17;
        const auto stop = [this] {
            m_bStopClickInProgress = true;
            m_window.StopSolving();
            m_bStopClickInProgress = false;
        };
        if (m_window.IsSolving() || runState != 0) {
            // Paused: the left strip ends the search together with any regression test, and the
            // rest of the button resumes.
            if (m_window.IsRunPaused()) {
                if (stopStrip) {
                    m_window.StopRegressionTest();
                    stop();
                } else {
                    m_window.ResumeSolving();
                }
            } else {
                if (m_window.IsRegressionRunning()) m_window.StopRegressionTest();
                // A run in state 2 is continued through StartSolving by a click right of the
                // strip. In the other states a click anywhere on the button stops.
                if (runState == 2 && !stopStrip) m_window.StartSolving(false);
                else stop();
            }
        } else if (m_window.IsRegressionRunning()) {
            // Between the problems of a regression test a click only ends it.
            m_window.StopRegressionTest();
        } else if (!m_window.IsBusy()) {
            // Set before either command below is called, so that it is already in force when
            // solving starts.
            if (modifiers & Qt::ControlModifier) HeuristicsDialogFirst = true;
            if (middle) m_window.ShowMainVariantCommand(modifiers & Qt::ShiftModifier);
            else m_window.StartSolving(modifiers & Qt::ShiftModifier);
        }
    }
    // Left of x 31 goes to the previous problem, right of 597 to the next. These points lie at y
    // 30 or above and the start/stop button at 462 or below, so one click cannot do both.
    if (!middle && pt.y() <= 30 && (pt.x() < 31 || pt.x() > 597)) m_window.NavigateProblems(pt.x() <= 30 ? -1 : +1);
}
