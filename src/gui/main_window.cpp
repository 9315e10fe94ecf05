#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QFileSystemWatcher>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <optional>

#include "board/chess_exception.h"
#include "engine/run/search_context.h"
#include "stores/global_register/register_cache.h"
#include "gui/board_surface.h"
#include "gui/collection_texts.h"
#include "gui/processor_affinity.h"
#include "gui/editor_geometry.h"
#include "gui/gui_bridge.h"
#include "gui/gui_log.h"
#include "problems/mate_kinds.h"
#include "problems/move_notation.h"
#include "problems/collection_merge.h"
#include "gui/window_texts.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/keyboard_state.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "problems/problem_file.h"
#include "problems/program_options.h"
#include "gui/progress_format.h"
#include "problems/solving_driver.h"
#include "problems/variants.h"
#include "gui/analysis_problem_services.h"
#include "problems/text_encoding.h"
#include "register_tools/register_tools.h"
#include "stores/registers/register_commands.h"
#include "stores/registers/temporary_register.h"
#include "stores/registers/register_settings.h"
#include "engine/run/solve_run.h"
#include "problems/solved_answers.h"
#include "stores/tablebase/lichess_cache.h"
#include "stores/tablebase/lichess_query.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }

QString ExceptionText() { return QString::fromStdString(CurrentExceptionText()); }

int64_t LastWriteOf(const std::filesystem::path& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(path, ec);
    return ec ? 0 : static_cast<int64_t>(t.time_since_epoch().count());
}

bool IsNavigationCommand(int id) {
    switch (id) {
    case 145: case 146: case 147: case 159: case 160: case 166: case 167: case 168: return true;
    default: return false;
    }
}

// The tablebase key without its last field (the move number), which lookups ignore.
std::string KeyWithoutMoveNumber(std::string key) {
    const size_t cut = key.rfind('_');
    if (cut != std::string::npos) key.resize(cut);
    return key;
}

}  // namespace

TMainWindow::TMainWindow(std::unique_ptr<TUiPort> port, QWidget* parent)
    : QMainWindow(parent),
      m_pPort(port ? std::move(port) : std::make_unique<TQtUiPort>()),
      m_pBridge(new TGuiBridge(this)),
      m_pSurface(nullptr),
      m_pWatcher(new QFileSystemWatcher(this)) {
    // Made here, not in the list above: the surface reads members declared after it.
    // Above it, the rows a menu bar too wide for the window wraps into.
    auto* central = new QWidget(this);
    m_pMenuRows = new QVBoxLayout(central);
    m_pMenuRows->setContentsMargins(0, 0, 0, 0);
    m_pMenuRows->setSpacing(0);
    m_pSurface = new TBoardSurface(*this);
    m_pMenuRows->addWidget(m_pSurface);
    setCentralWidget(central);
    // The window is as large as its surface: the board is drawn at fixed
    // places, so the window does not resize.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(Tr(texts::ProgramTitle));
    BuildMenus();
    qApp->installEventFilter(this);
    RegisterPromptWindow(true);
    m_pLink->m_pWindow = this;
    m_session.SetProblemShownHook([this] { OnProblemShown(); });
    // The tablebase cache's boxes; from another thread they are posted.
    SetLichessMessageSink([link = m_pLink](const TLichessMessage& m) {
        std::lock_guard lock(link->m_mutex);
        TMainWindow* w = link->m_pWindow;
        if (w == nullptr) return;
        const bool owned = m.m_pOwner != nullptr;
        auto show = [w, owned, caption = QString::fromStdString(m.m_sCaption), text = QString::fromStdString(m.m_sText)] {
            w->m_pPort->ShowMessage(owned ? w : nullptr, caption, text, TBoxKind::Information);
        };
        if (QThread::currentThread() == w->thread()) {
            QTimer::singleShot(0, w, show);  // not under the lock, nor inside the load that met it
        } else {
            w->m_pBridge->Post(show);
        }
    });

    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        ++m_nClockSeconds;
        m_pSurface->update();
    });
    m_clockTimer.setInterval(1000);
    connect(&m_runStateTimer, &QTimer::timeout, this, &TMainWindow::KeepRequestedRunState);
    m_runStateTimer.setInterval(50);
    connect(&m_activityTimer, &QTimer::timeout, this, [this] { SetActivityIcon(1, (m_nActivityFrame + 1) & 7); });
    SetActivityIcon(0, 0);
    // The progress panel is refreshed from the bridge a few times a second,
    // however often the engine reports.
    connect(&m_progressTimer, &QTimer::timeout, this, &TMainWindow::RefreshProgress);
    m_progressTimer.setInterval(250);
    connect(m_pWatcher, &QFileSystemWatcher::fileChanged, this, [this] { m_bWatchSignalled = true; });
    connect(&m_watchTimer, &QTimer::timeout, this, &TMainWindow::CheckFileWatch);
    // A variant is animated move by move from its redo list; a change of
    // problem or the end of the list ends it. Pause stops the timer between
    // two moves.
    connect(&m_animationTimer, &QTimer::timeout, this, [this] {
        std::string error;
        if (m_session.CurrentId() != m_nAnimatedProblem || !m_session.RedoMove(error)) return StopVariantAnimation();
        UpdateMenuState();
        Repaint();
    });
    m_watchTimer.start(250);
}

TMainWindow::~TMainWindow() {
    {
        std::lock_guard lock(m_pLink->m_mutex);
        m_pLink->m_pWindow = nullptr;
    }
    SetLichessMessageSink(nullptr);
    // The tablebase questions asked for the shown positions end with the
    // window: a query still setting up its connection while the process
    // exits would meet its libraries' clean-up.
    ShutdownLichessQueries();
    qApp->removeEventFilter(this);
    RegisterPromptWindow(false);
    // A search waiting for an answer of the window gets none.
    m_pBridge->Close();
    if (m_pRun) {
        // Only reached when the window goes without closing (tests): the run
        // must not outlive the problems it reads.
        m_pRun->m_pProblem->m_bStopRequested = true;
        m_pRun->m_pProblem->StopAllThreads();
        m_pRun->m_thread.join();
    }
    StopRegressionTest();
    if (m_regression.joinable()) m_regression.join();
    if (m_loader.joinable()) m_loader.join();
    if (m_messageFetch.joinable()) m_messageFetch.join();
    SetProgressTextCallback(nullptr);
}

