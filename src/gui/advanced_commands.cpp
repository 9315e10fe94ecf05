// The Advanced and Priority menus: the temporary register of the current
// problem, the skip of the analysed move, the position id, the regression
// tests, the tools of the global register, the doubtfulness box and the
// process priority.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>
#include <bit>
#include <optional>

#include <filesystem>

#include "board/chessboard_id.h"
#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "stores/global_register/position_type.h"
#include "board/letter_case_code.h"
#include "gui/board_surface.h"
#include "gui/gui_bridge.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "gui/solver_dialogs.h"
#include "gui/position_routines.h"
#include "gui/processor_affinity.h"
#include "gui/register_tools.h"
#include "gui/window_searches.h"
#include "gui/window_texts.h"
#include "engine/heuristics/heuristics_text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "problems/variants.h"
#include "stores/registers/register_commands.h"
#include "stores/registers/temporary_register.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/move_filters.h"
#include "engine/heuristics/pruning_test.h"

namespace {

QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

const TText kSavePending{"Analiza w toku. Zatrzymaj ją lub wstrzymaj przed zapisem danych tymczasowych",
                         "Analysis pending. Stop it or pause it before trying to save temporary data",
                         "Аналіз триває. Зупиніть або призупиніть його перед збереженням тимчасових даних"};
const TText kOverwrite{"Plik już istnieje. Czy chcesz go nadpisać?", "The file already exists. Do you want to overwrite it?",
                       "Файл уже існує. Перезаписати його?"};
const TText kAnalysisPending{"Analiza w toku.", "Analysis is pending.", "Аналіз триває."};
const TText kLoadingFile{"Wczytywanie pliku...", "Loading file...", "Завантаження файлу..."};
const TText kClearPending{"Analiza w toku. Czy na pewno chcesz usunąć dane tymczasowe z pamięci?",
                          "Analysis pending. Are you sure you want to delete temporary data from memory?",
                          "Аналіз триває. Ви впевнені, що хочете видалити тимчасові дані з пам'яті?"};
const TText kSolvingPending{"Rozwiązywanie w toku.", "Solving is pending.", "Розв'язування триває."};
const TText kRegressionQuestion{
    "Testy regresyjne zwykle trwają długo (i zwykle wymagają wielu danych prekalkulowanych na dysku)\n\nWyniki "
    "testów zostaną zapisane w pliku RegressionTest.log\n\nCzy chcesz też rozwiązać wszystkie pozycje lustrzane (z "
    "wyjątkiem pozycji z możliwością roszady) ?",
    "Regression tests are usually a time-consuming operation (moreover it usually requires quite many "
    "precalculated/Nalimov data on disk)\n\nTest results will be written to file RegressionTest.log\n\nDo you want "
    "also to solve all mirror positions (except for positions with castling possibilities) ?",
    "Регресійні тести зазвичай тривають довго (і зазвичай потребують багато попередньо обчислених даних на "
    "диску)\n\nРезультати тестів буде записано у файл RegressionTest.log\n\nБажаєте також розв'язати всі дзеркальні "
    "позиції (крім позицій з можливістю рокіровки) ?"};
const TText kNotEnoughMemory{"Za mało pamięci.", "Not enough memory.", "Недостатньо пам'яті."};
const TText kRegressionDone{"Test regresyjny zakończony: ", "Regression test completed: ", "Регресійний тест завершено: "};
const TText kOnlyAtStart{"Ta funkcja jest dostępna tylko w pozycji początkowej problemu.",
                         "This functionality is available only at the starting position of a problem.",
                         "Ця функція доступна лише в початковій позиції задачі."};
const TText kPriorityRefused{"System odmówił zmiany priorytetu procesu (podniesienie priorytetu wymaga uprawnień).",
                             "The system refused to change the priority of the process (raising it needs privileges).",
                             "Система відмовила змінити пріоритет процесу (підвищення потребує прав)."};

// The default file of a problem's temporary register: its start position's id.
std::filesystem::path DefaultRegisterFile(const TChessProblem& p) {
    // The id is made from m_aBoard alone, so problems whose start boards hold the same men on the
    // same squares share one default file.
    TChessboardId id;
    id.Encode(p.m_pRootBoard->m_aBoard);
    const std::string t = id.ToAlphanum6();
    // The same two-part name is shown by command 183 as the unique file name, so a change to one
    // form has to be made to the other.
    return platform::GetCacheDirectory() / "SavedTmpRegisterData" / (t + "." + LetterCaseToAlphanum5(t) + ".tmpReg");
}

}  // namespace

