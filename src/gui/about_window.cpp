/*
 * Shows one translated text beside a drawn chessboard in a window of fixed size, with the web
 * addresses in the text made clickable. Each paint rebuilds the text, splits it at its links,
 * draws it whole, then measures the pieces again to find where each link lies and keeps those
 * rectangles in m_vLinks. Mouse moves and releases only read that list, so nothing can be clicked
 * before a first paint has filled it. A hit is handed to the callback given at construction; the
 * window itself opens nothing.
 */
#include "gui/about_window.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "gui/board_painter.h"
#include "gui/description_links.h"
#include "gui/window_texts.h"

namespace {

// The maker's page, its contact line and the library's repository.
const char* const kMakerPage = "https://solvantic.example/quorvel";
const char* const kMakerContact = "Solvantic, contact: quorvel@solvantic.example";
const char* const kLibraryRepository = "https://corvex.example/ctl";

const QColor kBackground{173, 216, 230};
const QColor kText{96, 96, 255};
const QColor kLink{0, 0, 255};
// A QRect made from two corner points includes both, so the column is 645 - 340 + 1 = 306 pixels
// wide and ends on row 519, the last row of the 520-pixel window.
const QRect kTextRect{QPoint(340, 10), QPoint(645, 519)};

}  // namespace

QString AboutCaption(int language) {
    return QString::fromUtf8(SelectLanguageText({"O programie", "About", "Про програму"}, language));
}

std::wstring BuildAboutText(int language) {
    const std::string head = std::string("Quorvel - Solvantic\nVer. 7.7.1 rev. 991 ") + std::to_string(sizeof(void*) * 8) +
                             "bit for (at least) Linux (" + __DATE__ + " " + __TIME__ + ")\n\n";
    const TText ukrainian{
        "Od wersji 3.0 dodano obsługę języka ukraińskiego - to symboliczny gest solidarności w niezwykle trudnych "
        "czasach dla narodu ukraińskiego.",
        "From version 3.0, support for the Ukrainian language has been added - it is a symbolic gesture of solidarity "
        "in extremely difficult times for the Ukrainian people.",
        "Починаючи з версії 3.0, додано підтримку української мови - це символічний жест солідарності в надзвичайно "
        "важкі для українського народу часи."};
    const TText checked{"Niezawodność silnika sprawdzona przy pomocy", "Engine robustness validated with",
                        "Надійність рушія перевірено за допомогою"};
    std::string text = head + kMakerPage + "\n" + kMakerContact + "\n\n" + SelectLanguageText(ukrainian, language) +
                       "\n\n" + SelectLanguageText(checked, language) + " CTL (Corvex MultiThreading Library)\n" +
                       kLibraryRepository;
    // The pieces are UTF-8; decoding them through QString keeps the Polish and Cyrillic letters,
    // which a byte-by-byte widening would break.
    return QString::fromUtf8(text.c_str()).toStdWString();
}

TAboutWindow::TAboutWindow(QWidget* owner, int language, std::function<void(const QString&)> open)
    : QWidget(owner, Qt::Window), m_nLanguage(language), m_fnOpen(std::move(open)) {
    setWindowTitle(AboutCaption(language));
    setFixedSize(660, 520);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on a plain hover.
    setMouseTracking(true);
    // The window is destroyed after it closes, so it has to be created with new, and a pointer
    // kept to it dangles from then on.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TAboutWindow::PaintAll(QPainter& p) {
    p.fillRect(rect(), kBackground);
    const std::vector<std::wstring> segments = SplitAtLinks(BuildAboutText(m_nLanguage));
    QString whole;
    for (const std::wstring& s : segments) whole += QString::fromStdWString(s);
    p.setPen(kText);
    // Unclipped: a language whose text runs longer still shows all of it.
    p.drawText(kTextRect, Qt::TextWordWrap | Qt::TextDontClip, whole);
    // Each segment continues on the last line of the one before it.
    const QFontMetrics fm(p.font());
    const int line = fm.boundingRect(QStringLiteral("I")).height();
    int offset = 0;
    m_vLinks.clear();
    for (const std::wstring& s : segments) {
        const QString text = QString::fromStdWString(s);
        const QRect measured = fm.boundingRect(kTextRect, Qt::TextWordWrap, text);
        const QRect r(kTextRect.left(), kTextRect.top() + offset, std::min(measured.width(), kTextRect.width()),
                      measured.height());
        if (IsLinkSegment(s)) {
            // The whole text has already been drawn here in the plain colour; erasing it first
            // keeps that colour from showing around the link's letters.
            p.fillRect(r, kBackground);
            p.setPen(kLink);
            p.drawText(r, Qt::TextWordWrap, text);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            m_vLinks.push_back({r, text});
        }
        // Steps back by one line because the next segment starts on this one's last line: three
        // lines of 15 pixels measure 45, so the offset grows by 30.
        offset += measured.height() - line;
    }
    // The program's picture, last, in its 332 x 480 place at the top left:
    // a king on the board's colours.
    p.save();
    p.setClipRect(QRect(0, 0, 332, 480));
    // Six files of the eight fit: 10 + 6 * 52 = 322 and 40 + 8 * 52 = 456, both inside the clip.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            p.fillRect(QRect(10 + x * 52, 40 + y * 52, 52, 52), (x + y) % 2 ? kDarkSquare : kLightSquare);
    PaintPiece(p, QRect(90, 170, 150, 150), WHITE_KING);
    p.restore();
}

QImage TAboutWindow::Render() {
    QImage image(size(), QImage::Format_RGB32);
    QPainter p(&image);
    PaintAll(p);
    return image;
}

void TAboutWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintAll(p);
}

void TAboutWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(event);
}

void TAboutWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    const bool over = std::any_of(m_vLinks.begin(), m_vLinks.end(), [&](const TLink& l) {
        return pt.x() >= l.m_rect.left() && pt.x() < l.m_rect.left() + l.m_rect.width() && pt.y() >= l.m_rect.top() &&
               pt.y() <= l.m_rect.bottom();
    });
    if (over == m_bOverLink) return;
    m_bOverLink = over;
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TAboutWindow::OpenLinkAt(QPoint pt) {
    // The callback may run an event loop of its own, and a click arriving during it is refused
    // here instead of opening a second link.
    if (m_nOpening > 0) return false;
    ++m_nOpening;
    bool opened = false;
    for (const TLink& l : m_vLinks) {
        // left <= x < right, top <= y <= bottom: the underline row counts.
        if (pt.x() >= l.m_rect.left() && pt.x() < l.m_rect.left() + l.m_rect.width() && pt.y() >= l.m_rect.top() &&
            pt.y() <= l.m_rect.bottom()) {
            if (m_fnOpen) m_fnOpen(l.m_sUrl);
            opened = true;
            break;
        }
    }
    --m_nOpening;
    return opened;
}

void TAboutWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) OpenLinkAt(event->position().toPoint());
}
