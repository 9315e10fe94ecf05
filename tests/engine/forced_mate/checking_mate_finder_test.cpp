// The quick checking-mate finder: its material-and-flights pre-filter, the
// mates it finds on fixtures, and every mate it claims confirmed by the
// brute force.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/run/search_context.h"
#include "engine/mate/detail/check_scan.h"
#include "engine/forced_mate/checking_mate_finder.h"
#include "engine/mate/mate_search.h"
#include "engine/support/search_test_support.h"

namespace {

using check_scan::ScanScope;

struct ScopeCase {
    const char* about;
    const char* fen;
    int flights;  // what the flight classification counts (-1: not asked)
    ScanScope scope;
};

// The black king on e5 walled in by its own pawns except where a case says.
TEST(CheckingMateFinder, PreFilterTable) {
    const ScopeCase kCases[] = {
        {"king and pawns, no flight", "8/8/3ppp2/3pkp2/3ppp2/8/8/K7 w", 0, ScanScope::AllPieces},
        {"king and pawns, one flight", "8/8/3ppp2/3pk3/3ppp2/8/8/K7 w", 1, ScanScope::Nothing},
        {"bishop, one flight", "B7/8/3ppp2/3pk3/3ppp2/8/8/7K w", 1, ScanScope::AllPieces},
        {"bishop, two flights on a diagonal", "B7/8/3ppp2/3pk3/3p1p2/8/8/7K w", 2, ScanScope::AllPieces},
        {"bishop, two flights not on a diagonal", "7B/8/3ppp2/4k3/3ppp2/8/8/K7 w", 2, ScanScope::PawnsOnly},
        {"bishop, three flights", "7B/8/3ppp2/4k3/3p1p2/8/8/K7 w", 3, ScanScope::Nothing},
        {"knight, two flights", "7N/8/3ppp2/4k3/3ppp2/8/8/K7 w", 2, ScanScope::AllPieces},
        {"knight, three flights on one rank", "7N/8/3ppp2/3pkp2/8/8/8/K7 w", 3, ScanScope::PawnsOnly},
        {"knight, three flights not on one rank", "7N/8/3ppp2/4k3/3p1p2/8/8/K7 w", 3, ScanScope::Nothing},
        {"knight, four flights", "7N/8/3ppp2/4k3/5p2/3p4/8/K7 w", 4, ScanScope::Nothing},
        {"rook, two flights", "7K/8/3ppp2/4k3/3ppp2/8/7R/8 w", 2, ScanScope::AllPieces},
        {"rook, three flights", "7K/8/3ppp2/4k3/3p1p2/8/7R/8 w", 3, ScanScope::Nothing},
        {"a queen: no pre-filter", "7K/8/3ppp2/4k3/3p1p2/8/7Q/8 w", -1, ScanScope::AllPieces},
        {"two figures: no pre-filter", "7K/8/3ppp2/4k3/3p1p2/8/6BR/8 w", -1, ScanScope::AllPieces},
        {"a pawn on the seventh rank: no pre-filter", "7K/P7/3ppp2/4k3/3p1p2/8/7R/8 w", -1, ScanScope::AllPieces},
        {"black king on the edge: no pre-filter", "4k3/8/8/8/8/8/7R/K7 w", -1, ScanScope::AllPieces},
    };
    for (const ScopeCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        TChessboard& b = pos.Board();
        ASSERT_TRUE(b.m_bPieceSquaresTracked);
        if (c.flights >= 0) {
            ASSERT_EQ(ClassifyBlackKingFlights(b, nullptr, nullptr), c.flights) << "the case table itself is wrong";
        }
        EXPECT_EQ(check_scan::ChooseScanScope(b), c.scope);
    }
}

// A rejected position is answered without a move being made: the scratch
// slot below it keeps what it held.
TEST(CheckingMateFinder, PreFilterRejectsWithoutMakingAMove) {
    for (const char* fen : {"8/8/3ppp2/3pk3/3ppp2/8/8/K7 w", "7N/8/3ppp2/4k3/3p1p2/8/8/K7 w"}) {
        SCOPED_TRACE(fen);
        TestPosition pos(fen, 3);
        TChessboard& b = pos.Board();
        TChessboard& scratch = b.m_pSearchContext->m_pPlyStack[b.m_shPliesLeft];
        std::memset(scratch.m_aBoard, 0x77, 64);
        EXPECT_FALSE(FindMateByCheckPatterns(b));
        for (uint8_t s = 0; s < 64; ++s) ASSERT_EQ(scratch.m_aBoard[s], 0x77) << "a move was tried";
    }
}

struct MateCase {
    const char* about;
    const char* fen;
    uint16_t plies;
    bool mate;
};

TEST(CheckingMateFinder, MatesOnFixtures) {
    const MateCase kCases[] = {
        {"short castling: the rook checks on the f-file, the king covers g2", "8/8/8/8/4ppp1/4pkp1/8/2N1K2R w", 1,
         true},
        {"en passant opens the fifth rank for the rook", "N7/8/p7/kpP4R/p7/2K5/8/8 w - b6", 1, true},
        {"the same squares without the en-passant right", "N7/8/p7/kpP4R/p7/2K5/8/8 w", 1, false},
        {"promotion to a queen", "k7/2P5/1K6/8/8/8/8/8 w", 1, true},
        {"a pawn step uncovers the bishop", "7k/7p/5P2/8/8/8/1B6/K7 w", 1, true},
        {"g8=Q+ leaves only Kh6, mated by Qg6", "8/5KPk/8/8/8/8/8/8 w", 3, true},
        {"a queen capture opens the g-file, every reply mated", "6k1/6P1/K7/6b1/1N6/1N6/6Q1/1N6 w", 3, true},
        {"the same with one half-move left: the capture stage is skipped", "6k1/6P1/K7/6b1/1N6/1N6/6Q1/1N6 w", 1,
         false},
        {"White in check: an evasion forces mate", "8/8/3pb2k/8/5NK1/2Q5/8/8 w", 3, true},
        {"White in check: a capture beside the black king, every reply then mated", "7k/p5p1/7K/8/8/1B6/8/6R1 w", 3,
         true},
        {"White in check: a quiet evasion never counts, though every reply would be mated",
         "2N5/8/P2n3Q/R4N2/2K1B3/4B3/8/5k2 w", 3, false},
    };
    for (const MateCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        if (c.mate) {
            ASSERT_TRUE(OracleWhiteMates(b, c.plies)) << "the case table itself is wrong";
        }
        EXPECT_EQ(FindMateByCheckPatterns(b), c.mate);
    }
}

// Castling counts only with the rights the line gives: king and rook on
// their squares at the line root, and no move of the line ending there.
TEST(CheckingMateFinder, CastlingMateNeedsTheRightFromTheLineRoot) {
    TestPosition pos("8/8/8/8/4ppp1/4pkp1/8/2N1K2R w", 1);
    TChessboard& b = pos.Board();
    EXPECT_TRUE(FindMateByCheckPatterns(b));
    TChessboard root = b;
    root.m_aBoard[7] = NO_PIECE;
    root.m_aBoard[15] = WHITE_ROOK;  // the rook stood on h2 when the line began
    b.m_pSearchContext->m_pLineRootBoard = &root;
    EXPECT_FALSE(FindMateByCheckPatterns(b));
    EXPECT_FALSE(OracleWhiteMates(b, 1));
    b.m_pSearchContext->m_pLineRootBoard = &b;

    // King and rook at home at the line root, but a move of the line ended
    // on e1 or on h1: the piece there has moved, so no castling.
    for (const uint8_t square : {uint8_t(4), uint8_t(7)}) {
        SCOPED_TRACE(int(square));
        TChessboard lineRoot = b;
        lineRoot.m_pParent = nullptr;
        b.m_pParent = &lineRoot;
        b.m_LastMove = TMove{uint8_t(square + 8), square, 0, 0};
        b.m_pSearchContext->m_pLineRootBoard = &lineRoot;
        EXPECT_FALSE(FindMateByCheckPatterns(b));
        b.m_LastMove = TMove{2, 17, 0, 0};  // a move elsewhere keeps the right
        EXPECT_TRUE(FindMateByCheckPatterns(b));
        b.m_pParent = nullptr;
        b.m_pSearchContext->m_pLineRootBoard = &b;
    }
}

// Every claim is a mate within three half-moves (one with one left), for the
// plain mate search and the brute force alike; every mate in one that the
// mate-in-one test finds is found too.
TEST(CheckingMateFinder, ClaimsConfirmedByTheBruteForce) {
    std::mt19937 rng(17);
    TestPosition pos;
    int positions = 0, claims = 0;
    while (positions < 3000) {
        if (!pos.Randomize(rng, 7, 3)) continue;
        ++positions;
        TChessboard& b = pos.Board();
        SCOPED_TRACE(pos.Fen());
        for (uint16_t plies : {1, 3}) {
            b.m_shPliesLeft = plies;
            const bool claim = FindMateByCheckPatterns(b);
            claims += claim;
            if (claim) {
                EXPECT_TRUE(FindMatePlain(b));
                EXPECT_TRUE(OracleWhiteMates(b, plies));
            }
            if (plies == 1 && IsMateInOne(b)) {
                EXPECT_TRUE(claim);
            }
        }
    }
    EXPECT_GT(claims, 50);
}

}  // namespace
