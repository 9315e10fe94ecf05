/*
 * Looks a position up in the two registers, the temporary one through a key copied from its
 * squares and the global one with the board itself.
 */
#include "gui/register_lookup.h"

#include "engine/mate/global_register_finders.h"
#include "problems/chess_problem.h"
#include "stores/registers/temporary_register.h"

bool ReadTemporaryRegisterBounds(const TChessboard& position, uint16_t* mate, uint16_t* noMate) {
    *mate = *noMate = 0;
    // Both bounds already read 0 if there is no register to ask.
    TChessProblem* p = position.m_pProblem;
    TAggregatedTemporaryChessboardRegister* reg = p ? p->m_TemporaryRegister.get() : nullptr;
    if (reg == nullptr) return false;
    TChessboardRegisterItem key;
    std::copy(std::begin(position.m_aBoard), std::end(position.m_aBoard), key.m_aBoard);
    return reg->GetBounds(key, mate, noMate);
}

uint16_t LookUpGlobalRegisterMate(TChessboard& board) {
    uint16_t depth = 0xFFFF;
    if (!core_registers::FindGlobalRegisterMateDepth(board, &depth)) return 0xFFFF;
    return depth;
}
