// The progress of a running search as the window shows it: the bridge's
// pacing and thread lines (with hand-made boards and contexts), and the
// panel of a real run under the offscreen platform: its items, the pass
// item's heuristics list and the hovered line's position on the board, the
// status text giving way to progress, the thread peek and the activity icon.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QSystemTrayIcon>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "register_tools/register_tools.h"
#include "gui/board_surface.h"
#include "gui/progress_format.h"
#include "gui/window_fixture.h"

namespace {

// A line of play: the root (a line root, White to move with `plies` left)
// and `depth` positions below it, all in one search context.
struct TLine {
    TChessProblem problem;
    TChessboard root{true};
    std::vector<std::unique_ptr<TChessboard>> boards;
    TLine(uint16_t plies, int depth, TSearchContext* context = nullptr) {
        root.SetStandardStartPosition();
        root.m_shPliesTotal = root.m_shPliesLeft = plies;
        root.m_pProblem = &problem;
        TChessboard* parent = &root;
        for (int i = 0; i < depth; ++i) {
            auto b = std::make_unique<TChessboard>(*parent);
            b->m_pParent = parent;
            b->m_shPliesLeft = uint16_t(parent->m_shPliesLeft - 1);
            if (context != nullptr) b->m_pSearchContext = context;
            parent = b.get();
            boards.push_back(std::move(b));
        }
    }
    ~TLine() {
        for (auto& b : boards) b->m_pSearchContext = nullptr;  // owned by the root or the caller
        FreeSearchContext(root);  // a board leaves its own context to its owner
    }
    TChessboard& Deepest() { return *boards.back(); }
};

TEST(Bridge, ARootReportDoesNotHoldTheNextLineBack) {
    platform::ManualClock clock(1000);
    TGuiBridge bridge;
    TLine line(5, 2);
    bridge.SetObservedProblem(&line.problem);
    TGuiBridge::ProgressCallback(&line.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 1u);
    clock.Advance(100);
    TGuiBridge::ProgressCallback(&line.root, nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 1u) << "held back like any report";
    clock.Advance(500);
    TGuiBridge::ProgressCallback(&line.root, nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 2u);
    clock.Advance(50);
    TGuiBridge::ProgressCallback(&line.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 3u) << "the root's report restarted nothing";
    clock.Advance(50);
    TGuiBridge::ProgressCallback(&line.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 3u);
}

TEST(Bridge, TheLineKeepsItsSlotsAndMoveNumbersFromTheProblemsStart) {
    platform::ManualClock clock(1000);
    TGuiBridge bridge;
    // A #4 searched from the position after 1.e4 e5: the search's root has
    // 5 half-moves left of 7.
    TLine line(5, 3);
    TChessboard start(false);
    start.SetStandardStartPosition();
    start.m_shPliesTotal = start.m_shPliesLeft = 7;
    line.problem.m_pRootBoard = std::make_unique<TChessboard>(start);
    line.root.m_pSearchContext->m_byRelaxationSlot = 1;
    line.root.m_byPass = 1;
    bridge.SetObservedProblem(&line.problem);
    TGuiBridge::ProgressCallback(&line.Deepest(), nullptr);
    const TProgressReport r = bridge.Snapshot();
    ASSERT_EQ(r.m_vLines.size(), 3u);
    EXPECT_EQ(r.m_vLines[0].m_shPlySlot, 5);
    EXPECT_EQ(r.m_vLines[0].m_shHalfMove, 3);
    EXPECT_EQ(r.m_vLines[2].m_shPlySlot, 3);
    EXPECT_EQ(r.m_vLines[2].m_shHalfMove, 5);
    EXPECT_EQ(r.m_byRelaxationStep, 1);
    line.root.m_pSearchContext->m_byRelaxationSlot = 0;
}

TEST(Bridge, InsideAQuickerMatePreSearchTheMaskOfTheLineAboveIsShown) {
    platform::ManualClock clock(1000);
    TGuiBridge bridge;
    TChessboard owner(true);
    TSearchContext& preSearch = *owner.m_pSearchContext;
    preSearch.m_byQuickerMateNesting = 1;
    TLine line(5, 2, &preSearch);
    line.root.m_nHeuristics = SH_KEYLINE;
    line.Deepest().m_nHeuristics = SH_CAPTUREKNIGHT;
    bridge.SetObservedProblem(&line.problem);
    TGuiBridge::ProgressCallback(&line.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nHeuristics, uint32_t(SH_KEYLINE));
    ASSERT_EQ(bridge.Snapshot().m_vHeuristics.size(), 1u);
    EXPECT_EQ(bridge.Snapshot().m_vHeuristics[0].m_sText.rfind("SH_KEYLINE", 0), 0u);

    preSearch.m_byQuickerMateNesting = 0;
    clock.Advance(500);
    TGuiBridge::ProgressCallback(&line.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nHeuristics, uint32_t(SH_CAPTUREKNIGHT));
    FreeSearchContext(owner);
}

// Three threads of one multithreading level, each with a context of its
// own; a split worker of the second one reports for it.
struct TThreads {
    TLine a{5, 2}, b{5, 2}, c{5, 2};
    TChessboard workerOwner{true};
    TLine worker{5, 2};
    TThreads() {
        for (TLine* l : {&b, &c, &worker}) l->root.m_pProblem = l->boards[0]->m_pProblem = l->boards[1]->m_pProblem = &a.problem;
        TSearchContext& w = *worker.root.m_pSearchContext;
        w.m_pParentContext = b.root.m_pSearchContext;
        w.m_pParentPlyStack = b.root.m_pSearchContext->m_pPlyStack;
    }
    ~TThreads() {
        worker.root.m_pSearchContext->m_pParentContext = nullptr;
        FreeSearchContext(workerOwner);
    }
};

TEST(Bridge, ThreadsGetLinesInTheOrderOfTheirFirstReports) {
    platform::ManualClock clock(1000);
    TGuiBridge bridge;
    TThreads t;
    bridge.SetObservedProblem(&t.a.problem);
    // Reports held back by the 500 ms pacing give no line yet.
    for (TLine* l : {&t.b, &t.a, &t.worker, &t.c}) {
        TGuiBridge::ProgressCallback(&l->Deepest(), nullptr);
        TGuiBridge::ProgressCallback(&t.c.Deepest(), nullptr);
        clock.Advance(500);
    }
    EXPECT_EQ(bridge.ThreadLine(t.b.root.m_pSearchContext->m_pPlyStack), 1);
    EXPECT_EQ(bridge.ThreadLine(t.a.root.m_pSearchContext->m_pPlyStack), 2);
    EXPECT_EQ(bridge.ThreadLine(t.c.root.m_pSearchContext->m_pPlyStack), 3) << "the worker reported for b";
    EXPECT_EQ(bridge.ThreadLine(t.worker.root.m_pSearchContext->m_pPlyStack), 0);
    // A thread's end frees its line.
    TGuiBridge::ProgressCallback(nullptr, t.a.root.m_pSearchContext->m_pPlyStack);
    EXPECT_EQ(bridge.ThreadLine(t.a.root.m_pSearchContext->m_pPlyStack), 0);
    // Another problem shown: the lines start afresh.
    bridge.SetObservedProblem(nullptr);
    EXPECT_EQ(bridge.ThreadLine(t.b.root.m_pSearchContext->m_pPlyStack), 0);
}

TEST(Bridge, APeekedThreadAloneIsShownAndNamesItsWorker) {
    platform::ManualClock clock(1000);
    TGuiBridge bridge;
    TThreads t;
    t.c.root.m_pSearchContext->m_shWorkerId = 7;
    bridge.SetObservedProblem(&t.a.problem);
    TGuiBridge::ProgressCallback(&t.a.Deepest(), nullptr);  // line 1, shown
    TGuiBridge::ProgressCallback(&t.c.Deepest(), nullptr);  // held back
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 1u);
    bridge.SetPeekedThread(2);
    TGuiBridge::ProgressCallback(&t.a.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 1u) << "another thread's report";
    TGuiBridge::ProgressCallback(&t.c.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 2u) << "the peek change lets it through at once";
    EXPECT_EQ(bridge.PeekedWorkerId(), 7);
    clock.Advance(100);
    TGuiBridge::ProgressCallback(&t.c.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 2u) << "still at most one report in 500 ms";
    clock.Advance(400);
    TGuiBridge::ProgressCallback(&t.c.Deepest(), nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 3u);
    t.c.root.m_pSearchContext->m_shWorkerId = 0;
}

