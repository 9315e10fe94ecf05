// Black's escapes from short mates: per-routine tables on small mating
// positions, and the claims of mate checked against a brute-force search on
// seeded random positions without black pawns (a pawn push may be ruled
// harmless, which is no proof of mate).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"

namespace {

// Black Ka8 against Kb6 and Rh1: Kb8 is the only reply and Rh8 mates.
constexpr const char* kRookMate = "k7/8/1K6/8/8/8/8/7R";
// The same with a black knight on f4 whose Ng6 guards h8.
constexpr const char* kKnightF4 = "k7/8/1K6/8/5n2/8/8/7R";
// A black knight on g3 that can take the rook.
constexpr const char* kKnightG3 = "k7/8/1K6/8/8/6n1/8/7R";
// Black has no move at all.
constexpr const char* kStalemate = "k7/P7/1K6/8/8/8/8/8";

std::string Black(const char* board) { return std::string(board) + " b"; }
std::string White(const char* board) { return std::string(board) + " w"; }

const TMove kNoMove{NO_SQUARE, NO_SQUARE, 0, 0};

TEST(CountBlackPiecesWithMoveAvoidingMateInOne, Cases) {
    struct TCase {
        const char* name;
        std::string fen;
        uint8_t expected;
    };
    const TCase cases[] = {
        {"the king's only move is mated", Black(kRookMate), 0},
        {"a knight move guards the mating square", Black(kKnightF4), 1},
        {"only a black pawn can move: pawns are not counted", Black("k7/P7/1K6/8/8/8/p7/8"), 0},
        {"White to move: asked after a white pass", White(kRookMate), 0},
        {"White to move, a knight defends", White(kKnightF4), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, 5);
        const TChessboard before = t.board;
        EXPECT_EQ(CountBlackPiecesWithMoveAvoidingMateInOne(t.board), c.expected);
        EXPECT_EQ(0, std::memcmp(before.m_aBoard, t.board.m_aBoard, 64));
    }
}

TEST(AreOtherBlackRepliesMated, Cases) {
    struct TCase {
        const char* name;
        const char* board;
        uint8_t squareA, squareB;  // 255: no state
        bool expected;
    };
    const uint8_t f4 = Sq("f4"), g3 = Sq("g3"), e1 = Sq("e1");
    const TCase cases[] = {
        {"no black reply at all", kStalemate, NO_SQUARE, NO_SQUARE, true},
        {"every reply is mated", kRookMate, NO_SQUARE, NO_SQUARE, true},
        {"no state: the knight's quiet move escapes", kKnightF4, NO_SQUARE, NO_SQUARE, false},
        {"the knight on A: its quiet moves are left out", kKnightF4, f4, NO_SQUARE, true},
        {"A empty: the knight on B is left out", kKnightF4, e1, f4, true},
        {"A unset: B is used", kKnightF4, NO_SQUARE, f4, true},
        {"the excluded knight's capture is tested", kKnightG3, g3, NO_SQUARE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(Black(c.board), 4);
        TSeaSnakeRecord state{};
        state.m_bySquare1 = c.squareA;
        state.m_bySquare2 = c.squareB;
        state.m_byPiece = BLACK_KNIGHT;
        const bool withState = c.squareA != NO_SQUARE || c.squareB != NO_SQUARE;
        EXPECT_EQ(AreOtherBlackRepliesMated(t.board, withState ? &state : nullptr), c.expected);
    }
}

TEST(AreOtherBlackRepliesMated, SeaSnakeHeuristicTakesTheContextsPattern) {
    TestBoard t(Black(kKnightF4), 4);
    TSeaSnakeRecord unrelated{};  // ignored under SH_SEASNAKE
    unrelated.m_bySquare1 = Sq("a8");
    t.board.m_nHeuristics |= SH_SEASNAKE;
    t.board.m_pSearchContext->m_SeaSnake.m_bySquare1 = Sq("f4");
    t.board.m_pSearchContext->m_SeaSnake.m_bySquare2 = Sq("g6");
    t.board.m_pSearchContext->m_SeaSnake.m_byPiece = BLACK_KNIGHT;
    EXPECT_TRUE(AreOtherBlackRepliesMated(t.board, &unrelated));
    // Square A unset: the piece on B is the excluded one.
    t.board.m_pSearchContext->m_SeaSnake.m_bySquare1 = NO_SQUARE;
    t.board.m_pSearchContext->m_SeaSnake.m_bySquare2 = Sq("f4");
    EXPECT_TRUE(AreOtherBlackRepliesMated(t.board, &unrelated));
    t.board.m_pSearchContext->m_SeaSnake.m_bySquare1 = Sq("f4");
    t.board.m_pSearchContext->m_SeaSnake.m_byPiece = BLACK_ROOK;  // not on its squares: nothing excluded
    t.board.m_pSearchContext->m_SeaSnake.m_bySquare2 = NO_SQUARE;
    EXPECT_FALSE(AreOtherBlackRepliesMated(t.board, &unrelated));
}

TEST(AreOtherBlackRepliesMated, PawnPushInFrontOfAWhitePieceIsHarmless) {
    // Black Kh8 has no move; h7-h6 or h7-h5 escapes Ra8 (Kh7). With the
    // white knight on h1 below the pawn the pushes are passed over as
    // harmless, without it they refute.
    TestBoard below(Black("7k/5K1p/8/8/8/8/8/R6N"), 2);
    TestBoard open(Black("7k/5K1p/8/8/8/8/8/R7"), 2);
    EXPECT_TRUE(AreOtherBlackRepliesMated(below.board, nullptr));
    EXPECT_FALSE(BruteBlackLoses(below.board, 2));
    EXPECT_FALSE(AreOtherBlackRepliesMated(open.board, nullptr));
}

TEST(HasBlackReplyAvoidingShortMate, Cases) {
    struct TCase {
        const char* name;
        const char* board;
        TMove blackMove;
        bool expected;
    };
    const TCase cases[] = {
        {"the only reply is mated in one", kRookMate, kNoMove, false},
        {"a quiet knight move is not mated in one and gives no check", kKnightF4, kNoMove, true},
        {"no reply at all", kStalemate, kNoMove, false},
        // Ng1-h3 would block the h-file; every other reply allows Rh8 mate.
        {"the knight's way back blocks the mate", "k7/8/1K6/8/8/8/8/6nR", kNoMove, true},
        {"taking back the last move does not count", "k7/8/1K6/8/8/8/8/6nR", TMove{Sq("h3"), Sq("g1"), 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(Black(c.board), 4);
        EXPECT_EQ(HasBlackReplyAvoidingShortMate(t.board, c.blackMove), c.expected);
    }
}

// Rb6-h6+ ends on the square the last black move came from (h6) and checks
// White without a short mate behind it; every other reply is mated. With one
// half-move left it defends at once; with three, White in check cannot pass,
// so Black is granted a piece that avoids the mate. The mate-in-two count
// would pass for White and find none.
TEST(HasBlackReplyAvoidingShortMate, CheckFromTheMovedPiecesSquare) {
    for (const uint16_t plies : {uint16_t(2), uint16_t(4)}) {
        SCOPED_TRACE(plies);
        TestBoard t(Black("8/6P1/1r6/6P1/2R5/8/3Q3K/5k2"), plies);
        t.board.m_shPliesLeft = plies;
        EXPECT_TRUE(HasBlackReplyAvoidingShortMate(t.board, TMove{Sq("h6"), NO_SQUARE, 0, 0}));
    }
    // Ending elsewhere, a check without a short mate behind it defends
    // whatever is left.
    TestBoard deep(Black("8/6P1/1r6/6P1/2R5/8/3Q3K/5k2"), 6);
    deep.board.m_shPliesLeft = 6;
    EXPECT_TRUE(HasBlackReplyAvoidingShortMate(deep.board, kNoMove));
}

TEST(HasWhiteShortForcedMate, ListKeepsKingTargetsOnce) {
    // Black Ka8/Bh8 against Kc5, Rb1: no mate within two, but the king
    // steps are tried one by one and each target enters the list once.
    TestBoard t(White("k6b/8/8/2K5/8/8/8/1R6"), 5);
    TSmallSquareList kings{};
    kings.AddUnique(Sq("h1"));  // an entry already there stays
    const bool listed = HasWhiteShortForcedMate(t.board, kNoMove, &kings, nullptr);
    TestBoard again(White("k6b/8/8/2K5/8/8/8/1R6"), 5);
    const bool plain = HasWhiteShortForcedMate(again.board, kNoMove, nullptr, nullptr);
    EXPECT_EQ(listed, plain);
    EXPECT_EQ(kings.m_aSquares[0], Sq("h1"));
    for (int i = 0; i < kings.m_byCount; ++i)
        for (int j = i + 1; j < kings.m_byCount; ++j) EXPECT_NE(kings.m_aSquares[i], kings.m_aSquares[j]);
    if (!listed) {
        EXPECT_EQ(kings.m_byCount, 1);
    }
}

TEST(HasWhiteShortForcedMate, StalemateIsNoMate) {
    // Nxh1 takes Black's last figure and leaves the king on a8 without a
    // move and out of check; no knight reaches b6 in time for a mate.
    TestBoard t(White("k7/2K5/2N5/8/8/6N1/8/7b"), 3);
    EXPECT_FALSE(BruteWhiteMates(t.board, 3));
    TSmallSquareList kings{};
    EXPECT_FALSE(HasWhiteShortForcedMate(t.board, kNoMove, &kings, nullptr));
    EXPECT_FALSE(HasWhiteShortForcedMate(t.board, kNoMove, nullptr, nullptr));
}

TEST(HasWhiteShortForcedMate, ShortMateAnswersAtOnce) {
    TestBoard t(White("k7/8/1K6/8/8/8/8/7R"), 5);  // Rh8 mates at once
    TSmallSquareList kings{};
    EXPECT_TRUE(HasWhiteShortForcedMate(t.board, kNoMove, &kings, nullptr));
    EXPECT_EQ(kings.m_byCount, 0);
}

bool HasBlackPawn(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN) return true;
    return false;
}

bool HasLegalBlackMove(TChessboard& b) {
    TMove moves[256];
    return b.FilterLegalBlackMoves(moves, GenerateBlackMoveList(b, moves)) > 0;
}

// Claimed mates are mates: the routines' verdicts against a brute-force
// search, on positions without black pawns.
TEST(ShortMateEscapesOracle, ClaimedMatesAreMates) {
    int blackClaims = 0, whiteClaims = 0, positions = 0;
    for (const std::string& fen : RandomLegalFens(1500, 2424u, 5)) {
        TestBoard t(fen, 5);
        if (HasBlackPawn(t.board)) continue;
        ++positions;
        SCOPED_TRACE(fen);
        if (!t.board.IsWhiteToMove()) {
            if (!HasLegalBlackMove(t.board)) continue;
            TChessboard& b = t.board;
            b.m_shPliesLeft = 4;
            if (CountBlackPiecesWithMoveAvoidingMateInOne(b) == 0 && b.m_pParent == nullptr) {
                // Without pawns and with no pass in check behind it: every
                // black move but the king's... all pieces counted, so every
                // legal move is mated in one.
                ++blackClaims;
                EXPECT_TRUE(BruteBlackLoses(b, 2));
            }
            if (!HasBlackReplyAvoidingShortMate(b, kNoMove)) {
                ++blackClaims;
                EXPECT_TRUE(BruteBlackLoses(b, 4));
            }
            if (AreOtherBlackRepliesMated(b, nullptr)) {
                ++blackClaims;
                EXPECT_TRUE(BruteBlackLoses(b, 4));
            }
        } else {
            t.board.m_shPliesLeft = 5;
            if (HasWhiteShortForcedMate(t.board, kNoMove, nullptr, nullptr)) {
                ++whiteClaims;
                EXPECT_TRUE(BruteWhiteMates(t.board, 5));
            }
        }
    }
    EXPECT_GT(positions, 200);
    EXPECT_GT(blackClaims, 3);
    EXPECT_GT(whiteClaims, 3);
}

}  // namespace