// True means that the id belongs to this group, even when the command was refused or cancelled;
// false is kept for ids that no case or range covers. There may be no current problem, so the
// cases that use p test it first.
bool TMainWindow::RunAdvancedCommand(int id) {
    TChessProblem* p = m_session.CurrentProblem();
    TChessboard* shown = m_session.DisplayedBoard();
    switch (id) {
    case 149:
        // Goes to the problem of the run, which need not be the one on show.
        if (m_pRun && !IsRunWithoutAnalysis()) m_pRun->m_pProblem->SkipAnalysedMove(RUN_STATE_ALL_THREADS, 599, 0, TMove{}, 1);
        return true;
    case 178:
    case 193: {
        if (p == nullptr) return true;
        // A paused search may be saved, since its register stands still. Loading, further down,
        // refuses a paused search as well, because it would change the register that the search
        // resumes with.
        if (IsSearchOf(p) && !IsRunPaused()) {
            ShowInfo(Tr(kSavePending));
            return true;
        }
        // The size and the packing; a size that is no number above 0 is
        // told and the dialog stays open.
        const TSaveRegisterDialogTexts texts = SaveRegisterDialogTexts();
        TDialogForm form;
        form.SetText(kSaveRegisterSize, texts.m_sInitialEntry);
        form.Check(kSaveRegisterCompress, texts.m_bInitialCompress);
        TFormActions actions;
        // Returning true lets the dialog close, false keeps it open with the user's entries. The
        // save call at the end gets neither size nor packing, so accepted entries have to take
        // effect inside AcceptSaveRegisterDialog.
        actions.m_fnAccept = [this](const TDialogForm& f) {
            std::string message, caption;
            if (AcceptSaveRegisterDialog(f.Text(kSaveRegisterSize), f.Checked(kSaveRegisterCompress), &message, &caption))
                return true;
            m_pPort->ShowMessage(this, Q(caption), Q(message), TBoxKind::Information);
            return false;
        };
        if (!m_pPort->EditForm(this, TFormKind::SaveRegister, form, actions)) return true;
        std::filesystem::path path = DefaultRegisterFile(*p);
        if (id == 193) {
            const QString chosen = m_pPort->AskSaveFile(this, QStringLiteral("tmpReg Files (*.tmpReg)"));
            if (chosen.isEmpty()) return true;
            path = chosen.toStdString();
        }
        // With an error code these calls do not throw; a path that cannot be examined counts as
        // not existing, and then no overwrite question is asked.
        std::error_code ec;
        if (std::filesystem::exists(path, ec) &&
            m_pPort->Ask(this, Tr(texts::Question), Tr(kOverwrite), {TAnswer::Ok, TAnswer::Cancel}) != TAnswer::Ok)
            return true;
        std::filesystem::create_directories(path.parent_path(), ec);
        SaveTemporaryRegisterCommand(p->TemporaryRegister(), p->m_shPlies, path);
        return true;
    }
    case 179:
    case 194: {
        if (p == nullptr) return true;
        if (IsSearchOf(p)) {
            ShowInfo(Tr(kAnalysisPending));
            return true;
        }
        std::filesystem::path path = DefaultRegisterFile(*p);
        if (id == 194) {
            const QString chosen = m_pPort->AskOpenFile(this, QStringLiteral("tmpReg Files (*.tmpReg)"));
            if (chosen.isEmpty()) return true;
            path = chosen.toStdString();
        }
        SetStatusText(Tr(kLoadingFile));
        const TRegisterLoadReport report =
            LoadTemporaryRegisterFile(p->TemporaryRegister(), p->m_pRootBoard->m_shPliesTotal, path, false);
        SetStatusText(QString());
        // The loader marks a report it has already shown itself, which keeps the user from getting
        // the same message twice.
        if (!report.m_sText.empty() && !report.m_bShown)
            m_pPort->ShowMessage(this, Q(report.m_sCaption), Q(report.m_sText),
                                 report.m_Icon == TReportIcon::Warning ? TBoxKind::Warning : TBoxKind::Information);
        return true;
    }
    case 177:
        if (p == nullptr) return true;
        if (IsSearchOf(p) &&
            m_pPort->Ask(this, Tr(texts::Question), Tr(kClearPending), {TAnswer::Ok, TAnswer::Cancel}) != TAnswer::Ok)
            return true;
        // The register and the heuristics map are emptied together, so that no entry of one
        // outlives the other. Unlike loading, this is allowed during a search once the user has
        // confirmed it.
        p->TemporaryRegister().Clear(0, false);
        p->ClearHeuristicsPositionMap();
        return true;
    case 183: {
        // A hovered progress line names its own position; its record has no
        // castling or en passant of that line, so no FEN is given for it.
        const uint8_t* hovered = m_pSurface->HoveredLinePosition();
        TChessboardId boardId;
        boardId.Encode(hovered ? hovered : shown->m_aBoard);
        const std::string t = boardId.ToAlphanum6();
        std::string text = " Id: " + t + "\n Id (as a unique file name): " + t + "." + LetterCaseToAlphanum5(t);
        if (hovered == nullptr) {
            std::string fen;
            GetFEN(shown, fen, false);
            text += "\n FEN code: " + fen;
        }
        QGuiApplication::clipboard()->setText(Q(text));
        ShowInfo(Q(text));
        return true;
    }
    case 184:
    case 215: StartRegressionTest(id == 215); return true;
    case 180: ShowInfo(Q(RegisterTools().GlobalRegisterStatus())); return true;
    case 172:
    case 188:
    case 189:
    case 199:
    case 206: StartRegisterToolRun(id); return true;
    case 173:
    case 174:
        if (p == nullptr || !m_session.IsAtStart()) {
            ShowInfo(Tr(kOnlyAtStart));
            return true;
        }
        {
            // The position found becomes the problem's start, as the board shows it.
            TChessboard board = *shown;
            const TToolAnswer answer = RegisterTools().ShowMaxMateOfType(board, id == 174);
            // The tool works on a copy, and only a difference on some square turns the copy into
            // an edit of the problem. Browsing that ends on the same squares therefore makes no
            // edit.
            if (!std::equal(std::begin(board.m_aBoard), std::end(board.m_aBoard), std::begin(shown->m_aBoard)))
                m_session.EditStartPosition([&board](TChessProblem& q) { SetStartPositionOfType(q, board); });
            // The mate found and the place in the browsing go to the status
            // line; a refusal comes in its box.
            if (answer.m_bFound) SetStatusText(Q(answer.m_sText));
            Repaint();
            if (!answer.m_bFound) ShowInfo(Q(answer.m_sText));
        }
        return true;
    case 175: ShowPositionInformation(*shown); return true;
    case 205:
    case 181:
    case 182: {
        if (p == nullptr || IsBusy()) return true;
        std::string message;
        // Read once, so that the trial and the real edit work from the same text even if the
        // clipboard changes in between.
        const std::string clipboard = QGuiApplication::clipboard()->text().toStdString();
        const auto tool = [&](TChessProblem& q) {
            return id == 205 ? RegisterTools().PastePositionOfTypeByIndex(q, clipboard, message)
                             : RegisterTools().StepPositionOfType(q, id == 181 ? +1 : -1, message);
        };
        // Tried on a copy first: a refusal leaves the problem and the undo list alone.
        TChessProblem trial(*p);
        if (!tool(trial)) {
            ShowInfo(Q(message));
            return true;
        }
        // Runs the tool a second time, now on the real problem. Both runs start from equal
        // problems, so command 181 moves on by one position and not by two; this holds as long as
        // the tool keeps no state of its own between the calls.
        m_session.EditStartPosition([&tool](TChessProblem& q) { tool(q); });
        Repaint();
        // The board is fetched again because the edit may have replaced the one that `shown`
        // points to.
        if (id != 205) ShowPositionInformation(*m_session.DisplayedBoard());
        return true;
    }
    case 695: {
        // White to move: the pruning test; Black to move: the node's doubt.
        THeuristicsInputs inputs;
        if (p) {
            inputs.m_byKeyLineFile = p->m_byKeyLineFile;
            inputs.m_shKeyDiagonal = uint16_t(p->m_aKeyDiagonalSquares);
            inputs.m_bSafeMode = p->m_bSafeMode;
        }
        // The test's trial positions go into a context of the copy's own,
        // never into one a running search may be using.
        TChessboard position{true};
        // The assignment below copies the shown board over this one, so the copy's own context is
        // kept aside and put back. Otherwise the tests could work in the shown board's context,
        // and FreeSearchContext could release it.
        TSearchContext* context = position.m_pSearchContext;
        position = *shown;
        position.m_pSearchContext = context;
        AttachSolveRun(position);
        // An odd number of half-moves left means White is to move: a mate in two starts with 3
        // left, and after White's first move 2 are left with Black to move.
        const bool doubtful =
            (position.m_shPliesLeft & 1) ? PruneBySpecialHeuristics(position) != 0 : IsMateDoubtful(position);
        FreeSearchContext(position);
        m_pPort->ShowMessage(this, QStringLiteral("IsMateDoubtful"),
                             Q(HeuristicsText(*shown, true, inputs) + " " + (doubtful ? "Doubtful" : "No")),
                             TBoxKind::Information);
        return true;
    }
    case 200:
    case 201:
    case 202:
    case 203:
    case 204:
        // The ids 200 to 204 index the table directly, 203 taking entry 3, so the order of the
        // commands and the order of the table must stay the same.
        if (!platform::SetProcessNice(platform::kPriorityClassNice[id - 200])) ShowInfo(Tr(kPriorityRefused));
        return true;
    default:
        // Processor items have a range of ids instead of labels: BuildAffinityMenu gives processor
        // n the id base + n, and the subtraction turns it back.
        if (id >= kAffinityCommandBase && id < kAffinityCommandBase + kAffinityItemsMax) {
            ToggleProcessorAffinity(id - kAffinityCommandBase);
            return true;
        }
        return false;
    }
}

