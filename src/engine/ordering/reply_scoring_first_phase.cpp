// The first phase of the reply scoring: its order, the counter-attack rule,
// the promotable-pawn rules, the figure, material and queen rules, and the
// line-pin and promotion-square rules. The check rules, the special
// heuristics and the capture rules have files of their own.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/active_material.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/last_move_lines.h"
#include "engine/predicates/line_tests.h"
#include "engine/predicates/pawn_stop.h"
#include "engine/predicates/promotion_races.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/predicates/white_move_attacks.h"
#include "engine/predicates/winning_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;
using namespace reply_scoring;

namespace reply_scoring {

bool IsPawnMoveLegal(const TChessboard& b, int p, int t, bool black) {
    const int k = black ? b.BlackKingSquare() : b.WhiteKingSquare();
    if (!AreSquaresAligned(uint8_t(p), uint8_t(k))) return true;
    // A pawn on its king's own file that stays on that file still blocks the line after the step,
    // so it needs no pin test. A capture leaves the file and goes on to the pin test below.
    if ((p & 7) == (k & 7) && (t & 7) == (p & 7)) return true;
    return black ? !b.IsPinnedToBlackKing(FileOf(p), RankOf(p)) : !b.IsPinnedToWhiteKing(FileOf(p), RankOf(p));
}

}  // namespace reply_scoring

namespace {

// The first piece on the way from s towards the white king (both ends
// excluded) and how many stand there.
int PiecesTowardsWhiteKing(const TChessboard& b, int s, int* first) {
    const int k = b.WhiteKingSquare();
    // The step is the sign of the file and rank differences, so s must share a rank, file or
    // diagonal with the king; from any other square the walk would miss k and run off the board.
    // Both callers test this first. From 60 with the king on 4 the step is -8 and visits 52, 44,
    // 36, 28, 20 and 12.
    const int df = SignOf((k & 7) - (s & 7)), dr = SignOf((k >> 3) - (s >> 3));
    int count = 0;
    *first = -1;
    for (int q = s + dr * 8 + df; q != k; q += dr * 8 + df)
        if (b.m_aBoard[q]) {
            // Only the piece nearest to s is stored. On an empty line first stays -1, so callers
            // may use it as an index only after checking the count.
            if (count++ == 0) *first = q;
        }
    return count;
}

// The line piece that made the reply pinned a white figure on its old line
// and moving away releases it: allowed only when White could take on the
// from-square anyway.
bool PassesUnpinTest(const TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    // Everything is read from the node, the board before the reply, because there the line piece
    // still stands on its old square.
    const int from = From(s), k = node.WhiteKingSquare();
    const int df = (k & 7) - (from & 7), dr = (k >> 3) - (from >> 3);
    const bool straight = (s.m_byMoved & KIND_ROOK) && (df == 0 || dr == 0);
    const bool diagonal = (s.m_byMoved & KIND_BISHOP) && df != 0 && std::abs(df) == std::abs(dr);
    if (!straight && !diagonal) return true;
    int first;
    // Exactly one piece between means that this piece alone was held. With none or with several,
    // the departure releases nobody and the test passes.
    if (PiecesTowardsWhiteKing(node, from, &first) != 1) return true;
    const uint8_t man = node.m_aBoard[first];
    if (!(man & COLOUR_WHITE) || man == WHITE_PAWN) return true;
    // The result is compared with the whole mask, not with zero, because both bits must be set. A
    // white figure that fits the line this way does not count as released.
    const bool fits = straight ? (man & 0x48) == 0x48 : (man & 0x44) == 0x44;
    if (fits) return true;
    return CanWhiteCaptureOnSquare(node, FileOf(from), RankOf(from));
}

}  // namespace

// ------------------------------------------------------------ set-up and the order

int8_t ReplyScoreByte(int16_t major, int16_t minor) {
    // One major point weighs four minor points. The sum is formed in int and then clamped, so it
    // cannot wrap: major -2 with minor 3 gives -5, and major 40 gives 160, cut to 126. The value
    // 127 never comes out of here. Lower scores bring a reply forward.
    const int s = 4 * major + minor;
    return int8_t(std::clamp(s, -128, 126));
}

// The king is lifted off its square for the count, so that its own body does not shield the
// squares behind it from a white line piece.
uint8_t CountReplyFlights(TChessboard& r) {
    return WithSquareEmptied(r, r.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(r); });
}

