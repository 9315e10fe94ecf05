/*
 * Keeps one process-wide pointer to the installed finders and forwards the core's register calls
 * through it. With no finders installed, lookups answer null, 0 or false. The pointer is not
 * owned, so installed finders must outlive the calls that reach them.
 */
#include "engine/mate/global_register_finders.h"

#include <atomic>

namespace {
std::atomic<TGlobalRegisterFinders*> g_pFinders{nullptr};
}

// Release pairs with the acquire load below: a thread that sees the pointer also sees the finders'
// earlier construction.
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
    // A TGlobalRegisterUse built from a failed find passes null here when destroyed.
    if (reg == nullptr) return;
    if (TGlobalRegisterFinders* f = GlobalRegisterFinders()) f->Release(reg);
}

uint32_t MaxMemRatioForPrecalculatedData() {
    TGlobalRegisterFinders* f = GlobalRegisterFinders();
    return f ? f->MaxMemRatioForPrecalculatedData() : 0;
}

bool FindGlobalRegisterMateDepth(TChessboard& board, uint16_t* depth) {
    TGlobalRegisterUse use(FindGlobalRegister(board));
    // Without a register, *depth stays unwritten.
    if (!use) return false;
    *depth = GlobalRegisterFinders()->IsMateByIndex(*use.get(), board);
    // True means a register answered, not that a mate exists: mate in 3 gives 5, but 0 and 0xFFFF
    // also return true.
    return true;
}

const TGlobalRegister* FindLoadedPositionType(const TChessboard& board) {
    TGlobalRegisterFinders* finders = GlobalRegisterFinders();
    return finders ? finders->FindMappedRegister(GetMaterialCode(board)) : nullptr;
}

}  // namespace core_registers
