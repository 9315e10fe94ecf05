// The side panel without the window: the move list's rows, colours, signs
// and the walk to a clicked move; the position details' fallback text; the
// threads box, the thread peek and the variant cycle.
#include "gui/side_panel.h"

#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "problems/move_notation.h"

namespace {

// The initial array with knights going out and back: `count` half-moves.
struct KnightShuffle {
    // The fixture owns the first position and `shown` points at the one reached last, so the
    // struct must outlive every use of `shown`. With a count of 0 it stays on the fixture's own
    // board, the case of a line without moves.
    TBoardFixture f{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"};
    TChessProblem problem;
    TChessboard* shown = nullptr;
    explicit KnightShuffle(int count) {
        // 41 plies are a mate in 21 (2 * 21 - 1), more than the 30 half-moves the longest line
        // here plays, so the stipulation never ends it.
        f.board.m_shPliesLeft = f.board.m_shPliesTotal = 41;
        // Four half-moves bring both knights home, so the cycle can repeat for any count:
        // half-move 20 is entry 20 % 4 = 0, g1-f3 again.
        const char* cycle[4][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
        shown = &f.board;
        for (int i = 0; i < count; ++i) shown = TryGeneratedMove(*shown, MoveOf(cycle[i % 4][0], cycle[i % 4][1]));
    }
};

TEST(MoveList, RowsByLengthAndNumbers) {
    KnightShuffle thirty(30);
    TMoveListLayout layout = LayoutMoveList(*thirty.shown, thirty.problem, {}, false, 1);
    ASSERT_TRUE(layout.m_bShown);
    EXPECT_EQ(layout.m_nRowHeight, 16);
    ASSERT_EQ(layout.m_vCells.size(), 30u);
    EXPECT_EQ(layout.m_vCells[0].m_sNumber, "1.");
    EXPECT_EQ(layout.m_vCells[0].m_sText, "Ng1-f3");
    // Two cells share a row and rows count from 0: cell 29 is in row 29 / 2 = 14, and cell 28,
    // White's, opens move 28 / 2 + 1 = 15.
    EXPECT_EQ(layout.m_vCells[29].m_nRow, 14);
    EXPECT_EQ(layout.m_vCells[28].m_sNumber, "15.");
    KnightShuffle short24(24);
    // Twelve rows leave room for the taller height; the 15 rows above needed the smaller one.
    EXPECT_EQ(LayoutMoveList(*short24.shown, short24.problem, {}, false, 1).m_nRowHeight, 25);
    EXPECT_FALSE(LayoutMoveList(*short24.shown, short24.problem, {}, true, 1).m_bShown) << "nothing while searching";
    KnightShuffle none(0);
    EXPECT_FALSE(LayoutMoveList(*none.shown, none.problem, {}, false, 1).m_bShown);
}

TEST(MoveList, ReplayableMovesAreDrawnPaleAndTheClickWalks) {
    KnightShuffle line(20);
    // Four moves taken back, the next to replay at the back.
    TTakenBackList replay;
    const char* cycle[4][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
    // Counting down leaves half-move 20 at the back; the layout lists these four as cells 20 to
    // 23, after the 20 made.
    for (int i = 23; i >= 20; --i) replay.emplace_back(MoveOf(cycle[i % 4][0], cycle[i % 4][1]), "N");
    TVariant main;
    main.m_wsName = L"Main variant";
    TChessboard* b = &line.f.board;
    // The variant stops at 22 of the 24 half-moves, so cells 20 and 21 are replayable inside it,
    // 22 and 23 replayable outside it.
    for (int i = 0; i < 22; ++i) {
        TVariantMove vm;
        vm.m_Move = MoveOf(cycle[i % 4][0], cycle[i % 4][1]);
        vm.m_sMoveText = "N";
        main.m_vMoves.push_back(vm);
        (void)b;
    }
    main.m_vMoves[3].m_wsComment = L"back home";
    line.problem.m_mapVariants[L"Main variant"] = main;
    const TMoveListLayout layout = LayoutMoveList(*line.shown, line.problem, replay, false, 1);
    ASSERT_EQ(layout.m_vCells.size(), 24u);
    EXPECT_EQ(layout.m_vCells[19].m_colour, (TRgb{0, 64, 0})) << "made and in the main variant";
    EXPECT_EQ(layout.m_vCells[21].m_colour, (TRgb{166, 240, 166})) << "replayable and in the main variant";
    EXPECT_EQ(layout.m_vCells[23].m_colour, (TRgb{186, 186, 186}));
    EXPECT_TRUE(layout.m_vCells[3].m_bComment);
    EXPECT_EQ(layout.m_vCells[3].m_sTip, "back home");
    auto click = [&](int index) {
        const TPanelRect& r = layout.m_vCells[index].m_rect;
        return WalkToClickedMove(layout, r.m_nX + 5, r.m_nY + 5);
    };
    // The result is the signed distance from the last made move, cell 19: 22 - 19 = 3 to replay,
    // 10 - 19 = -9 to take back.
    EXPECT_EQ(click(22), 3);
    EXPECT_EQ(click(19), 0) << "the shown position's own move";
    EXPECT_EQ(click(10), -9);
    // Twelve rows of 25 pixels from y 130 end at 430; this click is at 505.
    EXPECT_EQ(WalkToClickedMove(layout, 560, 130 + 25 * 15), 0) << "below the last cell";
}

TEST(MoveList, SignsOfTheLastMove) {
    struct Row {
        const char* fen;
        const char *from, *to;
        // The sign comes from the position reached: x for mate, + for check with a flight square
        // (a7 here), = for stalemate.
        const char* text;
    } rows[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1", "h8", "Rh1-h8x"},
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "h1", "h8", "Rh1-h8+"},
        {"k7/8/1KQ5/8/8/8/8/8 w - - 0 1", "c6", "c7", "Qc6-c7="},
    };
    for (const Row& r : rows) {
        TBoardFixture f(r.fen);
        TChessProblem problem;
        // Two plies remain after the move, so it is not the last one of the stipulation.
        f.board.m_shPliesLeft = f.board.m_shPliesTotal = 3;
        TChessboard* after = TryGeneratedMove(f.board, MoveOf(r.from, r.to));
        ASSERT_NE(after, nullptr);
        const TMoveListLayout layout = LayoutMoveList(*after, problem, {}, false, 1);
        ASSERT_EQ(layout.m_vCells.size(), 1u);
        EXPECT_EQ(layout.m_vCells[0].m_sText, r.text);
    }
}

TEST(PositionDetails, LastMoveWithoutData) {
    TBoardFixture f("k7/8/1K6/8/8/8/8/7R b - - 0 1");
    f.board.m_shPliesLeft = 0;
    const TPositionDetails d = LayoutPositionDetails(f.board, 1);
    EXPECT_TRUE(d.m_vLines.empty());
    EXPECT_EQ(d.m_sUnavailable, "Last move - details unavailable");
}

TEST(SidePanelTools, ThreadsBoxAndPeek) {
    EXPECT_EQ(ClickThreadsBox(3, 2, true), 4u);
    EXPECT_EQ(ClickThreadsBox(3, 2, false), 2u);
    EXPECT_EQ(ClickThreadsBox(1, 2, false), 1u);
    // 32 is a ceiling of its own, as 1 is the floor above: 32^1 is far below 32767.
    EXPECT_EQ(ClickThreadsBox(32, 1, true), 32u);
    EXPECT_EQ(ClickThreadsBox(31, 4, true), 31u) << "32^4 exceeds 32767";
    // 4 threads to the power 2 give 16.
    const int16_t highest = HighestPeekableThread(4, 2, false, 0, 0, 8);
    EXPECT_EQ(highest, 16);
    int16_t p = -1;
    std::vector<int16_t> up;
    // Each result feeds the next click: 16 clicks climb from 1 to 16, the 17th wraps to -1, and 0
    // is never returned.
    for (int i = 0; i < 18; ++i) up.push_back(p = ClickThreadPeek(p, highest, true));
    EXPECT_EQ(up.front(), 1);
    EXPECT_EQ(up[15], 16);
    EXPECT_EQ(up[16], -1);
    EXPECT_EQ(ClickThreadPeek(-1, highest, false), 16);
    EXPECT_EQ(ClickThreadPeek(1, highest, false), -1);
}

TEST(SidePanelTools, VariantCycle) {
    TChessProblem problem;
    TVariant a, b, c;
    a.m_wsName = L"a";
    b.m_wsName = L"b";
    c.m_wsName = L"c";
    a.m_vMoves = {{MoveOf("a1", "a2"), "Ra1-a2", L""}};
    b.m_vMoves = {{MoveOf("a1", "a3"), "Ra1-a3", L""}};
    c.m_vMoves = b.m_vMoves;  // the same moves as b: shown with it
    problem.m_mapVariants[L"a"] = a;
    problem.m_mapVariants[L"b"] = b;
    problem.m_mapVariants[L"c"] = c;
    TVariantCycle cycle;
    const std::vector<std::wstring> names = {L"a", L"b", L"c"};
    EXPECT_EQ(cycle.Next(4, names, problem), L"a");
    EXPECT_EQ(cycle.Next(4, names, problem), L"b");
    // c is passed over because its moves equal b's, so a follows b directly.
    EXPECT_EQ(cycle.Next(4, names, problem), L"a");
    // The last call returned a, so going on under the old mark would give b; a shows the restart.
    EXPECT_EQ(cycle.Next(6, names, problem), L"a") << "another mark starts over";
}

}  // namespace