// Has to succeed before any rule runs, since it sets the two boards and the move that the rules
// read. MOVE_REFUSED stands both for a child board that could not be had and for a move that was
// refused; s is then only partly filled and must not be scored.
uint8_t BeginReplyScore(TChessboard& node, const TMove& reply, const TReplyAnalysis& a, TReplyScore& s,
                        bool withFlights) {
    s = TReplyScore{};
    s.m_pNode = &node;
    s.m_Move = reply;
    s.m_pReply = PrepareChild(node);
    if (s.m_pReply == nullptr) return MOVE_REFUSED;
    // MakeBlackMove gets a copy, so s.m_Move and the later reads of reply keep the move as it was
    // handed in.
    TMove played = reply;
    const uint8_t made = MakeBlackMove(*s.m_pReply, played, false);
    if (made == MOVE_REFUSED) return made;
    // The moved piece is read from the node, so a promoting pawn still counts as a pawn here;
    // ScoreSweepingRook depends on that. The captured kind comes from the to-square alone, so an
    // en passant capture, whose to-square is empty, counts as no capture.
    s.m_byMoved = node.m_aBoard[reply.m_byFrom];
    s.m_byCapturedKind = reply.IsPass() ? 0 : uint8_t(node.m_aBoard[reply.m_byTo] & KIND_MASK);
    // In quick mode the flight count keeps its reset value, so a rule that needs it there has to
    // count for itself, as ScoreKeptFigures does.
    if (withFlights && !a.m_bQuick) s.m_byReplyFlights = CountReplyFlights(*s.m_pReply);
    return made;
}

// Each rule adds to the same major and minor sums. The analysis is passed as non-const because the
// pawn and figure rules leave results in it for later replies. ScoreSpecialHeuristics may also set
// m_bCentreDistance, which makes ScoreKingReply return at once, so the king scoring has to come
// after this phase.
void ScoreReplyFirstPhase(TReplyAnalysis& a, TReplyScore& s) {
    if (!a.m_bQuick) {
        ScoreCounterAttack(a, s);
        ScorePromotablePawn(a, s);
        ScoreFigureRules(a, s);
    }
    if (!GivesCheck(s)) {
        ScoreMaterialRule(a, s);
        ScoreQueenRule(a, s);
    } else {
        ScoreCheckingReply(a, s);
    }
    ScoreLinePins(a, s);
    ScorePromotionSquare(a, s);
    ScoreSpecialHeuristics(a, s);
    ScoreMainDiagonal(a, s);
    if (Captures(s)) ScoreCaptures(a, s);
}

// ------------------------------------------------------------ counter-attack

void ScoreCounterAttack(const TReplyAnalysis& a, TReplyScore& s) {
    if (a.m_bShort) return;
    TChessboard& r = *s.m_pReply;
    const int kf = r.m_byWhiteKingFile, kr = r.m_byWhiteKingRank;
    if (!(kf == 0 || kf == 7 || kr == 0 || kr == 7)) return;
    if (!IsBlackPieceNearWhiteKing(r, FileOf(To(s)), RankOf(To(s)))) return;
    if (CountWhiteKingFlightSquares(r) > 1) return;
    if (HasSquareNextToWhiteKingUncoveredByWhite(r)) return;
    if (CanWhiteCaptureOnSquare(r, FileOf(To(s)), RankOf(To(s)))) return;
    if (!GivesCheck(s) && !HasBlackCheckNotRefutedByCapture(r) != 0) return;
    if (HasWhiteCheckWithUncapturableCheckerQuick(r) != 0) return;
    s.m_shMinor -= 1;
}

// ------------------------------------------------------------ the promotable pawn

