// The quicker-mate search's additional-moves replay: when it is tried, the
// marks it leaves when it reaches the queen's triangle, and that its three
// members agree.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/quicker_mate.h"
#include "engine/support/search_test_support.h"

namespace {

using Member = bool (*)(TChessboard&, TMove*);
constexpr Member kMembers[] = {&LookForQuickerMateWithAdditionalMoves, &LookForQuickerMateWithAdditionalMovesLevel2,
                               &LookForQuickerMateWithAdditionalMovesLevel1};

// The queen d5 pins the rook b7 against the king a8; the pawn a7 boxes the
// king in.
constexpr const char* kPinned = "k7/pr6/8/3Q3K/8/8/8/8 w";

TEST(QuickerMateAdditionalMoves, TriedOnlyOnAPinnedRookWithTimeLeft) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        std::function<void(TChessboard&)> adjust;
    };
    auto none = [](TChessboard&) {};
    const Case cases[] = {
        {"19 half-moves are too few", kPinned, 19, none},
        {"the queen on the king's rank, not a diagonal", "kr5Q/8/8/8/8/8/8/7K w", 21, none},
        {"a bishop between queen and king", "k7/pb6/8/3Q3K/8/8/8/8 w", 21, none},
        {"the rook not next to the king", "k7/p7/2r5/3Q3K/8/8/8/8 w", 21, none},
        {"White in check", "k7/pr6/8/3Q4/8/8/8/1K6 w", 21, none},
        {"a black pawn can take a white piece", "k7/pr6/8/3Q3K/8/8/1p6/2N5 w", 21, none},
        {"the last pass", kPinned, 21, [](TChessboard& b) { b.m_byPass = 2; }},
        {"inside a replay", kPinned, 21, [](TChessboard& b) { b.m_pSearchContext->m_shAdditionalMovesPly = 4; }},
        {"the triangle already in use", kPinned, 21,
         [](TChessboard& b) { b.m_pSearchContext->m_bZugzwangTrianglePatternSet = true; }},
    };
    for (const Case& c : cases) {
        for (const Member member : kMembers) {
            SCOPED_TRACE(c.name);
            TestPosition pos(c.fen, c.plies);
            TChessboard& b = pos.Board();
            ASSERT_EQ(b.m_shPliesLeft, c.plies);
            c.adjust(b);
            TSearchContext& ctx = *b.m_pSearchContext;
            const TChessboard before = b;
            const int16_t ply = ctx.m_shAdditionalMovesPly;
            const bool active = ctx.m_bZugzwangTrianglePatternSet;
            TMove move{};
            EXPECT_FALSE(member(b, &move));
            EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
            EXPECT_EQ(ctx.m_shAdditionalMovesPly, ply);
            EXPECT_EQ(ctx.m_bZugzwangTrianglePatternSet, active);
            EXPECT_EQ(ctx.m_byTriangleQueenSquare, NO_SQUARE);
        }
    }
}

TEST(QuickerMateAdditionalMoves, ZugzwangFoundLeavesTheTriangleMarks) {
    // With White passing Black is mated soon, but no mate in 21 half-moves
    // follows: the triangle is remembered and the position given back.
    TestPosition pos(kPinned, 21);
    TChessboard& b = pos.Board();
    TSearchContext& ctx = *b.m_pSearchContext;
    b.m_shSearchFlags = 0;
    const uint32_t mask = b.m_nHeuristics, params = b.m_nHeurParams;
    uint8_t squares[64];
    std::memcpy(squares, b.m_aBoard, 64);
    EXPECT_FALSE(LookForQuickerMateWithAdditionalMoves(b, nullptr));
    EXPECT_EQ(b.m_nHeuristics, mask);
    EXPECT_EQ(b.m_nHeurParams, params);
    EXPECT_EQ(std::memcmp(b.m_aBoard, squares, 64), 0);
    EXPECT_EQ(b.m_shPliesLeft, 21);
    EXPECT_EQ(b.m_chBlackChecker, -1);
    EXPECT_TRUE(b.m_shSearchFlags & 0x200);
    EXPECT_EQ(ctx.m_byTriangleQueenSquare, b.m_byWhiteQueenSquare);
    EXPECT_EQ(ctx.m_shTrianglePlies, 21);
    EXPECT_EQ(ctx.m_ZugzwangTriangle.m_aZugzwangTriangle[3], b.m_byWhiteQueenSquare);
    EXPECT_EQ(ctx.m_shAdditionalMovesPly, -1);
    EXPECT_FALSE(ctx.m_bZugzwangTrianglePatternSet);
    // A replay that proves nothing leaves its record with both flags clear.
    EXPECT_EQ(ctx.m_ZugzwangTriangle.m_aZugzwangFlags[0] + ctx.m_ZugzwangTriangle.m_aZugzwangFlags[1], 0);
}

}  // namespace
