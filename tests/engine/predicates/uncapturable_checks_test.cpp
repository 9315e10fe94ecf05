// Checks whose checker cannot simply be taken, against the legal replies, and
// their edge cases; the black pass and the white king's flight squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board/geometry.h"
#include "engine/predicates/black_checks.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The side to move has a legal move ending on `square` (kingOnly: a king move).
bool HasLegalMoveOnto(TChessboard& b, int square, bool kingOnly) {
    const uint8_t king = b.IsWhiteToMove() ? WHITE_KING : BLACK_KING;
    for (const TMove& m : LegalMoves(b)) {
        if (kingOnly && b.m_aBoard[m.m_byFrom] != king) continue;
        const bool enPassant = (b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && !b.m_aBoard[m.m_byTo] &&
                               FileOf(m.m_byFrom) != FileOf(m.m_byTo);
        if (m.m_byTo == square || (enPassant && SquareOf(FileOf(m.m_byTo), RankOf(m.m_byFrom)) == square)) return true;
    }
    return false;
}

// The meaning the White tests share: after a legal check the moved piece
// stays, either because it gives the only check and no black move takes it,
// or because another piece checks too (or alone) and the black king cannot
// take it.
bool OracleWhiteCheckStands(TChessboard& b, const TMove& move) {
    TChessboard* c = PrepareChild(b);
    TMove m = move;
    // The search's make-move: a move it refuses (a material verdict, say)
    // is no check for these tests.
    if (MakeWhiteMove(*c, m) == MOVE_REFUSED || c->m_chBlackChecker < 0) return false;
    const int t = move.m_byTo;
    const bool onlyMoved = c->m_chBlackChecker == t;
    return !HasLegalMoveOnto(*c, t, !onlyMoved);
}

TEST(UncapturableChecksOracle, WhiteChecksAgainstTheLegalReplies) {
    int found = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        SCOPED_TRACE(NodeText(b));
        bool any = false;
        bool perPiece[64] = {};
        for (const TMove& m : LegalMoves(b))
            if (OracleWhiteCheckStands(b, m)) any = perPiece[m.m_byFrom] = true;
        found += any;
        EXPECT_EQ(Unchanged(b, [&] { return HasWhiteCheckWithUncapturableChecker(b); }) != 0, any);
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] & COLOUR_WHITE) {
                EXPECT_EQ(Unchanged(b, [&] { return TestWhiteChecksOfPiece(b, uint8_t(s)); }) != 0, perPiece[s])
                    << "piece on " << s;
            }
    });
    EXPECT_GT(found, 20);
}

// Black's checks: the checker (the piece on the check square; the moved
// piece in a double check) stays when White has no legal move taking it.
// Left out, as the test does not look at them: a checking pawn that White
// could take en passant, and a double check whose moved piece the white
// king "takes" on a square a black line piece sees through the king.
TEST(UncapturableChecksOracle, BlackChecksAgainstTheLegalReplies) {
    int counted = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (b.IsWhiteToMove()) return;
        SCOPED_TRACE(NodeText(b));
        // The generator lists a move that checks both directly and by
        // discovery twice, and the count walks that list: weigh each move by
        // how often it is listed.
        TMove listed[256];
        const uint8_t nListed = GenerateBlackChecks(b, listed);
        auto times = [&](const TMove& m) {
            int k = 0;
            for (uint8_t i = 0; i < nListed; ++i)
                k += listed[i].m_byFrom == m.m_byFrom && listed[i].m_byTo == m.m_byTo &&
                     listed[i].PromotionKind() == m.PromotionKind();
            return k;
        };
        uint8_t stands = 0, standsOnce = 0;
        bool corner = false;
        for (const TMove& move : LegalMoves(b)) {
            TChessboard* c = PrepareChild(b);
            TMove m = move;
            const uint8_t made = MakeBlackMove(*c, m, false);
            if (made == MOVE_REFUSED || c->m_chWhiteChecker < 0) continue;
            // A check the make-move rules an escape of Black (a material
            // verdict here) counts at once, and once more when it stands.
            const int weight = std::max(1, times(move));
            const int w = c->m_chWhiteChecker, t = w == SEVERAL_SQUARES ? move.m_byTo : w;
            const TMove& last = c->m_LastMove;
            corner |= c->m_aBoard[t] == BLACK_PAWN && last.m_byTo == t && last.m_byFrom == t + 16;
            corner |= w == SEVERAL_SQUARES && KingDistance(uint8_t(t), c->WhiteKingSquare()) == 1;
            const int once = (static_cast<int8_t>(made) < 0) + !HasLegalMoveOnto(*c, t, w == SEVERAL_SQUARES);
            standsOnce += once;
            stands += once * weight;
        }
        if (corner) return;
        counted += stands != 0;
        EXPECT_EQ(Unchanged(b, [&] { return HasBlackCheckNotRefutedByCapture(b); }) != 0, standsOnce != 0);
        EXPECT_EQ(Unchanged(b, [&] { return CountBlackChecksNotRefutedByCapture(b); }), stands);
    });
    EXPECT_GT(counted, 20);
}

