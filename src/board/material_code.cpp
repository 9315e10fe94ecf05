/*
 * Turns the piece counts into one number by appending a hexadecimal digit per man and doubling the
 * result: WQ against BR gives 1, then 23, then 46.
 */
#include "board/material_code.h"

uint64_t GetMaterialCode(const TChessboard& board) {
    unsigned men = 0;
    for (uint8_t c : board.m_aPieceCounts) men += c;
    if (men > 5) return 0;
    // White's kinds, then Black's (the counts interleave the colours).
    static constexpr uint8_t kOrder[10] = {PC_WQ, PC_WR, PC_WB, PC_WN, PC_WP, PC_BQ, PC_BR, PC_BB, PC_BN, PC_BP};
    uint64_t code = 0;
    for (unsigned k = 0; k < 10; ++k)
        for (unsigned i = 0; i < board.m_aPieceCounts[kOrder[k]]; ++i) code = code * 16 + (k + 1);
    return code * 2;
}
