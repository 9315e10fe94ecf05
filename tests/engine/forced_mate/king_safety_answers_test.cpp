// White's answers in the king-safety test: the stages of the answer
// searches, the reply tests and the fourth king-safety copy.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/forced_mate/king_safety_answers.h"
#include "engine/mate/mate_search.h"
#include "engine/support/search_test_support.h"

namespace {

uint8_t Sq(const char* s) { return SquareOf(uint8_t(s[0] - 'a'), uint8_t(s[1] - '1')); }
TMove Move(const char* from, const char* to) { return TMove{Sq(from), Sq(to), 0, 0}; }

using AnswerSearch = bool (*)(TChessboard&, TMove, TSmallSquareList*, const TMarkedPiece*);

struct AnswerCase {
    const char* about;
    const char* fen;   // Black to move
    const char* from;  // Black's move
    const char* to;
    uint16_t plies;    // half-moves left after Black's move
    bool answered, answeredWithoutCaptures;
};

// The rook takes the bishop and stalemates Black. After a black capture
// only the quick mate and the winning captures can answer, and a capture
// that stalemates is no winning capture; after a quiet black move the same
// capture answers in the last stage (Black then has no defence).
TEST(KingSafetyAnswers, StagesOfTheAnswerSearch) {
    const AnswerCase kCases[] = {
        {"black capture: the stalemating capture is no answer", "7k/5K1p/7P/2N5/8/b7/8/2R5 b", "a3", "c5", 1, false,
         false},
        {"quiet black move: the same capture answers in the last stage", "7k/5K1p/7P/8/8/b7/8/2R5 b", "a3", "c5", 1,
         true, true},
        {"mate in one answers at once", "7k/5ppp/8/8/8/8/8/R5K1 b", "h8", "g8", 1, true, true},
    };
    const AnswerSearch kSearches[] = {&CanWhiteAnswerBlackMove, &CanWhiteAnswerBlackMoveSecondCopy,
                                      &CanWhiteAnswerBlackMoveWithMateInFour};
    for (const AnswerCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, uint16_t(c.plies + 1));
        const TMove black = Move(c.from, c.to);
        TChessboard* after = PlayLine(pos.Board(), {(std::string(c.from) + c.to).c_str()});
        ASSERT_EQ(after->m_shPliesLeft, c.plies);
        const TMarkedPiece marked{};
        for (AnswerSearch search : kSearches) {
            TSmallSquareList squares;
            squares.Clear();
            EXPECT_EQ(search(*after, black, &squares, &marked), c.answered);
            EXPECT_EQ(squares.m_byCount, 0) << "no king move answers here";
        }
        EXPECT_EQ(CanWhiteAnswerBlackMoveWithoutCaptures(*after, black, nullptr, &marked), c.answeredWithoutCaptures);
    }
}

// With a square list every answering move is examined and each king target
// is kept once; without one the first answer ends the search.
TEST(KingSafetyAnswers, KingSquaresCollected) {
    // Black's king went f1-e1. No mate in two, but after Kc1 Black's only
    // move takes its own move back, which is never a defence.
    TestPosition same("8/8/8/8/8/8/2K4R/4k3 w", 3);
    ASSERT_FALSE(OracleWhiteMates(same.Board(), 3)) << "the case itself is wrong";
    TestPosition pos("8/8/8/8/8/8/2K4R/5k2 b", 4);
    TChessboard* after = PlayLine(pos.Board(), {"f1e1"});
    const TMarkedPiece marked{};
    TSmallSquareList squares;
    squares.Clear();
    EXPECT_TRUE(CanWhiteAnswerBlackMove(*after, Move("f1", "e1"), &squares, &marked));
    EXPECT_TRUE(squares.Contains(Sq("c1")));
    for (uint8_t i = 0; i < squares.m_byCount; ++i)
        for (uint8_t j = i + 1; j < squares.m_byCount; ++j) EXPECT_NE(squares.m_aSquares[i], squares.m_aSquares[j]);
    EXPECT_TRUE(CanWhiteAnswerBlackMove(*after, Move("f1", "e1"), nullptr, &marked));
    squares.Clear();
    CanWhiteAnswerBlackMove(*after, Move("d1", "e1"), &squares, &marked);
    EXPECT_FALSE(squares.Contains(Sq("c1"))) << "Kf1 is a defence when it takes nothing back";
}

// Black taking back its previous move is never a defence; any other unmated
// reply is one.
TEST(KingSafetyAnswers, TakingTheMoveBackIsNoDefence) {
    // The black king on a4 can only go back to a5; White has no mate in one.
    TestPosition pos("8/8/8/8/k1K5/7R/8/8 b", 2);
    TChessboard& b = pos.Board();
    EXPECT_FALSE(HasBlackDefenceAfterAnswer(b, Move("a5", "a4")));
    EXPECT_FALSE(HasBlackDefenceAfterAnswerShort(b, Move("a5", "a4")));
    EXPECT_TRUE(HasBlackDefenceAfterAnswer(b, Move("b5", "a4")));
    EXPECT_TRUE(HasBlackDefenceAfterAnswerShort(b, Move("b5", "a4")));
}

// No legal reply at all: no defence (mate or stalemate alike).
TEST(KingSafetyAnswers, NoReplyIsNoDefence) {
    TestPosition pos("7k/5K1p/7P/8/8/8/8/8 b", 2);
    EXPECT_FALSE(HasBlackDefenceAfterAnswer(pos.Board(), Move("a3", "c5")));
}

// The fourth king-safety copy: an attacked square or one holding a white
// piece is refused; a free square where Black's every reply is met is safe.
TEST(KingSafetyAnswers, FourthKingSafetyCopy) {
    const TMarkedPiece marked{};
    TestPosition pos("7k/8/6K1/8/8/8/8/R7 w", 5);
    TChessboard& b = pos.Board();
    EXPECT_FALSE(IsSquareSafeForWhiteKingD(b, 6, 6, &marked, nullptr, nullptr)) << "g7 is next to the black king";
    EXPECT_FALSE(IsSquareSafeForWhiteKingD(b, 0, 0, &marked, nullptr, nullptr)) << "a1 holds the rook";
    // On f6 the king keeps the black king in the corner: every reply is
    // met by a mate (Kg8 Ra8#, Kh7 Rh1#).
    uint8_t result = 7;
    EXPECT_TRUE(IsSquareSafeForWhiteKingD(b, 5, 5, &marked, nullptr, &result));
    EXPECT_EQ(result, 0) << "the result byte is cleared; the report flag is the evaluation step's";
    EXPECT_EQ(b.m_aBoard[SquareOf(6, 5)], WHITE_KING) << "the position is left as it was";
    uint8_t reported = 0;
    EXPECT_FALSE(TestWhiteKingOnSquareD(*PrepareChild(b), 5, 5, &marked, nullptr, true, &reported));
}

}  // namespace
