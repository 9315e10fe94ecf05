// The window under Qt's offscreen platform (and one case under Xvfb): the
// start-up screen, the board in both views, set-up mode, moves by drag,
// menus in three languages, the in-place editor's hold on the keys, closing
// with unsaved changes, and solving with the real engine. Every grab is
// saved as a PNG under build/artifacts for review; the checks are pixel
// probes, never whole-image comparisons (font versions differ).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <bit>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/predicates/chessboard.h"
#include "gui/board_surface.h"
#include "gui/gui_bridge.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "platform/process.h"
#include "platform/clock.h"
#include "platform/keyboard_state.h"
#include "platform/paths.h"
#include "platform/temp_folder.h"
#include "problems/program_options.h"
#include "stores/registers/temporary_register.h"
#include "gui/collection_texts.h"

#include "gui/window_fixture.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/run/search_context.h"
#include "problems/board_fixture.h"

namespace {

// Two keys, f5-f6 and f7-f8Q.
const char* const kTwoKeys = "3rN1r1/1P1k1P1R/2p1b3/B1PN1P2/K5pb/3Q4/8/8 w - - 0 1";

TEST_F(Window, StartupScreenUntilTheFileIsLoaded) {
    EXPECT_FALSE(window->IsReady());
    const QImage image = window->Surface()->Render();
    SavePng(image, "startup_screen");
    EXPECT_TRUE(Near(image.pixelColor(10, 100), QColor(173, 216, 230), 0));
    EXPECT_TRUE(Near(image.pixelColor(630, 500), QColor(173, 216, 230), 0));
}

TEST_F(Window, BoardNormalAndRotated) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    QImage image = window->Surface()->Render();
    SavePng(image, "board_normal");
    // a1 is a dark square at the bottom left and holds the rook; e4 is empty.
    EXPECT_TRUE(Near(image.pixelColor(2, 427), kDarkSquare, 0));
    EXPECT_GT(PiecePixels(image, SquareOnSurface("a1")), 40);
    EXPECT_GT(PiecePixels(image, SquareOnSurface("a8")), 40);
    EXPECT_EQ(PiecePixels(image, SquareOnSurface("e4")), 0);
    EXPECT_EQ(PiecePixels(image, QRect(0, 380, 50, 50)), PiecePixels(image, SquareOnSurface("a1")));

    window->RunCommand(190);
    image = window->Surface()->Render();
    SavePng(image, "board_rotated");
    // h8 is at the bottom left now (dark, empty); the rook's a1 is at the top right.
    EXPECT_TRUE(Near(image.pixelColor(2, 427), kDarkSquare, 0));
    EXPECT_EQ(PiecePixels(image, QRect(0, 380, 50, 50)), 0);
    EXPECT_GT(PiecePixels(image, QRect(350, 30, 50, 50)), 40);
}

TEST_F(Window, SetupModeShowsPaletteHelpAndFrame) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    ASSERT_TRUE(window->Session().IsSetupMode());
    const QImage image = window->Surface()->Render();
    SavePng(image, "setup_mode");
    int helpPixels = 0;
    for (int y = 130; y < 447; ++y)
        for (int x = 435; x < 610; ++x) helpPixels += image.pixelColor(x, y) == QColor(195, 227, 235);
    EXPECT_GT(helpPixels, 20000);
    EXPECT_GT(PiecePixels(image, QRect(430, 30, 32, 27)), 20);  // white king of the palette
    EXPECT_TRUE(Near(image.pixelColor(10, 31), QColor(0, 0, 242), 40));  // the board's dashed frame
}

TEST_F(Window, DragE2E4TakeBackAndRedo) {
    Load(std::string("1 #3\n{Start}\n") + kStartArray + "\n");
    LeaveSetup();
    Drag("e2", "e4");
    EXPECT_EQ(At("e4"), WHITE_PAWN);
    EXPECT_EQ(At("e2"), NO_PIECE);
    EXPECT_EQ(window->Session().MoveTexts(), (std::vector<std::string>{"e4"}));
    const QImage image = window->Surface()->Render();
    SavePng(image, "after_e4");
    EXPECT_GT(PiecePixels(image, SquareOnSurface("e4")), 40);
    EXPECT_EQ(PiecePixels(image, SquareOnSurface("e2")), 0);

    Drag("e4", "e6");  // illegal: nothing changes
    EXPECT_EQ(window->Session().MovesMade(), 1);
    window->RunCommand(150);
    EXPECT_EQ(At("e2"), WHITE_PAWN);
    EXPECT_TRUE(window->Action(151)->isEnabled());
    window->RunCommand(151);
    EXPECT_EQ(At("e4"), WHITE_PAWN);
}

