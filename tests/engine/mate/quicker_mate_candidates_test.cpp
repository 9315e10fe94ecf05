// Quicker-mate candidates: kings in opposition, the all-replies test (mate
// against stalemate) and the candidate lists.
#include <gtest/gtest.h>

#include <string>

#include "engine/mate/quicker_mate_candidates.h"
#include "engine/predicates/threat_moves.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(QuickerMateCandidates, SquareBetweenOpposedKings) {
    const struct {
        const char* fen;
        const char* expected;  // null: 0
    } cases[] = {
        {"8/8/8/8/8/4k3/8/4K3 w", "e2"},
        {"8/8/8/8/8/8/8/4K1k1 w", "f1"},
        {"8/8/8/8/8/5k2/8/4K3 w", nullptr},  // a knight's jump apart
        {"8/8/8/8/4k3/8/8/4K3 w", nullptr},  // three ranks apart
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(FindSquareBetweenOpposedKings(t.board), c.expected ? Sq(c.expected) : 0) << c.fen;
    }
}

TEST(QuickerMateCandidates, MoveForcingMateInAllReplies) {
    const struct {
        const char* why;
        const char* fen;
        const char* move;
        bool expected;
    } cases[] = {
        {"a mating move: Black in check without a reply", "6k1/5ppp/8/8/8/8/8/R5K1 w", "Ra1-a8", true},
        {"a stalemating move", "k7/8/1Q6/8/8/8/8/7K w", "Qb6-c7", false},
        {"every reply mated next move", "6k1/5pp1/8/5K2/8/8/8/RR6 w", "Rb1-b8", true},
        {"a lone knight never mates", "4k3/8/8/8/8/8/8/N3K3 w", "Na1-b3", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 15);
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhiteMoveForcingMateInAllReplies(t.board, m); }), c.expected)
            << c.why;
    }
    // Opposition steps: onto the black king's file two ranks off, or its
    // rank two files off; the kings at most three squares apart.
    const struct {
        const char* why;
        const char* fen;
        bool expected;
    } opposition[] = {
        {"kings four squares apart: no step is tried", "4k3/8/8/8/4K3/8/8/8 w", false},
        {"three apart: the step to d6 takes the opposition and forces mate", "3k4/8/8/4K3/6R1/8/8/8 w", true},
        {"a mating step off the black king's rank is no opposition step", "8/5K1k/8/8/8/8/6Q1/8 w", false},
    };
    for (const auto& c : opposition) {
        TestBoard t(c.fen, 15);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteKingOppositionMoveForcingMate(t.board); }), c.expected)
            << c.why;
    }
}

TEST(QuickerMateCandidates, CandidateLists) {
    TestBoard t("6k1/5ppp/8/8/8/8/8/R5K1 w", 19);
    TMove out[256];
    const uint8_t n = Unchanged(t.board, [&] { return ListWhiteForcingMovesForQuickerMate(t.board, out); });
    EXPECT_NE(MovesAsText(out, n).find("a1-a8"), std::string::npos) << "a check is always a candidate";
    // The threat a non-checking move must leave: Kf6 against Kh8 with a rook
    // threatens Kg6 and Ra8 mate, a mate in two but not in one. A capture
    // whose piece stays is asked for that threat; a quiet move, or a capture
    // Black can take back, only for a mate in one.
    const struct {
        const char* why;
        const char* fen;
        const char* move;
        bool listed;
    } threats[] = {
        {"a capture that leaves a mate in two threatened", "7k/8/5K2/1n6/8/2N5/8/R7 w", "c3-b5", true},
        // axb5 does not stop the mate: only the rule for a piece Black can
        // take keeps the capture out.
        {"the same capture a pawn takes back", "7k/8/p4K2/1n6/8/2N5/8/R7 w", "c3-b5", false},
        {"a quiet move with the same threat", "7k/8/5K2/R7/8/8/8/8 w", "a5-a2", false},
        // Kxa5 wins a bishop while Bxh7 would win the queen: only a mate in
        // one would keep the capture.
        {"a bishop taken while the queen could be", "6B1/6kq/8/bK1QR3/8/8/8/8 w", "b5-a5", false},
    };
    for (const auto& c : threats) {
        TestBoard b(c.fen, 19);
        TMove list[256];
        const uint8_t count = Unchanged(b.board, [&] { return ListWhiteForcingMovesForQuickerMate(b.board, list); });
        EXPECT_EQ(MovesAsText(list, count).find(c.move) != std::string::npos, c.listed)
            << c.why << ": " << MovesAsText(list, count);
    }
    // Captures on a5 that keep the back-rank threat, unless Black takes back.
    const struct {
        const char* why;
        const char* fen;
        uint8_t given;  // entries already listed (Ra1:a5 first)
        uint8_t expected;
    } cases[] = {
        {"the rook takes and threatens Ra8#", "6k1/5ppp/8/n7/8/8/8/R5K1 w", 0, 1},
        {"already listed: not appended twice", "6k1/5ppp/8/n7/8/8/8/R5K1 w", 1, 1},
        {"a pawn on b6 takes the rook back", "6k1/5ppp/1p6/n7/8/8/8/R5K1 w", 0, 0},
    };
    for (const auto& c : cases) {
        TestBoard b(c.fen, 23);
        TMove list[8]{};
        list[0] = TMove{Sq("a1"), Sq("a5"), 0, 0};
        EXPECT_EQ(Unchanged(b.board, [&] { return AppendWhiteCapturesWithMateThreat(b.board, Sq("a5"), c.given, list); }),
                  c.expected)
            << c.why;
    }
}

}  // namespace
