#pragma once
// Pieces the single-thread solve run and the key-move threads of the
// multi-threaded run share: the root move list, the waits and skip requests
// at the root, the count of running solve drivers, and the watch thread
// that ends a run at its time limit and reports its progress.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/analysis/root_analysis.h"
#include "engine/run/run.h"
#include "engine/run/solve_run.h"

class TSearchContext;
struct TSearchContextData;

namespace solve_root {

// Raises g_nRootSolveThreads for its lifetime.
struct TRootSolveCount {
    TRootSolveCount();
    ~TRootSolveCount();
    TRootSolveCount(const TRootSolveCount&) = delete;
    TRootSolveCount& operator=(const TRootSolveCount&) = delete;
};

// Watches a run: ends it after `limitSeconds` (negative: never) by a stop
// for all threads (the search nodes poll the run state; the root loops alone
// could not end a long move in time), and once the run has lasted a second
// reports its progress every second, on a copy of the position a root loop
// handed over last. One watch thread of the process polls every watch alive
// each 10 ms: a pass of a short solve starts no thread for its watch.
class TRunWatch {
public:
    TRunWatch(TSolveRun* run, int32_t limitSeconds, uint64_t startTick);
    ~TRunWatch() { Finish(); }
    TRunWatch(const TRunWatch&) = delete;
    TRunWatch& operator=(const TRunWatch&) = delete;

    // The position after the root move now searched (any thread).
    void SetLine(const TChessboard& child);
    // The thread owning `context` ends: its line is not reported any more.
    void ForgetLine(const TSearchContext* context);
    // No poll of this watch runs once it returns.
    void Finish();
    bool Hit() const { return m_bHit.load(std::memory_order_acquire); }

    // One poll at `now` (the watch thread): false once the watch needs no
    // more polls (its time limit was hit).
    bool Poll(uint64_t now);

private:
    void Report();

    TSolveRun* const m_pRun;
    const uint64_t m_ullDeadline;
    const uint64_t m_ullPromptAtStart;  // the run's prompt time when the watch began
    uint64_t m_ullLastReport;  // the watch thread's
    bool m_bWatched = false;   // under the watch thread's lock
    std::atomic<bool> m_bHit{false};
    std::mutex m_mutex;
    TChessboard m_Line{false};  // a copy without its search context
    TWatchReport m_LineFacts;   // what the report shows of that context
    const TSearchContext* m_LineContext = nullptr;  // only compared, never read
    bool m_bHasLine = false;

