// The white pieces that can take the black piece on a square without Black
// winning the taker back (the list form of CanWhiteOccupySquareSafely).
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"

using namespace core::detail;

namespace {

// The white king may take on t: next to it, and Black does not cover t once
// the king has left its square.
bool CanWhiteKingTakeOn(TChessboard& b, int t) {
    const uint8_t wk = b.WhiteKingSquare();
    return KingDistance(uint8_t(t), wk) == 1 &&
           !WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(FileOf(t), RankOf(t)); });
}

}  // namespace

uint8_t TChessboard::ListWhitePiecesCapturingOnSquareSafely(uint8_t file, uint8_t rank, uint8_t* out) {
    const int t = SquareOf(file, rank);
    if (m_chWhiteChecker >= 0 && m_chWhiteChecker != t) {
        if (!CanWhiteKingTakeOn(*this, t)) return 0;
        out[0] = WhiteKingSquare();
        return 1;
    }
    uint8_t candidates[24];
    uint8_t n = ListWhitePiecesCapturingOnSquare(file, rank, candidates);
    if (KingDistance(uint8_t(t), WhiteKingSquare()) <= 1 &&
        !WithSquareEmptied(*this, WhiteKingSquare(), [&] { return IsSquareAttackedByBlack(file, rank); }))
        candidates[n++] = WhiteKingSquare();
    const uint8_t plain = n;
    if (m_aBoard[t] == BLACK_PAWN && rank == 4 && m_pParent && m_LastMove.m_byTo == t &&
        m_LastMove.m_byFrom == t + 16 && IsWhiteToMove()) {
        for (const int side : {-1, 1}) {
            const int c = t + side;
            if (file + side < 0 || file + side > 7 || m_aBoard[c] != WHITE_PAWN) continue;
            if (!DoesWhiteMoveExposeKing(TMove{uint8_t(c), uint8_t(t + 8), 0, 0})) candidates[n++] = uint8_t(c);
        }
    }
    uint8_t accepted = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const int c = candidates[i] & 63;
        const bool enPassant = i >= plain;
        const int l = enPassant ? t + 8 : t;
        bool ok;
        if (DoesWhiteMoveUncoverLine(*this, c, l)) {
            ok = !IsNextToBlackKing(*this, l) ||
                 WithPieceLifted(*this, uint8_t(c), [&] { return IsSquareAttackedByWhiteScan(FileOf(l), RankOf(l)); });
        } else {
            TLiftedPiece taker(*this, uint8_t(c));
            uint8_t found;
            const bool retakes =
                enPassant ? WithPieceLifted(*this, uint8_t(t),
                                            [&] { return FindBlackNonKingPieceCapturingOnSquare(FileOf(l), RankOf(l), &found); })
                          : FindBlackNonKingPieceCapturingOnSquare(FileOf(l), RankOf(l), &found);
            ok = !retakes && !IsNextToBlackKing(*this, l);
        }
        if (ok) out[accepted++] = candidates[i];
    }
    return accepted;
}
