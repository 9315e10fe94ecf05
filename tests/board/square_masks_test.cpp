// The board masks and the tracked attack test against plain walks over the
// board array.
#include <gtest/gtest.h>

#include <cstdint>

#include "board/fen_setup.h"
#include "board/position.h"
#include "board/geometry.h"
#include "board/line_masks.h"
#include "board/square_masks.h"

namespace {

// Positions with men on every rank edge, both colours, all kinds, and the
// white knights the tracked attack test reads: none, one, two, three (three
// turn tracking off).
const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w",
    "7k/8/8/8/8/8/8/K7 w",
    "N6k/8/3p4/8/4N3/8/1P6/K6N w",
    "7k/6N1/8/3B4/8/1N6/8/K2R4 w",
    "8/1P4k1/5N2/8/2b5/8/8/4K3 w",
};

}  // namespace

TEST(SquareMasks, MenAndCodesAgreeWithTheBoardArray) {
    for (const char* fen : kPositions) {
        TChessboard b;
        SetUpFromFenBoard(b, fen);
        uint64_t white = 0, black = 0, whitePawns = 0, blackKing = 0;
        for (int s = 0; s < 64; ++s) {
            const uint64_t bit = uint64_t(1) << s;
            if (b.m_aBoard[s] & COLOUR_WHITE) white |= bit;
            if (b.m_aBoard[s] & COLOUR_BLACK) black |= bit;
            if (b.m_aBoard[s] == WHITE_PAWN) whitePawns |= bit;
            if (b.m_aBoard[s] == BLACK_KING) blackKing |= bit;
        }
        EXPECT_EQ(board_masks::MenOfColour(b, COLOUR_WHITE), white) << fen;
        EXPECT_EQ(board_masks::MenOfColour(b, COLOUR_BLACK), black) << fen;
        EXPECT_EQ(board_masks::SquaresWith(b, WHITE_PAWN), whitePawns) << fen;
        EXPECT_EQ(board_masks::SquaresWith(b, BLACK_KING), blackKing) << fen;
    }
}

TEST(SquareMasks, Ranks) {
    const struct {
        int from, to;
        uint64_t mask;
    } cases[] = {
        {0, 0, 0xFFull},
        {7, 7, 0xFF00000000000000ull},
        {1, 6, 0x00FFFFFFFFFFFF00ull},
        {-3, 1, 0xFFFFull},
        {6, 9, 0xFFFF000000000000ull},
        {5, 4, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(board_masks::Ranks(c.from, c.to), c.mask) << c.from << ".." << c.to;
}

// The tracked test reads the white knights from their tracked squares; it
// must answer as the walk over the board does, also with a white man emptied
// in the board array only (the counts and tracked squares left as they were).
TEST(TrackedAttacks, AgreeWithTheBoardWalk) {
    for (const char* fen : kPositions) {
        TChessboard b;
        SetUpFromFenBoard(b, fen);
        auto compare = [&](const char* what) {
            for (uint8_t s = 0; s < 64; ++s)
                EXPECT_EQ(b.IsSquareAttackedByWhite(s & 7, s >> 3), b.IsSquareAttackedByWhiteScan(s & 7, s >> 3))
                    << fen << " " << what << " square " << int(s);
        };
        compare("as set up");
        for (uint8_t e = 0; e < 64; ++e) {
            if (b.m_aBoard[e] != WHITE_KNIGHT) continue;
            b.m_aBoard[e] = NO_PIECE;
            compare("knight emptied");
            b.m_aBoard[e] = WHITE_KNIGHT;
        }
    }
}

// The line tables against the square geometry: every square, every pair.
TEST(LineMasks, AgreeWithTheGeometry) {
    using namespace board_masks;
    for (int a = 0; a < 64; ++a) {
        for (int c = 0; c < 64; ++c) {
            EXPECT_EQ((QueenLines(uint8_t(a)) >> c) & 1, AreSquaresAligned(uint8_t(a), uint8_t(c)) ? 1u : 0u)
                << a << " " << c;
            uint64_t between = 0;
            for (int s = 0; s < 64; ++s)
                if (IsSquareBetween(uint8_t(s), uint8_t(a), uint8_t(c))) between |= uint64_t(1) << s;
            EXPECT_EQ(Between(uint8_t(a), uint8_t(c)), between) << a << " " << c;
        }
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                const int d = DirectionOf(df, dr);
                uint64_t ray = 0;
                int last = -1;
                for (int f = (a & 7) + df, r = (a >> 3) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
                    const int s = r * 8 + f;
                    ray |= uint64_t(1) << s;
                    // The ray's walk from its lowest or highest bit goes outward.
                    if (last >= 0) {
                        EXPECT_EQ(s > last, RayAscends(d)) << a << " " << df << "," << dr;
                    }
                    last = s;
                }
                EXPECT_EQ(Ray(uint8_t(a), d), ray) << a << " " << df << "," << dr;
                EXPECT_EQ(DirectionOf(-df, -dr), 7 - d);
            }
    }
}

TEST(LineMasks, OccupiedAgreesWithTheBoardArray) {
    for (const char* fen : kPositions) {
        TChessboard b;
        SetUpFromFenBoard(b, fen);
        uint64_t occupied = 0;
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] != NO_PIECE) occupied |= uint64_t(1) << s;
        EXPECT_EQ(board_masks::Occupied(b), occupied) << fen;
    }
}

