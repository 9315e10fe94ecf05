// The per-reply records of the level-1 loops: what RecordMoveTiming lists.
#include <gtest/gtest.h>

#include "engine/mate/move_timing.h"
#include "engine/support/search_test_support.h"

namespace {

TEST(RecordMoveTiming, ListsFinishedRepliesOnceUnlessDone) {
    FakeProblem problem;
    // The count is set before the record is opened because the entry holds a difference: opened at
    // 100 and recorded at 175, it must list 75.
    problem.m_llSecondPositionCount = 100;
    TRootMoveList list;
    list.m_pProblem = problem.AsProblem();
    const TMove a{12, 28, 0, 0}, b{6, 21, 0, 0};

    auto first = OpenMoveTiming(a, &problem, &list);
    first->m_bQuick = true;
    problem.m_llSecondPositionCount = 175;
    // The record is handed over by move, so `first` must not be used after this call.
    RecordMoveTiming(std::move(first));
    // An assertion that stops the test, since the checks below index entry 0.
    ASSERT_EQ(list.m_vEntries.size(), 1u);
    EXPECT_TRUE(TMove::IsSameMove(list.m_vEntries[0].m_Move, a));
    EXPECT_EQ(list.m_vEntries[0].m_llPositions, 75) << "positions since the reply was made";
    EXPECT_TRUE(list.m_vEntries[0].m_bQuick);

    auto refuted = OpenMoveTiming(b, &problem, &list);
    refuted->m_bDone = true;  // the reply refuted: no entry
    RecordMoveTiming(std::move(refuted));
    EXPECT_EQ(list.m_vEntries.size(), 1u);

    RecordMoveTiming(OpenMoveTiming(a, &problem, &list));
    EXPECT_EQ(list.m_vEntries.size(), 2u) << "duplicates are listed while the list allows them";
    // The flag is set with `a` already listed twice. Of the next two records only the queen
    // promotion adds an entry, taking the size from 2 to 3.
    list.m_bNoDuplicates = true;
    RecordMoveTiming(OpenMoveTiming(a, &problem, &list));
    RecordMoveTiming(OpenMoveTiming(TMove{12, 28, KIND_QUEEN, 0}, &problem, &list));
    EXPECT_EQ(list.m_vEntries.size(), 3u) << "the same move is refused; another promotion is not";
}

TEST(ChooseRootMoveEntry, MostPositionsThenTheSmallestMove) {
    // The table keeps pointers to these locals, so they must outlive it. `b` and `c` differ only
    // in the target square, `q` and `n` only in the promotion, so each tie-break level is reached
    // separately.
    const TMove a{12, 28, 0, 0}, b{6, 21, 0, 0}, c{6, 22, 0, 0}, q{52, 60, KIND_QUEEN, 0}, n{52, 60, KIND_KNIGHT, 0};
    const struct Row {
        std::vector<TRootMoveEntry> entries;
        const TMove* chosen;  // null: none
    } rows[] = {
        {{}, nullptr},
        {{{a, 5, 0, false}}, &a},
        {{{a, 5, 0, false}, {b, 9, 0, false}}, &b},
        {{{a, 9, 0, false}, {b, 5, 0, false}}, &a},
        {{{c, 7, 0, false}, {a, 7, 0, false}, {b, 7, 0, false}}, &b},  // the smallest from, then to
        {{{n, 3, 0, false}, {q, 3, 0, false}}, &q},                    // then the promotion kind
        {{{a, 0, 0, false}, {b, 0, 0, false}}, &b},
    };
    for (const Row& row : rows) {
        TRootMoveList list;
        list.m_vEntries = row.entries;
        const TRootMoveEntry* chosen = ChooseRootMoveEntry(list);
        if (row.chosen == nullptr) {
            EXPECT_EQ(chosen, nullptr);
            // An empty list has no move to compare, and going on would dereference null.
            continue;
        }
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(TMove::IsSameMove(chosen->m_Move, *row.chosen)) << row.entries.size();
    }
}

}  // namespace
