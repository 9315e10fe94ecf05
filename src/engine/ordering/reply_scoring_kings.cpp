// The scoring of a black king reply: towards or away from the edge (by the
// king-edge value and the confinement heuristics), flights won or lost, the
// chase of a lone white pawn, what the king finds around its new square and
// abandons around its old one, its distance to the black pawns White can
// win, and the second pass's flight count.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/active_material.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_neighbourhood_material.h"
#include "engine/predicates/pawn_paths.h"
#include "engine/predicates/pawn_stop.h"
#include "engine/predicates/promotion_races.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/predicates/safe_checks.h"
#include "engine/predicates/detail/effective_count.h"
#include "board/detail/rules.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/predicates/white_checks.h"
#include "engine/predicates/candidate_appenders.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

// Distance to the nearer edge, indexed by file or by rank.
constexpr int kEdgeTable[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// Runs from 0 in a corner to 6 on the four centre squares; square 27, on file 3 and rank 3, gives
// 3 + 3.
int EdgeSum(uint8_t square) { return kEdgeTable[FileOf(square)] + kEdgeTable[RankOf(square)]; }
// The distance to the nearest edge of the board, 0 anywhere on the rim.
int EdgeMin(uint8_t square) { return std::min(kEdgeTable[FileOf(square)], kEdgeTable[RankOf(square)]); }
bool OnBoardEdge(uint8_t square) { return FileOf(square) == 0 || FileOf(square) == 7 || RankOf(square) == 0 || RankOf(square) == 7; }
bool HasHeavy(const TChessboard& b) { return b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WQ] != 0; }

// Rule 18: Black's bare king against king and one pawn. True when it applied.
bool ScoreLonePawnChase(TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    const uint8_t* pc = node.m_aPieceCounts;
    if (!(node.m_shSearchFlags & 0x400) || pc[PC_WP] != 1 || pc[PC_WR] + pc[PC_WQ] != 0) return false;
    const int p = FirstSquareHolding(node, WHITE_PAWN);
    if (p < 0) return false;
    if (To(s) == p) {
        s.m_shMajor -= pc[PC_WB] + pc[PC_WN] <= 1 ? 3 : 1;
        return true;
    }
    auto distance = [&](uint8_t sq) {
        // The distance is measured to the square in front of the pawn, one rank further up, and
        // not to the pawn itself.
        const int df = std::abs(FileOf(sq) - (p & 7)), dr = std::abs(RankOf(sq) - ((p >> 3) + 1));
        return 2 * std::max(df, dr) + std::min(df, dr);
    };
    // The longer leg counts double and the shorter one breaks ties. With the pawn on 28 the goal
    // is file 4, rank 4: from 62 the legs are 2 and 3, giving 8, and from 53 they are 1 and 2,
    // giving 5, so this step brings 3 minor points.
    s.m_shMinor += int8_t(distance(To(s)) - distance(From(s)));
    return true;
}

// Rule 19: the change of the king-edge value, weighed by the search flags.
// Gives what it added to the minor score.
int ScoreEdgeChange(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    // The edge value is higher at the edge, so a positive change means that the king was driven
    // outwards, and it moves the reply back.
    const int d = KingEdgeValueOf(r, node.m_shSearchFlags) - a.m_chKingEdge;
    int f = d;
    bool weigh = !(node.m_shSearchFlags & SF_FEW_BLACK_KING_NEIGHBOURS);
    if (weigh && a.m_bPawnCapture) {
        if (a.m_bQuick) {
            f = 0;
            // Clearing weigh along with f matters: a zero that was forced here must not earn the
            // bonus that the next block gives to a true zero change.
            weigh = false;
        } else {
            // The change is dropped once the king keeps more than x flights. One flight is the
            // limit when the white king is more than three squares away or White has at most one
            // figure; otherwise it is two.
            const int x = KingDistance(r.WhiteKingSquare(), r.BlackKingSquare()) > 3 || WhiteFigureCount(r) <= 1 ? 1 : 2;
            if (s.m_byReplyFlights > x) {
                f = 0;
                weigh = false;
            }
        }
    }
    if (weigh && (node.m_shSearchFlags & 0x2)) {
        if (f == 0) {
            if ((r.m_shBoardFlags & BF_EDGE_DISTANCE) == 0 && node.m_aPieceCounts[PC_WR] + node.m_aPieceCounts[PC_WQ] < 2)
                s.m_shMajor -= 2;
        } else if (std::abs(f) >= 4) {
            // Large changes are stretched in their own direction: 4 becomes 12 and -4 becomes -12.
            f += f > 0 ? 8 : -8;
        }
        // A king that takes a figure is not held back for going towards the edge.
        if (f > 0 && Captures(s) && ReducedValue(s.m_byCapturedKind, node, a, false) >= 2) f = 0;
    }
    // Under SH_ASSERTBLACKKINGSURROUNDED a change of zero or more is withheld when the king lands
    // off the edge. The function then returns 0, so that StepC has nothing to take back.
    if (!(node.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) || f < 0 || OnBoardEdge(To(s))) {
        s.m_shMinor += int16_t(f);
        return f;
    }
    return 0;
}