// What is known of the shown position: its mate and index go to the status
// line and into the information box that the command ends with; a refusal
// comes in its box alone.
void TMainWindow::ShowPositionInformation(TChessboard& shown) {
    const TToolAnswer answer = RegisterTools().PositionInformation(shown);
    if (answer.m_bFound) {
        SetStatusText(Q(answer.m_sText));
        Repaint();
    }
    ShowInfo(Q(answer.m_sText));
}

void TMainWindow::BuildAffinityMenu() {
    m_pAffinityMenu = m_vMenus[6]->addMenu(QString());
    const uint64_t system = GetSystemAffinityMask(), process = platform::GetProcessAffinityMask();
    // The count is the number of bits set in the system mask, so a mask of 0x0F gives 4
    // processors.
    const TAffinityItems items = AffinityMenuItems(uint32_t(std::popcount(system)), system, process);
    for (int n : items.m_vProcessors) {
        const int id = kAffinityCommandBase + n;
        // The processor items read alike in every language.
        QAction* a = m_pAffinityMenu->addAction(QStringLiteral("Procesor ") + QString::number(n));
        // UpdateAffinityChecks and ToggleProcessorAffinity read the processor number back from
        // this value, so each action of this menu must carry it.
        a->setData(id);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        m_mapActions[id] = a;
    }
    QAction* first = m_mapActions[kAffinityCommandBase];
    // Processor 0 must be among the items just made whenever this flag is set, since its action is
    // used without a test.
    if (items.m_bFirstGreyed) {
        first->setChecked(true);
        first->setEnabled(false);
        // Bit 0 stands for the one ticked item. UpdateAffinityChecks replaces the value with the
        // real mask, unless that reads as 0, in which case this one remains.
        m_ullAffinityTicks = 1;
    }
    UpdateAffinityChecks();
}

