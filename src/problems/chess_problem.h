#pragma once
// TChessProblem: one problem of a collection (stipulation, start position,
// texts, stored answers) and the state of its solve run, with the run-state
// protocol that the search threads, the window and the driver share.
//
// Locks: the run-state spin flag of the run (m_run) is a leaf lock: nothing
// else is taken while it is held. The problem's critical section (m_cs) may
// be held when the run-state flag is taken, never the other way round.
#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/mate/candidate_evaluation.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/predicates/chessboard.h"
#include "platform/spin_lock.h"
#include "problems/problem_types.h"
#include "engine/run/position_costs.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/run.h"

class TAggregatedTemporaryChessboardRegister;  // stores/registers/temporary_register.h
class TMultiThreadChessboard;                   // engine/run/multithread_solve.h
template <typename TValue>
class TChessboardRegister;  // stores/registers/temporary_register.h
class TSolvedProblemsRegister;  // stores/registers/solved_problems_db.h

// Holds a problem's temporary register, created on first use. The solve
// threads, the auto-save and the window's progress panel may ask for it at
// the same time: it is created once under a lock and read lock-free after.
class TTemporaryRegisterSlot {
public:
    TTemporaryRegisterSlot() = default;
    ~TTemporaryRegisterSlot() { reset(); }
    TTemporaryRegisterSlot(const TTemporaryRegisterSlot&) = delete;
    TTemporaryRegisterSlot& operator=(const TTemporaryRegisterSlot&) = delete;

    // The register, created (owned by `owner`) when there is none yet.
    TAggregatedTemporaryChessboardRegister& GetOrCreate(TChessProblem* owner);
    // The register or null; never creates one.
    TAggregatedTemporaryChessboardRegister* get() const { return m_pRegister.load(std::memory_order_acquire); }
    TAggregatedTemporaryChessboardRegister* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Frees the register; no search may use it any more.
    void reset();

private:
    std::atomic<TAggregatedTemporaryChessboardRegister*> m_pRegister{nullptr};
    std::mutex m_createLock;
};
// A part of the record that only a search uses, made at its first use, so
// that the many unsolved problems of a collection do not each hold it. Read
// lock-free once made; made once when threads ask for it at the same time.
std::mutex& MadeOnUseLock();
template <typename T>
class TMadeOnUse {
public:
    TMadeOnUse() = default;
    ~TMadeOnUse() { reset(); }
    TMadeOnUse(const TMadeOnUse&) = delete;
    TMadeOnUse& operator=(const TMadeOnUse&) = delete;

    T& get() {
        if (T* made = m_pValue.load(std::memory_order_acquire)) return *made;
        std::lock_guard<std::mutex> lock(MadeOnUseLock());
        if (T* made = m_pValue.load(std::memory_order_acquire)) return *made;
        T* made = new T();
        m_pValue.store(made, std::memory_order_release);
        return *made;
    }
    // Frees it (a later use makes it afresh); no search may use it meanwhile.
    void reset() { delete m_pValue.exchange(nullptr, std::memory_order_acq_rel); }

private:
    std::atomic<T*> m_pValue{nullptr};
};

// The time stamps of the relaxation steps (m_aRelaxationStepTicks), zero
// until a step stores one.
class TRelaxationStepTicks {
public:
    uint64_t& operator[](size_t step) { return m_Ticks.get()[step]; }
    uint64_t* data() { return m_Ticks.get().data(); }
    void reset() { m_Ticks.reset(); }

private:
    TMadeOnUse<std::array<uint64_t, 256>> m_Ticks;
};

struct TSolvedProblemsRegisterDeleter {
    void operator()(TSolvedProblemsRegister* reg) const;
};

// Run-state values of m_byRunState (TRunState).
enum TRunState : uint8_t {
    RUN_STATE_RUNNING = 0,
    RUN_STATE_PAUSED = 1,
    RUN_STATE_SKIP = 2,  // skip or reorder request
    RUN_STATE_STOP = 3,
};
constexpr int16_t RUN_STATE_ALL_THREADS = -1;

