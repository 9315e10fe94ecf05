// How the search may confine the black king: on the edge (strict, almost
// strict or plain), within the extended edge, or surrounded where it stands.
// Most candidates stay only when a trial search under them succeeds.
#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"
#include "engine/predicates/black_king_flight_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/immobile_white_figures.h"
#include "engine/heuristics/king_confinement_predicates.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_patterns.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/king_zone_threats.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/mate/mate_threats.h"
#include "engine/heuristics/material_counts.h"
#include "engine/bookkeeping/material_verdicts.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/safe_black_moves.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/surrounded_black_king.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/heuristics/relaxation_position_tests.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

// The choice's names for predicates its other callers know by other names.
// A black figure has a move that does not lose it, White passing first.
bool HasBlackFigureWithQuietEscape(TChessboard& b) { return HasBlackFigureWithNonLosingMove(b) != 0; }
// 1 when the black king is wedged in (a pawn wedge with the white king below,
// or a guarded white bishop beside it), the first edge pattern's count.
uint8_t CountBlackKingEscapeRoutes(TChessboard& b) { return IsBlackKingWedgedIn(b) ? 1 : 0; }
// Black pieces but pawns with a move that neither loses the piece nor lets
// White mate at once, counted up to 3.
uint8_t CountBlackPiecesWithSafeReply(TChessboard& b) { return CountBlackPiecesWithNonLosingMateFreeMove(b); }
// A quiet white move that keeps the black king without a flight and
// threatens mate in one.
bool HasWhiteMoveKeepingKingBoxed(TChessboard& b) { return HasWhiteQuietMateThreat(b); }
// A double check leaves the black king at most two flights wherever it goes;
// the argument is not used.
bool IsBlackKingSurroundable(TChessboard& b, uint8_t) { return IsBlackKingSurroundedAfterDoubleCheck(b); }

using namespace material;

// Read from the relaxation fields rather than from the mask or the context; here it can waive a
// trial's precondition in PhaseA and make the edge a strict candidate in PhaseB.
bool HasZugzwangPositions(const TChessboard& b) {
    return RelaxationFieldsOf(b).m_bHasZugzwangPositions;
}
// The flag belongs to the caller's record and is reached through a pointer; when the pointer is
// null the call does nothing. Nothing in the confinement phases turns the flag off again.
void SetSafeMode(const TChessboard& b) {
    if (bool* safe = RelaxationFieldsOf(b).m_pSafeMode) *safe = true;
}

// Black pieces in the 5x5 box around the black king, the king not counted.
int BlackPiecesInBox5(const TChessboard& b) {
    // The bounds test must come before SquareOf, since a king near the border has part of the box
    // off the board: on a8 just 8 of the 24 surrounding squares are looked at.
    int n = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8 && (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) ++n;
        }
    return n;
}
// Same count in the 3x3 box, so the result runs from 0 to 8.
int BlackPiecesNextToKing(const TChessboard& b) {
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8 && (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) ++n;
        }
    return n;
}

// The working view the phases share. `mask` is a reference to the board's own heuristics word, so
// Set and Clear act on the board at once and a trial given `b` meets the mask as it stands. What
// must survive from one phase to a later entry point lies in the choice state or the search
// context, not in this object.
struct TConfiner {
    TChessboard& b;
    TChoiceState& st;
    TSearchContext& ctx;
    uint32_t& mask;
    const uint8_t* n;

    TConfiner(TChessboard& board, TChoiceState& state)
        : b(board), st(state), ctx(*board.m_pSearchContext), mask(board.m_nHeuristics), n(board.m_aPieceCounts) {}

    bool Has(uint32_t bit) const { return (mask & bit) != 0; }
    void Set(uint32_t bit) { mask |= bit; }
    void Clear(uint32_t bit) { mask &= ~bit; }
    int WM() const { return Material(n, 0); }
    int BM() const { return Material(n, 1); }

