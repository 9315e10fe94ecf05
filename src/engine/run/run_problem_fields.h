#pragma once
// The problem's side of a solve run as the nodes see it: the settings and
// the live fields they read (some written by the relaxation steps while the
// run goes), pointers to the parts the record keeps for itself, and the
// calls that go back up to the problem record (a key found, the progress
// line's counters, the header's heuristic clauses, the heuristics prompt,
// the root-move list).
//
// The problem record derives from TRunProblemFields, so it keeps the field
// names; its run (TSolveRun::m_pProblemFields) points here, and it registers
// the fields under its own address for the boards that reach no run of it
// (a start board before its search context, a board the window shows). A
// position of no problem reads the defaults below.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "engine/run/problem_access.h"
#include "engine/run/run.h"

class TAggregatedTemporaryChessboardRegister;
class TPositionCosts;
class TWhiteKingRegionCache;
struct TIndicationEntry;
struct TLevelCountMarks;
struct TMoveHints;
struct TRootMoveList;

// The bit of the problem's options that asks for every solution.
inline constexpr uint32_t kRunOptionAllSolutions = 0x2;

// What the console's progress line shows of the run.
struct TProblemProgress {
    float m_fPercent = 0.0f;
    int64_t m_llPositions = 0;
    uint32_t m_nRegisterEntries = 0;
    uint32_t m_nDoubtfulEntries = 0;
};

struct TRunProblemFields {
    // The record these fields belong to (the boards' m_pProblem) and its run.
    const TChessProblem* m_pOwner = nullptr;
    TSolveRun* m_pRun = nullptr;

    std::atomic<uint16_t> m_shSearchPlies{3};  // running copy (alias m_shRunPlies)
    uint32_t m_nOptions = 0;
    uint8_t m_bySolutionMode = 1;  // 1 one, 2 all
    std::atomic<bool> m_bBruteForceRun{false};  // alias m_bBruteForce
    uint8_t m_byRunSchedulerLevels = 0;  // alias m_bySchedulerLevelsInUse
    bool m_bRunCustomScheduler = false;
    uint8_t m_bySchedulerBlock = 0;
    uint8_t m_byThreadCount = 1;  // threads of this run (aliases m_byActiveThreads, m_byRunThreads)
    uint8_t m_byThreadLevels = 1;  // m (aliases m_byMultithreadingLevels, m_bySplitLevels)
    bool m_bSafeMode = false;
    // The white-move analysis scores no queen-promotion follow-up.
    bool m_bNoPromotionFollowUp = false;
    int16_t m_shLookForQuickerMateDepth = -1;  // half-moves, -1 automatic
    bool m_bQuickerMateCapInLoops = false;
    int32_t m_nThreadPriority = -1;
    bool m_bExtraSplitAllowed = false;
    std::atomic<bool> m_bSolveRunActive{false};
    bool m_bPositionCostMode = false;
    // Aliases: m_bSolvingFromCurrentPosition, m_bSearchFromCurrentPosition,
    // m_bFromCurrentPosition, m_bSolveFromCurrentPosition,
    // m_bSearchFromReachedPosition, m_bThreadCountOverride.
    std::atomic<bool> m_bCurrentPositionSearch{false};
    std::atomic<bool> m_bBestDefenceSearch{false};  // alias m_bDefenceAnalysis
    // Positions known to be mates, with their half-moves (SeedTempRegister).
    std::set<std::pair<std::array<uint8_t, 64>, uint16_t>> m_setKnownMatePositions;
    // Zugzwang indications: move (TMove as uint32) -> position and squares
    // (aliases m_mapZugzwangPositions, m_pZugzwangPositions).
    TZugzwangIndicationMap m_mapZugzwangIndications;
    // The heuristics dialog's "Sea snake" tick, which the automatic choice
    // hands to the search context (m_bSeaSnakeOption).
    bool m_bSeaSnakeOption = false;
    std::vector<std::string> m_vHeuristicsOverrides;
    // Filled by the sea-snake finder, read by the generator; the intro map
    // is only tested for emptiness.
    TSeaSnakeGuardMap m_mapSeaSnakeGuards;
    std::map<uint32_t, uint8_t> m_mapSeaSnakeIntro;
    // What the sea-snake finder keeps besides: per white piece square its
    // target squares, the white moves after which the pattern was found
    // (the dialog's "only after") and their saved copy; the squares the
    // king routes follow.
    TSeaSnakeTargetMap m_mapSeaSnakeWhitePieceTargets;
    std::set<uint32_t> m_setSeaSnakeAfterMoves;  // alias m_setSeaSnakeWhiteMoves
    std::set<uint32_t> m_setSeaSnakeWhiteMovesSaved;
    std::set<uint8_t> m_setSeaSnakeSquares;
    // The first moves the user selected (TMove as its 32-bit value).
    std::set<uint32_t> m_setSelectedFirstMoves;
    // The key line and key diagonal of SH_KEYLINE and SH_KEYDIAGONAL: a file
    // 0..7 (255 none) and the two end squares in the low and high byte (-1
    // none).
    uint8_t m_byKeyLineFile = 0xFF;
    int16_t m_aKeyDiagonalSquares = -1;
    uint8_t m_byThreads = 0;  // THREADS n^m: n (0 = the setting)

