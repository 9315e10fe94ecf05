// Rows 13 and 14 of the pruning test, the black-king confinement tests:
// SH_KEEPKINGONTHEEDGE in its edge form (the king off the edge ends the line
// unless White mates quickly, the dynamic relaxation lifts the heuristic, or
// the king stands in a strong white net) and SH_KEEPKINGWITHINEXTEDGE (the
// king kept within the two outer rings); with the figure-bearing test.
#include <cstdlib>

#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "board/lifted_piece.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/material_balance.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_guard_tests.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/services.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_services.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/mate/quicker_mate.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using forced_mate::CountBlackKingFlightsKingLifted;

int WhiteFigures(const TChessboard& b) {
    return b.m_aPieceCounts[PC_WQ] + b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WN];
}
int BlackFigures(const TChessboard& b) {
    return b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] + b.m_aPieceCounts[PC_BN];
}
bool IsCornerNeighbour(uint8_t s) {
    const int f = s & 7, r = s >> 3;
    // These are b2, g2, b7 and g7, one diagonal step from a corner.
    return (f == 1 || f == 6) && (r == 1 || r == 6);
}
bool IsAttackedByWhite(const TChessboard& b, uint8_t s) { return b.IsSquareAttackedByWhite(s & 7, s >> 3); }

// The black man White's last move took (0 when none).
uint8_t WhitesLastCapture(const TChessboard& p0) {
    const TChessboard* p1 = p0.m_pParent;
    const TChessboard* p2 = p1 != nullptr ? p1->m_pParent : nullptr;
    if (p2 == nullptr) return NO_PIECE;
    // p2 is the position before White's move, so its board still shows what stood on the target
    // square. A capture en passant reads as none, because that square was empty.
    const uint8_t taken = p2->m_aBoard[p1->m_LastMove.m_byTo];
    return (taken & COLOUR_BLACK) ? taken : uint8_t(NO_PIECE);
}

}  // namespace

// The captured-material balance: black figures lost minus white ones lost
// since the start, pawns too when the relaxation counts them (the kings in
// the start counts cancel).
int CapturedMaterialBalance(const TChessboard& b, int blackFiguresNow, bool countPawns) {
    const TStartMaterial s = ProblemStartMaterial(b);
    // The start counts include the king, hence the + 1 on both sides. If White keeps three figures
    // (start count 4) and Black falls from three figures (start count 4) to two, the balance is (3
    // + 1 - 4) - (2 + 1 - 4) = 1. With pawns counted, a white promotion adds a figure and loses a
    // pawn, which leaves the balance unchanged.
    int balance = (WhiteFigures(b) + 1 - s.m_byStartWhiteFigures) - (blackFiguresNow + 1 - s.m_byStartBlackFigures);
    if (countPawns)
        balance += (b.m_aPieceCounts[PC_WP] - s.m_byStartWhitePawns) + (s.m_byStartBlackPawns - b.m_aPieceCounts[PC_BP]);
    return balance;
}

// TChessboard::HasRealBlackFigure: Black has a figure that is not a queen
// promoted on the reply just played.
bool HasRealBlackFigure(const TChessboard& b) {
    const int figures = BlackFigures(b);
    if (figures != 1) return figures > 1;
    // A lone figure is discounted after a promotion to any kind. At the first position of the
    // search the last move is not looked at, so the figure counts.
    return b.m_shPliesLeft == b.m_shPliesTotal || b.m_LastMove.PromotionKind() == 0;
}

// TChessboard::HasAdvancedWhitePawn.
bool HasAdvancedWhitePawn(TChessboard& b) {
    if (b.m_aPieceCounts[PC_WP] == 0) return false;
    if (HasWhitePawnThreateningPromotion(b) != 0) return true;
    if (BlackFigures(b) != 0) return false;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        // The pawn race: the king is already behind the pawn's rank, or has more files to cross
        // than the pawn has ranks to go. A pawn on a5 has 3 ranks left, so a king on e5, 4 files
        // away, is too late.
        if (!(kr < r || 7 - r < std::abs(kf - f))) continue;
        bool blocked = false;
        // A black man ahead on the pawn's own or a neighbouring file spoils the run, and the king
        // counts as such a man.
        for (int q = r + 1; q < 8 && !blocked; ++q)
            for (int g = std::max(f - 1, 0); g <= std::min(f + 1, 7); ++g)
                blocked |= (b.m_aBoard[SquareOf(unsigned(g), unsigned(q))] & COLOUR_BLACK) != 0;
        if (!blocked) return true;
    }
    return false;
}

// The queen net: at least three white heavy pieces, enough of them (and of
// the minor pieces) bearing on the black king's zone.
bool IsQueenNet(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    // A cheap material test before the board scan: at least one queen, and three queens and rooks
    // together.
    if (n[PC_WQ] == 0 || n[PC_WQ] + n[PC_WR] < 3) return false;
    int heavy = 0, minor = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        if (!(c & COLOUR_WHITE) || !DoesFigureBearOnBlackKingZone(b, s)) continue;
        const uint8_t kind = c & KIND_MASK;
        heavy += kind == KIND_QUEEN || kind == KIND_ROOK;
        minor += kind == KIND_BISHOP || kind == KIND_KNIGHT;
    }
    // Either three heavy pieces bear on the zone, or two do with two minor pieces to help; three
    // on the board are not enough if they look elsewhere.
    return heavy >= 3 || (heavy == 2 && minor >= 2);
}

