// The left and middle buttons on the board and its tools: the areas at
// their edges, the palette, the promotion picked by the quarter of the
// target square, the marks of a drag, and the start/stop button.
#include "gui/window_fixture.h"
#include "problems/chess_problem.h"

namespace {

uint8_t Sq(const char* name) { return SquareOf(name[0] - 'a', name[1] - '1'); }

using BoardMouse = Window;

struct TSquareCase {
    QPoint m_point;
    bool m_bRotated;
    int m_nSquare;  // -1 off the board
};

TEST(BoardMouseAreas, BoardSquaresAtTheEdges) {
    const TSquareCase cases[] = {
        {{400, 430}, false, Sq("h1")},  // the right and bottom edges still belong to the board
        {{400, 430}, true, Sq("a8")},
        {{0, 31}, false, Sq("a8")},
        {{0, 30}, false, -1},  // the bar above
        {{401, 200}, false, -1},
        {{0, 431}, false, -1},
        {{-1, 200}, false, -1},
        {{399, 381}, false, Sq("h1")},
        {{399, 380}, false, Sq("h2")},  // one pixel lower than painted
        {{50, 380}, false, Sq("b2")},
        {{49, 381}, true, Sq("h8")},
    };
    for (const TSquareCase& c : cases)
        EXPECT_EQ(TBoardSurface::BoardSquareAtPoint(c.m_point, c.m_bRotated), c.m_nSquare)
            << c.m_point.x() << "," << c.m_point.y() << (c.m_bRotated ? " rotated" : "");
}

TEST(BoardMouseAreas, PalettePieces) {
    const std::pair<QPoint, uint8_t> cases[] = {
        {{430, 30}, WHITE_KING},  {{461, 57}, WHITE_KING},  {{430, 58}, BLACK_KING},  {{462, 40}, WHITE_QUEEN},
        {{494, 40}, WHITE_ROOK},  {{526, 90}, BLACK_BISHOP}, {{558, 40}, WHITE_KNIGHT}, {{590, 40}, WHITE_PAWN},
        {{622, 40}, WHITE_PAWN},  {{623, 95}, BLACK_PAWN},  {{624, 40}, NO_PIECE},    {{429, 40}, NO_PIECE},
        {{500, 29}, NO_PIECE},    {{500, 96}, NO_PIECE},
    };
    for (const auto& [pt, piece] : cases)
        EXPECT_EQ(TBoardSurface::PalettePieceAtPoint(pt), piece) << pt.x() << "," << pt.y();
    EXPECT_EQ(PieceToColumn(NO_PIECE), 255);
    EXPECT_EQ(PieceToColumn(BLACK_PAWN), 5);
    EXPECT_EQ(PieceToColumn(WHITE_KING), 0);
    EXPECT_EQ(ColumnToPiece(6), KIND_PAWN);
    EXPECT_THROW(ColumnToPiece(7), std::string);
    EXPECT_THROW(PieceToColumn(COLOUR_WHITE | 3), std::string);
}

TEST(BoardMouseAreas, StartStopButton) {
    const std::pair<QPoint, bool> cases[] = {
        {{0, 462}, true}, {{51, 462}, true}, {{51, 501}, true}, {{52, 480}, false}, {{20, 461}, false}, {{20, 502}, false},
    };
    for (const auto& [pt, inside] : cases) EXPECT_EQ(TBoardSurface::IsOnStartStop(pt), inside) << pt.x() << "," << pt.y();
}

// The quarter of the target square under the pointer picks the piece, on
// the screen: the same quarter gives the same piece in the rotated view.
TEST_F(BoardMouse, PromotionByTheQuarterOfTheTargetSquare) {
    struct TCase {
        QPoint m_offset;  // inside the target square
        bool m_bRotated;
        uint8_t m_byPiece;
    };
    const TCase cases[] = {
        {{5, 5}, false, WHITE_QUEEN},   {{45, 5}, false, WHITE_ROOK},   {{5, 45}, false, WHITE_BISHOP},
        {{45, 45}, false, WHITE_KNIGHT}, {{5, 5}, true, WHITE_QUEEN},    {{45, 45}, true, WHITE_KNIGHT},
        {{45, 5}, true, WHITE_ROOK},    {{5, 45}, true, WHITE_BISHOP},
    };
    Load("1 #2\n{Promotion}\n7k/4P3/8/8/8/8/8/4K3 w - - 0 1\n");
    LeaveSetup();
    for (const TCase& c : cases) {
        if (window->IsRotated() != c.m_bRotated) window->RunCommand(190);
        const QRect from = SquareOnSurface("e7", c.m_bRotated), to = SquareOnSurface("e8", c.m_bRotated);
        // The board's hit test runs one pixel below the painting.
        const QPoint drop = to.topLeft() + c.m_offset + QPoint(0, 1);
        QTest::mousePress(window->Surface(), Qt::LeftButton, {}, from.center());
        QTest::mouseMove(window->Surface(), drop);
        QTest::mouseRelease(window->Surface(), Qt::LeftButton, {}, drop);
        EXPECT_EQ(At("e8"), c.m_byPiece) << c.m_offset.x() << "," << c.m_offset.y() << (c.m_bRotated ? " rotated" : "");
        EXPECT_FALSE(port->WasShown(QStringLiteral("promotes"))) << "no question: the quarter decides";
        window->RunCommand(150);
        ASSERT_EQ(At("e7"), WHITE_PAWN);
    }
}

// While a piece is dragged, the source and the hovered square are framed:
// green for a legal move, red for an illegal one, green on the source
// itself; a legal promotion shows the four pieces in a thin frame.
TEST_F(BoardMouse, DragMarks) {
    Load("1 #2\n{Marks}\n7k/4P3/8/8/8/8/8/R3K3 w - - 0 1\n");
    LeaveSetup();
    TBoardSurface* s = window->Surface();
    struct TCase {
        const char* m_sFrom;
        const char* m_sOver;
        QColor m_outer;   // the square's outermost pixel
        bool m_bThick;    // a frame of three pixels (else one)
    };
    const TCase cases[] = {
        {"a1", "a5", kLegalTarget, true},
        {"a1", "b2", kIllegalTarget, true},
        {"a1", "a1", kLegalTarget, true},
        {"e7", "e8", kLegalTarget, false},
    };
    for (const TCase& c : cases) {
        const QRect over = SquareOnSurface(c.m_sOver);
        QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface(c.m_sFrom).center());
        QTest::mouseMove(s, over.center() + QPoint(0, 1));
        const QImage image = s->Render();
        SavePng(image, std::string("drag_mark_") + c.m_sFrom + c.m_sOver);
        EXPECT_TRUE(Near(image.pixelColor(over.left() + 10, over.top()), c.m_outer, 0)) << c.m_sFrom << c.m_sOver;
        EXPECT_EQ(Near(image.pixelColor(over.left() + 10, over.top() + 2), c.m_outer, 0), c.m_bThick)
            << c.m_sFrom << c.m_sOver;
        const QRect source = SquareOnSurface(c.m_sFrom);
        EXPECT_TRUE(Near(image.pixelColor(source.left() + 10, source.top() + 1), c.m_outer, 0))
            << "the source carries the same mark: " << c.m_sFrom << c.m_sOver;
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(415, 300));  // off the board: no move
        ASSERT_EQ(window->Session().MovesMade(), 0);
    }
    // The promotion marker: a queen in the upper left quarter.
    QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface("e7").center());
    QTest::mouseMove(s, SquareOnSurface("e8").center());
    EXPECT_GT(PiecePixels(s->Render(), SquareOnSurface("e8").adjusted(0, 0, -25, -25).adjusted(-5, -5, 5, 5)), 10);
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(415, 300));
}

