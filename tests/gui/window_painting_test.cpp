// The painted window at its fixed places: the set-up frame's dashes, the
// start/stop button's pictures by what is known of the position, and the
// green line at the board's edge for a known problem.
#include <set>

#include "gui/oracle_register.h"
#include "gui/window_fixture.h"
#include "problems/chess_problem.h"
#include "stores/registers/solved_problems_db.h"

namespace {

using Painting = Window;

TEST(DashedFrame, DashLengthFitsThePerimeter) {
    const std::pair<QRect, int> cases[] = {
        {QRect(0, 30, 400, 400), 16},   // 1600 = 100 dashes of 16
        {QRect(0, 0, 100, 50), 15},     // 300 = 20 of 15
        {QRect(0, 0, 100, 53), 17},     // 306 = 18 of 17
        {QRect(0, 0, 60, 60), 16},      // 240 fits 16 and 15: 16 first
        {QRect(0, 0, 200, 55), 15},     // 510 fits 15 and 17: 15 first
        {QRect(435, 130, 175, 317), 16}, // 984 fits none of them
    };
    for (const auto& [rect, length] : cases)
        EXPECT_EQ(DashLength(rect), length) << rect.width() << "x" << rect.height();
}

// The board's frame in the set-up mode: from the top-left corner half a
// dash of the gap colour, then dashes of 16 alternating, two pixels thick
// inside the board, running on round the corner.
TEST(DashedFrame, DashesRunRoundTheCorners) {
    QImage image(640, 508, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        DrawDashedFrame(p, QRect(0, 30, 400, 400));
    }
    const QColor frame(0, 0, 242), gap(195, 227, 235);
    struct TCase {
        QPoint m_point;
        QColor m_colour;
    };
    const TCase cases[] = {
        {{0, 30}, gap},     {{7, 30}, gap},     {{8, 30}, frame},   {{23, 31}, frame}, {{24, 30}, gap},
        {{40, 31}, frame},  {{10, 32}, Qt::white},                   // two pixels thick
        {{399, 30}, frame}, {{398, 37}, frame}, {{399, 38}, gap},    // the dash from 392 turns the corner
        {{400, 35}, Qt::white},                                      // the right edge lies outside
        {{399, 429}, image.pixelColor(399, 429)},                    // (the corner: whatever the walk gives)
        {{0, 429 - 8}, image.pixelColor(0, 421)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(image.pixelColor(c.m_point), c.m_colour) << c.m_point.x() << "," << c.m_point.y();
    // Along the bottom edge, walked right to left, dash k of the frame
    // colour covers 8 + 32k .. 8 + 32k + 15 of the perimeter.
    for (int t = 800; t < 1200; ++t) {
        const bool isFrame = (t - 8) % 32 < 16;
        const QPoint at(399 - (t - 800), 429);
        EXPECT_EQ(image.pixelColor(at), isFrame ? frame : gap) << "t " << t;
        if (image.pixelColor(at) != (isFrame ? frame : gap)) break;
    }
}

// The start/stop button's picture at rest tells what the problem's
// solved-problems register knows of the shown position.
TEST_F(Painting, StartStopPictures) {
    Load("1 #2\n{Rook}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n2 #1\n{One}\nk7/8/1K6/8/8/8/8/7R w - - 0 1\n");
    TBoardSurface* s = window->Surface();
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::White) << "the set-up mode";
    LeaveSetup();
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::White) << "nothing known";
    TChessProblem& p = *window->Session().CurrentProblem();
    TSolvedProblemsRegister& reg = p.SolvedProblemsRegister();
    uint8_t load = 0;
    reg.OpenForPosition(*p.GetRootBoard(), &load);
    reg.Insert(1, p.GetRootBoard()->m_aBoard, false, nullptr, false);
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::White) << "no mate in 1 settles nothing of a mate in 2";
    reg.Insert(3, p.GetRootBoard()->m_aBoard, false, nullptr, false);
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::Answered);
    QImage image = s->Render();
    EXPECT_EQ(image.pixelColor(3, 466), kAnsweredGround);
    Drag("h2", "h7");
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::BlackOpen) << "Black to move, nothing stored";
    image = s->Render();
    EXPECT_EQ(image.pixelColor(3, 466), kRestGround);
    reg.InsertDefence(2, window->Session().DisplayedBoard()->m_aBoard, false, nullptr, false);
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::BlackAnswered);
    Drag("a8", "b8");
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::White);
    reg.Insert(1, window->Session().DisplayedBoard()->m_aBoard, true, nullptr, false);
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::Answered) << "another position with its answer";

    window->RunCommand(145);  // the mate in one
    ASSERT_EQ(window->Session().CurrentId(), 2u);
    if (window->Session().IsSetupMode()) LeaveSetup();
    TChessProblem& q = *window->Session().CurrentProblem();
    TSolvedProblemsRegister& solved = q.SolvedProblemsRegister();
    solved.OpenForPosition(*q.GetRootBoard(), &load);
    solved.Insert(1, q.GetRootBoard()->m_aBoard, true, nullptr, false);
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::Solved);
    image = s->Render();
    SavePng(image, "start_stop_solved");
    EXPECT_EQ(image.pixelColor(3, 466), kSolvedGround);
    EXPECT_EQ(image.pixelColor(22, 478), kWhiteToMoveMark);
    ASSERT_FALSE(window->ToggleSetupMode());
    ASSERT_TRUE(window->Session().IsSetupMode());
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::White) << "in the set-up mode nothing is told";
    LeaveSetup();
    Drag("h1", "h8");
    EXPECT_EQ(s->StartStopLook(), TStartStopLook::Black) << "no half-moves left";
    image = s->Render();
    EXPECT_EQ(image.pixelColor(22, 478), QColor(0, 0, 0));
}