namespace {

// TChessboard::HasWhitePieceOnForeignLineToBlackKing: a knight, a bishop on
// the king's file or rank, or a rook on its diagonal, with a clear line.
bool HasWhitePieceOnForeignLineToBlackKing(const TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        // A bishop on the king's file or rank, or a rook on its diagonal, does not attack along
        // the line it shares with the king; knights are taken wherever they stand.
        const bool straight = (s & 7) == (k & 7) || (s >> 3) == (k >> 3);
        const bool foreign = c == WHITE_KNIGHT || (c == WHITE_BISHOP && straight) ||
                             (c == WHITE_ROOK && !straight && AreSquaresAligned(s, k));
        if (foreign && ffm::IsLineToBlackKingClear(b, s)) return true;
    }
    return false;
}

// TChessboard::HasSafeContactCheckFrom for a white queen.
bool HasSafeContactCheckFrom(TChessboard& b, uint8_t q) {
    const uint8_t k = b.BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            // Walks each queen line outwards. A white man ends the line before its square is
            // tried, while a black man's square is still tried as a capture before the line ends.
            for (int f = (q & 7) + df, r = (q >> 3) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
                const uint8_t t = SquareOf(unsigned(f), unsigned(r));
                const uint8_t c = b.m_aBoard[t];
                if (c & COLOUR_WHITE) break;
                if (KingDistance(t, k) == 1) {
                    TMove move{q, t, 0, 0};
                    if (b.FilterLegalWhiteMoves(&move, 1) == 1) {
                        // The queen is lifted so that she does not count as the supporter of her
                        // own target square. Another white man must cover that square, which keeps
                        // the king from taking, and no other black man may capture there. The
                        // queen has to be put back before either way out of this block, as later
                        // tests read the same board.
                        b.m_aBoard[q] = NO_PIECE;
                        uint8_t capturer = 0;
                        const bool safe = b.IsSquareAttackedByWhiteScan(t & 7, t >> 3) &&
                                          !b.FindBlackNonKingPieceCapturingOnSquare(t & 7, t >> 3, &capturer);
                        b.m_aBoard[q] = WHITE_QUEEN;
                        if (safe) return true;
                    }
                }
                if (c != NO_PIECE) break;
            }
        }
    return false;
}

bool HasSafeQueenContactCheck(TChessboard& b) {
    if (b.m_aPieceCounts[PC_WQ] == 0) return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN && HasSafeContactCheckFrom(b, s)) return true;
    return false;
}

// TChessboard::CanWhiteKeepBlackKingOnEdge: some legal white move leaves the
// black king no free inner neighbour (files b-g, ranks 2-7).
bool CanWhiteKeepBlackKingOnEdge(TChessboard& b) {
    TMove moves[MAX_MOVES];
    const uint8_t count = CollectLegalMoves(b, moves);
    // Plays every legal move on a child board and stops at the first that leaves no free inner
    // square. When no child board is to be had the answer is false, so the caller goes on to its
    // stricter tests.
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        TMove move = moves[i];
        if (MakeWhiteMove(*child, move) == MOVE_REFUSED) continue;
        const int kf = child->m_byBlackKingFile, kr = child->m_byBlackKingRank;
        bool free = false;
        for (int g = std::max(kf - 1, 1); g <= std::min(kf + 1, 6) && !free; ++g)
            for (int r = std::max(kr - 1, 1); r <= std::min(kr + 1, 6) && !free; ++r) {
                const uint8_t q = SquareOf(unsigned(g), unsigned(r));
                // A white man does not close a square by standing on it: unless White also attacks
                // the square, the king could take there.
                free = q != child->BlackKingSquare() && !(child->m_aBoard[q] & COLOUR_BLACK) &&
                       !child->IsSquareAttackedByWhite(uint8_t(g), uint8_t(r));
            }
        if (!free) return true;
    }
    return false;
}

// TChessboard::IsLastMovedWhitePieceSafe with White to move: White can win
// the black man that has just moved (not a king, not by a capture).
bool IsLastMovedWhitePieceSafe(TChessboard& b) {
    const TChessboard* p = b.m_pParent;
    const uint8_t t = b.m_LastMove.m_byTo;
    // The parent's board shows whether the target square was occupied before the move; if it was,
    // the move was a capture and is not considered here.
    if (p == nullptr || b.m_aBoard[t] == BLACK_KING || p->m_aBoard[t] != NO_PIECE) return false;
    const int8_t checker = b.m_chWhiteChecker;
    if (checker == 64) return !b.IsSquareAttackedByBlack(t & 7, t >> 3);
    // When a different black man gives check, White has to deal with that one first, so the test
    // moves to the checker's square.
    if (checker >= 0 && checker != int8_t(t)) {
        const uint8_t c = uint8_t(checker);
        uint8_t taker = 0;
        return b.FindWhitePieceAttackingSquare(c & 7, c >> 3, &taker) && !b.IsSquareAttackedByBlack(c & 7, c >> 3);
    }
    const bool kingTakes = KingDistance(b.WhiteKingSquare(), t) == 1;
    uint8_t taker = 0;
    const bool pieceTakes = b.FindWhiteNonKingPieceCapturingOnSquare(t & 7, t >> 3, &taker);
    if (b.IsSquareAttackedByBlackExceptKing(t & 7, t >> 3)) return false;
    // The black king's guard matters only when the white king is the sole taker, since it could
    // not step onto a guarded square.
    const bool blackKingDefends = KingDistance(b.BlackKingSquare(), t) == 1;
    if (pieceTakes) return true;
    return kingTakes && !blackKingDefends;
}