// Makes the menu match the process's real mask and records the ticks in m_ullAffinityTicks. With
// items 0 to 3 and a mask of binary 101, items 0 and 2 are ticked and the record is 5. A processor
// without an item leaves no tick, so the mask can hold bits that the record lacks.
void TMainWindow::UpdateAffinityChecks() {
    const uint64_t mask = platform::GetProcessAffinityMask();
    if (mask == 0) return;  // unreadable: the ticks stay as they are
    m_ullAffinityTicks = 0;
    for (QAction* a : m_pAffinityMenu->actions()) {
        const int n = a->data().toInt() - kAffinityCommandBase;
        const bool ticked = (mask >> n) & 1;
        a->setChecked(ticked);
        if (ticked) m_ullAffinityTicks |= uint64_t{1} << n;
    }
}

void TMainWindow::ToggleProcessorAffinity(int processor) {
    const uint64_t mask = platform::GetProcessAffinityMask();
    if (mask == 0) return;
    const QList<QAction*> items = m_pAffinityMenu->actions();
    // The menu's own ticks, not the action's state: a click has already
    // flipped that before the command runs.
    const int processors = items.isEmpty() ? 0 : items.back()->data().toInt() - kAffinityCommandBase + 1;
    // Takes both the live mask and the recorded ticks. When it gives no value, nothing is set and
    // the user gets the message about a change made outside.
    const std::optional<uint64_t> next = ToggledAffinityMask(mask, m_ullAffinityTicks, processor, uint32_t(processors));
    if (next) platform::SetProcessAffinityMask(*next);  // an empty mask is refused and changes nothing
    else ShowInfo(Tr(texts::AffinityChangedOutside));
    // Runs on success and refusal alike, because the click has already flipped the item's check
    // mark and only a fresh reading shows what really holds.
    UpdateAffinityChecks();
}

