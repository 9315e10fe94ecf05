// Short mate searches around a reply: iterative deepening of the compact
// mate search with a mate-in-two shortcut, the choice of its budgets from
// the line, and two probes of the reply ordering on the position after a
// black reply (a white move after which Black, as the attacker on the
// colour-swapped board, has no mate in two; a white move after which every
// black check can be parried without a king move).
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_checks.h"
#include "engine/predicates/check_answers.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/lifted_piece.h"
#include "engine/mate/global_register_finders.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_searches.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/compact_mate_search.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/special_heuristics.h"

using namespace core::detail;

namespace {

bool IsBestDefenceSearch(const TChessboard& b) { return IsProblemBestDefenceSearch(b); }

// The reply ordering's check-answer test under its other name.
bool CanWhiteParryCheckWithoutKing(TChessboard& b) { return CanWhiteEscapeCheck(b); }

// Did the move (on the record before it) bring a promotion or take a figure?
bool BroughtMaterialChange(const TChessboard& p) {
    if (p.m_LastMove.PromotionKind()) return true;
    return (p.m_pParent->m_aBoard[p.m_LastMove.m_byTo] & KIND_MASK) >= KIND_BISHOP;
}

// Some white move, played on the next slot, leaves a position `holds` accepts.
template <class Holds>
bool AnyWhiteMoveLeaves(TChessboard& b, Holds&& holds) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(b, moves[i], result);
        if (c && holds(*c)) return true;
    }
    return false;
}

}  // namespace

uint8_t FindShortMateIterative(TChessboard& b, uint16_t first, uint16_t last, bool skipMateInOne) {
    if (!b.m_pSearchContext) return 0;
    TSearchContext& c = *b.m_pSearchContext;
    if (c.m_byQuickerMateNesting > 0 || (skipMateInOne && IsMateInOne(b))) return 0;
    if (c.m_byShortMateNesting == 0) c.m_pShortMateStartBoard = &b;
    ++c.m_byShortMateNesting;
    uint8_t answer = 0;
    for (uint32_t d = first; d <= last; d += 2) {
        if (d == 6) {
            bool mate;
            if (b.m_shPliesLeft == 1) {
                mate = IsMateInOne(b);
            } else if (b.m_shPliesLeft == 2 || b.m_shPliesLeft == 3) {
                mate = IsMateInTwo(b);
            } else {
                TChessboard* copy = PrepareChild(b);
                mate = false;
                if (copy) {
                    copy->m_pParent = b.m_pParent;
                    copy->m_shPliesLeft = 3;
                    mate = IsMateInTwo(*copy);
                }
            }
            if (mate) break;  // a mate in two is left to the caller's own search
        }
        const uint8_t r = FindMateFromStart(b, uint16_t(d));
        if (r != 0) {
            answer = r;
            break;
        }
    }
    --c.m_byShortMateNesting;
    return answer;
}

uint8_t TryShortMateExtension(TChessboard& board) {
    if (!board.m_pSearchContext) return 0;
    TSearchContext& ctx = *board.m_pSearchContext;
    const int total = board.m_shPliesTotal, left = board.m_shPliesLeft;
    if (total <= 11 || left <= 9 || ctx.m_byQuickerMateNesting > 0 || ctx.m_byShortMateNesting > 0) return 0;
    if ((board.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE) && ((board.m_byOneColorPlay & 3) == 1 || (board.m_byOneColorPlay & 3) == 2))
        return 0;
    if (core_registers::FindLoadedPositionType(board) || IsMateInOne(board)) return 0;

    int c = total >= 15 ? 2 : 1;
    int k = c;
    if (total >= 21) k = std::max(c, std::min((total - 15) / 2, 51));
    bool recent = false;
    const uint8_t* n = board.m_aPieceCounts;
    const int figures = n[PC_WQ] + n[PC_BQ] + n[PC_WR] + n[PC_BR] + n[PC_WB] + n[PC_BB] + n[PC_WN] + n[PC_BN];
    if (figures <= 1 && board.m_pParent) {
        const TChessboard* p = &board;
        for (int i = 0; i < 9 && p && p->m_pParent && !recent; ++i, p = p->m_pParent) recent = BroughtMaterialChange(*p);
    }
    if (left < total - 2 * k && (!recent || left < 7)) c = 1;
    int limit = std::min(left - 1, 2 * c);
    if (total >= 31) {
        if (left == total - 2) limit += 4;
        else if (left >= total - 6 || recent) limit += 2;
    }
    if (limit > 6) {
        int men = 0, nearPromotion = 0;
        for (int s = 0; s < 64; ++s) {
            men += board.m_aBoard[s] != 0;
            nearPromotion += (s >= 48 && s < 56 && board.m_aBoard[s] == WHITE_PAWN) || (s >= 8 && s < 16 && board.m_aBoard[s] == BLACK_PAWN);
        }
        if (men <= 7 && nearPromotion >= 2) limit = 6;
    }
    if (IsBestDefenceSearch(board) && limit > 4) limit = 4;
    ctx.m_shShortMateDepth = int16_t(limit);
    return FindShortMateIterative(board, 2, uint16_t(limit), false);
}

bool HasWhiteMoveAvoidingBlackShortMate(TChessboard& board) {
    if (!board.m_pSearchContext) return false;
    // The mirrored copy searches the slots 3 and below: with fewer than five
    // half-moves left it would overwrite the move it stands on. No verdict
    // then, which the reply ordering reads as "White holds".
    if (board.m_shPliesLeft < 5) return true;
    TSearchContext& ctx = *board.m_pSearchContext;
    TChessboard noCastlingRoot(false);
    return AnyWhiteMoveLeaves(board, [&](TChessboard& c) {
        TChessboard* m = PrepareChild(c);
        if (!m) return false;
        // Black, playing up the board as White on the colour-swapped copy.
        // The copy's history lies in the other coordinates: its last move is
        // mirrored too, and a line root without kings or rooks takes every
        // castling right away from it.
        m->MirrorWithColoursSwapped();
        m->m_LastMove.m_byFrom ^= 56;
        m->m_LastMove.m_byTo ^= 56;
        m->m_shPliesLeft = 3;
        m->RebuildDerivedFields(true);
        m->m_shBoardFlags &= uint16_t(~BF_WRONG_BISHOP);
        m->m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
        m->m_nHeurParams = ComputeHeurParams(*m);
        TChessboard* const lineRoot = ctx.m_pLineRootBoard;
        ctx.m_pLineRootBoard = &noCastlingRoot;
        const bool blackMates = IsMateInTwo(*m);
        ctx.m_pLineRootBoard = lineRoot;
        return !blackMates;
    });
}

bool HasWhiteMoveWithoutDangerousBlackCheck(TChessboard& board) {
    return AnyWhiteMoveLeaves(board, [](TChessboard& c) {
        TMove checks[kMoveRoom];
        const uint8_t nc = GenerateBlackChecks(c, checks);
        for (int j = 0; j < nc; ++j) {
            uint8_t result;
            TChessboard* after = PlayOnChild<Side::Black>(c, checks[j], result);
            if (!after) continue;
            if (IsEscape(result) || (after->m_chWhiteChecker >= 0 && !CanWhiteParryCheckWithoutKing(*after)))
                return false;
        }
        return true;
    });
}
