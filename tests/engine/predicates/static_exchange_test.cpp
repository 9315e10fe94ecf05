// The static exchange and the capture tests around one square: the record's
// rules on hand-made lists, the exchange against the exchange played out on
// the board, and the capture tests' edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/predicates/capture_exchange.h"
#include "engine/run/search_context.h"
#include "engine/predicates/static_exchange.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TCaptureExchange Exchange(const uint8_t* board, std::vector<uint8_t> first, std::vector<uint8_t> second) {
    TCaptureExchange e{};
    e.m_pBoard = board;
    std::copy(first.begin(), first.end(), e.m_aFirst);
    e.m_byFirstCount = uint8_t(first.size());
    std::copy(second.begin(), second.end(), e.m_aSecond);
    e.m_bySecondCount = uint8_t(second.size());
    return e;
}

TEST(CaptureExchange, Rules) {
    uint8_t board[64] = {};
    board[0] = BLACK_QUEEN;   // a1
    board[1] = BLACK_PAWN;    // b1
    board[2] = WHITE_PAWN;    // c1
    board[3] = WHITE_KING;    // d1
    board[4] = BLACK_KING;    // e1
    board[5] = WHITE_ROOK;    // f1
    board[6] = WHITE_ROOK;    // g1
    board[7] = BLACK_BISHOP;  // h1
    board[8] = BLACK_ROOK;    // a2
    {
        TCaptureExchange e = Exchange(board, {0}, {});
        EXPECT_EQ(e.Evaluate(5), 5) << "nothing recaptures: the gain";
    }
    {
        TCaptureExchange e = Exchange(board, {4}, {2});
        EXPECT_EQ(e.Evaluate(5), 0) << "the first side's only taker is its king";
    }
    {
        TCaptureExchange e = Exchange(board, {0}, {2});
        EXPECT_EQ(e.Evaluate(1), 0) << "queen takes a pawn defended by a pawn: never below 0";
    }
    {
        TCaptureExchange e = Exchange(board, {}, {5, 6});
        EXPECT_EQ(e.TakeCheapestSecond(), 5);
        EXPECT_EQ(e.m_bySecondCount, 1);
        EXPECT_EQ(e.m_aSecond[0], 6) << "of two equal values the earlier goes";
    }
    {
        // The x-ray entry right behind the removed one becomes usable; one
        // behind an entry that stays does not.
        TCaptureExchange e = Exchange(board, {}, {2, uint8_t(5 | 0x80), 6, uint8_t(7 | 0x80)});
        EXPECT_EQ(e.TakeCheapestSecond(), 1);
        EXPECT_EQ(e.m_aSecond[0], 5);
        EXPECT_EQ(e.m_aSecond[2], 7 | 0x80);
    }
    {
        TCaptureExchange e = Exchange(board, {1}, {3});
        EXPECT_EQ(e.TakeCheapestSecond(), 0) << "the king does not recapture onto an attacked square";
        TCaptureExchange alone = Exchange(board, {}, {3});
        EXPECT_EQ(alone.TakeCheapestSecond(), 10);
    }
    {
        // The pawn takes; the king may not retake while the queen still
        // bears on the square, so the pawn's gain stands.
        TCaptureExchange e = Exchange(board, {0, 1}, {3});
        EXPECT_EQ(e.Evaluate(5), 5);
    }
    {
        TCaptureExchange e = Exchange(board, {uint8_t(8 | 0x40)}, {2});
        EXPECT_EQ(e.Evaluate(5), 0) << "a pinned entry is never chosen";
    }
}

// The exchange played on the board: the side to move takes on x with its
// least valuable legal taker or stops; what it nets.
int PlayedExchange(TChessboard& b, int x) {
    const std::vector<TMove> moves = LegalMoves(b);
    int best = -1, bestValue = 99;
    for (int i = 0; i < int(moves.size()); ++i) {
        if (moves[i].m_byTo != x) continue;
        const int v = PieceValueByKind[b.m_aBoard[moves[i].m_byFrom] & KIND_MASK];
        if (v < bestValue) {
            bestValue = v;
            best = i;
        }
    }
    if (best < 0) return 0;
    const int gain = PieceValueByKind[b.m_aBoard[x] & KIND_MASK];
    TChessboard* child = PrepareChild(b);
    TMove m = moves[best];
    const uint8_t r = b.IsWhiteToMove() ? MakeWhiteMove(*child, m) : MakeBlackMove(*child, m, true);
    if (r == MOVE_REFUSED) return 0;
    return std::max(0, gain - PlayedExchange(*child, x));
}

