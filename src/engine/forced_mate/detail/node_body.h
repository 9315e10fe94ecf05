#pragma once
// The body of the forced-mate node: one function over the node's settings.
// A compiled member (CompiledNode<S>) reads them as constants, so every
// switch folds away; the shared instance reads them at run time. Included by
// the files that instantiate the members (node_cells_*.cpp, bounded_node.cpp,
// node_shared.cpp).
//
// Stages: hand-over, leaf tests, register lookup, repetition flags,
// progress, quick search, level step (knight tour, queen-capture
// pre-search), candidates, white-move analysis, split, serial loop.
// The node answers 1 for a mate it has proven itself or that another search
// (register entry, quick search, pre-search, split) proved, and also where
// a skip request cut its line short; such a line leaves the context's skip
// mark set (a split passes on its workers' marks), and then neither this
// node nor any above it stores, nor does the key move count as proven. It
// stores only what it proved over every reply.
#include <algorithm>
#include <cstdlib>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_captures.h"
#include "platform/clock.h"
#include "engine/forced_mate/contact_check_probe.h"
#include "engine/forced_mate/detail/first_move_loop_body.h"
#include "engine/forced_mate/detail/move_proof.h"
#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/node.h"
#include "engine/forced_mate/node_split.h"
#include "engine/forced_mate/services.h"
#include "engine/forced_mate/worker_dispatch.h"
#include "engine/mate/mate_search.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/quicker_mate.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/run/solve_run.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/run/thread_split.h"
#include "engine/analysis/white_move_analysis.h"

namespace ffm::detail {

// The members a node calls besides itself, fixed at compile time: the reply
// search (the level-2 node for the level-2-then-3 body), its level-3 retry,
// the queen-capture pre-search and its own copy of the split.
template <NodeSettings S>
struct FixedCell {
    static constexpr NodeSettings settings = S;
    static uint8_t Split(TChessboard& b, uint8_t count, const TMove* moves, uint16_t bound) {
        return FindMateMultithreadingLevelFFM<S>(b, count, moves, bound);
    }
    static uint8_t First(TChessboard& b, uint16_t bound) { return FindForcedMate<FirstOf(S)>(b, bound); }
    static uint8_t Retry(TChessboard& b, uint16_t bound) {
        if constexpr (S.level <= 2) return FindForcedMate<RetryOf(FirstOf(S))>(b, bound);
        else return 0;
    }
    static uint8_t PreSearch(TChessboard& b, uint16_t bound) {
        if constexpr (S.level >= 7 && S.body == Body::Main) return FindForcedMate<PreSearchOf(S)>(b, bound);
        else return 0;
    }
};

// The same, with the settings read at run time: the shared instance of the
// members no solve reaches.
struct RuntimeCell {
    NodeSettings settings;
    uint8_t Split(TChessboard& b, uint8_t count, const TMove* moves, uint16_t) const {
        return FindForcedMateSplit(b, count, moves, settings);
    }
    uint8_t First(TChessboard& b, uint16_t bound) const { return FindForcedMateBySettings(FirstOf(settings), b, bound); }
    uint8_t Retry(TChessboard& b, uint16_t bound) const {
        return FindForcedMateBySettings(RetryOf(FirstOf(settings)), b, bound);
    }
    uint8_t PreSearch(TChessboard& b, uint16_t bound) const {
        return FindForcedMateBySettings(PreSearchOf(settings), b, bound);
    }
};

// What VerifyHeuristics and the moves log choose for the node: the
// candidate switch, the reply ordering and the full mate search after a
// reply the node left open. Nothing else of the settings changes them.
struct TNodeCallees {
    uint8_t (*generate)(TChessboard&, uint8_t, TMove*, uint8_t);
    int (*order)(TChessboard&, int, TMove*);
    int8_t (*fullSearch)(TChessboard&, bool);
};

constexpr TNodeCallees NodeCalleesOf(const NodeSettings& S) {
    const bool verify = S.verify == 1;
    return TNodeCallees{
        verify ? &GenerateFFMCandidates : &GenerateFFMCandidatesNoVerify,
        verify ? (S.log ? &OrderBlackRepliesLogging : &OrderBlackReplies)
               : (S.log ? &OrderBlackRepliesLoggingNoVerify : &OrderBlackRepliesNoVerify),
        S.log ? &FindMateLogging : &FindMate,
    };
}

// The per-move policy of ProveWhiteMove for the node of a cell.
template <class Cell>
struct NodeStep {
    const Cell& cell;
    uint16_t bound;
    bool knightTour;
    uint8_t index = 0;  // of the candidate being proven