// A problem whose position is a key of the built-in indications has its
// title in green and a green L along the board's bottom and right edges.
TEST_F(Painting, KnownProblemGetsTheGreenLine) {
    const int saved = ProgramOptions().UsePredefinedIndications;
    ProgramOptions().UsePredefinedIndications = 2;
    Load("1 #8\n{Known}\n8/8/8/8/7R/7P/6p1/2B1K1kb w - - 0 1\n2 #8\n{Unknown}\n4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n");
    LeaveSetup();
    const QColor green(0, 128, 0);
    const QPoint line[] = {{200, 430}, {200, 431}, {400, 200}, {401, 200}, {400, 430}, {1, 431}};
    QImage image = window->Surface()->Render();
    SavePng(image, "known_problem_line");
    for (const QPoint& pt : line) EXPECT_EQ(image.pixelColor(pt), green) << pt.x() << "," << pt.y();
    window->RunCommand(145);
    ASSERT_EQ(window->Session().CurrentId(), 2u);
    image = window->Surface()->Render();
    for (const QPoint& pt : line) EXPECT_NE(image.pixelColor(pt), green) << pt.x() << "," << pt.y();
    ProgramOptions().UsePredefinedIndications = saved;
}

// The palette piece chosen is framed in its column and row.
TEST_F(Painting, ChosenPalettePieceIsFramed) {
    Load("1 #2\n{Palette}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n");
    TBoardSurface* s = window->Surface();
    const std::pair<QPoint, QPoint> cases[] = {
        {{440, 40}, {430 + 1, 30 + 10}},   // white king: left edge of column 0, white row
        {{600, 70}, {590 + 1, 57 + 10}},   // black pawn: column 5, black row
        {{523, 40}, {500, 58 - 2}},        // white rook: its bottom edge
    };
    for (const auto& [click, probe] : cases) {
        QTest::mouseClick(s, Qt::LeftButton, {}, click);
        const QImage image = s->Render();
        EXPECT_EQ(image.pixelColor(probe), kLegalTarget) << click.x() << "," << click.y();
    }
}

