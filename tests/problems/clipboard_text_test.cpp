// Texts of the clipboard: moves made with their marks, pasted move numbers
// and problem numbers, and positions that would read differently alone.
#include "problems/clipboard_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "problems/board_fixture.h"
#include "problems/move_notation.h"

namespace {

TEST(ClipboardText, MovesMadeWithNumbersAndMarks) {
    TBoardFixture mate("kbK5/pp6/1P6/8/8/8/8/R7");
    EXPECT_EQ(FormatMovesMade(mate.board, false), "");
    TChessboard* end = PlayMoveList(mate.board, "Ra1-a6 b7:a6 b6-b7");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(FormatMovesMade(*end, false), "1. Ra1-a6 b7:a6 2. b6-b7x ");
    EXPECT_EQ(FormatMovesMade(*end, true), "1. Ra6 ba6 2. b7x ");
    TBoardFixture twice("4k3/8/8/8/4N3/8/8/4R2K");
    TChessboard* dbl = PlayMoveList(twice.board, "Ne4-f6");
    ASSERT_NE(dbl, nullptr);
    EXPECT_EQ(FormatMovesMade(*dbl, false), "1. Ne4-f6++ ");
}

// Moves copied in short notation paste back onto the start position: the
// pawn capture named by its file beside another taker, and the knight
// move beside a pinned knight.
TEST(ClipboardText, ShortMovesMadePasteBack) {
    TBoardFixture start("4r2k/8/8/3p4/2P1P3/8/4N3/1N2K3 w - - 0 1");
    TChessboard* end = PlayMoveList(start.board, "e4-d5 Kh8-g8 Nb1-c3 Kg8-h8");
    ASSERT_NE(end, nullptr);
    const std::string text = FormatMovesMade(*end, true);
    EXPECT_EQ(text, "1. e:d5 Kg8 2. Nc3 Kh8 ");
    TBoardFixture again("4r2k/8/8/3p4/2P1P3/8/4N3/1N2K3 w - - 0 1");
    TChessboard* pasted = PlayMoveList(again.board, StripMoveNumbers(text));
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(std::equal(std::begin(pasted->m_aBoard), std::end(pasted->m_aBoard), end->m_aBoard));
}

TEST(ClipboardText, PastedNumbersAreDropped) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case numbers[] = {
        {"1. e4 e5 2. Nf3", " e4 e5  Nf3"},  // blanks stay: the move reader skips them
        {"1.e4 e5 2.Nf3 Nc6", "e4 e5 Nf3 Nc6"},
        {"1. 0-0 0-0-0", " 0-0 0-0-0"},  // a "0" starts no number
        {"12... Kd4", ".. Kd4"},
    };
    for (const Case& c : numbers) EXPECT_EQ(StripMoveNumbers(c.in), c.out) << c.in;
    EXPECT_EQ(DropLeadingProblemNumber("12 #2\n{x}"), "#2\n{x}");
    EXPECT_EQ(DropLeadingProblemNumber("#2\n{x}"), "#2\n{x}");
    EXPECT_EQ(DropLeadingProblemNumber("a1 #2"), "a1 #2");
}

TEST(ClipboardText, PositionsThatReadDifferentlyOnTheirOwn) {
    // A double step beside an enemy pawn: en passant only the line allows.
    TBoardFixture ep("4k3/8/8/8/3p4/8/4P3/R3K2R");
    TChessboard* a = PlayMoveList(ep.board, "e2-e4");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(IsReinterpretedIndependently(*a, ep.board));
    // The king went away and back: the squares suggest castling, the line not.
    TBoardFixture castle("4k3/8/8/8/8/8/8/R3K2R");
    TChessboard* b = PlayMoveList(castle.board, "Ke1-d1 Ke8-d8 Kd1-e1");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(IsReinterpretedIndependently(*b, castle.board));
    TChessboard* c = PlayMoveList(castle.board, "Ra1-a2 Ke8-d8 Ra2-a3");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(IsReinterpretedIndependently(*c, castle.board));
}

}  // namespace
