#pragma once
// The per-reply records of the level-1 black-to-move loops (the best-defence
// analysis): how many positions and how much time each reply's search took.
//
// A TMoveTiming is opened when a reply is made (the problem's second position
// counter and the tick count at that moment) and finished by
// RecordMoveTiming, which adds an entry to the node's TRootMoveList unless
// the record is marked done (its reply refuted or was doubtful).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/predicates/chessboard.h"

class TSolveRun;

struct TRootMoveEntry {
    TMove m_Move{};
    int64_t m_llPositions = 0;
    uint32_t m_nMilliseconds = 0;
    bool m_bQuick = false;  // the mate came from the quicker-mate search or a short stored mate
};

struct TRootMoveList {
    TChessProblem* m_pProblem = nullptr;
    // A reply (same from, to and promotion kind) is listed once only.
    bool m_bNoDuplicates = false;
    // The node is the position where the best-defence analysis started (its
    // excluded replies are the ones passed over).
    bool m_bDefenceRoot = false;
    // A reply refuted or was doubtful: the entries were dropped, and the
    // replies listed since then are no best-looking defence.
    bool m_bDropped = false;
    std::vector<TRootMoveEntry> m_vEntries;
};

// The entry the best-defence analysis presents first: the most positions
// searched, the smallest move (from, to, promotion kind) among equals; null
// when the list is empty.
const TRootMoveEntry* ChooseRootMoveEntry(const TRootMoveList& list);

struct TMoveTiming {
    TMove m_Move{};
    TSolveRun* m_pRun = nullptr;
    TRootMoveList* m_pList = nullptr;
    int64_t m_llStartPositions = 0;  // the run's m_llSecondPositionCount when the reply was made
    uint64_t m_ullStartTick = 0;
    bool m_bQuick = false;
    bool m_bDone = false;
};

// Opens the record of `move` (the counter and the tick count now).
std::unique_ptr<TMoveTiming> OpenMoveTiming(const TMove& move, TSolveRun* run, TRootMoveList* list);
// Finishes `record`: unless it is done, appends (reply, positions since the
// start, milliseconds since the start, quick flag) to its list, except when
// the list refuses duplicates and lists the reply already. The record is
// freed in every case.
void RecordMoveTiming(std::unique_ptr<TMoveTiming> record);

