#pragma once
// Repetitions along the line of play, and the castling rights that decide
// whether two positions of a line are the same.
#include <cstring>

#include "engine/predicates/chessboard.h"

namespace node_support {

// The half-move that led to `pos` (which has a parent) keeps the line
// repeatable: a pass, or neither a pawn move nor a capture.
inline bool IsReversibleStep(const TChessboard& pos) {
    const TChessboard& before = *pos.m_pParent;
    const TMove& m = pos.m_LastMove;
    return m.IsPass() ||
           ((before.m_aBoard[m.m_byFrom] & KIND_MASK) != KIND_PAWN && before.m_aBoard[m.m_byTo] == NO_PIECE);
}

// The castling rights the side still has on the line: 2 queen side + 1 king
// side, from the line root and the moves of the line (the position's own
// GetWhiteCastlingValue / GetBlackCastlingValue, by side).
inline int RealCastlingRights(const TChessboard& board, bool white) {
    return white ? board.GetWhiteCastlingValue() : board.GetBlackCastlingValue();
}
// Castling rights that the squares imply and the real ones, per side: equal
// for a position whose squares tell its rights.
bool CastlingTold(const TChessboard& board, bool white);

// Two positions of one line count as the same for a repetition: the same 64
// squares and the same castling rights of both sides.
inline bool IsSameForRepetition(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(a.m_aBoard, b.m_aBoard, 64) == 0 && RealCastlingRights(a, true) == RealCastlingRights(b, true) &&
           RealCastlingRights(a, false) == RealCastlingRights(b, false);
}

// Repetition of `child`'s position on its line: the half-moves left e of an
// equal earlier position 4, 6, ... half-moves back, walking over reversible
// half-moves only, with 0 < e <= searchPlies; 0 when there is none.
inline uint16_t RepeatedLineDepth(const TChessboard& child, int searchPlies) {
    const TChessboard* pos = &child;
    int reversible = 0;
    while (pos->m_pParent != nullptr && IsReversibleStep(*pos)) {
        ++reversible;
        pos = pos->m_pParent;
        if (reversible >= 4 && (reversible & 1) == 0) {
            const uint16_t e = pos->m_shPliesLeft;
            if (e > 0 && e <= searchPlies && IsSameForRepetition(*pos, child)) return e;
        }
    }
    return 0;
}

}  // namespace node_support
