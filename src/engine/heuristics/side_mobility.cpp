/*
 * Adds up one side's mobility in a single pass over the board after counting the king's flights;
 * one template serves both colours, so the two sums follow the same rules.
 */
#include "engine/heuristics/side_mobility.h"

#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/line_mobility.h"

using namespace core::detail;

namespace {

template <bool White>
uint16_t SumMobility(TChessboard& b) {
    const uint8_t own = White ? COLOUR_WHITE : COLOUR_BLACK;
    const uint8_t king = White ? b.WhiteKingSquare() : b.BlackKingSquare();
    const int backRank = White ? 0 : 7, pawnRank = White ? 1 : 6;
    const uint8_t enemyPawn = White ? BLACK_PAWN : WHITE_PAWN;
    uint16_t sum = 0;
    // A white king on g1 with a black pawn on g2 therefore adds 0, whatever flights it has.
    if (!(RankOf(king) == backRank && b.m_aBoard[SquareOf(FileOf(king), pawnRank)] == enemyPawn))
        sum += WithSquareEmptied(b, king, [&] {
            return White ? CountWhiteKingFlightSquares(b) : CountBlackKingFlightSquares(b);
        });
    static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & own)) continue;
        // Without the colour bit the kinds can be compared with the white codes for either side. A
        // queen matches both line tests below and collects both counts.
        const uint8_t kind = uint8_t(code & ~own);
        const bool diagonal = kind == (WHITE_BISHOP & ~COLOUR_WHITE) || kind == (WHITE_QUEEN & ~COLOUR_WHITE);
        const bool straight = kind == (WHITE_ROOK & ~COLOUR_WHITE) || kind == (WHITE_QUEEN & ~COLOUR_WHITE);
        if (diagonal) sum += White ? CountDiagonalMobilityForWhite(b, s) : CountDiagonalMobilityForBlack(b, s);
        if (straight) sum += White ? CountOrthogonalMobilityForWhite(b, s) : CountOrthogonalMobilityForBlack(b, s);
        if (kind != (WHITE_KNIGHT & ~COLOUR_WHITE)) continue;
        for (const auto& j : kJumps) {
            const int f = FileOf(s) + j[0], r = RankOf(s) + j[1];
            if (!OnBoard(f, r)) continue;
            const uint8_t t = SquareOf(f, r);
            if (!(b.m_aBoard[t] & own)) ++sum;
            // This point is independent of the one before, so a jump gives 0, 1 or 2. With the
            // king on g1 and a knight on f3, h2 gives 2 when empty and 1 when an own pawn stands
            // there.
            if (KingDistance(t, king) == 1) ++sum;
        }
    }
    return sum;
}

}  // namespace

uint16_t SumWhiteMobility(TChessboard& board) { return SumMobility<true>(board); }
uint16_t SumBlackMobility(TChessboard& board) { return SumMobility<false>(board); }
