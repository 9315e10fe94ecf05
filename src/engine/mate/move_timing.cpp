/*
 * Measures the cost of one reply's search as the difference between two readings of the run's
 * position counter and the clock, one on opening and one on recording. A record must therefore be
 * opened before the search it measures.
 */
#include "engine/mate/move_timing.h"

#include <algorithm>

#include "platform/clock.h"
#include "engine/run/run.h"

std::unique_ptr<TMoveTiming> OpenMoveTiming(const TMove& move, TSolveRun* run, TRootMoveList* list) {
    auto record = std::make_unique<TMoveTiming>();
    record->m_Move = move;
    record->m_pRun = run;
    record->m_pList = list;
    record->m_llStartPositions = SecondPositionCountOf(run);
    record->m_ullStartTick = platform::GetTickCount64();
    return record;
}

void RecordMoveTiming(std::unique_ptr<TMoveTiming> record) {
    if (!record || record->m_bDone || record->m_pList == nullptr) return;
    TRootMoveList& list = *record->m_pList;
    // The first entry of a reply stays; a later timing of the same reply is discarded, not merged.
    if (list.m_bNoDuplicates &&
        std::any_of(list.m_vEntries.begin(), list.m_vEntries.end(),
                    [&](const TRootMoveEntry& e) { return TMove::IsSameMove(e.m_Move, record->m_Move); }))
        return;
    TRootMoveEntry entry;
    entry.m_Move = record->m_Move;
    entry.m_llPositions = SecondPositionCountOf(record->m_pRun)
 - record->m_llStartPositions;
    entry.m_nMilliseconds = static_cast<uint32_t>(platform::GetTickCount64() - record->m_ullStartTick);
    entry.m_bQuick = record->m_bQuick;
    list.m_vEntries.push_back(entry);
}

const TRootMoveEntry* ChooseRootMoveEntry(const TRootMoveList& list) {
    const TIndicatedMoveOrder before;
    const TRootMoveEntry* chosen = nullptr;
    for (const TRootMoveEntry& e : list.m_vEntries) {
        // With counts 500, 900, 900 the second entry replaces the first, and the third wins only
        // if its move sorts earlier. The result points into the vector, so adding an entry can
        // invalidate it.
        if (chosen == nullptr || e.m_llPositions > chosen->m_llPositions ||
            (e.m_llPositions == chosen->m_llPositions && before(e.m_Move.AsUInt32(), chosen->m_Move.AsUInt32())))
            chosen = &e;
    }
    return chosen;
}