    // Makes the strict edge the choice. Dropping m_bE matters later: PhaseCRoutes then leaves the
    // edge bit alone and PhaseCPass does not work out m_bG.
    void SetStrictEdge() {
        Set(SH_KEEPKINGONTHEEDGE);
        ctx.m_bKeepKingOnEdgeStrict = true;
        st.m_bE = false;
        Clear(SH_ASSERTBLACKKINGSURROUNDED);
    }
    // Strict and almost strict have separate result slots, so an answer found under one flag is
    // not taken for the other. A caller that changes the position's heuristics must reset the slot
    // itself, as PhaseCPass does after a key figure is found.
    bool CachedStrictTrial() {
        const bool almost = ctx.m_bKeepKingOnEdgeAlmostStrict;
        return TryStrictEdgeTrialCached(b, true, almost, almost ? st.m_byTrialSA : st.m_byTrialS, &st.m_TrialCache) != 0;
    }
    // Swaps both edge bits for the surround. The strict flag is left as it is; the phases consult
    // it together with the edge bit.
    void SurroundRule() {
        Clear(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
        Set(SH_ASSERTBLACKKINGSURROUNDED);
    }
    // (BQ - fQ) + (BR - fR) + (BB - fB) - fN + BP, as a byte.
    uint8_t FreeBlackMaterialCount() {
        return uint8_t(n[PC_BR] - CountHeldListedBlackRooks(b) + n[PC_BB] - CountHeldListedBlackBishops(b) + n[PC_BQ] -
                       CountHeldListedBlackQueens(b) - CountHeldListedBlackKnights(b) + n[PC_BP]);
    }

    void PhaseA();
    void PhaseAFirstPattern();
    void PhaseB();
    bool PhaseCPass(int pass);
    void PhaseCRoutes(int q7);
    void PhaseCSurround();
    bool QueenNearKing();
    void PhaseD();
    void PhaseF();
};

// Goes on only with K at 0 and either few black pieces round the king or many attacked neighbours.
// With c = 0 and a = 3, g = 6 stops here (2 < 3 and 6 < 7), while g = 7 lets the pattern continue.
void TConfiner::PhaseAFirstPattern() {
    const int K = st.m_nK;
    const uint8_t kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int a = CountBlackPiecesAroundBlackKing(b), g = CountWhiteAttackedNeighbours(b, kf, kr);
    const int c = CountBlackKingEscapeRoutes(b);
    if (K != 0 || (c + 2 < a && c + g < 7)) return;
    TSmallSquareList l2{}, l3{}, lines{};
    ListWhiteGuardsOfKingNeighbours(b, l2, false);
    FilterWhiteHeavyPieces(b, l3, l2);
    int m = 0;
    if (l3.m_byCount > 1) {
        FilterWhiteLinePiecesReachingKing(b, lines, l3);
        m = lines.m_byCount;
    }
    bool set = true;
    // The wedge count stands in for one knight: with c = 1 a single white knight is enough, with c
    // = 0 two are needed.
    if (c + n[PC_WN] < 2) set = false;
    else if (WhiteFigures(n) + 2 * c < 4 && n[PC_WR] + n[PC_WQ] == 0 && !HasSafeNonRepeatingWhiteMove(b, 0xFF, 0))
        set = false;
    else if (c == 0 && a + g < 11) {
        // Reached with no wedge and a low sum, such as a = 3 and g = 7 (10 < 11). The guards then
        // have to make up for it: at least five heavy guards, two line pieces and four line
        // guards.
        TSmallSquareList lineGuards{};
        ListWhiteGuardsOfKingNeighbours(b, lineGuards, true);
        set = l3.m_byCount > 4 && m > 1 && lineGuards.m_byCount > 3;
    }
    // The setting, confirmed by a strict edge trial when the material classes ran.
    auto setting = [&] {
        if (st.m_bM && !TryEdgeTrial(b, true, false, false, &st.m_TrialCache)) return;
        SetStrictEdge();
    };
    if (set) setting();
    // The second chance, taken when the first pattern did not set the edge. The rank test also
    // keeps `kr - 2` on the board, which pawnAt does not check for itself.
    if (Has(SH_KEEPKINGONTHEEDGE) || l3.m_byCount <= 1 || kr <= 3) return;
    // The pawn wedge: white pawns two ranks below the king on its file and a
    // neighbouring file that Black cannot take.
    auto pawnAt = [&](int f) { return f >= 0 && f < 8 && b.m_aBoard[SquareOf(f, kr - 2)] == WHITE_PAWN; };
    if (!pawnAt(kf) || !(pawnAt(kf - 1) || pawnAt(kf + 1))) return;
    for (int f : {int(kf), kf - 1, kf + 1}) {
        uint8_t taker = 0;
        if (pawnAt(f) && b.FindBlackPieceCapturingOnSquare(uint8_t(f), uint8_t(kr - 2), &taker)) return;
    }
    // The unfiltered guard list is used here, so one capturable guard of any kind spoils the wedge
    // as well.
    if (!IsAnyListedPieceCapturable(b, l2)) setting();
}

// Looks for a reason to hold a king that is not yet on the edge as if it were. The tests run from
// the best supported to the roughest, and each later one is tried only while the edge bit is still
// unset.
void TConfiner::PhaseA() {
    if (BlackKingEdgeDistance(b) == 0 || (st.m_bM && n[PC_BQ] != 0)) return;
    const int K = st.m_nK;
    // K = 2 is let in only when fewer than four squares of the second ring are free; a larger K
    // skips straight to the material tests below.
    if (K < 2 || (K == 2 && CountFreeSecondRingSquares(b) < 4)) {
        TSmallSquareList l1{};
        if (ListCapturableSoleGuards(b, l1) == 0) {
            // The trial search stands last so that it runs only after the ply count and the escape
            // test have passed. When any of the three fails, the static pattern gets its turn.
            if (b.m_shPliesLeft > 8 && !HasBlackFigureWithQuietEscape(b) && TryEdgeTrialDepth6(b, &st.m_TrialCache)) {
                Set(SH_KEEPKINGONTHEEDGE);
                ctx.m_bKeepKingOnEdgeStrict = true;
                ctx.m_bKeepKingOnEdgeAlmostStrict = true;
                st.m_bE = false;
                if (K > 0) ctx.m_bEdgeKingHadFlight = true;
                // For K of 0 or 1 a surround bit that was already set stays beside the edge bit;
                // PhaseB may still clear it.
                if (K > 1) Clear(SH_ASSERTBLACKKINGSURROUNDED);
            } else {
                PhaseAFirstPattern();
            }
        }
    }
    // The A end.
    if (!Has(SH_KEEPKINGONTHEEDGE) && K < 2) {
        // A second white queen is enough without a trial.
        if (n[PC_WQ] > 1) SetStrictEdge();
        if (!Has(SH_KEEPKINGONTHEEDGE) && FreeBlackMaterialCount() == 0 && ctx.m_byRootMobileBlackPieces > 1 &&
            !HasZugzwangPositions(b)) {
            // The edge is set provisionally and taken back when the trial fails. The strict flag
            // then stays on, which is harmless to PhaseB because it writes the flag anew whenever
            // it picks the edge.
            Set(SH_KEEPKINGONTHEEDGE);
            ctx.m_bKeepKingOnEdgeStrict = true;
            if (CachedStrictTrial()) {
                st.m_bE = false;
                Clear(SH_ASSERTBLACKKINGSURROUNDED);
            } else {
                Clear(SH_KEEPKINGONTHEEDGE);
            }
        }
        if (!Has(SH_KEEPKINGONTHEEDGE) && K == 0 && WM() <= BM() &&
            SumDlfuFigureValuesGuardingSquare(b, b.BlackKingSquare()) > 4 && CountBlackPiecesWithSafeReply(b) < 3)
            SetStrictEdge();
    }
    // Integer arithmetic: white material of 21 gives 63 / 2 = 31, so Black needs at least 32. No
    // trial confirms this setting or the next one.
    if (!Has(SH_KEEPKINGONTHEEDGE) && WM() > 20 && WM() * 3 / 2 < BM() && K == 0 && HasWhiteMoveKeepingKingBoxed(b))
        SetStrictEdge();
    if (!Has(SH_KEEPKINGONTHEEDGE) && WM() * 2 < BM() && K == 0 && HasBlackCheckNotRefutedByCapture(b))
        SetStrictEdge();
}

void TConfiner::PhaseB() {
    // Stored before the early returns, because PhaseCPass reads m_bT when it works out m_bG even
    // if this phase chooses nothing.
    st.m_bT = IsBlackKingOpenOnOneSide(b);
    if (BlackKingEdgeDistance(b) != 0 && !st.m_bT) return;
    if (st.m_nHeavy > 2 && IsWhiteHeavyPieceAimedAtBlackKing(b) && !HasBlackPawnShieldLow(b)) return;
    // The edge is assumed from here on and the rest decides how strict it is. For a king off the
    // edge it survives only as a strict edge; otherwise the last branch removes it, even if PhaseA
    // had set it.
    Set(SH_KEEPKINGONTHEEDGE);
    // A black figure en prise is likely to go, so it raises both limits by one: two free black
    // figures are too many with u = 0 (2 < 2 fails) but count as few with u = 1 (2 < 3).
    const int u = IsBlackFigureEnPrise(b) ? 1 : 0;
    const bool strictCandidate = IsBlackKingInCorner(b) || int(st.m_bP) + st.m_nWQ + n[PC_WR] != 0 ||
                                 CountFreeBlackFigures(b) < u + 2 ||
                                 CountBlackPiecesWithMoveAvoidingMateInOne(b) < u + 2 || HasZugzwangPositions(b);
    if (strictCandidate) {
        ctx.m_bKeepKingOnEdgeStrict = true;
        if (!CachedStrictTrial()) {
            // When the strict trial fails, the depth 6 trial may still save the strict flag in its
            // almost strict form; without it the edge falls back to plain.
            if (b.m_shPliesLeft > 8 && !HasBlackFigureWithQuietEscape(b) && TryEdgeTrialDepth6(b, &st.m_TrialCache))
                ctx.m_bKeepKingOnEdgeAlmostStrict = true;
            else
                ctx.m_bKeepKingOnEdgeStrict = false;
        }
    } else {
        ctx.m_bKeepKingOnEdgeStrict = false;
    }
    if (BlackKingEdgeDistance(b) == 0 || ctx.m_bKeepKingOnEdgeStrict) {
        Clear(SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED);
        // A plain edge with K below 2 is raised to almost strict without a trial here. If it lasts
        // until PhaseF, the strictness check there puts it to the almost strict trial.
        if (!ctx.m_bKeepKingOnEdgeStrict && b.m_shPliesLeft > 8 && st.m_nK < 2 && !HasBlackFigureWithQuietEscape(b)) {
            ctx.m_bKeepKingOnEdgeStrict = true;
            ctx.m_bKeepKingOnEdgeAlmostStrict = true;
        }
    } else {
        Clear(SH_KEEPKINGONTHEEDGE);
    }
}

// Phase C step 2: which of edge and surround holds a king off the edge.
void TConfiner::PhaseCRoutes(int q7) {
    // Each step can only lead forward. STEP3 leaves the mask as it is, SUB25 asks for the
    // surround, and SUB24 goes on to the light-material route in the second half.
    const int heavy = st.m_nHeavy, minors = n[PC_WB] + n[PC_WN], K = st.m_nK;
    enum { STEP3, SUB22, SUB23, SUB24, SUB25 } at;
    // With q7 = 0, one rook and two minors go to SUB24 (1 < 1 fails), while two rooks go to SUB22
    // (1 < 2). With q7 = 1 it takes three rooks to pass the same test.
    if (heavy == 0 && minors <= 3) at = SUB24;
    else at = (st.m_nWQ > 0 || q7 + 1 < n[PC_WR] || minors > 2) ? SUB22 : SUB24;
    if (at == SUB22) {
        // An edge whose m_bE has been dropped was chosen by PhaseA as strict and is not reopened.
        if (Has(SH_KEEPKINGONTHEEDGE) && !st.m_bE) at = STEP3;
        else if (heavy == 0) at = (HasPromotingWhitePawn(b) || minors > 4) ? SUB23 : SUB25;
        else at = SUB23;
    }
    if (at == SUB23) {
        const int blackFigures = BlackFigures(n);
        // Worked case of the last test: four minors, q7 = 0, three black figures and one white
        // rook give 0 + 2 + 1 = 3 < 4, so the mask is left alone.
        if (st.m_nWQ > 0 || q7 + 1 < n[PC_WR] || (minors > 3 && q7 + (blackFigures - n[PC_WR]) + 1 < minors)) at = STEP3;
        else at = SUB25;
    }
    if (at == SUB25) {
        // With K of 3 or more nothing changes. Either way the return skips the promoted-queen bit
        // at the end of the method.
        if (K < 3) {
            Clear(SH_KEEPKINGONTHEEDGE);
            Set(SH_ASSERTBLACKKINGSURROUNDED);
        }
        return;
    }
    if (at != SUB24) return;
    // R, S, T, U, V of the light-material route.
    enum { R, S, T, U, V } node;
    // R and S are the way stations that may add SH_DONTLOSEANYFIGURES; going directly to T or U
    // avoids it. The pawn limit falls as F grows: F = 2 asks for three pawns near the king, F = 4
    // for one, and from F = 5 the limit is zero or less and cannot send the route to R.
    if (heavy < 2) {
        const int F = st.m_nF;
        if (n[PC_BR] + n[PC_BQ] > 1) node = R;
        else if (F == 1) node = S;
        else if (K > 0) node = R;
        else if (CountWhitePawnsNearBlackKing(b) < 3 - std::max(F - 2, 0)) node = R;
        else node = T;
        if (node == R)
            node = (F > 2 && KingsDistance(b) < 4 && CountWhitePawnsInWideBlackKingZone(b) > 3 &&
                    HasProtectedWhitePawnNextToBlackKing(b))
                       ? U
                       : S;
        if (node == S) {
            if (!st.m_bS1) Set(SH_DONTLOSEANYFIGURES);
            node = U;
        }
    } else {
        node = U;
    }
    if (node == U) node = K < 3 ? T : V;
    // A strict edge from PhaseA, with m_bE dropped, outranks the surround here too.
    if (node == T && (!Has(SH_KEEPKINGONTHEEDGE) || st.m_bE)) {
        Clear(SH_KEEPKINGONTHEEDGE);
        Set(SH_ASSERTBLACKKINGSURROUNDED);
    }
    // Reached by every outcome of the light-material route, V included, as long as Black has a
    // pawn.
    if (n[PC_BP] > 0) Set(SH_DONTLETPROMOTEDQUEENMOVE);
}

// Phase C step 6.5: the one white queen stands where it helps a surround.
bool TConfiner::QueenNearKing() {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    auto empty = [&](int f, int r) { return b.m_aBoard[SquareOf(f, r)] == NO_PIECE; };
    // Three ways to qualify, from cheap to dear: within two squares, a clear file or rank to a
    // square beside the king, or a clear diagonal to one.
    auto test = [&](uint8_t q) {
        const int qf = FileOf(q), qr = RankOf(q), dx = std::abs(qf - kf), dy = std::abs(qr - kr);
        if (std::max(dx, dy) <= 2) return true;
        // The queen is at least three squares away by now, so with dx below 2 the ranks differ by
        // three or more and the step cannot be 0. Queen d1 and king e8: d2 to d6 must be empty,
        // while d7, the square beside the king, is not tested.
        if (dx < 2) {
            // The queen's file up to the rank next to the king on its side.
            const int stop = kr + SignOf(qr - kr), step = SignOf(stop - qr);
            bool clear = true;
            for (int r = qr + step; r != stop && clear; r += step) clear = empty(qf, r);
            if (clear) return true;
        }
        if (dy < 2) {
            const int stop = kf + SignOf(qf - kf), step = SignOf(stop - qf);
            bool clear = true;
            for (int f = qf + step; f != stop && clear; f += step) clear = empty(f, qr);
            if (clear) return true;
        }
        // Neither sign can be 0 here: dx = 0 would mean dy of at least 3 and fail this test. Queen
        // b1 and king e5: the walk passes c2 and d3 and succeeds on e4. Nearness is tested before
        // emptiness, so a piece standing beside the king does not spoil the line.
        if (std::abs(dx - dy) < 3) {
            const int sf = SignOf(kf - qf), sr = SignOf(kr - qr);
            for (int f = qf + sf, r = qr + sr; f >= 0 && f < 8 && r >= 0 && r < 8; f += sf, r += sr) {
                if (std::max(std::abs(f - kf), std::abs(r - kr)) <= 1) return true;
                if (!empty(f, r)) break;
            }
        }
        return false;
    };
    if (b.m_bPieceSquaresTracked) {
        if (b.m_byWhiteQueenSquare < 64 && test(b.m_byWhiteQueenSquare)) return true;
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == WHITE_QUEEN && test(s)) return true;
    }
    // Last resort when the geometry fails. The caller asks only with exactly one white queen, so
    // the first one found is the right one.
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN) return CanWhitePieceAttackBlackKingNeighbour(b, s);
    return false;
}

