// The white-to-move node of the mate search: one template over a settings
// struct (multithreading level, moves log, register lookup and the extras of
// the register-free members); FindMate, its logging twin, the level-1 and
// level-2 members and the register-free members are its instances.
//
// What differs by level: the scheduler is used at level 0 only; the level-1
// and level-2 members keep the position counts of the best-defence analysis
// (the second counter, its per-depth marks and a cost record at every
// store) and take a stored answer during that analysis only when its cost is
// known; each family recurses through its own black node, wrappers and split.
// The logging members write the moves log and answer as their silent twins.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/analysis/analysis_node_predicates.h"
#include "board/geometry.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/one_colour_play.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/heuristics/preferred_moves.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "platform/spin_lock.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_filters.h"
#include "engine/mate/move_lists.h"
#include "engine/run/moves_log.h"
#include "engine/mate/node_context.h"
#include "engine/mate/node_members.h"
#include "engine/mate/node_services.h"
#include "engine/mate/node_steps.h"
#include "engine/run/position_costs.h"
#include "engine/mate/repetition.h"
#include "engine/run/scheduler.h"
#include "engine/sea_snake/sea_snake_generator.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/run/thread_split.h"
#include "engine/mate/white_candidates.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/bookkeeping/make_move.h"

using namespace node_support;

