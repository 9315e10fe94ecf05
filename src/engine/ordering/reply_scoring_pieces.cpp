// Replies of black bishops and knights, after the blocking bonus every
// piece reply gets: bishops by the squares they open or leave (en prise,
// the key diagonal, White's pieces on their diagonals, the exits of a
// cornered white knight, the king zones they cover), knights by how central
// they stand, the white figures they fork and whether they are lost.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/last_move_lines.h"
#include "engine/predicates/line_mobility.h"
#include "engine/predicates/open_lines.h"
#include "engine/run/problem_access.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/static_exchange.h"
#include "engine/predicates/trapped_piece_tests.h"
#include "engine/predicates/winning_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/predicates/black_defence.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

constexpr int kCentreDistance[8] = {3, 2, 1, 0, 0, 1, 2, 3};
// The worse of the two distances decides, so b8 is 3 (file 2, rank 3) and c6 is 1 (file 1, rank
// 1); the four centre squares are 0.
int Ring(uint8_t s) { return std::max(kCentreDistance[FileOf(s)], kCentreDistance[RankOf(s)]); }
int Sign(int v) { return (v > 0) - (v < 0); }

// The ends of the diagonal that covers both exits of a knight in a corner.
bool CornerKnightDiagonalEnds(uint8_t knight, uint8_t ends[2]) {
    // Squares run from a1 = 0 by files, then ranks, so the first entry is a knight on a1 with the
    // diagonal d1-c2-b3-a4, which holds both its exits, c2 and b3.
    static constexpr struct {
        uint8_t corner, a, b;
    } kCorners[] = {{0, 3, 24}, {7, 4, 31}, {56, 32, 59}, {63, 60, 39}};
    for (const auto& c : kCorners)
        if (c.corner == knight) {
            ends[0] = c.a;
            ends[1] = c.b;
            return true;
        }
    // A knight outside the corners leaves ends unset, so callers must test the result before
    // reading it.
    return false;
}

// The node's white knights: the tracked squares, else a scan from a1.
uint8_t WhiteKnights(const TChessboard& b, uint8_t out[10]) {
    const uint8_t count = b.m_aPieceCounts[PC_WN];
    if (b.m_bPieceSquaresTracked) {
        // At most two squares are read from the tracked list, whatever the piece count says.
        const uint8_t n = std::min<uint8_t>(count, 2);
        for (uint8_t i = 0; i < n; ++i) out[i] = b.m_aWhiteKnightSquares[i];
        return n;
    }
    uint8_t n = 0;
    // Stops as soon as the counted knights are found; the limit of 10 is the size of the caller's
    // buffer.
    for (int s = 0; s < 64 && n < count && n < 10; ++s)
        if (b.m_aBoard[s] == WHITE_KNIGHT) out[n++] = uint8_t(s);
    return n;
}

// A line piece's cover of a king's zone; the node's value is cached per
// from-square for the sweep.
int ZoneCover(TReplyAnalysis& a, int cache, const TChessboard& node, const TChessboard& r, uint8_t nodeKing,
              uint8_t replyKing, const TReplyScore& s, int& before) {
    // The entry is held by reference, with NO_SQUARE meaning "not counted yet". Cache 0 is for the
    // white king's zone and cache 1 for the black king's. The from-square is enough as a key
    // because the node stays the same through the sweep, while the cover after the move depends on
    // the reply and is counted each time.
    uint8_t& c = a.m_aSquareCaches[cache][From(s)];
    if (c == NO_SQUARE) c = CountSliderSquaresNearSquare(node, nodeKing, From(s));
    before = c;
    return CountSliderSquaresNearSquare(r, replyKing, To(s));
}