TEST_F(Window, InvalidPositionIsToldOnTheFirstMove) {
    Load(std::string("1 #3\n{Start}\n") + kStartArray + "\n");
    Drag("e8", "e8");  // a click on a piece picks it for the palette
    TBoardSurface* s = window->Surface();
    // Dragging the black king off the board removes it.
    QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface("e8").center());
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(415, 100));
    EXPECT_EQ(At("e8"), NO_PIECE);
    QTest::mouseClick(s, Qt::LeftButton, {}, TBoardSurface::kSetupToggle.center());
    EXPECT_TRUE(port->WasShown(QStringLiteral("Illegal number of kings.")));
    EXPECT_FALSE(window->Session().IsSetupMode());
    Drag("e2", "e4");
    EXPECT_EQ(window->StatusText(), QStringLiteral("Invalid position: Illegal number of kings."));
    EXPECT_EQ(At("e2"), WHITE_PAWN);
}

TEST_F(Window, MenusInThreeLanguagesWrittenBack) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    const auto ini = [&] {
        std::ifstream in(dir / "options.ini");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    window->RunCommand(285);
    EXPECT_EQ(window->Action(140)->text(), QStringLiteral("&Rozwiąż problem"));
    EXPECT_EQ(window->menuBar()->actions().first()->text(), QStringLiteral("&Plik"));
    EXPECT_NE(ini().find("LanguageId=0"), std::string::npos);
    EXPECT_TRUE(window->Action(285)->isChecked());
    window->RunCommand(287);
    EXPECT_EQ(window->Action(140)->text(), QStringLiteral("&Розв'язати задачу"));
    EXPECT_NE(ini().find("LanguageId=2"), std::string::npos);
    window->RunCommand(286);
    EXPECT_EQ(window->Action(140)->text(), QStringLiteral("&Solve problem"));
    EXPECT_NE(ini().find("LanguageId=1"), std::string::npos);
    // The states survive the retitling.
    EXPECT_FALSE(window->Action(142)->isEnabled());
    EXPECT_TRUE(window->Action(286)->isChecked());
    EXPECT_FALSE(window->Action(285)->isChecked());
}

// Every menu stays in view in every language: the menus that do not fit
// the window's width wrap into a second row; the window keeps its width.
TEST_F(Window, EveryMenuInViewInEveryLanguage) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    int wrapped = 0;
    for (int language : {1, 0, 2}) {
        window->RunCommand(285 + language);
        ASSERT_TRUE(EarlierEventsDelivered());  // the menu bars' new layout
        SavePng(window->grab().toImage(), "menu_bar_language_" + std::to_string(language));
        int menus = 0;
        const std::vector<QMenuBar*> rows = window->MenuRows();
        wrapped += rows.size() > 1;
        for (QMenuBar* row : rows) {
            EXPECT_TRUE(row->isVisible()) << language;
            for (QAction* a : row->actions()) {
                const QRect g = row->actionGeometry(a);
                EXPECT_FALSE(g.isEmpty()) << a->text().toStdString() << " in language " << language;
                EXPECT_LE(g.right(), row->width()) << a->text().toStdString();
                EXPECT_LE(row->width(), TBoardSurface::kWidth + 2);
                ++menus;
            }
        }
        EXPECT_EQ(menus, 9) << "every menu once, language " << language;
        EXPECT_EQ(window->width(), TBoardSurface::kWidth) << language;
    }
    std::printf("menu rows wrapped in %d languages\n", wrapped);
}

// The menu items follow the state of the window: what is shown, what runs,
// what the problem holds.
// The affinity popup of the Priority menu ticks the processors the process
// may run on; choosing one changes the mask, and a mask changed from
// outside since the popup was shown is told and left alone.
TEST_F(Window, ProcessorAffinityItemsFollowTheProcessMask) {
    const uint64_t before = platform::GetProcessAffinityMask();
    ASSERT_NE(before, 0u);
    ASSERT_NE(window->Action(2000), nullptr);
    EXPECT_EQ(window->Action(2000)->isChecked(), (before & 1) != 0);
    if (std::popcount(before) < 2) GTEST_SKIP() << "a single processor";
    const int last = 63 - std::countl_zero(before), other = std::countr_zero(before);
    QAction* item = window->Action(2000 + last);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    item->trigger();  // as a click: the action flips its own tick first
    EXPECT_EQ(platform::GetProcessAffinityMask(), before & ~(uint64_t{1} << last));
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(port->WasShown(QStringLiteral("Settings were changed outside the program.")));

    ASSERT_TRUE(platform::SetProcessAffinityMask(before));
    window->RunCommand(2000 + other);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Settings were changed outside the program.")));
    EXPECT_EQ(platform::GetProcessAffinityMask(), before);
    EXPECT_TRUE(item->isChecked()) << "the ticks follow the mask again";

    window->RunCommand(2000 + last);
    EXPECT_EQ(platform::GetProcessAffinityMask(), before & ~(uint64_t{1} << last));
    window->RunCommand(2000 + last);
    EXPECT_EQ(platform::GetProcessAffinityMask(), before);
    EXPECT_TRUE(item->isChecked());
    platform::SetProcessAffinityMask(before);
}

