// The long tools of the global register from the Advanced menu: the
// generation of a type's data, the verification of the shown type and the
// survey of the files on disk. Each runs on a thread of its own as a run of
// the current problem, so the window keeps painting and answering while a
// 5- or 6-man type takes minutes or hours, and its Pause, Resume and Stop
// act on the tool through the problem's run state. The window never waits
// for the thread: the thread posts its end.
#include <cstdio>

#include "board/chess_exception.h"
#include "stores/global_register/position_type.h"
#include "register_tools/register_tools.h"
#include "gui/gui_bridge.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "gui/position_routines.h"
#include "gui/progress_format.h"
#include "gui/register_tools.h"
#include "gui/window_texts.h"
#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "engine/run/solve_run.h"

namespace {

QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

const TText kVerifyQuestion{
    "Czy sprawdzać poprawność danych?\n\n(znacznie spowolni to działanie - w razie wykrycia błędów zostaną utworzone "
    "logi błędów)",
    "Should correctness of data be verified?\n\n(it would slow down significantly - in case of error detection, error "
    "logs will be created)",
    "Перевіряти правильність даних?\n\n(це значно сповільнить роботу - у разі виявлення помилок буде створено журнали "
    "помилок)"};
const TText kOnePawn{"Obsługiwane są tylko pozycje z co najwyżej jednym pionem na polu promocji",
                     "Only positions with maximum one pawn on promotion square are supported",
                     "Підтримуються лише позиції з не більше ніж одним пішаком на полі перетворення"};
const TText kPieceCount{
    "Obsługiwane są tylko pozycje z 3 do 6 bierek (oraz pozycje zgodne z SH_SINGLEQUEENMATE)",
    "Only positions with from 3 up to 6 pieces are handled (and positions consistent with SH_SINGLEQUEENMATE)",
    "Обробляються лише позиції з 3-6 фігурами (і позиції, сумісні з SH_SINGLEQUEENMATE)"};
const TText kSuccess{"Sukces", "Success", "Успіх"};
const TText kFailure{"Niepowodzenie", "Failure", "Невдача"};
const TText kCancelled{"Anulowano", "Cancelled", "Скасовано"};

}  // namespace

void TMainWindow::ShowSearchProgressText(int16_t n, double percent, bool markB, int16_t atLeast) {
    SetStatusText(Q(SearchProgressText(n, percent, markB, atLeast, m_progress.m_nRegisterEntries,
                                       GetGlobalRegisterMemoryUsage())));
}

void TMainWindow::StartRegisterToolRun(int command) {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || p->m_pRootBoard == nullptr || IsBusy()) return;
    // The tool works on copies made here, on the window's thread.
    TChessboard shown = *m_session.DisplayedBoard();
    shown.m_pSearchContext = nullptr;
    shown.m_pParent = nullptr;
    bool verify = true;
    if (command == 172) {
        const uint8_t pawn = FindPawnOnPromotionRank(*p->m_pRootBoard);
        if (pawn == SEVERAL_SQUARES) {
            ShowInfo(Tr(kOnePawn));
            return;
        }
        TChessboard start = *p->m_pRootBoard;
        start.m_pSearchContext = nullptr;
        TSquareList S{}, C{};
        std::string illegal;
        const uint64_t type = pawn != NO_SQUARE ? CheckSetupPositionLegality(start, &illegal) : GetPosTypeCode(start, S, C);
        if (type == 0) {
            ShowInfo(illegal.empty() ? Tr(kPieceCount) : Q(illegal));
            return;
        }
    } else if (command == 189) {
        verify = m_pPort->Ask(this, Tr(texts::Question), Tr(kVerifyQuestion), {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes;
    }

    m_bChangedAtRunStart = m_session.IsProblemChanged();
    // The tools report through the job; the searches' progress lines stay off.
    SetProgressTextCallback(nullptr);
    TRegisterJob job = StartRegisterJob(*p);
    TGuiBridge* bridge = m_pBridge;
    job.m_fnStatusText = [this, bridge](const std::string& text) {
        bridge->Post([this, text] { SetStatusText(Q(text)); });
    };
    job.m_fnProgress = [this, bridge](uint32_t n, double percent, bool black, uint32_t bound) {
        // A bound of 0: the types one capture or promotion leads to give none.
        const int16_t atLeast = bound > 0 ? int16_t(bound) : int16_t(-1);
        bridge->Post([this, n, percent, black, atLeast] { ShowSearchProgressText(int16_t(n), percent, black, atLeast); });
    };
    job.m_fnLog = [](const std::string& line) { WriteGuiLog(line); };
    m_pRun = std::make_unique<TRun>();
    m_pRun->m_nProblemId = p->m_nId;
    m_pRun->m_pProblem = p;
    m_pRun->m_kind = TRunKind::RegisterTool;
    m_bRegisterRunActive = true;
    try {
        m_pRun->m_thread = platform::Thread([this, bridge, command, p, shown, verify, job]() mutable {
            TRegisterToolOutcome outcome;
            TRegisterTools& tools = RegisterTools();
            try {
                switch (command) {
                case 172: outcome.m_nResult = tools.GeneratePrecalcData(*p, job); break;
                case 188:
                case 206: outcome.m_sText = tools.VerifyPrecalcData(shown, command == 206, job); break;
                case 189: outcome.m_sText = tools.VerifyPrecalcFilesOnDisk(verify, nullptr, job); break;
                default: outcome.m_sText = tools.VerifyPrecalcFilesOnDisk(true, &shown, job); break;
                }
            } catch (...) {
                outcome.m_sError = QString::fromStdString(CurrentExceptionText());
            }
            bridge->Post([this, command, outcome] { OnRegisterToolFinished(command, outcome); });
        });
    } catch (...) {
        m_pRun.reset();
        m_bRegisterRunActive = false;
        ShowError(QString::fromStdString(CurrentExceptionText()), true);
        return;
    }
    m_nClockSeconds = 0;
    m_clockTimer.start();
    UpdateActivityIndicator(1);
    UpdateMenuState();
    Repaint();
}

void TMainWindow::OnRegisterToolFinished(int command, const TRegisterToolOutcome& outcome) {
    std::unique_ptr<TRun> run = std::move(m_pRun);
    run->m_thread.join();  // it has posted its end: the join is immediate
    m_bRegisterRunActive = false;
    m_clockTimer.stop();
    EndRunActivity(run->m_bPausedCounted);
    if (!outcome.m_sError.isEmpty()) {
        ShowError(outcome.m_sError, true);
    } else if (command == 172) {
        if (outcome.m_nResult == GENERATION_DONE) {
            ShowInfo(Tr(kSuccess));
            SetStatusText(QString());
        } else {
            SetStatusText(Tr(outcome.m_nResult == GENERATION_FAILED ? kFailure : kCancelled));
        }
    } else {
        ShowInfo(Q(outcome.m_sText));
    }
    UpdateMenuState();
    Repaint();
    emit registerToolFinished();
    if (m_bClosePending) close();
}
