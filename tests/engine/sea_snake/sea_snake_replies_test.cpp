// The small tests of the sea-snake finder and its forcing lines: Black's
// mate in one, pawns beside entombed bishops, list sets, the replies that
// escape the short mate tests, a check forcing one named reply, and the
// file contested above a square.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/predicates/incremental_generation.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/sea_snake/sea_snake_replies.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/test_boards.h"

namespace {

// Ra8-a1 decides the rows: with the pawns g2 and h2 in place it mates Kh1, the rook f1 could take
// on a1, and without the pawns the king steps up to the second rank.
TEST(SeaSnakeFinderPieces, CanBlackMateInOne) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"back-rank mate on a1", "r5k1/8/8/8/8/8/6PP/7K b", true},
        {"the rook on f1 covers a1", "r5k1/8/8/8/8/8/6PP/5R1K b", false},
        {"a check White answers", "r5k1/8/8/8/8/8/8/7K b", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 10);
        t.board.m_nHeuristics = SH_SEASNAKE;
        // The call must leave both heuristic fields as it found them, so the parameters are saved
        // here, and the flags were set to one known value.
        const uint32_t params = t.board.m_nHeurParams;
        EXPECT_EQ(CanBlackMateInOne(t.board), c.expected) << c.name;
        EXPECT_EQ(t.board.m_nHeuristics, uint32_t(SH_SEASNAKE)) << c.name;
        EXPECT_EQ(t.board.m_nHeurParams, params) << c.name;
    }
}

// The expected pawns stand in rising square numbers because the list is compared entry by entry:
// b5 = 33, d5 = 35, b7 = 49, d7 = 51.
TEST(SeaSnakeFinderPieces, PawnsBesideEntombedBishops) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<const char*> pawns;
    } cases[] = {
        {"bishop in the corner behind its pawn", "k6b/6pp/6P1/8/8/8/8/7K w", {"g7"}},
        {"bishop with a free diagonal", "k1b5/1p6/1P6/8/8/8/8/7K w", {}},
        {"a white man beside the bishop", "k1b5/1p1P4/1P6/8/8/8/8/7K w", {}},
        {"two pawns around a walled bishop", "k7/1p1p4/2b5/1p1p4/1P1P4/8/8/7K w", {"b5", "d5", "b7", "d7"}},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        ListPawnsBesideEntombedBishops(t.board);
        // The result is left in the search context, not returned.
        const TSmallSquareList& got = t.board.m_pSearchContext->m_SeaSnakeBishopPawns;
        ASSERT_EQ(got.m_byCount, c.pawns.size()) << c.name;
        for (size_t i = 0; i < c.pawns.size(); ++i) EXPECT_EQ(got.m_aSquares[i], Sq(c.pawns[i])) << c.name;
    }
}

// Fills the list in the given order without looking for duplicates, so that a row can fix the
// order; the caller must stay within the list's array.
TSmallSquareList ListOf(std::vector<uint8_t> squares) {
    TSmallSquareList l{};
    for (uint8_t s : squares) l.m_aSquares[l.m_byCount++] = s;
    return l;
}