// In the set-up mode a piece dropped on the board's last pixel column or
// row lands there (the corner point itself is the hand tool's); one
// released on the bar above the board (y 30) is taken off.
TEST_F(BoardMouse, SetupDropsAtTheBoardsEdges) {
    Load("1 #2\n{Edges}\n1k6/8/8/8/8/8/8/R3K3 w - - 0 1\n");
    ASSERT_EQ(At("a1"), WHITE_ROOK);
    ASSERT_TRUE(window->Session().IsSetupMode());
    TBoardSurface* s = window->Surface();
    // A click on an empty square without a palette piece records nothing.
    QTest::mouseClick(s, Qt::LeftButton, {}, SquareOnSurface("d4").center());
    EXPECT_FALSE(window->Session().CanUndo());
    QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface("a1").center());
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(400, 429));
    EXPECT_EQ(At("h1"), WHITE_ROOK);
    EXPECT_EQ(At("a1"), NO_PIECE);
    // Released on its own square (y 430 is still rank 1): a click, which
    // picks the piece for the palette.
    QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface("h1").center());
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(399, 430));
    EXPECT_EQ(At("h1"), WHITE_ROOK);
    EXPECT_EQ(s->PalettePiece(), WHITE_ROOK);
    QTest::mousePress(s, Qt::LeftButton, {}, SquareOnSurface("h1").center());
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(At("h1"), NO_PIECE) << "off the board: removed";
    window->RunCommand(208);
    EXPECT_EQ(At("h1"), WHITE_ROOK) << "one undo step brings it back";
    // The palette's last two pixels give a pawn, placed with a click.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(623, 95));
    EXPECT_EQ(s->PalettePiece(), BLACK_PAWN);
    QTest::mouseClick(s, Qt::LeftButton, {}, SquareOnSurface("d4").center());
    EXPECT_EQ(At("d4"), BLACK_PAWN);
}

