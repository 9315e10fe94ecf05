// Row 10 of the pruning test, SH_DONTLOSEANYFIGURES: a black reply that wins
// a white figure (or, by the qualifier, a pawn) refutes the line unless
// White mates quickly anyway or keeps the black king boxed in.
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/detail/probes.h"
#include "engine/heuristics/material_counts.h"
#include "board/geometry.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_services.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/special_heuristics.h"

using namespace material;

namespace {

using forced_mate::CountBlackKingFlightsKingLifted;

// Set by the white-to-move nodes when White's last move took a black figure
// while the heuristic is on.
constexpr uint16_t kWhiteTookFigure = 0x2000;

bool IsFigure(uint8_t code) { return (code & KIND_MASK) >= KIND_BISHOP; }

bool HasBlackKingFlight(TChessboard& b) { return HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank); }

// TChessboard::LookForQuickerMate11OnEdge / ...9OnEdge: the quicker-mate
// search with the black king held on the edge when it stands there (or on
// b2, g2, b7, g7); every field changed is put back.
bool LookForQuickerMateOnEdge(TChessboard& b, bool (*search)(TChessboard&)) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint32_t heuristics = b.m_nHeuristics, params = b.m_nHeurParams;
    const bool breach = (b.m_shBoardFlags & BF_EDGE_BREACH) != 0;
    const bool inclCorner = ctx.m_bKeepKingOnEdgeInclCorner, strict = ctx.m_bKeepKingOnEdgeStrict,
               almostStrict = ctx.m_bKeepKingOnEdgeAlmostStrict, onAdvancedPawn = ctx.m_bEdgeRelaxOnAdvancedPawn;
    const uint8_t relaxCaptures = ctx.m_byEdgeRelaxCaptures;  // "on figure(s) captured"
    const int ring = std::max(EdgeDistanceTable[b.m_byBlackKingFile], EdgeDistanceTable[b.m_byBlackKingRank]);
    if (BlackKingEdgeDistance(b) == 0 || ring == 1) {
        b.m_nHeuristics |= SH_KEEPKINGONTHEEDGE;
        ctx.m_bKeepKingOnEdgeInclCorner = true;
        ctx.m_bKeepKingOnEdgeStrict = ctx.m_bKeepKingOnEdgeAlmostStrict = ctx.m_bEdgeRelaxOnAdvancedPawn = false;
        ctx.m_byEdgeRelaxCaptures = 0;
        b.m_shBoardFlags &= uint16_t(~BF_EDGE_BREACH);
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    const bool mate = search(b);
    b.m_nHeuristics = heuristics;
    b.m_nHeurParams = params;
    if (breach) b.m_shBoardFlags |= BF_EDGE_BREACH;
    ctx.m_bKeepKingOnEdgeInclCorner = inclCorner;
    ctx.m_bKeepKingOnEdgeStrict = strict;
    ctx.m_bKeepKingOnEdgeAlmostStrict = almostStrict;
    ctx.m_bEdgeRelaxOnAdvancedPawn = onAdvancedPawn;
    ctx.m_byEdgeRelaxCaptures = relaxCaptures;
    return mate;
}

// White can take the lone black figure on x.
bool CanWhiteTakeOn(TChessboard& b, uint8_t x) {
    const uint8_t wk = b.WhiteKingSquare();
    const bool kingTakes = KingDistance(wk, x) == 1 && !b.IsSquareAttackedByBlackIgnoringSquare(x & 7, x >> 3, wk);
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != int8_t(x)) return kingTakes;
    uint8_t taker = 0;
    return kingTakes || b.FindWhiteNonKingPieceCapturingOnSquare(x & 7, x >> 3, &taker);
}

}  // namespace

bool LookForQuickerMate11OnEdge(TChessboard& board) { return LookForQuickerMateOnEdge(board, &LookForQuickerMate11); }
bool LookForQuickerMate9OnEdge(TChessboard& board) { return LookForQuickerMateOnEdge(board, &LookForQuickerMate9); }

TRowOutcome DontLoseAnyFiguresRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    if (b.m_shBoardFlags & kWhiteTookFigure)
        return HasBlackKingFlight(b) ? DoubtfulCut(SH_DONTLOSEANYFIGURES) : RowPasses();
    const TChessboard* p1 = b.m_pParent;
    const uint8_t s = b.m_LastMove.m_byTo;
    if (p1 == nullptr || !(p1->m_aBoard[s] & COLOUR_WHITE)) return RowPasses();
    const uint8_t captured = p1->m_aBoard[s];
    const uint8_t mode = f.Context().m_byDontLoseAnyFiguresMode;
    // The start counts the king, the position's count does not: the first
    // figure lost is already judged.
    if (mode == 0 && WhiteFigures(b) >= ProblemStartMaterial(b).m_byStartWhiteFigures - 1 -
                                            f.Context().m_byDontLoseFiguresAllowance)
        return RowPasses();
    if (captured == WHITE_PAWN && !(mode == 1 || (mode >= 2 && (s >> 3) >= 5))) return RowPasses();
    const TChessboard* p2 = p1->m_pParent;
    if (p2 != nullptr && (p2->m_aBoard[s] & COLOUR_BLACK) && IsFigure(p2->m_aBoard[s])) return RowPasses();
    if (IsMateInOne(b)) return RowKeeps();

    bool probe = false, mate = false;
    if (captured == WHITE_PAWN) {
        if (b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WQ] != 0) {
            if (BlackFigures(b) == 0) return RowPasses();
            probe = true;
            mate = LookForQuickerMate11OnEdge(b);
        }
    } else if (BlackFigures(b) == 0) {
        probe = true;
        mate = LookForQuickerMate9OnEdge(b);
    } else if (BlackFigures(b) == 1) {
        const uint8_t x = FirstSquareWith(b, core::detail::IsBlackFigure);
        if (x < 64 && CanWhiteTakeOn(b, x)) {
            probe = true;
            mate = LookForQuickerMate9OnEdge(b);
        }
    }
    if (probe && mate) return RowKeeps();

    const uint8_t* n = b.m_aPieceCounts;
    const bool boxedIn = !HasBlackKingFlight(b) && WhiteFigures(b) >= 1 &&
                         (n[PC_WR] || n[PC_WQ] || n[PC_WB] + n[PC_WN] > 1 || n[PC_WP] > 1);
    if (!boxedIn) {
        if (CountBlackKingFlightsKingLifted(b) > 1 || WhiteFigures(b) <= 1 || !HasSafeNonRepeatingWhiteMove(b, NO_SQUARE, 0))
            return DoubtfulCut(SH_DONTLOSEANYFIGURES);
    }
    f.Mark(0x80);
    return RowPasses();
}