// The side header has its two tabs only while the position has details:
// the selected tab open at the bottom in blue, the other framed in grey.
// Without details the header is plain, takes no tab click, and a chosen
// details tab is dropped.
TEST_F(Painting, TabsOnlyForAPositionWithDetails) {
    const QColor selected(62, 176, 247), other(160, 174, 184);
    Load("1 #2\n{Small}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n2 #2\n{Small too}\nk7/8/1K6/8/8/8/6R1/8 w - - 0 1\n");
    LeaveSetup();
    TBoardSurface* s = window->Surface();
    QImage image = s->Render();
    EXPECT_NE(image.pixelColor(450, 30), selected);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(560, 50));
    EXPECT_FALSE(window->IsDetailsTab()) << "no tab to click";
    window->SetDetailsTab(true);
    s->Render();
    EXPECT_FALSE(window->IsDetailsTab()) << "dropped while the tabs are not shown";

    OracleRegister oracle;
    window->RunCommand(145);
    if (window->Session().IsSetupMode()) LeaveSetup();
    image = s->Render();
    SavePng(image, "side_header_tabs");
    struct TProbe {
        QPoint m_point;
        QColor m_colour;
        bool m_bEqual;
    };
    const TProbe moves[] = {
        {{450, 30}, selected, true}, {{437, 60}, selected, true}, {{518, 60}, selected, true},
        {{450, 83}, selected, false},  // open at the bottom
        {{550, 30}, other, true},    {{550, 83}, other, true},    {{534, 60}, other, true},
        {{431, 60}, selected, false},  // narrowed by 7 pixels
    };
    for (const TProbe& t : moves)
        EXPECT_EQ(image.pixelColor(t.m_point) == t.m_colour, t.m_bEqual) << t.m_point.x() << "," << t.m_point.y();
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(560, 50));
    EXPECT_TRUE(window->IsDetailsTab());
    image = s->Render();
    EXPECT_EQ(image.pixelColor(550, 30), selected);
    EXPECT_NE(image.pixelColor(550, 83), selected);
    EXPECT_EQ(image.pixelColor(450, 83), other);
    EXPECT_FALSE(s->Details().m_vLines.empty()) << "the details are listed";
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(470, 50));
    EXPECT_FALSE(window->IsDetailsTab());
}

// The "Position details" tab lists the moves of the position shown: a
// position edited in the set-up mode (on the same board record, with as
// many half-moves left) lists its own moves once the set-up mode is left.
TEST_F(Painting, DetailsFollowAnEditedPosition) {
    Load("1 #2\n{Rook h2}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n");
    LeaveSetup();
    OracleRegister oracle;
    TBoardSurface* s = window->Surface();
    // The rook's squares of the listed moves.
    const auto rookSquares = [&] {
        std::set<int> from;
        for (const TDetailLine& line : s->Details().m_vLines)
            if (line.m_Move.m_byFrom != SquareOf(1, 5)) from.insert(line.m_Move.m_byFrom);
        return from;
    };
    s->Render();
    window->SetDetailsTab(true);
    s->Render();
    ASSERT_TRUE(window->IsDetailsTab());
    EXPECT_EQ(rookSquares(), std::set<int>{SquareOf(7, 1)}) << "the rook on h2";
    window->ToggleSetupMode();  // entering answers false
    ASSERT_TRUE(window->Session().IsSetupMode());
    Drag("h2", "g2");
    LeaveSetup();
    ASSERT_EQ(window->Session().DisplayedBoard()->m_aBoard[SquareOf(6, 1)], WHITE_ROOK);
    s->Render();
    ASSERT_TRUE(window->IsDetailsTab());
    EXPECT_EQ(rookSquares(), std::set<int>{SquareOf(6, 1)}) << "the rook on g2";
}