// The probe ladders of the confinement rows: a mate in one, `onThree` with
// three half-moves left, else `leaf` on a copy of `depth` half-moves at most
// (no room for the copy keeps the line).
bool ProbeLadder(TChessboard& b, uint16_t depth, bool (*onThree)(TChessboard&), bool (*leaf)(TChessboard&)) {
    // The half-moves left choose the search. For FiveStepProbe, 1 left gives a mate in one, 3 left
    // runs IsMateInTwo on the board itself, and 9 left runs IsMateInTwoFast on a copy cut to 5.
    // That bounds the cost of a probe high up in the tree.
    const int h = b.m_shPliesLeft;
    if (h <= 1) return IsMateInOne(b);
    if (h <= 3) return onThree(b);
    TChessboard* probe = ShortProbeBoard(b, depth);
    return probe == nullptr || leaf(*probe);
}

bool FiveStepWideProbe(TChessboard& b) { return ProbeLadder(b, 5, IsMateInTwo, FindMateIn2Or3WithTempRegisterAllMoves); }
bool FiveStepProbe(TChessboard& b) { return ProbeLadder(b, 5, IsMateInTwo, IsMateInTwoFast); }
// A mate in two by a check that leaves one reply.
bool CheckReplyProbe(TChessboard& b) {
    return ProbeLadder(b, 3, IsMateInTwoByCheckSingleReply, IsMateInTwoByCheckSingleReply);
}

}  // namespace

// The recapture exemption: White's last capture answered no capture of
// Black's just before (or came in the first moves of the search).
bool IsRecaptureExempt(const TChessboard& p0, bool seaSnakeClause) {
    // The chain runs backwards: p1 follows White's capture, p2 is the position before it, p3 the
    // one before Black's previous move, and p4 the one before White's previous move.
    const TChessboard* p1 = p0.m_pParent;
    const TChessboard* p2 = p1 != nullptr ? p1->m_pParent : nullptr;
    if (p2 == nullptr) return false;
    const uint8_t square = p1->m_LastMove.m_byTo;
    const uint8_t taken = p2->m_aBoard[square];
    if (!(taken & COLOUR_BLACK)) return false;
    const TChessboard* p3 = p2->m_pParent;
    const TChessboard* p4 = p3 != nullptr ? p3->m_pParent : nullptr;
    // Taking a black pawn is not exempt when a black pawn already stood on that square at p4.
    if (taken == BLACK_PAWN && p4 != nullptr && p4->m_aBoard[square] == BLACK_PAWN) return false;
    if (p0.m_shPliesTotal - p0.m_shPliesLeft <= 2) return true;
    // The square Black's previous move went to was empty before it, or that move was a pass, so
    // White's capture does not answer a capture and is exempt.
    if (p3 == nullptr || p3->m_aBoard[p2->m_LastMove.m_byTo] == NO_PIECE || p2->m_LastMove.IsPass()) return true;
    // Under the sea-snake clause Black taking a pawn does not start an exchange.
    return seaSnakeClause && (p0.m_nHeuristics & SH_SEASNAKE) && (p3->m_aBoard[p2->m_LastMove.m_byTo] & KIND_MASK) < 4;
}

