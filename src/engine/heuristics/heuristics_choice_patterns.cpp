// The closing pattern steps of the automatic choice of special heuristics
// that rest on the king, edge, march and material pattern tests.
#include "engine/run/search_context.h"
#include "engine/heuristics/material_counts.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"

using namespace material;

void ApplyChoiceKingMarchAndSweepingRook(TChessboard& b) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    uint32_t& mask = b.m_nHeuristics;

    if (CanWhiteKingMarchToBlackKing(b, true) || CanForceWhiteKingMarch(b, 1)) b.m_shBoardFlags |= BF_KING_MARCH;

    // Sweeping rook, unless the key figure is that rook and better kept.
    if (IsSweepingWhiteRookApplicable(b)) {
        mask |= SH_SWEEPINGWHITEROOK;
        const uint8_t key = ctx.m_byKeyWhiteFigureSquare;
        if ((mask & SH_KEYWHITEFIGURE) && key < 64 && b.m_aBoard[key] == WHITE_ROOK &&
            (n[PC_WR] == 1 || RankOf(key) == 0)) {
            if (IsSweepingRookPreferred(b)) mask &= ~uint32_t(SH_KEYWHITEFIGURE);
            else mask &= ~uint32_t(SH_SWEEPINGWHITEROOK);
        }
    }
    b.m_nHeurParams = ComputeHeurParams(b);
}

void ApplyChoiceExtEdgeAndCorner(TChessboard& b) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    uint32_t& mask = b.m_nHeuristics;

    if ((mask & SH_KEEPKINGWITHINEXTEDGE) && IsExtEdgeStrictApplicable(b)) ctx.m_bExtEdgeStrict = true;

    // Bishops of one colour against rook pawns: the king is held near the
    // corner the bishops cannot cover.
    if (const uint8_t r = ChooseKingNearCornerDistance(b)) {
        mask |= SH_KEEPKINGNEARCORNER | SH_DONTLETPROMOTEDQUEENMOVE;
        ctx.m_chNearCornerDistance = int8_t(r);
        mask &= ~uint32_t(SH_DONTLETPROMOTEDFIGUREMOVE | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE);
        if (n[PC_WB] >= 4) mask |= SH_ASSERTBLACKKINGSURROUNDED;
        else mask &= ~uint32_t(SH_ASSERTBLACKKINGSURROUNDED);
    }
    b.m_nHeurParams = ComputeHeurParams(b);
}

void ApplyChoiceAssertBKSStrict(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if ((b.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) && Material(n, 1) > Material(n, 0)) ChooseAssertBKSStrict(b);
}

void ApplyChoiceSafeModeForSingleWhitePiece(TChessboard& b) {
    const bool* safe = RelaxationFieldsOf(b).m_pSafeMode;
    if (safe && !*safe) SetSafeModeForSingleWhitePiece(b);
}
