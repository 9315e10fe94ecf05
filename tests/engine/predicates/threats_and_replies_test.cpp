// Mate threats and short forcing tests, and the strength of black replies.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/predicates/incremental_generation.h"
#include "engine/mate/mate_threats.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/ordering/reply_strength.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Tables of positions with known answers drive the mate-threat, rook-winning, promotion and
// reply-strength predicates. Most calls go through a wrapper that hands back the answer and also
// checks that the record is unchanged. The mate and promotion tests ask about the position as set
// up. The reply tests first play a line and judge the board at its end, because the answer depends
// on the last move and on the boards before it. The sorting tests then look at the return value,
// the scores and the order that those judgements lead to.
TEST(MateThreats, ThreatsAndMatesInTwo) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        char test;  // T threatens mate in one (Black to move), W mate in two or threat (White to move)
        bool expected;
    };
    // The rook mate on h8 stands in two rows that differ only in the half-moves left: with 1 the
    // answer is false, with 3 it is true. In the quiet row Kc6-b6 leaves only Ka8-b8, and Rh1-h8
    // mates, which uses exactly the three half-moves given.
    const Case cases[] = {
        {"after a black pass the rook mates", "k7/8/1K6/8/8/8/8/7R b", 4, 'T', true},
        {"no mate after a pass", "k7/8/8/8/8/8/8/K6R b", 4, 'T', false},
        {"Black in check cannot pass: no threat", "k6R/8/1K6/8/8/8/8/8 b", 4, 'T', false},
        {"one half-move left: never, though a mate in one is there", "k7/8/1K6/8/8/8/8/7R w", 1, 'W', false},
        {"a check that leaves Black no move counts", "k7/8/1K6/8/8/8/8/7R w", 3, 'W', true},
        {"a quiet move with an unanswerable threat", "k7/8/2K5/8/8/8/8/7R w", 3, 'W', true},
        {"nothing: a lone king", "k7/8/8/8/8/8/8/K7 w", 3, 'W', false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        TChessboard& b = t.board;
        const bool answer =
            Unchanged(b, [&] { return c.test == 'T' ? ThreatensMateInOne(b) : HasWhiteMateInTwoOrThreat(b); });
        EXPECT_EQ(answer, c.expected) << c.name;
    }
}

TEST(MateThreats, RookWinningSearchAndLooseHeavyPieces) {
    struct Case {
        const char* name;
        const char* fen;
        char test;  // R rooks won within n = 1 or 2, L loose heavy-piece moves, H heavy piece lost or mate
        // Read only by the 'R' rows; the others pass 0.
        uint8_t n;
        bool expected;
    };
    // In the row with the rook on h7 the queen b6 takes a7, b7 and b8 from the king, so only rook
    // moves remain. Rh7-b7 then stands beside its king with the queen as its only attacker, which
    // is enough to make the answer false.
    const Case cases[] = {
        {"queen and rook take a lone undefended rook", "k7/8/8/8/3r4/8/8/3QK2R w", 'R', 1, true},
        {"the rook guarded by its king and not won", "8/8/8/2k5/3r4/8/8/Q3K2R w", 'R', 1, false},
        {"no white queen: never", "k7/8/8/8/3r4/8/8/3RK2R w", 'R', 2, false},
        {"no legal black move: every move is loose", "k7/8/1Q6/8/8/8/8/7K b", 'L', 0, true},
        {"a king move is not a heavy-piece move", "k7/8/8/8/8/8/7K/r7 b", 'L', 0, false},
        {"a rook move next to its king that one white man attacks", "k7/7r/1Q6/8/8/8/8/4K3 b", 'L', 0, false},
        {"some rook move is not taken back", "7k/5Q2/8/8/8/8/7K/r7 b", 'H', 0, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 9);
        TChessboard& b = t.board;
        const bool answer = Unchanged(b, [&] {
            switch (c.test) {
            case 'R': return CanWhiteWinBlackRooksKeepingQueen(b, c.n);
            case 'L': return AreAllBlackMovesLooseHeavyPieceMoves(b);
            default: return DoesEveryBlackMoveLoseHeavyPieceOrMate(b);
            }
        });
        EXPECT_EQ(answer, c.expected) << c.name;
    }
    // Only the noting member leaves its successful first move in the context.
    TestBoard win("k7/8/8/8/3r4/8/8/3QK2R w", 9);
    // From and to are the same square here, which no real move can have, so a noted move is sure
    // to differ from this marker.
    const TMove sentinel{0, 0, 0, 55};
    win.board.m_pSearchContext->m_nFoundFirstMove = sentinel;
    // The plain search has to run first. Once the noting one has written its move the marker is
    // gone, and the comparison after this call would fail.
    ASSERT_TRUE(CanWhiteWinBlackRooksKeepingQueen(win.board, 2));
    EXPECT_EQ(win.board.m_pSearchContext->m_nFoundFirstMove.AsUInt32(), sentinel.AsUInt32());
    ASSERT_TRUE(CanWhiteWinBlackRooksKeepingQueenNotingMove(win.board, 2));
    const TMove noted = win.board.m_pSearchContext->m_nFoundFirstMove;
    EXPECT_NE(noted.AsUInt32(), sentinel.AsUInt32());
    // More than one first move may win the rook, so the test asks only that the noted one starts
    // from a white man.
    EXPECT_TRUE(win.board.m_aBoard[noted.m_byFrom] & COLOUR_WHITE);
}

