#pragma once
// The global-register cache: registers of precalculated mate lengths, one
// per position type, found and loaded on demand and shared by the threads.
// The chess core reaches it through TGlobalRegisterFinders
// (core/global_register_finders.h), which this cache implements.
#include "core/global_register_finders.h"

class TGlobalRegisterCache final : public TGlobalRegisterFinders {
public:
    uint32_t MaxMemRatioForPrecalculatedData() const override;
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& board) override;
    TGlobalRegister* FindGlobalRegister(TChessboard& board) override;
    void Release(TGlobalRegister* reg) override;
    TGlobalRegisterHolding Holding(const TGlobalRegister& reg) const override;
    const TGlobalRegister* FindMappedRegister(uint64_t materialCode) override;
    uint16_t IsMateByIndex(TGlobalRegister& reg, const TChessboard& board) override;
};

// The program's one cache, installed as the core's finders on first use.
TGlobalRegisterCache& GlobalRegisterCache();
