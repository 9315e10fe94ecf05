#pragma once
// Relaxation of special heuristics: after a pass that found no mate the solve
// run asks for one step (drop a heuristic, loosen a qualifier, swap one for a
// weaker one, raise the forced-mate level) and searches again, until nothing
// is left and the last pass runs without heuristics.
//
// The members TChessboard::SwitchPreliminaryFFMToExtEdge,
// CountRemainingRelaxations, LogTryRelaxSpecialHeuristics,
// ReduceDontLetFigureUnblockToHeavyFigures and
// DropMarkedDontLetFigureUnblockSquares of the other texts are free functions
// here: the position record does not declare them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"

// Results of TryRelaxSpecialHeuristics.
enum : uint8_t {
    RELAX_NOTHING = 0,  // nothing relaxed (the mask may have become 0)
    RELAX_STEP = 1,
    RELAX_TIMED = 255,  // the time-dependent forced-mate step; callers test the top bit
};

// Below this many milliseconds after the pass start the time-dependent step
// raises the forced-mate level; within 200 ms of it the decision is logged.
inline constexpr uint64_t kTimedRelaxationLimitMs = 1000;

// One step on `board` (normally the root of the pass). The mask and its
// parameter word change in place, with the search context and problem
// fields the step names.
uint8_t TryRelaxSpecialHeuristics(TChessboard& board);

// With the -Preliminary form of the forced-mate heuristic the first pass runs
// with the extended edge; the saved mask comes back with the first step.
bool SwitchPreliminaryFFMToExtEdge(TChessboard& board);

// The dry run: how many steps remain, and how many of them are
// time-dependent. Everything it touches is put back. With `stopAtEdgeEnd`
// it stops after the first step that leaves neither edge heuristic.
struct TRelaxationCounts {
    uint64_t m_ullSteps = 0;
    uint64_t m_ullTimedSteps = 0;
};
TRelaxationCounts CountRemainingRelaxations(TChessboard& board, bool stopAtEdgeEnd);

// While one lives, steps taken on `board` are a dry run: when it ends the
// board record, its context's data part, the problem's safe mode and step
// ticks are put back, and the steps meanwhile write no log lines. Only the
// thread that owns the board while no search reads it may use one.
class TRelaxationDryRun {
public:
    explicit TRelaxationDryRun(TChessboard& board);
    ~TRelaxationDryRun();
    TRelaxationDryRun(const TRelaxationDryRun&) = delete;
    TRelaxationDryRun& operator=(const TRelaxationDryRun&) = delete;
    // A step since the start switched the problem's safe mode.
    bool SafeModeChanged() const;

private:
    struct TSaved;
    TChessboard& m_Board;
    std::unique_ptr<TSaved> m_pSaved;
};

// Passes a run expects: the remaining steps less the time-dependent ones, one
// for the first pass when the mask is not empty, one for pass 2 when it runs.
int64_t ExpectedPassCount(const TRelaxationCounts& counts, uint32_t mask, bool runPass2);

// The SH_DONTLETFIGUREUNBLOCK list operations of the steps.
bool DropMarkedDontLetFigureUnblockSquares(TChessboard& board);
bool ReduceDontLetFigureUnblockToHeavyFigures(TChessboard& board);

// Removes from the first `count` moves those listed (same squares and
// promotion kind), keeping the order of the rest; returns the new count.
uint8_t RemoveListedMoves(const TChessboard& board, uint8_t count, TMove* moves, const std::vector<TMove>& listed);

// The relaxation log ("TryRelaxSpecialHeuristics.log" beside the program),
// written when the TryRelaxSpecialHeuristicsLog option is on.
extern std::atomic<bool> g_bTryRelaxSpecialHeuristicsLog;
void LogTryRelaxSpecialHeuristics(TChessboard& board, bool before);
std::string RelaxationLogFileName();

// Where the time-dependent step writes its line for the application log
// (the window installs its log; null writes nothing).
using TApplicationLogHook = void (*)(const std::string& text);
extern std::atomic<TApplicationLogHook> g_pfnRelaxationAppLog;