TEST(UncapturableChecks, EdgeCases) {
    const NamedCase white[] = {
        {"pawn check the black king takes", "4k3/8/3P4/8/8/8/8/K7 w", false},
        {"the same pawn defended by a knight", "4k3/8/1N1P4/8/8/8/8/K7 w", true},
        {"moved piece two squares from the king in a discovered check", "k7/8/8/8/N7/8/8/R6K w", true},
        {"pawn double step taken en passant", "8/8/8/2k5/2p5/P7/1P6/7K w", false},
        {"the same capture would bare the black king", "8/8/8/2k5/2p5/P7/1P6/2R4K w", true},
    };
    ExpectTable(white, [](TChessboard& b, const NamedCase&) { return HasWhiteCheckWithUncapturableChecker(b); });
    // With Black to move the test is asked after a black pass.
    const NamedCase afterPass[] = {
        {"Black passes, then the defended pawn check", "4k3/8/1N1P4/8/8/8/8/K7 b", true},
        {"Black in check cannot pass", "4k3/8/1N1P4/8/8/8/4R3/K7 b", false},
    };
    ExpectTable(afterPass, [](TChessboard& b, const NamedCase&) { return HasWhiteCheckWithUncapturableChecker(b); });
    const NamedCase black[] = {
        {"White in check: 1 at once", "k7/8/8/8/8/8/1q6/K7 w", true},
        {"rook checks the white king takes", "7k/8/8/8/8/8/1r6/K7 w", false},
        {"one of them defended by the black king", "8/8/8/8/8/1k6/1r6/K7 w", true},
        {"rook checks two squares from the white king", "k7/8/8/8/8/2r5/8/K7 w", true},
        {"one check a white rook takes, the other the king", "k7/8/8/8/8/8/4r3/K6R w", false},
    };
    ExpectTable(black, [](TChessboard& b, const NamedCase&) { return HasBlackCheckNotRefutedByCapture(b); });
}

// One piece's checks: the pawn checking f5 from e4, guarded by the knight
// c3 against the king; only a double step can be taken en passant by d4.
TEST(UncapturableChecks, ChecksOfOnePawnAndEnPassant) {
    struct Row {
        const char* about;
        const char* fen;
        const char* square;
        bool found;
    } rows[] = {
        {"a single step to the fourth rank", "8/8/8/5k2/3p4/2N1P3/8/K7 w", "e3", true},
        {"a double step taken en passant", "8/8/8/5k2/3p4/2N5/4P3/K7 w", "e2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestBoard t(row.fen);
        const uint8_t s = uint8_t((row.square[1] - '1') * 8 + (row.square[0] - 'a'));
        EXPECT_EQ(TestWhiteChecksOfPiece(t.board, s) != 0, row.found);
    }
}

TEST(UncapturableChecks, QuickFormPlaysNothing) {
    const NamedCase cases[] = {
        {"pawn check the black king takes", "4k3/8/3P4/8/8/8/8/K7 w", false},
        {"the same pawn defended by a knight", "4k3/8/1N1P4/8/8/8/8/K7 w", true},
        {"pinned knight: its checks are not legal", "8/8/8/1k6/8/8/8/KN5r w", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasWhiteCheckWithUncapturableCheckerQuick(b); });
}

TEST(BlackPass, RulesOfTheCopy) {
    TestBoard t("4k3/8/8/8/8/8/8/K6R w");
    TChessboard* afterWhite = Play(t.board, "Rh1-e1");  // Black now in check
    ASSERT_NE(afterWhite, nullptr);
    TChessboard* copy = PrepareChild(*afterWhite);
    const TChessboard before = *copy;
    EXPECT_FALSE(MakeBlackNullMove(*copy));
    EXPECT_EQ(std::memcmp(&before, copy, sizeof before), 0) << "a refused pass changes nothing";

    TestBoard quiet("4k3/8/8/8/8/8/8/K7 b");
    copy = PrepareChild(quiet.board);
    ASSERT_TRUE(MakeBlackNullMove(*copy));
    EXPECT_TRUE(copy->IsWhiteToMove());
    EXPECT_EQ(copy->m_LastMove.m_byFrom, Sq("e8"));
    EXPECT_EQ(copy->m_LastMove.m_byTo, Sq("e8"));
    EXPECT_EQ(copy->m_shPliesLeft, quiet.board.m_shPliesLeft - 1);
    EXPECT_EQ(copy->m_pSearchContext->m_aSlotDepth[copy->m_shPliesLeft + 1], 0);
}

TEST(WhiteKingFlights, Counts) {
    struct Case {
        const char* name;
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"king in the corner: three neighbours", "k7/8/8/8/8/8/8/K7 w", 3},
        {"an undefended black man next to the king counts", "k7/8/8/8/8/8/1n6/K7 w", 3},
        {"a defended one does not", "k7/8/8/8/8/2p5/1n6/K7 w", 2},
        {"the square behind the king on a rook's line counts", "k7/8/8/8/8/8/8/1K5r w", 4},
        {"own men do not count", "k7/8/8/8/8/8/PP6/KB6 w", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CountWhiteKingFlightSquares(t.board), c.expected) << c.name;
        EXPECT_EQ(HasWhiteKingUnattackedNeighbour(t.board), c.expected > 0) << c.name;
    }
}

}  // namespace
