// Pruning the SH_DONTLETFIGUREUNBLOCK list: each listed square stays only
// when a trial search under the list cut down to it still mates.
#include <algorithm>
#include <cstring>

#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/material_counts.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/heuristics/special_heuristics.h"

using namespace material;

namespace {


// Drops list position i from both copies; the freed last entry is 0xFF.
void RemoveListedSquare(TChessboard& b, TSearchContext& ctx, int i) {
    // Both arrays are parallel: position i names the same entry in the context and on the board,
    // so they must shift together. With i at the last entry the loop does nothing and only the
    // clearing below takes effect.
    for (int j = i; j + 1 < ctx.m_byDLFUCount; ++j) {
        ctx.m_aDLFUSquares[j] = ctx.m_aDLFUSquares[j + 1];
        b.m_aDLFUBoardSquares[j] = b.m_aDLFUBoardSquares[j + 1];
    }
    --ctx.m_byDLFUCount;
    ctx.m_aDLFUSquares[ctx.m_byDLFUCount] = 0xFF;
    b.m_aDLFUBoardSquares[ctx.m_byDLFUCount] = 0xFF;
    // An empty list takes its bit out of the mask with it, so the bit never stays set by this
    // function with no square behind it. The parameters are recomputed last because both the count
    // and the mask may have changed.
    if (ctx.m_byDLFUCount == 0) b.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    b.m_nHeurParams = ComputeHeurParams(b);
}

// The trial with the list cut down to the square at position i.
bool TrySquareAlone(TChessboard& b, TSearchContext& ctx, int i, uint32_t mask, TTrialCache* cache) {
    // A list of one square is already the cut-down list, so the trial runs on it directly with
    // nothing to save or put back.
    if (ctx.m_byDLFUCount == 1) return TryHeuristicsTrial(b, mask, cache, 0) == 1;
    uint8_t savedContext[8], savedBoard[8];
    std::memcpy(savedContext, ctx.m_aDLFUSquares, 8);
    std::memcpy(savedBoard, b.m_aDLFUBoardSquares, 8);
    const uint8_t savedCount = ctx.m_byDLFUCount;
    // Counts the black rooks and queens that the cut takes off the list. With a queen, a rook and
    // a knight listed and i at the knight, heavy is 2; with i at the rook it is 1. The trial sees
    // this number through the set-aside count.
    int heavy = 0;
    for (int j = 0; j < savedCount; ++j) {
        const uint8_t s = savedContext[j];
        if (j != i && s < 64 && (b.m_aBoard[s] == BLACK_ROOK || b.m_aBoard[s] == BLACK_QUEEN)) ++heavy;
    }
    const uint8_t square = savedContext[i], boardSquare = savedBoard[i];
    std::fill(std::begin(ctx.m_aDLFUSquares), std::end(ctx.m_aDLFUSquares), uint8_t(0xFF));
    std::fill(std::begin(b.m_aDLFUBoardSquares), std::end(b.m_aDLFUBoardSquares), uint8_t(0xFF));
    ctx.m_aDLFUSquares[0] = square;
    b.m_aDLFUBoardSquares[0] = boardSquare;
    ctx.m_byDLFUCount = 1;
    ctx.m_byDLFUSetAsideHeavyCount = uint8_t(ctx.m_byDLFUSetAsideHeavyCount + heavy);
    b.m_nHeurParams = ComputeHeurParams(b);
    const bool ok = TryHeuristicsTrial(b, mask, cache, 0) == 1;
    // The lists and the count go back before the parameters are recomputed, so that the parameters
    // match the full list again.
    std::memcpy(ctx.m_aDLFUSquares, savedContext, 8);
    std::memcpy(b.m_aDLFUBoardSquares, savedBoard, 8);
    ctx.m_byDLFUCount = savedCount;
    ctx.m_byDLFUSetAsideHeavyCount = 0;
    b.m_nHeurParams = ComputeHeurParams(b);
    return ok;
}

// A lone predefined rook square on a full list of Black's figures, while
// every flight of the strict-edge king is an inner square: its trial says
// little, the square goes.
bool IsLonePredefinedRookSquareMoot(TChessboard& b, const TSearchContext& ctx, uint8_t square) {
    const uint8_t* n = b.m_aPieceCounts;
    if (square >= 64 || b.m_aBoard[square] != BLACK_ROOK) return false;
    if (ctx.m_PredefinedDLFUSquares.m_byCount != 1 || ctx.m_PredefinedDLFUSquares.m_aSquares[0] != square) return false;
    // The list must be longer than one and as long as Black's count of queens, rooks, bishops and
    // knights. With a queen, a rook and a knight on the board it must hold three squares; two
    // listed squares fail the test.
    if (ctx.m_byDLFUCount <= 1 || ctx.m_byDLFUCount != n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN]) return false;
    if (!(b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) || !ctx.m_bKeepKingOnEdgeStrict) return false;
    const uint8_t k = b.BlackKingSquare(), king = b.m_aBoard[k];
    // The king is lifted so that white lines running through its square also cover the squares
    // behind it. It has to be put back before the function returns.
    b.m_aBoard[k] = NO_PIECE;
    int inner = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            // Files and ranks 1 to 6 leave out the border, so only neighbours off the edge are
            // counted, and of these only squares without a black man and without a white attack.
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((!df && !dr) || f < 1 || f > 6 || r < 1 || r > 6) continue;
            const uint8_t s = SquareOf(unsigned(f), unsigned(r));
            if (!(b.m_aBoard[s] & COLOUR_BLACK) && !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) ++inner;
        }
    const int flights = CountBlackKingFlightSquares(b);
    b.m_aBoard[k] = king;
    // Equality means that no flight lies on the edge. A king with no flights at all passes too, as
    // 0 equals 0.
    return flights == inner;
}

}  // namespace

// Walks the list in place and returns how many squares it dropped; 0xFF as index tries every
// position, another value skips the positions that differ from it. The list, its count and
// possibly the mask bit are changed for the caller.
uint8_t PruneDontLetFigureUnblockSquares(TChessboard& b, uint8_t index, TTrialCache* cache) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    uint32_t mask = SH_DONTLETFIGUREUNBLOCK;
    // The trials normally run under the unblock bit alone. The edge bit joins only when the strict
    // edge is already set on the board and White has no queen or rook and at most two minor
    // pieces, besides the material comparison.
    if (Material(n, 1) > 2 * Material(n, 0) && (b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict &&
        n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] <= 2 && n[PC_WQ] + n[PC_WR] == 0)
        mask |= SH_KEEPKINGONTHEEDGE;
    if (ctx.m_byDLFUCount == 0) return 0;
    uint8_t removed = 0;
    for (int i = 0; i < ctx.m_byDLFUCount;) {
        if (index != 0xFF && i != index) {
            ++i;
            continue;
        }
        // A removal takes effect at once, so a rook or queen dropped here is no longer counted as
        // set aside in the trials of later squares.
        if (!TrySquareAlone(b, ctx, i, mask, cache)) {
            RemoveListedSquare(b, ctx, i);
            ++removed;
            if (index != 0xFF) return removed;
            continue;  // the same position now holds the next square
        }
        // Asked only after a successful trial. It compares the current list length with Black's
        // figures, so an earlier removal in this loop can change its answer.
        if (IsLonePredefinedRookSquareMoot(b, ctx, ctx.m_aDLFUSquares[i])) {
            RemoveListedSquare(b, ctx, i);
            ++removed;
            continue;
        }
        ++i;
    }
    return removed;
}
