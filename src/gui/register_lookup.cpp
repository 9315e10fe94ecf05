#include "gui/register_lookup.h"

#include "core/global_register_finders.h"
#include "problems/chess_problem.h"
#include "registers/temporary_register.h"

TOneColourBishopMarker::TOneColourBishopMarker(TChessboard& board) : m_board(board) {
    const uint8_t mode = board.m_byOneColorPlay & 3;
    if (mode != 1 && mode != 2) return;
    for (uint8_t sq = mode == 1 ? 1 : 0; sq < 64; sq = uint8_t(sq + 2)) {
        if (board.m_aBoard[sq] != NO_PIECE) continue;
        board.m_aBoard[sq] = BLACK_BISHOP;
        m_bySquare = sq;
        return;
    }
}

TOneColourBishopMarker::~TOneColourBishopMarker() {
    if (m_bySquare != NO_SQUARE) m_board.m_aBoard[m_bySquare] = NO_PIECE;
}

bool ReadTemporaryRegisterBounds(const TChessboard& position, uint16_t* mate, uint16_t* noMate) {
    *mate = *noMate = 0;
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
