// Row 5 of the pruning test, SH_DONTLETFIGUREUNBLOCK: the heuristic keeps a
// short list of black figures that block their own king, and a reply that
// moves one of them away is presumed to refute White's line unless White
// wins quickly anyway. Two walks: over the position's own copy of the list
// (the figures are followed from board to board) and over the context's
// fixed squares.
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/forcing_check_lines.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/heuristics/material_counts.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "board/lifted_piece.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/only_defence.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_services.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/mate/threat_tests.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/moves_to_square.h"
#include "engine/predicates/black_mobility.h"

namespace {

using forced_mate::CountBlackKingFlightsKingLifted;

// What one list entry decides.
enum class TStep : uint8_t { Next, Keep, Cut };

constexpr uint8_t kLineBits = 0x08;  // a rook or a queen

bool IsCorner(uint8_t s) { return s == 0 || s == 7 || s == 56 || s == 63; }
bool AttackedByWhite(const TChessboard& b, uint8_t s) { return b.IsSquareAttackedByWhite(FileOf(s), RankOf(s)); }
bool AttackedByBlack(const TChessboard& b, uint8_t s) { return b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)); }

// The state of one run of the row: P0 the position judged, P1 before the
// reply, P2 before White's last move.
struct TUnblockRun {
    TPruneFrame& m_Frame;
    TChessboard& m_P0;
    TChessboard* m_pP1;
    TChessboard* m_pP2;
    TSearchContext& m_Ctx;
    uint8_t m_byFlights;  // the black king's flights, king lifted
    bool m_bPawnCondition;
    uint8_t m_byCount;  // list entries
    uint8_t m_byFrom, m_byTo;  // the reply

    // The reply took a white bishop, rook, queen or knight.
    bool TookFigure() const { return (m_pP1->m_aBoard[m_byTo] & KIND_MASK) >= KIND_BISHOP; }
    // White's last move took something and was no pass.
    bool WhiteCaptured() const {
        const TMove& w = m_pP1->m_LastMove;
        return m_pP2 != nullptr && w.m_byFrom != w.m_byTo && m_pP2->m_aBoard[w.m_byTo] != NO_PIECE;
    }
    bool KingOnEdge() const { return BlackKingEdgeDistance(m_P0) == 0; }
    TStep Mark() const {
        m_Frame.Mark(0x80);
        return TStep::Next;
    }
    TStep KeepOrNext() const { return m_Frame.m_bProbeUncertain ? TStep::Next : TStep::Keep; }
    TStep Threats() const { return CanWhiteForceMateByThreats(m_P0) ? TStep::Next : TStep::Cut; }
};

// The black figures White has won since the start minus the white ones it
// has lost.
int FigureBalance(const TChessboard& b) {
    const TStartMaterial s = ProblemStartMaterial(b);
    const uint8_t* n = b.m_aPieceCounts;
    return int8_t(s.m_byStartBlackFigures - s.m_byStartWhiteFigures - material::BlackFigures(n) + material::WhiteFigures(n));
}

// Another listed figure stands more than a king step from its listed square.
bool IsOtherListedFigureFar(const TUnblockRun& u, uint8_t i) {
    if (u.m_byCount <= 1) return false;
    for (uint8_t j = 0; j < u.m_byCount; ++j) {
        const uint8_t s = u.m_P0.m_aDLFUBoardSquares[j];
        if (j != i && s < 64 && KingDistance(s, u.m_Ctx.m_aDLFUSquares[j]) > 1) return true;
    }
    return false;
}

// The black king in a corner behind a white rook on the diagonal towards the
// centre, backed by a white bishop or queen further along it: the battery
// holds the king whatever the listed figure does.
bool IsCornerBatteryHolding(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    if (!IsCorner(k) || b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WQ] < 2) return false;
    const int df = FileOf(k) == 0 ? 1 : -1, dr = RankOf(k) == 0 ? 1 : -1;
    int f = FileOf(k) + df, r = RankOf(k) + dr;
    if (b.m_aBoard[SquareOf(f, r)] != WHITE_ROOK || !IsOnWhiteHeavyPieceLine(b, uint8_t(f), uint8_t(r))) return false;
    for (f += df, r += dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        const uint8_t c = b.m_aBoard[SquareOf(f, r)];
        if (c != NO_PIECE) return (c & 0x44) == 0x44;
    }
    return false;
}