QAction* TMainWindow::Action(int id) const {
    auto it = m_mapActions.find(id);
    return it == m_mapActions.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------ menus

void TMainWindow::BuildMenus() {
    for (size_t i = 0; i < MenuTitles().size(); ++i) m_vMenus.push_back(menuBar()->addMenu(QString()));
    // The problem-type popup is the first item of the Problem popup.
    m_vMenus.push_back(m_vMenus[2]->addMenu(QString()));
    for (const TMenuCommand& c : MenuCommands()) {
        QAction* a = m_vMenus[c.m_nPopup]->addAction(QString());
        a->setData(c.m_nId);
        a->setCheckable(c.m_bCheckable);
        if (*c.m_szShortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(c.m_szShortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        const int id = c.m_nId;
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        m_mapActions[id] = a;
    }
    // The doubtfulness box has a key but no menu item.
    auto* doubt = new QAction(this);
    doubt->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    doubt->setShortcutContext(Qt::WindowShortcut);
    addAction(doubt);
    connect(doubt, &QAction::triggered, this, [this] { RunCommand(695); });
    m_mapActions[695] = doubt;
    // A hidden Help item: a game against the engine, offered when the
    // customized build is set and Ctrl and Shift are held as the window opens.
    if (ProgramOptions().CustomizedVersion && platform::AreCtrlAndShiftHeld()) {
        QAction* bonus = m_vMenus[7]->addAction(QString::fromUtf8("&Bonus dla trzecioklasist\u00f3w :)"));
        bonus->setData(166);
        connect(bonus, &QAction::triggered, this, [this] { RunCommand(166); });
        m_mapActions[166] = bonus;
    }
    BuildAffinityMenu();
    ApplyLanguageToMenus();
}

void TMainWindow::ApplyLanguageToMenus() {
    const int language = ProgramOptions().LanguageId;
    for (size_t i = 0; i < MenuTitles().size(); ++i)
        m_vMenus[i]->setTitle(QString::fromUtf8(SelectLanguageText(MenuTitles()[i], language)));
    m_vMenus[kProblemTypePopup]->setTitle(QString::fromUtf8(SelectLanguageText(ProblemTypePopupTitle(), language)));
    m_pAffinityMenu->setTitle(QString::fromUtf8(SelectLanguageText(texts::AffinityPopup, language)));
    for (const TMenuCommand& c : MenuCommands())
        m_mapActions[c.m_nId]->setText(QString::fromUtf8(SelectLanguageText(c.m_text, language)));
    m_nAppliedLanguage = language;
    WrapMenuBar();
}

void TMainWindow::WrapMenuBar() {
    // As a menu bar that wraps: the menus that do not fit the window's width
    // go to a second row (and a third), in their order, so that every menu
    // stays in view in every language.
    const int width = TBoardSurface::kWidth;
    // The popups of the bar (a popup inside another, as the problem types, stays there).
    const std::vector<QMenu*> bar(m_vMenus.begin(), m_vMenus.begin() + std::ptrdiff_t(MenuTitles().size()));
    std::vector<QMenuBar*> rows{menuBar()};
    rows.insert(rows.end(), m_vExtraMenuRows.begin(), m_vExtraMenuRows.end());
    for (QMenuBar* row : rows)
        for (QMenu* m : bar) row->removeAction(m->menuAction());
    size_t next = 0;
    for (size_t r = 0; next < bar.size(); ++r) {
        if (r == rows.size()) {
            auto* row = new QMenuBar(centralWidget());
            m_pMenuRows->insertWidget(int(r) - 1, row);
            m_vExtraMenuRows.push_back(row);
            rows.push_back(row);
        }
        QMenuBar* row = rows[r];
        row->resize(width, row->sizeHint().height());
        for (size_t i = next; i < bar.size(); ++i) row->addAction(bar[i]->menuAction());
        size_t fit = next;
        for (size_t i = next; i < bar.size(); ++i) {
            const QRect g = row->actionGeometry(bar[i]->menuAction());
            if (g.isEmpty() || g.right() >= width) break;
            fit = i + 1;
        }
        fit = std::max(fit, next + 1);
        for (size_t i = fit; i < bar.size(); ++i) row->removeAction(bar[i]->menuAction());
        next = fit;
    }
    for (QMenuBar* row : m_vExtraMenuRows) row->setVisible(!row->actions().isEmpty());
}

std::vector<QMenuBar*> TMainWindow::MenuRows() const {
    std::vector<QMenuBar*> rows{menuBar()};
    for (QMenuBar* row : m_vExtraMenuRows)
        if (!row->actions().isEmpty()) rows.push_back(row);
    return rows;
}

void TMainWindow::SetLanguage(int languageId) {
    ProgramOptions().LanguageId = languageId;
    m_session.TranslateTags(languageId);
    GetRegisterSettings().m_nLanguageId = languageId;
    WriteOption(GetOptionsIniPath(), "LanguageId", std::to_string(languageId));
    ApplyLanguageToMenus();
    UpdateMenuState();
    Repaint();
}

void TMainWindow::UpdateMenuState() {
    // The enlarged progress panel's height follows the shown problem's length.
    if (m_bProgressEnlarged) m_pSurface->UpdateSize();
    const int language = ProgramOptions().LanguageId;
    if (language != m_nAppliedLanguage) ApplyLanguageToMenus();
    // The status line speaks of the problem it was written for: another
    // problem shown starts with an empty one.
    if (m_session.CurrentId() != m_nStatusProblemId && !IsSolving()) {
        m_nStatusProblemId = m_session.CurrentId();
        if (m_bStatusMode) m_sStatus.clear();
    }
    // The states the items follow: B a search of the problem, the regression
    // test or a found move being shown; R the main-variant run; P the
    // variant presentation; S the run paused for all threads; W White to
    // move; L half-moves left; M moves made; N not at the start position
    // and Y moves to replay (both only while nothing runs).
    const TChessboard* board = m_session.DisplayedBoard();
    const bool B = IsBusy();
    const int R = m_nShowMainVariantState;
    const int P = m_nPresentationState;
    const bool idle = !B && R == 0 && P == 0 && m_bReady;
    const bool S = IsRunPaused();
    const bool W = board->IsWhiteToMove();
    const int L = board->m_shPliesLeft;
    const bool M = board->m_shPliesLeft < board->m_shPliesTotal;
    const bool N = !B && !m_session.IsAtStart();
    const bool Y = !B && !m_session.TakenBackMoves().empty();
    const TChessProblem* problem = m_session.CurrentProblem();
    const bool variants = problem != nullptr && !problem->m_mapVariants.empty();
    const auto set = [this](int id, bool on) {
        if (QAction* a = Action(id)) a->setEnabled(on);
    };
    set(123, IsCurrentProblemChanged());
    // While a search runs only a step of the texts can be undone.
    const bool textsOnly = IsSolving() && !m_bMoveShowing && !m_bRegressionRunning && m_bReady;
    set(208, (idle && m_session.CanUndo()) || (textsOnly && m_session.CanUndoTextOnly()));
    set(209, (idle && m_session.CanRedo()) || (textsOnly && m_session.CanRedoTextOnly()));
    for (int id : {137, 210, 211, 212, 213}) set(id, idle);
    for (int id : {135, 136, 150}) set(id, idle && N);
    set(151, idle && Y);
    set(214, variants);
    set(216, variants);
    // With Black to move the Solve items look for Black's best defence.
    const bool black = !W && L > 0;
    Action(140)->setText(QString::fromUtf8(SelectLanguageText(SolveCommandText(false, black), language)));
    Action(141)->setText(QString::fromUtf8(SelectLanguageText(SolveCommandText(true, black), language)));
    set(140, idle && (W || black));
    set(141, idle && (W ? !N : black));
    for (int id : {677, 679}) set(id, idle && W);
    for (int id : {288, 234}) set(id, idle && W && !M);
    set(164, idle && L > 0);
    set(176, idle && M);
    set(223, B && !M && !IsRunWithoutAnalysis());
    const bool running = B || R != 0 || P != 0;
    set(142, running);
    set(143, running && !S && R < 2 && P < 2);
    set(169, B && !S && m_pBridge->PeekedThread() != -1 && R != 2 && P != 2);
    set(144, (S || R == 2 || P == 2) && running);
    set(157, !m_findResults.m_setIds.empty());
    set(158, !m_findResults.m_setIds.empty());
    TProblemCollection& c = m_session.Collection();
    set(146, !c.m_mapProblems.empty() && c.m_mapProblems.begin()->first != m_session.CurrentId());
    set(167, m_session.ViewedIndex() >= 1);
    set(168, m_session.ViewedIndex() + 1 < static_cast<int>(m_session.ViewedProblems().size()));
    set(171, idle);
    set(149, B && !IsRunWithoutAnalysis());
    for (int id : {177, 179, 194, 184, 215, 172, 173, 174, 175, 181, 182, 188, 189, 199, 205, 206}) set(id, idle);
    set(178, idle || (S && R == 0 && P == 0));
    set(193, idle || (S && R == 0 && P == 0));
    set(270, !B && M && P == 0);
    set(271, !B && M && P == 0);
    const bool mainVariant = problem != nullptr && HasMainVariant(*problem, language);
    set(274, !B && P == 0 && mainVariant);
    set(275, !B && P == 0 && mainVariant);
    set(278, P != 0);
    for (int id : {276, 277, 280}) set(id, !B && variants && P == 0);
    const int nice = platform::GetProcessNice();
    for (int i = 0; i < 5; ++i) Action(200 + i)->setChecked(nice == platform::kPriorityClassNice[i]);
    UpdateAffinityChecks();
    // Only direct mates are solved: the selfmate and helpmate items only show the type.
    Action(195)->setChecked(problem != nullptr && problem->m_byType == PROBLEM_DIRECT_MATE);
    Action(196)->setChecked(problem != nullptr && problem->m_byType == PROBLEM_SELFMATE);
    set(195, idle);
    set(196, false);
    set(197, false);
    // The remaining-moves box numbers the progress lines: shown while a search runs.
    m_pSurface->RemainingMovesBox()->setToolTip(m_pSurface->RemainingMovesHint());
    m_pSurface->RemainingMovesBox()->setVisible(IsSolving() && !IsRunWithoutAnalysis());
    Action(190)->setChecked(m_bRotated);
    Action(192)->setChecked(m_bProgressEnlarged);
    for (int i = 0; i < 3; ++i) Action(285 + i)->setChecked((language == 0 || language == 2 ? language : 1) == i);
}

void TMainWindow::RunCommand(int id) {
    // Another command leaves the problem-number box: it would otherwise
    // stay over the title, and a later move to another problem would save
    // what was edited meanwhile without asking (a choice in the box saves).
    CloseProblemSelector();
    std::optional<TNavigationGuard> navigation;
    if (IsNavigationCommand(id) && !navigation.emplace(m_bNavigating).Held()) return;
    switch (id) {
    case 120: OpenProblemFile(platform::GetStartupDirectory() / "myChessProblems.cp", true); break;
    case 121: OpenProblemFile(platform::FindShippedFile("sample_problems.cp"), false); break;
    case 122: {
        if (!StopSearchesBeforeFileChange() || ConfirmSaveChangedProblem(false) != 0) break;
        const QString path = m_pPort->AskOpenFile(this, QStringLiteral("CP Files (*.cp)"));
        if (!path.isEmpty()) OpenProblemFile(path.toStdString(), false);
        break;
    }
    case 123: SaveProblemFileCommand(); break;
    case 124: {
        const QString path = AskCollectionSavePath();
        if (path.isEmpty()) break;
        m_filePath = path.toStdString();
        if (SaveProblemFileCommand()) AssignFile(m_filePath);
        break;
    }
    case 125: NewProblemFileCommand(); break;
    case 126: MergeProblemFileCommand(); break;
    case 128: RemoveProblemsInFileCommand(); break;
    case 163: ImportTagNamesFromFile(); break;
    case 218: {
        const QString path = m_pPort->AskOpenFile(this, QStringLiteral("* Files (*)"));
        if (!path.isEmpty()) CheckFenListAgainstCollection(path.toStdString());
        break;
    }
    case 132: CopyProblemAsText(true, true); break;
    case 298: CopyProblemAsText(false, true); break;
    case 299: CopyProblemAsText(false, false); break;
    case 612: CopyFENToClipboard(true); break;
    case 131: CopyFENToClipboard(false); break;
    case 135:
    case 136: CopyMovesMadeToClipboard(id == 136); break;
    case 214:
    case 216: CopyVariantsToClipboard(id == 216); break;
    case 133:
    case 134: PasteFromClipboard(id == 134); break;
    case 295: EditStartPositionCommand(-1); break;
    case 296: EditStartPositionCommand(+1); break;
    case 297: EditStartPositionCommand(+8); break;
    case 305: EditStartPositionCommand(-8); break;
    case 139: EditStartPositionCommand('R'); break;
    case 138: EditStartPositionCommand('S'); break;
    case 232: OpenInOutsideDatabase('P'); break;
    case 233: OpenInOutsideDatabase('Y'); break;
    case 156: FindProblemCommand(); break;
    case 158: ShowFindResults(false, false, false); break;
    case 157: ShowFindResults(false, true, false); break;
    case 207: FindSimilarPositions(); break;
    case 161:
    case 162: TagCommand(id == 162); break;
    case 325: OpenDescriptionEditor(); break;
    case 176:
    case 290: EditLastMoveComment(); break;
    case 270:
    case 271: SaveMovesAsVariant(id == 270); break;
    case 274:
    case 275:
    case 276:
    case 277: ShowVariantCommand(id == 274 || id == 275, id == 275 || id == 277); break;
    case 278: StopVariantAnimation(); break;
    case 279: RenameVariantCommand(); break;
    case 280: RemoveVariantCommand(); break;
    case 129: close(); break;
    case 137: ToggleSetupMode(); break;
    case 208:
    case 209:
        if (!IsBusy() || (IsSolving() && !m_bMoveShowing && !m_bRegressionRunning)) {
            if (id == 208) m_session.UndoPositionEdit(IsSolving());
            else m_session.RedoPositionEdit(IsSolving());
        }
        break;
    case 210:
    case 211: ChangeStipulationCommand(id == 210 ? 1 : -1); break;
    case 212:
    case 213: ChangeStipulationCommand(id == 212 ? 10 : -10); break;
    case 154:
    case 155: OpenProblemSelector(id == 155); break;
    // With Black to move the same items read as Black's defence (152, 153).
    case 140:
    case 152: StartSolving(false); break;
    case 141:
    case 153: StartSolving(true); break;
    case 164: ShowMainVariantCommand(QApplication::keyboardModifiers() & Qt::ShiftModifier); break;
    case 288: {
        // Hybrid: No chooses the first phase's heuristics in the dialog.
        const TAnswer a = m_pPort->Ask(this, Tr(texts::Question), Tr(texts::HybridQuestion),
                                       {TAnswer::Yes, TAnswer::No, TAnswer::Cancel});
        if (a == TAnswer::Cancel) break;
        if (a == TAnswer::No) HeuristicsDialogFirst = true;
        StartSolving(false, 2);
        break;
    }
    case 234:
        if (m_pPort->Ask(this, Tr(texts::Question), Tr(texts::BruteForceQuestion), {TAnswer::Ok, TAnswer::Cancel}) ==
            TAnswer::Ok)
            StartSolving(true, 1);
        break;
    case 677:
    case 679:
        HeuristicsDialogFirst = true;
        StartSolving(id == 679);
        break;
    case 171: ShowSortIndicationsDialog(*m_session.DisplayedBoard()); break;
    case 170: ShowOptionsDialog(); break;
    case 223: ShowAnalysisSettings(); break;
    case 185: ShowAboutWindow(); break;
    // The readme and the manual's picture lie beside the program; a viewer
    // that cannot be started says nothing.
    case 187: m_pPort->OpenLocalFile(platform::GetStartupDirectory() / "readme.txt"); break;
    case 198: m_pPort->OpenLocalFile(platform::GetStartupDirectory() / "help.png"); break;
    case 165: ShowInfo(Tr(texts::ThreadsHelp)); break;
    // Stop, Pause and Resume act on a search and on the variant animation.
    case 142:
        StopRegressionTest();
        StopSolving();
        if (IsAnimatingVariant()) StopVariantAnimation();
        break;
    case 143:
        PauseSolving();
        if (m_nPresentationState == 1) {
            m_nPresentationState = 2;
            m_animationTimer.stop();
            UpdateMenuState();
        }
        break;
    case 169: PauseSolving(true); break;
    case 144:
        ResumeSolving();
        if (m_nPresentationState == 2) {
            m_nPresentationState = 1;
            m_animationTimer.start(m_nMovePauseMs);
            UpdateMenuState();
        }
        break;
    case 150: TakeBackMove(); break;
    case 151: RedoMove(); break;
    case 145: NavigateProblems(+1); break;
    case 146: NavigateProblems(-1); break;
    case 147:
        if (LeaveCurrentProblem(false)) m_session.NewProblem();
        break;
    case 166:
        CloseDescriptionEditor(false);
        if (ConfirmSaveChangedProblem(false) == 0) m_session.NewGameProblem();
        break;
    case 159:
    case 160: {
        auto& map = m_session.Collection().m_mapProblems;
        if (map.empty() || !LeaveCurrentProblem()) break;
        // Already there: the problem stays shown as it is, with no second history entry.
        const uint32_t target = id == 159 ? map.begin()->first : map.rbegin()->first;
        if (target != m_session.CurrentId()) m_session.ShowProblemById(target, true);
        break;
    }
    case 167:
        if (m_session.ViewedIndex() > 0 && LeaveCurrentProblem()) m_session.HistoryBack();
        break;
    case 168:
        if (m_session.ViewedIndex() + 1 < static_cast<int>(m_session.ViewedProblems().size()) && LeaveCurrentProblem())
            m_session.HistoryForward();
        break;
    case 195:
    case 196: SetProblemTypeCommand(id == 195 ? PROBLEM_DIRECT_MATE : PROBLEM_SELFMATE); break;
    case 197: break;  // helpmates are not solved
    case 190: m_bRotated = !m_bRotated; break;
    case 192:
        m_bProgressEnlarged = !m_bProgressEnlarged;
        m_pSurface->UpdateSize();
        break;
    case 285:
    case 286:
    case 287:
        // Not while a regression test runs (told).
        if (m_bRegressionRunning || m_bRegressionRequested) ShowInfo(Tr(texts::LanguageDuringRegression));
        else SetLanguage(id - 285);
        break;
    default: RunAdvancedCommand(id); break;
    }
    UpdateMenuState();
    Repaint();
}

// ------------------------------------------------------------------ loading and files

void TMainWindow::StartLoading(const std::filesystem::path& file, bool create) {
    m_bReady = false;
    Repaint();
    const int language = ProgramOptions().LanguageId;
    m_loader = platform::Thread([this, file, create, language] {
        auto collection = std::make_shared<TProblemCollection>();
        QString error, unread;
        try {
            // A default file that does not exist yet is written by the first
            // save: until then there is nothing in it to keep.
            std::error_code ec;
            if (create && !file.empty() && !std::filesystem::exists(file, ec)) collection->m_wsFilePath = file;
            else if (!file.empty())
                unread = QString::fromStdString(FormatUnreadRecords(LoadProblemFile(file, *collection, 0, create), language));
        } catch (...) {
            error = ExceptionText();
            collection->m_mapProblems.clear();
        }
        m_pBridge->Post([this, collection, error, unread, file] { FinishLoading(collection, error, unread, file); });
    });
}

void TMainWindow::HoldStartupScreen(uint64_t ms) { m_nStartupScreenUntil = platform::GetTickCount64() + ms; }

void TMainWindow::FinishLoading(std::shared_ptr<TProblemCollection> collection, const QString& error,
                                const QString& unread, const std::filesystem::path& path) {
    if (m_loader.joinable()) m_loader.join();
    if (platform::GetTickCount64() < m_nStartupScreenUntil) {
        // Looked at again shortly: the clock decides, not the timer.
        QTimer::singleShot(10, this, [this, collection, error, unread, path] { FinishLoading(collection, error, unread, path); });
        return;
    }
    // The message fetch is left running: a slow server must not hold the
    // window up (its message is posted when it comes; the window joins it
    // when it goes).
    if (!error.isEmpty()) ShowError(error, true);
    if (!unread.isEmpty()) ShowError(unread, true);
    const size_t count = collection->m_mapProblems.size();
    m_session.AssignCollection(std::move(*collection));
    if (error.isEmpty()) AssignFile(path);
    if (count > 0)
        SetStatusText(m_sStatusPrefix + QString::fromStdString(AppendCollectionHint(
                                            SelectLanguageText(texts::ProblemsInFile) + std::to_string(count), count,
                                            ProgramOptions().LanguageId)));
    else SetStatusText(m_sStatusPrefix);
    m_bReady = true;
    // The program starts with the progress panel in its large size.
    if (!m_bProgressEnlarged) {
        m_bProgressEnlarged = true;
        m_pSurface->UpdateSize();
    }
    UpdateTitle();
    UpdateMenuState();
    Repaint();
    emit loadingFinished();
    if (m_bSolveWhenReady) {
        m_bSolveWhenReady = false;
        const std::filesystem::path registerFile = std::exchange(m_resumeRegisterFile, {});
        TChessProblem* p = m_session.CurrentProblem();
        if (!registerFile.empty() && p != nullptr) p->m_wsDescription = Utf8ToWide(std::exchange(m_sResumeDescription, {}));
        if (!registerFile.empty() && p != nullptr && p->m_pRootBoard != nullptr) {
            // A failed read is reported by the load itself; the solve then
            // starts over without the saved positions.
            const TRegisterLoadReport report =
                LoadTemporaryRegisterFile(p->TemporaryRegister(), p->m_pRootBoard->m_shPliesTotal, registerFile, true);
            if (!report.m_sText.empty() && !report.m_bShown)
                m_pPort->ShowMessage(this, QString::fromStdString(report.m_sCaption),
                                     QString::fromStdString(report.m_sText),
                                     report.m_Icon == TReportIcon::Warning ? TBoxKind::Warning : TBoxKind::Information);
        }
        StartSolving(false);
    }
}

void TMainWindow::AssignFile(const std::filesystem::path& path) {
    if (!m_pWatcher->files().isEmpty()) m_pWatcher->removePaths(m_pWatcher->files());
    m_filePath = path;
    if (!path.empty()) m_pWatcher->addPath(QString::fromStdString(path.string()));
    m_nLastWrite = LastWriteOf(path);
    m_bWatchSignalled = false;
    UpdateTitle();
}

void TMainWindow::UpdateTitle() {
    QString title = Tr(texts::ProgramTitle);
    if (!m_filePath.empty()) title += QStringLiteral(" - ") + QString::fromStdString(m_filePath.string());
    setWindowTitle(title);
}

bool TMainWindow::OpenProblemFile(const std::filesystem::path& path, bool create) {
    if (!StopSearchesBeforeFileChange() || ConfirmSaveChangedProblem(false) != 0) return false;
    TProblemCollection collection;
    m_findResults.Clear();
    std::vector<TProblemFileError> unread;
    try {
        unread = LoadProblemFile(path, collection, 0, create);
    } catch (...) {
        ShowError(ExceptionText(), true);
        return false;
    }
    const size_t count = collection.m_mapProblems.size();
    // A file without a readable problem leaves the default problem in an
    // untitled collection: the next save asks where to write it.
    const std::filesystem::path read =
        count == 0 ? std::filesystem::path() : collection.m_wsFilePath.empty() ? path : collection.m_wsFilePath;
    m_session.AssignCollection(std::move(collection));
    AssignFile(read);
    if (!unread.empty()) ShowError(QString::fromStdString(FormatUnreadRecords(unread, ProgramOptions().LanguageId)), true);
    SetStatusText(QString::fromStdString(FormatOpenedFileSummary(count, ProgramOptions().LanguageId)));
    UpdateMenuState();
    Repaint();
    return true;
}

bool TMainWindow::SaveProblemFileCommand() {
    const std::string same = FindProblemWithSamePosition(m_session.Collection(), m_session.CurrentId());
    if (!same.empty() && m_pPort->Ask(this, Tr(texts::Question),
                                      Tr(texts::DuplicatePosition) + QString::fromStdString(same) +
                                          Tr(texts::DuplicatePositionQuestion),
                                      {TAnswer::Yes, TAnswer::No}) != TAnswer::Yes)
        return true;  // declined: nothing written, and the command that asked goes on
    if (m_filePath.empty()) {
        const QString path = AskCollectionSavePath();
        if (path.isEmpty()) return false;
        m_filePath = path.toStdString();
    }
    try {
        SaveProblemFile(m_filePath, m_session.Collection());
    } catch (...) {
        ShowError(Tr(texts::ErrorSavingFile) + QStringLiteral("\n") + ExceptionText());
        return false;
    }
    m_session.SnapshotProblemState(false);
    AssignFile(m_filePath);  // our own save is no outside change
    // An open description box closes: its text is saved, so it is no undo step.
    if (m_pDescriptionEditor != nullptr) {
        if (const TChessProblem* p = m_session.CurrentProblem()) m_wsSavedDescription = p->m_wsDescription;
        CloseDescriptionEditor(false);
    }
    UpdateMenuState();
    Repaint();
    return true;
}

QString TMainWindow::AskCollectionSavePath() {
    return WithDefaultSuffix(m_pPort->AskSaveFile(this, QStringLiteral("CP Files (*.cp)")), QStringLiteral("cp"));
}

void TMainWindow::CheckFileWatch() {
    // Not while a search, the regression test or a move being shown reads the problems.
    if (!m_bWatchSignalled || IsBusy() || m_filePath.empty()) return;
    m_bWatchSignalled = false;
    const QString path = QString::fromStdString(m_filePath.string());
    // An editor that saves by renaming replaces the file the watch was on.
    if (!m_pWatcher->files().contains(path)) m_pWatcher->addPath(path);
    const int64_t now = LastWriteOf(m_filePath);
    if (now == m_nLastWrite) return;
    m_nLastWrite = now;
    if (IsCurrentProblemChanged()) {
        m_pPort->ShowMessage(this, Tr(texts::Information), Tr(texts::FileChangedWarn), TBoxKind::Warning);
        return;
    }
    if (m_pPort->Ask(this, Tr(texts::Question), Tr(texts::FileChangedAsk), {TAnswer::Yes, TAnswer::No}) != TAnswer::Yes)
        return;
    SetStatusText(Tr(texts::OpeningFile));
    m_pSurface->repaint();  // the file is read right here: show the text now
    m_findResults.Clear();
    TProblemCollection collection;
    std::vector<TProblemFileError> unread;
    try {
        unread = LoadProblemFile(m_filePath, collection);
        if (collection.m_mapProblems.empty()) throw std::string("File cannot be empty.");
    } catch (...) {
        // The old problems stay open; they now differ from the file, so
        // leaving the shown one asks about saving it. What referred to the
        // problems as they were read (history, moves to redo) is not kept.
        m_session.MarkProblemChanged();
        m_session.ClearHistory();
        m_session.ClearTakenBackLists();
        // Unlike the fixed English caption of the first open, the reload's
        // caption follows the language.
        m_pPort->ShowMessage(this, Tr(texts::ReadErrorCaption), ExceptionText(), TBoxKind::Warning);
        m_progress.m_report.m_vLines.clear();
        SetStatusText(QString());
        UpdateMenuState();
        return;
    }
    const size_t count = collection.m_mapProblems.size();
    m_session.AssignCollection(std::move(collection));
    m_nLastWrite = LastWriteOf(m_filePath);
    if (!unread.empty()) ShowError(QString::fromStdString(FormatUnreadRecords(unread, ProgramOptions().LanguageId)), true);
    SetStatusText(QString::fromStdString(FormatOpenedFileSummary(count, ProgramOptions().LanguageId)));
    UpdateMenuState();
    Repaint();
}

// ------------------------------------------------------------------ messages

void TMainWindow::ShowInfo(const QString& text) {
    // A tool that already spoke through its own boxes leaves nothing to add.
    if (text.isEmpty()) return;
    m_pPort->ShowMessage(this, Tr(texts::Information), text, TBoxKind::Information);
}

void TMainWindow::ShowError(const QString& text, bool anErrorOccurred) {
    // "An error occurred" is English in every language.
    m_pPort->ShowMessage(this, anErrorOccurred ? QStringLiteral("An error occurred") : Tr(texts::Error), text,
                         TBoxKind::Warning);
}

void TMainWindow::SetStatusText(const QString& text) {
    m_sStatus = text;
    m_nStatusProblemId = m_session.CurrentId();
    m_bStatusMode = true;
    m_pSurface->update();
}

void TMainWindow::Repaint() { m_pSurface->update(); }

// ------------------------------------------------------------------ board commands

bool TMainWindow::ToggleSetupMode() {
    if (IsSolving()) {
        ShowInfo(Tr(texts::ToolUnavailableWhileSolving));
        return !m_session.IsSetupMode();
    }
    bool ok = false;
    if (m_session.IsSetupMode()) {
        std::string error;
        ok = m_session.LeaveSetupMode(error);
        if (!ok) ShowError(QString::fromStdString(error));
        SetStatusText(QString());
    } else if (TChessProblem* p = m_session.CurrentProblem(); p != nullptr && p->m_byType == PROBLEM_GAME) {
        // A game is edited where it stands; Cancel leaves it as it is.
        if (m_pPort->Ask(this, Tr(texts::Question), Tr(texts::EditGamePositionQuestion), {TAnswer::Ok, TAnswer::Cancel}) !=
            TAnswer::Ok)
            return false;
        m_session.EnterSetupModeAtShownPosition();
        ShowPrecalculatedMateInfo();
    } else {
        m_session.EnterSetupMode();
        ShowPrecalculatedMateInfo();
    }
    UpdateMenuState();
    Repaint();
    return ok;
}

void TMainWindow::PlayUserMove(uint8_t from, uint8_t to, uint8_t promotion) {
    if (IsBusy() || from > 63 || to > 63) return;
    const TMove move{from, to, promotion, 0};
    std::string status;
    const auto result = m_session.PlayMove(move, status);
    if (result == TBoardSession::TPlayResult::NoMovesLeft) {
        const TChessboard* b = m_session.DisplayedBoard();
        SetStatusText(Tr(texts::NoMoreMovesStipulation).arg(b->m_shPliesTotal / 2 + 1));
    } else if (result != TBoardSession::TPlayResult::Illegal) {
        SetStatusText(QString::fromStdString(status));
    }
    const TChessProblem* p = m_session.CurrentProblem();
    if (result == TBoardSession::TPlayResult::Made && p != nullptr && p->m_byType == PROBLEM_GAME) {
        // The engine answers in a game, after a moment to see the move.
        const uint32_t id = p->m_nId;
        QTimer::singleShot(200, this, [this, id] {
            if (m_session.CurrentId() == id && !IsBusy()) StartSolving(false);
        });
    }
    UpdateMenuState();
    Repaint();
}

void TMainWindow::TakeBackMove() {
    if (IsBusy()) return;
    m_session.TakeBackMove();
    // The analysed line belonged to the position left.
    m_progress.m_report.m_vLines.clear();
    SetStatusText(QString());
    UpdateMenuState();
}

void TMainWindow::RedoMove() {
    if (IsBusy()) return;
    std::string error, status;
    if (m_session.RedoMove(error, &status)) SetStatusText(QString::fromStdString(status));
    else if (!error.empty()) ShowInfo(QString::fromStdString(error));
    UpdateMenuState();
    Repaint();
}

bool TMainWindow::LeaveCurrentProblem(bool toStoredProblem) {
    CloseDescriptionEditor(false);
    if (toStoredProblem) m_bDetailsTab = false;
    // A dropped new problem (-1) ends the move too: the last problem is shown.
    if (!LeaveSolvedProblem() || ConfirmSaveChangedProblem(false) != 0) return false;
    m_nShowMainVariantState = 0;  // a paused main-variant run belongs to the problem left
    // Leaving a problem gives its memory back: the positions searched and,
    // when nothing else runs, every loaded register. That can take a while:
    // the status line says so meanwhile.
    SetStatusText(Tr(texts::RemovingTemporaryData));
    m_pSurface->RepaintProgressPanelNow();
    if (TChessProblem* p = m_session.CurrentProblem()) {
        if (p->m_TemporaryRegister) p->TemporaryRegister().Clear(0, false);
        p->ClearHeuristicsPositionMap();
    }
    if (!IsBusy()) GetGlobalRegisterCache().UnloadAll(false);
    SetStatusText(QString());
    return true;
}

void TMainWindow::OnProblemShown() {
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr || !p->m_pRootBoard || IsSearchOf(p)) return;
    // What earlier sessions solved is known before anything is searched
    // (the start button tells it).
    try {
        OpenSolvedProblemsDatabase(*p);
    } catch (...) {
        // A database that cannot be read is a cache miss: the solve reads it again.
    }
    // Another problem's answers replace those in memory, once per problem
    // shown (and per start position); not while a run uses the map, nor
    // while the selector or a variant playback only passes over the problem.
    const bool passing = IsAnimatingVariant() || IsProblemSelectorOpen();
    if (passing) return;
    const TChessboard& root = *p->m_pRootBoard;
    std::filesystem::path file = LichessCacheFilePath(root);
    if (p != m_pLichessCacheProblem || file != m_lichessCacheFile) {
        m_pLichessCacheProblem = p;
        m_lichessCacheFile = std::move(file);
        if (!IsSolving()) {
            ClearLichessCache();
            if (GetLichessSettings().m_shLichessLevels.load() >= 0 && CountLichessMen(root) <= 7)
                LoadLichessCacheFile(this, root, true);
        }
    }
    AskTablebaseAboutShownPosition();
}

void TMainWindow::AskTablebaseAboutShownPosition() {
    if (IsAnimatingVariant() || IsProblemSelectorOpen() || m_pDescriptionEditor != nullptr) return;
    // In the background; the answer repaints the window when it is still
    // the position shown.
    StartLichessQuery(*m_session.DisplayedBoard(), [link = m_pLink](const std::string& key, uint8_t outcome) {
        if (outcome != LICHESS_ANSWER_STORED) return;
        std::lock_guard lock(link->m_mutex);
        if (TMainWindow* w = link->m_pWindow) w->m_pBridge->Post([w, key] { w->OnLichessAnswer(key); });
    });
}

void TMainWindow::OnLichessAnswer(const std::string& key) {
    const auto writeFen = GetLichessProblemServices().m_pfnWriteFEN;
    if (writeFen == nullptr) return;
    std::string shown = writeFen(*m_session.DisplayedBoard(), 64);
    std::replace(shown.begin(), shown.end(), ' ', '_');
    if (KeyWithoutMoveNumber(shown) != KeyWithoutMoveNumber(key)) return;
    m_pSurface->ForgetPositionDetails();
    Repaint();
}

void TMainWindow::NavigateProblems(int step) {
    if (!LeaveCurrentProblem()) {
        UpdateMenuState();
        Repaint();
        return;
    }
    if (!m_session.NavigateProblems(step) && step > 0 &&
        m_pPort->Ask(this, Tr(texts::Question), Tr(texts::LastProblemNewOne), {TAnswer::Yes, TAnswer::No}) == TAnswer::Yes)
        m_session.NewProblem();
    UpdateMenuState();
    Repaint();
}

// ------------------------------------------------------------------ description editor

void TMainWindow::OpenDescriptionEditor() {
    TChessProblem* p = m_session.CurrentProblem();
    if (m_pDescriptionEditor != nullptr || p == nullptr || IsSolving()) return;  // a run reads the texts
    m_wsSavedDescription = p->m_wsDescription;
    m_pDescriptionEditor = new QLineEdit(m_pSurface);
    // An edit box holds 32767 characters by default: a longer description
    // would lose its end at the first key typed.
    m_pDescriptionEditor->setMaxLength(std::numeric_limits<int>::max());
    m_pDescriptionEditor->setText(QString::fromStdWString(p->m_wsDescription));
    const TPanelRect band{TBoardSurface::kDescription.x(), TBoardSurface::kDescription.y(),
                          TBoardSurface::kDescription.width(), TBoardSurface::kDescription.height()};
    const TPanelRect box = DescriptionEditBoxRect(band);
    m_pDescriptionEditor->setGeometry(box.m_nX, box.m_nY, box.m_nWidth, box.m_nHeight);
    connect(m_pDescriptionEditor, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (TChessProblem* q = m_session.CurrentProblem()) q->m_wsDescription = text.toStdWString();
    });
    m_pDescriptionEditor->show();
    m_pDescriptionEditor->setFocus();
}

void TMainWindow::CloseDescriptionEditor(bool cancel) {
    if (m_pDescriptionEditor == nullptr) return;
    QLineEdit* editor = m_pDescriptionEditor;
    m_pDescriptionEditor = nullptr;
    editor->hide();
    editor->deleteLater();
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr) return;
    if (cancel) {
        p->m_wsDescription = m_wsSavedDescription;
    } else if (p->m_wsDescription != m_wsSavedDescription) {
        const std::wstring now = p->m_wsDescription;
        p->m_wsDescription = m_wsSavedDescription;  // the undo step holds the text it started from
        m_session.PushUndoSnapshot(true);
        p->m_wsDescription = now;
    }
    UpdateMenuState();
    Repaint();
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // The register loader dumps unpacked data while both are held.
        const Qt::KeyboardModifiers m = static_cast<QKeyEvent*>(event)->modifiers();
        platform::SetCtrlAndShiftHeld((m & Qt::ControlModifier) && (m & Qt::ShiftModifier));
    }
    if (m_pDescriptionEditor != nullptr) {
        if (event->type() == QEvent::ShortcutOverride) {
            // No menu key while an in-place editor is open: the key is the editor's.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched == m_pDescriptionEditor) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                CloseDescriptionEditor(key == Qt::Key_Escape);
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut && watched == m_pDescriptionEditor) {
            QMetaObject::invokeMethod(this, [this] { CloseDescriptionEditor(false); }, Qt::QueuedConnection);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ solving

bool TMainWindow::IsRunPaused() const {
    return m_pRun && m_pRun->m_pProblem->GetRunState() == RUN_STATE_PAUSED &&
           m_pRun->m_pProblem->GetRunStateThread() == RUN_STATE_ALL_THREADS;
}

void TMainWindow::StartSolving(bool allSolutions, uint8_t runMode) {
    m_byLastRunMode = runMode;
    // A stop of this problem's search is still on its way: nothing to say.
    if (m_pRun && m_pRun->m_bStopWanted && m_pRun->m_nProblemId == m_session.CurrentId()) return;
    if (m_nShowMainVariantState == 2) {
        // Solve goes on with a paused main-variant run.
        m_nShowMainVariantState = m_session.DisplayedBoard()->m_shPliesLeft > 0 ? 1 : 0;
        if (m_nShowMainVariantState == 0) {
            if (m_nPresentationState == 2) m_nPresentationState = 1;
            UpdateMenuState();
            Repaint();
            return;
        }
    } else if (m_nPresentationState == 2) {
        // Solve resumes a paused variant presentation.
        m_nPresentationState = 1;
        m_animationTimer.start(m_nMovePauseMs);
        UpdateMenuState();
        Repaint();
        return;
    }
    // The engine's move in a game is being chosen or shown: a second start
    // has nothing to add.
    if ((m_pRun && m_pRun->m_kind == TRunKind::GameMove) ||
        (m_bMoveShowing && m_session.CurrentProblem() && m_session.CurrentProblem()->m_byType == PROBLEM_GAME))
        return;
    if (IsBusy()) {
        ShowInfo(Tr(texts::SearchPending));
        return;
    }
    if (m_session.IsSetupMode() && !ToggleSetupMode()) return;  // an invalid position starts nothing
    TChessProblem* p = m_session.CurrentProblem();
    if (p == nullptr) return;
    const TChessboard* shown = m_session.DisplayedBoard();
    if (p->m_byType == PROBLEM_GAME) return StartAnalysisRun(TRunKind::GameMove, allSolutions);
    if (!m_session.IsAtStart()) {
        if (shown->m_shPliesLeft == 0) return;
        return StartAnalysisRun(shown->IsWhiteToMove() ? TRunKind::CurrentPosition : TRunKind::BlackDefence,
                                allSolutions);
    }
    if (!shown->IsWhiteToMove()) return;

    const TProgramOptions& o = ProgramOptions();
    ApplyOptionsToProblem(o, *p, runMode != 0);
    // The brute-force and hybrid runs, asked by the command or by the problem's options.
    const uint8_t special = runMode != 0                                 ? runMode
                            : (p->m_nOptions & OPT_HYBRIDBRUTEFORCE) != 0 ? uint8_t(2)
                            : (p->m_nOptions & OPT_BRUTEFORCE) != 0       ? uint8_t(1)
                                                                          : uint8_t(0);
    const bool keepRegister = m_bKeepRegisterCorner;
    // The setting makes every solve of the start position begin from an
    // empty temporary register (for testing the analysis afresh), unless the
    // corner of the start button asked to keep it.
    if (o.ClearRegisterOnStartSolving.load() && !keepRegister) {
        SetStatusText(Tr(texts::ClearingOnStart));
        p->TemporaryRegister().Clear(0, false);
    }
    p->m_bySolutionMode = allSolutions ? 2 : 1;
    p->m_byThreadCount = static_cast<uint8_t>(std::min<uint32_t>(o.EngineThreadCount, 255));
    PrepareProblemForRun(*p);
    // Cleared here, not on the solve thread: a Stop pressed before that
    // thread begins then holds.
    PrepareRunRequest(*p);
    m_bChangedAtRunStart = m_session.IsProblemChanged();
    m_pRun = std::make_unique<TRun>();
    m_pRun->m_nProblemId = p->m_nId;
    m_pRun->m_pProblem = p;
    m_pRun->m_bAllSolutions = allSolutions;
    m_pRun->m_byRunMode = special;
    m_pRun->m_byThreads = p->m_byThreads != 0 ? p->m_byThreads : std::max<uint8_t>(p->m_byThreadCount, 1);
    m_pRun->m_pSearched = std::make_shared<TAnalysisLine>(*p->m_pRootBoard, std::vector<TMove>{});
    m_pRun->m_pDefinition = std::make_unique<TChessProblem>(*p);
    // The thread count the solve will run with, as the driver chooses it.
    m_pRun->m_pDefinition->m_byThreadCount = m_pRun->m_byThreads;
    const uint32_t plies = p->m_shPlies;
    m_session.LendRoot(p->GetId());
    m_pRun->m_thread = platform::Thread(
        [this, p, special, keepRegister] {
            TMoveList keys;
            uint64_t elapsed = 0, promptMs = 0;
            TDbRecord rec;
            bool timeLimitHit = false;
            QString error;
            try {
                // The dialog writes into the root's search context.
                TChessboard& root = *p->m_pRootBoard;
                if (root.m_pSearchContext == nullptr) root.m_pSearchContext = new TSearchContext(&root);
                if (special != 0) {
                    // Between the phases of a hybrid run the display starts afresh.
                    SolveProblemSpecialRun(*p, special, keys, elapsed, rec, promptMs, false, timeLimitHit,
                                           [this](uint32_t) { m_pBridge->Post([this] { ResetSolveDisplay(); }); });
                } else {
                    SolveProblem(*p, keys, this, elapsed, keepRegister, rec, promptMs, 0, false, nullptr, timeLimitHit);
                }
            } catch (...) {
                error = ExceptionText();
            }
            const bool stopped = p->m_bStopRequested.load();
            m_pBridge->Post([this, moves = keys.m_vMoves, elapsed, stopped, error, rec] {
                OnSolveFinished(moves, elapsed, stopped, error, rec);
            });
        },
        platform::StackSizeForPlies(plies));
    m_clockTimer.start();
    m_progressTimer.start();
    UpdateActivityIndicator(1);
    UpdateMenuState();
    Repaint();
}

void TMainWindow::CheckScalingWarning() {
    TProgramOptions& o = ProgramOptions();
    if (m_bScalingWarningShown || !m_pSurface->IsLargeTitleFont() || o.ScalingWarningDismissed.load()) return;
    m_bScalingWarningShown = true;
    if (m_pPort->Ask(this, Tr(texts::Information), Tr(texts::ScalingWarning), {TAnswer::Yes, TAnswer::No}) != TAnswer::No)
        return;
    o.ScalingWarningDismissed = true;
    if (!platform::WritePrivateProfileString("chess", "ScalingWarningDismissed", "1", GetOptionsIniPath()))
        m_pPort->ShowMessage(this, Tr(texts::Error), Tr(texts::ErrorSavingFile), TBoxKind::Warning);
}

void TMainWindow::ResetSolveDisplay() {
    if (!m_pRun) return;
    m_pBridge->SetObservedProblem(m_pRun->m_pProblem);
    m_progress = TProgressView{};
    m_nLastSerial = 0;
    Repaint();
}

void TMainWindow::StopSolving() {
    m_nShowMainVariantState = 0;
    if (!m_pRun) return;
    TChessProblem* p = m_pRun->m_pProblem;
    m_pRun->m_bStopWanted = true;
    p->m_bStopRequested = true;
    p->StopAllThreads();
    m_clockTimer.stop();
    // A register file being read holds the stop up until it is in.
    bool loading = false;
    {
        std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
        loading = !g_mapRegisterLoadSizes.empty();
    }
    SetStatusText(Tr(loading ? texts::GlobalRegisterLoadPending : texts::StopPending));
    UpdateMenuState();
}

bool TMainWindow::StopAllSearches(int deadlineMs) {
    StopRegressionTest();
    StopSolving();
    const auto ended = [this] { return !IsSolving() && !m_bRegressionRunning; };
    if (ended()) return true;
    // The runs' ends come as posted work of their threads; no command of the
    // user may run in between, as the caller goes on with the problems then.
    QEventLoop loop;
    QTimer poll, deadline;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ended()) loop.quit();
    });
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    deadline.setSingleShot(true);
    deadline.start(deadlineMs);
    // Nor a reload of the file meanwhile.
    const bool watching = m_watchTimer.isActive();
    m_watchTimer.stop();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (watching) m_watchTimer.start();
    return ended();
}

