/*
 * Judges a white piece lost by asking in turn whether Black can take it, whether it can leave
 * safely and whether it can take a black figure. Two separate listings gather Black's capturers of
 * a square while another is emptied.
 */
#include "engine/predicates/trapped_piece_tests.h"

#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/active_material.h"
#include "engine/predicates/capture_tests.h"

using namespace core::detail;

bool CanWhitePieceEscapeToSafeSquare(TChessboard& b, uint8_t square) {
    TMove moves[256];
    // The evasion generator takes no square, so its moves may start from other men; the loop's
    // origin test drops those.
    const uint8_t generated =
        b.m_chWhiteChecker >= 0 ? b.GenerateWhiteCheckEvasions(moves) : b.GenerateWhitePieceMoves(square, moves);
    const uint8_t n = b.FilterLegalWhiteMoves(moves, generated);
    for (uint8_t i = 0; i < n; ++i)
        if (moves[i].m_byFrom == square && !CanBlackCaptureOnSquareAfterWhiteMove(b, moves[i].m_byTo, moves[i]))
            return true;
    return false;
}

bool IsWhitePieceLostOnSquare(TChessboard& b, uint8_t square) {
    if (square >= 64) return false;
    const uint8_t f = FileOf(square), r = RankOf(square);
    uint8_t taker;
    // The king needs an undefended square; other takers do not, so even a defended piece can be
    // lost.
    const bool kingTakes = KingDistance(b.BlackKingSquare(), square) <= 1 && !b.IsSquareAttackedByWhite(f, r);
    if (!kingTakes && !b.FindBlackNonKingPieceCapturingOnSquare(f, r, &taker)) return false;
    return !CanWhitePieceEscapeToSafeSquare(b, square) && !CanWhitePieceCaptureBlackFigure(b, square);
}

uint8_t ListReachersOfBackRankSquareA(TChessboard& b, uint8_t square, uint8_t emptied, uint8_t* out) {
    // Emptying opens lines: with a pawn lifted from e7, a black rook on e5 can reach e8.
    return WithSquareEmptied(b, emptied,
                             [&] { return b.ListBlackNonKingCapturersMarkPinned(FileOf(square), RankOf(square), out); });
}

uint8_t ListReachersOfBackRankSquareB(TChessboard& b, uint8_t square, uint8_t emptied, uint8_t* out) {
    return WithSquareEmptied(
        b, emptied, [&] { return b.ListBlackNonKingPiecesCapturingOnSquare(FileOf(square), RankOf(square), out); });
}