void TConfiner::PhaseCSurround() {
    const int K = st.m_nK, F = st.m_nF;
    // The surround is not considered when White is ahead by more than one unit of material, when K
    // exceeds 4, or when fewer than two black pieces were mobile at the root.
    if (BM() + 1 < WM() || K > 4 || ctx.m_byRootMobileBlackPieces < 2 || CountBlackRooksNearWhiteKing(b) > 1) return;
    if (BlackKingEdgeDistance(b) != 0) {
        if (!Has(SH_SINGLEQUEENMATE) && (!Has(SH_KEEPKINGONTHEEDGE) || st.m_bG)) {
            // A very small white force, at most four men counted here with fewer than two figures,
            // keeps the present choice if K is above 2.
            const bool keep = WhiteFigures(n) < 2 && n[PC_WB] + 1 + n[PC_WP] + n[PC_WN] + n[PC_WR] + n[PC_WQ] < 6 && K > 2;
            if (!keep) {
                Clear(SH_KEEPKINGONTHEEDGE);
                Set(SH_ASSERTBLACKKINGSURROUNDED);
            }
        }
        return;
    }
    // From here the king stands on the edge, and m_bG, worked out just before in PhaseCPass,
    // decides whether leaving the edge choice is an option at all.
    if (!st.m_bG || K > 3 || IsBlackKingWalledIn(b)) return;
    if (F < 3) {
        if (st.m_nHeavy != 2) return;
        const int freeHeavy = (n[PC_BQ] - CountHeldListedBlackQueens(b)) - CountHeldListedBlackRooks(b) + n[PC_BR];
        if (freeHeavy > 1 && CountBlackPiecesWithSafeMove(b) < 2) return;
    } else if (st.m_nHeavy == 0 && CountFreeSquaresTwoFromBlackKing(b) != 0) {
        return;
    }
    // Nothing black near the king and three white pieces reaching its zone: the edge is good
    // enough and stays.
    if (BlackPiecesInBox5(b) == 0 && CountWhitePiecesReachingBlackKingZone(b) >= 3) return;
    const int K2 = K + CountBlackKingSecondRingFreeSquares(b);
    bool surround = false;
    bool rest = true;  // go on at 6.6
    if (n[PC_WR] >= 2 && F == n[PC_WR] && BM() > WM()) {
        surround = true;
        rest = false;
    } else if (n[PC_WQ] >= 2) {
        // Two queens keep the edge but loosen it to the plain form.
        ctx.m_bKeepKingOnEdgeStrict = false;
        return;
    } else if (n[PC_WQ] == 1 && QueenNearKing()) {
        surround = true;
        rest = false;
    }
    if (rest) {
        TSmallSquareList reach{};
        const int reaching = ListWhitePiecesReachingBlackKingZone(b, &reach);
        // Counts free neighbours that are off the border, since f and r are limited to 1..6. A
        // king on e8 has d7, e7 and f7 to offer, one in a corner only a single square, so the `>
        // 1` test below fails in the corner.
        int innerFree = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
                if ((df || dr) && f >= 1 && f <= 6 && r >= 1 && r <= 6 && !(b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK) &&
                    !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)))
                    ++innerFree;
            }
        if (reaching < 2 && K > 2 && innerFree > 1 && BlackPiecesNextToKing(b) > 1) {
            // K2 - K is simply the number of free second-ring squares, so this asks for fewer than
            // four of them unless a forced mate is being sought.
            surround = true;
        } else if ((K2 - K < 4 || Has(SH_FINDFORCEDMATE)) && CountBlackPawnsNearBlackKing(b) < 4) {
            TSmallSquareList figures{}, defenders{};
            ListWhiteFiguresReachingBlackKingZone(b, figures);
            DropPinnedFromList(b, figures);
            // Pinned figures were dropped from the list first, so three figures that can really
            // move in, with no black figure defending, are enough to stay with a plain edge.
            if (KingsDistance(b) > 4 && figures.m_byCount > 2 && ListBlackFigureDefendersOfBlackKingZone(b, defenders) == 0)
                ctx.m_bKeepKingOnEdgeStrict = false;
            else
                surround = true;
        } else {
            ctx.m_bKeepKingOnEdgeStrict = false;
        }
    }
    if (surround) SurroundRule();
}

