/*
 * Builds a position from a FEN text, plays moves written as text on it and turns move lists into
 * text that a test can compare. The constructor fills the board and the side to move first, and
 * adds the en-passant parent when the FEN gives such a square. Play parses with the mover's
 * colour, takes the next child of the given board and makes the move there, so a line is played by
 * passing each returned board to the next call.
 */
#include "engine/run/search_context.h"
#include "test_boards.h"
#include "engine/bookkeeping/make_move.h"

#include <algorithm>
#include <vector>

TestBoard::TestBoard(const std::string& fen, uint16_t minPlies) {
    try {
        const TFenSetup setup = SetUpFromFenBoard(board, fen);
        SetSideToMove(board, setup.m_bWhiteToMove, minPlies);
        if (setup.m_byEnPassantSquare != NO_SQUARE)
            SetUpEnPassantParent(board, enPassantParent, setup.m_byEnPassantSquare);
    } catch (...) {
        FreeSearchContext(board);  // the destructor does not run for a refused position
        throw;
    }
}

TestBoard::~TestBoard() { FreeSearchContext(board); }

static std::string Text(const TMove& m) {
    std::string s;
    // The low three bits are the file, the rest the rank: 12 gives 12 & 7 = 4 and 12 >> 3 = 1,
    // written e2.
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

TChessboard* Play(TChessboard& from, const char* moveText) {
    TMove m{};
    m.ParseFullDescription(moveText, from.IsWhiteToMove());
    TChessboard* child = PrepareChild(from);
    if (!child) return nullptr;
    const uint8_t r = from.IsWhiteToMove() ? MakeWhiteMove(*child, m) : MakeBlackMove(*child, m, false);
    return r == MOVE_REFUSED ? nullptr : child;
}
