#pragma once
// Stand-ins for the services of the attack, reach and pattern predicates
// (and a few others) that the position tests call before those predicates
// exist. Each gives the answer that claims least: no win, no hold, no
// safe square, nothing blocked, so that a test built on it proves nothing it
// has not seen. Where the service is a few lines of plain rule the stand-in
// answers exactly. Remove each one when its routine lands.
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/mate_search_calls.h"
#include "core/search_context.h"

namespace core::pending {

// ---------------------------------------------------------------- checks and captures

// TODO(TestWhiteChecksOfPiece): stand-in until the attack predicates land:
// "the piece has a check Black cannot answer by a capture", so no queen is
// written off.
inline bool TestWhiteChecksOfPiece(TChessboard&, uint8_t, uint8_t) { return true; }
// TODO(HasWhitePawnThreateningPromotion): stand-in until the promotion tests
// land: no threat.
inline bool HasWhitePawnThreateningPromotion(const TChessboard&) { return false; }
// TODO(EvaluateWhitePromotionMove): stand-in until the reach predicates
// land: no promotion counts (flag 0, gain 0).
inline void EvaluateWhitePromotionMove(TChessboard&, uint8_t* flag, uint8_t* gain, uint8_t, uint8_t, uint8_t,
                                       uint8_t) {
    *flag = 0;
    *gain = 0;
}
// TODO(GetWhiteImmediateCaptureValue): stand-in until the attack predicates
// land: White wins nothing at once.
inline uint8_t GetWhiteImmediateCaptureValue(TChessboard&) { return 0; }
// TODO(SearchWhiteMaterialGain): stand-in until the attack predicates land:
// "White has such a line", so the pruning test never cuts on its account.
inline bool SearchWhiteMaterialGain(TChessboard&, uint8_t, int16_t) { return true; }
// TODO(HasLegallyMobileBlackFigure): stand-in: "yes".
inline bool HasLegallyMobileBlackFigure(TChessboard&) { return true; }

// ---------------------------------------------------------------- black replies

// TODO(AreAllBlackRepliesCornered): stand-in until the attack predicates
// land: "no".
inline bool AreAllBlackRepliesCornered(TChessboard&) { return false; }
// TODO(AreAllBlackRepliesHeavyMovesToSafeSquares): stand-in: "no".
inline bool AreAllBlackRepliesHeavyMovesToSafeSquares(TChessboard&) { return false; }
// TODO(CollectStrongBlackReplies): stand-in: every reply is kept.
inline uint8_t CollectStrongBlackReplies(TChessboard&, uint8_t count, TMove*) { return count; }
// TODO(IsStrongBlackReply): stand-in: every reply is strong.
inline bool IsStrongBlackReply(TChessboard&) { return true; }
// TODO(CanQueenWinRookOrMate, FindQueenMoveWinningRookOrMate): stand-ins
// until the attack predicates land: no win is found.
inline bool CanQueenWinRookOrMate(TChessboard&, uint16_t) { return false; }
inline bool FindQueenMoveWinningRookOrMate(TChessboard&, uint16_t) { return false; }
// TODO(ListMobileBlackPieces): stand-in: none listed.
inline uint8_t ListMobileBlackPieces(TChessboard&, TSmallSquareList&) { return 0; }
// TODO(AreAllBlackRepliesMated): stand-in until the reach predicates land:
// only replies mated in one count (a short mate search proves more).
inline bool AreAllBlackRepliesMated(TChessboard& b) { return b.AreAllBlackRepliesMatedInOne(); }
// TODO(FindMateIn2WithTempRegister): the mate-in-two test of the search
// (which probes the temporary register) answers the same question.
inline bool FindMateIn2WithTempRegister(TChessboard& b) { return IsMateInTwo(b); }

// ---------------------------------------------------------------- lines and guards

// TODO(ListWhiteLinePiecesThroughSquare): stand-in: no entries.
inline uint8_t ListWhiteLinePiecesThroughSquare(const TChessboard&, uint8_t, uint8_t*, uint8_t*) { return 0; }
// TODO(IsWhiteKingForkSquare): stand-in until the attack predicates land: no fork.
inline bool IsWhiteKingForkSquare(TChessboard&, uint8_t) { return false; }
// TODO(CountBlackPawnsUpToRank): black pawns on ranks 2 to n + 1.
inline uint8_t CountBlackPawnsUpToRank(const TChessboard& b, uint8_t n) {
    uint8_t count = 0;
    for (int s = 8; s < 8 * (n + 1) && s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN) ++count;
    return count;
}
// TODO(SumActiveBlackMaterial): stand-in until the blocking tests land:
// every black bishop, rook and queen counts as free.
inline uint16_t SumActiveBlackMaterial(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    return static_cast<uint16_t>(pc[PC_BP] + 3 * pc[PC_BB] + 5 * pc[PC_BR] + 9 * pc[PC_BQ]);
}
// TODO(ListWhiteMovesStoppingPawn): stand-in until the attack predicates
// land: no stopping move is known.
inline uint8_t ListWhiteMovesStoppingPawn(TChessboard&, uint8_t, uint8_t, uint8_t, uint8_t, TMove*) { return 0; }
// TODO(GenerateWhiteMovesToGuardSquare): stand-in: none.
inline uint8_t GenerateWhiteMovesToGuardSquare(TChessboard&, uint8_t, uint8_t, TMove*) { return 0; }

// ---------------------------------------------------------------- black guards and checks

// TODO(GenerateBlackPieceMovesToGuardSquare, GenerateBlackMovesGuardingSquarePair,
// GenerateBlackMovesOntoSquare, CollectBlackPieceMovesOffLine):
// stand-ins until the attack predicates land: no moves.
inline uint8_t GenerateBlackPieceMovesToGuardSquare(TChessboard&, uint8_t, uint8_t, TMove*) { return 0; }
inline uint8_t GenerateBlackMovesGuardingSquarePair(TChessboard&, uint8_t, uint8_t, TMove*) { return 0; }
inline uint8_t GenerateBlackMovesOntoSquare(TChessboard&, uint8_t, TMove*) { return 0; }
inline uint8_t CollectBlackPieceMovesOffLine(TChessboard&, uint8_t, uint8_t, int, int, TMove*) { return 0; }
// TODO(HasSafeBlackQueenCheck, IsSquareCoveredByBlackAfterMove):
// stand-ins: "no".
inline bool HasSafeBlackQueenCheck(TChessboard&, uint8_t) { return false; }
inline bool IsSquareCoveredByBlackAfterMove(TChessboard&, uint8_t, const TMove&) { return false; }

// ---------------------------------------------------------------- generators

// TODO(GenerateWhiteChecks): stand-in until the check generator lands: the
// moves of every white piece (or the evasions) that give check, found by
// the check test before the move.
inline uint8_t GenerateWhiteChecks(const TChessboard& b, TMove* out) {
    TMove all[256];
    const unsigned n = b.GenerateWhiteMoveList(all);
    uint8_t k = 0;
    for (unsigned i = 0; i < n; ++i)
        if (b.DoesWhiteMoveGiveCheck(all[i])) out[k++] = all[i];
    return k;
}
// TODO(GenerateWhitePieceCaptures): the piece's moves onto black pieces, en
// passant included.
inline uint8_t GenerateWhitePieceCaptures(const TChessboard& b, uint8_t square, TMove* out) {
    TMove all[64];
    const uint8_t n = b.GenerateWhitePieceMoves(square, all);
    uint8_t k = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = all[i];
        const bool enPassant = b.m_aBoard[square] == WHITE_PAWN && (m.m_byFrom & 7) != (m.m_byTo & 7);
        if ((b.m_aBoard[m.m_byTo] & COLOUR_BLACK) || enPassant) out[k++] = m;
    }
    return k;
}
// TODO(GenerateWhitePinMoves, GenerateWhitePinMovesTracked): stand-ins: none.
inline uint8_t GenerateWhitePinMoves(const TChessboard&, TMove*, uint8_t, uint8_t) { return 0; }

