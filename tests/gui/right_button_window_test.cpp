// The right mouse button at each place of the window and its popup menus,
// the problem selector (by number and from the list), and the tool buttons
// beside the moves.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "gui/form_dialog.h"
#include "gui/options_form.h"
#include "gui/solver_dialogs.h"

#include "gui/window_fixture.h"
#include "problems/chess_problem.h"
#include "problems/variants.h"

namespace {

const char* const Records =
    "1 #2\n//#TAGS\n//#miniature\n{Morphy, see http://example.com/morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n"
    "2 #2\n{Second}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n"
    "3 #3\n{Third}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n";

uint8_t Sq(const char* name) { return SquareOf(name[0] - 'a', name[1] - '1'); }

class RightButton : public Window {
protected:
    void Click(QPoint pt, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(window->Surface(), Qt::RightButton, modifiers, pt);
        QTest::mouseRelease(window->Surface(), Qt::RightButton, modifiers, pt);
    }
    // The items of the last popup menu: id and enabled state.
    std::map<int, bool> LastMenu() const {
        std::map<int, bool> items;
        if (port->m_vPopups.empty()) return items;
        for (const TPopupItem& i : port->m_vPopups.back())
            if (i.m_nId != 0) items[i.m_nId] = i.m_bEnabled;
        return items;
    }
    QPoint CellOf(int halfMove) {
        window->Surface()->Render();  // lays the move list out
        for (const TMoveCell& c : window->Surface()->MoveList().m_vCells)
            if (c.m_nIndex == halfMove) return QPoint(c.m_rect.m_nX + 5, c.m_rect.m_nY + c.m_rect.m_nHeight / 2);
        return QPoint(-1, -1);
    }
    TChessProblem& Problem(uint32_t id) { return window->Session().Collection().m_mapProblems.at(id); }
};

// In the set-up mode the right button takes a piece off the board, one undo
// step, and the status line tells the material left.
TEST_F(RightButton, RemovesAPieceInTheSetupMode) {
    Load(Records);
    ASSERT_TRUE(window->Session().IsSetupMode());
    Click(SquareOnSurface("b6").center());
    EXPECT_EQ(At("b6"), NO_PIECE);
    EXPECT_EQ(window->StatusText(), QStringLiteral("2+4")) << "the material line after the edit";
    EXPECT_TRUE(window->Session().CanUndo());
    Click(SquareOnSurface("e4").center());  // an empty square: nothing
    window->RunCommand(208);
    EXPECT_EQ(At("b6"), WHITE_PAWN) << "one undo step brings it back";
    EXPECT_FALSE(window->Session().CanUndo());
    // Outside the set-up mode the board ignores the right button.
    LeaveSetup();
    Click(SquareOnSurface("b6").center());
    EXPECT_EQ(At("b6"), WHITE_PAWN);
}

// A click on a piece without a palette piece chosen makes it the palette's,
// and counts as an edit step.
TEST_F(RightButton, ClickOnAPiecePicksItForThePalette) {
    Load(Records);
    ASSERT_TRUE(window->Session().IsSetupMode());
    ASSERT_FALSE(window->Session().CanUndo());
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, SquareOnSurface("a1").center());
    EXPECT_EQ(window->Surface()->PalettePiece(), WHITE_ROOK);
    EXPECT_TRUE(window->Session().CanUndo());
}

TEST_F(RightButton, ThreadsHelpFromTheHelpMenu) {
    Load(Records);
    window->RunCommand(165);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Click the button with the thread icon at its bottom to decrease")));
}

