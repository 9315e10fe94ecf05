// The material balance search of the reply ordering and the queen-wins and
// key-square tests of the white-move analysis.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/predicates/detail/probes.h"
#include "engine/predicates/material_balance.h"
#include "engine/predicates/queen_wins.h"
#include "engine/run/search_context.h"
#include "engine/support/board_cases.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"

namespace {

struct BalanceCase {
    const char* name;
    const char* fen;
    uint8_t halfMoves;
    int16_t threshold, balance;
    uint8_t expected;
    const char* replies;  // the successful replies written out, sorted
};

TEST(MaterialBalance, SearchTable) {
    const BalanceCase cases[] = {
        // (White keeps a pawn where a capture would leave its king bare: Black's
        // make-move takes such a capture as a defence that succeeds outright.)
        {"a rook taken reaches 4", "k7/8/8/8/8/8/P7/K3R2q b", 1, 4, 0, 1, "h1-e1"},
        {"one half-move: no recursion reaches 6", "k7/8/8/8/8/8/P7/K3R2q b", 1, 6, 0, 0, ""},
        {"a capture leaving White's king bare succeeds", "k7/8/8/8/8/8/8/K3R2q b", 1, 6, 0, 1, "h1-e1"},
        {"a queen promotion gains 7", "k7/8/8/8/8/8/1p6/7K b", 1, 7, 0, 1, "b2-b1Q"},
        {"a queen promotion does not gain 8", "k7/8/8/8/8/8/1p6/7K b", 1, 8, 0, 0, ""},
        {"a capture White answers with mate counts nothing", "6k1/5ppp/2n5/8/1P6/8/8/R5K1 b", 1, 1, 0, 0, ""},
        {"the same capture without the mate", "6k1/5ppp/2n5/8/1P6/8/8/6K1 b", 1, 1, 0, 1, "c6-b4"},
        // Nf3+ forks king and rook: every king move loses the rook.
        {"a fork over three half-moves", "k7/8/8/4n3/8/8/8/4R1K1 b", 3, 4, 0, 1, "e5-f3"},
        {"the fork is not seen in one half-move", "k7/8/8/4n3/8/8/8/4R1K1 b", 1, 4, 0, 0, ""},
        {"Black stalemated succeeds", "k7/2Q5/1K6/8/8/8/8/8 b", 1, 4, 0, 1, ""},
        {"Black mated fails", "k7/1Q6/1K6/8/8/8/8/8 b", 1, 4, 0, 0, ""},
        {"an en-passant capture gains nothing", "k7/8/8/8/3pP3/8/7P/7K b - e3", 1, 1, 0, 0, ""},
        {"White without a legal move: Black succeeds", "7k/8/8/8/8/1q6/8/K7 w", 2, 50, 0, 1, ""},
        // White's counter-threats on the position after the capture.
        {"a white pawn about to promote outweighs the rook", "k7/6P1/8/8/8/8/4R2q/K7 b", 1, 4, 0, 0, ""},
        {"the same rook without the pawn", "k7/8/8/8/8/8/P3R2q/K7 b", 1, 4, 0, 1, "h2-e2"},
        {"a knight retakes the queen", "k7/8/8/8/8/3N4/P7/K3R2q b", 1, 4, 0, 0, ""},
        // g7xh8 promotes and takes a knight: 8 + 3 outweighs the queen.
        {"a promotion threat counts the piece it takes", "kq5n/6P1/8/8/1Q6/8/8/2K5 b", 1, 1, 0, 0, ""},
        {"the same capture wins 9 against no threat", "kq6/8/8/8/1Q6/8/8/2K5 b", 1, 1, 0, 1, "b8-b4"},
        // White's only moves are the four promotions on b8 (gains 8, 4, 2
        // and 2: the kind less 1); Rd8xb8 nets Black exactly 1 after each.
        {"White's promotion gains its kind less 1", "3r4/1P5k/8/p7/P7/6pp/4n3/7K w", 2, 1, 0, 1, ""},
        {"and not a point more", "3r4/1P5k/8/p7/P7/6pp/4n3/7K w", 2, 2, 0, 0, ""},
    };
    for (const BalanceCase& c : cases) {
        TestBoard t(c.fen);
        TMove out[256];
        const uint8_t n = SearchMaterialBalance(t.board, c.halfMoves, c.threshold, c.balance, out);
        EXPECT_EQ(n, c.expected) << c.name;
        if (*c.replies) {
            EXPECT_EQ(MovesAsText(out, n), c.replies) << c.name;
        }
        // Without an output list the answer is only success or failure.
        EXPECT_EQ(SearchMaterialBalance(t.board, c.halfMoves, c.threshold, c.balance, nullptr), c.expected ? 1 : 0)
            << c.name;
    }
}

TEST(MaterialBalance, PruningTestRestoresTheLineTest) {
    TestBoard t("k7/8/8/8/8/8/8/K2Q4 w", 3);
    auto sentinel = [](TChessboard*) { return false; };
    t.board.m_pSearchContext->m_pfnPositionTest = sentinel;
    EXPECT_FALSE(HasWhiteGainWithBlackKingZoneOverwhelmed(t.board));  // fewer than 5 half-moves
    t.board.m_shPliesLeft = t.board.m_shPliesTotal = 5;
    EXPECT_FALSE(HasWhiteGainWithBlackKingZoneOverwhelmed(t.board));  // nothing black to win
    EXPECT_EQ(t.board.m_pSearchContext->m_pfnPositionTest, +sentinel);
}

// The acceptance test of the pruning test's material search: three or more
// white figures bearing on the black king's zone, no black figure free.
TEST(MaterialBalance, BlackKingZoneOverwhelmed) {
    const BoardCase cases[] = {
        {"two rooks only", "4k3/8/8/8/8/8/8/3RKR2 w", false},
        {"two rooks and a bishop", "4k3/8/8/8/1B6/8/8/3RKR2 w", true},
        {"the same with a free black knight", "4k3/8/8/8/1B6/8/n7/3RKR2 w", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return IsBlackKingZoneOverwhelmed(&b); });
}

TEST(QueenWins, LastCaptureSafeNearBlackKing) {
    const MoveCase cases[] = {
        {"a capture two steps from the king, nothing retakes", "k7/8/1p6/8/3Q4/8/8/K7 w", "Qd4:b6", true},
        {"a pawn retakes", "k7/p7/1p6/8/3Q4/8/8/K7 w", "Qd4:b6", false},
        {"no capture", "k7/8/8/8/3Q4/8/8/K7 w", "Qd4-b6", false},
        {"a capture far from the king", "k7/8/8/8/3Q4/8/8/K5n1 w", "Qd4:g1", false},
    };
    ExpectEachAfterMove(cases, [](TChessboard& b) { return IsLastCaptureSafeNearBlackKing(b, 0); });
}

// A black pawn contests the white queen's key square d5 (c7-c6 next): the
// kings two apart, one queen against one rook, tracked squares, no safe
// black check, the queen not en prise, no white mate threat.
TEST(QueenWins, BlackPawnContestsTheQueenKeySquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* key;  // "" none recorded
        bool expected;
    } cases[] = {
        {"the pawn steps to c6 next", "r4k2/p1p5/7K/3Q4/8/8/8/8 b", "d5", true},
        {"no key square recorded", "r4k2/p1p5/7K/3Q4/8/8/8/8 b", "", false},
        {"the kings three apart", "r4k2/p1p5/8/3Q3K/8/8/8/8 b", "d5", false},
        {"no pawn to contest it", "r4k2/p7/7K/3Q4/8/8/8/8 b", "d5", false},
        {"a second black rook", "rr3k2/ppp5/7K/3Q4/8/8/8/8 b", "d5", false},
        {"the queen en prise to a knight", "r4k2/p1p5/7K/3Q4/1n6/8/8/8 b", "d5", false},
        {"a black check White cannot take: Rb6+", "1r3k2/p1p5/7K/3Q4/8/8/8/8 b", "d5", false},
        {"White threatens Qf7 mate", "r4k2/p3p1p1/4K3/7Q/8/8/8/8 b", "h5", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        t.board.m_pSearchContext->m_chQueenKeySquare = *c.key ? int8_t(Sq(c.key)) : int8_t(-1);
        const TChessboard before = t.board;
        EXPECT_EQ(CanBlackPawnContestQueenKeySquare(t.board), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
    TestBoard untracked("r4k2/p1p5/7K/3Q4/8/8/8/8 b");
    untracked.board.m_pSearchContext->m_chQueenKeySquare = int8_t(Sq("d5"));
    untracked.board.m_bPieceSquaresTracked = false;
    EXPECT_FALSE(CanBlackPawnContestQueenKeySquare(untracked.board)) << "the tracked squares are needed";
}

TEST(QueenWins, BlackPieceLostOnMateAndStalemate) {
    TestBoard mate("k7/1Q6/1K6/8/8/8/8/8 b");
    EXPECT_TRUE(IsBlackPieceLostAfterEveryReply(mate.board, Sq("a8")));
    TestBoard stalemate("k7/2Q5/1K6/8/8/8/8/8 b");
    EXPECT_FALSE(IsBlackPieceLostAfterEveryReply(stalemate.board, Sq("a8")));
}

TEST(QueenWins, SafeQueenOrConfinedBlackKing) {
    const BoardCase cases[] = {
        {"no black rook and a safe queen", "k7/8/8/8/8/8/8/K2Q4 b", true},
        {"no black rook, the queen en prise, no check", "8/8/8/8/8/8/2k5/K2Q4 b", false},
        {"a black pawn threatens to promote", "k7/8/8/8/7Q/8/1p6/7K b", false},
        {"the promotion square is covered: no threat", "k7/8/8/8/8/8/1p6/K2Q4 b", true},
        {"mate", "k7/1Q6/1K6/8/8/8/8/7r b", true},
        {"a black rook and no check", "k7/8/8/8/8/8/8/K2Q3r b", false},
        {"the checker can be taken", "k7/1Q6/8/8/8/8/7r/K7 b", false},
        {"Qd5+ forks the rook: it falls after every reply", "k7/8/8/3Q4/8/8/K7/7r b", true},
        {"the forked rook defended by Nf2", "k7/8/8/3Q4/8/8/K4n2/7r b", false},
        {"the check leaves the rook alone", "k7/8/8/3Q4/8/8/K7/6r1 b", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return TestSafeQueenOrConfinedBlackKing(b); });
}

TEST(QueenWins, BlackPawnAttacksSquareNextMove) {
    const SquareCase cases[] = {
        {"a single step", "k7/8/2p5/8/8/8/8/K7 w", "d4", true},
        {"from the start rank, both squares free", "k7/2p5/8/8/8/8/8/K7 w", "d4", true},
        {"from the start rank, blocked", "k7/2p5/2N5/8/8/8/8/K7 w", "d4", false},
        {"a double step reaches only rank 4", "k7/2p5/8/8/8/8/8/K7 w", "d3", false},
        {"rank 6 and above: never", "k7/8/8/8/8/8/8/K7 w", "d6", false},
        {"pinned along its own file", "2k5/8/2p5/8/8/8/8/K1R5 w", "d4", true},
        {"pinned on a diagonal", "k7/8/2p5/8/4B3/8/8/K7 w", "d4", false},
        {"the pawn on the other side", "k7/8/4p3/8/8/8/8/K7 w", "d4", true},
    };
    ExpectEachSquare(cases, [](TChessboard& b, uint8_t s) { return CanBlackPawnAttackSquareNextMove(b, s); });
}

TEST(QueenWins, RepliesToKeySquareMove) {
    // The knight on c6 holds b8: Black has pawn moves only.
    TestBoard quiet("k7/pp6/2N5/8/8/8/8/K6Q w");
    TChessboard* after = Play(quiet.board, "Qh1-h2");
    ASSERT_NE(after, nullptr);
    after->m_pSearchContext->m_chQueenKeySquare = int8_t(Sq("h2"));
    EXPECT_TRUE(AreBlackRepliesToKeySquareMoveAnswered(*after));
    after->m_pSearchContext->m_chQueenKeySquare = -1;
    EXPECT_FALSE(AreBlackRepliesToKeySquareMoveAnswered(*after));

    TestBoard taken("k7/pp6/2N5/8/8/4Q3/8/K7 w");
    after = Play(taken.board, "Qe3-b6");
    ASSERT_NE(after, nullptr);
    after->m_pSearchContext->m_chQueenKeySquare = int8_t(Sq("b6"));
    EXPECT_FALSE(AreBlackRepliesToKeySquareMoveAnswered(*after));
}

TEST(QueenWins, IterativeSearchDepths) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t maxDepth;
        uint16_t depth;
    } cases[] = {
        {"no depth", "k7/8/8/8/8/8/8/K2Q3r w", 0, 0},
        {"a loose rook on the queen's rank", "k7/8/8/8/8/8/8/K2Q3r w", 2, 1},
        {"no white queen", "k7/8/8/8/8/8/8/K6r w", 2, 0},
        {"no black heavy piece left", "k7/8/8/8/8/8/8/K2Q4 w", 1, 1},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove out{};
        EXPECT_EQ(FindQueenWinIterative(t.board, &out, c.maxDepth), c.depth) << c.name;
    }
}

// Black to move: every reply a king move met by a mate in one (or a heavy
// piece's move to a square White can take safely); stalemate is no answer.
TEST(QueenWins, CorneredReplies) {
    const struct {
        const char* name;
        const char* fen;
        bool cornered;
        bool heavyToSafeSquares;
    } cases[] = {
        {"the only king step walks into Ra1 mate", "k7/2K5/8/8/8/8/8/1R6 b", true, false},
        {"a free pawn move spoils it", "k7/2K4p/8/8/8/8/8/1R6 b", false, false},
        {"stalemate: no reply at all", "k7/2K5/1Q6/8/8/8/8/8 b", false, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(AreAllBlackRepliesCornered(t.board), c.cornered) << c.name;
        EXPECT_EQ(AreAllBlackRepliesHeavyMovesToSafeSquares(t.board), c.heavyToSafeSquares) << c.name;
    }
}

// The queen proof three moves deep, with every legal black reply answered:
// no reply sorting, no early give-up. Below that the proof examines every
// reply anyway, so the real one may only claim less than this.
bool QueenAnswersEveryReplyIn3(TChessboard& b) {
    bool made = false;
    for (const TMove& reply : LegalMoves(b)) {
        uint8_t result;
        TChessboard* child = core::detail::PlayOnChild<core::detail::Side::Black>(b, reply, result);
        if (!child) continue;
        if (core::detail::IsEscape(result)) return false;
        made = true;
        if (child->m_aPieceCounts[PC_WQ] == 0) return false;
        bool answered = false;
        for (const TMove& move : LegalMoves(*child)) {
            TChessboard* grandchild = core::detail::PlayOnChild<core::detail::Side::White>(*child, move, result);
            if (grandchild && AreAllBlackRepliesAnsweredByQueen(*grandchild, 1)) {
                answered = true;
                break;
            }
        }
        if (!answered) return false;
    }
    return made || b.m_chBlackChecker >= 0;
}

// Sorting and pruning the replies must never let the proof claim a win that
// some reply refutes.
TEST(QueenWins, ReducedRepliesNeverClaimMore) {
    int tested = 0, claimed = 0, full = 0;
    for (const std::string& fen : RandomLegalFens(6000, 20261218u, 5)) {
        if (fen.find('Q') == std::string::npos || fen.back() != 'b') continue;
        ++tested;
        TestBoard t(fen);
        const bool reduced = AreAllBlackRepliesAnsweredByQueen(t.board, 3);
        const bool plain = QueenAnswersEveryReplyIn3(t.board);
        claimed += reduced;
        full += plain;
        ASSERT_TRUE(!reduced || plain) << fen;
    }
    EXPECT_GT(tested, 300);
    EXPECT_GT(claimed, 10) << "the fixture must reach proofs that hold";
    RecordProperty("proofs", claimed);
    RecordProperty("plain_proofs", full);
}

}  // namespace