// One pass of phase C; true asks for a second pass.
bool TConfiner::PhaseCPass(int pass) {
    // Used as a number in the route limits: a fortified king raises the count of rooks required by
    // one.
    const int q7 = IsBlackKingFortified(b, 1) ? 1 : 0;
    const int K = st.m_nK;
    if (BlackKingEdgeDistance(b) != 0 && !HasPromotingWhitePawn(b)) PhaseCRoutes(q7);
    // A knight and a queen against a crowd of black pieces far away.
    if (BlackKingEdgeDistance(b) != 0 && KingsDistance(b) >= 5 && st.m_nF == 2 && n[PC_WP] == 0 && !st.m_bS1 && n[PC_WN] == 1 &&
        n[PC_WQ] == 1 && BlackPiecesNextToKing(b) <= 1 && q7 == 0 && WM() * 3 / 2 < BM())
        Set(SH_DONTLOSEANYFIGURES);
    // The pawn guard: a lone heavy white piece must not let a pawn on the
    // 7th rank go before it promotes.
    st.m_bS2 = false;
    // Both conditions together mean that White's one figure is a queen or a rook.
    if (KingsDistance(b) < 4 && WhiteFigures(n) == 1 && n[PC_WQ] + n[PC_WR] == 1) {
        bool onSeventh = false;
        for (int f = 0; f < 8 && !onSeventh; ++f) onSeventh = b.m_aBoard[SquareOf(f, 6)] == WHITE_PAWN;
        if (onSeventh && n[PC_WP] < 3 && WM() < BM()) {
            // Every confinement is given up for the sake of the pawn. m_bS2 records this so that
            // PhaseF does not bring in the extended edge or its closing surround; it is reset on
            // each pass, while safe mode, once set, stays.
            Clear(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK | SH_DONTLETBLACKQUEENCHECKTWICE |
                  SH_ASSERTBLACKKINGSURROUNDED);
            Set(SH_DONTLOSEANYFIGURES);
            ctx.m_byDontLoseAnyFiguresMode = 2;
            st.m_bS2 = true;
            SetSafeMode(b);
        }
    }
    // G: the surround analysis applies.
    st.m_bG = false;
    // A chain of vetoes: once g is false the later predicates are not called. m_bG needs m_bE
    // still standing, so a strict edge from PhaseA rules it out.
    if (st.m_bE) {
        bool g = K > 0 || b.m_byBlackKingRank > 0 || CountBlackPawnsNearBlackKing(b) < 3;
        // Equivalent to at least five figures of both colours together.
        g = g && !st.m_bT && WhiteFigures(n) + BlackFigures(n) + 2 >= 7;
        // Vetoes when White has a heavy piece but at most half of Black's material and no black
        // queen is free; having no black queen at all satisfies the last part, 0 == 0.
        g = g && !(WM() * 2 <= BM() && n[PC_WQ] + n[PC_WR] > 0 && n[PC_BQ] == CountHeldListedBlackQueens(b));
        g = g && !(IsBlackKingInCorner(b) && WhiteFigures(n) > 3 && CanBlackCaptureWhiteRookOrQueen(b) &&
                   CountWhiteFiguresNearBlackKing(b) < 2);
        g = g && CountFlightsAfterForcedExchange(b) != 0;
        if (g && WM() < BM()) {
            const int p = HasWhitePawnThreateningPromotion(b) ? 1 : 0;
            TSmallSquareList reach{};
            g = !(n[PC_WQ] + n[PC_WR] + n[PC_WB] + p < 2 && WhiteFigures(n) < 4 &&
                  ListWhitePiecesReachingBlackKingZone(b, &reach) <= 2);
        }
        st.m_bG = g;
    }
    PhaseCSurround();
    // After the pass.
    if (!Has(SH_KEEPKINGONTHEEDGE) && !Has(SH_KEEPKINGWITHINEXTEDGE) && K < 2) Set(SH_ASSERTBLACKKINGSURROUNDED);
    if (b.m_shPliesLeft <= 8) return false;
    // The result can be ignored because success shows as SH_KEYWHITEFIGURE in the mask, which the
    // next test reads.
    if (st.m_nBlackMen > 2 || K > 0) ChooseKeyWhiteFigure(b);
    if (Has(SH_KEYWHITEFIGURE) && Has(SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict) {
        // The kept answer was found before the key figure joined the mask, so it is forgotten and
        // the plain strict trial has to be run again.
        st.m_byTrialS = kTrialNotRun;
        if (!CachedStrictTrial()) {
            ctx.m_bKeepKingOnEdgeStrict = false;
            if (BlackKingEdgeDistance(b) != 0) {
                Clear(SH_KEEPKINGONTHEEDGE);
                // With the edge gone, the routes and the surround have to be judged afresh. Only
                // the first pass may ask for this, which bounds the repetition.
                return pass <= 1;
            }
        }
    }
    return false;
}

void TConfiner::PhaseD() {
    const uint8_t key = ctx.m_byKeyWhiteFigureSquare;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    // A key rook on the king's own border line, such as a rook on a8 against a king on e8, works
    // along the edge, so a surround is turned back into the edge. The `key < 64` test guards the
    // board access.
    if (Has(SH_KEYWHITEFIGURE) && Has(SH_ASSERTBLACKKINGSURROUNDED) && key < 64 && b.m_aBoard[key] == WHITE_ROOK &&
        ((FileOf(key) == kf && (kf == 0 || kf == 7)) || (RankOf(key) == kr && (kr == 0 || kr == 7)))) {
        Clear(SH_ASSERTBLACKKINGSURROUNDED);
        Set(SH_KEEPKINGONTHEEDGE);
    }
    if (Has(SH_ASSERTBLACKKINGSURROUNDED) && !IsQueenKnightAgainstOpenKing(b)) Clear(SH_DONTRECEDEBLACKKING);
    if (BlackKingEdgeDistance(b) == 0 && !IsBlackKingInCorner(b) && Has(SH_KEEPKINGONTHEEDGE)) {
        // Without white queens or rooks the key figure can only be a bishop. It is tied to its
        // line and not counted, so F must then be 5 instead of 4.
        const int k = (Has(SH_KEYWHITEFIGURE) && n[PC_WQ] + n[PC_WR] == 0) ? 1 : 0;
        if (st.m_nF - k >= 4 && st.m_nK <= 2 && st.m_bG && !IsLoneBlackDefenderHeavy(b)) {
            bool goOn = true;
            // With neither black queen nor rook, leaving the edge needs further proof; otherwise
            // goOn stays true.
            if (n[PC_BQ] == 0 && n[PC_BR] == 0)
                goOn = CountWhitePiecesReachingBlackKingZone(b) > 2 || BM() * 3 < WM() ||
                       (HasWhiteMateInTwoOrThreat(b) && n[PC_WQ] + n[PC_WR] > 1);
            if (goOn) {
                // The same exception as in PhaseCSurround: with an empty box and three white
                // pieces reaching the zone, the edge stays in its plain form.
                if (BlackPiecesInBox5(b) == 0 && CountWhitePiecesReachingBlackKingZone(b) > 2) {
                    ctx.m_bKeepKingOnEdgeStrict = false;
                } else {
                    Set(SH_ASSERTBLACKKINGSURROUNDED);
                    Clear(SH_KEEPKINGONTHEEDGE);
                }
            }
        }
    }
    if (st.m_nK == 0 && st.m_nHeavy < 3 && !Has(SH_KEEPKINGONTHEEDGE) && !Has(SH_KEEPKINGWITHINEXTEDGE))
        Set(SH_ASSERTBLACKKINGSURROUNDED);
}

void TConfiner::PhaseF() {
    // The three ways of confining the king, tested together: zero means that no earlier phase has
    // chosen one.
    const uint32_t three = SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;
    if (!(mask & three) && IsBlackKingSurroundable(b, 0)) Set(SH_ASSERTBLACKKINGSURROUNDED);
    if (BlackKingEdgeDistance(b) == 1 && !st.m_bS2) {
        if (!(mask & three)) {
            if (n[PC_WQ] + n[PC_WR] > 0 && TryMaskTrialCached(b, SH_KEEPKINGWITHINEXTEDGE, st.m_byTrialX, &st.m_TrialCache))
                Set(SH_KEEPKINGWITHINEXTEDGE);
        } else if ((mask & three) == SH_ASSERTBLACKKINGSURROUNDED) {
            // The value steers two decisions: 0 means the material and line conditions below must
            // hold instead, and 0xFF keeps the surround next to the extended edge rather than
            // replacing it.
            const uint8_t d = IsQueenAgainstPawnWallPattern(b);
            bool goOn = true;
            if (d == 0)
                goOn = (KingsDistance(b) == 2 ? 1 : 0) + n[PC_WQ] + n[PC_WR] >= 2 && n[PC_WB] + n[PC_WN] >= 1 &&
                       ctx.m_byUnblockedBlackFigures == 0 && CountKingNeighboursOnWhiteRookLines(b) >= 2;
            if (goOn) {
                const bool savedCorner = ctx.m_bKeepKingOnEdgeInclCorner;
                // The flag is raised before the trial so that the search runs under it, and put
                // back if the trial fails.
                if (d == 0) ctx.m_bKeepKingOnEdgeInclCorner = true;
                // A slot of its own, because m_byTrialX may hold an answer found without the
                // corner flag or under another mask.
                uint8_t fresh = kTrialNotRun;
                if (TryMaskTrialCached(b, SH_KEEPKINGWITHINEXTEDGE, fresh, &st.m_TrialCache)) {
                    Set(SH_KEEPKINGWITHINEXTEDGE);
                    if (d == 0xFF) Set(SH_ASSERTBLACKKINGSURROUNDED);
                    else Clear(SH_ASSERTBLACKKINGSURROUNDED);
                } else {
                    ctx.m_bKeepKingOnEdgeInclCorner = savedCorner;
                }
            }
        }
    }
    // A plain edge gives way to the extended edge when the pawns of both sides crowd round the
    // king and a trial under the wider rule succeeds.
    if (st.m_nK <= 1 && Has(SH_KEEPKINGONTHEEDGE) && !ctx.m_bKeepKingOnEdgeStrict && st.m_nF >= 2 && KingsDistance(b) <= 3 &&
        CountWhitePawnsInWideBlackKingZone(b) >= 3 && CountBlackPawnsAroundBlackKing(b) >= 2 &&
        TryMaskTrialCached(b, SH_KEEPKINGWITHINEXTEDGE, st.m_byTrialX, &st.m_TrialCache)) {
        Set(SH_KEEPKINGWITHINEXTEDGE);
        Clear(SH_KEEPKINGONTHEEDGE);
    }
    // A lone black queen free to check: the edge heuristics let it be taken.
    if ((Has(SH_KEEPKINGONTHEEDGE) || Has(SH_KEEPKINGWITHINEXTEDGE)) && n[PC_BQ] - CountHeldListedBlackQueens(b) == 1 &&
        n[PC_WQ] + n[PC_WR] == 0 && !st.m_bP && n[PC_BR] == CountHeldListedBlackRooks(b) &&
        n[PC_BB] == CountHeldListedBlackBishops(b) && n[PC_BN] == CountHeldListedBlackKnights(b)) {
        uint8_t q = 0xFF;
        for (uint8_t s = 0; s < 64 && q == 0xFF; ++s)
            if (b.m_aBoard[s] == BLACK_QUEEN) q = s;
        if (q < 64 && !b.IsSquareAttackedByWhite(FileOf(q), RankOf(q))) {
            ctx.m_byEdgeRelaxCaptures = 1;
            // Zero here also matters to the loop below: it allows a failed edge to be exchanged
            // for another confinement.
            ctx.m_shEdgeRelaxDeferMoves = 0;
            ctx.m_bEdgeRelaxExtEdgeOnly = false;
        }
    }
    // Edge strictness.
    if (Has(SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict && !CachedStrictTrial()) {
        ctx.m_bKeepKingOnEdgeStrict = false;
        if (BlackKingEdgeDistance(b) != 0) Clear(SH_KEEPKINGONTHEEDGE);
    }
    // Runs twice at most: the only way round again is to clear the almost strict flag, and that
    // can happen once. A king off the border starts with d false and needs the corner trial to
    // keep the edge.
    while (Has(SH_KEEPKINGONTHEEDGE) && !ctx.m_bKeepKingOnEdgeStrict) {
        bool d = false;
        if (BlackKingEdgeDistance(b) == 0) {
            // While the almost strict flag stands, its own cached trial answers.
            if (ctx.m_bKeepKingOnEdgeAlmostStrict && st.m_byTrialSA != kTrialNotRun) d = st.m_byTrialSA != 0;
            else d = TryStrictEdgeTrialCached(b, false, false, st.m_byTrialN, &st.m_TrialCache) != 0;
        }
        if (!ctx.m_bKeepKingOnEdgeAlmostStrict && IsBlackKingNearFreeCornerSquare(b)) {
            // The flag is set before the trial and stays set whatever the answer; this trial's
            // result replaces the earlier one.
            ctx.m_bKeepKingOnEdgeInclCorner = true;
            d = TryEdgeTrial(b, false, false, false, &st.m_TrialCache) != 0;
        }
        if (d) break;
        if (ctx.m_bKeepKingOnEdgeAlmostStrict) {
            ctx.m_bKeepKingOnEdgeAlmostStrict = false;
            continue;
        }
        // With a nonzero deferral the edge stays although its trials failed. Otherwise a king
        // whose escape is blocked is surrounded and any other gets the extended edge.
        if (ctx.m_shEdgeRelaxDeferMoves == 0) {
            const bool blocked = IsBlackKingEscapeBlocked(b);
            Clear(SH_KEEPKINGONTHEEDGE);
            Set(blocked ? SH_ASSERTBLACKKINGSURROUNDED : SH_KEEPKINGWITHINEXTEDGE);
        }
        break;
    }
    if (!Has(SH_KEEPKINGONTHEEDGE) && !Has(SH_KEEPKINGWITHINEXTEDGE) && st.m_nK <= 2 && !st.m_bS2 && WhiteFigures(n) > 2)
        Set(SH_ASSERTBLACKKINGSURROUNDED);
}

}  // namespace

// Runs the first phases in their fixed order: PhaseC reads what A and B left in the state, and D
// corrects what C chose. The parameter word is computed once at the end because it has to match
// the final mask.
void ChooseKingConfinementAtoD(TChessboard& b, TChoiceState& st) {
    TConfiner c(b, st);
    c.PhaseA();
    c.PhaseB();
    for (int pass = 1; pass <= 2; ++pass)
        if (!c.PhaseCPass(pass)) break;
    c.PhaseD();
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Belongs after ChooseKingConfinementAtoD with the same state: it relies on the trial slots and on
// m_bS2 from there. The parameter word is renewed since the mask may have changed.
void ChooseKingConfinementF(TChessboard& b, TChoiceState& st) {
    TConfiner c(b, st);
    c.PhaseF();
    b.m_nHeurParams = ComputeHeurParams(b);
}

// A late correction for one case: Black's single safe move belongs to a rook, the edge is strict,
// no white diagonal piece bears on the king's diagonal and no black piece stands beside the king.
// The surround then replaces the edge. The square is checked against 64 before it indexes the
// board.
void ChooseKingConfinementH(TChessboard& b, const TChoiceState& st) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    if (st.m_bySafeMoveCount != 1 || st.m_bySafeMoveSquare >= 64 || b.m_aBoard[st.m_bySafeMoveSquare] != BLACK_ROOK) return;
    if (!(b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) || !ctx.m_bKeepKingOnEdgeStrict || IsWhiteDiagonalPieceOnBlackKingDiagonal(b))
        return;
    if (BlackPiecesNextToKing(b) != 0) return;
    b.m_nHeuristics = (b.m_nHeuristics & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED;
    b.m_nHeurParams = ComputeHeurParams(b);
}
