// The solving driver and the regression run, and the problem side of the
// solve run (the functions engine/run/solve_run.h declares for the problem).
#include "problems/solving_driver.h"
#include "problems/predefined_indications.h"

#include "problems/program_options.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>

#include "board/chess_exception.h"
#include "engine/run/search_context.h"
#include "stores/global_register/register_cache.h"
#include "stores/registers/auto_save.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "problems/position_text.h"
#include "problems/solved_answers.h"
#include "problems/text_encoding.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/multithread_solve.h"
#include "engine/run/key_proof.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/scheduler.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/run/solve_run.h"
#include "engine/run/solve_stages.h"
#include "stores/tablebase/lichess_cache.h"
#include "stores/tablebase/lichess_query.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

const char* const REGRESSION_LOG = "RegressionTest.log";
const char* const REGRESSION_LOG_BACKUP = "RegressionTest.log.BAK";

// The quick regression test's limit of one solve, in seconds.
constexpr int32_t QUICK_TIME_LIMIT_SECONDS = 64;

// The caller of the running regression run hears every line of the log.
const TRegressionReport* g_pRegressionObserver = nullptr;

// Appends are serialised; the first failure of a run is kept for its summary.
std::mutex g_logMutex;
std::string g_sLogError;

}  // namespace

// ------------------------------------------------------------ problem side of the solve run

TProblemProgress ProblemProgress(const TChessProblem* problem) {
    TProblemProgress p;
    if (problem == nullptr) return p;
    p.m_fPercent = problem->m_run.m_fProgressPercent.load(std::memory_order_relaxed);
    p.m_llPositions = problem->m_run.m_llPositionCount.load(std::memory_order_relaxed);
    if (TAggregatedTemporaryChessboardRegister* reg = problem->m_TemporaryRegister.get()) {
        p.m_nRegisterEntries = reg->GetElementsIn();
        p.m_nDoubtfulEntries = reg->GetDoubtfulElementsIn();
    }
    return p;
}

void ProblemAddKeyMove(TChessProblem* problem, const TMove& move, const std::string& text) {
    if (problem == nullptr) return;
    TMove key = move;
    std::string keyText = text;
    if (problem->m_abMirrorFlags[0] && !problem->m_bMirroredForTest && problem->m_pRootBoard != nullptr) {
        // The mirror pass searches the start board mirrored in place: its
        // keys are the problem's keys mirrored, and are listed (and told) as
        // moves of the start board. The piece and the capture are the same on
        // the mirrored squares.
        key = MirrorMoves({move}).front();
        const TChessboard& mirrored = *problem->m_pRootBoard;
        const uint8_t piece = mirrored.m_aBoard[move.m_byFrom & 63];
        const bool capture = (mirrored.m_aBoard[move.m_byTo & 63] != NO_PIECE && move.m_byFrom != move.m_byTo) ||
                             ((piece & KIND_MASK) == KIND_PAWN && FileOf(move.m_byFrom) != FileOf(move.m_byTo));
        keyText = key.ToText(piece, capture);
    }
    // The record applies the stop rules of STOPONDUAL, STOPON3SOL and
    // STOPON4SOL; a key move already listed triggers none and is not shown.
    if (problem->AddKeyMove(key) && problem->m_pfnSolutionFound)
        problem->m_pfnSolutionFound(key.AsUInt32(), keyText.c_str(), problem->m_nId, problem->m_wsDescription);
}

