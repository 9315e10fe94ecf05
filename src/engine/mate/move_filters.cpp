// The first-pass filters of the white-to-move node.
//
// Notation of the tests: N the node (White to move), C the child after
// White's move M (from f to t), P = N's parent, B = Black's move into N;
// bk the black king; figures are queens, rooks, bishops and knights.
#include "engine/mate/move_filters.h"

#include "engine/predicates/black_king_flight_predicates.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/king_flight.h"
#include "engine/heuristics/material_counts.h"
#include "board/geometry.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/ordering/reply_strength.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_services.h"
#include "engine/heuristics/special_heuristics.h"

using namespace material;

namespace {

// ---------------------------------------------------------------- helpers

bool IsBlackFigure(uint8_t code) { return (code & COLOUR_BLACK) && (code & KIND_MASK) >= KIND_BISHOP; }
bool IsEdgeSquare(uint8_t s) { return FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7; }
bool IsNextTo(uint8_t a, uint8_t b) { return a != b && KingDistance(a, b) == 1; }
bool OnDiagonalOf(uint8_t s, uint8_t k) {
    const int df = FileOf(s) - FileOf(k), dr = RankOf(s) - RankOf(k);
    return df != 0 && (df == dr || df == -dr);
}
// The lowest black pawn (first from a1 upward), NO_SQUARE none.
uint8_t LowestBlackPawn(const TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN) return s;
    return NO_SQUARE;
}
bool HasWhitePawnOnSeventhRank(const TChessboard& b) {
    for (uint8_t s = 48; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN) return true;
    return false;
}
// The move into `after` captured a queen (the square held one before).
bool CapturedQueen(const TChessboard* after) {
    if (after == nullptr || after->m_pParent == nullptr) return false;
    const uint8_t taken = after->m_pParent->m_aBoard[after->m_LastMove.m_byTo & 63];
    return (taken & KIND_MASK) == KIND_QUEEN && after->m_LastMove.m_byFrom != after->m_LastMove.m_byTo;
}
bool AttackedByWhite(const TChessboard& b, uint8_t s) { return b.IsSquareAttackedByWhite(FileOf(s), RankOf(s)); }
// The squares strictly between a and b (on one rank or file) are empty.
bool IsLineClear(const uint8_t* board, uint8_t a, uint8_t b) {
    const int df = SignOf(FileOf(b) - FileOf(a)), dr = SignOf(RankOf(b) - RankOf(a));
    int f = FileOf(a) + df, r = RankOf(a) + dr;
    for (; SquareOf(f, r) != b; f += df, r += dr)
        if (board[SquareOf(f, r)] != NO_PIECE) return false;
    return true;
}

// ---------------------------------------------------------------- tests

