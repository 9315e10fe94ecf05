#pragma once
// TSearchContext: the per-thread search state every position points to
// (TChessboard::m_pSearchContext), with its 600-slot ply stack.
//
// Ply-stack rule: a position with r half-moves left lives in slot r + 1; a
// move made on a position with r left is built in slot r (whole-record copy,
// m_pParent = that position). Root boards (the owners) are outside the stack.
// Stipulations are clamped to 1..599 half-moves, so 600 slots suffice; the
// one checked helper PrepareChild refuses anything outside them.
//
// A context is used by one thread at a time. Its own critical section guards
// only the scheduler map.
//
// Field names: one canonical name per field; names that other texts use for
// the same field are listed in the comment beside it so that grep finds them.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/predicates/chessboard.h"

namespace platform {
class CriticalSection;
}

class TScheduler;       // search scheduler (src/engine)
struct TSplitMoveArray;  // shared move array of a split (src/engine)
class TAggregatedTemporaryChessboardRegister;  // (src/stores/registers)
class TSolveRun;        // the run the search serves (src/engine/run/run.h)

// The queen-against-rook pattern of SH_ZUGZWANGTRIANGLES: the queen moves
// between the squares of a triangle while it pins a black rook against the
// black king on a diagonal.
// The sea-snake pattern the special heuristics found (alias TSeaSnakeState):
// a black pendulum piece that can only swing between two squares and the
// white king's route targets. Read by the region cache and the sea-snake
// generator.
struct TSeaSnakeRecord {
    uint8_t m_bySquare1 = 0xFF;      // alias m_bySnakeSquareA
    uint8_t m_bySquare2 = 0xFF;      // alias m_bySnakeSquareB
    uint8_t m_byKingTarget = 0xFF;   // alias m_byKingTargetSquare
    uint8_t m_byKingTarget2 = 0xFF;  // alias m_byKingRouteStep
    uint8_t m_byPiece = 0;           // alias m_bySnakePiece
    bool m_bQuickProbe = false;
    // Look the piece up among m_SnakeSquares instead of around A and B.
    bool m_bUseSnakeSquareList = false;
    TSmallSquareList m_SnakeSquares{};
    uint8_t m_byRookSquare = 0xFF;   // alias m_chBlackRookSquare (0xFF: none)
    bool m_bUnstoppablePawnPair = false;  // alias m_bWhitePawnPair
    // One byte under three names: the finder sets it when its black-pawn
    // guard test ran and held (m_bBlackPawnGuardChecked); the generator
    // reads it as m_byMoveCount, the sea-snake reply test as
    // m_bySnakeMarchLength (0: no such march).
    union {
        uint8_t m_byMoveCount = 0;
        uint8_t m_bySnakeMarchLength;
    };
    uint8_t m_byReturnSquare = 0xFF;  // alias m_byBlackPawnGuardSquare
    uint8_t m_byReturnPiece = 0;      // alias m_byBlackPawnGuardPiece
    // The finder's analysis of the white pieces.
    uint8_t m_byRoutedWhiteSquare = 0xFF;
};
// The finder's names of the record's fields: m_bySquare1 is
// m_byPendulumSquare, m_bySquare2 m_byPendulumOtherSquare, m_byKingTarget
// m_bySeaSnakeApproachSquare, m_byKingTarget2 m_bySeaSnakeTurnBackSquare,
// m_byPiece m_byPendulumPiece, m_bQuickProbe m_bMateWithoutPendulumPiece,
// m_bUseSnakeSquareList m_bWideBishopSwing, m_SnakeSquares m_aSwingSquares.

// One square of the white king's route to the pendulum square and the
// squares the routed white bishop may stand on meanwhile (count 0: any).
struct TSeaSnakeRoute {
    uint8_t m_bySquare = 0xFF;
    TSmallSquareList m_BishopSquares{};
};