// ------------------------------------------------------------------ the window

class Progress : public Window {
protected:
    // A #6 that keeps the engine busy until it is stopped.
    void StartLongRun(const char* clauses = "") {
        Load(std::string("1 #6") + clauses + "\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
        LeaveSetup();
        window->RunCommand(140);
        ASSERT_TRUE(window->IsSolving());
        ASSERT_TRUE(WaitUntil([&] { return !window->Progress().m_report.m_vLines.empty(); }));
    }
    void Stop() {
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(142);
        ASSERT_TRUE(finished.wait(kDeadlineMs));
    }
    QRect PanelRect(const TPanelRect& r) const {
        const QRect panel = window->Surface()->ProgressRect();
        return QRect(panel.left() + r.m_nX, panel.top() + r.m_nY, r.m_nWidth, r.m_nHeight);
    }
    static int Count(const QImage& image, const QRect& r, QColor c, int tolerance = 0) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += Near(image.pixelColor(x, y), c, tolerance);
        return n;
    }
};

TEST_F(Progress, ThePanelShowsTheRunsItemsInTheirColours) {
    StartLongRun();
    TBoardSurface* s = window->Surface();
    const QImage image = s->Render();
    SavePng(image, "progress_panel_items");
    const TProgressPanelLayout& l = s->ProgressLayout();
    ASSERT_GE(l.m_vItems.size(), 3u);
    EXPECT_EQ(l.m_vItems[0].m_sText.rfind("Pass ", 0), 0u);
    EXPECT_EQ(l.m_vItems[1].m_sText.rfind("TR=", 0), 0u);
    EXPECT_GT(Count(image, PanelRect(l.m_vItems[1].m_rect), QColor(128, 128, 128), 40), 10) << "the memory item is grey";
    EXPECT_GT(l.m_passItem.m_nWidth, 0);
    Stop();
}

