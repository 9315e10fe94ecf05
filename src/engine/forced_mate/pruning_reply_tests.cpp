/*
 * Judges a position with Black to move, mostly by playing his moves one at a time and putting
 * quick tests to each resulting child. The walkers take a lambda whose false answer ends the walk
 * and becomes its result, so functions looking for one good black move negate that result, while
 * the mate test uses it as it is. The classifier plays nothing and works from legal move lists
 * alone.
 */
#include "engine/forced_mate/pruning_reply_tests.h"

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/forced_mate/services.h"

using namespace forced_mate;

bool HasUnrefutedMoveOfBlackPiece(TChessboard& b, uint8_t square, uint8_t) {
    if (b.m_shPliesLeft == 0) return false;
    TMove moves[64];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    // Read before the walk, since in a child position the mover has left this square.
    const bool pawn = b.m_aBoard[square] == BLACK_PAWN;
    // The walk stops at the first move that is not refuted at once.
    return !PlayEachBlackMoveOf(b, moves, n, [pawn](const TMove&, TChessboard& child, uint8_t made) {
        if (made != MOVE_MADE) return false;
        // One test that holds refutes the move. The mate search stands last, so it runs only when
        // the others have failed.
        return (!pawn && ffm::IsLastMovedWhitePieceSafe(child) != 0) || TestBlackQueenOnVacatedDiagonal(child) != 0 ||
               (!pawn && IsLastMovedPieceHanging(child)) || IsMateInOne(child);
    });
}

uint8_t CountUnrefutedMovesOfBlackPiece(TChessboard& b, uint8_t square, uint8_t) {
    if (b.m_shPliesLeft == 0) return 0;
    TMove moves[64];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    uint8_t count = 0;
    PlayEachBlackMoveOf(b, moves, n, [&count](const TMove&, TChessboard& child, uint8_t made) {
        if (made != MOVE_MADE || (ffm::IsLastMovedWhitePieceSafe(child) == 0 &&
                                  TestBlackQueenOnVacatedDiagonal(child) == 0 && !IsMateInOne(child)))
            ++count;
        // True even after an unrefuted move, so that the walk goes on to count the rest.
        return true;
    });
    return count;
}

bool HasEscapingBlackReply(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    return !PlayEachBlackReply(b, [](const TMove&, TChessboard& child, uint8_t made) {
        const bool escapes = made != MOVE_MADE || PruneBySpecialHeuristics(child, nullptr) != 0 ||
                             ffm::FindShortMateIterative(child, 2, 2, true) != 0;
        return !escapes;
    });
}

uint8_t ClassifyFewBlackReplies(TChessboard& b) {
    TMove legal[NODE_MOVE_LIST_SIZE];
    uint8_t n = 0;
    const bool inCheck = b.m_chBlackChecker >= 0;
    if (inCheck) {
        n = b.FilterLegalBlackMoves(legal, b.GenerateBlackCheckEvasions(legal));
    } else {
        // Three legal moves already settle the answer as 0, so the scan stops there.
        for (uint8_t sq = 0; sq < 64 && n < 3; ++sq) {
            if (!(b.m_aBoard[sq] & COLOUR_BLACK)) continue;
            TMove moves[64];
            const uint8_t k = b.FilterLegalBlackMoves(moves, b.GenerateBlackPieceMoves(sq, moves));
            for (uint8_t i = 0; i < k && n < 3; ++i) legal[n++] = moves[i];
        }
    }
    if (n == 0) return inCheck ? 1 : 0;
    if (n == 1) return 1;
    if (n >= 3) return 0;
    const bool onEdge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
    const bool pawnMoves = b.m_aBoard[legal[0].m_byFrom] == BLACK_PAWN && b.m_aBoard[legal[1].m_byFrom] == BLACK_PAWN;
    // The two moves may belong to one pawn or to two different ones.
    return onEdge && pawnMoves && !HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank) ? 2 : 0;
}

bool IsShortMateAfterEveryBlackReply(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    bool played = false;
    const bool mated = PlayEachBlackReply(
        b, [](const TMove&, TChessboard& child, uint8_t made) { return made == MOVE_MADE && IsMateWithinTwoMoves(child); },
        &played);
    // The walk also succeeds when no reply could be played, so Black must then be in check; a
    // stalemate answers false.
    return mated && (played || b.m_chBlackChecker >= 0);
}
