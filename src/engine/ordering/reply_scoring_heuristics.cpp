// Scoring rules of the special heuristics: each turns one heuristic of the
// node's mask into score changes (keep the listed figures walled in, stay
// in the sea-snake pattern, keep the black king away from the centre, the
// sweeping rook), and the main-diagonal rule that follows them for every
// reply.
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_king_routes.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/heuristics/heuristic_choice_tests.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/listed_figure_tests.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

// H1: keep the listed black figures walled in.
void ScoreListedFigures(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const TSearchContext& ctx = Context(node);
    const uint32_t mask = node.m_nHeuristics;
    // Under SH_FINDFORCEDMATE the rule also runs when its heuristic is set only in the entry mask,
    // except while verifying.
    const bool followed = !a.m_bVerify && (mask & SH_FINDFORCEDMATE) && (a.m_nEntryMask & SH_DONTLETFIGUREUNBLOCK);
    if (node.m_shPliesLeft <= 2 || !((mask & SH_DONTLETFIGUREUNBLOCK) || followed)) return;
    const uint8_t from = From(s), to = To(s);
    if (followed) {
        // The reply board's own list is moved along with the figure, so that it names the square
        // where the figure now stands. A from-square that is not listed gives the end pointer, and
        // nothing is written.
        uint8_t* entry = std::find(r.m_aDLFUBoardSquares, r.m_aDLFUBoardSquares + 8, from);
        if (entry != r.m_aDLFUBoardSquares + 8) *entry = to;
    }
    int adjust = 0;
    const int freed = DoesMoveUnblockListedFigure(node, from, to);
    if (freed) {
        // A reply that frees listed figures comes forward, at full weight for a plain move or a
        // queen promotion. With freed = 3 the adjustment is -6, for a rook promotion -3, and for
        // the other promotions -1, since 3 / 2 is cut to 1.
        switch (s.m_Move.PromotionKind()) {
        case 0:
        case KIND_QUEEN: adjust = -2 * freed; break;
        case KIND_ROOK: adjust = -freed; break;
        default: adjust = -(freed / 2); break;
        }
    }
    if (node.m_shPliesTotal - node.m_shPliesLeft < 9) adjust -= TestDontLetFigureUnblockSquares(node, from, to);
    adjust += a.m_bVerify ? (HasListedFigureLineThroughSquare(r, to) ? 1 : 0) : DoesMoveBlockListedFigure(r, from, to);
    // The count is capped at 8, the span of the per-board list searched above, so the search stays
    // inside that array.
    const uint8_t listed = std::min<uint8_t>(ctx.m_byDLFUCount, 8);
    const uint8_t* squares = ctx.m_bDLFUPerBoard ? node.m_aDLFUBoardSquares : ctx.m_aDLFUSquares;
    if (std::find(squares, squares + listed, from) != squares + listed && TestMovedBlackFigureEscape(r, s.m_Move)) {
        adjust -= 2;
        if (Captures(s) && !r.IsSquareAttackedByWhite(FileOf(to), RankOf(to))) adjust -= 1;
    }
    // Stored before the king march is scored, so the field holds the list part alone. The march
    // goes straight into the score, and the same adjustment is added to the major score at the
    // end.
    s.m_chHeuristicAdjust = int8_t(adjust);
    // The white king's march towards the black king.
    if ((node.m_shBoardFlags & BF_KING_MARCH) && !a.m_bShort) {
        if (MeasureWhiteKingMarch(r) >= 128) s.m_shMajor -= 4;
        if (HasBlackPawnNearKingLostGuard(r)) s.m_shMajor += 2;
        const bool nearKingPawn =
            s.m_byMoved == BLACK_PAWN && KingDistance(from, node.BlackKingSquare()) <= 3;
        if ((mask & SH_KEYSQUARE) &&
            (s.m_byMoved == BLACK_KING || IsDontLetFigureUnblockSquare(node, from) || nearKingPawn))
            s.m_shMinor -= 6;
    }
    s.m_shMajor += int16_t(adjust);
}

