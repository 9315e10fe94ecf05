// Pawns near promotion: can a black pawn promote now, can a white pawn run
// through safely, did the last move change a black pawn's race.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/lifted_piece.h"

using namespace core::detail;

bool TChessboard::AreAllWhitePawnsOnOneRookFile() const {
    int file = -1;
    for (int s = 8; s < 56; ++s) {
        if (m_aBoard[s] != WHITE_PAWN) continue;
        if (file < 0) {
            file = s & 7;
            if (file != 0 && file != 7) return false;
        } else if ((s & 7) != file) {
            return false;
        }
    }
    return true;
}

bool TChessboard::HasWhiteKingOrPawnNearFileLow(uint8_t file, int8_t rankCount) const {
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
        for (int r = 0; r < rankCount && r < 8; ++r) {
            const uint8_t code = m_aBoard[SquareOf(f, r)];
            if (code == WHITE_KING || code == WHITE_PAWN || code == BLACK_PAWN) return true;
        }
    return false;
}

bool TChessboard::CanWhiteCaptureOnSquareWithPieceLifted(uint8_t file, uint8_t rank, uint8_t lifted) {
    return WithPieceLifted(*this, lifted, [&] { return CanWhiteCaptureOnSquare(file, rank); });
}

bool TChessboard::CanWhiteTakeOnPromotionSquare(uint8_t file, uint8_t pawnSquare) {
    const uint8_t piece = m_aBoard[pawnSquare];
    LiftPiece(pawnSquare);
    const uint8_t t = SquareOf(file, 0);
    bool result = false;
    if (KingDistance(WhiteKingSquare(), t) == 1) {
        result = !WithSquareEmptied(*this, WhiteKingSquare(), [&] { return IsSquareAttackedByBlack(file, 0); });
    }
    uint8_t out;
    if (!result) result = FindWhiteNonKingPieceCapturingOnSquare(file, 0, &out);
    SetPiece(pawnSquare, piece);
    return result;
}

bool TChessboard::CanWhiteCaptureOnSquareWithTwoPiecesLifted(uint8_t file, uint8_t rank, uint8_t a, uint8_t b) {
    TLiftedPiece first(*this, a);
    TLiftedPiece second(*this, b);
    const int8_t checker = m_chWhiteChecker;
    m_chWhiteChecker = -1;
    const bool result = CanWhiteCaptureOnSquare(file, rank);
    m_chWhiteChecker = checker;
    return result;
}

bool TChessboard::CanWhiteCaptureOnFirstRankWithSquareLifted(uint8_t file, uint8_t s) {
    const uint8_t piece = m_aBoard[s];
    LiftPiece(s);
    const int8_t checker = m_chWhiteChecker;
    m_chWhiteChecker = -1;
    bool result = false;
    const uint8_t t = SquareOf(file, 0), k = WhiteKingSquare();
    if (KingDistance(k, t) <= 1) {
        result = !WithSquareEmptied(*this, k, [&] { return IsSquareAttackedByBlack(file, 0); });
    }
    uint8_t out;
    if (!result) result = FindWhiteNonKingPieceCapturingOnSquare(file, 0, &out);
    m_chWhiteChecker = checker;
    SetPiece(s, piece);
    return result;
}

bool TChessboard::CanBlackPawnPromoteNow() {
    if (!m_aPieceCounts[PC_BP]) return false;
    for (int s = 8; s < 16; ++s) {
        if (m_aBoard[s] != BLACK_PAWN || m_aBoard[s - 8]) continue;
        const int q = s - 8;
        if (!IsWhiteToMove()) {
            if (IsMovePinLegal<Side::Black>(*this, s, q)) return true;
            continue;
        }
        if (CanWhiteCaptureOnSquare(FileOf(s), RankOf(s))) continue;
        if (CanWhiteTakeOnPromotionSquare(FileOf(s), uint8_t(s))) continue;
        LiftPiece(uint8_t(s));
        const bool stopped = IsSquareAttackedByBlack(FileOf(q), 0) ? HasSafeWhiteMoveAttackingSquare(uint8_t(q))
                                                                   : HasSafeWhiteMoveToGuardSquare(uint8_t(q));
        SetPiece(uint8_t(s), BLACK_PAWN);
        if (!stopped) return true;
    }
    return false;
}