// {1, 2} and {1, 4} have equal counts, so only a comparison of the members tells them apart.
TEST(SeaSnakeFinderPieces, SquareListsEqualAsSets) {
    const struct {
        const char* name;
        std::vector<uint8_t> a, b;
        bool expected;
    } cases[] = {
        {"both empty", {}, {}, true},
        {"same squares in another order", {1, 2, 3}, {3, 1, 2}, true},
        {"one more square", {1, 2}, {1, 2, 3}, false},
        {"same count, another square", {1, 2}, {1, 4}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(AreSquareListsEqualAsSets(ListOf(c.a), ListOf(c.b)), c.expected) << c.name;
}

// Black has three replies in both rows: Kg8, a6 and a5. With the rook on b1 each is answered by
// Rb8 mate, so 0 remain; against a bare king all 3 do.
TEST(SeaSnakeReplies, KeepBlackRepliesEscapingMate) {
    const struct {
        const char* name;
        const char* fen;
        unsigned kept;
    } cases[] = {
        {"every reply is mated at once", "7k/p7/6K1/8/8/8/8/1R6 b", 0},
        {"no white man to mate", "7k/p7/6K1/8/8/8/8/8 b", 3},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 2);
        // Two half-moves are just enough for the reply and White's mating answer.
        t.board.m_shPliesLeft = 2;
        TMove moves[256];
        const uint8_t n = GenerateLegalBlackMoves(t.board, moves);
        EXPECT_EQ(KeepBlackRepliesEscapingMate(t.board, moves, n), c.kept) << c.name;
    }
}

// The named move must be Black's sole answer to some check, unless a check mates, when the squares
// no longer matter. In the last row Ra1+ allows Kb8 and Kb7, and Rb8+ allows Kxb8 and Ka7, so a
// move to b8 is possible both times but not forced.
TEST(SeaSnakeReplies, WhiteCheckForcingReply) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    } cases[] = {
        {"a mating check, whatever the squares", "7k/p7/6K1/8/8/8/8/1R6 w", "a1", "a2", true},
        {"Ra1+ leaves only Kb8", "k7/8/2K5/8/8/8/8/7R w", "a8", "b8", true},
        {"Rh8+ leaves only Ka7", "k7/8/2K5/8/8/8/8/7R w", "a8", "a7", true},
        {"no check leaves Kb7", "k7/8/2K5/8/8/8/8/7R w", "a8", "b7", false},
        {"checks leave two replies", "k7/8/8/8/8/8/8/1R4K1 w", "a8", "b8", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 3);
        t.board.m_shPliesLeft = 3;
        EXPECT_EQ(HasWhiteCheckForcingReply(t.board, Sq(c.from), Sq(c.to)), c.expected) << c.name;
    }
}

// The squares above d2 start at d3. Ra5 reaches d5 unless it is X or ignored; a knight counts by
// standing on d4 but not on d3; Kc3 could step to d3 or d4, but Rd1 guards both.
TEST(SeaSnakeReplies, FileAboveContestedByBlack) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;  // (F, R)
        // Where X is h1 it names the white king's square, so no black man is left out.
        const char* except;  // X
        const char* ignored;  // in m_SnakeIgnoredSquares, nullptr none
        bool expected;
    } cases[] = {
        {"nothing reaches the file", "k7/8/8/8/8/8/8/7K w", "d2", "h1", nullptr, false},
        {"a rook reaches d5", "k7/8/8/r7/8/8/8/7K w", "d2", "h1", nullptr, true},
        {"the rook is X", "k7/8/8/r7/8/8/8/7K w", "d2", "a5", nullptr, false},
        {"the rook is ignored", "k7/8/8/r7/8/8/8/7K w", "d2", "h1", "a5", false},
        {"a black man right above does not count by itself", "k7/8/8/8/8/3n4/8/7K w", "d2", "h1", nullptr, false},
        {"a black man two squares above", "k7/8/8/8/3n4/8/8/7K w", "d2", "h1", nullptr, true},
        {"the black king reaches an unguarded square", "8/8/8/8/8/2k5/8/7K w", "d2", "h1", nullptr, true},
        {"the black king does not take a guarded square", "8/8/8/8/8/2k5/8/3R3K w", "d2", "h1", nullptr, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TSquareList& ignored = t.board.m_pSearchContext->m_SnakeIgnoredSquares;
        // Emptied first, so that a row's answer depends on its own ignored square alone.
        ignored.Clear();
        if (c.ignored) ignored.AddUnique(Sq(c.ignored));
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(IsFileAboveContestedByBlack(t.board, FileOf(s), RankOf(s), Sq(c.except)), c.expected) << c.name;
    }
}

// The knight on e8 blocks the pawn while it stays, and wherever it goes it attacks e8 again, since
// knight moves run both ways. From c7 it can take a queen made there.
TEST(SeaSnakeReplies, WhiteForcesMateOrQueen) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"mate in one", "7k/p7/6K1/8/8/8/8/1R6 w", true},
        {"a queen Black cannot win", "k7/4P3/8/8/8/8/8/7K w", true},
        {"the knight wins the queen or blocks the pawn", "k7/2n1P3/8/8/8/8/8/7K w", false},
        {"a knight on e8 guards the square wherever it goes", "k3n3/4P3/8/8/8/8/8/7K w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 3);
        t.board.m_shPliesLeft = 3;
        EXPECT_EQ(CanWhiteForceMateOrQueen(t.board), c.expected) << c.name;
    }
}

}  // namespace