class TChessProblem;
// Gives the board's search context (when it has one) the run of the board's
// problem, or none for a board of no problem: the searches on it then stop,
// pause and count as that problem's run says.
void AttachSolveRun(TChessboard& board);

// Mirrors the files of `board` (TChessboard::MirrorHorizontally, whose
// answer it gives) and, for a board of a problem, has the problem follow:
// its solved-problems register is re-opened for the mirrored squares and
// its sort-indication squares are mirrored.
bool MirrorProblemBoardHorizontally(TChessboard& board);

// The settings and live fields the search reads during a run are its base's
// (engine/run/run_problem_fields.h); the record's run points at them.
class TChessProblem : public TRunProblemFields {
public:
    TChessProblem();
    // Copies the definition (stipulation, options, position, texts, answers)
    // and the settings a copy keeps (priority, current-position flag);
    // the run state and the registers of the copy start fresh.
    TChessProblem(const TChessProblem& other);
    TChessProblem& operator=(const TChessProblem&) = delete;
    ~TChessProblem();

    // Frees boards, registers and maps before the record goes.
    void Release();
    // Frees what a finished solve leaves behind that the problem's definition
    // does not need: the registers, the search contexts of its boards, the
    // multi-thread start board and the maps of the run. A console run over a
    // collection calls it after each problem, so that its memory does not
    // grow with the collection's length; the next solve makes them afresh.
    void ReleaseSolveData();
    // Takes over the definition of `other` as the copy constructor does;
    // the root board object stays the same (pointers to it stay valid).
    void AssignDefinitionFrom(const TChessProblem& other);

    // ---------------------------------------------------------- stipulation
    // Direct mate in n: plies and the running copy = 2n - 1.
    void SetDirectMateLength(uint16_t moves);
    void SetSelfmateLength(uint16_t moves);  // 2n + 1
    void SetGame();                          // 255 half-moves
    // plies += 2 * moves, clamped to 1..599; the copy and the root board's
    // total and left follow.
    void ShiftStipulation(int moves);
    // Stipulation text "#n", "s#n" or "game".
    std::string StipulationText() const;

    // ---------------------------------------------------------- accessors
    uint32_t GetId() const { return m_nId; }
    const std::wstring& GetDescription() const { return m_wsDescription; }
    uint32_t GetOptions() const { return m_nOptions; }
    TChessboard* GetRootBoard() const { return m_pRootBoard.get(); }
    TChessboard* GetCurrentBoard() const { return m_pCurrentBoard ? m_pCurrentBoard : m_pRootBoard.get(); }

    // Puts a new start position in place: squares and side of `board`, the
    // stipulation's half-moves, this problem as owner. castlingDenied holds
    // the rights (bits K 1, Q 2, k 4, q 8) that the position would allow but
    // the source denies; epSquare (0xFF none) is a double step just played.
    // Both become a short line of parent records before the root, since the
    // generators take castling and en passant from the line of play.
    void SetStartPosition(const TChessboard& board, uint8_t castlingDenied = 0, uint8_t epSquare = NO_SQUARE);

    // ---------------------------------------------------------- run state
    void LockRunState() { m_run.LockRunState(); }
    void UnlockRunState() { m_run.UnlockRunState(); }
    // The protocol itself lives in the run (engine/run/run.h).
    bool SetRunState(uint8_t state, int16_t thread) { return m_run.SetRunState(state, thread); }
    bool RequestRunState(uint8_t state, int16_t thread) { return m_run.RequestRunState(state, thread); }
    bool IsStopRequestedFor(int16_t worker) const { return m_run.IsStopRequestedFor(worker); }
    bool PassStopTo(int16_t worker) { return m_run.PassStopTo(worker); }
    void ReturnStopTo(int16_t worker) { m_run.ReturnStopTo(worker); }
    void ClearRunState() { m_run.ClearRunState(); }
    void StopAllThreads() { m_run.StopAllThreads(); }
    void PauseThreads(int16_t thread) { m_run.PauseThreads(thread); }
    void PauseAllThreads() { PauseThreads(RUN_STATE_ALL_THREADS); }
    void ResumeFromPause() { m_run.ResumeFromPause(); }
    bool RestoreAfterServedSkip(int16_t level, uint8_t prevState, int16_t prevThread) {
        return m_run.RestoreAfterServedSkip(level, prevState, prevThread);
    }
    // A level of 599 stands for the top level, (m_shPlies + 1) / 2.
    bool SkipAnalysedMove(int16_t thread, uint16_t level, uint8_t mode, const TMove& target, uint8_t count);
    uint8_t GetRunState() const { return m_run.RunState(); }
    int16_t GetRunStateThread() const { return m_run.RunStateThread(); }

