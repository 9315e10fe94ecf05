// Whole-position edits of the start position and the outside-database
// queries of a position.
#include "problems/position_transforms.h"

#include <gtest/gtest.h>

#include "problems/board_fixture.h"
#include "problems/chess_problem.h"
#include "problems/position_text.h"

namespace {

// Checks edits that turn, mirror, shift or recolour the start position of a problem in place, and
// the search addresses built from a board. A position is loaded from FEN, edited, and then
// compared as piece placement or square by square. Successive edits work on the result of the one
// before, so the order of calls within a test matters. The description and the sort indications
// belong to the problem and have to follow the board.
std::string BoardPart(const TChessProblem& p) {
    std::string fen;
    GetFEN(p.GetRootBoard(), fen, true);
    return fen;
}

void StartWith(TChessProblem& p, const char* fen, const wchar_t* description) {
    TBoardFixture f(fen);
    p.SetDirectMateLength(2);
    p.SetStartPosition(f.board);
    p.m_wsDescription = description;
}

TEST(PositionTransforms, FourRotationsRestorePositionAndDescription) {
    TChessProblem p;
    StartWith(p, "4k3/8/8/8/8/8/8/R3K3", L"Study");
    // The angle in the prefix is replaced at each turn, not stacked, and disappears when the turn
    // is complete.
    const wchar_t* const descriptions[] = {L"Rotated 90\u00b0: Study", L"Rotated 180\u00b0: Study",
                                           L"Rotated 270\u00b0: Study", L"Study"};
    // a1 -> a8 -> h8 -> h1 for the rook, e1 -> a4 -> d8 -> h5 -> e1 for the king.
    const char* const rooks[] = {"a8", "h8", "h1", "a1"};
    // A quarter turn sends file f and row r, both counted from 0, to file r and row 7 - f: e1 is
    // (4, 0) and becomes (0, 3), which is a4.
    const char* const kings[] = {"a4", "d8", "h5", "e1"};
    for (int i = 0; i < 4; ++i) {
        MakeRotatedCopy(p);
        SCOPED_TRACE(i);
        EXPECT_EQ(p.m_wsDescription, descriptions[i]);
        EXPECT_EQ(p.GetRootBoard()->m_aBoard[String2Square(kings[i])], WHITE_KING);
        EXPECT_EQ(p.GetRootBoard()->m_aBoard[String2Square(rooks[i])], WHITE_ROOK);
    }
    EXPECT_EQ(BoardPart(p), "4k3/8/8/8/8/8/8/R3K3");
    // 45 is no angle a rotation can leave behind, so the text counts as an ordinary description
    // and gets a fresh prefix.
    EXPECT_EQ(RotatedDescription(L"Rotated 45\u00b0: x"), L"Rotated 90\u00b0: Rotated 45\u00b0: x");
}

// Mirroring the files of the problem's board mirrors the squares of its sort
// indications with it; an indication's "any square" stays as it is.
TEST(PositionTransforms, HorizontalMirrorCarriesTheSortIndications) {
    TChessProblem p;
    StartWith(p, "4k3/8/8/8/8/8/8/R4K2", L"Study");
    TSortIndication rook, any;
    rook.m_byFromSquare = String2Square("a1");
    rook.m_byToSquare = String2Square("c7");
    any.m_byToSquare = String2Square("h8");
    p.m_mapSortIndications[1] = {rook, any};
    TChessboard* board = p.GetRootBoard();
    // The mirror function receives only the board, so this link is its way to the indications.
    board->m_pProblem = &p;
    EXPECT_TRUE(MirrorProblemBoardHorizontally(*board));
    EXPECT_EQ(board->m_aBoard[String2Square("h1")], WHITE_ROOK);
    const std::vector<TSortIndication>& items = p.m_mapSortIndications[1];
    EXPECT_EQ(items[0].m_byFromSquare, String2Square("h1"));
    // The file is reflected and the rank stays: c is 2, 7 - 2 = 5 is f, so c7 becomes f7.
    EXPECT_EQ(items[0].m_byToSquare, String2Square("f7"));
    // 0xFF is the mark for any square. Reflecting it like a real square would turn it into
    // something else.
    EXPECT_EQ(items[1].m_byFromSquare, 0xFF);
    EXPECT_EQ(items[1].m_byToSquare, String2Square("a8"));
}

TEST(PositionTransforms, ShiftDropsMenPushedOffAndSwapExchangesColours) {
    TChessProblem p;
    StartWith(p, "4k3/8/8/8/8/8/P6P/4K3", L"d");
    // The h-pawn stands on 15, and 15 + 1 = 16 would be a3, so a man leaving the h-file must be
    // dropped and not wrapped round.
    ASSERT_TRUE(MakeShiftedCopy(p, +1));
    EXPECT_EQ(BoardPart(p), "5k2/8/8/8/8/8/1P6/5K2");  // the h-pawn is gone, file a empty
    ASSERT_TRUE(MakeShiftedCopy(p, +8));
    EXPECT_EQ(BoardPart(p), "8/8/8/8/8/1P6/5K2/8");     // the black king went off the top
    // A step of two files is refused through the return value.
    EXPECT_FALSE(MakeShiftedCopy(p, 2));
    TChessProblem s;
    StartWith(s, "4k3/8/8/8/8/8/P7/4K3", L"d");
    MakeColourSwappedCopy(s);
    // The colours change and the board is flipped top to bottom: the white pawn on a2 becomes a
    // black one on a7, and the kings trade places.
    EXPECT_EQ(BoardPart(s), "4k3/p7/8/8/8/8/8/4K3");
    EXPECT_EQ(s.m_wsDescription, L"B&Wh.swapped: d");
}

TEST(PositionTransforms, OutsideDatabaseQueries) {
    TBoardFixture f("4k3/8/8/8/8/8/8/3QK3");
    // This form uses German letters, D for the queen and s for Black; the 'Y' form below uses
    // English ones.
    EXPECT_EQ(OutsideDatabaseUrl(f.board, 'P', "https://pdb.example"),
              "https://pdb.example/search.jsp?expression=POSITION%3D%27wKe1%20wDd1%20sKe8%27");
    EXPECT_EQ(OutsideDatabaseUrl(f.board, 'Y', "https://y.example"), "https://y.example/#q/Matrix(%22wKe1%20wQd1%20bKe8%22)/1");
    // An unsuitable base address, such as another scheme or one with quotes and blanks, gives an
    // empty string.
    EXPECT_EQ(OutsideDatabaseUrl(f.board, 'Y', "file:///etc/passwd"), "");
    EXPECT_EQ(OutsideDatabaseUrl(f.board, 'Y', "https://x\" && rm"), "");
}

}  // namespace
