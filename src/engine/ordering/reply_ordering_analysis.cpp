// What the reply ordering learns about the node before it plays a reply:
// the black pawn about to promote, the black king's room, Black's single or
// en-prise figure, the black pawns White can take, the white pawns near
// promotion, the material weights and a few flags. Pieces lifted for a test
// are put back at once; trial moves go to the reply board.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/active_material.h"
#include "engine/predicates/black_king_routes.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/analysis/candidate_test_predicates.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/material_balance.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/run/search_context.h"
#include "engine/analysis/pawn_analysis_predicates.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/predicates/white_guard_tests.h"
#include "engine/predicates/winning_captures.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;
using reply_scoring::IsPawnMoveLegal;

namespace {

// (TChessboard::CountBlackPawnsOnLowRanks) Black pawns on the first three
// ranks (`threeRanks`) or the first two.
uint8_t CountBlackPawnsOnLowRanks(const TChessboard& b, bool threeRanks) {
    // Squares run from 0 along the first rank, so the bound 24 covers squares 0 to 23 and 16
    // covers 0 to 15; a pawn on square 16 counts only with `threeRanks`.
    uint8_t n = 0;
    for (int s = 0; s < (threeRanks ? 24 : 16); ++s) n += b.m_aBoard[s] == BLACK_PAWN;
    return n;
}

int Value(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }

uint8_t WhiteFigures(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    return uint8_t(pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN]);
}
uint8_t BlackFigures(const TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    return uint8_t(pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN]);
}

// White cannot take on t at once: the king is too far or t stays guarded
// with the king's square empty, and no other white piece reaches it.
bool IsSafeFromWhite(TChessboard& b, int t) {
    // The white king is lifted for the guard test because it would otherwise shade t from a black
    // line figure standing behind it. With a black rook on a1, the king on b1 and t = c1, the rook
    // guards c1 only once b1 is empty, and the king may then not take there.
    const uint8_t wk = b.WhiteKingSquare();
    const bool kingTakes = KingDistance(wk, uint8_t(t)) <= 1 &&
                           !WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(FileOf(t), RankOf(t)); });
    uint8_t taker;
    return !kingTakes && !b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &taker);
}

// A1.1: the first black pawn of the second rank with a safe, legal move onto
// the first rank.
uint8_t ScanSecondRankPawns(TChessboard& b) {
    // Without a check, the pawn may step straight down or capture to either side. In check, the
    // single target considered is the checker itself, and only when it stands on the first rank
    // diagonally below the pawn.
    const int checker = b.m_chBlackChecker;
    for (int s = 8; s < 16; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = s & 7;
        int targets[3], n = 0;
        if (checker < 0) {
            if (b.m_aBoard[s - 8] == NO_PIECE) targets[n++] = s - 8;
            if (f > 0 && (b.m_aBoard[s - 9] & COLOUR_WHITE)) targets[n++] = s - 9;
            if (f < 7 && (b.m_aBoard[s - 7] & COLOUR_WHITE)) targets[n++] = s - 7;
        } else if (checker < 8 && (checker == s - 9 || checker == s - 7) && std::abs((checker & 7) - f) == 1) {
            targets[n++] = checker;
        }
        for (int i = 0; i < n; ++i) {
            const int t = targets[i];
            if (!IsPawnMoveLegal(b, s, t, true)) continue;
            // The pawn's own square is emptied for this test, since its departure can open a line
            // to t for either side. A white rook behind the pawn on its file then counts as
            // attacking a straight promotion.
            if (WithSquareEmptied(b, uint8_t(s), [&] { return IsSafeFromWhite(b, t); })) return uint8_t(s);
        }
    }
    return NO_SQUARE;
}

