// The forcing tests of the sea-snake lines, on small king-and-rook or
// king-and-knight positions whose verdicts the brute-force oracle confirms.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/sea_snake/sea_snake_replies.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/sea_snake_forcing.h"
#include "engine/support/test_boards.h"

namespace {

uint16_t Packed(const char* from, const char* to) { return uint16_t(Sq(from) << 8 | Sq(to)); }
constexpr uint16_t kNoMove = 0xFFFF;

TEST(HasBlackReplyEscapingShortMateExcept, Cases) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t blackMove;
        bool expected;
        uint16_t plies;
    } cases[] = {
        {"the only reply is mated", "k7/8/1K6/8/8/8/8/7R b", kNoMove, false, 2},
        {"Ng1-h3 blocks the mate in one", "k7/8/1K6/8/8/8/8/6nR b", kNoMove, true, 2},
        {"the excepted move is not tried", "k7/8/1K6/8/8/8/8/6nR b", Packed("g1", "h3"), false, 2},
        {"onto the last move's square with one half-move left", "k7/8/1K6/8/8/8/8/6nR b", Packed("f2", "h3"), true,
         2},
        // With three half-moves after it Rxh3 and Rh8 mate.
        {"the block is mated in two", "k7/8/1K6/8/8/8/8/6nR b", kNoMove, false, 4},
        {"no reply at all", "k7/P7/1K6/8/8/8/8/8 b", kNoMove, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, c.plies);
        t.board.m_shPliesLeft = c.plies;
        EXPECT_EQ(HasBlackReplyEscapingShortMateExcept(t.board, c.blackMove), c.expected);
    }
}

TEST(ForceMateOrPieceToSquare, Cases) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t budget;
        const char* tracked;
        const char* goal;
        bool expected;
    } cases[] = {
        {"mate in one, whatever the budget", "k7/8/1K6/8/8/8/8/7R w", 1, "h8", "h7", true},
        {"a budget of one allows nothing more", "k7/2K5/8/8/8/8/8/7N w", 1, "a8", "a7", false},
        // A knight move leaves the black king a7 only.
        {"the king is driven onto its goal", "k7/2K5/8/8/8/8/8/7N w", 3, "a8", "a7", true},
        {"Kb6 leaves it b8 only", "k7/2K5/8/8/8/8/8/7N w", 3, "a8", "b8", true},
        {"no white move drives it to b7", "k7/2K5/8/8/8/8/8/7N w", 3, "a8", "b7", false},
        {"nothing followed from an empty square", "k7/2K5/8/8/8/8/8/7N w", 3, "h8", "a7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, 3);
        t.board.m_shPliesLeft = 3;
        EXPECT_EQ(ForceMateOrPieceToSquare(t.board, c.budget, Sq(c.tracked), Sq(c.goal)), c.expected);
    }
}

TEST(IsSeaSnakeKingSquareUsable, Cases) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool snakeOnB;  // the square is the record's B with its piece
        bool expected;
    } cases[] = {
        // After Kc7 Black has Ka7 only, and Ra1 mates.
        {"a free square where every reply is mated", "k7/8/2K5/8/8/8/8/7R w", "c7", false, true},
        {"a square the black king guards", "k7/8/2K5/8/8/8/8/7R w", "b7", false, false},
        {"a square of a white piece", "k7/8/2K5/8/8/8/8/7R w", "h1", false, false},
        {"a black figure there", "k7/2n5/2K5/8/8/8/8/7R w", "c7", false, false},
        {"the sea-snake piece on its square B", "k7/2n5/2K5/8/8/8/8/7R w", "c7", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, 5);
        t.board.m_shPliesLeft = 5;
        TSeaSnakeRecord record{};
        if (c.snakeOnB) {
            record.m_bySquare1 = Sq("d8");
            record.m_bySquare2 = Sq(c.square);
            record.m_byPiece = t.board.m_aBoard[Sq(c.square)];
        }
        TSmallSquareList steps{};
        steps.Clear();
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(IsSeaSnakeKingSquareUsable(t.board, FileOf(s), RankOf(s), record, steps, nullptr), c.expected);
    }
}