    friend class TRunWatchThread;
};

// The run searches `plies` half-moves from its root: a root whose own
// count differs gets it for the run and back afterwards.
class TRunPlies {
public:
    TRunPlies(TChessboard& root, uint16_t plies) : m_Root(root), m_shSaved(root.m_shPliesLeft) {
        root.m_shPliesLeft = plies;
    }
    ~TRunPlies() { m_Root.m_shPliesLeft = m_shSaved; }
    TRunPlies(const TRunPlies&) = delete;
    TRunPlies& operator=(const TRunPlies&) = delete;

private:
    TChessboard& m_Root;
    uint16_t m_shSaved;
};

// The passes relax the root's mask: the problem's own comes back after the
// run, so that the next run (or the mirror pass) starts from it again.
class TRunMask {
public:
    explicit TRunMask(TChessboard& root)
        : m_Root(root), m_nMask(root.m_nHeuristics), m_nParams(root.m_nHeurParams), m_byPass(root.m_byPass),
          m_byOneColorPlay(root.m_byOneColorPlay) {}
    ~TRunMask() {
        m_Root.m_nHeuristics = m_nMask;
        m_Root.m_nHeurParams = m_nParams;
        m_Root.m_byPass = m_byPass;
        m_Root.m_byOneColorPlay = m_byOneColorPlay;
    }
    TRunMask(const TRunMask&) = delete;
    TRunMask& operator=(const TRunMask&) = delete;

private:
    TChessboard& m_Root;
    uint32_t m_nMask, m_nParams;
    uint8_t m_byPass, m_byOneColorPlay;
};

// White's first moves of `root`, ordered by the move-ordering keys and (more
// than three half-moves) the root analysis, which takes its order from
// `order` where it fits and keeps it there (null: analysed afresh).
std::vector<TMove> BuildRootMoveList(TChessboard& root, bool firstOfRun = true, TRootOrder* order = nullptr);
// What the choice reads of the root's candidate keys, kept from a solve's
// first run for its mirror pass: the start position mirrored has the same
// keys under the mirrored moves. The root analysis' order is kept beside
// them, for the later passes of a run and for the mirror pass.
struct TRootCandidateKeys {
    bool m_bCounted = false;
    TRootCandidateSummary m_Summary;
    TRootOrder m_Order;
};

// Once per run, before the root list and any search thread: the automatic
// choice of special heuristics on the root (its mask, parameters, search
// flags and the context's qualifiers). The candidates' keys are counted only
// for a position of more than seven men (the choice reads them nowhere
// else); with `keys`, counted once for the start position and its mirror.
void ChooseRootHeuristics(TChessboard& root, TRootCandidateKeys* keys = nullptr);

// Waits while the run is paused for `worker`; false when it was stopped.
bool WaitWhilePaused(const TSolveRun* run, int16_t worker);
// A skip request for `worker` aimed at the top level of a run of `plies`
// half-moves (or above it)?
bool IsRootSkipPending(const TSolveRun* run, uint16_t plies, int16_t worker);
// Puts back the run state that the pending skip request replaced; returns
// the request's mode (0 skip, 1 swap with the next, 2 to the end).
uint8_t ServeRootSkipRequest(TSolveRun* run, int16_t worker);

// Does the white move that led to `child` (no half-move left) mate?
bool IsMateAfterWhiteMove(TChessboard& child);

// ------------------------------------------------------------ passes

// Where a run stands in its passes.
struct TPassPlan {
    int64_t m_llExpectedPasses = 1;
    uint8_t m_bySteps = 0;  // relaxation steps taken
    bool m_bPass2Skipped = false;
};

// Resets the root's position data for a run; the user's pass settings
// ("Let relax heuristics", "Let program run pass 2") and forced-mate
// settings (CopyForcedMateSettings) outlive it.
void ResetRootContext(TSearchContext& context);
// The forced-mate settings the heuristics dialog or choice gives a run: base
// level (the run starts there), level limit, custom limit, "-Custom",
// "-Preliminary", king-zone captures and VerifyHeuristics.
void CopyForcedMateSettings(TSearchContextData& dst, const TSearchContextData& src);

// A key-move thread's context takes the pass state of the root's: the
// qualifiers and forced-mate level the relaxation steps change, the list of
// SH_DONTLETFIGUREUNBLOCK squares, and the pass letter.
void InheritPassState(TSearchContextData& worker, const TSearchContextData& root);

// Before the first pass: the dry run counts the passes to expect, the
// -Preliminary switch applies, the pass mask is kept, and the problem learns
// that pass 1 starts at `startTick`.
TPassPlan StartPasses(TChessboard& root, uint64_t startTick);

// The root moves of the coming pass: `first` for the first pass, a new list
// for a later one (the first mask may have kept moves out of `first`, as
// one-colour play keeps the moves to the other colour's squares), less the
// keys already found (they are real, and not searched again).
std::vector<TMove> PassRootMoves(TChessboard& root, const TPassPlan& plan, const std::vector<TMove>& first,
                                 const std::vector<TMove>& keys, TRootOrder* order = nullptr);

// After a pass: true when another pass runs, with the root's mask and pass
// number set for it. `wanted`: all solutions are wanted or none was found;
// `doubtful`: some first move was refuted only by a cut, a repetition or an
// unproven entry. A pass under heuristics is followed by one relaxation
// step; when nothing is left to relax (or a pass without heuristics left a
// doubtful verdict) pass 2 follows, unless the user switched it off.
bool NextPass(TChessboard& root, TPassPlan& plan, uint16_t plies, bool wanted, bool doubtful);

// The root's state in a pass to come: its board record (mask, parameter
// word, pass number, one-colour mode) and the pass state a key-move thread
// takes from the root's context (InheritPassState).
struct TPassAhead {
    explicit TPassAhead(const TChessboard& root);
    ~TPassAhead();
    TPassAhead(TPassAhead&&) noexcept;
    TPassAhead& operator=(TPassAhead&&) noexcept;
    TChessboard m_Board;  // its search context is the root's: read only m_pRun there
    std::unique_ptr<TSearchContextData> m_pState;
    // Does `root` now stand where this state said it would?
    bool IsStateOf(const TChessboard& root) const;
    bool IsSameAs(const TPassAhead& other) const { return Matches(other.m_Board, *other.m_pState); }
    bool Matches(const TChessboard& board, const TSearchContextData& state) const;
};

// The states of up to `most` passes after the running one, as NextPass will
// set them with all solutions wanted, found by a dry run (the root is put
// back). The list stops before a step that depends on the time the passes
// take or that switches the problem's safe mode, and after pass 2; it is
// empty for a pass without heuristics. The root's owner calls it while no
// search runs.
std::vector<TPassAhead> PeekPasses(TChessboard& root, const TPassPlan& plan, uint16_t plies, size_t most);

}  // namespace solve_root
