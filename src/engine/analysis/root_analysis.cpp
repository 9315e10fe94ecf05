#include "engine/analysis/root_analysis.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/problem_access.h"
#include "engine/ordering/reply_strength.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/analysis/white_analysis_primitives.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/global_register_link.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/analysis/tablebase_keys.h"
#include "engine/mate/threat_tests.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "stores/tablebase/lichess_cache.h"

using namespace core::detail;

namespace {

// The mask bit the analysis of the root keeps in positions the global
// register does not reach.
constexpr uint32_t kRootAnalysisMask = 0x100000;

uint32_t MoveKey(const TMove& m) { return uint32_t(m.m_byFrom) | uint32_t(m.m_byTo) << 8 | uint32_t(m.PromotionKind()) << 16; }

// What the registers prove about a first move: 1 a mate in time, 0 no mate
// in time, -1 nothing. The register holds White-to-move positions, so each
// legal reply is looked up: one that escapes (no mate, or a longer one)
// proves the move fails; every reply lost proves it mates. A reply without
// an entry, or one the make-move rules treat specially, proves nothing.
int ProveFirstMove(TChessboard& root, const TMove& move) {
    if (root.m_byOneColorPlay & 3) return -1;
    uint8_t made;
    TChessboard* after = PlayOnChild<Side::White>(root, move, made);
    if (!after || made != MOVE_MADE) return -1;
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateLegalBlackMoves(*after, replies);
    if (n == 0) return after->m_chBlackChecker >= 0 ? 1 : 0;
    const int r = after->m_shPliesLeft - 1;
    bool allLost = true;
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* next = PlayOnChild<Side::Black>(*after, replies[i], result);
        if (!next || result != MOVE_MADE) {
            allLost = false;
            continue;
        }
        const uint16_t depth = GlobalRegisterMateDepth(*next);
        if (depth == 0xFFFF) {
            allLost = false;
            continue;
        }
        if (depth == 0 || depth > r) return 0;
    }
    return allLost ? 1 : -1;
}

int CountMen(const TChessboard& b) {
    int men = 2;
    for (const uint8_t n : b.m_aPieceCounts) men += n;
    return men;
}

}  // namespace

void PromptForHeuristics(TChessboard& root) {
    TRunProblemFields* fields = ProblemFieldsOf(root);
    const auto prompt = fields ? fields->m_Calls.m_pfnPromptHeuristics : nullptr;
    if (!prompt) return;
    if (prompt(*fields, root) != 1) RequestRunStateOf(RunOf(root), RUNSTATE_STOP, RUNSTATE_ALL_THREADS);
}

uint8_t CountBlackControlAroundBlackKing(const TChessboard& b) {
    return SumAroundBlackKing(b, 2, [&](uint8_t f, uint8_t r) {
        uint8_t list[24];
        return b.ListBlackNonKingPiecesCapturingOnSquare(f, r, list);
    });
}

uint8_t CountWhiteControlAroundBlackKing(const TChessboard& b) {
    return SumAroundBlackKing(b, 2, [&](uint8_t f, uint8_t r) {
        uint8_t list[24];
        return b.ListWhitePiecesCapturingOnSquare(f, r, list);
    });
}

uint8_t CountQuietThreatMoves(TChessboard& b, uint8_t count, const TMove* moves) {
    uint8_t n = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t made;
        TChessboard* after = PlayOnChild<Side::White>(b, moves[i], made);
        if (!after || after->m_chBlackChecker >= 0) continue;
        if (IsLastMovedWhitePieceEnPrise(*after)) continue;
        if (HasWhiteMateInOneThreat(*after) || HasWhiteShortMateThreat(*after)) ++n;
    }
    return n;
}

uint8_t GetAnswerCountFromMap(const TMove& move, const TMoveAnswerCounts& counts) {
    const auto it = counts.find(MoveKey(move));
    return it == counts.end() ? 0 : it->second;
}

uint8_t MergeMoveLists(const TChessboard&, TMove* dst, uint8_t dstCount, const TMove* src, uint8_t srcCount,
                       const TMoveAnswerCounts* answerCounts) {
    uint8_t n = dstCount;
    for (int i = 0; i < srcCount; ++i) {
        TMove m = src[i];
        if (answerCounts) m.m_chScore = int8_t(GetAnswerCountFromMap(m, *answerCounts));
        int at = -1;
        for (int j = 0; j < dstCount && at < 0; ++j)
            if (TMove::IsSameMove(dst[j], m)) at = j;
        if (at >= 0) dst[at] = m;
        else if (n < 255) dst[n++] = m;
    }
    return n;
}

namespace {

uint8_t MirrorSquare(uint8_t s) { return s > 63 ? s : uint8_t((s & 0x38) + 7 - (s & 7)); }

bool IsMirrorImage(const uint8_t (&a)[64], const uint8_t (&b)[64]) {
    for (uint8_t s = 0; s < 64; ++s)
        if (a[s] != b[MirrorSquare(s)]) return false;
    return true;
}

}  // namespace