TEST_F(Progress, HoveringThePassItemAndALine) {
    StartLongRun();
    TBoardSurface* s = window->Surface();
    // Heuristics in the report make the pass item show its list.
    ASSERT_TRUE(WaitUntil([&] {
        s->Render();
        return window->Progress().m_report.m_nHeuristics != 0 || !s->ProgressLayout().m_vLineRects.empty();
    }));
    const QRect pass = PanelRect(s->ProgressLayout().m_passItem);
    QTest::mouseMove(s, pass.center());
    if (window->Progress().m_report.m_nHeuristics != 0) {
        EXPECT_TRUE(s->IsHeuristicsListShown());
        const QImage image = s->Render();
        SavePng(image, "progress_panel_heuristics_list");
        EXPECT_GT(Count(image, PanelRect(s->ProgressLayout().m_passItem), QColor(255, 255, 0)), 20);
        EXPECT_GT(s->ProgressLayout().m_vItems.size(), 2 + window->Progress().m_report.m_vHeuristics.size() - 1);
    }
    // A line under the mouse: the board shows the position after its move.
    s->Render();
    const auto& rects = s->ProgressLayout().m_vLineRects;
    ASSERT_FALSE(rects.empty());
    ASSERT_GT(rects[0].m_nWidth, 0);
    const QImage before = s->Render();
    QTest::mouseMove(s, PanelRect(rects[0]).center());
    EXPECT_EQ(s->HoveredProgressLine(), 0);
    EXPECT_FALSE(s->IsHeuristicsListShown());
    const QImage hovered = s->Render();
    SavePng(hovered, "progress_panel_hovered_line");
    EXPECT_GT(Count(hovered, PanelRect(rects[0]), QColor(255, 255, 0)), 10);
    // White's first move of the line left its square: the board differs.
    bool differs = false;
    for (int y = 30; y < 430 && !differs; y += 5)
        for (int x = 0; x < 400 && !differs; x += 5) differs = before.pixel(x, y) != hovered.pixel(x, y);
    EXPECT_TRUE(differs) << "the hovered line's position is on the board";
    // The position id names the hovered line's position, with no FEN.
    window->RunCommand(183);
    const QString hoveredId = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(hoveredId.startsWith(QStringLiteral(" Id: "))) << hoveredId.toStdString();
    EXPECT_FALSE(hoveredId.contains(QStringLiteral("FEN code"))) << hoveredId.toStdString();
    QTest::mouseMove(s, QPoint(200, 200));
    EXPECT_EQ(s->HoveredProgressLine(), -1) << "out of the panel the shown board is back";
    window->RunCommand(183);
    const QString shownId = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(shownId.contains(QStringLiteral("\n FEN code: "))) << shownId.toStdString();
    EXPECT_FALSE(shownId.startsWith(hoveredId)) << "the hovered line's id is not the shown board's";
    Stop();
}

