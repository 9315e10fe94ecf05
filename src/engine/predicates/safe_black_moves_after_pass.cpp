// What Black can still do: a safe move at all, a figure with a legal move,
// and whether every white king move still leaves Black a check White cannot
// answer by a capture. Questions that need the other side to move first ask
// them after a pass on the next ply slot; the board under test is unchanged.
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/safe_black_moves_after_pass.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

// The black move, played on the next slot, is an escape ruled by a special
// heuristic, or leaves White no win of the moved piece, no safe capture of
// a lone queen on the vacated diagonal and no mate in one.
bool IsSafeBlackMove(TChessboard& b, const TMove& move) {
    uint8_t result;
    TChessboard* after = PlayOnChild<Side::Black>(b, move, result);
    if (!after) return false;
    if (IsEscape(result)) return true;
    return !CanLastMovedPieceBeWon(*after) && !TestBlackQueenOnVacatedDiagonal(*after) && !IsMateInOne(*after);
}

// After a white pass made in check any black move would take White's king:
// the checker's own square counts at once. -1 when that is not the case.
int CheckerLeftByWhitePass(const TChessboard& b) {
    if (!b.m_pParent || !b.m_LastMove.IsPass() || b.m_pParent->m_chWhiteChecker < 0) return -1;
    return b.m_pParent->m_chWhiteChecker;
}

bool HasLegalMove(TChessboard& b, int square) {
    TMove moves[kMoveRoom];
    return b.FilterLegalBlackMoves(moves, b.GenerateBlackPieceMoves(uint8_t(square), moves)) > 0;
}

}  // namespace

bool HasSafeBlackMoveOfPiece(TChessboard& board, uint8_t square) {
    TMove moves[kMoveRoom];
    const uint8_t n = board.GenerateBlackPieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (IsSafeBlackMove(board, moves[i])) return true;
    return false;
}

uint8_t CountSafeMovesOfBlackPiece(TChessboard& board, uint8_t square) {
    TMove moves[kMoveRoom];
    const uint8_t n = board.GenerateBlackPieceMoves(square, moves);
    uint8_t safe = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (IsSafeBlackMove(board, moves[i])) ++safe;
    return safe;
}

bool HasSafeBlackMove(TChessboard& board) {
    if (board.IsWhiteToMove()) {
        TChessboard* pass = PlayWhitePass(board);
        return pass && HasSafeBlackMove(*pass);
    }
    const int checker = CheckerLeftByWhitePass(board);
    for (int s = 0; s < 64; ++s) {
        if (!(board.m_aBoard[s] & COLOUR_BLACK)) continue;
        if (checker >= 0 ? (s == checker || HasLegalMove(board, s)) : HasSafeBlackMoveOfPiece(board, uint8_t(s))) return true;
    }
    return false;
}

uint8_t FindLegallyMobileBlackFigure(TChessboard& board) {
    if (board.IsWhiteToMove()) {
        TChessboard* pass = PlayWhitePass(board);
        return pass ? FindLegallyMobileBlackFigure(*pass) : 0;
    }
    const int checker = CheckerLeftByWhitePass(board);
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_BLACK) || code == BLACK_KING || code == BLACK_PAWN) continue;
        if ((checker >= 0 && s == checker) || HasLegalMove(board, s)) {
            if (board.m_pSearchContext) board.m_pSearchContext->m_byMobileBlackFigureSquare = uint8_t(s);
            return 1;
        }
    }
    return 0;
}

bool AreWhiteKingMovesAnsweredByCheck(TChessboard& board) {
    TChessboard* b = &board;
    if (!board.IsWhiteToMove()) {
        if (board.m_chBlackChecker >= 0 || !(b = PlayBlackPass(board))) return false;
    }
    if (b->m_chWhiteChecker < 0 && !HasBlackCheckNotRefutedByCapture(*b)) return false;
    TMove moves[kMoveRoom];
    const uint8_t n = b->GenerateWhitePieceMoves(b->WhiteKingSquare(), moves);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(*b, moves[i], result);
        if (after && !HasBlackCheckNotRefutedByCapture(*after)) return false;
    }
    return true;
}