namespace {

// TChessboard::IsBackAndForthMove: the last move undoes the same side's
// move two half-moves earlier.
bool IsBackAndForthMove(const TChessboard& b) {
    const TChessboard* g = b.m_pParent != nullptr ? b.m_pParent->m_pParent : nullptr;
    // Compares squares only: after Ke8-d8 the move Kd8-e8 undoes it. The move two half-moves
    // earlier belongs to the same side, hence the grandparent.
    return g != nullptr && g->m_LastMove.m_byTo == b.m_LastMove.m_byFrom && g->m_LastMove.m_byFrom == b.m_LastMove.m_byTo;
}

// TChessboard::DidCaptureLeaveNoMobileBlackFigure, on P1: White's last move
// took a black figure and the figures Black has left cannot step.
bool DidCaptureLeaveNoMobileBlackFigure(const TChessboard& p1) {
    const TChessboard* p2 = p1.m_pParent;
    if (p2 == nullptr) return false;
    const uint8_t taken = p2->m_aBoard[p1.m_LastMove.m_byTo];
    if (!(taken & COLOUR_BLACK) || (taken & KIND_MASK) < KIND_BISHOP) return false;
    // With no figures left the answer is true at once; otherwise the remaining ones must all be
    // hemmed in.
    return BlackFigures(p1) == 0 || AreBlackFiguresHemmedIn(p1);
}

bool TouchesRootBlackKingSquare(const TChessboard& b) {
    const TChessboard* root = b.m_pSearchContext->m_pLineRootBoard;
    if (root == nullptr) return false;
    const uint8_t k = root->BlackKingSquare();
    // True both when the last move leaves the first king square of the line and when it arrives
    // there. The moved man is not checked here, so callers that mean a king move test for it
    // themselves.
    return b.m_LastMove.m_byFrom == k || b.m_LastMove.m_byTo == k;
}

// The interposition rule: the reply blocked a check with a man only the
// king defends, which White cannot take where it stands next to the king.
bool IsExcusedInterposition(TChessboard& b) {
    const TChessboard* p1 = b.m_pParent;
    const uint8_t t = b.m_LastMove.m_byTo;
    // p1 is the position in which Black stood in check; without a single checker there, there was
    // no line to block.
    if (p1 == nullptr || p1->m_chBlackChecker < 0 || p1->m_chBlackChecker == 64) return false;
    const uint8_t checker = uint8_t(p1->m_chBlackChecker);
    // Landing on the checker's square is a capture and not a block, and a blocker that another
    // black man guards is not excused.
    if (t == checker || b.IsSquareAttackedByBlackExceptKing(t & 7, t >> 3)) return false;
    if (KingDistance(t, b.BlackKingSquare()) != 1) return true;
    // The checker is lifted so that its own attack on the blocker does not count; only a second
    // white attacker then denies the excuse.
    const TLiftedPiece lifted(b, checker);
    uint8_t attacker = 0;
    return !b.FindWhitePieceAttackingSquare(t & 7, t >> 3, &attacker);
}

bool IsInnerCorner(uint8_t s) {
    const int f = s & 7, r = s >> 3;
    // These are c3, f3, c6 and f6, the corners of the ring two steps from the edge.
    return (f == 2 || f == 5) && (r == 2 || r == 5);
}

// TChessboard::CountBlackKingTwoStepEscapes: free squares two steps from the
// king reached through a free neighbour.
uint8_t CountBlackKingTwoStepEscapes(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    const int kf = k & 7, kr = k >> 3;
    auto isFree = [&](int f, int r) {
        if (f < 0 || f > 7 || r < 0 || r > 7) return false;
        const uint8_t s = SquareOf(unsigned(f), unsigned(r));
        return !(b.m_aBoard[s] & COLOUR_BLACK) && !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r));
    };
    // The king is lifted so that squares behind it on a white line count as attacked. It must be
    // back on the board before the return, because the callers go on using this position.
    b.m_aBoard[k] = NO_PIECE;
    bool near[5][5] = {};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && isFree(kf + df, kr + dr)) near[df + 2][dr + 2] = true;
    uint8_t count = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            // Only the outer ring, exactly two king steps away, is counted, and each square once
            // however many ways lead to it. For a king on d5, d3 counts if it is free and one of
            // c4, d4 or e4 is free too, while c3 can be reached through c4 alone.
            if (std::max(std::abs(df), std::abs(dr)) != 2 || !isFree(kf + df, kr + dr)) continue;
            bool linked = false;
            for (int nf = -1; nf <= 1 && !linked; ++nf)
                for (int nr = -1; nr <= 1 && !linked; ++nr)
                    linked = near[nf + 2][nr + 2] && std::abs(df - nf) <= 1 && std::abs(dr - nr) <= 1;
            count += linked;
        }
    b.m_aBoard[k] = BLACK_KING;
    return count;
}

// The deadline of a deferred edge check: the make-move set the deferred bit
// when it played a marked reply; the king must be back by the deadline.
TRowOutcome DeadlineCheck(const TChessboard& b, int32_t bit) {
    // Half-moves left count down, so the cut comes once they fall below the deadline; at the
    // deadline itself the line still passes.
    return b.m_shPliesLeft < b.m_pSearchContext->m_shDeferCheckDeadline ? DoubtfulCut(bit) : RowPasses();
}

// The deferral: the cut of a king out of its zone is put off for D moves,
// unless nothing Black has left could change the balance.
TRowOutcome DeferEdgeCheck(TPruneFrame& f, int32_t bit) {
    TChessboard& b = f.m_Board;
    TSearchContext& ctx = f.Context();
    const int d = ctx.m_shEdgeRelaxDeferMoves;  // "defer check" ... "moves"
    // Without black figures, and with no black pawns that count, no further capture can raise the
    // balance. Waiting then only makes sense if a white pawn may promote in time.
    if (ctx.m_bSkipDeferIfNoBalanceChange && BlackFigures(b) == 0 &&
        (!ctx.m_bEdgeRelaxCountPawns || b.m_aPieceCounts[PC_BP] == 0)) {
        if (b.m_aPieceCounts[PC_WP] == 0) return DoubtfulCut(bit);
        const uint8_t pawn = FindLastWhitePawnSquare(b);
        // Ranks run from 0 here. With d = 2 the pawn must stand on rank index 5 or higher: one on
        // e5 (index 4) is cut, one on e6 (index 5) still gets the deferral.
        if (pawn < 64 && (pawn >> 3) < 7 - d) return DoubtfulCut(bit);
    }
    if (f.m_pBlackReply != nullptr) {
        f.Mark(0x20);
        // A move is two half-moves, so with 11 left and d = 3 the deadline is 5 and the cut can
        // come from 4 left on. It is held at 1 or more.
        const int deadline = b.m_shPliesLeft - 2 * d;
        ctx.m_shDeferCheckDeadline = int16_t(deadline > 0 ? deadline : 1);
    }
    return RowPasses();
}

// Whether the black king is out of its zone (V) and on a corner neighbour (K).
struct TZone {
    bool m_bOut = false;
    bool m_bCornerNeighbour = false;
};

