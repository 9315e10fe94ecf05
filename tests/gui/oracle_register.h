/*
 * Stands in for the program's register lookup while an object lives: the constructor installs it
 * globally and the destructor leaves none installed, so two must not overlap. A caller finds a
 * register, asks IsMateByIndex and releases it; m_nUses returns to 0 when finds and releases
 * balance.
 */
#pragma once
// A global register for tests that knows every position of at most five
// men: its mate length (2k - 1 for White's shortest mate, 0 for none within
// the limit) comes from the brute-force oracle.
#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "problems/mate_oracle.h"

class OracleRegister : public TGlobalRegisterFinders {
public:
    explicit OracleRegister(int limit = 5) : m_nLimit(limit) { SetGlobalRegisterFinders(this); }
    ~OracleRegister() override { SetGlobalRegisterFinders(nullptr); }
    OracleRegister(const OracleRegister&) = delete;
    OracleRegister& operator=(const OracleRegister&) = delete;

    int m_nUses = 0;    // uses not given back
    int m_nLookups = 0;

    uint32_t MaxMemRatioForPrecalculatedData() const override { return 20; }
    TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& b) override { return Take(b); }
    TGlobalRegister* FindGlobalRegister(TChessboard& b) override { return Take(b); }
    void Release(TGlobalRegister*) override { --m_nUses; }
    TGlobalRegisterHolding Holding(const TGlobalRegister&) const override { return {true, false, false, 0}; }
    const TGlobalRegister* FindMappedRegister(uint64_t) override { return reinterpret_cast<const TGlobalRegister*>(this); }
    uint16_t IsMateByIndex(TGlobalRegister&, const TChessboard& board) override {
        ++m_nLookups;
        if (!board.IsWhiteToMove()) return 0xFFFF;
        TChessboard scratch(true);
        TSearchContext* context = scratch.m_pSearchContext;
        // The assignment also copies the caller's context pointer, so the scratch board's own is
        // put back; otherwise FreeSearchContext below would be handed the caller's.
        scratch = board;
        scratch.m_pSearchContext = context;
        scratch.m_pParent = nullptr;
        context->m_pLineRootBoard = &scratch;
        uint16_t answer = 0;
        // Odd half-move counts, shortest first: for a mate in two, d = 1 finds no key and d = 3
        // asks for two moves and answers 3.
        for (int d = 1; d <= m_nLimit && answer == 0; d += 2) {
            scratch.m_shPliesLeft = scratch.m_shPliesTotal = uint16_t(d);
            TMateOracle oracle;
            if (!oracle.KeyMoves(scratch, (d + 1) / 2).empty()) answer = uint16_t(d);
        }
        FreeSearchContext(scratch);
        return answer;
    }

private:
    TGlobalRegister* Take(const TChessboard& b) {
        int men = 0;
        for (uint8_t p : b.m_aBoard) men += p != 0;
        if (men > 5) return nullptr;
        ++m_nUses;
        // Only a non-null token: IsMateByIndex ignores its register argument, and nothing may read
        // through this pointer.
        return reinterpret_cast<TGlobalRegister*>(this);
    }
    int m_nLimit;
};
