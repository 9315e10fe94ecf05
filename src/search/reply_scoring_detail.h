#pragma once
// Small helpers shared by the rule groups of the reply scoring.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/probes.h"
#include "core/search_context.h"
#include "search/reply_scoring.h"

namespace reply_scoring {

// The light-board rule: a bishop or knight counts 3 when the node has no
// queen and no rook of either side (with the pawn clause: and no promotable
// black pawn was found).
inline int ReducedValue(uint8_t code, const TChessboard& node, const TReplyAnalysis& a, bool pawnClause) {
    const int v = core::detail::ReducedValueOfKind(code);
    const uint8_t* pc = node.m_aPieceCounts;
    const bool light = pc[PC_WQ] + pc[PC_BQ] + pc[PC_WR] + pc[PC_BR] == 0 && !(pawnClause && a.m_bPromotablePawnFound);
    return v == 2 && light ? 3 : v;
}

inline bool GivesCheck(const TReplyScore& s) { return s.m_pReply->m_chWhiteChecker >= 0; }
inline bool Captures(const TReplyScore& s) { return s.m_byCapturedKind != 0; }
inline uint8_t To(const TReplyScore& s) { return s.m_Move.m_byTo; }
inline uint8_t From(const TReplyScore& s) { return s.m_Move.m_byFrom; }

inline uint8_t WhiteFigureCount(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    return uint8_t(pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN]);
}

inline TSearchContext& Context(const TChessboard& b) { return *b.m_pSearchContext; }

// The pawn scans' legality test for a move of the pawn on p to t: off its
// king's lines, or moving along the king's file, or not pinned.
bool IsPawnMoveLegal(const TChessboard& b, int p, int t, bool black);

// The checker of the reply: the checking square, the reply's to-square in
// double check.
inline uint8_t CheckerSquare(const TReplyScore& s) {
    const int c = s.m_pReply->m_chWhiteChecker;
    return c == 64 ? To(s) : uint8_t(c);
}

}  // namespace reply_scoring