void ScorePromotablePawn(TReplyAnalysis& a, TReplyScore& s) {
    const int p = a.m_byPromotablePawn;
    // A square above 63 means there is no pawn to protect. When the pawn itself moves, its old
    // square says nothing about the reply.
    if (!a.m_bPromotablePawnFound || p > 63 || From(s) == p) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t pf = FileOf(p), pr = RankOf(p);
    // Black pawns move towards lower squares, so a pawn on 12 promotes on 4. This is the promotion
    // square only for a pawn on rank index 1, and the P4 calls that pass rank 0 rest on the same
    // condition.
    const int promotion = p - 8;

    // P1: can White take the pawn?
    if (CanWhiteCaptureOnSquare(r, pf, pr)) {
        if (!GivesCheck(s)) {
            // A pawn that Black guards and no white pawn can take costs one major point; otherwise
            // its loss costs four.
            const bool held = r.IsSquareAttackedByBlack(pf, pr) && !IsSquareCapturableByWhitePawn(r, int8_t(pf), int8_t(pr));
            s.m_shMajor += held ? 1 : 4;
        } else {
            // Against a check only the white king's own capture is considered. The king is lifted
            // while the guard is tested, so that a black line piece standing behind it still
            // counts as guarding the pawn.
            const uint8_t wk = node.WhiteKingSquare();
            if (KingDistance(wk, uint8_t(p)) == 1 &&
                !WithSquareEmptied(node, wk, [&] { return node.IsSquareAttackedByBlack(pf, pr); }))
                s.m_shMajor += 4;
        }
    }
    // P2: no safe white move.
    if (!a.m_bShort && a.m_byNodeFlights > 1 && !HasSafeNonRepeatingWhiteMove(r, NO_SQUARE, 0)) {
        s.m_shMajor -= 1;
        // The flag goes into the shared analysis and is not cleared here, so it outlasts this
        // reply.
        a.m_bPromotablePawnFlag = true;
    }
    // P3: a piece steps in front of the pawn while nothing of White's
    // stands on its capture squares.
    auto whiteOn = [&](int q) { return (node.m_aBoard[q] & COLOUR_WHITE) != 0; };
    // The file tests must come first: for a pawn on 8, p - 9 is -1, and for one on 15, p - 7 is 8,
    // at the other end of the same rank. With a white piece on a capture square the pawn could
    // still promote by taking, so the blockade is not charged.
    if (To(s) == promotion && !(pf > 0 && whiteOn(p - 9)) && !(pf < 7 && whiteOn(p - 7))) s.m_shMajor += 1;
    // P4: a checking capture that leaves the promotion free.
    if (!GivesCheck(s) || !Captures(s) || IsLastMovedPieceEnPrise(r)) return;
    if (KingDistance(r.WhiteKingSquare(), uint8_t(promotion)) <= 2) return;
    uint8_t taker;
    if (r.FindWhiteNonKingPieceCapturingOnSquare(pf, 0, &taker) || node.m_aBoard[promotion] != NO_PIECE) return;
    for (const int side : {-1, 1}) {
        if ((side < 0 && pf == 0) || (side > 0 && pf == 7)) continue;
        const int c = promotion + side;
        if (!whiteOn(c) || !IsPawnMoveLegal(node, p, c, true)) continue;
        // The pawn is lifted because its capture would vacate its square and open the lines
        // through it. A single capture square on which White could not retake ends the rule
        // without a bonus.
        if (!CanWhiteCaptureOnSquareWithPieceLifted(node, FileOf(c), 0, uint8_t(p))) return;
    }
    if (!HasWhiteMoveAttackingSquare(r, pf, 0)) s.m_shMajor -= 1;
}

// ------------------------------------------------------------ figure, material and queen rules

void ScoreFigureRules(TReplyAnalysis& a, TReplyScore& s) {
    if (a.m_bQuick || !IsBlackFigure(s.m_byMoved)) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    // The answer depends only on the node and the from-square, so consecutive replies of the same
    // figure share one test. The analysis must therefore belong to this node alone.
    if (From(s) != a.m_byEnPriseMemoSquare) {
        a.m_byEnPriseMemoSquare = From(s);
        a.m_bEnPriseMemoFlag = IsBlackPieceEnPriseOnSquare(node, From(s));
    }
    const bool movedEnPrise = a.m_bEnPriseMemoFlag;
    // Goes on only without a check or when the moved piece alone gives it. A discovered check has
    // another checker square and a double check has 64, so both leave here.
    if (r.m_chWhiteChecker >= 0 && r.m_chWhiteChecker != To(s)) return;
    const uint8_t e = a.m_byEnPriseFigure;
    const bool assert = (node.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED) != 0;
    // When the moved figure was itself en prise and is worth at least as much as the threatened
    // one, the reply is judged as its own escape instead.
    if (e < 64 && From(s) != e &&
        !(movedEnPrise && Value(s.m_byMoved) >= Value(node.m_aBoard[e]))) {
        // The rescue of the figure White threatened.
        if (IsBlackPieceEnPriseOnSquare(r, e)) return;
        int d = 0;
        if (!IsSquareCapturableByWhitePawn(r, int8_t(FileOf(e)), int8_t(RankOf(e))))
            d = CanBlackCaptureOnSquare(r, FileOf(e), RankOf(e)) ? 1 : 0;
        // With a rook on the board a bishop counts 2: if Black guards it the change is 1 - 2 = -1,
        // if not it is -2. Under SH_ASSERTBLACKKINGSURROUNDED the change goes to the major score
        // and weighs four times as much.
        const int change = d - ReducedValue(node.m_aBoard[e], node, a, true);
        (assert ? s.m_shMajor : s.m_shMinor) += int16_t(change);
        return;
    }
    // The moved figure's own escape.
    if (!movedEnPrise || a.m_bSecondSweep || assert) return;
    if (!IsBlackPieceEnPriseOnSquare(r, To(s)) && FindBlackFigureUncoveredByLastMove(r) == NO_SQUARE)
        s.m_shMinor -= int16_t(ReducedValue(s.m_byMoved, node, a, true));
}