// The short probes, by the half-moves left m: a mate in one, then on the
// position itself with three left, then on a copy cut to the probe's depth;
// above seven the king-distance solvers when no other listed figure is far.
// 0 no mate, 1 mate, 2 only excused replies escape.
enum class TLadder : uint8_t { MateInThree, MateInTwo, Check };

uint8_t RunLadder(const TUnblockRun& u, uint8_t i, TLadder ladder) {
    TChessboard& b = u.m_P0;
    const int m = b.m_shPliesLeft;
    u.m_Ctx.m_byDLFUTestIndex = i;  // the excused-reply solvers read it
    if (m <= 1) return IsMateInOne(b);
    if (m <= 3) {
        if (ladder == TLadder::Check) return IsMateInTwoByCheckSingleReply(b);
        return IsMateInTwo(b);
    }
    const bool nearSolver = m > 7 && !IsOtherListedFigureFar(u, i);
    if (ladder == TLadder::MateInThree && m <= 5) return FindMateIn2Or3WithTempRegisterAllMoves(b);
    TChessboard* copy = ShortProbeBoard(b, ladder == TLadder::MateInThree ? 5 : 3);
    if (copy == nullptr) return 0;
    switch (ladder) {
    case TLadder::MateInThree:
        return nearSolver ? FindMateInThreeNearKing(*copy) : FindMateIn2Or3WithTempRegisterAllMoves(*copy);
    case TLadder::MateInTwo: return nearSolver ? FindMateInTwoNearKing(*copy) : IsMateInTwo(*copy);
    case TLadder::Check:
        return nearSolver ? FindMateInTwoByCheckNearKing(*copy) : IsMateInTwoByCheckSingleReply(*copy);
    }
    return 0;
}

// A ladder answer read the common way: 2 notes the uncertain probe and goes
// on, a mate keeps (or goes on after an uncertain probe), none falls to
// `none`.
template <typename None>
TStep ReadLadder(const TUnblockRun& u, uint8_t answer, None&& none) {
    if (answer == 2) {
        u.m_Frame.m_bProbeUncertain = true;
        return TStep::Next;
    }
    return answer != 0 ? u.KeepOrNext() : none();
}

// ---------------------------------------------------------------- rooks and queens

TStep ProbeBranch(const TUnblockRun& u, uint8_t i, uint8_t nearFigures) {
    TChessboard& b = u.m_P0;
    if (nearFigures == 0 && CountWhiteNonPawnsAroundBlackKing(b) >= 2 && CountWhiteNonPawnsNearBlackKing(b) >= 3)
        return TStep::Next;
    if (HasWhiteMoveForcingOnlyReply(b, 7)) return TStep::Next;
    return ReadLadder(u, RunLadder(u, i, TLadder::MateInTwo), [&] {
        if (b.m_shPliesLeft < 5 || b.m_aPieceCounts[PC_WQ] < 2 || CountWhiteQueensBearingOnBlackKing(b) < 2 ||
            !FindMatePlain(b))
            return TStep::Cut;
        return TStep::Next;
    });
}

TStep CheckBranch(const TUnblockRun& u, uint8_t i) {
    if (CanWhiteForceMateByChecks(u.m_P0)) return TStep::Next;
    return ReadLadder(u, RunLadder(u, i, TLadder::Check), [&] { return u.Threats(); });
}

