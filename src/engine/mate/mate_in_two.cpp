// Mate in two and the plain fixed-horizon searches used outside the node machinery.
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;

// Tries every white move and keeps the first one after which AllRepliesLose finds each black reply
// answered by a mate in one. The register is asked first, so a stored verdict saves the whole
// search.
bool IsMateInTwo(TChessboard& b) {
    if (MayLookUpTemporaryRegister(b) && CanUseSquaresAsKey(b)) {
        // The lookup bound is the half-moves left, capped at 3: a board with 5 left asks for 3,
        // one with 2 left asks for 2.
        const uint16_t k = b.m_shPliesLeft < 3 ? b.m_shPliesLeft : 3;
        const uint8_t answer = TemporaryRegisterFindMain(b, k);
        if (answer == REG_MATE) return true;
        if (answer == REG_NO_MATE) return false;
    }

    bool mate = false;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n && !mate; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) break;
        if (!MakeWhiteMove(*child, moves[i])) continue;
        mate = AllRepliesLose(*child, [](TChessboard& next) { return IsMateInOne(next); });
    }
    if (MayStore(b)) TemporaryRegisterInsert(b, 3, mate);
    return mate;
}

// Answers in register codes. REG_NO_MATE comes back only from a stored entry; a search that fails
// here yields REG_NOTHING, so callers must not read that as a proof.
uint8_t IsMateInTwoCompact(TChessboard& b, uint16_t budget) {
    if (MayLookUpTemporaryRegister(b) && CanUseSquaresAsKey(b)) {
        // Unlike IsMateInTwo, this asks with the full half-moves left, so a hit may stand for a
        // longer mate than two moves.
        const uint8_t answer = TemporaryRegisterFindMain(b, b.m_shPliesLeft);
        if (answer == REG_MATE || answer == REG_NO_MATE) return answer;
    }
    // The budget limits searching only; a stored verdict has already been returned above, however
    // small the budget.
    if (budget < 6) return REG_NOTHING;
    if (b.m_shPliesLeft == 1) return IsMateInOne(b) ? REG_MATE : REG_NOTHING;
    if (b.m_shPliesLeft > 3) {
        TChessboard* copy = PrepareChild(b);
        if (copy == nullptr) return REG_NOTHING;
        copy->m_shPliesLeft = 3;
        // The copy stands in for the board itself, not for a position after it, so it takes over
        // the board's own parent.
        copy->m_pParent = b.m_pParent;
        return IsMateInTwo(*copy) ? REG_MATE : REG_NOTHING;
    }
    return IsMateInTwo(b) ? REG_MATE : REG_NOTHING;
}

// ------------------------------------------------------------ plain searches

namespace {

// Mate in two asked on a copy of the board that has 3 half-moves left (for
// deeper boards).
bool MateInTwoOnCopy(TChessboard& board, TChessboard* parentForCopy) {
    TChessboard* copy = PrepareChild(board);
    if (copy == nullptr) return false;
    copy->m_shPliesLeft = 3;
    copy->m_pParent = parentForCopy;
    return IsMateInTwo(*copy);
}

// The sea-snake generator's member (ReportsMove) asks no register first and
// leaves the mating move in the context's m_nMateMove.
template <uint16_t Horizon, bool ReportsMove = false>
bool FindMatePlainT(TChessboard& b) {
    // Boards with too few half-moves for the horizon go to a shorter test: for 5, one left means
    // mate in one, two or three mean mate in two, and four is cut to three on a copy.
    const uint16_t a = b.m_shPliesLeft;
    if constexpr (Horizon == 5) {
        if (a == 1) return IsMateInOne(b);
        if (a == 2 || a == 3) return IsMateInTwo(b);
        if (a == 4) return MateInTwoOnCopy(b, b.m_pParent);
    } else {
        if (a < 7) return FindMatePlainT<5>(b);
    }

    if (!ReportsMove && b.m_shPliesTotal > 9 && CanUseSquaresAsKey(b)) {
        // The main table only, under the horizon as key.
        const uint8_t answer = TemporaryRegisterFindMain(b, Horizon);
        if (answer == REG_MATE) return true;
        if (answer == REG_NO_MATE) return false;
    }

    bool inconclusive = false;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) break;
        if (!MakeWhiteMove(*child, moves[i])) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t count = GenerateBlackReplies(*child, replies);
        const int k = OrderBlackRepliesReduced(*child, count, replies);
        // A negative count means the replies could not be reduced to a searchable list. The move
        // is skipped, and the flag keeps a later failure from being stored as proof.
        if (k < 0) {
            inconclusive = true;
            continue;
        }
        bool made = false, refuted = false;
        for (int j = 0; j < k && !refuted; ++j) {
            TChessboard* next = PrepareChild(*child);
            if (next == nullptr) {
                refuted = true;
                break;
            }
            const uint8_t result = MakeBlackMove(*next, replies[j], false);
            // A refused reply is no defence and leaves made unset; any other result but MOVE_MADE
            // counts as an escape and refutes the white move.
            if (result == MOVE_REFUSED) continue;
            if (result != MOVE_MADE) {
                refuted = true;
                break;
            }
            made = true;
            bool mates;
            if constexpr (Horizon == 5) {
                // Two half-moves have been played since b: from 5 left, next has 3 and goes
                // straight to IsMateInTwo; from 7 left it has 5 and is cut to 3 on a copy.
                const uint16_t left = next->m_shPliesLeft;
                mates = left == 1                  ? IsMateInOne(*next)
                        : left == 2 || left == 3   ? IsMateInTwo(*next)
                                                   : MateInTwoOnCopy(*next, child);
            } else {
                mates = FindMatePlainT<5>(*next);
            }
            if (!mates) refuted = true;
        }
        if (refuted) continue;
        // With no reply made, only a check makes this mate; without one it is stalemate and the
        // next white move is tried.
        if (made || child->m_chBlackChecker >= 0) {
            if (MayStore(b)) TemporaryRegisterInsert(b, Horizon, true);
            if constexpr (ReportsMove) b.m_pSearchContext->m_nMateMove = moves[i];
            return true;
        }
    }
    if (!inconclusive && MayStore(b)) TemporaryRegisterInsert(b, Horizon, false);
    return false;
}

}  // namespace

bool FindMatePlain(TChessboard& board) { return FindMatePlainT<5>(board); }
bool FindMatePlainDeep(TChessboard& board) { return FindMatePlainT<7>(board); }
uint8_t FindMateWithReducedReplyOrdering(TChessboard& board) { return FindMatePlainT<7, true>(board) ? 1 : 0; }