struct TZugzwangTrianglePattern {
    // Return square, second target, first target, corner square; 0xFF none.
    uint8_t m_aZugzwangTriangle[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The pinned rook's square, the square on the black king's file at the
    // rook's rank, the square on the rook's file at the king's rank.
    uint8_t m_aZugzwangRookSquares[3] = {0xFF, 0xFF, 0xFF};
    // The depth of the additional-moves replay that stored the pattern (not
    // read by the pattern test).
    uint8_t m_bySpare = 0;
    uint8_t m_aZugzwangBoard[64] = {};  // the position's squares
    // [0] mirrors the active flag (m_bZugzwangTrianglePatternSet of the
    // context, which the nodes read); [1] the second flag, set while a
    // replay runs and kept after a successful one.
    uint8_t m_aZugzwangFlags[2] = {0, 0};
};
static_assert(sizeof(TZugzwangTrianglePattern) == 74);
// A byte of a context that another thread writes while the context's own
// thread reads it (the scheduler's and the split's pause, the abandon count):
// atomic, yet copied with the rest of the data part.
class TSharedByte {
public:
    constexpr TSharedByte(uint8_t value = 0) noexcept : m_byValue(value) {}
    TSharedByte(const TSharedByte& other) noexcept : m_byValue(other.load()) {}
    TSharedByte& operator=(const TSharedByte& other) noexcept {
        store(other.load());
        return *this;
    }
    TSharedByte& operator=(uint8_t value) noexcept {
        store(value);
        return *this;
    }
    operator uint8_t() const noexcept { return load(); }
    uint8_t load() const noexcept { return m_byValue.load(std::memory_order_acquire); }
    // Every change wakes the threads waiting for one.
    void store(uint8_t value) noexcept {
        m_byValue.store(value, std::memory_order_release);
        m_byValue.notify_all();
    }
    // Blocks while the byte holds `value` (a parked search waits here until
    // its scheduler lets it run or gives it up).
    void WaitWhile(uint8_t value) const noexcept { m_byValue.wait(value, std::memory_order_acquire); }
    // Raises the value by one (saturating at 255).
    void Raise() noexcept {
        uint8_t v = m_byValue.load(std::memory_order_relaxed);
        while (v != 0xFF && !m_byValue.compare_exchange_weak(v, uint8_t(v + 1), std::memory_order_acq_rel)) {
        }
        m_byValue.notify_all();
    }

private:
    std::atomic<uint8_t> m_byValue;
};

// The forcing lines' first-move list on the line's root, as far as its
// steps do not depend on the first move the solve run assigns: the run
// hands the generator the same root once for every first move of a pass.
// Valid while the root's squares, depth, mask and pass and the generator's
// level and settings are those it was made for.
struct TRootFirstMoves {
    static constexpr int kRoom = 256;
    uint8_t m_aSquares[64] = {};
    uint16_t m_shPlies = 0;
    uint32_t m_nHeuristics = 0, m_nHeurParams = 0;
    uint8_t m_byPass = 0, m_byLetter = 0;
    int8_t m_chLevel = 0;
    bool m_bVerify = false, m_bKnightTour = false, m_bAddKingZoneCaptures = false;
    bool m_bValid = false;
    uint8_t m_byCount = 0;
    TMove m_aMoves[kRoom] = {};
};

// Everything of a context except the ply stack and the critical section:
// what CopyDataFrom copies and Clone duplicates.
struct TSearchContextData {
    // ---------------------------------------------------- infrastructure
    TChessboard* m_pOwnerBoard = nullptr;     // board owning the context
    TChessboard* m_pLineRootBoard = nullptr;  // first board of the line: castling reference
    int16_t m_shWorkerId = 0;                 // run-state address of this thread
    // The run this thread's search serves (run state, counters, worker ids),
    // set by whoever starts the search and copied into the contexts made
    // from this one; null for a position searched outside any run.
    TSolveRun* m_pRun = nullptr;
    uint8_t m_byMaxThreadsPerSplit = 1;
    // Context this one was cloned from (aliases m_pParentData,
    // m_pParentContextData); null for a thread's own context.
    TSearchContext* m_pParentContext = nullptr;
    TChessboard* m_pParentPlyStack = nullptr;  // the parent's m_pPlyStack (progress key)
    // Non-zero only in a context the scheduler cloned for a slot: r of the
    // scheduler's node (aliases m_shSchedulerPly, m_shSplitPliesLeft).
    uint16_t m_shSchedulerPlies = 0;
    // Non-zero only in a split worker's context: r of the node that split.
    uint16_t m_shSplitPlies = 0;
    // Next node's move source: 0 generate, 1/2 resume list, 3 split array.
    uint8_t m_byHandOverState = 0;
    // aliases m_pHandOverMoves/m_byHandOverMoveCount, m_pHandedOverMoves,
    // m_pSavedMoves/m_bySavedMoveCount
    TMove* m_pResumeMoves = nullptr;
    uint8_t m_byResumeMoveCount = 0;
    TSplitMoveArray* m_pSplitMoveArray = nullptr;  // alias m_pSplitMoves
    bool m_bClearStopWhenDone = false;
    // Written by the scheduler (its slots) and the thread split (its
    // workers) while the search runs: 0 run, 1 parked, 2 or more abandon.
    TSharedByte m_byPause = 0;
    // Abandons by the scheduler (aliases m_bySchedulerAbandonCount,
    // m_byAbandoned, m_bySchedulerStops); non-zero forbids register stores.
    TSharedByte m_byAbandonCount = 0;
    uint8_t m_bySchedulerBlock = 0;  // keeps nodes from scheduling
    // The register this context's searches (and the split workers and
    // scheduler slots cloned from it) look up and store in, instead of the
    // problem's: the exact proof of a key must not read what a pass under
    // heuristics left there. Null: the problem's register.
    TAggregatedTemporaryChessboardRegister* m_pRegisterOverride = nullptr;
    // Set for the exact proof of a key (and its clones): answers from
    // outside the search (the online tablebase) are not read there.
    bool m_bExactProof = false;
    TRootFirstMoves m_RootFirstMoves;
    std::map<uint16_t, TScheduler*> m_mapSchedulers;  // under the context's critical section