// The temporary register's commands during the problem's own search: the
// read is refused, the clear asks first, the save waits for a pause; after
// the run none of them says a word of it.
TEST_F(Progress, TemporaryRegisterCommandsWaitForTheProblemsSearch) {
    struct TCase {
        int command;
        const char* text;
    };
    const TCase cases[] = {
        {179, "Analysis is pending."},
        {177, "Analysis pending. Are you sure you want to delete temporary data from memory?"},
        {178, "Analysis pending. Stop it or pause it before trying to save temporary data"},
    };
    StartLongRun();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.command);
        port->m_vShown.clear();
        port->m_answers.push_back(TAnswer::Cancel);
        window->RunCommand(c.command);
        EXPECT_TRUE(port->WasShown(QString::fromUtf8(c.text)));
        EXPECT_NE(window->StatusText(), QStringLiteral("Loading file...")) << "a refused read loads nothing";
        port->m_answers.clear();
    }
    // Paused, the save goes on to its dialog (cancelled here).
    window->RunCommand(143);
    ASSERT_TRUE(WaitUntil([&] { return window->IsRunPaused(); }));
    port->m_vShown.clear();
    port->m_vForms.clear();
    window->RunCommand(178);
    EXPECT_FALSE(port->WasShown(QString::fromUtf8(cases[2].text)));
    EXPECT_EQ(port->m_vForms.size(), 1u) << "the save dialog was shown";
    window->RunCommand(144);
    Stop();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.command);
        port->m_vShown.clear();
        window->RunCommand(c.command);
        EXPECT_FALSE(port->WasShown(QString::fromUtf8(c.text))) << "nothing runs";
    }
}

TEST_F(Progress, AStatusTextGivesWayToTheNextReport) {
    StartLongRun();
    window->SetStatusText(QStringLiteral("Something to say"));
    EXPECT_TRUE(window->IsStatusMode());
    const uint64_t serial = window->Progress().m_report.m_nSerial;
    ASSERT_TRUE(WaitUntil([&] { return window->Progress().m_report.m_nSerial != serial; }));
    EXPECT_FALSE(window->IsStatusMode());
    Stop();
}

TEST_F(Progress, RemainingMovesBoxNumbersTheLineBySlots) {
    StartLongRun();
    TBoardSurface* s = window->Surface();
    s->Render();
    const TProgressReport r = window->Progress().m_report;
    auto firstNumber = [&] { return s->ProgressLayout().m_vItems.size() > 2 ? s->ProgressLayout().m_vItems[2].m_sText : std::string(); };
    EXPECT_EQ(firstNumber(), "1.");
    s->RemainingMovesBox()->setChecked(true);
    s->Render();
    EXPECT_EQ(firstNumber(), std::to_string(window->Progress().m_report.m_vLines[0].m_shPlySlot) + ".");
    EXPECT_EQ(firstNumber(), "11.");
    Stop();
}