TEST_F(Window, MenuItemsFollowTheState) {
    // A search from the start position long enough that it is still running
    // when the items are checked, however fast the machine.
    Load("1 #8\n{Start}\n" + std::string(kStartArray) + "\n");
    LeaveSetup();
    struct TExpect {
        int m_nId;
        bool m_bEnabled;
    };
    const auto check = [&](const char* state, std::initializer_list<TExpect> expected) {
        window->UpdateMenuState();
        for (const TExpect& e : expected)
            EXPECT_EQ(window->Action(e.m_nId)->isEnabled(), e.m_bEnabled) << state << ": item " << e.m_nId;
    };
    check("start position", {{140, true},  {141, true},  {677, true},  {164, true},  {150, false}, {151, false},
                             {135, false}, {176, false}, {270, false}, {223, false}, {142, false}, {143, false},
                             {144, false}, {149, false}, {157, false}, {158, false}, {214, false}, {274, false},
                             {278, false}, {276, false}, {137, true},  {212, true},  {171, true},  {123, false}});
    EXPECT_EQ(window->Action(140)->text(), QStringLiteral("&Solve problem"));
    Drag("e2", "e4");
    check("Black to move", {{140, true}, {141, true}, {677, false}, {679, false}, {150, true}, {135, true},
                            {176, true}, {270, true}, {151, false}});
    EXPECT_EQ(window->Action(140)->text(), QStringLiteral("Find best defence for &black"));
    EXPECT_TRUE(window->Action(141)->text().startsWith(QStringLiteral("Find best defence for black - more &thorough")));
    Drag("e7", "e5");
    check("White to move in the line", {{140, true}, {141, false}, {677, true}});
    window->TakeBackMove();
    check("a move to replay", {{151, true}, {140, true}});
    window->RunCommand(270);  // the moves as the main variant
    check("with a main variant", {{214, true}, {274, true}, {276, true}, {280, true}, {278, false}});

    window->Session().TakeBackAllMoves(true);
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    check("solving", {{140, false}, {141, false}, {142, true}, {143, true}, {144, false}, {149, true},
                      {223, true},  {171, false}, {137, false}, {208, false}, {270, false}, {274, false},
                      {276, false}, {178, false}, {184, false}, {164, false}});
    window->RunCommand(143);
    // A pause asked while the run starts is put back by the window's timer
    // once the run has set itself going.
    ASSERT_TRUE(WaitUntil([&] { return window->IsRunPaused(); }));
    check("paused", {{143, false}, {144, true}, {142, true}, {178, true}, {193, true}});
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    check("after the stop", {{140, true}, {142, false}, {149, false}, {223, false}});
}

// The window is as large as its fixed surface and keeps that size.
TEST_F(Window, WindowKeepsTheSizeOfItsSurface) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    // The start-up enlarges the progress panel; the window follows its
    // surface once the layout has run, above it by its menu bar.
    ASSERT_TRUE(WaitUntil([&] { return window->height() > window->Surface()->height(); }));
    const QSize before = window->size();
    window->resize(1000, 900);
    ASSERT_TRUE(EarlierEventsDelivered());
    EXPECT_EQ(window->size(), before);
    EXPECT_EQ(window->Surface()->width(), TBoardSurface::kWidth);
    EXPECT_EQ(window->width(), TBoardSurface::kWidth);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window manager offers no resizing";
}

TEST_F(Window, ShortcutsBlockedWhileTheEditorIsOpen) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto count = [&] { return window->Session().Collection().m_mapProblems.size(); };
    window->OpenDescriptionEditor();
    ASSERT_TRUE(window->IsDescriptionEditorOpen());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(count(), 1u);
    // Several edits, then Escape: the text as the editor opened it.
    QTest::keyClicks(editor, QStringLiteral(" 1858"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QStringLiteral("9"));
    ASSERT_EQ(window->Session().CurrentProblem()->m_wsDescription, L"Morphy 1859");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(window->IsDescriptionEditorOpen());
    EXPECT_EQ(window->Session().CurrentProblem()->m_wsDescription, L"Morphy");
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(count(), 2u);
}

// The register loader reads whether Ctrl and Shift are held from the keys
// the window last saw, in any of its widgets.
TEST_F(Window, TheModifierKeysReachTheLowerLayers) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto send = [](QWidget* to, QEvent::Type type, Qt::KeyboardModifiers held) {
        QKeyEvent event(type, Qt::Key_A, held);
        QApplication::sendEvent(to, &event);
        return platform::AreCtrlAndShiftHeld();
    };
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    platform::SetCtrlAndShiftHeld(false);
    EXPECT_TRUE(send(window.get(), QEvent::KeyPress, both));
    EXPECT_FALSE(send(window.get(), QEvent::KeyRelease, Qt::ControlModifier));
    EXPECT_FALSE(send(window->Surface(), QEvent::KeyPress, Qt::ControlModifier)) << "Ctrl alone";
    EXPECT_TRUE(send(window->Surface(), QEvent::KeyPress, both)) << "a key in a child widget";
    EXPECT_FALSE(send(window->Surface(), QEvent::KeyRelease, Qt::ShiftModifier));
}