TEST(MateThreats, BlackPromotionGain) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t gain;
    };
    // The gain is 8 for the promotion plus the value of the man taken: 8 + 5 = 13 for the rook a1,
    // 8 + 3 = 11 for the bishop c1. Where no promotion counts it is 0. In the row with the rook
    // h2, taking the knight a1 would be worth 11 too, but it would open the rank to the king on
    // a2.
    const Case cases[] = {
        {"takes a rook safely: 8 + 5", "7k/8/8/8/8/8/1p6/R6K b", 13},
        {"a safe push", "k7/8/8/8/8/8/1p6/7K b", 8},
        {"the push square guarded", "k7/8/8/8/8/8/1p6/6RK b", 0},
        {"next to the white king and guarded by Black", "k7/8/8/8/8/3b4/Kp6/8 b", 8},
        {"next to the white king, not guarded", "k7/8/8/8/8/8/Kp6/8 b", 0},
        {"a pawn pinned on its rank does not promote", "8/8/8/8/8/8/kp5R/N6K b", 0},
        {"a pinned pawn may take its pinner", "8/8/8/8/8/k7/1p6/N1B4K b", 11},
        {"in check from a2: no promotion answers it", "k7/8/8/8/8/8/Rp6/7K b", 0},
        {"in check from a1: only taking the checker counts", "k7/8/8/8/8/8/1p6/R6K b", 13},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return BestBlackPromotionGain(t.board); }), c.gain) << c.name;
    }
}

TEST(ReplyStrength, StrongReplies) {
    struct Case {
        const char* name;
        const char* fen;
        const char* line;  // the last move is the reply judged
        bool expected;
    };
    // The rows come in pairs that change one detail and turn the answer. The four half-moves of
    // the first line lead back to the start board, while the first two alone do not. On h5 the
    // rook stands on the queen's diagonal from d1 and is lost at once, on h6 it does not.
    const Case cases[] = {
        {"a repetition of the position four half-moves back", "7k/8/8/8/8/8/8/R2QK3 w",
         "Ra1-a2 Kh8-g8 Ra2-a1 Kg8-h8", true},
        {"no repetition yet", "7k/8/8/8/8/8/8/R2QK3 w", "Ra1-a2 Kh8-g8", false},
        {"a rook check only the king can answer, on a guarded square", "k7/7Q/8/1b6/8/8/7r/4K3 b", "Rh2-e2", true},
        {"a rook check the queen answers", "k7/8/8/1b2Q3/8/8/7r/4K3 b", "Rh2-e2", false},
        {"without a white queen every reply is strong", "k7/8/8/8/8/8/8/R3K3 b", "Ka8-b8", true},
        {"double check is strong", "k3r3/8/8/4n3/8/8/7Q/4K3 b", "Ne5-d3", true},
        {"a rook uncovers check beside the king, the king takes it", "8/Q7/8/b7/6k1/8/3r4/4K3 b", "Rd2-f2", false},
        {"the same rook guarded by a knight", "8/Q7/8/b7/6k1/7n/3r4/4K3 b", "Rd2-f2", true},
        {"kings far apart, the lone black rook out of reach", "7k/8/7r/8/8/8/8/K2Q4 b", "Kh8-g8", true},
        {"kings far apart, the queen wins the lone rook", "7k/8/8/7r/8/8/8/K2Q4 b", "Kh8-g8", false},
        {"kings far apart, two black rooks", "7k/8/7r/7r/8/8/8/K2Q4 b", "Kh8-g8", true},
        {"kings near, the rook out of reach does not count", "7k/8/5K2/8/8/8/7r/3Q4 b", "Kh8-g8", false},
        {"a queen promotion no white piece can take", "7Q/8/8/k7/8/7K/1p6/8 b", "b2-b1Q", true},
        {"a queen promotion the rook takes", "7Q/8/8/k7/8/7K/1p6/4R3 b", "b2-b1Q", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* b = PlayLineText(t.board, c.line);
        // A null board ends the whole test here, before it could be dereferenced below; a wrong
        // answer lets the remaining rows run.
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*b, [&] { return IsStrongBlackReply(*b); }), c.expected) << c.name;
    }
}