bool ProblemAddTimedRelaxation(TChessProblem* problem, uint32_t mask, uint32_t params) {
    if (problem == nullptr) return false;
    std::lock_guard<platform::CriticalSection> lock(problem->m_cs);
    if (!problem->m_setTimedRelaxations.insert({mask, params}).second) return false;
    problem->m_run.m_llExpectedPasses.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// The run's fields test the option bit themselves.
static_assert(OPT_ALLSOLUTIONS == kRunOptionAllSolutions);

bool ProblemWantsAllSolutions(const TChessProblem* problem) {
    return problem != nullptr && problem->WantsAllSolutions();
}

// ------------------------------------------------------------ run settings

void ApplyRunThreadSettings(TChessProblem& problem, const TThreadLayout& layout, bool overrideClause,
                            int16_t schedulerLevels) {
    if (overrideClause || problem.m_byThreads == 0) {
        problem.m_byThreads = layout.m_byThreadsPerLevel;
        problem.m_byThreadLevels = layout.m_byLevels;
    }
    const int16_t levels = problem.m_shSchedulerLevels >= 0 ? problem.m_shSchedulerLevels : schedulerLevels;
    const int16_t run = problem.m_pRootBoard ? GetSchedulerLevelsForDepth(*problem.m_pRootBoard, levels) : 0;
    problem.m_byRunSchedulerLevels = static_cast<uint8_t>(std::clamp<int16_t>(run, 0, 255));
}

// ------------------------------------------------------------ texts

std::string FormatSolveSeconds(uint64_t elapsedMs) {
    const uint64_t whole = elapsedMs / 1000;
    const uint64_t millis = elapsedMs % 1000;
    int digits;
    uint64_t decimals;
    if (elapsedMs < 1000) {
        digits = 3;
        decimals = millis;
    } else if (elapsedMs < 60000) {
        digits = 2;
        decimals = millis / 10;
    } else if (elapsedMs < 600000) {
        digits = 1;
        decimals = millis / 100;
    } else {
        digits = 0;
        decimals = 0;
    }
    std::string text = std::to_string(whole);
    if (digits > 0 && decimals != 0) {
        std::string d = std::to_string(decimals);
        d.insert(0, size_t(digits) - d.size(), '0');
        text += '.' + d;
    }
    return text;
}

std::string FormatMoveListText(const TChessboard& board, const std::vector<TMove>& moves) {
    std::string text;
    for (const TMove& m : moves) {
        if (!text.empty()) text += ", ";
        text += FormatMoveOnBoard(board, m);
    }
    return text;
}

std::vector<TMove> MirrorMoves(const std::vector<TMove>& moves) {
    std::vector<TMove> out(moves);
    auto mirror = [](uint8_t sq) { return sq > 63 ? sq : uint8_t((sq & 0x38) + 7 - (sq & 7)); };
    for (TMove& m : out) {
        m.m_byFrom = mirror(m.m_byFrom);
        m.m_byTo = mirror(m.m_byTo);
    }
    return out;
}

namespace {
bool ContainsMove(const std::vector<TMove>& moves, const TMove& move) {
    return std::any_of(moves.begin(), moves.end(), [&](const TMove& m) { return TMove::IsSameMove(m, move); });
}
}  // namespace

bool KeysMeetAnswers(const TChessProblem& problem, const std::vector<TMove>& keys, const std::vector<TMove>& answers) {
    if (answers.empty()) return true;
    if (keys.empty()) return false;
    for (const TMove& k : keys)
        if (!ContainsMove(answers, k)) return false;
    if (!ProblemWantsAllSolutions(&problem)) return true;
    for (const TMove& a : answers)
        if (!ContainsMove(keys, a)) return false;
    return true;
}

namespace {
std::string ProblemHeadText(const TChessProblem& problem) {
    return std::to_string(problem.m_nId) + ". " + problem.StipulationText() + " " +
           WideToUtf8(problem.m_wsDescription);
}

std::string KeysText(const TChessboard& board, const std::vector<TMove>& keys) {
    return keys.empty() ? std::string("no solution") : FormatMoveListText(board, keys);
}
}  // namespace

std::string RegressionResultLine(const TChessProblem& problem, const TChessboard& board,
                                 const std::vector<TMove>& keys, const std::vector<TMove>& answers,
                                 uint64_t elapsedMs) {
    std::string line = ProblemHeadText(problem) + ": ";
    if (answers.empty())
        line += "Not checked (no stored answer): found " + KeysText(board, keys);
    else if (KeysMeetAnswers(problem, keys, answers))
        line += "OK";
    else
        line += "Failed: expected " + FormatMoveListText(board, answers) + " found " + KeysText(board, keys);
    line += " (" + FormatSolveSeconds(elapsedMs) + " sec.)\n";
    return line;
}

int MoveRegressionLogToBackup() {
    // A log another program still holds open may refuse the rename for a
    // moment: four tries, 0, 100 and 200 ms apart.
    std::error_code ec;
    if (!std::filesystem::exists(REGRESSION_LOG, ec)) return 0;
    return platform::RenameWithRetry(REGRESSION_LOG, REGRESSION_LOG_BACKUP, 3);
}

bool AppendRegressionLog(const std::string& text) {
    bool written = true, firstFailure = false;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        try {
            platform::AppendFileBytes(REGRESSION_LOG, text);
        } catch (const platform::FileError& e) {
            written = false;
            if (g_sLogError.empty()) {
                g_sLogError = e.what();
                firstFailure = true;
            }
            error = g_sLogError;
        }
    }
    if (g_pRegressionObserver != nullptr && *g_pRegressionObserver) {
        (*g_pRegressionObserver)(text);
        // Said once: the user must not take a missing log for a clean run.
        if (firstFailure) (*g_pRegressionObserver)(error + "\n");
    }
    return written;
}