// After Black's move the status line tells what is known of the position.
TEST_F(RightButton, StatusAfterBlacksMove) {
    Load("1 #3\n{Queen}\nk7/8/1K6/8/8/8/8/6Q1 w - - 0 1\n");
    LeaveSetup();
    window->PlayUserMove(Sq("g1"), Sq("f1"));
    window->PlayUserMove(Sq("a8"), Sq("b8"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("#1 in current position"));
}

// Ten moves back and forward, the stipulation by ten.
TEST_F(RightButton, TenMovesBackAndForwardAndTheStipulationByTen) {
    Load("1 #8\n{Start}\n" + std::string(kStartArray) + "\n");
    LeaveSetup();
    const char* line[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}, {"g1", "f3"}, {"g8", "f6"},
                             {"f3", "g1"}, {"f6", "g8"}, {"b1", "c3"}, {"b8", "c6"}, {"c3", "b1"}, {"c6", "b8"}};
    for (const auto& m : line) Drag(m[0], m[1]);
    ASSERT_EQ(window->Session().MovesMade(), 12);
    Click(TBoardSurface::kBack.center());
    EXPECT_EQ(window->Session().MovesMade(), 2);
    Click(TBoardSurface::kBack.center());
    EXPECT_EQ(window->Session().MovesMade(), 0) << "the second ten find two";
    Click(TBoardSurface::kRedo.center());
    EXPECT_EQ(window->Session().MovesMade(), 10);

    window->Session().TakeBackAllMoves(true);
    window->RunCommand(137);  // set-up mode
    TChessProblem* p = window->Session().CurrentProblem();
    Click(window->Surface()->StipulationUpRect().center());
    EXPECT_EQ((p->m_shPlies + 1) / 2, 18);
    Click(window->Surface()->StipulationDownRect().center());
    Click(window->Surface()->StipulationDownRect().center());
    EXPECT_EQ((p->m_shPlies + 1) / 2, 1) << "never below mate in 1";
    window->RunCommand(212);
    EXPECT_EQ((p->m_shPlies + 1) / 2, 11);
}

// The start/stop button: all solutions at rest, pause while solving; the
// menu of a line of the progress panel.
TEST_F(RightButton, StartButtonSolvesAllThenPauses) {
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    Click(TBoardSurface::kStartStop.center());
    ASSERT_TRUE(window->IsSolving());
    TChessProblem* p = window->Session().CurrentProblem();
    EXPECT_EQ(p->m_bySolutionMode, 2) << "all solutions";
    // A line of the analysis on the panel, as the last paint laid it out.
    TBoardSurface* surface = window->Surface();
    QPoint line(-1, -1);
    ASSERT_TRUE(WaitUntil([&] {
        surface->Render();
        const auto& rects = surface->ProgressLayout().m_vLineRects;
        for (const TPanelRect& r : rects)
            if (r.m_nWidth > 0) {
                line = surface->ProgressRect().topLeft() + QPoint(r.m_nX + r.m_nWidth / 2, r.m_nY + r.m_nHeight / 2);
                return true;
            }
        return false;
    }));
    Click(TBoardSurface::kStartStop.center());
    EXPECT_TRUE(window->IsRunPaused());
    EXPECT_EQ(p->GetRunState(), RUN_STATE_PAUSED);
    // The progress panel's menu: the skip items need manual engine control.
    Click(line);
    std::map<int, bool> items = LastMenu();
    ASSERT_FALSE(items.empty()) << "the menu of the hovered line";
    EXPECT_TRUE(items.at(250));
    EXPECT_TRUE(items.at(251));
    EXPECT_FALSE(items.at(255));
    ProgramOptions().EnableManualEngineControl = true;
    port->m_popupChoices.push_back(255);
    Click(line);
    items = LastMenu();
    EXPECT_TRUE(items.at(255));
    EXPECT_TRUE(items.at(258));
    EXPECT_EQ(p->GetRunState(), RUN_STATE_SKIP) << "skip to the next move of that line's level";
    ProgramOptions().EnableManualEngineControl = false;
    port->m_popupChoices.push_back(251);
    Click(line);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral(" 0 1"))) << "a full FEN of the line's position";
    // Another instance of the program opens the line's position from a file
    // of its own in the folder tmp; a second one gets the next free name.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string fen = QGuiApplication::clipboard()->text().toStdString();
    for (int n = 1; n <= 2; ++n) {
        port->m_popupChoices.push_back(252);
        Click(line);
        EXPECT_TRUE(LastMenu().at(252));
        ASSERT_EQ(port->m_vStartedInstances.size(), size_t(n));
        const std::filesystem::path written = port->m_vStartedInstances.back().toStdString();
        EXPECT_EQ(written, dir / "tmp" / ("1_" + std::to_string(n) + ".cp"));
        std::ifstream in(written, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.rfind("UTF-8\n\n1 ", 0), 0u) << text;
        EXPECT_NE(text.find(fen.substr(0, fen.find(' '))), std::string::npos) << "the line's position: " << text;
    }
    std::filesystem::current_path(previous);
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
}

