#pragma once
// Routines the reply ordering calls whose own work has not landed. The
// answers keep the search exact: the pruning test cuts nothing, nothing is
// logged or reported, and the position questions that only feed scores
// answer by their plain rule where it is a few lines, else with the answer
// that claims least. Remove an entry when its routine lands.
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/pending_services.h"
#include "core/detail/rules.h"
#include "core/detail/stand_ins.h"
#include "search/pruning_test.h"

namespace ordering_pending {

// The pruning test on the position after the reply; it may mark the reply.
inline int8_t PruneBySpecialHeuristics(TChessboard& b, TMove& reply) { return ::PruneBySpecialHeuristics(b, &reply); }
inline int8_t PruneBySpecialHeuristicsRecordingReason(TChessboard& b, TMove& reply) {
    return ::PruneBySpecialHeuristicsRecordingReason(b, &reply);
}

// TODO(ListCapturableBlackFigures, ListCapturableBlackPawns,
// ClassifyCapturableBlackPawns): stand-ins until the candidate expansion's
// predicates land: nothing listed.
inline uint8_t ListCapturableBlackFigures(TChessboard&, uint8_t*, uint8_t*) { return 0; }
inline void ListCapturableBlackPawns(TChessboard&, TSmallSquareList& capturable, TSmallSquareList& flagged) {
    capturable.Clear();
    flagged.Clear();
}
inline void ClassifyCapturableBlackPawns(TChessboard& b, TSmallSquareList& capturable, uint8_t*,
                                         TSmallSquareList& flagged) {
    ListCapturableBlackPawns(b, capturable, flagged);
}

// TODO(FindMostAdvancedFreeWhitePawn): stand-in until the candidate
// expansion lands; the rule in full: among White's most advanced pawns the
// one with the least obstruction ahead on its file (a black man weighs 2, a
// white one 1); 255 without a white pawn.
inline uint8_t FindMostAdvancedFreeWhitePawn(const TChessboard& b) {
    for (int rank = 6; rank >= 1; --rank) {
        int best = -1, bestWeight = 99;
        for (int file = 0; file < 8; ++file) {
            const int s = SquareOf(file, rank);
            if (b.m_aBoard[s] != WHITE_PAWN) continue;
            int weight = 0;
            for (int q = s + 8; q < 64; q += 8)
                weight += (b.m_aBoard[q] & COLOUR_BLACK) ? 2 : (b.m_aBoard[q] ? 1 : 0);
            if (weight < bestWeight) best = s, bestWeight = weight;
        }
        if (best >= 0) return uint8_t(best);
    }
    return NO_SQUARE;
}

// TODO(AnalyzeSeventhRankWhitePawns): stand-in until the chessboard core
// rates White's seventh-rank pawns: nothing taken off Black's material.
inline int16_t AnalyzeSeventhRankWhitePawns(TChessboard&) { return 0; }

// TODO(IsWhitePieceLostOnSquare): stand-in until the trapped-piece test
// lands (it needs CanWhitePieceEscapeToSafeSquare): White's lone figure is
// never taken as lost.
inline bool IsWhitePieceLostOnSquare(TChessboard&, uint8_t) { return false; }

// TODO(CountBlackPawnsOnLowRanks): black pawns on the first three ranks
// (flag set) or the first two.
inline uint8_t CountBlackPawnsOnLowRanks(const TChessboard& b, bool threeRanks) {
    uint8_t n = 0;
    for (int s = 0; s < (threeRanks ? 24 : 16); ++s) n += b.m_aBoard[s] == BLACK_PAWN;
    return n;
}

// TODO(ListReachersOfBackRankSquareA, ListReachersOfBackRankSquareB):
// stand-ins until the back-rank capture tests land: no black guard listed,
// so no promotion stop is excused by White taking a single guard.
inline uint8_t ListReachersOfBackRankSquareA(TChessboard&, uint8_t, uint8_t, uint8_t*) { return 0; }
inline uint8_t ListReachersOfBackRankSquareB(TChessboard&, uint8_t, uint8_t, uint8_t*) { return 0; }

// TODO(RateWinnableBlackPiecesNearSquare, CanWhiteQueenCheckGuardingSquare):
// stand-ins until the line-coverage tests land: no black piece counted near
// the promotion square, and White's queen taken to hold the pawn (no bonus).
inline int RateWinnableBlackPiecesNearSquare(TChessboard&, uint8_t) { return 0; }
inline bool CanWhiteQueenCheckGuardingSquare(TChessboard&, uint8_t) { return true; }

// TODO(PinnedPieceLossNearWhiteKingA, PinnedPieceLossNearWhiteKingB):
// stand-ins until the king-neighbourhood material tests land: no white
// piece next to the white king is about to be lost.
inline uint8_t PinnedPieceLossNearWhiteKingA(TChessboard&) { return 0; }
inline uint8_t PinnedPieceLossNearWhiteKingB(TChessboard&) { return 0; }

// TODO(MeasureWhiteKingMarch): stand-in until the candidate expansion lands:
// a route is assumed (0), so no reply is favoured for cutting it.
inline uint8_t MeasureWhiteKingMarch(TChessboard&) { return 0; }


}  // namespace ordering_pending
