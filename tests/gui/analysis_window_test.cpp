// The window's searches of a shown position with the real engine: a #3
// played to mate by the main-variant run, Black's best defence after a
// user's move, and the engine's answer in a game problem.
#include "gui/window_fixture.h"

namespace {

class AnalysisWindow : public Window {};

// Waits until the window has shown what a search found.
bool WaitForIdle(TMainWindow& w) { return WaitUntil([&] { return !w.IsBusy(); }); }

TEST_F(AnalysisWindow, MainVariantRunPlaysAMateInThreeToTheEnd) {
    // Troitzky: 1.Kc2 and mate in two more moves whatever Black plays.
    Load("38 #3\n{Troitzky}\n8/8/3p4/R1N5/B1p5/k1P5/3p4/2bK4 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    window->ShowMainVariantCommand(false);
    ASSERT_TRUE(WaitUntil([&] { return window->MainVariantState() == 0 && !window->IsBusy(); }));
    const TChessboard* shown = window->Session().DisplayedBoard();
    EXPECT_EQ(shown->m_shPliesLeft, 0) << "the whole line was played";
    const std::vector<std::string> moves = window->Session().MoveTexts();
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves.front(), "Kc2");
    TChessboard last = *shown;
    EXPECT_EQ(GetCheckmateKind(last, false), MATE_KIND_CHECKMATE) << "the line ends in mate";
    EXPECT_TRUE(window->Action(140)->isEnabled() == false) << "no half-move is left to search";
}

// Between the searches of a main-variant run no search runs, yet the start
// position stays locked: the next search goes on from the move just played.
TEST_F(AnalysisWindow, MainVariantRunLocksThePositionBetweenItsSearches) {
    Load("38 #3\n{Troitzky}\n8/8/3p4/R1N5/B1p5/k1P5/3p4/2bK4 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    const auto squares = [&] {
        const uint8_t* b = window->Session().CurrentProblem()->m_pRootBoard->m_aBoard;
        return std::vector<uint8_t>(b, b + 64);
    };
    const std::vector<uint8_t> before = squares();
    bool tried = false, betweenSearches = false;
    QObject::connect(window.get(), &TMainWindow::solveFinished, window.get(), [&] {
        if (tried) return;
        tried = true;
        betweenSearches = !window->IsSolving() && window->MainVariantState() == 1;
        window->RunCommand(296);  // one file to the right
    });
    window->ShowMainVariantCommand(false);
    ASSERT_TRUE(WaitUntil([&] { return window->MainVariantState() == 0 && !window->IsBusy(); }));
    ASSERT_TRUE(tried);
    EXPECT_TRUE(betweenSearches);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Analysis pending - position modification is not possible")));
    EXPECT_EQ(squares(), before);
    EXPECT_EQ(window->Session().DisplayedBoard()->m_shPliesLeft, 0) << "the run still played the whole line";
}

// The mate search of a shown position hands over to Black's defence only
// after a pause of its own, once its key move has been shown.
TEST_F(AnalysisWindow, PositionSearchHandsOverAfterItsPause) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    window->SetHandOverPauseMs(60000);  // never reached here
    Drag("a1", "a6");
    Drag("b7", "a6");
    ASSERT_EQ(window->Session().MovesMade(), 2);
    QSignalSpy shown(window.get(), &TMainWindow::moveShown);
    window->ShowMainVariantCommand(false);
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    ASSERT_TRUE(EarlierEventsDelivered());
    EXPECT_EQ(window->Session().MovesMade(), 3) << "b6-b7 mates";
    EXPECT_EQ(window->MainVariantState(), 1) << "the run waits for its pause before it goes on";
    EXPECT_FALSE(window->IsSolving());
}

TEST_F(AnalysisWindow, BestDefenceAfterAMoveOnTheBoard) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    Drag("a1", "a6");
    ASSERT_FALSE(window->Session().DisplayedBoard()->IsWhiteToMove());
    QSignalSpy shown(window.get(), &TMainWindow::moveShown);
    window->RunCommand(140);
    EXPECT_TRUE(window->IsSolving()) << "the window does not wait for the search";
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    ASSERT_TRUE(WaitForIdle(*window));
    // Every black move allows a mate in one: the defence shown says so.
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("Not found any defence against mate. The best looks: ")))
        << window->StatusText().toStdString();
    ASSERT_EQ(window->Session().MoveTexts().size(), 2u);
    // White's mate from the position reached.
    window->RunCommand(140);
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    ASSERT_TRUE(WaitForIdle(*window));
    EXPECT_TRUE(window->StatusText().contains(QStringLiteral("x"))) << window->StatusText().toStdString();
    EXPECT_EQ(window->Session().DisplayedBoard()->m_shPliesLeft, 0);
}

TEST_F(AnalysisWindow, GameProblemGetsTheEnginesReply) {
    Load("1 game\n{Game}\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    Drag("e2", "e4");
    QSignalSpy shown(window.get(), &TMainWindow::moveShown);
    window->RunCommand(140);
    // A second Solve while the engine chooses returns at once, without a word.
    port->m_vShown.clear();
    window->RunCommand(140);
    EXPECT_TRUE(port->m_vShown.empty()) << port->m_vShown.front().m_sText.toStdString();
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    ASSERT_TRUE(WaitForIdle(*window));
    ASSERT_EQ(window->Session().MoveTexts().size(), 2u) << "the engine answered with a black move";
    EXPECT_FALSE(window->Session().DisplayedBoard()->IsWhiteToMove() == false);
    EXPECT_FALSE(window->StatusText().isEmpty());
}

// After a solve its register knows the defences: the one presented is named
// once, and the equivalent moves are the others.
TEST_F(AnalysisWindow, TheDefenceFromTheRegisterIsNamedOnce) {
    Load("1 #8\n{Queen}\n8/8/8/8/8/5k2/8/KQ6 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    QSignalSpy shown(window.get(), &TMainWindow::moveShown);
    window->RunCommand(140);
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    ASSERT_TRUE(WaitForIdle(*window));
    ASSERT_FALSE(window->Session().DisplayedBoard()->IsWhiteToMove());
    window->RunCommand(140);
    ASSERT_TRUE(shown.wait(kDeadlineMs));
    ASSERT_TRUE(WaitForIdle(*window));
    const QString status = window->StatusText();
    const QString head = QStringLiteral("Not found any defence against mate. The best looks: ");
    ASSERT_TRUE(status.startsWith(head)) << status.toStdString();
    const QStringList lines = status.mid(head.size()).split(QLatin1Char('\n'));
    const QStringList best = lines[0].split(QStringLiteral(", "));
    EXPECT_EQ(best.size(), QSet<QString>(best.begin(), best.end()).size()) << status.toStdString();
    if (lines.size() > 1) {
        const QStringList others = lines[1].section(QStringLiteral(": "), 1).split(QStringLiteral(", "));
        EXPECT_FALSE(others.contains(best[0])) << status.toStdString();
    }
}

}  // namespace