// 1. SH_SWEEPINGWHITEROOK: a white rook sweeps along the black king's edge
// line; its moves must keep the rook safe and the black pawns behind it.
// A safe capture of a black figure that leaves the king a flight drops the
// heuristic for the subtree.
bool CutBySweepingRook(TChessboard& n, TChessboard& c, const TMove& m, bool probe) {
    const uint8_t f = m.m_byFrom, t = m.m_byTo;
    const uint8_t bk = c.BlackKingSquare();
    const uint8_t kf = FileOf(bk), kr = RankOf(bk);
    const uint8_t captured = n.m_aBoard[t];
    auto onEdgeLine = [&](uint8_t s) {
        return ((kf == 0 || kf == 7) && FileOf(s) == kf) || ((kr == 0 || kr == 7) && RankOf(s) == kr);
    };
    bool rookTest = n.m_aBoard[f] == WHITE_ROOK && t >= 8;
    if (rookTest && probe && !onEdgeLine(f)) rookTest = false;
    if (rookTest && f >= 8 && !onEdgeLine(f) && onEdgeLine(t)) rookTest = false;
    if (rookTest && (c.m_chBlackChecker >= 0 || FindPinnedBlackPieceOnRankTowardKing(c, t) != 0)) rookTest = false;
    if (rookTest) {
        if (captured == NO_PIECE) {
            const bool spared = RankOf(t) == kr && !IsLastMovedWhitePieceEnPrise(c) && probe &&
                                (c.m_chBlackChecker >= 0 || ThreatensMateInOne(c));
            const uint8_t pawn = LowestBlackPawn(c);
            if (!spared && pawn != NO_SQUARE && RankOf(pawn) <= RankOf(t)) return true;
        }
        uint8_t capturer = NO_SQUARE;
        if (c.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &capturer)) return true;
        if (IsNextTo(t, bk) && !AttackedByWhite(c, t)) return true;
        if (captured == BLACK_PAWN) {
            const uint8_t pawn = LowestBlackPawn(c);
            if (pawn != NO_SQUARE && RankOf(pawn) <= 1) {
                TChessboard* pass = MakeBlackPassOnCopy(c);
                if (pass == nullptr || !IsMateInOne(*pass)) return true;
            }
        }
    }
    // b. A safe capture of a black figure.
    const TMove& b = n.m_LastMove;
    const uint8_t trialLevel = n.m_pSearchContext->m_byTrialSearchLevel;
    if (IsBlackFigure(captured) && (t >= 8 || b.m_byTo != t || (trialLevel == 0 && b.PromotionKind() == 0)) &&
        HasBlackKingFlightFromSquare(c, kf, kr)) {
        bool clear;
        if (c.m_chBlackChecker < 0 || c.m_chBlackChecker == int8_t(t)) {
            uint8_t capturer = NO_SQUARE;
            clear = (!IsNextTo(t, bk) || AttackedByWhite(c, t)) &&
                    !c.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &capturer);
        } else {
            clear = !(IsNextTo(t, bk) && !c.IsAttackedByWhiteWithSquareLifted(FileOf(t), RankOf(t), bk));
        }
        if (clear) {
            c.m_nHeuristics &= ~uint32_t(SH_SWEEPINGWHITEROOK);
            c.m_nHeurParams = ComputeHeurParams(c);
        }
    }
    return false;
}