    bool ChecksOnly() const { return cell.settings.level == 0; }
    // The pruning test's short node keeps the progress panel as it was.
    bool Publish() const { return cell.settings.qmDepth != 0; }
    // Only a candidate actually tried shows in the progress panel: one the
    // make-move refuses, or a quiet one at level 0, leaves no index.
    void MoveTried(const TChessboard& node) const {
        if (!Publish()) return;
        TSearchContext& ctx = *node.m_pSearchContext;
        ctx.m_aPlyMoveIndex[node.m_shPliesLeft] = ctx.m_aPlyMoveIndex2[node.m_shPliesLeft] = index;
    }
    void LogMove(TChessboard& b, const TMove& move) {
        if (cell.settings.log) LogMoveToMovesLogger(b, move, true);
    }
    int Order(TChessboard& d, int count, TMove* list) { return NodeCalleesOf(cell.settings).order(d, count, list); }
    uint8_t SearchReply(TChessboard& node, TChessboard& d, TChessboard& reply) {
        const NodeSettings& S = cell.settings;
        uint16_t child = static_cast<uint16_t>(bound - 1);
        if (S.extraPruning) {
            // A queen move with few black figures left inside is searched short.
            if (d.m_aBoard[d.m_LastMove.m_byTo] == WHITE_QUEEN && CountInnerBlackFiguresOutsideDlfuList(node) < 3 &&
                child > 4)
                child = 4;
        }
        uint8_t answer = cell.First(reply, child);
        if (S.level <= 2 && answer == 0 && knightTour) {
            // The level-3 node keys its register entries by level 3.
            TSearchContext& ctx = *node.m_pSearchContext;
            const int8_t level = ctx.m_chFFMLevel;
            ctx.m_chFFMLevel = kLevelRetry;
            reply.m_nHeurParams = ComputeHeurParams(reply);
            answer = cell.Retry(reply, child);
            ctx.m_chFFMLevel = level;
        }
        return answer;
    }
    int8_t FullMateSearch(TChessboard& reply) { return NodeCalleesOf(cell.settings).fullSearch(reply, true); }
};

// The mask of the quick searches, put back on every way out.
class TQuickSearchMask {
public:
    TQuickSearchMask(TChessboard& node, int8_t verify)
        : m_Node(node), m_nMask(node.m_nHeuristics), m_nParams(node.m_nHeurParams) {
        TSearchContext& ctx = *node.m_pSearchContext;
        if (verify == 0) {
            node.m_nHeuristics = 0;
        } else {
            node.m_nHeuristics &= ~uint32_t(SH_FINDFORCEDMATE);
            if (ctx.m_bFFMCustom) node.m_nHeuristics &= ~uint32_t(SH_ASSERTBLACKKINGSURROUNDED);
            if (verify == -1) EdgeStep(ctx);
        }
        node.m_nHeurParams = ComputeHeurParams(node);
    }
    ~TQuickSearchMask() {
        m_Node.m_nHeuristics = m_nMask;
        m_Node.m_nHeurParams = m_nParams;
        if (m_bStrictSuspended) m_Node.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
    }
    TQuickSearchMask(const TQuickSearchMask&) = delete;
    TQuickSearchMask& operator=(const TQuickSearchMask&) = delete;

private:
    // The edge rule of the -1 nodes: with the king to be kept on the edge,
    // some material mates more easily by surrounding the king instead.
    void EdgeStep(TSearchContext& ctx) {
        TChessboard& n = m_Node;
        if ((n.m_nHeuristics & SH_KEEPKINGONTHEEDGE) == 0) return;
        const uint8_t* c = n.m_aPieceCounts;
        const int figures = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
        bool swap;
        if (ctx.m_bKeepKingOnEdgeStrict) {
            ctx.m_bKeepKingOnEdgeStrict = false;
            m_bStrictSuspended = true;
            swap = figures == 2 && c[PC_WQ] == 1 && c[PC_WB] == 1;
        } else {
            const int kings = std::max(std::abs(int(n.m_byWhiteKingFile) - n.m_byBlackKingFile),
                                       std::abs(int(n.m_byWhiteKingRank) - n.m_byBlackKingRank));
            swap = c[PC_WQ] == 0 && c[PC_WR] <= 1 && kings >= 3 && figures >= 4;
        }
        if (swap) n.m_nHeuristics = (n.m_nHeuristics & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED;
    }

    TChessboard& m_Node;
    uint32_t m_nMask, m_nParams;
    bool m_bStrictSuspended = false;
};

// The quick search of half-moves v (1 to 18; an even v runs the odd member
// below it): whether it mates.
inline bool QuickSearchUpTo(TChessboard& node, uint16_t v) {
    static bool (*const kByDepth[])(TChessboard&) = {LookForQuickerMate1,  LookForQuickerMate3,  LookForQuickerMate5,
                                                     LookForQuickerMate7,  LookForQuickerMate9,  LookForQuickerMate11,
                                                     LookForQuickerMate13, LookForQuickerMate15, LookForQuickerMate17};
    if (v == 0 || v > 18) return false;
    return kByDepth[(v - 1) / 2](node);
}

// White in check by a lone black queen that White wins: its cheapest
// attacker (pinned and x-ray attackers passed over) is worth less than the
// queen, or is a queen or the king that no black piece but the king can
// take back and, alone, stands clear of the black king.
inline bool WhiteCanWinCheckingQueen(TChessboard& node) {
    const int8_t checker = node.m_chWhiteChecker;
    if (checker < 0 || checker > 63 || node.m_aBoard[checker] != BLACK_QUEEN) return false;
    const uint8_t file = FileOf(uint8_t(checker)), rank = RankOf(uint8_t(checker));
    uint8_t list[64];
    uint8_t n = node.ListWhiteAttackersOfSquareFlagged(file, rank, list);
    if (node.m_nHeuristics & SH_SWEEPINGWHITEROOK) KeepOnlyWhiteRookSquares(node, list, n);
    if (n == 0) return false;
    const uint8_t cheapest = node.PickLeastValuablePieceSquare(n, list);
    if (cheapest == NO_SQUARE) return false;
    if (PieceValueByKind[node.m_aBoard[cheapest] & KIND_MASK] < PieceValueByKind[BLACK_QUEEN & KIND_MASK]) return true;
    uint8_t defender = 0;
    const bool defended = n == 1 ? node.FindBlackCapturerWithSquareLifted(file, rank, &defender, cheapest)
                                 : node.FindBlackNonKingPieceCapturingOnSquare(file, rank, &defender);
    if (defended) return false;
    if (n > 1) return true;
    const int dist = std::max(std::abs(int(file) - node.m_byBlackKingFile), std::abs(int(rank) - node.m_byBlackKingRank));
    return dist >= 2;
}

// The depth-9 selection beyond 9 half-moves left: the cap of the quick
// search, 13 (a repeated line, a queen White just took, a checking queen
// White wins), 11 (White in check, or the black king just left a corner
// two half-moves into the search) or 9 (then the contact probe).
inline uint16_t DepthNineCap(TChessboard& node, bool repeats) {
    const uint16_t left = node.m_shPliesLeft;
    const TChessboard* parent = node.m_pParent;
    const TChessboard* grand = parent != nullptr ? parent->m_pParent : nullptr;
    if (repeats) return 13;
    if (node.m_aPieceCounts[PC_BQ] == 0 && left != node.m_shPliesTotal && grand != nullptr &&
        parent->m_LastMove.m_byTo < 64 && (grand->m_aBoard[parent->m_LastMove.m_byTo] & 0x0C) == 0x0C &&
        (grand->m_aBoard[parent->m_LastMove.m_byTo] & 0x80) != 0)
        return 13;
    if (WhiteCanWinCheckingQueen(node)) return 13;
    if (node.m_chWhiteChecker >= 0) return 11;
    if (left + 2 == node.m_shPliesTotal && node.m_LastMove.m_byTo < 64 &&
        node.m_aBoard[node.m_LastMove.m_byTo] == BLACK_KING) {
        const uint8_t from = node.m_LastMove.m_byFrom, to = node.m_LastMove.m_byTo;
        const bool corner = from == 0 || from == 7 || from == 56 || from == 63;
        const bool offEdge = FileOf(to) != 0 && FileOf(to) != 7 && RankOf(to) != 0 && RankOf(to) != 7;
        if (corner && offEdge) return 11;
    }
    return 9;
}

// The depth-9 probes: the half-moves credited to the mate found, or 0.
inline uint16_t DepthNineProbes(TChessboard& node, bool repeats) {
    const uint16_t cap = DepthNineCap(node, repeats);
    if (cap != 9) return QuickSearchUpTo(node, cap) ? cap : 0;
    if (LookForQuickerMate9(node)) return 9;
    return node.m_shPliesLeft >= 16 && ProbeRookOrQueenContactCheck(node) ? 11 : 0;
}

// The quick search a node runs before its candidates: none; the search up
// to v half-moves (QuickSearchUpTo), a mate found there stored for `credit`
// half-moves; the deepening search over every half-move left; or the
// depth-9 selection.
struct TQuickSearchChoice {
    enum class Kind : uint8_t { None, UpTo, Deepening, DepthNine };
    Kind kind = Kind::None;
    uint16_t v = 0;
    uint16_t credit = 0;
    constexpr bool operator==(const TQuickSearchChoice&) const = default;
};

inline TQuickSearchChoice ChooseQuickSearch(const NodeSettings& S, const TChessboard& node, uint16_t budget) {
    using Kind = TQuickSearchChoice::Kind;
    const auto upTo = [](uint16_t v, uint16_t credit) {
        return v == 0 || v > 18 ? TQuickSearchChoice{} : TQuickSearchChoice{Kind::UpTo, v, credit};
    };
    if (S.qmDepth == 0 || S.body == Body::Level2Then3) return {};
    const uint16_t left = node.m_shPliesLeft;
    if (S.qmDepth == kExplicitDepth) {
        const int16_t setting =
            node.m_pProblem != nullptr ? SearchSettingsOf(node).m_shLookForQuickerMateDepth : int16_t(-1);
        if (setting >= 0) {
            // The user's depth, within what the node may search: a longer
            // mate credited to a smaller bound would be stored as a mate of
            // min(left, budget) half-moves, shorter than it is.
            const uint16_t v = std::min<uint16_t>({uint16_t(setting), left, budget});
            return upTo(v, v);
        }
    }
    if (budget <= 15) {
        const uint16_t v = std::min<uint16_t>({uint16_t(budget - 2), left, 11});
        return upTo(v, v);
    }
    if (left == 11) return upTo(11, 11);
    if (S.qmDepth == 7) return upTo(7, std::min<uint16_t>(left, 7));
    if (S.qmDepth == 11) return upTo(11, std::min<uint16_t>(left, 11));
    if (S.qmDepth == kExplicitDepth) {
        // The deepening reaches every half-move left; a smaller budget
        // caps it at the longest fixed member within it.
        if (budget >= left) return {Kind::Deepening, 0, left};
        return upTo(budget, budget);
    }
    if (left <= 9) return upTo(9, left);
    return {Kind::DepthNine, 0, 0};
}

// The quick search before the candidates, under its own mask: the
// half-moves within which it proved a mate (the stored length is the
// smaller of this and the half-moves left), or 0. Never credits more than
// the node's budget allows.
inline uint16_t QuickSearch(const NodeSettings& S, TChessboard& node, uint16_t budget, bool repeats) {
    using Kind = TQuickSearchChoice::Kind;
    const TQuickSearchChoice choice = ChooseQuickSearch(S, node, budget);
    if (choice.kind == Kind::None) return 0;
    TQuickSearchMask mask(node, S.verify);
    switch (choice.kind) {
    case Kind::UpTo: return QuickSearchUpTo(node, choice.v) ? choice.credit : 0;
    case Kind::Deepening: return LookForQuickerMateByDeepening(node) ? choice.credit : 0;
    case Kind::DepthNine: return DepthNineProbes(node, repeats);
    case Kind::None: break;
    }
    return 0;
}

// The two repetition flags that widen a node's candidates, asked only with
// 13 or more half-moves left: the node repeats (near), or else the node two
// half-moves up does, once 6 or more half-moves have been played (far).
struct TRepetitionFlags {
    bool near = false;
    bool far = false;
    constexpr bool operator==(const TRepetitionFlags&) const = default;
};

template <class Repeats>
TRepetitionFlags RepetitionFlagsOf(const TChessboard& node, Repeats&& repeats) {
    TRepetitionFlags f;
    if (node.m_shPliesLeft < 13) return f;
    f.near = repeats(node);
    if (f.near) return f;
    const TChessboard* grand = node.m_pParent != nullptr ? node.m_pParent->m_pParent : nullptr;
    const int played = int(node.m_shPliesTotal) - int(node.m_shPliesLeft);
    f.far = played >= 6 && grand != nullptr && repeats(*grand);
    return f;
}

// The candidate type a node generates: its level, one more after a far
// repetition, two more after a near one.
constexpr uint8_t CandidateTypeOf(int level, const TRepetitionFlags& f) {
    return static_cast<uint8_t>(level + (f.near ? 2 : f.far ? 1 : 0));
}

// The depth-9 members (and the refutation search's depth-7 node and the
// pruning test's depth-3 short search) report progress at 11, 43, 75 ...
// half-moves left: at 11 always, deeper only once 11 half-moves have been
// played.
inline bool ReportsProgress(const NodeSettings& S, const TChessboard& node) {
    if (S.qmDepth != 9 && S.qmDepth != 7 && S.qmDepth != 3) return false;
    const uint16_t left = node.m_shPliesLeft;
    const int played = int(node.m_shPliesTotal) - int(left);
    return left % 32 == 11 && (left == 11 || played >= 11);
}

// Whether the node has its candidates analysed before it plays them: with
// 13 or more half-moves within its reach, never at a worker's entry node
// (the shared indexes must name the same moves in every worker) nor in the
// pruning test's short node.
inline bool AnalysesWhiteMoves(const NodeSettings& S, bool sharedList, uint16_t budget, uint16_t left) {
    return S.qmDepth != 0 && !sharedList && std::min(budget, left) >= 13;
}

// Whether the node shares its candidates out among threads: an unbounded
// node below the root, deep enough, within the thread levels, with at
// least two candidates, and not inside a probe, an ordering, an analysis,
// an additional-moves line or the zugzwang-triangle heuristic.
inline bool MaySplit(const TChessboard& node, uint16_t bound, uint8_t handOver, uint8_t count) {
    const TSearchContext& ctx = *node.m_pSearchContext;
    if (bound <= 16383 || handOver != 0 || count < 2 || node.m_pParent == nullptr) return false;
    const uint16_t left = node.m_shPliesLeft;
    // A search's start board may have a line behind it; it never splits.
    if (left == node.m_shPliesTotal) return false;
    if (left < 11 || (left < 13 && (node.m_shSearchFlags & 0x20) == 0)) return false;
    const TProblemSearchSettings settings = SearchSettingsOf(node);
    const int played = (int(node.m_shPliesTotal) - int(left)) / 2;
    const int levels = settings.m_byThreadLevels + (settings.m_bSolvingFromCurrentPosition ? 1 : 0);
    if (played > levels - 1) return false;
    if (ctx.m_byQuickerMateNesting != 0 || ctx.m_byShortMateNesting != 0 || ctx.m_byReplyOrderingNesting != 0 ||
        ctx.m_byWhiteMoveAnalysisNesting != 0)
        return false;
    if (ctx.m_shAdditionalMovesPly >= 0) return false;
    return (node.m_nHeuristics & SH_ZUGZWANGTRIANGLES) == 0;
}

}  // namespace ffm::detail

namespace ffm::detail {

template <class Cell>
uint8_t NodeBody(TChessboard& node, uint16_t bound, const Cell& cell) {
    const NodeSettings& S = cell.settings;
    if (const TNodeEntryHook hook = g_pfnNodeEntryHook.load(std::memory_order_relaxed)) hook(S);
    TSearchContext& ctx = *node.m_pSearchContext;
    // Where this node's moves come from: 0 generate, 1 and 2 a saved list,
    // 3 and above the split's shared array (a worker's entry node).
    const uint8_t handOver = ctx.m_byHandOverState;
    ctx.m_byHandOverState = 0;
    if (S.body == Body::Level2Then3) bound = kWorkerBound;  // never limits
    const uint16_t left = node.m_shPliesLeft;
    const uint16_t budget = static_cast<uint16_t>(2 * bound - 1);
    if (left == 0) return 0;

    // Leaf test: mate in one, or mate in two within three half-moves.
    if (left <= 3 || budget <= 3) {
        const uint16_t m = std::min(left, budget);
        uint8_t answer;
        if (m != 3) answer = IsMateInOne(node) ? 1 : 0;
        else if (IsMateInOne(node)) answer = 1;
        else if (left <= 3) answer = IsMateInTwo(node) ? 1 : 0;
        else {
            TChessboard* copy = PrepareChild(node);
            if (copy == nullptr) return 0;
            copy->m_shPliesLeft = 3;
            copy->m_pParent = node.m_pParent;
            answer = IsMateInTwo(*copy) ? 1 : 0;
        }
        // 252: the bound, not the board, ended a line without a mate.
        if (S.log) LogResultToMovesLogger(node, answer == 0 && budget < left ? 252 : answer);
        return answer;
    }

    if (S.reg == Reg::On) {
        if (node.m_shPliesTotal > 9 && (node.m_pParent == nullptr || CanUseSquaresAsKey(node))) {
            const bool forcedMate = (node.m_nHeuristics & SH_FINDFORCEDMATE) != 0;
            const uint16_t n = std::min(left, budget);
            const uint8_t answer = TemporaryRegisterFind(node, n, n);
            if (answer == REG_MATE) return 1;
            if (answer == REG_NO_MATE) return 0;
            // A doubtful no-mate holds only while the heuristics stay.
            if (answer == REG_DOUBTFUL && node.m_byPass < 2 && forcedMate) return 0;
        }
    }

    const TRepetitionFlags repetition =
        RepetitionFlagsOf(node, [](const TChessboard& b) { return IsRepetitionExceptCapturedBlackPawn(b); });

    if (ReportsProgress(S, node)) {
        if (const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire))
            callback(&node, nullptr);
        ctx.m_llLastProgressTick = platform::GetTickCount64();
    }
    if (const uint16_t h = QuickSearch(S, node, budget, repetition.near || repetition.far)) {
        if (S.reg != Reg::Off) StoreProvenPositionWithin(node, h);
        return 1;
    }