TEST_F(Window, CloseAsksWhenSomethingIsUnsaved) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    window->Session().SetupRemovePiece(SquareOf(1, 7));
    ASSERT_TRUE(window->Session().IsProblemChanged());
    port->m_answers.push_back(TAnswer::Cancel);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(port->WasShown(QStringLiteral("There are changes in the current problem.\nDo you want to save them?")));
    port->m_answers.push_back(TAnswer::No);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

// Yes with a collection that has no file yet and a cancelled save dialog:
// nothing is written, the window stays open and says the save failed.
TEST_F(Window, CloseKeepsTheWindowWhenTheSaveFails) {
    QSignalSpy loaded(window.get(), &TMainWindow::loadingFinished);
    window->StartLoading(dir / "missing.cp", false);
    ASSERT_TRUE(loaded.wait(kDeadlineMs));
    ASSERT_TRUE(window->FilePath().empty());
    window->Session().SetupRemovePiece(SquareOf(4, 7));
    ASSERT_TRUE(window->Session().IsProblemChanged());
    port->m_answers.push_back(TAnswer::Yes);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(port->WasShown(QStringLiteral("Error saving to file")));
    port->m_answers.push_back(TAnswer::No);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Window, SolvesASampleMateInTwoWithTheEngine) {
    std::ifstream sample(std::string(QUORVEL_SOURCE_DIR) + "/sample_problems.cp");
    std::stringstream text;
    text << sample.rdbuf();
    const auto path = dir / "sample_problems.cp";
    std::ofstream(path) << text.str();
    QSignalSpy loaded(window.get(), &TMainWindow::loadingFinished);
    window->StartLoading(path, false);
    ASSERT_TRUE(loaded.wait(kDeadlineMs));
    LeaveSetup();

    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    // The command returned while the search runs: the window is not blocked.
    EXPECT_TRUE(window->IsSolving());
    EXPECT_TRUE(window->Action(142)->isEnabled());
    EXPECT_FALSE(window->Action(140)->isEnabled());
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_FALSE(window->IsSolving());
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Qa7-h7 (")));
    EXPECT_TRUE(window->StatusText().endsWith(QStringLiteral(" - as the stored solution")))
        << window->StatusText().toStdString();
    EXPECT_EQ(window->Session().MoveTexts(), (std::vector<std::string>{"Qh7"}));
    std::ifstream log(dir / "chessGUI.log");
    std::stringstream logText;
    logText << log.rdbuf();
    EXPECT_NE(logText.str().find("3R3B/Q7/5nK1/3n4/3NkNR1/2p2p2/2P2P2/8 #2: Engine has completed: Qa7-h7 ("),
              std::string::npos)
        << logText.str();

    // Problem 33 has two keys, one a promotion: the result box says so.
    window->Session().ShowProblemById(33, true);
    window->RunCommand(141);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_TRUE(port->WasShown(QStringLiteral("More than one solution found: 2")));
    EXPECT_TRUE(window->StatusText().contains(QStringLiteral("f7-f8Q"))) << window->StatusText().toStdString();
}

TEST_F(Window, StopPauseAndResumeFollowTheRunState) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    TChessProblem* p = window->Session().CurrentProblem();

    ASSERT_TRUE(WaitUntil([&] { return window->ProgressRefreshCount() > 0; }));
    const QImage image = window->Surface()->Render();
    SavePng(image, "progress_panel");
    int ink = 0;
    for (int y = 472; y < 500; ++y)
        for (int x = 57; x < 600; ++x) ink += image.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(ink, 30);  // "Pass ..." and the line are written under the board

    window->RunCommand(143);
    EXPECT_EQ(p->GetRunState(), RUN_STATE_PAUSED);
    EXPECT_EQ(p->GetRunStateThread(), RUN_STATE_ALL_THREADS);
    EXPECT_TRUE(window->Action(144)->isEnabled());
    EXPECT_FALSE(window->Action(143)->isEnabled());
    window->RunCommand(144);
    EXPECT_EQ(p->GetRunState(), RUN_STATE_RUNNING);
    EXPECT_TRUE(window->Action(143)->isEnabled());
    window->RunCommand(142);
    EXPECT_EQ(p->GetRunState(), RUN_STATE_STOP);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_FALSE(window->IsSolving());
    EXPECT_FALSE(port->WasShown(QStringLiteral("Not found any solutions")));  // a stop shows no result box
    EXPECT_TRUE(window->Action(140)->isEnabled());
    // The status line says that the search did not run to its end.
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Search stopped by user before any solution was found (")))
        << window->StatusText().toStdString();
}

// The status line is never cut: a long text is written smaller until its
// lines fit the panel under the board.
TEST_F(Window, StatusLineFitsThePanel) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    // The panel in its small size, where the text does not fit at full size.
    ASSERT_TRUE(window->IsProgressEnlarged());
    window->RunCommand(192);
    const QString text = QString::fromStdString(FormatOpenedFileSummary(1, 1));
    window->SetStatusText(text);
    const QRect panel = window->Surface()->ProgressRect();
    const QFont normal = window->Surface()->font();
    const QFont fitted = TBoardSurface::FitFontToRect(normal, panel, text);
    EXPECT_LE(QFontMetrics(fitted).boundingRect(panel, Qt::TextWordWrap, text).height(), panel.height());
    EXPECT_GE(fitted.pixelSize(), 8);
    // Only a text that does not fit is made smaller.
    EXPECT_GT(TBoardSurface::FitFontToRect(normal, panel, QStringLiteral("Qa7-h7 (0.01 sec.)")).pixelSize(),
              fitted.pixelSize());
    const QImage image = window->Surface()->Render();
    SavePng(image, "status_two_lines");
    // Ink on the panel's last line: the second line of the text is drawn.
    int ink = 0;
    for (int y = panel.top() + panel.height() / 2; y <= panel.bottom(); ++y)
        for (int x = panel.left(); x < panel.right(); ++x) ink += image.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(ink, 40);
}

