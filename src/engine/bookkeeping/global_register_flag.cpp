// The global-register flag of the make-moves (search-flag bit 0x800): when
// the material changes, is a register of the new material at hand, so that
// the nodes may look the position up instead of asking the cache each time?
#include "engine/predicates/chessboard.h"
#include "engine/mate/global_register_finders.h"
#include "engine/bookkeeping/global_register_flag.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/heuristics/special_heuristic.h"

namespace {

void SetFlag(TChessboard& b, bool on) {
    b.m_shSearchFlags = static_cast<int16_t>(on ? (b.m_shSearchFlags | SF_GLOBAL_REGISTER_AT_HAND)
                                                : (b.m_shSearchFlags & ~SF_GLOBAL_REGISTER_AT_HAND));
}

// Probe of the registers already loaded: loads nothing, takes no use.
bool IsLoadedRegisterHeldPlainly(const TChessboard& b) {
    const int m = b.m_shPliesLeft;
    if (m < 3 || (m < 5 && b.m_aPieceCounts[PC_WQ] == 0)) return false;
    TGlobalRegisterFinders* finders = GlobalRegisterFinders();
    if (finders == nullptr) return false;
    const TGlobalRegister* reg = finders->FindMappedRegister(GetMaterialCode(b));
    if (reg == nullptr) return false;
    const TGlobalRegisterHolding h = finders->Holding(*reg);
    return h.m_bLoaded && !h.m_bReadByIndexFromDisk && h.m_byPackedKind == 0;
}

}  // namespace

void UpdateGlobalRegisterFlag(TChessboard& board) {
    const TSearchContext* ctx = board.m_pSearchContext;
    const int m = board.m_shPliesLeft;
    const bool normalSearch = ctx == nullptr || ctx->m_byQuickerMateNesting == 0 || ctx->m_shQuickerMateExtraMoves == 0;
    const uint32_t ratio = core_registers::MaxMemRatioForPrecalculatedData();
    // The normal search loads a register only where a lookup can save a
    // deep search.
    const bool probeOnly = ratio == 0 || (normalSearch && m < 11);
    if (!probeOnly) {
        unsigned men = 0;
        for (uint8_t c : board.m_aPieceCounts) men += c;
        if (men == 0) return SetFlag(board, false);
        auto find = [&]() { return normalSearch ? core_registers::FindGlobalRegisterForSearch(board) : core_registers::FindGlobalRegister(board); };
        auto decide = [&](TGlobalRegister* found) {
            TGlobalRegisterUse use(found);
            const TGlobalRegisterHolding h = GlobalRegisterFinders()->Holding(*found);
            SetFlag(board, !normalSearch || h.InMemory() || m >= 13);
        };
        bool lookUp = true;
        if (men > 5) {
            // Only a custom type around the single-queen pattern has a register.
            const bool root = board.m_shPliesLeft == board.m_shPliesTotal;
            const TMove& last = board.m_LastMove;
            const bool captured = board.m_pParent != nullptr && !last.IsPass() && board.m_pParent->m_aBoard[last.m_byTo] != NO_PIECE;
            const bool promoted = last.PromotionKind() != 0;
            if (!(board.m_nHeuristics & SH_SINGLEQUEENMATE) && !root && !captured && !promoted) lookUp = false;
            if (lookUp && !IsSingleQueenMatePattern(board, false) && !IsSingleQueenMatePattern(board, true)) lookUp = false;
            if (lookUp && !root) {
                if (board.m_aPieceCounts[PC_WQ] == 0) return SetFlag(board, false);
                if (captured && ctx && ctx->m_StaticPieceSquares.Contains(last.m_byTo) &&
                    !ctx->m_FixedBlackPawnSquares.Contains(last.m_byTo))
                    return SetFlag(board, false);
            }
        }
        if (lookUp) {
            if (TGlobalRegister* found = find()) return decide(found);
        }
    }
    SetFlag(board, IsLoadedRegisterHeldPlainly(board));
}
