// Forced mates after a black reply to a white king step: the rungs of the
// white-king square safety tests. Each first asks the mate tests that fit
// the half-moves left, then looks for a white move that meets every reply.
#include <algorithm>

#include "core/chessboard.h"
#include "core/mate_search_calls.h"

namespace {

enum class TMateReach { ThreeMoves, WithinFive };

// The mate tests by the half-moves left; longer searches run on a copy cut
// to the solver's horizon.
template <TMateReach R>
bool MatesByPliesLeft(TChessboard& b) {
    const uint16_t plies = b.m_shPliesLeft;
    if (plies <= 1) return IsMateInOne(b);
    if (plies <= 3) return IsMateInTwo(b);
    if constexpr (R == TMateReach::ThreeMoves) {
        if (plies <= 5) return FindMateInThreeByChecksAndCaptures(b);
        TChessboard copy = b;
        copy.m_shPliesLeft = 5;
        return FindMateInThreeByChecksAndCaptures(copy);
    } else {
        if (plies <= 5) return IsMateInTwoExhaustive(b);
        TChessboard copy = b;
        copy.m_shPliesLeft = std::min<uint16_t>(plies, 9);
        return FindMateInFourByChecksAndCaptures(copy);
    }
}

template <TMateReach R>
bool ForcedMateAfterReply(TChessboard& b, TMove reply, TSmallSquareList* kingSquares, const TSeaSnakeRecord* state) {
    if (MatesByPliesLeft<R>(b)) return true;
    return b.HasWhiteShortForcedMate(reply, kingSquares, state);
}

}  // namespace

bool TChessboard::HasWhiteForcedMateAfterKingStepDeep(TMove reply, TSmallSquareList* kingSquares,
                                                      const TSeaSnakeRecord* state) {
    return ForcedMateAfterReply<TMateReach::ThreeMoves>(*this, reply, kingSquares, state);
}

bool TChessboard::HasWhiteForcedMateAfterKingStepMid(TMove reply, TSmallSquareList* kingSquares,
                                                     const TSeaSnakeRecord* state) {
    return ForcedMateAfterReply<TMateReach::ThreeMoves>(*this, reply, kingSquares, state);
}

bool TChessboard::HasWhiteForcedMateWithinFive(TMove reply, TSmallSquareList* kingSquares,
                                               const TSeaSnakeRecord* state) {
    return ForcedMateAfterReply<TMateReach::WithinFive>(*this, reply, kingSquares, state);
}
