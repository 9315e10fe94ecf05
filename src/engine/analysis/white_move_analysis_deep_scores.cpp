// The deep path's score chain: the evaluation's code of one candidate turned
// into its running score S (lower is better) by chess knowledge of mate
// problems: few good replies, no escaping or capturing replies, no material
// given away unless the black king stays boxed in, the rook and ending
// patterns. Only the order of the candidates depends on it.
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/analysis/candidate_analysis_predicates.h"
#include "engine/predicates/capture_tests.h"
#include "engine/analysis/deep_path_predicates.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/predicates/move_chain.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/pin_lines.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/ordering/reply_strength.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/analysis/white_analysis_primitives.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/analysis/key_square_wins.h"
#include "engine/mate/mate_search.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/analysis/white_move_analysis_deep.h"
#include "engine/analysis/white_move_analysis_rook_capture.h"

using namespace core::detail;

namespace white_move_analysis {

namespace {

int Abs(int v) { return v < 0 ? -v : v; }
// The two diagonals from corner to corner: a1-h8 has equal file and rank, a8-h1 has a sum of 7, as
// in e4 with file 4 and rank 3.
bool IsOnLongDiagonal(uint8_t s) { return FileOf(s) == RankOf(s) || FileOf(s) + RankOf(s) == 7; }
// Gives 0 or 1. It is used only to compare two squares, so which number means the light colour
// does not matter here.
int SquareColour(uint8_t s) { return (FileOf(s) + RankOf(s)) & 1; }

int PieceValue(uint8_t code) { return Value(code); }
int PieceOrder(uint8_t code) { return ReducedValueOfKind(code); }

// The empty code is ruled out first, because masking it could look like some kind. The colour is
// ignored, so callers that need a black piece must know that from the context.
bool IsKind(uint8_t code, uint8_t kind) { return code != NO_PIECE && (code & KIND_MASK) == kind; }
// The distance to the edge sits in a bit field of the board flags, and zero there means the rim.
// It reads the stored flags, so it is right only for a position whose flags are up to date.
bool IsBlackKingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }

// White to move: mate in two, asked with three half-moves whatever the
// position's own horizon (the temporary register keys the answer by them).
bool IsMateInTwoWithinThreePlies(TChessboard& b) {
    // The half-moves left belong to the position and are read by later tests, so they must be put
    // back before returning. A node with 9 half-moves left is asked as if it had 3.
    const uint16_t saved = b.m_shPliesLeft;
    b.m_shPliesLeft = 3;
    const bool mate = IsMateInTwo(b);
    b.m_shPliesLeft = saved;
    return mate;
}

// Black to move: after Black's move White mates in two. A refused move
// gives no mate.
bool IsMateInTwoAfterBlackMove(TChessboard& b, const TMove& m) {
    uint8_t made;
    TChessboard* after = PlayOnChild<Side::Black>(b, m, made);
    // The order of the tests matters: a null child means the move was not played, and only a real
    // child may be asked for the mate.
    return after && !IsEscape(made) && IsMateInTwoWithinThreePlies(*after);
}
// The squares next to the black king that a walk from x tests (rule 8):
// along x's file towards the king's rank and past it, then along x's rank
// towards the king's file, each up to the first occupied square or the
// edge. Calls test(square) in walk order and returns the first square it
// accepts, 0xFF none; `applies` tells whether any walk was made.
template <class Test>
uint8_t WalkNextToKing(const TChessboard& b, uint8_t x, bool& applies, Test&& test) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    applies = false;
    for (const bool alongFile : {true, false}) {
        // The walk along a file makes sense only from the file beside the king's. With the king on
        // e8 and x on d3, cross is -1 and the step is +1, so the walk runs over d4, d5 and on to
        // d8, and only d7 and d8 touch the king.
        const int cross = alongFile ? FileOf(x) - kf : RankOf(x) - kr;
        if (Abs(cross) != 1) continue;
        const int start = alongFile ? RankOf(x) : FileOf(x), target = alongFile ? kr : kf;
        const int step = SignOf(target - start);
        // x already stands level with the king, so there is no direction to walk in, and this half
        // does not count as a walk.
        if (step == 0) continue;
        applies = true;
        for (int v = start + step; v >= 0 && v < 8; v += step) {
            const uint8_t s = alongFile ? SquareOf(FileOf(x), unsigned(v)) : SquareOf(unsigned(v), RankOf(x));
            // The test comes before the stop below, so an occupied square beside the king is
            // itself offered to the test. Swapping the two lines would lose the blocking piece.
            if (KingDistance(s, b.BlackKingSquare()) == 1 && test(s)) return s;
            if (b.m_aBoard[s] != NO_PIECE) break;
        }
    }
    return NO_SQUARE;
}

// The working state for one candidate: N is the node before the move, A the position after it. The
// rules run in a fixed order and hand on S, the running score, T, the part of it left without pawn
// replies, and p, the weight of the pawn replies. Later rules read what earlier ones left in
// these, so moving a rule changes scores.
struct TChain {
    TAnalysisFrame& f;
    TDeepPathFeatures& d;
    TCandidateMoveInfo& info;
    TChessboard& N;
    // Not constant, because Rule12 may play the candidate again and point this at the new child.
    // Rules after that must go through A and not through the record's own pointer.
    TChessboard* A;
    const TMove m;
    const uint8_t from, to, mover, captured;
    // Points at the node's piece counts, so a piece captured by the candidate is still counted in
    // all the material tests below.
    const uint8_t* c;
    const uint32_t mask;
    bool marked;
    int R = 0;
    int S = 0, T = 0, p = 0;
    // Rank of the captured piece: 0 for no capture, otherwise its reduced value, so that it can be
    // compared with the rank of a piece given away.
    int capClass = 0;
    // RookLines reads it later and treats "not computed" like 0, so the negative start value
    // matters.
    int entombed = -1;  // rule 11's value, negative when not computed
    bool victimMobile = false;
    // Set when the only reply is a king step to the edge. It stops the later surcharge of 8 for
    // replies other than pawn moves.
    bool kingStepOnly = false;

    TChain(TAnalysisFrame& frame, TDeepPathFeatures& features, TCandidateMoveInfo& record, bool isMarked)
        : f(frame), d(features), info(record), N(frame.board), A(record.m_pAfterMove), m(record.m_Move),
          from(m.m_byFrom), to(m.m_byTo), mover(N.m_aBoard[from]), captured(N.m_aBoard[to]), c(N.m_aPieceCounts),
          mask(N.m_nHeuristics), marked(isMarked) {
        if (captured != NO_PIECE) {
            // Without queens and rooks on the board a bishop or knight is the best figure left, so
            // it ranks 3. The offer test in rule 14 uses the same raised rank for the mover, which
            // keeps an even trade of minor pieces free of a penalty.
            const bool noHeavy = c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] == 0;
            const uint8_t k = captured & KIND_MASK;
            capClass = (noHeavy && (k == KIND_BISHOP || k == KIND_KNIGHT)) ? 3 : PieceOrder(captured);
        }
    }

    uint8_t MoverKind() const { return mover & KIND_MASK; }
    // Asks about the position after the candidate, so a piece that the candidate uncovers or
    // blocks is taken into account.
    bool BlackCanTake(uint8_t s) const { return CanBlackCaptureOnSquare(*A, FileOf(s), RankOf(s)); }
    // White's previous move: the node's own last move is Black's, and the one stored in its parent
    // is White's before that. Null at a node without a parent.
    const TMove* ParentMove() const { return N.m_pParent ? &N.m_pParent->m_LastMove : nullptr; }
    int WhiteFiguresOnly() const { return Figures(N, 0); }

    void Rules1To6();
    void Rule7And8();
    void QueenRule();
    void Rules9To10();
    void Rules11To12();
    void Rule12();
    void Rules13To19();
    void KeySearchQueen();
    void Rules21To28();
    void Rule29();
    void SweepingRook();
    void SearchFlag4000();
    void DiagonalSquare();
    bool TwoRooks();  // true: restart
    void Rule32();
    void RookLines();
    bool ThreatTest(bool& mate);
    void Rules34To44();
};

