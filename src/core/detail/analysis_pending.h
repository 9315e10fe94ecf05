#pragma once
// Routines of other subsystems that the white-move analysis predicates call
// before their own work has landed. The predicates built on them only order
// candidates or choose plans, so each answer here keeps every search exact;
// where a Part gates a drop on one of them the answer is the one that drops
// nothing. Remove an entry when its routine lands.
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/probes.h"

namespace core::pending {

// TODO(AreWhiteFiguresBelowSquareUntrapped): stand-in until the candidate
// generators' pawn tests land: every black pawn counts as free to run.
inline bool AreWhiteFiguresBelowSquareUntrapped(const TChessboard&, uint8_t /*file*/, uint8_t /*rank*/) { return true; }

// TODO(DoesBlackMoveAllowPawnPromotion): stand-in until the forced-mate
// routines land: no black guard is paid for by a promotion, so the relaxed
// march map equals the strict one.
inline bool DoesBlackMoveAllowPawnPromotion(TChessboard&, const TMove&, uint8_t /*pawn*/) { return false; }

// TODO(CanBlackPieceReachSquareInTime): stand-in until the reach predicates
// land: every black knight counts as in time (the race is never called won).
inline bool CanBlackPieceReachSquareInTime(TChessboard&, uint8_t /*piece*/, uint8_t /*square*/) { return true; }

// TODO(ListBlackMovesToGuardSquare): stand-in until the reach predicates
// land: the pseudo-legal moves of the black pieces that do not attack the
// square yet (pinned pieces left out) after which the piece's movement
// pattern covers it.
inline uint8_t ListBlackMovesToGuardSquare(TChessboard& b, uint8_t file, uint8_t rank, TMove* out) {
    const uint8_t target = SquareOf(file, rank);
    uint8_t n = 0;
    TMove moves[core::detail::kMoveRoom];
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_BLACK) || s == target) continue;
        if (b.DoesPieceAttackSquare(target, uint8_t(s))) continue;
        if (code != BLACK_KING && b.IsBlackPieceFrozenByPin(FileOf(s), RankOf(s))) continue;
        const uint8_t count = b.GenerateBlackPieceMoves(uint8_t(s), moves);
        for (int i = 0; i < count; ++i) {
            const TMove& m = moves[i];
            if (m.m_byTo == target) continue;
            const uint8_t atTo = b.m_aBoard[m.m_byTo];
            b.m_aBoard[m.m_byTo] = code;
            b.m_aBoard[s] = NO_PIECE;
            const bool guards = b.DoesPieceAttackSquare(target, m.m_byTo);
            b.m_aBoard[s] = code;
            b.m_aBoard[m.m_byTo] = atTo;
            if (guards && n < 255) out[n++] = m;
        }
    }
    return n;
}

// TODO(HasOtherBlackPieceToGuardSquare): stand-in until the reach
// predicates land: a black piece other than the one on the square (and the
// excluded one) has a move of ListBlackMovesToGuardSquare.
inline bool HasOtherBlackPieceToGuardSquare(TChessboard& b, uint8_t file, uint8_t rank, uint8_t excluded = NO_SQUARE) {
    TMove moves[core::detail::kMoveRoom];
    const uint8_t n = ListBlackMovesToGuardSquare(b, file, rank, moves);
    for (int i = 0; i < n; ++i)
        if (moves[i].m_byFrom != SquareOf(file, rank) && moves[i].m_byFrom != excluded) return true;
    return false;
}

// TODO(CanWinBlackMinorPiece): stand-in until the position analysis
// primitives land: the piece is not won.
inline bool CanWinBlackMinorPiece(TChessboard&, uint8_t) { return false; }
// TODO(DoesPromotionThreatSurviveAllBlackReplies): stand-in until the
// position analysis primitives land: no threat survives.
inline bool DoesPromotionThreatSurviveAllBlackReplies(TChessboard&) { return false; }
// TODO(FindUnstoppableBlackPawn): the chessboard core's routine, written
// here from its contract until it lands.
inline uint8_t FindUnstoppableBlackPawn(TChessboard& b) {
    int found = -1;
    for (int s = 0; s < 32; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        if (found >= 0 && r > (found >> 3)) break;
        if (r > 0 && b.m_aBoard[s - 8] == WHITE_QUEEN) return NO_SQUARE;
        if ((f > 0 && r > 0 && b.m_aBoard[s - 9] == WHITE_PAWN) || (f < 7 && r > 0 && b.m_aBoard[s - 7] == WHITE_PAWN))
            return NO_SQUARE;
        bool stoppable = false;
        for (int rr = 0; rr < r && !stoppable; ++rr)
            for (int ff = f - 1; ff <= f + 1; ++ff)
                if (ff >= 0 && ff < 8 && b.m_aBoard[rr * 8 + ff] == WHITE_PAWN) stoppable = true;
        const int wf = b.m_byWhiteKingFile, wr = b.m_byWhiteKingRank;
        const int d = (wf - f < 0 ? f - wf : wf - f) > wr ? (wf - f < 0 ? f - wf : wf - f) : wr;
        if (stoppable || d <= r + 1) continue;
        if (r > 0 && b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r - 1))) return NO_SQUARE;
        if (found < 0) found = s;
    }
    return found < 0 ? NO_SQUARE : uint8_t(found);
}

}  // namespace core::pending
