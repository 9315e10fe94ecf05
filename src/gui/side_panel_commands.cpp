// The window's side of the side-panel tools: the tabs, the walk to a
// clicked move, the variant cycle, the position-details move, the threads
// box and the stipulation arrows.
#include "gui/board_surface.h"
#include "gui/main_window.h"
#include "gui/window_texts.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"

namespace {
QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }
}  // namespace

void TMainWindow::SetDetailsTab(bool on) {
    m_bDetailsTab = on;
    Repaint();
}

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
    SetStatusText(QString::fromStdWString(name));
    UpdateMenuState();
    Repaint();
}

bool TMainWindow::PlayDetailsMove(const TMove& move) {
    if (IsBusy()) return false;
    TChessboard* shown = m_session.DisplayedBoard();
    if (shown->m_shPliesLeft == 0) {
        SetStatusText(Tr(texts::NoMoreMovesStipulation).arg(shown->m_shPliesTotal / 2 + 1));
        return false;
    }
    const bool white = shown->IsWhiteToMove();
    if (!m_session.PlayFoundMove(move)) return false;
    TChessProblem* p = m_session.CurrentProblem();
    std::string status;
    if (white && p != nullptr && p->m_byType == PROBLEM_DIRECT_MATE) status = WhiteMoveStatus(*m_session.DisplayedBoard());
    SetStatusText(QString::fromStdString(status));
    UpdateMenuState();
    Repaint();
    return true;
}

void TMainWindow::ClickThreadsBox(bool upperHalf) {
    const TChessboard* shown = m_session.DisplayedBoard();
    if (IsBusy() || !m_session.IsAtStart() || !shown->IsWhiteToMove()) return;
    TProgramOptions& o = ProgramOptions();
    o.EngineThreadCount = ::ClickThreadsBox(o.EngineThreadCount, o.MultithreadingLevels, upperHalf);
    Repaint();
}

bool TMainWindow::ChangeStipulationCommand(int delta) {
    if (IsBusy() || !m_session.ChangeStipulationLength(delta)) {
        ShowInfo(Tr(texts::StipulationToolUnavailable));
        return false;
    }
    if (m_bProgressEnlarged) m_pSurface->UpdateSize();
    UpdateMenuState();
    Repaint();
    return true;
}
