#pragma once
// The settings of the problem a search solves, as the nodes read them.
//
// The nodes hold only a TChessProblem* (the position's m_pProblem). The
// problem record lives above the search, so its settings reach a node through
// these free functions, defined by the problem record's library. Every
// function accepts a null problem (a position searched outside any problem):
// default settings. The run state, the counters and the worker ids are the
// run's (search/run.h), which the node's context carries.
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "core/chessboard.h"
#include "core/problem_access.h"
#include "search/run.h"

class TChessProblem;

// Settings of the run that the nodes read (fields of TChessProblem).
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

// --- defined by the problem record (src/problems) ---------------------------

TProblemSearchSettings ProblemSearchSettings(const TChessProblem* problem);
// The problem's fields that the relaxation steps and the choice read and write (all null
// without a problem): the run and pass start ticks, the 256 time-stamp slots
// of the time-dependent step, and the safe mode that a step may set.
struct TRelaxationProblemFields {
    uint64_t* m_pRunStartTick = nullptr;
    uint64_t* m_pPassStartTick = nullptr;
    uint64_t* m_pStepTicks = nullptr;  // m_aRelaxationStepTicks
    bool* m_pSafeMode = nullptr;
    // Written and called by the automatic choice at the start of a solve:
    // the quicker-mate depth (-1 automatic) and the header's heuristic
    // clauses applied to the start board (TChessProblem::ApplyHeuristicClauses).
    int16_t* m_pLookForQuickerMateDepth = nullptr;
    void (*m_pfnApplyHeuristicClauses)(TChessProblem* problem, TChessboard& board) = nullptr;
    // The built-in texts and tables of known positions may be applied
    // (setting UsePredefinedIndications).
    bool m_bUsePredefinedIndications = false;
    // The heuristics dialog gave positions to return to (zugzwang).
    bool m_bHasZugzwangPositions = false;
    // The dialog's "Sea snake" tick.
    bool m_bSeaSnakeOption = false;
    // Positions known to be mates, with their half-moves: the choice seeds
    // the problem's register with them (TChessProblem::SeedTempRegister).
    const std::set<std::pair<std::array<uint8_t, 64>, uint16_t>>* m_pKnownMatePositions = nullptr;
    // The problem's first heuristics override asks for a solve without
    // special heuristics: the choice leaves mask 0 and starts at pass 2.
    bool m_bHeuristicsOverride = false;
};
TRelaxationProblemFields ProblemRelaxationFields(TChessProblem* problem);
// The sea-snake guard map (TSeaSnakeGuardMap, m_mapSeaSnakeGuards) for
// the generator: null without a problem; the map may be empty (no guards).
// Only read during a search.
const TSeaSnakeGuardMap* ProblemSeaSnakeGuards(const TChessProblem* problem);
// The pattern was found after an introductory forced line (m_mapSeaSnakeIntro
// not empty): its squares are followed from the line's second position.
bool ProblemHasSeaSnakeIntro(const TChessProblem* problem);