void TMainWindow::PauseSolving(bool oneThread) {
    if (m_nShowMainVariantState != 0) {
        // A main-variant run waits before its next search, and its search
        // pauses whole.
        m_nShowMainVariantState = 2;
        oneThread = false;
        UpdateMenuState();
    }
    if (!m_pRun || IsRunPaused()) return;
    TChessProblem* p = m_pRun->m_pProblem;
    const bool onePaused = p->GetRunState() == RUN_STATE_PAUSED;
    const bool peeked = oneThread && m_pBridge->PeekedThread() != -1;
    p->PauseThreads(peeked ? m_pBridge->PeekedWorkerId() : int16_t(RUN_STATE_ALL_THREADS));
    if (!peeked) {
        m_pRun->m_bPauseWanted = true;
        m_clockTimer.stop();
        if (!onePaused) {
            UpdateActivityIndicator(-1);
            m_pRun->m_bPausedCounted = true;
        }
    }
    UpdateMenuState();
    Repaint();
}

void TMainWindow::ResumeSolving() {
    if (m_nShowMainVariantState == 2) {
        m_nShowMainVariantState = 1;
        UpdateMenuState();
        if (!m_pRun && !m_bMoveShowing) {
            // Paused between two searches: the next one starts now (a
            // paused search goes on below instead).
            Repaint();
            ContinueMainVariant();
            return;
        }
    }
    if (!m_pRun || m_pRun->m_pProblem->GetRunState() != RUN_STATE_PAUSED) return;
    const bool onlyOne = !IsRunPaused();
    m_pRun->m_bPauseWanted = false;
    m_pRun->m_pProblem->ResumeFromPause();
    if (!onlyOne) {
        m_clockTimer.start();
        UpdateActivityIndicator(2);
        m_pRun->m_bPausedCounted = false;
    }
    UpdateMenuState();
    Repaint();
}