// The main-variant marker, a move of the list, a variant mark, a link.
TEST_F(RightButton, MenusOfTheMoveListAndTheDescription) {
    Load(Records);
    LeaveSetup();
    window->PlayUserMove(Sq("a1"), Sq("a6"));
    window->PlayUserMove(Sq("b7"), Sq("a6"));
    // No variant yet: a move of the list cannot take a comment.
    Click(CellOf(1));
    EXPECT_TRUE(port->WasShown(QStringLiteral("You can add comments only to moves that belong to a variant")));
    window->Surface()->Render();
    const TPanelRect marker = window->Surface()->MoveList().m_mainVariantMarker;
    const QPoint markerPoint(marker.m_nX + 5, marker.m_nY + 5);
    port->m_popupChoices.push_back(270);  // save as main variant
    Click(markerPoint);
    std::map<int, bool> items = LastMenu();
    EXPECT_TRUE(items.at(270));
    EXPECT_FALSE(items.at(274)) << "no main variant yet";
    EXPECT_FALSE(items.at(278)) << "nothing animated";
    ASSERT_NE(GetMainVariant(Problem(1)), nullptr);
    Click(markerPoint);
    items = LastMenu();
    EXPECT_TRUE(items.at(274));
    EXPECT_TRUE(items.at(276));
    EXPECT_FALSE(items.at(279)) << "the line follows the main variant, not another";

    // Now the moves belong to the main variant: Black's reply takes a comment.
    port->m_popupChoices.push_back(290);
    port->m_texts.push_back(QStringLiteral("forced"));
    Click(CellOf(1));
    EXPECT_EQ(GetMainVariant(Problem(1))->m_vMoves[1].m_wsComment, L"forced");
    EXPECT_EQ(GetMainVariant(Problem(1))->m_vMoves[0].m_wsComment, L"");

    // A second variant branching at Black's reply: its mark lists both.
    window->TakeBackMove();
    window->PlayUserMove(Sq("b8"), Sq("c7"));
    port->m_texts.push_back(QStringLiteral("Bc7"));
    window->RunCommand(271);
    window->Session().TakeBackAllMoves(false);
    window->Surface()->Render();
    QPoint mark(-1, -1);
    for (const TMoveCell& c : window->Surface()->MoveList().m_vCells)
        if (!c.m_vBranching.empty()) mark = QPoint(c.m_rect.m_nX - 8, c.m_rect.m_nY + 8);
    if (mark.x() >= 0) {
        Click(mark);
        ASSERT_FALSE(port->m_vPopups.empty());
        bool listed = false;
        for (const TPopupItem& i : port->m_vPopups.back()) listed = listed || i.m_sText.startsWith(QStringLiteral("Variant "));
        EXPECT_TRUE(listed);
    }

    // The description's link: open, copy its address or edit the description.
    window->Surface()->Render();
    const auto links = window->Surface()->DescriptionLinks();
    ASSERT_FALSE(links.empty());
    port->m_popupChoices.push_back(321);
    Click(links.front().first.center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://example.com/morphy"));
    EXPECT_EQ(LastMenu().size(), 3u);
}

// The tags button: a right click removes a tag, a left click adds one.
TEST_F(RightButton, TagsButtonRemovesAndAdds) {
    Load(Records);
    LeaveSetup();
    ASSERT_EQ(Problem(1).m_setTags.count(L"miniature"), 1u);
    port->m_texts.push_back(QStringLiteral("miniature"));
    port->m_answers.push_back(TAnswer::Ok);
    Click(TBoardSurface::kTagsButton.center());
    EXPECT_EQ(Problem(1).m_setTags.count(L"miniature"), 0u);
    port->m_texts.push_back(QStringLiteral("miniature"));
    port->m_answers.push_back(TAnswer::Ok);
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, TBoardSurface::kTagsButton.center());
    EXPECT_EQ(Problem(1).m_setTags.count(L"miniature"), 1u);
}

// A change made while the problem-number box is open is saved unasked when
// a problem is chosen in it; without the box the question comes.
TEST_F(RightButton, ChoosingInTheNumberBoxSavesAChangeUnasked) {
    for (bool boxOpen : {true, false}) {
        Load(Records);
        if (boxOpen) window->RunCommand(154);
        ASSERT_EQ(window->IsProblemSelectorOpen(), boxOpen);
        window->Session().SetupRemovePiece(SquareOf(1, 7));
        ASSERT_TRUE(window->Session().IsProblemChanged());
        port->m_vShown.clear();
        port->m_answers.push_back(TAnswer::Cancel);
        const int8_t result = window->ConfirmSaveChangedProblem(false);
        EXPECT_EQ(port->m_vShown.empty(), boxOpen);
        EXPECT_EQ(result, boxOpen ? 0 : 1);
        EXPECT_EQ(window->Session().IsProblemChanged(), !boxOpen);
        std::ifstream in(dir / "problems.cp");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("kbK5/pp6/1P6") == std::string::npos, boxOpen) << text;
        window->CloseProblemSelector();
        port->m_answers.clear();
    }
}