// The middle button only serves the start/stop button: at rest it starts
// the whole main variant's run; elsewhere (the problem arrows too) nothing.
TEST_F(BoardMouse, MiddleButtonOnlyOnTheStartStopButton) {
    Load("1 #2\n{First}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n2 #2\n{Second}\n8/k5P1/2K5/8/8/8/8/8 w - - 0 1\n");
    LeaveSetup();
    TBoardSurface* s = window->Surface();
    QTest::mouseClick(s, Qt::MiddleButton, {}, QPoint(10, 10));
    QTest::mouseClick(s, Qt::MiddleButton, {}, QPoint(620, 10));
    EXPECT_EQ(window->Session().CurrentId(), 1u) << "no navigation with the middle button";
    EXPECT_FALSE(window->IsSolving());
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(620, 10));
    EXPECT_EQ(window->Session().CurrentId(), 2u) << "the left button navigates";
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(window->Session().CurrentId(), 1u);
    if (window->Session().IsSetupMode()) LeaveSetup();
    QTest::mouseClick(s, Qt::MiddleButton, {}, QPoint(51, 501));
    EXPECT_TRUE(window->IsSolving());
    EXPECT_EQ(window->MainVariantState(), 1) << "the run of the main variant started";
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
}

// A move replayed after a take-back says what the same move said when it
// was first played: the threat of a White move, nothing after a Black one.
TEST_F(BoardMouse, ReplayedMovesTellTheirStatus) {
    Load("1 #3\n{Threat}\nk7/8/1K6/8/8/8/7R/8 w - - 0 1\n");
    LeaveSetup();
    Drag("h2", "h7");
    EXPECT_EQ(window->StatusText(), QStringLiteral("threat: Rh7-h8 (#1)"));
    Drag("a8", "b8");
    window->RunCommand(150);
    window->RunCommand(150);
    EXPECT_EQ(window->StatusText(), QString()) << "a take-back empties the status line";
    window->RunCommand(151);
    EXPECT_EQ(window->StatusText(), QStringLiteral("threat: Rh7-h8 (#1)"));
    window->RunCommand(151);
    EXPECT_EQ(window->StatusText(), QString());
    EXPECT_EQ(window->Session().MovesMade(), 2);
}

// In a problem that is not a direct mate a White move says only how it
// mates (or that it does not), never a threat.
TEST_F(BoardMouse, WhiteMovesOfOtherProblemTypesTellOnlyTheMate) {
    Load("1 #3\n{Types}\n4k3/8/4K3/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    Drag("a1", "a8");
    EXPECT_EQ(window->StatusText(), QStringLiteral(" ideal mate"));
    window->RunCommand(150);
    ASSERT_TRUE(window->Session().SetProblemType(PROBLEM_SELFMATE));
    if (window->Session().IsSetupMode()) LeaveSetup();
    Drag("a1", "a8");
    EXPECT_EQ(window->StatusText(), QStringLiteral(" ideal mate"));
    window->RunCommand(150);
    Drag("a1", "a7");
    EXPECT_FALSE(window->StatusText().contains(QStringLiteral("threat"))) << window->StatusText().toStdString();
    window->RunCommand(150);
    window->RunCommand(151);
    EXPECT_FALSE(window->StatusText().contains(QStringLiteral("threat"))) << window->StatusText().toStdString();
}

// In a game the engine answers a move made on the board by itself.
TEST_F(BoardMouse, TheEngineAnswersAMoveOfAGame) {
    Load("1 game\n{Game}\nk7/8/1K6/8/8/8/8/6Q1 w - - 0 1\n");
    if (window->Session().IsSetupMode()) LeaveSetup();
    ASSERT_EQ(window->Session().CurrentProblem()->m_byType, PROBLEM_GAME);
    Drag("g1", "g2");
    ASSERT_EQ(At("g2"), WHITE_QUEEN);
    EXPECT_FALSE(window->IsBusy()) << "a moment to see the move first";
    EXPECT_TRUE(WaitUntil([&] { return window->IsBusy() || At("a8") != BLACK_KING; }, 10000))
        << "the engine's answer began";
    ASSERT_TRUE(WaitUntil([&] { return !window->IsBusy(); }));
}

// The description takes its click in either mode: its editor opens.
TEST_F(BoardMouse, DescriptionOpensItsEditorInTheSetupModeToo) {
    Load("1 #2\n{A description}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    ASSERT_TRUE(window->Session().IsSetupMode());
    TBoardSurface* s = window->Surface();
    s->Render();
    QTest::mouseClick(s, Qt::LeftButton, {}, s->DescriptionRect().center());
    EXPECT_TRUE(window->IsDescriptionEditorOpen());
}

}  // namespace