TStep LinePieceBranch(const TUnblockRun& u, uint8_t i) {
    TChessboard& b = u.m_P0;
    const uint8_t s = u.m_byTo, c = u.m_Ctx.m_aDLFUSquares[i];
    if (IsCorner(s) && !u.TookFigure()) return TStep::Next;
    if (KingDistance(s, c) <= 1) return TStep::Next;
    if (u.m_Ctx.m_bDLFUProbeSquaresSet && u.m_Ctx.m_DLFUProbeSquares.Contains(c) && u.m_pP2 != nullptr) {
        const uint8_t g = u.m_pP2->m_aDLFUBoardSquares[i];
        if (g < 64 && KingDistance(g, c) <= 1) return TStep::Next;
    }
    if (IsCornerBatteryHolding(b)) return TStep::Next;
    if (!u.TookFigure()) {
        if (IsSquareCapturableByWhitePawn(b, int8_t(FileOf(s)), int8_t(RankOf(s)))) return u.Mark();
        if (AttackedByWhite(b, s) && (!AttackedByBlack(b, s) || CanWhiteSecurePromotionNearSquare(b, s)))
            return u.Mark();
    }
    int balance = FigureBalance(b);
    if ((balance == 0 || balance == 1) && HasWhitePawnThreateningPromotion(b)) ++balance;
    if (balance <= 0) return CheckBranch(u, i);
    const uint8_t nearFigures = CountBlackFiguresNearBlackKing(b, s);
    if (balance == 1) return u.m_byFlights > 1 ? CheckBranch(u, i) : ProbeBranch(u, i, nearFigures);
    if (b.m_nHeuristics & SH_SEASNAKE) return u.Mark();
    return ProbeBranch(u, i, nearFigures);
}

// ---------------------------------------------------------------- other figures

// The moved figure blocked the key figure's line: Black's only guard of the
// key figure's target stepped onto the line between the key figure and the
// black king, which the key figure cannot take.
bool BlocksKeyFigureLine(const TUnblockRun& u) {
    TChessboard& b = u.m_P0;
    if (!(b.m_nHeuristics & SH_KEYWHITEFIGURE) || b.m_chWhiteChecker >= 0) return false;
    uint8_t line[2] = {NO_SQUARE, 0};
    FindKeyWhiteFigureLine(b, line);
    const uint8_t l = line[0], t = u.m_Ctx.m_byKeyPinnedSquare, s = u.m_byTo, k = b.BlackKingSquare();
    if (l > 63 || t > 63 || !(b.m_aBoard[t] & COLOUR_BLACK)) return false;
    uint8_t guards[64];
    uint8_t n = u.m_pP1->ListBlackAttackersOfSquareWithXRay(FileOf(t), RankOf(t), guards);
    if (KingDistance(k, t) == 1 && !u.m_pP1->IsAttackedByWhiteWithSquareLifted(FileOf(t), RankOf(t), u.m_byFrom))
        guards[n++] = k;
    if (n != 1 || (guards[0] & 63) != u.m_byFrom || !IsSquareBetween(s, l, k)) return false;
    const int df = int(FileOf(k)) - FileOf(t), dr = int(RankOf(k)) - RankOf(t);
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    uint8_t between = NO_SQUARE;
    int occupied = 0;
    for (int f = FileOf(t) + sf, r = RankOf(t) + sr; SquareOf(f, r) != k; f += sf, r += sr)
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) ++occupied, between = SquareOf(f, r);
    return occupied == 1 && between == s && !DoesPieceAttackSquare(b, s, l);
}

// Neighbours of the black king on inner squares (b2..g7) free of black men
// and not attacked by White, the king lifted.
int CountInnerFlights(TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    TLiftedPiece lifted(b, k);
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(k) + df, r = RankOf(k) + dr;
            if ((df == 0 && dr == 0) || f < 1 || f > 6 || r < 1 || r > 6) continue;
            const uint8_t s = SquareOf(f, r);
            if (!(b.m_aBoard[s] & COLOUR_BLACK) && !AttackedByWhite(b, s)) ++n;
        }
    return n;
}