    // Per-ply arrays, index r of the position whose list it is.
    // aliases: m_aReplyCount / m_abyPlyMoveCount / m_aMoveCount / m_abReplyCount
    uint8_t m_aPlyMoveCount[PLY_STACK_SLOTS] = {};
    // aliases: m_apReplyList / m_apPlyMoveList / m_aPlyMoveList / m_apMoveList
    TMove* m_apPlyMoves[PLY_STACK_SLOTS] = {};
    // aliases: m_aReplyIndexA / m_aMoveIndex1 / m_abMoveIndex /
    // m_aPlyFirstActiveMove; 0xFF none
    uint8_t m_aPlyMoveIndex[PLY_STACK_SLOTS] = {};
    // aliases: m_aReplyIndexB / m_aMoveIndex2 / m_abMoveIndex2 /
    // m_aPlyLastActiveMove; same value, or the scheduler slot
    uint8_t m_aPlyMoveIndex2[PLY_STACK_SLOTS] = {};
    // Per slot r + 1: the depth that goes with a 253 result; make-moves clear
    // the new slot (aliases m_ashPlyDepth, m_ashSlotDepth, m_ashRepetitionDepth,
    // m_aRepetitionDepth, m_ashDepthFound, m_aResultDepth, m_aPlyDepth).
    uint16_t m_aSlotDepth[PLY_STACK_SLOTS] = {};
    // Per-reply value, result and state bytes of the deepest slot, present
    // only while that slot is analysed.
    std::vector<uint8_t> m_vReplyValues, m_vReplyResults, m_vReplyStates;

    // Nesting counters: raised on entry, lowered on every exit by their owners.
    // aliases m_byQuickSearchNesting; m_bQuickerMateRunning is this above 0
    uint8_t m_byQuickerMateNesting = 0;
    // aliases m_byShortMateSearchNesting, m_byShortMateIterNesting,
    // m_byShortMateDeepeningNesting, m_byShortSearchNesting
    uint8_t m_byShortMateNesting = 0;
    uint8_t m_byReplyOrderingNesting = 0;  // alias m_byOrderingNesting
    // aliases m_pOrderingEntryBoard, m_pReplyOrderingRootBoard
    TChessboard* m_pReplyOrderingStartBoard = nullptr;
    // aliases m_byWhiteAnalysisNesting, m_byAnalyseNesting, m_byAnalysisNesting,
    // m_byAnalyseWhiteMovesNesting
    uint8_t m_byWhiteMoveAnalysisNesting = 0;
    uint8_t m_byAnalyseNestingBase = 0;
    // 1 while the white-move analysis runs its deep path, 0 on its main path
    // (read by the quicker-mate searches of the nodes it starts).
    uint8_t m_bAnalyseDeepPath = 0;
    uint8_t m_byPruningNesting = 0;  // aliases m_byPruningTestNesting, m_byPruningProbeNesting
    uint8_t m_byTrialSearchLevel = 0;

    // Half-moves left at which Black's pawn moves are refused while
    // SH_USEBLOCKBLACKPAWNSLEVEL is set: the replay depth while an
    // additional-moves replay runs, else -1. Aliases m_shAdditionalMovesDepth,
    // m_shBlockBlackPawnsLevel,
    // m_shAdditionalMovesPlies, m_shAdditionalMovesPliesLeft, m_shInsertedPassPly(ies),
    // m_shPassReplayPlies, m_shAdditionalMovesProbe, m_shAdditionalMovePlies.
    int16_t m_shAdditionalMovesPly = -1;

    // Moves log (aliases m_bMovesLogOn, m_bMovesLogging).
    bool m_bMovesLogEnabled = true;
    FILE* m_pMovesLog = nullptr;
    int32_t m_nMovesLogWorkerId = 0;
    // Set by the routine that opens the log for this context, cleared by
    // Clone: only the opener closes the file.
    bool m_bOwnsMovesLog = false;
    // Reason printed after "doubtful" (aliases m_nPruningReason, m_nPruneReason,
    // m_nCutHeuristicBit, m_nCutReason); never cleared by the reset.
    int32_t m_nDoubtfulReason = 0;
    uint8_t m_byRelaxationSlot = 0;
    uint8_t m_bySubPassLetterIndex = 0;
    // White's first move of the line this thread searches, written by the
    // solve run and the key-move workers (alias m_KeyMove).
    TMove m_LineKeyMove{};
    // First move assigned to the thread's forced-mate search.
    TMove m_nAssignedFirstMove{};
    // A skip request cut a forced-mate search of this context short: what it
    // answers is not proven, so nothing of it is stored, and the search that
    // started it reads and clears the mark.
    bool m_bResultCutBySkip = false;
    uint32_t m_nStartHeuristics = 0;
    uint64_t m_llLastProgressTick = 0;  // alias m_nLastProgressTick
    uint16_t m_shRootMovePlies = 0;