void ScoreMaterialRule(const TReplyAnalysis& a, TReplyScore& s) {
    if (GivesCheck(s) || a.m_bQuick || a.m_bUnrefutedBlackCheck) return;
    TChessboard& r = *s.m_pReply;
    int m = SumActiveBlackMaterial(r);
    // Ample active material counts for more when the king is mobile: m = 14 with 2 pawns leaves
    // 12, and 4 flights then raise m to 18.
    if (m - s.m_pNode->m_aPieceCounts[PC_BP] >= 11 && s.m_byReplyFlights >= 3) m += s.m_byReplyFlights;
    const uint8_t* pc = r.m_aPieceCounts;
    const int white = 3 * (pc[PC_WB] + pc[PC_WN]) + 9 * pc[PC_WQ] + 5 * pc[PC_WR] + pc[PC_WP];
    if (white < m && s.m_byReplyFlights > 0 && HasBlackCheckNotRefutedByCapture(r) != 0) s.m_shMinor -= 1;
}

void ScoreQueenRule(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& r = *s.m_pReply;
    if (GivesCheck(s) || a.m_bShort || r.m_aPieceCounts[PC_BQ] != 1 || s.m_byReplyFlights < 3) return;
    const int q = FirstSquareHolding(r, BLACK_QUEEN);
    if (q < 0) return;
    // A queen that can be taken outright is left out; this point is for one that White can win
    // only by way of a check.
    if (!IsBlackPieceEnPriseOnSquare(r, uint8_t(q)) && CanWhiteWinPieceWithCheck(r, uint8_t(q))) s.m_shMinor += 1;
}

// ------------------------------------------------------------ line pins and the promotion square

void ScoreLinePins(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& r = *s.m_pReply;
    const uint8_t to = To(s);
    // Read from the reply's board, so a pawn that has just promoted is judged as the piece it
    // became.
    const uint8_t piece = r.m_aBoard[to];
    if (!(piece & COLOUR_BLACK) || !(piece & (KIND_BISHOP | KIND_ROOK)) || (piece & KIND_KNIGHT)) return;
    // Both line tests answer 0 off the white king's lines: skip the unpin walk.
    if (!AreSquaresAligned(to, r.WhiteKingSquare())) return;
    if (a.m_bBlackStrength) {
        if (!PassesUnpinTest(s)) return;
        const uint8_t k = TestLastMoveLineToWhiteKingA(r);
        if (k == 0) return;
        int first;
        const bool pawnBetween = PiecesTowardsWhiteKing(r, to, &first) == 1 && r.m_aBoard[first] == WHITE_PAWN;
        if (pawnBetween && !CanWhitePawnPromoteSafely(*s.m_pNode, int8_t(FileOf(first)), int8_t(RankOf(first)))) return;
        // The line counts when White does not attack the piece, or when a black piece other than
        // the king covers it. A line result of 2 brings 5 major points and other results 2;
        // through a single white pawn these shrink to 2 and 1.
        if (!r.IsSquareAttackedByWhite(FileOf(to), RankOf(to)) || r.IsSquareAttackedByBlackExceptKing(FileOf(to), RankOf(to)))
            s.m_shMajor -= pawnBetween ? (k == 2 ? 2 : 1) : (k == 2 ? 5 : 2);
        return;
    }
    if (a.m_bQuick || !PassesUnpinTest(s)) return;
    const uint8_t k = TestLastMoveLineToWhiteKingB(r);
    if (k != 0 && !CanWhiteCaptureOnSquare(r, FileOf(to), RankOf(to))) s.m_shMinor -= k;
}

void ScorePromotionSquare(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    const uint8_t from = From(s), to = To(s);
    if (from >= 8 || node.m_aBoard[from + 8] != BLACK_PAWN) return;
    // Moving from 4 to 5 with black pawns on 12 and 13 frees one promotion square and blocks
    // another, so nothing is gained.
    if (to < 8 && node.m_aBoard[to + 8] == BLACK_PAWN) return;
    s.m_shMinor -= 7;
    if (!a.m_bShort && int8_t(EvaluateBlackPawnPromotionOnFile(*s.m_pReply, int8_t(FileOf(from)), 1)) <= 0)
        s.m_shMinor -= 1;
}
