#pragma once
// A global register cache for tests: it knows every position and answers
// one value, and counts the uses it hands out (each must come back).
#include "engine/mate/global_register_finders.h"

class OneAnswerCache : public TGlobalRegisterFinders {
public:
    uint16_t answer = 0xFFFF;
    int uses = 0;   // uses handed out and not yet given back
    int finds = 0;  // registers handed out in all
    uint32_t MaxMemRatioForPrecalculatedData() const override { return 20; }
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard&) override { return Take(); }
    TGlobalRegister* FindGlobalRegister(TChessboard&) override { return Take(); }
    void Release(TGlobalRegister*) override { --uses; }
    TGlobalRegisterHolding Holding(const TGlobalRegister&) const override { return {true, false, false, 0}; }
    const TGlobalRegister* FindMappedRegister(uint64_t) override { return nullptr; }
    uint16_t IsMateByIndex(TGlobalRegister&, const TChessboard&) override { return answer; }

private:
    TGlobalRegister* Take() {
        ++uses;
        ++finds;
        return reinterpret_cast<TGlobalRegister*>(this);
    }
};