    // ---------------------------------------------------- heuristic parameters
    // In the record order of the heuristics dialogs.
    uint8_t m_byDLFUCount = 0;  // at most 8
    uint8_t m_aDLFUSquares[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // aliases m_bDLFUDynamic, m_bCanApplyDLFUDynamically; on after a reset
    bool m_bApplyDLFUDynamically = true;
    bool m_bDLFUHasBlackPawn = false;      // alias m_bDLFUWithPawns
    bool m_bDLFUSquaresSet = false;
    bool m_bKeepKingOnEdgeStrict = false;
    bool m_bKeepKingOnEdgeAlmostStrict = false;
    // The material classes' edge trial had to drop the strict form.
    bool m_bKeepKingOnEdgeLoose = false;
    bool m_bExtEdgeStrict = false;
    bool m_bAssertBKSStrict = false;
    int8_t m_chNearCornerDistance = 0;  // squares when positive, king moves when negative
    uint8_t m_byEdgeRelaxCaptures = 0;  // 0 off (alias m_byExtEdgeC)
    bool m_bEdgeRelaxCountPawns = false;
    bool m_bEdgeRelaxExtEdgeOnly = false;
    bool m_bEdgeRelaxOnAdvancedPawn = false;
    bool m_bSkipDeferIfNoBalanceChange = false;
    // The dialog's "automatically relax" check box; the capture relaxations
    // of the make-move read it (alias m_bAutoRelaxHeuristics).
    bool m_bAutoEdgeRelax = false;
    uint8_t m_byKeyWhiteFigureSquare = 0xFF;  // above 63 none
    // The black man on the key figure's line, the figure's target (aliases
    // m_byKeyFigureBlockerSquare, m_byKeyFigureTargetSquare).
    uint8_t m_byKeyPinnedSquare = 0xFF;
    bool m_bKeyWhiteFigureIsRook = false;
    uint16_t m_shEdgeRelaxDeferMoves = 0;
    bool m_bKeepKingOnEdgeInclCorner = false;
    uint8_t m_byDontLoseAnyFiguresMode = 0;  // 0, 1, 2
    // White non-pawn pieces SH_DONTLOSEANYFIGURES lets go before it looks
    // at a capture (0 or 1).
    uint8_t m_byDontLoseFiguresAllowance = 0;
    uint8_t m_bySeaSnakePendulumSquare2 = 0xFF;
    uint8_t m_bySeaSnakePendulumSquare1 = 0xFF;
    uint8_t m_bySeaSnakeApproachSquare = 0xFF;
    uint8_t m_bySeaSnakeTurnBackSquare = 0xFF;
    // The count the sea-snake analysis stores with its squares.
    int8_t m_chSeaSnakeCount = 0;
    // SH_SAVEQUEEN/ROOK: non-zero the deferred form, 0 the immediate one.
    uint8_t m_bySaveQueenRookMode = 1;
    // The immediate form also keeps the white bishop that blockades Black's
    // pawns.
    bool m_bBishopBlockadesPawns = false;
    bool m_bSeaSnakeSelected = false;
    bool m_bSeaSnakeFromStart = false;
    // The "Sea snake" tick of the heuristics dialog, copied from the problem
    // by the automatic choice: it looks for a sea snake along a forced line
    // too.
    bool m_bSeaSnakeOption = false;
    // Relaxation pass by pass, and a last pass without heuristics; both on
    // unless the user switches them off, so that a run ends exact (aliases
    // m_bRelaxHeuristics; m_bRunPassWithoutHeuristics).
    bool m_bLetRelaxHeuristics = true;
    bool m_bHeuristicsFallback = true;  // aliases m_bHeurFallback, m_bEnableHeurFallback
    bool m_bRunPass2 = true;
    // Up to four squares from the lowest byte, 0xFF ends (aliases
    // m_nSingleQueenTargets, m_nSingleQueenMatingSquares).
    uint32_t m_nSingleQueenMateSquares = 0xFFFFFFFF;
    uint8_t m_byMainDiagonalSquare = 0xFF;
    int8_t m_chFFMLevel = 0;
    int8_t m_chFFMBaseLevel = 0;
    int8_t m_chFFMLevelLimit = 0;
    // aliases m_bFFMCapturesNearBlackKing, m_bFFMCapturesNearKing, m_bFFMNearKingCaptures
    bool m_bFFMAddKingZoneCaptures = false;
    int8_t m_chVerifyHeuristics = 1;  // 1, 0, -1
    bool m_bFFMCustom = false;
    bool m_bFFMPreliminary = false;
    int8_t m_chFFMCustomLimit = 0;
    uint32_t m_nSavedHeuristics = 0;
    bool m_bDontLetPromotedStrict = false;
    uint8_t m_byCaptureKnightQualifier = 0;
    bool m_bCaptureKnightTraced = false;

    // ---------------------------------------------------- fields of the rules
    TSmallSquareList m_EnclosedBishopWall{};   // black pawns walling in the separated bishop
    TSquareList m_EnclosedBishopRegion{};      // squares that bishop can reach
    uint8_t m_byKeySquare = 0xFF;              // above 63 none
    // The key-square search: its target (negative none), the first White
    // move of its last success, and the black pawn guarding the target.
    int8_t m_chKeySearchTarget = -1;
    TMove m_KeySearchMove{};
    int8_t m_chKeyTargetGuard = 0;
    bool m_bKeyWhiteFigureTestRunning = false;
    uint8_t m_byRootBlackHeavyPieces = 0;
    uint8_t m_byRootWhiteHeavyPieces = 0;  // queens + rooks of the solve's first board
    uint8_t m_byRootWhiteMinorPieces = 0;  // bishops + knights
    bool m_bRootPromotionThreat = false;
    uint8_t m_byRootImmobileWhiteFigures = 0;
    bool m_bRootWhiteQueenTrapped = false;
    uint16_t m_shRootWhitePawnsOnSeventh = 0;
    // aliases m_shRootWhiteMaterial, m_shRootBlackMaterial
    uint16_t m_shWhiteMaterialAtStart = 0;
    uint16_t m_shBlackMaterialAtStart = 0;
    // SH_SAVEQUEEN/ROOK's deadline: the half-moves-left value by which White
    // has a queen again (alias m_shSavePieceDeadline), or with
    // m_bSavePieceWasRook a rook or a queen.
    int16_t m_shSaveQueenRookDeadline = 0;
    bool m_bSavePieceWasRook = false;
    int16_t m_shDeferCheckDeadline = 0;
    TSquareList m_StaticPieceSquares{};
    TSquareList m_FixedBlackPawnSquares{};
    // 0 targets known, 1 pattern without targets, 255 not applicable
    // (alias m_chSingleQueenMateVariant)
    int8_t m_chSingleQueenMode = -1;
    // Which byte of m_nSingleQueenMateSquares is the current target; part of
    // the parameter word (alias m_bySingleQueenTargetIndex).
    uint8_t m_bySingleQueenMatePhase = 0;
    // First moves with which the single-queen search proved a mate, filled by
    // its entry node (alias m_RootMateMoves).
    TMoveList m_SingleQueenMateMoves;
    // The allowance of the quicker-mate pre-search: moves its late depths
    // leave unsearched; a stored or precalculated mate up to the half-moves
    // left plus twice this count is accepted (aliases
    // m_shQuickerMateAdditionalMoves, m_shQuickerMateLateSkippedMoves,
    // m_shQuickerMatePlies: the depth word of a running quicker-mate search).
    int16_t m_shQuickerMateExtraMoves = 0;
    // Set by a node when a mate counted only thanks to that allowance; the
    // node then stores its mates twice the allowance deeper (alias
    // m_bQuickerMateLateActive).
    bool m_bQuickerMateByRegister = false;
    uint8_t m_byQuickerMatePreSearch = 0;   // marks a quicker-mate pre-search
    TChessboard* m_pShortMateStartBoard = nullptr;  // alias m_pShortMateEntryBoard
    int16_t m_shShortMateDepth = 0;
    int16_t m_shCompactSearchBudget = 0;  // budget of the compact search's current node
    uint8_t m_byLastTrialDepth = 0;       // depth of the automatic choice's latest trial search
    // The capture log, indexed by the capture count before it is raised
    // (aliases m_aWhiteCaptureCodes, m_aBlackCaptureCodes).
    uint8_t m_aWhiteCapturedPieces[4] = {};
    uint8_t m_aWhiteCaptureSquares[4] = {};
    uint8_t m_aBlackCapturedPieces[4] = {};
    uint8_t m_aBlackCaptureSquares[4] = {};
    // Cleared by every Black promotion; set by the white node on every mate
    // found after one: the mating move took the promoted piece, so the black
    // node may drop the other promotions of that pawn move (aliases
    // m_bMateTookPromotedPiece, m_bPromotionCaptured).
    bool m_bPromotedPieceCaptured = false;
    TMove m_MateInOneMove{};
    uint8_t m_byEnPriseSquare = 0xFF;
    uint8_t m_aBlackKingFlightSquares[8] = {};
    // The test the material-gain search applies after a gain; its callers
    // install it and put the old one back (alias m_pfnMaterialLineTest).
    bool (*m_pfnPositionTest)(TChessboard*) = nullptr;
    // SH_DONTLETFIGUREUNBLOCK bookkeeping.
    uint8_t m_aDLFUOriginSquares[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bool m_bDLFUPerBoard = false;
    bool m_bDLFUListHasPawn = false;
    bool m_bDLFUListAtRoot = false;  // aliases m_bDLFUChosenAtRoot, m_bDLFUFromRoot
    // Index in the list of the listed figure whose move the pruning test
    // examines, read by the excused-reply solvers (0..7).
    uint8_t m_byDLFUTestIndex = 0;
    int16_t m_shDLFUListPly = 0;  // aliases m_shDLFUPlies, m_shDLFUOpenedPly
    uint8_t m_byDLFUMinorCount = 0;  // alias m_byDLFUMinorFigures
    TSmallSquareList m_PredefinedDLFUSquares{};
    // Root squares of listed figures kept with the list when it was chosen at
    // the root; the pruning test asks whether a moved figure came from one.
    TSmallSquareList m_DLFUProbeSquares{};
    bool m_bDLFUProbeSquaresSet = false;
    // Black pieces next to the black king, filled when the special
    // heuristics are chosen; read by the candidate analysis.
    TSmallSquareList m_lstAuxSquares{};
    // While the list's pruning tries it cut down to one square: the black
    // rooks and queens on the squares set aside (0 outside the trials).
    uint8_t m_byDLFUSetAsideHeavyCount = 0;
    // SH_ZUGZWANGTRIANGLES: the pattern the heuristic choice stored.
    TZugzwangTrianglePattern m_ZugzwangTriangle{};
    // The queen-against-rook pattern is known, so nodes may move its moves
    // to the front of the list and keep SH_ZUGZWANGTRIANGLES while it holds
    // (alias: the active flag of m_ZugzwangTriangle; set while the
    // additional-moves replay searches with the pattern).
    bool m_bZugzwangTrianglePatternSet = false;
    // The sea-snake pattern (m_SeaSnake) and its kind, which picks the
    // king route map builder (alias m_bySeaSnakeLevel).
    TSeaSnakeRecord m_SeaSnake{};
    int8_t m_chSeaSnakeKind = 0;
    bool m_bPendulumCheckSeen = false;
    // The sea-snake record.
    uint8_t m_bySeaSnakeSquare = 0xFF;
    uint8_t m_bySeaSnakeTarget = 0xFF;
    bool m_bSeaSnakeParity = false;
    TSquareList m_SeaSnakeSquares{};
    TSmallSquareList m_SeaSnakeWhitePieceSquares{};
    // The nested deepening.
    bool m_bMateUsedExtraMoves = false;  // alias m_bMateUsesAdditionalMoves
    bool m_bNoTemporaryRegisterStore = false;
    uint16_t m_shNestedHorizon = 0;
    // The depth of the running short-mate pass, 0 outside one; the progress
    // panel shows it beside SH_CAPTUREKNIGHT (aliases m_shShortMateDepth,
    // m_shCaptureKnightParameter).
    uint16_t m_shNestedDepth = 0;
    // The queen searches.
    int8_t m_chQueenKeySquare = -1;
    TMove m_nQueenSearchMove{};

    // Results of the SH_DONTLETFIGUREUNBLOCK root square choice.
    bool m_bDLFUFallbackPass = false;
    bool m_bDLFUPawnSquaresAllowed = false;
    bool m_bDLFUOpenedAtRoot = false;
    TSmallSquareList m_DLFUCandidateRooks{};
    // Black's count of each kind less the free ones the root choice counted:
    // the held-figure counts of the listed figures' tests read these (alias
    // m_aDLFUHeldFigureCounts, m_achDLFUKindRemainder: queens, rooks,
    // bishops, knights).
    uint8_t m_byBlockedBlackQueens = 0;
    uint8_t m_byBlockedBlackRooks = 0;
    uint8_t m_byBlockedBlackBishops = 0;
    uint8_t m_byBlockedBlackKnights = 0;
    uint8_t m_byUnblockedBlackFigures = 0;
    // The blocked black figures the root choice met, each once (alias
    // m_byDLFUCandidateCount, m_aDLFUCandidateSquares, m_byDLFUChosenFigures:
    // the listed-figure tests read them as the choice's candidates, the
    // relaxation and the forced-mate analysis as the figures it counted);
    // m_byUnblockedBlackFigures is Black's other figures, those the choice
    // left free at the root (aliases m_byDLFUOtherFigures,
    // m_byRootFreeBlackFigures).
    uint8_t m_byBlockedFigureCount = 0;
    uint8_t m_aBlockedFigureSquares[16] = {};
    uint8_t m_byImmobileWhiteFigures = 0;
    TSmallSquareList m_DLFUExtraSquares{};
    bool m_bDLFUExtraWithMobilePawn = false;
    // The list was just dropped by the relaxation with the fallback on: the
    // first plies try the child with SH_DONTLETFIGUREUNBLOCK again.
    bool m_bDLFUJustRelaxed = false;
    // Runs of FindMateBlackToMoveDontLetKingMoveFirst under way.
    uint8_t m_byDontLetKingMoveRuns = 0;
    uint8_t m_aRootFreeBlackFigures[4] = {};  // per kind: queens, rooks, bishops, knights

    // ---------------------------------------------------- relaxation state
    // Facts the automatic choice leaves for the relaxation steps.
    bool m_bEdgeKingHadFlight = false;
    bool m_bBlackQueenCheckCounted = false;
    // The black king on the edge against little material, and a trapped
    // white queen that White is expected to give up (material classes).
    bool m_bFewMenEdgeKing = false;
    bool m_bQueenLossExpected = false;
    bool m_bPromotedQueenTestPassed = false;
    bool m_bDLFUFiguresChosen = false;
    uint8_t m_byRootMobileBlackPieces = 0;
    // Flags one step leaves for a later one.
    bool m_bEdgeToAssertBKSLater = false;
    bool m_bSwapDLFUAndKeyFigure = false;
    bool m_bDLFUParked = false;
    // SH_DONTLETFIGUREUNBLOCK list bookkeeping of the steps.
    uint8_t m_byDLFUPrevCount = 0;
    uint8_t m_byDLFUDropFirstCount = 0;
    uint8_t m_aDLFUDropFirstSquares[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Black pieces the sea-snake re-analysis collected; only emptiness is read.
    TSmallSquareList m_SeaSnakeMovedBlackPieces{};
    // Black pawns beside black bishops walled in by their own men.
    TSmallSquareList m_SeaSnakeBishopPawns{};
    // The mask a pass starts with.
    uint32_t m_nPassHeuristics = 0;

    // Sea-snake analysis: square lists and the king route.
    TSquareList m_FrozenBlackPieces{};
    TSmallSquareList m_BoundWhitePieces{};
    TSmallSquareList m_ListedWhitePawns{};
    TSmallSquareList m_BlockedAdvanceSquares{};
    TSmallSquareList m_ForbiddenCaptureSquares{};
    TSmallSquareList m_TargetSquares{};
    TSmallSquareList m_ReleasedWhitePawns{};
    uint8_t m_byPawnFileSquareCount = 0;  // m_PawnFileSquares: a count and up to 10 squares
    uint8_t m_aPawnFileSquares[10] = {};
    struct TSeaSnakeRouteStep {
        uint8_t m_byKingSquare;
        uint8_t m_byTargetSquare;
        uint8_t m_byFlag;
    };
    std::vector<TSeaSnakeRouteStep> m_vSeaSnakeRoute;
    uint8_t m_aKingTargetByMove[PLY_STACK_SLOTS / 2] = {};  // index: half-moves left / 2
    TSquareList m_SnakeStopSquares{};
    TSquareList m_SnakeIgnoredSquares{};
    TSquareList m_KingMarchBarredSquares{};
    // The white-king march of the white-move analysis: squares the king's
    // route keeps off, collected by its march set-up and cleared by the
    // automatic choice of special heuristics.
    uint8_t m_aWhiteKingAvoidSquares[64] = {};
    uint8_t m_byWhiteKingAvoidCount = 0;
    // The analysis put the SH_DONTLETFIGUREUNBLOCK squares on itself
    // (aliases m_bDLFUSetByAnalysis, m_bDLFUAppliedDynamically).
    bool m_bDLFUSetByAnalysis = false;
    // The file of the pawn corridor of search flag 0x40.
    uint8_t m_byCorridorFile = 0;
    // Saved candidate list of the deep path while it asks its features
    // (aliases m_pSavedMoves, m_bySavedMoveCount).
    TMove* m_pAnalysisSavedMoves = nullptr;
    uint8_t m_byAnalysisSavedMoveCount = 0;
    // The sea-snake finder's analysis lists, route and state.
    TSquareList m_SeaSnakeBlackFigureSquares{};
    TSmallSquareList m_SeaSnakeBusyPieces{};
    TSmallSquareList m_SeaSnakePawnTestSquares{};
    TSmallSquareList m_SeaSnakeFigureTestSquares{};
    std::vector<TSeaSnakeRoute> m_vSeaSnakeRoutes;
    bool m_bSeaSnakeReanalyse = false;
    bool m_bSeaSnakeRejected = false;
    uint8_t m_aSeaSnakeSquares[2] = {0xFF, 0xFF};  // keys of the white-king region cache
    uint8_t m_bySeaSnakeKingTarget = 0xFF;
    uint8_t m_bySeaSnakeExtraMoves = 0;

    // Mate reports and small results of the tests.
    // First move of the last mate found by the mate tests that report one,
    // among them IsMateInOneThoroughSweepingRook (alias m_FoundMateMove);
    // left unchanged when a test answers no.
    TMove m_nMateMove{};
    TMove m_nFoundFirstMove{};  // alias m_nFoundMove
    // The mating move a white node proved itself, written by
    // FindMateWithoutRegisterLookup and under SH_ZUGZWANGTRIANGLES (alias
    // m_ZugzwangTriangleMateMove).
    TMove m_LastMateMove{};
    uint8_t m_byMobileBlackFigureSquare = 0xFF;
    // Every black reply at the start leaves a white pawn threatening to
    // promote: the promotion shortcuts of the heuristics prove nothing then
    // (alias m_bSkipPromotionShortcuts).
    bool m_bStartPromotionThreat = false;
    std::vector<TMove> m_vContextMoves;
    // Queen square of the queen-against-rook rule, taken at the first black
    // ply; above 63 none, i.e. negative as a signed byte (alias
    // m_chZugzwangTriangleQueenSquare).
    uint8_t m_byTriangleQueenSquare = 0xFF;
    int16_t m_shTrianglePlies = 0;
    uint8_t m_byKeyWhiteFigureLineSquare = 0xFF;  // alias m_byKeyFigureLineSquare

    // Quicker-mate bookkeeping.
    // Board and half-moves left of the outermost quicker-mate search (aliases
    // m_pQuickerMateStartBoard; m_shQuickerMateRootPliesLeft,
    // m_shQuickerMateStartPlies). The allowance and its flag are
    // m_shQuickerMateExtraMoves and m_bQuickerMateByRegister above.
    TChessboard* m_pQuickerMateRootBoard = nullptr;
    uint16_t m_shQuickerMateRootPlies = 0;
    // Moves by which the running quicker-mate searches shorten the line
    // (alias m_shQuickerMateSavedMoves).
    int16_t m_shQuickerMateSkippedMoves = 0;
    bool m_bQuickerMateLateLoneFigure = false;  // alias m_bQuickerMateSingleFigure
    int16_t m_shQuickerMateDepthLimit = 0;
    int16_t m_shQuickerMateMoveCount = 0;  // full moves
    bool m_bQuickerMateCorrection = false;
    int16_t m_shShortMateExtensionLimit = 0;

    // Resets the per-position data to the values above; with keepBoards
    // false also the owner and line-root pointers.
    void ResetPositionData(bool keepBoards);
    // The reset of the thread that solves from the window's current
    // position: the solver's reset with the owner fields kept.
    void ResetPositionDataForWindow() { ResetPositionData(true); }
    // Per-ply counts 0, lists null, both index arrays 0xFF; drops the
    // per-reply vectors.
    void ClearPlyArrays();
};

// Copy a data part aside before a trial search and back after.
void InitDataCopy(TSearchContextData& copy, const TSearchContextData& src);
void CopyDataFrom(TSearchContextData& dst, const TSearchContextData& src);

class TSearchContext : public TSearchContextData {
public:
    // Data part reset, 600 zeroed ply-stack records, line root = board.
    // Throws std::runtime_error "Cannot allocate memory" when the ply stack
    // cannot be had (nothing stays allocated).
    explicit TSearchContext(TChessboard* board);
    ~TSearchContext();
    TSearchContext(const TSearchContext&) = delete;
    TSearchContext& operator=(const TSearchContext&) = delete;

    // New context for newOwner with a copy of this one's ply stack (each
    // record pointing at the clone) and data part; owner and line root =
    // newOwner; the clone does not own the moves log. Caller owns the result.
    TSearchContext* Clone(TChessboard* newOwner) const;

    // Releases what the data part holds: the observed-context link, the moves
    // log when this context opened it, containers. Frees neither the ply
    // stack nor the object.
    void DestroyData();

    // Scheduler registered under the smallest key above r, or null.
    TScheduler* FindScheduler(uint16_t r);

    platform::CriticalSection& Lock() { return *m_pLock; }

    TChessboard* m_pPlyStack = nullptr;  // 600 records

private:
    std::unique_ptr<platform::CriticalSection> m_pLock;
};

// The one process-wide lock of the moves logs: every line is written under
// it, and a context closes the log it opened under it too (so a line in
// flight is never cut by a close).
std::mutex& MovesLogMutex();

// Called by DestroyData with (released context, replacement or null) so
// that a window observing the context can let go of it. Set by the window.
extern std::atomic<void (*)(TSearchContext*, TSearchContext*)> ContextReleaseHook;

// The one checked way to prepare a child position: copies `parent` into the
// ply-stack slot indexed by its m_shPliesLeft and sets the copy's m_pParent.
// Returns null (the move is then "not made") when the parent has no context,
// no half-move left, or the slot would lie outside the 600 slots.
TChessboard* PrepareChild(const TChessboard& parent);
// A copy of `board` in its next slot cut to `plies` half-moves left, whose
// parent is `parent` (by default board's own parent, so that a short test on
// it sees the caller's line); null without a slot, and null when `plies` is
// not below board's own half-moves left (no cap: search the board itself).
TChessboard* PrepareCappedCopy(const TChessboard& board, uint16_t plies);
TChessboard* PrepareCappedCopy(const TChessboard& board, uint16_t plies, TChessboard* parent);

void FreeSearchContext(TChessboard& board);