// ------------------------------------------------------------ SolveProblem

uint64_t TempRegBudgetMB() {
    // The options' budget once options.ini has been read; before that the
    // default ratio of 20 % of the physical memory.
    if (const uint32_t budget = ProgramOptions().TempRegBudgetMB.load()) return budget;
    return platform::GetTotalPhysicalMemory() / (uint64_t(1) << 20) * 20 / 100;
}

namespace {

// Temporary-register buckets for a run of `totalPlies` half-moves.
uint32_t TemporaryRegisterBucketCount(uint16_t totalPlies, uint64_t budgetMB) {
    if (totalPlies < 15) return 0x4000;
    if (totalPlies < 23 || budgetMB <= 8192) return 0x80000;
    return 0x400000;
}

// Puts back the problem's run flags and the progress callback on every exit.
class TSolveFlagsGuard {
public:
    explicit TSolveFlagsGuard(TChessProblem& problem)
        : m_problem(problem),
          m_bRunFinished(problem.m_bRunFinished.load()),
          m_pfnProgress(g_pfnProgressTextCallback.load()) {
        problem.m_bRunFinished = false;
        problem.m_bSolving = true;
        problem.m_bSolveRunActive = true;
    }
    ~TSolveFlagsGuard() {
        m_problem.m_abMirrorFlags = {false, false};
        m_problem.m_bSolveRunActive = false;
        m_problem.m_bExtraSplitAllowed = false;
        m_problem.m_bSolving = false;
        m_problem.m_bRunFinished = m_bRunFinished;
        SetProgressTextCallback(m_pfnProgress);
    }
    TSolveFlagsGuard(const TSolveFlagsGuard&) = delete;
    TSolveFlagsGuard& operator=(const TSolveFlagsGuard&) = delete;

private:
    TChessProblem& m_problem;
    bool m_bRunFinished;
    TProgressTextCallback m_pfnProgress;
};

// The start board mirrored across the vertical axis for the time of a pass.
// The records before the root (castling and en-passant history) do not
// belong to the mirrored position and are cut off meanwhile.
class TMirroredRoot {
public:
    TMirroredRoot(TChessProblem& problem, bool active) : m_problem(problem), m_bActive(active) {
        if (!m_bActive) return;
        TChessboard& root = *problem.m_pRootBoard;
        m_pParent = root.m_pParent;
        m_LastMove = root.m_LastMove;
        root.m_pParent = nullptr;
        try {
            MirrorProblemBoardHorizontally(root);
        } catch (...) {
            // The squares were swapped before the validation refused them.
            try {
                MirrorProblemBoardHorizontally(root);
            } catch (...) {
            }
            root.m_pParent = m_pParent;
            root.m_LastMove = m_LastMove;
            throw;
        }
        problem.m_abMirrorFlags[0] = true;
    }
    ~TMirroredRoot() {
        if (!m_bActive) return;
        TChessboard& root = *m_problem.m_pRootBoard;
        try {
            MirrorProblemBoardHorizontally(root);
        } catch (...) {
            // The position validated before the mirror; mirroring back cannot fail.
        }
        root.m_pParent = m_pParent;
        root.m_LastMove = m_LastMove;
        m_problem.m_abMirrorFlags[0] = false;
    }
    TMirroredRoot(const TMirroredRoot&) = delete;
    TMirroredRoot& operator=(const TMirroredRoot&) = delete;

private:
    TChessProblem& m_problem;
    bool m_bActive;
    TChessboard* m_pParent = nullptr;
    TMove m_LastMove{};
};

// The mirrored start board is the same problem only when no castling right
// and no en-passant capture is in force: the mirror moves the kings off
// their home squares and the double step is not mirrored with it.
bool MirrorKeepsTheProblem(const TChessProblem& problem) {
    if (problem.m_nOptions & OPT_MIRRORONLY) return true;  // asked for all the same
    const uint8_t rights = PositionalCastlingRights(problem.m_pRootBoard->m_aBoard) & ~problem.m_byCastlingDenied;
    return rights == 0 && problem.m_byStartEnPassantSquare == NO_SQUARE;
}

// The tablebase answers kept for the problem (also those of positions the
// search reached) are in memory for the run, and dropped after it.
struct TLichessAnswersForRun {
    explicit TLichessAnswersForRun(const TChessboard& root) { LoadLichessCacheFile(nullptr, root, true); }
    ~TLichessAnswersForRun() { ClearLichessCache(); }
    TLichessAnswersForRun(const TLichessAnswersForRun&) = delete;
    TLichessAnswersForRun& operator=(const TLichessAnswersForRun&) = delete;
};

}  // namespace

