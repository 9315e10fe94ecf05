// Pins on the black king, line attacks of a white move, White's pawn
// answers to a check, queen promotions and the distance order of squares.
#include <gtest/gtest.h>

#include "engine/predicates/pin_lines.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Runs tables of small positions through the pin, line-attack, pawn-move and distance-order
// routines. In the table tests each row holds a FEN and the expected answer; the loop builds a
// fresh board from it, makes one call and reports a mismatch under the row's name, so no row
// depends on another. Generated moves are compared as one text, which checks their order as well
// as their content. The evasion rows may first play a line, because en passant exists only after
// the double step that allows it. The last test needs no board and sorts a list of squares.
struct PinnedCase {
    const char* name;
    const char* fen;
    const char* slider;
    const char* pinned;  // nullptr: none
};

// A piece counts as pinned only if it stands alone between slider and king and cannot move along
// that line. On the a-file a knight is held, while a rook or a pawn can still move towards a1 and
// gives no result.
TEST(PinLines, BlackPiecePinnedBySlider) {
    const PinnedCase cases[] = {
        {"knight on the file", "k7/8/8/n7/8/8/8/R6K w", "a1", "a5"},
        {"a rook slides along the file", "k7/8/8/r7/8/8/8/R6K w", "a1", nullptr},
        {"a pawn is not held", "k7/8/8/p7/8/8/8/R6K w", "a1", nullptr},
        {"two men between", "k7/n7/8/n7/8/8/8/R6K w", "a1", nullptr},
        {"bishop pins a rook on the diagonal", "7k/8/8/8/3r4/8/1B6/K7 w", "b2", "d4"},
        {"a bishop on the diagonal slides", "7k/8/8/8/3b4/8/1B6/K7 w", "b2", nullptr},
        {"a rook pins nothing on a diagonal", "7k/8/8/8/3n4/8/1R6/K7 w", "b2", nullptr},
        {"a white man in between", "k7/8/8/N7/8/8/8/R6K w", "a1", nullptr},
    };
    for (const PinnedCase& c : cases) {
        TestBoard t(c.fen);
        // The routine answers 0 for no pinned piece. That is also the number of a1, so a row
        // expecting a pinned piece on a1 could not be told from one expecting none.
        EXPECT_EQ(FindBlackPiecePinnedBy(t.board, Sq(c.slider)), c.pinned ? Sq(c.pinned) : 0) << c.name;
    }
}

// The square asked about is empty in each row. It qualifies when its way to the king is open and
// the first man on the far side is a white slider that moves along that line: a1, d4 and h8 fit a
// queen but not a rook.
TEST(PinLines, SquareOnBlackKingPinLine) {
    const SquareCase cases[] = {
        {"rook behind on the file", "k7/8/8/8/8/8/8/R6K w", "a4", true},
        {"queen behind on the diagonal", "7k/8/8/8/8/8/8/Q6K w", "d4", true},
        {"a rook does not pin on a diagonal", "7k/8/8/8/8/8/8/R6K w", "d4", false},
        {"no line with the king, queen behind", "k7/8/8/8/8/8/8/1Q5K w", "b4", false},
        {"a man between square and king", "k7/n7/8/8/8/8/8/R6K w", "a4", false},
        {"a black piece behind", "k7/8/8/8/8/8/8/r6K w", "a4", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return IsSquareOnBlackKingPinLine(b, Sq(c.square)); });
}

struct AttackCase {
    const char* name;
    const char* fen;
    TMove move;
    const char* target;
    bool expected;
};

// A promotion of 0 means the man keeps its kind. The squares come from text, so rows read like
// moves.
TMove M(const char* from, const char* to, uint8_t promotion = 0) { return TMove{Sq(from), Sq(to), promotion, 0}; }