// The reach of the black line piece on `square` of the node (the board
// does not change during the call), counted at its first reply.
int NodeMobility(TReplyAnalysis& a, const TChessboard& node, uint8_t square, bool diagonal) {
    // Known counts are marked by one bit per square, separately for diagonals and straight lines,
    // so a queen's two counts do not overwrite each other and a count of zero is remembered too.
    const uint64_t bit = uint64_t(1) << square;
    uint8_t& count = a.m_aNodeMobility[diagonal][square];
    if (!(a.m_aNodeMobilityKnown[diagonal] & bit)) {
        count = diagonal ? CountDiagonalMobilityForBlack(node, square) : CountOrthogonalMobilityForBlack(node, square);
        a.m_aNodeMobilityKnown[diagonal] |= bit;
    }
    return count;
}

// Lower scores come earlier in the order, so each subtraction here moves the reply forward and
// each addition moves it back. The major score takes the strong reasons, the minor one the finer
// differences.
void ScoreBishopReply(TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t t = To(s), f = From(s);
    bool enPrise = false;
    // En prise here means attacked by White and not covered by Black on the reply board. A reply
    // whose heuristic adjustment is already negative loses only a minor point.
    if (!(node.m_shSearchFlags & 0x2) && !a.m_bQuick && !s.m_bDiscoveredCheck &&
        r.IsSquareAttackedByWhite(FileOf(t), RankOf(t)) && !r.IsSquareAttackedByBlack(FileOf(t), RankOf(t))) {
        if (s.m_chHeuristicAdjust < 0) s.m_shMinor += 1;
        else s.m_shMajor += 2;
        enPrise = true;
    }
    // The key diagonal earns nothing if the bishop would simply be lost there, hence the test of
    // enPrise, which must be settled first.
    if ((node.m_nHeuristics & SH_KEYDIAGONAL) && !enPrise) {
        const TKeyLines lines = ProblemKeyLines(node);
        if (lines.m_aDiagonal[0] < 64 && lines.m_aDiagonal[1] < 64 && IsSquareOnKeyDiagonal(node, t, lines.m_aDiagonal))
            s.m_shMajor -= 3;
    }
    if (node.m_shSearchFlags & 0x10) {
        if (Captures(s)) {
            s.m_shMajor -= 2;
        } else {
            const uint8_t w = FindWhitePieceOnDiagonals(r, t);
            // Only a newly gained target counts: a bishop that already had a white piece on its
            // diagonals from the old square gets nothing.
            if (w < 64 && FindWhitePieceOnDiagonals(node, f) >= 64) {
                s.m_shMajor -= 1;
                // A white pawn with an occupied square in front of it makes the target worth 3 in
                // all. The bound on w + 8 keeps the read on the board.
                if (node.m_aBoard[w] == WHITE_PAWN && w + 8 < 64 && node.m_aBoard[w + 8] != NO_PIECE) s.m_shMajor -= 2;
            }
        }
    }
    uint8_t knights[10];
    const uint8_t nk = WhiteKnights(node, knights);
    for (uint8_t i = 0; i < nk; ++i) {
        uint8_t ends[2];
        if (!CornerKnightDiagonalEnds(knights[i], ends)) continue;
        // Arriving on an end of the diagonal and leaving one are weighed alike, so a move from d1
        // to a4 against a knight on a1 gives -2 + 2 = 0.
        if (t == ends[0] || t == ends[1]) s.m_shMajor -= 2;
        if (f == ends[0] || f == ends[1]) s.m_shMajor += 2;
    }
    // Cover of the king zones counts only when Black has more material than White in the node.
    if (!a.m_bShort && Material(node, false) > Material(node, true)) {
        int before = 0, extra = 0;
        int after = ZoneCover(a, 0, node, r, node.WhiteKingSquare(), r.WhiteKingSquare(), s, before);
        if (a.m_nWhiteLineFigures >= 3) {
            after += ZoneCover(a, 1, node, r, node.BlackKingSquare(), r.BlackKingSquare(), s, extra);
            before += extra;
        }
        // The division drops the remainder: going from 2 covered squares to 5 gives 3 / 2 = 1
        // point forward, and a gain of one square changes nothing.
        s.m_shMinor -= int16_t((after - before) / 2);
    }
}