    // ---------------------------------------------------------- registers
    // Created on first use.
    TAggregatedTemporaryChessboardRegister& TemporaryRegister();
    TSolvedProblemsRegister& SolvedProblemsRegister();

    void ClearHeuristicsPositionMap() { m_mapHeuristicsPositions.clear(); }

    // ---------------------------------------------------------- key moves
    // Adds a found key move once (same from, to and promotion): reports it
    // (m_pKeyMoveReport) and applies the stop rules of STOPONDUAL, STOPON3SOL
    // and STOPON4SOL (a stop for all threads). False when it was listed.
    bool AddKeyMove(const TMove& move);

    // ---------------------------------------------------------- solve records
    // The best-defence analysis's root moves excluded from analysis, each
    // with its analyse-again flag; under m_cs.
    void SetRootMoveExclusion(const TMove& move, uint8_t flag);
    bool TakeRootMoveForReanalysis(const TMove& move);
    bool IsExcludedRootMove(const TMove& move);
    // Puts a move not yet listed first, with a clear flag; a listed move
    // stays where it is.
    void MoveRootMoveToFront(const TMove& move);
    // The per-reply results of a level-1 black-to-move loop, at its exit:
    // the result map is rebuilt (reply to the positions its search took) and,
    // at the analysis start with every reply mated and the run going on, the
    // reply that took the most positions is listed for one more analysis
    // (the best-looking defence, presented first).
    void StoreResultsInProblem(const TRootMoveList& list);
    // A copy of the result map, under m_cs.
    std::map<uint32_t, int64_t, TIndicatedMoveOrder> MoveResults();
    // A refutation found without special heuristics: listed with a clear
    // flag, then handed to the report callback (m_pfnSolutionFound) if any.
    void ReportRefutingMove(const TMove& move, const char* text);
    // A position after a black reply on which the forced-mate probe of the
    // root's candidate expansion succeeded, with its value (InsertPositionIntoMap).
    void InsertPositionIntoMap(const TChessboard& position, uint16_t value);
    // The position after a root candidate and its expansion result.
    void StoreRootMoveResult(const TChessboard& root, const TMove& move, const TCandidateEvaluation& result);
    // The problem's heuristic clauses applied to a board after the automatic
    // choice: "OFF" clears a heuristic, any other text sets it (with its
    // square list for SH_DONTLETFIGUREUNBLOCK).
    void ApplyHeuristicClauses(TChessboard& board);

    // ---------------------------------------------------------- sort indications
    // (problems/sort_indication_matching.cpp)
    // Some indicated move is a pass (from equal to to).
    bool HasPassIndication() const;
    // Some indicated move has the move's from, to and promotion kind.
    bool HasSortIndicationMove(const TMove& move) const;
    // Regression runs: the engine's order of White's first moves (on `board`
    // when given, else `moves` as they stand) against m_vExpectedSortWhiteMoves;
    // the first expected move that differs is marked (0x40 added to its
    // squares) and all threads are stopped. With the option 0x400
    // (EXPECTEDSORTWHITEMOVESONLY) the run stops in any case.
    void CheckExpectedSortWhiteMoves(const TMove* moves, uint8_t count, TChessboard* board);