TEST(PinLines, MoveAttacksSquare) {
    // The board still shows the position before the move, so the routine must treat the origin as
    // empty and the target as filled. After a4-a1 the rook sees a7 through a4, which it has just
    // left. After a2-a3 the pawn still shuts the a-file. The queen row fixes a limit: a4-e4 does
    // open the file for the a1 rook, yet the expected answer is false.
    const AttackCase cases[] = {
        {"rook up the file", "k7/8/8/8/8/8/8/R6K w", M("a1", "a4"), "a7", true},
        {"rook blocked above", "k7/8/p7/8/8/8/8/R6K w", M("a1", "a4"), "a7", false},
        {"rook going back along its line still sees the target", "k7/8/8/8/R7/8/8/7K w", M("a4", "a1"), "a7", true},
        {"knight jump", "k7/8/8/8/8/8/8/1N5K w", M("b1", "c3"), "d5", true},
        {"pawn step attacks diagonally", "k7/8/8/8/8/8/4P3/7K w", M("e2", "e4"), "d5", true},
        {"promotion judged as the new piece", "k7/4P3/8/8/8/8/8/7K w", M("e7", "e8", KIND_KNIGHT), "d6", true},
        {"promotion to a queen along the rank", "k7/4P3/8/8/8/8/8/7K w", M("e7", "e8", KIND_QUEEN), "b8", true},
        {"queen-side castling rook on d1 sees d8", "k7/8/8/8/8/8/8/R3K3 w", M("e1", "c1"), "d8", true},
        {"a king step guards the squares next to it", "k7/8/8/8/8/8/8/4K3 w", M("e1", "e2"), "e3", true},
        {"a king step guards nothing farther", "k7/8/8/8/8/8/8/4K3 w", M("e1", "e2"), "e4", false},
        {"knight uncovers a rook", "k7/8/8/8/N7/8/8/R6K w", M("a4", "c5"), "a7", true},
        {"a queen uncovers nothing", "k7/8/8/8/Q7/8/8/R6K w", M("a4", "e4"), "a7", false},
        {"moving along the line still blocks", "k7/8/8/8/8/8/P7/R6K w", M("a2", "a3"), "a7", false},
        {"stepping back towards the rook still blocks", "k7/8/8/8/8/8/8/R3K3 w", M("e1", "d1"), "g1", false},
        {"stepping off the line uncovers the rook", "k7/8/8/8/8/8/8/R3K3 w", M("e1", "e2"), "g1", true},
    };
    for (const AttackCase& c : cases) {
        TestBoard t(c.fen);
        // Unchanged hands back the result of the lambda, so the expectation applies to the
        // predicate's own answer.
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesMoveAttackSquare(t.board, c.move, Sq(c.target)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// Used by both pawn tests. The expected text is exact, with one space between moves and an empty
// string for no moves; the promotion rows leave the line at nullptr.
struct PawnMovesCase {
    const char* name;
    const char* fen;
    const char* line;  // moves played first, nullptr none
    const char* pawn;
    const char* moves;  // in generation order
};

TEST(PinLines, PawnCheckEvasions) {
    // An answer must capture the checker or land between it and the king. Against the a5 bishop
    // and a king on e1 the line is b4, c3, d2, so c2 answers with c3, while b2 needs the double
    // step because b3 is off the line. Captures come before pushes here, and each promotion square
    // yields queen, rook, bishop and knight in that order.
    const PawnMovesCase cases[] = {
        {"double check: nothing", "4k3/8/8/8/8/5n2/2P5/r3K3 w", nullptr, "c2", ""},
        {"capture-promotions on the checker, then the interposing push", "r6K/1P6/8/8/8/8/8/4k3 w", nullptr, "b7",
         "b7-a8Q b7-a8R b7-a8B b7-a8N b7-b8Q b7-b8R b7-b8B b7-b8N"},
        {"push into a bishop's diagonal", "4k3/8/8/b7/8/8/2P5/4K3 w", nullptr, "c2", "c2-c3"},
        {"double step into a bishop's diagonal", "4k3/8/8/b7/8/8/1P6/4K3 w", nullptr, "b2", "b2-b4"},
        {"push into a rook's rank", "4k3/8/8/8/8/r3K3/3P4/8 w", nullptr, "d2", "d2-d3"},
        {"the line misses the pawn's file ahead", "4k3/8/8/8/7b/8/5P2/4K3 w", nullptr, "f2", ""},
        {"en passant of the checking pawn", "4k3/2p5/8/3P4/3K4/8/8/8 b", "c7-c5", "d5", "d5-c6"},
    };
    for (const PawnMovesCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        // A fatal assertion, since the board is dereferenced below. It ends the whole test, so
        // later rows do not run.
        ASSERT_NE(p, nullptr) << c.name;
        // A pawn has at most 12 moves, three target squares with four promotions each, so 16
        // entries are enough.
        TMove out[16];
        const uint8_t n = Unchanged(*p, [&] { return GenerateWhitePawnCheckEvasions(*p, F(c.pawn), R(c.pawn), out); });
        EXPECT_EQ(MoveOrder(out, n), c.moves) << c.name;
    }
}

TEST(PinLines, QueenPromotions) {
    // The push comes first, then the captures from the lower file up, unlike the evasions above.
    // In check a move must still answer it: c8 blocks a rook on a8 from a king on h8, but does
    // nothing against a rook on a1 checking a king on h1.
    const PawnMovesCase cases[] = {
        {"push and both captures", "1r1r3k/2P5/8/8/8/8/8/7K w", nullptr, "c7", "c7-c8Q c7-b8Q c7-d8Q"},
        {"blocked push, a-file pawn", "nr5k/P7/8/8/8/8/8/7K w", nullptr, "a7", "a7-b8Q"},
        {"in check: a push that does not interpose", "7k/2P5/8/8/8/8/8/r6K w", nullptr, "c7", ""},
        {"in check: the interposing push", "r6K/2P5/8/8/8/8/8/k7 w", nullptr, "c7", "c7-c8Q"},
        {"in check: push and capture of the checker", "1r5K/2P5/8/8/8/8/8/k7 w", nullptr, "c7", "c7-c8Q c7-b8Q"},
    };
    for (const PawnMovesCase& c : cases) {
        TestBoard t(c.fen);
        // Only queens are made, so a push and two captures give at most three moves.
        TMove out[4];
        const uint8_t n = GenerateWhitePawnQueenPromotions(t.board, out, Sq(c.pawn));
        EXPECT_EQ(MoveOrder(out, n), c.moves) << c.name;
    }
}

TEST(PinLines, SortSquaresByDistance) {
    TSmallSquareList list{};
    // The input is out of order and holds e5 twice, so both the sorting and the removal of
    // duplicates are exercised.
    for (const char* s : {"h8", "e5", "e6", "d6", "e5", "f4", "d4", "a1"}) list.m_aSquares[list.m_byCount++] = Sq(s);
    // The keys noted below equal 16 times the king steps plus the file and rank distances. For e6
    // seen from d4 that is 2 * 16 + 1 + 2 = 35.
    SortSquaresByDistance(list, Sq("d4"));
    std::string order;
    // The count is read again after the sort: eight squares went in and seven must come out.
    for (uint8_t i = 0; i < list.m_byCount; ++i) order += std::to_string(list.m_aSquares[i]) + " ";
    // d4 (key 0), e5 (18), d6 and f4 (34 each, list order kept), e6 (35: as
    // far by king steps, farther by file and rank), a1 (54), h8 (72); e5 once.
    const std::string expected = std::to_string(Sq("d4")) + " " + std::to_string(Sq("e5")) + " " +
                                 std::to_string(Sq("d6")) + " " + std::to_string(Sq("f4")) + " " +
                                 std::to_string(Sq("e6")) + " " + std::to_string(Sq("a1")) + " " +
                                 std::to_string(Sq("h8")) + " ";
    EXPECT_EQ(order, expected);
}

}  // namespace