TEST(CaptureExchange, AgreesWithTheExchangePlayedOnTheBoard) {
    struct Case {
        const char* fen;  // Black to move, a white man on the square, no king near it
        const char* square;
        int expected;
    };
    const Case cases[] = {
        {"6k1/8/8/3r4/8/3N4/8/K7 b", "d3", 3},          // undefended knight
        {"6k1/8/8/3r4/8/3N4/2P5/K7 b", "d3", 0},        // a pawn defends: the rook would be lost
        {"6k1/8/8/3q4/8/3R4/2P5/K7 b", "d3", 0},
        {"6k1/8/3r4/3r4/8/3N4/2P5/K7 b", "d3", 0},      // a doubled rook does not change that
        {"6k1/8/8/1b1r4/8/3R4/8/K7 b", "d3", 5},
        {"6k1/8/8/1b6/8/3R4/4P3/K2R4 b", "d3", 2},      // bishop takes rook, pawn retakes
        {"3r2k1/3r4/8/8/8/3R4/8/K2R4 b", "d3", 5},      // Black has the last rook
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const uint8_t x = Sq(c.square);
        TCaptureExchange e{};
        e.m_pBoard = t.board.m_aBoard;
        e.m_byFirstCount = t.board.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(x), RankOf(x), e.m_aFirst);
        e.m_bySecondCount = t.board.ListWhitePiecesCapturingOnSquareWithXRay(FileOf(x), RankOf(x), e.m_aSecond);
        const int gain = PieceValueByKind[t.board.m_aBoard[x] & KIND_MASK];
        const int played = PlayedExchange(t.board, x);
        EXPECT_EQ(played, c.expected) << c.fen;
        EXPECT_EQ(e.Evaluate(uint8_t(gain)), played) << c.fen;
    }
}

struct SquareCase {
    const char* name;
    const char* fen;
    const char* square;
    int expected;
};

TEST(StaticExchange, CaptureTests) {
    {
        TestBoard t("4k3/8/8/8/8/8/8/R3K1BN w");
        const uint8_t list[] = {Sq("a1"), uint8_t(Sq("g1") | 0x80), Sq("h1")};
        EXPECT_TRUE(HasListedPieceCheaperThan(t.board, 3, list, 4));
        EXPECT_FALSE(HasListedPieceCheaperThan(t.board, 2, list, 4)) << "the marked bishop does not count";
        const uint8_t empty[] = {Sq("b2")};
        EXPECT_TRUE(HasListedPieceCheaperThan(t.board, 1, empty, 1)) << "an empty square counts 0";
    }
    const SquareCase lone[] = {
        {"a lone undefended pawn", "4k3/8/8/8/8/3p4/4N3/4K3 b", "e2", Sq("d3")},
        {"the pawn is defended", "4k3/8/8/8/2p5/3p4/4N3/4K3 b", "e2", 0},
        {"the king can take too", "8/8/8/8/8/3pk3/4N3/4K3 b", "e2", 0},
    };
    for (const SquareCase& c : lone) {
        TestBoard t(c.fen);
        EXPECT_EQ(int(Unchanged(t.board, [&] { return FindLoneUndefendedBlackPawnCapturer(t.board, Sq(c.square)); })),
                  c.expected)
            << c.name;
    }
}