void TMainWindow::KeepRequestedRunState() {
    if (!m_pRun) {
        m_runStateTimer.stop();
        return;
    }
    TChessProblem* p = m_pRun->m_pProblem;
    if (m_pRun->m_bStopWanted) {
        if (p->GetRunState() != RUN_STATE_STOP || !p->m_bStopRequested) {
            p->m_bStopRequested = true;
            p->StopAllThreads();
        }
    } else if (m_pRun->m_bPauseWanted && p->GetRunState() == RUN_STATE_RUNNING) {
        p->PauseThreads(RUN_STATE_ALL_THREADS);
    }
}

void TMainWindow::RefreshProgress() {
    if (!m_pRun) return;
    TChessProblem* p = m_pRun->m_pProblem;
    TProgressReport report = m_pBridge->Snapshot();
    const TProblemProgress counters = ProblemProgress(p);
    TProgressView v;
    v.m_sHeader = ReportedKeysText();
    v.m_fPercent = counters.m_fPercent;
    v.m_llPositions = counters.m_llPositions;
    v.m_nRegisterEntries = counters.m_nRegisterEntries;
    v.m_bRegisterCleaning = IsRegisterCleanupRunning();
    v.m_nGlobalRegisterBytes = GetGlobalRegisterMemoryUsage();
    v.m_sThreads = ProgressThreadsText(*p);
    v.m_bSafeModeOn = p->m_bSafeMode && ProgramOptions().QuickMode;
    v.m_bStopping = p->GetRunState() == RUN_STATE_STOP && p->GetRunStateThread() == RUN_STATE_ALL_THREADS;
    v.m_bHidePercent = m_pRun->m_kind == TRunKind::BlackDefence;
    const bool newReport = report.m_nSerial != m_nLastSerial;
    if (!newReport && v.m_sHeader == m_progress.m_sHeader && v.m_llPositions == m_progress.m_llPositions &&
        v.m_fPercent == m_progress.m_fPercent && v.m_nRegisterEntries == m_progress.m_nRegisterEntries &&
        v.m_bRegisterCleaning == m_progress.m_bRegisterCleaning && v.m_sThreads == m_progress.m_sThreads &&
        v.m_nGlobalRegisterBytes == m_progress.m_nGlobalRegisterBytes && v.m_bSafeModeOn == m_progress.m_bSafeModeOn &&
        v.m_bStopping == m_progress.m_bStopping)
        return;
    m_nLastSerial = report.m_nSerial;
    v.m_report = std::move(report);
    m_progress = std::move(v);
    // A report shown replaces the status text, whatever set it.
    if (newReport || m_sStatus.isEmpty()) m_bStatusMode = false;
    ++m_nProgressRefreshes;
    m_pSurface->update();
}

