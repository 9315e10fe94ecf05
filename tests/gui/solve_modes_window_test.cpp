// The forms of Solve: brute force and hybrid brute force behind their
// questions, and the corner of the start button that keeps the temporary
// register and lets the solved-problems database answer first.
#include <algorithm>
#include <regex>

#include "gui/window_fixture.h"
#include "stores/global_register/register_cache.h"
#include "stores/registers/temporary_register.h"

namespace {

std::string ReadLog(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two rooks, two mates in one: a search for one key stops at the first.
class SolveModes : public Window {};

const char* const kTwoRooks = "1 #1 NOMIRROR\n{Two rooks}\n6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1\n";

TEST_F(SolveModes, BruteForceAndHybridRunsFollowTheirQuestions) {
    Load(kTwoRooks);
    LeaveSetup();
    window->SetMovePauseMs(0);
    ASSERT_NE(window->Action(288), nullptr);
    ASSERT_NE(window->Action(234), nullptr);
    EXPECT_TRUE(window->Action(288)->isEnabled());
    EXPECT_TRUE(window->Action(234)->isEnabled());
    struct Case {
        int command;
        TAnswer answer;
        bool runs;
        int runMode;
        const char* logSuffix;  // of the result's log line; null: no line
        bool heuristicsDialog;
    };
    const Case cases[] = {
        {234, TAnswer::Cancel, false, 0, nullptr, false},
        {234, TAnswer::Ok, true, 1, "#1 (BruteForce) : Engine has completed: ", false},
        {288, TAnswer::Cancel, false, 0, nullptr, false},
        {288, TAnswer::Yes, true, 2, "#1 (HybridBruteForce) : Engine has completed: ", false},
        // No: the first phase's heuristics are chosen in the dialog (here
        // cancelled, which stops the run in its first phase).
        {288, TAnswer::No, true, 2, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " answer " + std::to_string(int(c.answer)));
        std::filesystem::remove(dir / "chessGUI.log");
        port->m_vShown.clear();
        port->m_vForms.clear();
        port->m_answers = {c.answer};
        HeuristicsDialogFirst = false;
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(c.command);
        EXPECT_TRUE(port->WasShown(c.command == 234 ? QStringLiteral("Brute force run is a run without any heuristics")
                                                    : QStringLiteral("Hybrid brute force run consists of two phases")));
        EXPECT_EQ(window->IsSolving(), c.runs);
        if (!c.runs) continue;
        EXPECT_EQ(window->LastRunMode(), c.runMode);
        ASSERT_TRUE(finished.wait(kDeadlineMs));
        const bool dialog = std::any_of(port->m_vForms.begin(), port->m_vForms.end(),
                                        [](const auto& f) { return f.first == TFormKind::Heuristics; });
        EXPECT_EQ(dialog, c.heuristicsDialog);
        const std::string log = ReadLog(dir / "chessGUI.log");
        if (c.logSuffix != nullptr) {
            EXPECT_NE(log.find(c.logSuffix), std::string::npos) << log;
            // Both phases end with the search for every key.
            EXPECT_TRUE(port->WasShown(QStringLiteral("More than one solution found: 2")));
        }
        window->Session().TakeBackAllMoves(true);
    }
    HeuristicsDialogFirst = false;
}

TEST_F(SolveModes, TheStartButtonsCornerKeepsTheRegisterAndAsksTheDatabase) {
    Load("1 #2 NOMIRROR\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    TChessProblem* p = window->Session().CurrentProblem();
    TBoardSurface* s = window->Surface();
    const QRect b = TBoardSurface::kStartStop;
    const QPoint corner(b.left() + 5, b.top() + 5), outside(b.left() + 30, b.bottom() - 3);
    ASSERT_TRUE(TBoardSurface::kKeepRegisterCorner.contains(corner));
    ASSERT_FALSE(TBoardSurface::kKeepRegisterCorner.contains(outside));
    // A position the solve never reaches: it stays only while the register is kept.
    uint8_t marker[64] = {};
    marker[0] = WHITE_KING;
    marker[63] = BLACK_KING;
    marker[27] = WHITE_QUEEN;
    ProgramOptions().ClearRegisterOnStartSolving = true;
    const std::regex storedNote(R"( \(\d{4}-\d\d-\d\d, \d\d:\d\d)");
    struct Case {
        QPoint at;
        bool corner, fromDatabase;
    };
    // The first corner solve searches and stores its answer; the second is
    // answered from the database; a click beside the corner searches again.
    const Case cases[] = {{corner, true, false}, {corner, true, true}, {outside, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        p->TemporaryRegister().SetBucketCount(0x4000, false);
        p->TemporaryRegister().InsertSquares(7, marker, true, 1, false);
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        QTest::mousePress(s, Qt::RightButton, {}, c.at);
        EXPECT_EQ(window->KeepRegisterCorner(), c.corner);
        ASSERT_TRUE(window->IsSolving()) << "a right click on the idle start button solves for every key";
        ASSERT_TRUE(finished.wait(kDeadlineMs));
        const std::string status = window->StatusText().toStdString();
        EXPECT_TRUE(status.rfind("Ra1-a6", 0) == 0) << status;
        EXPECT_EQ(std::regex_search(status, storedNote), c.fromDatabase) << status;
        EXPECT_EQ(status.find(" sec.)") != std::string::npos, !c.fromDatabase) << status;
        EXPECT_EQ(p->TemporaryRegister().FindSquares(7, marker, 0, 0) == 1, c.corner)
            << "the clear-on-start setting leaves the register alone after a corner click";
        window->Session().TakeBackAllMoves(true);
    }
    ProgramOptions().ClearRegisterOnStartSolving = false;

    // Every release tells whether it was in the corner, whatever it does:
    // here a solve of the start position, and nothing on an empty square.
    window->SetKeepRegisterCorner(false);
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    QTest::mouseRelease(s, Qt::LeftButton, {}, corner);
    EXPECT_TRUE(window->KeepRegisterCorner());
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    window->Session().TakeBackAllMoves(true);
    QTest::mouseRelease(s, Qt::LeftButton, {}, SquareOnSurface("e4").center());
    EXPECT_FALSE(window->KeepRegisterCorner());
    EXPECT_FALSE(window->IsSolving());
    // A right click elsewhere clears it too.
    window->SetKeepRegisterCorner(true);
    QTest::mousePress(s, Qt::RightButton, {}, SquareOnSurface("e4").center());
    EXPECT_FALSE(window->KeepRegisterCorner());
}

// A Solve given while the stop of the same search is on its way is
// ignored without a word; while the search runs on, it is refused aloud.
TEST_F(SolveModes, SolveWhileItsStopIsPendingSaysNothing) {
    Load("1 #2 NOMIRROR\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    // No event is handled in between: the search cannot have ended for the window.
    port->m_vShown.clear();
    window->RunCommand(140);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Search for solution of the current problem is pending")));
    window->RunCommand(142);
    port->m_vShown.clear();
    window->RunCommand(140);
    EXPECT_TRUE(port->m_vShown.empty()) << port->m_vShown.front().m_sText.toStdString();
    ASSERT_TRUE(finished.wait(kDeadlineMs));
}

// Solve goes on with a paused variant presentation instead of solving.
TEST_F(SolveModes, SolveResumesAPausedPresentation) {
    Load("1 #2\n//!VARIANTS\n//!{Main variant}Bg1-h2 a5-a4 Bh2-e5\n//!ENDVARIANTS\n{Forced}\n"
         "7k/5K1p/7P/p7/8/5p2/5P2/6B1 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    window->RunCommand(275);
    window->RunCommand(143);
    ASSERT_EQ(window->PresentationState(), 2);
    window->RunCommand(140);
    EXPECT_EQ(window->PresentationState(), 1);
    EXPECT_FALSE(window->IsSolving());
    ASSERT_TRUE(WaitUntil([&] { return window->PresentationState() == 0; }));
    const TChessboard* b = window->Session().DisplayedBoard();
    EXPECT_EQ(b->m_shPliesTotal - b->m_shPliesLeft, 3) << "the presentation played the variant out";
}

// The settings box belongs to a search of the shown problem: at rest the
// command shows nothing.
TEST_F(SolveModes, AnalysisSettingsOnlyWhileTheProblemIsSolved) {
    Load("1 #2 NOMIRROR\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    window->RunCommand(223);
    EXPECT_TRUE(port->m_vShown.empty());
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    window->RunCommand(223);
    ASSERT_FALSE(port->m_vShown.empty());
    EXPECT_EQ(port->m_vShown.back().m_sCaption, QStringLiteral("Main settings of current analysis"));
    EXPECT_TRUE(port->m_vShown.back().m_sText.startsWith(QStringLiteral("* Search for single solution\n")))
        << port->m_vShown.back().m_sText.toStdString();
    ASSERT_TRUE(finished.wait(kDeadlineMs));
}

// A title font taller than the layout's (the desktop scales the display)
// brings the scaling warning once a run; No keeps it away for good.
TEST_F(SolveModes, ScalingWarningOnceAndDismissedForGood) {
    const QFont before = QApplication::font();
    struct Case {
        int pixels;
        bool dismissed;
        TAnswer answer;
        bool shown, dismissedAfter;
    };
    const Case cases[] = {
        {12, false, TAnswer::No, false, false},  // the normal size
        {26, false, TAnswer::Yes, true, false},  // Yes: shown again in the next run
        {26, false, TAnswer::No, true, true},
        {26, true, TAnswer::No, false, true},  // dismissed before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels) + " " + std::to_string(c.dismissed) + " " + std::to_string(int(c.answer)));
        std::filesystem::remove(dir / "options.ini");
        ProgramOptions().ScalingWarningDismissed = c.dismissed;
        QFont font = before;
        font.setPixelSize(c.pixels);
        QApplication::setFont(font);
        auto scripted = std::make_unique<TScriptedUiPort>();
        TScriptedUiPort* ask = scripted.get();
        ask->m_answers = {c.answer};
        window = std::make_unique<TMainWindow>(std::move(scripted));
        window->show();
        port = ask;
        Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
        window->Surface()->repaint();
        ASSERT_TRUE(EarlierEventsDelivered());
        window->Surface()->repaint();
        ASSERT_TRUE(EarlierEventsDelivered());
        int shown = 0;
        for (const auto& m : ask->m_vShown) shown += m.m_sText.startsWith(QStringLiteral("It looks like non-standard display scaling"));
        EXPECT_EQ(shown, c.shown ? 1 : 0) << "once a run, however often it paints";
        EXPECT_EQ(ProgramOptions().ScalingWarningDismissed.load(), c.dismissedAfter);
        const std::string ini = ReadLog(dir / "options.ini");
        EXPECT_EQ(ini.find("ScalingWarningDismissed=1") != std::string::npos, c.shown && c.dismissedAfter) << ini;
    }
    QApplication::setFont(before);
    ProgramOptions().ScalingWarningDismissed = false;
}

// Pause in a main-variant run holds the run: during a search the search
// pauses and Resume lets it go on; between two searches the next one waits
// for Resume. Either way the whole line is played in the end.
TEST_F(SolveModes, PauseHoldsAMainVariantRun) {
    Load("38 #3\n{Troitzky}\n8/8/3p4/R1N5/B1p5/k1P5/3p4/2bK4 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    window->SetHandOverPauseMs(0);  // the next search is due at once: only the pause holds it
    for (const bool duringSearch : {true, false}) {
        SCOPED_TRACE(duringSearch);
        window->Session().TakeBackAllMoves(true);
        bool pausedBetween = false;
        QMetaObject::Connection c;
        if (!duringSearch)
            c = QObject::connect(window.get(), &TMainWindow::solveFinished, window.get(), [&] {
                if (pausedBetween) return;
                pausedBetween = true;
                window->RunCommand(143);
            });
        if (duringSearch) {
            // The first search asks for its heuristics and waits for the
            // answer: the pause comes while it waits, so it meets the search
            // running however fast the search is.
            HeuristicsDialogFirst = true;
            port->m_formEdits.push_back([&](TDialogForm&) { window->RunCommand(143); });
        }
        window->ShowMainVariantCommand(false);
        if (duringSearch) {
            ASSERT_TRUE(window->IsSolving());
            ASSERT_TRUE(WaitUntil([&] { return window->IsRunPaused(); }));
            EXPECT_EQ(std::count_if(port->m_vForms.begin(), port->m_vForms.end(),
                                    [](const auto& f) { return f.first == TFormKind::Heuristics; }),
                      1);
        } else {
            ASSERT_TRUE(WaitUntil([&] { return pausedBetween && !window->IsBusy(); }));
            ASSERT_TRUE(EarlierEventsDelivered());
            EXPECT_FALSE(window->IsSolving()) << "the next search waits for Resume";
        }
        EXPECT_EQ(window->MainVariantState(), 2);
        EXPECT_TRUE(window->Action(144)->isEnabled());
        port->m_vShown.clear();
        window->RunCommand(144);
        EXPECT_EQ(window->MainVariantState(), 1);
        EXPECT_TRUE(window->IsSolving()) << "the paused search goes on, or the next one starts";
        EXPECT_FALSE(port->WasShown(QStringLiteral("is pending")));
        ASSERT_TRUE(WaitUntil([&] { return window->MainVariantState() == 0 && !window->IsBusy(); }));
        EXPECT_EQ(window->Session().DisplayedBoard()->m_shPliesLeft, 0) << "the whole line was played";
        if (c) QObject::disconnect(c);
    }
}

// Stop tells when a global register file being read holds it up.
TEST_F(SolveModes, StopSaysWhenARegisterLoadHoldsItUp) {
    Load("38 #3\n{Troitzky}\n8/8/3p4/R1N5/B1p5/k1P5/3p4/2bK4 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    const uint64_t code = 0x5a5a5a5a5a5a5a5aull;  // no real material's code
    for (const bool loading : {false, true}) {
        SCOPED_TRACE(loading);
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(140);
        ASSERT_TRUE(window->IsSolving());
        if (loading) {
            std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
            g_mapRegisterLoadSizes.emplace(code, 0);
        }
        window->RunCommand(142);
        EXPECT_EQ(window->StatusText(), loading ? QStringLiteral("Global register load pending. Stopping may take a few seconds...")
                                                : QStringLiteral("Stop pending..."));
        {
            std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
            g_mapRegisterLoadSizes.erase(code);
        }
        ASSERT_TRUE(finished.wait(kDeadlineMs));
        window->Session().TakeBackAllMoves(true);
    }
}

// A game is edited where it stands, after a question: OK makes the shown
// position the start position, Cancel leaves the game as it was.
TEST_F(SolveModes, EditingAGameKeepsItsShownPositionAfterAQuestion) {
    const char* const game = "1 game\n{Game}\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1\n";
    for (const TAnswer answer : {TAnswer::Cancel, TAnswer::Ok}) {
        SCOPED_TRACE(int(answer));
        Load(game);
        LeaveSetup();
        Drag("e2", "e4");
        ASSERT_FALSE(window->Session().IsAtStart());
        // The engine answers a move in a game a moment later: the edit
        // comes after its answer, however long the answer takes.
        ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy() && window->Session().DisplayedBoard()->IsWhiteToMove(); }));
        port->m_vShown.clear();
        port->m_answers = {answer};
        EXPECT_FALSE(window->ToggleSetupMode());
        EXPECT_TRUE(port->WasShown(QStringLiteral("Do you really want to start editting current position?")));
        const uint8_t* start = window->Session().CurrentProblem()->m_pRootBoard->m_aBoard;
        const uint8_t e4 = SquareOf(4, 3), e2 = SquareOf(4, 1);
        if (answer == TAnswer::Ok) {
            EXPECT_TRUE(window->Session().IsSetupMode());
            EXPECT_EQ(start[e4], WHITE_PAWN) << "the shown position became the start position";
            EXPECT_EQ(start[e2], NO_PIECE);
        } else {
            EXPECT_FALSE(window->Session().IsSetupMode());
            EXPECT_FALSE(window->Session().IsAtStart()) << "the game stays where it stood";
            EXPECT_EQ(start[e2], WHITE_PAWN);
        }
    }
}

// The key a solve of the start position found is shown as a move: its from
// square framed on the start position first, then the move; the solve
// counts as finished once the key stands on the board.
TEST_F(SolveModes, TheFoundKeyIsShownWithPauses) {
    Load("1 #2 NOMIRROR\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(1000);  // far longer than one turn of the event loop
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    QSignalSpy shown(window.get(), &TMainWindow::moveShown);
    window->RunCommand(140);
    ASSERT_TRUE(WaitUntil([&] { return window->IsMoveBeingShown(); }));
    EXPECT_FALSE(window->IsSolving());
    EXPECT_TRUE(window->Session().IsAtStart()) << "the key is not made before its pause";
    EXPECT_EQ(window->HighlightedSquare(), SquareOf(0, 0)) << "a1 framed";
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(window->Session().MoveTexts(), std::vector<std::string>{"Ra6"});
    EXPECT_EQ(window->HighlightedSquare(), -1);
    EXPECT_FALSE(window->IsBusy());
}

}  // namespace