// The limit's raises shared by both branches of test 2.
int HeavyRaise(const TChessboard& c) {
    const uint8_t* pc = c.m_aPieceCounts;
    const bool onEdge = (c.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
    if (!(pc[PC_WQ] >= 2 || (c.m_shSearchFlags & 0x400) ||
          (pc[PC_WR] > 0 && onEdge && (pc[PC_WQ] > 0 || HasWhitePawnOnSeventhRank(c)))))
        return 0;
    return pc[PC_WQ] >= 3 && WhiteFigures(pc) < 5 ? 2 : 1;
}

// With search flag 0x2 the limit is checked on the free squares (enough
// white force near the king) or on the flights.
bool CutByLimitFlag(TChessboard& c, int n) {
    const uint8_t* pc = c.m_aPieceCounts;
    const int near = KingDistance(c.WhiteKingSquare(), c.BlackKingSquare()) <= 3 ? 1 : 0;
    if (pc[PC_WQ] + pc[PC_WR] > 0 && WhiteFigures(pc) + near >= 3)
        return ExceedsBlackKingFreeSquareLimit(c, uint8_t(n));
    return ExceedsBlackKingFlightLimit(c, uint8_t(n));
}

// A white queen against no black queen after M took the black queen, or
// after White's previous move took it while White stood in check.
bool QueenWon(const TChessboard& n, const TChessboard& c) {
    const uint8_t* pc = c.m_aPieceCounts;
    if (pc[PC_WQ] == 0 || pc[PC_BQ] != 0) return false;
    return CapturedQueen(&c) || (n.m_chWhiteChecker >= 0 && CapturedQueen(n.m_pParent));
}

// 2. SH_ASSERTBLACKKINGSURROUNDED: the black king must not get more room
// than a limit that grows with White's force.
bool CutBySurroundedKing(TChessboard& n, TChessboard& c, const TMove& m) {
    const TSearchContext& ctx = *c.m_pSearchContext;
    if (ctx.m_bAssertBKSStrict) return ExceedsBlackKingFreeSquareLimit(c, 2);
    const uint8_t* pc = c.m_aPieceCounts;
    const uint8_t f = m.m_byFrom, t = m.m_byTo;
    const uint8_t captured = n.m_aBoard[t];
    const bool queenPromotion = m.PromotionKind() == KIND_QUEEN;
    const bool figureTaken = IsBlackFigure(captured);
    const uint8_t bk = c.BlackKingSquare();
    if (c.m_chBlackChecker < 0) {
        int n0 = ((c.m_nHeuristics & SH_SAVEQUEENROOK) && WhiteFigures(pc) == 1) ? 3 : 2;
        n0 += HeavyRaise(c) + (queenPromotion ? 1 : 0);
        int lim = n0 + (figureTaken ? 1 : 0);
        if (c.m_shSearchFlags & 0x2) return CutByLimitFlag(c, lim);
        if (BlackFigures(pc) == 0 && WhiteFigures(pc) >= 3) lim = captured != NO_PIECE ? n0 + 2 : lim + 1;
        bool q;
        const int heavy = (pc[PC_WR] > 0 ? 1 : 0) + pc[PC_WQ];
        if (heavy >= 2)
            q = true;
        else if (heavy == 1)
            q = HasWhitePawnSafePromotionPush(c);
        else
            q = false;
        const int8_t mode = q ? 1 : 0;
        const int e = CountEffectiveBlackKingFlights(c, uint8_t(lim), mode);
        if (e <= lim || QueenWon(n, c)) return false;
        if (lim < 3 && e == lim + 1 && pc[PC_WR] > 0 && ((c.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3) == 1) {
            // A rook that can close the king's line passes the move unless
            // the king can still reach the inner squares.
            uint8_t rooks[10];
            int nr = 0;
            if (c.m_bPieceSquaresTracked) {
                for (int i = 0; i < pc[PC_WR] && i < 2; ++i) rooks[nr++] = c.m_aWhiteRookSquares[i];
            } else {
                for (uint8_t s = 0; s < 64 && nr < 10; ++s)
                    if (c.m_aBoard[s] == WHITE_ROOK) rooks[nr++] = s;
            }
            for (int i = 0; i < nr; ++i) {
                const uint8_t rook = rooks[i];
                for (const uint8_t s : {SquareOf(FileOf(rook), RankOf(bk)), SquareOf(FileOf(bk), RankOf(rook))}) {
                    if (s == rook || s == bk || (c.m_aBoard[s] & COLOUR_WHITE)) continue;
                    if (!IsLineClear(c.m_aBoard, rook, s) || !IsLineClear(c.m_aBoard, s, bk)) continue;
                    if (c.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) continue;
                    return CanBlackKingEnterInnerSquares(c);
                }
            }
        }
        // Flights of the king in N, counted with the king lifted.
        const uint8_t before = CountBlackKingFlightSquaresAround(n, n.m_byBlackKingFile, n.m_byBlackKingRank);
        if (e < before) return false;
        return pc[PC_WQ] == 0 || ((c.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3) > 1 ||
               !CanWhiteCaptureBlackKingNeighbour(c) || CountEffectiveBlackKingFlightsNearEdge(c, uint8_t(lim), mode) > lim;
    }
    if (c.m_chBlackChecker == SEVERAL_SQUARES) return false;  // double check
    const int lim = 3 + HeavyRaise(c) + (queenPromotion ? 1 : 0) + (figureTaken ? 1 : 0);
    if (c.m_shSearchFlags & 0x2) return CutByLimitFlag(c, lim);
    if (lim >= CountEffectiveBlackKingFlights(c, uint8_t(lim), -2)) return false;
    if (QueenWon(n, c)) return false;
    const uint8_t checker = uint8_t(c.m_chBlackChecker);
    const bool queenChecks = c.m_aBoard[checker] == WHITE_QUEEN;
    const TChessboard* p = n.m_pParent;
    const bool promotedBefore = p != nullptr && p->m_LastMove.PromotionKind() == KIND_QUEEN;
    if (queenChecks && checker == t && RankOf(f) == 7 && promotedBefore) return false;
    if (queenChecks && WhiteFigures(pc) + (IsEdgeSquare(bk) ? 1 : 0) >= 4) return false;
    return true;
}

// 4. After a black reply the pruning test marked (bit 0x80): the listed
// figures stay where the list has them, and promoted black figures may not
// have moved unless White takes them at once.
uint32_t CutByPromotedFigures(TChessboard& n, TChessboard& c, const TMove& m) {
    const TSearchContext& ctx = *c.m_pSearchContext;
    const uint32_t mask = c.m_nHeuristics;
    if (mask & SH_DONTLETFIGUREUNBLOCK)
        for (uint8_t k = 0; k < ctx.m_byDLFUCount && k < 8; ++k)
            if (c.m_aDLFUBoardSquares[k] != 0xFF && c.m_aDLFUBoardSquares[k] != ctx.m_aDLFUSquares[k])
                return SH_DONTLETFIGUREUNBLOCK;
    if ((c.m_shBoardFlags & BF_PROMOTED_BLACK_COUNT) == 0) return 0;
    const TMove& b = n.m_LastMove;
    const uint8_t target = b.m_byTo & 63;
    const uint8_t mover = n.m_aBoard[target];
    if (m.m_byTo == target) return 0;  // White takes it
    const TChessboard* p = n.m_pParent;
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && mover == BLACK_QUEEN && p != nullptr &&
        p->m_aBoard[b.m_byFrom & 63] != BLACK_PAWN &&
        (ProblemStartBlackQueens(c) == 0 || IsPromotedBlackFigure(n, target)))
        return SH_DONTLETPROMOTEDQUEENMOVE;
    const uint8_t kind = mover & KIND_MASK;
    if ((mask & SH_DONTLETPROMOTEDFIGUREMOVE) && (mover & COLOUR_BLACK) && kind != KIND_KING && kind != KIND_PAWN &&
        IsPromotedBlackFigure(n, target))
        return SH_DONTLETPROMOTEDFIGUREMOVE;
    return 0;
}

}  // namespace

TChessboard* MakeBlackPassOnCopy(const TChessboard& board) {
    TChessboard* pass = PrepareChild(board);
    if (pass == nullptr) return nullptr;
    pass->m_LastMove = BlackPassMove(board);
    --pass->m_shPliesLeft;
    pass->m_pSearchContext->m_aSlotDepth[pass->m_shPliesLeft + 1] = 0;
    return pass;
}

void MarkLostWhiteFigure(const TChessboard& node, TChessboard& child) {
    if (!(child.m_nHeuristics & SH_DONTLOSEANYFIGURES) || node.m_pParent == nullptr) return;
    const uint8_t taken = node.m_pParent->m_aBoard[node.m_LastMove.m_byTo];
    const uint8_t kind = taken & KIND_MASK;
    if ((taken & COLOUR_WHITE) && kind != KIND_PAWN && kind != KIND_KING) child.m_shBoardFlags |= 0x2000;
}

uint32_t FilterWhiteMove(TChessboard& n, TChessboard& c, bool anyPass) {
    if ((n.m_byPass != 1 && !anyPass) || !(c.m_nHeuristics & kFilteredHeuristics)) return 0;
    const TSearchContext& ctx = *c.m_pSearchContext;
    const TMove& m = c.m_LastMove;
    const uint8_t* pc = c.m_aPieceCounts;
    if ((c.m_nHeuristics & SH_SWEEPINGWHITEROOK) && (BlackFigures(pc) > 0 || WhiteFigures(pc) == 0) &&
        CutBySweepingRook(n, c, m, ctx.m_byQuickerMateNesting != 0))
        return SH_SWEEPINGWHITEROOK;
    if ((c.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) &&
        !((c.m_nHeuristics & SH_FINDFORCEDMATE) && ctx.m_bFFMCustom) && CutBySurroundedKing(n, c, m))
        return SH_ASSERTBLACKKINGSURROUNDED;
    if ((c.m_nHeuristics & SH_DONTLEAVEMAINDIAGONAL) && (c.m_nHeuristics & SH_KEEPKINGONTHEEDGE) &&
        ctx.m_bKeepKingOnEdgeStrict && n.m_aBoard[m.m_byFrom] == WHITE_BISHOP) {
        const uint8_t bk = c.BlackKingSquare();
        if (OnDiagonalOf(m.m_byFrom, bk) && !OnDiagonalOf(m.m_byTo, bk)) return SH_DONTLEAVEMAINDIAGONAL;
    }
    if ((n.m_LastMove.m_byPromotion & 0x80) && ctx.m_bDontLetPromotedStrict)
        if (const uint32_t reason = CutByPromotedFigures(n, c, m)) return reason;
    return 0;
}
