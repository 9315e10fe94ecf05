#pragma once
// Where the time of a solve goes, summed over the process for the
// benchmarks: wall time per stage of the run, the threads it started, and
// how long started threads sat without work. The search never reads them;
// each stage adds its time on a steady clock of nanoseconds, a few reads per
// stage and run (never per position).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

enum TSolveStage : unsigned {
    STAGE_RUN_SETUP,     // the run's preparation: indications, auto-save, tablebase answers
    STAGE_REGISTER,      // the temporary registers sized and cleared (the run's and the proofs')
    STAGE_CHOICE,        // the automatic choice of special heuristics
    STAGE_ANALYSIS,      // the root list: ordering keys and the root's white-move analysis
    STAGE_THREAD_START,  // starting key-move threads, split workers and scheduler slots
    STAGE_PASSES,        // the passes' searches of the first moves, the proofs included
    STAGE_PROOFS,        // wall time with a proof of a key running and no first move's own search
    STAGE_DATABASE,      // the solved-problems database looked up and written
    STAGE_COUNT
};

// The passes of one-thread runs by kind: under special heuristics (the first
// pass and its relaxation steps), a first pass without them, and pass 2.
enum TPassKind : unsigned { PASS_HEURISTICS, PASS_FIRST_PLAIN, PASS_WITHOUT_HEURISTICS, PASS_KIND_COUNT };

struct TSolveStageTotals {
    std::atomic<int64_t> m_aNs[STAGE_COUNT] = {};
    std::atomic<int64_t> m_llThreadsStarted{0};
    // Key-move threads: the wall time of their passes (one share per thread
    // and pass) and the part of it each spent on no first move.
    std::atomic<int64_t> m_llKeyMoveNs{0}, m_llKeyMoveIdleNs{0};
    // Split workers: their lifetimes, and the part after their last move
    // while the split waited for the others.
    std::atomic<int64_t> m_llSplitWorkerNs{0}, m_llSplitTailIdleNs{0};
    // Per key-move thread index (capped): its idle part of the pass time.
    static constexpr unsigned kThreads = 64;
    std::atomic<int64_t> m_aKeyMoveThreadNs[kThreads] = {}, m_aKeyMoveThreadIdleNs[kThreads] = {};
    // Multi-threaded passes: their number, first moves, wall time, the sum
    // over them of their longest first move (the bound no hand-out of whole
    // first moves can beat) and of the time into the pass it started.
    std::atomic<int64_t> m_llPasses{0}, m_llPassFirstMoves{0}, m_llPassNs{0}, m_llPassLongestMoveNs{0},
        m_llPassLongestStartNs{0};
    // The CPU time of the first moves' own threads (their splits' workers
    // not counted), and the sum over the passes of their longest first move's:
    // without splits no number of free processors ends the passes sooner.
    std::atomic<int64_t> m_llPassMoveCpuNs{0}, m_llPassLongestMoveCpuNs{0};
    // First moves searched ahead for a later pass (the searches that gave a
    // verdict, the ones given up) and the verdicts their passes took.
    std::atomic<int64_t> m_llAheadSearches{0}, m_llAheadDropped{0}, m_llAheadVerdictsTaken{0};
    // Thread splits made, the sum of their nodes' half-moves left, and the
    // workers that joined a split after its start.
    std::atomic<int64_t> m_llSplits{0}, m_llSplitPlies{0}, m_llSplitJoins{0};
    // One-thread passes per kind: their number, the positions their first
    // moves counted and their wall time, the key proofs they ran left out.
    std::atomic<int64_t> m_aKindPasses[PASS_KIND_COUNT] = {}, m_aKindPositions[PASS_KIND_COUNT] = {},
                         m_aKindNs[PASS_KIND_COUNT] = {};
    // Of those, the first moves an earlier pass of the run answered "no
    // mate" (moves and positions), the part of them that counted the same
    // positions as their last search, and the ones found to mate after all.
    std::atomic<int64_t> m_aKindAgainMoves[PASS_KIND_COUNT] = {}, m_aKindAgainPositions[PASS_KIND_COUNT] = {},
                         m_aKindRepeatMoves[PASS_KIND_COUNT] = {}, m_aKindRepeatPositions[PASS_KIND_COUNT] = {},
                         m_aKindMatesAfterNoMate[PASS_KIND_COUNT] = {};
};
extern TSolveStageTotals g_SolveStages;

inline int64_t StageClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Records a split node with `plies` half-moves left.
inline void CountSplit(int64_t plies) {
    g_SolveStages.m_llSplits.fetch_add(1, std::memory_order_relaxed);
    g_SolveStages.m_llSplitPlies.fetch_add(plies, std::memory_order_relaxed);
}