// Turns the reply count into S and splits it into T and p. The corrections to S come first,
// because T is derived from it in the middle of the function.
void TChain::Rules1To6() {
    S = info.m_bySweepingRookTargets + S;
    // A lone reply that captures a figure is not as good as a lone quiet reply, so it is moved
    // back from 1 to 3, or to 2 after a promotion. This is skipped when White has two heavy pieces
    // or a clear lead in figures.
    if (S == 1 && info.m_byFigureCaptureReplies && !(N.m_shSearchFlags & 0x20) && c[PC_WQ] + c[PC_WR] < 2 &&
        f.nWhiteFigures < f.nBlackFigures + 2)
        S = A->m_LastMove.PromotionKind() ? 2 : 3;
    // Replies that take or stop the pawn about to promote cost much more when White has at most
    // one figure besides it. S 5 becomes 80 if the pawn can be captured, against 20 with more
    // figures on the board.
    if (d.byPromotionPawnSquare != NO_SQUARE) {
        const bool few = WhiteFiguresOnly() <= 1;
        if (info.m_bWatchedPawnCaptured) S *= few ? 16 : 4;
        else if (info.m_bWatchedPawnStopped) S *= few ? 6 : 2;
    }
    if (info.m_byFiguresEnPriseToRook) S = std::max(0, S - info.m_byFiguresEnPriseToRook);
    T = S - info.m_byPawnReplies;
    p = info.m_byPawnReplies;
    // Promotion replies that are not safe leave T and come back in p at a quarter, rounded up. One
    // pawn with four promotion choices, none of them safe, takes 4 from T and adds (4 + 3) / 4 = 1
    // to p, so it weighs as one pawn move.
    if (info.m_byPromotionReplies) {
        T += info.m_bySafePromotionReplies - info.m_byPromotionReplies;
        p += (info.m_byPromotionReplies - info.m_bySafePromotionReplies + 3) / 4;
    }
    // If no active figure can reply, T falls to the number of king replies, and at most 3 of the
    // difference is kept as pawn weight. With T 7 and two king replies, p grows by 3 and T becomes
    // 2. A lone white rook without pawns is left out of this.
    if (!(mask & SH_SWEEPINGWHITEROOK) && info.m_byKingReplies < T && info.m_byActiveFigureReplies == 0 &&
        !(c[PC_WP] == 0 && c[PC_WR] == 1 && f.nWhiteFigures == 1)) {
        p += std::min(T - info.m_byKingReplies, 3);
        T = info.m_byKingReplies;
    }
}

// Weighs the kinds of reply against each other: a reply counted in T weighs 4, one counted in p
// weighs 1, and a king step to the edge takes 1 back off.
void TChain::Rule7And8() {
    if (N.m_shSearchFlags & 0x4000) {
        S *= 4;
        return;
    }
    const int k = info.m_byKingToEdgeReplies;
    // S stays as it is here, without the factor of four, since the king's only reply leads it to
    // the edge and it has no flight afterwards.
    if (p == 0 && k == 1 && T == 1 && !IsBlackKingOnEdge(N) && MaxBlackKingFlightsAfterReplies(*A) == 0) {
        kingStepOnly = true;
        return;
    }
    if ((!info.m_bGivesCheck || captured == NO_PIECE) && d.byKingBoxScore < 8 && d.byBlackKingFlights > 0 &&
        (d.nWhiteMaterial + 1 < 2 * d.nBlackMaterial || WhiteFiguresOnly() < 5)) {
        // Up to four such replies this gives the same result as the formula at the end of the
        // function. Beyond four, an extra reply weighs 1 and not 4. With k 1, T 6, p 2 and no
        // listed pawn replies, v is 5 and w is 4, so S is 3 + 16 + 2 + 1 = 22, where the other
        // formula gives 25.
        const int v = info.m_byDLFUPawnReplies - k + T, w = std::min(v, 4);
        S = 3 * k + 4 * w + p + (v - w);
        QueenRule();
        return;
    }
    S = 4 * (info.m_byDLFUPawnReplies + T) - k + p;
}

// Adds a third to the score of a quiet queen move that gives up a square covered beside the king
// in exchange for a pin that does not make up for it. It returns early as soon as one of the
// conditions fails, and then S is unchanged.
void TChain::QueenRule() {
    if (mover != WHITE_QUEEN || captured != NO_PIECE || info.m_bGivesCheck) return;
    const uint8_t K = N.BlackKingSquare();
    // A queen beside the king on its file or rank already holds the king's zone. From farther off,
    // the walk must find a square next to the king where Black cannot capture.
    const bool besideOnLine = KingDistance(from, K) == 1 && (FileOf(from) == FileOf(K) || RankOf(from) == RankOf(K));
    if (!besideOnLine) {
        bool applies = false;
        const uint8_t s = WalkNextToKing(N, from, applies,
                                         [&](uint8_t q) { return !CanBlackCaptureOnSquare(N, FileOf(q), RankOf(q)); });
        if (s == NO_SQUARE) return;
    }
    // Here 0 is the answer for no pinned piece.
    const uint8_t P = FindBlackPiecePinnedBy(*A, to);
    if (P == 0) return;
    bool walk = true;
    // If Black guards the pinned piece beside the king, the walk is not needed and the surcharge
    // stays possible. An unguarded one on the king's own file or rank ends the rule without a
    // surcharge.
    if (KingDistance(P, K) == 1) {
        if (BlackCanTake(P)) walk = false;
        else if (FileOf(P) == FileOf(K) || RankOf(P) == RankOf(K)) return;
    }
    if (walk) {
        bool applies = false;
        // The same walk as before, now from the pinned piece and after the move. A square found
        // here means the queen still takes room from the king through the pin, so nothing is
        // added.
        const uint8_t s = WalkNextToKing(*A, P, applies, [&](uint8_t q) { return !BlackCanTake(q); });
        if (s != NO_SQUARE) return;
    }
    // The move made the pinned piece's square safe for White where it was not before. That is a
    // gain, so the surcharge is dropped.
    if (CanWhiteOccupySquareSafely(*A, FileOf(P), RankOf(P)) && !CanWhiteOccupySquareSafely(N, FileOf(P), RankOf(P))) return;
    S = S * 4 / 3;
}

void TChain::Rules9To10() {
    if (f.bKingMarch) {
        // The bound of 48 keeps the square above the target on the board. The moved piece itself
        // gives the check, stands right below a black pawn and cannot be taken, which holds that
        // pawn back near a listed square.
        if ((mask & SH_DONTLETFIGUREUNBLOCK) && A->m_chBlackChecker == int8_t(to) && to < 48 &&
            N.m_aBoard[to + 8] == BLACK_PAWN && !BlackCanTake(to) && IsNearDLFUSquare(N, uint8_t(to + 8)))
            S = S * 3 / 4;
        if (f.byWhiteKingMarch == NO_SQUARE) {
            if (from == f.byMarchMoveFrom && to == f.byMarchMoveTo) S /= 2;
            // No king march exists on the node, but this capture opens one and the capturing piece
            // cannot be taken back. Setting T to 0 also switches off the capture discounts of rule
            // 11 and the surcharge of 8 in rule 21.
            if (captured != NO_PIECE && info.m_byCapturesOfMovedPiece == 0 && MeasureWhiteKingMarch(*A) != NO_SQUARE) {
                S /= 2;
                T = 0;
            }
        }
    }
    // Applies only when White is in check on the node. S 4 becomes 4 + 2 + 1 = 7, and the added 1
    // makes sure that small scores grow as well.
    if (info.m_bCheckingReplyUnsafe && N.m_chWhiteChecker >= 0) S = S + S / 2 + 1;
}

// Rewards captures. A figure that could move and is not shut in is worth more than one that was
// already out of play.
void TChain::Rules11To12() {
    if (capClass < 1) return;
    victimMobile = IsKind(captured, KIND_PAWN) || CanBlackPieceOnSquareMove(N, FileOf(to), RankOf(to));
    // Only when replies other than pawn moves exist. Otherwise the entombed value stays at -1,
    // meaning not computed.
    if (T >= 1) {
        entombed = IsBlackFigureEntombed(N, to);
        // Taking a shut-in figure frees squares for Black, so there is no discount, and a value
        // above 1 even costs one point.
        if (entombed != 0) {
            if (entombed > 1) S += 1;
            if (capClass >= 2) Rule12();
            return;
        }
        // The discount is the rank of the captured piece, at most 3, and half of that if it could
        // not move. A rank 3 figure gives 3 or 1.
        int dd = std::min(capClass, 3);
        if (!victimMobile) dd /= 2;
        S = std::max(0, S - dd);
        if (capClass == 1) return;
        // The figure stood beside the black king, could legally move and had at most itself as
        // company there, so taking it strips the king's guard. The rank is at least 2 at this
        // point, since pawns have already returned.
        if (KingDistance(to, N.BlackKingSquare()) == 1 && CanBlackPieceOnSquareMoveLegally(N, FileOf(to), RankOf(to)) &&
            CountBlackNonPawnsNearBlackKing(N) < 2) {
            S /= capClass;
            if (mover == WHITE_PAWN && RankOf(to) >= 5 && !IsPawnPathAttackedByBlack(*A, FileOf(to), RankOf(to))) S /= 2;
        }
        // With only one black figure on the node, its capture leaves at most pawns. This counts
        // only if the lowest black pawn is on the third rank or higher (square 16 is a3), so at
        // least two steps from promotion.
        if (f.nBlackFigures == 1 && (c[PC_BP] == 0 || d.byFirstBlackPawnSquare >= 16)) S /= 4;
    }
    if (capClass >= 2) Rule12();
}

