/*
 * Guards the main table on both sides, so a lookup or a store happens only after its own
 * permission test passes.
 */
#include "engine/forced_mate/quick_solver_register.h"

#include "engine/forced_mate/line_tests.h"

uint8_t ProbeTemporaryRegisterCapped(TChessboard& board, uint16_t cap) {
    if (!MayLookUpTemporaryRegister(board) || !ffm::IsTemporaryRegisterKeyValid(board)) return REG_NOTHING;
    // With 12 half-moves left and cap 5 the question is n = 5; with 4 left it is n = 4.
    const uint16_t n = board.m_shPliesLeft < cap ? board.m_shPliesLeft : cap;
    return TemporaryRegisterFindMain(board, n);
}

void StoreQuickSolverResult(TChessboard& board, uint16_t n, bool mate) {
    if (MayStore(board)) TemporaryRegisterInsert(board, n, mate);
}

void StoreQuickSolverFailure(TChessboard& board, uint16_t n, bool heuristicEscapeSeen) {
    if (!heuristicEscapeSeen) return StoreQuickSolverResult(board, n, false);
    if (MayStore(board)) TemporaryRegisterInsertDoubtful(board, n);
}