// A1.3: a black pawn on the third rank that promotes in two steps.
uint8_t ScanThirdRankPawn(TChessboard& b) {
    // Two pawn steps with a white move between them need more than one half-move, so a node with
    // one or none left is refused before the scan.
    if (b.m_shPliesLeft <= 1) return NO_SQUARE;
    // The search starts at square 16 and stops at the first black pawn it meets. If that pawn
    // stands on 24 or above there is none on the third rank; otherwise it alone is examined, even
    // if another pawn stands on a higher file of that rank.
    int s = 16;
    while (s < 64 && b.m_aBoard[s] != BLACK_PAWN) ++s;
    if (s >= 24) return NO_SQUARE;
    const int f = s & 7;
    uint8_t taker;
    const int wkf = b.m_byWhiteKingFile, wkr = b.m_byWhiteKingRank;
    // A white king on the first rank on a neighbouring file touches both squares the pawn has to
    // cross. The pawn still passes if Black guards both and no other white piece can take on
    // either. The pawn is lifted meanwhile, so a rook behind it counts as a guard. If this fails,
    // the general test below is still tried.
    if (wkr == 0 && std::abs(wkf - f) == 1) {
        const bool held = WithSquareEmptied(b, uint8_t(s), [&] {
            return b.IsSquareAttackedByBlack(uint8_t(f), 1) && b.IsSquareAttackedByBlack(uint8_t(f), 0) &&
                   !b.FindWhiteNonKingPieceCapturingOnSquareAlt(uint8_t(f), 1, &taker) &&
                   !b.FindWhiteNonKingPieceCapturingOnSquareAlt(uint8_t(f), 0, &taker);
        });
        if (held && b.m_aBoard[s - 8] == NO_PIECE && IsPawnMoveLegal(b, s, s - 8, true)) return uint8_t(s);
    }
    // The list holds promotion squares on the first rank, and t + 8 is the square of the first
    // step. For a pawn on 20 the straight step gives t = 4 by way of 12, and a capture on 11 gives
    // t = 3. The promotion square has to be empty already.
    int targets[3], n = 0;
    if (f > 0 && (b.m_aBoard[s - 9] & COLOUR_WHITE) && b.m_aBoard[f - 1] == NO_PIECE) targets[n++] = f - 1;
    if (f < 7 && (b.m_aBoard[s - 7] & COLOUR_WHITE) && b.m_aBoard[f + 1] == NO_PIECE) targets[n++] = f + 1;
    if (b.m_aBoard[s - 8] == NO_PIECE && b.m_aBoard[f] == NO_PIECE) targets[n++] = f;
    for (int i = 0; i < n; ++i) {
        const int t = targets[i];
        if (b.IsSquareAttackedByWhite(FileOf(t + 8), RankOf(t + 8))) continue;
        // The first step is played on the reply board, so the node itself stays unchanged. The
        // board is prepared again for every target tried, because the previous trial move has
        // altered it.
        TChessboard* reply = PrepareChild(b);
        if (reply == nullptr) return NO_SQUARE;
        TMove step{uint8_t(s), uint8_t(t + 8), 0, 0};
        if (MakeBlackMove(*reply, step, false) == MOVE_REFUSED) continue;
        // White is to move here. The pawn counts only if White does not attack the promotion
        // square, cannot bring a guard to it in one move and has no check, which would cost Black
        // the time to promote.
        if (!reply->IsSquareAttackedByWhite(FileOf(t), RankOf(t)) &&
            !CanWhiteMoveToGuardSquare(*reply, FileOf(t), RankOf(t)) && !HasWhiteCheckingMove(*reply))
            return uint8_t(s);
    }
    return NO_SQUARE;
}

// A2.1: Black's single figure, and whether White wins it.
void AnalyseSingleFigure(TChessboard& b, TReplyAnalysis& a) {
    const uint8_t* pc = b.m_aPieceCounts;
    // The queen is the fallback of this chain, which is sound because the caller comes here only
    // with exactly one black figure on the board.
    const uint8_t code = pc[PC_BR] ? BLACK_ROOK : pc[PC_BB] ? BLACK_BISHOP : pc[PC_BN] ? BLACK_KNIGHT : BLACK_QUEEN;
    const int s = FirstSquareHolding(b, code);
    if (s < 0) return;
    a.m_bySingleFigure = uint8_t(s);
    const uint8_t f = FileOf(s), r = RankOf(s);
    uint8_t square;
    // The white king counts as an attacker only when neither a black piece nor the black king
    // protects the figure, since it could not take a protected one. The square written by the two
    // finders is not used; only their answers matter.
    const bool defended = b.FindBlackNonKingPieceCapturingOnSquare(f, r, &square);
    const bool kingNear = KingDistance(b.BlackKingSquare(), uint8_t(s)) <= 1;
    const bool attacked = b.FindWhiteNonKingPieceCapturingOnSquare(f, r, &square) ||
                          (KingDistance(b.WhiteKingSquare(), uint8_t(s)) == 1 && !defended && !kingNear);
    if (!attacked) return;
    uint8_t list[40];
    // A figure protected by the king alone is lost once two white pieces bear on it, counting
    // those lined up behind one another, because the king cannot retake on a guarded square. A
    // knight beside its king attacked by a rook gives 1; with a queen behind that rook it gives 2.
    // An unattacked figure leaves the field untouched.
    const bool lost = !defended && (!kingNear || b.ListWhitePiecesCapturingOnSquareWithXRay(f, r, list) >= 2);
    a.m_bySingleFigureHang = lost ? 2 : 1;
}