// Up to three judgements in turn, the later two made only while the king is not yet out: distance
// from the edge, then the edge of the key white rook, then the edge the king started on when a
// rook sweeps.
TZone JudgeZone(TChessboard& b, bool sweepingRook) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t k = b.BlackKingSquare();
    const int e = BlackKingEdgeDistance(b);
    const uint8_t taken = WhitesLastCapture(b);
    TZone z;
    // A king off the edge is not held against White here if White's last move took a figure;
    // taking a pawn gives no such grace.
    if (e > 0 && !(taken != NO_PIECE && taken != BLACK_PAWN)) {
        if (!ctx.m_bKeepKingOnEdgeInclCorner && (b.m_shSearchFlags & 0x2)) {
            z.m_bOut = true;
        } else {
            z.m_bCornerNeighbour = IsCornerNeighbour(k);
            if (!z.m_bCornerNeighbour) {
                z.m_bOut = true;
            } else if (!ctx.m_bKeepKingOnEdgeInclCorner) {
                const TChessboard* p2 = b.m_pParent != nullptr ? b.m_pParent->m_pParent : nullptr;
                // On a corner neighbour that is not part of the zone, the king is tolerated if it
                // stood on the edge two half-moves earlier. When White has a queen the queen net
                // decides instead.
                if (b.m_aPieceCounts[PC_WQ] == 0)
                    z.m_bOut = !(p2 != nullptr && BlackKingEdgeDistance(*p2) == 0);
                else
                    z.m_bOut = !IsQueenNet(b);
            }
        }
    }
    const TChessboard* owner = ctx.m_pOwnerBoard;
    // The key rook counts only in the first half of the search, while more than half of the
    // half-moves remain.
    if (!z.m_bOut && owner != nullptr && (owner->m_nHeuristics & SH_KEYWHITEFIGURE) && ctx.m_bKeyWhiteFigureIsRook &&
        ctx.m_byKeyWhiteFigureSquare < 64 && b.m_shPliesLeft > b.m_shPliesTotal / 2) {
        const int kf = ctx.m_byKeyWhiteFigureSquare & 7, kr = ctx.m_byKeyWhiteFigureSquare >> 3;
        // The king must be on the very edge the rook's square lies on: with the key square a4, a
        // king on a7 qualifies and one on h7 does not.
        const bool onRookEdge = (b.m_byBlackKingFile == kf && (kf == 0 || kf == 7)) ||
                                (b.m_byBlackKingRank == kr && (kr == 0 || kr == 7));
        // On the edge a check that forces a repetition holds the king there.
        TMove check{};
        z.m_bOut = !onRookEdge && taken == NO_PIECE && !(e == 0 && FindCheckForcingRepetition(b, &check));
    }
    const TChessboard* root = ctx.m_pLineRootBoard;
    if (!z.m_bOut && sweepingRook && root != nullptr && BlackKingEdgeDistance(*root) == 0 && e == 0 &&
        taken == NO_PIECE) {
        const int rf = root->m_byBlackKingFile, rr = root->m_byBlackKingRank;
        const bool sameFile = b.m_byBlackKingFile == rf && (rf == 0 || rf == 7);
        const bool sameRank = b.m_byBlackKingRank == rr && (rr == 0 || rr == 7);
        // Even a king on an edge is out if it changed edges: from h5 at the root to e8 neither the
        // h-file nor a common edge rank remains. A king that began in a corner may use both edges
        // that meet there.
        z.m_bOut = !sameFile && !sameRank;
    }
    return z;
}