TEST(ReplyStrength, RepetitionWithinTheStipulationAndKingOnTheEdge) {
    // The repeated board lies above the stipulation's half-moves: no
    // repetition the problem can see.
    {
        TestBoard t("7k/8/8/8/8/8/8/R2QK3 w");
        // Set before the line is played. With 10 half-moves left, for example, the total becomes
        // 8, so the start board lies two half-moves before the problem begins. The same line
        // counts as a repetition in the table above.
        t.board.m_shPliesTotal = int16_t(t.board.m_shPliesLeft - 2);
        TChessboard* b = PlayLineText(t.board, "Ra1-a2 Kh8-g8 Ra2-a1 Kg8-h8");
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(IsStrongBlackReply(*b));
    }
    // The rook left h8 and came back: the rights differ from the start
    // board's, so that board is no repetition.
    {
        TestBoard t("4k2r/8/8/8/3Q4/8/8/R3K3 b");  // the queen could win the rook
        TChessboard* b = PlayLineText(t.board, "Rh8-h7 Ra1-a2 Rh7-h8 Ra2-a1");
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(IsStrongBlackReply(*b));
    }
    // Keeping the king on the edge, strict form: a king move is strong
    // unless White mates at once.
    struct Case {
        const char* name;
        const char* fen;
        const char* line;
        bool expected;
    };
    const Case cases[] = {
        {"no mate in one after the king move", "6k1/8/8/8/8/8/8/3QK3 b", "Kg8-h8", true},
        {"White mates at once", "6k1/8/6K1/8/8/8/8/3Q4 b", "Kg8-h8", false},
    };
    for (const Case& c : cases) {
        // Each row runs in both modes. The loose form must answer false for both rows, and only
        // the strict form follows the table. In the second row Qd1-d8 is the mate that makes the
        // king move weak.
        for (bool strict : {false, true}) {
            TestBoard t(c.fen);
            // Or-ing the flag in keeps the heuristics the board already has.
            t.board.m_nHeuristics |= SH_KEEPKINGONTHEEDGE;
            t.board.m_pSearchContext->m_bKeepKingOnEdgeStrict = strict;
            TChessboard* b = PlayLineText(t.board, c.line);
            ASSERT_NE(b, nullptr) << c.name;
            EXPECT_EQ(IsStrongBlackReply(*b), strict && c.expected) << c.name << (strict ? " strict" : " loose");
        }
    }
}

TEST(ReplyStrength, SortingStopsAtTheFirstStrongReply) {
    TestBoard t("k7/8/8/8/8/8/8/R3K3 b");  // no white queen: every reply is strong
    TMove moves[256];
    const uint8_t n = GenerateLegalBlackMoves(t.board, moves);
    // The rook checks along the a-file, which leaves the king b7 and b8. At least two replies are
    // needed, or there would be none after the strong one to stay untouched.
    ASSERT_GE(n, 2);
    // A marker score: a reply that still holds 77 afterwards was not scored.
    for (uint8_t i = 0; i < n; ++i) moves[i].m_chScore = 77;
    // 255 reports that a strong reply was found. Without one the call returns the number of
    // replies, as the next board shows.
    EXPECT_EQ(Unchanged(t.board, [&] { return SortBlackRepliesUnlessStrong(t.board, n, moves); }), 255);
    for (uint8_t i = 0; i < n; ++i) EXPECT_EQ(moves[i].m_chScore, 77) << "a score written after the strong reply";

    // With a white queen and no strong reply every reply is accepted, scored
    // and sorted ascending.
    TestBoard q("k7/8/8/8/8/8/8/1N1QK3 b");
    TMove replies[256];
    const uint8_t m = GenerateLegalBlackMoves(q.board, replies);
    EXPECT_EQ(Unchanged(q.board, [&] { return SortBlackRepliesUnlessStrong(q.board, m, replies); }), m);
    // Equal scores may stand side by side, so neighbours are compared with less-or-equal.
    for (uint8_t i = 1; i < m; ++i) EXPECT_LE(replies[i - 1].m_chScore, replies[i].m_chScore);
}

