#pragma once
// The squeeze rule shared by White's forcing and threat moves: with time
// left and ahead in material, a White move that leaves the black king at
// most the flight the capture paid for, hangs no white piece, and leaves
// Black a move exactly when the king still has a flight.
#include <cstdint>

#include "engine/analysis/candidate_test_predicates.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/safe_black_moves_after_pass.h"
#include "engine/predicates/candidate_filter_tests.h"
#include "engine/predicates/usable_black_moves.h"

namespace core::detail {

// How Black's remaining move is judged: usable (HasLegalBlackMove) or safe
// (HasSafeBlackMove: the moved piece not won, no lone queen lost, no mate
// in one). Each caller names its own.
enum class TBlackMoveTest : bool { Usable, Safe };

// c: the position after White's move to t, which took `captured` (0 none).
template <TBlackMoveTest B>
inline bool SqueezesBlack(TChessboard& c, uint8_t captured, uint8_t t) {
    if (c.m_shPliesLeft <= 2 || Material(c, 1) >= Material(c, 0)) return false;
    const uint8_t flights = WithSquareEmptied(c, c.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(c); });
    const bool figure = (captured & COLOUR_BLACK) && (captured & KIND_MASK) >= KIND_BISHOP;
    const bool pawn = captured == BLACK_PAWN && TestBlackPromotionsAgainstWhitePiece(c, t);
    const uint8_t paid = figure || pawn ? 1 : 0;
    if (flights > paid || FindWhitePieceEnPrise(c) != NO_SQUARE) return false;
    const bool hasMove = B == TBlackMoveTest::Safe ? HasSafeBlackMove(c) : HasLegalBlackMove(c);
    return hasMove == (flights != 0);
}

}  // namespace core::detail
