// Black's material that can still act, a white piece's winning capture of a
// black figure, and men in front of a square: small scores of the reply
// ordering and of the promotion tests.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/active_material.h"
#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

// Two questions are answered from the board array: how much black material is free to act, and
// whether one white piece can win a black figure. The material sum visits all 64 squares, and the
// figure-only sum is derived from it by taking the pawns off again. The capture test branches on
// the kind of the white piece; line pieces search outwards for a target and leave the exchange
// verdict to a shared helper. Tests that take a man off the board do so only for the question
// being asked.
bool IsBlackFigureCode(uint8_t code) { return code > BLACK_PAWN + 1 && (code & COLOUR_BLACK); }

// The white piece on c takes the black figure on t: a win when the figure
// is worth more, or when no black man but the king takes back and the king
// stands too far to.
bool WinsByCapture(TChessboard& b, int c, int t) {
    // The comparison is strict, so an equal trade still has to pass the retake test below.
    if (Value(b.m_aBoard[c]) < Value(b.m_aBoard[t])) return true;
    // With the taker off its square, black men lined up behind it count as retakers too.
    TLiftedPiece taker(b, uint8_t(c));
    uint8_t retaker;
    return !b.FindBlackNonKingPieceCapturingOnSquare(FileOf(uint8_t(t)), RankOf(uint8_t(t)), &retaker) &&
           KingDistance(uint8_t(t), b.BlackKingSquare()) > 1;
}

}  // namespace

uint16_t SumActiveBlackMaterial(TChessboard& board) {
    uint16_t sum = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (code == BLACK_PAWN) {
            // A pawn counts 1 even when it is pinned or blocked; only figures have to pass the
            // mobility tests.
            ++sum;
        } else if (IsBlackFigureCode(code) && !board.IsBlackPieceFrozenByPin(FileOf(uint8_t(s)), RankOf(uint8_t(s))) &&
                   !IsBlackPieceOnSquareBlocked(board, int8_t(FileOf(uint8_t(s))), int8_t(RankOf(uint8_t(s))))) {
            sum = uint16_t(sum + Value(code));
        }
    }
    return sum;
}

uint16_t SumActiveBlackFigureMaterial(TChessboard& board) {
    // This works because each pawn added exactly 1: three pawns and one free figure worth 5 sum to
    // 8, and 8 - 3 leaves 5. The pawn count must match the board, or the unsigned result is wrong.
    return uint16_t(SumActiveBlackMaterial(board) - board.m_aPieceCounts[PC_BP]);
}

bool CanWhitePieceCaptureBlackFigure(TChessboard& board, uint8_t square) {
    const int s = square, f = s & 7, r = s >> 3;
    const uint8_t code = board.m_aBoard[s];
    if (code == WHITE_KING) {
        // The king must not shield squares behind itself: with the king on e4 and a black rook on
        // e8, a figure on e3 is defended, which shows only once e4 is empty.
        return WithSquareEmptied(board, square, [&] {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    if ((!df && !dr) || !OnBoard(f + df, r + dr)) continue;
                    const int t = SquareOf(f + df, r + dr);
                    if (IsBlackFigureCode(board.m_aBoard[t]) && !board.IsSquareAttackedByBlack(FileOf(uint8_t(t)), RankOf(uint8_t(t))))
                        return true;
                }
            return false;
        });
    }
    if (code == WHITE_PAWN) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, r + 1)) continue;
            const int t = SquareOf(f + df, r + 1);
            // No retake test here: a figure that the pawn may legally take counts as won.
            if (IsBlackFigureCode(board.m_aBoard[t]) && IsMovePinLegal<Side::White>(board, s, t)) return true;
        }
        return false;
    }
    if (!(code & COLOUR_WHITE) || (code & KIND_MASK) < KIND_BISHOP) return false;
    // Under SH_SWEEPINGWHITEROOK only a rook may win a figure.
    if ((board.m_nHeuristics & SH_SWEEPINGWHITEROOK) && code != WHITE_ROOK) return false;
    auto judge = [&](int t) { return IsBlackFigureCode(board.m_aBoard[t]) && WinsByCapture(board, s, t); };
    if (code == WHITE_KNIGHT) {
        if (board.IsPinnedToWhiteKing(uint8_t(f), uint8_t(r))) return false;
        const uint8_t cls = KnightJumpRowIndex[s];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i)
            if (judge(s + KnightJumpRows[cls][i])) return true;
        return false;
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const bool diagonal = df && dr;
            if (!(code & (diagonal ? KIND_BISHOP : KIND_ROOK))) continue;
            const int t = FirstOccupied(board, f, r, df, dr);
            // A ray that meets nobody gives a negative square, so that check must come before the
            // board is read.
            if (t >= 0 && IsMovePinLegal<Side::White>(board, s, t) && judge(t)) return true;
        }
    return false;
}

bool HasPawnOrWhiteKingAheadOnNearbyFiles(const TChessboard& board, uint8_t file, uint8_t rank) {
    // Files are clamped at the edge and ranks stop at index 6: from file 0, rank 4, files 0 and 1
    // are searched on ranks 5 and 6. From rank 6 or 7 the answer is false.
    for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f)
        for (int r = rank + 1; r <= 6; ++r) {
            const uint8_t code = board.m_aBoard[SquareOf(f, r)];
            if (code == WHITE_KING || code == WHITE_PAWN || code == BLACK_PAWN) return true;
        }
    return false;
}

bool AlwaysTrue(const TChessboard&) { return true; }