namespace {

struct NodeSettings {
    bool registerLookup;      // global and temporary register lookups
    bool oneColourBishopTrial;
    bool recordMateMove;      // m_LastMateMove of the search context
    uint8_t level;            // multithreading level (0, 1, 2): the node family
    bool logging;             // moves log
};
constexpr NodeSettings kFindMate{true, true, false, 0, false};
constexpr NodeSettings kFindMateLogging{true, true, false, 0, true};
constexpr NodeSettings kLevel1{true, true, false, 1, false};
constexpr NodeSettings kLevel1Logging{true, true, false, 1, true};
constexpr NodeSettings kLevel2{true, true, false, 2, false};
constexpr NodeSettings kLevel2Logging{true, true, false, 2, true};
constexpr NodeSettings kWithoutLookup{false, false, true, 0, false};
constexpr NodeSettings kGeneralLevel2{false, false, true, 2, false};
constexpr NodeSettings kGeneralLevel1{false, false, true, 1, false};

// Heuristic bits that make the candidate generators of special heuristics run.
constexpr uint32_t kRestrictedGenerators =
    SH_ZUGZWANG | SH_SEASNAKE | SH_KEYWHITEFIGURE | SH_ZUGZWANGTRIANGLES | SH_ONECOLORPLAYPOSSIBLE;
enum class TRestrictedList { General, GeneralIncomplete, Listed, Mate };

// White's previous move took a black pawn whose file is now free above the
// capture square and a listed pawn runs through near it: the sea snake is
// over.
bool HasSeaSnakeEndedByPawnCapture(const TChessboard& board) {
    const TChessboard* p1 = board.m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;
    if (p2 == nullptr || board.m_chWhiteChecker >= 0) return false;
    const uint8_t t = p1->m_LastMove.m_byTo;
    if (t > 63 || p2->m_aBoard[t] != BLACK_PAWN) return false;
    for (unsigned s = t + 8u; s < 64; s += 8)
        if (board.m_aBoard[s] == BLACK_PAWN) return false;
    return HasListedPawnFreeRunNearFile(board, t);
}

// The candidate lists of SH_SEASNAKE, SH_ZUGZWANG and SH_KEYWHITEFIGURE (in
// that order of priority); General: the node makes its general list.
TRestrictedList MakeRestrictedWhiteList(TChessboard& board, TMove* moves, uint8_t& count) {
    const uint32_t mask = board.m_nHeuristics;
    const int r = board.m_shPliesLeft;
    auto clearBit = [&board](uint32_t bit) {
        board.m_nHeuristics &= ~bit;
        board.m_nHeurParams = ComputeHeurParams(board);
    };
    if (mask & SH_SEASNAKE) {
        if (HasSeaSnakeEndedByPawnCapture(board)) {
            clearBit(SH_SEASNAKE);
            return TRestrictedList::General;
        }
        TSeaSnakeResult result;
        GenerateSeaSnakeCandidates(board, &result, moves);
        if (result.m_byMate) return TRestrictedList::Mate;
        count = result.m_byCount;
        count = PrependStoredMovesOnSecondMove(board, moves, count);
        return TRestrictedList::Listed;
    }
    if (mask & SH_ZUGZWANG) {
        uint32_t indicated[NODE_MOVE_LIST_SIZE];
        const uint8_t n = CollectIndicatedMoves(board, indicated);
        for (uint8_t i = 0; i < n; ++i) moves[i] = TMove::FromUInt32(indicated[i]);
        count = n;
        if (n > 0 || r > 13) return TRestrictedList::Listed;
        clearBit(SH_ZUGZWANG);
        return TRestrictedList::General;
    }
    if (mask & SH_KEYWHITEFIGURE) {
        uint8_t line[2] = {NO_SQUARE, 0};
        if (r > 7) FindKeyWhiteFigureLine(board, line);
        if (line[0] == NO_SQUARE) return TRestrictedList::GeneralIncomplete;
        count = ListWhiteMovesWithRepetitionReplies(board, moves);
        return TRestrictedList::Listed;
    }
    return TRestrictedList::General;  // SH_ONECOLORPLAYPOSSIBLE alone
}

// Heuristics that let shallow analysed nodes use the piece-by-piece list.
constexpr uint32_t kKingConfinement =
    SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;

// The board E itself repeats a position 4 half-moves before it.
bool RepeatsFourBack(const TChessboard& e, int searchPlies) {
    const TChessboard* pos = &e;
    for (int k = 0; k < 4; ++k) {
        if (pos->m_pParent == nullptr || !IsReversibleStep(*pos)) return false;
        pos = pos->m_pParent;
    }
    return pos->m_shPliesLeft > 0 && pos->m_shPliesLeft <= searchPlies && IsSameForRepetition(*pos, e);
}

// The board with `e` half-moves left on the line of `child`.
const TChessboard* LineBoardWithDepth(const TChessboard& child, uint16_t e) {
    for (const TChessboard* p = &child; p != nullptr; p = p->m_pParent)
        if (p->m_shPliesLeft == e) return p;
    return nullptr;
}

// Is the move that led to `child` cut as a repetition? Raises the node's
// depth entry when it is.
bool CutByRepetition(TChessboard& node, const TChessboard& child, bool pass1, bool quickerMateProbe) {
    TSearchContext& ctx = Context(node);
    const int r = node.m_shPliesLeft;
    const uint16_t e = RepeatedLineDepth(child, SearchPlies(node));
    if (e == 0) return false;
    bool cut;
    if (pass1) {
        cut = true;
    } else if (r <= 13) {
        cut = false;
    } else if (r > 15 || (e - child.m_shPliesLeft <= 4 && !quickerMateProbe)) {
        cut = true;
    } else {
        const TChessboard* E = LineBoardWithDepth(child, e);
        cut = E != nullptr && RepeatsFourBack(*E, SearchPlies(node));
    }
    if (cut) RaiseSlotDepth(ctx, r + 1, e);
    return cut;
}

// Stores a mate of the node (and, after a promoted piece was taken, for
// the other promotion kinds as well). True when the node's own mate was
// stored.
bool StoreMate(TChessboard& board, const TMove& mate) {
    TSearchContext& ctx = Context(board);
    const int r = board.m_shPliesLeft;
    const int x = ctx.m_bQuickerMateByRegister ? 2 * ctx.m_shQuickerMateExtraMoves : 0;
    const TMove& last = board.m_LastMove;
    if (last.PromotionKind() != 0) {
        ctx.m_bPromotedPieceCaptured = mate.m_byTo == last.m_byTo;
        if (ctx.m_bPromotedPieceCaptured && MayStore(board)) {
            const uint8_t saved = board.m_aBoard[last.m_byTo];
            for (uint8_t kind : {KIND_BISHOP, KIND_ROOK, KIND_QUEEN, KIND_KNIGHT}) {
                if (kind == last.PromotionKind()) continue;
                board.m_aBoard[last.m_byTo] = static_cast<uint8_t>(COLOUR_BLACK | kind);
                TemporaryRegisterInsert(board, static_cast<uint16_t>(r + x), true);
            }
            board.m_aBoard[last.m_byTo] = saved;
        }
    }
    if (!MayStore(board)) return false;
    TemporaryRegisterInsert(board, static_cast<uint16_t>(r + x), true);
    return true;
}

// The verdict stores of a node that searched its own full list, with the
// cost record of the level-1/2 members after each (a store the conditions
// refuse records nothing, nor does one made without `recordCost`).
template <const NodeSettings& S>
void StoreVerdict(TChessboard& board, bool doubtful, int64_t costBase, bool recordCost = true) {
    if (!MayStore(board)) return;
    const uint16_t r = board.m_shPliesLeft;
    if (doubtful)
        TemporaryRegisterInsertDoubtful(board, r);
    else
        TemporaryRegisterInsert(board, r, false);
    if constexpr (S.level != 0) {
        if (!recordCost) return;
        const int64_t cost = LoadSecondPositionCount(board) - costBase;
        if (doubtful)
            RecordPositionCost(board, board.m_nHeuristics, board.m_nHeurParams, cost);
        else
            RecordPositionCost(board, 0, 0, cost);
    }
}

template <const NodeSettings& S>
void LogResult(TChessboard& board, uint8_t result) {
    if constexpr (S.logging) LogResultToMovesLogger(board, result);
}

template <const NodeSettings& S>
int8_t FindMateT(TChessboard& board, bool bProbeRegisters) {
    using Family = TNodeFamily<S.level, S.logging>;
    TSearchContext& ctx = Context(board);
    TChessProblem* problem = board.m_pProblem;
    TSolveRun* const solveRun = RunOf(board);
    const int16_t worker = ctx.m_shWorkerId;
    const int r = board.m_shPliesLeft;
    if (OutsideSlotArrays(r)) return NODE_DOUBTFUL;
    const int played = board.m_shPliesTotal - r;
    // Read on entry: only a node that generated its own full list may store
    // a no-mate for the whole position (a split worker's entry node sees a
    // share of the moves).
    const uint8_t handOver = ctx.m_byHandOverState;
    ctx.m_byHandOverState = 0;
    const bool quickerProbe = ctx.m_byQuickerMateNesting != 0;
    const int extra = ctx.m_shQuickerMateExtraMoves;
    // The level-1/2 members: the base of this call's cost records, and the
    // per-depth marks of the second position counter.
    const int64_t costBase = S.level != 0 ? LoadSecondPositionCount(board) : 0;
    TLevelCountMarks* const marks = S.level != 0 ? ProblemLevelCountMarks(board) : nullptr;
    const unsigned markIndex = std::min<unsigned>(unsigned(r) / 2, TLevelCountMarks::kSize - 1);

    // 1. Global register of precalculated mates.
    if constexpr (S.registerLookup) {
        if ((board.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) &&
            !(problem && PositionCostModeOf(board))) {
            const uint16_t v = GlobalRegisterMateDepth(board);
            if (v == 0) return NODE_NO_MATE;
            if (v != 0xFFFF) {
                if (v <= r) return NODE_MATE;
                if (quickerProbe && extra != 0 && v <= r + 2 * extra) {
                    ctx.m_bQuickerMateByRegister = true;
                    return NODE_MATE;
                }
                return NODE_NO_MATE;
            }
        }
    }

    // 2. Temporary register (the level-1 member always looks).
    if constexpr (S.registerLookup) {
        if ((bProbeRegisters || S.level == 1) && MayLookUpTemporaryRegister(board) && CanUseSquaresAsKey(board)) {
            const uint16_t maxPlies = static_cast<uint16_t>(quickerProbe && extra ? r + 2 * extra : r);
            const uint8_t answer = TemporaryRegisterFind(board, static_cast<uint16_t>(r), maxPlies);
            bool counts = answer == REG_NO_MATE || answer == REG_MATE || answer == REG_LONGER_MATE ||
                          (answer == REG_DOUBTFUL && board.m_byPass < 2);
            // While position costs are measured, an answer counts only when
            // its cost is known (and the cost is then counted).
            if (counts && problem && PositionCostModeOf(board) && !quickerProbe) {
                counts = S.level == 0
                             ? AddStoredPositionCost(board, board.m_nHeuristics, board.m_nHeurParams)
                             : AddStoredPositionCostB(board, board.m_nHeuristics, board.m_nHeurParams);
            }
            if (counts) {
                if constexpr (S.logging) {
                    ctx.m_nDoubtfulReason = answer == REG_NO_MATE ? 0 : -1;
                    LogResultToMovesLogger(board, answer);
                }
                if (answer == REG_LONGER_MATE) {
                    ctx.m_bQuickerMateByRegister = true;
                    return NODE_MATE;
                }
                return static_cast<int8_t>(answer);
            }
        }
    }

    // 3. Leaves.
    if (marks != nullptr) marks->m_aEntry[markIndex].store(LoadSecondPositionCount(board), std::memory_order_relaxed);
    if (r <= 3) {
        CountPosition(board);
        if constexpr (S.level == 2) AddSecondPositionCount(board, 1);
    }
    if (r == 1) {
        // The register-free members leave their mating move in m_LastMateMove.
        if constexpr (!S.registerLookup) return IsMateInOneSweepingRook(board) ? NODE_MATE : NODE_NO_MATE;
        return IsMateInOne(board) ? NODE_MATE : NODE_NO_MATE;
    }

    // 4. DontLetKingMove first: the black king has just been driven to the
    // edge without a flight; a mate with it kept there is a mate.
    if (r >= 17 && played <= 9 && board.m_byPass < 2 &&
        !((board.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict) &&
        (board.m_shBoardFlags & BF_EDGE_DISTANCE) == 0 && IsBlackKingOnEdgeWithoutFlight(board)) {
        const int8_t x = Family::DontLetKingMove(board);
        if (x > 0) return x;
    }

    // 5. Progress and the key-move stop.
    if (r % 16 == 9 && (r == 9 || played >= 9)) {
        ReportNodeProgress(board);
        ctx.m_llLastProgressTick = platform::GetTickCount64();
        if (IsKeyMoveToStopOf(solveRun, ctx.m_LineKeyMove)) {
            while (!RequestRunStateOf(solveRun, RUNSTATE_STOP, worker)) {
                if (IsStopFor(solveRun, worker) || LoadPause(ctx) >= 2) return NODE_NO_MATE;
                platform::YieldThread();
            }
            ctx.m_bClearStopWhenDone = true;
        }
    }

    // 6. One-colour play with knights: the black bishop taken off the board
    // is put back on every square of its colour in turn.
    if constexpr (S.oneColourBishopTrial) {
        const uint8_t mode = board.m_byOneColorPlay & 3;
        if ((mode == 1 || mode == 2) && board.m_aPieceCounts[PC_WN] > 0 &&
            !AreWhiteKnightsSoleGuardsNearBlackKing(board) && Family::BlackBishopPlaced(board))
            return NODE_MATE;
    }

    // 7. Candidate list.
    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t count = 0, start = 0, cursor = 0;
    bool generate = false;
    int doubtful = 0, repetitions = 0;
    uint8_t markedCount = 0;  // candidates the move analysis marked
    bool retryWithoutListedFigures = false;
    const uint8_t* pc = board.m_aPieceCounts;
    const uint32_t mask = board.m_nHeuristics;

    // A split worker's entry node takes its moves from the split's array,
    // one index at a time.
    TSplitMoveArray* const shared = handOver == 3 ? ctx.m_pSplitMoveArray : nullptr;
    if (handOver == 3) {
        if (shared == nullptr) return NODE_NO_MATE;
        count = shared->m_byCount;
        std::copy(shared->m_aMoves, shared->m_aMoves + count, moves);
        start = shared->TakeNextMoveIndex();
    } else if (handOver == 1 || handOver == 2) {
        count = ctx.m_byResumeMoveCount;
        for (uint8_t i = 0; i < count; ++i) moves[i] = ctx.m_pResumeMoves[i];
    } else {
        // In one-colour play the position is not the game's (a black bishop
        // is off the board, Black may pass): no answer found here proves a
        // no-mate of the real position.
        if (board.m_byOneColorPlay & 3) doubtful = 1;
        // The zugzwang triangle: only its queen moves, an incomplete list.
        const bool triangle = (mask & SH_ZUGZWANGTRIANGLES) != 0;
        if (triangle) {
            count = GetZugzwangTriangleMoves(board, moves);
            if (count > 0)
                doubtful = 1;
            else
                count = GenerateAllWhiteMoves(board, moves);
        }
        // The other special heuristics' own lists; they may leave moves out,
        // so a node that finds no mate in them is doubtful.
        bool restricted = triangle;
        if (!triangle && (mask & kRestrictedGenerators)) {
            const TRestrictedList made = MakeRestrictedWhiteList(board, moves, count);
            if (made == TRestrictedList::Mate) return NODE_MATE;
            if (made != TRestrictedList::General) doubtful = 1;
            restricted = made == TRestrictedList::Listed;
        }
        const bool light =
            r == 9 || r == 10 ||
            ((r == 11 || r == 12) && !(board.m_shSearchFlags & 0x20) && pc[PC_WQ] + pc[PC_WR] + pc[PC_BB] < 4) ||
            (r == 13 && (board.m_shSearchFlags & 0x2)) || (r == 7 && pc[PC_WQ] >= 3);
        bool quick = board.m_byPass == 2 && r <= 15;
        const int figures = pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN] +
                            (KingDistance(board.WhiteKingSquare(), board.BlackKingSquare()) <= 3 ? 1 : 0);
        bool incremental = r <= 8 && !(r == 7 && pc[PC_WQ] >= 3);
        if (!incremental && light && (mask & kKingConfinement)) {
            if (r >= 9 && figures >= 4)
                quick = true;
            else
                incremental = true;
        }
        if (!restricted && incremental) {
            generate = GenerateNextWhitePieceMoves(board, moves, count, cursor);
        } else if (!restricted) {
            count = GenerateAllWhiteMoves(board, moves);
            if (!(mask & SH_USEBLOCKBLACKPAWNSLEVEL)) {
                if (quick) {
                    count = AssignMoveSortKeys(board, count, moves);
                } else {
                    bool mateFound = false;
                    count = AnalyseWhiteMoves(board, count, moves, &mateFound, &markedCount, light,
                                              &retryWithoutListedFigures);
                    if (mateFound) return NODE_MATE;
                }
            }
            if (!light && ctx.m_bZugzwangTrianglePatternSet && MatchesQueenRookPattern(board))
                MoveZugzwangTriangleMovesToFront(board, count, moves);
        }
    }
    const uint8_t analysedCount = count;  // the list of a retry without the listed figures

    // A child's answer (move-loop step 7): kGoOn, or the node's own answer.
    constexpr int kGoOn = 1000;
    auto onChildAnswer = [&](int c, const TMove& move) -> int {
        if (c == NODE_NO_MATE || c == NODE_PASSED) return kGoOn;
        if (c == NODE_DOUBTFUL) {
            ++doubtful;
            return kGoOn;
        }
        if (c == NODE_REPETITION && IsStopFor(solveRun, worker)) {
            ctx.m_aSlotDepth[r + 1] = board.m_shPliesTotal;
            return NODE_REPETITION;
        }
        if (c <= NODE_REPETITION) {
            RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
            ++repetitions;
            return kGoOn;
        }
        // The mate line goes on the child's slot (the scheduler's answers
        // have the same depth).
        if (c == NODE_MATE) LogResult<S>(ctx.m_pPlyStack[r], LOG_MATE);
        // The positions of the moves that failed before the mating one are
        // taken off the second counter again.
        if (marks != nullptr)
            RewindSecondPositionCount(board, marks->m_aEntry[markIndex].load(std::memory_order_relaxed),
                                      marks->m_aMoveStart[markIndex].load(std::memory_order_relaxed));
        if (mask & SH_ZUGZWANGTRIANGLES) ctx.m_LastMateMove = move;
        if (StoreMate(board, move) && S.level != 0)
            RecordPositionCost(board, 0, 0, LoadSecondPositionCount(board) - costBase);
        if constexpr (S.recordMateMove) ctx.m_LastMateMove = move;
        return NODE_MATE;
    };

    // The scheduler of this node (level 0 only), registered in the context
    // under r while the node runs.
    std::unique_ptr<TScheduler> scheduler;
    struct TSchedulerRegistration {
        TSearchContext& ctx;
        uint16_t r;
        std::unique_ptr<TScheduler>& scheduler;
        void Drop() {
            if (!scheduler) return;
            {
                std::lock_guard<platform::CriticalSection> guard(ctx.Lock());
                ctx.m_mapSchedulers.erase(r);
            }
            scheduler.reset();  // abandons the slots still busy and joins their threads
        }
        ~TSchedulerRegistration() { Drop(); }
    } registration{ctx, static_cast<uint16_t>(r), scheduler};
    // Collects scheduler slots from `slot` on: after a quantum the time goes
    // to a finished slot, or (unless `more`) to the busy slot with the least
    // run time; kGoOn once no slot is to be waited for.
    auto collectSlots = [&](int slot, bool more) -> int {
        while (slot >= 0) {
            const int a = scheduler->WaitForSlot(slot);
            if (a == SLOT_TIME_HANDED_OVER) {
                if (scheduler->IsStopRequested()) return NODE_NO_MATE;
                slot = scheduler->PickNextSlot(more);
                continue;
            }
            if (a < NODE_PASSED) ctx.m_aSlotDepth[r] = YieldWhileBusy(*scheduler, slot);
            const int result = onChildAnswer(a, scheduler->SlotMove(slot));
            if (result != kGoOn) return result;
            slot = scheduler->PickNextSlot(more);
        }
        return kGoOn;
    };

    for (;;) {
        // 8. Thread split.
        if ((r >= 13 || ((r == 11 || r == 12) && (board.m_shSearchFlags & 0x20))) && !quickerProbe &&
            ctx.m_byShortMateNesting == 0 && r != board.m_shPliesTotal && handOver == 0 && count > 1 && !generate &&
            ctx.m_shAdditionalMovesPly == -1 && !(board.m_nHeuristics & SH_ZUGZWANGTRIANGLES) &&
            ctx.m_byReplyOrderingNesting == 0 && ctx.m_byTrialSearchLevel == 0) {
            const TProblemSearchSettings settings = SearchSettingsOf(board);
            const int m = played / 2;
            const int levels = settings.m_byThreadLevels;
            const bool fromCurrent = settings.m_bSolvingFromCurrentPosition;
            // An extra split one level below the multithreading levels
            // (admitted by the split only while a processor is free).
            const bool extraSplit = m == levels && !fromCurrent && settings.m_bExtraSplitAllowed;
            if (!settings.m_bPositionCostMode && (m <= (fromCurrent ? levels : levels - 1) || extraSplit)) {
                const int8_t split = Family::Split(board, count, moves, bProbeRegisters, extraSplit);
                if (split != SPLIT_NOT_SPLIT) {
                    if (split == NODE_REPETITION) RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
                    return split;
                }
            }
        }

        // 9. Scheduler (level 0): the moves of the scheduler levels go to slots.
        if constexpr (S.level == 0) {
            const TProblemSearchSettings settings = SearchSettingsOf(board);
            const int sched = settings.m_bySchedulerLevelsInUse;
            const int levels = settings.m_byThreadLevels;
            if (!scheduler && sched > 0 && count > 1 && !generate &&
                (r >= 17 || ((r == 15 || r == 16) && !(board.m_shSearchFlags & 0x2))) && played > 2 * levels - 2 &&
                (played <= 2 * (sched + levels) - 2 || (settings.m_bCustomScheduler && markedCount > 1)) &&
                !quickerProbe && settings.m_bySchedulerBlock == 0 && ctx.m_bySchedulerBlock == 0 &&
                static_cast<int8_t>(ctx.m_byTriangleQueenSquare) < 0 &&
                !((mask & SH_SINGLEQUEENMATE) && board.m_byPass < 2 && !SafeMode(board))) {
                // Wait while this thread is paused.
                for (;;) {
                    const uint8_t pause = LoadPause(ctx);
                    if (pause > 1 || IsStopFor(solveRun, worker)) return NODE_NO_MATE;
                    const bool forMe = IsRunStateFor(solveRun, worker);
                    if (forMe && RunStateOf(solveRun) == RUNSTATE_SKIP &&
                        r < ReorderRequestOf(solveRun).m_shReorderLevel)
                        return NODE_NO_MATE;
                    if (pause == 0 && !(forMe && RunStateOf(solveRun) == RUNSTATE_PAUSE)) break;
                    platform::SleepMs(10);
                }
                std::lock_guard<platform::CriticalSection> guard(ctx.Lock());
                if (ctx.m_mapSchedulers.size() < 12) {
                    TScheduler* parent = nullptr;
                    const auto below = ctx.m_mapSchedulers.find(static_cast<uint16_t>(r - 2));
                    if (below != ctx.m_mapSchedulers.end())
                        parent = below->second;
                    else if (r != board.m_shPliesTotal - 2 * levels)
                        parent = ctx.FindScheduler(static_cast<uint16_t>(r));
                    if (played > 2 * (sched + levels) - 2 && markedCount > 1)
                        scheduler = TScheduler::TSchedulerWithLimit(board, parent, markedCount, markedCount);
                    else
                        scheduler = std::make_unique<TScheduler>(board, parent, markedCount);
                    ctx.m_mapSchedulers[static_cast<uint16_t>(r)] = scheduler.get();
                }
            }
        }

        // Move loop; a split worker takes its next index from the split's array.
        ctx.m_aPlyMoveCount[r] = count;
        ctx.m_apPlyMoves[r] = moves;
        for (uint8_t i = start; i < count; i = shared ? shared->TakeNextMoveIndex() : static_cast<uint8_t>(i + 1)) {
            if (marks != nullptr)
                marks->m_aMoveStart[markIndex].store(LoadSecondPositionCount(board), std::memory_order_relaxed);
            if (IsRunStateFor(solveRun, worker)) {
                const PollResult p = PollRunState(board, moves, count, i, true, true, shared != nullptr);
                if (p == PollResult::Return0) return NODE_NO_MATE;
                if (p == PollResult::Return1) return NODE_MATE;
            }
            TMove move = moves[i];
            if ((board.m_nHeuristics & SH_DONTRECEDEBLACKKING) && board.m_byPass < 2 &&
                board.m_aBoard[move.m_byFrom] == WHITE_KING && board.m_aBoard[move.m_byTo] == NO_PIECE &&
                KingDistance(move.m_byTo, board.BlackKingSquare()) >
                    KingDistance(move.m_byFrom, board.BlackKingSquare())) {
                ++doubtful;
                continue;
            }
            TChessboard* child = PrepareChild(board);
            if (child == nullptr) break;
            if (!MakeWhiteMove(*child, move)) continue;
            if constexpr (S.logging) LogMoveToMovesLogger(*child, nullptr, true);
            const bool pass1 = board.m_byPass < 2 && !SafeMode(board);
            if (CutByRepetition(board, *child, pass1, quickerProbe)) {
                LogResult<S>(*child, LOG_REPETITION);
                ++repetitions;
                continue;
            }
            if (const uint32_t reason = FilterWhiteMove(board, *child)) {
                if constexpr (S.logging) {
                    ctx.m_nDoubtfulReason = static_cast<int32_t>(reason);
                    LogResultToMovesLogger(*child, LOG_DOUBTFUL);
                }
                ++doubtful;
                continue;
            }
            MarkLostWhiteFigure(board, *child);
            ctx.m_aPlyMoveIndex[r] = i;
            ctx.m_aPlyMoveIndex2[r] = i;

            const bool dontLetKingMoveFirst = r >= 17 && played <= 9 && board.m_byPass <= 1 &&
                                              !((board.m_nHeuristics & SH_KEEPKINGONTHEEDGE) &&
                                                ctx.m_bKeepKingOnEdgeStrict) &&
                                              (child->m_shBoardFlags & BF_EDGE_DISTANCE) == 0 &&
                                              WasBlackKingDrivenToEdge(*child);
            if (scheduler) {
                const int free = scheduler->FindFreeSlot();
                ctx.m_aPlyMoveIndex2[r] = free >= 0 ? static_cast<uint8_t>(free) : i;
                const int started = scheduler->StartMoveInSlot(*child, i, count, dontLetKingMoveFirst);
                if (started != 0) {
                    const TProblemSearchSettings settings = SearchSettingsOf(board);
                    const bool blocked = i == 0 && (settings.m_bySchedulerBlock != 0 || ctx.m_bySchedulerBlock != 0);
                    const int result = collectSlots(started - 1, !blocked && i + 1 < count);
                    if (result != kGoOn) return result;
                    if (blocked) registration.Drop();
                    continue;
                }
                if (scheduler->IsStopRequested()) return NODE_NO_MATE;
                if (scheduler->RunsAnySlot() && !shared) {
                    // No slot thread to be had: one running slot is collected
                    // and this move tried again.
                    const int result = collectSlots(scheduler->PickNextSlot(false), true);
                    if (result != kGoOn) return result;
                    i = static_cast<uint8_t>(i - 1);
                    continue;
                }
                // Nothing runs: the move is searched in this thread.
            }
            const int8_t c = dontLetKingMoveFirst ? Family::BlackDontLetKingMoveFirst(*child) : Family::Black(*child);
            const int result = onChildAnswer(c, move);
            if (result != kGoOn) return result;
        }
        if (scheduler) {
            const int result = collectSlots(scheduler->PickNextSlot(false), false);
            if (result != kGoOn) return result;
        }
        // Piece by piece: the next white piece's moves (a false answer hands
        // out nothing more).
        if (generate) {
            generate = GenerateNextWhitePieceMoves(board, moves, count, cursor);
            start = 0;
            if (generate) continue;
        }

        // End of the node.
        if (IsSkipOrStopForThread(solveRun, worker) || LoadPause(ctx) > 1) return NODE_NO_MATE;
        const bool mayStore = handOver <= 1;
        if (board.m_byPass < 2 && !SafeMode(board)) {
            int8_t result = NODE_NO_MATE;
            if (repetitions) {
                ++doubtful;
                RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
                result = NODE_REPETITION;
            } else if (doubtful) {
                result = NODE_DOUBTFUL;
            }
            if (mayStore) StoreVerdict<S>(board, doubtful != 0, costBase);
            // The analysis asked for the list once more without the listed
            // figures: the bit goes for this node and its subtree.
            if (retryWithoutListedFigures && (board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) {
                retryWithoutListedFigures = false;
                board.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
                board.m_nHeurParams = ComputeHeurParams(board);
                count = analysedCount;
                start = 0;
                continue;
            }
            LogResult<S>(board, static_cast<uint8_t>(result));
            return result;
        }
        const uint16_t d = ctx.m_aSlotDepth[r + 1];
        if (d > r) {
            RaiseSlotDepth(ctx, r + 1, ctx.m_aSlotDepth[r]);
            LogResult<S>(board, LOG_REPETITION);
            return NODE_REPETITION;
        }
        if (d == 0 && doubtful == 0) {
            if (mayStore) StoreVerdict<S>(board, false, costBase);
            LogResult<S>(board, LOG_NO_MATE);
            return NODE_NO_MATE;
        }
        // Written before the choice between 255 and 0, with the reason last
        // recorded (the log never clears it).
        LogResult<S>(board, LOG_DOUBTFUL);
        // The no-mate stored here with an empty mask follows a search that
        // met a repetition deeper down: its cost is not recorded.
        if (mayStore && (board.m_nHeuristics != 0 || doubtful == 0))
            StoreVerdict<S>(board, board.m_nHeuristics != 0, costBase, board.m_nHeuristics != 0);
        return (doubtful || board.m_nHeuristics) ? NODE_DOUBTFUL : NODE_NO_MATE;
    }
}

}  // namespace

// ------------------------------------------------------------ members

int8_t FindMate(TChessboard& board, bool bProbeRegisters) { return FindMateT<kFindMate>(board, bProbeRegisters); }
int8_t FindMateLogging(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kFindMateLogging>(board, bProbeRegisters);
}
int8_t FindMateLevel1(TChessboard& board, bool bProbeRegisters) { return FindMateT<kLevel1>(board, bProbeRegisters); }
int8_t FindMateLevel1Logging(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kLevel1Logging>(board, bProbeRegisters);
}
int8_t FindMateLevel2(TChessboard& board, bool bProbeRegisters) { return FindMateT<kLevel2>(board, bProbeRegisters); }
int8_t FindMateLevel2Logging(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kLevel2Logging>(board, bProbeRegisters);
}

int8_t FindMateWithoutRegisterLookup(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kWithoutLookup>(board, bProbeRegisters);
}
int8_t FindMateGeneral(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kGeneralLevel2>(board, bProbeRegisters);
}
int8_t FindMateGeneralB(TChessboard& board, bool bProbeRegisters) {
    return FindMateT<kGeneralLevel1>(board, bProbeRegisters);
}