    // ---------------------------------------------------------- threads
    int16_t AllocateWorkerId(int16_t parent = -1, uint16_t splitPlies = 0) {
        return m_run.AllocateWorkerId(parent, splitPlies);
    }
    void ReleaseWorkerId(int16_t id) { m_run.ReleaseWorkerId(id); }
    bool IsWorkerInSubtree(int16_t worker, int16_t ancestor, uint16_t pliesLeft) const {
        return m_run.IsWorkerInSubtree(worker, ancestor, pliesLeft);
    }
    // The start board of a run with several threads, made for the run from
    // the root board (null before the first such run).
    TMultiThreadChessboard* GetMultiThreadRoot() const { return m_pMultiThreadRoot.get(); }
    TMultiThreadChessboard& PrepareMultiThreadRoot(int16_t threads);
    // m_nPrevThreadCount of that board while this problem runs several
    // threads, else 0.
    uint32_t GetPrevThreadCount() const;

    // =========================================================== fields
    // (the run's settings and the fields the search reads: TRunProblemFields)
    // Identity and task
    uint8_t m_byType = PROBLEM_DIRECT_MATE;
    uint16_t m_shPlies = 3;
    std::set<std::wstring> m_setTags;
    TVariantMap m_mapVariants;
    TMoveIndications m_mapSortIndications;
    std::set<uint32_t> m_setSortIndicationMoves;  // TMove (from, to, promotion) as a key
    // The built-in solution lines the built-in indications point into.
    std::list<std::vector<TMove>> m_lstBuiltInLines;
    std::vector<TMove> m_vExpectedSortWhiteMoves;
    std::vector<TMove> m_vAnswers;                 // stored answers (key moves)
    std::map<int, std::string> m_mapRequires;      // REQUIRES clauses, in header order
    std::map<int, std::string> m_mapAllSolutionsRequires;
    int16_t m_shLichessLevels = 0;
    uint16_t m_shGuiCheckMoves = 0;
    // Special-heuristic clauses of the file, by heuristic name.
    // Keyed by the heuristic's name (SpecialHeuristicName); ApplyHeuristicClauses
    // takes them in bit order.
    std::map<std::string, std::string> m_mapHeuristicClauses;
    std::string m_sInitialHeuristics;
    int16_t m_shSchedulerLevels = -1;  // negative: use the setting
    // What the file held that the reader does not know: kept verbatim.
    std::vector<std::string> m_vUnknownLines;
    // Lines before the record header in the file (comments, blank lines).
    std::vector<std::string> m_vLeadingLines;
    // The start position was given as "White:"/"Black:" piece lists.
    bool m_bPieceListBody = false;

    // Boards
    std::unique_ptr<TChessboard> m_pRootBoard;
    struct TMultiThreadRootDeleter {
        void operator()(TMultiThreadChessboard* board) const;
    };
    std::unique_ptr<TMultiThreadChessboard, TMultiThreadRootDeleter> m_pMultiThreadRoot;
    TChessboard* m_pCurrentBoard = nullptr;  // board after played-in moves, null = root
    // Parent records before the root that carry a denied castling right or
    // an en-passant double step (see SetStartPosition); the root points
    // into it, so its size never changes once built.
    std::vector<TChessboard> m_vStartHistory;
    uint8_t m_byCastlingDenied = 0;
    uint8_t m_byStartEnPassantSquare = NO_SQUARE;
    uint16_t m_shStartMoveNumber = 0;  // move number of the start FEN, 0 = 1

    // Run state, counters, progress, worker ids and the key-move report of the run.
    TSolveRun m_run;
    std::atomic<bool> m_bStopRequested{false};
    // The caller cleared the earlier run's state when it asked for this run
    // (PrepareRunRequest): the solve does not clear it again, so that a stop
    // or pause asked since is kept.
    std::atomic<bool> m_bRunStatePrepared{false};
    std::atomic<bool> m_bRunFinished{true};