void ScoreKnightReply(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t t = To(s), f = From(s);
    if ((s.m_byCapturedKind & KIND_MASK) <= 2 && r.m_chWhiteChecker == -1 && !a.m_bEnPriseMemoFlag) {
        // Moving towards the centre lowers the score: b8 to c6 goes from ring 3 to ring 1 and so
        // adds -2.
        s.m_shMinor += int16_t(Ring(t) - Ring(f));
        if (node.m_shSearchFlags & 0x2) {
            const uint8_t k = node.BlackKingSquare();
            // Coming nearer to Black's own king moves the knight forward by half the steps gained:
            // from distance 5 to 2 it is 3 / 2 = 1, and a single step gives 0.
            s.m_shMinor -= int16_t((KingDistance(f, k) - KingDistance(t, k)) / 2);
        }
        if (!a.m_bShort && CanSideToMoveWinLastMovedPiece(r) && HasWhiteCheckingCaptureOnSquare(r, t)) s.m_shMinor += 1;
    }
    // With few white figures left, each bishop, rook or queen a knight's jump from the new square
    // earns a point, so a fork of two earns 2. Pawns, knights and the king do not count.
    if (a.m_byWhiteFigures <= 2 && a.m_byBlackFigures >= 2) {
        static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
        for (const auto& j : kJumps) {
            const int jf = FileOf(t) + j[0], jr = RankOf(t) + j[1];
            if (!OnBoard(jf, jr)) continue;
            const uint8_t p = r.m_aBoard[SquareOf(jf, jr)];
            if (p == WHITE_BISHOP || p == WHITE_ROOK || p == WHITE_QUEEN) s.m_shMinor -= 1;
        }
    }
    if (!a.m_bShort && a.m_byNodeFlights >= 3 && IsLastMovedPieceHanging(r)) {
        // The penalty for a hanging knight is waived if Black is at least level in material and
        // White's lone figure is lost in its turn.
        const bool loneFigureLost = Material(r, false) >= Material(r, true) &&
                                    IsWhitePieceLostOnSquare(r, FindLoneWhiteFigureSquare(r));
        if (!loneFigureLost) s.m_shMinor += int16_t(1 + (CanSideToMoveWinLastMovedPiece(r) ? 1 : 0));
    }
}

// Widened to int so that comparisons such as B - 9 > W can work with values below zero.
int SignedMaterial(const TChessboard& b, bool white) { return int(Material(b, white)); }

bool SharesLine(uint8_t a, uint8_t b) { return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b); }

// A line piece's change of cover of the white king's zone (and, with three
// white line figures or more, of the black king's): before minus after.
int ZoneCoverLoss(TReplyAnalysis& a, const TReplyScore& s) {
    // A positive result means the piece covers less than before; callers add it to the minor
    // score, which moves such a reply back.
    const TChessboard& node = *s.m_pNode;
    const TChessboard& r = *s.m_pReply;
    int before = 0, extra = 0;
    int after = ZoneCover(a, 0, node, r, node.WhiteKingSquare(), r.WhiteKingSquare(), s, before);
    if (a.m_nWhiteLineFigures >= 3) {
        after += ZoneCover(a, 1, node, r, node.BlackKingSquare(), r.BlackKingSquare(), s, extra);
        before += extra;
    }
    return before - after;
}

