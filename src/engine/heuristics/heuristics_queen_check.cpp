// Whether the automatic choice keeps SH_DONTLETBLACKQUEENCHECKTWICE for a
// position where Black has a queen: material and the queen's and king's
// squares decide most cases; the rest asks a small mate search.
#include <algorithm>
#include <cstdlib>

#include <cstring>

#include "board/geometry.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/heuristics/material_counts.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "stores/registers/temporary_register.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/mate/queen_check_mate_search.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"

using namespace material;

namespace {

bool IsStopForAll(const TSolveRun* run) {
    return RunStateOf(run) >= RUNSTATE_STOP && RunStateThreadOf(run) == RUNSTATE_ALL_THREADS;
}

// Black's reply on `child` moved the queen that gave the last check to a
// square where it checks again.
bool IsQueenCheckAgain(const TChessboard& child) {
    const TChessboard* b = child.m_pParent;
    const TChessboard* p = b ? b->m_pParent : nullptr;
    if (!p || !p->m_pParent || p->m_chWhiteChecker < 0 || p->m_aBoard[p->m_LastMove.m_byTo] != BLACK_QUEEN) return false;
    const uint8_t to = child.m_LastMove.m_byTo;
    return child.m_aBoard[to] == BLACK_QUEEN && b->m_aBoard[child.m_LastMove.m_byFrom] == BLACK_QUEEN &&
           (child.m_chWhiteChecker == int8_t(to) || child.m_chWhiteChecker == 64);
}

// A repeated queen check the search does not follow: the checks could go
// on for ever without changing the outcome, so only a queen White can win,
// a check near the king or a check pattern that matters is searched.
bool IsIgnoredQueenCheck(TChessboard& child, uint8_t made) {
    if (!IsQueenCheckAgain(child)) return false;
    if (made != MOVE_MADE) return true;
    TPruneFrame frame{child, nullptr};
    return BlackQueenCheckTwiceRow(frame).m_Kind == TRowOutcome::Cut;
}

// White to move on `child` with r - 1 left: deepening by two half-moves
// from one, then the full depth; true when some depth mates.
bool MatesByDeepening(TChessboard& child) {
    const uint16_t full = child.m_shPliesLeft;
    for (uint16_t d = 1; d < full; d += 2) {
        child.m_shPliesLeft = d;
        const uint8_t answer = FindMateIgnoringRepeatedQueenChecks(child);
        child.m_shPliesLeft = full;
        if (answer == 1) return true;
    }
    return FindMateIgnoringRepeatedQueenChecks(child) == 1;
}

uint8_t WhiteNode(TChessboard& b) {
    const uint16_t r = b.m_shPliesLeft;
    if (MayLookUpTemporaryRegister(b) && CanUseSquaresAsKey(b)) {
        // A doubtful entry proves nothing either way: the node searches on.
        const uint8_t found = TemporaryRegisterFind(b, r, r);
        if (found == REG_MATE || found == REG_LONGER_MATE) return 1;
        if (found == REG_NO_MATE) return 0;
    }
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (!child) break;
        if (MakeWhiteMove(*child, moves[i]) == MOVE_REFUSED) continue;
        if (FindMateIgnoringRepeatedQueenChecks(*child) == 1) {
            if (MayStore(b)) TemporaryRegisterInsert(b, r, true);
            return 1;
        }
    }
    if (MayStore(b)) TemporaryRegisterInsertDoubtful(b, r);
    return 0;
}

uint8_t BlackNode(TChessboard& b) {
    const uint16_t r = b.m_shPliesLeft;
    TMove replies[NODE_MOVE_LIST_SIZE];
    int count = node_support::GenerateBlackReplies(b, replies);
    const bool ordered = count >= 3 && r >= 4;
    if (ordered) {
        count = OrderBlackReplies(b, count, replies);
        if (count < 0) return 0;
    }
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(b);
        if (!child) return 0;
        TMove reply = replies[i];
        const uint8_t made = MakeBlackMove(*child, reply, ordered && !reply.IsPass());
        if (made == MOVE_REFUSED) continue;
        legal = true;
        if (IsIgnoredQueenCheck(*child, made)) continue;
        if (made != MOVE_MADE) return 0;
        if (r > 2 && MayLookUpTemporaryRegister(*child) && CanUseSquaresAsKey(*child)) {
            const uint8_t found = TemporaryRegisterFind(*child, child->m_shPliesLeft, child->m_shPliesLeft);
            if (found == REG_MATE || found == REG_LONGER_MATE) continue;
            if (found == REG_NO_MATE || (found == REG_DOUBTFUL && b.m_byPass < 2)) return 0;
        }
        if (!MatesByDeepening(*child)) return 0;
    }
    // Stalemate is no mate.
    return legal || b.m_chBlackChecker >= 0 ? 1 : 0;
}

