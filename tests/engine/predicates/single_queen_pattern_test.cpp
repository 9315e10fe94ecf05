// The single-queen mate pattern: walled-in black figures, white men behind
// defended black pawns, and the routine that switches SH_SINGLEQUEENMATE on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_mating_squares.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/test_boards.h"

namespace {

// Black's knight and rook are walled in, the white king stands behind g4
// (defended by the rook), the queen on d1 is White's only free man.
constexpr const char* kPattern = "k6n/5p2/5Pp1/5prp/5PpP/6K1/8/3Q4 w";

// Each position is asked in both forms because neither includes the other: kPattern passes only
// the plain form, while the pawn b7 behind its own king on b6 passes only the strict one.
TEST(SingleQueenPattern, BlockedBlackFigures) {
    const struct {
        const char* name;
        const char* fen;
        // The two bishop rows differ in where the pawn pair stands. On g7 and g6 it shuts the only
        // diagonal of h8; on h7 and h6 it leaves g7 open, and one free move is enough for a no.
        bool plain;
        bool strict;
    } cases[] = {
        {"walled-in knight and rook; pawns stopped by white men", kPattern, true, false},
        {"a pawn with its own king in front; the path ends on the white king", "8/1p6/1k6/8/1K6/8/8/8 w", false, true},
        {"a pawn with a free file promotes", "8/1p6/8/8/8/8/8/k6K w", false, false},
        {"a pawn with a white man to take", "k7/1p6/1PN5/8/8/8/8/7K w", false, false},
        {"a bishop with a free diagonal", "k6b/7p/7P/8/8/8/8/7K w", false, false},
        {"a bishop walled in the corner", "k6b/6p1/6P1/8/8/8/8/7K w", true, false},
        {"a knight with a free target", "k6n/5p2/5P2/8/8/8/8/7K w", false, false},
        {"a queen with its king beside it", "kq6/pp6/PP6/8/8/8/8/7K w", false, false},
        {"the path rule: the white man on the way is stopped, the pawn behind it is not",
         "8/1p6/2N5/2p5/1K6/8/8/k7 w", false, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(AreAllBlackFiguresBlocked(t.board, false), c.plain) << c.name;
        EXPECT_EQ(AreAllBlackFiguresBlocked(t.board, true), c.strict) << c.name;
    }
}

// The asked square is empty in each row: the predicate judges a black pawn as if it had just
// arrived there.
TEST(SingleQueenPattern, ArrivingBlackPawnStopped) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        // Stopped also means that no capture leads on. From d6 the pawn may take the knight c5 and
        // run down the c-file, so the black pawn d3 alone does not stop it; with another on c3
        // both ways are shut. On the first rank there is nothing left to stop.
        bool expected;
    } cases[] = {
        {"a black man lower on the file", "k7/8/8/8/8/3p4/8/7K w", "d6", true},
        {"the white king lower on the file", "k7/8/8/8/8/3K4/8/8 w", "d6", true},
        {"an open file", "k7/8/8/8/8/8/8/7K w", "d6", false},
        {"on the first rank", "k7/8/8/8/8/8/8/7K w", "d1", false},
        {"a white man to take, whose own file is open", "k7/8/8/2N5/8/3p4/8/7K w", "d6", false},
        {"a white man to take, whose own file is stopped", "k7/8/8/2N5/8/2pp4/8/7K w", "d6", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(IsArrivingBlackPawnStopped(t.board, FileOf(s), RankOf(s)), c.expected) << c.name;
    }
}

TEST(SingleQueenPattern, Pattern) {
    const struct {
        const char* name;
        const char* fen;
        // The limit is inclusive: on the same board 8 half-moves pass and 7 fail, in both forms.
        uint16_t plies;
        bool withQueen;     // IsSingleQueenMatePattern(false)
        // This form also accepts a board without a queen if a pawn can promote safely with White
        // to move. The pawn c7 qualifies while the black king is on a8; with the king on b7, next
        // to the uncovered c8, it does not.
        bool afterPromotion;  // IsSingleQueenMatePatternAfterPromotion(false)
    } cases[] = {
        {"the pattern", kPattern, 9, true, true},
        {"eight half-moves left", kPattern, 8, true, true},
        {"seven half-moves left", kPattern, 7, false, false},
        {"a free white rook", "k6n/5p2/5Pp1/5prp/5PpP/6K1/3R4/3Q4 w", 9, false, false},
        {"the white king not behind a black pawn", "k6n/5p2/5Pp1/5prp/5PpP/6N1/8/2KQ4 w", 9, false, false},
        {"two white queens", "k6n/5p2/5Pp1/5prp/5PpP/6K1/8/3QQ3 w", 9, false, false},
        {"no queen, a safe promotion on c8", "k6n/2P2p2/5Pp1/5prp/5PpP/6K1/8/8 w", 9, false, true},
        {"no queen, c8 next to the black king and uncovered", "7n/1kP2p2/5Pp1/5prp/5PpP/6K1/8/8 w", 9, false,
         false},
        {"no queen and Black to move", "k6n/2P2p2/5Pp1/5prp/5PpP/6K1/8/8 b", 10, false, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, c.plies);
        // Written directly so that both predicates read exactly the row's count.
        t.board.m_shPliesLeft = c.plies;
        // Taken before either predicate runs, so one comparison afterwards covers both: a
        // promotion tried on the board has to be undone in the squares and in the piece counts.
        const TChessboard before = t.board;
        EXPECT_EQ(IsSingleQueenMatePattern(t.board, false), c.withQueen) << c.name;
        EXPECT_EQ(IsSingleQueenMatePatternAfterPromotion(t.board, false), c.afterPromotion) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aBoard, t.board.m_aBoard, 64), 0) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aPieceCounts, t.board.m_aPieceCounts, sizeof before.m_aPieceCounts), 0)
            << c.name;
    }
}

