#pragma once
// The mask bits of the pruning test's rows, one entry per row that has a
// bit, in the order they run, for the tests that switch one row on at a time.
#include <cstdint>

#include "engine/run/search_context.h"

#include "engine/heuristics/special_heuristic.h"

struct PruningRowBit {
    const char* name;
    uint32_t bit;
};

inline constexpr PruningRowBit kPruningRowBits[] = {
    {"SH_3MOVESTOMATE", SH_3MOVESTOMATE},
    {"SH_SAVEQUEEN/ROOK", SH_SAVEQUEENROOK},
    {"SH_DONTLETFIGUREUNBLOCK", SH_DONTLETFIGUREUNBLOCK},
    {"SH_DONTLETPROMOTEDQUEENMOVE", SH_DONTLETPROMOTEDQUEENMOVE},
    {"SH_DONTLETPROMOTEDFIGUREMOVE", SH_DONTLETPROMOTEDFIGUREMOVE},
    {"SH_KEYLINE", SH_KEYLINE},
    {"SH_KEYDIAGONAL", SH_KEYDIAGONAL},
    {"SH_DONTLETBLACKQUEENCHECKTWICE", SH_DONTLETBLACKQUEENCHECKTWICE},
    {"SH_DONTLOSEANYFIGURES", SH_DONTLOSEANYFIGURES},
    {"SH_AREKINGSNEAR", SH_AREKINGSNEAR},
    {"SH_KEEPKINGNEARCORNER", SH_KEEPKINGNEARCORNER},
    {"SH_KEEPKINGONTHEEDGE", SH_KEEPKINGONTHEEDGE},
    {"SH_KEEPKINGWITHINEXTEDGE", SH_KEEPKINGWITHINEXTEDGE},
    {"SH_ASSERTBLACKKINGSURROUNDED", SH_ASSERTBLACKKINGSURROUNDED},
    {"SH_CAPTUREKNIGHT", SH_CAPTUREKNIGHT},
    {"SH_KEYWHITEFIGURE", SH_KEYWHITEFIGURE},
    {"SH_REDUCTIONTOGLOBREGPOS", SH_REDUCTIONTOGLOBREGPOS},
    {"SH_ZUGZWANGTRIANGLES", SH_ZUGZWANGTRIANGLES},
    {"SH_DONTLEAVEMAINDIAGONAL", SH_DONTLEAVEMAINDIAGONAL},
    {"SH_SEASNAKE", SH_SEASNAKE},
    {"SH_SWEEPINGWHITEROOK", SH_SWEEPINGWHITEROOK},
    {"SH_ONECOLORPLAYPOSSIBLE", SH_ONECOLORPLAYPOSSIBLE},
};

// The rows' qualifiers in the search context: the plain forms, then the
// strict ones.
inline void SetPruningQualifiers(TSearchContext& ctx, bool strict) {
    ctx.m_chNearCornerDistance = 1;
    ctx.m_bKeepKingOnEdgeStrict = strict;
    ctx.m_bKeepKingOnEdgeAlmostStrict = strict;
    ctx.m_bExtEdgeStrict = strict;
    ctx.m_bAssertBKSStrict = strict;
    ctx.m_bCaptureKnightTraced = strict;
    ctx.m_bDontLetPromotedStrict = strict;
    // The save-queen row's immediate form goes with the strict ones.
    ctx.m_bySaveQueenRookMode = strict ? 0 : 1;
}

// The forms a row is tried in: plain, strict, and (for the surround row,
// the only one that has it) the reduced form of search flag 0x2, which the
// line keeps from its root.
enum class PruningForm : uint8_t { Plain, Strict, Reduced };
inline constexpr PruningForm kPruningForms[] = {PruningForm::Plain, PruningForm::Strict, PruningForm::Reduced};
inline const char* FormName(PruningForm form) {
    return form == PruningForm::Plain ? "" : form == PruningForm::Strict ? " strict" : " reduced";
}
inline bool HasForm(const PruningRowBit& row, PruningForm form) {
    return form != PruningForm::Reduced || row.bit == SH_ASSERTBLACKKINGSURROUNDED;
}
inline void SetPruningForm(TChessboard& root, PruningForm form) {
    SetPruningQualifiers(*root.m_pSearchContext, form == PruningForm::Strict);
    if (form == PruningForm::Reduced) root.m_shSearchFlags = int16_t(root.m_shSearchFlags | 0x2);
}

// The SH_DONTLETFIGUREUNBLOCK list for a root position: the black figures
// within two steps of the black king (at most 8), in the per-board form (the
// figures followed from board to board) or the context's fixed squares.
inline void ListBlackFiguresNearKing(TChessboard& root, bool perBoard) {
    TSearchContext& ctx = *root.m_pSearchContext;
    const uint8_t k = root.BlackKingSquare();
    uint8_t n = 0;
    for (uint8_t s = 0; s < 64 && n < 8; ++s) {
        const uint8_t c = root.m_aBoard[s];
        const int df = int(s & 7) - int(k & 7), dr = int(s >> 3) - int(k >> 3);
        if (!(c & COLOUR_BLACK) || c == BLACK_KING || c == BLACK_PAWN || df * df > 4 || dr * dr > 4) continue;
        ctx.m_aDLFUSquares[n] = root.m_aDLFUBoardSquares[n] = s;
        ++n;
    }
    for (uint8_t i = n; i < 8; ++i) ctx.m_aDLFUSquares[i] = root.m_aDLFUBoardSquares[i] = NO_SQUARE;
    ctx.m_byDLFUCount = n;
    ctx.m_bDLFUPerBoard = perBoard;
}
