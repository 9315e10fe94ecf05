#pragma once
// Helpers of the predicate tests: a check that a call left the record as it
// was, the table runners, and squares, moves and lines by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/chessboard.h"
#include "test_boards.h"

// Runs fn() and stops the calling test (a fatal failure) when the record
// differs afterwards in any byte; for the walks over many positions.
template <class Fn>
void AssertUnchangedBy(TChessboard& b, const char* what, Fn&& fn) {
    const TChessboard before = b;
    fn();
    ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0) << what;
}

// Runs fn() and fails when the record differs afterwards in any byte.
template <class Fn>
auto Unchanged(TChessboard& b, Fn&& fn, const std::string& what = "") {
    const TChessboard before = b;
    auto result = fn();
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0) << "the record changed: " << what;
    return result;
}

inline uint8_t F(const char* square) { return FileOf(Sq(square)); }
inline uint8_t R(const char* square) { return RankOf(Sq(square)); }

// A move from its text ("Ng1-f3", "e7:d8Q", "0-0").
inline TMove ParsedMove(const char* text, bool white = true) {
    TMove m{};
    m.ParseFullDescription(text, white);
    return m;
}

// Plays the moves one after another on the ply stack; null when one is refused.
inline TChessboard* PlayLine(TChessboard& root, std::initializer_list<const char*> moves) {
    TChessboard* p = &root;
    for (const char* m : moves)
        if (!(p = Play(*p, m))) return nullptr;
    return p;
}

// The same for a line written as one text ("Rh1-h2 Ke8-d8"); the root
// itself for null or an empty text.
inline TChessboard* PlayLineText(TChessboard& root, const char* line) {
    TChessboard* p = &root;
    std::string text = line ? line : "";
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at && !(p = Play(*p, text.substr(at, end - at).c_str()))) return nullptr;
        at = end + 1;
    }
    return p;
}

// Installs the SH_DONTLETFIGUREUNBLOCK list of the squares.
inline void ListFigures(TChessboard& b, std::initializer_list<const char*> squares) {
    uint8_t s[8];
    uint8_t n = 0;
    for (const char* q : squares) s[n++] = Sq(q);
    SetDontLetFigureUnblockSquares(b, n, s);
}

// The squares of a list in their order, e.g. "h8 d3".
inline std::string ListedSquares(const TSmallSquareList& list) {
    std::string s;
    for (unsigned i = 0; i < list.m_byCount; ++i)
        s += std::string(s.empty() ? "" : " ") + char('a' + FileOf(list.m_aSquares[i])) +
             char('1' + RankOf(list.m_aSquares[i]));
    return s;
}

// Table cases: a named position, optionally a square or a move of it, and
// the answer expected.
struct NamedCase {
    const char* name;
    const char* fen;
    bool expected;
};
struct SquareCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};
struct MoveCase {
    const char* name;
    const char* fen;
    const char* move;
    bool expected;
};

// Asks ask(board, case) on each case's position: the answer must be the
// case's and the record must come back unchanged.
template <class Case, size_t N, class Ask>
void ExpectTable(const Case (&cases)[N], Ask&& ask) {
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return bool(ask(t.board, c)); }, c.name), c.expected) << c.name;
    }
}

// The same on the position after the case's move (MoveCase).
template <size_t N, class Ask>
void ExpectTableAfterMove(const MoveCase (&cases)[N], Ask&& ask) {
    for (const MoveCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = Play(t.board, c.move);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*p, [&] { return bool(ask(*p)); }, c.name), c.expected) << c.name;
    }
}
