/*
 * Decides whether White threatens mate by letting Black pass and then searching for a short mate.
 * ThreatensMateAfterPass builds the pass position, tries a mate in one there and leaves the rest
 * to SecondTest, whose template argument picks the search. AnswersEveryReplyWithThreatT works two
 * moves further out: for each Black reply that can be made it looks for a White move after which
 * ThreatensMateAfterPass holds. A slot that cannot be had ends any of these tests with no.
 */
#include "engine/forced_mate/pass_tests.h"

#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/bounded_lists.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/quicker_mate.h"
#include "engine/bookkeeping/make_move.h"

namespace ffm {

TChessboard* MakeBlackPassPosition(TChessboard& board) {
    TChessboard* pass = PrepareChild(board);
    if (pass == nullptr) return nullptr;
    const uint8_t k = board.BlackKingSquare();
    pass->m_LastMove.m_byFrom = pass->m_LastMove.m_byTo = k;
    pass->m_LastMove.m_byPromotion = 0;
    // There is no guard against zero here, so a caller needs at least one half-move left;
    // ThreatensMateAfterPass asks for two.
    --pass->m_shPliesLeft;
    // The slot index is the half-moves left plus one, so this must follow the decrement to clear
    // the pass position's own entry.
    pass->m_pSearchContext->m_aSlotDepth[pass->m_shPliesLeft + 1] = 0;
    return pass;
}

namespace {

// A copy of `pass` in the next slot, cut to `plies` half-moves, whose parent
// is the position before the pass: the short tests then see the caller's line.
TChessboard* CappedCopy(TChessboard& pass, uint16_t plies, TChessboard* parent) {
    return PrepareCappedCopy(pass, plies, parent);
}

template <PassTest T>
bool SecondTest(TChessboard& pass, TChessboard& before) {
    const uint16_t h = pass.m_shPliesLeft;
    if constexpr (T == PassTest::MateInOne) {
        return false;
    } else if constexpr (T == PassTest::InOneThorough) {
        return IsMateInOneThorough(pass);
    } else if constexpr (T == PassTest::Capped) {
        // The caller has already tried the mate in one, so a single half-move leaves nothing new
        // to find.
        if (h <= 1) return false;
        if (h <= 3) return IsMateInTwo(pass);
        if (h <= 5) return FindMateIn2Or3WithTempRegisterAllMoves(pass);
        // Longer lines are cut: a pass position with 8 half-moves left is searched as a copy with
        // 5.
        TChessboard* copy = CappedCopy(pass, 5, &before);
        return copy != nullptr && FindMateIn2Or3WithTempRegisterAllMoves(*copy);
    } else if constexpr (T == PassTest::Plain) {
        return FindMatePlain(pass);
    } else if constexpr (T == PassTest::Quicker9) {
        return LookForQuickerMate9B(pass);
    } else if constexpr (T == PassTest::WithinDepth) {
        return FindMatePlainDeep(pass);
    } else {
        // A new PassTest value without its own branch stops the build here instead of silently
        // getting this test.
        static_assert(T == PassTest::ShortThreat);
        if (h <= 1) return false;
        if (h <= 3) return IsMateInTwo(pass);
        TChessboard* copy = CappedCopy(pass, 3, &before);
        return copy != nullptr && IsMateInTwo(*copy);
    }
}

}  // namespace

template <PassTest T>
bool ThreatensMateAfterPass(TChessboard& board) {
    // A check is never a threat; with fewer than two half-moves there is
    // nothing to search after the pass.
    if (board.m_chBlackChecker >= 0 || board.m_shPliesLeft < 2) return false;
    TChessboard* pass = MakeBlackPassPosition(board);
    if (pass == nullptr) return false;
    // The mate in one comes first for every member, and SecondTest relies on that when it answers
    // no for short remainders.
    if (IsMateInOne(*pass)) return true;
    return SecondTest<T>(*pass, board);
}

template <PassTest T>
bool AnswersEveryReplyWithThreatT(TChessboard& board) {
    if (board.m_shPliesLeft <= 2) return false;
    TMove replies[NODE_MOVE_LIST_SIZE];
    const int count = detail::BlackRepliesOrNone(board, replies);
    if (count < 0) return false;
    for (int i = 0; i < count; ++i) {
        TChessboard* reply = PrepareChild(board);
        if (reply == nullptr) return false;
        const uint8_t made = MakeBlackMove(*reply, replies[i], false);
        // A refused reply needs no answer from White; any other outcome except a made move ends
        // the whole test with no.
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return false;
        TMove answers[NODE_MOVE_LIST_SIZE];
        const int n = detail::WhiteMovesOrNone(*reply, answers);
        bool met = false;
        for (int j = 0; j < n && !met; ++j) {
            TChessboard* answer = PrepareChild(*reply);
            if (answer == nullptr) return false;
            // The loop stops at the first White move that works; refused moves are passed over.
            met = MakeWhiteMove(*answer, answers[j]) != MOVE_REFUSED && ThreatensMateAfterPass<T>(*answer);
        }
        if (!met) return false;
    }
    // This is also reached when the reply list is empty or every reply was refused, so a position
    // without a playable reply answers yes.
    return true;
}

// The template bodies are visible only in this file, so each PassTest value needs a line below for
// callers elsewhere to link.
#define FFM_PASS_TEST(T)                                         \
    template bool ThreatensMateAfterPass<PassTest::T>(TChessboard&); \
    template bool AnswersEveryReplyWithThreatT<PassTest::T>(TChessboard&);
FFM_PASS_TEST(MateInOne)
FFM_PASS_TEST(InOneThorough)
FFM_PASS_TEST(Capped)
FFM_PASS_TEST(Plain)
FFM_PASS_TEST(Quicker9)
FFM_PASS_TEST(WithinDepth)
FFM_PASS_TEST(ShortThreat)
#undef FFM_PASS_TEST

}  // namespace ffm