// A3.1: White's captures of black pawns count only strictly.
bool IsStrictCapture(TChessboard& b, const TReplyAnalysis&) { return reply_scoring::IsStrictCaptureBoard(b); }

}  // namespace

bool reply_scoring::IsStrictCaptureBoard(TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int white = WhiteFigureCount(b);
    const int blackFigures = pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN];
    if (white == 1) return true;
    // Two heavy black pieces count as one figure more. Against two white figures, queen, rook and
    // knight make 3 + 1 = 4 and give the strict rule, while rook, bishop and knight make 3 and do
    // not, unless White's two are both minor pieces.
    if (white == 2) {
        const int extra = pc[PC_BQ] + pc[PC_BR] >= 2 ? 1 : 0;
        if ((pc[PC_WQ] == 0 && pc[PC_WR] == 0) || blackFigures + extra >= 4) return true;
    }
    if ((b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && blackFigures > 0 && CountBlackPawnsOnLowRanks(b, true) >= 3)
        return true;
    // From here Black needs weight 11 or more in active figures, at least one and a half times
    // White's figure weight, and a king with three flights. Against rook, bishop and knight (11)
    // the bound is 33 / 2 = 16 after integer division. Pawns are not weighed.
    const int black = 3 * (pc[PC_BN] + pc[PC_BB]) + 9 * pc[PC_BQ] + 5 * pc[PC_BR];
    const int whiteWeight = 3 * (pc[PC_WN] + pc[PC_WB]) + 9 * pc[PC_WQ] + 5 * pc[PC_WR];
    if (black < 11) return false;
    const int active = SumActiveBlackFigureMaterial(b);
    if (active < 11 || active < (3 * whiteWeight) / 2) return false;
    const uint8_t bk = b.BlackKingSquare();
    return WithSquareEmptied(b, bk, [&] { return CountBlackKingFlightSquares(b); }) >= 3;
}

namespace {

// B3: the first white pawn of the seventh rank with a safe, legal promotion.
uint8_t FindWhitePromotionPawn(TChessboard& b) {
    const uint8_t bk = b.BlackKingSquare();
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7;
        int targets[3], n = 0;
        if (b.m_aBoard[s + 8] == NO_PIECE) targets[n++] = s + 8;
        if (f > 0 && (b.m_aBoard[s + 7] & COLOUR_BLACK)) targets[n++] = s + 7;
        if (f < 7 && (b.m_aBoard[s + 9] & COLOUR_BLACK)) targets[n++] = s + 9;
        for (int i = 0; i < n; ++i) {
            const int t = targets[i];
            if (!IsPawnMoveLegal(b, s, t, false)) continue;
            const uint8_t tf = FileOf(t), tr = RankOf(t);
            const bool safe = WithPieceLifted(b, uint8_t(s), [&] {
                // When a piece not standing on t gives the check, the black king is the only taker
                // asked about. Its own square is lifted for the guard test, so a white line figure
                // aiming through the king still protects t.
                const bool checkedElsewhere = b.m_chBlackChecker >= 0 && b.m_chBlackChecker != t;
                if (checkedElsewhere)
                    return !(KingDistance(bk, uint8_t(t)) <= 1 && !b.IsAttackedByWhiteWithSquareLifted(tf, tr, bk));
                const bool kingTakes = KingDistance(bk, uint8_t(t)) <= 1 && !b.IsSquareAttackedByWhite(tf, tr);
                uint8_t taker;
                if (!kingTakes && !b.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &taker)) return true;
                // A capture that Black can take back still counts when a
                // second white pawn covers the square.
                if (t == s + 8 || !IsSquareCapturableByWhitePawn(b, int8_t(tf), int8_t(tr))) return false;
                uint8_t other = FindWhitePawnCapturingOnSquare(b, int8_t(tf), int8_t(tr));
                if (other == SEVERAL_SQUARES) other = uint8_t(t - 9);
                if (other > 63) return false;
                // Pawn s is already off the board, so `other` is the pawn on the opposite side of
                // t. For s = 49 and t = 58 it is 51. After one black capture on 58 that pawn can
                // retake, so the promotion holds unless a second black piece bears on the square.
                // The pawn is lifted to open lines through it.
                return WithPieceLifted(b, other, [&] {
                    uint8_t list[40];
                    return b.ListBlackPiecesCapturingOnSquareWithXRay(tf, tr, list) < 2;
                });
            });
            if (safe) return uint8_t(s);
        }
    }
    // Zero means none here, unlike the NO_SQUARE of the black pawn scans. It cannot be confused
    // with a result, since those lie between 48 and 55.
    return 0;
}

