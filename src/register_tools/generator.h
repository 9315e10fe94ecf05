#pragma once
// Generation of the global register's data files, level by level.
//
// A level f (half-moves) is one sweep over every index of the type on N
// worker threads, each worker taking the indexes of its residue class: an
// odd level asks whether White, to move, mates in (f + 1) / 2 moves, an even
// level whether Black, to move, is mated within f half-moves. Each position
// is decided by the mate test (register_mate_test.h) from the marks of the
// levels below it and the complete registers of smaller types. After every
// level the data are saved, so that a broken run can be continued; at the
// end the files get their final form and packed copies.
//
// The data of the type in work stay in memory for the whole run (the saved
// file is never read back between levels: the cache could hand back a
// packed or a disk-bound copy, or a stale one of an earlier run).
//
// Everything runs on the calling thread except the workers of a level; the
// caller (the window runs it on a worker thread) sees progress through the
// job and pauses or stops the run through the job's run state.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"

class TGlobalRegister;

// What a generation, a verification or the survey needs of the problem it
// runs for.
struct TRegisterJob {
    // The problem's run state: 0 running, 1 paused, 2 skip request (also
    // holds the workers), 3 stop. Null: never paused or stopped.
    std::atomic<uint8_t>* m_pRunState = nullptr;
    // Added to the workers' nice value (the problem's thread priority).
    int m_nNiceOffset = 0;
    // Worker threads; 0: one per processor core.
    uint32_t m_nThreads = 0;
    // Progress of a generation level: moves n of the level, percent of the
    // sweep, Black to move, the longest mate n of the types one capture or
    // promotion leads to. Called on worker threads, at most once a second.
    std::function<void(uint32_t n, double percent, bool blackToMove, uint32_t bound)> m_fnProgress;
    // Told the half-moves (2f - 1 for level f) before each level; may be
    // null. The problem itself is left alone: its stipulation is the user's.
    std::function<void(uint16_t plies)> m_fnSetPlies;
    // Called with true before and false after a run: the problem's temporary
    // register takes its small share of memory meanwhile.
    std::function<void(bool begin)> m_fnTemporaryRegisterShare;
    // The status text (verification progress and result).
    std::function<void(const std::string& text)> m_fnStatusText;
    // A line of the program's log (the survey's verification results).
    std::function<void(const std::string& line)> m_fnLog;
    // The survey registers the problem as being solved (true) while it
    // verifies a type, so that the window's pause and stop reach the run.
    std::function<void(bool solving)> m_fnMarkSolving;

    uint8_t RunState() const { return m_pRunState ? m_pRunState->load(std::memory_order_acquire) : 0; }
};

// Results of the commands: 1 success, 255 cancelled (a question or the
// user's stop), 0 failure.
enum : uint8_t { GENERATION_FAILED = 0, GENERATION_DONE = 1, GENERATION_CANCELLED = 255 };

// The messages a generation collects from its workers (exception texts,
// write failures); cleared when a generation starts.
void ClearGeneratorMessages();
void AddGeneratorMessage(const std::string& text);
std::vector<std::string> GetGeneratorMessages();

// ---------------------------------------------------------------- one level

// One worker's record of one level.
struct TGenerateThreadParam {
    TGlobalRegister* m_pIndexRegister = nullptr;  // decodes the indexes
    TGlobalRegister* m_pDataRegister = nullptr;   // entries read, tested and written
    const TRegisterJob* m_pJob = nullptr;
    TChessboard* m_pBoard = nullptr;  // the worker's own position with its own context
    uint16_t m_shLevel = 0;
    uint16_t m_shBoundPlies = 0;  // 2n - 1 of the successor types' longest mate (progress only)
    std::atomic<uint64_t>* m_pnLastProgressTick = nullptr;
    std::atomic<uint8_t>* m_pbAllDecided = nullptr;  // cleared when a tested position does not mate
    std::atomic<uint64_t>* m_pnNewCount = nullptr;   // positions decided at this level
    std::atomic<uint8_t>* m_pbStop = nullptr;        // raised by a worker that fails
    uint64_t m_nIndexCount = 0;
    uint64_t m_nStep = 1;
    uint64_t m_nStart = 0;
    uint8_t m_chResult = 254;  // 1 swept, 0 failed, 255 stopped by the user, 254 not run
};

// The worker's routine: runs the main loop member its record calls for and
// stores the result; a failure raises the shared stop flag.
void GenerateThreadProc(TGenerateThreadParam& param);
uint8_t RunMainLoop(TGenerateThreadParam& param);           // tracking decoders
uint8_t RunMainLoopUntracked(TGenerateThreadParam& param);  // plain decoders

// What a level left behind.
struct TLevelOutcome {
    uint8_t m_byResult = 1;  // 1, or the first failing worker's 0 / 255 (the highest worker's)
    uint64_t m_nNewCount = 0;
    bool m_bAllDecided = true;
};
// Runs level f over all indexes of the data register on `workers` threads.
// `root` gives each worker's position its fields (the tracking flag).
TLevelOutcome RunGenerationLevel(TGlobalRegister& indexRegister, TGlobalRegister& dataRegister,
                                 const TChessboard& root, const TRegisterJob& job, uint16_t level,
                                 uint16_t boundPlies, uint32_t workers, std::atomic<uint64_t>& lastProgressTick);

// ---------------------------------------------------------------- commands

// Generates the data of the position type of `shown` (ordinary or custom).
uint8_t GenerateGlobalRegister(const TChessboard& shown, TRegisterJob& job);

// The precalculation command of the window: refuses a position with more
// than one pawn on its promotion square, reports failure for one, and runs
// the generation with the type marked as in work in the register cache.
uint8_t PrecalculatePositionsOfType(const TChessboard& shown, TRegisterJob& job);

// The data of a custom type (the register described, its data filled with
// 255): levels in White moves on the calling thread. `capturable`: the
// fixed squares whose men White may take.
uint8_t GenerateCustomTypeRegister(TGlobalRegister& reg, const TChessboard& root, TRegisterJob& job,
                                   const TSquareList& capturable);

// Creates `name` at `size` zero bytes (in pieces of 1 MiB) unless it exists,
// opens it for update and makes it the register's write file.
std::FILE* OpenOrCreateDataFile(TGlobalRegister& reg, const std::filesystem::path& name, uint64_t size);