// A finished search tells where its keys differ from the answer stored
// with the problem.
TEST_F(Window, ResultNamesAStoredAnswerThatDiffers) {
    Load("1 #2\n//@Answers: Ra1-a5\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Ra1-a6 (")));
    EXPECT_TRUE(window->StatusText().endsWith(QStringLiteral(" - stored solution: Ra1-a5")))
        << window->StatusText().toStdString();
}

// A stop or a pause asked for the moment a search starts is kept: the run
// resets its state when it begins, and must not lose the user's request.
TEST_F(Window, StopOrPauseAtTheStartOfASearchIsKept) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    TChessProblem* p = window->Session().CurrentProblem();
    for (int run = 0; run < 5; ++run) {
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->StartSolving(run % 2 == 1);
        window->StopSolving();
        ASSERT_TRUE(finished.wait(kDeadlineMs)) << "run " << run << ": the stop was lost";
    }
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->StartSolving(false);
    window->PauseSolving();
    // However the run began, it holds still: its position count stops moving.
    ASSERT_TRUE(WaitUntil([&] {
        const int64_t before = p->m_run.m_llPositionCount.load();
        QTest::qWait(300);
        return window->IsRunPaused() && p->m_run.m_llPositionCount.load() == before;
    }));
    window->StopSolving();
    ASSERT_TRUE(finished.wait(kDeadlineMs));
}

// A search stopped after it found a key tells that its keys are only those
// found until then: it must not read like a search that ran to its end.
TEST_F(Window, StoppedSearchWithAKeySaysSo) {
    Load("33 #2 ALLSOLUTIONS\n{Two keys}\n" + std::string(kTwoKeys) + "\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    TGuiBridge* bridge = TGuiBridge::Instance();
    // The user stops the search at the moment its first key is reported.
    bridge->SetSolutionHook([this, bridge](uint32_t) {
        bridge->Call([this] {
            if (window->IsSolving()) window->StopSolving();
        });
    });
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(141);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    bridge->SetSolutionHook(nullptr);
    const QString status = window->StatusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Search stopped by user - solutions found until then: "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral(" sec.)"))) << status.toStdString();
    std::ifstream log(dir / "chessGUI.log");
    std::stringstream logText;
    logText << log.rdbuf();
    EXPECT_NE(logText.str().find("Engine stopped: "), std::string::npos) << logText.str();
}

// The result of one problem is not left in the status line of another.
TEST_F(Window, AnotherProblemStartsWithAnEmptyStatusLine) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n2 #2\n{Second}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    ASSERT_TRUE(window->StatusText().startsWith(QStringLiteral("Ra1-a6"))) << window->StatusText().toStdString();
    for (int command : {145, 146, 160}) {  // next, previous, last
        window->SetStatusText(QStringLiteral("Ra1-a6 (0.01 sec.)"));
        window->RunCommand(command);
        EXPECT_TRUE(window->StatusText().isEmpty()) << command << ": " << window->StatusText().toStdString();
    }
    // A status written for the problem just shown stays.
    window->SetStatusText(QStringLiteral("for problem 2"));
    window->UpdateMenuState();
    EXPECT_EQ(window->StatusText(), QStringLiteral("for problem 2"));
}