// Tests the pawn's step straight ahead, so a pawn on the king's own file never counts as pinned
// here. n must be at least 8.
bool IsBlackPawnPinned(const TChessboard& b, uint8_t n) { return !IsPawnMoveLegal(b, n, n - 8, true); }

bool FewWhiteFigures(const TChessboard& b) {
    const int n = WhiteFigureCount(b);
    return n <= 1 || (n == 2 && !HasHeavy(b));
}

// The square scan around the king's new square (step A) and its old one
// (step B).
class TNeighbourScan {
public:
    // edgeChange is held by reference: StepC clears the caller's value through it. The
    // strict-capture test is made once, since it depends on the reply's board and not on the
    // neighbour square.
    TNeighbourScan(const TReplyAnalysis& a, TReplyScore& s, int& edgeChange)
        : a_(a), s_(s), node_(*s.m_pNode), r_(*s.m_pReply), edgeChange_(edgeChange),
          gateOpen_(IsStrictCaptureBoard(*s.m_pReply)) {}

    void Run() {
        const uint8_t t = To(s_), f = From(s_);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                if (OnBoard(FileOf(t) + df, RankOf(t) + dr)) AroundNewSquare(uint8_t(SquareOf(FileOf(t) + df, RankOf(t) + dr)), dr);
                // The old square is looked at only when the king won less than 2 by its step. Both
                // board tests work on files and ranks, so a neighbour beyond the rim is skipped
                // instead of wrapping to the next rank.
                if (s_.m_byCapturedValue < 2 && OnBoard(FileOf(f) + df, RankOf(f) + dr))
                    AroundOldSquare(uint8_t(SquareOf(FileOf(f) + df, RankOf(f) + dr)));
            }
    }