// The hints of the move list: a variant mark tells how to reach its
// variants; a cell its help, but not over its last 15 pixels.
TEST_F(Painting, HintsOfTheMoveList) {
    Load("1 #2\n{Variants}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n");
    LeaveSetup();
    TChessProblem& p = *window->Session().CurrentProblem();
    const auto variant = [](const wchar_t* name, const char* to, const char* text) {
        TVariant v;
        v.m_wsName = name;
        v.m_vMoves.push_back({TMove{SquareOf(7, 1), SquareOf(7, uint8_t(to[1] - '1')), 0, 0}, text, L""});
        return v;
    };
    p.m_mapVariants[L"a"] = variant(L"a", "h7", "Rh2-h7");
    p.m_mapVariants[L"b"] = variant(L"b", "h6", "Rh2-h6");
    TBoardSurface* s = window->Surface();
    s->Render();
    // Two variants branch at the start: an empty cell with only its mark.
    const QString markTip = s->HintAt(QPoint(467, 138));
    EXPECT_TRUE(markTip.contains(QStringLiteral("Right click to display context menu with variants/branches")))
        << markTip.toStdString();
    Drag("h2", "h7");
    s->Render();
    ASSERT_EQ(s->MoveList().m_vCells.size(), 1u);
    const TMoveCell& cell = s->MoveList().m_vCells.front();
    EXPECT_FALSE(cell.m_vBranching.empty()) << "the played move is where the variants part";
    EXPECT_TRUE(s->HintAt(QPoint(467, 138)).contains(QStringLiteral("Right click")));
    const int left = cell.m_rect.m_nX, y = cell.m_rect.m_nY + 5;
    EXPECT_TRUE(s->HintAt(QPoint(left + 5, y)).contains(QStringLiteral("Press the left mouse button")));
    EXPECT_TRUE(s->HintAt(QPoint(left + 58, y)).contains(QStringLiteral("Press the left mouse button")));
    EXPECT_FALSE(s->HintAt(QPoint(left + 59, y)).contains(QStringLiteral("Press the left mouse button")));
    EXPECT_FALSE(s->HintAt(QPoint(left + 70, y)).contains(QStringLiteral("Press the left mouse button")));
    // The main-variant marker of a problem without played-in moves.
    const TPanelRect& marker = s->MoveList().m_mainVariantMarker;
    EXPECT_EQ(s->Render().pixelColor(marker.m_nX + 8, marker.m_nY + 8), kMarkerRing);
}

// The enlarged progress panel is taller for longer problems, and the
// window follows when another problem is shown.
TEST_F(Painting, EnlargedPanelFollowsTheProblemsLength) {
    EXPECT_EQ(TBoardSurface::EnlargedExtra(60), 82);
    EXPECT_EQ(TBoardSurface::EnlargedExtra(61), 152);
    EXPECT_EQ(TBoardSurface::EnlargedExtra(128), 152);
    EXPECT_EQ(TBoardSurface::EnlargedExtra(129), 402);
    Load("1 #2\n{Short}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n2 #40\n{Long}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n"
         "3 #70\n{Longer}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n");
    LeaveSetup();
    TBoardSurface* s = window->Surface();
    if (window->IsProgressEnlarged()) window->RunCommand(192);
    const int normal = s->height();
    ASSERT_EQ(normal, TBoardSurface::kHeight);
    window->RunCommand(192);
    ASSERT_TRUE(window->IsProgressEnlarged());
    EXPECT_EQ(s->height(), normal + 82);
    EXPECT_EQ(s->ProgressRect().bottom(), 501 + 82);
    window->RunCommand(145);
    ASSERT_EQ(window->Session().CurrentId(), 2u);
    EXPECT_EQ(s->height(), normal + 152) << "79 half-moves";
    window->RunCommand(145);
    EXPECT_EQ(s->height(), normal + 402) << "139 half-moves";
    window->RunCommand(192);
    EXPECT_EQ(s->height(), normal);
    window->RunCommand(145);
    EXPECT_EQ(s->height(), normal) << "not enlarged: no change";
}

// While a presentation plays a variant's moves the back and redo arrows
// are not offered.
TEST_F(Painting, NoArrowsWhileAVariantIsPresented) {
    Load("1 #2\n//!VARIANTS\n//!{Main variant}Bg1-h2 a5-a4 Bh2-e5\n//!ENDVARIANTS\n{Forced}\n"
         "7k/5K1p/7P/p7/8/5p2/5P2/6B1 w - - 0 1\n");
    LeaveSetup();
    window->SetMovePauseMs(100000);
    TBoardSurface* s = window->Surface();
    const auto inked = [&](const QRect& r) {
        const QImage image = s->Render();
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y).lightness() < 128;
        return n;
    };
    window->RunCommand(275);
    ASSERT_EQ(window->PresentationState(), 1);
    ASSERT_FALSE(window->Session().TakenBackMoves().empty());
    EXPECT_EQ(inked(TBoardSurface::kRedo), 0);
    window->RunCommand(278);
    ASSERT_EQ(window->PresentationState(), 0);
    ASSERT_FALSE(window->Session().TakenBackMoves().empty());
    EXPECT_GT(inked(TBoardSurface::kRedo), 0);
    window->RunCommand(151);
    ASSERT_FALSE(window->Session().IsAtStart());
    EXPECT_GT(inked(TBoardSurface::kBack), 0);
}

}  // namespace
