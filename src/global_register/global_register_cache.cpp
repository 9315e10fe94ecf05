#include "global_register/global_register_cache.h"

// TODO(TGlobalRegisterCache): stand-in until the global-register store
// lands: there is no register for any material, so no position is ever
// answered from one and the search stays exact.

uint32_t TGlobalRegisterCache::MaxMemRatioForPrecalculatedData() const { return 0; }
TGlobalRegister* TGlobalRegisterCache::FindGlobalRegisterForSearch(TChessboard&) { return nullptr; }
TGlobalRegister* TGlobalRegisterCache::FindGlobalRegister(TChessboard&) { return nullptr; }
void TGlobalRegisterCache::Release(TGlobalRegister*) {}
TGlobalRegisterHolding TGlobalRegisterCache::Holding(const TGlobalRegister&) const { return {}; }
const TGlobalRegister* TGlobalRegisterCache::FindMappedRegister(uint64_t) { return nullptr; }
uint16_t TGlobalRegisterCache::IsMateByIndex(TGlobalRegister&, const TChessboard&) { return 0xFFFF; }

TGlobalRegisterCache& GlobalRegisterCache() {
    static TGlobalRegisterCache cache;
    static const bool installed = [] {
        SetGlobalRegisterFinders(&cache);
        return true;
    }();
    (void)installed;
    return cache;
}