// Asks about mirrored positions, copies the problems, raises the flags, publishes the copy and
// only then starts the thread. The call returns while the test is still running; its end arrives
// through the bridge in OnRegressionFinished.
void TMainWindow::StartRegressionTest(bool quick) {
    if (IsBusy()) {
        ShowInfo(Tr(kSolvingPending));
        return;
    }
    const TAnswer a = m_pPort->Ask(this, Tr(texts::Question), Tr(kRegressionQuestion),
                                   {TAnswer::Yes, TAnswer::No, TAnswer::Cancel});
    if (a == TAnswer::Cancel) return;
    // The handle of an earlier run has to be released before a new thread is assigned to it.
    if (m_regression.joinable()) m_regression.join();
    // The run solves a copy of the file's problems: the window may show and
    // edit its own while the test goes on, and nothing the passes change
    // (mirrored boards, cleared options) reaches the file.
    auto collection = std::make_shared<TProblemCollection>();
    try {
        // Each solve takes the threads box's count, as a Solve of the window does.
        const uint8_t threads = static_cast<uint8_t>(std::min<uint32_t>(ProgramOptions().EngineThreadCount, 255));
        for (const auto& [pid, problem] : m_session.Collection().m_mapProblems)
            collection->m_mapProblems
                .emplace(std::piecewise_construct, std::forward_as_tuple(pid), std::forward_as_tuple(problem))
                .first->second.m_byThreadCount = threads;
    } catch (...) {
        // No flag is raised and no collection published yet, so leaving here needs nothing undone.
        ShowError(Tr(kNotEnoughMemory));
        return;
    }
    // A stop asked before the test's thread reaches a problem holds.
    for (auto& [pid, problem] : collection->m_mapProblems) PrepareRunRequest(problem);
    const bool mirror = a == TAnswer::Yes;
    // Copied for the hook, so that the test's thread does not read an option the user may be
    // changing.
    const int language = ProgramOptions().LanguageId;
    TGuiBridge* bridge = m_pBridge;
    TRegressionHooks hooks;
    hooks.m_fnKeepGoing = [this] { return m_bRegressionRequested.load(); };
    hooks.m_fnAfterPass = [this, language](TChessProblem& problem, int pass, const std::vector<TMove>& keys) {
        CheckMainVariantInRegression(problem, pass, keys, language, [this] { return m_bRegressionRequested.load(); });
    };
    // Both flags are raised before the thread exists, because its hooks poll
    // m_bRegressionRequested and would take a late flag for a request to stop.
    m_bRegressionRunning = true;
    m_bRegressionRequested = true;
    {
        // Published before the thread starts, so that a stop can reach the problems from the
        // outset. The lock is shared with StopRegressionTest, IsRegressionProblemSolving and
        // OnRegressionFinished.
        std::lock_guard lock(m_regressionMutex);
        m_pRegressionCollection = collection;
    }
    try {
        // The thread holds its own reference to the collection, so the problems stay alive while
        // it works, whatever happens to the window's member.
        m_regression = platform::Thread([this, bridge, collection, mirror, quick, hooks] {
            auto report = [bridge, this](const std::string& line) {
                // Widgets may be touched only from the window's thread, so the line is copied and
                // posted there.
                bridge->Post([this, line] { SetStatusText(QString::fromStdString(line)); });
            };
            TRegressionSummary summary;
            try {
                summary = RunRegressionTest(*collection, mirror, quick, report, hooks);
            } catch (...) {
                // An exception that left the thread function would end the program. Caught here,
                // it goes to the log, and the end is still posted, with a summary that holds only
                // its initial values.
                AppendRegressionLog("Failed: " + CurrentExceptionText() + "\n");
            }
            bridge->Post([this, summary] { OnRegressionFinished(summary); });
        });
    } catch (...) {
        // Without a thread no end will be posted, so the flags have to be taken back here.
        m_bRegressionRunning = false;
        m_bRegressionRequested = false;
        ShowError(Tr(kNotEnoughMemory));
        return;
    }
    UpdateMenuState();
}