// The problem selector: a number typed and Enter, the list, a click on the number.
TEST_F(RightButton, ProblemSelectorByNumberAndFromTheList) {
    Load(Records);
    LeaveSetup();
    window->RunCommand(154);
    auto* box = window->Surface()->findChild<QComboBox*>(QStringLiteral("c501"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEditable());
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), QStringLiteral("1"));
    box->lineEdit()->setText(QStringLiteral("7"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(window->Session().CurrentId(), 1u) << "no problem 7: nothing changes";
    EXPECT_TRUE(window->IsProblemSelectorOpen());
    box->lineEdit()->setText(QStringLiteral("3"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(window->Session().CurrentId(), 3u);
    ASSERT_TRUE(WaitUntil([&] { return !window->IsProblemSelectorOpen(); }));

    // The list: numbers with stipulation and description; moving through it shows each.
    Click(window->Surface()->ProblemNumberRect().center());
    box = window->Surface()->findChild<QComboBox*>(QStringLiteral("c501"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->itemText(1), QStringLiteral("2. #2 Second"));
    box->setCurrentIndex(1);
    EXPECT_EQ(window->Session().CurrentId(), 2u);
    window->CloseProblemSelector();

    // A left click on the number opens the number box.
    window->Surface()->Render();
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, window->Surface()->ProblemNumberRect().center());
    EXPECT_TRUE(window->IsProblemSelectorOpen());
    window->CloseProblemSelector();
    // The key of the menu item.
    EXPECT_EQ(window->Action(154)->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    EXPECT_EQ(window->Action(155)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+G")));
}

// The tool buttons are drawn at their places; the save button tells an
// unsaved change by its colour and saves on a click.
TEST_F(RightButton, ToolButtonsAreDrawnAndTheSaveButtonSaves) {
    Load(Records);
    LeaveSetup();
    const auto ink = [](const QImage& image, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) != QColor(Qt::white);
        return n;
    };
    QImage image = window->Surface()->Render();
    SavePng(image, "tool_buttons");
    for (const QRect& r : {TBoardSurface::kTagsButton, TBoardSurface::kOptionsButton, TBoardSurface::kThreadsBox,
                           TBoardSurface::kSaveButton})
        EXPECT_GT(ink(image, r), 60) << r.x();
    const QColor unchanged = image.pixelColor(TBoardSurface::kSaveButton.left() + 8, TBoardSurface::kSaveButton.center().y());
    Problem(1).m_wsDescription = L"edited";
    image = window->Surface()->Render();
    const QColor changed = image.pixelColor(TBoardSurface::kSaveButton.left() + 8, TBoardSurface::kSaveButton.center().y());
    EXPECT_NE(changed, unchanged);
    EXPECT_GT(changed.blue(), changed.red() + 60) << "blue while unsaved";
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, TBoardSurface::kSaveButton.center());
    EXPECT_FALSE(window->IsCurrentProblemChanged());
    std::ifstream in(dir / "problems.cp");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("{edited}"), std::string::npos);
    // The options button opens the options dialog.
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, TBoardSurface::kOptionsButton.center());
    ASSERT_FALSE(port->m_vForms.empty());
    EXPECT_EQ(port->m_vForms.back().first, TFormKind::Options);
}

}  // namespace

