// The register store as the chess core's finders (core/global_register_finders.h):
// the make-moves decide their global-register flag through this interface,
// since the core lies below the store.
#include "core/global_register_finders.h"
#include "global_register/global_register.h"
#include "global_register/precalc_settings.h"
#include "global_register/register_cache.h"

namespace {

class TStoreFinders final : public TGlobalRegisterFinders {
public:
    uint32_t MaxMemRatioForPrecalculatedData() const override {
        return GetGlobalRegisterSettings().m_nMaxMemRatioForPrecalculatedData.load();
    }
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& board) override {
        return ::FindGlobalRegisterForSearch(board);
    }
    TGlobalRegister* FindGlobalRegister(TChessboard& board) override { return ::FindGlobalRegister(board); }
    void Release(TGlobalRegister* reg) override { GetGlobalRegisterCache().Release(reg); }
    TGlobalRegisterHolding Holding(const TGlobalRegister& reg) const override {
        TGlobalRegisterHolding h;
        h.m_bLoaded = reg.IsLoaded();
        h.m_bReadByIndexFromDisk = reg.IsReadFromDisk();
        h.m_bPackedBufferOnDisk = !reg.IsInMemory() && !reg.IsReadFromDisk();
        h.m_byPackedKind = reg.IsPacked() ? (reg.GetPackedBuffer() ? 2 : 1) : 0;
        return h;
    }
    const TGlobalRegister* FindMappedRegister(uint64_t materialCode) override {
        return materialCode == 0 ? nullptr : GetGlobalRegisterCache().FindLoaded(materialCode);
    }
    uint16_t IsMateByIndex(TGlobalRegister& reg, const TChessboard& board) override {
        // A generation's working marks are no mate lengths; an unreadable
        // entry proves nothing.
        if (reg.m_bStatusMap || reg.m_bGenerating) return kNoRegisterAnswer;
        try {
            return reg.IsMateByIndex(board);
        } catch (...) {
            return kNoRegisterAnswer;
        }
    }
};

TStoreFinders g_StoreFinders;

}  // namespace

void InstallStoreAsCoreFinders() { SetGlobalRegisterFinders(&g_StoreFinders); }