TEST_F(Progress, ActivityIconFollowsTheRun) {
    EXPECT_EQ(window->ActivityState(), 0);
    StartLongRun();
    EXPECT_EQ(window->ActivityState(), 1);
    const int frame = window->ActivityFrame();
    EXPECT_TRUE(WaitUntil([&] { return window->ActivityFrame() != frame; })) << "animated while it runs";
    const QImage working = window->windowIcon().pixmap(32, 32).toImage();
    window->RunCommand(143);
    EXPECT_EQ(window->ActivityState(), 2);
    const int pausedFrame = window->ActivityFrame();
    QTest::qWait(250);
    EXPECT_EQ(window->ActivityFrame(), pausedFrame) << "no animation while paused";
    const QImage paused = window->windowIcon().pixmap(32, 32).toImage();
    EXPECT_NE(working.pixelColor(1, 8), paused.pixelColor(1, 8));
    window->RunCommand(144);
    EXPECT_EQ(window->ActivityState(), 1);
    window->RunCommand(143);
    Stop();
    EXPECT_EQ(window->ActivityState(), 0) << "a paused run that ends leaves the icon at rest";
}

TEST_F(Progress, ThreadPeekCyclesWithSeveralThreads) {
    StartLongRun(" THREADS 2");
    ASSERT_TRUE(window->IsThreadPeekShown());
    TBoardSurface* s = window->Surface();
    const QImage image = s->Render();
    SavePng(image, "progress_thread_peek");
    EXPECT_EQ(window->PeekedThread(), -1);
    const QRect peek = TBoardSurface::kThreadPeek;
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(peek.left() + 3, peek.top() + 2));
    EXPECT_EQ(window->PeekedThread(), 1);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(peek.left() + 3, peek.bottom() - 1));
    EXPECT_EQ(window->PeekedThread(), -1);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(peek.left() + 3, peek.bottom() - 1));
    EXPECT_GT(window->PeekedThread(), 1) << "down from all goes to the highest";
    Stop();
}

}  // namespace

namespace {

TEST_F(Progress, RegisterCountUnderTheBoardAtRest) {
    StartLongRun();
    QImage image = window->Surface()->Render();
    EXPECT_EQ(Count(image, TBoardSurface::kRegisterCount, QColor(0, 128, 0), 30), 0) << "not while the search runs";
    ASSERT_TRUE(WaitUntil([&] { return window->Progress().m_nRegisterEntries > 0; }));
    Stop();
    image = window->Surface()->Render();
    SavePng(image, "register_count");
    EXPECT_GT(Count(image, TBoardSurface::kRegisterCount, QColor(0, 128, 0), 30), 5);
}

}  // namespace

namespace {

// A description edited before the run can be undone while it runs; the
// position's edits wait for its end.
TEST_F(Progress, TextStepsCanBeUndoneDuringARun) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    window->Session().EditProblem([](TChessProblem& p) { p.m_wsDescription = L"Edited"; });
    LeaveSetup();
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    // The run is under way (a stop given before the driver starts is not kept).
    ASSERT_TRUE(WaitUntil([&] { return !window->Progress().m_report.m_vLines.empty(); }));
    window->UpdateMenuState();
    EXPECT_TRUE(window->Action(208)->isEnabled());
    window->RunCommand(208);
    EXPECT_EQ(window->Session().CurrentProblem()->m_wsDescription, L"Long");
    window->UpdateMenuState();
    EXPECT_FALSE(window->Action(208)->isEnabled()) << "nothing left to undo";
    EXPECT_TRUE(window->Action(209)->isEnabled());
    Stop();
}

}  // namespace

namespace {

// MinimizeToTray: 0 never, 1 always, 2 or more only with Ctrl. Without a
// tray (the offscreen platform has none) the user is told and the window
// stays where it is.
TEST_F(Progress, MinimizingToTheTrayFollowsTheSetting) {
    const uint8_t saved = ProgramOptions().MinimizeToTray;
    const struct {
        uint8_t setting;
        bool ctrl, tray;
    } rows[] = {{0, false, false}, {0, true, false}, {1, false, true}, {2, false, false}, {2, true, true}, {5, true, true}};
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.setting) << " " << r.ctrl);
        ProgramOptions().MinimizeToTray = r.setting;
        port->m_vShown.clear();
        const bool went = window->MinimizeRequested(r.ctrl);
        EXPECT_EQ(went, r.tray && available);
        EXPECT_EQ(port->WasShown(QStringLiteral("Unable to Set Tray Icon")), r.tray && !available);
        EXPECT_EQ(window->IsInTray(), r.tray && available);
        EXPECT_EQ(window->isVisible(), !(r.tray && available));
        if (window->IsInTray()) window->ShowFromTray();
    }
    ProgramOptions().MinimizeToTray = saved;
}

}  // namespace

