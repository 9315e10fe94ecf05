// The window's side of a running search's display: the thread peek and
// the activity icon (window icon and tray), animated while searches run.
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "gui/board_surface.h"
#include "gui/gui_bridge.h"
#include "gui/main_window.h"
#include "gui/side_panel.h"
#include "gui/window_texts.h"
#include "problems/program_options.h"
#include "platform/system_info.h"
#include "engine/run/multithread_solve.h"

namespace {

// Our own art: a king's crown over a square whose colour tells the state;
// while a search runs a bright segment turns round the square's edge.
QPixmap ActivityPixmap(int size, int state, int frame) {
    QPixmap pixmap(size, size);
    const QColor fill = state == 1 ? QColor(0, 150, 0) : state == 2 ? QColor(230, 140, 0) : QColor(70, 90, 160);
    pixmap.fill(fill);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double u = size / 16.0;
    const QPointF crown[] = {{3 * u, 11 * u}, {2 * u, 5 * u}, {5.5 * u, 8 * u}, {8 * u, 3 * u},
                             {10.5 * u, 8 * u}, {14 * u, 5 * u}, {13 * u, 11 * u}};
    p.drawPolygon(crown, 7);
    p.drawRect(QRectF(3 * u, 12 * u, 10 * u, 2 * u));
    if (state == 1) {
        p.setBrush(QColor(255, 255, 0));
        const int side = frame & 7;
        const double x = side < 4 ? side * 4 * u : 16 * u - (side - 3) * 4 * u;
        p.drawRect(QRectF(x, side < 4 ? 0 : 14 * u, 4 * u, 2 * u));
    }
    return pixmap;
}

}  // namespace

bool TMainWindow::IsThreadPeekShown() const { return m_pRun != nullptr && m_pRun->m_byThreads > 1; }

int16_t TMainWindow::PeekedThread() const { return m_pBridge->PeekedThread(); }

void TMainWindow::ClickThreadPeek(bool upperHalf) {
    if (!IsThreadPeekShown()) return;
    // The solve thread sets its problem's thread fields and multi-thread root
    // as each pass starts: a solve of the start position is read from the
    // copy taken before the thread started, which has no split root yet.
    const TChessProblem& p = m_pRun->m_pDefinition ? *m_pRun->m_pDefinition : *m_pRun->m_pProblem;
    const int splitLimit = p.m_pMultiThreadRoot != nullptr ? int(p.m_pMultiThreadRoot->GetPrevThreadCount()) : 0;
    const int16_t highest = HighestPeekableThread(p.m_byThreadCount, p.m_byThreadLevels, p.m_bExtraSplitAllowed,
                                                  splitLimit, 0, int(platform::GetLogicalProcessorCount()));
    m_pBridge->SetPeekedThread(::ClickThreadPeek(m_pBridge->PeekedThread(), highest, upperHalf));
    SetStatusText(QString());
    UpdateMenuState();
    Repaint();
}

void TMainWindow::UpdateActivityIndicator(int code) {
    if (code == 2) m_nPausedSearches = std::max(0, m_nPausedSearches - 1);
    if (code == 1 || code == 2) {
        if (m_nRunningSearches++ == 0) {
            SetActivityIcon(1, m_nActivityFrame);
            m_activityTimer.start(100);
        }
        return;
    }
    if (code == -1) ++m_nPausedSearches;
    if (m_nRunningSearches > 0 && --m_nRunningSearches == 0) {
        m_activityTimer.stop();
        SetActivityIcon(m_nPausedSearches != 0 ? 2 : 0, 2);
    }
}

void TMainWindow::EndRunActivity(bool pausedCounted) {
    if (!pausedCounted) {
        UpdateActivityIndicator(0);
        return;
    }
    // A paused run that ends was no longer counted as running.
    m_nPausedSearches = std::max(0, m_nPausedSearches - 1);
    if (m_nRunningSearches == 0) SetActivityIcon(m_nPausedSearches != 0 ? 2 : 0, 2);
}

void TMainWindow::SetActivityIcon(int state, int frame) {
    if (state == m_nActivityState && frame == m_nActivityFrame && state != 1) return;
    m_nActivityState = state;
    m_nActivityFrame = frame;
    QIcon icon;
    icon.addPixmap(ActivityPixmap(16, state, frame));
    icon.addPixmap(ActivityPixmap(32, state, frame));
    setWindowIcon(icon);
    if (m_pTray != nullptr) m_pTray->setIcon(icon);
}

// ------------------------------------------------------------------ tray

void TMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_pTray == nullptr)
        MinimizeRequested(QApplication::queryKeyboardModifiers() & Qt::ControlModifier);
}

bool TMainWindow::MinimizeRequested(bool ctrl) {
    const uint8_t setting = ProgramOptions().MinimizeToTray.load();
    if (setting == 0 || (setting != 1 && !ctrl) || m_pTray != nullptr) return false;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // English only, as the program always had it; the window stays minimised.
        m_pPort->ShowMessage(this, QString(), QStringLiteral("Unable to Set Tray Icon"), TBoxKind::Information);
        return false;
    }
    m_pTray = new QSystemTrayIcon(windowIcon(), this);
    auto* menu = new QMenu(this);
    menu->addAction(QString::fromUtf8(SelectLanguageText({"Pokaż program", "Show program", "Показати програму"})), this,
                    &TMainWindow::ShowFromTray);
    menu->addAction(QString::fromUtf8(SelectLanguageText({"Zamknij program", "Close program", "Закрити програму"})), this,
                    [this] {
                        ShowFromTray();
                        close();
                    });
    m_pTray->setContextMenu(menu);
    // A left click opens the menu too.
    connect(m_pTray, &QSystemTrayIcon::activated, this, [menu](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu->popup(QCursor::pos());
    });
    m_pTray->show();
    hide();
    return true;
}

void TMainWindow::ShowFromTray() {
    if (m_pTray != nullptr) {
        m_pTray->hide();
        m_pTray->contextMenu()->deleteLater();
        m_pTray->deleteLater();
        m_pTray = nullptr;
    }
    showNormal();
    show();
}
