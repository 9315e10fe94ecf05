/*
 * Forwards global register lookups to one process-wide finders object held in an atomic pointer.
 * While none is installed, lookups answer null, zero or false. The mapped-register lookup goes by
 * a material code built here from the piece counts, so where the men stand plays no part in it.
 */
#include "core/global_register_finders.h"

#include <atomic>

namespace {
std::atomic<TGlobalRegisterFinders*> g_pFinders{nullptr};
}

// Release pairs with the acquire below: a thread that sees the pointer also sees the setup done
// before this call. Only the pointer is kept, so the object must outlive its use.
void SetGlobalRegisterFinders(TGlobalRegisterFinders* finders) { g_pFinders.store(finders, std::memory_order_release); }
TGlobalRegisterFinders* GlobalRegisterFinders() { return g_pFinders.load(std::memory_order_acquire); }

namespace core_registers {

TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& board) {
    TGlobalRegisterFinders* f = GlobalRegisterFinders();
    return f ? f->FindGlobalRegisterForSearch(board) : nullptr;
}

TGlobalRegister** ProbeGlobalRegisterForPosition(TChessboard& board, TGlobalRegister** out) {
    *out = FindGlobalRegisterForSearch(board);
    return out;
}

TGlobalRegister* FindGlobalRegister(TChessboard& board) {
    TGlobalRegisterFinders* f = GlobalRegisterFinders();
    return f ? f->FindGlobalRegister(board) : nullptr;
}

void ReleaseGlobalRegister(TGlobalRegister* reg) {
    if (reg == nullptr) return;
    // Goes to the finders installed now, whichever supplied the register.
    if (TGlobalRegisterFinders* f = GlobalRegisterFinders()) f->Release(reg);
}

uint32_t MaxMemRatioForPrecalculatedData() {
    TGlobalRegisterFinders* f = GlobalRegisterFinders();
    return f ? f->MaxMemRatioForPrecalculatedData() : 0;
}

// On false, `*depth` is left unwritten.
bool FindGlobalRegisterMateDepth(TChessboard& board, uint16_t* depth) {
    TGlobalRegisterUse use(FindGlobalRegister(board));
    if (!use) return false;
    *depth = GlobalRegisterFinders()->IsMateByIndex(*use.get(), board);
    return true;
}

const TGlobalRegister* FindLoadedPositionType(const TChessboard& board) {
    TGlobalRegisterFinders* finders = GlobalRegisterFinders();
    return finders ? finders->FindMappedRegister(GetMaterialCode(board)) : nullptr;
}

}  // namespace core_registers

uint64_t GetMaterialCode(const TChessboard& board) {
    unsigned men = 0;
    for (uint8_t c : board.m_aPieceCounts) men += c;
    // Kings have no count, so up to seven men in all get a code.
    if (men > 5) return 0;
    // White's kinds, then Black's (the counts interleave the colours).
    static constexpr uint8_t kOrder[10] = {PC_WQ, PC_WR, PC_WB, PC_WN, PC_WP, PC_BQ, PC_BR, PC_BB, PC_BN, PC_BP};
    // One hex digit per man, 1 to 10 by place in kOrder: white rook and black pawn give 0x2A = 42,
    // returned as 84. Bare kings give 0 too.
    uint64_t code = 0;
    for (unsigned k = 0; k < 10; ++k)
        for (unsigned i = 0; i < board.m_aPieceCounts[kOrder[k]]; ++i) code = code * 16 + (k + 1);
    return code * 2;
}
