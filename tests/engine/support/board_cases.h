#pragma once
// Tables of named positions with the answer a test expects of each: one
// loop per kind of case, so that a table is all a test has to write.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "test_boards.h"

struct BoardCase {
    const char* name;
    const char* fen;
    bool expected;
};
// A question about one square of the position.
struct SquareCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};
// A question about the position after one move (text as Play reads it).
struct MoveCase {
    const char* name;
    const char* fen;
    const char* move;
    bool expected;
};

template <size_t N, class Answer>
void ExpectEachBoard(const BoardCase (&cases)[N], Answer&& answer) {
    for (const BoardCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(answer(t.board), c.expected) << c.name;
    }
}

template <size_t N, class Answer>
void ExpectEachSquare(const SquareCase (&cases)[N], Answer&& answer) {
    for (const SquareCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(answer(t.board, Sq(c.square)), c.expected) << c.name;
    }
}

template <size_t N, class Answer>
void ExpectEachAfterMove(const MoveCase (&cases)[N], Answer&& answer) {
    for (const MoveCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* after = Play(t.board, c.move);
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(answer(*after), c.expected) << c.name;
    }
}

// "e4 d5" for a list of squares, "--" for 0xFF.
inline std::string SquareNames(const uint8_t* squares, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (!s.empty()) s += ' ';
        if (squares[i] == NO_SQUARE) {
            s += "--";
        } else {
            s += char('a' + (squares[i] & 7));
            s += char('1' + (squares[i] >> 3));
        }
    }
    return s;
}
template <class List>
std::string SquareNames(const List& list) {
    return SquareNames(list.m_aSquares, list.m_byCount);
}