TEST(SingleQueenPattern, TrySetHeuristic) {
    const struct {
        const char* name;
        const char* fen;
        bool alreadySet;
        bool expected;
        // -1 stands where nothing was switched on, 0 where the plain form was chosen.
        int mode;  // m_chSingleQueenMode afterwards
    } cases[] = {
        {"the pattern with mating squares", kPattern, false, true, 0},
        {"Black in check", "k6n/5p2/5Pp1/5prp/5PpP/6K1/8/Q7 b", false, false, -1},
        {"no pattern", "k7/8/8/8/8/8/8/3QK3 w", false, false, -1},
        {"no pattern, the bit already on: kept, variant untouched", "k7/8/8/8/8/8/8/3QK3 w", true, true, 7},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 10);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        // A placeholder move, so that the later check for an empty list can only pass if the
        // routine cleared it.
        ctx.m_vContextMoves.push_back(TMove{1, 2, 0, 0});
        if (c.alreadySet) {
            t.board.m_nHeuristics |= SH_SINGLEQUEENMATE;
            // Neither table expects the routine itself to choose 7, so finding it afterwards shows
            // that an already set bit leaves the mode alone, even though the call still returns
            // true.
            ctx.m_chSingleQueenMode = 7;
        }
        EXPECT_EQ(TrySetSingleQueenMateHeuristic(t.board), c.expected) << c.name;
        EXPECT_EQ((t.board.m_nHeuristics & SH_SINGLEQUEENMATE) != 0, c.expected) << c.name;
        EXPECT_EQ(ctx.m_chSingleQueenMode, c.mode) << c.name;
        // Clearing the moves is asked only of a fresh switch-on; the row with the bit already set
        // makes no claim about the list.
        if (c.expected && !c.alreadySet) {
            EXPECT_TRUE(ctx.m_vContextMoves.empty()) << c.name;
            if (c.mode == 0) {
                // In mode 0 the context must carry the same squares that a fresh packing of this
                // board yields.
                EXPECT_EQ(ctx.m_nSingleQueenMateSquares, PackSingleQueenMatingSquares(t.board)) << c.name;
            }
        }
    }
}

// The window's set-up of the shown position: its strict test does not ask
// for the search's 8 half-moves; everything else is the search's set-up.
TEST(SingleQueenPattern, WindowSetUpWithoutTheHalfMoveLimit) {
    // Bishop a1 and rook a2 walled in by their pawns, the white king behind
    // b2 (defended by the bishop), the queen free.
    constexpr const char* kCorner = "7k/8/8/8/8/p2Q4/rp6/bK6 w";
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        // At five and seven half-moves the two routines differ, at nine they agree on the result
        // and on mode 1. A missing pattern or a black king in check stops both, so the window's
        // form drops the limit and not the other conditions.
        bool window;  // TrySetSingleQueenMateHeuristicForWindow
        int windowMode;
        bool search;  // TrySetSingleQueenMateHeuristic
        int searchMode;
    } cases[] = {
        {"five half-moves: only the window's strict test holds", kCorner, 5, true, 1, false, -1},
        {"seven half-moves", kCorner, 7, true, 1, false, -1},
        {"nine half-moves: both (no mating square for the plain form)", kCorner, 9, true, 1, true, 1},
        {"no pattern", "k7/8/8/8/8/8/8/3QK3 w", 5, false, -1, false, -1},
        {"Black in check", "7k/8/8/8/8/p7/rp6/bK5Q b", 5, false, -1, false, -1},
    };
    for (const auto& c : cases) {
        for (const bool window : {true, false}) {
            // Each routine needs its own board. A successful call leaves the bit set, and a set
            // bit alone makes the search's routine return true, so at five half-moves a shared
            // board would turn its expected no into a yes.
            TestBoard t(c.fen, c.plies);
            t.board.m_shPliesLeft = c.plies;
            TSearchContext& ctx = *t.board.m_pSearchContext;
            ctx.m_vContextMoves.push_back(TMove{1, 2, 0, 0});
            const bool got =
                window ? TrySetSingleQueenMateHeuristicForWindow(t.board) : TrySetSingleQueenMateHeuristic(t.board);
            const std::string what = std::string(c.name) + (window ? " (window)" : " (search)");
            EXPECT_EQ(got, window ? c.window : c.search) << what;
            // The return value and the heuristic bit must agree in every row.
            EXPECT_EQ((t.board.m_nHeuristics & SH_SINGLEQUEENMATE) != 0, got) << what;
            EXPECT_EQ(ctx.m_chSingleQueenMode, window ? c.windowMode : c.searchMode) << what;
            if (got) {
                EXPECT_TRUE(ctx.m_vContextMoves.empty()) << what;
            }
        }
    }
    // The strict test itself: the search's form asks for 8 half-moves.
    TestBoard t(kCorner, 5);
    t.board.m_shPliesLeft = 5;
    EXPECT_TRUE(TestSingleQueenMateVariantOne(t.board));
    EXPECT_FALSE(IsSingleQueenMatePatternAfterPromotion(t.board, true));
    // Only the count changes between the two calls on this board, so the earlier no came from the
    // half-move limit and not from the position.
    t.board.m_shPliesLeft = 9;
    EXPECT_TRUE(IsSingleQueenMatePatternAfterPromotion(t.board, true));
}

}  // namespace