namespace {

// The run state of an earlier run must not end the next one.
void ClearEarlierRunState(TChessProblem& problem) {
    problem.m_bStopRequested = false;
    problem.LockRunState();
    problem.m_run.m_shRunStateThread.store(RUN_STATE_ALL_THREADS);
    problem.m_run.m_byRunState.store(RUN_STATE_RUNNING);
    problem.UnlockRunState();
}

}  // namespace

void PrepareRunRequest(TChessProblem& problem) {
    ClearEarlierRunState(problem);
    problem.m_bRunStatePrepared = true;
}

void EnsureRootContext(TChessboard& root) {
    if (root.m_pSearchContext == nullptr) {
        root.m_pSearchContext = new TSearchContext(&root);
        root.m_pSearchContext->m_pOwnerBoard = &root;
    }
    AttachSolveRun(root);
}

TMoveList SolveProblem(TChessProblem& problem, TMoveList& keys, void* owner, uint64_t& elapsedMs, bool dbLookup,
                       TDbRecord& rec, uint64_t& promptMs, int unused, bool regression,
                       TClockResetCallback clockReset, bool& timeLimitHit) {
    (void)owner;
    (void)unused;
    rec = TDbRecord{};
    timeLimitHit = false;
    elapsedMs = 0;
    keys.m_vMoves.clear();
    if (!problem.m_pRootBoard) throw ChessException("The problem has no start position");

    // The run state of an earlier run must not end this one; a stop asked
    // from now on does (from the request on, when the caller prepared it).
    if (!problem.m_bRunStatePrepared.exchange(false)) ClearEarlierRunState(problem);
    problem.m_run.m_setWorkerIds.clear();  // no split is alive between runs
    problem.m_WhiteKingRegionCache.Clear();
    problem.m_vKeyMoves.clear();
    problem.m_run.m_llPositionCount = 0;
    problem.m_run.m_fProgressPercent = 0.0f;
    const uint64_t startTick = platform::GetTickCount64();
    problem.m_run.m_ullRunStartTick = startTick;  // time stamps of the relaxation older than this are stale
    problem.m_run.m_nPassesStarted = 0;
    // What this run's heuristics prompts take is left out of its times.
    const uint64_t promptAtStart = problem.m_run.m_ullPromptMs.load();

    TSolveFlagsGuard flags(problem);
    TChessboard& root = *problem.m_pRootBoard;
    if (problem.m_byType != PROBLEM_DIRECT_MATE)
        throw ChessException("Only direct-mate problems can be solved: " + problem.StipulationText());
    problem.m_shSearchPlies = problem.m_shPlies;
    SetTaskDepthAndValidate(&root, problem.m_shPlies, true, nullptr);
    EnsureRootContext(root);
    // A problem solved before under the same settings is answered from the
    // solved-problems database.
    const bool useDatabase = dbLookup && !regression;
    if (useDatabase) {
        TStageClock clock(STAGE_DATABASE);
        if (LookUpSolvedAnswer(problem, keys.m_vMoves, rec)) {
            for (const TMove& k : keys.m_vMoves) problem.AddKeyMove(k);
            return keys;
        }
    }
    const int64_t setupStart = StageClockNs();
    const TLichessAnswersForRun lichessAnswers(root);
    // Known problems' lines and moves are tried first when the user lets the
    // built-in indications be used.
    if (ProgramOptions().UsePredefinedIndications.load() != 0) ApplyPredefinedSortIndications(problem);
    else RemovePredefinedSortIndications(problem);
    AddVariantSortIndications(problem, ProgramOptions().UseMainVariantAsSortIndications.load());
    // A resumed run keeps the auto-save it was resumed from; any other run
    // retires this process's old auto-save so that it cannot be offered again.
    if (!KeepAutoSaveOnce.exchange(false)) RecoverAutoSave(true);
    AddStageNs(STAGE_RUN_SETUP, StageClockNs() - setupStart);
    {
        TStageClock clock(STAGE_REGISTER);
        problem.TemporaryRegister().ResetLastNMoverLevel();
        problem.TemporaryRegister().SetBucketCount(
            TemporaryRegisterBucketCount(root.m_shPliesTotal, TempRegBudgetMB()), true);
    }
    // The global register's memory budget needs nothing per run: it follows
    // MaxMemRatioForPrecalculatedData (GetGlobalRegisterSettings).

    // Threads of the run: the problem's THREADS clause, else what the caller
    // set for this run (the window's threads box); one thread runs the
    // single-thread run.
    const uint8_t chosen = problem.m_byThreads != 0 ? problem.m_byThreads : problem.m_byThreadCount;
    problem.m_byThreadCount = chosen > 1 ? chosen : 1;
    problem.m_byEngineThreads = 0;
    const uint8_t ownThreads = problem.m_byThreadCount;
    // A thread count the engine forces lowers the levels for this run only.
    struct TRestoreLevels {
        TChessProblem& p;
        uint8_t levels;
        ~TRestoreLevels() { p.m_byThreadLevels = levels; }
    } restoreLevels{problem, problem.m_byThreadLevels};
    // The key-move threads let nodes split one level deeper while processors
    // are free (the last root moves of a pass leave them so).
    problem.m_bExtraSplitAllowed = problem.m_byThreadCount > 1;

    std::vector<int> passes;
    if (regression)
        passes.push_back(problem.m_bMirrorPass ? 1 : 0);
    else {
        if ((problem.m_nOptions & OPT_MIRRORONLY) == 0) passes.push_back(0);
        if ((problem.m_nOptions & OPT_NOMIRROR) == 0 && MirrorKeepsTheProblem(problem)) passes.push_back(1);
    }

    bool resultTaken = false, interrupted = false;
    // One set of key-move threads serves every pass of the solve.
    std::optional<TKeyMoveThreadPool> ownKeyMoveThreads;
    TKeyMoveThreadPool& keyMoveThreads = TSharedKeyMoveThreads::Current() != nullptr
                                             ? *TSharedKeyMoveThreads::Current()
                                             : ownKeyMoveThreads.emplace();
    // The mirror pass's choice reads the first pass's candidate keys.
    solve_root::TRootCandidateKeys rootCandidates;
    // A key proven in the first pass is proven for the mirror pass too.
    TProvenKeys provenKeys;
    for (int pass : passes) {
        const bool mirrorHere = pass == 1 && !regression;
        TMirroredRoot mirrored(problem, mirrorHere);
        SetProgressTextCallback(ConsoleProgressCallback);
        if (problem.m_pfnPassStarting) problem.m_pfnPassStarting(&problem);
        if (mirrorHere && clockReset) clockReset(problem.m_nId);

        const uint64_t passStart = platform::GetTickCount64();
        TMoveList passKeys;
        bool passTimeLimit = false, stopped = false;
        TSolveArgs args;
        args.m_pbTimeLimitHit = &passTimeLimit;
        args.m_pbStopped = &stopped;
        args.m_bLogMoves = ProgramOptions().LogMoves.load();
        args.m_pKeyMoveThreads = &keyMoveThreads;
        args.m_pRootCandidates = &rootCandidates;
        provenKeys.SetMirrored(mirrorHere);
        args.m_pProvenKeys = &provenKeys;
        if (problem.m_llFixedHeuristics >= 0) {
            root.m_nHeuristics = uint32_t(problem.m_llFixedHeuristics);
            root.m_nHeurParams = ComputeHeurParams(root);
        }
        args.m_bChooseHeuristics = problem.m_llFixedHeuristics < 0;
        if (problem.m_byThreadCount > 1) {
            TMultiThreadChessboard& start = problem.PrepareMultiThreadRoot(ownThreads);
            if (problem.m_byEngineThreads != 0) start.SetThreadCount(problem.m_byEngineThreads);
            uint8_t requested = 0;
            args.m_pbyRequestedThreads = &requested;
            SolveMultithreaded(start, problem.m_shPlies, passKeys, args);
            // The engine asks for more threads on one level: a run without
            // window accepts and solves again with them.
            while (requested > problem.m_byThreadCount && !stopped && !passTimeLimit && !problem.m_bStopRequested) {
                start.SetThreadCount(requested);
                problem.m_byThreadCount = problem.m_byEngineThreads = requested;
                problem.m_byThreadLevels = 1;
                SetProgressTextCallback(ConsoleProgressCallback);
                passKeys.m_vMoves.clear();
                requested = 0;
                SolveMultithreaded(start, problem.m_shPlies, passKeys, args);
            }
        } else {
            SolveSingleThread(root, problem.m_shPlies, passKeys, args);
        }
        timeLimitHit = timeLimitHit || passTimeLimit;

        if (regression) {
            const uint64_t passMs = platform::GetTickCount64() - passStart;
            const uint64_t prompt = problem.m_run.m_ullPromptMs.load() - promptAtStart;
            AppendRegressionLog(RegressionResultLine(problem, root, passKeys.m_vMoves, problem.m_vAnswers,
                                                     passMs > prompt ? passMs - prompt : 0));
        }
        if (!resultTaken) {
            // Keys are given as moves of the start board.
            keys.m_vMoves = mirrorHere ? MirrorMoves(passKeys.m_vMoves) : passKeys.m_vMoves;
            resultTaken = true;
        }
        if (stopped || passTimeLimit || problem.m_bStopRequested) {
            interrupted = true;
            break;
        }
    }
    if (useDatabase && resultTaken && !interrupted) {
        TStageClock clock(STAGE_DATABASE);
        RecordSolvedAnswer(problem, keys.m_vMoves);
    }

    const uint64_t total = platform::GetTickCount64() - startTick;
    const uint64_t prompt = problem.m_run.m_ullPromptMs.load() - promptAtStart;
    promptMs += prompt;
    elapsedMs = total > prompt ? total - prompt : 0;
    return keys;
}

