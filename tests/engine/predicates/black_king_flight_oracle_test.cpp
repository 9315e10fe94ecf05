// The flight predicates that read masks, against the forms they replaced:
// White's guards around a square and the flight list read from it against
// one x-ray attack test per neighbour, in the count's order. Tables of batteries, blockers and untracked material, then
// seeded random legal positions with every square's neighbourhood asked
// (with the black king on the board and lifted, as the flight count asks).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "engine/predicates/black_king_flight_predicates.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/search_test_support.h"

namespace {

// The old form: each neighbour of (file, rank) asked on its own.
uint64_t PlainXRayGuardsAround(const TChessboard& b, int file, int rank) {
    uint64_t guarded = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            if (b.IsSquareAttackedByWhiteWithXRay(uint8_t(f), uint8_t(r))) guarded |= uint64_t(1) << (r * 8 + f);
        }
    return guarded;
}

// The old flight list: files outer, ranks inner, one square test each.
std::vector<int> PlainFlightsAround(const TChessboard& b, int file, int rank, int& edge) {
    std::vector<int> flights;
    edge = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            if ((b.m_aBoard[r * 8 + f] & COLOUR_BLACK) || b.IsSquareAttackedByWhiteWithXRay(uint8_t(f), uint8_t(r)))
                continue;
            flights.push_back(r * 8 + f);
            edge += (f == 0 || f == 7 || r == 0 || r == 7) ? 1 : 0;
        }
    return flights;
}

void ExpectEveryNeighbourhoodAgrees(const TChessboard& b, const std::string& what) {
    for (int s = 0; s < 64; ++s) {
        ASSERT_EQ(WhiteXRayGuardsAround(b, s & 7, s >> 3), PlainXRayGuardsAround(b, s & 7, s >> 3))
            << what << " around " << s;
        uint8_t flights[8], edge = 0xFF;
        const uint8_t n = ListXRayFlightsAround(b, s & 7, s >> 3, flights, edge);
        int plainEdge = 0;
        const std::vector<int> plain = PlainFlightsAround(b, s & 7, s >> 3, plainEdge);
        ASSERT_EQ(std::vector<int>(flights, flights + n), plain) << what << " flights around " << s;
        ASSERT_EQ(int(edge), plainEdge) << what << " edge flights around " << s;
    }
}

// Both ways the flight count meets a board: the king standing, and lifted.
void ExpectAgreesWithKingLifted(TChessboard& b, const std::string& what) {
    ExpectEveryNeighbourhoodAgrees(b, what);
    const uint8_t k = b.BlackKingSquare();
    b.m_aBoard[k] = NO_PIECE;
    ExpectEveryNeighbourhoodAgrees(b, what + " (king lifted)");
    b.m_aBoard[k] = BLACK_KING;
}

uint64_t Bits(std::initializer_list<const char*> squares) {
    uint64_t m = 0;
    for (const char* s : squares) m |= uint64_t(1) << Sq(s);
    return m;
}

TEST(WhiteXRayGuards, TableAgreesWithTheSquareTest) {
    struct Case {
        const char* name;
        const char* fen;
        const char* around;  // the square whose neighbours are asked
        bool tracked;        // the record tracks White's piece squares
        int64_t expected;    // -1: only the agreement is asked
    };
    const Case kCases[] = {
        {"rook along the king's rank", "8/8/8/8/R3k3/8/8/K7 b", "e4", true, -1},
        {"queen behind a rook: the battery reaches through", "8/8/8/8/QR2k3/8/8/K7 b", "e4", true, -1},
        {"two white men between: no attack", "8/8/8/8/QRN1k3/8/8/K7 b", "e4", true, -1},
        {"a white pawn between blocks the battery", "8/8/8/8/Q1P1k3/8/8/K7 b", "e4", true, -1},
        {"a black man between blocks", "8/8/8/8/Q1p1k3/8/8/K7 b", "e4", true, -1},
        {"bishop diagonal through the white king", "8/8/8/5k2/8/8/2K5/1B6 b", "f5", true, -1},
        {"knights and pawns", "8/8/3k4/1N6/2P1P3/8/8/K7 b", "d6", true, -1},
        {"the white king's own squares and its square", "8/8/8/3k4/8/3K4/8/8 b", "d5", true, -1},
        {"three rooks: the squares are not tracked", "8/8/8/8/R3k3/8/4R3/KR6 b", "e4", false, -1},
        {"two queens: not tracked", "8/8/8/3Q4/4k3/8/8/KQ6 b", "e4", false, -1},
        // The standing king shadows f4 from the rook (lifted, it does not).
        {"a lone rook on the rank, king standing", "8/8/8/8/R3k3/8/8/K7 b", "e4", true, int64_t(Bits({"d4"}))},
        {"queen behind a knight reaches through", "8/8/8/8/QN2k3/8/8/K7 b", "e4", true,
         int64_t(Bits({"d3", "d4", "d5"}))},
        {"queen behind a pawn is stopped", "8/8/8/8/QP2k3/8/8/K7 b", "e4", true, 0},
    };
    for (const Case& c : kCases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        EXPECT_EQ(b.m_bPieceSquaresTracked, c.tracked) << c.name;
        const uint8_t s = Sq(c.around);
        if (c.expected >= 0) {
            EXPECT_EQ(WhiteXRayGuardsAround(b, s & 7, s >> 3), uint64_t(c.expected)) << c.name;
        }
        ExpectAgreesWithKingLifted(b, c.name);
    }
}

TEST(WhiteXRayGuards, APawnOnTheFirstRankGuardsNothing) {
    // Not a legal square for a pawn, but the square test skips it: so must
    // the mask (a record edited by hand may hold one).
    TestBoard t("8/8/8/8/8/8/8/K2k4 w");
    TChessboard& b = t.board;
    b.m_aBoard[Sq("b1")] = WHITE_PAWN;
    ASSERT_FALSE(b.IsSquareAttackedByWhiteWithXRay(2, 1));
    ExpectEveryNeighbourhoodAgrees(b, "pawn on b1");
}

TEST(WhiteXRayGuards, RandomPositionsAgreeWithTheSquareTest) {
    std::mt19937 rng(20261220);
    TestPosition pos;
    int untracked = 0;
    for (int tested = 0; tested < 3000;) {
        const int men = tested % 3 == 0 ? 5 : (tested % 3 == 1 ? 10 : 18);
        if (!pos.Randomize(rng, men, 9)) continue;
        ++tested;
        untracked += pos.Board().m_bPieceSquaresTracked ? 0 : 1;
        ExpectAgreesWithKingLifted(pos.Board(), pos.Fen());
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(untracked, 0) << "the draw should reach untracked material too";
}

}  // namespace
