#pragma once
// Services of other subsystems that the capture, guard, promotion and route
// predicates call before their owners have built them. A body is either the
// routine itself where it is short and fully specified, or a stand-in whose
// answer claims nothing that was not shown, so the predicates built on it
// prove less, never more. Remove an entry when its routine lands.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/rules.h"

namespace core::detail {

// TODO(ListCommonNeighbourSquares): the geometry routine of the white-move
// analysis, written here until it lands: the squares next to both a and b
// (two king steps apart) in that routine's order.
inline void ListCommonNeighbourSquares(uint8_t a, uint8_t b, TSmallSquareList& out) {
    out.Clear();
    const int af = a & 7, ar = a >> 3, bf = b & 7, br = b >> 3;
    const int df = std::abs(af - bf), dr = std::abs(ar - br), mf = (af + bf) / 2, mr = (ar + br) / 2;
    auto add = [&](int f, int r) { out.AddUnique(SquareOf(uint8_t(f), uint8_t(r))); };
    if (df == 2 && dr == 2) {
        add(mf, mr);
    } else if (df == 2 && dr == 1) {
        add(mf, ar);
        add(mf, br);
    } else if (df == 2 && dr == 0) {
        if (ar < 7) add(mf, ar + 1);
        add(mf, ar);
        if (ar > 0) add(mf, ar - 1);
    } else if (df == 1 && dr == 2) {
        add(af, mr);
        add(bf, mr);
    } else if (df == 0 && dr == 2) {
        if (af > 0) add(af - 1, mr);
        add(af, mr);
        if (af < 7) add(af + 1, mr);
    }
}

// TODO(MakeMovesAttackingSquare): the promotion writer of the move-trial
// predicates, written here until it lands: the promotions from -> to whose
// new piece attacks the target from `to` (knight; else queen and rook on a
// line, queen and bishop on a diagonal, the way clear with `from` emptied).
inline uint8_t MakeMovesAttackingSquare(TChessboard& b, uint8_t from, uint8_t to, uint8_t target, TMove* out) {
    const int tf = to & 7, tr = to >> 3, gf = target & 7, gr = target >> 3;
    const int adf = std::abs(gf - tf), adr = std::abs(gr - tr);
    auto write = [&](uint8_t first, uint8_t second) {
        out[0].m_byFrom = from, out[0].m_byTo = to, out[0].m_byPromotion = first;
        if (!second) return uint8_t(1);
        out[1].m_byFrom = from, out[1].m_byTo = to, out[1].m_byPromotion = second;
        return uint8_t(2);
    };
    if (adf * adr == 2) return write(KIND_KNIGHT, 0);
    const bool straight = adf == 0 || adr == 0, diagonal = adf == adr;
    if ((!straight && !diagonal) || to == target) return 0;
    const bool clear = WithSquareEmptied(b, from, [&] { return IsPathClear(b, to, target); });
    if (!clear) return 0;
    return straight ? write(KIND_QUEEN, KIND_ROOK) : write(KIND_QUEEN, KIND_BISHOP);
}

// TODO(DoesMoveAttackSquare): stand-in until the line-attack predicates
// land: every legal move counts as reaching the target, so a guard list in
// check keeps all of them.
inline bool DoesMoveAttackSquare(const TChessboard&, const TMove&, uint8_t /*target*/) { return true; }

// TODO(IsSquareAttackedByBlackIgnoringSquare): the attack test with one
// square emptied, written here until it lands.
inline bool IsSquareAttackedByBlackIgnoringSquare(TChessboard& b, uint8_t file, uint8_t rank, uint8_t square) {
    return WithSquareEmptied(b, square, [&] { return b.IsSquareAttackedByBlack(file, rank); });
}

// TODO(FindWhiteNonKingPieceReachingSquare): the first white capturer but
// the king, a pinned one marked +64, until the single-piece reach lands.
inline bool FindWhiteNonKingPieceReachingSquare(const TChessboard& b, uint8_t file, uint8_t rank, uint8_t* out) {
    return b.FindWhiteNonKingPieceCapturingOnSquareAlt(file, rank, out);
}

// TODO(ListWhiteAttackersOfSquareWithXRay): the white capturers with x-ray
// entries, the king left out, until the reply-ordering lists land.
inline uint8_t ListWhiteAttackersOfSquareWithXRay(const TChessboard& b, uint8_t file, uint8_t rank, uint8_t* out) {
    uint8_t list[32];
    const uint8_t n = b.ListWhitePiecesCapturingOnSquareWithXRay(file, rank, list);
    uint8_t k = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (b.m_aBoard[list[i] & 63] != WHITE_KING) out[k++] = list[i];
    return k;
}

// TODO(CanBlackKnightMoveLegally): the knight is not pinned and has a jump
// onto a square without a black man, until the one-step tests land.
inline bool CanBlackKnightMoveLegally(const TChessboard& b, uint8_t file, uint8_t rank) {
    if (b.IsPinnedToBlackKing(file, rank)) return false;
    const int t = SquareOf(file, rank);
    const uint8_t cls = KnightJumpRowIndex[t];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i)
        if (!(b.m_aBoard[t + KnightJumpRows[cls][i]] & COLOUR_BLACK)) return true;
    return false;
}

