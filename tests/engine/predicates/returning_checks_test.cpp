// A white check after which every black reply must go back, without a
// repetition of the line.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "engine/run/search_context.h"

#include "engine/predicates/returning_checks.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// The record's bytes up to its last member. An assignment leaves a record's
// tail padding alone (a derived class may keep members there), so those bytes
// hold whatever the slot held before and are no part of what comes back.
constexpr size_t kRecordBytes = offsetof(TChessboard, m_bPieceSquaresTracked) + sizeof(bool);
static_assert(sizeof(TChessboard) - kRecordBytes == 2, "a member after m_bPieceSquaresTracked: compare up to it");

TEST(ReturningChecks, CheckForcingRepliesBack) {
    struct Case {
        const char* name;
        const char* fen;
        const char* line;  // ends with Black's move
        const char* check;  // the accepted check, "" none
    } cases[] = {
        // Rh8+ lets the king go to a7 (not back), Ra1+ only back to b8.
        {"the first check whose every reply goes back", "1k6/8/2K5/8/8/8/8/7R b", "Kb8-a8", "h1-a1"},
        // The same check, but going back recreates the line's first position.
        {"going back repeats the line", "1k6/8/2K5/8/8/8/8/R7 w", "Ra1-h1 Kb8-a8", ""},
        // The knight covers a7 and the pawn closes the a-file: Nc7+ lets the
        // king out to a7, Rh8 mates.
        {"a mating check is accepted", "1k6/8/2K5/1N6/8/8/P7/7R b", "Kb8-a8", "h1-h8"},
        {"no check at all", "1k6/8/2K5/8/8/8/8/8 b", "Kb8-a8", ""},
        // After Ba3-b2, every reply to Qc4+ goes to a3: the bishop back, or
        // the king, after which Black still has a piece with a move that
        // avoids the mate: no check qualifies.
        {"a reply onto the square by another piece that frees Black", "8/8/8/8/4QKP1/bk1B4/4B3/8 b", "Ba3-b2", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        TChessboard* stack = p->m_pSearchContext->m_pPlyStack;
        const TChessboard below0 = stack[p->m_shPliesLeft], below1 = stack[p->m_shPliesLeft - 1];
        TMove out[1] = {};
        const uint8_t n = Unchanged(*p, [&] { return ListWhiteMovesWithoutRepetitionReply(*p, out); }, c.name);
        EXPECT_EQ(MoveOrder(out, n), c.check) << c.name;
        // The two ply slots below the position come back as they were.
        EXPECT_EQ(std::memcmp(&below0, &stack[p->m_shPliesLeft], kRecordBytes), 0) << c.name;
        EXPECT_EQ(std::memcmp(&below1, &stack[p->m_shPliesLeft - 1], kRecordBytes), 0) << c.name;
    }
}

}  // namespace