bool SeesAlongLine(uint8_t a, uint8_t c) {
    const int df = std::abs(FileOf(a) - FileOf(c)), dr = std::abs(RankOf(a) - RankOf(c));
    return df == 0 || dr == 0 || df == dr;
}

}  // namespace

uint8_t FindMateIgnoringRepeatedQueenChecks(TChessboard& b) {
    if (IsStopForAll(RunOf(b))) return 0;

    if (b.m_shPliesLeft == 1) return IsMateInOne(b) ? 1 : 0;
    if (b.m_shPliesLeft == 0) return 0;
    return b.IsWhiteToMove() ? WhiteNode(b) : BlackNode(b);
}

bool RunMateSearchIgnoringRepeatedQueenChecks(TChessboard& b) {
    TSearchContext* ctx = b.m_pSearchContext;
    if (!ctx || !ctx->m_pPlyStack) return false;
    int men = 0;
    for (uint8_t s = 0; s < 64; ++s) men += b.m_aBoard[s] != NO_PIECE;
    const uint16_t plies = men < 7 ? 15 : 13;
    TChessboard* copy = &ctx->m_pPlyStack[plies + 1];
    // The copy's slot and those below it must not hold the board or its line.
    if (b.m_shPliesLeft <= plies + 1 && !(&b < ctx->m_pPlyStack || &b >= ctx->m_pPlyStack + PLY_STACK_SLOTS))
        return false;
    // The search keeps its results, which ignore some defences, in a register
    // of its own; the problem's register is left alone (an auto-save may be
    // reading it). Without that register nothing is searched.
    TAggregatedTemporaryChessboardRegister local;
    if (!local.SetBucketCount(0x4000, false)) return false;
    const TScopedTemporaryRegister scoped(local);
    std::memcpy(static_cast<void*>(copy), &b, sizeof(TChessboard));
    copy->m_pParent = nullptr;
    copy->m_shPliesLeft = plies;
    copy->m_shPliesTotal = plies;
    copy->m_nHeuristics = SH_KEEPKINGONTHEEDGE | 0x20000000u;
    copy->m_nHeurParams = ComputeHeurParams(*copy);
    TChessboard* lineRoot = ctx->m_pLineRootBoard;
    const bool strict = ctx->m_bKeepKingOnEdgeStrict;
    ctx->m_pLineRootBoard = copy;
    ctx->m_bKeepKingOnEdgeStrict = true;
    const uint8_t answer = FindMateIgnoringRepeatedQueenChecks(*copy);
    ctx->m_bKeepKingOnEdgeStrict = strict;
    ctx->m_pLineRootBoard = lineRoot;
    return answer == 1;
}

bool ConfirmQueenCheckTwiceHeuristic(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_BQ] == 0) return false;
    const int wm = Material(n, 0), bm = Material(n, 1);
    if (BlackFigures(n) >= 2 && 2 * (bm - 9) < wm) return false;
    if (b.m_shPliesLeft <= 16) return true;
    uint8_t q = 0xFF;
    for (uint8_t s = 0; s < 64 && q == 0xFF; ++s)
        if (b.m_aBoard[s] == BLACK_QUEEN) q = s;
    const int flights = CountLiftedBlackKingFlights(b);
    if (flights >= 2) return true;
    if (flights == 1 && q < 64 && !SeesAlongLine(q, SquareOf(b.m_byWhiteKingFile, b.m_byWhiteKingRank))) return true;
    if (CountWhiteNonPawnsNearBlackKing(b) == 0) return true;
    // The black queens and figures in the 5x5 box around the black king.
    int queens = 0, figures = 0;
    bool whiteQueenNext = false;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t code = b.m_aBoard[SquareOf(f, r)];
            queens += code == BLACK_QUEEN;
            figures += (code & COLOUR_BLACK) && code != BLACK_KING && code != BLACK_PAWN;
            whiteQueenNext = whiteQueenNext || (code == WHITE_QUEEN && std::max(std::abs(df), std::abs(dr)) == 1);
        }
    if (figures > (queens > 0 ? 1 : 0)) {
        if (!b.m_bPieceSquaresTracked) return !whiteQueenNext;
        if (n[PC_WQ] == 0 || b.m_byWhiteQueenSquare >= 64 ||
            KingDistance(b.m_byWhiteQueenSquare, b.BlackKingSquare()) > 2)
            return true;
    }
    if (SearchSettingsOf(b).m_bSolvingFromCurrentPosition) return true;
    return !RunMateSearchIgnoringRepeatedQueenChecks(b);
}