namespace {
thread_local TKeyMoveThreadPool* t_pSharedKeyMoveThreads = nullptr;

// The pools left to the end of the process, still reachable from here.
std::mutex g_leftPoolsMutex;
std::vector<TKeyMoveThreadPool*>& PoolsLeftToProcessEnd() {
    static auto* const pools = new std::vector<TKeyMoveThreadPool*>;
    return *pools;
}
}  // namespace

TSharedKeyMoveThreads::TSharedKeyMoveThreads()
    : m_pPool(new TKeyMoveThreadPool), m_pPrevious(t_pSharedKeyMoveThreads) {
    t_pSharedKeyMoveThreads = m_pPool;
}

TSharedKeyMoveThreads::~TSharedKeyMoveThreads() {
    t_pSharedKeyMoveThreads = m_pPrevious;
    if (!m_bLeftToProcessEnd) {
        delete m_pPool;
        return;
    }
    std::lock_guard<std::mutex> lock(g_leftPoolsMutex);
    PoolsLeftToProcessEnd().push_back(m_pPool);
}

TKeyMoveThreadPool* TSharedKeyMoveThreads::Current() { return t_pSharedKeyMoveThreads; }

TMoveList SolveProblemSpecialRun(TChessProblem& problem, uint8_t runMode, TMoveList& keys, uint64_t& elapsedMs,
                                 TDbRecord& rec, uint64_t& promptMs, bool regression, bool& timeLimitHit,
                                 const std::function<void(uint32_t)>& betweenPhases) {
    rec = TDbRecord{};
    elapsedMs = 0;
    timeLimitHit = false;
    keys.m_vMoves.clear();
    if (regression) return keys;
    const bool hybrid = runMode == 2 || (runMode == 0 && (problem.m_nOptions & OPT_HYBRIDBRUTEFORCE) != 0);
    struct TRestore {
        TChessProblem& p;
        uint8_t searchMode, solutionMode, schedulerLevels, threadLevels;
        bool safeMode, customScheduler;
        int64_t fixedHeuristics;
        ~TRestore() {
            p.m_bySearchMode = searchMode;
            p.m_bySolutionMode = solutionMode;
            p.m_byRunSchedulerLevels = schedulerLevels;
            p.m_byThreadLevels = threadLevels;
            p.m_bSafeMode = safeMode;
            p.m_bRunCustomScheduler = customScheduler;
            p.m_llFixedHeuristics = fixedHeuristics;
            p.m_bBruteForcePhase = false;
            p.m_bBruteForceRun = false;
        }
    } restore{problem,           problem.m_bySearchMode,   problem.m_bySolutionMode,   problem.m_byRunSchedulerLevels,
              problem.m_byThreadLevels, problem.m_bSafeMode, problem.m_bRunCustomScheduler, problem.m_llFixedHeuristics};
    uint64_t phaseMs = 0;
    bool phaseLimit = false;
    if (hybrid) {
        problem.m_byHybridPhase = 1;
        problem.m_bySearchMode = 5;
        problem.m_bySolutionMode = 1;
        SolveProblem(problem, keys, nullptr, phaseMs, false, rec, promptMs, 0, false, nullptr, phaseLimit);
        elapsedMs += phaseMs;
        timeLimitHit = phaseLimit;
        if (problem.m_bStopRequested || phaseLimit) return keys;
        if (betweenPhases) betweenPhases(problem.m_nId);
        problem.m_byHybridPhase = 2;
    } else {
        problem.m_byHybridPhase = 0;
    }
    // Brute force: no heuristic may hide a key, and nothing the quick mode
    // or the scheduler would choose either.
    problem.m_bBruteForcePhase = true;
    problem.m_bBruteForceRun = true;
    problem.m_bySearchMode = 6;
    problem.m_bySolutionMode = 2;
    problem.m_bSafeMode = true;
    problem.m_byRunSchedulerLevels = 0;
    problem.m_bRunCustomScheduler = false;
    problem.m_byThreadLevels = 1;
    problem.m_llFixedHeuristics = 0;
    SolveProblem(problem, keys, nullptr, phaseMs, false, rec, promptMs, 0, false, nullptr, phaseLimit);
    elapsedMs += phaseMs;
    timeLimitHit = timeLimitHit || phaseLimit;
    return keys;
}