// B2: the king-edge value from the black king's distance to the edge.
int8_t KingEdgeValue(const TChessboard& b) { return reply_scoring::KingEdgeValueOf(b, b.m_shSearchFlags); }

// B5: what Black wins of White's single figure within three half-moves.
void AnalyseSingleWhiteFigure(TChessboard& b, TReplyAnalysis& a) {
    const uint8_t f = FindFirstWhiteFigure(b);
    if (f > 63) return;
    const uint8_t ff = FileOf(f), fr = RankOf(f);
    const uint8_t bk = b.BlackKingSquare();
    const bool kingNear = KingDistance(bk, f) == 1;
    uint8_t taker;
    bool takesAtOnce;
    if (b.m_chBlackChecker < 0 || b.m_chBlackChecker == f)
        takesAtOnce = (kingNear && !b.IsSquareAttackedByWhite(ff, fr)) || b.FindBlackNonKingPieceCapturingOnSquare(ff, fr, &taker);
    else
        takesAtOnce = kingNear && !b.IsAttackedByWhiteWithSquareLifted(ff, fr, bk);
    // An immediate capture needs no search, and neither does a Black without rook or queen facing
    // a free white pawn. Both exits leave the zeros the sweep stored before the call.
    if (takesAtOnce) return;
    const uint8_t* pc = b.m_aPieceCounts;
    if (pc[PC_BR] == 0 && pc[PC_BQ] == 0 && FindMostAdvancedFreeWhitePawn(b) != NO_SQUARE) return;
    // The bound lies one below the figure's value, so a balance above it covers the whole figure.
    // The single return value then fills both the balance field and the reply count.
    const int16_t bound = int16_t(Value(b.m_aBoard[f]) - 1);
    a.m_bySingleWhiteFigureBalance = SearchMaterialBalance(b, 3, bound, 0, a.m_aMaterialReplies);
    a.m_byMaterialReplyCount = a.m_bySingleWhiteFigureBalance;
}

}  // namespace

