#pragma once
// Routines of other subsystems that the position predicates call before
// their own work has landed. Each answers so that nothing is claimed that
// was not shown: the predicates built on them then prune, order or prove
// less, never more. Remove an entry when its routine lands.
#include <cstdint>

#include "core/chessboard.h"

namespace core::detail {

// TODO(HasSafeNonRepeatingWhiteMove): stand-in until the reach and safety
// predicates land; "no such move shown".
inline bool HasSafeNonRepeatingWhiteMove(TChessboard&, uint8_t /*255*/, uint8_t /*0*/) { return false; }

// TODO(HasWhiteMoveWithUncapturablePiece): stand-in until the reach and
// safety predicates land; "no such move shown".
inline bool HasWhiteMoveWithUncapturablePiece(TChessboard&) { return false; }

// TODO(FindKeyWhiteFigureLine): stand-in until the white-move analysis
// lands; no key figure (255).
inline void FindKeyWhiteFigureLine(const TChessboard&, uint8_t* out) {
    out[0] = NO_SQUARE;
    out[1] = 0;
}

// TODO(DoesMoveUnblockListedFigure): stand-in until the reach and safety
// predicates land; "frees nothing" (0).
inline uint8_t DoesMoveUnblockListedFigure(TChessboard&, uint8_t /*from*/, uint8_t /*to*/) { return 0; }

// TODO(ClassifyLastWhiteMove): stand-in until the white-move analysis
// lands; class 0, so no move counts as offering material.
inline uint8_t ClassifyLastWhiteMove(TChessboard&, bool /*exchangeTieRule*/) { return 0; }

// TODO(CanBlackPawnRunFromSquare): stand-in until the reach and safety
// predicates land; "no run shown".
inline bool CanBlackPawnRunFromSquare(const TChessboard&, uint8_t /*file*/, uint8_t /*rank*/) { return false; }

// TODO(CountSafeWhiteChecks): stand-in until the reply-ordering scoring
// tests land; none counted.
inline uint8_t CountSafeWhiteChecks(TChessboard&) { return 0; }

// TODO(DoesPieceBearOnBlackKingZone): stand-in until the pruning test
// lands; every figure counts as bearing, so the capture filter drops only
// quiet moves and pawn captures.
inline bool DoesPieceBearOnBlackKingZone(const TChessboard&, uint8_t /*square*/) { return true; }

// TODO(CanBlackPieceMoveToGuardSquare): stand-in until the reach and safety
// predicates land; "no such move shown".
inline bool CanBlackPieceMoveToGuardSquare(TChessboard&, uint8_t /*from*/, uint8_t /*target*/) { return false; }

// TODO(AppendForcingWhiteMoves): stand-in until the reach and safety
// predicates land; nothing appended.
inline uint8_t AppendForcingWhiteMoves(TChessboard&, uint8_t count, TMove*) { return count; }

// TODO(HasWhitePawnThreateningPromotion): stand-in until the attack and
// capture predicates land; "no threat shown".
inline bool HasWhitePawnThreateningPromotion(TChessboard&) { return false; }

// TODO(IsWhiteBishopTrappedAfterCaptures, IsWhiteLinePieceTrappedByBlackPawns,
// IsWhiteQueenTrappedByBlackPawns, AreKnightSquaresGuardedByBlackPawns):
// stand-ins until the trap tests land; "not trapped".
inline bool IsWhitePieceTrappedByBlackPawns(TChessboard&, uint8_t /*square*/) { return false; }

// TODO(CanBlackPieceMoveOffLine): stand-in until the moves-off-a-line tests
// land; exact, only slower: some legal move of the black piece leaves the
// line of direction (dx, dy).
inline bool CanBlackPieceMoveOffLine(TChessboard& b, uint8_t file, uint8_t rank, int8_t dx, int8_t dy) {
    const uint8_t s = SquareOf(file, rank);
    if (!(b.m_aBoard[s] & COLOUR_BLACK)) return false;
    TMove moves[32];
    const uint8_t n = b.FilterLegalBlackMoves(moves, b.GenerateBlackPieceMoves(s, moves));
    for (int i = 0; i < n; ++i) {
        const int mf = FileOf(moves[i].m_byTo) - file, mr = RankOf(moves[i].m_byTo) - rank;
        if (mf * dy != mr * dx) return true;
    }
    return false;
}

}  // namespace core::detail