// Goes from cheap to costly: exemptions by material and position first, then the zone, then a
// running or new deferral, and mate searches last. Each stage returns as soon as it decides, so
// moving a search up would spend it on lines that pass anyway.
TRowOutcome EdgeForm(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    const bool swr = (b.m_nHeuristics & SH_SWEEPINGWHITEROOK) != 0;
    const int e = BlackKingEdgeDistance(b);
    // On the edge there is nothing to judge unless a sweeping rook or a key rook ties the king to
    // one particular edge.
    if (e == 0 && !swr && !ctx.m_bKeyWhiteFigureIsRook) return RowPasses();
    if (swr && !HasRealBlackFigure(b) && WhiteFigures(b) >= 1) return RowPasses();
    if (!ctx.m_bEdgeRelaxExtEdgeOnly) {
        // m_byEdgeRelaxCaptures is the "on figure(s) captured" count C.
        if (ctx.m_byEdgeRelaxCaptures > 0) {
            int blackNow = BlackFigures(b);
            const uint8_t t = b.m_LastMove.m_byTo;
            // A figure promoted on the last move that White attacks and Black does not guard is
            // counted as gone. If Black had one figure at the start, lost it and has just promoted
            // into such a capture, blackNow drops from 1 to 0 and a count of 1 is met.
            if (b.m_LastMove.PromotionKind() != 0 && IsAttackedByWhite(b, t) && !b.IsSquareAttackedByBlack(t & 7, t >> 3))
                --blackNow;  // the new piece is lost at once
            if (CapturedMaterialBalance(b, blackNow, ctx.m_bEdgeRelaxCountPawns) >= ctx.m_byEdgeRelaxCaptures) return RowPasses();
        }
        if (ctx.m_bEdgeRelaxOnAdvancedPawn && HasAdvancedWhitePawn(b)) return RowPasses();
    }
    // Black has no figures, White is ahead in captures and the king is one step from the edge. If
    // it has a free inner square, White may still close all of them with one move, given two
    // figures and at least 7 half-moves. The flag `open` spares the move-by-move search when no
    // square is free.
    if (BlackFigures(b) == 0 && WhiteFigures(b) >= 1 && CapturedMaterialBalance(b, 0, false) > 0 && e == 1) {
        bool open = false;
        const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
        for (int g = kf - 1; g <= kf + 1; ++g)
            for (int r = kr - 1; r <= kr + 1; ++r) {
                if (g < 1 || g > 6 || r < 1 || r > 6 || (g == kf && r == kr)) continue;
                const uint8_t s = SquareOf(unsigned(g), unsigned(r));
                if (!(b.m_aBoard[s] & COLOUR_BLACK) && !IsAttackedByWhite(b, s)) open = true;
            }
        if (open && b.m_shPliesLeft >= 7 && WhiteFigures(b) >= 2 && CanWhiteKeepBlackKingOnEdge(b)) return RowPasses();
    }
    const TZone z = JudgeZone(b, swr);
    const uint8_t* n = b.m_aPieceCounts;
    // An attacked black queen, with at most one other figure beside her, lets the line pass, as
    // the material is about to change.
    if (z.m_bOut && n[PC_BQ] == 1 && BlackFigures(b) <= 2 && (n[PC_WQ] || n[PC_WR])) {
        const uint8_t q = FirstSquareWith(b, [](uint8_t c) { return c == BLACK_QUEEN; });
        if (q < 64 && IsAttackedByWhite(b, q)) return RowPasses();
    }
    if (!z.m_bOut) return RowPasses();
    // A deferral already running is judged by its deadline. This has to precede DeferEdgeCheck,
    // which would otherwise set a fresh deadline at a later reply.
    if (b.m_shBoardFlags & BF_EDGE_BREACH) return DeadlineCheck(b, SH_KEEPKINGONTHEEDGE);
    if (ctx.m_shEdgeRelaxDeferMoves > 0 && ctx.m_byEdgeRelaxCaptures > 0 && !ctx.m_bEdgeRelaxExtEdgeOnly)
        return DeferEdgeCheck(f, SH_KEEPKINGONTHEEDGE);
    // The thorough mate in one is tried only when something speaks for it: a corner neighbour, at
    // most one flight, a white piece on a foreign line, or a covered queen check next to the king.
    if (WhiteFigures(b) >= 2 && (z.m_bCornerNeighbour || CountBlackKingFlightsUpToTwo(b) <= 1 ||
                                 HasWhitePieceOnForeignLineToBlackKing(b) || HasSafeQueenContactCheck(b)) &&
        IsMateInOneThorough(b))
        return RowKeeps();
    // The wide probe needs three points: one per queen or rook, and one for kings two squares
    // apart. Two rooks with the white king that close are enough, two rooks alone are not.
    if (n[PC_WQ] + n[PC_WR] + (KingsDistance(b) == 2 ? 1 : 0) < 3) return DoubtfulCut(SH_KEEPKINGONTHEEDGE);
    if (CountBlackKingFlightsUpToTwo(b) > 1) return DoubtfulCut(SH_KEEPKINGONTHEEDGE);
    return FiveStepWideProbe(b) ? RowKeeps() : DoubtfulCut(SH_KEEPKINGONTHEEDGE);
}

}  // namespace

bool ThreeStepProbe(TChessboard& b) {
    // The same solver serves both rungs; beyond three half-moves it merely works on a copy cut to
    // 3.
    return ProbeLadder(b, 3, FindMateIn2WithTempRegister, FindMateIn2WithTempRegister);
}

