// Winning the black piece that just moved, and the cheapest white capturer.
#include <gtest/gtest.h>

#include "engine/predicates/hanging_piece.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Checks three exchange questions on small positions set up from FEN. The first plays a Black move
// and asks, on the board that results, whether White wins the piece that moved. The second looks
// for the least valuable white piece able to take on a square, and the third weighs the exchanges
// that follow a pawn's promotion. Each table row carries its name into the failure message.
struct HangingCase {
    const char* name;
    const char* fen;  // Black to move
    const char* move;
    // An attacked piece need not count as hanging: in the first row exd5 takes a knight, but that
    // knight has just taken a rook.
    bool hanging;
};

TEST(HangingPiece, LastMovedBlackPiece) {
    const HangingCase cases[] = {
        {"a knight that took a rook", "k7/8/5n2/3R4/4P3/8/8/7K b", "Nf6:d5", false},
        {"a rook a pawn attacks, defended twice", "k2q4/8/5n2/r7/4P3/8/8/7K b", "Ra5-d5", true},
        {"a bishop next to the white king, pinned pawn defends", "8/8/8/4k3/5b2/2p5/8/B3K3 b", "Bf4-d2", false},
        {"a queen a rook attacks, defended twice", "k7/8/4pn2/q7/8/8/8/3R3K b", "Qa5-d5", true},
        {"a rook two rooks attack, one defender", "k2r4/8/8/r6R/8/8/8/3R3K b", "Ra5-d5", true},
        {"a rook two rooks attack, two defenders", "k2r4/8/5n2/r6R/8/8/8/3R3K b", "Ra5-d5", false},
        {"nobody attacks it", "k7/8/8/r7/8/8/8/7K b", "Ra5-d5", false},
        {"a rook beside its king, one white rook attacks", "7k/r7/8/8/8/8/8/K5R1 b", "Ra7-g7", false},
        // The e6 pawn defends d5 but the queen pins it on the file.
        {"two rooks attack, the one defender pinned", "4k3/8/4p3/r6R/8/8/8/K2RQ3 b", "Ra5-d5", true},
    };
    for (const HangingCase& c : cases) {
        TestBoard t(c.fen, 8);
        TChessboard* after = Play(t.board, c.move);
        // A null board ends the whole test here, before the dereference below; later rows do not
        // run.
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*after, [&] { return IsLastMovedPieceHanging(*after); }, c.name), c.hanging) << c.name;
    }
}

TEST(HangingPiece, CheapestWhiteCapturer) {
    TestBoard t("k7/8/8/3q4/8/2N5/8/3Q3K w", 9);
    // Both Nc3 and Qd1 reach d5, so the cheaper knight must be returned.
    EXPECT_EQ(FindCheapestWhiteCapturerPiece(t.board, F("d5"), R("d5")), WHITE_KNIGHT);
    EXPECT_EQ(FindCheapestWhiteCapturerPiece(t.board, F("a5"), R("a5")), 0);
}

TEST(HangingPiece, WhitePromotionGain) {
    struct Case {
        const char* name;
        const char* fen;
        // The gains fit the usual 9, 5, 3, 1 values: promoting nets 9 - 1 = 8; losing the queen to
        // a rook that is retaken gives 8 - 9 + 5 = 4; if the king then takes the knight, 4 - 3 =
        // 1.
        int safe, gain;
    } cases[] = {
        {"nobody near the promotion square", "8/P7/8/8/8/8/8/k6K w", 1, 8},
        {"only the black king attacks, a knight covers", "8/PkN5/8/8/8/8/8/7K w", 1, 8},
        {"a rook attacks, nothing covers", "7r/P7/8/8/8/8/6K1/k7 w", 0, 0},
        {"a rook attacks, a rook covers through the pawn's square", "7r/P7/8/8/8/3k4/6K1/R7 w", 1, 4},
        {"rook and king attack, a knight covers", "8/PkN5/8/8/8/8/7K/r7 w", 1, 1},
        {"White in check from elsewhere", "8/PkN5/8/8/8/8/8/r6K w", 0, 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // No row expects 0xEE, so a byte left unwritten fails the checks below.
        uint8_t out[2] = {0xEE, 0xEE};
        Unchanged(t.board, [&] {
            EvaluateWhitePromotionGain(t.board, out, F("a7"), R("a7"), F("a8"), R("a8"));
            return 0;
        }, c.name);
        EXPECT_EQ(out[0], c.safe) << c.name;
        EXPECT_EQ(out[1], c.gain) << c.name;
    }
}

}  // namespace
