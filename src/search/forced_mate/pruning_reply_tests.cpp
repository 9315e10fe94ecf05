/*
 * Judges Black's moves with Black to move, for one piece or for all replies, by playing them on
 * child boards and looking for a quick White answer. The trial helper sorts each move: refused
 * ones are skipped, escapes count for Black without a search, and made ones go on to the mate and
 * safety tests. Only the classification of few replies works without it, by counting legal moves.
 */
#include "search/forced_mate/pruning_reply_tests.h"

#include "core/search_context.h"
#include "search/forced_mate/predicate_stand_ins.h"
#include "search/forced_mate/quick_mate_solvers.h"
#include "search/mate_search.h"
#include "search/move_lists.h"

using namespace node_support;

namespace {

// How one move of the piece on the square fares (Black to move).
enum class Trial : uint8_t { Refused, Escape, Made };

// A null child is reported as Refused, so callers pass over that move. They may use the child only
// after Made.
Trial TryBlackMove(TChessboard& b, const TMove& move, TChessboard** child) {
    *child = PrepareChild(b);
    if (*child == nullptr) return Trial::Refused;
    TMove played = move;
    const uint8_t made = (*child)->MakeBlackMove(played, false);
    if (made == MOVE_REFUSED) return Trial::Refused;
    return made == MOVE_MADE ? Trial::Made : Trial::Escape;
}

}  // namespace

bool HasUnrefutedMoveOfBlackPiece(TChessboard& b, uint8_t square, uint8_t) {
    if (b.m_shPliesLeft == 0) return false;
    TMove moves[64];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    const bool pawn = b.m_aBoard[square] == BLACK_PAWN;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = nullptr;
        const Trial t = TryBlackMove(b, moves[i], &child);
        if (t == Trial::Refused) continue;
        if (t == Trial::Escape) return true;
        // Pawn moves skip the two tests on the last moved piece, so only the queen test or a mate
        // in one refutes them. The mate search comes last and runs only if the others fail.
        const bool refuted = (!pawn && IsLastMovedWhitePieceSafe(*child) != 0) ||
                             TestBlackQueenOnVacatedDiagonal(*child) != 0 ||
                             (!pawn && IsLastMovedPieceHanging(*child)) || IsMateInOne(*child);
        if (!refuted) return true;
    }
    return false;
}

// Differs from the yes-or-no test above: pawns get no exemption and a hanging piece does not
// refute. Three playable moves, one of them answered by mate in one, give 2.
uint8_t CountUnrefutedMovesOfBlackPiece(TChessboard& b, uint8_t square, uint8_t) {
    if (b.m_shPliesLeft == 0) return 0;
    TMove moves[64];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = nullptr;
        const Trial t = TryBlackMove(b, moves[i], &child);
        if (t == Trial::Refused) continue;
        if (t == Trial::Made && (IsLastMovedWhitePieceSafe(*child) != 0 || TestBlackQueenOnVacatedDiagonal(*child) != 0 ||
                                 IsMateInOne(*child)))
            continue;
        ++count;
    }
    return count;
}

bool HasEscapingBlackReply(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackReplies(b, replies);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = nullptr;
        const Trial t = TryBlackMove(b, replies[i], &child);
        if (t == Trial::Refused) continue;
        if (t == Trial::Escape) return true;
        // FindShortMateIterative answers 0 for a mate, so anything else is an escape, as is a
        // nonzero result of the heuristics.
        if (PruneBySpecialHeuristics(*child, nullptr) != 0 || FindShortMateIterative(*child, 2, 2, true) != 0)
            return true;
    }
    return false;
}

uint8_t ClassifyFewBlackReplies(TChessboard& b) {
    TMove legal[NODE_MOVE_LIST_SIZE];
    uint8_t n = 0;
    const bool inCheck = b.m_chBlackChecker >= 0;
    if (inCheck) {
        // The evasions are generated into the array and then filtered in place.
        n = b.FilterLegalBlackMoves(legal, b.GenerateBlackCheckEvasions(legal));
    } else {
        // Stops at three moves, because three or more give 0 whatever they are.
        for (uint8_t sq = 0; sq < 64 && n < 3; ++sq) {
            if (!(b.m_aBoard[sq] & COLOUR_BLACK)) continue;
            TMove moves[64];
            const uint8_t k = b.FilterLegalBlackMoves(moves, b.GenerateBlackPieceMoves(sq, moves));
            for (uint8_t i = 0; i < k && n < 3; ++i) legal[n++] = moves[i];
        }
    }
    // No legal move while in check is checkmate and shares the answer 1 with a single forced
    // reply; stalemate gives 0.
    if (n == 0) return inCheck ? 1 : 0;
    if (n == 1) return 1;
    if (n >= 3) return 0;
    const bool onEdge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
    const bool pawnMoves = b.m_aBoard[legal[0].m_byFrom] == BLACK_PAWN && b.m_aBoard[legal[1].m_byFrom] == BLACK_PAWN;
    // Two replies give 2 only if both are pawn moves, the edge distance flags are zero and the
    // king has no flight.
    return onEdge && pawnMoves && !b.HasBlackKingFlightFromSquare(b.m_byBlackKingFile, b.m_byBlackKingRank) ? 2 : 0;
}

bool IsShortMateAfterEveryBlackReply(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackReplies(b, replies);
    bool played = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = nullptr;
        const Trial t = TryBlackMove(b, replies[i], &child);
        if (t == Trial::Refused) continue;
        played = true;
        if (t == Trial::Escape || !IsMateWithinTwoMoves(*child)) return false;
    }
    // With no playable reply, a checked king passes as mated, while stalemate fails.
    return played || b.m_chBlackChecker >= 0;
}
