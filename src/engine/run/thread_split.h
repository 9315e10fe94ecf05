#pragma once
// The thread split of a white-to-move node: the node's remaining candidates
// shared out among worker threads, each with its own copy of the position
// and its own clone of the node's search context, taking the moves one at a
// time from a shared array until none is left. While it runs, idle threads
// may join it as further workers; each move is still taken by one worker.
//
// Merge: the verdicts are compared as signed bytes (253 < 255 < 0 < 1); the
// smallest wins, except that a mate of any worker is the node's mate. A 253
// answer comes with the largest depth any worker reported, which the split
// leaves in the node's context at m_aSlotDepth[r] (the node copies it on).
//
// Stopping: a worker that proves a mate ends the split; the split abandons
// the other workers (their contexts' m_byPause becomes 2, so their nodes
// answer "no mate" at once and store nothing). A stop for the splitting
// thread (run state 3 for all threads or for its worker id) and an abandon
// of its own context reach the workers the same way, and through them every
// split below. The run state itself is never borrowed for this: it is left
// to the user's requests.
//
// Members: one routine over two compile-time settings, the multithreading
// level of the node family (0, 1, 2) and the moves-log flag; the worker runs
// the white-to-move node of the same family.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/predicates/chessboard.h"

// "No thread split took place" answer of the split (alias 128): the caller
// searches the moves alone.
constexpr int8_t SPLIT_NOT_SPLIT = -128;
// At most this many workers per split, and moves in its array.
constexpr unsigned SPLIT_MAX_WORKERS = 64;
constexpr unsigned SPLIT_MAX_MOVES = 248;

// The moves of one split, shared by its workers (alias m_pSplitMoves of the
// contexts); lives in the split's frame until every worker has ended.
struct TSplitMoveArray {
    TMove m_aMoves[SPLIT_MAX_MOVES];
    uint8_t m_byCount = 0;
    uint8_t m_byNextIndex = 0;
    std::mutex m_Mutex;

    // The next index not yet handed out (advancing it), or the count once
    // every move has been taken. Each index goes to exactly one caller.
    uint8_t TakeNextMoveIndex();
};

// The split members: the node's answer over the `count` moves, or
// SPLIT_NOT_SPLIT when no worker could be set up.
int8_t FindMateMultithreadingLevel(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                   bool extraSplit);
int8_t FindMateMultithreadingLevelLogging(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                          bool extraSplit);
int8_t FindMateMultithreadingLevel1(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                    bool extraSplit);
int8_t FindMateMultithreadingLevel1Logging(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                           bool extraSplit);
int8_t FindMateMultithreadingLevel2(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                    bool extraSplit);
int8_t FindMateMultithreadingLevel2Logging(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                           bool extraSplit);

// A split worker's own position: a copy of the board owning the node's
// context, with a clone of that context under the worker's id (the
// splitting thread's line, its ply stack as the progress key). Throws when
// the copy or the clone cannot be had.
TChessboard* NewSplitWorkerBoard(TChessboard& node, int16_t workerId);

// A worker's verdict and the depth that goes with a 253.
struct TSplitVerdict {
    int8_t m_chResult = 0;
    uint16_t m_shDepth = 0;
};
// The split's answer over its workers' verdicts: a mate if any worker
// mated, else the smallest verdict as a signed byte (253 < 255 < 0), with
// the largest depth of the 253 verdicts (0 otherwise).
TSplitVerdict MergeSplitVerdicts(const TSplitVerdict* verdicts, size_t count);

// A thread without work of its own joins a running split of `problem` that
// still has moves to hand out (the one with the most, the deeper on a tie)
// as one more worker, taking moves from the split's array like the others;
// returns once that worker has ended, false at once when no split could
// take it. The split's answer is the same with or without joiners.
bool JoinRunningSplit(TChessProblem* problem);

// Number of workers a split of `count` moves would start on `board` (0 when
// it would start none), by the rules of the split: the context's per-split
// cap, the engine's earlier thread count, two in brute-force runs (unless
// `pairsInBruteForce` is false: the forced-mate split does not read the
// flag), the engine thread count in a search from the current position, at
// most 64.
unsigned SplitWorkerCount(const TChessboard& board, uint8_t count, bool pairsInBruteForce = true);

// Threads searching now: the solve drivers and key-move threads, and the
// workers of every split in place of the thread that waits for them. An
// extra split (one level below the multithreading levels) is admitted only
// while a processor is free, and starts no more workers than are free then.
extern std::atomic<int32_t> g_nActiveSearchThreads;
// Extra splits running now.
extern std::atomic<int32_t> g_nExtraSplitsRunning;

// Splits running now, and workers alive now (for tests and the progress panel).
uint32_t RunningSplitCount();
uint32_t LiveSplitWorkerCount();
