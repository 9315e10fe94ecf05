// Every check, threat, reply, guard and promotion predicate leaves the record
// as it found it: each is run over the oracle positions (and each square
// where it takes one) and the record is compared byte for byte afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "board/geometry.h"
#include "engine/predicates/active_material.h"
#include "engine/predicates/black_checks.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/double_attack.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/mate/mate_threats.h"
#include "engine/predicates/move_chain.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/moves_off_line.h"
#include "engine/predicates/pawn_move_checks.h"
#include "engine/predicates/promotion_answers.h"
#include "engine/ordering/reply_strength.h"
#include "engine/predicates/safe_captures.h"
#include "engine/run/search_context.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Runs the predicates one after another on a position, each group inside a wrapper that compares
// the record before and after. The answers are dropped, so a wrong answer goes unnoticed here and
// only a change left in the record fails. The loop over the squares chooses its calls by the man
// on the square, since many of them take a man of one colour or kind. The part after the loop
// chooses by the side to move. The test at the end feeds in the oracle positions.
void ExpectAllUnchanged(TChessboard& b) {
    // Failures raised further down carry the position's text, without which a label alone would
    // not say where the record changed.
    SCOPED_TRACE(NodeText(b));
    auto same = [&](const char* what, auto&& fn) { AssertUnchangedBy(b, what, fn); };
    // Scratch space shared by the calls that want an output array. Later calls write over what
    // earlier ones left, which is harmless because nothing reads it back.
    TMove moves[512] = {};
    uint8_t list[64] = {}, other[64] = {};
    for (int s = 0; s < 64; ++s) {
        const uint8_t sq = uint8_t(s), f = FileOf(sq), r = RankOf(sq);
        const uint8_t code = b.m_aBoard[s];
        same("DoesWhitePieceBearOnBlackKingZone", [&] { DoesWhitePieceBearOnBlackKingZone(b, f, r); });
        same("CountBlackFiguresNearBlackKing", [&] { CountBlackFiguresNearBlackKing(b, sq); });
        same("TraceSquareBackToRoot", [&] { TraceSquareBackToRoot(b, sq); });
        same("TraceSquareForwardFromSecondMove", [&] { TraceSquareForwardFromSecondMove(b, sq); });
        same("HasPawnOrWhiteKingAheadOnNearbyFiles", [&] { HasPawnOrWhiteKingAheadOnNearbyFiles(b, f, r); });
        same("ListWhiteCapturesThroughVacatedSquare", [&] { ListWhiteCapturesThroughVacatedSquare(b, sq, list, other); });
        same("CanWhiteDiscoverAttackOnSquare", [&] { CanWhiteDiscoverAttackOnSquare(b, sq); });
        same("HasBlackPieceGuardingSquare", [&] { HasBlackPieceGuardingSquare(b, f, r); });
        if (code & COLOUR_BLACK) {
            same("ListWhitePiecesCapturingOnSquareSafely", [&] { ListWhitePiecesCapturingOnSquareSafely(b, f, r, list); });
            same("GenerateBlackPieceMovesToGuardSquare", [&] {
                // Steps of 9 give the targets 0, 9, 18 and so on to 63, the diagonal from a1 to
                // h8. These eight squares touch each file and each rank once, in place of all 64
                // targets for each black man.
                for (int t = 0; t < 64; t += 9) GenerateBlackPieceMovesToGuardSquare(b, sq, uint8_t(t), moves);
            });
            same("CanBlackPieceMoveOffLine", [&] {
                CanBlackPieceMoveOffLine(b, f, r, 1, 0);
                CanBlackPieceMoveOffLine(b, f, r, 1, 1);
            });
            same("CollectBlackPieceMovesOffLine", [&] { CollectBlackPieceMovesOffLine(b, f, r, 0, 1, moves); });
            same("IsPieceFromPromotedBlackPawn", [&] { IsPieceFromPromotedBlackPawn(b, sq); });
        }
        if (code & COLOUR_WHITE) {
            same("HasWhitePieceSafeSquareOnRays", [&] { HasWhitePieceSafeSquareOnRays(b, sq); });
            same("CanWhitePieceCaptureBlackFigure", [&] { CanWhitePieceCaptureBlackFigure(b, sq); });
        }
        if (code == BLACK_PAWN) same("EvaluateWhiteCaptureOnSquare", [&] { EvaluateWhiteCaptureOnSquare(b, f, r); });
        if (code == WHITE_KNIGHT) same("CanWhiteKnightMoveLegally", [&] { CanWhiteKnightMoveLegally(b, f, r); });
        // Black men are left out as targets, and so is the king's own square, where the move below
        // would start and end on the same square.
        if (!(code & COLOUR_BLACK) && code != WHITE_KING) {
            same("IsSquareAttackedByBlackAfterMoveWithKing", [&] {
                // A made-up king move straight to the square, however far away it is. It need not
                // be a move the king could really play.
                const TMove m{uint8_t(b.WhiteKingSquare()), sq, 0, 0};
                IsSquareAttackedByBlackAfterMoveWithKing(b, f, r, m);
            });
        }
        if (b.m_aBoard[s] == 0 || (code & COLOUR_WHITE))
            same("CollectSafeBlackMovesToGuardSquare", [&] { CollectSafeBlackMovesToGuardSquare(b, f, r, moves, NO_SQUARE); });
        if (b.IsWhiteToMove() && code != WHITE_KING)
            same("GenerateWhiteMovesToGuardSquare", [&] { GenerateWhiteMovesToGuardSquare(b, f, r, moves); });
        // Distance 1 leaves out the king's own square and anything beyond a single step.
        if (b.IsWhiteToMove() && KingDistance(sq, b.WhiteKingSquare()) == 1)
            same("DoesWhiteKingStepMakeDoubleAttack", [&] { DoesWhiteKingStepMakeDoubleAttack(b, f, r); });
    }
    // These calls take no square, so they run once for each position. They share one label and one
    // comparison, so a failure here points to the group and not to a single call.
    same("counts", [&] {
        CountFreeSquaresTwoFromBlackKing(b);
        CountBlackPiecesNearBlackKing(b);
        CountWhitePawnsInWideBlackKingZone(b);
        CountAdvancedBlackPawns(b, 2);
        SumActiveBlackMaterial(b);
        WasQueenPromotedRecently(b);
        FindBlackPieceWonByWhiteQueen(b);
        FindBlackPieceWonByTrackedWhiteQueen(b);
    });
    // From here the side to move decides: White's forcing tests and move checks in one branch,
    // Black's checks, threats and replies in the other.
    if (b.IsWhiteToMove()) {
        same("HasWhiteMateInTwoOrThreat", [&] { HasWhiteMateInTwoOrThreat(b); });
        same("CanWhiteWinBlackRooksKeepingQueen", [&] { CanWhiteWinBlackRooksKeepingQueen(b, 2); });
        same("ListWhiteAnswersToBlackPromotion", [&] {
            // Indices 8 to 15 are the second rank. Each black pawn there is taken to push straight
            // down to the first rank on its own file, with no test whether that square is free.
            for (int p = 8; p < 16; ++p)
                if (b.m_aBoard[p] == BLACK_PAWN) ListWhiteAnswersToBlackPromotion(b, FileOf(p), 1, FileOf(p), 0, moves);
        });
        TMove white[256];
        const uint8_t n = GenerateWhiteMoveList(b, white);
        for (uint8_t i = 0; i < n; ++i) {
            same("DoesWhitePawnMoveCheckByPromotionOrDiscovery", [&] {
                // The predicate is meant for pawn moves, so for other men the wrapper compares a
                // record that nothing has touched.
                if (b.m_aBoard[white[i].m_byFrom] == WHITE_PAWN) DoesWhitePawnMoveCheckByPromotionOrDiscovery(b, white[i]);
            });
            same("ClassifyWhiteMoveLegality", [&] { ClassifyWhiteMoveLegality(b, white[i]); });
            same("CanBlackTakeMovedWhitePiece", [&] { CanBlackTakeMovedWhitePiece(b, white[i]); });
        }
    } else {
        same("GenerateBlackChecks", [&] { GenerateBlackChecks(b, moves); });
        same("ThreatensMateInOne", [&] { ThreatensMateInOne(b); });
        same("AreAllBlackMovesLooseHeavyPieceMoves", [&] { AreAllBlackMovesLooseHeavyPieceMoves(b); });
        same("DoesEveryBlackMoveLoseHeavyPieceOrMate", [&] { DoesEveryBlackMoveLoseHeavyPieceOrMate(b); });
        same("BestBlackPromotionGain", [&] { BestBlackPromotionGain(b); });
        same("IsLastMovedWhitePieceEnPrise", [&] {
            // The predicate judges the move that led to this board. A board with no parent has no
            // such move, so it is skipped.
            if (b.m_pParent) IsLastMovedWhitePieceEnPrise(b);
        });
        // The output set is optional. Null asks for the count alone, which is enough here.
        same("ListMobileBlackPieces", [&] { ListMobileBlackPieces(b, nullptr); });
        same("SortBlackRepliesUnlessStrong", [&] {
            TMove replies[256];
            // The inner call fills the array and returns its count while the arguments are being
            // evaluated. The other argument is only the array's address, so either order of
            // evaluation gives the same call.
            SortBlackRepliesUnlessStrong(b, GenerateBlackMoveList(b, replies), replies);
        });
    }
}

TEST(ORACLE_SUITE(ThreatPredicatesOracle), EveryPredicateLeavesTheRecordUnchanged) {
    // Each position costs dozens of comparisons for its 64 squares alone, and the run takes a
    // quarter of the random count.
    ForEachOracleNode([](TChessboard& b) { ExpectAllUnchanged(b); }, 1, kOracleRandomCount / 4);
}

}  // namespace
