#pragma once
// The small walks the quick solvers and predicates of the forced-mate search
// share: playing a list of moves one by one in the next ply slot, and the
// board tests made with one king lifted for a moment.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/mate/move_lists.h"
#include "engine/bookkeeping/make_move.h"

namespace forced_mate {

// a, b and c lie on one line (a pinned piece keeps to the line through its
// king and itself).
inline bool Collinear(uint8_t a, uint8_t b, uint8_t c) {
    const int bf = int(FileOf(b)) - int(FileOf(a)), br = int(RankOf(b)) - int(RankOf(a));
    const int cf = int(FileOf(c)) - int(FileOf(a)), cr = int(RankOf(c)) - int(RankOf(a));
    return bf * cr == br * cf;
}

// The squares strictly between two squares of one line (or equal ones) are empty.
inline bool EmptyBetween(const TChessboard& b, uint8_t a, uint8_t c) {
    const int df = (c & 7) > (a & 7) ? 1 : (c & 7) < (a & 7) ? -1 : 0;
    const int dr = (c >> 3) > (a >> 3) ? 1 : (c >> 3) < (a >> 3) ? -1 : 0;
    for (int s = a + dr * 8 + df; s != c; s += dr * 8 + df)
        if (b.m_aBoard[s] != NO_PIECE) return false;
    return true;
}

// With the black king's square emptied for the test: does White cover the
// square (a square behind the king on a line of attack counts)?
inline bool IsCoveredByWhiteWithBlackKingLifted(TChessboard& b, uint8_t square) {
    const uint8_t k = b.BlackKingSquare();
    b.m_aBoard[k] = NO_PIECE;
    const bool covered = b.IsSquareAttackedByWhiteScan(FileOf(square), RankOf(square));
    b.m_aBoard[k] = BLACK_KING;
    return covered;
}
// The White twin: does Black attack the square with the white king lifted?
inline bool IsAttackedByBlackWithWhiteKingLifted(TChessboard& b, uint8_t square) {
    const uint8_t k = b.WhiteKingSquare();
    b.m_aBoard[k] = NO_PIECE;
    const bool attacked = b.IsSquareAttackedByBlack(FileOf(square), RankOf(square));
    b.m_aBoard[k] = WHITE_KING;
    return attacked;
}
// The black king's flight squares counted with its own square emptied.
inline uint8_t CountBlackKingFlightsKingLifted(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    b.m_aBoard[k] = NO_PIECE;
    const uint8_t flights = CountBlackKingFlightSquares(b);
    b.m_aBoard[k] = BLACK_KING;
    return flights;
}

// Plays the moves of the list for White (or Black), each on the next ply
// slot; visit(move, child, result) for every move the make-move accepts
// (result 1, or 255 for a black move ruled an escape). A false return stops
// the walk, and so does a position without a ply slot left; both answer
// false. *played tells whether any move was made. The side is given, not
// read from the half-moves left: capped copies may have either parity.
template <bool White, class Visit>
bool PlayEach(TChessboard& b, const TMove* moves, uint8_t n, Visit&& visit, bool* played = nullptr) {
    bool any = false, completed = true;
    for (uint8_t i = 0; i < n && completed; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) {
            completed = false;
            break;
        }
        TMove move = moves[i];
        const uint8_t made = White ? MakeWhiteMove(*child, move) : MakeBlackMove(*child, move, false);
        if (made == MOVE_REFUSED) continue;
        any = true;
        completed = visit(moves[i], *child, made);
    }
    if (played) *played = any;
    return completed;
}
template <class Visit>
bool PlayEachWhiteMoveOf(TChessboard& b, const TMove* moves, uint8_t n, Visit&& visit, bool* played = nullptr) {
    return PlayEach<true>(b, moves, n, visit, played);
}
template <class Visit>
bool PlayEachBlackMoveOf(TChessboard& b, const TMove* moves, uint8_t n, Visit&& visit, bool* played = nullptr) {
    return PlayEach<false>(b, moves, n, visit, played);
}

// White's move list (evasions in check, else every piece a1..h8).
template <class Visit>
bool PlayEachWhiteMove(TChessboard& b, Visit&& visit, bool* played = nullptr) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateAllWhiteMoves(b, moves);
    return PlayEachWhiteMoveOf(b, moves, n, visit, played);
}

// Black's reply list (evasions in check, else every piece a1..h8 and the
// pass of one-colour play).
template <class Visit>
bool PlayEachBlackReply(TChessboard& b, Visit&& visit, bool* played = nullptr) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateBlackReplies(b, replies);
    return PlayEachBlackMoveOf(b, replies, n, visit, played);
}

}  // namespace forced_mate