// After a ladder found nothing: a figure that bore on its king's zone from a
// root square kept with the list, and no longer does, may still let White
// mate in four by its checks.
TStep FallBack(const TUnblockRun& u) {
    TChessboard& b = u.m_P0;
    if (b.m_shPliesLeft < 7) return u.Threats();
    if (!u.m_Ctx.m_DLFUProbeSquares.Contains(TraceSquareBackToRoot(b, u.m_byTo))) return u.Threats();
    if (!DoesFigureBearOnBlackKingZone(*u.m_pP1, u.m_byFrom) || DoesFigureBearOnBlackKingZone(b, u.m_byTo))
        return u.Threats();
    if (u.m_byFlights > 1 || CountWhitePiecesReachingBlackKingZone(b) < 2 || !HasWhiteCheckWithUncapturableCheckerQuick(b))
        return u.Threats();
    return FindShortMateForPruning(b, 4) ? TStep::Next : u.Threats();
}

// 1 for a forcing line, else the chosen ladder's answer.
uint8_t Evaluate(const TUnblockRun& u, uint8_t i) {
    TChessboard& b = u.m_P0;
    const int score = CountWhitePiecesCapturingAroundBlackKing(b) + (KingsDistance(b) <= 3 ? 1 : 0);
    const int freeFigures = material::BlackFigures(b.m_aPieceCounts) - u.m_byCount;
    if (HasWhiteMoveForcingOnlyReply(b, 7)) return 1;
    return RunLadder(u, i, score >= 4 && freeFigures <= 1 ? TLadder::MateInThree : TLadder::MateInTwo);
}

TStep OtherFigureBranch(const TUnblockRun& u, uint8_t i) {
    TChessboard& b = u.m_P0;
    const uint8_t s = u.m_byTo, c = u.m_Ctx.m_aDLFUSquares[i];
    const uint8_t* n = b.m_aPieceCounts;
    const uint32_t mask = b.m_nHeuristics;
    const int m = b.m_shPliesLeft;
    if (b.m_aBoard[s] == BLACK_PAWN && u.m_bPawnCondition) return TStep::Next;
    if ((mask & SH_KEEPKINGONTHEEDGE) && u.m_Ctx.m_bKeepKingOnEdgeStrict) {
        if (n[PC_BR] + n[PC_BQ] - CountListedBlackHeavyPieces(b) > 0) return TStep::Next;
        if (u.WhiteCaptured() && (u.m_pP2->m_aBoard[u.m_pP1->m_LastMove.m_byTo] & (COLOUR_BLACK | kLineBits)) ==
                                     (COLOUR_BLACK | kLineBits))
            return TStep::Next;
    }
    bool big = u.TookFigure();
    if (big && (HasRunawayWhitePawnAgainstLoneFigure(b, s) || IsOnlyBlackMoveExceptQuietLineMoves(*u.m_pP1, b.m_LastMove)))
        big = false;
    const bool edge = FileOf(s) == 0 || FileOf(s) == 7 || s <= 8 || s >= 55;
    if (!big && edge && !(mask & SH_SWEEPINGWHITEROOK)) return TStep::Next;
    if (KingDistance(s, c) <= 1) return TStep::Next;
    if (BlocksKeyFigureLine(u)) return TStep::Next;
    const int balance0 = FigureBalance(b);
    if (n[PC_WQ] > 0 && u.KingOnEdge() && material::WhiteFigures(n) > 1 &&
        n[PC_BQ] + n[PC_BR] == CountHeldListedBlackQueens(b) + CountHeldListedBlackRooks(b) && balance0 > 0) {
        // Every black heavy piece is still held: the figure is let go for the
        // other replies from the same position.
        const TMove& w = u.m_pP1->m_LastMove;
        if (w.m_byFrom == w.m_byTo || !u.WhiteCaptured()) u.m_pP1->m_aDLFUBoardSquares[i] = NO_SQUARE;
        return TStep::Next;
    }
    const bool takeable = IsSquareCapturableByWhitePawn(b, int8_t(FileOf(s)), int8_t(RankOf(s))) ||
                          (AttackedByWhite(b, s) && !AttackedByBlack(b, s));
    if (takeable && !big) return u.Mark();
    if (takeable && m > 1 && IsMateInTwoByCaptureOnSquare(b, s)) return TStep::Next;
    if (IsCornerBatteryHolding(b)) return TStep::Next;
    int v = balance0;
    if ((v == 0 || v == 1) && HasWhitePawnThreateningPromotion(b)) ++v;
    int nearFigures = -1;
    if (v > 0) {
        nearFigures = CountBlackFiguresNearBlackKing(b, s);
        if (v >= 2 && (mask & SH_SEASNAKE)) return TStep::Next;
    }
    if (v - nearFigures >= 1 && v - u.m_byFlights - nearFigures >= 1) {
        if (nearFigures == 0 && CountWhiteNonPawnsAroundBlackKing(b) >= 2 && CountWhiteNonPawnsNearBlackKing(b) >= 3)
            return TStep::Next;
        return ReadLadder(u, Evaluate(u, i), [&] { return FallBack(u); });
    }
    const auto checkLadder = [&] {
        if (HasWhiteMoveForcingOnlyReply(b, 7)) return TStep::Next;
        return ReadLadder(u, RunLadder(u, i, TLadder::Check), [&] { return FallBack(u); });
    };
    if (n[PC_WQ] > 0) {
        if (v > 0 && material::WhiteFigures(n) > 1 && CountInnerFlights(b) <= 1 &&
            (m <= 1 || HasWhiteCheckWithUncapturableCheckerQuick(b)))
            return TStep::Next;
        if (u.KingOnEdge() && !big) {
            const uint8_t a = Evaluate(u, i);
            if (a == 2) u.m_Frame.m_bProbeUncertain = true;
            return a != 0 ? TStep::Next : FallBack(u);
        }
        return checkLadder();
    }
    const TMove& w = u.m_pP1->m_LastMove;
    if (!u.KingOnEdge() || !u.WhiteCaptured() || w.m_byFrom == w.m_byTo) return checkLadder();
    if (HasWhiteMoveForcingOnlyReply(b, 7)) return TStep::Next;
    return ReadLadder(u, RunLadder(u, i, TLadder::MateInTwo), [&] { return FallBack(u); });
}