private:
    void AroundNewSquare(uint8_t n, int dr) {
        // Pieces are read from the node. Only the king's two squares can differ after its step,
        // and neither is its own neighbour in the scan of the new square.
        const uint8_t p = node_.m_aBoard[n];
        if ((p & COLOUR_WHITE) && p != WHITE_KING) WhitePiece(n, p);
        else if (p == BLACK_PAWN) BlackPawn(n, dr);
    }

    // A white piece the king can go for next.
    void WhitePiece(uint8_t n, uint8_t p) {
        const uint8_t f = FileOf(n), r = RankOf(n);
        // A piece that the king already touched before the step is no new target, and one that
        // White covers after the step cannot be taken.
        if (KingDistance(n, node_.BlackKingSquare()) <= 1 || r_.IsSquareAttackedByWhite(f, r)) return;
        if (!a_.m_bShort && CanWhitePieceCaptureBlackFigure(node_, n)) return;
        const uint8_t* pc = node_.m_aPieceCounts;
        // With play elsewhere Black need not hurry after a pawn, so only then is a pawn examined
        // further. Figures, and pawns when Black has nothing else, bring the full major point.
        const bool blackHasPlay = a_.m_byBlackFigures >= 2 || pc[PC_BR] + pc[PC_BQ] != 0 ||
                                  a_.m_CapturablePawns.m_byCount != 0 || a_.m_FlaggedPawns.m_byCount != 0;
        if (p != WHITE_PAWN || !blackHasPlay) {
            s_.m_shMajor -= 1;
            return;
        }
        bool pawnAbove = false;
        for (int q = n + 8; q < 56; q += 8) pawnAbove |= node_.m_aBoard[q] == WHITE_PAWN;
        // One reason is enough to call the pawn stopped: a pawn or the white king in the way, a
        // lead of at least 9 in material, or Black's control of the last rank with the pawn
        // lifted.
        const bool stopped = HasPawnOrWhiteKingAheadOnNearbyFiles(node_, f, r) || pawnAbove ||
                             Material(node_, false) >= Material(node_, true) + 9 ||
                             CanBlackCaptureOnSquareWithSquareLifted(node_, f, 7, n);
        if (stopped) s_.m_shMinor -= 1;
        else s_.m_shMajor -= 1;  // a runner Black cannot stop
    }

    // The result is read as a signed byte, and zero or less counts as a promotion.
    bool PromotesAfter(uint8_t n) { return int8_t(EvaluateBlackPawnPromotionOnFile(r_, int8_t(FileOf(n)), int8_t(RankOf(n)))) <= 0; }

    void BlackPawn(uint8_t n, int dr) {
        const uint8_t f = FileOf(n), r = RankOf(n);
        const bool listed = a_.m_CapturablePawns.Contains(n);
        const bool whiteTakes = EvaluateWhiteCaptureOnSquare(r_, f, r) != 0;
        const bool secondRank = !a_.m_bShort && r == 1;
        if (listed) {
            // White could win this pawn before the step and no longer can: the reply moves back,
            // by less when White still has a heavy piece.
            if (!whiteTakes) {
                s_.m_shMinor += HasHeavy(r_) ? 1 : 4;
                return;
            }
            const bool pinnedBefore = IsBlackPawnPinned(node_, n), pinnedAfter = IsBlackPawnPinned(r_, n);
            if (pinnedBefore && !pinnedAfter) {
                // The step unpins the pawn; more when the king now walks
                // beside its whole path.
                const uint8_t k = r_.BlackKingSquare();
                // g is 0 when the king is not beside the pawn's next square, 1 when it is, and 2
                // when it touches every square down to rank 0. For a pawn on 17 with the king on
                // 10, both 9 and 1 are touched and the minor score falls by 4; with the king on 18
                // only 9 is, and it falls by 3.
                int g = 0;
                if (KingDistance(uint8_t(n - 8), k) == 1) {
                    g = 2;
                    for (int q = n - 8; q >= 0; q -= 8)
                        if (KingDistance(uint8_t(q), k) != 1) g = 1;
                }
                s_.m_shMinor -= int16_t(2 + g);
                if (secondRank && PromotesAfter(n)) {
                    s_.m_shMajor -= 1;
                    if (FewWhiteFigures(r_)) StepC();
                }
            } else if (!pinnedBefore) {
                // For a pawn that was never pinned only the promotion counts. A pawn that stays
                // pinned, or becomes pinned by the step, brings nothing.
                if (secondRank && !pinnedAfter && PromotesAfter(n)) s_.m_shMajor -= 1;
            }
            return;
        }
        if (whiteTakes) {
            // The step lets White take a pawn that was not listed. This brings 4 without a white
            // heavy piece. With one it brings 1, or 4 if the strict-capture condition holds and no
            // listed pawn stands on a lower rank; an empty list also gives 4.
            int v = -4;
            if (HasHeavy(r_)) {
                v = -1;
                if (gateOpen_) {
                    bool lower = false;
                    for (uint8_t i = 0; i < a_.m_CapturablePawns.m_byCount; ++i)
                        lower |= RankOf(a_.m_CapturablePawns.m_aSquares[i]) < r;
                    v = lower ? -1 : -4;
                }
            }
            s_.m_shMinor += int16_t(v);
            if (secondRank && PromotesAfter(n)) {
                s_.m_shMajor -= 2;
                if (FewWhiteFigures(r_)) StepC();
            }
            return;
        }
        const uint8_t t = To(s_), from = From(s_);
        // dr == 1 puts the pawn directly above the king. A king that came there by a capture is
        // not treated as a blocker, while t == from lets a reply that leaves it in place count.
        if (dr == 1 && FileOf(n) == FileOf(t) && (node_.m_aBoard[t] == NO_PIECE || t == from)) {
            // The king now stands in front of the pawn.
            if (gateOpen_ && !HasWhiteKingOrPawnNearFileLow(r_, f, int8_t(r))) s_.m_shMinor += 2;
            return;
        }
        // From here on only pawns that the king did not touch before the step are judged.
        if (KingDistance(n, node_.BlackKingSquare()) <= 1 || !gateOpen_ || HasWhiteKingOrPawnNearFileLow(r_, f, int8_t(r)))
            return;
        const uint8_t old = node_.BlackKingSquare();
        // The old king square is ignored so that a black line piece behind it counts as cover. If
        // nothing but the king covers the attacked pawn, the reply comes forward.
        if (r_.IsSquareAttackedByWhite(f, r) && !r_.IsSquareAttackedByBlackNonKingIgnoringSquare(f, r, old)) {
            s_.m_shMajor -= 1;
            return;
        }
        // A black pawn cannot stand on rank 0, so n - 8 stays on the board.
        const uint8_t below = uint8_t(n - 8), onBelow = r_.m_aBoard[below];
        const bool pressed = r_.IsSquareAttackedByWhite(FileOf(below), RankOf(below)) ||
                             ((onBelow & COLOUR_WHITE) && onBelow != WHITE_QUEEN && onBelow != WHITE_KING);
        if (pressed && !r_.IsSquareAttackedByBlackNonKingIgnoringSquare(FileOf(below), RankOf(below), old))
            s_.m_shMinor -= 3;
    }

    // A second-rank pawn White wins or frees for nothing: more, and the
    // edge change of the step is taken back.
    void StepC() {
        s_.m_shMajor -= 1;
        // Only a positive change, one that had moved the reply back, is undone. Clearing it keeps
        // a second pawn from undoing it again, though each call still takes its own major point.
        if (edgeChange_ > 0) {
            s_.m_shMinor -= int16_t(edgeChange_);
            edgeChange_ = 0;
        }
    }

    // A black figure the step leaves to more attackers than defenders.
    void AroundOldSquare(uint8_t m) {
        const uint8_t p = node_.m_aBoard[m];
        if (p != BLACK_BISHOP && p != BLACK_ROOK && p != BLACK_QUEEN && p != BLACK_KNIGHT) return;
        // A figure that the king still touches from its new square has not lost its guard.
        if (KingDistance(m, To(s_)) <= 1) return;
        uint8_t white[40], black[40];
        const uint8_t nw = r_.ListWhiteAttackersOfSquareFlagged(FileOf(m), RankOf(m), white);
        if (nw == 0) return;
        const uint8_t nb = r_.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(m), RankOf(m), black);
        // The counts are compared as unsigned bytes.
        if (uint8_t(EffectiveAttackerCount(white, nw)) > uint8_t(EffectiveAttackerCount(black, nb)))
            s_.m_shMajor += int16_t(ReducedValue(p, node_, a_, true));
    }

    const TReplyAnalysis& a_;
    TReplyScore& s_;
    TChessboard& node_;
    TChessboard& r_;
    int& edgeChange_;
    const bool gateOpen_;
};

