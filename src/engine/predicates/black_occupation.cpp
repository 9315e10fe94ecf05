/*
 * Settles by trial whether Black can occupy a square: the entry test picks the route by side to
 * move and check, and the helper plays the found piece's moves there on child boards.
 */
#include "engine/predicates/black_occupation.h"

#include "engine/predicates/detail/probes.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

bool CanBlackOccupyWithBlackToMove(TChessboard& b, uint8_t file, uint8_t rank) {
    uint8_t from = NO_SQUARE;
    if (!b.FindBlackNonKingPieceCapturingOnSquare(file, rank, &from) || from >= 64) return false;
    const uint8_t target = SquareOf(file, rank);
    TMove moves[64];
    const uint8_t n = b.GenerateBlackPieceMoves(from, moves);
    for (int i = 0; i < n; ++i) {
        // Several moves may share the target, as promotions do, so a refused or mated one does not
        // end the loop.
        if (moves[i].m_byTo != target) continue;
        TChessboard* child = PrepareChild(b);
        if (!child) return false;
        const uint8_t made = MakeBlackMove(*child, moves[i], false);
        // An escape counts at once, before any mate test.
        if (IsEscape(made)) return true;
        if (made != MOVE_REFUSED && !IsMateInOne(*child)) return true;
    }
    return false;
}

}  // namespace

bool CanBlackOccupySquareSafely(TChessboard& b, uint8_t file, uint8_t rank) {
    if (!b.IsWhiteToMove()) return CanBlackOccupyWithBlackToMove(b, file, rank);
    // In check no move is tried, so mate is not tested here.
    if (b.m_chWhiteChecker >= 0) {
        uint8_t from;
        return b.FindBlackNonKingPieceCapturingOnSquare(file, rank, &from);
    }
    TChessboard* pass = PlayWhitePass(b);
    return pass && CanBlackOccupyWithBlackToMove(*pass, file, rank);
}