// ---------------------------------------------------------------- the two walks

TStep BoardListWalk(TUnblockRun& u) {
    for (uint8_t i = 0; i < u.m_byCount; ++i) {
        const uint8_t s = u.m_P0.m_aDLFUBoardSquares[i];
        if (s > 63 || s != u.m_byTo) continue;
        const TStep step = (u.m_P0.m_aBoard[s] & kLineBits) ? LinePieceBranch(u, i) : OtherFigureBranch(u, i);
        if (step != TStep::Next) return step;
    }
    return TStep::Next;
}

TStep ContextListWalk(TUnblockRun& u) {
    TChessboard& b = u.m_P0;
    for (uint8_t i = 0; i < u.m_byCount; ++i) {
        const uint8_t c = u.m_Ctx.m_aDLFUSquares[i];
        if (u.m_byFrom != c) continue;
        // A piece that entered the listed square during the line is not the
        // listed figure.
        bool entered = false;
        for (const TChessboard* p = u.m_pP1; p != nullptr && p->m_pParent != nullptr; p = p->m_pParent)
            entered |= p->m_LastMove.m_byTo == c;
        if (entered) continue;
        if (HasForcedMateByUncapturableChecks(b, 7)) return TStep::Keep;
        if (u.TookFigure() || AttackedByBlack(b, u.m_byTo) || !AttackedByWhite(b, u.m_byTo)) return TStep::Cut;
    }
    return TStep::Next;
}

// Black can take the checker on `x` of the position after a check: a piece
// other than the king (pins respected), or the king next to it where White
// does not guard the square once the checker is gone.
bool CanBlackTakeChecker(TChessboard& c, uint8_t x) {
    uint8_t taker = 0;
    if (c.FindBlackNonKingPieceCapturingOnSquare(FileOf(x), RankOf(x), &taker)) return true;
    return KingDistance(c.BlackKingSquare(), x) == 1 && !c.IsAttackedByWhiteWithSquareLifted(FileOf(x), RankOf(x), x);
}