    bool knightTour = false;
    if (S.level <= 2) knightTour = IsCheckingKnightTourRepetition(node, kKnightTourPairs);
    if (S.level >= 7 && S.body == Body::Main) {
        if (QueenTakenFallbackApplies<LoopDeps>(node) && cell.PreSearch(node, bound) != 0) return 1;
    }

    TMove candidates[kCandidateListRoom];
    uint8_t count = 0;
    // Whatever ran since the entry, the next node generates its own moves.
    if (handOver != 0) ctx.m_byHandOverState = 0;
    TSplitMoveArray* shared = handOver > 2 ? ctx.m_pSplitMoveArray : nullptr;
    if (shared != nullptr) {
        count = shared->m_byCount;
        std::copy(shared->m_aMoves, shared->m_aMoves + count, candidates);
    } else if ((handOver == 1 || handOver == 2) && ctx.m_pResumeMoves != nullptr) {
        count = ctx.m_byResumeMoveCount;
        std::copy(ctx.m_pResumeMoves, ctx.m_pResumeMoves + count, candidates);
    } else {
        const uint8_t type = CandidateTypeOf(S.level, repetition);
        count = NodeCalleesOf(S).generate(node, type, candidates, knightTour);
        if (S.log) {
            if (count == 0) ctx.m_nDoubtfulReason = SH_FINDFORCEDMATE;
        }
    }
    if (AnalysesWhiteMoves(S, shared != nullptr, budget, left)) {
        bool mateFound = false, retry = false;
        uint8_t marked = 0;
        count = AnalyseWhiteMoves(node, count, candidates, &mateFound, &marked, false, &retry);
        if (mateFound) return 1;
    }

