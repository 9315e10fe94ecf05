// Mates within three and four White moves, asked and answered through the
// temporary register under the fixed depth keys 5 and 7, so that every
// search asking the same question later is answered at once.
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/temporary_register_link.h"

using namespace core::detail;

namespace {

// The mate-in-two test at any depth: on a copy set to 3 half-moves when
// the position has more.
bool MateInTwoAnyDepth(TChessboard& b) {
    if (b.m_shPliesLeft == 1) return IsMateInOne(b);
    if (b.m_shPliesLeft <= 3) return IsMateInTwo(b);
    TChessboard* copy = PrepareChild(b);
    if (!copy) return false;
    copy->m_shPliesLeft = 3;
    copy->m_pParent = b.m_pParent;
    return IsMateInTwo(*copy);
}

// Within `key` half-moves (5 or 7); the replies of the seven-half-move
// test must each allow the five-half-move mate.
template <uint16_t Key>
bool FindMateWithTempRegisterT(TChessboard& p) {
    const bool keyed = p.m_shPliesTotal > 9 && CanUseSquaresAsKey(p);
    if (keyed) {
        const uint8_t answer = TemporaryRegisterFind(p, Key, Key);
        const bool search = answer == REG_NOTHING || answer == 253 || (answer == REG_DOUBTFUL && p.m_byPass >= 2);
        if (!search) return answer == REG_MATE;
    }
    auto store = [&](bool mate) {
        if (keyed && MayStore(p)) TemporaryRegisterInsert(p, Key, mate);
    };
    TMove moves[kMoveRoom];
    const uint8_t count = core::detail::GenerateWhiteMoveList(p, moves);
    bool uncertain = false;
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t made;
        TChessboard* w = PlayOnChild<Side::White>(p, moves[i], made);
        if (!w) continue;
        TMove replies[kMoveRoom];
        const int n = OrderBlackRepliesReducedB(*w, GenerateBlackMoveList(*w, replies), replies);
        if (n < 0) {
            uncertain = true;
            continue;
        }
        bool mates = true, played = false;
        for (int j = 0; j < n && mates; ++j) {
            uint8_t result;
            TChessboard* r = PlayOnChild<Side::Black>(*w, replies[j], result);
            if (!r) continue;
            played = true;
            if (result != MOVE_MADE) mates = false;
            else if constexpr (Key == 5) mates = MateInTwoAnyDepth(*r);
            else mates = FindMateIn3WithTempRegister(*r);
        }
        if (!played) mates = w->m_chBlackChecker != -1;
        if (mates) {
            store(true);
            return true;
        }
    }
    if (!uncertain) store(false);
    return false;
}

}  // namespace

bool FindMateIn3WithTempRegister(TChessboard& p) {
    switch (p.m_shPliesLeft) {
    case 1: return IsMateInOne(p);
    case 2:
    case 3: return IsMateInTwo(p);
    case 4: return MateInTwoAnyDepth(p);
    default: return FindMateWithTempRegisterT<5>(p);
    }
}

bool FindMateIn4WithTempRegister(TChessboard& p) {
    if (p.m_shPliesLeft < 7) return FindMateIn3WithTempRegister(p);
    return FindMateWithTempRegisterT<7>(p);
}

bool AreAllBlackRepliesMatedWithinThree(TChessboard& b, uint8_t) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* r = PlayOnChild<Side::Black>(b, replies[i], result);
        if (!r) continue;
        if (IsEscape(result)) return false;
        if (!IsMateInOne(*r) && !MateInTwoAnyDepth(*r) && !FindMateIn3WithTempRegister(*r)) return false;
    }
    return true;
}
