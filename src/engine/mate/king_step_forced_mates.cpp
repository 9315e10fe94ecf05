// Forced mates after a black reply to a white king step: the rungs of the
// white-king square safety tests. Each first asks the mate tests that fit
// the half-moves left, then looks for a white move that meets every reply.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/only_defence.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/king_step_forced_mates.h"

using namespace core::detail;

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
    return HasWhiteShortForcedMate(b, reply, kingSquares, state);
}

// White takes a black man, pawns included and whatever Black's reply took,
// after which every black reply is mated within two moves, none excused (no
// pendulum swing, no harmless pawn push): the king stays safe wherever the
// capture leaves it. A king capture's square joins the list; with a list
// every capture is looked at, without one the first success answers.
bool HasCaptureMatingEveryReply(TChessboard& b, TSmallSquareList* kingSquares) {
    if (b.m_shPliesLeft < 3) return false;
    const uint8_t king = b.WhiteKingSquare();
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    bool found = false;
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const bool enPassant = b.m_aBoard[m.m_byFrom] == WHITE_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo);
        if (!(b.m_aBoard[m.m_byTo] & COLOUR_BLACK) && !enPassant) continue;
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(b, m, result);
        if (!after || !AreAllBlackRepliesMated(*after)) continue;
        if (!kingSquares) return true;
        found = true;
        if (m.m_byFrom == king) kingSquares->AddUnique(m.m_byTo);
    }
    return found;
}

}  // namespace

bool HasWhiteForcedMateAfterKingStepDeep(TChessboard& b, TMove reply, TSmallSquareList* kingSquares,
                                                      const TSeaSnakeRecord* state) {
    if (MatesByPliesLeft<TMateReach::ThreeMoves>(b)) return true;
    const bool byCapture = HasCaptureMatingEveryReply(b, kingSquares);
    if (byCapture && !kingSquares) return true;
    // With a list the other moves still add their king steps.
    return HasWhiteShortForcedMate(b, reply, kingSquares, state) || byCapture;
}

bool HasWhiteForcedMateAfterKingStepMid(TChessboard& b, TMove reply, TSmallSquareList* kingSquares,
                                                     const TSeaSnakeRecord* state) {
    return ForcedMateAfterReply<TMateReach::ThreeMoves>(b, reply, kingSquares, state);
}

bool HasWhiteForcedMateWithinFive(TChessboard& b, TMove reply, TSmallSquareList* kingSquares,
                                               const TSeaSnakeRecord* state) {
    return ForcedMateAfterReply<TMateReach::WithinFive>(b, reply, kingSquares, state);
}