TRowOutcome KeepKingWithinExtendedEdgeRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    const uint8_t* n = b.m_aPieceCounts;
    const int e = BlackKingEdgeDistance(b);
    const uint8_t k = b.BlackKingSquare(), t = b.m_LastMove.m_byTo;
    constexpr int32_t kBit = SH_KEEPKINGWITHINEXTEDGE;
    if ((b.m_nHeuristics & SH_SWEEPINGWHITEROOK) && !HasRealBlackFigure(b) && WhiteFigures(b) >= 1) return RowPasses();
    // The strict form judges even a king one step from the edge, whereas the loose form below lets
    // both outer rings pass.
    if (ctx.m_bExtEdgeStrict) {
        if (b.m_aBoard[t] == BLACK_KING) {
            if (e == 0 || TouchesRootBlackKingSquare(b) || IsRecaptureExempt(b, false)) return RowPasses();
            if (IsMateInOne(b)) return RowKeeps();
            bool mate;
            // The probe follows the material. Without a queen or a pawn promoting now it is a mate
            // in two; against black figures only checks that leave one reply are tried; against a
            // bare side the search reaches five half-moves.
            if (n[PC_WQ] == 0 && !HasWhitePawnPromotingNow(b))
                mate = ThreeStepProbe(b);
            else if (BlackFigures(b) != 0)
                mate = CheckReplyProbe(b);
            else
                mate = FiveStepProbe(b);
            return mate ? RowKeeps() : DoubtfulCut(kBit);
        }
        const TChessboard* root = ctx.m_pLineRootBoard;
        // Another man moved, so the king is judged by where it stands: on the edge or on its first
        // square of the line it passes.
        if (e == 0 || (root != nullptr && root->BlackKingSquare() == k)) return RowPasses();
        if (IsExcusedInterposition(b) || IsLastMovedPieceHanging(b)) return RowPasses();
        return IsMateInOne(b) ? RowKeeps() : DoubtfulCut(kBit);
    }
    if (e <= 1) return RowPasses();
    if (b.m_pParent != nullptr && b.m_pParent->m_LastMove.PromotionKind() == KIND_QUEEN) return RowPasses();
    const uint8_t c = ctx.m_byEdgeRelaxCaptures;
    if (c > 0) {
        int balance = CapturedMaterialBalance(b, BlackFigures(b), ctx.m_bEdgeRelaxCountPawns);
        // One capture short of the count, the row looks one gain ahead. With a count of 2 and a
        // balance of 1, winning the target or threatening to promote supplies the last point.
        if (balance == c - 1) {
            uint8_t target = NO_SQUARE;
            if (BlackFigures(b) == 1)
                target = FirstSquareWith(b, core::detail::IsBlackFigure);
            else if (b.m_LastMove.PromotionKind() != 0) {
                target = t;
            }
            if (target < 64) {
                if (IsAttackedByWhite(b, target)) {
                    // An attacked figure counts as won only when no black man guards it; one that
                    // is not attacked may still fall to a fork by the lone queen.
                    balance += !b.IsSquareAttackedByBlack(target & 7, target >> 3);
                } else if (BlackFigures(b) == 1 && n[PC_WQ] == 1) {
                    balance += CanLoneWhiteQueenWinBlackFigure(b, target);
                }
            }
            // The test for balance < c keeps the pawn from being looked at when the figure has
            // already supplied the point.
            if (balance < c && HasWhitePawnThreateningPromotion(b) != 0) balance += 1;
        }
        if (balance >= c) return RowPasses();
    }
    if (ctx.m_bEdgeRelaxOnAdvancedPawn && HasAdvancedWhitePawn(b)) return RowPasses();
    if (BlackFigures(b) == 0 && WhiteFigures(b) >= 1 && IsInnerCorner(k)) return RowPasses();
    // As in the edge form, a running deferral is settled before the remaining exemptions and
    // before a new one could start.
    if (b.m_shBoardFlags & BF_EDGE_BREACH) return DeadlineCheck(b, kBit);
    if (ctx.m_bKeepKingOnEdgeInclCorner && IsInnerCorner(k)) return RowPasses();
    if (!(b.m_shSearchFlags & 0x2)) {
        const TChessboard* p2 = b.m_pParent != nullptr ? b.m_pParent->m_pParent : nullptr;
        // With a queen, White must have the queen net; without one, the king must stand on an
        // inner corner and have been inside the two outer rings two half-moves earlier.
        if (n[PC_WQ] != 0 ? IsQueenNet(b) : (IsInnerCorner(k) && p2 != nullptr && BlackKingEdgeDistance(*p2) <= 1))
            return RowPasses();
    }
    if (b.m_aBoard[t] != BLACK_KING && IsLastMovedWhitePieceSafe(b)) return RowPasses();
    // With no free square two steps away the king cannot get further out, so it counts as
    // contained although it has left the rings.
    if (CountBlackKingTwoStepEscapes(b) == 0) return RowPasses();
    if (IsMateInOne(b)) return RowKeeps();
    // The five-step search is kept for attacks with two heavy pieces and either a minor piece or a
    // near white king, and only while the context counts no unblocked black figures.
    if (n[PC_WQ] + n[PC_WR] >= 2 && (n[PC_WB] + n[PC_WN] > 0 || KingsDistance(b) <= 2) &&
        ctx.m_byUnblockedBlackFigures == 0 /* m_byRootFreeBlackFigureTotal */ && FiveStepWideProbe(b))
        return RowKeeps();
    // A deferral needs both a number of moves and a capture count to wait for; if either is zero
    // the king is cut now.
    if (ctx.m_shEdgeRelaxDeferMoves == 0 || c == 0) return DoubtfulCut(kBit);
    return DeferEdgeCheck(f, kBit);
}

