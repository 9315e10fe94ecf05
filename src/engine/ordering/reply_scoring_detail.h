#pragma once
// Small helpers shared by the rule groups of the reply scoring.
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/run/search_context.h"
#include "engine/ordering/reply_scoring.h"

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

inline uint8_t BlackFigureCount(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    return uint8_t(pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN]);
}

inline TSearchContext& Context(const TChessboard& b) { return *b.m_pSearchContext; }

// Material of one colour: 3 per minor piece, 9 per queen, 5 per rook, 1 per
// pawn, each product formed in eight bits as the rules compare it.
inline uint16_t Material(const TChessboard& b, bool white) {
    const uint8_t* pc = b.m_aPieceCounts;
    const uint8_t n = white ? pc[PC_WN] : pc[PC_BN], bi = white ? pc[PC_WB] : pc[PC_BB];
    const uint8_t q = white ? pc[PC_WQ] : pc[PC_BQ], r = white ? pc[PC_WR] : pc[PC_BR];
    const uint8_t p = white ? pc[PC_WP] : pc[PC_BP];
    return uint16_t(uint8_t(3 * (n + bi)) + uint8_t(9 * q) + uint8_t(5 * r) + p);
}

// The strict-capture condition on a board: White's captures of black
// pawns count only when White is short of figures or Black's figures are
// neither many nor active.
bool IsStrictCaptureBoard(TChessboard& b);

// The king-edge value of the board's black king, the row chosen by the
// node's search flags: off the edge 1 - distance, on it more in a corner.
int8_t KingEdgeValueOf(const TChessboard& b, uint16_t searchFlags);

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