    // What a search that proves its own first moves reports with.
    uint32_t m_nId = 0;
    std::wstring m_wsDescription;
    bool m_bStopRelaxOnFirstSolution = false;
    std::atomic<bool> m_bStopRelaxHeuristics{false};
    // move, move text, problem id, description (alias m_pfnReportSolutionsFound)
    TSolutionFoundCallback m_pfnSolutionFound = nullptr;

    // The start board's men: non-pawn men of each side, kings included, the
    // pawns of each side and the black queens.
    uint8_t m_byStartWhiteFigures = 0;
    uint8_t m_byStartWhitePawns = 0;
    uint8_t m_byStartBlackFigures = 0;
    uint8_t m_byStartBlackPawns = 0;
    uint8_t m_byStartBlackQueens = 0;

    // Parts of the record that stay its own, set with the calls (null reads
    // as no problem): the start board (Release lets it go), the white-king
    // region cache its search threads share, the stored position costs.
    const std::unique_ptr<TChessboard>* m_pRootBoardSlot = nullptr;
    TWhiteKingRegionCache* m_pWhiteKingRegionCache = nullptr;
    TPositionCosts* m_pPositionCosts = nullptr;

    // Filled by the problem record; each may stay null (nothing is done,
    // the answer of no problem is given).
    struct TCalls {
        // The key move found: the record lists it, applies its stop rules
        // and tells the solution-found callback (under the caller's lock
        // where the run has one).
        void (*m_pfnAddKeyMove)(TRunProblemFields& fields, const TMove& move, const std::string& text) = nullptr;
        // The counters of the console's progress line.
        TProblemProgress (*m_pfnProgress)(const TRunProblemFields& fields) = nullptr;
        // The header's heuristic clauses applied to the start board, at the
        // start of the automatic choice.
        void (*m_pfnApplyHeuristicClauses)(TRunProblemFields& fields, TChessboard& board) = nullptr;
        // The 256 time-stamp slots of the time-dependent relaxation step
        // (m_aRelaxationStepTicks, made on first use).
        uint64_t* (*m_pfnRelaxationStepTicks)(TRunProblemFields& fields) = nullptr;
        // The start board's m_nPrevThreadCount while several threads run.
        uint32_t (*m_pfnPrevThreadCount)(const TRunProblemFields& fields) = nullptr;
        // The setting UsePredefinedIndications.
        bool (*m_pfnUsePredefinedIndications)(const TRunProblemFields& fields) = nullptr;
        // The heuristics prompt of the root analysis: asks the user when the
        // setting PromptHeuristics or a one-shot request of the window says
        // so (clearing that request); 1 OK or not asked, else a cancel.
        int (*m_pfnPromptHeuristics)(TRunProblemFields& fields, TChessboard& root) = nullptr;
        // Records a position whose forced mate the root's candidate
        // evaluation proved, with its value (InsertPositionIntoMap).
        void (*m_pfnInsertPositionIntoMap)(TRunProblemFields& fields, const TChessboard& position,
                                           uint16_t value) = nullptr;
        // The per-depth marks of the level-1/2 nodes (made on first use).
        TLevelCountMarks* (*m_pfnLevelCountMarks)(TRunProblemFields& fields) = nullptr;
        // The record's root-move list: SetRootMoveExclusion,
        // TakeRootMoveForReanalysis, IsExcludedRootMove (same from, to and
        // promotion kind), MoveRootMoveToFront, and the report step of the
        // reporting reply orderings (ReportRefutingMove).
        void (*m_pfnSetRootMoveExclusion)(TRunProblemFields& fields, const TMove& move, uint8_t flag) = nullptr;
        bool (*m_pfnTakeRootMoveForReanalysis)(TRunProblemFields& fields, const TMove& move) = nullptr;
        bool (*m_pfnIsExcludedRootMove)(TRunProblemFields& fields, const TMove& move) = nullptr;
        void (*m_pfnMoveRootMoveToFront)(TRunProblemFields& fields, const TMove& move) = nullptr;
        void (*m_pfnReportRefutingMove)(TRunProblemFields& fields, const TMove& move, const char* text) = nullptr;
        // The level-1 defence records' results handed to the record
        // (TRootMoveList::StoreResultsInProblem).
        void (*m_pfnStoreRootMoveResults)(TRunProblemFields& fields, const TRootMoveList& list) = nullptr;
        // The problem's temporary register (made on first use); null: the
        // nodes look nothing up and store nothing.
        TAggregatedTemporaryChessboardRegister* (*m_pfnTemporaryRegister)(TRunProblemFields& fields) = nullptr;
        // Writes the sort indications filed under `moveNumber` (0: any
        // move), in their order, at most `room`; returns their number.
        uint8_t (*m_pfnIndicationEntries)(const TRunProblemFields& fields, int16_t moveNumber, TIndicationEntry* out,
                                          uint8_t room) = nullptr;
        // The stored move hints of the white-move analysis, or null.
        const TMoveHints* (*m_pfnMoveHints)(const TRunProblemFields& fields) = nullptr;
        // The sort indications of the moves before `key` match the line
        // leading to `after`.
        bool (*m_pfnMatchStoredIndication)(const TRunProblemFields& fields, int16_t key,
                                           const TChessboard& after) = nullptr;
    } m_Calls;