bool TChessboard::CanWhitePawnPromoteSafely(int8_t file, int8_t rank) {
    if (rank < 5 || rank > 6 || file < 0 || file > 7) return false;
    const int f = file, r = rank, s = r * 8 + f;
    auto safe = [&](int tf, int tr) {
        return !CanBlackCaptureOnSquareWithSquareLifted(uint8_t(tf), uint8_t(tr), uint8_t(s));
    };
    auto pinLegal = [&](int tf, int tr) { return IsMovePinLegal<Side::White>(*this, s, SquareOf(tf, tr)); };
    auto black = [&](int tf, int tr) { return (m_aBoard[SquareOf(tf, tr)] & COLOUR_BLACK) != 0; };
    auto empty = [&](int tf, int tr) { return m_aBoard[SquareOf(tf, tr)] == 0; };
    if (r == 6) {
        if (empty(f, 7) && pinLegal(f, 7) && safe(f, 7)) return true;
        if (f > 0 && black(f - 1, 7) && pinLegal(f - 1, 7) && safe(f - 1, 7)) return true;
        if (f == 7) return false;
        return black(f + 1, 7) && pinLegal(f + 1, 7) && safe(f + 1, 7);
    }
    if (empty(f, 6) && empty(f, 7) && pinLegal(f, 6) && safe(f, 6) && safe(f, 7)) return true;
    if (f > 0 && black(f - 1, 6) && pinLegal(f - 1, 6) && empty(f - 1, 7) && safe(f - 1, 6) && safe(f - 1, 7)) {
        if (f == 7) return true;
        if (!(m_aBoard[SquareOf(f + 1, 6)] == WHITE_PAWN && m_aBoard[SquareOf(f + 1, 7)] == BLACK_KING)) return true;
        auto attackedWithEmptied = [&](int tf, int tr, int emptied) {
            return WithSquareEmptied(*this, uint8_t(emptied),
                                     [&] { return IsSquareAttackedByWhiteScan(uint8_t(tf), uint8_t(tr)); });
        };
        if (attackedWithEmptied(f + 1, 6, SquareOf(f, 5)) || attackedWithEmptied(f, 7, SquareOf(f + 1, 6))) return true;
    }
    return f < 7 && black(f + 1, 6) && pinLegal(f + 1, 6) && empty(f + 1, 7) && safe(f + 1, 6) && safe(f + 1, 7);
}

bool TChessboard::IsBlackPawnRunning(uint8_t square) {
    if (!m_pParent) return false;
    const int s = square, f = s & 7, r = s >> 3;
    for (int q = s - 8; q >= 0; q -= 8)
        if (m_aBoard[q]) return false;
    if (!CanWhiteCaptureOnSquare(uint8_t(f), uint8_t(r)) && !CanBlackCaptureOnSquare(uint8_t(f), uint8_t(r)))
        return false;
    TChessboard& parent = *m_pParent;
    bool changed = false;
    for (int rank = r - 1; rank >= 0; --rank) {
        const uint8_t qf = uint8_t(f), qr = uint8_t(rank);
        if (!CanWhiteCaptureOnSquareWithPieceLifted(qf, qr, square)) {
            if (parent.CanWhiteCaptureOnSquareWithPieceLifted(qf, qr, square)) changed = true;
        } else if (!parent.CanBlackCaptureOnSquareWithSquareLifted(qf, qr, square) &&
                   CanBlackCaptureOnSquareWithSquareLifted(qf, qr, square)) {
            changed = true;
        }
    }
    return changed;
}

bool TChessboard::HasListedRunningBlackPawn(const TSmallSquareList& list) {
    for (int i = 0; i < list.m_byCount && i < 23; ++i)
        if (m_aBoard[list.m_aSquares[i]] == BLACK_PAWN && IsBlackPawnRunning(list.m_aSquares[i])) return true;
    return false;
}