int8_t reply_scoring::KingEdgeValueOf(const TChessboard& b, uint16_t searchFlags) {
    // The distance sits in the board flags above the three lowest bits. Off the edge the value
    // falls with distance: 1 gives 0 and 3 gives -2. On the edge a corner is worth more than other
    // squares, and SF_FEW_BLACK_KING_NEIGHBOURS is tested before the 0x2 bit, so it decides when
    // both are set.
    const int d = (b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3;
    if (d > 0) return int8_t(1 - d);
    const int f = b.m_byBlackKingFile, r = b.m_byBlackKingRank;
    const bool corner = (f == 0 || f == 7) && (r == 0 || r == 7);
    if (searchFlags & SF_FEW_BLACK_KING_NEIGHBOURS) return corner ? 3 : 1;
    if (searchFlags & 0x2) return corner ? 20 : 12;
    return corner ? 8 : 4;
}

void AnalyseReplyOrderingCall(TChessboard& node, bool verify, uint32_t entryMask, TReplyAnalysis& a, bool reduced) {
    // Runs before AnalyseReplyOrderingSweep, which reads the quick and short settings and the
    // figure counts stored here. Blocks skipped by those settings write nothing, so their fields
    // keep whatever `a` held on entry.
    const TSearchContext& ctx = *node.m_pSearchContext;
    a.m_bVerify = verify;
    a.m_bReduced = reduced;
    a.m_nEntryMask = entryMask;
    const int left = node.m_shPliesLeft;
    a.m_byCapturableFigureCount = left > 33 && !reduced ? ListCapturableBlackFigures(node, a.m_aCapturableFigures,
                                                                                   a.m_aCapturableFigureFlags)
                                            : 0;
    a.m_bNested = ctx.m_byShortMateNesting > 0 || ctx.m_byWhiteMoveAnalysisNesting > 0;
    // Quick implies short, because every cause of quick is also one of short and 8 lies below 14.
    // With 10 half-moves left only short holds: the promotable pawn and the flights are found, but
    // the figure tests are skipped.
    a.m_bQuick = reduced || left < 8 || a.m_bNested;
    a.m_bShort = reduced || left < 14 || a.m_bNested;
    a.m_byWhiteFigures = WhiteFigures(node);
    a.m_byBlackFigures = BlackFigures(node);
    if (!a.m_bShort && (node.m_nHeuristics & SH_KEEPKINGWITHINEXTEDGE)) a.m_chStepsToCentre = BlackKingStepsToCentre(node);

    // A1. The promotable black pawn and the node's flights.
    if (!a.m_bQuick) {
        uint8_t p = ScanSecondRankPawns(node);
        // The fallback depends on check: the two-step scan of the third rank ignores a checker, so
        // it is used only when Black is not in check.
        if (p == NO_SQUARE) p = node.m_chBlackChecker >= 0 ? FindPromotableBlackPawnOnSecondRank(node) : ScanThirdRankPawn(node);
        a.m_byPromotablePawn = p;
        a.m_bPromotablePawnFound = p < 128;
        const uint8_t bk = node.BlackKingSquare();
        a.m_byNodeFlights = WithSquareEmptied(node, bk, [&] { return CountBlackKingFlightSquares(node); });
    }
    a.m_byMaxReplyFlights = 0;

    // A2. Black's figures.
    if (!a.m_bShort) {
        // Not short means not quick, so the promotable pawn and the flight count read here have
        // been set above. The two figure tests exclude each other: one needs exactly one black
        // figure, the other at least two and a king with four flights.
        if (a.m_byBlackFigures == 1 && !a.m_bPromotablePawnFound) AnalyseSingleFigure(node, a);
        if (a.m_byBlackFigures >= 2 && !a.m_bPromotablePawnFound && a.m_byNodeFlights >= 4)
            a.m_byEnPriseFigure = FindBlackPieceEnPrise(node);
        a.m_bBesideKingCapture = CanWhiteCaptureFigureBesideBlackKing(node);
    }

    // A3. Black pawns White can take.
    a.m_bStrictCapture = IsStrictCapture(node, a);
    // The pawn codes are valid only after the classifying branch, that is, with at most two white
    // figures in a node that is not short. The strict flag has to be known before this block, as
    // it clears codes equal to 1 and decides m_bPawnCapture.
    if (!a.m_bQuick && !(node.m_nHeuristics & SH_FINDFORCEDMATE)) {
        if (a.m_bShort || a.m_byWhiteFigures > 2) {
            ListCapturableBlackPawns(node, a.m_CapturablePawns, a.m_FlaggedPawns);
        } else {
            ClassifyCapturableBlackPawns(node, a.m_CapturablePawns, a.m_aPawnCodes, a.m_FlaggedPawns);
            a.m_bCodesValid = true;
            if (a.m_bStrictCapture)
                for (uint8_t& code : a.m_aPawnCodes)
                    if (code == 1) code = 0;
        }
        a.m_bPawnCapture = (a.m_CapturablePawns.m_byCount > 0 || a.m_FlaggedPawns.m_byCount > 0) && a.m_bStrictCapture;
    }
}

void AnalyseReplyOrderingSweep(TChessboard& node, TReplyAnalysis& a) {
    const TSearchContext& ctx = *node.m_pSearchContext;
    const uint8_t* pc = node.m_aPieceCounts;
    a.m_bPromotablePawnFlag = false;
    a.m_byEnPriseMemoSquare = NO_SQUARE;
    a.m_bEnPriseMemoFlag = false;
    a.m_byKingReplies = 0;

    // B1. The free white pawn.
    a.m_byFreeWhitePawn = NO_SQUARE;
    a.m_bFreePawnAttacked = a.m_bFreePawnStepAttacked = false;
    if ((node.m_shSearchFlags & SF_FEW_BLACK_KING_NEIGHBOURS) || a.m_byWhiteFigures == 0) {
        const uint8_t w = FindMostAdvancedFreeWhitePawn(node);
        a.m_byFreeWhitePawn = w;
        // The limit 56 rejects NO_SQUARE and keeps w + 8 on the board: a pawn on 52 has its step
        // on 60.
        if (w < 56) {
            a.m_bFreePawnAttacked = node.IsSquareAttackedByBlack(FileOf(w), RankOf(w));
            a.m_bFreePawnStepAttacked = node.IsSquareAttackedByBlack(FileOf(w + 8), RankOf(w + 8));
        }
    }
    // B2 and the counts.
    a.m_chKingEdge = KingEdgeValue(node);
    a.m_nWhiteLineFigures = pc[PC_WR] + pc[PC_WB] + pc[PC_WQ];
    // The square caches and mobility marks are emptied at every sweep, so no entry from an earlier
    // one is taken for a current answer.
    for (auto& cache : a.m_aSquareCaches) std::fill(std::begin(cache), std::end(cache), NO_SQUARE);
    a.m_aNodeMobilityKnown[0] = a.m_aNodeMobilityKnown[1] = 0;
    a.m_byWhitePromotionPawn = FindWhitePromotionPawn(node);
    // Unlike the weights of the strict-capture rule, these include pawns. Rook and two pawns make
    // 7, so the bound below is 2 * 7 - 2 = 12, which a black queen with three pawns just reaches.
    a.m_shWhiteWeight = uint16_t(3 * (pc[PC_WN] + pc[PC_WB]) + 9 * pc[PC_WQ] + 5 * pc[PC_WR] + pc[PC_WP]);
    a.m_shBlackWeight = uint16_t(3 * (pc[PC_BN] + pc[PC_BB]) + 9 * pc[PC_BQ] + 5 * pc[PC_BR] + pc[PC_BP]);
    // Compared as unsigned 16-bit numbers: with no white material the bound
    // wraps and the flag stays clear.
    a.m_bBlackStrength = (node.m_shSearchFlags & 0x100) || a.m_shBlackWeight >= uint16_t(2 * a.m_shWhiteWeight - 2);

    // B4. The main-diagonal square followed to the node.
    a.m_byMainDiagonalSquare = NO_SQUARE;
    if ((node.m_nHeuristics & SH_DONTLEAVEMAINDIAGONAL) && ctx.m_byMainDiagonalSquare != NO_SQUARE) {
        const uint8_t q = TraceSquareThroughMoveChain(node, ctx.m_byMainDiagonalSquare);
        // The traced square is kept only while it shares a diagonal with the black king, that is,
        // when file and rank distances agree. For a king on g7 and the square a1 both are 6.
        if (q < 64 && std::abs(FileOf(q) - node.m_byBlackKingFile) == std::abs(RankOf(q) - node.m_byBlackKingRank))
            a.m_byMainDiagonalSquare = q;
    }
    // B5. White's single figure.
    a.m_bySingleWhiteFigureBalance = 0;
    a.m_byMaterialReplyCount = 0;
    if (!a.m_bShort && a.m_byWhiteFigures == 1) AnalyseSingleWhiteFigure(node, a);
    // B6. The last white pawn.
    a.m_byLastWhitePawn = NO_SQUARE;
    a.m_byLastWhitePawnApproach = 0;
    if (node.m_shBoardFlags & BF_WRONG_BISHOP) {
        // Scanning down from 63 finds the pawn on the highest rank first, and on equal ranks the
        // one on the higher file.
        for (int s = 63; s >= 0; --s)
            if (node.m_aBoard[s] == WHITE_PAWN) {
                a.m_byLastWhitePawn = uint8_t(s);
                a.m_byLastWhitePawnApproach = BlackKingApproachScore(node, int8_t(FileOf(s)), int8_t(RankOf(s)));
                break;
            }
    }
    a.m_bLoneHeavyCapturable = node.m_byPass == 2 && CanBlackCaptureLoneWhiteHeavyPiece(node);
    a.m_bUnrefutedBlackCheck = !a.m_bQuick && HasBlackCheckNotRefutedByCapture(node) != 0;
}
