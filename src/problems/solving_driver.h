#pragma once
// The solving driver: one problem from its start position to its key moves
// (SolveProblem), and the regression run over a whole collection, which
// compares every problem's keys with its stored answers and writes
// "RegressionTest.log" in the current directory.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "problems/chess_problem.h"
#include "problems/problem_collection.h"
#include "engine/run/engine_threads.h"
#include "engine/run/run_problem_fields.h"

// Record of an answer taken from the solved-problems database: date as
// YYYYMMDD (0: the answer did not come from the database), time as HHMMSS,
// the program version that stored it (991: none) and a fourth value.
struct TDbRecord {
    int32_t m_nDate = 0;
    int32_t m_nTime = 0;
    int32_t m_nVersion = 991;
    int32_t m_nValue4 = 0;
};

// Called with the problem's id when the mirrored pass starts (the window
// resets the problem's clock).
using TClockResetCallback = void (*)(uint32_t problemId);

// Set by the start-up's resume of an interrupted analysis: the next solve
// keeps the auto-save it resumes from (and clears the flag) instead of
// retiring it.
inline std::atomic<bool> KeepAutoSaveOnce{false};

// Solves `problem` on one thread: checks the start position, sizes the
// temporary register, runs pass 0 on the start board and pass 1 on its
// mirror (NOMIRROR: no pass 1, MIRRORONLY: no pass 0; no pass 1 either for a
// start position with a castling right or an en-passant capture in force,
// which the mirror would change into another problem; with `regression` one
// pass on the board as the regression run prepared it, m_bMirrorPass naming
// the pass) and returns the key moves (also in `keys`), as moves of the start
// board. elapsedMs leaves out what the heuristics prompts of the run took;
// promptMs (the caller's running total of prompt time) grows by it. With `regression` the pass's result
// line is appended to RegressionTest.log. timeLimitHit tells that the run
// ended at SolvingTimeLimit. Engine exceptions pass through after the
// problem's flags are restored.
// Gives the start board a search context of its own when it has none yet
// (the solve run and the heuristics analysis search on it), serving the run
// of the board's problem.
void EnsureRootContext(TChessboard& root);
// Clears what an earlier run left (its stop flag and run state) at the moment
// a run is asked for, on the asking thread: a stop or pause asked between
// this and the solve's start then holds. The next SolveProblem of the
// problem does not clear them again.
void PrepareRunRequest(TChessProblem& problem);

class TKeyMoveThreadPool;

// While one lives, the solves that its thread runs share its key-move
// threads (quorvel-solve over the problems of a file): a problem then starts
// no thread a problem before it started, and none ends after each problem.
// Without one every solve has threads of its own for all its passes.
class TSharedKeyMoveThreads {
public:
    TSharedKeyMoveThreads();
    ~TSharedKeyMoveThreads();
    TSharedKeyMoveThreads(const TSharedKeyMoveThreads&) = delete;
    TSharedKeyMoveThreads& operator=(const TSharedKeyMoveThreads&) = delete;

    // The threads of this thread's solves now, null none.
    static TKeyMoveThreadPool* Current();

    // The threads are neither woken nor joined when this goes: they wait
    // for a job until the process ends. For a process that ends right
    // after, which would otherwise wait for each of them to wake up.
    void LeaveThreadsToProcessEnd() { m_bLeftToProcessEnd = true; }

private:
    TKeyMoveThreadPool* m_pPool;
    TKeyMoveThreadPool* m_pPrevious;
    bool m_bLeftToProcessEnd = false;
};

// With dbLookup (and not `regression`) a start position solved before under
// the same settings is answered from the solved-problems database (rec then
// tells when it was stored; its date stays 0 otherwise), and a finished solve
// is recorded there (problems/solved_answers.h).
TMoveList SolveProblem(TChessProblem& problem, TMoveList& keys, void* owner, uint64_t& elapsedMs, bool dbLookup,
                       TDbRecord& rec, uint64_t& promptMs, int unused, bool regression,
                       TClockResetCallback clockReset, bool& timeLimitHit);

// The brute-force and hybrid runs. runMode 1 (or the problem's BRUTEFORCE
// option): one search for every key with no special heuristics, in safe
// mode, without scheduler and on one multithreading level, the search
// nodes splitting in two (m_bBruteForceRun). runMode 2 (or
// HYBRIDBRUTEFORCE): first a search for one key with the heuristics as
// usual (m_byHybridPhase 1), then, unless it was stopped or hit the time
// limit, `betweenPhases(problem id)` and the brute-force search for every
// key (m_byHybridPhase 2). The keys are the last phase's, the elapsed time
// the sum of both; the problem's settings are restored afterwards, but for
// m_byHybridPhase, which names the last phase run. Nothing is solved during
// a regression test.
TMoveList SolveProblemSpecialRun(TChessProblem& problem, uint8_t runMode, TMoveList& keys, uint64_t& elapsedMs,
                                 TDbRecord& rec, uint64_t& promptMs, bool regression, bool& timeLimitHit,
                                 const std::function<void(uint32_t)>& betweenPhases = {});

// The temporary register's memory budget in MiB (TempRegBudgetMB).
uint64_t TempRegBudgetMB();
// SchedulerLevels as held when options.ini has no value (the file's 5, plus one).
constexpr int16_t kDefaultSchedulerLevels = 6;