// Brings forward the capture of a mobile figure when no reply captures a figure: S becomes 1 with
// check, and usually 2 without.
void TChain::Rule12() {
    const TSearchContext& ctx = *N.m_pSearchContext;
    // Once the list was given up and put back for a few plies, a capture of
    // a listed figure earns nothing more.
    if (info.m_byFigureCaptureReplies != 0 || !(mask & SH_DONTLETFIGUREUNBLOCK) || ctx.m_bDLFUJustRelaxed ||
        !victimMobile || IsBlackFigureEntombed(N, to) != 0)
        return;
    if (mover == WHITE_QUEEN && A->m_chBlackChecker == -1 && AreBlackFiguresListedExceptRookByKing(N)) {
        bool listed = false;
        // The limit of eight holds whatever the stored count says, so the read stays within the
        // first eight listed squares.
        for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i) listed = listed || N.m_aDLFUBoardSquares[i] == to;
        const TChessboard* root = ctx.m_pLineRootBoard;
        bool untouched = listed && root && root->m_aBoard[to] == N.m_aBoard[to];
        // Finding the same piece code on the square at the line's root is not enough, since
        // another piece of that kind may have replaced the first. The walk back to the root
        // therefore looks for a move that landed there, the node's own last move included.
        for (const TChessboard* p = &N; untouched && p && p != root; p = p->m_pParent)
            untouched = p->m_LastMove.m_byTo != to;
        if (untouched) return;
    }
    if (info.m_bGivesCheck) {
        S = 1;
        return;
    }
    // When White is not in check, promotions or checks among the replies speak against the bonus.
    // When White is in check, the capture gets it regardless of them.
    if (S >= 3 && !(N.m_chWhiteChecker < 0 && (info.m_byPromotionReplies || info.m_bCheckingReply))) {
        const bool safe = N.m_chWhiteChecker < 0 && HasSafeCheckingCapture(N, int8_t(to));
        if (!safe) S = 2;
        // The test may have used the slot that holds the position after m.
        uint8_t made;
        if (TChessboard* again = PlayOnChild<Side::White>(N, m, made)) A = again;
    }
}

void TChain::Rules13To19() {
    const TSearchContext& ctx = *N.m_pSearchContext;
    const uint8_t bk = N.BlackKingSquare();
    // 13.
    if (f.bDLFUChosen && MoverKind() == KIND_KING) S -= 1;
    else if (mover == WHITE_PAWN && FileOf(from) != FileOf(to) && (mask & SH_KEYSQUARE) && bk == ctx.m_byKeySquare)
        S = std::max(0, S - 6);
    // 14. Material.
    const bool promotion = m.PromotionKind() != 0;
    // A justified offer is charged a little and then divided. With S 12 and a mover value of 5, it
    // becomes (12 + 25) / 4 = 9. Without an offer, S is simply quartered.
    if (info.m_bOfferJustified) {
        S = info.m_bMaterialOffered ? (S + 5 * PieceValue(mover)) / 4 : S / 4;
    } else if (info.m_bMaterialOffered) {
        // A single reply against a strong White, or an offer that takes a figure in return, is not
        // charged.
        if (!(S == 1 && (WhiteFiguresOnly() > 3 || capClass > 1))) {
            const int v = IsLoneWhiteHeavyPieceEnPrise(*A) ? 1 : 0;
            const bool noHeavy = c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] == 0;
            const int u = promotion ? 4
                          : (noHeavy && (MoverKind() == KIND_BISHOP || MoverKind() == KIND_KNIGHT)) ? 3
                                                                                                  : PieceOrder(mover);
            // Compares ranks on the same scale: the offer costs only if the piece taken is worth
            // less than the one given, or than a lone heavy piece left hanging. The charge is four
            // times the value, so 36 for a promotion, which counts as 9.
            if (capClass < std::max(v, u) && !(marked && IsEdgeSquareGuardedOnlyByBlackKnight(*A, to)))
                S += 4 * std::max(v, promotion ? 9 : PieceValue(mover));
        }
        // A quiet offer must keep up the pressure around the king. A zone score more than 6 below
        // the node's doubles S.
        if (captured == NO_PIECE && info.m_shLowestZoneScoreOnTarget < d.shKingZoneScore - 6) S *= 2;
    }
    // 15.
    if (d.bParentMoveMarked && !IsBlackLinePieceBehindSquare(N, m, N.m_LastMove.m_byTo)) S += 16;
    // 16. Promotions.
    if (promotion) {
        // A promotion counts as strong only if S is still at least 8 after the reduction. A rook
        // promotion takes 12 to 9 and stays there, but takes 8 to 6 and then gets 1 added, giving
        // 7. Queens are exempt from that extra point.
        bool strong = false;
        if (!BlackCanTake(to) && (A->m_chBlackChecker >= 0 || CanWhitePieceGiveCheck(*A, to))) {
            const uint8_t kind = m.PromotionKind();
            S = kind == KIND_ROOK ? S * 3 / 4 : kind == KIND_QUEEN ? S / 3 : S * 7 / 8;
            strong = S >= 8;
        }
        if (!strong && m.PromotionKind() != KIND_QUEEN) S += 1;
    }
    // 17. The key figure.
    if (f.aKeyFigure[0] == from) {
        // Moving an unattacked key figure away costs 4, or 22 if it can then be captured. If it
        // was attacked, getting it to a square where it cannot be taken earns up to 4.
        if (!f.bKeyFigureAttacked) S += 4 + (info.m_byCapturesOfMovedPiece ? 18 : 0);
        else if (info.m_byCapturesOfMovedPiece == 0) S = std::max(0, S - 4);
    }
    // 18.
    const TMove* parentMove = ParentMove();
    if (MoverKind() == KIND_KING) {
        // White's previous move was also a king move, and the king stays within one step of where
        // that move began. The grandparent must exist, so that the stored previous move was really
        // played on this line.
        if (S >= 2 && parentMove && N.m_pParent->m_pParent && parentMove->m_byTo == from &&
            KingDistance(to, parentMove->m_byFrom) == 1)
            S = std::max(1, S - 1);
    } else if ((N.m_byOneColorPlay & 3) && captured == NO_PIECE) {
        S += 10;
    }
    // 19. Marked discovered checks.
    if ((m.m_byPromotion & 0x80) && info.m_bDiscoveredCheck) {
        if (MoverKind() == KIND_KNIGHT) {
            // A knight that uncovers a check but lands far away helps less: distance 4 or 5 adds
            // 1, distance 6 or 7 adds 2.
            const int dist = KingDistance(to, bk);
            if (dist > 3) S += (dist - 2) / 2;
        } else if (MoverKind() == KIND_BISHOP && N.m_pParent && N.m_pParent->m_chBlackChecker == int8_t(from)) {
            const TChessboard& parent = *N.m_pParent;
            const bool parentCaptured =
                parent.m_pParent && parent.m_pParent->m_aBoard[parent.m_LastMove.m_byTo] != NO_PIECE;
            if (!parentCaptured) {
                const uint8_t pk = parent.BlackKingSquare();
                const int ax = FileOf(pk) - FileOf(from), ay = RankOf(pk) - RankOf(from);
                const int mx = FileOf(to) - FileOf(from), my = RankOf(to) - RankOf(from);
                // Cross product of the bishop's old line to the king and its new step: unequal
                // products mean it leaves that line. From b5 with the king on e8, the line is (3,
                // 3). A step to a4 is (-1, -1) and stays on it, a step to a6 is (-1, 1) and leaves
                // it.
                const bool leaves = mx * ay != my * ax;
                if (!(leaves && captured == NO_PIECE)) {
                    S -= (KingDistance(to, bk) > 2 || captured != NO_PIECE) ? 2 : 1;
                    S = std::max(0, S);
                }
            }
        }
    }
}

// Adjusts queen moves while a key square is being searched for. The square is known to be valid
// here, because the caller tests the flag that needs a target of zero or more.
void TChain::KeySearchQueen() {
    const uint8_t target = uint8_t(N.m_pSearchContext->m_chKeySearchTarget);
    const uint8_t bk = N.BlackKingSquare();
    const bool check = info.m_bGivesCheck;
    if (!check) {
        if (to == target && FindBlackPiecePinnedBy(*A, to) != 0) S -= 5;
        // A black check that White cannot answer by a capture at least doubles a positive S: 2
        // becomes 5, 6 becomes 12.
        if (HasBlackCheckNotRefutedByCapture(*A)) S += std::max(S, 3);
    } else if (IsBlackKingOnEdge(N) && info.m_byKingReplies &&
               ((FileOf(to) == FileOf(bk) && FileOf(bk) != 0 && FileOf(bk) != 7) ||
                (RankOf(to) == RankOf(bk) && RankOf(bk) != 0 && RankOf(bk) != 7))) {
        S *= 4;
    }
    // Bearing on the key square is a small gain. With check, it is worth 3 near the king and 2
    // farther away, but checking from the key square itself costs 1.
    if (to == target || AreSquaresAligned(to, target)) {
        if (!check) S -= 1;
        else if (to == target) S += 1;
        else S -= KingDistance(to, bk) <= 3 ? 3 : 2;
    }
    if (from == target && (captured == NO_PIECE || captured == BLACK_PAWN) && KingDistance(to, bk) > KingDistance(from, bk) &&
        !HasTwoStepRouteViaKingDiagonal(N, to, target))
        S += 1;
    // The discounts above can drive S below zero, and 0 is kept for better moves, so the queen's
    // score ends at 1 or more.
    S = std::max(S, 1);
}

