// The king-confinement tests of the heuristic choice: which pinned white
// pieces leave the list of the black king zone's pieces, and the quiet mate
// threat checked against a brute-force search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/support/brute_mate.h"
#include "engine/heuristics/king_confinement_predicates.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/king_zone_threats.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TEST(DropPinnedFromList, DropsThePinnedPiecesOnly) {
    const struct {
        const char* why;
        const char* fen;
        const char* before;  // ListWhiteFiguresReachingBlackKingZone, by square
        const char* after;
    } cases[] = {
        {"a free knight stays", "8/4k3/8/8/4N3/8/8/4K3 w", "e4", "e4"},
        {"a pinned knight reaches nothing", "8/4k3/8/4r3/4N3/8/8/4K3 w", "", ""},
        {"a rook pinned on the file it reaches the zone by goes", "q7/1k6/8/8/8/R7/8/K7 w", "a3", ""},
        {"a bishop pinned on the diagonal it reaches the zone by goes", "8/6b1/4k3/8/8/2B5/8/K7 w", "c3", ""},
        {"two white pieces on the line: neither is pinned", "q7/1k6/8/8/R7/R7/8/K7 w", "a4", "a4"},
        {"only the pinned piece goes, the order stays", "8/4k3/1N2q3/8/5N2/4R3/8/4K3 w", "e3 f4 b6", "f4 b6"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 9);
        TSmallSquareList list{};
        ListWhiteFiguresReachingBlackKingZone(t.board, list);
        TSmallSquareList sorted = list;
        std::sort(sorted.m_aSquares, sorted.m_aSquares + sorted.m_byCount);
        ASSERT_EQ(ListedSquares(sorted), c.before) << c.why;
        list = sorted;
        Unchanged(t.board, [&] {
            DropPinnedFromList(t.board, list);
            return 0;
        });
        EXPECT_EQ(ListedSquares(list), c.after) << c.why;
    }
}

TEST(DropPinnedFromList, EmptyListAndWhiteKingEntry) {
    TestBoard t("8/8/8/3k4/8/3K4/8/8 w", 9);
    TSmallSquareList list{};
    DropPinnedFromList(t.board, list);
    EXPECT_EQ(list.m_byCount, 0);
    list.AddUnique(t.board.WhiteKingSquare());
    DropPinnedFromList(t.board, list);
    EXPECT_EQ(ListedSquares(list), "d3");
}

// Wherever the quiet mate threat is claimed, some white move that gives no
// check leaves Black without a king flight, and after a black pass White
// mates at once by the brute-force search.
TEST(HasWhiteQuietMateThreat, ClaimsAreRealThreats) {
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(3000, 2501u, 6)) {
        if (fen.compare(fen.size() - 2, 2, " w") != 0) continue;
        TestBoard t(fen, 9);
        ++positions;
        if (!Unchanged(t.board, [&] { return HasWhiteQuietMateThreat(t.board); }, fen)) continue;
        ++claims;
        bool found = false;
        for (const TMove& m : LegalMoves(t.board)) {
            TChessboard* after = PrepareChild(t.board);
            TMove made = m;
            if (!after || !MakeWhiteMove(*after, made) || after->m_chBlackChecker != -1) continue;
            TChessboard* pass = PrepareChild(*after);
            if (pass && MakeBlackNullMove(*pass) && BruteWhiteMates(*pass, 1)) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << fen;
    }
    EXPECT_GT(positions, 500);
    EXPECT_GT(claims, 5);
}

}  // namespace
