#pragma once
// The nested iterative deepening of the white-move analysis: a plain
// alternating mate search with its own shortcuts (register answers, a cheap
// mate-in-one probe, winning the black knight, short inner deepening at
// black nodes) whose results go back to the temporary register.
//
// The white-move analysis calls the white node with depth k = 1, 3, 5, ...
// after setting the context's m_shNestedDepth to k and m_shNestedHorizon to
// the half-moves left minus k. Full mode orders Black's replies, routes the
// knight shortcut through the black-to-move search and stores proved mates.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/predicates/chessboard.h"

// One node of a proof tree (a plain heap object). The root's move is
// 0-0; the marker 9-9 stands for a result proved by a register.
struct TMoveTree {
    TMove m_Move{0, 0, 0, 0};
    std::vector<std::unique_ptr<TMoveTree>> m_vChildren;

    void DeleteChildren() { m_vChildren.clear(); }
    void AddRegisterMarker();
    static bool IsRegisterMarker(const TMove& move) { return move.m_byFrom == 9 && move.m_byTo == 9; }
};

// TChessboard::NestedSearchWhiteToMove: 1 White mates within d half-moves
// (the proving move in *out when given), 0 none found or stopped, or a
// register answer passed on.
int8_t NestedSearchWhiteToMove(TChessboard& board, uint16_t d, TMove* out, bool full, TMoveTree* node);
// TChessboard::NestedSearchBlackToMove: every black reply is mated within d.
bool NestedSearchBlackToMove(TChessboard& board, uint16_t d, bool full, TMoveTree* node);

// TChessboard::StoreNestedSearchResult: the white node's result for depth d
// goes to the temporary register when the position may be stored.
void StoreNestedSearchResult(TChessboard& board, uint16_t d, bool mate);