void TChain::Rules21To28() {
    // 20.
    if (d.bKeySearch && mover == WHITE_QUEEN) KeySearchQueen();
    // 21.
    if (T == 0) {
        if (c[PC_WP] == 0 && c[PC_WR] == 1 && !info.m_bGivesCheck && !f.bSafeMode && p != 0 && f.nBlackFigures != 0 &&
            f.nWhiteFigures == 1) {
            const TChessboard* root = N.m_pSearchContext->m_pLineRootBoard;
            // The listed figures still held do not count (the held counts,
            // aliases CountFreedListedBlackQueens/Rooks/Bishops/Knights).
            const int figures = f.nBlackFigures - CountHeldListedBlackQueens(N) - CountHeldListedBlackRooks(N) -
                                CountHeldListedBlackBishops(N) - CountHeldListedBlackKnights(N);
            const bool pawnOrNothing = captured == NO_PIECE || captured == BLACK_PAWN;
            if (root && root->m_aPieceCounts[PC_WR] && (figures >= 2 || (figures == 1 && pawnOrNothing))) {
                // This flag stays on the node, so candidates scored after this one see it too. The
                // safe mode set below keeps the block from running again in the same analysis.
                N.m_shSearchFlags = int16_t(N.m_shSearchFlags | 0x200);
                // The analysis's copy only: the problem's own option is read
                // by other threads while they search.
                f.bSafeMode = true;
            }
        }
    } else if (!kingStepOnly) {
        // Any reply besides pawn moves costs 8 once, however many there are, which puts pure pawn
        // waiting positions clearly ahead.
        S += 8;
    }
    // 22.
    if (S > 1 && mover == WHITE_KNIGHT && (to <= 8 || FileOf(to) == 0 || FileOf(to) == 7 || to >= 55) &&
        info.m_bGivesCheck && !info.m_bDiscoveredCheck)
        S += 1;
    // 23. The first move of a forcing line found towards the key square.
    if (d.bKeySearch && ((d.shThreatDepth && TMove::IsSameMove(m, d.ThreatMove)) ||
                         (!d.shThreatDepth && d.shKeySquareDepth && TMove::IsSameMove(m, d.KeySquareMove))))
        S /= 8;
    // 24.
    if (c[PC_WP] == 0 && c[PC_BP] && p != 0 && c[PC_WR] == 1 && f.nWhiteFigures == 1 &&
        d.byFirstBlackPawnRank <= RankOf(to) && to != d.byFirstBlackPawnSquare)
        S += 4;
    // 25.
    if (d.bLastBlackFigureUnprotected) {
        const TMove* pm = ParentMove();
        // Best is taking the unprotected figure with the very piece White moved last time. Any
        // other move is put one behind.
        S = (to == N.m_LastMove.m_byTo && pm && pm->m_byTo == from) ? 1 : S + 1;
    }
    // 26.
    if (info.m_byUnpinnedWhiteFigures < d.nUnpinnedWhiteFigures)
        S = std::max(0, S - (d.nUnpinnedWhiteFigures - info.m_byUnpinnedWhiteFigures));
    const bool queenCheckHolds = R <= 1 && mover == WHITE_QUEEN && info.m_bGivesCheck &&
                                 (R == 0 || KeepsWhitePieceThreatAfterBlackMove(*A, to, info.m_LastOpenReply));
    if (queenCheckHolds && S > 0) S -= 1;
    // 27. Captures.
    if (captured != NO_PIECE) {
        // Several capture bonuses are held back unless the search flag is on and the black king is
        // away from the edge.
        const bool others = (N.m_shSearchFlags & 0x2) && !IsBlackKingOnEdge(N);
        if (captured == BLACK_PAWN) {
            if (d.bLoneWhiteBishop && IsFileBelowEmptyAndUnguarded(N, to)) S /= 4;
            if (N.m_byBlackKingRank > 5 && !info.m_bMaterialOffered && Abs(FileOf(to) - int(N.m_byBlackKingFile)) <= 1 &&
                RankOf(to) >= 5)
                S -= S / 4;
        } else if (others && f.nWhiteFigures == 1) {
            const uint8_t bk = N.BlackKingSquare();
            // The king is lifted off the board for the count, so squares behind it on a line
            // through it are seen as attacked.
            const int flights = WithSquareEmptied(N, bk, [&] { return int(CountBlackKingFlightSquares(N)); });
            if (!BlackCanTake(to) && (c[PC_WP] <= 1 || CountWhitePawnsInWideBlackKingZone(N) <= 1) && flights >= 3 &&
                !(FindLastWhitePawnSquare(N) != NO_SQUARE && FindLastWhitePawnSquare(N) > 31 && HasPromotingWhitePawn(N)))
                S = 0;
        }
        if (others && capClass >= 2 && (N.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && N.m_pParent) {
            bool listed = false;
            for (int i = 0; i < N.m_pSearchContext->m_byDLFUCount && i < 8; ++i)
                listed = listed || N.m_aDLFUBoardSquares[i] == to;
            const uint8_t lastFrom = N.m_LastMove.m_byFrom;
            // The figure has just reached a square from which it can step beside its king and
            // could not do so before. The earlier square is tested on the parent, where the figure
            // still stood.
            if (listed && N.m_LastMove.m_byTo == to && CanBlackPieceStepNextToKing(N, FileOf(to), RankOf(to)) &&
                !CanBlackPieceStepNextToKing(*N.m_pParent, FileOf(lastFrom), RankOf(lastFrom)) && !BlackCanTake(to))
                S /= 2;
        }
    }
    // 28.
    if (info.m_bSingleReplyTest) S *= 4;
    const TMove* pm = ParentMove();
    // White's previous move landed on this square and a black pawn has taken there. Taking it back
    // in a position with hints is moved far forward.
    if (f.pHints && !f.pHints->m_mapHints.empty() && captured == BLACK_PAWN && pm && pm->m_byTo == to &&
        (mover == WHITE_PAWN || !A->IsSquareAttackedByBlackExceptKing(FileOf(to), RankOf(to))))
        S /= 4;
}

void TChain::Rule29() {
    // Moves that take or hem in the pieces beside the black king come first.
    const TSearchContext* ctx = N.m_pSearchContext;
    if (ctx && ctx->m_lstAuxSquares.m_byCount != 0 && info.m_byCapturesOfMovedPiece == 0) {
        // Small scores lose a fixed step, larger ones a fraction. With (4, 1, 3, 4), S 4 becomes 3
        // and S 8 becomes 6. With (3, 2, 2, 3), S 3 becomes 1 and S 9 becomes 6.
        const auto lower = [&](int upTo, int step, int num, int den) { S = S <= upTo ? std::max(0, S - step) : S * num / den; };
        if (captured == NO_PIECE) {
            if (info.m_bGivesCheck && mover == WHITE_QUEEN && IsAuxDLFUSquareNearUnattacked(N, to)) lower(4, 1, 3, 4);
        } else if (IsDLFUSquareInAuxList(N, to) || (!IsKind(captured, KIND_PAWN) && (mask & SH_DONTLETPROMOTEDFIGUREMOVE) &&
                                                    IsPieceFromRecentBlackPawn(N, to))) {
            if (info.m_bGivesCheck) lower(3, 2, 2, 3);
            else lower(4, 1, 3, 4);
        }
    }
    if ((mask & SH_KEEPKINGWITHINEXTEDGE) && c[PC_WR] == 2 && c[PC_WQ] == 0 && c[PC_WB] + c[PC_WN] < 2 &&
        MoverKind() == KIND_ROOK) {
        const uint8_t a = IsSquareAwayFromBlackKingAlongEdge(N, from), b = IsSquareFarFromBlackKingAlongEdge(*A, to);
        // 255 means the edge test does not apply, so both squares must give a real answer before
        // they are compared.
        if (a != 255 && b != 255) {
            auto rooksShareLine = [](const TChessboard& pos) {
                int r[2], n = 0;
                for (int s = 0; s < 64 && n < 2; ++s)
                    if (pos.m_aBoard[s] == WHITE_ROOK) r[n++] = s;
                return n == 2 && (FileOf(unsigned(r[0])) == FileOf(unsigned(r[1])) || RankOf(unsigned(r[0])) == RankOf(unsigned(r[1])));
            };
            // Adds up what the move changes: the rook gets far from the king along the edge, or
            // the two rooks come onto one line. A gain in one and a loss in the other cancel out,
            // and S stays.
            const int x = (b != 0) - (a != 0) - rooksShareLine(N) + rooksShareLine(*A);
            if (x > 0) S /= 2;
            else if (x < 0) S *= 2;
        }
    }
    if ((mask & SH_SWEEPINGWHITEROOK) && mover == WHITE_ROOK) SweepingRook();
    if (N.m_shSearchFlags & 0x4000) SearchFlag4000();
    DiagonalSquare();
}

// Scores for the rook that clears pawns. Quiet checks and captures of figures are settled at once,
// and only the remaining moves reach the common tests.
void TChain::SweepingRook() {
    if (info.m_bGivesCheck && captured == NO_PIECE) {
        // A check the king can answer by moving is doubled. If it cannot, the check is very good
        // while a pawn is there to be attacked next, and poor otherwise.
        S = info.m_byKingReplies ? 2 * S : d.byRookLiftSquare > 0 ? S / 6 : 4 * S;
        return;
    }
    if (IsBlackFigure(captured)) {
        // A figure taken on the first rank without recapture is a big gain. A minor piece taken
        // safely elsewhere goes far back instead.
        if (RankOf(to) == 0 && info.m_byCapturesOfMovedPiece == 0) S /= 12;
        else if ((IsKind(captured, KIND_BISHOP) || IsKind(captured, KIND_KNIGHT)) && !BlackCanTake(to)) S *= 12;
        return;
    }
    if (captured == BLACK_PAWN) {
        if (IsIsolatedWhitePawnBelow(N, FileOf(to), RankOf(to)) && c[PC_BP] >= 2) {
            S *= 2;
        } else {
            int firstPawn = 64;
            for (int s = 0; s < 64 && firstPawn == 64; ++s)
                if (A->m_aBoard[s] == BLACK_PAWN) firstPawn = s;
            // No bonus if a black pawn stands on the second rank, one step from promotion, and
            // White neither checks nor threatens mate, or if the rook itself hangs.
            const bool leave = (firstPawn < 16 && A->m_chBlackChecker < 0 && !ThreatensMateInOne(*A)) ||
                               IsLastMovedWhitePieceEnPrise(*A);
            if (!leave) S = (to >= 32 && HasBlackPawnAboveOnFile(*A, FileOf(to), RankOf(to))) ? S / 6 : S / 10;
        }
    }
    // The common tests.
    const uint8_t bk = N.BlackKingSquare();
    const int kf = FileOf(bk), kr = RankOf(bk);
    if (FileOf(to) == kf && !info.m_bGivesCheck && d.byRookLiftSquare > 0) {
        int between = 0;
        uint8_t piece = NO_SQUARE;
        for (int r = std::min<int>(RankOf(to), kr) + 1; r < std::max<int>(RankOf(to), kr); ++r)
            if (A->m_aBoard[SquareOf(unsigned(kf), unsigned(r))] != NO_PIECE) ++between, piece = SquareOf(unsigned(kf), unsigned(r));
        // The rook aims at the king along its file but is blocked by one guarded black piece. Such
        // a move wastes the lift, so it costs four times as much.
        if (between == 1 && IsBlackFigure(A->m_aBoard[piece]) &&
            N.IsSquareAttackedByBlack(FileOf(piece), RankOf(piece)))
            S *= 4;
    }
    // (2) The black figure that moved last attacks the rook: each pawn move
    // Black gains counts against it.
    if (const uint8_t last = FindLastMovedBlackFigureSquare(N);
        last != NO_SQUARE && last != to && DoesPieceAttackSquare(*A, to, last) &&
        !A->IsBlackPieceFrozenByPin(FileOf(last), RankOf(last)))
        S = S + CountLegalBlackPawnMoves(*A) - info.m_byPawnReplies + 1;
    // Everything below looks for lines and pawns under the king, and with the king on the first
    // rank there are none.
    if (kr == 0) return;
    if (RankOf(to) == 0 && !info.m_bMaterialOffered && CanFileMoveAttackFigureNextToBlackKing(*A, to)) S /= 2;
    if (FileOf(to) != kf && RankOf(to) != kr && FileOf(from) != FileOf(to) && d.byRookLiftSquare >= 0 &&
        FindSafeRookPawnCaptureOnFile(*A, to))
        S /= 3;
    // The rook gives up the king's file or rank by a two-square step. This hurts more when Black
    // has hardly any replies outside pawn moves.
    if ((FileOf(from) == kf || RankOf(from) == kr) && FileOf(to) != kf && RankOf(to) != kr && KingDistance(from, to) == 2)
        S += T <= 1 ? 5 : 1;
    if (!d.bVulnerableBlackFigure && RankOf(from) + 2 <= kr && FileOf(from) != kf) {
        bool empty = true;
        const int step = SignOf(kf - FileOf(from));
        // Looks only at the squares between the rook and the king's file, without the file's own
        // square. The rook must stand at least two ranks below the king.
        for (int x = FileOf(from) + step; x != kf && empty; x += step)
            empty = N.m_aBoard[SquareOf(unsigned(x), RankOf(from))] == NO_PIECE;
        if (empty) {
            if (FindSafeRookPawnCaptureOnFile(*A, to) && S > 0) S -= 1;
            if (RankOf(to) < RankOf(from)) S += 1;
        }
    }
}

void TChain::SearchFlag4000() {
    const uint8_t kind = m.PromotionKind();
    if (kind && kind != KIND_QUEEN) S /= 2;
    if (MoverKind() != KIND_ROOK) return;
    const int tf = FileOf(to), tr = RankOf(to);
    if (HasBlockedBlackPawnOnFile(N, tf - 1) || HasBlockedBlackPawnOnFile(N, tf + 1)) S /= 2;
    bool between = false;
    // The answer is a small number, with 0 for no pawn and the lowest values the best. For 1 the
    // halvings add up, so S 24 goes to 12, 6 and 3. A piece in between adds 1 after the first
    // halving.
    const int pawn = FindPawnBelowOnFile(N, tf, tr, &between);
    if (pawn) {
        S /= 2;
        if (between) S += 1;
        if (pawn <= 2) S /= 2;
        if (pawn == 1) S /= 2;
    }
    if (tr < 6 && c[PC_BP]) {
        for (const int side : {-1, 1}) {
            const int pf = tf + side;
            if (pf < 0 || pf > 7 || N.m_aBoard[SquareOf(unsigned(pf), unsigned(tr + 1))] != BLACK_PAWN) continue;
            // A pawn off every line through its king is free; otherwise the
            // pin test decides (a pin along the capture's line still lets it take).
            const uint8_t ps = SquareOf(unsigned(pf), unsigned(tr + 1));
            const bool free = !AreSquaresAligned(ps, N.BlackKingSquare()) ||
                              (AreSquaresAligned(to, N.BlackKingSquare()) && IsSquareBetween(ps, to, N.BlackKingSquare())) ||
                              !N.IsPinnedToBlackKing(uint8_t(pf), uint8_t(tr + 1));
            if (!free) continue;
            S += 1;
            // A white piece diagonally below could be a defender, but it also means Black's pawn
            // capture starts an exchange, so it costs one more. One capturing pawn is enough,
            // hence the stop after the first.
            const bool guard = (tf > 0 && tr > 0 && (N.m_aBoard[SquareOf(unsigned(tf - 1), unsigned(tr - 1))] & COLOUR_WHITE)) ||
                               (tf < 7 && tr > 0 && (N.m_aBoard[SquareOf(unsigned(tf + 1), unsigned(tr - 1))] & COLOUR_WHITE));
            if (guard) S += 1;
            break;
        }
    }
}

// Keeps the black king's line to the watched square short. It replaces S outright where the room
// changes, so whatever the earlier rules gave is lost there.
void TChain::DiagonalSquare() {
    if (d.byDiagonalSquare == NO_SQUARE) return;
    if (to == d.byDiagonalSquare) {
        S /= 2;
        return;
    }
    const int cnt = CountEmptySquaresOnBlackKingLine(*A, d.byDiagonalSquare);
    const int dd = cnt - d.byDiagonalRoom;
    // More room goes behind all moves that leave it equal, because those are capped at 244. If the
    // node has 3 free squares and the move leaves 5, S is 246.
    if (dd > 0) S = 244 + dd;
    else if (dd < 0) S = cnt;
    else if (MoverKind() == KIND_ROOK && Abs(FileOf(to) - FileOf(d.byDiagonalSquare)) == 1) {
        const int side = SignOf(int(FileOf(to)) - FileOf(d.byDiagonalSquare));
        if (side == SignOf(int(N.m_byBlackKingFile) - FileOf(d.byDiagonalSquare))) S = 8;
    } else {
        S = std::min(S + 9, 244);
    }
}

// Works in two modes. While the ending is not yet known it only looks for a candidate that reaches
// it, and then asks for a restart, so that all candidates are judged by the same rule. Once known,
// it scores the change in the cut lines.
bool TChain::TwoRooks() {
    if (!d.bTwoRooksEnding) {
        const uint8_t bk = N.BlackKingSquare();
        // The king must be on the rim and within one square of a corner in both directions.
        if (!IsBlackKingOnEdge(N) || EdgeDistanceTable[FileOf(bk)] > 1 || EdgeDistanceTable[RankOf(bk)] > 1) return false;
        if (c[PC_WR] != 2 || c[PC_WQ] || c[PC_WB] + c[PC_WN] != 1 || c[PC_BB] + c[PC_BN] != 1 || c[PC_BR] + c[PC_BQ])
            return false;
        if (!IsTwoRooksVersusMinorEnding(*A)) return false;
        uint8_t rook = NO_SQUARE;
        const uint8_t rank = FindRookCutRank(*A, &rook), file = FindRookCutFile(*A, &rook);
        if ((rank != 0 && rank != 7) || (file != 0 && file != 7)) return false;
        d.bTwoRooksEnding = true;
        d.byRookCutRank = rank, d.byRookCutFile = file;
        d.byRookCutCode = CountCutLinesReachedByMinorPiece(*A, file, rank);
        // The same flag that the feature setup uses on the node, so other tests see the ending
        // from now on.
        N.m_shBoardFlags = int16_t(N.m_shBoardFlags | 0x200);
        return true;
    }
    const int cnt = CountCutLinesReachedByMinorPiece(*A, d.byRookCutFile, d.byRookCutRank);
    int dd = cnt - d.byRookCutCode;
    // A bishop sliding along its own cut line to uncover a check leaves the count unchanged, but
    // it is treated as an improvement of one.
    if (dd == 0 && cnt == 2 && info.m_bDiscoveredCheck && MoverKind() == KIND_BISHOP &&
        ((FileOf(from) == d.byRookCutFile && FileOf(to) == d.byRookCutFile) ||
         (RankOf(from) == d.byRookCutRank && RankOf(to) == d.byRookCutRank)))
        dd = 1;
    // The change runs from -2 to +2. S 9 becomes 27, 13, 6 or 3 for -2, -1, +1 and +2, and a
    // positive S does not fall to 0.
    if (dd == -2) S *= 3;
    else if (dd == -1) S = 3 * S / 2;
    else if (dd == 1) S = std::max(2 * S / 3, S > 0 ? 1 : 0);
    else if (dd == 2) S = std::max(S / 3, S > 0 ? 1 : 0);
    if (info.m_bMaterialOffered) S *= 16;
    return false;
}

// Black passes after m: does White then mate within the short depths?
// False also when Black cannot pass (`possible` cleared).
// The rook gains lines through the black king's zone it did not hold from
// its from square.
void TChain::RookLines() {
    // The two lowest bits are the class that decides whether the rule applies at all. The higher
    // bits tell the lines apart and set the size of the reward.
    const uint8_t t = ClassifyRookLinesThroughSquare(*A, FileOf(to), RankOf(to));
    const int cls = t & 3;
    if (cls == 0) return;
    const uint8_t K = N.BlackKingSquare();
    const int kf = FileOf(K), kr = RankOf(K), ff = FileOf(from), fr = RankOf(from);
    auto clearTo = [&](bool alongFile) {
        // Walks over the node's board from the from square until it is at most one step from the
        // king's coordinate. A piece on the way means the rook did not reach the zone before.
        const int start = alongFile ? fr : ff, target = alongFile ? kr : kf, step = SignOf(target - start);
        for (int v = start; step != 0 && v >= 0 && v < 8; v += step) {
            if (Abs(v - target) <= 1) return true;
            if (v != start && N.m_aBoard[alongFile ? SquareOf(unsigned(ff), unsigned(v)) : SquareOf(unsigned(v), unsigned(fr))] != NO_PIECE)
                return false;
        }
        return false;
    };
    const bool reached = KingDistance(from, K) == 1 || (Abs(ff - kf) <= 1 ? clearTo(true) : Abs(fr - kr) <= 1 && clearTo(false));
    // A rook that already reached the king's zone gains nothing new, except for class 3 when no
    // shut-in figure was captured.
    if (reached && !(cls == 3 && entombed <= 0)) return;
    const uint8_t fl = ClassifyRookLinesThroughSquare(N, FileOf(from), RankOf(from));
    // The class must rise, and a rise from 1 to 2 is not enough.
    if (cls <= (fl & 3) || (cls == 2 && (fl & 3) == 1)) return;
    const uint8_t gained = uint8_t(t & ~fl);
    if (!(gained & (4 | 8))) S = std::max(S / 2, 1);
    else if ((gained & (16 | 32)) && (gained & (64 | 128))) S = std::max(S / 6, 1);
    else S = std::max(S / 3, 1);
}

// The cheap tests come first and the depth follows the half-moves left: up to 3 a mate in two,
// with 5 or 6 also a mate in three, from 7 on a mate in four. A longer mate would not fit before
// the horizon.
bool TChain::ThreatTest(bool& possible) {
    TChessboard* pass = PlayBlackPass(*A);
    possible = pass != nullptr;
    if (!pass) return false;
    if (IsMateInOne(*pass)) return true;
    const int plies = pass->m_shPliesLeft;
    if (plies <= 1) return false;
    if (plies <= 3) return IsMateInTwo(*pass);
    if (IsMateInTwoWithinThreePlies(*pass)) return true;
    return plies >= 7 ? FindMateIn4WithTempRegister(*pass) : plies >= 5 && FindMateIn3WithTempRegister(*pass);
}

void TChain::Rule32() {
    // Scores of 0 and 1 cannot be improved in a useful way, so the costly threat searches below
    // are saved.
    if (S < 2) return;
    if (mover == WHITE_ROOK && (N.m_shSearchFlags & 0x20) && c[PC_BP] > 4 && !info.m_bMaterialOffered) RookLines();
    // The shuttle packs two squares into one number, the high and the low byte. The candidate must
    // not come from either, and it must be new: White could not have played it at its previous
    // turn.
    if (d.wRookShuttle && from != (d.wRookShuttle >> 8) && from != (d.wRookShuttle & 0xFF) && N.m_pParent &&
        N.m_pParent->m_pParent && !IsWhiteMovePlayableInPosition(*N.m_pParent->m_pParent, m)) {
        bool possible = false;
        // A threat counts only if the moved piece stays on the board, or if Black's replies are
        // all met by a quick mate anyway.
        if (ThreatTest(possible) && (!BlackCanTake(to) || AreAllBlackRepliesMatedWithinThree(*A, to)))
            S = std::max(S / 6, 1);
    }
    if (MoverKind() == KIND_KING && !info.m_bCheckingReply && CanWhitePawnPromoteBesideKing(*A)) S /= 2;
    // The bishop takes a long diagonal of the king's square colour and bears on the king's zone.
    // It must capture a figure or newly arrive there, since a bishop already in place gains
    // nothing.
    if (mover == WHITE_BISHOP && IsOnLongDiagonal(to) && SquareColour(to) == SquareColour(N.BlackKingSquare()) &&
        CanWhitePieceReachBlackKingZone(*A, FileOf(to), RankOf(to)) && !HasWhiteHeavyPieceBehindOnLine(*A, FileOf(to), RankOf(to)) &&
        (IsBlackFigure(captured) ||
         (!IsOnLongDiagonal(from) && !CanWhitePieceReachBlackKingZone(N, FileOf(from), RankOf(from)))) &&
        !ExceedsBlackKingFlightLimit(N, 0)) {
        bool possible = false;
        const bool mate = ThreatTest(possible);
        // If Black cannot pass, no threat can be shown, so nothing is awarded. Without a mate
        // threat, only the capture of a figure is rewarded, by half and not by a third.
        if (!possible || (!mate && !IsBlackFigure(captured))) return;
        if (!BlackCanTake(to) || AreAllBlackRepliesMatedWithinThree(*A, to)) S = std::max(mate ? S / 3 : S / 2, 1);
    }
}

// These rules also run for candidates whose evaluation code is 0 or less, where S starts at that
// code. The halvings then change nothing, but the additions still count.
void TChain::Rules34To44() {
    const uint8_t bk = N.BlackKingSquare();
    // 33. The queen square of the zugzwang rectangle (the context's corner
    // square): a quiet move onto one of its lines that threatens mate while
    // the black king stays on the rim.
    const uint8_t corner = N.m_pSearchContext ? N.m_pSearchContext->m_byTriangleQueenSquare : NO_SQUARE;
    if ((N.m_shSearchFlags & 0x200) && corner < 64 && !info.m_bGivesCheck && IsEdgeSquare(bk) &&
        AreSquaresAligned(to, corner)) {
        uint8_t taker;
        // The cheap capture and mate tests stand in front of the search over the king's inner
        // squares.
        if (!A->FindBlackNonKingPieceCapturingOnSquare(FileOf(to), RankOf(to), &taker) && ThreatensMateInOne(*A) &&
            CanWhiteKeepBlackKingOffInnerSquares(*A, 2, KingDistance(A->WhiteKingSquare(), A->BlackKingSquare()) == 2))
            S /= 2;
    }
    // 34.
    if (f.bBishopBarrier) {
        const uint8_t q = N.m_byWhiteQueenSquare;
        if (q < 64 && RankOf(q) == 7) {
            const uint8_t s = FindFirstBlackPieceOnLongDiagonal(N.m_aBoard, q);
            // If a black piece stands on the queen's long diagonal, only taking it earns the
            // bonus. Otherwise a queen step of at most two squares along a diagonal does.
            if (s < 64 ? to == s
                       : (from == q && Abs(FileOf(to) - FileOf(q)) == Abs(RankOf(to) - RankOf(q)) && KingDistance(from, to) <= 2))
                S /= 16;
        } else if (q < 64 && RankOf(to) == 7 && FileOf(to) == FileOf(from)) {
            S /= 16;
        }
    }
    // 35.
    if ((mask & SH_AREKINGSNEAR) && (mask & SH_ONECOLORPLAYPOSSIBLE)) {
        S *= 4;
        if (captured != NO_PIECE) {
            S /= 2;
        } else {
            // Reading the byte as signed turns the 255 for no route into -1, so a negative length
            // means that White's king had no route on the node.
            const int cl = int8_t(d.byKingRouteLength);
            uint8_t out[2];
            FindWhiteKingRoute(*A, out);
            if (out[1] == NO_SQUARE) {
                if (cl > 0) S *= 4;
            } else {
                const int r = out[1];
                if (cl < 0) S /= 4;
                else if (r < cl) S /= (cl - r + 1);
                else S *= (r - cl + 1);
            }
        }
    }
    // 36.
    if (mover == WHITE_BISHOP && RankOf(to) == 0 &&
        ((mask & SH_KEEPKINGNEARCORNER) || N.m_shPliesLeft == N.m_shPliesTotal) && IsBishopsVersusRookPawnsEnding(N)) {
        uint8_t pawn = 0;
        while (N.m_aBoard[pawn] != BLACK_PAWN) ++pawn;
        uint8_t attackers[64];
        if (FileOf(to) == FileOf(pawn) && ListWhiteAttackersOfSquareWithXRay(N, FileOf(to), RankOf(to), attackers) > 2)
            S /= 2;
    }
    // 37.
    if ((!(mask & SH_FINDFORCEDMATE) || N.m_chWhiteChecker >= 0) && A->m_chBlackChecker < 0 && f.nWhiteFigures > 3 &&
        c[PC_WR] + c[PC_WQ]) {
        const int dd = CountWhiteCapturesAroundBlackKing(*A) - d.byKingZoneCaptures;
        if (dd != 0) {
            const bool kingNext = KingDistance(to, bk) == 1;
            // The piece must not be open to capture. Beside the king it also needs a white guard,
            // since the king itself is left out of the first test.
            if (!A->IsSquareAttackedByBlackExceptKing(FileOf(to), RankOf(to)) &&
                !(kingNext && !A->IsSquareAttackedByWhite(FileOf(to), RankOf(to)))) {
                // One capture more around the king takes S 12 to 9, one fewer takes it to 15.
                S = dd < 0 ? S * 5 / 4 : std::max(1, S * 3 / 4);
                if (Abs(S) > 1) S = std::max(1, S + dd - SignOf(dd));
            } else {
                // With the piece open to capture, the gain counts only point by point and can at
                // most halve S: with S 12 and three more captures it is 9.
                S = std::max(std::max(S / 2, 1), S - dd);
            }
        }
    }
    // 38. A single reply (the mate-in-two test after it is asked only in
    // shallow forced-mate searches with two rooks).
    if (R == 1) {
        // The default of true leaves S alone, so the expensive search for the mate can be limited
        // to the few cases where it is worth its time. When it fails, S grows to two and a half
        // times, as 4 to 10.
        bool mateInTwo = true;
        if ((mask & SH_FINDFORCEDMATE) && N.m_pSearchContext->m_chFFMLevel <= 3 && !f.AtRoot() && c[PC_WR] >= 2)
            mateInTwo = IsMateInTwoAfterBlackMove(*A, info.m_LastOpenReply);
        if (!mateInTwo) S = 2 * S + S / 2;
    }
    // 39. Pawn double steps and checks.
    if (marked && mover == WHITE_PAWN && Abs(int(to) - int(from)) == 16 && !info.m_bGivesCheck) {
        // The reply comes from the square right beside the pawn's new place. The neighbour pawn is
        // looked for on the other side: with e 1 the reply starts on the left of the target and
        // the second white pawn stands on the right. The file check keeps the index from running
        // over the board's edge.
        const int e = int(to) - int(info.m_LastOpenReply.m_byFrom);
        const int nf = FileOf(from) + e;
        if ((e == 1 || e == -1) && nf >= 0 && nf < 8 && N.m_aBoard[from + e] == WHITE_PAWN &&
            N.m_aBoard[from + e + 8] == NO_PIECE && N.m_aBoard[from + e + 16] == NO_PIECE)
            S /= 2;
    } else if (info.m_bGivesCheck) {
        int figures = 0;
        uint8_t F = NO_SQUARE;
        for (int s = 0; s < 64; ++s)
            if (IsBlackFigure(A->m_aBoard[s])) ++figures, F = uint8_t(s);
        // With just one black figure left, a check that also attacks it may win it. The move must
        // not be answerable by taking the checking piece, the figure must be unguarded, and the
        // king must be too far away to protect it.
        if (figures == 1) {
            const int df = Abs(FileOf(to) - FileOf(F)), dr = Abs(RankOf(to) - RankOf(F));
            const uint8_t kind = A->m_aBoard[to] & KIND_MASK;
            bool bears = false;
            switch (kind) {
            case KIND_QUEEN: bears = df == 0 || dr == 0 || df == dr; break;
            case KIND_ROOK: bears = df == 0 || dr == 0; break;
            case KIND_BISHOP: bears = df == dr; break;
            case KIND_KNIGHT: bears = (df == 1 && dr == 2) || (df == 2 && dr == 1); break;
            case KIND_PAWN: bears = IsSquareCapturableByWhitePawn(*A, int8_t(FileOf(F)), int8_t(RankOf(F))); break;
            default: break;
            }
            uint8_t sq = 0;
            const int dist = KingDistance(F, bk);
            if (bears && !A->FindBlackNonKingPieceCapturingOnSquare(FileOf(to), RankOf(to), &sq) &&
                (KingDistance(to, bk) != 1 || A->FindWhitePieceAttackingSquare(FileOf(to), RankOf(to), &sq)) &&
                !A->FindBlackPieceCapturingOnSquare(FileOf(F), RankOf(F), &sq) &&
                (dist > 2 || (dist == 2 && AreCommonNeighbourSquaresWhiteAttacked(*A, FileOf(F), RankOf(F), FileOf(bk), RankOf(bk)))))
                S /= 2;
        }
    }
    // 40.
    if (info.m_bCheckingQueenHarassed) S *= 2;
    // A reply by which a listed figure escapes raises the factor by one, so two escapes triple S.
    if (info.m_byDLFUFigureEscapes && !(mask & SH_SWEEPINGWHITEROOK)) S *= info.m_byDLFUFigureEscapes + 1;
    // 41.
    if (f.bKingMarch) {
        if (IsLastWhiteCaptureSafeNearKing(*A)) {
            S /= 3;
        } else {
            if ((mask & SH_KEYSQUARE) && HasBlackPawnNextToKingWithUsefulMove(*A)) S *= 2;
            if (f.byWhiteKingMarch == NO_SQUARE) {
                // No march exists yet, so quiet moves lose time and are doubled. Checks keep their
                // score.
                if (!info.m_bGivesCheck) S *= 2;
            } else if (!info.m_bCheckingReply) {
                // The march step itself gets 0 and goes to the front, and other moves are put back
                // by 1. If Black can answer with a check, the score is multiplied by 4 instead.
                S = (from == N.WhiteKingSquare() && to == f.byWhiteKingMarch) ? 0 : S + 1;
            } else {
                S *= 4;
            }
        }
    }
    // 42. The bishops-against-pawns pattern of the heuristics choice.
    if (N.m_pSearchContext && N.m_pSearchContext->m_bBishopBlockadesPawns) {
        const uint8_t last = N.m_LastMove.m_byTo;
        if (MoverKind() == KIND_BISHOP && captured == BLACK_PAWN && to == last && !N.m_LastMove.IsPass()) {
            S /= 4;
        } else if (from == N.WhiteKingSquare() && c[PC_WQ] == 0 && c[PC_WR] > 0) {
            const uint8_t wk = N.WhiteKingSquare();
            // The kings stand opposite each other at distance 2. A king move that keeps this
            // distance keeps the black king from coming through.
            const bool facing = KingDistance(wk, bk) == 2 && (FileOf(wk) == FileOf(bk) || RankOf(wk) == RankOf(bk));
            if (facing && KingDistance(to, A->BlackKingSquare()) == 2) S /= 2;
        }
    }
    // 43.
    S += info.m_bCheckingReply;
    // 44.
    if (info.m_bPromotionKept) S /= 2;
    else if (A->m_LastMove.PromotionKind() && !BlackCanTake(to)) S /= 2;
}

}  // namespace

