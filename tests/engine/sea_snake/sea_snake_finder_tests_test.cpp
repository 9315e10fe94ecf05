// Tests of the sea-snake finder: the candidate position's conditions, the
// safe moves of the noted black figure, the piece that alone stops a short
// mate (every mate claimed confirmed by brute force on random positions)
// and the triangulation square.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/sea_snake/sea_snake_finder_tests.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(SeaSnakeFinderTests, CandidatePosition) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    // The black bishop a1 has one move (b2); the white king marches freely.
    const char* shut = "7k/5K2/8/8/8/2P5/8/b7 w";
    // The first two rows share one position and differ only in depth: 15 half-moves pass and 13
    // fail. In the immobile-king row a2, b2 and b1 are all held by White's own men. The
    // Black-to-move row has 16 half-moves, more than the accepted 15, so its refusal is not for
    // lack of depth.
    const Case cases[] = {
        {"a shuttling bishop with one move", shut, 15, true},
        {"13 half-moves left are never enough", shut, 13, false},
        {"only queens and rooks besides the kings", "7k/5K2/8/8/8/2R5/8/r7 w", 15, false},
        {"the white king cannot move", "7k/8/8/8/8/2P5/PP6/KB5b w", 15, false},
        {"the black figure has many safe moves", "7k/5K2/8/8/8/8/8/b7 w", 15, false},
        {"Black to move with a king that gets out", "7k/5K2/8/8/8/2P5/8/b7 b", 16, false},
        {"no mobile black figure", "7k/5K2/8/8/8/8/8/8 w", 15, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsSeaSnakeCandidatePosition(t.board); }, c.name), c.expected)
            << c.name;
    }
}

TEST(SeaSnakeFinderTests, SafeMovesOfNotedFigure) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        uint8_t expected;
    };
    // From a8 the knight reaches b6 and c7, neither near Ka1, hence 2. When White is in check the
    // result is no full count: the rook on a8 has many safe squares after Kb1 or Kb2, yet 1 is
    // expected. Where Kxa2 wins the figure, 0 is expected.
    const Case cases[] = {
        {"Black to move: the knight's two safe moves", "n6k/8/8/8/8/8/8/K7 b", "a8", 2},
        {"White to move: counted after a white pass", "n6k/8/8/8/8/8/8/K7 w", "a8", 2},
        {"White in check: an evasion takes the figure", "7k/8/8/8/8/7P/r7/K7 w", "a2", 0},
        {"White in check: every evasion leaves it a safe move", "r6k/8/8/8/8/7P/8/K7 w", "a8", 1},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CountSafeMovesOfNotedBlackFigure(t.board, Sq(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

TEST(SeaSnakeFinderTests, RemovingPieceAllowsShortMate) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        uint8_t expected;
    };
    const char* backRank = "3r2k1/5ppp/8/8/8/8/8/R5K1 w";
    // Three results are told apart: 1 for a short mate, 0 for none and 255 where the question is
    // not answered. Without Rd8, Ra1-a8 mates behind the pawns f7, g7 and h7. Lifting Bd8 would
    // leave Black in check from Ra8 with White to move, an impossible position, so 255 is
    // expected; lifting Na4 merely exposes White's own king, and 0 is expected.
    const Case cases[] = {
        {"the rook guarding the back rank", backRank, "d8", 1},
        {"a pawn whose removal opens a flight", backRank, "f7", 0},
        {"Black in check", "R5k1/8/8/8/8/8/8/6K1 b", "a8", 255},
        {"a white bishop screening a white rook", "R2B3k/8/8/8/8/8/8/6K1 w", "d8", 255},
        {"a black knight screening a black rook from the white king", "r6k/8/8/8/n7/8/8/K7 w", "a4", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 5);
        t.board.m_nHeuristics = 0x200;
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesRemovingPieceAllowShortMate(t.board, Sq(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// The position's FEN with the man on `square` taken off.
std::string WithoutMan(const std::string& fen, uint8_t square) {
    // Cells count from a1 = 0 to h8 = 63. The array starts unset, so the text must describe all
    // eight ranks in full, and square must be below 64.
    char cells[64];
    int at = 0, cell = 56;
    for (; at < int(fen.size()) && fen[at] != ' '; ++at) {
        const char c = fen[at];
        // After eight files the index stands one rank too high: rank 8 runs from 56 to 64, and 64
        // - 16 = 48 is a7.
        if (c == '/') cell -= 16;
        else if (c >= '1' && c <= '8')
            for (int k = 0; k < c - '0'; ++k) cells[cell++] = 0;
        else cells[cell++] = c;
    }
    cells[square] = 0;
    std::string out;
    for (int r = 7; r >= 0; --r) {
        // Neighbouring gaps must merge into one digit: 3r2k1 without the rook on d8 has six empty
        // cells before the king and becomes 6k1. The run is written out before each man and again
        // at the end of the rank.
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = cells[r * 8 + f];
            if (!c) { ++empty; continue; }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += c;
        }
        if (empty) out += char('0' + empty);
        if (r) out += '/';
    }
    // The rest is copied from the first space on, so the side to move stays as it was.
    return out + fen.substr(at);
}

TEST(SeaSnakeFinderTests, ClaimedShortMatesAreMates) {
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(2000, 4711u, 6)) {
        // Only texts ending in the side to move, here White, are used, since the mates claimed are
        // White's.
        if (fen.compare(fen.size() - 2, 2, " w") != 0) continue;
        TestBoard t(fen, 5);
        ++positions;
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = t.board.m_aBoard[s];
            // Empty squares have code 0, and a board without one of its kings could not be
            // searched.
            if (!code || (code & KIND_MASK) == KIND_KING) continue;
            // Both 0 and 255 are passed over, so the test proves that claimed mates are real, not
            // that every mate is found.
            if (DoesRemovingPieceAllowShortMate(t.board, s) != 1) continue;
            ++claims;
            const std::string lifted = WithoutMan(fen, s);
            SCOPED_TRACE(fen + " without the man on " + std::to_string(s) + ": " + lifted);
            TestBoard after(lifted, 3);
            // Three half-moves cover a white move, a black reply and the mating move.
            EXPECT_TRUE(BruteWhiteMates(after.board, 3));
        }
    }
    EXPECT_GT(positions, 500);
    EXPECT_GT(claims, 20);
}

TEST(SeaSnakeFinderTests, TriangulationSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* expected;  // nullptr: none
    };
    // In the last row the knight on d4 can go to b3 or c2, and from either it attacks a1. The
    // squares from which a knight attacks a2 are b4, c3 and c1, none of them one move from d4, so
    // a2 is the answer.
    const Case cases[] = {
        {"kings four files apart", "k3K3/8/8/8/8/8/8/8 w", nullptr},
        {"the first square in file order", "7k/8/5K2/8/8/8/8/8 w", "a1"},
        {"a1 can be guarded by the knight: a2 wins", "7k/8/5K2/8/3n4/8/8/8 w", "a2"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return FindTriangulationSquare(t.board); }, c.name),
                  c.expected ? Sq(c.expected) : NO_SQUARE)
            << c.name;
    }
}

}  // namespace