// The white line piece that checks the black king of `c` from a square other
// than `t`: the discovering piece of a double check; NO_SQUARE when none.
uint8_t FindDiscoveringChecker(const TChessboard& c, uint8_t t) {
    const uint8_t k = c.BlackKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            int f = FileOf(k) + df, r = RankOf(k) + dr;
            while (f >= 0 && f < 8 && r >= 0 && r < 8 && c.m_aBoard[SquareOf(f, r)] == NO_PIECE) f += df, r += dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t s = SquareOf(f, r), code = c.m_aBoard[s];
            const uint8_t needs = (df == 0 || dr == 0) ? KIND_ROOK : KIND_BISHOP;
            if (s != t && (code & COLOUR_WHITE) && (code & needs)) return s;
        }
    return NO_SQUARE;
}

// The chains of checks of the row: each check leaves Black a single reply
// that escapes a mate in one (or none); a reply that takes on the check's
// target ends the chain unless the queen rule let the check through.
enum class TChainKind : uint8_t { QueenRule, Uncapturable };

bool ForcedMateByCheckChain(TChessboard& b, int limit, TChainKind kind, bool mateInOneFirst) {
    if (mateInOneFirst && IsMateInOne(b)) return true;
    const int n = std::min<int>(b.m_shPliesLeft, limit);
    if (n <= 1) return false;
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t count = ffm::GenerateWhiteChecks(b, checks);
    const uint8_t* pc = b.m_aPieceCounts;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        TMove check = checks[i];
        const uint8_t mover = b.m_aBoard[check.m_byFrom];
        const bool occupied = b.m_aBoard[check.m_byTo] != NO_PIECE;
        if (MakeWhiteMove(*child, check) == MOVE_REFUSED) continue;
        const int8_t x = child->m_chBlackChecker;
        bool queenRule = false;
        if (kind == TChainKind::Uncapturable && x == 64) {
            // A double check counts its discovering piece like a discovered
            // check: it is not followed when Black attacks that piece.
            const uint8_t d = FindDiscoveringChecker(*child, check.m_byTo);
            if (d != NO_SQUARE && AttackedByBlack(*child, d)) continue;
        } else if (x >= 0 && x < 64) {
            const bool discovered = uint8_t(x) != check.m_byTo;
            const bool takes = kind == TChainKind::Uncapturable && discovered ? AttackedByBlack(*child, uint8_t(x))
                                                                              : CanBlackTakeChecker(*child, uint8_t(x));
            if (takes) {
                if (kind == TChainKind::Uncapturable) continue;
                queenRule = pc[PC_WQ] > 0 && occupied && (pc[PC_WQ] >= 2 || mover != WHITE_QUEEN) &&
                            CountBlackKingFlightsKingLifted(b) <= 1;
                if (!queenRule) continue;
            }
        }
        TMove reply{};
        const uint8_t answer = FindOnlyBlackReplyWithKingConfined(*child, reply, NO_SQUARE);
        if (answer == 0) continue;
        if (answer >= 2) return true;
        if (reply.m_byTo == check.m_byTo && !queenRule) continue;
        TChessboard* next = PrepareChild(*child);
        if (next == nullptr) return false;
        if (int8_t(MakeBlackMove(*next, reply, false)) > 0 && ForcedMateByCheckChain(*next, n - 2, kind, true))
            return true;
    }
    return false;
}

}  // namespace

bool CanWhiteForceMateByThreats(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return false;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t count = node_support::GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove move = moves[i];
        if (MakeWhiteMove(*c, move) == MOVE_REFUSED) continue;
        const uint8_t k = c->BlackKingSquare();
        if (HasBlackKingFlightFromSquare(*c, FileOf(k), RankOf(k))) continue;
        bool lineMoves = false;
        for (uint8_t s = 0; s < 64 && !lineMoves; ++s)
            if (c->m_aBoard[s] == BLACK_ROOK || c->m_aBoard[s] == BLACK_QUEEN)
                lineMoves = CanBlackPieceOnSquareMoveLegally(*c, FileOf(s), RankOf(s));
        if (lineMoves || c->m_chBlackChecker >= 0 || !HasWhiteMateInOneThreat(*c)) continue;
        TMove reply{};
        const uint8_t r = FindOnlyBlackReplyToMateInOne(*c, reply);
        if (r == 2) return true;
        if (r == 0 || b.m_aBoard[reply.m_byTo] != NO_PIECE) continue;
        TChessboard* d = PrepareChild(*c);
        if (d == nullptr) return false;
        if (int8_t(MakeBlackMove(*d, reply, false)) > 0 && CanWhiteForceMateByThreats(*d)) return true;
    }
    return false;
}

