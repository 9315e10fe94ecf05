// The no-move table of the rook-and-pawn pattern: the king-and-pawn ending
// read from a precalculated register once the black pawns and the white rook
// are taken off. The table is loaded at most once per process; a missing or
// broken file answers 0 from then on.
#include <atomic>
#include <memory>
#include <mutex>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "engine/mate/global_register_finders.h"
#include "engine/predicates/incremental_generation.h"
#include "stores/global_register/global_register.h"
#include "engine/analysis/white_move_analysis_frame.h"

using namespace core::detail;

namespace white_move_analysis {

namespace {

// Tells whether the Black replies it can look up all run into a table mate within the plies left,
// and answers with the longest of those mates, or 0. ProbeNoMoveTable strips the board in place,
// has ProbeReducedPosition play Black's replies on child positions, and then puts the whole
// position back from a copy. Each reply that is neither refused nor an escape is looked up through
// NoMoveRegister, which takes the lock only until the load has been settled.
constexpr const char* kNoMoveTableFile = "CustomPrecalc\\P_no_move.precalc.lz4";

// `owner` keeps the table alive and `reg` is published after it, so a thread that reads a non-null
// `reg` sees a finished load.
struct TNoMoveTable {
    std::mutex lock;  // serialises the one load
    std::atomic<TGlobalRegister*> reg{nullptr};
    std::atomic<bool> failed{false};
    std::unique_ptr<TGlobalRegister> owner;
};

TNoMoveTable& NoMoveTable() {
    static TNoMoveTable table;
    return table;
}

// The loaded table, or null when it cannot be had (tried once).
TGlobalRegister* NoMoveRegister(const TChessboard& typeOf) {
    TNoMoveTable& t = NoMoveTable();
    if (TGlobalRegister* reg = t.reg.load(std::memory_order_acquire)) return reg;
    if (t.failed.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard<std::mutex> guard(t.lock);
    // Another thread may have loaded the table, or failed to, while this one waited for the lock,
    // so both answers are checked again.
    if (TGlobalRegister* reg = t.reg.load(std::memory_order_acquire)) return reg;
    if (t.failed.load(std::memory_order_relaxed)) return nullptr;
    try {
        auto reg = std::make_unique<TGlobalRegister>(GetMaterialCode(typeOf));
        reg->m_strFileName = kNoMoveTableFile;
        if (reg->Load(false, false)) {
            t.owner = std::move(reg);
            t.reg.store(t.owner.get(), std::memory_order_release);
            return t.owner.get();
        }
    } catch (...) {
    }
    // A false Load and an exception both end here, and later callers then return null without
    // touching the file.
    t.failed.store(true, std::memory_order_release);
    return nullptr;
}

uint16_t ProbeReducedPosition(TChessboard& b, uint16_t pliesLeft) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    // Stays 1 when no reply raises it, for instance when Black has no legal move.
    uint16_t result = 1;
    for (int i = 0; i < n; ++i) {
        uint8_t made;
        TChessboard* copy = PlayOnChild<Side::Black>(b, replies[i], made);
        if (made == MOVE_REFUSED) continue;
        if (IsEscape(made)) return 0;
        bool onlyKings = true;
        for (const uint8_t count : copy->m_aPieceCounts) onlyKings = onlyKings && count == 0;
        if (onlyKings) {
            copy->m_shSearchFlags = int16_t(copy->m_shSearchFlags & ~SF_GLOBAL_REGISTER_AT_HAND);
            return 0;
        }
        {
            TGlobalRegisterUse use(core_registers::FindGlobalRegister(*copy));
            if (!use) {
                copy->m_shSearchFlags = int16_t(copy->m_shSearchFlags & ~SF_GLOBAL_REGISTER_AT_HAND);
                return 0;
            }
            copy->m_shSearchFlags = int16_t(copy->m_shSearchFlags | SF_GLOBAL_REGISTER_AT_HAND);
        }
        if (!copy->HasNoCastlingOrEnPassantRights()) continue;
        TGlobalRegister* table = NoMoveRegister(*copy);
        if (!table) return 0;
        const int16_t v = int16_t(table->IsMateByIndex(*copy));
        if (v == -1) continue;  // not generated
        // One reply without a mate in range settles the answer. With 10 plies left, values 5 and 9
        // give 9, but a 13 exceeds 12 and gives 0.
        if (v == 0 || v > pliesLeft + 2) return 0;
        if (uint16_t(v) > result) result = uint16_t(v);
    }
    return result;
}

}  // namespace

uint16_t ProbeNoMoveTable(TChessboard& b) {
    const TChessboard saved = b;
    // The tracked square counts only if a white rook really stands there; otherwise the board is
    // scanned from a1.
    const int rook = b.m_bPieceSquaresTracked && b.m_aWhiteRookSquares[0] < 64 && b.m_aBoard[b.m_aWhiteRookSquares[0]] == WHITE_ROOK
                         ? b.m_aWhiteRookSquares[0]
                         : -1;
    int found = rook;
    for (int s = 0; s < 64 && found < 0; ++s)
        if (b.m_aBoard[s] == WHITE_ROOK) found = s;
    if (found >= 0) LiftPiece(b, uint8_t(found));
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN) LiftPiece(b, uint8_t(s));
    const uint16_t result = ProbeReducedPosition(b, saved.m_shPliesLeft);
    b = saved;
    return result;
}

}  // namespace white_move_analysis