// Whether the rook's new square is judged by the exchange on it: only when
// Black is not so far ahead that losing the rook would not matter.
bool RookJudgedByExchange(const TReplyAnalysis& a, const TReplyScore& s) {
    if (a.m_bQuick || s.m_bDiscoveredCheck) return false;
    TChessboard& r = *s.m_pReply;
    const uint8_t c = s.m_byCapturedKind, t = To(s);
    const int B = SignedMaterial(r, false), W = SignedMaterial(r, true);
    // After taking a rook or queen, Black can afford to lose the rook if still level without it: B
    // = 20 and W = 15 gives 15 >= 15, so the exchange is not examined.
    if ((c == KIND_ROOK || c == KIND_QUEEN) && B - 5 >= W) return false;
    if (c >= KIND_BISHOP) {
        const uint8_t lost = CheckLastCaptureOnParent(r);
        if (lost < 64 && r.m_aBoard[lost] >= 0x44) return false;
        int v = 0;
        const uint8_t wk = r.WhiteKingSquare();
        // A rook beside the white king, not covered by another black piece or by the black king
        // but defendable after the king's shift, lowers the bar by 2. With B = 18 and W = 15, 13
        // would fall short but 15 is enough, provided Black has three figures.
        if (!a.m_bShort && KingDistance(t, wk) == 1 && !r.IsSquareAttackedByBlackExceptKing(FileOf(t), RankOf(t)) &&
            !IsSquareCoveredForBlackKing(r, FileOf(t), RankOf(t)) && CanBlackDefendSquareAfterShift(r, t, wk, t))
            v = 2;
        if (B - 5 + v >= W && BlackFigureCount(r) >= 3) return false;
    }
    return true;
}

// The exchange on the rook's square; false hands over to the general rules.
bool ScoreRookExchange(const TReplyAnalysis& a, TReplyScore& s, int16_t base) {
    // Every return of false comes before any change to the scores, so the general rules in
    // ScoreRookReply start from an untouched reply.
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t t = To(s), c = s.m_byCapturedKind;
    uint8_t attackers[40], defenders[40];
    const uint8_t n = r.ListWhiteAttackersOfSquareFlagged(FileOf(t), RankOf(t), attackers);
    if (n == 0) return false;
    // A capture with check that only the white king can answer is left to the general rules when
    // the king's taking would bear on the promotable pawn.
    if (Captures(s) && a.m_byPromotablePawn < 64 && n <= 1 && attackers[0] == node.WhiteKingSquare() &&
        GivesCheck(s) && IsWhiteFirstRankPieceBeyondKingReach(r, a.m_byPromotablePawn))
        return false;
    const uint8_t d = r.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(t), RankOf(t), defenders);
    // Fewer black recapturers than white attackers counts as losing the rook. The penalty is 2
    // instead of 3 if it took a rook or queen and Black, with at least 15, is not behind; giving
    // check adds to it.
    if (d < n) {
        const int B = SignedMaterial(r, false), W = SignedMaterial(r, true);
        s.m_shMajor += (c == KIND_ROOK || c == KIND_QUEEN) && B >= W && B >= 15 ? 2 : 3;
        if (GivesCheck(s)) s.m_shMajor += node.m_shPliesLeft > 11 ? 3 : 2;
        s.m_shMinor = base;
        return true;
    }
    // The node's board serves here because Black's reply moves no white piece, so every attacker
    // still stands on its node square.
    const uint8_t cheapest = node.PickLeastValuablePieceSquare(n, attackers);
    if (cheapest >= 64) return false;
    const uint8_t taker = node.m_aBoard[cheapest];
    if (taker == WHITE_PAWN) {
        s.m_shMajor += 3;
        s.m_shMinor = base;
        return true;
    }
    // A rook, queen or king as cheapest taker is no clear loss, so the mobility rules decide
    // instead.
    if (taker != WHITE_BISHOP && taker != WHITE_KNIGHT) return false;
    if (!Captures(s)) s.m_shMinor = int16_t(base + 2);
    else s.m_shMinor = KingDistance(t, node.BlackKingSquare()) <= 1 ? int16_t(base - 1) : base;
    if (node.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)
        for (const uint8_t sq : node.m_aDLFUBoardSquares)
            if (sq == From(s)) {
                s.m_shMajor += 1;
                // One match is enough; a square listed twice must not be charged twice.
                break;
            }
    return true;
}