bool CanWhiteForceMateByChecks(TChessboard& b) {
    return ForcedMateByCheckChain(b, 7, TChainKind::QueenRule, false);
}

bool CanWhiteForceMateByChecksWithin(TChessboard& b, int limit) {
    return ForcedMateByCheckChain(b, limit, TChainKind::QueenRule, true);
}

bool HasForcedMateByUncapturableChecks(TChessboard& b, int limit) {
    return ForcedMateByCheckChain(b, limit, TChainKind::Uncapturable, true);
}

bool IsOnWhiteHeavyPieceLine(const TChessboard& b, uint8_t file, uint8_t rank) {
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        if (c != WHITE_ROOK && c != WHITE_QUEEN) continue;
        const bool sameFile = FileOf(s) == file, sameRank = RankOf(s) == rank;
        if (sameFile == sameRank) continue;  // neither, or the square itself
        const int sf = sameFile ? 0 : (FileOf(s) > file ? 1 : -1), sr = sameRank ? 0 : (RankOf(s) > rank ? 1 : -1);
        int between = 0;
        for (int f = file + sf, r = rank + sr; SquareOf(f, r) != s; f += sf, r += sr)
            if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) ++between;
        if (between <= 1) return true;
    }
    return false;
}

uint8_t CountWhiteQueensBearingOnBlackKing(const TChessboard& b) {
    uint8_t n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN && DoesFigureBearOnBlackKingZone(b, s)) ++n;
    return n;
}

uint8_t CountWhitePiecesCapturingAroundBlackKing(const TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    TSmallSquareList pieces{};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(k) + df, r = RankOf(k) + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            uint8_t out[64];
            const uint8_t count = b.ListWhitePiecesCapturingOnSquare(uint8_t(f), uint8_t(r), out);
            for (uint8_t j = 0; j < count && pieces.m_byCount < 23; ++j) pieces.AddUnique(out[j] & 63);
        }
    return pieces.m_byCount;
}

bool IsOnlyBlackMoveExceptQuietLineMoves(TChessboard& p1, const TMove& reply) {
    if (p1.m_chBlackChecker >= 0) return false;
    TMove moves[MAX_MOVES];
    const uint8_t count = CollectLegalBlackMoves(p1, moves);
    for (uint8_t i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.m_byFrom == reply.m_byFrom && m.m_byTo == reply.m_byTo) continue;
        const uint8_t kind = p1.m_aBoard[m.m_byFrom] & KIND_MASK;
        const bool capture = p1.m_aBoard[m.m_byTo] != NO_PIECE;
        switch (kind) {
        case KIND_KING:
            // Steps only: castling is no way out.
            if (std::abs(int(FileOf(m.m_byTo)) - int(FileOf(m.m_byFrom))) <= 1) return false;
            break;
        case KIND_KNIGHT: return false;
        case KIND_PAWN:
            // Single steps and captures (en passant too); not the double step.
            if (std::abs(int(m.m_byTo) - int(m.m_byFrom)) != 16) return false;
            break;
        default:
            if (capture) return false;  // a line piece's capture of the first man
        }
    }
    return true;
}

