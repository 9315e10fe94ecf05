// The side panel in the window: a move list of 30 half-moves grabbed as a
// PNG and probed, a click on a listed move walks the line there, the move
// of a position-details line, and the stipulation arrows of set-up mode.
#include "gui/window_fixture.h"
#include "problems/chess_problem.h"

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

namespace {

using SidePanelTools = Window;

uint8_t Sq(const char* name) { return SquareOf(name[0] - 'a', name[1] - '1'); }

// A move played from the position details says only what it threatens or
// that it stalemates: its line told its result already, so a mate or the
// end of the line adds nothing.
TEST_F(SidePanelTools, DetailsMoveTellsThreatsAndStalemateOnly) {
    struct Row {
        const char* record;
        const char *from, *to;
        const char* status;
    } rows[] = {
        {"1 #2\n{Threat}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n", "h2", "h7", "threat: Rh7-h8 (#1)"},
        {"1 #2\n{Stalemate}\nk7/8/1K6/8/8/8/8/2Q5 w - - 0 1\n", "c1", "c7", "Stalemate"},
        {"1 #1\n{Mate}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n", "a1", "a8", ""},
        {"1 #1\n{No mate}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n", "a1", "a2", ""},
    };
    for (const Row& r : rows) {
        Load(r.record);
        LeaveSetup();
        window->SetStatusText(QStringLiteral("before"));
        EXPECT_TRUE(window->PlayDetailsMove(TMove{Sq(r.from), Sq(r.to), 0, 0})) << r.record;
        EXPECT_EQ(window->Session().MovesMade(), 1) << r.record;
        EXPECT_EQ(window->StatusText().toStdString(), r.status) << r.record;
    }
}

TEST_F(SidePanelTools, DetailsMoveAtTheEndOfTheLineOnlySaysSo) {
    Load("1 #1\n{Mate}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    ASSERT_TRUE(window->PlayDetailsMove(TMove{Sq("a1"), Sq("a2"), 0, 0}));
    EXPECT_FALSE(window->PlayDetailsMove(TMove{Sq("e8"), Sq("d8"), 0, 0}));
    EXPECT_EQ(window->Session().MovesMade(), 1);
    EXPECT_EQ(window->StatusText(), QStringLiteral("No more moves can be made because of stipulation #1"));
    // An illegal move changes nothing at all.
    window->Session().TakeBackAllMoves(true);
    window->SetStatusText(QStringLiteral("kept"));
    EXPECT_FALSE(window->PlayDetailsMove(TMove{Sq("a1"), Sq("b2"), 0, 0}));
    EXPECT_EQ(window->Session().MovesMade(), 0);
    EXPECT_EQ(window->StatusText(), QStringLiteral("kept"));
}

// The arrows and the menu commands keep the stipulation within mate in 1
// to 300, and only in the set-up mode.
TEST_F(SidePanelTools, StipulationStaysWithinOneAndThreeHundredMoves) {
    struct Row {
        int moves, delta, expected;
    } rows[] = {{300, 1, 300}, {299, 1, 300}, {295, 10, 300}, {1, -1, 1}, {5, -10, 1}, {5, 10, 15}, {2, -1, 1}};
    for (const Row& r : rows) {
        Load("1 #" + std::to_string(r.moves) + "\n{Arrows}\n" + std::string(kStartArray) + "\n");
        ASSERT_TRUE(window->Session().IsSetupMode());
        TChessProblem* p = window->Session().CurrentProblem();
        EXPECT_TRUE(window->ChangeStipulationCommand(r.delta)) << r.moves << " " << r.delta;
        EXPECT_EQ(p->m_shPlies, 2 * r.expected - 1) << r.moves << " " << r.delta;
        EXPECT_EQ(p->m_pRootBoard->m_shPliesTotal, 2 * r.expected - 1);
        EXPECT_EQ(p->m_pRootBoard->m_shPliesLeft, 2 * r.expected - 1);
    }
    LeaveSetup();
    TChessProblem* p = window->Session().CurrentProblem();
    const size_t boxes = port->m_vShown.size();
    const uint16_t before = p->m_shPlies;
    EXPECT_FALSE(window->ChangeStipulationCommand(1));
    EXPECT_EQ(p->m_shPlies, before) << "outside the set-up mode nothing changes";
    ASSERT_EQ(port->m_vShown.size(), boxes + 1);
    EXPECT_TRUE(port->m_vShown.back().m_sText.startsWith(QStringLiteral("Tool to change stipulation")));
}

}  // namespace
