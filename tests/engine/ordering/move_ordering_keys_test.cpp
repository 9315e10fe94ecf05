// Move-ordering keys: the keys of each rule as a table, and the reply
// helpers of one black rook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ordering/move_ordering_keys.h"
#include "engine/support/test_boards.h"

namespace {

TMove MoveOf(const char* text, bool white) {
    TMove m{};
    m.ParseFullDescription(text, white);
    return m;
}

struct KeyCase {
    const char* name;
    const char* fen;
    const char* move;
    int key;
};

TEST(MoveSortKeys, KeyTable) {
    const KeyCase cases[] = {
        {"a check that threatens nothing", "4k3/8/8/8/8/8/8/R3K3 w", "Ra1-a8", -8},
        {"a quiet move threatening mate in one", "k7/8/1K6/8/8/8/8/6R1 w", "Rg1-g2", -4},
        {"a check promoting to a safe queen", "k7/2P5/8/8/8/8/8/4K3 w", "c7-c8Q", -12},
        {"a check promoting to a queen the king takes", "8/1kP5/8/8/8/8/8/4K3 w", "c7-c8Q", -8},
        {"a knight left en prise, a black promotion threatened", "4k3/8/8/7b/8/8/p7/4K1N1 w", "Ng1-f3", 6},
        {"a pinned rook's move is refused", "4r1k1/8/8/8/8/8/4R3/4K3 w", "Re2-d2", 127},
    };
    for (const KeyCase& c : cases) {
        TestBoard t(c.fen);
        TMove moves[1] = {MoveOf(c.move, true)};
        const uint8_t legal = AssignMoveSortKeys(t.board, 1, moves);
        EXPECT_EQ(moves[0].m_chScore, c.key) << c.name;
        EXPECT_EQ(legal, c.key == 127 ? 0 : 1) << c.name;
    }
}

TEST(MoveSortKeys, RefusedMovesSortToTheEndAndAllRefusedGivesZero) {
    TestBoard t("4r1k1/8/8/8/8/8/4R3/4K3 w");
    TMove moves[3] = {MoveOf("Re2-d2", true), MoveOf("Re2-e5", true), MoveOf("Re2-f2", true)};
    EXPECT_EQ(AssignMoveSortKeys(t.board, 3, moves), 1);
    EXPECT_EQ(MoveOrder(moves, 3), "e2-e5 e2-d2 e2-f2");
    EXPECT_EQ(moves[1].m_chScore, 127);
    TMove refused[2] = {MoveOf("Re2-d2", true), MoveOf("Re2-f2", true)};
    EXPECT_EQ(AssignMoveSortKeys(t.board, 2, refused), 0);
    EXPECT_EQ(refused[0].m_chScore, 127);
    EXPECT_EQ(refused[1].m_chScore, 127);
}

TEST(CheckingMoveSortKeys, KeyTable) {
    // Ra1:a8 mates on the back rank: a mate first, even as a rook capture.
    TestBoard mate("r6k/6pp/8/8/8/8/8/R5K1 w");
    TMove moves[2] = {MoveOf("Kg1-f1", true), MoveOf("Ra1:a8", true)};
    EXPECT_EQ(AssignCheckingMoveSortKeys(mate.board, moves, 2), 2);
    EXPECT_EQ(moves[0].m_chScore, -128);
    EXPECT_EQ(MoveOrder(moves, 2), "a1-a8 g1-f1");
    // A rook capture without a white queen: -64.
    TestBoard rook("7k/8/8/8/r7/8/8/R5K1 w");
    TMove capture[1] = {MoveOf("Ra1:a4", true)};
    AssignCheckingMoveSortKeys(rook.board, capture, 1);
    EXPECT_EQ(capture[0].m_chScore, -64);
    // A safe queen check: -32; a quiet move keeps its key.
    TestBoard queen("7k/8/8/8/8/8/8/Q5K1 w");
    TMove q[2] = {MoveOf("Qa1-a8", true), MoveOf("Qa1-b1", true)};
    q[1].m_chScore = 3;
    AssignCheckingMoveSortKeys(queen.board, q, 2);
    EXPECT_EQ(q[0].m_chScore, -32);
    EXPECT_EQ(q[1].m_chScore, 3);
    // Past the rook capture and the checks: the key the caller gave stays.
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        int8_t key;
    } cases[] = {
        {"a rook capture that leaves the queen en prise, no check", "4k3/1b6/8/8/r7/8/8/R5KQ w", "Ra1:a4", 0},
        {"a rook capture with the queen safe", "4k3/8/8/8/r7/8/8/R5KQ w", "Ra1:a4", -64},
        {"a double check", "4k3/8/8/8/4N3/8/8/4R1K1 w", "Ne4-d6", -32},
        {"a queen check where the queen can be taken", "4k3/6n1/8/8/8/8/8/3QK3 w", "Qd1-h5", 0},
        {"the same queen check safe", "4k3/8/8/8/8/8/8/3QK3 w", "Qd1-h5", -32},
        {"a check by another piece", "4k3/8/8/8/8/8/8/R3K3 w", "Ra1-a8", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove m[1] = {MoveOf(c.move, true)};
        m[0].m_chScore = 0;
        EXPECT_EQ(AssignCheckingMoveSortKeys(t.board, m, 1), 1) << c.name;
        EXPECT_EQ(m[0].m_chScore, c.key) << c.name;
    }
}

TEST(BlackRookReplies, FavourMovesNextToWhiteKing) {
    // King a1: b1 and a2 lie next to it on its rank and file: -18 each.
    TestBoard corner("4k3/8/8/8/8/8/1r6/K7 b");
    TMove moves[3] = {MoveOf("Rb2-b5", false), MoveOf("Rb2-b1", false), MoveOf("Rb2-a2", false)};
    for (TMove& m : moves) m.m_chScore = 0;
    FavourMovesNextToWhiteKing(corner.board, moves, 3);
    EXPECT_EQ(MoveOrder(moves, 3), "b2-b1 b2-a2 b2-b5");
    EXPECT_EQ(moves[0].m_chScore, -18);
    EXPECT_EQ(moves[1].m_chScore, -18);
    // King e4: only the fallback -4.
    TestBoard centre("4k3/8/8/8/4K3/8/8/3r4 b");
    TMove c[2] = {MoveOf("Rd1-d2", false), MoveOf("Rd1-d4", false)};
    c[0].m_chScore = c[1].m_chScore = 0;
    FavourMovesNextToWhiteKing(centre.board, c, 2);
    EXPECT_EQ(MoveOrder(c, 2), "d1-d4 d1-d2");
    EXPECT_EQ(c[0].m_chScore, -4);
    // d3 is next to the king on a diagonal: the fallback wants its file or rank.
    TMove diagonal[1] = {MoveOf("Rd1-d3", false)};
    diagonal[0].m_chScore = 0;
    FavourMovesNextToWhiteKing(centre.board, diagonal, 1);
    EXPECT_EQ(diagonal[0].m_chScore, 0);
    // A score already near the bottom stays there: wrapping round would give
    // a positive score, or 127, the mark of a dropped reply.
    TMove low[2] = {MoveOf("Rb2-b1", false), MoveOf("Rb2-b5", false)};
    low[0].m_chScore = -120;
    low[1].m_chScore = 0;
    FavourMovesNextToWhiteKing(corner.board, low, 2);
    EXPECT_EQ(MoveOrder(low, 2), "b2-b1 b2-b5");
    EXPECT_EQ(low[0].m_chScore, -128);
}

TEST(BlackRookReplies, AllListedMovesByOnePiece) {
    TestBoard t("4k3/8/8/8/8/8/1r6/K6n b");
    TMove moves[3] = {MoveOf("Rb2-b5", false), MoveOf("Nh1-g3", false), MoveOf("Rb2-b1", false)};
    moves[0].m_chScore = 0;
    moves[1].m_chScore = 127;  // refused moves end the look
    moves[2].m_chScore = 0;
    EXPECT_TRUE(AreAllListedMovesByOnePiece(t.board, moves, 3));
    moves[1].m_chScore = 0;
    EXPECT_FALSE(AreAllListedMovesByOnePiece(t.board, moves, 3));
    // A pawn's moves never count as one piece's.
    TestBoard pawn("4k3/4p3/8/8/8/8/8/K7 b");
    TMove steps[2] = {MoveOf("e7-e6", false), MoveOf("e7-e5", false)};
    steps[0].m_chScore = steps[1].m_chScore = 0;
    EXPECT_FALSE(AreAllListedMovesByOnePiece(pawn.board, steps, 2));
}

}  // namespace
