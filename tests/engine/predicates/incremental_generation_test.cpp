// Handing out White's moves piece by piece, and Black's legal list with the
// pass of one-colour play: the edge cases.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/incremental_generation.h"
#include "engine/support/test_boards.h"

namespace {

TEST(IncrementalGeneration, InCheckAllEvasionsAtOnceAddedToTheCount) {
    TestBoard t("4k3/8/8/4r3/8/8/8/4K3 w");  // the rook e5 checks
    ASSERT_GE(t.board.m_chWhiteChecker, 0);
    TMove moves[256];
    uint8_t count = 5, cursor = 0;
    EXPECT_FALSE(GenerateNextWhitePieceMoves(t.board, moves, count, cursor));
    TMove evasions[256];
    EXPECT_EQ(count, 5 + t.board.GenerateWhiteCheckEvasions(evasions));
    EXPECT_EQ(cursor, 0);
}

TEST(IncrementalGeneration, BlockedPieceSkippedAndExhaustedCursorLeftAlone) {
    // The pawn a2 is blocked by the knight a3; the king h1 comes next.
    TestBoard t("4k3/8/8/8/8/n7/P7/7K w");
    TMove moves[256];
    uint8_t count = 0, cursor = 0;
    ASSERT_TRUE(GenerateNextWhitePieceMoves(t.board, moves, count, cursor));
    EXPECT_EQ(cursor, Sq("h1") + 1);
    EXPECT_EQ(MovesAsText(moves, count), "h1-g1 h1-g2 h1-h2");
    // A piece's moves replace the count, whatever it held before.
    uint8_t stale = 7, again = 0;
    ASSERT_TRUE(GenerateNextWhitePieceMoves(t.board, moves, stale, again));
    EXPECT_EQ(stale, 3);
    // Nothing at or after the cursor: false, count and cursor unchanged,
    // although the king before the cursor has moves.
    EXPECT_FALSE(GenerateNextWhitePieceMoves(t.board, moves, count, cursor));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(cursor, Sq("h1") + 1);
}

TEST(IncrementalGeneration, BlackPassOfOneColourPlay) {
    TMove moves[256];
    TestBoard quiet("4k3/8/8/8/8/8/8/R3K3 b");
    quiet.board.m_byOneColorPlay = 1;
    const uint8_t n = GenerateLegalBlackMoves(quiet.board, moves);
    ASSERT_GT(n, 0);
    // The pass comes last and survives the legality filter.
    EXPECT_EQ(moves[n - 1].m_byFrom, Sq("e8"));
    EXPECT_EQ(moves[n - 1].m_byTo, Sq("e8"));
    TestBoard check("4k3/8/8/8/8/8/8/4R1K1 b");
    check.board.m_byOneColorPlay = 1;
    const uint8_t m = GenerateLegalBlackMoves(check.board, moves);
    for (int i = 0; i < m; ++i) EXPECT_FALSE(moves[i].IsPass());
    // Either mode of bits 0-1 passes; the capture counters above them do not.
    const struct {
        uint8_t mode;
        bool pass;
    } modes[] = {{2, true}, {3, true}, {0x0C, false}, {0x30, false}};
    for (const auto& c : modes) {
        TestBoard b("4k3/8/8/8/8/8/8/R3K3 b");
        b.board.m_byOneColorPlay = c.mode;
        const uint8_t k = GenerateLegalBlackMoves(b.board, moves);
        ASSERT_GT(k, 0);
        EXPECT_EQ(moves[k - 1].IsPass(), c.pass) << int(c.mode);
    }
}

TEST(IncrementalGeneration, BlackListIsFilteredForPins) {
    // The rook e7 is pinned by Re1: only its moves along the file stay.
    TestBoard t("4k3/4r3/8/8/8/8/8/4R2K b");
    TMove moves[256];
    const uint8_t n = GenerateLegalBlackMoves(t.board, moves);
    std::string rook;
    for (int i = 0; i < n; ++i)
        if (moves[i].m_byFrom == Sq("e7")) rook += MoveOrder(moves + i, 1) + " ";
    EXPECT_EQ(rook, "e7-e6 e7-e5 e7-e4 e7-e3 e7-e2 e7-e1 ");
}

}  // namespace