TEST(HasBlackReplyEscapingSeaSnake, Cases) {
    // Black Ka8 and Ng1 against Kb6, Rh1 and a pawn on a3, one half-move
    // left for White after the reply: Ng1-h3 is the only reply not mated.
    const struct {
        const char* name;
        const char* fen;
        const char* blackMove;  // Black's previous move, then a2-a3
        bool expected;
    } cases[] = {
        {"the blocking reply escapes", "k7/8/1K6/8/8/P7/8/6nR b", nullptr, true},
        {"going back where the knight came from is not examined", "k7/8/1K6/8/8/7n/P7/7R b", "h3-g1", false},
        {"the knight came from elsewhere", "k7/8/1K6/8/8/5n2/P7/7R b", "f3-g1", true},
        // Kb6 and Nc6 hold the black king: h4-h3 is Black's only move.
        {"a pawn step onto an empty square is answered", "k7/8/1KN5/8/7p/8/8/8 b", nullptr, false},
        {"no reply at all", "k7/P7/1K6/8/8/8/8/8 b", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, 4);
        t.board.m_shPliesLeft = c.blackMove ? 4 : 2;
        TChessboard* b = &t.board;
        if (c.blackMove) {
            TChessboard* afterBlack = Play(*b, c.blackMove);
            ASSERT_NE(afterBlack, nullptr);
            b = Play(*afterBlack, "a2-a3");
            ASSERT_NE(b, nullptr);
        }
        ASSERT_EQ(b->m_shPliesLeft, 2);
        EXPECT_EQ(HasBlackReplyEscapingSeaSnake(*b), c.expected);
    }
}

TEST(HasWhiteForcingWinAfterCaptures, Cases) {
    const struct {
        const char* name;
        const char* fen;         // Black to move before Black's last move
        const char* blackMove;   // that move
        uint16_t plies;          // left after it
        uint8_t expected;
        bool kingStepListed;     // some white king step entered the list
    } cases[] = {
        {"a short mate at once", "1k6/8/1K6/8/8/8/8/7R b", "b8-a8", 3, 1, false},
        // Ka8 against Kd5 and Rh1: no mate in two, yet after a quiet king
        // step every reply is mated in two.
        {"a quiet move after which no reply escapes", "1k6/8/8/3K4/8/8/8/7R b", "b8-a8", 5, 1, true},
        {"Black's last move took a piece", "Nk6/8/8/3K4/8/8/8/7R b", "b8-a8", 5, 0, false},
        // Nb5 or Nc6 stalemates; nothing else confines the king.
        {"a stalemating move is no win", "8/k1K5/8/8/3N4/8/8/8 b", "a7-a8", 3, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, uint16_t(c.plies + 1));
        t.board.m_shPliesLeft = uint16_t(c.plies + 1);
        TChessboard* b = Play(t.board, c.blackMove);
        ASSERT_NE(b, nullptr);
        const uint16_t move = Packed(c.blackMove, c.blackMove + 3);
        TSmallSquareList kings{};
        kings.Clear();
        EXPECT_EQ(HasWhiteForcingWinAfterCaptures(*b, move, &kings, nullptr), c.expected);
        EXPECT_EQ(kings.m_byCount > 0, c.kingStepListed);
        EXPECT_EQ(HasWhiteForcingWinAfterCaptures(*b, move, nullptr, nullptr), c.expected);
    }
}

TEST(HasWhiteForcingWinAfterCaptures, FixturesAgreeWithTheOracle) {
    TestBoard quiet("k7/8/8/3K4/8/8/8/7R w", 5);
    quiet.board.m_shPliesLeft = 5;
    EXPECT_FALSE(BruteWhiteMates(quiet.board, 3));
    EXPECT_TRUE(BruteWhiteMates(quiet.board, 5));
    TestBoard stalemate("k7/2K5/8/8/3N4/8/8/8 w", 3);
    stalemate.board.m_shPliesLeft = 3;
    EXPECT_FALSE(BruteWhiteMates(stalemate.board, 3));
}

}  // namespace
