// Every check, threat, reply, guard and promotion predicate leaves the record
// as it found it: each is run over the oracle positions (and each square
// where it takes one) and the record is compared byte for byte afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"

namespace {

void ExpectAllUnchanged(TChessboard& b) {
    SCOPED_TRACE(NodeText(b));
    auto same = [&](const char* what, auto&& fn) { AssertUnchangedBy(b, what, fn); };
    TMove moves[512] = {};
    uint8_t list[64] = {}, other[64] = {};
    for (int s = 0; s < 64; ++s) {
        const uint8_t sq = uint8_t(s), f = FileOf(sq), r = RankOf(sq);
        const uint8_t code = b.m_aBoard[s];
        same("DoesWhitePieceBearOnBlackKingZone", [&] { b.DoesWhitePieceBearOnBlackKingZone(f, r); });
        same("CountBlackFiguresNearBlackKing", [&] { b.CountBlackFiguresNearBlackKing(sq); });
        same("TraceSquareBackToRoot", [&] { b.TraceSquareBackToRoot(sq); });
        same("TraceSquareForwardFromSecondMove", [&] { b.TraceSquareForwardFromSecondMove(sq); });
        same("HasPawnOrWhiteKingAheadOnNearbyFiles", [&] { b.HasPawnOrWhiteKingAheadOnNearbyFiles(f, r); });
        same("ListWhiteCapturesThroughVacatedSquare", [&] { b.ListWhiteCapturesThroughVacatedSquare(sq, list, other); });
        same("CanWhiteDiscoverAttackOnSquare", [&] { b.CanWhiteDiscoverAttackOnSquare(sq); });
        same("HasBlackPieceGuardingSquare", [&] { b.HasBlackPieceGuardingSquare(f, r); });
        if (code & COLOUR_BLACK) {
            same("ListWhitePiecesCapturingOnSquareSafely", [&] { b.ListWhitePiecesCapturingOnSquareSafely(f, r, list); });
            same("GenerateBlackPieceMovesToGuardSquare", [&] {
                for (int t = 0; t < 64; t += 9) b.GenerateBlackPieceMovesToGuardSquare(sq, uint8_t(t), moves);
            });
            same("CanBlackPieceMoveOffLine", [&] {
                b.CanBlackPieceMoveOffLine(f, r, 1, 0);
                b.CanBlackPieceMoveOffLine(f, r, 1, 1);
            });
            same("CollectBlackPieceMovesOffLine", [&] { b.CollectBlackPieceMovesOffLine(f, r, 0, 1, moves); });
            same("IsPieceFromPromotedBlackPawn", [&] { b.IsPieceFromPromotedBlackPawn(sq); });
        }
        if (code & COLOUR_WHITE) {
            same("HasWhitePieceSafeSquareOnRays", [&] { b.HasWhitePieceSafeSquareOnRays(sq); });
            same("CanWhitePieceCaptureBlackFigure", [&] { b.CanWhitePieceCaptureBlackFigure(sq); });
        }
        if (code == BLACK_PAWN) same("EvaluateWhiteCaptureOnSquare", [&] { b.EvaluateWhiteCaptureOnSquare(f, r); });
        if (code == WHITE_KNIGHT) same("CanWhiteKnightMoveLegally", [&] { b.CanWhiteKnightMoveLegally(f, r); });
        if (!(code & COLOUR_BLACK) && code != WHITE_KING) {
            same("IsSquareAttackedByBlackAfterMoveWithKing", [&] {
                const TMove m{uint8_t(b.WhiteKingSquare()), sq, 0, 0};
                b.IsSquareAttackedByBlackAfterMoveWithKing(f, r, m);
            });
        }
        if (b.m_aBoard[s] == 0 || (code & COLOUR_WHITE))
            same("CollectSafeBlackMovesToGuardSquare", [&] { b.CollectSafeBlackMovesToGuardSquare(f, r, moves, NO_SQUARE); });
        if (b.IsWhiteToMove() && code != WHITE_KING)
            same("GenerateWhiteMovesToGuardSquare", [&] { b.GenerateWhiteMovesToGuardSquare(f, r, moves); });
        if (b.IsWhiteToMove() && KingDistance(sq, b.WhiteKingSquare()) == 1)
            same("DoesWhiteKingStepMakeDoubleAttack", [&] { b.DoesWhiteKingStepMakeDoubleAttack(f, r); });
    }
    same("counts", [&] {
        b.CountFreeSquaresTwoFromBlackKing();
        b.CountBlackPiecesNearBlackKing();
        b.CountWhitePawnsInWideBlackKingZone();
        b.CountAdvancedBlackPawns(2);
        b.SumActiveBlackMaterial();
        b.WasQueenPromotedRecently();
        b.FindBlackPieceWonByWhiteQueen();
        b.FindBlackPieceWonByTrackedWhiteQueen();
    });
    if (b.IsWhiteToMove()) {
        same("HasWhiteMateInTwoOrThreat", [&] { b.HasWhiteMateInTwoOrThreat(); });
        same("CanWhiteWinBlackRooksKeepingQueen", [&] { b.CanWhiteWinBlackRooksKeepingQueen(2); });
        same("ListWhiteAnswersToBlackPromotion", [&] {
            for (int p = 8; p < 16; ++p)
                if (b.m_aBoard[p] == BLACK_PAWN) b.ListWhiteAnswersToBlackPromotion(FileOf(p), 1, FileOf(p), 0, moves);
        });
        TMove white[256];
        const uint8_t n = b.GenerateWhiteMoveList(white);
        for (uint8_t i = 0; i < n; ++i) {
            same("DoesWhitePawnMoveCheckByPromotionOrDiscovery", [&] {
                if (b.m_aBoard[white[i].m_byFrom] == WHITE_PAWN) b.DoesWhitePawnMoveCheckByPromotionOrDiscovery(white[i]);
            });
            same("ClassifyWhiteMoveLegality", [&] { b.ClassifyWhiteMoveLegality(white[i]); });
            same("CanBlackTakeMovedWhitePiece", [&] { b.CanBlackTakeMovedWhitePiece(white[i]); });
        }
    } else {
        same("GenerateBlackChecks", [&] { b.GenerateBlackChecks(moves); });
        same("ThreatensMateInOne", [&] { b.ThreatensMateInOne(); });
        same("AreAllBlackMovesLooseHeavyPieceMoves", [&] { b.AreAllBlackMovesLooseHeavyPieceMoves(); });
        same("DoesEveryBlackMoveLoseHeavyPieceOrMate", [&] { b.DoesEveryBlackMoveLoseHeavyPieceOrMate(); });
        same("BestBlackPromotionGain", [&] { b.BestBlackPromotionGain(); });
        same("IsLastMovedWhitePieceEnPrise", [&] {
            if (b.m_pParent) b.IsLastMovedWhitePieceEnPrise();
        });
        same("ListMobileBlackPieces", [&] { b.ListMobileBlackPieces(nullptr); });
        same("SortBlackRepliesUnlessStrong", [&] {
            TMove replies[256];
            b.SortBlackRepliesUnlessStrong(b.GenerateBlackMoveList(replies), replies);
        });
    }
}

TEST(ORACLE_SUITE(ThreatPredicatesOracle), EveryPredicateLeavesTheRecordUnchanged) {
    ForEachOracleNode([](TChessboard& b) { ExpectAllUnchanged(b); }, 1, kOracleRandomCount / 4);
}

}  // namespace