// The solve the window starts takes the thread count of the threads box.
TEST_F(Window, SolveTakesTheThreadsOfTheBox) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    TProgramOptions& o = ProgramOptions();
    const uint32_t before = o.EngineThreadCount, levels = o.MultithreadingLevels;
    o.EngineThreadCount = 2;
    o.MultithreadingLevels = 1;
    window->ClickThreadsBox(true);
    ASSERT_EQ(o.EngineThreadCount.load(), 3u);
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    TChessProblem* p = window->Session().CurrentProblem();
    EXPECT_EQ(p->m_byThreadCount, 3);
    EXPECT_NE(p->GetMultiThreadRoot(), nullptr) << "the run went through the threads' start board";
    EXPECT_EQ(p->m_byThreads, 0) << "nothing of the run's choice reaches the problem's own THREADS clause";
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Ra1-a6"))) << window->StatusText().toStdString();
    o.EngineThreadCount = before;
    o.MultithreadingLevels = levels;
}

// "Solutions found so far" lists only reported moves that can be played in
// the position searched, in that position's notation.
TEST_F(Window, SolutionsSoFarShowOnlyMovesOfTheSearchedPosition) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    const uint32_t id = window->Session().CurrentId();
    const auto move = [](const char* from, const char* to) {
        return TMove{SquareOf(from[0] - 'a', from[1] - '1'), SquareOf(to[0] - 'a', to[1] - '1'), 0, 0}.AsUInt32();
    };
    // b3 is empty: a report about another board; the knight's jump is a move here.
    TGuiBridge::SolutionFound(move("b3", "d2"), "Nb3-d2", id, L"");
    TGuiBridge::SolutionFound(move("f3", "g5"), "Nf3-g5", id, L"");
    ASSERT_TRUE(WaitUntil([&] { return !window->Progress().m_sHeader.empty(); }));
    EXPECT_EQ(window->Progress().m_sHeader, "Solutions found so far: Nf3-g5");
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
}

// The remaining-moves box (which numbers the progress line) shows only
// while a search runs, with its tooltip.
TEST_F(Window, RemainingMovesBoxShowsWhileASearchRuns) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    QCheckBox* box = window->Surface()->RemainingMovesBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(box->toolTip().contains(
        QStringLiteral("Check this box to display remaining number of moves (instead of ordinal numbering)")));
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    EXPECT_TRUE(box->isVisible());
    SavePng(window->grab().toImage(), "remaining_moves_box");
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_FALSE(box->isVisible());
}

TEST_F(Window, OutsideChangeOfTheFileIsOfferedForReload) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    // Our own save is no outside change.
    window->Session().CurrentProblem()->m_wsDescription = L"Morphy 1858";
    ASSERT_TRUE(window->SaveProblemFileCommand());
    QTest::qWait(300);  // lets a pending notification in; nothing is timed
    window->CheckFileWatch();
    EXPECT_FALSE(port->WasShown(QStringLiteral("changed by an external application")));

    // Another program adds a problem; the user agrees to reload.
    std::ofstream(dir / "problems.cp", std::ios::app) << "\n2 #2\n{Added}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n";
    std::filesystem::last_write_time(dir / "problems.cp",
                                     std::filesystem::last_write_time(dir / "problems.cp") + std::chrono::seconds(2));
    port->m_answers.push_back(TAnswer::Yes);
    ASSERT_TRUE(WaitUntil([&] {
        window->CheckFileWatch();
        return port->WasShown(QStringLiteral("Do you want to reload the file?"));
    }));
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 2u);

    // An emptied file keeps the problems open.
    std::ofstream(dir / "problems.cp", std::ios::trunc) << "UTF-8\n";
    std::filesystem::last_write_time(dir / "problems.cp",
                                     std::filesystem::last_write_time(dir / "problems.cp") + std::chrono::seconds(4));
    port->m_answers.push_back(TAnswer::Yes);
    ASSERT_TRUE(WaitUntil([&] {
        window->CheckFileWatch();
        return port->WasShown(QStringLiteral("File cannot be empty."));
    }));
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 2u);
}