namespace {

// Attack by walking the board array: the king (on the square or beside
// it), pawns, knights, and the first man of each ray.
bool WalkAttacks(const TChessboard& b, uint8_t colour, int f, int r, bool withKing) {
    const bool white = colour == COLOUR_WHITE;
    auto at = [&](int x, int y) -> uint8_t { return x >= 0 && x < 8 && y >= 0 && y < 8 ? b.m_aBoard[y * 8 + x] : 0; };
    const uint8_t king = colour | KIND_KING, pawn = colour | KIND_PAWN, knight = colour | KIND_KNIGHT;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if (withKing && at(f + df, r + dr) == king) return true;
    const int behind = white ? -1 : 1;
    if (at(f - 1, r + behind) == pawn || at(f + 1, r + behind) == pawn) return true;
    static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& j : kJumps)
        if (at(f + j[0], r + j[1]) == knight) return true;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const uint8_t slider = colour | ((df == 0 || dr == 0) ? KIND_ROOK : KIND_BISHOP);
            for (int x = f + df, y = r + dr; x >= 0 && x < 8 && y >= 0 && y < 8; x += df, y += dr) {
                const uint8_t code = at(x, y);
                if (code == NO_PIECE) continue;
                if ((code & slider) == slider) return true;
                break;
            }
        }
    return false;
}

// Sliders of both colours in numbers tracking does not follow (three white
// queens, three rooks), crowded and open lines, men on the edges.
const char* const kSliderPositions[] = {
    "Q6Q/8/8/3k4/8/8/8/Q5K1 w",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w",
    "1b2R1K1/r1pp1N1n/5k1P/2p2PpP/q7/r1nN3P/B7/B4R2 w",
    "Kn6/Pp5P/4Q3/2nb1ppk/4RP1P/8/5ppb/6r1 w",
    "R6R/8/8/3k4/8/8/8/R3K3 w",
    "b6b/1q6/8/3K4/8/8/8/r3k2r w",
    "8/8/8/8/8/8/8/K6k w",
};

}  // namespace

// The attack tests (tracked or not, with and without the king) against the
// walk over the board array, also with a slider emptied in the array only
// (the untracked tests read the array alone).
TEST(SliderAttacks, AgreeWithTheRayWalk) {
    for (const char* fen : kSliderPositions) {
        TChessboard b;
        SetUpFromFenBoard(b, fen);
        auto compare = [&](const char* what, bool tracked) {
            for (uint8_t s = 0; s < 64; ++s) {
                const int f = s & 7, r = s >> 3;
                if (tracked) {
                    EXPECT_EQ(b.IsSquareAttackedByWhite(f, r), WalkAttacks(b, COLOUR_WHITE, f, r, true))
                        << fen << " " << what << " square " << int(s);
                }
                EXPECT_EQ(b.IsSquareAttackedByWhiteScan(f, r), WalkAttacks(b, COLOUR_WHITE, f, r, true))
                    << fen << " " << what << " square " << int(s);
                EXPECT_EQ(b.IsSquareAttackedByWhiteExceptKing(f, r), WalkAttacks(b, COLOUR_WHITE, f, r, false))
                    << fen << " " << what << " square " << int(s);
                EXPECT_EQ(b.IsSquareAttackedByBlack(f, r), WalkAttacks(b, COLOUR_BLACK, f, r, true))
                    << fen << " " << what << " square " << int(s);
                EXPECT_EQ(b.IsSquareAttackedByBlackExceptKing(f, r), WalkAttacks(b, COLOUR_BLACK, f, r, false))
                    << fen << " " << what << " square " << int(s);
            }
        };
        compare("as set up", true);
        for (uint8_t e = 0; e < 64; ++e) {
            const uint8_t code = b.m_aBoard[e];
            if ((code & KIND_MASK) != KIND_QUEEN && (code & KIND_MASK) != KIND_ROOK && (code & KIND_MASK) != KIND_BISHOP)
                continue;
            b.m_aBoard[e] = NO_PIECE;
            compare("slider emptied", false);
            b.m_aBoard[e] = code;
        }
    }
}

// A king whose file is moved off the board (the flight count sets it aside
// so that its guard is not counted) attacks nothing, wherever it stands in
// the array; on the board it attacks its own square and its neighbours.
TEST(KingAttacks, AKingMovedAsideCountsForNothing) {
    TChessboard b;
    SetUpFromFenBoard(b, "8/8/8/8/8/8/6k1/K7 w");
    for (uint8_t s = 0; s < 64; ++s) {
        EXPECT_EQ(b.IsSquareAttackedByBlack(s & 7, s >> 3), KingDistance(s, 14) <= 1) << int(s);
        EXPECT_EQ(b.IsSquareAttackedByWhite(s & 7, s >> 3), KingDistance(s, 0) <= 1) << int(s);
    }
    b.m_byBlackKingFile = 15;
    b.m_byWhiteKingFile = 15;
    for (uint8_t s = 0; s < 64; ++s) {
        EXPECT_FALSE(b.IsSquareAttackedByBlack(s & 7, s >> 3)) << int(s);
        EXPECT_FALSE(b.IsSquareAttackedByWhite(s & 7, s >> 3)) << int(s);
    }
}
