#pragma once
// The standard perft positions and their counts, and a position set up from
// a FEN text on the board alone (no search context), for the rules' tests.
#include <cstdint>
#include <ostream>
#include <string>

#include "board/fen_setup.h"
#include "board/position.h"

struct PerftCase {
    const char* fen;
    uint64_t nodes[6];  // depth 0..5; 0 = not given
};
inline constexpr PerftCase PERFT_CASES[7] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", {1, 20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w", {1, 48, 2039, 97862, 4085603, 193690690}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w", {1, 14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w", {1, 6, 264, 9467, 422333, 15833292}},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b", {1, 6, 264, 9467, 422333, 15833292}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w", {1, 44, 1486, 62379, 2103487, 89941194}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w", {1, 46, 2079, 89890, 3894594, 0}},
};
inline void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.fen; }

// The position of `fen` with at least minPlies half-moves left, and the
// position before a double step when the FEN names an en-passant square.
struct FenBoard {
    explicit FenBoard(const std::string& fen, uint16_t minPlies) {
        const TFenSetup setup = SetUpFromFenBoard(board, fen);
        SetSideToMove(board, setup.m_bWhiteToMove, minPlies);
        if (setup.m_byEnPassantSquare != NO_SQUARE) SetUpEnPassantParent(board, enPassantParent, setup.m_byEnPassantSquare);
    }
    FenBoard(const FenBoard&) = delete;
    FenBoard& operator=(const FenBoard&) = delete;

    TChessboard board;
    TChessboard enPassantParent;
};
