#pragma once
// Shape tests of a sea-snake position shared by the finder and its
// candidate-position test.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"

namespace core::detail {

// Some bishop, knight or pawn of either side stands on the board.
inline bool HasMinorPieceOrPawn(const TChessboard& b) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t kind = b.m_aBoard[s] & KIND_MASK;
        if (kind == KIND_BISHOP || kind == KIND_KNIGHT || kind == KIND_PAWN) return true;
    }
    return false;
}

// The black king's flights leave it at most `limit` further flights from
// each of them (a capture flight counted with the white piece lifted).
inline bool AreBlackKingFlightsNarrow(TChessboard& b, int limit) {
    TSearchContext* ctx = b.m_pSearchContext;
    if (!ctx) return false;
    const uint8_t n = WithSquareEmptied(b, b.BlackKingSquare(), [&] { return ListBlackKingFlightSquares(b); });
    uint8_t flights[8];
    for (uint8_t i = 0; i < n; ++i) flights[i] = ctx->m_aBlackKingFlightSquares[i];
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = flights[i];
        const uint8_t further = (b.m_aBoard[s] & COLOUR_WHITE)
                                    ? CountFreeSquaresAroundWithPieceRemoved(b, FileOf(s), RankOf(s), s)
                                    : CountBlackKingFlightSquaresAround(b, FileOf(s), RankOf(s));
        if (further > limit) return false;
    }
    return true;
}

}  // namespace core::detail