// Runs before the first candidate is scored, because several features are the "before" half of a
// comparison with the position after a move. It also writes to the search context and to the
// node's flags.
void ComputeDeepPathFeatures(TAnalysisFrame& f, TDeepPathFeatures& d, uint8_t promotionPawn) {
    TChessboard& b = f.board;
    const uint8_t* c = b.m_aPieceCounts;
    const uint32_t mask = b.m_nHeuristics;
    const TSearchContext& ctx = *b.m_pSearchContext;
    d.byPromotionPawnSquare = promotionPawn;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if ((code == WHITE_ROOK || code == WHITE_BISHOP || code == WHITE_KNIGHT) && !b.IsPinnedToWhiteKing(FileOf(s), RankOf(s)))
            ++d.nUnpinnedWhiteFigures;
        // The scan runs from a1 upwards, so the first black pawn found is one on the lowest
        // occupied rank and thus nearest to promotion.
        if (code == BLACK_PAWN && d.byFirstBlackPawnSquare == NO_SQUARE)
            d.byFirstBlackPawnSquare = uint8_t(s), d.byFirstBlackPawnRank = RankOf(s);
    }
    const TChessboard* parent = b.m_pParent;
    // White's previous move carried the mark and Black's last move ended on the same square, so
    // the marked piece was captured.
    d.bParentMoveMarked = parent && (parent->m_LastMove.m_byPromotion & 0x40) && parent->m_LastMove.m_byTo == b.m_LastMove.m_byTo;
    if (b.m_shPliesLeft != b.m_shPliesTotal && parent && (parent->m_LastMove.m_byPromotion & 0x80)) {
        const uint8_t s = b.m_LastMove.m_byTo;
        const uint8_t code = s < 64 ? b.m_aBoard[s] : uint8_t(NO_PIECE);
        d.bLastBlackFigureUnprotected = code != NO_PIECE && code != BLACK_KING && code != BLACK_PAWN &&
                                        (code & COLOUR_BLACK) && !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
    }
    d.bLoneWhiteBishop = c[PC_WP] + c[PC_WN] + c[PC_WR] + c[PC_WQ] == 0 && c[PC_WB] == 1;
    d.byKingZoneCaptures = CountWhiteCapturesAroundBlackKing(b);
    if ((mask & SH_DONTLEAVEMAINDIAGONAL) && ctx.m_byMainDiagonalSquare != NO_SQUARE) {
        const uint8_t s = TraceSquareThroughMoveChain(b, ctx.m_byMainDiagonalSquare);
        // The square is followed through the moves played so far and is used only if it still
        // shares a diagonal with the black king without being the king's own square.
        if (s < 64 && Abs(FileOf(s) - int(b.m_byBlackKingFile)) == Abs(RankOf(s) - int(b.m_byBlackKingRank)) &&
            s != b.BlackKingSquare()) {
            d.byDiagonalSquare = s;
            d.byDiagonalRoom = CountEmptySquaresOnBlackKingLine(b, s);
        }
    }
    // The shuttle counts only when Black's last move took back its previous one.
    const TChessboard* gp = parent ? parent->m_pParent : nullptr;
    // The great-grandparent is needed to be sure that the move stored two positions back was
    // really played.
    if (gp && gp->m_pParent) {
        const TMove& last = b.m_LastMove;
        const TMove& before = gp->m_LastMove;
        if (last.m_byTo == before.m_byFrom && last.m_byFrom == before.m_byTo) d.wRookShuttle = FindWhiteRookShuttle(b);
    }
    if (mask & SH_SWEEPINGWHITEROOK) {
        d.byRookLiftSquare = FindSweepingRookPawnCapture(b);
        d.bVulnerableBlackFigure = HasVulnerableBlackFigure(b);
    }
    if ((mask & SH_AREKINGSNEAR) && (mask & SH_ONECOLORPLAYPOSSIBLE)) {
        uint8_t out[2];
        FindWhiteKingRoute(b, out);
        d.byKingRouteLength = out[1];
    }
    d.bTwoRooksEnding = IsTwoRooksVersusMinorEnding(b);
    if (d.bTwoRooksEnding) {
        b.m_shBoardFlags = int16_t(b.m_shBoardFlags | 0x200);
        uint8_t rook = NO_SQUARE;
        d.byRookCutRank = FindRookCutRank(b, &rook);
        d.byRookCutFile = FindRookCutFile(b, &rook);
        if ((d.byRookCutRank == 0 || d.byRookCutRank == 7) && (d.byRookCutFile == 0 || d.byRookCutFile == 7))
            d.byRookCutCode = CountCutLinesReachedByMinorPiece(b, d.byRookCutFile, d.byRookCutRank);
        else
            d.bTwoRooksEnding = false;
    } else {
        // The flag may still be set from an earlier use of this node, and later tests would then
        // see an ending that is not there.
        b.m_shBoardFlags = int16_t(b.m_shBoardFlags & ~0x200);
    }
    const uint8_t bk = b.BlackKingSquare();
    const bool corner = bk == 0 || bk == 7 || bk == 56 || bk == 63;
    // An edge square gives 4 and a corner 1 more, so a cornered king starts at 5 and three
    // attackers or pieces around it reach the limit of 8 tested in rule 8.
    d.byKingBoxScore = uint8_t(CountWhiteAttackersAroundBlackKing(b) + CountBlackPiecesAroundBlackKing(b) + (corner ? 1 : 0) +
                               (IsBlackKingOnEdge(b) ? 4 : 0));
    d.byBlackKingFlights = WithSquareEmptied(b, bk, [&] { return CountBlackKingFlightSquares(b); });
    d.nWhiteMaterial = Material(b, 0);
    d.nBlackMaterial = Material(b, 1);
    d.shKingZoneScore = ScoreBlackKingZone(b);

    // The key-square searches, deep enough before the horizon.
    TSearchContext& context = *b.m_pSearchContext;
    d.bKeySearch = context.m_chKeySearchTarget >= 0 && c[PC_BR] >= 1;
    if (b.m_shPliesLeft >= 23 && d.bKeySearch) {
        const int surplus = std::max(0, c[PC_BP] - c[PC_WP]);
        // Extra black pawns shorten the search by two per pawn. With 23 half-moves left and equal
        // pawns the depth is 6, with two extra black pawns 2, and from 29 half-moves on it stays
        // at 9.
        const int depth = std::clamp((b.m_shPliesLeft - 4 * surplus - 11) / 2, 0, 9);
        d.shThreatDepth = int16_t(FindForcingWinDepth(b, &d.ThreatMove, depth));
        if (d.shThreatDepth == 0) {
            context.m_chKeyTargetGuard = int8_t(FindLoneUnprotectedPawnGuard(b, uint8_t(context.m_chKeySearchTarget)));
            if (context.m_chKeyTargetGuard > 0) {
                d.shKeySquareDepth = int16_t(FindKeySquareWinDepth(b, &d.KeySquareMove));
                TMove alt{};
                const int r = FindKeySquareWinAltDepth(b, &alt);
                // The second method's answer replaces the first when their depths differ by at
                // most 2, so it may win even if it is slightly longer.
                if (r && Abs(r - d.shKeySquareDepth) <= 2) d.shKeySquareDepth = int16_t(r), d.KeySquareMove = alt;
            } else {
                d.shKeySquareDepth = int16_t(FindKeySquareWinExtendedDepth(b, &d.KeySquareMove));
            }
        }
    }
}

