// What White gains with its next move: a promotion judged by the exchange
// on the promotion square, and the most valuable black piece one capture wins.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/white_immediate_gains.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Four routines are tried on small tables, each row on a fresh board. The promotion routine
// answers through two output bytes, the capture routine returns a piece value, the minor-piece
// routine a yes or no, and the line-piece routine fills two parallel arrays and returns their
// length. Values are in pawns: 9 for a queen, 5 for a rook, 3 for a knight or bishop. Three of the
// tests make the call through a helper that also takes the board, to see that it is unchanged.
TEST(WhiteImmediateGains, PromotionMove) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int flag;
        // A promotion that stands is worth 8, the queen's 9 less the pawn's 1; the a7-b8 row
        // expects 8 too, so the rook captured there is not added. With one exchange after a7-a8
        // the sum is 8 - 9 + 5 = 4: the queen is lost and the rook that took it is retaken. Lines
        // that do not pay give flag 0 and gain 0.
        int gain;
    } cases[] = {
        {"a free push keeps its queen", "7k/1P6/8/8/8/8/8/K7 w", "b7", "b8", 1, 8},
        {"a capture nothing takes back", "1r5k/P7/8/8/8/8/8/7K w", "a7", "b8", 1, 8},
        {"the king beside a square White guards", "1k6/P7/8/8/8/8/8/R6K w", "a7", "a8", 1, 8},
        {"White in check from elsewhere", "7k/1P6/8/8/8/8/8/K6r w", "b7", "b8", 0, 0},
        {"the pawn pinned along its rank", "7k/KP5r/8/8/8/8/8/8 w", "b7", "b8", 0, 0},
        {"one rook takes, White takes back", "1r5k/P7/8/8/8/8/8/R6K w", "a7", "a8", 1, 4},
        {"one rook takes, nothing takes back", "1r5k/P7/8/8/8/8/8/7K w", "a7", "a8", 0, 0},
        {"king and two pieces, a cheaper white taker", "7q/Pk6/1N6/8/8/8/r7/6K1 w", "a7", "a8", 1, 1},
        {"king and two pieces, no cheaper white taker", "7q/Pkn5/1N6/8/8/8/8/6K1 w", "a7", "a8", 0, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // No row expects 7, so an output the routine fails to write shows up, also where the
        // answer is 0.
        uint8_t flag = 7, gain = 7;
        AssertUnchangedBy(t.board, c.name, [&] {
            // Origin file and rank come first, then those of the promotion square.
            EvaluateWhitePromotionMove(t.board, &flag, &gain, F(c.from), R(c.from), F(c.to), R(c.to));
        });
        EXPECT_EQ(int(flag), c.flag) << c.name;
        EXPECT_EQ(int(gain), c.gain) << c.name;
    }
}

TEST(WhiteImmediateGains, CaptureValue) {
    const struct {
        const char* name;
        const char* fen;
        // The value of the piece taken, not the balance of the exchange: a rook taking the queen
        // guarded by e6 counts 9, not 9 - 5. A guarded knight attacked only by a rook does not
        // count, so the row with a loose pawn on b3 drops to 1.
        int expected;
    } cases[] = {
        {"nothing to take", "7k/8/8/8/8/8/8/K7 w", 0},
        {"an undefended rook", "7k/8/8/3r4/8/4N3/8/K7 w", 5},
        {"a defended queen taken by a rook", "7k/8/4p3/3q4/8/8/8/K2R4 w", 9},
        {"a defended knight is not won, a loose pawn is", "7k/8/4p3/3n4/8/1p6/P7/K2R4 w", 1},
        {"the only taker is pinned", "7k/8/8/b7/8/1r6/3N4/4K3 w", 0},
        {"in check only the checker counts", "7k/8/8/r5q1/8/5N2/8/K7 w", 0},
        {"the same queen without the check", "7k/8/8/1r4q1/8/5N2/8/K7 w", 9},
        {"the king takes a loose knight", "7k/8/8/8/8/8/1n6/K7 w", 3},
        {"not a defended one", "7k/8/8/8/8/2b5/1n6/K7 w", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // The helper hands back what the lambda returns, so one expression checks both the value
        // and the board.
        EXPECT_EQ(Unchanged(t.board, [&] { return int(GetWhiteImmediateCaptureValue(t.board)); }, c.name), c.expected)
            << c.name;
    }
}

struct SquareCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};

TEST(WhiteImmediateGains, MinorPieceWon) {
    // Rows two and three differ only by the e4 pawn. With the knight guarded by e6, the d1 rook
    // would give 5 for 3, while the pawn gives 1 for 3.
    const SquareCase cases[] = {
        {"an undefended knight a rook attacks", "7k/8/8/3n4/8/8/8/K2R4 w", "d5", true},
        {"a defended knight only a rook attacks", "7k/8/4p3/3n4/8/8/8/K2R4 w", "d5", false},
        {"the same knight attacked by a pawn", "7k/8/4p3/3n4/4P3/8/8/K2R4 w", "d5", true},
        {"an empty square", "7k/8/8/8/8/8/8/K2R4 w", "d5", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWinBlackMinorPiece(b, Sq(c.square)); });
}

TEST(WhiteImmediateGains, LinePiecesThroughAVacatedSquare) {
    const struct {
        const char* name;
        const char* fen;
        // The square the line must pass through, not the one attacked: the a1 bishop reaches the
        // e5 rook by way of c3. It has to be empty, as the row with a knight on c4 shows.
        const char* square;
        const char* expected;  // "figure<attacker " per entry
    } cases[] = {
        {"a rook wins a loose knight", "7k/8/8/8/R4n2/8/8/K7 w", "c4", "f4<a4 "},
        {"the knight defended, the rook dearer", "7k/8/8/6p1/R4n2/8/8/K7 w", "c4", ""},
        {"a bishop wins a defended rook", "7k/8/5p2/4r3/8/8/8/B5K1 w", "c3", "e5<a1 "},
        {"a pawn is not listed", "7k/8/8/8/R4p2/8/8/K7 w", "c4", ""},
        {"an occupied square", "7k/8/8/8/R1N2n2/8/8/K7 w", "c4", ""},
        {"the attacker pinned off the line", "4r2k/8/8/8/4R2n/8/8/4K3 w", "f4", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // Parallel arrays: the piece at index i is attacked by the attacker at index i.
        uint8_t pieces[16], attackers[16];
        const uint8_t n =
            Unchanged(t.board, [&] { return ListWhiteLinePiecesThroughSquare(t.board, Sq(c.square), pieces, attackers); }, c.name);
        std::string text;
        // Each pair becomes text such as "f4<a4 ", with the trailing space the table expects; no
        // pairs give an empty string.
        for (uint8_t i = 0; i < n; ++i)
            text += std::string{char('a' + FileOf(pieces[i])), char('1' + RankOf(pieces[i])), '<',
                                char('a' + FileOf(attackers[i])), char('1' + RankOf(attackers[i])), ' '};
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

}  // namespace