namespace {

// The hints of the painted areas, in the window's language and state.
TEST_F(RightButton, HintsOfThePaintedAreas) {
    Load(Records);
    LeaveSetup();
    const auto hint = [this](QPoint pt) { return window->Surface()->HintAt(pt); };
    window->Surface()->Render();
    // Qt asks the surface, which shows the hint.
    const QPoint options = TBoardSurface::kOptionsButton.center();
    QHelpEvent help(QEvent::ToolTip, options, window->Surface()->mapToGlobal(options));
    QApplication::sendEvent(window->Surface(), &help);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Program options"))) << QToolTip::text().toStdString();
    EXPECT_TRUE(hint(TBoardSurface::kOptionsButton.center()).contains(QStringLiteral("Program options")));
    EXPECT_TRUE(hint(TBoardSurface::kOptionsButton.center()).contains(QStringLiteral("Opcje programu")));
    EXPECT_TRUE(hint(TBoardSurface::kTagsButton.center()).contains(QStringLiteral("Tags: miniature")));
    EXPECT_TRUE(hint(TBoardSurface::kSaveButton.center()).isEmpty()) << "nothing to save";
    window->RunCommand(285);
    EXPECT_EQ(hint(TBoardSurface::kOptionsButton.center()), QStringLiteral("<qt>Opcje programu</qt>")) << "no title in Polish";
    window->RunCommand(286);
    EXPECT_FALSE(hint(TBoardSurface::kThreadsBox.center()).isEmpty());
    Load("1 #6\n{Long}\nr1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w - - 0 1\n");
    LeaveSetup();
    QSignalSpy finished(window.get(), &TMainWindow::solveFinished);
    window->RunCommand(140);
    EXPECT_TRUE(hint(TBoardSurface::kThreadsBox.center()).isEmpty()) << "no threads hint while solving";
    EXPECT_FALSE(hint(TBoardSurface::kStartStop.center()).isEmpty());
    window->RunCommand(142);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
}

// The program starts with the progress panel large; a click on it makes it
// smaller, another one larger again; the window follows.
TEST_F(RightButton, AClickOnTheProgressPanelTogglesItsSize) {
    EXPECT_FALSE(window->IsProgressEnlarged()) << "the initialisation screen";
    Load(Records);
    EXPECT_TRUE(window->IsProgressEnlarged()) << "the start-up enlarges it";
    EXPECT_TRUE(window->Action(192)->isChecked());
    EXPECT_EQ(window->Surface()->height(), TBoardSurface::kHeight + 82);
    LeaveSetup();
    // The window follows its surface once the layout has run: above it by
    // its menu bar.
    ASSERT_TRUE(WaitUntil([&] { return window->height() > window->Surface()->height(); }));
    const int height = window->height();
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, window->Surface()->ProgressRect().center());
    EXPECT_FALSE(window->IsProgressEnlarged());
    EXPECT_TRUE(WaitUntil([&] { return window->height() == height - 82; }))
        << "a mate in two: " << window->height() << " after " << height;
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, window->Surface()->ProgressRect().center());
    EXPECT_TRUE(window->IsProgressEnlarged());
}

// On a real X server, as a person sees it: the whole screen grabbed with the
// window in Polish (its menu bar in two rows), a popup menu of the right
// button, the problem list and the heuristics dialog. Only under Xvfb.
TEST_F(RightButton, ScreensOnARealXServer) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a real X server";
    Load(Records);
    LeaveSetup();
    window->move(40, 30);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto screen = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    window->RunCommand(285);  // Polish
    ASSERT_EQ(window->MenuRows().size(), 2u) << "the Polish menu bar wraps";
    window->repaint();
    ASSERT_TRUE(EarlierEventsDelivered());
    SavePng(screen(), "x11_window_polish");
    window->RunCommand(286);
    ASSERT_TRUE(WaitUntil([&] { return window->MenuRows().size() == 1u; })) << "English fits one row";

    // A real popup of the main-variant marker, grabbed while it is open.
    TQtUiPort qt;
    QRect popup;
    QTimer::singleShot(300, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            popup = menu->geometry();
            SavePng(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "x11_popup_menu");
            menu->close();
        }
    });
    const QPoint at = window->Surface()->mapToGlobal(QPoint(610, 140));
    qt.PopupMenu(window.get(), at, {{274, QStringLiteral("Show main variant"), false}, {276, QStringLiteral("Show variant..."), true}});
    EXPECT_FALSE(popup.isEmpty()) << "the menu opened";
    EXPECT_LE((popup.topLeft() - at).manhattanLength(), 30) << "at the pointer";

    // The problem list under the title.
    window->RunCommand(155);
    QTest::qWait(200);
    SavePng(screen(), "x11_problem_list");
    window->CloseProblemSelector();

    // The heuristics dialog fits the screen with OK in view.
    auto dialog = MakeSolverDialog(window.get(), TFormKind::Heuristics, 1);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(100);
    SavePng(screen(), "x11_heuristics_dialog");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(dialog->frameGeometry())) << dialog->frameGeometry().height();
    dialog->hide();
    auto options = MakeSolverDialog(window.get(), TFormKind::Options, 1);
    TProgramOptions o;
    options->Write(FillOptionsForm(o, uint64_t(16) << 30, 1));
    options->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options.get()));
    QTest::qWait(100);
    SavePng(screen(), "x11_options_dialog");
    options->hide();
}

}  // namespace