// The thread and scheduler settings of a run, as the window's solving
// thread sets them before SolveProblem: threads per level and levels from
// `layout` (a THREADS clause of the problem wins unless `overrideClause`),
// and the scheduler levels of the run: the problem's SCHEDULERLEVELS when it
// gives one, else `schedulerLevels`, at most what the stipulation's depth
// allows (GetSchedulerLevelsForDepth).
void ApplyRunThreadSettings(TChessProblem& problem, const TThreadLayout& layout, bool overrideClause,
                            int16_t schedulerLevels = kDefaultSchedulerLevels);

// ------------------------------------------------------------ the run's calls up
// What the solve run asks of the problem it solves (the record hands these
// to its run's fields). Each accepts a null problem: nothing is recorded and
// one solution is wanted.

TProblemProgress ProblemProgress(const TChessProblem* problem);
// TChessProblem::AddKeyMove, then (for a key not yet listed) the stop rules
// of STOPONDUAL/STOPON3SOL/STOPON4SOL and the solution-found callback.
void ProblemAddKeyMove(TChessProblem* problem, const TMove& move, const std::string& text);
// All solutions wanted (m_bySolutionMode 2 or the option ALLSOLUTIONS).
bool ProblemWantsAllSolutions(const TChessProblem* problem);
// A relaxation step that depends on time (answer 255) handed over by a
// key-move thread: the (mask, parameter word) pair joins
// m_setTimedRelaxations under the problem's lock, and a pair not seen
// before raises m_llExpectedPasses by one. True for a new pair.
bool ProblemAddTimedRelaxation(TChessProblem* problem, uint32_t mask, uint32_t params);

// ------------------------------------------------------------ texts

// Seconds as the solve results show them: three decimals below 1 s, two
// below 60 s, one below 600 s, none from 600 s; the decimals are cut, not
// rounded, and left out with their point when all zero.
std::string FormatSolveSeconds(uint64_t elapsedMs);

// TMove::Format texts of `moves` played on `board`, joined by ", ".
std::string FormatMoveListText(const TChessboard& board, const std::vector<TMove>& moves);

// The moves mirrored across the vertical axis (file f becomes 7 - f).
std::vector<TMove> MirrorMoves(const std::vector<TMove>& moves);

// Do the keys found meet the stored answers? With all solutions wanted the
// two sets must be equal; with one solution every key found must be a
// stored answer (a run stops at its first key). No stored answer: true.
bool KeysMeetAnswers(const TChessProblem& problem, const std::vector<TMove>& keys, const std::vector<TMove>& answers);

// "<id>. #<n> <description>: " then "OK", or "Failed: expected <answers>
// found <keys>", or for a problem without stored answers "Not checked (no
// stored answer): found <keys>"; then " (<seconds> sec.)" and a line feed.
// Moves are texts on `board`; no key is written "no solution".
std::string RegressionResultLine(const TChessProblem& problem, const TChessboard& board,
                                 const std::vector<TMove>& keys, const std::vector<TMove>& answers,
                                 uint64_t elapsedMs);

// Renames "RegressionTest.log" to "RegressionTest.log.BAK" (an older backup
// is replaced), retrying a refused rename; 0 when done or when there was no
// log, else the OS error.
int MoveRegressionLogToBackup();

// Appends one line to the end of RegressionTest.log in the current
// directory (synced; never a rewrite of the whole log). False when it could
// not be written: the first failure of a regression run is kept for its
// summary and said once, after the line, to the run's report.
bool AppendRegressionLog(const std::string& text);

// ------------------------------------------------------------ regression run

struct TRegressionSummary {
    int m_nSolved = 0;   // every pass met the stored answers
    int m_nFailed = 0;   // some pass did not, or the engine threw
    int m_nSkipped = 0;  // a requirement clause was not met
    uint64_t m_ullElapsedMs = 0;
    // Why RegressionTest.log could not be written (the first failure of the
    // run); empty when every line was written. Such a run has failed.
    std::string m_sLogError;
};

// What the regression run tells its caller, line by line (the log's lines,
// and the text of an engine error).
using TRegressionReport = std::function<void(const std::string& line)>;

// What a caller may add to the regression run: a test before every problem
// and pass whether to go on (false ends the run), and a check after each
// pass, given the problem as the pass left it (pass 1 mirrored) and the
// keys found, which may append lines of its own to the log.
struct TRegressionHooks {
    std::function<bool()> m_fnKeepGoing;
    std::function<void(TChessProblem& problem, int pass, const std::vector<TMove>& keys)> m_fnAfterPass;
};

// Solves every problem of the collection in ascending id order: the
// requirement clauses first, then pass 0 and (with `mirror`) pass 1 on the
// mirrored start board, NOMIRROR, MIRRORONLY and the castling and en-passant
// rule of SolveProblem honoured, each through
// SolveProblem with its result line; "quick" limits each solve to 64
// seconds. The previous log is first moved to "RegressionTest.log.BAK";
// the run's lines are then appended to a new one.
// Between problems the temporary register and the rest of a problem's solve
// data are freed (TChessProblem::ReleaseSolveData).
TRegressionSummary RunRegressionTest(TProblemCollection& collection, bool mirror, bool quick,
                                     const TRegressionReport& report = {}, const TRegressionHooks& hooks = {});
