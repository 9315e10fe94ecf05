#pragma once
// The material counts the heuristic tests read from the piece counts:
// figures (queens, rooks, bishops, knights) and material (Q 9, R 5, B 3,
// N 3, P 1) of one side (0 White, 1 Black: the counts interleave), and all
// men with both kings.
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace material {

inline int Figures(const uint8_t* c, int side) {
    return c[PC_WQ + side] + c[PC_WR + side] + c[PC_WB + side] + c[PC_WN + side];
}
inline int WhiteFigures(const uint8_t* c) { return Figures(c, 0); }
inline int BlackFigures(const uint8_t* c) { return Figures(c, 1); }
inline int WhiteFigures(const TChessboard& b) { return WhiteFigures(b.m_aPieceCounts); }
inline int BlackFigures(const TChessboard& b) { return BlackFigures(b.m_aPieceCounts); }

inline int Material(const uint8_t* c, int side) {
    return 9 * c[PC_WQ + side] + 5 * c[PC_WR + side] + 3 * (c[PC_WB + side] + c[PC_WN + side]) + c[PC_WP + side];
}
inline int Material(const TChessboard& b, int side) { return Material(b.m_aPieceCounts, side); }

inline int Men(const uint8_t* c) {
    int n = 2;
    for (int i = PC_WQ; i <= PC_BP; ++i) n += c[i];
    return n;
}
inline int Men(const TChessboard& b) { return Men(b.m_aPieceCounts); }

}  // namespace material