namespace {

constexpr int32_t kEdgeBit = SH_KEEPKINGONTHEEDGE;

// The strict form, a black king move: cut unless White mates quickly or an
// exception applies.
TRowOutcome StrictKingMove(TPruneFrame& f) {
    // Exemptions come first, then a mate in one, then a single deeper search whose depth depends
    // on the position. Once a branch with its own search is entered, that search decides and the
    // later ones are not tried.
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    const uint8_t* n = b.m_aPieceCounts;
    const uint8_t from = b.m_LastMove.m_byFrom, k = b.BlackKingSquare();
    const int e = BlackKingEdgeDistance(b);
    const TChessboard* root = ctx.m_pLineRootBoard;
    if (ctx.m_bKeepKingOnEdgeAlmostStrict && TouchesRootBlackKingSquare(b)) return RowPasses();
    // Both sides have just undone their previous moves and the king is back on its first square,
    // for example Ra1-a2 Ke8-d8 Ra2-a1 Kd8-e8. Nothing has changed, so the king is not blamed.
    if (root != nullptr && k == root->BlackKingSquare() && IsBackAndForthMove(b) && b.m_pParent != nullptr &&
        IsBackAndForthMove(*b.m_pParent))
        return RowPasses();
    if (IsRecaptureExempt(b, true)) return RowPasses();
    if ((b.m_nHeuristics & SH_SWEEPINGWHITEROOK) && ctx.m_byQuickerMateNesting != 0 && b.m_byBlackKingRank != 0 &&
        n[PC_WQ] != 0 && e <= 1)
        return RowPasses();
    // The king left an eighth-rank square above a white pawn.
    if ((from >> 3) == 7 && b.m_aBoard[from - 8] == WHITE_PAWN && !b.IsSquareAttackedByBlackExceptKing(from & 7, 7) &&
        (IsAttackedByWhite(b, from) || (BlackFigures(b) <= 1 && CanWhiteMoveToGuardSquare(b, from & 7, 7) != 0)))
        return RowPasses();
    // Black had heavy pieces at the root, has none now and keeps at most one minor piece, while
    // White has at least its root numbers. An edge king then passes, and one off the edge is kept
    // only for a mate in one.
    if (ctx.m_byRootBlackHeavyPieces >= 1 && n[PC_BQ] + n[PC_BR] == 0 && n[PC_BB] + n[PC_BN] <= 1 &&
        n[PC_WQ] + n[PC_WR] >= ctx.m_byRootWhiteHeavyPieces && n[PC_WB] + n[PC_WN] >= ctx.m_byRootWhiteMinorPieces) {
        if (e == 0) return RowPasses();
        return IsMateInOne(b) ? RowKeeps() : DoubtfulCut(kEdgeBit);
    }
    if (IsMateInOne(b)) return RowKeeps();
    // A promotion that checks or threatens mate earns the longest probe, since the new queen may
    // need several moves to finish.
    if (b.m_shPliesLeft > 1 && HasCheckingWhitePromotion(b))
        return NineStepProbe(b) ? RowKeeps() : DoubtfulCut(kEdgeBit);
    if (IsEighthRankTrap(b)) return NineStepProbe(b) ? RowKeeps() : DoubtfulCut(kEdgeBit);
    if (n[PC_WQ] == 0 && !HasWhitePawnPromotingNow(b)) {
        if (ThreeStepProbe(b)) return RowKeeps();
        // The check, its one reply and a mate in two take 1 + 1 + 3 = 5 half-moves, so with fewer
        // left this attempt is skipped. It also needs a white rook and no black queen or rook.
        if (b.m_shPliesLeft < 5 || n[PC_WR] == 0 || n[PC_BQ] || n[PC_BR]) return DoubtfulCut(kEdgeBit);
        return IsMateAfterCheckWithSingleReply(b) ? RowKeeps() : DoubtfulCut(kEdgeBit);
    }
    if (BlackFigures(b) == 0 || (e == 0 && KingsDistance(b) == 2))
        return FiveStepProbe(b) ? RowKeeps() : DoubtfulCut(kEdgeBit);
    return CheckReplyProbe(b) ? RowKeeps() : DoubtfulCut(kEdgeBit);
}

// The strict form with "allow exc", another black man moved after the king
// left its first square.
TRowOutcome StrictOtherMove(TPruneFrame& f) {
    // The king moved earlier in the line and stays off its first square, so the reply of another
    // man is judged for it. Excused replies pass first, and the mate tests follow.
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    const uint8_t t = b.m_LastMove.m_byTo;
    const TChessboard* root = ctx.m_pLineRootBoard;
    // Only the almost strict setting looks at such replies; the plain strict form judges king
    // moves alone.
    if (!ctx.m_bKeepKingOnEdgeAlmostStrict) return RowPasses();
    if (root != nullptr && b.BlackKingSquare() == root->BlackKingSquare()) return RowPasses();
    if (IsExceptionalBlackPawnPush(b)) return RowPasses();
    if (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        // A man that stepped onto one of the listed squares is excused when White can win it
        // there.
        for (const uint8_t s : b.m_aDLFUBoardSquares)
            if (s == t && IsLastMovedWhitePieceSafe(b)) return RowPasses();
    }
    if (IsExcusedInterposition(b)) return RowPasses();
    if (IsMateInOne(b)) return RowKeeps();
    // Set to 0 once the quicker-mate search has failed. The promotion exemption below must still
    // get its turn, but after it the line is cut without another mate test.
    int probe = -1;
    if (b.m_pParent != nullptr && DidCaptureLeaveNoMobileBlackFigure(*b.m_pParent)) {
        if (LookForQuickerMate13(b)) return RowKeeps();
        probe = 0;
    }
    // CanWhiteWinMaterialNearBlackKing.
    if (b.m_LastMove.PromotionKind() != 0 && HasWhiteGainWithBlackKingZoneOverwhelmed(b)) return RowPasses();
    if (probe == 0) return DoubtfulCut(kEdgeBit);
    // The last mate test is worth its cost only with a white queen, the black king on the edge and
    // the kings at most two squares apart.
    if (b.m_aPieceCounts[PC_WQ] == 0 || BlackKingEdgeDistance(b) != 0 || KingsDistance(b) > 2) return DoubtfulCut(kEdgeBit);
    return IsMateInOneThorough(b) ? RowKeeps() : DoubtfulCut(kEdgeBit);
}

}  // namespace

TRowOutcome KeepKingOnTheEdgeRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    // The strict form gives way to the edge form when board flag 0x8000 is set, or when the
    // forced-mate heuristic runs with its custom setting. In the strict form the man on the last
    // target square decides which half of the rules applies.
    const bool strict = ctx.m_bKeepKingOnEdgeStrict && !(b.m_shBoardFlags & 0x8000) &&
                        !((b.m_nHeuristics & SH_FINDFORCEDMATE) && ctx.m_bFFMCustom);
    if (!strict) return EdgeForm(f);
    return b.m_aBoard[b.m_LastMove.m_byTo] == BLACK_KING ? StrictKingMove(f) : StrictOtherMove(f);
}
