// The last rules of the reply scoring: the edge rule of the king-confinement
// heuristics, the material at stake after the reply (Black's hanging single
// figure, or far from the leaves what White can win), and the closing
// rules (forced-mate probes, no safe white move, the material search's
// replies, and the second pass's checks and last-heavy-piece rules).
#include <algorithm>
#include <cstdint>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/king_neighbourhood_material.h"
#include "board/detail/rules.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_checks.h"
#include "engine/forced_mate/ffm_generators.h"
#include "engine/forced_mate/forcing_appenders.h"
#include "engine/mate/mate_search.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/predicates/knight_tour_repetition.h"

using namespace core::detail;
using namespace reply_scoring;

using namespace material;

namespace {

// Indexed by file or by rank, both 0 to 7: steps to the nearer border along that one axis.
constexpr uint8_t kEdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// The nearer of the two axes decides, so the result runs from 0 on the border to 3 on the four
// centre squares; c2 (file 2, rank 1) gives min(2, 1) = 1.
uint8_t EdgeDistance(uint8_t square) { return std::min(kEdgeDistance[FileOf(square)], kEdgeDistance[RankOf(square)]); }


// Black's single figure, hanging on the node: does the reply save it?
void ScoreHangingSingleFigure(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t S = a.m_bySingleFigure;
    // Where the figure stands once the reply is played: its new square if it moved itself,
    // otherwise the old one.
    const uint8_t T = From(s) == S ? To(s) : S;
    // The kind is read from the node board, because on the reply board S is empty when the figure
    // itself has moved.
    const int vS = ReducedValue(node.m_aBoard[S], r, a, true);
    uint8_t attackers[40], taker;
    const uint8_t n = ListWhiteAttackersOfSquareWithXRay(r, FileOf(T), RankOf(T), attackers);
    if (n == 0) {
        // Only the white king could take it.
        if (KingDistance(r.WhiteKingSquare(), T) <= 1 && !r.FindBlackPieceReachingSquare(FileOf(T), RankOf(T), &taker))
            return;
        // Out of reach, or takeable by the king alone while a black piece covers T: the figure
        // counts as saved at its full value.
        s.m_shMajor -= int16_t(vS);
        return;
    }
    // White has not moved since the node, so a white attacker found on the reply board can be
    // looked up on the node board by the same square.
    const uint8_t A = node.PickLeastValuablePieceSquare(n, attackers);
    // No bonus when a pawn is the cheapest taker, nor below when Black has no way to take back on
    // T: the figure still hangs.
    if (A > 63 || node.m_aBoard[A] == WHITE_PAWN) return;
    uint8_t defenders[40];
    if (r.ListBlackPiecesCapturingOnSquare(FileOf(T), RankOf(T), defenders) == 0) return;
    const TReplyAnalysis noPawn{};
    // An exchange saves no more than Black gets back: with vS 5 and a cheapest attacker worth 3,
    // major falls by 3, which is 12 points of the key before clamping.
    s.m_shMajor -= int16_t(std::min(ReducedValue(node.m_aBoard[A], r, noPawn, false), vS));
}

// Far from the leaves: what White can win after the reply.
void ScoreWinnableMaterial(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const int base = s.m_shMajor;
    // (TChessboard::SumListedPieceValues)
    const int H = RateListedPieceStakes(r, a.m_byCapturableFigureCount, a.m_aCapturableFigures,
                                          a.m_aCapturableFigureFlags, a.m_bPromotablePawnFound ? 1 : 0);
    // Stands as the result unless a newly opened line adds something below; a positive H sends the
    // reply back.
    s.m_shMajor = int16_t(base + H);
    if (H >= 5) return;
    // Black pieces a white line piece now hits through the vacated square.
    uint8_t targets[64], lines[64];
    const uint8_t n = ListWhiteLinesThroughVacatedSquares(r, targets, lines);
    int U = 0;
    // U keeps the largest single loss, not the sum. Figures already in the capturable list are
    // skipped, since H has rated them.
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t q = targets[i];
        if (q > 63 || std::find(a.m_aCapturableFigures, a.m_aCapturableFigures + a.m_byCapturableFigureCount, q) !=
                          a.m_aCapturableFigures + a.m_byCapturableFigureCount)
            continue;
        int v = ReducedValue(r.m_aBoard[q], node, a, true);
        if (r.m_chWhiteChecker < 0) {
            if (r.IsSquareAttackedByBlack(FileOf(q), RankOf(q))) v -= 2;
            U = std::max(U, v);
        } else {
            // White is in check and must answer it first, so the target counts only if it stands
            // beside the white king and no black piece reaches it, the king's own square being
            // ignored.
            uint8_t reacher;
            if (KingDistance(r.WhiteKingSquare(), q) == 1 &&
                !r.FindBlackPieceReachingSquareIgnoringSquare(FileOf(q), RankOf(q), &reacher, r.WhiteKingSquare()))
                U = std::max(U, v);
        }
    }
    if (U <= 0) return;
    // Two losses do not add up: H 2 and U 3 give base + 3. A negative H is dropped once U
    // outweighs it: with H -3, U 4 gives base + 4, while U 2 gives base - 1.
    if (H >= 0) s.m_shMajor = int16_t(base + std::max(H, U));
    else s.m_shMajor = int16_t(U > -H ? base + U : base + H + U);
}