void ScoreRookReply(TReplyAnalysis& a, TReplyScore& s, int16_t base) {
    if (RookJudgedByExchange(a, s) && ScoreRookExchange(a, s, base)) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t t = To(s), f = From(s);
    s.m_shMinor = base;
    if (node.m_shSearchFlags & 0x2) {
        const uint8_t k = node.BlackKingSquare();
        // Distances beyond 3 count as 3, so only moves near the king matter: 5 to 2 gives Sign(2 -
        // 3) = -1, forward, while 5 to 4 gives 0.
        s.m_shMajor += int16_t(Sign(std::min(KingDistance(t, k), 3) - std::min(KingDistance(f, k), 3)));
        return;
    }
    if ((node.m_nHeuristics & SH_KEYLINE) && FileOf(t) == ProblemKeyLines(node).m_byFile) {
        s.m_shMajor -= 3;
        return;
    }
    const int mf = NodeMobility(a, node, f, false), mt = CountOrthogonalMobilityForBlack(r, t);
    // Four more reachable squares are worth one point: from 6 to 14 gives 8 / 4 = 2 forward, and a
    // change of up to three is ignored.
    s.m_shMinor = int16_t(base - (mt - mf) / 4);
    const uint8_t wk = node.WhiteKingSquare();
    // Leaving the white king's file or rank costs what arriving on one earns, so a rook that stays
    // in line with the king nets zero.
    if (SharesLine(f, wk)) s.m_shMinor += 1;
    if (SharesLine(t, wk)) s.m_shMinor -= 1;
    if (HasUndefendedWhiteMinorOnRankOrFile(r, t)) s.m_shMinor -= 1;
    if (node.m_aPieceCounts[PC_BQ] != 0) s.m_shMinor += int16_t(ZoneCoverLoss(a, s));
}

// A black pawn of the reply board one rank above q retakes there, unless it
// is pinned off the diagonal to q.
bool IsQueenSquarePawnGuarded(TChessboard& r, uint8_t q) {
    const int f = FileOf(q), rank = RankOf(q);
    // A guarding pawn would have to stand on the rank above, and from rank index 6 that is the
    // last rank, where no pawn can be.
    if (rank >= 6 || r.m_aPieceCounts[PC_BP] == 0) return false;
    const int kf = r.m_byBlackKingFile, kr = r.m_byBlackKingRank;
    for (const int side : {-1, 1}) {
        const int pf = f + side, pr = rank + 1;
        if (pf < 0 || pf > 7 || r.m_aBoard[SquareOf(pf, pr)] != BLACK_PAWN) continue;
        const int df = pf - kf, dr = pr - kr;
        // Only a pawn in line with its king can be pinned; the tests that follow narrow this down,
        // with the costlier board query last.
        bool pinned = (df == 0 || dr == 0 || df == dr || df == -dr);
        // On an edge file no square lies beyond the pawn along a rank or diagonal, so only a pin
        // along the file is possible.
        if (pinned && (pf == 0 || pf == 7)) pinned = kf == pf && (r.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
        // The king on the diagonal through the pawn and q: a pin there does
        // not stop the capture.
        if (pinned) pinned = side < 0 ? df != -dr : df != dr;
        if (pinned) pinned = r.IsPinnedToBlackKing(uint8_t(pf), uint8_t(pr));
        if (!pinned) return true;
    }
    return false;
}

// Whether the queen can be lost on its arrival square q; true when that
// ends the queen rules (scored or not), false to go on to the mobility.
bool ScoreQueenLoss(const TReplyAnalysis& a, TReplyScore& s, int16_t base) {
    if (a.m_bQuick) return false;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t q = To(s), c = s.m_byCapturedKind;
    uint8_t takers[40];
    const uint8_t n = r.ListWhitePiecesCapturingOnSquareWithKing(FileOf(q), RankOf(q), takers);
    if (n == 0) return false;
    const int B = SignedMaterial(r, false), W = SignedMaterial(r, true);
    // True without a penalty: having taken a queen, Black stays ahead even after losing its own,
    // as with B = 30 and W = 20, where 21 > 20.
    if (c == KIND_QUEEN && B - 9 > W) return true;
    if (c >= KIND_BISHOP) {
        if (B - 9 > W && !IsQueenSquarePawnGuarded(r, q)) {
            uint8_t attackers[40];
            if (r.ListWhiteAttackersOfSquareFlagged(FileOf(q), RankOf(q), attackers) == 1 &&
                r.IsSquareAttackedByBlackIgnoringSquare(FileOf(q), RankOf(q), attackers[0] & 63))
                return true;
        }
        // Far enough ahead to give the queen for a figure.
        if (B - 9 >= W + 5 && BlackFigureCount(r) >= 3 && WhiteFigureCount(r) <= 1) return true;
    }
    uint8_t defenders[40];
    const uint8_t listed = r.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(q), RankOf(q), defenders);
    int d = 0;
    // Entries of 64 and above mark pinned pieces, which do not count as defenders.
    for (uint8_t i = 0; i < listed; ++i) d += defenders[i] < 64;
    bool cheapTaker = false;
    // A single defender against several takers beside the black king is treated as no defence.
    // Otherwise a defended queen is lost only to a cheaper taker, and without one the mobility
    // rules go on.
    if (d != 0 && !(d == 1 && n > 1 && KingDistance(q, node.BlackKingSquare()) == 1)) {
        cheapTaker = HasListedPieceCheaperThan(r, n, takers, 8);
        if (!cheapTaker) return false;
    }
    const uint8_t* pc = node.m_aPieceCounts;
    if (node.m_byPass == 2 && DidLastMoveTakeWhiteHeavyPiece(r) && pc[PC_BR] + pc[PC_BQ] > 1 &&
        BlackFigureCount(node) > 2)
        s.m_shMinor = int16_t(base + 6);
    else if (c == KIND_QUEEN)
        s.m_shMajor += (node.m_nHeuristics & SH_FINDFORCEDMATE) ? 1 : 4;
    else
        s.m_shMajor += 5;
    if (!cheapTaker && GivesCheck(s)) {
        if (node.m_shSearchFlags & 0x2) s.m_shMajor += 4;
        else s.m_shMinor += 6;
    }
    return true;
}

