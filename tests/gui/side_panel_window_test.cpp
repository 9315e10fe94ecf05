// The side panel in the window: a move list of 30 half-moves grabbed as a
// PNG and probed, a click on a listed move walks the line there, and the
// stipulation arrows of set-up mode.
#include "gui/window_fixture.h"

namespace {

class SidePanel : public Window {};

TEST_F(SidePanel, ThirtyHalfMovesAndAClickOnAMove) {
    Load("1 #20\n{Shuffle}\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1\n");
    LeaveSetup();
    const char* cycle[4][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
    for (int i = 0; i < 30; ++i) Drag(cycle[i % 4][0], cycle[i % 4][1]);
    ASSERT_EQ(window->Session().MovesMade(), 30);
    const QImage image = window->Surface()->Render();
    SavePng(image, "side_panel_30_half_moves");
    const TMoveListLayout& layout = window->Surface()->MoveList();
    ASSERT_EQ(layout.m_vCells.size(), 30u);
    EXPECT_EQ(layout.m_nRowHeight, 16);
    // Every row from y 130 down to the 15th holds ink in both columns.
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 2; ++col) {
            int ink = 0;
            for (int y = 130 + 16 * row + 2; y < 130 + 16 * row + 14; ++y)
                for (int x = 475 + 80 * col; x < 535 + 80 * col; ++x) ink += image.pixelColor(x, y).lightness() < 110;
            EXPECT_GT(ink, 8) << row << " " << col;
        }
    int below = 0;
    for (int y = 130 + 16 * 15 + 2; y < 130 + 16 * 16; ++y)
        for (int x = 475; x < 620; ++x) below += image.pixelColor(x, y).lightness() < 110;
    EXPECT_EQ(below, 0) << "nothing under the last row";

    // A click on the 11th half-move takes the line back to it.
    const TPanelRect r = layout.m_vCells[10].m_rect;
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, QPoint(r.m_nX + 10, r.m_nY + 8));
    EXPECT_EQ(window->Session().MovesMade(), 11);
    EXPECT_EQ(window->Session().TakenBackMoves().size(), 19u);
}

TEST_F(SidePanel, StipulationArrowsOnlyInSetupMode) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    ASSERT_TRUE(window->Session().IsSetupMode());
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, window->Surface()->StipulationUpRect().center());
    EXPECT_EQ(window->Session().CurrentProblem()->m_shPlies, 5);
    LeaveSetup();
    QTest::mouseClick(window->Surface(), Qt::LeftButton, {}, window->Surface()->StipulationDownRect().center());
    EXPECT_EQ(window->Session().CurrentProblem()->m_shPlies, 5);
    EXPECT_TRUE(port->WasShown(QStringLiteral("Tool to change stipulation")));
}

}  // namespace
