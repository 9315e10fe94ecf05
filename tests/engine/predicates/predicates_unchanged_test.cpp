// Every predicate leaves the record as it found it: the routines that lift
// pieces, empty squares or move a piece for a probe are run over the oracle
// positions and the record is compared byte for byte after each call.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/predicates/best_capture.h"
#include "engine/predicates/black_checks.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/candidate_appenders.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/guard_lists.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/safe_moves.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_searches.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/predicates/static_exchange.h"
#include "engine/predicates/threat_moves.h"
#include "engine/predicates/white_lines_at_black_king.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/predicates/candidate_filter_tests.h"

namespace {

// Puts one position through a long row of predicates and drops their answers, because only their
// effect on the board matters here. The first part goes square by square and picks the calls by
// the colour of the man standing there; the second asks about the whole board and ends with calls
// that depend on the side to move. Each call goes through one small wrapper that names it and has
// the record compared. The move buffer and the square list are scratch space shared by the calls,
// and nothing here reads them back. The test at the end applies all this to each oracle position
// it visits.
void ExpectAllUnchanged(TChessboard& b) {
    SCOPED_TRACE(NodeText(b));
    auto same = [&](const char* what, auto&& fn) { AssertUnchangedBy(b, what, fn); };
    TMove moves[256] = {};
    // The list and the output byte are not reset between squares, so later calls receive them as
    // earlier ones left them.
    TSmallSquareList list{};
    uint8_t out = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t sq = uint8_t(s), f = FileOf(sq), r = RankOf(sq);
        // Read once per square and used for all the tests below, which holds as long as the calls
        // leave the board alone.
        const uint8_t code = b.m_aBoard[s];
        // An empty square carries neither colour bit and skips both colour blocks. Kings are
        // included in both.
        if (code & COLOUR_WHITE) {
            same("HasWhitePieceSafeMove", [&] { HasWhitePieceSafeMove(b, sq); });
            same("IsWhitePieceMobile", [&] { IsWhitePieceMobile(b, sq); });
            same("CanWhitePieceOnSquareMove", [&] { CanWhitePieceOnSquareMove(b, f, r); });
            same("IsWhitePieceSelfBlocked", [&] { IsWhitePieceSelfBlocked(b, sq); });
            same("TestBlackPromotionsAgainstWhitePiece", [&] { TestBlackPromotionsAgainstWhitePiece(b, sq); });
        }
        if (code & COLOUR_BLACK) {
            same("IsBlackFigureBlocked", [&] { IsBlackFigureBlocked(b, sq, true, true); });
            same("CanBlackPieceStepLegally", [&] { CanBlackPieceStepLegally(b, sq); });
            same("CanWhiteOccupySquareSafely", [&] { CanWhiteOccupySquareSafely(b, f, r); });
            same("CanBlackPieceCaptureSeventhRankPawn", [&] { CanBlackPieceCaptureSeventhRankPawn(b, sq); });
            same("HasWhitePromotionThreatWithPieceLifted", [&] { HasWhitePromotionThreatWithPieceLifted(b, sq); });
            // Two generators share one comparison, so a difference reported under this name can
            // come from either. The second writes to the same buffer as the first.
            same("GenerateWhiteMovesPinningBlackPiece", [&] {
                GenerateWhiteMovesPinningBlackPiece(b, moves, f, r);
                GenerateWhiteMovesPinningBlackPieceTracked(b, moves, f, r);
            });
            // Asked for each black man, not just queens. Both lists are local, so each call starts
            // with them empty.
            same("IsListedBlackQueenHeld", [&] {
                TSmallSquareList visited{}, guards{};
                IsListedBlackQueenHeld(b, f, r, visited, guards);
            });
        }
        same("FindWinningRookCaptureOfBlackPawnAbove", [&] {
            // Squares 0 to 47 are ranks 1 to 6. From rank 7 the square above lies on rank 8, where
            // no pawn can stand, and above rank 8 there is no board.
            if (s < 48) FindWinningRookCaptureOfBlackPawnAbove(b, sq);
        });
        same("CheckWhiteGuardOfSquare", [&] { CheckWhiteGuardOfSquare(b, f, r, 0, 0, out, list); });
        same("FindWhitePieceLosingLastDefender", [&] { FindWhitePieceLosingLastDefender(b, sq); });
        same("GenerateLegalBlackMovesToSquare", [&] {
            // Black cannot legally land on its own man or on the white king, so those targets are
            // left out. The call is made whichever side is to move.
            if (!(code & COLOUR_BLACK) && code != WHITE_KING) GenerateLegalBlackMovesToSquare(b, sq, moves);
        });
    }
    // These calls take the board as a whole and run for both sides to move.
    same("GetBestCaptureValue", [&] { GetBestCaptureValue(b); });
    same("HasSafeWhiteRookOrQueenCuttingOffBlackKing", [&] { HasSafeWhiteRookOrQueenCuttingOffBlackKing(b); });
    same("ShouldAssertBlackKingSurrounded", [&] { ShouldAssertBlackKingSurrounded(b); });
    same("ScoreBlackKingZone", [&] { ScoreBlackKingZone(b); });
    same("HasWhitePromotionMove", [&] { HasWhitePromotionMove(b); });
    same("FindSafeSeventhRankPromotion", [&] { FindSafeSeventhRankPromotion(b); });
    same("HasWhitePawnUncontestedPromotion", [&] { HasWhitePawnUncontestedPromotion(b); });
    same("CanBlackCaptureWhiteRookOrQueen", [&] { CanBlackCaptureWhiteRookOrQueen(b); });
    same("AppendWhitePawnMovesFromSixthRank", [&] { AppendWhitePawnMovesFromSixthRank(b, 0, moves); });
    same("AppendWhiteBatteryRearPieceEscapes", [&] { AppendWhiteBatteryRearPieceEscapes(b, 0, moves); });
    if (b.IsWhiteToMove()) {
        same("AppendWhiteEvasionsWithCheckOrPromotionThreat",
             [&] { AppendWhiteEvasionsWithCheckOrPromotionThreat(b, 0, moves); });
        same("HasWhiteMoveWithoutDangerousBlackCheck", [&] { HasWhiteMoveWithoutDangerousBlackCheck(b); });
    } else {
        same("DoAllBlackRepliesAllowWhitePromotion", [&] { DoAllBlackRepliesAllowWhitePromotion(b); });
        same("HasBlackExactlyOneLegalMove", [&] {
            // A negative checker means Black is not in check, the only state in which this
            // question is put. The neighbouring calls run in check as well.
            if (b.m_chBlackChecker < 0) HasBlackExactlyOneLegalMove(b);
        });
        same("GenerateBlackChecks", [&] { GenerateBlackChecks(b, moves); });
    }
}

TEST(PredicatesOracle, EveryPredicateLeavesTheRecordUnchanged) {
    // Each square costs at least four comparisons, so a position needs 256 before its men are
    // counted. With 16 men a side and White to move it is 256 + 16 * 5 + 16 * 7 + 10 + 2 = 460, so
    // every added call or position weighs on the running time.
    ForEachOracleNode([](TChessboard& b) { ExpectAllUnchanged(b); }, 1, kOracleRandomCount);
}

}  // namespace
