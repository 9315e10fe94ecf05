// King walks and the black bishop's distance map: the path search's start
// and dead ends, the march's first step and its closed squares, the cover
// moves it asks for, and the squares a bishop reaches without spreading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "engine/run/search_context.h"

#include "engine/predicates/king_march_paths.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(KingMarchPaths, WhiteKingPathToSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        uint8_t deadEnds;  // every mark set to this before the walk
        bool found;
        const char* path;  // the expected path, "" not checked
    } cases[] = {
        {"next to the target after one step", "7k/8/8/8/8/8/8/4K3 w", "e3", 1, true, "e1 e2 e3"},
        {"a long walk over free squares", "7k/8/8/8/8/8/8/K7 w", "f6", 1, true, ""},
        // Qb3 covers a2, b1 and b2.
        {"walled in by covered squares", "k7/8/8/8/8/1q6/8/K7 w", "h8", 1, false, ""},
        // Squares marked dead are not entered again: only a first step that
        // already stands next to the target could succeed.
        {"dead squares are never entered", "7k/8/8/8/8/8/8/K7 w", "f6", 0, false, ""},
        {"dead marks do not stop the last step", "7k/8/8/8/8/8/8/4K3 w", "e3", 0, true, "e1 e2 e3"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        uint8_t path[64] = {}, cache[64], dead[64];
        std::memset(cache, 255, sizeof cache);
        std::memset(dead, c.deadEnds, sizeof dead);
        path[0] = b.WhiteKingSquare();
        const bool found =
            Unchanged(b, [&] { return FindWhiteKingPathToSquare(b, 1, path, path[0], Sq(c.target), cache, dead); }, c.name);
        EXPECT_EQ(found, c.found) << c.name;
        if (!found) continue;
        // A walk of king steps ending on the target, each square once.
        int n = 1;
        while (path[n] != Sq(c.target)) {
            ASSERT_LT(n, 63) << c.name;
            EXPECT_EQ(KingDistance(path[n - 1], path[n]), 1) << c.name;
            ++n;
        }
        EXPECT_LE(KingDistance(path[n - 1], path[n]), 1) << c.name;
        if (*c.path) {
            std::string text;
            for (int i = 0; i <= n; ++i) text += std::string(i ? " " : "") + char('a' + FileOf(path[i])) + char('1' + RankOf(path[i]));
            EXPECT_EQ(text, c.path) << c.name;
        }
        // The squares the successful walk went through are marked good.
        if (c.deadEnds) {
            for (int i = 1; i + 1 < n; ++i) EXPECT_EQ(dead[path[i]], 1) << c.name;
        }
    }
}

TEST(KingMarchPaths, FirstStepTowardsBlackKing) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<const char*> barred;
        const char* step;  // "" none
    } cases[] = {
        {"the diagonal is the shortest march", "7k/8/8/8/8/8/8/K7 w", {}, "b2"},
        {"walled in by squares Black defends", "k7/8/8/8/8/1q6/8/K7 w", {}, ""},
        {"barred squares are kept off", "7k/8/8/8/8/8/8/K7 w", {"b2", "b1"}, "a2"},
        // The rook on b7 can come to cover a2 (from a7 or b2) and already
        // covers b1 and b2.
        {"squares Black can still come to cover are closed", "7k/1r6/8/8/8/8/8/K7 w", {}, ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 17);  // a march of eight steps fits in the moves left
        TChessboard& b = t.board;
        TSquareList& barred = b.m_pSearchContext->m_KingMarchBarredSquares;
        barred.Clear();
        for (const char* s : c.barred) barred.AddUnique(Sq(s));
        const uint8_t step = Unchanged(b, [&] { return FindWhiteKingFirstStepTowardsBlackKing(b); }, c.name);
        EXPECT_EQ(step, *c.step ? Sq(c.step) : NO_SQUARE) << c.name;
        barred.Clear();
    }
}

TEST(KingMarchPaths, BlackMovesToCoverSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        const char* moves;  // sorted, as MovesAsText writes them
    } cases[] = {
        {"a rook comes to the file or the rank", "4k3/8/8/8/8/8/7K/r7 w", "c5", "a1-a5 a1-c1"},
        {"a piece that already covers adds nothing", "4k3/8/8/8/8/8/7K/2r5 w", "c5", ""},
        // The bishop on e7 is pinned on the e-file; the king's own steps
        // never reach b6.
        {"a pinned piece is left out", "4k3/4b3/8/8/8/8/8/4R1K1 w", "b6", ""},
        {"the same piece free", "4k3/4b3/8/8/8/8/8/6K1 w", "b6", "e7-c5 e7-d8"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        TMove moves[256];
        const uint8_t n = Unchanged(b, [&] { return ListBlackMovesToCoverSquare(b, F(c.target), R(c.target), moves); }, c.name);
        EXPECT_EQ(MovesAsText(moves, n), c.moves) << c.name;
    }
}

TEST(KingMarchPaths, BlackBishopDistanceMap) {
    struct Case {
        const char* name;
        const char* fen;
        const char* bishop;  // the frontier's square and the target A
        std::vector<std::pair<const char*, int>> distances;  // -1 not reached
    } cases[] = {
        {"two bishop moves", "K6k/8/8/8/8/8/8/2b5 w", "c1", {{"d2", 1}, {"b2", 1}, {"e5", 2}, {"c3", 2}, {"c2", -1}}},
        // The pawn on d2 guards c3: reached, but b4 then comes only from a3
        // or c5.
        {"a guarded square does not spread", "k7/8/8/8/8/8/3P4/b6K w", "a1", {{"c3", 1}, {"d4", 1}, {"b4", 3}}},
        {"the same without the guard", "k7/8/8/8/8/8/8/b6K w", "a1", {{"c3", 1}, {"b4", 2}}},
        // The white king next to b2 takes it (nothing defends b2 once the
        // bishop has gone there): a3 and c1 come only by the long way round.
        {"a square the white king takes", "k7/8/8/8/8/8/8/bK6 w", "a1", {{"b2", 1}, {"a3", 3}, {"c1", 3}}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        int8_t map[64];
        std::memset(map, -1, sizeof map);
        TSquareList frontier{};
        frontier.AddUnique(Sq(c.bishop));
        map[Sq(c.bishop)] = 0;
        Unchanged(b, [&] { BuildBlackBishopDistanceMap(b, map, frontier, Sq(c.bishop)); return 0; }, c.name);
        EXPECT_EQ(frontier.m_byCount, 0) << c.name;
        for (const auto& [square, d] : c.distances) EXPECT_EQ(map[Sq(square)], d) << c.name << ": " << square;
    }
}

}  // namespace
