#pragma once
// What the chess core asks of the global register of precalculated mates:
// the cache's finders, the release of a use, the probe of the loaded
// registers by material code, and a register's mate lengths.
//
// The store (src/stores/global_register) lies below the engine; the engine reaches
// it through this interface, which the program points at the store and a
// test at a fake cache. With nothing installed every finder answers "no
// register" and the search never relies on one.
#include <cstdint>

#include "board/material_code.h"
#include "engine/predicates/chessboard.h"

class TGlobalRegister;  // a register of one position type (the store's own type)

// How a register is held: the make-moves trust one "in memory" only when it
// is neither read from its file index by index nor packed into a buffer kept
// on disk.
struct TGlobalRegisterHolding {
    bool m_bLoaded = false;
    bool m_bReadByIndexFromDisk = false;
    bool m_bPackedBufferOnDisk = false;
    uint8_t m_byPackedKind = 0;  // 0 plain, 1 run-length packed, 2 random-access packed

    bool InMemory() const { return !m_bReadByIndexFromDisk && !m_bPackedBufferOnDisk; }
};

class TGlobalRegisterFinders {
public:
    virtual ~TGlobalRegisterFinders() = default;
    // Percent of physical memory for global registers; 0 = not used.
    virtual uint32_t MaxMemRatioForPrecalculatedData() const = 0;
    // Both finders return a register holding one more use (give it back
    // with Release), or null.
    virtual TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& board) = 0;
    virtual TGlobalRegister* FindGlobalRegister(TChessboard& board) = 0;
    virtual void Release(TGlobalRegister* reg) = 0;
    virtual TGlobalRegisterHolding Holding(const TGlobalRegister& reg) const = 0;
    // The cache's map from material code to register, read under the map's
    // lock: loads nothing and takes no use. Null when none is mapped.
    virtual const TGlobalRegister* FindMappedRegister(uint64_t materialCode) = 0;
    // 2k - 1 for a mate in k, 0 no mate, 0xFFFF not generated.
    virtual uint16_t IsMateByIndex(TGlobalRegister& reg, const TChessboard& board) = 0;
};

// The installed finders (null: no global register). The program installs
// the store with InstallStoreAsCoreFinders; tests install a fake cache.
void SetGlobalRegisterFinders(TGlobalRegisterFinders* finders);
TGlobalRegisterFinders* GlobalRegisterFinders();
// Makes the finders answer from the register store (src/stores/global_register)
// unless other finders are installed, and gives the store the chess tests
// by which it names custom position types.
void InstallStoreAsCoreFinders();

// The core's calls through the installed finders: without an installed
// cache they find nothing. A found register must go back through
// ReleaseGlobalRegister exactly once. (The store's own functions of the same
// names serve the layers above the core.)
namespace core_registers {
TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& board);
TGlobalRegister* FindGlobalRegister(TChessboard& board);
void ReleaseGlobalRegister(TGlobalRegister* reg);
uint32_t MaxMemRatioForPrecalculatedData();
// FindGlobalRegister for the position and, when one is found, its entry
// (2k - 1, 0 no mate, 0xFFFF not generated) in *depth; false without one.
bool FindGlobalRegisterMateDepth(TChessboard& board, uint16_t* depth);
// TChessboard::FindLoadedPositionType: the loaded register of the board's
// material, looked up in the cache's map (no use taken); null when none.
const TGlobalRegister* FindLoadedPositionType(const TChessboard& board);
}  // namespace core_registers

// The search's probe of the global register for the position: writes the
// register of its material type (one use held, or null) through `out` and
// returns `out`.
TGlobalRegister** ProbeGlobalRegisterForPosition(TChessboard& board, TGlobalRegister** out);

// Holds one use of a found register and gives it back on every path.
class TGlobalRegisterUse {
public:
    explicit TGlobalRegisterUse(TGlobalRegister* reg) : m_pRegister(reg) {}
    ~TGlobalRegisterUse() { core_registers::ReleaseGlobalRegister(m_pRegister); }
    TGlobalRegisterUse(const TGlobalRegisterUse&) = delete;
    TGlobalRegisterUse& operator=(const TGlobalRegisterUse&) = delete;
    TGlobalRegister* get() const { return m_pRegister; }
    explicit operator bool() const { return m_pRegister != nullptr; }

private:
    TGlobalRegister* m_pRegister;
};
