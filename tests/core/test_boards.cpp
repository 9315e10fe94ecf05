/*
 * Sets up positions from FEN text for the tests and turns moves and square names to and from text.
 * A TestBoard owns the search context of its board and frees it when destroyed; positions reached
 * through Play hang on a board that is already set up. Squares are numbered rank by rank from a1 =
 * 0, so the file is the low three bits and the rank the bits above them.
 */
#include "test_boards.h"

#include <algorithm>
#include <vector>

TestBoard::TestBoard(const std::string& fen, uint16_t minPlies) {
    try {
        const TFenSetup setup = SetUpFromFenBoard(board, fen);
        SetSideToMove(board, setup.m_bWhiteToMove, minPlies);
        if (setup.m_byEnPassantSquare != NO_SQUARE)
            SetUpEnPassantParent(board, enPassantParent, setup.m_byEnPassantSquare);
    } catch (...) {
        board.FreeSearchContext();  // the destructor does not run for a refused position
        throw;
    }
}

TestBoard::~TestBoard() { board.FreeSearchContext(); }

// Square 35 gives 35 & 7 = 3, file d, and 35 >> 3 = 4, rank 5, so it is written d5. Captures get
// the same dash as quiet moves.
static std::string Text(const TMove& m) {
    std::string s;
    s += char('a' + (m.m_byFrom & 7));
    s += char('1' + (m.m_byFrom >> 3));
    s += '-';
    s += char('a' + (m.m_byTo & 7));
    s += char('1' + (m.m_byTo >> 3));
    switch (m.m_byPromotion & KIND_MASK) {
    case KIND_QUEEN: s += 'Q'; break;
    case KIND_ROOK: s += 'R'; break;
    case KIND_BISHOP: s += 'B'; break;
    case KIND_KNIGHT: s += 'N'; break;
    default: break;
    }
    return s;
}

std::string MovesAsText(const TMove* moves, unsigned count, bool sorted) {
    std::vector<std::string> v;
    for (unsigned i = 0; i < count; ++i) v.push_back(Text(moves[i]));
    if (sorted) std::sort(v.begin(), v.end());
    std::string s;
    for (const auto& t : v) s += (s.empty() ? "" : " ") + t;
    return s;
}

std::string MoveOrder(const TMove* moves, unsigned count) { return MovesAsText(moves, count, false); }

uint8_t Sq(const char* name) { return SquareOf(unsigned(name[0] - 'a'), unsigned(name[1] - '1')); }

// The index in each list is the depth in plies: entry 0 is the position itself, entry 1 its legal
// moves, 20 from the starting position.
const PerftCase PERFT_CASES[7] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", {1, 20, 400, 8902, 197281, 4865609}},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w", {1, 48, 2039, 97862, 4085603, 193690690}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w", {1, 14, 191, 2812, 43238, 674624}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w", {1, 6, 264, 9467, 422333, 15833292}},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b", {1, 6, 264, 9467, 422333, 15833292}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w", {1, 44, 1486, 62379, 2103487, 89941194}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w", {1, 46, 2079, 89890, 3894594, 0}},
};

// Null stands for two outcomes, no child position to be had and a refused move, so callers must
// test the result before using it.
TChessboard* Play(TChessboard& from, const char* moveText) {
    TMove m{};
    m.ParseFullDescription(moveText, from.IsWhiteToMove());
    TChessboard* child = PrepareChild(from);
    if (!child) return nullptr;
    const uint8_t r = from.IsWhiteToMove() ? child->MakeWhiteMove(m) : child->MakeBlackMove(m, false);
    return r == MOVE_REFUSED ? nullptr : child;
}
