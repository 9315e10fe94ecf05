// The register store as the engine's global-register finders
// (engine/mate/global_register_finders.h), and the engine's chess tests that the
// store needs to name a custom position type. The engine calls the store
// through the finders so that tests can put a fake cache in its place.
#include "engine/predicates/capture_tests.h"
#include "engine/mate/global_register_finders.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/predicates/static_piece_lists.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_cache.h"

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

bool BlockedWithQueenLifted(const TChessboard& board) {
    TChessboard lifted = board;
    for (uint8_t s = 0; s < 64; ++s)
        if (lifted.m_aBoard[s] == WHITE_QUEEN) {
            LiftPiece(lifted, s);
            break;
        }
    for (bool strict : {false, true})
        if (AreAllBlackFiguresBlocked(lifted, strict) && AreWhitePiecesBlockedByBlackPawns(lifted)) return true;
    return false;
}

void ListStaticPieceSquaresOf(const TChessboard& board, TSquareList& statics, TSquareList& fixedPawns) {
    ListStaticPieceSquares(board, statics, fixedPawns);
}

const TCustomTypeTests kCustomTypeTests{&BlockedWithQueenLifted, &ListStaticPieceSquaresOf};

}  // namespace

void InstallStoreAsCoreFinders() {
    SetCustomTypeTests(&kCustomTypeTests);
    // A test's cache put in place before the program's set-up stays.
    if (GlobalRegisterFinders() == nullptr) SetGlobalRegisterFinders(&g_StoreFinders);
}