// ---------------------------------------------------------------- global register

// TODO(MatchesQueenRookPattern): stand-in until the pattern predicates land:
// no position keeps the stored pattern.
inline bool MatchesQueenRookPattern(const TChessboard&, const TZugzwangTrianglePattern&) { return false; }

// ---------------------------------------------------------------- indications and routes

// TODO(FindMoveTowardIndication): stand-in until the reach predicates land:
// no move is added.
inline bool FindMoveTowardIndication(TChessboard&, const uint8_t*, const TSmallSquareList&, void*) { return false; }
// TODO(FindKingPathTowards, FindPieceRoute): stand-ins until the route
// predicates land: no path (-1).
inline int8_t FindKingPathTowards(TChessboard&, uint8_t, uint8_t, const void*, uint8_t*) { return -1; }
inline int8_t FindPieceRoute(TChessboard&, uint8_t, uint8_t, const void*, uint8_t*) { return -1; }
// TODO(TraceSquareForwardFromSecondMove): the chain trace that skips the
// first move of the line.
inline uint8_t TraceSquareForwardFromSecondMove(const TChessboard& b, uint8_t square) {
    const TChessboard* chain[PLY_STACK_SLOTS];  // newest first
    int n = 0;
    for (const TChessboard* p = &b; p->m_pParent && n < PLY_STACK_SLOTS; p = p->m_pParent) chain[n++] = p;
    int s = square;
    for (--n; n > 0;) {
        const TMove& m = chain[--n]->m_LastMove;
        if (m.m_byFrom == m.m_byTo) continue;
        if (m.m_byTo == s) return NO_SQUARE;
        if (m.m_byFrom == s) s = m.m_byTo;
    }
    return static_cast<uint8_t>(s);
}

}  // namespace core::pending
