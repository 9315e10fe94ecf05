// Two answers White has to a black pawn about to promote: a move that pins
// the pawn off its way to the promotion square, and a king step that
// uncovers a white line piece onto that square.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/lifted_piece.h"
#include "engine/predicates/promotion_pins.h"

using namespace core::detail;

namespace {

// s lies on the line through a and k (a and k aligned, a != k).
bool IsOnLineThrough(uint8_t s, uint8_t a, uint8_t k) {
    if (s == a) return true;
    if (!AreSquaresAligned(s, a)) return false;
    const int df = SignOf(FileOf(k) - FileOf(a)), dr = SignOf(RankOf(k) - RankOf(a));
    const int sf = SignOf(FileOf(s) - FileOf(a)), sr = SignOf(RankOf(s) - RankOf(a));
    return (sf == df && sr == dr) || (sf == -df && sr == -dr);
}

bool IsWhiteLinePiece(uint8_t code) { return code == WHITE_QUEEN || code == WHITE_ROOK || code == WHITE_BISHOP; }

}  // namespace

uint8_t DoesWhiteMovePinBlackPieceOnSquare(TChessboard& board, const TMove& move, uint8_t a, uint8_t b) {
    const uint8_t k = board.BlackKingSquare();
    if (a == k || !AreSquaresAligned(a, k)) return 0;
    const uint8_t from = move.m_byFrom, to = move.m_byTo;
    const uint8_t promotion = move.PromotionKind();
    const uint8_t arriving = promotion ? uint8_t(COLOUR_WHITE | promotion) : board.m_aBoard[from];
    // Only a line piece arriving on the line, or a piece leaving it, can
    // make a new pin; both with nothing between them and A.
    const bool arrives = IsWhiteLinePiece(arriving) && to != a && IsOnLineThrough(to, a, k) && IsPathClear(board, to, a);
    const bool leaves = from != a && IsOnLineThrough(from, a, k) && IsPathClear(board, from, a);
    if (!arrives && !leaves) return 0;
    const TTemporaryPieceMove played(board, from, to, promotion);
    return board.IsPinnedToBlackKing(FileOf(a), RankOf(a)) && !IsOnLineThrough(b, a, k) ? 1 : 0;
}

uint8_t ListWhiteKingStepsUncoveringLine(TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    const uint8_t s = SquareOf(file, rank), wk = board.WhiteKingSquare();
    if (s == wk || !AreSquaresAligned(s, wk) || !IsPathClear(board, s, wk)) return 0;
    const int df = SignOf(FileOf(wk) - file), dr = SignOf(RankOf(wk) - rank);
    const int beyond = FirstOccupied(board, FileOf(wk), RankOf(wk), df, dr);
    if (beyond < 0) return 0;
    const uint8_t code = board.m_aBoard[beyond];
    const bool straight = df == 0 || dr == 0;
    if (code != WHITE_QUEEN && code != (straight ? WHITE_ROOK : WHITE_BISHOP)) return 0;
    uint8_t n = 0;
    const TLiftedPiece king(board, wk);
    for (int sf = -1; sf <= 1; ++sf)
        for (int sr = -1; sr <= 1; ++sr) {
            if ((!sf && !sr) || (sf == df && sr == dr) || (sf == -df && sr == -dr)) continue;
            const int f = FileOf(wk) + sf, r = RankOf(wk) + sr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t t = SquareOf(unsigned(f), unsigned(r));
            if ((board.m_aBoard[t] & COLOUR_WHITE) || board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) continue;
            out[n++] = TMove{wk, t, 0, 0};
        }
    return n;
}
