// Whether a black piece has a move after which White cannot mate at once.
// With White to move White passes first, or, in check, the question is
// asked after every evasion. Trial moves go to the next ply slots; the
// position itself is not changed.
#include "engine/predicates/black_piece_safe_moves.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

bool HasBlackPieceMoveAvoidingMateInOne(TChessboard& board, uint8_t square, bool capturesOnly) {
    TMove moves[32];
    const uint8_t n = board.GenerateBlackPieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        // A pawn changing file onto an empty square takes en passant.
        if (capturesOnly && !board.m_aBoard[m.m_byTo] &&
            !(board.m_aBoard[m.m_byFrom] == BLACK_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo)))
            continue;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(board, m, result);
        if (!child) continue;
        if (IsEscape(result)) return true;
        // Without a half-move left White cannot mate at all.
        if (child->m_shPliesLeft == 0 || !IsMateInOne(*child)) return true;
    }
    return false;
}

bool CanBlackPieceMoveSafely(TChessboard& board, uint8_t square) {
    if (!board.IsWhiteToMove()) return HasBlackPieceMoveAvoidingMateInOne(board, square, false);
    if (board.m_chWhiteChecker < 0) {
        TChessboard* pass = PrepareChild(board);
        return pass && MakeNullMove(*pass) && HasBlackPieceMoveAvoidingMateInOne(*pass, square, false);
    }
    TMove evasions[256];
    const uint8_t n = board.GenerateWhiteCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(board, evasions[i], result);
        if (!child) continue;
        if (evasions[i].m_byTo == square) return false;
        if (!HasBlackPieceMoveAvoidingMateInOne(*child, square, false)) return false;
    }
    return true;
}