std::string TMainWindow::ReportedKeysText() const {
    bool refutations = false;
    const std::vector<uint32_t> reported = m_pBridge->SolutionMoves(m_pRun->m_nProblemId, refutations);
    if (reported.empty() || !m_pRun->m_pSearched) return std::string();
    // Only a move of the position searched is shown, in that position's
    // notation: a report about another board never reads as a key here.
    TChessboard& searched = m_pRun->m_pSearched->Shown();
    std::vector<TMove> moves;
    for (uint32_t m : reported)
        if (TryGeneratedMove(searched, TMove::FromUInt32(m)) != nullptr) moves.push_back(TMove::FromUInt32(m));
    if (moves.empty()) return std::string();
    return SelectLanguageText(refutations ? texts::RefutationsFoundSoFar : texts::SolutionsFoundSoFar) +
           FormatSolutionMoves(searched, moves, false);
}

// What a finished search says against the answer stored with the problem:
// the same keys, or the stored ones (nothing when none is stored).
QString TMainWindow::StoredAnswerNote(const TChessProblem& p, const std::vector<TMove>& keys) const {
    if (p.m_vAnswers.empty() || p.m_pRootBoard == nullptr) return QString();
    const auto contains = [](const std::vector<TMove>& list, const TMove& m) {
        return std::any_of(list.begin(), list.end(), [&](const TMove& k) { return TMove::IsSameMove(k, m); });
    };
    bool same = keys.size() == p.m_vAnswers.size();
    for (const TMove& k : keys) same = same && contains(p.m_vAnswers, k);
    if (same) return Tr(texts::AgreesWithStoredAnswer);
    return Tr(texts::StoredAnswerIs) + QString::fromStdString(FormatSolutionMoves(*p.m_pRootBoard, p.m_vAnswers, true));
}

