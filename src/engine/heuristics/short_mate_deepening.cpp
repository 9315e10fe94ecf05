#include "engine/heuristics/short_mate_deepening.h"

#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/heuristics/special_heuristic.h"
#include "stores/registers/temporary_register.h"
#include "engine/mate/mate_search.h"
#include "engine/analysis/nested_deepening.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/analysis/white_move_analysis_frame.h"

uint8_t FindMateInPlies(TChessboard& board, uint16_t plies, TMove& key, bool store, TMoveTree* node) {
    const TMove none{0, 0, 0, 0};
    key = none;
    // Only a proof counts: a register answer passed on is no key move.
    if (NestedSearchWhiteToMove(board, plies, &key, store, node) != 1) return 0;
    // The nested search's mate-in-one probe proves without naming the move;
    // the reporting test names it.
    if (TMove::IsSameMove(key, none) && IsMateInOneSweepingRook(board)) key = board.m_pSearchContext->m_LastMateMove;
    return 1;
}

namespace white_move_analysis {

namespace {

int CountNonKingPieces(const TChessboard& b) {
    int n = 0;
    for (const uint8_t count : b.m_aPieceCounts) n += count;
    return n;
}

// The register gate: false when the global register answers the position
// (search flag 0x800 set), true when the deepening is to run. Beyond five
// pieces a register is looked for only where the single-queen mate may
// apply.
bool ShouldDeepen(TChessboard& b) {
    const bool mayProbe = CountNonKingPieces(b) <= 5 || (b.m_nHeuristics & SH_SINGLEQUEENMATE) ||
                          IsSingleQueenMatePattern(b, false) || IsSingleQueenMatePattern(b, true);
    return IsGlobalRegisterOutOfReach(b, mayProbe);
}

// Bucket count of the problem's temporary register for a search of
// `rootTotal` half-moves.
uint32_t BucketCountFor(int rootTotal) {
    if (rootTotal < 15) return 0x4000;
    if (rootTotal < 23 || (GetTemporaryRegisterBudget() >> 20) <= 8192) return 0x80000;
    return 0x400000;
}

// After a pass without a mate its doubtful entries (kept in the
// sub-registers) go, and the tables are sized again.
void ResetTemporaryRegister(TChessboard& b) {
    TAggregatedTemporaryChessboardRegister* reg = TemporaryRegisterOf(b);
    if (reg == nullptr) return;
    reg->Clear(-1, false);
    reg->SetBucketCount(BucketCountFor(ProblemSearchPliesOf(b)), true);
}

// The capture-knight qualifier marks the pass's register entries apart.
void SetShortMatePass(TChessboard& b, bool on) {
    b.m_pSearchContext->m_byCaptureKnightQualifier = on ? 1 : 0;
    b.m_nHeurParams = ComputeHeurParams(b);
}

}  // namespace

bool RunShortMateDeepening(TChessboard& b, TMove& key) {
    if (b.m_aPieceCounts[PC_BP] != 0) return false;
    const uint8_t* c = b.m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 1) return false;
    if (b.m_shPliesLeft != b.m_shPliesTotal) return false;
    if (!ShouldDeepen(b)) return false;

    TSearchContext& ctx = *b.m_pSearchContext;
    b.m_shSearchFlags = int16_t(uint16_t(b.m_shSearchFlags) & ~uint16_t(SF_GLOBAL_REGISTER_AT_HAND));
    SetShortMatePass(b, true);
    bool found = false;
    const uint16_t plies = b.m_shPliesLeft;
    for (uint16_t d = 1; d <= plies / 2 && !found; d = uint16_t(d + 2)) {
        ctx.m_shNestedHorizon = uint16_t(plies - d);
        ctx.m_shNestedDepth = d;
        found = FindMateInPlies(b, d, key, true, nullptr) != 0;
        if (!found) ResetTemporaryRegister(b);
        ctx.m_shNestedDepth = 0;
    }
    SetShortMatePass(b, false);
    return found;
}

}  // namespace white_move_analysis