// ------------------------------------------------------------ regression run

namespace {

// Precalculated data exists for the material the letters name: a position
// of the white king f8, the black king h8 and the men from a2 on finds its
// register by material.
bool HasPrecalculatedData(const std::string& letters) {
    TChessboard board(false);
    board.ClearSquares();
    board.m_aBoard[SquareOf(5, 7)] = WHITE_KING;
    board.m_aBoard[SquareOf(7, 7)] = BLACK_KING;
    for (size_t i = 0; i < letters.size(); ++i) {
        const uint8_t piece = PieceCodeByLetter[static_cast<unsigned char>(letters[i])];
        if (piece == 0 || (piece & KIND_MASK) == KIND_KING || 8 + i >= 61) return false;
        board.m_aBoard[8 + i] = piece;
    }
    if (!board.RebuildDerivedFields(true)) return false;
    TGlobalRegisterAccessGuard found(FindGlobalRegisterByMaterial(board));
    return found.Get() != nullptr;
}

// The start position can be answered from the global register.
bool IsAnsweredByGlobalRegister(const TChessboard& start) {
    TChessboard board = start;
    board.m_pSearchContext = nullptr;
    TGlobalRegisterAccessGuard found(FindGlobalRegisterByMaterial(board));
    return found.Get() != nullptr;
}

// The tablebase requirement: met when the tablebase is not in use, the start
// position has more than seven men or the global register answers it; else
// when the service's answer for it is at hand, from the problem's cache file
// or asked now.
bool IsSyzygyRequirementMet(const TChessProblem& problem) {
    const TChessboard& board = *problem.GetRootBoard();
    if (GetLichessSettings().m_shLichessLevels.load() <= 0 && problem.m_shLichessLevels <= 0) return true;
    if (CountLichessMen(board) > 7) return true;
    if (IsAnsweredByGlobalRegister(board)) return true;
    LoadLichessCacheFile(nullptr, board, true);
    if (!FindLichessCacheEntry(board) && StartLichessQuery(board, nullptr) == LICHESS_ANSWER_STORED)
        WaitForLichessQueries(LichessClient().Options().m_nTimeoutMs + kLichessSlotWaitMs + 5000);
    const std::optional<TLichessAnswer> answer = FindLichessCacheEntry(board);
    ClearLichessCache();
    return answer && answer->m_shMoveCount != -1;
}

// One pass of the regression run on a prepared board; returns whether the
// keys met the stored answers.
bool RunRegressionPass(TChessProblem& problem, int pass, bool quick, const TRegressionHooks& hooks) {
    // The mirrored pass changes the problem for its time: board, answers
    // and description, all put back afterwards.
    const std::wstring description = problem.m_wsDescription;
    const std::vector<TMove> answers = problem.m_vAnswers;
    struct TRestore {
        TChessProblem& p;
        const std::wstring& description;
        const std::vector<TMove>& answers;
        ~TRestore() {
            p.m_vAnswers = answers;
            p.m_wsDescription = description;
            p.m_bMirroredForTest = false;
            p.m_bMirrorPass = false;
        }
    } restore{problem, description, answers};
    bool met = false;
    const int32_t savedLimit = SolvingTimeLimit.load();
    if (quick) SolvingTimeLimit = QUICK_TIME_LIMIT_SECONDS;
    try {
        TMirroredRoot mirrored(problem, pass == 1);
        if (pass == 1) {
            problem.m_vAnswers = MirrorMoves(answers);
            problem.m_bMirroredForTest = true;
            problem.m_wsDescription = L"Mirror: " + description;
        }
        problem.m_bMirrorPass = pass == 1;
        TMoveList keys;
        uint64_t elapsed = 0, promptMs = 0;
        TDbRecord rec;
        bool timeLimitHit = false;
        SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, true, nullptr, timeLimitHit);
        // In a regression run the keys are moves of the board as prepared
        // here (mirrored in pass 1), as the answers are.
        met = KeysMeetAnswers(problem, keys.m_vMoves, problem.m_vAnswers);
        if (hooks.m_fnAfterPass) hooks.m_fnAfterPass(problem, pass, keys.m_vMoves);
        if (timeLimitHit && SolvingTimeLimit.load() != -1)
            AppendRegressionLog("Solving time limit hit: " + std::to_string(SolvingTimeLimit.load()) + " seconds\n");
    } catch (const std::exception& e) {
        AppendRegressionLog(ProblemHeadText(problem) + ": Failed: " + e.what() + "\n");
    } catch (const std::string& e) {
        AppendRegressionLog(ProblemHeadText(problem) + ": Failed: " + e + "\n");
    } catch (const std::wstring& e) {
        AppendRegressionLog(ProblemHeadText(problem) + ": Failed: " + WideToUtf8(e) + "\n");
    }
    SolvingTimeLimit = savedLimit;
    return met;
}

}  // namespace

