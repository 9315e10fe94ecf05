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

// ---------------------------------------------------------------- black replies

// TODO(AreAllBlackRepliesCornered): stand-in until the attack predicates
// land: "no".
inline bool AreAllBlackRepliesCornered(TChessboard&) { return false; }
// TODO(AreAllBlackRepliesHeavyMovesToSafeSquares): stand-in: "no".
inline bool AreAllBlackRepliesHeavyMovesToSafeSquares(TChessboard&) { return false; }
// TODO(CollectStrongBlackReplies): stand-in: every reply is kept.
inline uint8_t CollectStrongBlackReplies(TChessboard&, uint8_t count, TMove*) { return count; }
// TODO(CanQueenWinRookOrMate, FindQueenMoveWinningRookOrMate): stand-ins
// until the attack predicates land: no win is found.
inline bool CanQueenWinRookOrMate(TChessboard&, uint16_t) { return false; }
inline bool FindQueenMoveWinningRookOrMate(TChessboard&, uint16_t) { return false; }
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
// TODO(ListWhiteMovesStoppingPawn): stand-in until the attack predicates
// land: no stopping move is known.
inline uint8_t ListWhiteMovesStoppingPawn(TChessboard&, uint8_t, uint8_t, uint8_t, uint8_t, TMove*) { return 0; }

// ---------------------------------------------------------------- black guards and checks

// TODO(GenerateBlackMovesGuardingSquarePair, GenerateBlackMovesOntoSquare):
// stand-ins until the attack predicates land: no moves.
inline uint8_t GenerateBlackMovesGuardingSquarePair(TChessboard&, uint8_t, uint8_t, TMove*) { return 0; }
inline uint8_t GenerateBlackMovesOntoSquare(TChessboard&, uint8_t, TMove*) { return 0; }
// TODO(HasSafeBlackQueenCheck, IsSquareCoveredByBlackAfterMove):
// stand-ins: "no".
inline bool HasSafeBlackQueenCheck(TChessboard&, uint8_t) { return false; }
inline bool IsSquareCoveredByBlackAfterMove(TChessboard&, uint8_t, const TMove&) { return false; }

// ---------------------------------------------------------------- generators

// ---------------------------------------------------------------- global register


// ---------------------------------------------------------------- sea-snake finder

// TODO(HasRunningBlackPawn): stand-in until the heuristic chooser's pawn-run
// test lands: any black pawn might run (exact without black pawns).
inline bool HasRunningBlackPawn(const TChessboard& b) { return b.m_aPieceCounts[PC_BP] != 0; }
// TODO(FindWhiteMoveMatingEveryReply): stand-in until the forced-mate search
// routines land: no such move is found, so no rook blockade holds a pawn.
inline bool FindWhiteMoveMatingEveryReply(TChessboard&, TMove&) { return false; }
// TODO(CollectMateSupportingWhitePieces): stand-in until the chessboard
// core lands it: no supporting white piece is recorded.
inline uint8_t CollectMateSupportingWhitePieces(TChessboard&, TSmallSquareList&, const TMove&) { return 1; }
// TODO(IsBlackRookShutIn, IsBlackRookConfined): stand-ins until the rook
// confinement tests land: the rook is neither shut in nor confined.
inline bool IsBlackRookShutIn(TChessboard&, uint8_t, uint8_t, TSmallSquareList&, TSmallSquareList&,
                              TSmallSquareList&, TSquareList&) {
    return false;
}
inline bool IsBlackRookConfined(TChessboard&, uint8_t, uint8_t, TSmallSquareList&, TSmallSquareList&) {
    return false;
}

}  // namespace core::pending