// Why a search without a solution may not be the last word: the user kept
// the passes from relaxing the heuristics or from running without them.
static QString NoSolutionNotes(const TChessboard& root) {
    const TSearchContext* c = root.m_pSearchContext;
    if (c == nullptr) return QString();
    QString notes;
    if (!c->m_bLetRelaxHeuristics) notes += Tr(texts::NoSolutionNote) + Tr(texts::OnlyOnePassNote);
    if (!c->m_bRunPass2) {
        if (notes.isEmpty()) notes += Tr(texts::NoSolutionNote);
        notes += Tr(texts::Pass2SkippedNote);
    }
    return notes;
}

void TMainWindow::OnSolveFinished(std::vector<TMove> keys, uint64_t elapsedMs, bool stopped, QString error,
                                  TDbRecord rec) {
    std::unique_ptr<TRun> run = std::move(m_pRun);
    run->m_thread.join();  // it has posted its end: the join is immediate
    m_session.ReturnRoot();
    m_clockTimer.stop();
    m_progressTimer.stop();
    EndRunActivity(run->m_bPausedCounted);
    m_pBridge->SetObservedProblem(nullptr);
    TChessProblem* p = run->m_pProblem;
    const bool current = m_session.CurrentId() == run->m_nProblemId;

    if (!error.isEmpty()) {
        SetStatusText(QString());
        ShowError(error, true);
    } else {
        TChessboard& root = *p->m_pRootBoard;
        const int language = ProgramOptions().LanguageId;
        // The key moves with their marks and kinds of mate, the time, and
        // what the first key threatens.
        std::string threat;
        if (!keys.empty() && p->m_byType == PROBLEM_DIRECT_MATE) {
            TMatingMovesMap threats;
            if (FindThreatsAfterMove(root, keys.front(), threats)) FormatThreatsText(threat, threats, true, language);
        }
        // An answer from the solved-problems database tells when it was
        // stored instead of a time the search did not take.
        const bool stored = rec.m_nDate != 0;
        const std::string moves =
            stored ? FormatSolutionMoves(root, keys, false) : FormatSolutionMovesWithKinds(root, keys, !stopped);
        const std::string seconds = stored ? StoredSolutionNote(rec.m_nDate, rec.m_nTime, rec.m_nVersion)
                                           : " (" + FormatSolveSeconds(elapsedMs) + " sec.)";
        const std::string text = moves + seconds + threat;
        // The brute-force flags are the problem's own again: the run's mode
        // says which phase ran last (a hybrid run stopped in its first phase
        // was a search for one key).
        const int mode = run->m_byRunMode == 2 && p->m_byHybridPhase == 2 ? 3
                         : run->m_byRunMode == 1                          ? 2
                         : run->m_byRunMode == 2                          ? 0
                         : (p->m_bySearchMode & 2) || run->m_bAllSolutions ? 1
                                                                            : 0;
        if (!(stopped && keys.empty()))
            LogSolveResult(root, stopped ? "Engine stopped: " : "Engine has completed: ", text, mode);
        if (!current) {
            const QString caption = QStringLiteral("Thread solving problem %1 has completed successfully.").arg(run->m_nProblemId);
            const QString shown = stopped ? (keys.empty() ? Tr(texts::SearchStoppedNoKey) + QString::fromStdString(seconds)
                                                          : Tr(texts::SearchStoppedKeysSoFar) + QString::fromStdString(text))
                                          : QString::fromStdString(text);
            m_pPort->ShowMessage(this, caption, shown, TBoxKind::Information);
        } else {
            // A search that did not run to its end says so: its keys are
            // only those found until then.
            if (m_bPromptCancelled) SetStatusText(Tr(texts::SearchCancelledInDialog));
            else if (stopped && keys.empty()) SetStatusText(Tr(texts::SearchStoppedNoKey) + QString::fromStdString(seconds));
            else if (stopped) SetStatusText(Tr(texts::SearchStoppedKeysSoFar) + QString::fromStdString(text));
            else SetStatusText(QString::fromStdString(text) + StoredAnswerNote(*p, keys));
            if (keys.empty() && !stopped) {
                m_pPort->ShowMessage(this, Tr(texts::MateSearchResult),
                                     Tr(texts::NotFoundSolutions) + QString::number(root.m_shPliesLeft / 2 + 1) +
                                         NoSolutionNotes(root),
                                     TBoxKind::Information);
            } else if (keys.size() >= 2) {
                // The stop rule that ended the search, if one did.
                static const TText kStoppedAtDual{"Szukanie rozwiązań zostało zatrzymane po wykryciu dualu.",
                                                  "Search for solutions has been stopped after detection of dual.",
                                                  "Пошук розв'язків зупинено після виявлення дуалі."};
                static const TText kStoppedAt3{"Szukanie rozwiązań zostało zatrzymane po znalezieniu 3 rozwiązań",
                                               "Search for solutions has been stopped after finding 3 solutions",
                                               "Пошук розв'язків зупинено після знаходження 3 розв'язків"};
                static const TText kStoppedAt4{"Szukanie rozwiązań zostało zatrzymane po znalezieniu 4 rozwiązań",
                                               "Search for solutions has been stopped after finding 4 solutions",
                                               "Пошук розв'язків зупинено після знаходження 4 розв'язків"};
                const QString box = (p->m_nOptions & OPT_STOPONDUAL)    ? Tr(kStoppedAtDual)
                                    : (p->m_nOptions & OPT_STOPON3SOL) ? Tr(kStoppedAt3)
                                    : (p->m_nOptions & OPT_STOPON4SOL) ? Tr(kStoppedAt4)
                                                                        : Tr(texts::MoreThanOneSolution).arg(keys.size());
                m_pPort->ShowMessage(this, Tr(texts::MateSearchResult), box, TBoxKind::Information);
            }
            if (!keys.empty()) {
                // The first key is shown as a move: its from square framed,
                // a pause, the move, another pause; the run counts as ended
                // once it stands on the board.
                m_session.ShowStartForKeyMove();
                UpdateMenuState();
                PlayMoveOnShownBoard(keys.front(), [this] {
                    emit solveFinished();
                    QTimer::singleShot(m_nHandOverPauseMs, this, [this] { ContinueMainVariant(); });
                });
                return;
            }
            m_nShowMainVariantState = 0;
        }
    }
    UpdateMenuState();
    Repaint();
    emit solveFinished();
    if (m_bClosePending) close();
}