// H2: lose no figure while the black king is to stay surrounded.
void ScoreKeptFigures(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t to = To(s);
    if (s.m_byMoved != BLACK_KING) {
        if (HasBlackPieceUsableTarget(r, to)) {
            s.m_shMinor -= 2;
            if (DoesBlackPieceAttackWhitePieceNearBlackKing(r, to)) s.m_shMinor -= 2;
        }
    } else {
        int before = a.m_byNodeFlights, after = s.m_byReplyFlights;
        // Quick mode has no ready flight count for the reply, so both boards are counted here,
        // each with its king lifted, to keep the two numbers comparable.
        if (a.m_bQuick) {
            before = WithSquareEmptied(node, node.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(node); });
            after = WithSquareEmptied(r, r.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(r); });
        }
        // More flights than before bring two minor points, an equal number one, and fewer none.
        if (after > before) s.m_shMinor -= 2;
        else if (after == before) s.m_shMinor -= 1;
    }
    // The distance is taken from the king's square after the reply, so a capture by the king
    // itself has distance 0 and always qualifies.
    if (Captures(s) && KingDistance(to, r.BlackKingSquare()) <= 2) s.m_shMajor -= 2;
}

// H3: the sea-snake pattern.
void ScoreSeaSnake(TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const TSearchContext& ctx = Context(node);
    const uint8_t from = From(s), to = To(s);
    if (GivesCheck(s)) s.m_shMajor -= 12;
    const uint8_t target = ctx.m_bySeaSnakeKingTarget;
    // The range test comes first because a target above 63 must not index the board; it then
    // counts as a king off target.
    const bool kingOffTarget = target > 63 || node.m_aBoard[target] != WHITE_KING;
    auto isPatternSquare = [&](uint8_t q) { return q == ctx.m_aSeaSnakeSquares[0] || q == ctx.m_aSeaSnakeSquares[1]; };
    // Rewards a shuttle between the two pattern squares, but only while the white king is away
    // from its target.
    if (kingOffTarget && isPatternSquare(from) && isPatternSquare(to)) s.m_shMajor -= 10;
    const uint8_t wk = node.WhiteKingSquare();
    // from == to + 8 is one step straight down the board, away from a square that touches the
    // white king and that Black does not attack.
    if (KingDistance(from, wk) <= 1 && from == to + 8 && !node.IsSquareAttackedByBlack(FileOf(from), RankOf(from))) {
        // The region lookup may use the reply board's slot: keep the board.
        const TChessboard saved = r;
        TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(node);
        const auto entry = cache ? cache->Get(node, ctx.m_aSeaSnakeSquares[0], ctx.m_aSeaSnakeSquares[1]) : nullptr;
        r = saved;
        const int8_t* region = entry ? entry->m_aAllowed : nullptr;
        // Without a cache or an entry the region is null and the rule is skipped. Otherwise the
        // step must start on an allowed square and end either away from the king or outside the
        // region.
        if (region && region[from] > 0 && (KingDistance(to, wk) > 1 || region[to] <= 0)) s.m_shMajor -= 20;
    }
    const uint8_t captured = node.m_aBoard[to];
    // Kinds are compared by the size of their codes, so this rests on the order of the KIND_
    // constants.
    if ((captured & COLOUR_WHITE) && (captured & KIND_MASK) >= KIND_BISHOP) s.m_shMajor -= 20;
}

// H4: keep the black king within the outer ring.
void ScoreKingFromCentre(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    if (a.m_bShort || r.m_aPieceCounts[PC_WR] || r.m_aPieceCounts[PC_WQ] || (node.m_shBoardFlags & BF_WRONG_BISHOP)) return;
    const int steps = a.m_chStepsToCentre;
    const int d = BlackKingRouteLength(r);
    // A positive g means the reply shortened the king's route: 5 steps before and 3 now give 2. A
    // negative g moves the reply back.
    int g = steps - d;
    const uint8_t to = To(s), tf = FileOf(to), tr = RankOf(to);
    if (g > 0 && s.m_byMoved != BLACK_KING) {
        uint8_t attackers[40], defenders[40];
        const uint8_t nl = r.ListWhiteAttackersOfSquareFlagged(tf, tr, attackers);
        // Entries of 64 and above carry a flag and are not free to capture, though nl still counts
        // them.
        const int free = int(std::count_if(attackers, attackers + nl, [](uint8_t e) { return e < 64; }));
        if (free > 0) {
            const uint8_t nd = r.ListBlackPiecesCapturingOnSquareMarkPinned(tf, tr, defenders);
            int m = 0, only = -1;
            for (uint8_t i = 0; i < nd; ++i)
                if (defenders[i] < 64) ++m, only = defenders[i];
            // The capture is tried only when it could stand: nobody retakes, or only the king
            // could and White has a second attacker listed.
            const bool trial = m == 0 || (m == 1 && r.m_aBoard[only] == BLACK_KING && nl > 1);
            for (uint8_t i = 0; trial && i < nl && g != 0; ++i) {
                if (attackers[i] >= 64) continue;
                TChessboard* after = PrepareChild(r);
                if (after == nullptr) break;
                const bool promotes = r.m_aBoard[attackers[i]] == WHITE_PAWN && tr == 7;
                TMove take{attackers[i], to, uint8_t(promotes ? KIND_QUEEN : 0), 0};
                // If the king is again at least as far from the centre after White takes the moved
                // piece, the gain was not real. g becomes 0, which also ends the loop.
                if (MakeWhiteMove(*after, take) != MOVE_REFUSED && BlackKingStepsToCentre(*after) >= steps) g = 0;
            }
        }
    }
    s.m_shMajor -= int16_t((node.m_shSearchFlags & 0x2) ? 2 * g : g);
    // The mark stays off only when all three values match; if it is set, ScoreKingReply leaves the
    // reply alone.
    s.m_bCentreDistance = !(g == 0 && steps == 6 && d == 6);
}

