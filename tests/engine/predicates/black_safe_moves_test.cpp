// Black pieces with a safe move: the single-piece tests, their counts after
// a white pass, and the minimum White can leave with a quiet move.
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/black_mobility.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(BlackSafeMoves, SinglePiece) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool capturesOnly;
        bool safe, relaxed;
    };
    const Case cases[] = {
        // The knight's two squares are both taken; the king in the centre has
        // room, so the loss counts only for the plain test.
        {"a knight whose every square loses it", "8/2R5/8/3k4/8/8/P7/n6K b", "a1", false, false, true},
        {"the same knight with one square held", "8/2R5/8/3k4/8/8/8/n6K b", "a1", false, true, true},
        // Ke4-f5 leaves the king on h6 only Kh5, met by Rh7 mate.
        {"the same loss when White can then shut the king in", "8/2R5/7k/8/4K3/8/P7/n7 b", "a1", false, false,
         false},
        // Losing the pawn costs the relaxed test nothing: the king is free.
        {"a push onto a square a pawn and a rook take", "4k3/8/8/8/3p4/8/2P5/3R2K1 b", "d4", false, false, true},
        {"the same push defended by a knight", "4k3/8/8/8/3p1n2/8/2P5/3R2K1 b", "d4", false, true, true},
        {"a push no white pawn covers", "4k3/8/8/8/3p4/8/8/6K1 b", "d4", false, true, true},
        {"the same push not asked for", "4k3/8/8/8/3p4/8/8/6K1 b", "d4", true, false, false},
        {"a pawn's capture", "4k3/8/8/8/3p4/2N5/8/6K1 b", "d4", true, true, true},
        {"every king move allows a mate in one", "7k/5K2/8/8/8/8/8/6R1 b", "h8", false, false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        EXPECT_EQ(Unchanged(b, [&] { return HasBlackPieceSafeMove(b, Sq(c.square), c.capturesOnly); }), c.safe)
            << c.name;
        EXPECT_EQ(Unchanged(b, [&] { return HasBlackPieceSafeMoveRelaxed(b, Sq(c.square), c.capturesOnly); }),
                  c.relaxed)
            << c.name;
    }
}

TEST(BlackSafeMoves, CountsAfterWhitePass) {
    struct Case {
        const char* name;
        const char* fen;
        int safe, relaxed;
        std::vector<const char*> listed;
    };
    const Case cases[] = {
        {"White passes; the knight loses itself, the king is free", "8/2R5/8/3k4/8/8/P7/n6K w", 1, 2, {"d5"}},
        {"a rook checks White: after the pass it counts untested", "8/8/8/8/8/7k/8/r6K w", 2, 2, {"a1", "h3"}},
        {"after that pass a pawn counts by its push", "8/8/8/8/p7/7k/8/r6K w", 3, 2, {"a1", "a4", "h3"}},
        {"in double check nothing is exempt", "8/8/8/8/8/5b1k/8/r6K w", 3, 3, {"a1", "f3", "h3"}},
        // The push a3-a2 loses the pawn to the rook, but after a pass in
        // check a legal move is enough.
        {"after a pass in double check legal moves count", "k7/8/8/8/8/p4bn1/2R5/7K w", 4, 3, {"a3", "a8", "f3", "g3"}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        TSmallSquareList list{};
        EXPECT_EQ(Unchanged(b, [&] { return ListBlackPiecesWithSafeMove(b, &list); }), c.safe) << c.name;
        EXPECT_EQ(list.m_byCount, c.listed.size()) << c.name;
        for (const char* s : c.listed) EXPECT_TRUE(list.Contains(Sq(s))) << c.name << ": " << s;
        EXPECT_EQ(Unchanged(b, [&] { return CountBlackPiecesWithSafeMoveRelaxed(b); }), c.relaxed) << c.name;
        EXPECT_EQ(Unchanged(b, [&] { return ListBlackPiecesWithSafeMove(b, nullptr); }), c.safe) << c.name;
    }
}

TEST(BlackSafeMoves, MinimumAfterWhiteMoveAndConfinement) {
    struct Case {
        const char* name;
        const char* fen;
        int minimum;
        bool cannotConfine;
    };
    const Case cases[] = {
        {"White has no move at all", "8/8/8/8/8/1q6/2k5/K7 w", 2, true},
        // Qh7 leaves only Kb8, met by Qb7 mate; Qh2 stalemates.
        {"a quiet queen move leaves only unsafe moves", "k7/8/1K6/8/8/8/8/7Q w", 0, false},
        {"a lone king in the open keeps its moves", "8/8/8/4k3/8/8/8/K7 w", 1, true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        EXPECT_EQ(Unchanged(b, [&] { return MinBlackPiecesWithSafeMoveAfterWhiteMove(b); }), c.minimum) << c.name;
        EXPECT_EQ(Unchanged(b, [&] { return CanNoWhiteMoveConfineBlackKing(b); }), c.cannotConfine) << c.name;
    }
}

}  // namespace