// Away from the leaves under the forced-mate search: what White's forcing
// play looks like after the reply.
void ScoreForcedMateProbes(TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    if (!HasWhiteCheckingMove(r)) s.m_shMajor -= 1;
    if (node.m_shPliesLeft <= 15) return;
    if (IsMateInOne(r)) {
        s.m_shMajor += 6;
    } else if (!HasWhiteMoveThreateningMate(r)) {
        // Only the number of generated candidates matters; the moves themselves are discarded.
        TMove scratch[kCandidateListRoom];
        const uint8_t tour = IsCheckingKnightTourRepetition(r, 8) ? 1 : 0;
        if (GenerateFFMOrderingCandidates(r, scratch, tour) == 0) s.m_shMajor -= 3;
    }
}

}  // namespace

void ScoreEdgeRule(const TReplyAnalysis&, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    const uint32_t mask = node.m_nHeuristics;
    if (!(mask & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE))) return;
    // The test looks at the vacated square, not at the moved piece: an ordinary king step passes,
    // and so does another piece leaving a square beside its king. Castling fails, the king having
    // moved two files.
    if (KingDistance(From(s), s.m_pReply->BlackKingSquare()) != 1) return;
    const int recorded = (node.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3;
    const int from = EdgeDistance(From(s));
    // With both heuristics set only this branch applies. Leaving b2 (edge distance 1) with a
    // recorded distance of 0 earns the point; the other branch needs a recorded 1 and a square
    // such as c3 (distance 2).
    if (mask & SH_KEEPKINGONTHEEDGE) {
        if (recorded == 0 && from == 1) s.m_shMajor -= 1;
    } else if (recorded == 1 && from == 2) {
        s.m_shMajor -= 1;
    }
}

void ScoreMaterialAtStake(const TReplyAnalysis& a, TReplyScore& s) {
    // A lost single figure replaces the winnable-material rating altogether, even when the reply
    // earns nothing for it.
    if (a.m_bySingleFigureHang == 2 && a.m_bySingleFigure < 64) {
        ScoreHangingSingleFigure(a, s);
        return;
    }
    if (s.m_pNode->m_shPliesLeft > 33 && !a.m_bQuick) ScoreWinnableMaterial(a, s);
}

void ScoreClosingRules(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint32_t mask = node.m_nHeuristics;
    if (!a.m_bShort) {
        if (mask & SH_FINDFORCEDMATE) ScoreForcedMateProbes(s);
        // A white piece pinned next to the white king is about to be lost.
        if (PinnedPieceLossNearWhiteKingA(r) != 0) {
            // The second count grades the bonus: 0 gives 2 key points, 1 gives 4, anything else 8.
            const int c = PinnedPieceLossNearWhiteKingB(r);
            if (c == 0) s.m_shMinor -= 2;
            else s.m_shMajor -= c == 1 ? 1 : 2;
        }
        // The 14 minor points weigh as much as three and a half major ones. The cheap comparisons
        // come first, so the two board tests run only when those hold.
        if (node.m_shPliesLeft > 19 && (mask & SH_FINDFORCEDMATE) && Context(node).m_chFFMLevel < 3 &&
            s.m_byMoved != BLACK_KING && !HasSafeNonRepeatingWhiteMove(r, NO_SQUARE, 0) &&
            !CanWhiteOccupySquareSafely(r, FileOf(To(s)), RankOf(To(s))))
            s.m_shMinor -= 14;
        for (uint8_t i = 0; i < a.m_byMaterialReplyCount; ++i)
            if (TMove::IsSameMove(a.m_aMaterialReplies[i], s.m_Move)) {
                s.m_shMajor -= 5;
                // A reply listed twice is still rewarded once.
                break;
            }
    }
    // Everything below belongs to pass 2 and, unlike the block above, also runs in short mode.
    if (node.m_byPass != 2) return;
    const bool heavyTaken = (s.m_byCapturedKind & KIND_ROOK) != 0;
    // The counts come from the reply board, after the capture, so two zeros mean the piece just
    // taken was White's last rook or queen.
    if (heavyTaken && r.m_aPieceCounts[PC_WR] == 0 && r.m_aPieceCounts[PC_WQ] == 0) s.m_shMajor -= 2;
    if (GivesCheck(s) && Men(node) > 7) {
        const uint8_t T = To(s);
        // For the checker value 64 only the king's own capture on T is considered: it fails if the
        // king is not adjacent or Black covers the square.
        if (r.m_chWhiteChecker == 64) {
            if (KingDistance(r.WhiteKingSquare(), T) > 1 || r.IsSquareAttackedByBlack(FileOf(T), RankOf(T)))
                s.m_shMinor -= 6;
        } else if (!CanWhiteCaptureOnSquare(r, FileOf(T), RankOf(T))) {
            s.m_shMinor -= 6;
        }
    }
    // Squares 0 to 15 are the first two ranks, so this pushes back a black pawn arriving there,
    // unless it captured a heavy piece on the way.
    if (a.m_bLoneHeavyCapturable && s.m_byMoved == BLACK_PAWN && To(s) <= 15 && !heavyTaken) s.m_shMajor += 1;
}
