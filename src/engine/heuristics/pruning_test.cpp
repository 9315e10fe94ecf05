// The frame of the pruning test: nesting, the check test that precedes all
// heuristics, the fixed order of the rows and the reason record of the twin.
#include "engine/heuristics/pruning_test.h"

#include "engine/predicates/check_answers.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"

namespace {

// Rows 4 to 22: the tests of single heuristics, in the order they run. A row
// whose bits are all clear in the mask passes at once.
struct TRow {
    uint32_t m_nBits;
    TRowOutcome (*m_pTest)(TPruneFrame&);
};
constexpr TRow kHeuristicRows[] = {
    {SH_SAVEQUEENROOK, &SaveQueenRookRow},                  // row 4
    {SH_DONTLETFIGUREUNBLOCK, &DontLetFigureUnblockRow},    // row 5
    {SH_DONTLETPROMOTEDQUEENMOVE, &PromotedQueenMoveRow},    // row 6
    {SH_DONTLETPROMOTEDFIGUREMOVE, &PromotedFigureMoveRow},  // row 7
    {SH_KEYLINE | SH_KEYDIAGONAL, &KeyLineRow},           // row 8
    {SH_DONTLETBLACKQUEENCHECKTWICE, &BlackQueenCheckTwiceRow},  // row 9
    {SH_DONTLOSEANYFIGURES, &DontLoseAnyFiguresRow},      // row 10
    {SH_AREKINGSNEAR, &AreKingsNearRow},                  // row 11
    {SH_KEEPKINGNEARCORNER, &KeepKingNearCornerRow},      // row 12
    {SH_KEEPKINGONTHEEDGE, &KeepKingOnTheEdgeRow},        // row 13
    {SH_KEEPKINGWITHINEXTEDGE, &KeepKingWithinExtendedEdgeRow},  // row 14
    {SH_ASSERTBLACKKINGSURROUNDED, &AssertBlackKingSurroundedRow},  // row 15
    {SH_CAPTUREKNIGHT, &CaptureKnightRow},                // row 16
    {SH_KEYWHITEFIGURE, &KeyWhiteFigureRow},              // row 17
    {SH_REDUCTIONTOGLOBREGPOS | SH_ZUGZWANGTRIANGLES, &ReductionRow},  // row 18
    {SH_DONTLEAVEMAINDIAGONAL, &MainDiagonalRow},         // row 19
    {SH_SEASNAKE, &SeaSnakeRow},                          // row 20
    {SH_SWEEPINGWHITEROOK, &SweepingRookRow},             // row 21
    {SH_ONECOLORPLAYPOSSIBLE, &OneColourRow},             // row 22
};

constexpr size_t kRowCount = sizeof kHeuristicRows / sizeof kHeuristicRows[0];

// The rows a mask asks for, in their order: the mask changes seldom along
// a search, so the list is kept per thread for the last mask seen.
struct TActiveRows {
    uint32_t m_nMask = 0;
    uint8_t m_byCount = 0;
    uint8_t m_aRows[kRowCount] = {};
};

TActiveRows ActiveRowsOf(uint32_t mask) {
    thread_local TActiveRows last;
    if (last.m_nMask != mask) {
        last.m_nMask = mask;
        last.m_byCount = 0;
        for (uint8_t i = 0; i < kRowCount; ++i)
            if (mask & kHeuristicRows[i].m_nBits) last.m_aRows[last.m_byCount++] = i;
    }
    // A copy: a row's own trials run the pruning test under other masks.
    return last;
}

TRowOutcome RunRows(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const uint32_t mask = b.m_nHeuristics;
    // Row 1 runs before the check test, whatever else the mask holds.
    if (mask & SH_3MOVESTOMATE) {
        const TRowOutcome o = ThreeMovesToMateRow(f);
        if (o.m_Kind != TRowOutcome::Pass) return o;
    }
    // Row 2: a reply that checkmates White ends the line for certain; the
    // twin records no reason for it.
    if (IsWhiteCheckmated(b)) return {TRowOutcome::Cut, PRUNE_NO_MATE, 0, false};
    // Row 3: without heuristics or half-moves only the material tests run.
    if (mask != 0 && b.m_shPliesLeft != 0) {
        const TActiveRows rows = ActiveRowsOf(mask);
        for (uint8_t i = 0; i < rows.m_byCount; ++i) {
            const TRowOutcome o = kHeuristicRows[rows.m_aRows[i]].m_pTest(f);
            if (o.m_Kind != TRowOutcome::Pass) return o;
        }
    }
    return MaterialRow(f);
}

template <bool Record>
int8_t PruneT(TChessboard& b, TMove* reply) {
    // A record outside a search context (a window command's copy) has no
    // ply stack for the trial positions: nothing is judged.
    if (b.m_pSearchContext == nullptr) return PRUNE_KEEP;
    TSearchContext& ctx = *b.m_pSearchContext;
    ++ctx.m_byPruningNesting;
    TPruneFrame frame{b, reply};
    const TRowOutcome o = RunRows(frame);
    --ctx.m_byPruningNesting;
    switch (o.m_Kind) {
    case TRowOutcome::Cut:
        if constexpr (Record) {
            if (o.m_bRecordsReason) ctx.m_nDoubtfulReason = o.m_nReason;
        }
        return o.m_chVerdict;
    case TRowOutcome::Keep:
        return PRUNE_KEEP;
    case TRowOutcome::Pass:
        break;
    }
    return frame.m_bProbeUncertain ? PRUNE_UNCERTAIN_KEEP : PRUNE_KEEP;
}

}  // namespace

bool IsWhiteCheckmated(TChessboard& b) {
    // CanWhiteEscapeCheck (alias CanWhiteParryCheckWithoutKing) looks at the
    // king's flights first and confirms a "no" by White's legal evasions, so
    // the answer is exact.
    return b.m_chWhiteChecker >= 0 && !CanWhiteEscapeCheck(b);
}

int8_t PruneBySpecialHeuristics(TChessboard& board, TMove* pBlackReply) { return PruneT<false>(board, pBlackReply); }

int8_t PruneBySpecialHeuristicsRecordingReason(TChessboard& board, TMove* pBlackReply) {
    return PruneT<true>(board, pBlackReply);
}
