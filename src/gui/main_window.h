#pragma once
// The main window: one fixed-size surface that paints the problem, the
// board, the moves and the progress (TBoardSurface), the menus in three
// languages, the commands, the solving control and the watch on the open
// file. The window thread only paints and dispatches: problems are loaded
// and solved on threads of their own, which report through TGuiBridge.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "gui/board_session.h"
#include "gui/heuristics_form.h"
#include "gui/progress_panel.h"
#include "gui/register_tools.h"
#include "gui/ui_port.h"
#include "gui/window_searches.h"
#include "problems/problem_search.h"
#include "problems/solving_driver.h"
#include "platform/thread.h"

class QAction;
class QFileSystemWatcher;
class QLineEdit;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class TBoardSurface;
class TGuiBridge;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(std::unique_ptr<TUiPort> port = nullptr, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Start-up: loads the file on a thread of its own while the window shows
    // its initialisation screen. `create`: make a missing file.
    void StartLoading(const std::filesystem::path& file, bool create);
    bool IsReady() const { return m_bReady; }
    // Asks for a solve of the first problem once loading ends (resume).
    void RequestSolveWhenReady() { m_bSolveWhenReady = true; }
    // The same, first giving the first problem the description the
    // interrupted analysis saved and merging the register file it
    // auto-saved into the problem's temporary register.
    void RequestResumeWhenReady(const std::filesystem::path& registerFile, const std::string& description = {}) {
        m_bSolveWhenReady = true;
        m_resumeRegisterFile = registerFile;
        m_sResumeDescription = description;
    }
    // Fetches the maker's message page in the background and shows its new
    // message, if any, once per installation.
    void StartServerMessages(const std::string& baseUrl);
    // The About window (modeless).
    void ShowAboutWindow();
    // Opens the address of a description's reference or link (web pages only).
    void OpenDescriptionLink(const QString& url);
    QWidget* AboutWindow() const { return m_pAbout; }
    // Appended to the status text after loading (second-instance warning).
    void SetStartupStatusPrefix(const QString& prefix) { m_sStatusPrefix = prefix; }
    // Started without a file, the initialisation screen stays at least `ms`
    // from now, whatever the loading takes.
    void HoldStartupScreen(uint64_t ms);

    TBoardSession& Session() { return m_session; }
    TBoardSurface* Surface() const { return m_pSurface; }
    TUiPort& Port() { return *m_pPort; }
    QAction* Action(int id) const;
    // The rows of the menu bar: the window's own, then the rows the menus
    // that do not fit its width wrap into.
    std::vector<QMenuBar*> MenuRows() const;
    // Runs a menu command by its id.
    void RunCommand(int id);
    void UpdateMenuState();

    // Once a run, when the title font comes out taller than it should (the
    // desktop scales the display): a warning, until the user says not to
    // show it again (ScalingWarningDismissed, written at once).
    void CheckScalingWarning();
    bool IsScalingWarningShown() const { return m_bScalingWarningShown; }

    // ---------------------------------------------------------------- state
    QString StatusText() const { return m_sStatus; }
    bool IsStatusMode() const { return m_bStatusMode; }
    const TProgressView& Progress() const { return m_progress; }
    int ProgressRefreshCount() const { return m_nProgressRefreshes; }
    bool IsSolving() const { return m_pRun != nullptr; }
    // A run (search or register tool) works on this problem.
    bool IsSearchOf(const TChessProblem* problem) const { return m_pRun && m_pRun->m_pProblem == problem; }
    bool IsRunPaused() const;
    int ClockSeconds() const { return m_nClockSeconds; }
    bool IsRotated() const { return m_bRotated; }
    bool IsProgressEnlarged() const { return m_bProgressEnlarged; }
    const std::filesystem::path& FilePath() const { return m_filePath; }
    bool IsDescriptionEditorOpen() const { return m_pDescriptionEditor != nullptr; }

    // ---------------------------------------------------------------- commands
    // Starts the search that fits the shown position: the problem's start
    // position, White's mate from a position of the line, Black's best
    // defence, or the engine's move in a game problem. runMode of a solve
    // of the start position: 0 normal, 1 brute force, 2 hybrid brute force.
    void StartSolving(bool allSolutions, uint8_t runMode = 0);
    uint8_t LastRunMode() const { return m_byLastRunMode; }
    // Solve and show the whole main variant: the searches follow each
    // other, each playing its move, until the line ends or nothing is found.
    void ShowMainVariantCommand(bool allSolutions);
    int MainVariantState() const { return m_nShowMainVariantState; }
    // Pause between framing a found move and making it, and after it.
    void SetMovePauseMs(int ms) { m_nMovePauseMs = ms; }
    void SetHandOverPauseMs(int ms) { m_nHandOverPauseMs = ms; }
    bool IsMoveBeingShown() const { return m_bMoveShowing; }
    int HighlightedSquare() const { return m_nHighlightedSquare; }
    // The last click on the start/stop button hit its top-left corner: the
    // next solve of a start position keeps the temporary register and asks
    // the solved-problems database first (Black's defence asks it too).
    bool KeepRegisterCorner() const { return m_bKeepRegisterCorner; }
    void SetKeepRegisterCorner(bool on) { m_bKeepRegisterCorner = on; }
    // A search or the regression test runs, or a found move is being shown.
    bool IsBusy() const { return IsSolving() || m_bMoveShowing || m_bRegressionRunning; }
    void StopSolving();
    // Stops the run and the regression test and waits for their ends (the
    // window's posted work goes on, user input waits); false when they have
    // not ended within `deadlineMs`.
    bool StopAllSearches(int deadlineMs = 60000);

    // ---------------------------------------------------------------- advanced commands
    // The commands of the Advanced and Priority menus; false for an id
    // they do not know.
    bool RunAdvancedCommand(int id);
    // Solves every problem of the file on a thread of its own, writing
    // RegressionTest.log as the console's run does (`quick`: 64 s each).
    void StartRegressionTest(bool quick);
    void StopRegressionTest();
    bool IsRegressionRunning() const { return m_bRegressionRunning.load(); }
    // A problem of the regression run is being solved (its run has begun).
    bool IsRegressionProblemSolving();
    // The long tools of the global register (172 generation, 188/206
    // verification of the shown type, 189/199 the survey of the files on
    // disk) run on a thread of their own as a run of the current problem:
    // the window goes on, and Pause, Resume and Stop reach the tool.
    void StartRegisterToolRun(int command);
    bool IsRegisterToolRunning() const { return m_pRun && m_pRun->m_kind == TRunKind::RegisterTool; }
    bool IsProblemSearchRunning() const { return m_pRun && m_pRun->m_kind == TRunKind::ProblemSearch; }
    // The heuristics answers the problem search compares; null: the engine's.
    void SetHeuristicsAnalyser(const THeuristicsAnalyser* analyser) { m_pFindAnalyser = analyser; }

    // ---------------------------------------------------------------- side panel
    bool IsDetailsTab() const { return m_bDetailsTab; }
    void SetDetailsTab(bool on);
    // Replays (d > 0) or takes back (d < 0) moves of the line.
    void WalkMoves(int d);
    // Shows a stored variant on the board; its name becomes the status text.
    void ShowVariantByName(const std::wstring& name);
    // Plays the move of a position-details line.
    bool PlayDetailsMove(const TMove& move);
    // The threads box: more threads (upper half) or fewer.
    void ClickThreadsBox(bool upperHalf);
    // The stipulation arrows (set-up mode only).
    bool ChangeStipulationCommand(int delta);

    // ---------------------------------------------------------------- solver dialogs
    void ShowOptionsDialog();
    // The sort indications of the board's problem (the shown board, or the
    // position a heuristics prompt asks about).
    void ShowSortIndicationsDialog(TChessboard& board);
    // The heuristics dialog for a prompted position (window thread); true
    // after OK.
    bool ShowHeuristicsDialog(TChessboard& position);
    // The settings of the current problem's running analysis in a box.
    void ShowAnalysisSettings();
    // The problems' heuristics prompt: called on a solving thread, shows the
    // dialog on the window's thread once per run (later prompts of the run
    // get the first choice); 1 OK, 2 Cancel.
    static int HeuristicsPromptCallback(TChessboard* position, uint8_t value, void* pointer);
    int RunHeuristicsPrompt(TChessboard& position);
    // The window that answers the prompts of the searches and shows the
    // registers' messages.
    void RegisterPromptWindow(bool on);
    TRegisterPromptSink GlobalRegisterPromptSink();
    // An information box shown later on the window thread (any thread).
    void PostMessageBox(const QString& caption, const QString& text);
    // Milliseconds the heuristics dialog stayed open during the last run.
    uint64_t PromptTimeTotalMs() const { return m_nPromptTotalMs.load(); }
    // Pauses the run; `oneThread` with a peeked thread pauses only the
    // worker that thread reported last, and the clock goes on.
    void PauseSolving(bool oneThread = false);
    // The thread-peek icon (shown while a run has several threads): the
    // progress panel follows one thread, cycled up or down, or all ("A").
    bool IsThreadPeekShown() const;
    int16_t PeekedThread() const;
    void ClickThreadPeek(bool upperHalf);
    // The window's activity icon: 0 at rest, 1 a search runs (animated), 2 paused.
    int ActivityState() const { return m_nActivityState; }
    int ActivityFrame() const { return m_nActivityFrame; }
    // The window is being minimised (Ctrl held or not): with the setting
    // MinimizeToTray 1, or 2 and more with Ctrl, it goes to the tray instead
    // (told when the desktop has no tray). True when it went there.
    bool MinimizeRequested(bool ctrl);
    bool IsInTray() const { return m_pTray != nullptr; }
    void ShowFromTray();
    void ResumeSolving();
    // True when the set-up mode was left with a valid position.
    bool ToggleSetupMode();
    void SetLanguage(int languageId);
    bool OpenProblemFile(const std::filesystem::path& path, bool create);
    bool SaveProblemFileCommand();
    void NavigateProblems(int step);
    void OpenDescriptionEditor();
    void CloseDescriptionEditor(bool cancel);
    // The unsaved-changes question, then the pending-searches question;
    // false when the user keeps the program open.
    bool ConfirmCloseProgram();
    // Unsaved changes of the shown problem (as at the run's start while one runs).
    bool IsCurrentProblemChanged() const;
    void SetStatusText(const QString& text);
    // The progress of the global register's generation: a search for mate
    // in n (" (b)": Black to move), of at least atLeast moves (negative: no
    // bound), percent done, after the registers' memory.
    void ShowSearchProgressText(int16_t n, double percent, bool markB, int16_t atLeast);
    // Plays a move the user made on the board (asks for a promotion piece).
    // A move dragged on the board; a pawn reaching the last rank needs its piece kind.
    void PlayUserMove(uint8_t from, uint8_t to, uint8_t promotion = 0);
    void TakeBackMove();
    void RedoMove();
    // Checks the open file for a change by another program (the watch's poll).
    void CheckFileWatch();

    // ---------------------------------------------------------------- collection commands
    // The unsaved-changes question before the current problem is left:
    // 0 go on, 1 cancelled or the save failed, -1 a new problem was dropped.
    int8_t ConfirmSaveChangedProblem(bool okCancelOnly);
    void NewProblemFileCommand();
    void MergeProblemFileCommand();
    void RemoveProblemsInFileCommand();
    void ImportTagNamesFromFile();
    void CheckFenListAgainstCollection(const std::filesystem::path& path);
    void CopyProblemAsText(bool withVariants, bool withTags);
    void CopyFENToClipboard(bool boardOnly);
    bool CopyMovesMadeToClipboard(bool shortNotation);
    void CopyVariantsToClipboard(bool shortNotation);
    void PasteFromClipboard(bool mirrored);
    // Shift (-1, +1, +8, -8), rotation ('R') or colour swap ('S') of the start position.
    void EditStartPositionCommand(int edit);
    // The outside database: 'P' the PDB, 'Y' YACPDB; the address opened.
    QString OpenInOutsideDatabase(char database);
    void FindProblemCommand();
    bool ShowFindResults(bool first, bool previous, bool noSimilarNote);
    void ForgetFoundProblemsGone(TFindResults& r);
    void FindSimilarPositions();
    const TFindResults& FindResults() const { return m_findResults; }
    TFindCriteria& FindCriteria() { return m_findCriteria; }
    void TagCommand(bool remove);
    void SaveMovesAsVariant(bool mainVariant);
    void ShowVariantCommand(bool mainVariant, bool animate);
    void RemoveVariantCommand();
    void RenameVariantCommand();
    // Ends the variant animation, also a paused one.
    void StopVariantAnimation();
    bool IsAnimatingVariant() const { return m_nPresentationState != 0; }
    int PresentationState() const { return m_nPresentationState; }
    void EditLastMoveComment();
    // The comment of the move at that half-move of the line (0 the first;
    // -1 the last move made), which must belong to a stored variant: the
    // comment command of a move's context menu.
    void EditMoveComment(int halfMove);
    // The problem-type commands 195 and 196 (PROBLEM_DIRECT_MATE, PROBLEM_SELFMATE).
    void SetProblemTypeCommand(uint8_t type);

    // ---------------------------------------------------------------- right mouse button
    // The popup menus: of the progress panel (for one of its lines), the
    // main-variant marker, a move of the list, a link of the description
    // and the variants that branch at a move.
    void ShowProgressPanelMenu(QPoint globalPos, const TProgressLine& line);
    void ShowVariantMarkerMenu(QPoint globalPos);
    void ShowCommentMenu(int halfMove, QPoint globalPos);
    void ShowLinkMenu(const QString& url, QPoint globalPos);
    void ShowVariantMenu(int halfMove, const std::vector<std::wstring>& names, QPoint globalPos);
    // Skip (mode 0, count moves; below 1 the move is asked), swap with the
    // next move (1) or put last (2) in the analysis of a running search.
    void SkipAnalysedMoveCommand(uint16_t level, int16_t thread, uint8_t mode, int8_t count);
    // The set-up mode's removal of a piece, with the material line.
    void RemoveSetupPiece(uint8_t square);
    // The material of the shown position and what the precalculated data
    // say of it, in the status line.
    void ShowPrecalculatedMateInfo();
    // The problem selector over the problem number: its number typed or
    // chosen (list mode: numbers with stipulations and descriptions).
    void OpenProblemSelector(bool listMode);
    void CloseProblemSelector();
    bool IsProblemSelectorOpen() const { return m_pSelector != nullptr; }
    // Shows the problem with that id (recorded in the history).
    void NavigateToProblem(uint32_t id);

signals:
    void solveFinished();
    // A move a search found has been shown on the board.
    void moveShown();
    void loadingFinished();
    void regressionFinished();
    void registerToolFinished();
    void problemSearchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TRunKind { StartPosition, CurrentPosition, BlackDefence, GameMove, RegisterTool, ProblemSearch };
    // A run with no analysis of a position: its progress panel, skip
    // commands and settings box have nothing to act on.
    bool IsRunWithoutAnalysis() const {
        return m_pRun && (m_pRun->m_kind == TRunKind::RegisterTool || m_pRun->m_kind == TRunKind::ProblemSearch);
    }
    // A search running on its own thread; the window keeps it until the
    // thread has posted its end.
    struct TRun {
        uint32_t m_nProblemId = 0;
        TChessProblem* m_pProblem = nullptr;
        bool m_bAllSolutions = false;
        TRunKind m_kind = TRunKind::StartPosition;
        bool m_bStopWanted = false, m_bPauseWanted = false;
        // The run's thread count as the solve takes it (the THREADS clause,
        // else the threads box), known before it starts: the window never
        // reads the problem's own field while the solve may write it.
        uint8_t m_byThreads = 1;
        // A copy of the position searched, taken before the run starts: the
        // moves the engine reports are written (and checked) on it.
        std::shared_ptr<TAnalysisLine> m_pSearched;
        // The solved problem's definition as the solve began: a search over
        // the collection beside the solve reads it, not the start board the
        // solve makes its moves on.
        std::unique_ptr<TChessProblem> m_pDefinition;
        // Paused for all threads: the activity icon counts it as paused.
        bool m_bPausedCounted = false;
        // A solve of the start position: 0 normal, 1 brute force, 2 hybrid.
        uint8_t m_byRunMode = 0;
        platform::Thread m_thread;
    };
    // "Solutions found so far: " with the reported moves that are legal in
    // the position searched, written there; empty when there is none.
    std::string ReportedKeysText() const;
    QString StoredAnswerNote(const TChessProblem& p, const std::vector<TMove>& keys) const;
    void StartAnalysisRun(TRunKind kind, bool allSolutions);
    void OnAnalysisFinished(TRunKind kind, TRunOutcome outcome);
    void PlayMoveOnShownBoard(const TMove& move, std::function<void()> then);
    void ContinueMainVariant();
    // Callbacks, counters and the run state of a problem about to be searched.
    void PrepareProblemForRun(TChessProblem& p);
    void BuildMenus();
    void ApplyLanguageToMenus();
    // The processor-affinity popup of the Priority menu (items 2000 + n).
    void BuildAffinityMenu();
    void UpdateAffinityChecks();
    void ToggleProcessorAffinity(int processor);
    void WrapMenuBar();
    // `unread`: the box about records of the file that could not be read.
    void FinishLoading(std::shared_ptr<TProblemCollection> collection, const QString& error, const QString& unread,
                       const std::filesystem::path& path);
    void AssignFile(const std::filesystem::path& path);
    void OnSolveFinished(std::vector<TMove> keys, uint64_t elapsedMs, bool stopped, QString error, TDbRecord rec);
    // Between the phases of a hybrid run: the progress lines start afresh
    // and follow every thread again.
    void ResetSolveDisplay();
    void RefreshProgress();
    // The counters of running and paused searches behind the window's icon:
    // 1 a search starts, 2 a paused one resumes, 0 one ends, -1 one pauses.
    void UpdateActivityIndicator(int code);
    void SetActivityIcon(int state, int frame);
    // The end of a run for the icon; `pausedCounted` when it ended paused.
    void EndRunActivity(bool pausedCounted);
    void Repaint();
    void ShowInfo(const QString& text);
    void ShowPositionInformation(TChessboard& shown);
    void ShowError(const QString& text, bool anErrorOccurred = false);
    void UpdateTitle();
    // The save dialog of a collection file; a name without an extension gets
    // ".cp", so that the file is listed by the open dialog. Empty when cancelled.
    QString AskCollectionSavePath();
    // While a run goes on: offers to stop it; Yes stops it and waits for its
    // end (true), No stays with it (false). The window has one run, whose
    // progress and results belong to the problem shown, so a search never
    // goes on behind another problem.
    bool LeaveSolvedProblem();
    // Before another problem is shown: closes the description editor, offers
    // to stop a run and asks about unsaved changes; false: stay. A move to
    // another stored problem also turns the information panel back to the
    // moves made, which belong to the problem shown next.
    bool LeaveCurrentProblem(bool toStoredProblem = true);
    // After a problem is shown: its solved-problems database, its tablebase
    // cache file (once per problem shown, while nothing is solved) and a
    // background tablebase query of the shown position.
    void OnProblemShown();
    // The background tablebase query of the shown position, unless a variant
    // playback, the problem selector or the description editor is open.
    void AskTablebaseAboutShownPosition();
    // A tablebase answer came for `key`: repainted when it is the shown position's.
    void OnLichessAnswer(const std::string& key);

    std::unique_ptr<TUiPort> m_pPort;
    TGuiBridge* m_pBridge;
    // How background threads (tablebase answers and messages) reach the
    // window: null once it is going, under the mutex.
    struct TWindowLink {
        std::mutex m_mutex;
        TMainWindow* m_pWindow = nullptr;
    };
    std::shared_ptr<TWindowLink> m_pLink = std::make_shared<TWindowLink>();
    // The problem and the tablebase cache file whose answers were read last
    // (only compared: the problem may be gone).
    const TChessProblem* m_pLichessCacheProblem = nullptr;
    std::filesystem::path m_lichessCacheFile;
    // A navigation is under way: it may wait for a run's end with the
    // window's events flowing, and one that arrives meanwhile is dropped.
    bool m_bNavigating = false;
    // Holds that flag for one navigation; a second one finds it held.
    class TNavigationGuard {
    public:
        explicit TNavigationGuard(bool& flag) : m_flag(flag), m_bHeld(!flag) { m_flag = true; }
        ~TNavigationGuard() {
            if (m_bHeld) m_flag = false;
        }
        TNavigationGuard(const TNavigationGuard&) = delete;
        TNavigationGuard& operator=(const TNavigationGuard&) = delete;
        bool Held() const { return m_bHeld; }

    private:
        bool& m_flag;
        bool m_bHeld;
    };
    TBoardSession m_session;
    TBoardSurface* m_pSurface;
    std::map<int, QAction*> m_mapActions;
    std::vector<QMenu*> m_vMenus;
    QMenu* m_pAffinityMenu = nullptr;
    uint64_t m_ullAffinityTicks = 0;  // the processors the popup shows ticked
    QVBoxLayout* m_pMenuRows = nullptr;  // the wrapped menu rows above the surface
    std::vector<QMenuBar*> m_vExtraMenuRows;
    int m_nAppliedLanguage = -1;
    bool m_bReady = false;
    bool m_bSolveWhenReady = false;
    std::filesystem::path m_resumeRegisterFile;
    std::string m_sResumeDescription;
    QString m_sStatus, m_sStatusPrefix;
    uint64_t m_nStartupScreenUntil = 0;  // tick count
    uint32_t m_nStatusProblemId = 0;  // the problem shown when the status text was set
    bool m_bStatusMode = true;
    bool m_bRotated = false;
    bool m_bProgressEnlarged = false;
    TProgressView m_progress;
    uint64_t m_nLastSerial = 0;
    int m_nProgressRefreshes = 0;

    std::unique_ptr<TRun> m_pRun;
    uint8_t m_byLastRunMode = 0;
    int m_nShowMainVariantState = 0;  // 0 off, 1 running, 2 paused
    int m_nMovePauseMs = 800;
    // From the mate search of a shown position to Black's defence in the
    // main-variant run.
    int m_nHandOverPauseMs = 100;
    bool m_bMoveShowing = false;
    bool m_bKeepRegisterCorner = false;
    bool m_bScalingWarningShown = false;
    int m_nHighlightedSquare = -1;
    bool m_bDetailsTab = false;
    // The heuristics chosen at a run's first prompt (RememberedHeuristics),
    // under the prompt lock, which also lets one prompt show at a time.
    std::mutex m_promptMutex;
    THeuristicsSnapshot m_remembered;
    std::atomic<uint64_t> m_nPromptTotalMs{0};
    std::atomic<bool> m_bPromptCancelled{false};  // the run's heuristics dialog was cancelled
    bool m_bClosePending = false;
    bool m_bChangedAtRunStart = false;
    int m_nClockSeconds = 0;
    QTimer m_clockTimer, m_progressTimer, m_watchTimer;
    // While a run goes on: a stop or pause the user asked for is asserted
    // again until the run's state holds it (the run resets its state when
    // it starts, which would lose a stop made at that moment).
    QTimer m_runStateTimer;
    void KeepRequestedRunState();
    int m_nRunningSearches = 0, m_nPausedSearches = 0;
    int m_nActivityState = -1, m_nActivityFrame = 0;
    QTimer m_activityTimer;
    class QSystemTrayIcon* m_pTray = nullptr;  // while the window is hidden in the tray

    platform::Thread m_loader;
    platform::Thread m_regression;
    // Running: from the start until the thread's end is handled on the
    // window thread; requested: cleared by Stop, read by the thread.
    std::atomic<bool> m_bRegressionRunning{false}, m_bRegressionRequested{false};
    // The copy of the problems the test solves, for Stop.
    std::mutex m_regressionMutex;
    std::shared_ptr<TProblemCollection> m_pRegressionCollection;
    void OnRegressionFinished(const TRegressionSummary& summary);
    // What a register tool's run ended with.
    struct TRegisterToolOutcome {
        int m_nResult = 0;    // the generation's 1, 0 or cancelled
        std::string m_sText;  // the verification's and the survey's box
        QString m_sError;
    };
    void OnRegisterToolFinished(int command, const TRegisterToolOutcome& outcome);
    // Set while a register tool runs: its threads' questions then reach
    // the user (the window never waits on such a run).
    std::atomic<bool> m_bRegisterRunActive{false};
    platform::Thread m_messageFetch;
    QPointer<QWidget> m_pAbout;
    std::filesystem::path m_filePath;
    QFileSystemWatcher* m_pWatcher;
    bool m_bWatchSignalled = false;
    int64_t m_nLastWrite = 0;

    // The comment of the move at half-move `halfMove` of the line (0 =
    // White's first), in the variant the line follows.
    bool CommentTarget(int halfMove, std::wstring** comment);
    // Asks for another problem file (after the unsaved-changes question) and
    // reads it; false when cancelled or unreadable (told).
    // Asks to stop the searches and the regression test when any runs, and
    // waits for their end; false when the user declined or they did not end.
    bool StopSearchesBeforeFileChange();
    // The problems for a search beside a running solve: the solved one as
    // it was when the solve began (the solve writes its start board).
    TProblemCollection ProblemsBesideTheRun();
    bool ReadOtherProblemFile(TProblemCollection& other);

    TFindCriteria m_findCriteria;
    TFindResults m_findResults;
    const THeuristicsAnalyser* m_pFindAnalyser = nullptr;
    // The search over the collection on its own thread, on a copy of the
    // problems; its results come back through OnProblemSearchFinished.
    void StartProblemSearchRun(const TFindCriteria& criteria);
    void OnProblemSearchFinished(const TFindResults& results);
    QTimer m_animationTimer;
    int m_nPresentationState = 0;  // the variant animation: 0 off, 1 running, 2 paused
    uint32_t m_nAnimatedProblem = 0;

    class QComboBox* m_pSelector = nullptr;
    QLineEdit* m_pDescriptionEditor = nullptr;
    std::wstring m_wsSavedDescription;
};