// TODO(CanWhiteEscapeCheck): White in check has a legal answer, counted
// with the core's evasions until the check-answer tests land.
inline bool CanWhiteEscapeCheck(TChessboard& b) {
    TMove moves[256];
    const uint8_t n = b.GenerateWhiteCheckEvasions(moves);
    return b.FilterLegalWhiteMoves(moves, n) != 0;
}

// TODO(HasBlackCheckingMove): Black has a legal checking move, found with
// the core's checking-move list until the checking-move tests land.
inline bool HasBlackCheckingMove(TChessboard& b) {
    TMove moves[256];
    const uint8_t n = b.GenerateBlackChecks(moves);
    return b.FilterLegalBlackMoves(moves, n) != 0;
}

// TODO(DoesBlackMoveGuardSquare): stand-in until the double-attack answers
// land: no move is shown to cover the second square.
inline bool DoesBlackMoveGuardSquare(const TChessboard&, uint8_t /*square*/, const TMove&) { return false; }

// TODO(CanBlackParryDoubleAttackAfterWhiteMove): stand-in until the
// double-attack test lands: Black parries, so no double attack is claimed.
inline bool CanBlackParryDoubleAttackAfterWhiteMove(TChessboard&, uint8_t /*count*/, const uint8_t* /*targets*/,
                                                    const TMove&) {
    return true;
}

// TODO(DoesWhiteMovePinBlackPieceOnSquare): stand-in until the pin tests
// land: no pin shown.
inline bool DoesWhiteMovePinBlackPieceOnSquare(TChessboard&, const TMove&, uint8_t /*a*/, uint8_t /*b*/) {
    return false;
}

// TODO(CanBlackKingRenewPromotionAfterPin): stand-in until the pin tests
// land: Black renews the threat, so a pin is never an answer.
inline bool CanBlackKingRenewPromotionAfterPin(TChessboard&, const TMove&, uint8_t /*pawn*/, uint8_t /*square*/) {
    return true;
}

// TODO(ListWhiteKingStepsUncoveringLine): stand-in until the king-step
// lists land: no step written.
inline uint8_t ListWhiteKingStepsUncoveringLine(TChessboard&, uint8_t /*file*/, uint8_t /*rank*/, TMove*) {
    return 0;
}

// TODO(HasBlackCheckNotRefutedByCapture): stand-in until the attack and
// capture predicates land; answers "Black has such a check", so no probe
// claims a hold and no king step counts as an answer it has not shown.
inline bool HasBlackCheckNotRefutedByCapture(const TChessboard&) { return true; }

// TODO(FindWhitePieceToOccupySquareSafely): stand-in until the attack and
// capture predicates land; "none" (the queen rule of the edge probe holds
// no reply; a promoted queen or a figure's square counts as not taken).
inline bool FindWhitePieceToOccupySquareSafely(const TChessboard&, uint8_t, uint8_t, uint8_t*) { return false; }

// TODO(IsBlackPieceOnSquareBlocked): stand-in until the blocked-piece tests
// land: a black piece is blocked when it has no legal move.
inline bool IsBlackPieceOnSquareBlocked(TChessboard& b, uint8_t square) {
    return !b.CanBlackPieceOnSquareMoveLegally(FileOf(square), RankOf(square));
}

}  // namespace core::detail
