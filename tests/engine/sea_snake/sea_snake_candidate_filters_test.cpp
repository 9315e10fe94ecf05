// The sea-snake generator's candidate filters: the quiet mate threats of one
// piece, the king steps that force mate, and the moves that leave Black no
// useful reply (claims checked against a brute-force search).
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/sea_snake/sea_snake_candidate_filters.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TEST(AppendSafeMateThreatsOfWhitePiece, Cases) {
    struct TCase {
        const char* name;
        const char* fen;
        std::string expected;  // sorted move texts
    };
    // Black Ka8 against Kb6 and Rh1, one white move to threaten Rx8 mate:
    // checks (Ra1, Rh8) are left out, and on the b-file the king takes.
    const TCase cases[] = {
        {"every quiet rook move that threatens mate", "k7/8/1K6/8/8/8/8/7R w",
         "h1-c1 h1-d1 h1-e1 h1-f1 h1-g1 h1-h2 h1-h3 h1-h4 h1-h5 h1-h6 h1-h7"},
        // (and on f1 the knight blocks the file: no threat)
        {"squares a black knight covers are left out", "k7/8/1K6/8/8/5n2/8/7R w",
         "h1-c1 h1-d1 h1-h3 h1-h5 h1-h6 h1-h7"},
        {"a double step open to en passant is left out", "k7/8/1K6/8/1p6/8/P7/7R w", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, 3);  // after the threat and a black pass, one half-move
        TMove list[256];
        const uint8_t square = std::string(c.name).find("double") != std::string::npos ? Sq("a2") : Sq("h1");
        const uint8_t n = AppendSafeMateThreatsOfWhitePiece(t.board, square, 0, list);
        EXPECT_EQ(MovesAsText(list, n), c.expected);
        // Appending again adds nothing: the threats are listed already.
        EXPECT_EQ(AppendSafeMateThreatsOfWhitePiece(t.board, square, n, list), n);
    }
}

TEST(HasWhiteKingStepForcingMate, Cases) {
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        {"Kb6 forces Kb8 and Rh8 mate", "k7/8/2K5/8/8/8/8/7R w", true},
        {"a lone bishop mates nothing", "k7/8/2K5/8/8/8/8/7B w", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBoard t(c.fen, 9);
        t.board.m_nHeuristics |= SH_SEASNAKE;
        const uint32_t mask = t.board.m_nHeuristics, params = t.board.m_nHeurParams;
        EXPECT_EQ(HasWhiteKingStepForcingMate(t.board), c.expected);
        EXPECT_EQ(t.board.m_nHeuristics, mask);  // the heuristic is back
        EXPECT_EQ(t.board.m_nHeurParams, params);
    }
}

// A listed white move leaves Black no reply that escapes: with Black's last
// move a pass (no reply can go back onto its square), every reply is mated
// within two more moves, or Black has no reply at all.
TEST(ListWhiteMovesWithAllRepliesMated, ListedMovesWinOnRandomPositions) {
    int lists = 0, checked = 0;
    for (const std::string& fen : RandomLegalFens(600, 2425u, 5)) {
        TestBoard t(fen, 5);
        if (!t.board.IsWhiteToMove() || t.board.m_pParent) continue;
        const uint8_t bk = t.board.BlackKingSquare();
        t.board.m_LastMove = TMove{bk, bk, 0, 0};
        TMove list[256];
        const uint8_t n = ListWhiteMovesWithAllRepliesMated(t.board, list);
        if (n) ++lists;
        SCOPED_TRACE(fen);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* after = PrepareChild(t.board);
            TMove m = list[i];
            ASSERT_NE(after, nullptr);
            ASSERT_NE(MakeWhiteMove(*after, m), MOVE_REFUSED);
            TMove replies[256];
            if (after->FilterLegalBlackMoves(replies, GenerateBlackMoveList(*after, replies)) == 0) continue;
            ++checked;
            EXPECT_TRUE(BruteBlackLoses(*after, 4)) << MovesAsText(&list[i], 1);
        }
    }
    EXPECT_GT(lists, 5);
    EXPECT_GT(checked, 10);
}

TEST(ListWhiteMovesWithAllRepliesMated, ShortAndDeepTwins) {
    // Rh8 mates at once and is listed by both; Kc5 lets the king out.
    TestBoard t("k7/8/1K6/8/8/8/8/7R w", 5);
    TMove shortList[256], deepList[256];
    const std::string listed = MovesAsText(shortList, ListWhiteMovesWithAllRepliesMated(t.board, shortList));
    const std::string deep = MovesAsText(deepList, ListWhiteMovesWithAllRepliesMatedDeep(t.board, deepList));
    for (const std::string* s : {&listed, &deep}) {
        EXPECT_NE(s->find("h1-h8"), std::string::npos) << *s;
        EXPECT_EQ(s->find("b6-c5"), std::string::npos) << *s;
    }
}

// Black's only reply takes back its last move, Kh8-g8. Without a repetition
// it stands untested; when it brings back the position of four half-moves
// before (Bc2-b1 Kh8-g8 Bb1-c2 Kg8-h8), the white move fails.
TEST(ListWhiteMovesWithAllRepliesMated, ATakeBackFailsTheWhiteMoveOnlyByRepeating) {
    TestBoard t("7k/8/4NK2/8/8/8/2B5/8 w");
    TChessboard* b = PlayLine(t.board, {"Bc2-b1", "Kh8-g8"});
    ASSERT_NE(b, nullptr);
    TMove list[256];
    const std::string listed = " " + MovesAsText(list, ListWhiteMovesWithAllRepliesMated(*b, list)) + " ";
    EXPECT_NE(listed.find(" b1-d3 "), std::string::npos) << listed;
    EXPECT_EQ(listed.find(" b1-c2 "), std::string::npos) << listed;
}

}  // namespace