void TMainWindow::OnRegressionFinished(const TRegressionSummary& summary) {
    if (m_regression.joinable()) m_regression.join();  // it has posted its end
    {
        std::lock_guard lock(m_regressionMutex);
        // The thread has been joined, so it no longer works on these problems, and the lock keeps
        // the stop and the solving query from walking the map while it is dropped.
        m_pRegressionCollection.reset();
    }
    m_bRegressionRunning = false;
    m_bRegressionRequested = false;
    QString done = Tr(kRegressionDone) + QStringLiteral("%1 OK, %2 failed, %3 skipped")
                                             .arg(summary.m_nSolved)
                                             .arg(summary.m_nFailed)
                                             .arg(summary.m_nSkipped);
    // A log that could not be written fails the run: the user must not take
    // the missing lines for a clean test.
    const QString logError = QString::fromStdString(summary.m_sLogError);
    if (!logError.isEmpty()) done += QStringLiteral(" - ") + logError;
    SetStatusText(done);
    UpdateMenuState();
    if (!logError.isEmpty()) ShowError(logError);
    Repaint();
    emit regressionFinished();
    // A close that was held back during the test is carried out now; it comes last because the
    // work above still needs the window.
    if (m_bClosePending) close();
}

// Tells whether one of the copied problems is being solved at this moment. It can be false in the
// middle of a test, between two solves, so it does not tell whether the test has ended.
bool TMainWindow::IsRegressionProblemSolving() {
    std::lock_guard lock(m_regressionMutex);
    if (!m_pRegressionCollection) return false;
    for (auto& [id, problem] : m_pRegressionCollection->m_mapProblems)
        if (problem.m_bSolveRunActive.load()) return true;
    return false;
}

void TMainWindow::StopRegressionTest() {
    // Lowered before the problems are stopped, so that the thread, once its current solve breaks
    // off, finds the request withdrawn instead of going on. The call does not wait for the thread.
    m_bRegressionRequested = false;
    std::lock_guard lock(m_regressionMutex);
    if (!m_pRegressionCollection) return;
    for (auto& [id, problem] : m_pRegressionCollection->m_mapProblems) {
        // Every problem is marked, because the window does not know which one the thread has
        // reached: the mark holds for those still to come, and StopAllThreads breaks off the one
        // being solved.
        problem.m_bStopRequested = true;
        problem.StopAllThreads();
    }
}