TEST(StaticExchange, CheckingPieceAndLastCapture) {
    TestBoard t("4k3/8/8/8/8/8/3r4/R3K3 b");
    TChessboard* p = Play(t.board, "Rd2-e2");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Unchanged(*p, [&] { return CanWhiteCaptureCheckingPiece(*p); })) << "the king takes the rook";
    TestBoard defended("4k3/8/8/8/8/3r4/3r4/R3K3 b");
    p = Play(defended.board, "Rd2-d1");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(CanWhiteCaptureCheckingPiece(*p)) << "the rook a1 takes it";
    TestBoard discovered("4k3/8/8/8/8/4r3/4n3/4K3 b");
    p = Play(discovered.board, "Ne2-c3");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(CanWhiteCaptureCheckingPiece(*p)) << "the checker is not the piece that moved";
    TestBoard takeable("4k3/8/8/8/8/R3r3/4n3/4K3 b");
    p = Play(takeable.board, "Ne2-g3");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(CanWhiteCaptureCheckingPiece(*p)) << "Ra3 could take the rook, but the knight moved";
    TestBoard twoCheckers("4k3/8/8/8/8/4r3/4n3/4K3 b");
    p = Play(twoCheckers.board, "Ne2-d3");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_chWhiteChecker, 64);
    EXPECT_FALSE(CanWhiteCaptureCheckingPiece(*p)) << "double check";
    // The king next to a defended checker: only another piece can take.
    TestBoard guarded("4k3/8/8/8/8/5p2/3r4/R3K3 b");
    p = Play(guarded.board, "Rd2-e2");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(CanWhiteCaptureCheckingPiece(*p)) << "the pawn f3 guards e2";
    TestBoard rook("4k3/8/8/8/8/5p2/R2r4/4K3 b");
    p = Play(rook.board, "Rd2-e2");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(CanWhiteCaptureCheckingPiece(*p)) << "the rook a2 takes along the rank";
    TestBoard knight("4k3/8/8/8/8/8/8/4K1n1 b");
    p = Play(knight.board, "Ng1-f3");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(CanWhiteCaptureCheckingPiece(*p)) << "a knight two steps from the king, nothing takes it";

    // d4 was the bishop's only defender; Black took it.
    TestBoard capture("3rr1k1/8/8/4B3/3P4/8/8/K7 b");
    p = Play(capture.board, "Rd8:d4");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Unchanged(*p, [&] { return CheckLastCaptureOnParent(*p); }), Sq("e5"));
    TestBoard quiet("3rr1k1/8/8/4B3/3P4/8/8/K7 b");
    p = Play(quiet.board, "Rd8-d7");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CheckLastCaptureOnParent(*p), NO_SQUARE);
    // The rook f1 alone guards the knight f7 next to the black king, which
    // no other black piece attacks: losing the rook loses the knight.
    TestBoard nextToKing("6k1/5N2/8/8/8/8/7K/5R2 w");
    EXPECT_EQ(Unchanged(nextToKing.board, [&] { return FindWhitePieceLosingLastDefender(nextToKing.board, Sq("f1")); }),
              Sq("f7"));
    // With no black piece but the king attacking it, the pinned Be6 counts
    // as a second guard.
    TestBoard pinnedGuard("4r1k1/5N2/4B3/8/8/8/4K3/5R2 w");
    EXPECT_EQ(FindWhitePieceLosingLastDefender(pinnedGuard.board, Sq("f1")), NO_SQUARE);
    // En passant: the pawn taken stood on e4, the knight's only defender.
    TestBoard ep("3rk3/8/8/3N4/3pP3/8/8/4K3 b - e3");
    p = Play(ep.board, "d4:e3");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CheckLastCaptureOnParent(*p), Sq("d5"));
}

TEST(StaticExchange, FrozenPiecesAndTheLastMovesTarget) {
    TestBoard t("4k3/8/8/8/1b5b/8/3N1R2/4K3 w");
    TSmallSquareList tracked{}, scanned{};
    Unchanged(t.board, [&] {
        ListFrozenWhiteRooksBishopsKnights(t.board, tracked);
        return 0;
    });
    t.board.m_bPieceSquaresTracked = false;
    ListFrozenWhiteRooksBishopsKnights(t.board, scanned);
    EXPECT_EQ(tracked.m_byCount, 2);
    EXPECT_TRUE(tracked.Contains(Sq("d2")) && tracked.Contains(Sq("f2")));
    EXPECT_EQ(scanned.m_byCount, 2);

    TestBoard line("4k3/8/8/8/8/8/3r4/4K3 b");
    TChessboard* p = Play(line.board, "Rd2-d5");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsLastMoveTargetSafeFromWhite(*p)) << "nothing was frozen there";
    p->m_pSearchContext->m_bDontLetPromotedStrict = true;
    EXPECT_TRUE(IsLastMoveTargetSafeFromWhite(*p));

    // Black took a white piece that a pin froze: who attacks the square now.
    const MoveCase frozen[] = {
        {"the king alone retakes where Black attacks", "4r1k1/8/8/8/8/3b4/4N3/4K3 b", "Bd3:e2", true},
        {"the king and a rook attack", "4r1k1/8/8/8/8/3b4/R3N3/4K3 b", "Bd3:e2", false},
        {"the king alone, Black does not attack the square", "4k3/8/5b2/8/8/2N5/1K6/8 b", "Bf6:c3", false},
        {"the king and a pawn attack", "4k3/8/5b2/8/8/2N5/1K1P4/8 b", "Bf6:c3", false},
        {"a pawn alone retakes", "4k3/8/5b2/8/8/2N5/3P4/K7 b", "Bf6:c3", false},
        {"a pawn alone retakes where Black attacks", "2r1k3/8/5b2/8/8/2N5/3P4/K7 b", "Bf6:c3", false},
    };
    ExpectTableAfterMove(frozen, [](TChessboard& b) { return IsLastMoveTargetSafeFromWhite(b); });
    // The strict promoted-piece rule answers safe whatever attacks.
    TestBoard strict("4r1k1/8/8/8/8/3b4/R3N3/4K3 b");
    p = Play(strict.board, "Bd3:e2");
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(IsLastMoveTargetSafeFromWhite(*p));
    p->m_pSearchContext->m_bDontLetPromotedStrict = true;
    EXPECT_TRUE(IsLastMoveTargetSafeFromWhite(*p));
}

}  // namespace
