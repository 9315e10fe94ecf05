// White's captures onto one square: the order of each form, en passant, the
// score bytes, and the capture test with a piece lifted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/promotion_races.h"
#include "engine/support/test_boards.h"

namespace {

// Every row sets up a position from its FEN, asks a generator for White's captures of the man on
// one square, and compares the moves as text in the order they were written, so a reordering fails
// as surely as a missing move. The generators fill the caller's array and return the count. The
// later tests reach en passant by playing a black move and asking the resulting child record, then
// look at what the generators leave alone. The lifted-piece test asks a yes or no question instead
// and compares the board's bytes before and after the call.
struct OrderCase {
    const char* name;
    const char* fen;
    const char* square;
    const char* scanned;  // GenerateWhiteCapturesOnSquare
    const char* tracked;  // GenerateWhiteCapturesOnSquareTracked, "-" when tracking is off
};

// The sixth row shows how the forms differ: both list the same eight captures on e4, but the scan
// has the b1 bishop before h4, a4 and e1, while the tracked form has the h4 queen, the rooks e1
// and a4, and only then the bishop. The rows marked "-" have four white bishops or four white
// rooks. In the bishop row the f2 queen stands behind the e3 bishop and is not listed.
const OrderCase kOrderCases[] = {
    {"pawns from the a-file side, each promoting to queen, knight, rook, bishop", "3r3k/2P1P3/8/8/8/8/8/4K3 w", "d8",
     "c7-d8Q c7-d8N c7-d8R c7-d8B e7-d8Q e7-d8N e7-d8R e7-d8B",
     "c7-d8Q c7-d8N c7-d8R c7-d8B e7-d8Q e7-d8N e7-d8R e7-d8B"},
    {"pawn captures, then en passant onto the square behind, a-file side first", "4k3/8/8/2PpP3/2P5/8/8/4K3 w - d6",
     "d5", "c4-d5 c5-d6 e5-d6", "c4-d5 c5-d6 e5-d6"},
    {"no parent record: no en passant", "4k3/8/8/2PpP3/2P5/8/8/4K3 w", "d5", "c4-d5", "c4-d5"},
    {"pinned knight listed", "4k3/8/8/b7/4p3/2N5/3K4/8 w", "e4", "c3-e4", "c3-e4"},
    {"king listed last, next to a defended man", "3rk3/8/8/8/8/3p4/1N1K4/8 w", "d3", "b2-d3 d2-d3",
     "b2-d3 d2-d3"},
    {"pawns, knights, diagonals, lines right left up, king; tracked: queen, rooks, bishops",
     "6k1/8/8/3K2N1/R3r2Q/2N2P2/8/1BB1R3 w", "e4", "f3-e4 c3-e4 g5-e4 b1-e4 h4-e4 a4-e4 e1-e4 d5-e4",
     "f3-e4 c3-e4 g5-e4 h4-e4 e1-e4 a4-e4 b1-e4 d5-e4"},
    {"diagonals up-right, down-right, down-left, up-left; only the first man of a ray",
     "8/B6k/3N1B2/8/1p1n2R1/4B3/1B3Q2/3R3K w", "d4", "f6-d4 e3-d4 b2-d4 a7-d4 g4-d4 d1-d4", "-"},
    {"one rook on each line: right, left, up, down", "3R4/8/6k1/8/R2n3R/8/8/3R3K w", "d4",
     "h4-d4 a4-d4 d8-d4 d1-d4", "-"},
};

TEST(WhiteCapturesOnSquare, ListsInTheOrderOfEachForm) {
    for (const OrderCase& c : kOrderCases) {
        TestBoard t(c.fen);
        TMove moves[64];
        // For en passant too the square passed is that of the pawn to be taken: asking for d5
        // yields c5-d6 and e5-d6, which land on d6.
        const uint8_t n = GenerateWhiteCapturesOnSquare(t.board, moves, Sq(c.square));
        EXPECT_EQ(MoveOrder(moves, n), c.scanned) << c.name;
        if (std::string(c.tracked) == "-") {
            EXPECT_FALSE(t.board.m_bPieceSquaresTracked) << c.name;
            continue;
        }
        // An ASSERT, because the tracked form is only called on a board whose piece squares are
        // tracked; rows without tracking have left the loop turn above.
        ASSERT_TRUE(t.board.m_bPieceSquaresTracked) << c.name;
        // The same array is written again, which is fine because the scanned list has already been
        // turned into text and compared.
        const uint8_t m = GenerateWhiteCapturesOnSquareTracked(t.board, moves, Sq(c.square));
        EXPECT_EQ(MoveOrder(moves, m), c.tracked) << c.name;
    }
}

// The single and double steps lead to the same placement, black pawn on d5 between white pawns on
// c5 and e5. Only the move that led there differs, so the generators cannot answer from the
// squares alone.
TEST(WhiteCapturesOnSquare, EnPassantOnlyRightAfterTheDoubleStep) {
    TestBoard single("4k3/8/3p4/2P1P3/8/8/8/4K3 b");
    TChessboard* after = Play(single.board, "d6-d5");
    ASSERT_NE(after, nullptr);
    TMove moves[64];
    EXPECT_EQ(GenerateWhiteCapturesOnSquare(*after, moves, Sq("d5")), 0) << "a single step";
    TestBoard twice("4k3/3p4/8/2P1P3/8/8/8/4K3 b");
    after = Play(twice.board, "d7-d5");
    ASSERT_NE(after, nullptr);
    uint8_t n = GenerateWhiteCapturesOnSquare(*after, moves, Sq("d5"));
    EXPECT_EQ(MoveOrder(moves, n), "c5-d6 e5-d6");
    // A white pawn beside another black pawn on the fifth rank takes nothing.
    TestBoard other("4k3/3p4/8/1pP5/8/8/8/4K3 b");
    // The b5 pawn was there from the start and d7-d5 was the double step, so asking for b5 must
    // give nothing although the c5 pawn stands beside both.
    after = Play(other.board, "d7-d5");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(GenerateWhiteCapturesOnSquare(*after, moves, Sq("b5")), 0);
    n = GenerateWhiteCapturesOnSquareTracked(*after, moves, Sq("d5"));
    EXPECT_EQ(MoveOrder(moves, n), "c5-d6");
    // The last move alone does not do: a record without its parent (a copy
    // set up on its own) has no en passant.
    after->m_pParent = nullptr;
    // The tracked form listed c5-d6 from this very record just before, so the cleared parent link
    // alone accounts for its empty answer.
    EXPECT_EQ(GenerateWhiteCapturesOnSquare(*after, moves, Sq("d5")), 0);
    EXPECT_EQ(GenerateWhiteCapturesOnSquareTracked(*after, moves, Sq("d5")), 0);
}

TEST(WhiteCapturesOnSquare, ScoreBytesLeftAsTheCallerHadThem) {
    TestBoard t("3rk3/8/8/8/8/3p4/1N1K4/8 w");
    for (const bool tracked : {false, true}) {
        TMove moves[4];
        // Filled before each call, so a score written by either form shows up as something other
        // than 42.
        for (TMove& m : moves) m.m_chScore = 42;
        const uint8_t n = tracked ? GenerateWhiteCapturesOnSquareTracked(t.board, moves, Sq("d3"))
                                  : GenerateWhiteCapturesOnSquare(t.board, moves, Sq("d3"));
        ASSERT_EQ(n, 2);
        // Runs over all four entries although only two moves are written, so the slots past the
        // returned count are covered as well.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(moves[i].m_chScore, 42) << i;
    }
}

struct LiftedCase {
    const char* name;
    const char* fen;
    const char* target;
    // Rows that want the position as it stands name an empty corner here, h1 or h8, so the answers
    // with and without the lift come from the same routine.
    const char* lifted;
    bool expected;
};

TEST(WhiteCapturesOnSquare, CaptureWithPieceLifted) {
    // Many rows come in pairs that differ only in the lifted square. With Ke5, Bc4, a black rook
    // on a4 and a pawn on d4, lifting c4 opens the rank and the rook defends d4, so the king may
    // not take; lifting empty h1 leaves the bishop in the way and it may. For en passant with Kh5
    // and a rook on a5, e5-d6 takes both pawns off the fifth rank and exposes the king, unless a5
    // is the square lifted.
    const LiftedCase cases[] = {
        {"the lifted knight was the only capturer", "4k3/8/8/8/3p4/8/4N3/K7 w", "d4", "e2", false},
        {"another capturer stays", "4k3/8/8/8/3p4/8/2N1N3/K7 w", "d4", "e2", true},
        {"the king takes once the defender is lifted", "4k3/8/8/2p5/3p4/3K4/8/8 w", "d4", "c5", true},
        {"the king may not take a defended man", "4k3/8/8/2p5/3p4/3K4/8/8 w", "d4", "h1", false},
        {"a shield of the square lifted: the king may not take", "4k3/8/8/4K3/r1Bp4/8/8/8 w", "d4", "c4", false},
        {"with the shield in place the king takes", "4k3/8/8/4K3/r1Bp4/8/8/8 w", "d4", "h1", true},
        {"the pinning bishop lifted frees the pinned knight", "4k3/8/8/3pb3/8/2N5/8/K7 w", "d5", "e5", true},
        {"a pinned knight does not take", "4k3/8/8/3pb3/8/2N5/8/K7 w", "d5", "h1", false},
        {"in check from another square: the knight does not count", "4k3/8/8/1N6/3p3r/3K3r/8/8 w", "d4", "h1",
         false},
        {"not in check: the knight takes", "4k3/8/8/1N6/3p3r/3K4/8/8 w", "d4", "h1", true},
        {"in check from another square: the king takes an undefended man", "4k3/8/8/1N6/3p4/3K3r/8/8 w", "d4", "b5",
         true},
        {"in check by the man on the square: another piece takes it", "4k3/8/8/8/b7/8/2p5/1K2N3 w", "c2", "h8",
         true},
        {"in check by the man on the square, its taker lifted", "4k3/8/8/8/b7/8/2p5/1K2N3 w", "c2", "e1", false},
        {"en passant after the double step", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d5", "h8", true},
        {"en passant refused when it exposes the king", "8/8/8/r2pP2K/8/8/8/k7 w - d6", "d5", "h8", false},
        {"en passant once the rook behind is lifted", "8/8/8/r2pP2K/8/8/8/k7 w - d6", "d5", "a5", true},
    };
    for (const LiftedCase& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        // The target goes in as file and rank, the lifted piece as a single square number.
        EXPECT_EQ(CanWhiteCaptureOnSquareWithPieceLifted(t.board, FileOf(Sq(c.target)), RankOf(Sq(c.target)),
                                                                 Sq(c.lifted)),
                  c.expected)
            << c.name;
        // Compares the whole record, so a side field left changed by the lift fails here even when
        // the squares are right again.
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name << ": the position is put back";
    }
}

}  // namespace
