#include "engine/heuristics/heuristics_params.h"

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

namespace {

// Shifts by 32 or more take the amount modulo 32 (without undefined behaviour).
constexpr uint32_t Shl(uint32_t x, uint32_t s) { return x << (s & 31u); }

// Value of a signed byte entering the unsigned word (borrows from the
// higher fields when negative).
constexpr uint32_t Signed(int8_t x) { return static_cast<uint32_t>(static_cast<int32_t>(x)); }

// List value of SH_DONTLETFIGUREUNBLOCK: which men of the reference board
// the listed squares hold, and where the listed pieces went since.
uint32_t DlfuListValue(const TChessboard& board, const TSearchContextData& c, const THeuristicsInputs& in) {
    const TChessboard* ref = c.m_pLineRootBoard;
    if (in.m_bSearchFromCurrentPosition) {
        ref = &board;
        while (ref->m_pParent != nullptr) ref = ref->m_pParent;
    }
    if (ref == nullptr) ref = &board;
    const bool pawns = c.m_bDLFUListHasPawn;  // alias m_bDLFUListHasPawns
    const bool atRoot = c.m_bDLFUListAtRoot;  // alias m_bDLFUListBuiltAtRoot
    auto counted = [&](uint8_t piece) {
        if ((piece & COLOUR_BLACK) == 0) return false;
        return (piece & KIND_MASK) != KIND_PAWN || pawns;
    };
    const uint8_t* pc = ref->m_aPieceCounts;
    const uint32_t n = pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] + (pawns ? pc[PC_BP] : 0) + 1u;
    uint32_t d = Shl(atRoot ? 1u : 0u, n);
    uint64_t moved = 0;
    uint32_t s = 0;
    const unsigned count = c.m_byDLFUCount < 8 ? c.m_byDLFUCount : 8;  // the list holds 8
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t q = atRoot ? c.m_aDLFUSquares[i] : c.m_aDLFUOriginSquares[i];
        // Ordinal of the man on q; a square without a counted man gives the
        // number of all counted men.
        uint32_t k = 0;
        for (unsigned sq = 0; sq < 64; ++sq) {
            if (!counted(ref->m_aBoard[sq])) continue;
            if (sq == q) break;
            ++k;
        }
        d |= Shl(1u, k);
        if (!atRoot && c.m_aDLFUSquares[i] != c.m_aDLFUOriginSquares[i]) {
            moved = moved * 64 + c.m_aDLFUSquares[i];
            s += 6;
        }
    }
    if (c.m_bDLFUPerBoard) d += 1;
    if (!atRoot) d = s == 0 ? d * 2 + 1 : Shl(d, s + 1) + static_cast<uint32_t>(moved);
    return d;
}

}  // namespace

uint32_t ComputeHeurParamsFromInputs(const TChessboard& board, const THeuristicsInputs& in) {
    const uint32_t mask = board.m_nHeuristics;
    if (mask == 0) return 0;
    static const TSearchContextData kClear{};
    const TSearchContextData& c = board.m_pSearchContext ? *board.m_pSearchContext : kClear;
    const uint32_t flags = board.m_shBoardFlags;

    const uint32_t d = (mask & SH_DONTLETFIGUREUNBLOCK) ? DlfuListValue(board, c, in) : 0;
    uint32_t v = d * 2 + (c.m_bApplyDLFUDynamically ? 1u : 0u);  // alias m_bCanApplyDLFUDynamically
    if (mask & SH_KEYWHITEFIGURE) v = v * 64 + Signed(static_cast<int8_t>(c.m_byKeyWhiteFigureSquare));

    // Earlier bits end up higher in the word.
    if (mask & SH_KEEPKINGONTHEEDGE) {
        const uint32_t a = c.m_bKeepKingOnEdgeStrict && !(flags & 0x8000) ? 1 : 0;
        const uint32_t b = c.m_bKeepKingOnEdgeAlmostStrict ? 1 : 0;
        const uint32_t e = (flags & 0x100) ? 1 : 0;
        const uint32_t corner = c.m_bKeepKingOnEdgeInclCorner ? 1 : 0;  // alias m_bInclCorner
        v = v * 16 + 8 * a + 4 * b + 2 * e + corner;
    }
    if (mask & SH_ONECOLORPLAYPOSSIBLE) v = v * 4 + (board.m_byOneColorPlay & 3u);
    if (mask & SH_ZUGZWANGTRIANGLES)
        v = (v * 64 + Signed(static_cast<int8_t>(c.m_ZugzwangTriangle.m_aZugzwangTriangle[3]))) * 64 +
            Signed(static_cast<int8_t>(c.m_ZugzwangTriangle.m_aZugzwangRookSquares[0]));
    if (mask & SH_KEEPKINGWITHINEXTEDGE)
        v = v * 16 + 8 * (c.m_byEdgeRelaxCaptures != 0) + 4 * (c.m_bKeepKingOnEdgeInclCorner ? 1u : 0u) +
            2 * (c.m_bExtEdgeStrict ? 1u : 0u) + ((flags & 0x100) ? 1u : 0u);
    if (mask & SH_SAVEQUEENROOK) v = v * 4 + 2 * (c.m_bySaveQueenRookMode != 0) + ((flags & 0x20) ? 1u : 0u);
    if (mask & SH_DONTLOSEANYFIGURES) v = v * 4 + c.m_byDontLoseAnyFiguresMode;  // alias m_byDontLoseFiguresMode
    if (mask & SH_ASSERTBLACKKINGSURROUNDED) v = v * 2 + (c.m_bAssertBKSStrict ? 1u : 0u);
    // m_byCaptureKnightMode = m_byCaptureKnightQualifier.
    if (mask & SH_CAPTUREKNIGHT) v = v * 2 + (c.m_byCaptureKnightQualifier != 0 ? 1u : 0u);
    if (mask & SH_SKIPWORSTWHITEMOVES) v = v * 2 + 1;
    if (mask & SH_KEEPKINGNEARCORNER) {
        const int L = c.m_chNearCornerDistance;  // alias m_chKeepKingNearCornerLimit
        const int8_t t = static_cast<int8_t>(L + 1 + (L < 0 ? 1 : 0));
        v = v * 8 + Signed(t);
    }
    if (mask & SH_FINDFORCEDMATE) {
        const uint32_t e = (v * 8 + Signed(c.m_chFFMLevel)) * 8;
        v = c.m_bFFMCustom ? 2 * e - 18 : 2 * (e + Signed(c.m_chVerifyHeuristics)) - 28;
        v += c.m_bFFMPreliminary ? 1u : 0u;
    }
    if (mask & SH_SINGLEQUEENMATE) v = v * 4 + c.m_bySingleQueenMatePhase;
    return v;
}
