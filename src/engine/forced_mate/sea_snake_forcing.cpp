// Forcing tests of the sea-snake lines: a mate or the shuttling piece driven
// back onto its square, Black's escapes from the short mates, and the white
// king's squares against the pattern. Every trial move goes to the ply slots
// below the position; the position itself is left as it was.
#include <algorithm>

#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/sea_snake_forcing.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/predicates/white_king_route_maps.h"

using namespace core::detail;

namespace {

// Budgets raised for a safe move are cut back to this floor by a loss.
constexpr int kMinimumMoveBudget = 3;

// The largest odd number of half-moves (White to move) within both limits.
uint16_t WhiteHorizon(uint16_t budget, uint16_t plies) {
    uint16_t h = std::min(budget, plies);
    if ((h & 1) == 0) --h;
    return h;
}

// White mates within `horizon` half-moves by the quick solvers.
bool IsMateWithinHorizon(TChessboard& b, uint16_t horizon) {
    if (horizon == 0) return false;
    TChessboard* probe = horizon < b.m_shPliesLeft ? PrepareCappedCopy(b, horizon) : &b;
    return probe != nullptr && MateTestByLadder(*probe);
}

// The black reply was answered by a short mate, chosen by the half-moves
// left after it.
bool IsReplyAnsweredShortly(TChessboard& after) {
    const uint16_t p = after.m_shPliesLeft;
    if (p == 0) return false;
    if (IsMateInOne(after)) return true;
    if (p == 1) return false;
    if (p <= 3) return IsMateInTwo(after);
    TChessboard* probe = p <= 5 ? &after : PrepareCappedCopy(after, 5);
    return probe != nullptr && FindMateIn2Or3WithTempRegisterAllMoves(*probe);
}

}  // namespace

bool ForceMateOrPieceToSquare(TChessboard& board, uint8_t budget, uint8_t tracked, uint8_t goal) {
    if (IsMateInOne(board)) return true;
    if (budget <= 1 || board.m_shPliesLeft <= 1) return false;
    if (IsMateWithinHorizon(board, WhiteHorizon(budget, board.m_shPliesLeft))) return true;

    const bool lastTookWhiteFigure = board.m_pParent && board.m_LastMove.m_byFrom != board.m_LastMove.m_byTo &&
                                     IsWhiteFigure(board.m_pParent->m_aBoard[board.m_LastMove.m_byTo]);
    TMove moves[kMoveRoom];
    const uint8_t n = core::detail::GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(board, m, result);
        if (!child) continue;
        // A piece the black king cannot take keeps its tempo: the plan gets
        // more room. A piece White loses at once costs it.
        int moveBudget = budget;
        const bool kingTakes = KingDistance(m.m_byTo, child->BlackKingSquare()) == 1 &&
                               !child->IsSquareAttackedByWhite(FileOf(m.m_byTo), RankOf(m.m_byTo));
        if (!kingTakes && !lastTookWhiteFigure) moveBudget += 6;
        if (CanLastMovedPieceBeWon(*child)) moveBudget -= 4;
        moveBudget = std::max(moveBudget, kMinimumMoveBudget);
        // Room beyond the half-moves left buys nothing.
        moveBudget = std::min<int>(moveBudget, child->m_shPliesLeft + 1);
        const uint8_t followed = m.m_byTo == tracked ? NO_SQUARE : tracked;

        TMove replies[kMoveRoom];
        const uint8_t count = GenerateBlackMoveList(*child, replies);
        bool made = false, failed = false;
        for (uint8_t j = 0; j < count && !failed; ++j) {
            TMove r = replies[j];
            TChessboard* after = PlayOnChild<Side::Black>(*child, r, result);
            if (!after) continue;
            made = true;
            if (IsEscape(result)) {
                failed = true;
            } else if (moveBudget > 6 && PruneBySpecialHeuristics(*after, &r) != 0) {
                failed = true;
            } else {
                const uint8_t now = followed != NO_SQUARE && r.m_byFrom == followed ? r.m_byTo : followed;
                if (now != NO_SQUARE && now == goal) continue;
                failed = !ForceMateOrPieceToSquare(*after, uint8_t(moveBudget - 2), now, goal);
            }
        }
        if (failed) continue;
        if (made || child->m_chBlackChecker >= 0) return true;  // every reply answered, or mate
    }
    return false;
}

bool HasBlackReplyEscapingShortMateExcept(TChessboard& board, uint16_t blackMove) {
    const uint8_t exceptFrom = uint8_t(blackMove >> 8), exceptTo = uint8_t(blackMove & 0xFF);
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& r = replies[i];
        if (r.m_byFrom == exceptFrom && r.m_byTo == exceptTo) continue;
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(board, r, result);
        if (!after) continue;
        if (IsEscape(result)) return true;
        if (IsReplyAnsweredShortly(*after)) continue;
        if (r.m_byTo != exceptTo || after->m_shPliesLeft <= 1) return true;
        // Onto the square Black's move went to: a defence only when some
        // black piece still has a move that avoids the mate.
        const uint8_t avoiding = after->m_shPliesLeft == 3 ? CountBlackPiecesWithMoveAvoidingMateInOne(*after)
                                                            : CountBlackPiecesWithMoveAvoidingMateInTwo(*after);
        if (avoiding != 0) return true;
    }
    return false;
}

bool IsSeaSnakeKingSquareUsable(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& state,
                                TSmallSquareList& kingSquares, uint8_t* pawnFlag) {
    return IsSquareSafeForWhiteKingC(board, file, rank, state, kingSquares, pawnFlag) == 1;
}