// H5: the sweeping white rook.
void ScoreSweepingRook(TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t from = From(s), to = To(s);
    if (s.m_byMoved == BLACK_KING) return;
    if (s.m_byMoved == BLACK_PAWN) {
        if (GivesCheck(s) || Captures(s)) return;
        if (from - to == 16) {
            s.m_shMajor += 7;
        } else if (to >= 8) {
            s.m_shMajor += 5;
        } else {
            uint8_t list[40], defender;
            const uint8_t n = r.ListWhitePiecesCapturingOnSquare(FileOf(to), RankOf(to), list);
            int rook = -1;
            // The entries may carry a flag above the six square bits, so they are masked before
            // they index the board.
            for (uint8_t i = 0; i < n && rook < 0; ++i)
                if (node.m_aBoard[list[i] & 63] == WHITE_ROOK) rook = list[i] & 63;
            // A promotion that a white rook can take, with no black piece but the king to retake,
            // is put back like an ordinary pawn step. Otherwise it comes forward, by 2 for a queen
            // and 1 for another piece.
            if (rook >= 0 && !r.FindBlackNonKingPieceCapturingOnSquareAlt(FileOf(to), RankOf(to), &defender))
                s.m_shMajor += 5;
            else
                s.m_shMajor -= s.m_Move.PromotionKind() == KIND_QUEEN ? 2 : 1;
        }
        return;
    }
    // King replies have already left, so the node's king square is still valid after the reply.
    const uint8_t bk = node.BlackKingSquare();
    const bool sharesLine = FileOf(to) == FileOf(bk) || RankOf(to) == RankOf(bk);
    if (to != bk && sharesLine && IsPathClear(node, to, bk)) s.m_shMajor += 3;
}

}  // namespace

void ScoreSpecialHeuristics(const TReplyAnalysis& a, TReplyScore& s) {
    const uint32_t mask = s.m_pNode->m_nHeuristics;
    if (mask == 0) return;
    // Called without testing its own bit, because ScoreListedFigures also has to act when the bit
    // is set only in the entry mask. The other heuristics are chosen by their bits here.
    if (!a.m_bReduced) ScoreListedFigures(a, s);
    if ((mask & SH_DONTLOSEANYFIGURES) && (mask & SH_ASSERTBLACKKINGSURROUNDED)) ScoreKeptFigures(a, s);
    if (mask & SH_SEASNAKE) ScoreSeaSnake(s);
    if (mask & SH_KEEPKINGWITHINEXTEDGE) ScoreKingFromCentre(a, s);
    if (mask & SH_SWEEPINGWHITEROOK) ScoreSweepingRook(s);
}

void ScoreMainDiagonal(const TReplyAnalysis& a, TReplyScore& s) {
    if (a.m_byMainDiagonalSquare != From(s)) return;
    TChessboard& node = *s.m_pNode;
    if (Captures(s)) s.m_shMajor -= int16_t(ReducedValue(s.m_byCapturedKind, node, a, false));
    const uint8_t to = To(s);
    // Equal file and rank distances mean that the to-square is still on a diagonal of the king.
    // With the king on file 6, rank 6, a move to file 3, rank 3 stays on it; file 3, rank 4 gives
    // 3 against 2 and brings the full 20.
    if (std::abs(FileOf(to) - node.m_byBlackKingFile) != std::abs(RankOf(to) - node.m_byBlackKingRank))
        s.m_shMajor -= 20;
}
