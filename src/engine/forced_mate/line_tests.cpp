/*
 * Walks a position's parent links to find a repetition, and decides whether a proven mate goes
 * into the temporary register and with what depth. StoreProvenPositionWithin takes that depth from
 * ProvenMateDepth, where 0 means do not store. A free marker square is the last condition before
 * the insert.
 */
#include "engine/forced_mate/line_tests.h"

#include <cstring>

#include "engine/run/search_context.h"
#include "engine/mate/node_context.h"
#include "engine/mate/repetition.h"
#include "engine/mate/temporary_register_link.h"

namespace ffm {

using node_support::IsReversibleStep;

namespace {

bool SameBlackCastling(const TChessboard& a, const TChessboard& b) {
    return node_support::RealCastlingRights(a, false) == node_support::RealCastlingRights(b, false);
}

// One-colour play keys its positions with a black bishop on the first free
// square of one colour; without such a square the register is not used.
bool HasMarkerSquare(const TChessboard& b) {
    const uint8_t mode = b.m_byOneColorPlay & 3;
    if (mode != 1 && mode != 2) return true;
    for (unsigned s = mode & 1u; s < 64; s += 2)
        if (b.m_aBoard[s] == NO_PIECE) return true;
    return false;
}

}  // namespace

bool IsPositionRepeated(const TChessboard& p) {
    const TChessboard* c = &p;
    // The comparison starts four half-moves back, because one move by each side cannot restore the
    // same squares. A missing parent or an irreversible step ends the walk with no repetition.
    for (int k = 0; k < 4; ++k) {
        if (c->m_pParent == nullptr || !IsReversibleStep(*c)) return false;
        c = c->m_pParent;
    }
    for (;;) {
        if (std::memcmp(p.m_aBoard, c->m_aBoard, 64) == 0 && SameBlackCastling(p, *c)) {
            // The nearest match decides alone; nothing older is examined. With 6 half-moves left
            // here and 10 at the match, the parity agrees, and the answer is yes only if
            // SearchPlies is at least 10.
            const uint16_t e = c->m_shPliesLeft;
            return ((e ^ p.m_shPliesLeft) & 1) == 0 && e <= node_support::SearchPlies(p) && e != 0;
        }
        // Two steps at a time keep the same side to move in both positions compared.
        for (int k = 0; k < 2; ++k) {
            if (c->m_pParent == nullptr || !IsReversibleStep(*c)) return false;
            c = c->m_pParent;
        }
    }
}

bool IsTemporaryRegisterKeyValid(const TChessboard& position) { return CanUseSquaresAsKey(position); }

uint32_t ProvenMateDepth(const TChessboard& position, uint32_t budget) {
    const TSearchContext& ctx = *position.m_pSearchContext;
    const uint32_t left = position.m_shPliesLeft < budget ? position.m_shPliesLeft : budget;
    const int32_t q = ctx.m_bQuickerMateByRegister && ctx.m_shQuickerMateExtraMoves > 0 ? ctx.m_shQuickerMateExtraMoves : 0;
    // With 9 half-moves left, a budget of 7 and an allowance of 1, left is 7 and n is 7 + 2 = 9.
    const uint32_t n = left + 2u * uint32_t(q);
    // A mate stored shorter than proven would be a false entry: no capping.
    return n <= 0xFFFE ? n : 0;
}

void StoreProvenPositionWithin(TChessboard& position, uint32_t budget) {
    if (position.m_pSearchContext->m_bResultCutBySkip) return;
    const uint32_t n = ProvenMateDepth(position, budget);
    // Since n is at most 0xFFFE, the narrowing cast below loses nothing.
    if (n == 0 || !MayStore(position) || !HasMarkerSquare(position)) return;
    TemporaryRegisterInsert(position, static_cast<uint16_t>(n), true);
}

}  // namespace ffm