TDeepScoreEnd ScoreDeepPathCandidate(TAnalysisFrame& f, TDeepPathFeatures& d, TCandidateMoveInfo& info, int16_t R,
                                     bool marked, int16_t& score, uint8_t& key) {
    score = R;
    // Without a position after the move there is nothing to judge, so the evaluation code itself
    // becomes the score.
    if (!info.m_pAfterMove) return TDeepScoreEnd::Score;
    TChain ch(f, d, info, marked);
    ch.R = R;
    ch.S = R;
    if (R > 0) {
        ch.Rules1To6();
        ch.Rule7And8();
        ch.Rules9To10();
        ch.Rules11To12();
        ch.Rules13To19();
        ch.Rules21To28();
        ch.Rule29();
        // 30. A capture in a queen ending ends the candidate at once.
        const uint32_t mask = f.board.m_nHeuristics;
        if (f.chQueenEndingState && ch.captured != NO_PIECE &&
            ((mask & SH_SAVEQUEENROOK) || ((mask & SH_KEEPKINGONTHEEDGE) && f.board.m_pSearchContext->m_bKeepKingOnEdgeStrict))) {
            // The usual final rules are skipped. The key is at most 2 for taking a pawn and at
            // most 1 for a figure, so such captures stand near the front.
            key = DeepPathKey(int16_t(std::min(ch.S, ch.captured == BLACK_PAWN ? 2 : 1)));
            return TDeepScoreEnd::Key;
        }
        if (ch.TwoRooks()) return TDeepScoreEnd::Restart;
        ch.Rule32();
    } else if (!d.bTwoRooksEnding && ch.TwoRooks()) {
        return TDeepScoreEnd::Restart;
    }
    ch.Rules34To44();
    // The rules multiply in plain int and can go far beyond 16 bits. Without the clamp, a very bad
    // score could wrap round to a good one.
    score = int16_t(std::clamp(ch.S, -32768, 32767));
    return TDeepScoreEnd::Score;
}

}  // namespace white_move_analysis