    // Run settings
    uint8_t m_bySearchMode = 1;    // bit0 one solution, bit1 all, bit2 multi-thread start object
    uint8_t m_byHybridPhase = 0;
    bool m_bBruteForcePhase = false;
    bool m_bTwoThreadsPerSplit = false;
    bool m_bSchedulerDepthLimit = false;
    uint8_t m_byEngineThreads = 0;
    bool m_bSafeModeCopy = false;
    // Special heuristics of a solve: -1 the automatic choice (then the
    // header's clauses), else this mask as given (a run without heuristics
    // is 0).
    int64_t m_llFixedHeuristics = -1;
    bool m_bLookForQuickerMate = true;

    // Analysis state
    bool m_bRefutationSearch = false;
    bool m_bRefutationsMode = false;
    std::atomic<bool> m_bHeuristicsPromptOpen{false};
    bool m_bMirroredForTest = false;
    bool m_bMirrorPass = false;
    std::array<bool, 2> m_abMirrorFlags{};
    std::atomic<bool> m_bSolving{false};
    std::atomic<bool> m_bLastKeyMoveHandedOut{false};
    std::vector<TMove> m_vExcludedRootMoves;
    std::vector<uint8_t> m_vExcludedRootMoveFlags;
    std::vector<TMove> m_vKeyMoves;
    // Root move (from, to, promotion kind as TMove::AsUInt32 without the
    // score) to the position after it and its expansion result; under m_cs.
    std::map<uint32_t, std::pair<TChessboard, TCandidateEvaluation>> m_mapRootMoveResults;
    // Reply (TMove::AsUInt32) to the positions the last level-1 loop
    // searched for it; under m_cs.
    std::map<uint32_t, int64_t, TIndicatedMoveOrder> m_mapMoveResults;
    // Positions (64 squares) with a 16-bit value; under m_cs.
    std::set<std::pair<std::array<uint8_t, 64>, uint16_t>> m_setRootForcedMatePositions;
    TPositionCosts m_mapPositionCosts;
    std::set<uint8_t> m_SeaSnakeSquareSet;
    // Heuristics chosen per position (ClearHeuristicsPositionMap).
    std::map<std::array<uint8_t, 64>, std::pair<uint32_t, uint32_t>> m_mapHeuristicsPositions;
    // The sea-snake king regions of the search, emptied at solve start.
    mutable TWhiteKingRegionCache m_WhiteKingRegionCache;
    uint8_t m_byStartMen = 0;
    uint8_t m_byStartWhiteMen = 0;

    // Progress and timing
    // m_allMoveEntryCount and m_allMoveStartCount.
    TMadeOnUse<TLevelCountMarks> m_LevelCountMarks;
    std::set<std::pair<uint32_t, uint32_t>> m_setTimedRelaxations;  // under m_cs
    TRelaxationStepTicks m_aRelaxationStepTicks;
    uint32_t m_nLastAutoSaveTick = 0;

    // Registers (created on first use)
    TTemporaryRegisterSlot m_TemporaryRegister;
    std::unique_ptr<TSolvedProblemsRegister, TSolvedProblemsRegisterDeleter> m_SolvedProblemsRegister;
    // Set when the database was opened for a position but its files are not
    // read yet (they are read when the problem is shown or solved).
    uint8_t m_bySolvedRegisterLoadFiles = 0;
    bool m_bSolvedMark1 = false;
    bool m_bSolvedMark2 = false;

    // Callbacks (null: nobody listens)
    void (*m_pfnRefutationFound)(uint32_t, const char*, uint32_t, const std::wstring&) = nullptr;
    int (*m_pfnHeuristicsPrompt)(TChessboard*, uint8_t, void*) = nullptr;  // 1 = OK
    void (*m_pfnPassStarting)(TChessProblem*) = nullptr;
    // After the automatic choice of heuristics (and the header clauses), as
    // the user's own adjustments come last.
    void (*m_pfnHeuristicsChosen)(TChessProblem*, TChessboard&) = nullptr;
    void (*m_pfnRootBoardReplaced)(TChessProblem*) = nullptr;

    // The problem's own lock (timed relaxations, excluded root moves, key moves).
    platform::CriticalSection m_cs{4000};

};