// The three weighted distance sums of a pawn list from a king square.
struct TPawnSums {
    int far = 0, near = 0, path = 0;
};

TPawnSums PawnSums(const TSmallSquareList& list, uint8_t k) {
    // Pawns near promotion weigh most: 8 on rank index 1, 4 on 2, 2 on 3 and 4, and 1 on 5 and 6.
    static constexpr uint8_t kWeight[8] = {8, 4, 2, 2, 1, 1, 0, 0};  // by rank index - 1
    uint8_t far = 0, near = 0, path = 0;  // each kept in a byte
    for (uint8_t i = 0; i < list.m_byCount; ++i) {
        const uint8_t s = list.m_aSquares[i];
        const int r = RankOf(s);
        const uint8_t w = r >= 1 ? kWeight[r - 1] : 0;
        const int d = KingDistance(s, k);
        // The sums wrap at 256: six pawns on rank index 1, each 7 squares from the king, would add
        // 6 * 48 = 288 and leave 32.
        far = uint8_t(far + w * (d - 1));
        if (d != 1) continue;
        near = uint8_t(near + w);
        // The path sum counts the pawn's next two squares, each only when the king is beside it
        // and the square exists. For a pawn on 17 with the king on 10, near is 4 and path is 8.
        if (s >= 8 && KingDistance(uint8_t(s - 8), k) == 1) path = uint8_t(path + w);
        if (r >= 2 && KingDistance(uint8_t(s - 16), k) == 1) path = uint8_t(path + w);
    }
    return {far, near, path};
}

}  // namespace

