// Every predicate leaves the record as it found it: the routines that lift
// pieces, empty squares or move a piece for a probe are run over the oracle
// positions and the record is compared byte for byte after each call.
#include <gtest/gtest.h>

#include <cstring>

#include "core/blocked_figures.h"
#include "core/forcing_searches.h"
#include "core/promotion_tests.h"
#include "core/search_context.h"
#include "core/small_position_tests.h"
#include "position_oracle.h"
#include "predicate_test_util.h"

namespace {

// Runs the routines on one position and drops their answers, since only the record before and
// after each call matters. The conditions below keep a routine to the squares and the side to move
// that it is meant for.
void ExpectAllUnchanged(TChessboard& b) {
    // The label given to each call names just the routine; this trace adds the position to a
    // failure.
    SCOPED_TRACE(NodeText(b));
    auto same = [&](const char* what, auto&& fn) { AssertUnchangedBy(b, what, fn); };
    // Output buffers shared by the calls. They lie outside the record, so what the routines write
    // here does not count as a change.
    TMove moves[256] = {};
    TSmallSquareList list{};
    uint8_t out = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t sq = uint8_t(s), f = FileOf(sq), r = RankOf(sq);
        const uint8_t code = b.m_aBoard[s];
        // Routines about a piece are asked only where a piece of that colour stands; those after
        // both blocks take empty squares as well.
        if (code & COLOUR_WHITE) {
            same("HasWhitePieceSafeMove", [&] { b.HasWhitePieceSafeMove(sq); });
            same("IsWhitePieceMobile", [&] { b.IsWhitePieceMobile(sq); });
            same("CanWhitePieceOnSquareMove", [&] { CanWhitePieceOnSquareMove(b, f, r); });
            same("IsWhitePieceSelfBlocked", [&] { b.IsWhitePieceSelfBlocked(sq); });
            same("TestBlackPromotionsAgainstWhitePiece", [&] { b.TestBlackPromotionsAgainstWhitePiece(sq); });
        }
        if (code & COLOUR_BLACK) {
            same("IsBlackFigureBlocked", [&] { IsBlackFigureBlocked(b, sq, true, true); });
            same("CanBlackPieceStepLegally", [&] { CanBlackPieceStepLegally(b, sq); });
            same("CanWhiteOccupySquareSafely", [&] { CanWhiteOccupySquareSafely(b, f, r); });
            same("CanBlackPieceCaptureSeventhRankPawn", [&] { CanBlackPieceCaptureSeventhRankPawn(b, sq); });
            same("HasWhitePromotionThreatWithPieceLifted", [&] { HasWhitePromotionThreatWithPieceLifted(b, sq); });
            // Both generators run inside one comparison, so a failure under this name can come
            // from either of them.
            same("GenerateWhiteMovesPinningBlackPiece", [&] {
                b.GenerateWhiteMovesPinningBlackPiece(moves, f, r);
                b.GenerateWhiteMovesPinningBlackPieceTracked(moves, f, r);
            });
            same("IsListedBlackQueenHeld", [&] {
                // Fresh lists for each piece, so that squares noted for one do not carry over to
                // the next.
                TSmallSquareList visited{}, guards{};
                IsListedBlackQueenHeld(b, f, r, visited, guards);
            });
        }
        same("FindWinningRookCaptureOfBlackPawnAbove", [&] {
            // Squares below 48 are the first six ranks: 47 is h6 and 48 is a7. From the 7th rank
            // on, the lambda does nothing and the comparison passes trivially.
            if (s < 48) b.FindWinningRookCaptureOfBlackPawnAbove(sq);
        });
        same("CheckWhiteGuardOfSquare", [&] { CheckWhiteGuardOfSquare(b, f, r, 0, 0, out, list); });
        same("FindWhitePieceLosingLastDefender", [&] { b.FindWhitePieceLosingLastDefender(sq); });
        same("GenerateLegalBlackMovesToSquare", [&] {
            // A legal black move cannot end on a black piece or on the white king, so those
            // squares are not offered as targets.
            if (!(code & COLOUR_BLACK) && code != WHITE_KING) GenerateLegalBlackMovesToSquare(b, sq, moves);
        });
    }
    same("GetBestCaptureValue", [&] { b.GetBestCaptureValue(); });
    same("HasSafeWhiteRookOrQueenCuttingOffBlackKing", [&] { b.HasSafeWhiteRookOrQueenCuttingOffBlackKing(); });
    same("ShouldAssertBlackKingSurrounded", [&] { ShouldAssertBlackKingSurrounded(b); });
    same("ScoreBlackKingZone", [&] { b.ScoreBlackKingZone(); });
    same("HasWhitePromotionMove", [&] { HasWhitePromotionMove(b); });
    same("FindSafeSeventhRankPromotion", [&] { FindSafeSeventhRankPromotion(b); });
    same("HasWhitePawnUncontestedPromotion", [&] { HasWhitePawnUncontestedPromotion(b); });
    same("CanBlackCaptureWhiteRookOrQueen", [&] { CanBlackCaptureWhiteRookOrQueen(b); });
    same("AppendWhitePawnMovesFromSixthRank", [&] { b.AppendWhitePawnMovesFromSixthRank(0, moves); });
    same("AppendWhiteBatteryRearPieceEscapes", [&] { b.AppendWhiteBatteryRearPieceEscapes(0, moves); });
    // These calls look for moves of one side, so each is run only when that side is to move.
    if (b.IsWhiteToMove()) {
        same("AppendWhiteEvasionsWithCheckOrPromotionThreat",
             [&] { b.AppendWhiteEvasionsWithCheckOrPromotionThreat(0, moves); });
        same("HasWhiteMoveWithoutDangerousBlackCheck", [&] { b.HasWhiteMoveWithoutDangerousBlackCheck(); });
    } else {
        same("DoAllBlackRepliesAllowWhitePromotion", [&] { DoAllBlackRepliesAllowWhitePromotion(b); });
        same("HasBlackExactlyOneLegalMove", [&] {
            // Asked only while the checker field is negative; in other nodes the call is left out.
            if (b.m_chBlackChecker < 0) b.HasBlackExactlyOneLegalMove();
        });
        same("GenerateBlackChecks", [&] { b.GenerateBlackChecks(moves); });
    }
}

TEST(PredicatesOracle, EveryPredicateLeavesTheRecordUnchanged) {
    // The oracle supplies the positions, and the whole set of calls is repeated on each.
    ForEachOracleNode([](TChessboard& b) { ExpectAllUnchanged(b); }, 1, kOracleRandomCount);
}

}  // namespace