    // All solutions wanted (m_bySolutionMode 2 or the option for all solutions).
    bool WantsAllSolutions() const {
        return (m_bySolutionMode & 2) != 0 || (m_nOptions & kRunOptionAllSolutions) != 0;
    }
};

// Enters (or, with null fields, removes) the fields of `problem`; the record
// does so while it lives. Safe from any thread.
void RegisterProblemFields(const TChessProblem* problem, TRunProblemFields* fields);
// The fields entered for `problem`; null when none are.
TRunProblemFields* RegisteredProblemFields(const TChessProblem* problem);

// The fields of the problem `board` belongs to: those of the run its context
// serves when that run is its problem's (every node of a search), else the
// registered ones; null for a position of no problem.
inline TRunProblemFields* ProblemFieldsOf(const TChessboard& board) {
    if (board.m_pProblem == nullptr) return nullptr;
    if (TSolveRun* run = RunOf(board);
        run != nullptr && run->m_pProblemFields != nullptr && run->m_pProblemFields->m_pOwner == board.m_pProblem)
        return run->m_pProblemFields;
    return RegisteredProblemFields(board.m_pProblem);
}

// Settings of the run that the nodes read, as one value.
struct TProblemSearchSettings {
    bool m_bSafeMode = false;
    bool m_bPositionCostMode = false;
    bool m_bSolvingFromCurrentPosition = false;
    uint8_t m_byThreadLevels = 1;
    uint8_t m_bySchedulerLevelsInUse = 0;
    int16_t m_shSearchPlies = 599;  // longest line of the run (m_shSearchPlies)
    int16_t m_shLookForQuickerMateDepth = 0;
    // The loop members of the quicker-mate search take the driver's cap.
    bool m_bQuickerMateCapInLoops = false;
    // Threads of the run (m_byThreadCount, alias m_byRunThreads) and the
    // count in force before the engine's last change of it (the start
    // board's m_nPrevThreadCount; 0 none).
    uint8_t m_byThreadCount = 1;
    uint32_t m_nPrevThreadCount = 0;
    bool m_bBruteForceRun = false;
    int32_t m_nThreadPriority = -1;  // -1 below normal, 0 normal, 1 above
    bool m_bCustomScheduler = false;  // m_bRunCustomScheduler
    // A multi-threaded solve run is under way and lets nodes one level
    // below the multithreading levels split while processors are free
    // (m_bSolveRunActive and m_bExtraSplitAllowed).
    bool m_bExtraSplitAllowed = false;
    uint8_t m_bySchedulerBlock = 0;   // non-zero keeps the nodes from scheduling
    // The white-move analysis leaves out its bonus for keeping the material
    // after a queen promotion.
    bool m_bNoPromotionFollowUp = false;
};
// The defaults above without problem fields.
TProblemSearchSettings SearchSettingsOf(const TRunProblemFields* fields);
inline TProblemSearchSettings SearchSettingsOf(const TChessboard& board) {
    return SearchSettingsOf(ProblemFieldsOf(board));
}
// The running copy of the stipulation, as the settings give it.
inline int16_t RunSearchPlies(const TRunProblemFields& fields) {
    return static_cast<int16_t>(fields.m_shSearchPlies.load(std::memory_order_acquire));
}