void ScoreQueenReply(TReplyAnalysis& a, TReplyScore& s, int16_t base) {
    s.m_shMinor = base;
    if (ScoreQueenLoss(a, s, base) || Captures(s)) return;
    const TChessboard& node = *s.m_pNode;
    const TChessboard& r = *s.m_pReply;
    const uint8_t f = From(s), q = To(s);
    const int mf = NodeMobility(a, node, f, true) + NodeMobility(a, node, f, false);
    const int mt = CountDiagonalMobilityForBlack(r, q) + CountOrthogonalMobilityForBlack(r, q);
    // The change is divided by 4 for a queen that had at most 3 squares, else by 6. From 2 to 14
    // gives 12 / 4 = 3 off the major score; from 12 to 24 gives 12 / 6 = 2, taken off the minor
    // score because both counts exceed 10.
    const int k = int8_t((mt - mf) / (mf <= 3 ? 4 : 6));
    if (k != 0) {
        if (mt > 10 && mf > 10) s.m_shMinor -= int16_t(k);
        else s.m_shMajor -= int16_t(k);
    } else if (mt > 2 * mf && mf < 5) {
        // Catches a cramped queen whose gain rounds to zero: from 2 to 5 is 3 / 4 = 0, yet 5 > 4,
        // so it still comes forward by one.
        s.m_shMajor -= 1;
    }
    s.m_shMinor += int16_t(ZoneCoverLoss(a, s));
}

}  // namespace

