// The window's side of the side-panel tools: the tabs, the walk to a
// clicked move, the variant cycle, the position-details move, the threads
// box and the stipulation arrows.
#include <QUrl>

#include "gui/about_window.h"
#include "gui/board_surface.h"
#include "gui/gui_bridge.h"
#include "gui/server_messages.h"
#include "gui/main_window.h"
#include "gui/window_texts.h"
#include "platform/http_client.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"

namespace {
QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }
}  // namespace

void TMainWindow::SetDetailsTab(bool on) {
    m_bDetailsTab = on;
    Repaint();
}

// The sign of d picks the loop: positive replays moves, negative takes them back, the same
// convention as WalkToClickedMove. A loop also ends as soon as the session refuses a step, so a
// count that is too large stops at the last position reached. With d = 3 and two moves to replay,
// d is left at 1 and the second loop is not entered.
void TMainWindow::WalkMoves(int d) {
    if (IsBusy()) return;
    std::string error;
    for (; d > 0 && m_session.RedoMove(error); --d) {
    }
    for (; d < 0 && m_session.TakeBackMove(); ++d) {
    }
    SetStatusText(QString());
    UpdateMenuState();
    Repaint();
}

void TMainWindow::ShowVariantByName(const std::wstring& name) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || IsBusy()) return;
    auto it = p->m_mapVariants.find(name);
    if (it == p->m_mapVariants.end()) return;
    SetStatusText(QString());
    m_session.PlayVariant(it->second, false);
    // Set after the variant is played, so the name is what stays in the status line.
    SetStatusText(QString::fromStdWString(name));
    UpdateMenuState();
    Repaint();
}

bool TMainWindow::PlayDetailsMove(const TMove& move) {
    if (IsBusy()) return false;
    TChessboard* shown = m_session.DisplayedBoard();
    if (shown->m_shPliesLeft == 0) {
        // The total counts half-moves and the division rounds down: 5 plies give 5 / 2 + 1 = 3
        // moves in the message.
        SetStatusText(Tr(texts::NoMoreMovesStipulation).arg(shown->m_shPliesTotal / 2 + 1));
        return false;
    }
    // The side to move must be read before PlayFoundMove, which changes the shown position. The
    // threat status further down is then built from the board asked for anew, after the move.
    const bool white = shown->IsWhiteToMove();
    if (!m_session.PlayFoundMove(move)) return false;
    TChessProblem* p = m_session.CurrentProblem();
    std::string status;
    if (white && p != nullptr && p->m_byType == PROBLEM_DIRECT_MATE) status = WhiteMoveThreatStatus(*m_session.DisplayedBoard());
    SetStatusText(QString::fromStdString(status));
    UpdateMenuState();
    Repaint();
    return true;
}

void TMainWindow::ClickThreadsBox(bool upperHalf) {
    const TChessboard* shown = m_session.DisplayedBoard();
    if (IsBusy() || !m_session.IsAtStart() || !shown->IsWhiteToMove()) return;
    TProgramOptions& o = ProgramOptions();
    // The leading :: reaches the free function of side_panel.h; inside this method the bare name
    // would find the member, which takes one argument.
    o.EngineThreadCount = ::ClickThreadsBox(o.EngineThreadCount, o.MultithreadingLevels, upperHalf);
    Repaint();
}

bool TMainWindow::ChangeStipulationCommand(int delta) {
    if (IsBusy() || !m_session.ChangeStipulationLength(delta)) {
        // A busy window and a length the session refuses end in the same box, and nothing is
        // redrawn.
        ShowInfo(Tr(texts::StipulationToolUnavailable));
        return false;
    }
    if (m_bProgressEnlarged) m_pSurface->UpdateSize();
    UpdateMenuState();
    Repaint();
    return true;
}

// ------------------------------------------------------------------ messages and About

void TMainWindow::StartServerMessages(const std::string& baseUrl) {
    if (baseUrl.empty() || m_messageFetch.joinable()) return;
    TGuiBridge* bridge = m_pBridge;
    platform::PrepareHttpClient();  // its global set-up, before the fetch thread
    // The download runs in its own thread; the page is then posted through the bridge, because
    // message boxes belong to the window's thread.
    m_messageFetch = platform::Thread([this, bridge, baseUrl] {
        const std::string page = FetchServerMessagePage(baseUrl);
        if (page.empty()) return;
        bridge->Post([this, page, baseUrl] {
            const QString host = QUrl(QString::fromStdString(baseUrl)).host();
            const uint32_t id = ReadServerMessages(page, ReadLastProcessedMessageId(), [&](const std::string& text) {
                m_pPort->ShowMessage(this, QStringLiteral("Message received from ") + host, QString::fromStdString(text),
                                     TBoxKind::Information);
            });
            // An id of 0 leaves the stored id as it was.
            if (id != 0) WriteLastProcessedMessageId(id);
        });
    });
}

void TMainWindow::ShowAboutWindow() {
    auto* about = new TAboutWindow(this, ProgramOptions().LanguageId, [this](const QString& link) { OpenDescriptionLink(link); });
    // Over the main window, as a dialog opens, not where the system puts a new window.
    about->move(frameGeometry().center() - QRect(QPoint(0, 0), about->size()).center());
    about->show();
    m_pAbout = about;
}

void TMainWindow::OpenDescriptionLink(const QString& link) {
    // The address comes from a problem file: only a well-formed web page
    // with a host is opened, and never through a shell.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return;
    m_pPort->OpenUrl(url);
}