    // Only the members of the grid split: the worker runs the member its
    // record names, and the level-2-then-3 node is none of them.
    if (GridIndex(S) >= 0) {
        if (MaySplit(node, bound, handOver, count)) {
            const uint8_t split = cell.Split(node, count, candidates, bound);
            if (split != kSplitThreadsFailed) return split;
        }
    }

    const bool publish = S.qmDepth != 0;
    if (publish) {
        ctx.m_aPlyMoveCount[left] = count;
        ctx.m_apPlyMoves[left] = candidates;
    }
    [[maybe_unused]] TPublishedList published(ctx, left, publish);

    NodeStep<Cell> step{cell, bound, knightTour};
    uint8_t i = shared != nullptr ? shared->TakeNextMoveIndex() : 0;
    while (i < count) {
        // At a worker's entry node a reorder would only shuffle its own copy.
        switch (RunStateGate(node, shared != nullptr ? nullptr : candidates, count, i)) {
        case Gate::Return0: return 0;
        case Gate::Return1: return 1;
        case Gate::Play: break;
        }
        step.index = i;
        if (ProveWhiteMove(node, candidates[i], step)) {
            if (S.reg != Reg::Off) StoreProvenPosition(node, bound);
            if (S.log) LogResultToMovesLogger(ctx.m_pPlyStack[left], 1);
            return 1;
        }
        i = shared != nullptr ? shared->TakeNextMoveIndex() : uint8_t(i + 1);
    }
    if (S.log) LogResultToMovesLogger(node, 255);
    return 0;
}

}  // namespace ffm::detail

namespace ffm {

template <NodeSettings S>
uint8_t CompiledNode(TChessboard& node, uint16_t bound) {
    static_assert(IsCompiledMember(S), "a member no solve reaches runs in the shared instance");
    return detail::NodeBody(node, bound, detail::FixedCell<S>{});
}

}  // namespace ffm