inline void AddStageNs(TSolveStage stage, int64_t ns) {
    g_SolveStages.m_aNs[stage].fetch_add(ns, std::memory_order_relaxed);
}

// Adds its lifetime to a stage.
class TStageClock {
public:
    explicit TStageClock(TSolveStage stage) : m_Stage(stage), m_llStart(StageClockNs()) {}
    ~TStageClock() { AddStageNs(m_Stage, StageClockNs() - m_llStart); }
    TStageClock(const TStageClock&) = delete;
    TStageClock& operator=(const TStageClock&) = delete;

private:
    TSolveStage m_Stage;
    int64_t m_llStart;
};

// Records a one-thread pass of `kind`: its positions and time without the
// proofs it ran.
inline void CountPass(TPassKind kind, int64_t positions, int64_t ns) {
    g_SolveStages.m_aKindPasses[kind].fetch_add(1, std::memory_order_relaxed);
    g_SolveStages.m_aKindPositions[kind].fetch_add(positions, std::memory_order_relaxed);
    g_SolveStages.m_aKindNs[kind].fetch_add(ns, std::memory_order_relaxed);
}

// The first moves of one one-thread run with the verdicts its passes gave
// them: what a pass spends again on moves an earlier pass found no mate for.
class TFirstMoveHistory {
public:
    void Count(TPassKind kind, uint32_t move, bool mate, bool noMate, int64_t positions) {
        auto it = std::find_if(m_vEntries.begin(), m_vEntries.end(),
                               [move](const TEntry& e) { return e.move == move; });
        if (it == m_vEntries.end()) {
            m_vEntries.push_back({move, positions, noMate});
            return;
        }
        if (it->noMate) {
            g_SolveStages.m_aKindAgainMoves[kind].fetch_add(1, std::memory_order_relaxed);
            g_SolveStages.m_aKindAgainPositions[kind].fetch_add(positions, std::memory_order_relaxed);
            if (noMate && positions == it->positions) {
                g_SolveStages.m_aKindRepeatMoves[kind].fetch_add(1, std::memory_order_relaxed);
                g_SolveStages.m_aKindRepeatPositions[kind].fetch_add(positions, std::memory_order_relaxed);
            }
            if (mate) g_SolveStages.m_aKindMatesAfterNoMate[kind].fetch_add(1, std::memory_order_relaxed);
        }
        it->positions = positions;
        it->noMate = it->noMate || noMate;
    }

private:
    struct TEntry {
        uint32_t move;
        int64_t positions;
        bool noMate;
    };
    std::vector<TEntry> m_vEntries;
};

// A snapshot of the totals and the difference of two.
struct TSolveStageFigures {
    int64_t m_aNs[STAGE_COUNT] = {};
    int64_t m_llThreadsStarted = 0;
    int64_t m_llKeyMoveNs = 0, m_llKeyMoveIdleNs = 0, m_llSplitWorkerNs = 0, m_llSplitTailIdleNs = 0;
    int64_t m_aKeyMoveThreadNs[TSolveStageTotals::kThreads] = {};
    int64_t m_aKeyMoveThreadIdleNs[TSolveStageTotals::kThreads] = {};
    int64_t m_llPasses = 0, m_llPassFirstMoves = 0, m_llPassNs = 0, m_llPassLongestMoveNs = 0,
            m_llPassLongestStartNs = 0;
    int64_t m_llPassMoveCpuNs = 0, m_llPassLongestMoveCpuNs = 0;
    int64_t m_llAheadSearches = 0, m_llAheadDropped = 0, m_llAheadVerdictsTaken = 0;
    int64_t m_llSplits = 0, m_llSplitPlies = 0, m_llSplitJoins = 0;
    int64_t m_aKindPasses[PASS_KIND_COUNT] = {}, m_aKindPositions[PASS_KIND_COUNT] = {},
            m_aKindNs[PASS_KIND_COUNT] = {};
    int64_t m_aKindAgainMoves[PASS_KIND_COUNT] = {}, m_aKindAgainPositions[PASS_KIND_COUNT] = {},
            m_aKindRepeatMoves[PASS_KIND_COUNT] = {}, m_aKindRepeatPositions[PASS_KIND_COUNT] = {},
            m_aKindMatesAfterNoMate[PASS_KIND_COUNT] = {};
};
TSolveStageFigures ReadSolveStages();
TSolveStageFigures operator-(const TSolveStageFigures& a, const TSolveStageFigures& b);
TSolveStageFigures operator+(const TSolveStageFigures& a, const TSolveStageFigures& b);
// The stage's name as the benchmarks print it.
const char* SolveStageName(TSolveStage stage);
const char* PassKindName(TPassKind kind);