bool IsMateInTwoByCaptureOnSquare(TChessboard& b, uint8_t square) {
    TMove moves[MAX_MOVES];
    const uint8_t count = CollectLegalWhiteMoves(b, moves);
    for (uint8_t i = 0; i < count; ++i) {
        if (moves[i].m_byTo != square) continue;
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove capture = moves[i];
        if (MakeWhiteMove(*c, capture) == MOVE_REFUSED) continue;
        // A mate, or every reply mated at once; stalemate is no mate.
        if (node_support::AllRepliesLose(*c, [](TChessboard& after) { return IsMateInOne(after); })) return true;
    }
    return false;
}

// White takes on the square, and whatever Black takes back with, a white
// pawn of the seventh rank promotes at once.
bool CanWhiteSecurePromotionNearSquare(TChessboard& b, uint8_t square) {
    if (b.m_shPliesLeft <= 2) return false;
    bool seventh = false;
    for (uint8_t s = 48; s < 56 && !seventh; ++s) seventh = b.m_aBoard[s] == WHITE_PAWN;
    if (!seventh) return false;
    TMove captures[16];
    const uint8_t n = b.GenerateLegalWhiteCapturesOnSquare(square, captures);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove capture = captures[i];
        if (MakeWhiteMove(*c, capture) == MOVE_REFUSED) continue;
        TMove retakes[NODE_MOVE_LIST_SIZE];
        const uint8_t m = ListBlackCapturesOfSquare(*c, square, retakes);
        bool secured = true;
        for (uint8_t j = 0; j < m && secured; ++j) {
            TChessboard* g = PrepareChild(*c);
            if (g == nullptr) return false;
            const uint8_t made = MakeBlackMove(*g, retakes[j], false);
            if (made == MOVE_REFUSED) continue;
            secured = made == MOVE_MADE && HasWhitePawnPromotingNow(*g);
        }
        if (secured) return true;
    }
    return false;
}

// Pawns against at most one black figure: a white pawn Black cannot catch,
// while no white pawn could take the figure on the square anyway.
bool HasRunawayWhitePawnAgainstLoneFigure(TChessboard& b, uint8_t square) {
    const uint8_t* n = b.m_aPieceCounts;
    if (material::WhiteFigures(n) != 0 || material::BlackFigures(n) > 1) return false;
    if (IsSquareCapturableByWhitePawn(b, int8_t(square & 7), int8_t(square >> 3))) return false;
    for (uint8_t p = 8; p < 56; ++p)
        if (b.m_aBoard[p] == WHITE_PAWN && IsWhitePassedPawnUnstoppable(b, p & 7, p >> 3)) return true;
    return false;
}

TRowOutcome DontLetFigureUnblockRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    TSearchContext& ctx = f.Context();
    const uint8_t* n = b.m_aPieceCounts;
    const uint8_t flights = CountBlackKingFlightsKingLifted(b);
    if (ctx.m_bBishopBlockadesPawns && material::BlackFigures(n) <= 1 && flights <= 1) return RowPasses();
    if (material::WhiteFigures(n) == 0) {
        // Pawns alone cannot make up for a freed figure unless one is far on.
        const int8_t s = int8_t(FindLastWhitePawnSquare(b));
        if (s < 32) return DoubtfulCut(SH_DONTLETFIGUREUNBLOCK);
        if (s < 40 && HasMobileBlackFigure(b) > 0) return DoubtfulCut(SH_DONTLETFIGUREUNBLOCK);
    }
    TChessboard* p1 = b.m_pParent;
    if (p1 == nullptr) return RowPasses();
    TUnblockRun u{f,
                  b,
                  p1,
                  p1->m_pParent,
                  ctx,
                  flights,
                  ctx.m_bBishopBlockadesPawns && n[PC_BP] < 5 && flights <= 1,
                  uint8_t(std::min<int>(ctx.m_byDLFUCount, 8)),
                  b.m_LastMove.m_byFrom,
                  b.m_LastMove.m_byTo};
    switch (ctx.m_bDLFUPerBoard ? BoardListWalk(u) : ContextListWalk(u)) {
    case TStep::Keep: return RowKeeps();
    case TStep::Cut: return DoubtfulCut(SH_DONTLETFIGUREUNBLOCK);
    case TStep::Next: break;
    }
    return RowPasses();
}