namespace {

// The result of a solve: the key with its mark and what it threatens, and
// a stop rule that ended the search named in the result box.
TEST_F(Progress, TheResultTellsTheThreatAndTheStopRule) {
    // 1.Kf7 (or 1.Kg6), threatening 2.Rh1#.
    Load("1 #2\n{Threat}\n7k/8/5K2/8/8/8/8/R7 w - - 0 1\n\n"
         "2 #2 STOPONDUAL\n{Two keys}\n7k/8/5K2/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Kf6-f7 ("))) << window->StatusText().toStdString();
    EXPECT_TRUE(window->StatusText().endsWith(QStringLiteral(" sec.); threat: Ra1-h1 (#1)"))) << window->StatusText().toStdString();

    window->Session().ShowProblemById(2, true);
    window->RunCommand(141);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_TRUE(port->WasShown(QStringLiteral("Search for solutions has been stopped after detection of dual.")))
        << window->StatusText().toStdString();
    EXPECT_FALSE(port->WasShown(QStringLiteral("More than one solution found: 2")));
}

}  // namespace

// ------------------------------------------------------------------ the reply list

namespace {

// The darkest pixel of a rectangle and the count of pixels near a colour.
struct TCellPixels {
    int darkest = 255 * 3;
    int near = 0;
};
TCellPixels Probe(const QImage& image, const QRect& r, QColor c) {
    TCellPixels out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            out.darkest = std::min(out.darkest, p.red() + p.green() + p.blue());
            out.near += Near(p, c, 40);
        }
    return out;
}

QImage PaintedReplies(const TSearchSlotInfo* replies, const QFont& font) {
    QImage image(660, 520, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 0));
    QPainter p(&image);
    p.setFont(font);
    TBoardSurface::PaintReplyList(p, replies, 435, 130);
    return image;
}

QRect CellRect(const TReplyCell& c) { return QRect(c.m_rect.m_nX, c.m_rect.m_nY, c.m_rect.m_nWidth, c.m_rect.m_nHeight); }

TSearchSlotInfo FourReplies() {
    TSearchSlotInfo s;
    s.m_vMoves = {TMove{12, 28, 0, 0}, TMove{6, 21, 0, 0}, TMove{48, 56, KIND_QUEEN, 0}, TMove{1, 18, 0, 0}};
    s.m_byCount = 4;
    return s;
}

}  // namespace

TEST_F(Progress, TheReplyListIsPaintedInTheColoursOfItsStates) {
    const QFont font = window->Surface()->font();
    // Without a list only the white area is painted, from 15 pixels left of
    // the origin, 185 wide and 333 high.
    QImage image = PaintedReplies(nullptr, font);
    EXPECT_EQ(image.pixelColor(420, 130), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(604, 462), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(419, 130), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(605, 130), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(420, 463), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(420, 129), QColor(255, 255, 0));

    // Per-reply states: unfinished, mated, the smallest value, a larger one.
    TSearchSlotInfo s = FourReplies();
    s.m_vValues = {0, 5, 2, 3};
    s.m_vResults = {0, 1, 0, 0};
    s.m_vStates = {0x00, 0x80, 0x80, 0x80};
    image = PaintedReplies(&s, font);
    SavePng(image, "reply_list_states");
    std::vector<TReplyCell> cells = LayoutReplyList(s, 435, 130);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_GT(Probe(image, CellRect(cells[0]), QColor(128, 0, 0)).near, 5) << "unfinished: dark red";
    EXPECT_GT(Probe(image, CellRect(cells[1]), QColor(0, 128, 0)).near, 5) << "mated: green";
    EXPECT_EQ(Probe(image, CellRect(cells[1]), QColor(128, 0, 0)).near, 0);
    EXPECT_LT(Probe(image, CellRect(cells[2]), QColor(0, 0, 0)).darkest, 100) << "the smallest value: black";
    EXPECT_GT(Probe(image, CellRect(cells[3]), QColor(128, 128, 128)).near, 5);
    EXPECT_GT(Probe(image, CellRect(cells[3]), QColor(0, 0, 0)).darkest, 250) << "a larger value: grey, never black";

    // Without the arrays: finished grey, under analysis orange (a scheduler
    // runs several) or green, the rest black.
    s = FourReplies();
    s.m_byFinished = 1;
    s.m_byCurrent = 2;
    image = PaintedReplies(&s, font);
    SavePng(image, "reply_list_counters");
    cells = LayoutReplyList(s, 435, 130);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_GT(Probe(image, CellRect(cells[0]), QColor(128, 128, 128)).near, 5);
    EXPECT_GT(Probe(image, CellRect(cells[0]), QColor(0, 0, 0)).darkest, 250);
    EXPECT_GT(Probe(image, CellRect(cells[1]), QColor(255, 128, 0)).near, 5);
    EXPECT_GT(Probe(image, CellRect(cells[2]), QColor(255, 128, 0)).near, 5);
    EXPECT_LT(Probe(image, CellRect(cells[3]), QColor(0, 0, 0)).darkest, 100);
    s.m_byFinished = 2;
    image = PaintedReplies(&s, font);
    EXPECT_GT(Probe(image, CellRect(cells[2]), QColor(0, 128, 0)).near, 5) << "one reply under analysis: green";
    EXPECT_EQ(Probe(image, CellRect(cells[2]), QColor(255, 128, 0)).near, 0);
}