TRegressionSummary RunRegressionTest(TProblemCollection& collection, bool mirror, bool quick,
                                     const TRegressionReport& report, const TRegressionHooks& hooks) {
    TRegressionSummary summary;
    const uint64_t start = platform::GetTickCount64();
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_sLogError.clear();
    }
    MoveRegressionLogToBackup();
    struct TObserve {
        explicit TObserve(const TRegressionReport& r) { g_pRegressionObserver = &r; }
        ~TObserve() { g_pRegressionObserver = nullptr; }
    } observe(report);
    auto log = [](const std::string& line) { AppendRegressionLog(line); };

    auto keepGoing = [&] { return !hooks.m_fnKeepGoing || hooks.m_fnKeepGoing(); };
    for (auto& [id, problem] : collection.m_mapProblems) {
        if (!keepGoing()) break;
        bool skip = false;
        for (const auto& [index, letters] : problem.m_mapRequires)
            if (!HasPrecalculatedData(letters)) {
                log("Requires clause not satisfied\n");
                skip = true;
                break;
            }
        if (skip) {
            ++summary.m_nSkipped;
            continue;
        }
        if (problem.m_nOptions & OPT_ALLSOLUTIONS)
            for (const auto& [index, letters] : problem.m_mapAllSolutionsRequires)
                if (!HasPrecalculatedData(letters)) {
                    log("AllSolutionsRequires clause not satisfied\n");
                    problem.m_nOptions &= ~uint32_t(OPT_ALLSOLUTIONS);
                    break;
                }
        if ((problem.m_nOptions & (OPT_REQUIRESSYZYGY | OPT_ALLSOLUTIONSREQUIRESSYZYGY)) &&
            !IsSyzygyRequirementMet(problem)) {
            if (problem.m_nOptions & OPT_REQUIRESSYZYGY) {
                log("RequiresSyzygy not satisfied\n");
                ++summary.m_nSkipped;
                continue;
            }
            log("AllSolutionsRequiresSyzygy not satisfied\n");
            problem.m_nOptions &= ~uint32_t(OPT_ALLSOLUTIONS);
        }

        bool allMet = true, solved = false;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0 && (problem.m_nOptions & OPT_MIRRORONLY)) continue;
            if (pass == 1 && (!mirror || (problem.m_nOptions & OPT_NOMIRROR) || !MirrorKeepsTheProblem(problem)))
                continue;
            if (!keepGoing()) break;
            solved = true;
            if (!RunRegressionPass(problem, pass, quick, hooks)) allMet = false;
            if (problem.m_bStopRequested) break;
        }
        // A problem none of whose passes ran (mirrored only, no mirror asked
        // for) was not tested: it is no OK.
        !solved ? ++summary.m_nSkipped : allMet ? ++summary.m_nSolved : ++summary.m_nFailed;

        // Nothing of this problem's run may help the next one, nor stay in
        // memory while the collection goes on.
        problem.ReleaseSolveData();
        GetGlobalRegisterCache().UnloadAll(true);
    }
    summary.m_ullElapsedMs = platform::GetTickCount64() - start;
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        summary.m_sLogError = g_sLogError;
    }
    return summary;
}