// The scores of accepted replies: a king step toward the middle costs 8 per
// step of edge distance, a figure stepping where White takes it safely
// gains 1.
TEST(ReplyStrength, ScoresOfAcceptedReplies) {
    TestBoard t("1n6/8/8/8/8/4k3/8/3QK3 b");
    TMove replies[256];
    const uint8_t n = GenerateLegalBlackMoves(t.board, replies);
    ASSERT_EQ(Unchanged(t.board, [&] { return SortBlackRepliesUnlessStrong(t.board, n, replies); }), n);
    std::map<std::string, int> scores;
    // Sorting has moved the replies about, so the scores are looked up by move text and not by
    // index.
    for (uint8_t i = 0; i < n; ++i) scores[MoveOrder(&replies[i], 1)] = replies[i].m_chScore;
    // The king on e3 is two steps from the edge. On e4 it is three steps away, one more, hence -8;
    // on f4 it is still two, hence 0. The knight is out of the queen's reach on c6, but on d7 she
    // takes it along the open d-file, hence 1.
    EXPECT_EQ(scores.at("e3-e4"), -8);
    EXPECT_EQ(scores.at("e3-f4"), 0);
    EXPECT_EQ(scores.at("b8-c6"), 0);
    EXPECT_EQ(scores.at("b8-d7"), 1);
    for (uint8_t i = 1; i < n; ++i) EXPECT_LE(replies[i - 1].m_chScore, replies[i].m_chScore);
}

TEST(ReplyStrength, EnPriseAndMobility) {
    // Attackers and defenders are weighed as a series of captures. In the row with the queen a2,
    // Black takes on d5, the queen takes back and the second rook takes her: a rook and a queen
    // for one rook.
    const MoveCase enPrise[] = {
        {"a knight that stepped into a pawn's reach", "4k3/8/3p4/8/8/5N2/8/4K3 w", "Nf3-e5", true},
        {"a bishop attacked by a rook, defended by a pawn", "3rk3/8/8/8/4P3/1B6/8/4K3 w", "Bb3-d5", false},
        {"the same bishop undefended", "3rk3/8/8/8/8/1B6/8/4K3 w", "Bb3-d5", true},
        {"a knight taken by a bishop, a bishop defends: an even exchange", "k7/8/5b2/8/8/5N2/1B6/K7 w", "Nf3-d4",
         false},
        {"the king never", "4k3/8/8/8/8/8/3q4/R3K3 w", "Ke1:d2", false},
        {"taking a bigger piece is never en prise", "4k3/8/2p5/3q4/8/8/8/3RK3 w", "Rd1:d5", false},
        {"the black king alone takes, the white king stands by", "8/8/8/3k4/8/3K4/5N2/8 w", "Nf2-e4", false},
        {"two rooks take, a queen defends: the exchange loses", "3r3k/8/8/1R5r/8/8/Q7/4K3 w", "Rb5-d5", true},
        {"two rooks take, a pawn defends: Black gains nothing", "3r3k/8/8/1R5r/4P3/8/8/4K3 w", "Rb5-d5", false},
    };
    ExpectTableAfterMove(enPrise, [](TChessboard& b) { return IsLastMovedWhitePieceEnPrise(b); });

    // The man on the square counts as its own guard as long as it can move. A knight pinned on the
    // d-file has no move at all, since no knight's jump stays on the file.
    const SquareCase guarded[] = {
        {"the piece on the square can move", "k7/8/8/8/3n4/8/8/4K3 b", "d4", true},
        {"the piece on the square is pinned fast", "3k4/8/8/8/3n4/8/8/3RK3 b", "d4", false},
    };
    ExpectTable(guarded, [](TChessboard& b, const SquareCase& c) { return HasBlackPieceGuardingSquare(b, F(c.square), R(c.square)); });

    // White to move: the count is taken after White's pass.
    TestBoard t("k7/8/8/8/8/8/p7/K7 w");
    TSmallSquareList set{};
    set.Clear();
    EXPECT_EQ(Unchanged(t.board, [&] { return ListMobileBlackPieces(t.board, &set); }), 1);
    ASSERT_EQ(set.m_byCount, 1);
    EXPECT_EQ(set.m_aSquares[0], Sq("a8"));
}

}  // namespace