TEST_F(Progress, AHoveredLineShowsTheRepliesOfItsLevel) {
    StartLongRun();
    TBoardSurface* s = window->Surface();
    // Black's reply to the key move: a level whose node lists its replies.
    ASSERT_TRUE(WaitUntil([&] {
        s->Render();
        return s->ProgressLayout().m_vLineRects.size() >= 2 && s->ProgressLayout().m_vLineRects[1].m_nWidth > 0;
    }));
    EXPECT_EQ(s->ReplyList(), nullptr) << "no line hovered";
    QTest::mouseMove(s, PanelRect(s->ProgressLayout().m_vLineRects[1]).center());
    ASSERT_EQ(s->HoveredProgressLine(), 1);
    const QImage image = s->Render();
    SavePng(image, "progress_reply_list");
    const TSearchSlotInfo* replies = s->ReplyList();
    ASSERT_NE(replies, nullptr);
    ASSERT_FALSE(replies->m_vMoves.empty());
    // The hovered reply is one of the listed ones: its square is empty after
    // it, its target holds a black piece.
    const TProgressLine& line = window->Progress().m_report.m_vLines[1];
    bool listed = false;
    for (const TMove& m : replies->m_vMoves)
        listed = listed || (m.m_byFrom < 64 && m.m_byTo < 64 && line.m_aSquares[m.m_byFrom] == 0 &&
                            (line.m_aSquares[m.m_byTo] & 0x80) != 0);
    EXPECT_TRUE(listed);
    // The list stands over the side panel: its first reply is written there.
    const std::vector<TReplyCell> cells = LayoutReplyList(*replies, 435, 130);
    ASSERT_FALSE(cells.empty());
    EXPECT_LT(Probe(image, CellRect(cells[0]), QColor(0, 0, 0)).darkest, 500);
    QTest::mouseMove(s, QPoint(200, 200));
    s->Render();
    EXPECT_EQ(s->ReplyList(), nullptr);
    Stop();
}

TEST_F(Progress, TheGenerationsSearchProgressInTheStatusLine) {
    window->ShowSearchProgressText(4, 37.126, true, 6);
    EXPECT_TRUE(window->IsStatusMode());
    const uint64_t global = GetGlobalRegisterMemoryUsage();
    EXPECT_EQ(window->StatusText().toStdString(),
              "TR=0MB" + (global != 0 ? " GR=" + FormatMemorySize(global) : std::string()) +
                  " Searching for #4 (b) (of at least #6) : 37.13%");
    window->ShowSearchProgressText(2, 5, false, -1);
    EXPECT_TRUE(window->StatusText().endsWith(QStringLiteral(" Searching for #2: 5.00%")));
}
