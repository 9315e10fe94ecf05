// White figures without a usable move, and a queen and knight against a
// black king with room.
#include "engine/predicates/chessboard.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/guard_lists.h"
#include "engine/predicates/immobile_white_figures.h"
#include "engine/predicates/king_flight.h"

using core::detail::OnBoard;

namespace {

// A square next to a line piece (or a knight's target) that offers no way
// out: off the board or held by a white man. A black man may be taken.
bool IsClosedToWhite(const TChessboard& b, int f, int r) {
    return !OnBoard(f, r) || (b.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE) != 0;
}

// TChessboard::IsWhitePieceStuck: the white knight, bishop, rook or queen on
// `s` has no first step: every knight target, or every neighbour along its
// lines (orthogonal for the rook kind, diagonal for the bishop kind, both
// for a queen), is off the board or holds a white man. Pawns and the king
// are judged by their own tests.
bool IsWhitePieceStuck(const TChessboard& b, uint8_t s) {
    const uint8_t kind = b.m_aBoard[s] & KIND_MASK;
    const int f = FileOf(s), r = RankOf(s);
    if (kind == KIND_KNIGHT) {
        const uint8_t row = KnightJumpRowIndex[s];
        for (uint8_t i = 0; i < KnightJumpCounts[row]; ++i)
            if (!(b.m_aBoard[s + KnightJumpRows[row][i]] & COLOUR_WHITE)) return false;
        return true;
    }
    const bool straight = kind == KIND_ROOK || kind == KIND_QUEEN, diagonal = kind == KIND_BISHOP || kind == KIND_QUEEN;
    if (!straight && !diagonal) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const bool isDiagonal = df != 0 && dr != 0;
            if ((isDiagonal ? diagonal : straight) && !IsClosedToWhite(b, f + df, r + dr)) return false;
        }
    return true;
}

// A pawn on `pawn` pinned to its king only along the line to `target` still
// takes there.
bool PinAllowsCapture(int king, int pawn, int target) {
    return AreSquaresAligned(uint8_t(king), uint8_t(pawn)) && AreSquaresAligned(uint8_t(pawn), uint8_t(target)) &&
           (IsSquareBetween(uint8_t(pawn), uint8_t(king), uint8_t(target)) ||
            IsSquareBetween(uint8_t(target), uint8_t(king), uint8_t(pawn)));
}

// The white pawn on t can step forward or take a black man diagonally above.
bool WhitePawnCanMove(const TChessboard& b, int t) {
    const int f = FileOf(t), r = RankOf(t);
    if (r >= 7) return false;
    const uint8_t above = b.m_aBoard[t + 8];
    if (above != WHITE_PAWN && above != BLACK_PAWN) return true;
    const bool pinned = b.IsPinnedToWhiteKing(uint8_t(f), uint8_t(r));
    for (const int df : {-1, 1}) {
        if (!OnBoard(f + df, r + 1)) continue;
        const int s = SquareOf(f + df, r + 1);
        if ((b.m_aBoard[s] & COLOUR_BLACK) && b.m_aBoard[s] != BLACK_KING &&
            (!pinned || PinAllowsCapture(b.WhiteKingSquare(), t, s)))
            return true;
    }
    return false;
}

// A black pawn diagonally above t guards it (a pin to its king along
// another line keeps it from taking).
bool IsGuardedByBlackPawn(const TChessboard& b, int t) {
    const int f = FileOf(t), r = RankOf(t);
    if (r >= 6 || b.m_aPieceCounts[PC_BP] == 0) return false;
    for (const int df : {-1, 1}) {
        if (!OnBoard(f + df, r + 1)) continue;
        const int p = SquareOf(f + df, r + 1);
        if (b.m_aBoard[p] != BLACK_PAWN) continue;
        if (!b.IsPinnedToBlackKing(uint8_t(f + df), uint8_t(r + 1)) || PinAllowsCapture(b.BlackKingSquare(), p, t))
            return true;
    }
    return false;
}

// The knight on s has a target where it can go, or makes room by a move
// of the man standing there.
bool KnightTargetUsable(TChessboard& b, int t) {
    const uint8_t code = b.m_aBoard[t];
    if (code == WHITE_PAWN) return WhitePawnCanMove(b, t);
    if (code == WHITE_KING) return HasWhiteKingUnattackedNeighbour(b);
    if (code & COLOUR_WHITE) return !IsWhitePieceStuck(b, uint8_t(t));
    const uint8_t kind = code & KIND_MASK;
    if ((code & COLOUR_BLACK) && kind != KIND_KING && kind != KIND_PAWN) return true;
    if (!b.IsSquareAttackedByBlack(uint8_t(FileOf(t)), uint8_t(RankOf(t)))) return true;
    if (IsGuardedByBlackPawn(b, t)) return false;
    uint8_t list[32];
    return b.ListWhitePiecesCapturingOnSquareWithKing(uint8_t(FileOf(t)), uint8_t(RankOf(t)), list) > 1;
}

}  // namespace

bool IsWhiteFigureImmobile(TChessboard& board, uint8_t square) {
    if (IsWhitePieceSelfBlocked(board, square)) return true;
    if (board.m_aBoard[square] != WHITE_KNIGHT) return false;
    const int8_t* row = KnightJumpRows[KnightJumpRowIndex[square]];
    const uint8_t jumps = KnightJumpCounts[KnightJumpRowIndex[square]];
    for (uint8_t i = 0; i < jumps; ++i)
        if (KnightTargetUsable(board, square + row[i])) return false;
    return true;
}

uint8_t CountImmobileWhiteFigures(TChessboard& board) {
    uint8_t n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if ((board.m_aBoard[s] & COLOUR_WHITE) && board.m_aBoard[s] > WHITE_PAWN && IsWhiteFigureImmobile(board, s)) ++n;
    return n;
}

bool IsQueenKnightAgainstOpenKing(const TChessboard& board) {
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WQ] != 1 || pc[PC_WN] != 1 || pc[PC_WR] + pc[PC_WB] + pc[PC_WP] != 0) return false;
    int black = 0;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(kf + df, kr + dr)) black += (board.m_aBoard[SquareOf(kf + df, kr + dr)] & COLOUR_BLACK) != 0;
    return black < 3;
}