// The strongest kind decides: a single queen is returned whatever rooks or minor pieces stand
// beside it, and a single rook whatever minor pieces do. Two of the deciding kind, or no figure,
// give NO_SQUARE.
uint8_t reply_scoring::FindLoneWhiteFigureSquare(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    uint8_t code = 0, tracked = NO_SQUARE;
    if (pc[PC_WQ] == 1) {
        code = WHITE_QUEEN;
        tracked = b.m_byWhiteQueenSquare;
    } else if (pc[PC_WQ] == 0 && pc[PC_WR] == 1) {
        code = WHITE_ROOK;
        tracked = b.m_aWhiteRookSquares[0];
    } else if (pc[PC_WQ] + pc[PC_WR] == 0 && pc[PC_WB] + pc[PC_WN] == 1) {
        code = pc[PC_WB] ? WHITE_BISHOP : WHITE_KNIGHT;
        tracked = pc[PC_WB] ? b.m_aWhiteBishopSquares[0] : b.m_aWhiteKnightSquares[0];
    } else {
        return NO_SQUARE;
    }
    if (b.m_bPieceSquaresTracked) return tracked;
    const int s = FirstSquareHolding(b, code);
    return s < 0 ? NO_SQUARE : uint8_t(s);
}

// Counts the squares within one king step of a that the piece on s reaches. They are gathered as
// bits, so a square met by two walks counts once.
uint8_t reply_scoring::CountSliderSquaresNearSquare(const TChessboard& b, uint8_t a, uint8_t s) {
    const uint8_t piece = b.m_aBoard[s];
    const int df = FileOf(a) - FileOf(s), dr = RankOf(a) - RankOf(s);
    uint64_t seen = 0;
    auto walk = [&](int sf, int sr) {
        // No direction remains when the piece is already level with a on that axis; its own square
        // then counts if it lies in the zone.
        if (sf == 0 && sr == 0) {
            if (KingDistance(s, a) <= 1) seen |= uint64_t(1) << s;
            return;
        }
        for (int f = FileOf(s) + sf, r = RankOf(s) + sr; OnBoard(f, r); f += sf, r += sr) {
            const uint8_t q = uint8_t(SquareOf(f, r));
            // The square is counted before the test for a blocker, so the first occupied square on
            // the line is included.
            if (KingDistance(q, a) <= 1) seen |= uint64_t(1) << q;
            if (b.m_aBoard[q] != NO_PIECE) break;
        }
    };
    if (piece & KIND_ROOK) {
        // A file can touch the zone only if it is at most one file away. A rook on a1 with the
        // king on b5 and a clear file reaches a4, a5 and a6, so 3.
        if (std::abs(df) <= 1) walk(0, Sign(dr));
        if (std::abs(dr) <= 1) walk(Sign(df), 0);
    }
    if (piece & KIND_BISHOP) {
        // A diagonal can touch the zone up to an offset of 2. If the piece shares a file or rank
        // with a, the missing step is borrowed from the other axis, so that both diagonals leading
        // towards the zone are walked.
        if (std::abs(dr - df) <= 2) walk(df != 0 ? Sign(df) : Sign(dr), dr != 0 ? Sign(dr) : Sign(df));
        if (std::abs(dr + df) <= 2) walk(df != 0 ? Sign(df) : -Sign(dr), dr != 0 ? Sign(dr) : -Sign(df));
    }
    int n = 0;
    for (; seen; seen &= seen - 1) ++n;
    return uint8_t(n);
}

// Pawn replies are left alone, and a king reply gets no more than the blocking bonus.
void ScorePieceReply(TReplyAnalysis& a, TReplyScore& s) {
    if (s.m_byMoved == BLACK_PAWN) return;
    // Blocking bonus: the piece now stands below a pawn White could take.
    if (RankOf(To(s)) < 7 && a.m_CapturablePawns.Contains(uint8_t(To(s) + 8))) s.m_shMinor += 1;
    // Taken after the blocking bonus, so that the rook and queen rules can reset the minor score
    // to it without losing that bonus.
    const int16_t base = s.m_shMinor;
    if (s.m_byMoved == BLACK_BISHOP) ScoreBishopReply(a, s);
    else if (s.m_byMoved == BLACK_KNIGHT) ScoreKnightReply(a, s);
    else if (s.m_byMoved == BLACK_ROOK) ScoreRookReply(a, s, base);
    else if (s.m_byMoved == BLACK_QUEEN) ScoreQueenReply(a, s, base);
}
