// The start/stop button as the mouse reaches it: the corner that keeps the
// temporary register, and the buttons and keys that choose the kind of run.
#include "gui/window_fixture.h"
#include "problems/chess_problem.h"
#include "stores/registers/temporary_register.h"

namespace {

using StartButton = Window;

// The corner is the button's own top row and left strip up to x 14 and y 476.
TEST(StartButtonAreas, TheCornerBeginsWithTheButton) {
    const std::pair<QPoint, bool> cases[] = {
        {{0, 462}, true}, {{14, 462}, true}, {{14, 476}, true}, {{15, 470}, false}, {{5, 477}, false}, {{5, 461}, false},
    };
    for (const auto& [pt, corner] : cases) {
        EXPECT_EQ(TBoardSurface::kKeepRegisterCorner.contains(pt), corner) << pt.x() << "," << pt.y();
        if (corner) {
            EXPECT_TRUE(TBoardSurface::IsOnStartStop(pt)) << pt.x() << "," << pt.y();
        }
    }
}

// At rest, the left button solves and the middle one also plays the main
// variant; Shift asks for every solution with either button.
TEST_F(StartButton, ButtonAndShiftChooseTheRun) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(0);
    TBoardSurface* s = window->Surface();
    struct TCase {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        int solutionMode, mainVariant;
    };
    const TCase cases[] = {
        {Qt::LeftButton, {}, 1, 0},
        {Qt::LeftButton, Qt::ShiftModifier, 2, 0},
        {Qt::MiddleButton, {}, 1, 1},
        {Qt::MiddleButton, Qt::ShiftModifier, 2, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.button)) + (c.keys ? " with Shift" : ""));
        window->Session().TakeBackAllMoves(true);
        // Nothing known of the position: each click starts a search of its own.
        window->Session().CurrentProblem()->TemporaryRegister().Clear(0, false);
        QTest::mouseClick(s, c.button, c.keys, QPoint(30, 480));
        ASSERT_TRUE(window->IsSolving()) << window->StatusText().toStdString();
        EXPECT_EQ(window->MainVariantState(), c.mainVariant);
        EXPECT_EQ(window->Session().CurrentProblem()->m_bySolutionMode, c.solutionMode);
        // The main variant's run goes on after the solve: it plays the whole line.
        ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy() && window->MainVariantState() == 0; }));
    }
}

}  // namespace