void ScoreKingNeighbourhood(const TReplyAnalysis& a, TReplyScore& s, int& edgeChange) {
    TNeighbourScan(a, s, edgeChange).Run();
}

void ScoreKingPawnDistances(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t k0 = node.BlackKingSquare(), k1 = r.BlackKingSquare();
    if (a.m_FlaggedPawns.m_byCount != 0) {
        const TPawnSums b = PawnSums(a.m_FlaggedPawns, k0), e = PawnSums(a.m_FlaggedPawns, k1);
        // Each quotient is cut towards zero, so small changes vanish. When the king comes from
        // distance 3 to stand beside one pawn on rank index 1 and the square below it, far falls
        // by 16 while near and path rise by 8, giving -4 - 4 - 4 = -12.
        s.m_shMinor += int16_t((e.far - b.far) / 4 - (e.near - b.near) / 2 - (e.path - b.path) / 2);
        if (a.m_FlaggedPawns.m_byCount > 1 && CountListedSquaresNearBlackKing(r, a.m_FlaggedPawns) > 1) s.m_shMajor -= 2;
    }
    if (a.m_CapturablePawns.m_byCount != 0) {
        const TPawnSums b = PawnSums(a.m_CapturablePawns, k0), e = PawnSums(a.m_CapturablePawns, k1);
        // The same approach to a capturable pawn gives -6 while White has a heavy piece and -3
        // without one.
        if (HasHeavy(node))
            s.m_shMinor += int16_t((e.far - b.far) / 8 - (e.path - b.path) / 4 - (e.near - b.near) / 4);
        else
            s.m_shMinor += int16_t((e.far - b.far) / 16 - (e.path - b.path) / 8 - (e.near - b.near) / 8);
    }
}

void ScoreSafeChecksAfterKingStep(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    int16_t base = s.m_shMajor;
    if (CountWhiteFiguresNextToBlackKing(r) > 513) base -= 1;
    if (r.m_chWhiteChecker == -1) {
        TMove checks[WHITE_CHECKS_ROOM];
        uint8_t n = GenerateWhiteChecks(r, checks);
        n = r.FilterLegalWhiteMoves(checks, n);
        // Generation, the legality filter and the safety filter all work in the same array, so
        // their order is fixed: afterwards the first k entries are the safe checks.
        const uint8_t k = FilterSafeChecksInHandedOverList(r, checks, n, checks);
        // A single safe check counts only when White has a queen or the king has fewer than four
        // flights after it. Reading checks[0] is valid because k is 1 at that point.
        if (k >= 2 || (k == 1 && (node.m_aPieceCounts[PC_WQ] != 0 || CountBlackKingFlightsAfterMove(r, checks[0]) < 4))) {
            const bool halved = r.m_aPieceCounts[PC_WR] + r.m_aPieceCounts[PC_WQ] == 0 &&
                                s.m_byReplyFlights > a.m_byNodeFlights;
            // More safe checks move the reply back. Without white heavy pieces, and with flights
            // gained, only half of them count: 3 checks add 1.
            s.m_shMajor = int16_t(base + (halved ? k / 2 : k));
            s.m_shMajor += BestCaptureInHandedOverList(r, checks, k, a.m_bPromotablePawnFound);
        } else {
            s.m_shMajor = int16_t(base - (CanWhitePawnGiveCheck(r) ? 1 : 3));
        }
    } else {
        s.m_shMajor = int16_t(base + CountSafeWhiteChecks(r));
    }
    TMove pawnMoves[64];
    if (AppendWhitePawnMovesFromSixthRank(r, 0, pawnMoves) > 0) s.m_shMajor += 1;
}