// Another program's change of the open file, as the watch's poll sees it.
class FileWatch : public Window {
protected:
    const char* const kRecords = "1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n";
    // Appends a problem and moves the file's time on by `seconds`.
    void ChangeFile(int seconds) {
        const auto path = dir / "problems.cp";
        std::ofstream(path, std::ios::app) << "\n" << ++m_nAdded << " #2\n{Added}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n";
        std::filesystem::last_write_time(path, m_start + std::chrono::seconds(seconds));
    }
    int Told(const QString& part) const {
        return int(std::count_if(port->m_vShown.begin(), port->m_vShown.end(),
                                 [&](const TScriptedUiPort::TShown& b) { return b.m_sText.contains(part); }));
    }
    // Polls until the `n`th box with `part` is shown.
    bool PollUntilTold(const QString& part, int n) {
        return WaitUntil([&] {
            window->CheckFileWatch();
            return Told(part) >= n;
        });
    }
    // Polls for a while (the watch's notification comes in meanwhile).
    void PollFor(int ms) {
        for (int waited = 0; waited < ms; waited += 20) {
            window->CheckFileWatch();
            QTest::qWait(20);
        }
    }
    void SetUp() override {
        Window::SetUp();
        Load(kRecords);
        LeaveSetup();
        m_start = std::filesystem::last_write_time(dir / "problems.cp");
    }
    std::filesystem::file_time_type m_start;
    int m_nAdded = 1;
    const QString kAsk = QStringLiteral("Do you want to reload the file?");
    const QString kWarn = QStringLiteral("Any unsaved changes will be lost.");
};

// Unsaved changes of the shown problem: a warning only, nothing reloaded;
// the same change is not told again.
TEST_F(FileWatch, UnsavedChangesGetTheWarningAndNoReload) {
    window->Session().SetupRemovePiece(SquareOf(1, 7));
    ASSERT_TRUE(window->IsCurrentProblemChanged());
    ChangeFile(2);
    ASSERT_TRUE(PollUntilTold(kWarn, 1));
    EXPECT_EQ(Told(kAsk), 0);
    EXPECT_EQ(port->m_vShown.back().m_sCaption, QStringLiteral("Information"));
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 1u);
    EXPECT_TRUE(window->IsCurrentProblemChanged());
    PollFor(300);
    EXPECT_EQ(Told(kWarn), 1);
}

// Another file of the same folder changing is no change of the open file.
TEST_F(FileWatch, AnotherFileOfTheFolderTellsNothing) {
    std::ofstream(dir / "notes.txt") << "x";
    std::filesystem::last_write_time(dir / "notes.txt", m_start + std::chrono::seconds(2));
    PollFor(300);
    EXPECT_TRUE(port->m_vShown.empty());
}

// A declined reload keeps the problems; a second change is told again.
TEST_F(FileWatch, ADeclinedReloadIsAskedAgainOnTheNextChange) {
    ChangeFile(2);
    port->m_answers.push_back(TAnswer::No);
    ASSERT_TRUE(PollUntilTold(kAsk, 1));
    EXPECT_EQ(port->m_vShown.back().m_sCaption, QStringLiteral("Question"));
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 1u);
    PollFor(300);
    EXPECT_EQ(Told(kAsk), 1) << "the declined change is told once";
    ChangeFile(4);
    port->m_answers.push_back(TAnswer::Yes);
    ASSERT_TRUE(PollUntilTold(kAsk, 2));
    EXPECT_EQ(window->Session().Collection().m_mapProblems.size(), 3u);
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("The opened file contains 3 chess problem(s)")))
        << window->StatusText().toStdString();
}

// A change made while a search runs is told only after the search ends.
TEST_F(FileWatch, AChangeDuringASearchIsToldAfterIt) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    m_start = std::filesystem::last_write_time(dir / "problems.cp");
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    ASSERT_TRUE(window->IsSolving());
    ChangeFile(2);
    PollFor(400);
    EXPECT_EQ(Told(kAsk), 0);
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    port->m_answers.push_back(TAnswer::No);
    EXPECT_TRUE(PollUntilTold(kAsk, 1));
}

TEST(Bridge, ProgressReachesTheWindowAtMostOncePerPeriod) {
    platform::ManualClock clock(1000);
    TGuiBridge bridge;
    TChessProblem problem;
    // A position below its line's root (a root's reports are not held back).
    TChessboard root(false);
    root.SetStandardStartPosition();
    root.m_shPliesTotal = root.m_shPliesLeft = 3;
    TChessboard board(root);
    board.m_shPliesLeft = 2;
    board.m_pParent = &root;
    board.m_pProblem = &problem;
    AttachSolveRun(board);
    bridge.SetObservedProblem(&problem);
    for (int i = 0; i < 10000; ++i) TGuiBridge::ProgressCallback(&board, nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 1u);
    EXPECT_EQ(bridge.ReportCount(), 10000u);
    clock.Advance(500);
    TGuiBridge::ProgressCallback(&board, nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 2u);
    // Another problem's reports are not shown.
    TChessProblem other;
    board.m_pProblem = &other;
    AttachSolveRun(board);
    clock.Advance(500);
    TGuiBridge::ProgressCallback(&board, nullptr);
    EXPECT_EQ(bridge.Snapshot().m_nSerial, 2u);
}