// Single settings as SearchSettingsOf gives them, for the nodes that read
// one: the whole record costs a call through the thread-count callback.
inline int16_t SearchPliesOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f ? RunSearchPlies(*f) : TProblemSearchSettings{}.m_shSearchPlies;
}
inline bool SolvingFromCurrentPositionOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f && f->m_bCurrentPositionSearch.load(std::memory_order_acquire);
}
inline bool PositionCostModeOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f && (f->m_bPositionCostMode || f->m_bBestDefenceSearch.load(std::memory_order_acquire));
}
inline int16_t LookForQuickerMateDepthOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f ? f->m_shLookForQuickerMateDepth : TProblemSearchSettings{}.m_shLookForQuickerMateDepth;
}
inline bool QuickerMateCapInLoopsOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f && f->m_bQuickerMateCapInLoops;
}
inline bool SafeModeOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f && f->m_bSafeMode;
}
inline bool NoPromotionFollowUpOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f && f->m_bNoPromotionFollowUp;
}

// The fields that the relaxation steps and the choice read and write (all
// null without problem fields): the run and pass start ticks, the 256
// time-stamp slots of the time-dependent step, and the safe mode that a
// step may set.
struct TRelaxationProblemFields {
    uint64_t* m_pRunStartTick = nullptr;
    uint64_t* m_pPassStartTick = nullptr;
    uint64_t* m_pStepTicks = nullptr;  // m_aRelaxationStepTicks
    bool* m_pSafeMode = nullptr;
    // Written and called by the automatic choice at the start of a solve:
    // the quicker-mate depth (-1 automatic) and the header's heuristic
    // clauses applied to the start board.
    int16_t* m_pLookForQuickerMateDepth = nullptr;
    TRunProblemFields* m_pFields = nullptr;
    void ApplyHeuristicClauses(TChessboard& board) const {
        if (m_pFields != nullptr && m_pFields->m_Calls.m_pfnApplyHeuristicClauses != nullptr)
            m_pFields->m_Calls.m_pfnApplyHeuristicClauses(*m_pFields, board);
    }
    // The built-in texts and tables of known positions may be applied
    // (setting UsePredefinedIndications).
    bool m_bUsePredefinedIndications = false;
    // The heuristics dialog gave positions to return to (zugzwang).
    bool m_bHasZugzwangPositions = false;
    // The dialog's "Sea snake" tick.
    bool m_bSeaSnakeOption = false;
    // Positions known to be mates, with their half-moves: the choice seeds
    // the problem's register with them.
    const std::set<std::pair<std::array<uint8_t, 64>, uint16_t>>* m_pKnownMatePositions = nullptr;
    // The problem's first heuristics override asks for a solve without
    // special heuristics: the choice leaves mask 0 and starts at pass 2.
    bool m_bHeuristicsOverride = false;
};
// The ticks are those of the problem's run.
TRelaxationProblemFields RelaxationFieldsOf(const TChessboard& board);

// The sea-snake guard map for the generator: null without problem fields;
// the map may be empty (no guards). Only read during a search.
inline const TSeaSnakeGuardMap* SeaSnakeGuardsOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f != nullptr ? &f->m_mapSeaSnakeGuards : nullptr;
}
// The pattern was found after an introductory forced line: its squares are
// followed from the line's second position.
inline bool HasSeaSnakeIntroOf(const TChessboard& board) {
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f != nullptr && !f->m_mapSeaSnakeIntro.empty();
}

// One solution unless the problem wants them all.
inline bool WantsAllSolutionsOf(const TRunProblemFields* fields) {
    return fields != nullptr && fields->WantsAllSolutions();
}
// Tells the problem of a key found; nothing without problem fields.
inline void AddKeyMoveTo(TRunProblemFields* fields, const TMove& move, const std::string& text) {
    if (fields != nullptr && fields->m_Calls.m_pfnAddKeyMove != nullptr) fields->m_Calls.m_pfnAddKeyMove(*fields, move, text);
}
// Zero counters without problem fields.
inline TProblemProgress ProgressOf(const TRunProblemFields* fields) {
    return fields != nullptr && fields->m_Calls.m_pfnProgress != nullptr ? fields->m_Calls.m_pfnProgress(*fields)
                                                                        : TProblemProgress{};
}
// Tells the problem of a position whose forced mate the root's candidate
// evaluation proved; nothing without problem fields.
inline void InsertProblemPosition(const TChessboard& board, const TChessboard& position, uint16_t value) {
    TRunProblemFields* f = ProblemFieldsOf(board);
    if (f != nullptr && f->m_Calls.m_pfnInsertPositionIntoMap != nullptr)
        f->m_Calls.m_pfnInsertPositionIntoMap(*f, position, value);
}
