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

namespace ordering_pending {

// TODO(PruneBySpecialHeuristics, PruneBySpecialHeuristicsRecordingReason):
// stand-ins until the pruning test lands: every reply is kept (code 0).
inline int8_t PruneBySpecialHeuristics(TChessboard&, const TMove&) { return 0; }
inline int8_t PruneBySpecialHeuristicsRecordingReason(TChessboard&, const TMove&) { return 0; }

// TODO(LogMoveToMovesLogger): stand-in until the moves log lands: no line.
inline void LogMoveToMovesLogger(TChessboard&, const TMove&, bool) {}

// TODO(SetRootMoveExclusion, MoveRootMoveToFront, m_pfnReportSolutionsFound):
// stand-ins until the problem link exposes the excluded-root-move list and
// the report callback: nothing is recorded or reported.
inline void ReportRefutingReply(TChessboard&, const TMove&) {}
inline void MoveRootMoveToFront(TChessboard&, const TMove&) {}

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

// TODO(FindFirstWhiteFigure): the first white bishop, rook, queen or knight
// from a1; 255 none.
inline uint8_t FindFirstWhiteFigure(const TChessboard& b) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        if ((c & COLOUR_WHITE) && (c & KIND_MASK) >= KIND_BISHOP) return uint8_t(s);
    }
    return NO_SQUARE;
}

// TODO(FindWhiteQueenOrRookSquare): the white queen's square, else the first
// white rook's; 255 none.
inline uint8_t FindWhiteQueenOrRookSquare(const TChessboard& b) {
    for (const uint8_t code : {WHITE_QUEEN, WHITE_ROOK})
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == code) return uint8_t(s);
    return NO_SQUARE;
}

// TODO(FindBlackPieceEnPrise): stand-in until the position analysis
// primitives land: the first black queen, rook, bishop or knight (in that
// order of kinds) that White's cheapest attacker wins.
inline uint8_t FindBlackPieceEnPrise(TChessboard& b) {
    for (const uint8_t code : {BLACK_QUEEN, BLACK_ROOK, BLACK_BISHOP, BLACK_KNIGHT})
        for (int s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == code && b.FindWhiteWinningCaptureOfSquare(FileOf(s), RankOf(s), NO_SQUARE) != NO_SQUARE)
                return uint8_t(s);
    return NO_SQUARE;
}

// TODO(HasWhiteCheckingMove): White has a legal move that gives check.
inline bool HasWhiteCheckingMove(TChessboard& b) {
    TMove checks[256];
    const uint8_t n = core::pending::GenerateWhiteChecks(b, checks);
    return b.FilterLegalWhiteMoves(checks, n) > 0;
}

// TODO(CountBlackPawnsOnLowRanks): black pawns on the first three ranks
// (flag set) or the first two.
inline uint8_t CountBlackPawnsOnLowRanks(const TChessboard& b, bool threeRanks) {
    uint8_t n = 0;
    for (int s = 0; s < (threeRanks ? 24 : 16); ++s) n += b.m_aBoard[s] == BLACK_PAWN;
    return n;
}

// TODO(SumActiveBlackFigureMaterial): stand-in until the blocking tests land:
// every black figure counts as active (the pawns' share taken off).
inline int16_t SumActiveBlackFigureMaterial(const TChessboard& b) {
    return int16_t(core::pending::SumActiveBlackMaterial(b) - b.m_aPieceCounts[PC_BP]);
}
inline int16_t SumActiveBlackMaterial(const TChessboard& b) { return int16_t(core::pending::SumActiveBlackMaterial(b)); }

// TODO(HasBlackCheckNotRefutedByCapture): the core's stand-in ("yes").
inline bool HasBlackCheckNotRefutedByCapture(TChessboard& b) { return core::pending::HasBlackCheckNotRefutedByCapture(b); }

// TODO(HasWhiteCheckWithUncapturableCheckerQuick): the core's stand-in of the
// played twin ("no such check shown").
inline bool HasWhiteCheckWithUncapturableCheckerQuick(TChessboard& b) {
    return core::detail::HasWhiteCheckWithUncapturableChecker(b, 255, 0);
}

// TODO(HasSafeNonRepeatingWhiteMove): the core's stand-in ("no such move shown").
inline bool HasSafeNonRepeatingWhiteMove(TChessboard& b) { return core::detail::HasSafeNonRepeatingWhiteMove(b, 255, 0); }

// TODO(CountWhiteKingFlightSquares, HasWhiteKingUnattackedNeighbour): the
// rule in full (the second asks whether the count is above 0): squares next to the
// white king without a white piece that Black does not attack (king not
// lifted).
inline uint8_t CountWhiteKingFlightSquares(const TChessboard& b) {
    uint8_t n = 0;
    const int kf = b.m_byWhiteKingFile, kr = b.m_byWhiteKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || !core::detail::OnBoard(kf + df, kr + dr)) continue;
            const uint8_t s = SquareOf(kf + df, kr + dr);
            if (!(b.m_aBoard[s] & COLOUR_WHITE) && !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) ++n;
        }
    return n;
}

// TODO(DoesWhitePieceBearOnBlackKingZone): the core's stand-in ("bears").
inline bool DoesWhitePieceBearOnBlackKingZone(const TChessboard& b, uint8_t square) {
    return core::detail::DoesPieceBearOnBlackKingZone(b, square);
}

// TODO(TestMovedBlackFigureEscape): stand-in until the position analysis
// primitives land: no escape shown.
inline bool TestMovedBlackFigureEscape(TChessboard&, const TMove&) { return false; }

// TODO(MeasureWhiteKingMarch): stand-in until the candidate expansion lands:
// a route is assumed (0), so no reply is favoured for cutting it.
inline uint8_t MeasureWhiteKingMarch(TChessboard&) { return 0; }

// TODO(TWhiteKingRegionCache::Get): stand-in until the problem's region
// cache lands: no region known.
inline const int8_t* WhiteKingRegion(TChessboard&, uint8_t, uint8_t) { return nullptr; }

// TODO(EvaluateWhiteCaptureOnSquare): White's capture rule on the square.
inline bool EvaluateWhiteCaptureOnSquare(TChessboard& b, uint8_t square) {
    return b.CanWhiteCaptureOnSquare(FileOf(square), RankOf(square));
}

}  // namespace ordering_pending