bool TRootOrder::Replay(const TChessboard& root, uint8_t count, TMove* moves, uint8_t& searched) const {
    const TKept& k = For(root);
    if (!k.m_bKept || count != k.m_vMoves.size() || root.m_nHeurParams != k.m_nParams ||
        root.m_shSearchFlags != k.m_shSearchFlags || root.m_shBoardFlags != k.m_shBoardFlags ||
        root.m_shPliesLeft != k.m_shPlies || root.m_byPass != k.m_byPass || root.m_byOneColorPlay != k.m_byOneColorPlay)
        return false;
    bool mirrored = false;
    if (std::equal(std::begin(k.m_aSquares), std::end(k.m_aSquares), std::begin(root.m_aBoard))) {
        mirrored = false;
    } else if (IsMirrorImage(k.m_aSquares, root.m_aBoard)) {
        mirrored = true;
    } else {
        return false;
    }
    TMove replayed[256];
    for (uint8_t i = 0; i < count; ++i) {
        TMove m = k.m_vMoves[i];
        if (mirrored) m.m_byFrom = MirrorSquare(m.m_byFrom), m.m_byTo = MirrorSquare(m.m_byTo);
        bool listed = false;
        for (uint8_t j = 0; j < count && !listed; ++j) listed = TMove::IsSameMove(moves[j], m);
        if (!listed) return false;  // another list: a move the kept order does not know
        replayed[i] = m;
    }
    std::copy(replayed, replayed + count, moves);
    searched = k.m_bySearched;
    return true;
}

void TRootOrder::Keep(const TChessboard& root, uint8_t count, const TMove* moves, uint8_t searched) {
    TKept& k = For(root);
    k.m_bKept = true;
    std::copy(std::begin(root.m_aBoard), std::end(root.m_aBoard), k.m_aSquares);
    k.m_nParams = root.m_nHeurParams;
    k.m_shSearchFlags = root.m_shSearchFlags;
    k.m_shBoardFlags = root.m_shBoardFlags;
    k.m_shPlies = root.m_shPliesLeft;
    k.m_byPass = root.m_byPass;
    k.m_byOneColorPlay = root.m_byOneColorPlay;
    k.m_vMoves.assign(moves, moves + count);
    k.m_bySearched = searched;
}

uint8_t AnalyseRootWhiteMoves(TChessboard& root, uint8_t count, TMove* moves, bool askHeuristics, TRootOrder* order) {
    TSearchContext& ctx = *root.m_pSearchContext;
    ++ctx.m_byWhiteMoveAnalysisNesting;
    // The solve drivers have run the automatic choice of special heuristics
    // on this position just before (solve_root::ChooseRootHeuristics, unless
    // the problem fixes the mask); the user may now review it.
    if (askHeuristics && !IsTablebaseFallbackRun()) PromptForHeuristics(root);
    // The sea snake's king region, before any search asks the cache for it.
    if (root.m_nHeuristics & SH_SEASNAKE) PrepareSeaSnakeRegionData(root);
    // The black pieces beside the black king, for the tests of the listed
    // figures taken beside it (the automatic choice will fill it too).
    ListBlackPiecesNextToBlackKing(root, ctx.m_lstAuxSquares);

    // The tablebase's answer: the first moves it shows not to mate in time go
    // (searched after all when the others give no mate).
    if (white_move_analysis::IsProbeGateOpen(root)) {
        if (const std::optional<TLichessAnswer> entry = FindLichessCacheEntry(root)) {
            TLichessMoveMap map;
            if (GroupLichessMovesByMateKey(&*entry, map, root)) count = ApplyRootTablebaseFilter(root, moves, count, map);
        }
    }
    // The registers: a proven mate leads, a proven no-mate goes.
    uint8_t leading = 0, kept = 0;
    std::vector<TMove> rest;
    rest.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int proof = CountMen(root) <= 8 ? ProveFirstMove(root, moves[i]) : -1;
        if (proof == 0) continue;
        if (proof == 1) moves[leading++] = moves[i];
        else rest.push_back(moves[i]);
        ++kept;
    }
    for (size_t i = 0; i < rest.size(); ++i) moves[leading + i] = rest[i];

    // The white-move analysis orders the others.
    const uint8_t others = uint8_t(kept - leading);
    if (others > 1) {
        const uint32_t savedMask = root.m_nHeuristics;
        const uint8_t* c = root.m_aPieceCounts;
        const bool cut = CountMen(root) > 7 || c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] > 0;
        if (cut) {
            root.m_nHeuristics &= kRootAnalysisMask;
            root.m_nHeurParams = ComputeHeurParams(root);
        }
        std::vector<TMove> before(moves + leading, moves + kept);
        // The order is the position's own only without heuristics: a mask
        // reaches context data (squares of the heuristics) no key holds.
        const bool plain = root.m_nHeuristics == 0 && order != nullptr;
        uint8_t searched = 0;
        if (!plain || !order->Replay(root, others, moves + leading, searched)) {
            const int16_t searchFlags = root.m_shSearchFlags;
            const uint16_t boardFlags = root.m_shBoardFlags;
            bool answered = false;
            uint8_t marked = 0;
            searched = AnalyseWhiteMoves(root, others, moves + leading, &answered, &marked, false, nullptr);
            if (plain && root.m_pParent == nullptr && root.m_nHeuristics == 0 && root.m_shSearchFlags == searchFlags &&
                root.m_shBoardFlags == boardFlags && !IsStopForThread(RunOf(root), ctx.m_shWorkerId))
                order->Keep(root, others, moves + leading, searched);
        }
        if (cut) {
            root.m_nHeuristics = savedMask;
            root.m_nHeurParams = ComputeHeurParams(root);
        }
        // Moves the analysis put behind its count come back at the end.
        uint8_t n = uint8_t(leading + searched);
        for (const TMove& m : before) {
            bool listed = false;
            for (int j = leading; j < n && !listed; ++j) listed = TMove::IsSameMove(moves[j], m);
            if (!listed) moves[n++] = m;
        }
    }
    --ctx.m_byWhiteMoveAnalysisNesting;
    return kept;
}
