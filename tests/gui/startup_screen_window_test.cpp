// Started without a file, the window keeps its initialisation screen for a
// while, however quickly the collection is read; with a file it does not.
#include "gui/window_fixture.h"
#include "platform/clock.h"

namespace {

using StartupScreen = Window;

TEST_F(StartupScreen, HeldUntilItsTimeHasPassed) {
    platform::ManualClock clock(5000);
    window->HoldStartupScreen(1000);
    QSignalSpy loaded(window.get(), &TMainWindow::loadingFinished);
    window->StartLoading(dir / "myChessProblems.cp", true);
    clock.Advance(999);
    QTest::qWait(200);  // the reading is long done; the screen stays
    EXPECT_FALSE(window->IsReady());
    EXPECT_EQ(loaded.count(), 0);
    clock.Advance(1);
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(kDeadlineMs));
    EXPECT_TRUE(window->IsReady());
}

TEST_F(StartupScreen, NotHeldWithAFile) {
    platform::ManualClock clock(5000);  // never moves: a hold would never end
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    EXPECT_TRUE(window->IsReady());
}

}  // namespace