// The heuristics list shows the depth of a running short-mate pass beside
// SH_CAPTUREKNIGHT, and nothing outside a pass.
TEST(Bridge, ShortMatePassDepthBesideCaptureKnight) {
    for (const uint16_t depth : {uint16_t(0), uint16_t(5)}) {
        SCOPED_TRACE(depth);
        platform::ManualClock clock(1000);
        TGuiBridge bridge;
        TChessProblem problem;
        TBoardFixture f("7k/8/8/3n4/8/8/8/R3K3 w - - 0 1");
        f.board.m_pProblem = &problem;
        AttachSolveRun(f.board);
        bridge.SetObservedProblem(&problem);
        f.board.m_nHeuristics = SH_CAPTUREKNIGHT;
        f.board.m_pSearchContext->m_shNestedDepth = depth;
        TGuiBridge::ProgressCallback(&f.board, nullptr);
        const std::vector<THeuristicEntry> listed = bridge.Snapshot().m_vHeuristics;
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].m_sText.find('5') != std::string::npos, depth != 0) << listed[0].m_sText;
        f.board.m_pProblem = nullptr;
        AttachSolveRun(f.board);
    }
}

TEST(Bridge, SolutionsListedOnce) {
    TGuiBridge bridge;
    const uint32_t move = TMove{0, 40, 0, 0}.AsUInt32();
    TGuiBridge::SolutionFound(0, nullptr, 7, L"");
    TGuiBridge::SolutionFound(move, "Ra1-a6", 7, L"");
    TGuiBridge::SolutionFound(move, "Ra1-a6", 7, L"");
    EXPECT_EQ(bridge.SolutionsText(7), "Solutions found so far: Ra1-a6");
}

// A move counts once by its from square, to square and kind of promotion
// (not its score nor its colour bits), per problem; no text starts the list
// again; refutations have their own heading.
TEST(Bridge, SolutionsByFromToAndPromotionKind) {
    TGuiBridge bridge;
    const auto move = [](const char* from, const char* to, uint8_t promotion, int8_t score) {
        return TMove{SquareOf(from[0] - 'a', from[1] - '1'), SquareOf(to[0] - 'a', to[1] - '1'), promotion, score}
            .AsUInt32();
    };
    TGuiBridge::SolutionFound(move("e7", "e8", WHITE_QUEEN, 0), "e7-e8Q", 7, L"");
    TGuiBridge::SolutionFound(move("e7", "e8", WHITE_QUEEN, 9), "e7-e8Q", 7, L"");
    TGuiBridge::SolutionFound(move("e7", "e8", KIND_QUEEN, 0), "e7-e8Q", 7, L"");
    TGuiBridge::SolutionFound(move("e7", "e8", WHITE_KNIGHT, 0), "e7-e8N", 7, L"");
    TGuiBridge::SolutionFound(move("a1", "a6", 0, 0), "Ra1-a6", 8, L"");
    EXPECT_EQ(bridge.SolutionsText(7), "Solutions found so far: e7-e8Q, e7-e8N");
    EXPECT_EQ(bridge.SolutionsText(8), "Solutions found so far: Ra1-a6");
    TGuiBridge::SolutionFound(0, nullptr, 7, L"");
    EXPECT_EQ(bridge.SolutionsText(7), "");
    TGuiBridge::SolutionFound(move("e7", "e8", WHITE_QUEEN, 0), "e7-e8Q", 7, L"");
    EXPECT_EQ(bridge.SolutionsText(7), "Solutions found so far: e7-e8Q") << "listed anew";
    TGuiBridge::RefutationFound(move("b8", "c8", 0, 0), "Kb8-c8", 9, L"");
    EXPECT_EQ(bridge.SolutionsText(9), "Refutations found so far: Kb8-c8");
}

// With the option on, a solve of the start position begins from an empty
// temporary register: what an earlier run stored (here a position the solve
// never reaches) is gone; with it off it stays.
TEST_F(Window, TheRegisterIsClearedOnStartSolvingWhenAsked) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    TChessProblem* p = window->Session().CurrentProblem();
    uint8_t marker[64] = {};
    marker[0] = WHITE_KING;
    marker[63] = BLACK_KING;
    marker[27] = WHITE_QUEEN;
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        ProgramOptions().ClearRegisterOnStartSolving = clear;
        p->TemporaryRegister().SetBucketCount(0x4000, false);
        p->TemporaryRegister().InsertSquares(7, marker, true, 1, false);
        ASSERT_EQ(p->TemporaryRegister().FindSquares(7, marker, 0, 0), 1);
        QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
        window->RunCommand(140);
        ASSERT_TRUE(finished.wait(kDeadlineMs));
        EXPECT_EQ(p->TemporaryRegister().FindSquares(7, marker, 0, 0) == 1, !clear);
        window->Session().TakeBackAllMoves(true);
    }
    ProgramOptions().ClearRegisterOnStartSolving = false;
}

}  // namespace

int main(int argc, char** argv) {
    // Headless unless a platform is named (the Xvfb case names xcb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime folder; the build makes one beside the tests.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", QUORVEL_GUI_RUNTIME_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