void ScoreKingReply(const TReplyAnalysis& a, TReplyScore& s) {
    // A reply whose centre distance ScoreKingFromCentre has already weighed is not scored a second
    // time here.
    if (s.m_byMoved != BLACK_KING || s.m_bCentreDistance) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint32_t mask = node.m_nHeuristics;
    const uint8_t* pc = node.m_aPieceCounts;
    // The last white pawn.
    if ((node.m_shBoardFlags & BF_WRONG_BISHOP) && a.m_byLastWhitePawn < 64) {
        const uint8_t p = a.m_byLastWhitePawn;
        s.m_shMajor += int16_t(int8_t(BlackKingApproachScore(r, int8_t(FileOf(p)), int8_t(RankOf(p)))) -
                               int8_t(a.m_byLastWhitePawnApproach));
    }
    // The confinement heuristics.
    const uint8_t from = node.BlackKingSquare(), to = r.BlackKingSquare();
    if (mask & SH_KEEPKINGONTHEEDGE) {
        // With the from-square on the edge at file 3 the sum is 3 and the reply gains 7 minor
        // points; from a corner it gains 4.
        if ((r.m_shBoardFlags & BF_EDGE_DISTANCE) != 0) s.m_shMinor -= int16_t(4 + EdgeSum(from));
    } else if ((mask & SH_KEEPKINGWITHINEXTEDGE) && EdgeMin(from) < EdgeMin(to)) {
        s.m_shMinor -= int16_t(2 + EdgeSum(from));
    }
    // Flights under SH_ASSERTBLACKKINGSURROUNDED.
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) && !a.m_bQuick) {
        // Flights won bring the reply forward at two points each: from 2 to 4 gives -4. Flights
        // lost are charged only for a quiet step without check, so a capture is not put back for
        // them.
        const int d = a.m_byNodeFlights - s.m_byReplyFlights;
        const bool quiet = node.m_aBoard[To(s)] == NO_PIECE || To(s) == From(s);
        if (d <= 0 || (quiet && r.m_chWhiteChecker < 0)) s.m_shMinor += int16_t(2 * d);
    }
    if (!ScoreLonePawnChase(s)) {
        // This has to run before the neighbour scan, which may take the added edge change back
        // through the variable.
        int edgeChange = ScoreEdgeChange(a, s);
        // The neighbour scan and the pawn distances, unless the position is
        // too simple for them.
        const bool heavyAttack = pc[PC_WQ] != 0 || (pc[PC_WR] != 0 && pc[PC_WR] + pc[PC_WB] + pc[PC_WN] >= 2);
        // Skipped when the king has at most one flight and White has a queen, or a rook with
        // another rook or a minor piece.
        if (!(mask & SH_FINDFORCEDMATE) && !a.m_bQuick && !(a.m_byNodeFlights <= 1 && heavyAttack)) {
            ScoreKingNeighbourhood(a, s, edgeChange);
            if (a.m_bShort) return;
            const bool massOfActivePieces = a.m_byBlackFigures >= 3 && pc[PC_BR] + pc[PC_BQ] != 0 &&
                                            int(SumActiveBlackMaterial(node)) - pc[PC_BP] >= 11;
            if (a.m_bStrictCapture && !massOfActivePieces) ScoreKingPawnDistances(a, s);
        }
    }
    if (a.m_bShort) return;
    if ((mask & SH_SAVEQUEENROOK) && HasWhiteCheckWithUncapturableChecker(r) == 0) {
        // Two major points are worth eight minor ones, so the missing check counts for more while
        // Black still has a queen.
        if (r.m_aPieceCounts[PC_BQ] == 0) s.m_shMinor -= 3;
        else s.m_shMajor -= 2;
    }
    if (mask & SH_FINDFORCEDMATE) ScoreSafeChecksAfterKingStep(a, s);
    if (a.m_byNodeFlights >= 3 && s.m_byReplyFlights >= 3 && !a.m_bBesideKingCapture &&
        CanWhiteCaptureFigureBesideBlackKing(r))
        s.m_shMinor -= 1;
    // Only in the second pass, half of the flights won, cut towards zero: from 2 to 5 brings one
    // point.
    if (node.m_byPass == 2) s.m_shMinor -= int16_t((s.m_byReplyFlights - a.m_byNodeFlights) / 2);
}