// ------------------------------------------------------------------ closing

bool TMainWindow::IsCurrentProblemChanged() const {
    // A run mirrors its problem's start position in place: while it runs the
    // answer taken at its start stands (nothing can edit the problem meanwhile).
    return m_pRun ? m_bChangedAtRunStart : m_session.IsProblemChanged();
}

bool TMainWindow::LeaveSolvedProblem() {
    if (!IsSolving()) return true;
    // The run reads its problem's records until it ends: another problem is
    // shown only after that.
    if (m_pPort->Ask(this, Tr(texts::NavigationCaption), Tr(texts::StopSearchToNavigate), {TAnswer::Yes, TAnswer::No}) !=
        TAnswer::Yes)
        return false;
    if (!StopAllSearches()) {
        ShowInfo(Tr(texts::SearchPending));
        return false;
    }
    return true;
}

bool TMainWindow::ConfirmCloseProgram() {
    if (IsCurrentProblemChanged()) {
        // The question every way out of a changed problem asks; a save that
        // fails (or a cancelled save dialog) keeps the window open and says so.
        const TAnswer a = m_pPort->Ask(this, Tr(texts::Question), Tr(texts::UnsavedChanges),
                                       {TAnswer::Yes, TAnswer::No, TAnswer::Cancel});
        if (a == TAnswer::Cancel) return false;
        if (a == TAnswer::Yes && !SaveProblemFileCommand()) {
            m_pPort->ShowMessage(this, Tr(texts::Error), Tr(texts::SaveFailedInQuestion), TBoxKind::Warning);
            return false;
        }
    }
    if (IsSolving() || IsRegressionRunning()) {
        const QString text = Tr(texts::PendingSearchesQuit).arg(1);
        if (m_pPort->Ask(this, Tr(texts::Question), text, {TAnswer::Yes, TAnswer::No}) != TAnswer::Yes) return false;
    }
    return true;
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (!m_bClosePending && !ConfirmCloseProgram()) {
        event->ignore();
        return;
    }
    if (IsSolving() || IsRegressionRunning()) {
        // The window closes when the run has ended; it never waits here.
        m_bClosePending = true;
        StopRegressionTest();
        StopSolving();
        event->ignore();
        return;
    }
    CloseDescriptionEditor(false);
    event->accept();
}
