// The main path of the white-move analysis: the node's features, computed
// once, and the key of each candidate from the tests of captures, promotion
// threats, hanging pieces and line pieces, the scoring by the moving piece,
// the common, pawn-race and king-walk tests and the final tests.
//
// Points are ordering hints only (a lower key is searched earlier): coarse
// points weigh four, fine points one; both wrap as signed bytes.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "engine/predicates/line_mobility.h"
#include "engine/predicates/active_material.h"
#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_guards.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/analysis/candidate_test_predicates.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/last_white_move_class.h"
#include "engine/predicates/mate_classification.h"
#include "engine/analysis/pawn_analysis_predicates.h"
#include "engine/predicates/pawn_stop.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/trapped_pieces.h"
#include "engine/predicates/white_immediate_gains.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/predicates/winning_captures.h"
#include "engine/forced_mate/king_route.h"
#include "engine/predicates/line_predicates.h"
#include "engine/mate/node_context.h"
#include "engine/heuristics/short_mate_deepening.h"
#include "engine/analysis/white_move_analysis.h"
#include "engine/analysis/white_move_analysis_frame.h"

using namespace core::detail;

namespace white_move_analysis {

namespace {

// Returns the magnitude of a small difference between files, ranks or scores; the scoring code
// applies it to values of a few dozen at most, well away from the limits of int.
int Abs(int v) { return v < 0 ? -v : v; }
// Adds in unsigned bytes, so a sum past the range wraps instead of saturating: 120 plus 10 leaves
// -126. Addition modulo 256 gives the same total in whatever order the tests run, but a test that
// assigns coarse or fine instead of adding throws away what stood there before.
void Add(int8_t& v, int d) { v = int8_t(uint8_t(uint8_t(v) + uint8_t(d))); }

// The material route of the king's approach term: with these figures the
// term reads the flagged black pawns (form one) instead of forms two to four.
bool DoesMaterialRouteReachPawnTest(TChessboard& N, int blackFigures) {
    const uint8_t* c = N.m_aPieceCounts;
    const int n = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    const int heavyBlack = c[PC_BQ] + c[PC_BR];
    // Two white figures qualify when both are minor pieces, or when Black's count passes 3, with
    // one extra counted for two or more heavy black pieces. Three black figures including two
    // rooks give 3 + 1 = 4 and qualify; three with a single rook stay at 3 and go on to the tests
    // below.
    if (n == 1 || (n == 2 && (c[PC_WR] + c[PC_WQ] == 0 || blackFigures + (heavyBlack >= 2 ? 1 : 0) > 3))) return true;
    int lowPawns = 0;
    // Squares 8 to 23 are the second and third ranks, where a black pawn has at most two steps to
    // promotion.
    for (int s = 8; s < 24; ++s) lowPawns += N.m_aBoard[s] == BLACK_PAWN;
    if ((N.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && blackFigures > 0 && lowPawns > 2) return true;
    const int black = 3 * (c[PC_BB] + c[PC_BN]) + 5 * c[PC_BR] + 9 * c[PC_BQ];
    const int white = 3 * (c[PC_WB] + c[PC_WN]) + 5 * c[PC_WR] + 9 * c[PC_WQ];
    // Total black material is the cheap gate before the active part is counted: a lone queen (9)
    // stops here, a queen and a knight (12) go on.
    if (black <= 10) return false;
    const int active = SumActiveBlackFigureMaterial(N);
    // Black's active material must exceed 10 and also reach one and a half times White's figures,
    // rounded down. With a white queen (9) the second bound is 27 / 2 = 13, so an active sum of 12
    // fails and 13 passes.
    if (active <= 10 || active < 3 * white / 2) return false;
    const uint8_t bk = N.BlackKingSquare();
    // The king is taken off his square while his flights are counted, so that he does not shield
    // the squares behind him from a white line piece. More than two flights are needed.
    return WithSquareEmptied(N, bk, [&] { return CountBlackKingFlightSquares(N); }) > 2;
}

// The black pawns in the 5 x 5 box around the square.
int CountBlackPawnsNearSquare(const TChessboard& b, uint8_t square) {
    int n = 0;
    // The box is clipped at the border instead of wrapping to the next rank: for a square on file
    // 0 the files run from 0 to 2, which leaves at most 15 squares.
    for (int f = std::max(0, FileOf(square) - 2); f <= std::min(7, FileOf(square) + 2); ++f)
        for (int r = std::max(0, RankOf(square) - 2); r <= std::min(7, RankOf(square) + 2); ++r)
            n += b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] == BLACK_PAWN;
    return n;
}

// F13: the white king's steps towards the black pawns of a locked-pawn plan.
void ComputePawnRoutes(TAnalysisFrame& f, TMainPathFeatures& x) {
    TChessboard& b = f.board;
    x.StoppedBlackPawns.Clear();
    x.FreeBlackPawns.Clear();
    x.GuardedPawnStacks.Clear();
    // The arrays start out as zeros, and 0 is a real square. Both must hold NO_SQUARE before the
    // early return below, because TestLockedPawnKingWalk takes any other value for a step the king
    // can make.
    std::fill(std::begin(x.aWhiteKingStepToPawn), std::end(x.aWhiteKingStepToPawn), NO_SQUARE);
    std::fill(std::begin(x.aWhiteKingDetourStepToPawn), std::end(x.aWhiteKingDetourStepToPawn), NO_SQUARE);
    // Only an exact 0 means that there is no locked-pawn plan. The initial 255, not yet computed,
    // counts as non-zero here and lets the routes be worked out.
    if (f.chLockedPawns == 0) return;
    SplitBlackPawnsByPath(b, x.StoppedBlackPawns, x.FreeBlackPawns);
    const uint8_t wk = b.WhiteKingSquare();
    for (const TSmallSquareList* list : {&x.StoppedBlackPawns, &x.FreeBlackPawns})
        for (int i = 0; i < list->m_byCount; ++i) {
            const uint8_t s = list->m_aSquares[i];
            // The route gives back just the king's first step. Without a route the pawn keeps
            // NO_SQUARE in both arrays and is not entered as a guarded stack either, so the walk
            // test passes over it.
            const uint8_t step = RouteWhiteKingToSquare(b, wk, s, nullptr);
            if (step == NO_SQUARE) continue;
            x.aWhiteKingStepToPawn[s] = step;
            if (IsBlackPawnStackGuarded(b, s)) x.GuardedPawnStacks.AddUnique(s);
            // The direct way begins by taking a black piece other than the pawn aimed at. A second
            // route is then searched with that square forbidden, so the king walk can also reward
            // going round it; this detour may itself come back as NO_SQUARE.
            if (step != s && (b.m_aBoard[step] & COLOUR_BLACK)) {
                TSquareList forbidden{};
                forbidden.Clear();
                forbidden.AddUnique(step);
                x.aWhiteKingDetourStepToPawn[s] = RouteWhiteKingToSquare(b, wk, s, &forbidden);
            }
        }
}

// The length of the white king's walk to the black king (255 none: the
// route's byte is 0 or, read signed, negative).
int GetWhiteKingWalkDistance(TChessboard& b) {
    // The two bytes of a route are the first step and the length of the walk; this helper uses the
    // length alone.
    uint8_t route[2];
    const uint8_t length = FindWhiteKingRoute(b, route)[1];
    return int8_t(length) <= 0 ? 255 : length;
}
bool Has(const TSmallSquareList& l, uint8_t s) { return l.Contains(s); }

// Rule R1: where White's first rook attacks the black knight.
uint8_t RookAttackSquare(const TChessboard& b, uint8_t knight) {
    // The wanted square lies on a file or rank two beyond the knight, seen from the black king.
    // With the knight on file 4, rank 4 and the king on file 6, rank 6, both F and R are 2. A rook
    // on file 2 gets square (2, 2), while a rook on (0, 0) falls through to the file test and gets
    // (2, 0).
    if (b.m_aPieceCounts[PC_WR] == 0) return NO_SQUARE;
    const int rook = b.m_bPieceSquaresTracked ? b.m_aWhiteRookSquares[0] : FirstSquareHolding(b, WHITE_ROOK);
    // Catches both a failed scan, which is negative, and a tracked entry that is not a board
    // square, before the value is split into file and rank.
    if (rook < 0 || rook > 63) return NO_SQUARE;
    const int rf = rook & 7, rr = rook >> 3, kf = knight & 7, kr = knight >> 3;
    // On a shared file or rank SignOf gives 0, so that coordinate stays the knight's own. F or R
    // can fall off the board near the border; rOn and fOn record this, and a square is built only
    // from coordinates that passed.
    const int F = kf + 2 * SignOf(kf - int(b.m_byBlackKingFile)), R = kr + 2 * SignOf(kr - int(b.m_byBlackKingRank));
    const bool rOn = R >= 0 && R <= 7, fOn = F >= 0 && F <= 7;
    if (rf == F && rOn) return SquareOf(unsigned(rf), unsigned(R));
    if (rr == R && fOn) return SquareOf(unsigned(F), unsigned(rr));
    if (Abs(rf - kf) == 2 && rOn) return SquareOf(unsigned(rf), unsigned(R));
    if (fOn) return SquareOf(unsigned(F), unsigned(rr));
    if (rOn) return SquareOf(unsigned(rf), unsigned(R));
    return NO_SQUARE;
}

// Black can win the white piece on s (the black-capture test of the scoring).
bool BlackCanTake(TChessboard& a, uint8_t s) {
    const uint8_t f = FileOf(s), r = RankOf(s);
    const bool kingNext = KingDistance(s, a.BlackKingSquare()) == 1;
    // With a check coming from some other square, taking the piece on s with a pawn or figure
    // would leave the checker in place, so just the king's own capture is tested at the end. When
    // Black is not in check, or s holds the checker, every black piece may take.
    if (a.m_chBlackChecker < 0 || a.m_chBlackChecker == s) {
        uint8_t g;
        if (kingNext && !a.IsSquareAttackedByWhite(f, r)) return true;
        if (a.FindBlackNonKingPieceCapturingOnSquare(f, r, &g)) return true;
        // A white pawn that has just made its double step can also fall en passant. For a step
        // from 12 to 28 the black pawns on 27 and 29 are tried, landing on 20, and a capture that
        // exposes the black king does not count.
        if (a.m_aBoard[s] == WHITE_PAWN && RankOf(s) == 3 && a.m_LastMove.m_byTo == s && a.m_LastMove.m_byFrom + 16 == s)
            for (const int side : {-1, 1})
                if (OnBoard(f + side, r) && a.m_aBoard[s + side] == BLACK_PAWN &&
                    !a.DoesBlackMoveExposeKing(TMove{uint8_t(s + side), uint8_t(s - 8), 0, 0}))
                    return true;
        return false;
    }
    // The black king is lifted for this test: a white line that gives check through him may also
    // cover s behind him, and then he cannot take there.
    return kingNext && !a.IsAttackedByWhiteWithSquareLifted(f, r, a.BlackKingSquare());
}

// White to move: the black pawn on s has just double-stepped and a white
// pawn beside it takes it en passant without exposing its king.
bool CanTakeDoubleStepPawnEnPassant(const TChessboard& b, uint8_t s) {
    // A parent position is required so that the last move is a real one. The pawn must have come
    // from s + 16 to the fifth rank in that very move, since the right to take en passant lasts
    // for one reply.
    if (!b.m_pParent || b.m_aBoard[s] != BLACK_PAWN || RankOf(s) != 4 || b.m_LastMove.m_byTo != s ||
        b.m_LastMove.m_byFrom != s + 16)
        return false;
    for (const int side : {-1, 1}) {
        const int f = FileOf(s) + side;
        if (!OnBoard(f, 4) || b.m_aBoard[SquareOf(unsigned(f), 4)] != WHITE_PAWN) continue;
        // The white pawn lands on s + 8, the square jumped over, not on s. The exposure test keeps
        // out captures that would open a line to the white king.
        if (!b.DoesWhiteMoveExposeKing(TMove{SquareOf(unsigned(f), 4), uint8_t(s + 8), 0, 0})) return true;
    }
    return false;
}

uint8_t FirstFigure(const TChessboard& b, uint8_t code) {
    // Turns the scan's negative "not found" into NO_SQUARE, so callers can test for a square with
    // a plain comparison against 64.
    const int s = FirstSquareHolding(b, code);
    return s < 0 ? NO_SQUARE : uint8_t(s);
}

// F1: the queen can win the runaway pawn.
bool QueenWinsRunawayPawn(TChessboard& b, const TMainPathFeatures& x) {
    // Needs byRunnerPawn to be a real square and bRunnerUnguarded to be set already. The queen
    // loses the claim when an unpinned black pawn can take her, when the runner has another guard
    // than the king, or when the king alone guards it and White brings fewer than two attackers.
    const int q = WhiteQueenSquareOf(b);
    const uint8_t p = x.byRunnerPawn;
    if (q >= 0 && b.m_aPieceCounts[PC_BP] && RankOf(uint8_t(q)) < 6)
        for (const int side : {-1, 1}) {
            // Black pawns take downwards, so the ones that hit the queen stand one rank above her
            // on the neighbouring files. A queen on the two top ranks needs no test, because no
            // black pawn stands on the last rank.
            const int f = FileOf(uint8_t(q)) + side, r = RankOf(uint8_t(q)) + 1;
            if (OnBoard(f, r) && b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] == BLACK_PAWN &&
                !b.IsPinnedToBlackKing(uint8_t(f), uint8_t(r)))
                return false;
        }
    if (!b.IsSquareAttackedByWhite(FileOf(p), RankOf(p)) || !x.bRunnerUnguarded) return false;
    uint8_t list[24];
    // Next to his king the pawn is protected by him, and a single white attacker would be retaken.
    // A second attacker forbids that recapture.
    if (KingDistance(b.BlackKingSquare(), p) <= 1 && b.ListWhiteAttackersOfSquareFlagged(FileOf(p), RankOf(p), list) < 2)
        return false;
    return true;
}

}  // namespace

// Searches backwards from each suitable square beside the king to the bishop and keeps the
// smallest distance. A bishop's moves can be reversed, so the count is the same in both
// directions. The piece on `lifted` is really removed for the search, which is why the whole board
// is saved first and put back before returning.
uint8_t GetBishopDistanceToBlackKing(TChessboard& b, uint8_t bishop, uint8_t lifted) {
    if (bishop > 63) return NO_SQUARE;
    const TChessboard saved = b;
    // NO_SQUARE, an empty square and a black piece leave the board as it is, so callers can pass
    // the queen's square without checking that there is a queen.
    if (lifted < 64 && (b.m_aBoard[lifted] & COLOUR_WHITE)) LiftPiece(b, lifted);
    uint8_t best = NO_SQUARE;
    // A bishop stays on squares of one colour, so neighbours of the other colour are skipped
    // without a search. File 2 and rank 7 sum to 9, which is odd, and then just the neighbours
    // with an odd sum are tried.
    const int colour = (FileOf(bishop) + RankOf(bishop)) & 1;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((!df && !dr) || !OnBoard(f, r) || ((f + r) & 1) != colour) continue;
            const uint8_t s = SquareOf(unsigned(f), unsigned(r));
            // A neighbour held by a black piece is no target. That includes the bishop itself when
            // it already stands beside the king, so its own square does not produce a distance of
            // 0.
            if (b.m_aBoard[s] & COLOUR_BLACK) continue;
            // From the king's neighbour back to the bishop.
            int8_t distance[64];
            std::fill(std::begin(distance), std::end(distance), int8_t(-1));
            distance[s] = 0;
            TSquareList frontier;
            frontier.Clear();
            frontier.AddUnique(s);
            SpreadBlackBishopDistances(b, distance, frontier, bishop);
            // The distance stays -1 when the search did not get through to the bishop. If that
            // happens for every neighbour, the result remains NO_SQUARE.
            if (distance[bishop] >= 0 && uint8_t(distance[bishop]) < best) best = uint8_t(distance[bishop]);
        }
    b = saved;
    return best;
}

// The order of the steps matters, since later features read earlier ones: the pawn lists feed the
// watch list and the knight verdicts, the promotion flags and bishop distance feed the chase
// flags, and the race list decides whether the promotion guard is sought. Trials that lift pieces
// from the node's board put them back before the next step.
void ComputeMainPathFeatures(TAnalysisFrame& f, TMainPathFeatures& x) {
    TChessboard& b = f.board;
    const uint8_t* c = b.m_aPieceCounts;
    const TSearchContext& ctx = *b.m_pSearchContext;
    const int bkf = b.m_byBlackKingFile, bkr = b.m_byBlackKingRank;
    // A non-zero value in these two bits switches off the material and race searches below and
    // CanWhiteWinBlackFigure, and switches on bOwnColourTake instead.
    const bool oneColour = (b.m_byOneColorPlay & 3) != 0;
    // Queen-ending values (hand-over of the path decision, and F1).
    if (f.chQueenEndingState != 0) {
        x.byRunnerPawn = FindUnstoppableBlackPawn(b);
        if (x.byRunnerPawn < 64) {
            // Must be set before the next line, because QueenWinsRunawayPawn reads it. The black
            // king is left out on purpose of the definition: his protection is weighed separately
            // there.
            x.bRunnerUnguarded = !b.IsSquareAttackedByBlackExceptKing(FileOf(x.byRunnerPawn), RankOf(x.byRunnerPawn));
            x.bQueenWinsRunawayPawn = QueenWinsRunawayPawn(b, x);
            // The square in front of the runner. A black pawn stands on the second rank or higher,
            // so taking off 8 stays on the board.
            x.byRunawayStopSquare = uint8_t(x.byRunnerPawn - 8);
        }
        // One minor piece is followed: the first knight, or the first bishop if there is no
        // knight. The tests for a trapped bishop therefore look at the piece code again before
        // they use the square.
        x.byBlackMinorSquare = FirstFigure(b, BLACK_KNIGHT);
        if (x.byBlackMinorSquare == NO_SQUARE) x.byBlackMinorSquare = FirstFigure(b, BLACK_BISHOP);
        if (x.byBlackMinorSquare < 64)
            x.bBlackMinorUndefended = !b.IsSquareAttackedByBlack(FileOf(x.byBlackMinorSquare), RankOf(x.byBlackMinorSquare));
    }
    x.bBlackKingInCorner = (bkf == 0 || bkf == 7) && (bkr == 0 || bkr == 7);
    x.nBlackKingEdgeDistance = uint8_t((b.m_shBoardFlags & BF_EDGE_DISTANCE) >> 3);
    x.byLeadingWhitePawn = FindMostAdvancedFreeWhitePawn(b);
    x.bTwoKnightsEnding = c[PC_WN] == 2 && c[PC_WP] == 0 && f.nWhiteFigures == 2 && f.nBlackFigures == 0;
    ListCapturableBlackPawns(b, x.CapturableBlackPawns, x.FlaggedBlackPawns);
    // The advancing black pawn.
    x.byAdvancingBlackPawn = FindAdvancingBlackPawn(b);
    if (x.byAdvancingBlackPawn < 64) {
        const uint8_t p = x.byAdvancingBlackPawn, pf = FileOf(p), pr = RankOf(p);
        x.chAdvancingPawnFile = int8_t(pf);
        x.chAdvancingPawnRank = int8_t(pr);
        // With no white queen, rook or bishop, the king has to be more than one step outside the
        // pawn's walk: a pawn on rank 3 needs him over 4 king steps away. A knight's verdict
        // further down can still withdraw this flag.
        x.bAdvancingPawnRunsFree = c[PC_WQ] + c[PC_WR] + c[PC_WB] == 0 && KingDistance(b.WhiteKingSquare(), p) > pr + 1 &&
                                   IsBlackPawnRaceUnanswered(b, p);
        x.bNoFigureStopsPawn = !CanWhiteFigureReachPawnPath(b, p);
        int g = 0;
        uint8_t capturers[24] = {};
        // For a pawn one step from promotion, the white pieces that could take on the promotion
        // square are counted, king included. The pawn is lifted so that a rook or queen behind it
        // on the file counts too. For pawns higher up g stays 0.
        if (p < 16) {
            const TChessboard saved = b;
            LiftPiece(b, p);
            g = b.ListWhitePiecesCapturingOnSquareWithKing(pf, 0, capturers);
            b = saved;
        }
        // A pin needs the pawn and the black king on a common line, so this cheap comparison
        // spares the full pin test for the other pawns.
        const bool pinned = (pf == bkf || pr == bkr || Abs(pf - bkf) == Abs(pr - bkr)) && b.IsPinnedToBlackKing(pf, pr);
        // The low six bits of an entry are the capturer's square. With no capturers this is simply
        // 0 and is not used, because the conditions below ask for g == 1 first.
        const uint8_t only = capturers[0] & 63;
        // Held means that the step to promotion is blocked or pinned, or that White can answer it:
        // with two takers, with one taker that is not the king, or with the king alone where no
        // other black piece covers the square. The runner is ignored in that last test, since it
        // will have left its place.
        x.bAdvancingPawnHeld = g >= 2 || (pr > 0 && b.m_aBoard[p - 8] != NO_PIECE) || pinned ||
                               (g == 1 && b.m_aBoard[only] != WHITE_KING) ||
                               (g == 1 && !IsSquareAttackedByBlackIgnoringSquare(b, SquareOf(pf, 0), p));
        x.bAdvancingPawnAttacked = b.IsSquareAttackedByWhite(pf, pr);
    }
    x.bWhitePromotionThreat = (HasWhitePawnThreateningPromotion(b) != 0);
    x.bWhitePawnPromotes = x.bWhitePromotionThreat || HasWhitePawnPromotingInTime(b);
    x.bPromotionOrMinorWin = x.bWhitePawnPromotes ||
                             (f.chQueenEndingState != 0 && x.byBlackMinorSquare < 64 &&
                              (CanWinBlackMinorPiece(b, x.byBlackMinorSquare) ||
                               DoesLiftingPieceLetPawnPromote(b, x.byBlackMinorSquare)));
    x.bPawnEnding = f.nWhiteFigures == 0 && f.nBlackFigures == 0;
    x.bPawnEndingPromotion = x.bWhitePromotionThreat && x.bPawnEnding && HasSafeWhitePromotion(b);
    if (x.bPawnEnding) {
        // The keys carry two numbers each, steps in the high four bits and a finer measure in the
        // low four; the king test K3 takes them apart again. nPawnEndingBase is filled through the
        // pointer.
        x.nPawnEndingA = FindNearestLoosePawnForWhiteKing(b, x.PawnEndingTargetsNear, &x.nPawnEndingBase);
        x.nPawnEndingB = FindFarthestLooseWhitePawn(b, x.PawnEndingTargetsFar);
    }
    // The leading white pawn (F7).
    if (x.byLeadingWhitePawn < 64) {
        const uint8_t s = x.byLeadingWhitePawn, sf = FileOf(s);
        x.chLeadingPawnRank = int8_t(RankOf(s));
        x.byLeadingPawnFile = sf;
        x.bOtherPawnCanAdvance = HasOtherWhitePawnFreeToAdvance(b, s);
        // Only a pawn on the seventh rank has its promotion square examined. For the others both
        // guard flags stay false, and the matching test in TestCommon is skipped as well.
        if (RankOf(s) == 6) {
            // The pawn is lifted because it hides the promotion square from a rook or queen
            // standing below it on the same file. White's cover is asked for only where Black
            // guards the square; otherwise the flag stays false.
            WithSquareEmptied(b, s, [&] {
                x.bBlackGuardsPromotionSquare = b.ListBlackPiecesCapturingOnSquare(sf, 7, x.PromotionSquareGuards) != 0;
                if (x.bBlackGuardsPromotionSquare) x.bWhiteGuardsPromotionSquare = b.IsSquareAttackedByWhite(sf, 7);
                return 0;
            });
        }
        x.bLeadingPawnDefended = b.IsSquareAttackedByWhite(sf, RankOf(s));
        x.bLeadingPawnAttacked = b.IsSquareAttackedByBlack(sf, RankOf(s));
        // The bound keeps s + 8 on the board. A white piece there is what makes its departure an
        // unblocking move in TestCommon.
        x.bLeadingPawnBlockedByOwn = s < 56 && (b.m_aBoard[s + 8] & COLOUR_WHITE);
    }
    // F8, F9.
    if (!(c[PC_WR] || c[PC_WQ] || c[PC_WN] + c[PC_WB] >= 3 || f.nBlackFigures == 0))
        x.bBlackKingLonely = CountBlackPiecesAroundSquare(b, uint8_t(bkf), uint8_t(bkr)) < 2;
    // The material tests come first, so the search for barrier files runs, and fills the two
    // files, just for a lone white rook against a king with pawns.
    x.bRookVsPawns = c[PC_WR] == 1 && c[PC_WN] + c[PC_WB] + c[PC_WQ] == 0 && f.nBlackFigures == 0 && c[PC_BP] > 0 &&
                     FindRookBarrierFiles(b, x.aRookVsPawnsFiles);
    x.AllListedBlackPawns = x.CapturableBlackPawns;
    x.AllListedBlackPawns.Merge(x.FlaggedBlackPawns);
    // The pawns to watch; with one white figure in a pawn-ending plan,
    // whether it catches both of two black pawns.
    ListBlackPawnsToWatch(b, x.AllListedBlackPawns, x.PawnsToWatch);
    if (f.chPawnEndingClass != 0 && f.nWhiteFigures == 1 && c[PC_BP] >= 2 && CanWhiteCatchBothBlackPawns(b, x.PawnsToWatch))
        x.bCatchBothPawns = true;
    // F10: the watched pawns White's single figure catches in time. The
    // advancing pawn's byte stays 0 unless it is watched and caught.
    if (x.byAdvancingBlackPawn < 64) x.aPawnKnightVerdict[x.byAdvancingBlackPawn] = 0;
    // The catching test is meant for exactly one white figure. With more or none, NO_SQUARE makes
    // the verdict 0 for every watched pawn.
    const uint8_t figure = f.nWhiteFigures == 1 ? FindFirstWhiteFigure(b) : NO_SQUARE;
    for (int i = 0; i < x.PawnsToWatch.m_byCount; ++i) {
        const uint8_t s = x.PawnsToWatch.m_aSquares[i];
        // The limit is 3 in the node; TestFinal repeats the question with 2, as White's move has
        // then been made.
        x.aPawnKnightVerdict[s] = figure < 64 && CanWhitePieceCatchBlackPawn(b, s, figure, 3) ? 1 : 0;
    }
    // A value of 0 keeps the first-rank rook test off and turns on the low-pawn terms in
    // TestFinal, which are meant for positions without such a rook file.
    x.chRookFileBetweenPawns = f.chPawnEndingClass != 0 ? FindRookFileBetweenBlackPawns(b, x.AllListedBlackPawns) : 0;
    // Records how the test stands before the move. TestPawnRaces asks a related test after the
    // candidate and scores the difference between the two.
    x.bBlackPawnsFar = f.chLockedPawns == 0 && (x.byAdvancingBlackPawn < 64 || x.AllListedBlackPawns.m_byCount) &&
                       AreBlackPawnsFarFromWhiteKing(b, x.AllListedBlackPawns) != 0;
    // SH_CAPTUREKNIGHT knight data.
    if ((b.m_nHeuristics & SH_CAPTUREKNIGHT) && c[PC_BN] && !ctx.m_bCaptureKnightTraced) {
        const int knight = FirstSquareHolding(b, BLACK_KNIGHT);
        if (knight >= 0) {
            x.byBlackKnightSquare = uint8_t(knight);
            x.bBlackKnightDefended = b.IsSquareAttackedByBlack(FileOf(knight), RankOf(knight));
            x.byRookAttackSquare = RookAttackSquare(b, uint8_t(knight));
        }
        // The key move is filled in by the search and compared with the candidates only when the
        // search reports success.
        x.bShortMateFound = RunShortMateDeepening(b, x.ShortMateKeyMove);
    }
    // F12: the key square of the king-and-pawn test.
    if (c[PC_WP] == 0 && f.nBlackFigures > 0 &&
        (f.nWhiteFigures == 1 || (f.nWhiteFigures == 2 && c[PC_WR] + c[PC_WQ] == 0)) &&
        !(x.bBlackKingInCorner && HasBlackPieceNextToBlackKing(b))) {
        // One black figure is examined, the first one the scan finds. The conditions above have
        // made sure that Black has at least one.
        x.byKeySquare = FindFirstBlackFigure(b);
        if (x.byKeySquare < 64) {
            x.chKeySquareFile = int8_t(FileOf(x.byKeySquare));
            x.chKeySquareRank = int8_t(RankOf(x.byKeySquare));
            x.nKeySquareKingDistance = KingDistance(b.BlackKingSquare(), x.byKeySquare);
            // A figure next to its king is protected by him, so the plan of winning it applies
            // from a distance of two. It must also lack any other guard before bKingPawnTest is
            // switched on.
            if (x.nKeySquareKingDistance >= 2) {
                x.bKeySquareDefended = b.IsSquareAttackedByBlack(FileOf(x.byKeySquare), RankOf(x.byKeySquare));
                if (!x.bKeySquareDefended) {
                    x.bKeySquareAttacked = b.IsSquareAttackedByWhite(FileOf(x.byKeySquare), RankOf(x.byKeySquare));
                    x.chKeySquarePiece = b.m_aBoard[x.byKeySquare];
                    x.bKingPawnTest = true;
                }
            }
        }
    }
    // Step 15.
    if (b.m_chWhiteChecker >= 0) x.chCheckingPiece = GetWhiteKingChecker(b, &x.chCheckingPieceFile, &x.chCheckingPieceRank);
    // 0xFF marks a square whose diagonal mobility has not been counted yet. TestByMovingPiece
    // fills an entry the first time a bishop or queen moves from there and reuses it for that
    // piece's other moves.
    for (uint8_t& v : x.aOriginDiagonalMobility) v = 0xFF;
    x.byWhitePieceEnPrise = FindWhitePieceEnPrise(b);
    x.chEnPriseValue = x.byWhitePieceEnPrise < 64 ? Value(b.m_aBoard[x.byWhitePieceEnPrise]) : 0;
    x.bLoopRestarted = false;
    x.nBlackPiecesNearWhiteKing = CountBlackPiecesAroundSquare(b, b.m_byWhiteKingFile, b.m_byWhiteKingRank);
    x.nKingsDistance = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    x.nKingsManhattan = Abs(int(b.m_byWhiteKingFile) - bkf) + Abs(int(b.m_byWhiteKingRank) - bkr);
    if ((b.m_nHeuristics & SH_AREKINGSNEAR) && (b.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE)) {
        uint8_t route[2];
        // The walk length is kept as a signed byte, so a negative value means no route. The
        // field's own -1 says the same when these heuristics are off.
        x.chKingsNearValue = int8_t(FindWhiteKingRoute(b, route)[1]);
    }
    // F15: the knights' verdicts on the black pawns; a knight that gets
    // ahead of them means the advancing pawn does not run free after all.
    if (c[PC_WN] && c[PC_WR] + c[PC_WQ] == 0 && (x.byAdvancingBlackPawn < 64 || x.AllListedBlackPawns.m_byCount))
        for (int s = 0; s < 64; ++s) {
            if (b.m_aBoard[s] != WHITE_KNIGHT) continue;
            x.aKnightPawnVerdict[s] =
                GetKnightVerdictOnPawns(b, uint8_t(s), x.byAdvancingBlackPawn, x.CapturableBlackPawns, x.FlaggedBlackPawns);
            // One knight with a non-zero verdict is enough, and the flag is not raised again
            // afterwards. It must be settled here because the knight and pawn scoring both rely on
            // it.
            if (x.aKnightPawnVerdict[s] != 0) x.bAdvancingPawnRunsFree = false;
        }
    // F16: the material searches.
    if (b.m_shPliesLeft >= 13 && !oneColour) {
        // A side with one minor piece as its only figure gets neither list: this search asks for
        // two figures or a heavy one, the next for none at all.
        if (f.nBlackFigures >= 2 || c[PC_BR] + c[PC_BQ] > 0)
            x.nBigGainMoves = ListWhiteMovesWinningMaterial(b, 5, 10, 0, x.BigGainMoves);
        if (f.nBlackFigures == 0) x.nAnyGainMoves = ListWhiteMovesWinningMaterial(b, 5, 1, 0, x.AnyGainMoves);
    }
    // This number becomes the second argument of DoesWhiteKeepMaterialGain in TestFinal. It is 1
    // only if White's previous position arose from a queen promotion and material can still be
    // won.
    x.chAfterPromotionGain =
        b.m_pParent && b.m_pParent->m_LastMove.PromotionKind() == KIND_QUEEN && CanWhiteWinMaterial(b, 3, 2, 0, 255) ? 1 : 3;
    if (b.m_shPliesLeft >= 15 && !oneColour) {
        TMove race[kMoveRoom];
        const uint8_t n = ListWhitePawnRaceMoves(b, 9, race, 0);
        // The search writes into a full-size move buffer, since it may find more moves than the 64
        // the features hold. Those beyond 64 are dropped and get no race bonus.
        x.nPawnRaceMoves = uint8_t(std::min<int>(n, 64));
        std::copy(race, race + x.nPawnRaceMoves, x.PawnRaceMoves);
    }
    // The guard of the promotion square is looked up only when no pawn race move was found;
    // otherwise NO_SQUARE keeps the tests T7 and T13 that depend on it quiet.
    x.byPromotionGuard = x.nPawnRaceMoves == 0 ? EvaluateWhitePawnOnSeventh(b) : NO_SQUARE;
    ListBlockedBlackPawnsFacingWhitePawns(b, x.BlockedBlackPawns);
    ComputePawnRoutes(f, x);
    x.nTrappedWhiteFigures = CountTrappedWhitePieces(b, nullptr);
    // F17, the king steps and the region, F18.
    if (b.m_shPliesLeft >= 17 && f.chQueenEndingState != 0 && x.byBlackMinorSquare < 64 &&
        b.m_aBoard[x.byBlackMinorSquare] == BLACK_BISHOP)
        x.chBishopTrapBefore = GetBishopDistanceToBlackKing(b, x.byBlackMinorSquare, b.m_byWhiteQueenSquare);
    // With fewer than 17 half-moves left the value stays 255. This satisfies the "5 or more" of
    // bQueenChase below and fails the "4 or less" of bScoreKingSteps.
    if (b.m_shPliesLeft >= 17) x.nWhiteKingStepsBefore = GetWhiteKingApproachDistance(b);
    x.nBlackKingRegionWidth = f.chQueenEndingState != 0 && b.m_shPliesLeft >= 17 ? GetBlackKingRegionWidth(b)
                                                                                : uint8_t(x.nBlackKingEdgeDistance + 1);
    // The queen-ending flag splits into two plans by the white king's approach: at 4 steps or
    // fewer his steps are scored, from 5 on the queen's chase is. Both ask for no white promotion
    // and for a black bishop without a counted way to its king. One-colour play of kind 1 or 2
    // scores the king steps regardless.
    const bool L = f.chQueenEndingState != 0;
    x.bQueenChase = L && !x.bWhitePawnPromotes && !x.bWhitePromotionThreat && x.nWhiteKingStepsBefore >= 5 &&
                    x.chBishopTrapBefore == 255;
    x.bScoreKingSteps = (L && !x.bWhitePawnPromotes && !x.bWhitePromotionThreat && x.nWhiteKingStepsBefore <= 4 &&
                         x.chBishopTrapBefore == 255) ||
                        (b.m_byOneColorPlay & 3) == 1 || (b.m_byOneColorPlay & 3) == 2;
    if (x.bQueenChase)
        for (int i = 0; i < x.BlockedBlackPawns.m_byCount && !x.bWhitePawnTakesListedPawn; ++i) {
            const uint8_t s = x.BlockedBlackPawns.m_aSquares[i];
            const uint8_t wk = b.WhiteKingSquare();
            // The king is ignored as a blocker when Black's cover of the pawn is tested: a black
            // line piece behind him would protect the pawn once he has stepped onto it.
            const bool kingTakes = KingDistance(wk, s) == 1 && !IsSquareAttackedByBlackIgnoringSquare(b, s, wk);
            uint8_t g;
            // In check from elsewhere, White can take the pawn with the king alone. Without a
            // check, or when the pawn itself gives it, other pieces and an en passant capture
            // count too.
            if (b.m_chWhiteChecker < 0 || b.m_chWhiteChecker == s)
                x.bWhitePawnTakesListedPawn = kingTakes || b.FindWhiteNonKingPieceCapturingOnSquare(FileOf(s), RankOf(s), &g) ||
                                              CanTakeDoubleStepPawnEnPassant(b, s);
            else
                x.bWhitePawnTakesListedPawn = kingTakes;
        }
    // Step 19.
    x.bWhiteWinsBlackFigure = !oneColour && CanWhiteWinBlackFigure(b);
    const uint8_t promoting = FindSafelyPromotingPawn(b);
    // 0 can stand for "none" because a white pawn never stands on the first rank. TestCaptures
    // relies on this when it compares with 0.
    x.byPromotingPawn = promoting < 64 ? promoting : 0;
    if (oneColour) x.bOwnColourTake = CanWhiteSafelyTakeOnOwnColour(b);
}

// ---------------------------------------------------------------- one candidate

namespace {

// Carries one candidate through the tests. The references point at the node, at the position after
// the move and at the shared features, so a test that tries something out must leave N as it found
// it. TestCaptures sets captureValue and exchange, and TestHangingAndLines sets freePawnBonus;
// later tests read them, so the order of the tests is part of the contract.
struct TCandidate {
    TAnalysisFrame& f;
    TMainPathFeatures& x;
    TChessboard& N;  // the node
    TChessboard& A;  // after the move
    const TMove& m;
    uint8_t mover, captured, from, to, ff, fr, tf, tr;
    int8_t coarse = 0;  // chScoreAdjust
    int8_t fine = 0;    // low byte of nBaseScore
    int8_t startFine = 0;
    // moveClass comes from ClassifyLastWhiteMove and acts as the price of the move: the value
    // captured is set against it, and a class of 0 costs nothing.
    uint8_t captureValue = 0, moveClass = 0;
    int8_t exchange = 0;
    bool pawnCaptureFlag = false;
    // 255 stands for both "not computed" and "no way found", which is how the comparisons with the
    // node's values treat it.
    uint8_t stepsAfter = 255, trapAfter = 255;
    bool freePawnBonus = false;
    bool restart = false;

    TCandidate(TAnalysisFrame& frame, TMainPathFeatures& features, const TMove& move, TChessboard& after)
        : f(frame), x(features), N(frame.board), A(after), m(move) {
        mover = N.m_aBoard[m.m_byFrom];
        // Read from the node before the move. An en passant capture finds its target square empty,
        // so Captures() is false for it.
        captured = N.m_aBoard[m.m_byTo];
        from = m.m_byFrom, to = m.m_byTo;
        ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    }
    // Tells whether the candidate leaves the black king in check, by whichever piece, so a
    // discovered check counts as well.
    bool Checks() const { return A.m_chBlackChecker >= 0; }
    bool Captures() const { return captured != NO_PIECE; }
    uint8_t Kind() const { return mover & KIND_MASK; }
};

// T6 to T12.
void TestCaptures(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    TMainPathFeatures& x = c.x;
    const uint8_t* cnt = N.m_aPieceCounts;
    if (c.Captures()) {
        c.captureValue = Value(c.captured);
        // With at most one white pawn or figure on the board, a capture that costs nothing counts
        // three times: a value of 3 becomes 9. F keeps this tripled value for the rules below.
        if (c.moveClass == 0 && cnt[PC_WP] + c.f.nWhiteFigures <= 1) c.captureValue = uint8_t(3 * c.captureValue);
        const uint8_t F = c.captureValue;
        if (c.captured == BLACK_PAWN) {
            // Marks a pawn capture on the lower half of the board that matters less while White
            // has a queen and better things to do. Its whole exchange then goes into the fine
            // points, a quarter of the usual weight.
            c.pawnCaptureFlag = cnt[PC_WQ] > 0 && c.to < 32 &&
                                (x.bWhitePawnPromotes || x.bPromotionOrMinorWin ||
                                 (c.f.chQueenEndingState != 0 && c.to != uint8_t(x.byRunawayStopSquare + 8) &&
                                  x.nBlackKingRegionWidth == 1 && GetBlackKingRegionWidth(A) > 1 && x.nWhiteKingStepsBefore <= 5));
            if (Has(x.BlockedBlackPawns, c.to) && !c.pawnCaptureFlag) {
                if (c.f.chQueenEndingState != 0 && x.byBlackMinorSquare < 64 && x.bWhiteWinsBlackFigure) {
                    // An assignment, not an addition: the -1 that a queen promotion starts with is
                    // kept by going through startFine.
                    c.fine = int8_t(c.startFine - 2);
                } else {
                    c.coarse = -2;
                    if ((c.tf == 0 || c.tf == 7) && !x.bWhitePawnPromotes && !x.bWhiteWinsBlackFigure &&
                        c.f.chQueenEndingState != 0 && (x.byBlackMinorSquare == 0 || c.trapAfter == 255))
                        c.coarse = -3;
                }
            }
            if (c.pawnCaptureFlag) Add(c.fine, 1);
            if (c.mover == WHITE_PAWN) {
                if (c.tr >= 1 && (AreWhiteFiguresBelowSquareUntrapped(N, c.tf, uint8_t(c.tr - 1)) ||
                                  AreWhiteFiguresBelowSquareUntrapped(N, c.ff, uint8_t(c.tr - 1)))) {
                    // A pawn capture on the three lowest ranks is worth 2 more and one higher up 1
                    // more, provided the figures-below test passes for the file it reaches or the
                    // file it leaves.
                    c.captureValue = c.tr <= 2 ? uint8_t(F + 2) : uint8_t(c.captureValue + 1);
                    // The square tested is the one straight in front of the capturing pawn. If a
                    // black pawn blocks it, the capture frees White's pawn and the -4 is withheld;
                    // otherwise the bonus is added.
                    if (N.m_aBoard[SquareOf(c.ff, c.tr)] != BLACK_PAWN && x.bPawnEndingPromotion) Add(c.coarse, -4);
                }
            } else if (AreWhiteFiguresBelowSquareUntrapped(N, c.tf, c.tr)) {
                // The question about the other capture is put to the node and may play moves in
                // the slot that holds A, so A is kept and put back.
                const TChessboard saved = A;
                const bool instead = CanWhiteTakeLoneBlackFigureInstead(N, c.m);
                A = saved;
                if (!instead) {
                    // The gain is 1 on higher ranks and 2 on the three lowest. There it becomes 4
                    // in all when White still has a figure, the move costs nothing and Black,
                    // though not attacking the square now, has another piece that could come to
                    // guard it.
                    ++c.captureValue;
                    if (c.tr <= 2) {
                        ++c.captureValue;
                        if (c.f.nWhiteFigures != 0 && c.moveClass == 0 && !A.IsSquareAttackedByBlack(c.tf, c.tr) &&
                            HasOtherBlackPieceToGuardSquare(A, c.tf, c.tr))
                            c.captureValue = uint8_t(F + 4);
                    }
                }
                if (N.m_byOneColorPlay & 3) Add(c.fine, -10);
            }
        } else {
            // T7 to T8d: a black figure.
            if (c.to == x.byPromotionGuard &&
                (KingDistance(c.to, N.BlackKingSquare()) >= 2 || IsSquareGuardedByOtherWhitePiece(N, c.to, c.from)))
                c.coarse = -3;
            // The reply search is the expensive half and runs only if the capture does not already
            // leave a pawn threatening to promote.
            if (!x.bWhitePawnPromotes && ((HasWhitePawnThreateningPromotion(A) != 0) || AreAllBlackRepliesPunished(A)))
                Add(c.coarse, -2);
            if (c.f.chQueenEndingState != 0 && c.to == x.byBlackMinorSquare) {
                const uint8_t now = A.m_aBoard[c.to];
                // The capturing piece must survive on the minor piece's square, and the queen must
                // not fall elsewhere. If the queen made the capture, the first test has already
                // answered for her.
                const bool lost = IsWhiteFigure(now) && BlackCanTake(A, c.to);
                const int queen = FirstSquareHolding(N, WHITE_QUEEN);
                // No white queen: no square to test (the capture gets nothing).
                if (!lost && queen >= 0 && (now == WHITE_QUEEN || !BlackCanTake(A, uint8_t(queen))))
                    c.fine = int8_t(c.startFine - 2);
            }
            if (x.byPromotingPawn != 0 && c.m.PromotionKind() == 0 && DoesPromotionThreatSurviveAllBlackReplies(A))
                Add(c.coarse, -2);
            if (c.f.nBlackFigures == 1) Add(c.fine, -2);
        }
        // T9 to T11.
        if (!x.bWhitePromotionThreat) {
            if (c.f.chQueenEndingState != 0 && !x.bWhitePawnPromotes && N.m_shPliesLeft >= 17 &&
                AreAllBlackRepliesPunished(A))
                Add(c.fine, -6);
        } else if (A.m_aPieceCounts[PC_BQ] + A.m_aPieceCounts[PC_BR] + A.m_aPieceCounts[PC_BB] + A.m_aPieceCounts[PC_BN] == 0 &&
                   (HasWhitePawnThreateningPromotion(A) != 0)) {
            // Black has no figure left and the promotion threat is still there. Taking the last
            // figure earns the full bonus, six coarse points; taking a pawn does so under the
            // narrower condition only.
            if (c.captured != BLACK_PAWN || (c.to < 16 && !N.IsSquareAttackedByWhite(c.tf, c.tr))) Add(c.coarse, -6);
        }
        if (x.nTrappedWhiteFigures != 0 && CountTrappedWhitePieces(A, nullptr) < x.nTrappedWhiteFigures &&
            !(A.m_aBoard[c.to] > 0x42 && (A.m_aBoard[c.to] & COLOUR_WHITE) && BlackCanTake(A, c.to)))
            Add(c.coarse, -3);
        if (!Has(x.BlockedBlackPawns, c.to) && DidMoveFreeWhitePawnPath(A)) Add(c.coarse, -3);
    }
    // T12.
    const uint8_t cls = c.moveClass;
    uint8_t v = c.captureValue;
    if (cls >= 2 && v != 0) {
        // For a piece at risk, a capture worth no more than its price counts as 1. With class 5
        // and value 3 the exchange is 5 - 1 = 4; with a promotion threat the second branch applies
        // instead, the value rises to 5 and the exchange is 0.
        if (v <= cls && (!x.bWhitePromotionThreat || v <= 1)) v = 1;
        else if (v >= 3 && x.bWhitePromotionThreat) v = uint8_t(v + 2);
        const uint8_t* ac = A.m_aPieceCounts;
        const bool bare = ac[PC_BQ] + ac[PC_BR] + ac[PC_BB] + ac[PC_BN] + ac[PC_BP] == 0;
        // Black is down to the bare king. What White keeps is counted as if the moving piece were
        // lost: one heavy piece less for a rook or queen move, one minor piece less otherwise.
        if (bare) {
            const bool heavyMover = (c.mover & 0x08) != 0;
            const int heavy = ac[PC_WR] + ac[PC_WQ] - (heavyMover ? 1 : 0);
            const int minor = ac[PC_WN] + ac[PC_WB] - (heavyMover ? 0 : 1);
            // With no heavy piece left, a single minor piece or knights alone cannot force mate
            // against a bare king. The move is then treated as a real loss unless a white pawn
            // gets through; in the other cases the value is set to class + 1, which makes the
            // exchange -1.
            const bool exception = heavy == 0 && (minor <= 1 || N.m_aPieceCounts[PC_WB] == (c.mover == WHITE_BISHOP ? 1 : 0));
            if (!exception || HasUnstoppableWhitePawn(N)) v = uint8_t(cls + 1);
        }
        c.captureValue = v;
    }
    // Positive means the move gives up more than it takes. The later tests for unblocking moves
    // and for the bishop against the knight read or undo this same amount.
    c.exchange = int8_t(uint8_t(cls - c.captureValue));
    if (c.pawnCaptureFlag) Add(c.fine, c.exchange);
    else Add(c.coarse, c.exchange);
}

// T13 to T24.
void TestHangingAndLines(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    TMainPathFeatures& x = c.x;
    // T13.
    if (x.byPromotionGuard < 64 && x.byPromotionGuard != c.to && x.BlockedBlackPawns.m_byCount &&
        DoesPieceAttackSquare(A, c.to, x.byPromotionGuard))
        for (int i = 0; i < x.BlockedBlackPawns.m_byCount; ++i) {
            const uint8_t s = x.BlockedBlackPawns.m_aSquares[i];
            // The moved piece attacks the guard of the promotion square and a blocked pawn at
            // once. One such pawn is enough, and further ones add nothing.
            if (s != c.to && DoesPieceAttackSquare(A, c.to, s)) {
                Add(c.fine, -7);
                break;
            }
        }
    // T14.
    if (A.m_chBlackChecker < 0) {
        const uint8_t s = FindWinnableWhitePiece(A);
        // A loss of the moved piece itself is already in moveClass and exchange, so it counts as 0
        // here.
        const uint8_t w = (s == NO_SQUARE || s == c.to) ? 0 : Value(A.m_aBoard[s]);
        // Scores the change against the node: with a piece worth 5 hanging before and nothing
        // hanging now this is -5, and leaving it hanging gives 0.
        Add(c.coarse, int(w) - int(x.chEnPriseValue));
        // A promotion that the piece en prise covers through the one black
        // figure taking it: whichever of the two Black takes, the other stays.
        const uint8_t e = x.byWhitePieceEnPrise;
        const uint8_t* ac = A.m_aPieceCounts;
        if (c.m.PromotionKind() && x.chEnPriseValue > 1 && e < 64 &&
            ac[PC_BQ] + ac[PC_BR] + ac[PC_BB] + ac[PC_BN] == 1) {
            uint8_t takers[24];
            if (A.ListBlackPiecesCapturingOnSquare(FileOf(e), RankOf(e), takers) == 1) {
                const uint8_t t = takers[0] & 63;
                // The taker stands between the new piece and the piece en prise, so once it
                // captures, the line is open and White can take back.
                if (N.m_aBoard[t] >= BLACK_BISHOP && DoesPieceAttackSquareWithSquareLifted(A, c.to, e, t)) {
                    uint8_t onTo[24];
                    const uint8_t k = A.ListBlackNonKingPiecesCapturingOnSquare(c.tf, c.tr, onTo);
                    const uint8_t q = k ? uint8_t(onTo[0] & 63) : NO_SQUARE;
                    // The new piece is also safe enough: nobody but the king can take it, or one
                    // line piece can and White would retake. The credit is limited to the smaller
                    // of the two values, so it cannot exceed the w charged above.
                    if (k == 0 || (k == 1 && N.m_aBoard[q] >= BLACK_BISHOP && A.IsAttackedByWhiteWithSquareLifted(c.tf, c.tr, q)))
                        Add(c.coarse, -int(std::min(w, Value(A.m_aBoard[c.to]))));
                }
            }
        }
    } else {
        // Black has to answer the check, so a piece that was hanging is saved for now. The
        // exception is a piece next to the black king that White does not cover: taking it may be
        // his way out of the check.
        if (x.chEnPriseValue != 0 &&
            (KingDistance(x.byWhitePieceEnPrise, N.BlackKingSquare()) >= 2 ||
             A.IsAttackedByWhiteWithSquareLifted(FileOf(x.byWhitePieceEnPrise), RankOf(x.byWhitePieceEnPrise), A.BlackKingSquare())))
            Add(c.coarse, -int(x.chEnPriseValue));
        if (c.moveClass <= 1) {
            uint8_t squares[24], flags[24];
            // The black king is removed for the search, since he must move out of check and a
            // white line through him then reaches the figure behind him.
            const uint8_t n = WithSquareEmptied(A, A.BlackKingSquare(), [&] { return ListCapturableBlackFigures(A, squares, flags); });
            uint8_t best = 0, bestSquare = NO_SQUARE;
            const bool quiet = !c.Captures() || c.from == c.to;
            for (int i = 0; i < n; ++i) {
                const uint8_t s = squares[i];
                // A threatened figure counts only if no black reply can cover it.
                if (CanBlackReplyCoverFigure(A, s) || IsFigureOnDLFUSquare(A, s)) continue;
                const uint8_t w = Value(N.m_aBoard[s]);
                if (w <= best) continue;
                // The moving piece already attacked this figure from its old square and the figure
                // had no guard, so the check wins nothing new while the black king has a way to
                // leave the edge or capture.
                if (quiet && DoesPieceAttackSquare(N, c.from, s) && !IsSquareAttackedByBlackIgnoringSquare(N, s, c.from) &&
                    CanBlackKingLeaveEdgeOrCapture(A))
                    continue;
                best = w, bestSquare = s;
            }
            // An old threat is worth half of a new one: for a figure worth 5 this gives -10 fine
            // points, against -5 coarse points, which weigh 20.
            if (best != 0 && quiet && DoesPieceAttackSquare(N, c.from, bestSquare) &&
                !IsSquareAttackedByBlackIgnoringSquare(N, bestSquare, c.from))
                Add(c.fine, -2 * best);
            else
                Add(c.coarse, -best);
            // After TestPawnRaces has asked for the loop to start again because a blockade would
            // be stalemate, cheap checks come forward by three more coarse points.
            if (x.bLoopRestarted) Add(c.coarse, -3);
        }
    }
    // T15.
    if (x.bQueenChase && x.BlockedBlackPawns.m_byCount && !x.bWhitePawnTakesListedPawn) {
        const uint8_t r = RateSafeSquaresInList(A, x.BlockedBlackPawns);
        // The rating goes into both scores, so one unit weighs 4 + 1 = 5 in the final key.
        Add(c.coarse, -r);
        Add(c.fine, -r);
    }
    // T16: arm A when the black king is not in check, arm B otherwise.
    if (x.bKingPawnTest && c.moveClass == 0 && c.captureValue == 0) {
        bool holds;
        if (A.m_chBlackChecker < 0) {
            // Without a check the figure must stand between a white line piece and its king.
            // Lifting it then shows the king attacked, which means it is pinned.
            holds = x.nKeySquareKingDistance > 2 &&
                    WithSquareEmptied(A, x.byKeySquare, [&] { return A.IsSquareAttackedByWhite(A.m_byBlackKingFile, A.m_byBlackKingRank); });
        } else {
            // With a check, White's line has to run through the king to the figure behind him, and
            // Black must not cover that square once the king has gone.
            holds = WithSquareEmptied(A, A.BlackKingSquare(), [&] {
                        return A.IsSquareAttackedByWhite(uint8_t(x.chKeySquareFile), uint8_t(x.chKeySquareRank));
                    }) &&
                    !A.IsSquareAttackedByBlack(uint8_t(x.chKeySquareFile), uint8_t(x.chKeySquareRank));
        }
        // bKingPawnTest is set only for a figure without a guard, so White's attack decides here:
        // a new threat is worth 7 coarse points, one that existed before the move just 1.
        if (holds) Add(c.coarse, (!x.bKeySquareAttacked && !x.bKeySquareDefended) ? -7 : -1);
    }
    // T17, T18.
    if (x.bShortMateFound && TMove::IsSameMove(c.m, x.ShortMateKeyMove)) Add(c.coarse, -7);
    if (x.bTwoKnightsEnding) {
        // For two knights against the bare king, a move that leaves him a flight away from the
        // border costs 2 and one that denies it earns 2. On the border the inner squares are asked
        // about, one line further in the central ones.
        if (x.nBlackKingEdgeDistance == 0) Add(c.coarse, HasBlackKingInnerFlight(A) ? 2 : -2);
        else if (x.nBlackKingEdgeDistance == 1) Add(c.coarse, HasBlackKingCentralFlight(A) ? 2 : -2);
    }
    // T19 to T22: rook and queen moves.
    if (c.mover & 0x08) {
        const int bkf = N.m_byBlackKingFile, bkr = N.m_byBlackKingRank;
        if (N.m_chWhiteChecker >= 0 && N.m_chWhiteChecker != SEVERAL_SQUARES && (x.chCheckingPiece & 0x88) == 0x88 &&
            c.to == uint8_t(N.m_chWhiteChecker) && KingDistance(c.to, N.BlackKingSquare()) <= 1) {
            // The attack test asks the checker's square itself.
            if (N.IsSquareAttackedByWhite(c.tf, c.tr))
                Add(c.fine, -(std::min(EdgeDistanceTable[bkf], EdgeDistanceTable[bkr]) -
                              std::min(EdgeDistanceTable[c.tf], EdgeDistanceTable[c.tr])));
            else
                Add(c.coarse, -int(Value(x.chCheckingPiece)));
        }
        // Cleared when the move has been scored against the black knight. The general approach to
        // the king would otherwise count on top of it and could outweigh the plan of winning that
        // knight.
        bool approach = true;
        if ((N.m_nHeuristics & SH_CAPTUREKNIGHT) && N.m_aPieceCounts[PC_BN] && !N.m_pSearchContext->m_bCaptureKnightTraced &&
            !x.bBlackKnightDefended && x.byBlackKnightSquare < 64) {
            const uint8_t k = x.byBlackKnightSquare;
            if (c.to == k) {
                Add(c.coarse, -3);
                approach = false;
            } else if ((c.tf == FileOf(k) || c.tr == RankOf(k)) && IsPathClear(N, c.to, k)) {
                Add(c.coarse, A.m_chBlackChecker >= 0 ? -2 : -1);
                approach = false;
            }
            if (c.to == x.byRookAttackSquare) Add(c.coarse, -1);
        }
        if (approach && c.f.chPawnEndingClass == 0 && !c.f.bRookPawnPattern && !x.bWhitePawnPromotes) {
            // Files and ranks that the move comes nearer to the black king. From 5 files and 2
            // ranks away to 1 file and 2 ranks away gives d = 4.
            int d = (Abs(bkr - c.fr) - Abs(bkr - c.tr)) - Abs(bkf - c.tf) + Abs(bkf - c.ff);
            if (c.mover == WHITE_ROOK &&
                (x.byAdvancingBlackPawn == NO_SQUARE ||
                 (A.m_chBlackChecker == c.to &&
                  WithSquareEmptied(A, A.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(A); }) <= 1)))
                d += SignOf(d) * std::min(Abs(d), 4);
            // A rook's d has been increased by its own size, by at most 4, before it gets here: 3
            // becomes 6 and 6 becomes 10. Moving away makes d negative and so raises the key.
            Add(c.fine, -d);
        }
        if (x.bWhitePawnPromotes && c.captureValue == 0 && x.chEnPriseValue != 0) {
            // White is already promoting and has a piece hanging, so a quiet heavy-piece move that
            // ends near the black king without support, or above an unstoppable pawn, comes a
            // little later.
            if (KingDistance(c.to, N.BlackKingSquare()) <= 2 && !A.IsSquareAttackedByWhite(c.tf, c.tr)) Add(c.fine, 1);
            else if (IsUnstoppablePawnBelowSquare(N, c.tf, c.tr)) Add(c.fine, 1);
        }
    }
    // T23.
    c.freePawnBonus = false;
    if ((N.m_shSearchFlags & 0x8) && x.byLeadingWhitePawn < 64) {
        // Follows the leading pawn to its new square when the candidate is its own move; otherwise
        // the test would ask about the square it has left.
        const uint8_t sq = c.from == x.byLeadingWhitePawn ? c.to : x.byLeadingWhitePawn;
        if (!IsSquareCapturableByWhitePawn(A, int8_t(FileOf(sq)), int8_t(RankOf(sq))) &&
            CanBlackWinPieceWithin(A, sq, A.m_shPliesLeft < 3 ? 1 : 3)) {
            // The leading pawn can be lost. If another pawn can take over the cost is 1; if not it
            // is 2, and the flag makes TestByMovingPiece give no reward for a pawn move.
            if (x.bOtherPawnCanAdvance) Add(c.coarse, 1);
            else Add(c.coarse, 2), c.freePawnBonus = true;
        }
    }
    // T24.
    if ((N.m_nHeuristics & SH_AREKINGSNEAR) && (N.m_nHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
        (!(N.m_byOneColorPlay & 3) || !x.bOwnColourTake)) {
        uint8_t route[2];
        FindWhiteKingRoute(A, route);
        const int8_t step = int8_t(route[0]), walk = int8_t(route[1]);
        // Each step of the king's walk gained or lost weighs 8 fine points, and a missing route
        // counts as 12 steps. From 5 steps to 4 gives -8; losing the route altogether from 5 gives
        // 8 * 7 = 56.
        if (step >= 0) Add(c.fine, 8 * (walk - (x.chKingsNearValue < 0 ? 12 : x.chKingsNearValue)));
        else if (x.chKingsNearValue > 0) Add(c.fine, 8 * (12 - x.chKingsNearValue));
    }
}

// The tests by moving piece.
void TestByMovingPiece(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    TMainPathFeatures& x = c.x;
    const uint8_t* cnt = N.m_aPieceCounts;
    const int bkf = N.m_byBlackKingFile, bkr = N.m_byBlackKingRank;
    if (c.mover == WHITE_KING) {
        if (x.bRookVsPawns) {  // K1
            // The barrier test applies only while the black king is above the white one. Otherwise
            // a king move gets no points from this function.
            if (bkr <= N.m_byWhiteKingRank) return;
            const int lo = std::min(x.aRookVsPawnsFiles[0], x.aRookVsPawnsFiles[1]);
            const int hi = std::max(x.aRookVsPawnsFiles[0], x.aRookVsPawnsFiles[1]);
            if (c.Captures() && (c.tf == x.aRookVsPawnsFiles[0] || c.tf == x.aRookVsPawnsFiles[1])) Add(c.coarse, -4);
            // Stepping outside the strip between the two files costs 1 while the black king is
            // still more than two ranks above the target square, and 3 otherwise. Staying inside
            // earns 2, and coming within a file of him earns 2 more.
            if (c.tf < lo || c.tf > hi) Add(c.coarse, c.tr + 2 < bkr ? 1 : 3);
            else Add(c.coarse, -2);
            if (Abs(bkf - c.tf) < 2) Add(c.coarse, -2);
            return;
        }
        if (N.m_chWhiteChecker >= 0 && N.m_chWhiteChecker != SEVERAL_SQUARES && x.chCheckingPiece == BLACK_ROOK &&
            cnt[PC_BQ] + cnt[PC_BB] + cnt[PC_BN] == 0) {  // K2
            const uint8_t rook = uint8_t(N.m_chWhiteChecker);
            if (c.to == rook) Add(c.fine, -1);
            else if (A.m_chBlackChecker >= 0) Add(c.coarse, -1);
            else {
                // Counts the squares from which the rook could check again at once: the crossing
                // of its file with the king's new rank and of its rank with his new file. None
                // left gives -3, one gives 0, two give +1.
                int counted = 0;
                for (const uint8_t corner : {SquareOf(FileOf(rook), c.tr), SquareOf(c.tf, RankOf(rook))}) {
                    if (corner == rook || corner == c.to) continue;
                    if ((A.m_aBoard[corner] & COLOUR_BLACK) || !IsPathClear(A, rook, corner) || !IsPathClear(A, corner, c.to))
                        continue;
                    uint8_t list[24];
                    const uint8_t w = A.ListWhiteAttackersOfSquareFlagged(FileOf(corner), RankOf(corner), list);
                    const uint8_t g = A.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(corner), RankOf(corner), list);
                    // The square is usable for Black if White does not attack it, or if Black
                    // outnumbers White there by at least two. One attacker against two capturers
                    // does not count, one against three does.
                    if (w == 0 || w + 1 < g) ++counted;
                }
                Add(c.fine, counted == 0 ? -3 : counted == 2 ? 1 : 0);
            }
            return;
        }
        if (x.bPawnEnding && x.PawnEndingTargetsNear.m_byCount) {  // K3
            const uint8_t k = KingDistanceKeyMin(c.tf, c.tr, x.PawnEndingTargetsNear);
            // The high part of the key goes into the coarse score and the low part into the fine
            // one: from 0x35 to 0x24 gives -1 in each, five points in all.
            Add(c.coarse, (k >> 4) - (x.nPawnEndingA >> 4));
            Add(c.fine, (k & 15) - (x.nPawnEndingA & 15));
            if (!((x.nPawnEndingA >> 4) > (k >> 4) && (x.nPawnEndingA >> 4) + 1 == (x.nPawnEndingBase >> 4)))
                Add(c.fine, SignOf(int(KingDistanceKeyMax(c.tf, c.tr, x.PawnEndingTargetsFar)) - int(x.nPawnEndingB)));
            return;
        }
        // K4.
        const bool pawnSettled = x.byAdvancingBlackPawn < 64 && x.aPawnKnightVerdict[x.byAdvancingBlackPawn] != 0;
        const bool settled = x.byAdvancingBlackPawn == NO_SQUARE || !x.bNoFigureStopsPawn || pawnSettled;
        // The king move gets no points here while an advancing pawn runs that nothing stops. With
        // a locked-pawn plan the king's walk is scored by TestLockedPawnKingWalk instead.
        if (!settled || c.f.chLockedPawns != 0 || c.f.bRookPawnPattern) return;
        const int d = WhiteKingStepsChange(c.stepsAfter, x.nWhiteKingStepsBefore);
        if (x.bScoreKingSteps) {
            if (c.f.chPawnEndingClass == 0 || x.byAdvancingBlackPawn == NO_SQUARE || x.FlaggedBlackPawns.m_byCount < 2 ||
                Has(x.FlaggedBlackPawns, c.to))
                Add(c.coarse, d);
            // Together with the coarse step this weighs 6 points per step. When the coarse part is
            // withheld, because two flagged pawns need watching, 2 points remain.
            Add(c.fine, 2 * d);
            return;
        }
        int a = KingDistance(c.to, N.BlackKingSquare()), s = Abs(c.tf - bkf) + Abs(c.tr - bkr);
        const int Ak = x.nKingsDistance, Sk = x.nKingsManhattan;
        if (c.captureValue != 0 && !c.pawnCaptureFlag && c.moveClass == 0) {
            uint8_t g;
            // A king capture may count as an approach to the black king even if it leads away from
            // him, but not if another white piece could have made it.
            bool counts = !(N.m_chWhiteChecker < 0 && N.FindWhiteNonKingPieceCapturingOnSquare(c.tf, c.tr, &g));
            if (counts && c.captureValue < 3 && x.AllListedBlackPawns.m_byCount) {
                int lowest = 8;
                for (int i = 0; i < x.AllListedBlackPawns.m_byCount; ++i)
                    if (A.m_aBoard[x.AllListedBlackPawns.m_aSquares[i]] == BLACK_PAWN)
                        lowest = std::min(lowest, int(RankOf(x.AllListedBlackPawns.m_aSquares[i])));
                // A cheap capture counts only if no listed pawn that is still on the board stands
                // lower than the target. The value 8 means that none is left at all.
                if (lowest < c.tr || lowest == 8) counts = false;
            }
            // The capture is scored as a diagonal step straight towards the black king: one king
            // step and two in files plus ranks.
            if (counts) a = Ak - 1, s = Sk - 2;
        }
        int coarse = 0, fine = 0;
        const bool pawnUnsettled = !pawnSettled;
        bool formOne = x.chCheckingPiece >= 0x88;
        if (!formOne && pawnUnsettled) {
            if (x.bBlackKingLonely || c.f.chPawnEndingClass != 0) formOne = true;
            else formOne = x.FlaggedBlackPawns.m_byCount != 0 && DoesMaterialRouteReachPawnTest(N, c.f.nBlackFigures);
        }
        // The forms weigh the same step differently. For a diagonal step towards the king, with a
        // - Ak = -1 and s - Sk = -2, they give -2 fine, -2 coarse (8 points), -4 coarse (16
        // points) and -10 fine.
        if (formOne) fine = (a - Ak) - (Sk - s) / 2;
        else if (x.bWhitePawnPromotes || (c.f.nBlackFigures >= 2 && cnt[PC_WQ] && cnt[PC_WP])) coarse = (a - Ak) - (Sk - s) / 2;
        else if (!(N.m_shSearchFlags & 0x100)) coarse = 2 * (a - Ak) - (Sk - s);
        else fine = 5 * (a - Ak) + 5 * (s - Sk) / 2;
        const int t = 4 * coarse + fine;
        // In deep searches the real walk length overrules the plain distance when the two point in
        // opposite directions: a step that looks nearer but lengthens the way is scored by d
        // alone.
        if (N.m_shPliesLeft > 16 && t != 0 && d != 0 && SignOf(t) != SignOf(d)) coarse = d, fine = 0;
        // A big step towards the king among black pawns the king cannot
        // walk through earns nothing.
        const bool blocked = N.m_shPliesLeft >= 23 && t < -8 && CountBlackPawnsNearSquare(A, c.to) >= 3 &&
                             GetWhiteKingWalkDistance(A) >= KingDistance(A.WhiteKingSquare(), A.BlackKingSquare()) + 2;
        // GetWhiteKingWalkDistance gives 255 for a missing route, so a black king that cannot be
        // reached also meets this test.
        if (blocked) coarse = fine = 0;
        Add(c.coarse, coarse);
        Add(c.fine, fine);
        // One fine point for stepping to where more black pieces are adjacent than around the
        // king's present square, and one against for fewer.
        Add(c.fine, -SignOf(int(CountBlackPiecesAroundSquare(N, c.tf, c.tr)) - int(x.nBlackPiecesNearWhiteKing)));
        return;
    }
    if (c.mover == WHITE_KNIGHT) {  // N1
        const int dOld = KingDistance(c.from, N.BlackKingSquare()), dNew = KingDistance(c.to, N.BlackKingSquare());
        int d = dOld - dNew;
        // Each king step towards the black king weighs 7 or 8 fine points, about two coarse ones.
        // Taking a listed pawn keeps the plain step count, as the capture has its own reward.
        if (!(c.Captures() && Has(x.CapturableBlackPawns, c.to))) d *= (cnt[PC_WR] + cnt[PC_WQ]) ? 8 : 7;
        if (A.m_aPieceCounts[PC_BR] + A.m_aPieceCounts[PC_BQ] == 0 &&
            ((x.FlaggedBlackPawns.m_byCount == 0 && x.CapturableBlackPawns.m_byCount == 0) || cnt[PC_WR] + cnt[PC_WQ])) {
            // A knight that was hanging has to move anyway. If nothing is winnable afterwards the
            // direction counts for one point only, so that its safe squares are not ranked by
            // distance alone.
            if (c.from == x.byWhitePieceEnPrise && FindWinnableWhitePiece(A) == NO_SQUARE) Add(c.fine, -SignOf(d));
            else Add(c.fine, -d);
        } else {
            Add(c.fine, -SignOf(d));
        }
        if (cnt[PC_WR] + cnt[PC_WQ] == 0 && (x.byAdvancingBlackPawn < 64 || x.AllListedBlackPawns.m_byCount))
            Add(c.fine, 3 * (int(x.aKnightPawnVerdict[c.from]) -
                             int(GetKnightVerdictOnPawns(A, c.to, x.byAdvancingBlackPawn, x.CapturableBlackPawns, x.FlaggedBlackPawns))));
        // A knight far from a free-running pawn has to hurry back: each step nearer earns a whole
        // coarse point. The flag is set only when there is such a pawn, so its square is valid
        // here.
        if (x.bAdvancingPawnRunsFree && KingDistance(c.from, x.byAdvancingBlackPawn) > 3)
            Add(c.coarse, KingDistance(c.to, x.byAdvancingBlackPawn) - KingDistance(c.from, x.byAdvancingBlackPawn));
        return;
    }
    if (c.mover == WHITE_PAWN) {
        // A pawn that can be lost, by its class or by the test of the leading pawn, gets no reward
        // for advancing.
        if (c.freePawnBonus || c.moveClass != 0) return;  // P0
        if (c.fr == 6) {  // P1
            if (c.m.PromotionKind() == KIND_QUEEN) {
                // The gain search behind the extra point is run only when enough half-moves are
                // left; below the limit a queen promotion gets the plain -8.
                const int limit = N.m_byPass == 2 ? 13 : 5;
                Add(c.coarse, N.m_shPliesLeft > limit && DoesWhiteKeepMaterialGain(A, 5, x.nBlackKingEdgeDistance) ? -9 : -8);
            } else {
                Add(c.coarse, -3);
            }
            return;
        }
        // The pawn needs 7 - fr moves and White has (plies + 1) / 2 of them. A pawn on rank 3
        // needs 4: with 7 half-moves left it is scored, with 6 it is not.
        if (7 - c.fr > (N.m_shPliesLeft + 1) / 2) return;
        const bool r = IsWhitePawnRaceWon(A, c.fr, c.tf, c.tr);  // P2
        if (!r) {
            Add(c.coarse, ((N.m_shSearchFlags & 0x10) || c.tr < 4) ? -1 : -2);
        } else {
            int cc = ((N.m_shSearchFlags & 0x10) || x.bAdvancingPawnRunsFree) ? -2 : -5;
            // The further the pawn has come, the smaller this fine term: a move to rank 5 starts
            // at 1, one to rank 3 at 3.
            int ff = 6 - c.tr;
            // p is the number of moves the pawn still needed before this one, q the black king's
            // distance to the promotion square. With p = 3 and q = 4 the king is just one step
            // late: ff falls by 1, and the leading pawn may earn an extra coarse point, since this
            // move is what keeps him out.
            const int p = 7 - c.fr, q = KingDistance(N.BlackKingSquare(), SquareOf(c.tf, 7));
            if (p < q) ff -= q == p + 1 ? 1 : 2;
            if (q == p + 1 && c.from == x.byLeadingWhitePawn && !HasFartherUnstoppablePawnOnRank(N, c.from)) --cc;
            if (!x.bAdvancingPawnRunsFree && !HasUnstoppablePawnAbove(N, c.from) && IsPawnFacingListedBlackPawn(N, c.from, c.to)) --cc;
            // When White can win a black figure instead, a pawn still on the lower five ranks is
            // played down to a quarter: cc = -5 and ff = 1 give -19 / 4 = -4 fine points instead
            // of -19.
            if (!x.bWhiteWinsBlackFigure || c.to > 39) Add(c.coarse, cc), Add(c.fine, ff);
            else Add(c.fine, (4 * cc + ff) / 4);
        }
        // The single step from the starting rank costs 1, and 2 when the race is won, because the
        // double step gets there faster.
        if (c.fr == 1 && c.tr == 2) Add(c.fine, int(r) + 1);  // P3
        const int wkd = KingDistance(N.WhiteKingSquare(), c.to), bkd = KingDistance(N.BlackKingSquare(), c.to);
        if (c.f.chPawnEndingClass != 0 && (wkd < bkd || (wkd == 1 && bkd == 1))) Add(c.fine, -6);
        return;
    }
    if (c.mover & 0x04) {  // bishop or queen
        if ((N.m_nHeuristics & SH_CAPTUREKNIGHT) && cnt[PC_BN] && !N.m_pSearchContext->m_bCaptureKnightTraced &&
            x.nBlackKingEdgeDistance >= 2 && x.byBlackKnightSquare < 64) {  // B1
            const uint8_t k = x.byBlackKnightSquare;
            if (c.to == k) {
                Add(c.coarse, -2);
                return;
            }
            // A bishop three squares from the knight on the same file or rank takes away the
            // squares the knight could jump to on that side.
            const bool destLine = (c.tf == FileOf(k) || c.tr == RankOf(k)) && KingDistance(c.to, k) == 3;
            if (destLine) {
                // The reward grows with the distance from the border: 3 and 3 give (3 + 3 + 2) / 2
                // = 4 points, 0 and 3 give 2. Leaving such a square costs the same amount below,
                // so a move between two of them scores just the difference.
                Add(c.fine, -((EdgeDistanceTable[c.tr] + EdgeDistanceTable[c.tf] + 2) >> 1));
                // Takes off as much as the exchange term added, so that a bishop offered on this
                // square is not put back for its price.
                if (c.captureValue < c.moveClass) Add(c.coarse, int(c.captureValue) - int(c.moveClass));
            }
            if ((c.ff == FileOf(k) || c.fr == RankOf(k)) && KingDistance(c.from, k) == 3)
                Add(c.fine, (EdgeDistanceTable[c.ff] + EdgeDistanceTable[c.fr] + 2) >> 1);
            return;
        }
        auto onKingDiagonal = [&](uint8_t s) { return Abs(FileOf(s) - bkf) == Abs(RankOf(s) - bkr) && s != N.BlackKingSquare(); };
        if ((x.nBlackKingEdgeDistance == 0 || x.bBlackKingInCorner) && onKingDiagonal(c.from)) {  // B2
            // A king on the border with a bishop or queen on his diagonal: moving along the
            // diagonal costs 1, leaving it 3, and 5 if he is in the corner. The general terms
            // below are not added.
            Add(c.coarse, onKingDiagonal(c.to) ? 1 : x.bBlackKingInCorner ? 5 : 3);
            return;
        }
        // B3.
        static constexpr uint8_t kCentre[8] = {3, 2, 1, 0, 0, 1, 2, 3};
        if (x.aOriginDiagonalMobility[c.from] == 0xFF)
            x.aOriginDiagonalMobility[c.from] = CountDiagonalMobilityForWhite(N, c.from);
        const int before = x.aOriginDiagonalMobility[c.from], after = CountDiagonalMobilityForWhite(A, c.to);
        // The gain in centrality and half the gain in mobility, both negative when the move
        // improves them. From the corner (3) to the centre (0), with mobility rising from 7 to 13,
        // this is 0 - 3 - 3 = -6.
        int v = int(std::max(kCentre[c.tf], kCentre[c.tr])) - int(std::max(kCentre[c.ff], kCentre[c.fr])) - ((after - before) >> 1);
        if (c.f.chLockedPawns != 0) v /= 2;
        if (c.mover == WHITE_QUEEN) {
            Add(c.fine, v / 2);
        } else {
            Add(c.fine, v);
            // A coarse point goes to the bishop move that first gives access to the black king's
            // surroundings, as long as Black cannot simply take the bishop there.
            const bool before2 = CanBishopReachBlackKingBox(N, c.from, N.BlackKingSquare()) || HasBishopStepToInnerSquare(N, c.from);
            const bool after2 = CanBishopReachBlackKingBox(A, c.to, A.BlackKingSquare()) || HasBishopStepToInnerSquare(A, c.to);
            if (!before2 && after2 && !BlackCanTake(A, c.to)) Add(c.coarse, -1);
        }
    }
}

// Tests T1 to T9.
void TestCommon(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    TMainPathFeatures& x = c.x;
    const uint8_t* cnt = N.m_aPieceCounts;
    // King moves have had their steps scored by TestByMovingPiece. In one-colour play a move of
    // another piece can open or close the king's way, so it is measured in the same manner here.
    if ((N.m_byOneColorPlay & 3) && c.mover != WHITE_KING && x.bScoreKingSteps && !x.bOwnColourTake && !c.Captures()) {
        const int d = WhiteKingStepsChange(c.stepsAfter, x.nWhiteKingStepsBefore);
        if (c.f.chPawnEndingClass == 0 || x.byAdvancingBlackPawn == NO_SQUARE || x.FlaggedBlackPawns.m_byCount < 2 ||
            Has(x.FlaggedBlackPawns, c.to))
            Add(c.coarse, d);
        Add(c.fine, 2 * d);
    }
    const int figures = cnt[PC_WQ] + cnt[PC_WR] + cnt[PC_WB] + cnt[PC_WN];
    if (c.mover == WHITE_PAWN && c.moveClass != 0 && cnt[PC_WP] >= 2 && !x.bWhitePawnPromotes &&
        (figures == 0 || (figures == 1 && cnt[PC_WR] + cnt[PC_WQ] == 0)) && DoesRecaptureLeavePromotion(A, c.to))
        Add(c.coarse, -(c.moveClass + 2));
    if (N.m_shSearchFlags & 0x10) {
        const int bishop = FirstSquareHolding(N, BLACK_BISHOP);
        if (bishop >= 0) {
            // With flag 0x10 set, squares of the black bishop's colour are worse for White. A pawn
            // that lands on one and is blocked by the next square costs 4, other moves there 1;
            // the other colour earns 2, except for White's own bishop.
            if (SquareColour(uint8_t(bishop)) == SquareColour(c.to))
                Add(c.coarse, c.mover == WHITE_PAWN && c.m.PromotionKind() == 0 && c.to < 56 && N.m_aBoard[c.to + 8] != NO_PIECE ? 4 : 1);
            else if (c.mover != WHITE_BISHOP)
                Add(c.coarse, -2);
        }
    }
    if (N.m_shSearchFlags & 0x40) {
        const uint8_t cf = N.m_pSearchContext->m_byCorridorFile;
        auto inCorridor = [&](int file) { return file == cf || file == cf + 1; };
        // Black pawns on both corridor files from rank `from` up.
        auto held = [&](int from) {
            return cf + 1 <= 7 && HasBlackPawnOnRanksInRange(N, cf, uint8_t(from), cf) &&
                   HasBlackPawnOnRanksInRange(N, uint8_t(cf + 1), uint8_t(from), uint8_t(cf + 1));
        };
        // The target lies on one of the two corridor files, and black pawns stand above it on both
        // of them. Entering from outside earns 22 fine points; a move that starts inside such a
        // corridor gets nothing more.
        if (c.tr < 7 && inCorridor(c.tf) && held(std::min(c.tr + 1, 6))) {
            const bool fromToo = inCorridor(c.ff) && held(std::min(c.fr + 1, 7));
            if (!fromToo) Add(c.fine, -22);
        }
    }
    if (x.chLeadingPawnRank == 6) {
        const uint8_t lead = x.byLeadingWhitePawn;
        // White's own piece stands on the promotion square and the candidate takes it away.
        const bool unblocking = x.bLeadingPawnBlockedByOwn && c.from == lead + 8;
        if (!x.bBlackGuardsPromotionSquare) {
            if (unblocking) {
                Add(c.coarse, -1);
                if (c.Checks()) {
                    Add(c.coarse, -1);
                    // The check leaves Black no time to punish a piece given up here, so its price
                    // is more than refunded: an exchange of 3 brings -5, and with the two single
                    // points -7 in all.
                    if (c.exchange > 0) Add(c.coarse, -std::max(5, int(c.exchange)));
                }
            }
        } else {
            const uint8_t pf = FileOf(lead);
            if (A.m_aBoard[lead] == WHITE_PAWN) {
                // The pawn is lifted again, as it was for the node's features, so that the two
                // answers about White's cover can be compared.
                WithSquareEmptied(A, lead, [&] {
                    if (A.IsSquareAttackedByWhite(pf, 7)) {
                        if (!x.bWhiteGuardsPromotionSquare) Add(c.coarse, -1);
                    } else if (x.bWhiteGuardsPromotionSquare) {
                        Add(c.coarse, 1);
                    }
                    // Black's guard of the promotion square has gone: its first guard was taken,
                    // or White covers the square the candidate went to. The pawn itself must not
                    // have been under attack before.
                    if (!x.bLeadingPawnAttacked && c.from != lead && !A.IsSquareAttackedByBlack(pf, 7) &&
                        (c.to == (x.PromotionSquareGuards[0] & 63) || A.IsSquareAttackedByWhite(c.tf, c.tr)))
                        Add(c.coarse, -2);
                    return 0;
                });
            }
            if (unblocking && c.Checks()) {
                Add(c.coarse, -1);
                if (c.exchange > 0) Add(c.coarse, -std::max(5, int(c.exchange)));
            }
        }
    }
    if (cnt[PC_WP] == 1 && x.bBlackKingLonely && x.bLeadingPawnAttacked && !x.bLeadingPawnDefended && x.byLeadingWhitePawn < 64) {
        // White's last pawn is attacked and unprotected. Its own move earns 4 for reaching an
        // unattacked square and 3 for a covered one, up to 7; another piece gets 1 for ending the
        // attack and 3 for covering the pawn.
        if (c.from == x.byLeadingWhitePawn) {
            if (!A.IsSquareAttackedByBlack(c.tf, c.tr)) Add(c.coarse, -4);
            if (A.IsSquareAttackedByWhite(c.tf, c.tr)) Add(c.coarse, -3);
        } else {
            const uint8_t p = x.byLeadingWhitePawn;
            if (!A.IsSquareAttackedByBlack(FileOf(p), RankOf(p))) Add(c.coarse, -1);
            if (A.IsSquareAttackedByWhite(FileOf(p), RankOf(p))) Add(c.coarse, -3);
        }
    }
    // The tests from here on belong to the queen ending and read features that are filled in only
    // then.
    if (c.f.chQueenEndingState == 0) return;
    if (x.byRunawayStopSquare < 64 && c.mover == WHITE_QUEEN) {  // T7
        const uint8_t stop = x.byRunawayStopSquare, pawn = x.byRunnerPawn;
        // The queen already blocks the runner; leaving its path without taking it lets it go on.
        if (c.from == stop && c.to != pawn) Add(c.coarse, 1);
        else if (c.to == pawn) {
            if (x.bRunnerUnguarded &&
                !(KingDistance(pawn, N.BlackKingSquare()) == 1 && !N.IsSquareAttackedByWhite(FileOf(pawn), RankOf(pawn))) &&
                !A.IsSquareAttackedByBlackExceptKing(FileOf(pawn), RankOf(pawn)))
                Add(c.coarse, -5);
        } else if (!x.bQueenWinsRunawayPawn && x.bRunnerUnguarded && c.Checks() && AreSquaresAligned(c.to, pawn) &&
                   IsPathClear(A, c.to, pawn)) {
            // After the queen's check the pawn must be a real second target: not protected by the
            // king or another piece, with the queen herself out of reach and no black reply that
            // saves it. More than two flagged pawns make winning it more urgent.
            const bool kingHolds = KingDistance(pawn, A.BlackKingSquare()) == 1 && !A.IsSquareAttackedByWhite(FileOf(pawn), RankOf(pawn));
            const bool queenSafe = !(KingDistance(c.to, A.BlackKingSquare()) == 1 && !A.IsSquareAttackedByWhite(c.tf, c.tr));
            if (!kingHolds && !A.IsSquareAttackedByBlackExceptKing(FileOf(pawn), RankOf(pawn)) &&
                !A.IsSquareAttackedByBlackExceptKing(c.tf, c.tr) && queenSafe &&
                !CanBlackSaveThreatenedPiece(A, FileOf(pawn), RankOf(pawn)))
                Add(c.coarse, x.FlaggedBlackPawns.m_byCount > 2 ? -6 : -4);
        }
        // Standing in front of the runner earns 3. Controlling that square along an open line
        // earns 2, unless the blockade would leave Black stalemated.
        if (c.to == stop) Add(c.coarse, -3);
        else if (c.to != pawn && AreSquaresAligned(c.to, stop) && IsPathClear(N, c.to, stop) &&
                 !DoesSingleBlockadeStalemate(A, FileOf(pawn), RankOf(pawn), c.to))
            Add(c.coarse, -2);
    }
    if (x.byBlackMinorSquare < 64) {  // T8
        const uint8_t minor = x.byBlackMinorSquare;
        if (x.bBlackMinorUndefended) {
            if (c.to == minor) {
                Add(c.coarse, -7);
            } else {
                const int queen = WhiteQueenSquareOf(A);
                // Three ways to win the minor piece: the queen checks in line with it, another
                // piece checks while White attacks it, or it may fall to a pin by the queen. The
                // queen index is tested before it is used, because A may have no white queen.
                const bool queenLine = c.mover == WHITE_QUEEN && c.Checks() && AreSquaresAligned(c.to, minor);
                const bool otherCheck = c.mover != WHITE_QUEEN && c.Checks() && A.IsSquareAttackedByWhite(FileOf(minor), RankOf(minor));
                const bool pin = queen >= 0 && FindBlackPiecePinnedByWhitePiece(A, uint8_t(queen)) != 0;
                if ((queenLine || otherCheck || pin) && queen >= 0 && !BlackCanTake(A, uint8_t(queen)) &&
                    !CanBlackSaveThreatenedPiece(A, FileOf(minor), RankOf(minor)))
                    Add(c.coarse, -5);
            }
        }
        if (N.m_aBoard[minor] == BLACK_BISHOP && x.nKingsDistance <= 3 && N.m_shPliesLeft >= 19 &&
            IsCheckedKingDrivenToEdge(A))
            Add(c.fine, -2);
        if (N.m_shPliesLeft >= 17 && x.chBishopTrapBefore >= 8 && x.chBishopTrapBefore != 255 && c.to != minor &&
            N.m_aBoard[minor] == BLACK_BISHOP && c.trapAfter < 5 &&
            (!x.bScoreKingSteps || x.nWhiteKingStepsBefore <= c.stepsAfter))
            Add(c.fine, 18);
    }
    const bool figureTaken = (c.captured & KIND_MASK) > KIND_PAWN;
    if (N.m_shPliesLeft >= 17 && !figureTaken && x.nWhiteKingStepsBefore <= 31 &&
        !(c.mover == WHITE_PAWN && KingDistance(c.to, N.BlackKingSquare()) > 2)) {  // T9
        // The black king's region is compared with the node's: from 4 to 3 gives -1, from 4 to 6
        // gives 2. In the cases with a clearer plan the change counts only a quarter.
        const int v = int(GetBlackKingRegionWidth(A)) - int(x.nBlackKingRegionWidth);
        if (!x.bWhiteWinsBlackFigure && !x.bScoreKingSteps && !x.bQueenChase && (v >= 0 || x.chBishopTrapBefore <= c.trapAfter))
            Add(c.coarse, v);
        else
            Add(c.fine, v);
    }
}

// T15: the king walks towards the black pawns of the locked-pawn plan.
void TestLockedPawnKingWalk(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    TMainPathFeatures& x = c.x;
    // Guarded stacks are played down only if there is another pawn to walk to; as the single
    // target a stack keeps its full weight.
    const bool several = x.FreeBlackPawns.m_byCount + x.StoppedBlackPawns.m_byCount >= 2;
    if (c.Captures()) {
        Add(c.coarse, Has(x.GuardedPawnStacks, c.to) && several ? -1 : -6);
        return;
    }
    int coarse = 0, fine = 0;
    auto walk = [&](const TSmallSquareList& list, bool freeList) {
        bool found = false;
        for (int i = 0; i < list.m_byCount; ++i) {
            const uint8_t q = list.m_aSquares[i];
            // The direct step and the detour step are scored in turn, so one king move can collect
            // points from both, and from several pawns.
            const uint8_t steps[2] = {x.aWhiteKingStepToPawn[q], x.aWhiteKingDetourStepToPawn[q]};
            for (int m = 0; m < 2; ++m) {
                const uint8_t t = steps[m];
                if (t == NO_SQUARE) continue;
                found = true;
                const bool stacked = Has(x.GuardedPawnStacks, q);
                const bool guarded = stacked && several;
                if (c.to == t) {
                    // The detour step to a free pawn asks only for the stack.
                    const bool held = freeList && m == 1 ? stacked : guarded;
                    // Making the very step the route asks for earns 4, or 2 towards a guarded
                    // stack; the detour step earns half of that.
                    coarse += m == 0 ? (held ? -2 : -4) : (held ? -1 : -2);
                    continue;
                }
                const int dOld = KingDistance(q, N.WhiteKingSquare());
                int dNew = KingDistance(q, c.to);
                // Two steps away counts as three if the squares between the king and the pawn are
                // not safe for him, since he then has to go round.
                if (dNew == 2) IncrementIfNoSafeCommonNeighbour(A, dNew, c.tf, c.tr, FileOf(q), RankOf(q));
                const int d = dNew - dOld;
                // Moves off the route are scored by the distance: one step nearer is worth 2
                // coarse points on the direct way and 1 on the detour. For guarded stacks this
                // drops to 1 coarse and 2 fine.
                if (m == 0) coarse += guarded ? d : 2 * d;
                else if (guarded) fine += 2 * d;
                else coarse += d;
            }
        }
        return found;
    };
    // The pawns whose path is held are looked at only if no free pawn had a step the king can
    // take.
    if (!walk(x.FreeBlackPawns, true)) walk(x.StoppedBlackPawns, false);
    if (IsNextToBlackFigure(N, c.tf, c.tr) > 0 && IsNextToBlackFigure(N, c.ff, c.fr) < 0) {
        --coarse;
        // Once the king comes into contact with a black figure, a penalty for leaving the route is
        // dropped: coarse 2 becomes 1, the sum is 4 and positive, and both scores return to 0.
        if (4 * coarse + fine > 0) coarse = fine = 0;
    }
    Add(c.coarse, coarse);
    Add(c.fine, fine);
}

// Tests T10 to T15.
void TestPawnRaces(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    TMainPathFeatures& x = c.x;
    if ((N.m_nHeuristics & SH_KEEPKINGWITHINEXTEDGE) && N.m_aPieceCounts[PC_WR] == 2 && N.m_aPieceCounts[PC_WQ] == 0 &&
        c.mover == WHITE_ROOK) {  // T10
        const uint8_t e = GetBlackKingEdgeSide(N);
        if (e != 255) {
            // The distance between rook and black king measured along the edge he stands on: in
            // ranks for sides 1 and 3, in files for the others.
            auto along = [&](const TChessboard& b, uint8_t s) {
                return (e == 1 || e == 3) ? Abs(RankOf(s) - b.m_byBlackKingRank) : Abs(FileOf(s) - b.m_byBlackKingFile);
            };
            auto share = [](const TChessboard& b) {
                int r[2], n = 0;
                for (int s = 0; s < 64 && n < 2; ++s)
                    if (b.m_aBoard[s] == WHITE_ROOK) r[n++] = s;
                return n == 2 && (FileOf(uint8_t(r[0])) == FileOf(uint8_t(r[1])) || RankOf(uint8_t(r[0])) == RankOf(uint8_t(r[1])));
            };
            // Joining the rooks on one line counts 1, and so does leaving the king's reach. The
            // old square is near at a distance up to 1, the new one up to 2. A rook going from
            // distance 1 to 5 has v = 1 and earns 4; one that breaks up a shared line has -1 and
            // pays 4.
            const int v = int(share(A)) - int(share(N)) + int(!(along(N, c.from) > 1)) - int(!(along(A, c.to) > 2));
            if (v > 0) Add(c.coarse, -4);
            else if (v < 0) Add(c.coarse, 4);
        }
    }
    // King moves in a locked-pawn plan are scored by the walk alone. The other pieces go on, but
    // `locked` lets them reach only T14.
    if (c.f.chLockedPawns != 0 && c.mover == WHITE_KING) {
        TestLockedPawnKingWalk(c);  // T15
        return;
    }
    const uint8_t runner = x.byAdvancingBlackPawn;
    const int f = x.chAdvancingPawnFile, r = x.chAdvancingPawnRank;
    // With the pawns locked, the other moves have only the new-runner test.
    const bool locked = c.f.chLockedPawns != 0;
    if (!locked && runner < 64 && c.Checks() && c.f.chPawnEndingClass == 0 && x.bNoFigureStopsPawn && r == 1) {  // T11
        uint8_t checker = GetBlackCheckerSquare(A);
        bool go = true;
        if (A.m_chBlackChecker == SEVERAL_SQUARES) Add(c.fine, -1);
        else if (checker < 64 && BlackCanTake(A, checker)) go = false;
        else Add(c.fine, -1);
        if (go && checker < 64) {
            // T11 asks whether the checking piece also covers the square where the runner wants to
            // promote, so that the new queen can be taken after the king has moved.
            const uint8_t promotion = SquareOf(unsigned(f), 0), code = A.m_aBoard[checker];
            const int cf = FileOf(checker), cr = RankOf(checker);
            bool covers = false;
            if ((code & 0x48) == 0x48 && (cr == 0 || cf == f)) covers = true;
            if ((code & 0x44) == 0x44 && Abs(cf - f) == Abs(cr)) covers = true;
            if (code == WHITE_KNIGHT) covers = (Abs(cf - f) == 1 && cr == 2) || (Abs(cf - f) == 2 && cr == 1);
            if (covers && code != WHITE_KNIGHT && checker != promotion) {
                const TChessboard saved = N;
                // The runner and the black king will both have left the line by the time the
                // promotion happens, so they are removed from the node while the path is tested.
                // The node is restored right after.
                N.m_aBoard[runner] = NO_PIECE;
                N.m_aBoard[N.BlackKingSquare()] = NO_PIECE;
                covers = IsPathClear(N, checker, promotion);
                N = saved;
            }
            if (covers) {
                const uint8_t* ac = A.m_aPieceCounts;
                Add(c.coarse, ac[PC_BQ] + ac[PC_BR] + ac[PC_BB] + ac[PC_BN] == 0 ? -4 : -2);
            }
        }
    }
    if (!locked && runner < 64 && c.to != runner && (!c.Checks() || c.f.chPawnEndingClass != 0)) {  // T12
        int s = 0;
        // A pin along the rank or a diagonal stops the pawn's step; one along the file does not,
        // as the pawn stays on that line.
        const bool pushPinned = r > 0 && f != 0 && f != 7 &&
                                (RankOf(runner) == N.m_byBlackKingRank || Abs(f - N.m_byBlackKingFile) == Abs(r - N.m_byBlackKingRank)) &&
                                N.IsPinnedToBlackKing(uint8_t(f), uint8_t(r));
        if (!pushPinned && r > 0) {
            for (const int side : {-1, 1}) {
                const int cf = f + side;
                // The first capture found settles s, and the left side is tried first. The
                // off-board test keeps a pawn on the border from capturing across it.
                if (s || !OnBoard(cf, r - 1)) continue;
                const uint8_t t = SquareOf(unsigned(cf), unsigned(r - 1));
                if (!(A.m_aBoard[t] & COLOUR_WHITE) || A.m_aBoard[t] == WHITE_KING) continue;
                if (IsPinnedOffLine<Side::Black>(A, f, r, side, -1)) continue;
                if (!AreWhiteFiguresBelowSquareUntrapped(A, uint8_t(cf), uint8_t(r - 1))) continue;
                if (IsBoxAttackedByWhite(A, uint8_t(cf), uint8_t(cf), uint8_t(r - 1), runner)) continue;
                // Here s measures how dangerous the pawn's next move is. Captures count 3 or 2, or
                // one more when they promote at once, and a plain step counts 3 or 2 in the same
                // way.
                s = side < 0 ? (r < 2 ? 4 : 3) : (r < 2 ? 3 : 2);
            }
            if (!s && A.m_aBoard[runner - 8] == NO_PIECE &&
                !DoesWhiteControlSquareInBoxWithout(A, uint8_t(f), uint8_t(f), uint8_t(r - 1), runner) &&
                AreWhiteFiguresBelowSquareUntrapped(A, uint8_t(f), uint8_t(r - 1)))
                s = r < 2 ? 3 : 2;
        }
        if (s >= 3 && !c.Checks() && r == 1) {
            if (c.m.PromotionKind() == KIND_QUEEN && HasUnguardedWhitePromotionStep(N)) {
                // The evaluation plays its trials in the slot that holds the
                // position after the candidate: it is put back afterwards.
                const TChessboard kept = A;
                const uint8_t e = EvaluateBlackPawnPromotionOnFile(N, int8_t(f), int8_t(r));
                A = kept;
                if (int8_t(e) > 0) s += 3;
            }
            Add(c.fine, 2);
        }
        if (s > 0) {
            // The check also attacks the unprotected runner and no other black piece can come to
            // its aid, so nothing is charged.
            if (c.Checks() && A.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)) && !A.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)) &&
                !HasOtherBlackPieceToGuardSquare(A, uint8_t(f), uint8_t(r))) {
            } else if (r < 3) {
                // Close to promotion the danger counts in coarse points, further back as half: s =
                // 3 weighs 12 against 6.
                Add(c.coarse, s);
            } else {
                Add(c.fine, 2 * s);
            }
        }
        if (x.bNoFigureStopsPawn && r > 0) {  // step 2
            const uint8_t front = uint8_t(runner - 8);
            if (KingDistance(A.WhiteKingSquare(), front) <= 1 && !A.IsSquareAttackedByBlack(FileOf(front), RankOf(front))) {
                // The king covers the square in front of the runner, but a white piece diagonally
                // ahead of the pawn would let it capture its way past him, and then the bonus is
                // withheld.
                const bool side = (f > 0 && (N.m_aBoard[front - 1] & COLOUR_WHITE)) || (f < 7 && (N.m_aBoard[front + 1] & COLOUR_WHITE));
                if (!side) Add(c.coarse, -3);
            }
        }
        if (r == 1) {  // step 3
            uint8_t capturers[24];
            uint8_t n;
            {
                const TChessboard saved = A;
                // As in the node's features, the runner is lifted so that white lines along its
                // file reach the promotion square; the position is put back afterwards.
                LiftPiece(A, runner);
                n = A.ListWhitePiecesCapturingOnSquareWithKing(uint8_t(f), 0, capturers);
                A = saved;
            }
            const uint8_t promotion = SquareOf(unsigned(f), 0);
            const bool pinnedOnFile = A.m_byBlackKingFile == f && A.IsPinnedToBlackKing(uint8_t(f), uint8_t(r));
            int mval;
            if (A.m_aBoard[promotion] != NO_PIECE || pinnedOnFile) mval = 1;
            else if (n < 2 && !(n == 1 && A.m_aBoard[capturers[0] & 63] == WHITE_KING &&
                                 IsSquareAttackedByBlackIgnoringSquare(A, promotion, runner)))
                mval = 0;
            else {
                uint8_t list[24];
                // Strips the flag bits, since the stalemate test expects plain squares.
                for (int i = 0; i < n; ++i) list[i] = capturers[i] & 63;
                if (DoesBlockadeStalemate(A, uint8_t(f), uint8_t(r), list, n)) {
                    mval = 0;
                    if (!x.bLoopRestarted) {
                        // Stopping the pawn this way would be stalemate, so the scoring starts
                        // again from the first candidate, this time with checks preferred. The
                        // flag is set first, which limits this to one restart for each call.
                        x.bLoopRestarted = true;
                        c.restart = true;
                    }
                } else {
                    mval = 1;
                }
            }
            // 1 when the move brings the runner under control, -1 when it lets go of it, 0 when
            // nothing changes. Letting go is not charged if a check goes with White's unchallenged
            // cover of the promotion square.
            const int d = mval - int(x.bAdvancingPawnHeld);
            if (!(d < 0 && c.Checks() && !A.IsSquareAttackedByBlack(uint8_t(f), 0) && A.IsSquareAttackedByWhite(uint8_t(f), 0) &&
                  !HasOtherBlackPieceToGuardSquare(A, uint8_t(f), 0))) {
                Add(c.coarse, -d);
                const uint8_t* ac = A.m_aPieceCounts;
                if (ac[PC_BQ] + ac[PC_BR] + ac[PC_BB] + ac[PC_BN] == 0 && (c.f.nWhiteFigures > 1 || x.byLeadingWhitePawn < 64))
                    Add(c.fine, -6 * d);
            }
            // A held runner that White does not attack yet: the move that
            // covers its promotion square, where Black can bring no guard.
            if (x.bAdvancingPawnHeld && !x.bAdvancingPawnAttacked) {
                bool otherLow = false;
                // Looks for another black pawn to the right on the second rank or anywhere on the
                // third. With one there, holding the runner alone does not settle the race.
                for (int q = runner + 1; q < 24 && !otherLow; ++q) otherLow = A.m_aBoard[q] == BLACK_PAWN;
                if (!otherLow && A.IsSquareAttackedByWhite(uint8_t(f), 0) && KingDistance(runner, A.BlackKingSquare()) > 2 &&
                    !A.IsSquareAttackedByBlackExceptKing(uint8_t(f), 0) && !HasOtherBlackPieceToGuardSquare(A, uint8_t(f), 0))
                    Add(c.coarse, -2);
            }
        }
        for (int i = 0; i < x.FlaggedBlackPawns.m_byCount; ++i) {  // step 4
            const uint8_t q = x.FlaggedBlackPawns.m_aSquares[i];
            auto manhattan = [&](const TChessboard& b) {
                return Abs(FileOf(q) - b.m_byWhiteKingFile) + Abs(RankOf(q) - b.m_byWhiteKingRank);
            };
            const int dOld = manhattan(N), dNew = manhattan(A);
            // A black pawn on q + 7 or q + 9 protects the pawn on q, so the king's approach to it
            // counts half: two steps nearer give -1 instead of -2.
            const bool recapture = N.m_aPieceCounts[PC_BP] && RankOf(q) < 6 &&
                                   ((FileOf(q) > 0 && N.m_aBoard[q + 7] == BLACK_PAWN) || (FileOf(q) < 7 && N.m_aBoard[q + 9] == BLACK_PAWN));
            if (recapture) Add(c.fine, -(dOld - dNew) / 2);
            else Add(c.fine, dNew - dOld);
        }
    }
    if (!locked && (runner < 64 || x.AllListedBlackPawns.m_byCount)) {  // T13
        const int p = c.from == x.byLeadingWhitePawn ? c.tr : x.chLeadingPawnRank;
        if (!(c.f.bRookPawnPattern && 8 - p < N.m_byBlackKingRank - 1)) {
            uint8_t route[64];
            bool w = AreBlackPawnsFarFromWhiteKingB(A, x.AllListedBlackPawns, route) != 0;
            const bool bb = x.bBlackPawnsFar;
            if (!w && bb && c.Captures() && c.mover == WHITE_KING &&
                (!CanBlackKingReachSquare(A, c.from) || (KingDistance(A.WhiteKingSquare(), A.BlackKingSquare()) > 2 &&
                                                          ArePawnsFarViaNeighbour(A, x.AllListedBlackPawns, c.m))))
                w = true;
            // 1 when the test begins to hold with this move, which lowers the key, and -1 when it
            // stops holding. If nothing changes, the rest is skipped.
            const int d = int(w) - int(bb);
            if (d != 0) {
                uint8_t t = runner;
                if (t == NO_SQUARE) {
                    // Without a runner the lowest listed pawn that survives the move serves as the
                    // point of reference. If the candidate took the last of them, nothing is
                    // scored.
                    int lowest = 64;
                    for (int i = 0; i < x.AllListedBlackPawns.m_byCount; ++i)
                        if (A.m_aBoard[x.AllListedBlackPawns.m_aSquares[i]] == BLACK_PAWN)
                            lowest = std::min(lowest, int(x.AllListedBlackPawns.m_aSquares[i]));
                    if (lowest < 64) t = uint8_t(lowest);
                }
                if (t < 64) {
                    // As d is not 0, the test holds in exactly one of the two positions. The kings
                    // are compared in the other one.
                    const TChessboard& B = w ? N : A;
                    auto weight = [&](uint8_t k) {
                        const int df = Abs(FileOf(k) - FileOf(t)), dr = Abs(RankOf(k) - RankOf(t));
                        // The longer side counts twice: offsets of 3 and 1 give 2 * 3 + 1 = 7.
                        return 2 * std::max(df, dr) + std::min(df, dr);
                    };
                    const int kW = weight(B.WhiteKingSquare()), kB = weight(B.BlackKingSquare());
                    // With the white king no nearer than the black one, the change decides the
                    // race and weighs 32 points. A king well ahead, by more than 3, makes it worth
                    // 4, except for a capture that lands two squares from the black king.
                    if (kW >= kB) Add(c.coarse, -8 * d);
                    else if (x.chRookFileBetweenPawns && N.m_byBlackKingRank > N.m_byWhiteKingRank) Add(c.fine, -d);
                    else if (kW < kB - 3) Add(c.fine, c.Captures() && KingDistance(c.to, N.BlackKingSquare()) == 2 ? -20 * d : -4 * d);
                    else Add(c.fine, -20 * d);
                }
            }
        }
    }
    if (runner == NO_SQUARE || r >= 3) {  // T14
        const uint8_t p = FindAdvancingBlackPawn(A);
        // The pawn found after the move is examined if there was none before, if a white figure
        // could stop the old one, or if this one stands lower.
        if (p < 64 && (runner == NO_SQUARE || !x.bNoFigureStopsPawn || RankOf(p) < r)) {
            TMove moves[kMoveRoom];
            const uint8_t n = A.GenerateBlackPieceMoves(p, moves);
            for (int i = 0; i < n; ++i) {
                const TMove& bm = moves[i];
                const bool push = FileOf(bm.m_byTo) == FileOf(p) && bm.PromotionKind() == 0;
                const bool queen = bm.PromotionKind() == KIND_QUEEN;
                // Plain captures and underpromotions are left out. The first of the remaining
                // replies that proves dangerous ends the loop, so a candidate is charged once at
                // most.
                if (!push && !queen) continue;
                uint8_t result;
                TChessboard* after = PlayOnChild<Side::Black>(A, bm, result);
                if (IsEscape(result)) {
                    Add(c.coarse, 8);
                    break;
                }
                // The escape test has to come before this one, because it reads the result code
                // and not the position; a reply without a position after it is skipped.
                if (!after) continue;
                if (push && !CanWhiteFigureReachPawnPath(*after, bm.m_byTo)) {
                    Add(c.coarse, 2);
                    break;
                }
                if (queen) {
                    const uint8_t q = bm.m_byTo;
                    uint8_t g;
                    // White can win the new queen back with the king, if Black does not cover it,
                    // or with another piece. Otherwise the candidate costs 3.
                    const bool back = (KingDistance(q, after->WhiteKingSquare()) == 1 && !after->IsSquareAttackedByBlack(FileOf(q), RankOf(q))) ||
                                      after->FindWhiteNonKingPieceCapturingOnSquare(FileOf(q), RankOf(q), &g);
                    if (!back) {
                        Add(c.coarse, 3);
                        break;
                    }
                }
            }
        }
    }
}

// The final tests, 1 to 8.
// The first-rank rook between black pawns (test 4 of the final tests): the
// white king walks up the rook's file or beside it towards the black king.
void TestFirstRankRook(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    // The file number also serves as a square: on the first rank the two are equal, so m_aBoard[F]
    // is the foot of the rook's file, and F + 24 is the same file on rank 3.
    const int F = c.x.chRookFileBetweenPawns;
    const int Kf = N.m_byWhiteKingFile, Kr = N.m_byWhiteKingRank;
    const int Kf2 = A.m_byWhiteKingFile, Kr2 = A.m_byWhiteKingRank;
    const int kf = N.m_byBlackKingFile, kr = N.m_byBlackKingRank;
    const bool quiet = !c.Captures(), kingMove = c.mover == WHITE_KING, rookMove = c.mover == WHITE_ROOK;
    const bool rookOnFAfter = A.m_aBoard[F] == WHITE_ROOK, rookOnFBefore = N.m_aBoard[F] == WHITE_ROOK;
    const int side = Abs(kf - F);
    if (Kr == 2 && quiet) {
        if (Kr2 == 1) {
            // The white king steps back from rank 2 while the black king is close, on rank 3 or 4.
            if (kr == 3 || kr == 4) Add(c.coarse, 5);
        } else if (Kf == F) {
            // A waiting move of the rook to the foot of the file, with the black king opposite on
            // rank 4. It works only if Black has no safe pawn move to pass with: then it earns 5,
            // otherwise it costs 1.
            if (kf == F && kr == 4 && rookMove && c.to == F) Add(c.coarse, HasBlackPawnSafeMove(A) ? 1 : -5);
            else if (kf == F && kr == 5 && rookOnFAfter && kingMove && c.to == F + 24) Add(c.coarse, -5);
            else if ((kr == 4 || kr == 5) && side == 1 && rookOnFAfter && kingMove && c.tf == kf && c.tr <= 2)
                Add(c.coarse, -5);
        } else if (Kf2 == F && side == 1 && !rookOnFAfter) {
            // The king enters the rook's file with the black king on the file beside it. Arriving
            // exactly two ranks below him is the strongest case.
            Add(c.coarse, Kr2 == kr - 2 ? -12 : -5);
        }
    } else if (Kr == 3 && quiet && Kf == F) {
        if (rookOnFAfter) {
            if (kr == 5 && side < 2 && Kf2 == kf) {
                const bool straightDown = kingMove && c.tf == c.ff && c.tr + 1 == c.fr;
                // With the black king on rank 5 and the kings now on one file, staying on rank 3
                // earns 5 and leaving it 3, while a step straight down costs 1.
                Add(c.coarse, straightDown ? 1 : Kr2 != 3 ? -3 : -5);
            } else if ((kr == 6 || kr == 7) && kingMove &&
                       ((kf == F && c.tf == kf && c.tr + 2 == kr) || (side == 1 && c.tf == kf))) {
                Add(c.coarse, -5);
            }
        } else if (kr == 5 && side == 1 && Kf2 == F) {
            Add(c.coarse, -5);
        }
    } else if (Kr == 4 && quiet && kr == 7) {
        if (rookOnFAfter && Kf == F) {
            if (kingMove && ((kf == F && c.tf == kf && c.tr + 2 == kr) || (side == 1 && c.tf == kf))) Add(c.coarse, -5);
        } else if (Kr2 == 3 && Kf2 != F) {
            Add(c.coarse, -5);
        }
    }
    // This part is added to whatever the rank-by-rank cases above gave. It asks for a king on the
    // rook's file or facing the black king, not below rank 2.
    if (side < 2 && (Kf2 == F || Kf2 == kf) && Kr2 >= 2) {
        if (Kr2 == Kr - 1) {
            Add(c.coarse, 1);
        } else if (!(kr >= Kr + 3 && (Kr >= 4 || Kf != F))) {
            if (!rookOnFBefore || kf == F) Add(c.coarse, -2);
            if (Kf2 == F) {
                if (Kf2 == kf) Add(c.coarse, -2);
                if (kf == F && Kr2 == kr - 2 && rookMove && c.from != F && c.to != F) Add(c.coarse, 3);
            }
        }
    }
    if (kf == F) {
        // A quiet move that takes the rook away from the foot of its file, while the black king
        // stands on that file, gives up the cut and costs 2.
        if (quiet && rookMove && c.from == F && rookOnFBefore) Add(c.coarse, 2);
    } else if (rookMove && c.to == F && Kf == kf && kr - 3 < Kr) {
        Add(c.coarse, -3);
    }
    if (kr < Kr2 + 4 || (Kr2 <= 3 && Kf2 == F)) {
        // The files between the kings. A quiet move pays 4 fine points for each, so two files cost
        // 8; a capture pays half of that, or a quarter with a white pawn below the target.
        const int d = Abs(Kf2 - kf);
        if (quiet) Add(c.fine, 4 * d);
        else Add(c.fine, c.tr >= 2 && HasWhitePawnBelowOnFile(N, c.tf, c.tr) ? d : 2 * d);
    }
}

// Runs after the other tests, on restored positions, and reads the captureValue and moveClass they
// worked with. Its first part applies to every candidate; from the pawn structure on it is for
// pawn-ending plans only.
void TestFinal(TCandidate& c) {
    TChessboard& N = c.N;
    TChessboard& A = c.A;
    TMainPathFeatures& x = c.x;
    auto listed = [&](const TMove* list, uint8_t n) {
        for (int i = 0; i < n; ++i)
            if (TMove::IsSameMove(list[i], c.m)) return true;
        return false;
    };
    if (listed(x.PawnRaceMoves, x.nPawnRaceMoves)) Add(c.coarse, -5);
    // Refunds the price of the move as well. A quiet sacrifice of class 5 had +5 from the exchange
    // and gets 0 - 5 - 9 = -14 here, so the listed move ends at -9 like one that gives up nothing.
    if (listed(x.BigGainMoves, x.nBigGainMoves)) Add(c.coarse, int(c.captureValue) - int(c.moveClass) - 9);
    if (listed(x.AnyGainMoves, x.nAnyGainMoves)) Add(c.coarse, -2);
    // The queen follow-up, unless the problem turns it off.
    if (!(N.m_byOneColorPlay & 3) && !x.bWhiteWinsBlackFigure && !node_support::NoPromotionFollowUp(N) &&
        c.m.PromotionKind() != KIND_QUEEN) {
        if (N.m_pParent && N.m_pParent->m_LastMove.PromotionKind() == KIND_QUEEN) {
            // Straight after a queen promotion the gain is searched to the depth chosen in the
            // features; in other positions the shorter search with 1 is used.
            if (DoesWhiteKeepMaterialGain(A, x.chAfterPromotionGain, x.nBlackKingEdgeDistance)) Add(c.coarse, -4);
        } else if (DoesWhiteKeepMaterialGain(A, 1, x.nBlackKingEdgeDistance)) {
            const uint8_t* ac = A.m_aPieceCounts;
            Add(c.coarse, ac[PC_BQ] + ac[PC_BR] + ac[PC_BB] + ac[PC_BN] == 1 ? -4 : -2);
        }
    }
    if (c.f.chPawnEndingClass == 0) return;
    // Test 3: the pawn structure.
    if (A.m_aPieceCounts[PC_BP] == 0) {
        Add(c.coarse, -4);
    } else {
        // The listed pawns restrict the count only if White has a queen and flagged pawns exist.
        // Both positions are counted with the same choice, or the differences below would mean
        // nothing.
        const bool withList = N.m_aPieceCounts[PC_WQ] && x.FlaggedBlackPawns.m_byCount;
        const TAttackedPawnCounts before = CountAttackedBlackPawns(N, withList ? &x.AllListedBlackPawns : nullptr);
        TAttackedPawnCounts after = CountAttackedBlackPawns(A, withList ? &x.AllListedBlackPawns : nullptr);
        int R = after.nCapturers, R0 = before.nCapturers;
        int C2 = after.nWinnablePawns, N2 = before.nWinnablePawns;
        int C3 = after.nLooseKingDistance, N3 = before.nLooseKingDistance;
        int C4 = after.nUndefendedKingDistance, N4 = before.nUndefendedKingDistance;
        // The king steps next to a watched pawn that the single figure
        // catches from there: one capturer and one winnable pawn fewer, and
        // the distances count as before the move.
        if (c.mover == WHITE_KING) {
            const uint8_t figure = FindFirstWhiteFigure(N);
            for (int i = 0; i < x.PawnsToWatch.m_byCount; ++i) {
                const uint8_t s = x.PawnsToWatch.m_aSquares[i];
                if (KingDistance(s, c.to) != 1 || !x.aPawnKnightVerdict[s]) continue;
                if (figure > 63 || !CanWhitePieceCatchBlackPawn(A, s, figure, 2)) continue;
                --R, --C2;
                C3 = std::max(C3, N3), C4 = std::max(C4, N4);
                break;
            }
        }
        // The change in the number of black pawns: -1 when the candidate takes one, otherwise 0.
        const int p = int(A.m_aPieceCounts[PC_BP]) - int(N.m_aPieceCounts[PC_BP]);
        // The counts are capped so that a surplus of attackers earns nothing, and the earlier
        // count is capped with p taken into account. With p = -1, counts of 6 before and 5 after
        // become 4 and 3.
        if (R0 + p > 3) R0 = 3 - p;
        R = std::min(R, 3);
        if (N2 + p > 2) N2 = 2 - p;
        C2 = std::min(C2, 2);
        int k = 0, z = 0;
        const bool lowCapture = c.Captures() && c.to < 40 && (Has(x.AllListedBlackPawns, c.to) || c.tr <= 2);
        if (lowCapture) {
            // A capture of a low or listed pawn gives -4 coarse points. If the file below is
            // empty, White does not cover it and the move gives no check, it earns 1 more, or 2
            // when no listed pawn stands lower than the target.
            k = 4 * p;
            if (!c.Checks() && IsFileEmptyBelow(N, c.to) && !IsFileBelowAttackedByWhite(N, c.to)) {
                bool lower = false;
                for (int i = 0; i < x.AllListedBlackPawns.m_byCount; ++i) lower = lower || RankOf(x.AllListedBlackPawns.m_aSquares[i]) < c.tr;
                k -= lower ? 1 : 2;
            }
        } else if (N.WhiteKingSquare() + 8 == c.to) {
            bool lower = false;
            for (int i = 0; i < x.AllListedBlackPawns.m_byCount; ++i) lower = lower || RankOf(x.AllListedBlackPawns.m_aSquares[i]) < c.tr;
            // The capture just above the white king is moved to the fine points while a lower
            // listed pawn still runs: -6 instead of the -12 that three coarse points weigh.
            if (lower) z = 6 * p;
            else k = 3 * p;
        } else {
            k = 3 * p;
        }
        // Each pawn taken weighs 8, each additional winnable pawn 5 and each additional capturer
        // 3. A quiet move that raises both counts from 1 to 2 gives -5 - 3 = -8.
        int v = z + 8 * p + 5 * (N2 - C2) + 3 * (R0 - R);
        const int kingDistance = KingDistance(c.to, N.WhiteKingSquare());
        // If the captured pawn lay at exactly the distance measured before, it was probably the
        // nearest one, and the distance to the next pawn would make the capture look like a step
        // back. The term is therefore left out.
        if (!(c.Captures() && kingDistance == N3)) v += 2 * (C3 - N3);
        if (!(c.Captures() && kingDistance == N4)) v += C4 - N4;
        if (x.chRookFileBetweenPawns == 0) {
            v += 8 * (before.nUnguardableLowPawns - after.nUnguardableLowPawns) +
                 2 * (before.nWinnableLowPawns - after.nWinnableLowPawns) + (before.nAttackedLowPawns - after.nAttackedLowPawns);
            if (c.captured == BLACK_PAWN && c.tr <= 2 && Has(x.AllListedBlackPawns, c.to)) v -= 11;
        }
        // Whether the single figure still catches both watched pawns.
        const uint8_t* ac = A.m_aPieceCounts;
        const bool f1 = ac[PC_WQ] + ac[PC_WR] + ac[PC_WB] + ac[PC_WN] == 1;
        int a = f1 && A.m_aPieceCounts[PC_BP] >= 2 && CanWhiteCatchBothBlackPawns(A, x.PawnsToWatch) ? 1 : 0;
        // The pair is gone because the candidate took a black pawn, and this is not charged as
        // losing the catch.
        if (x.bCatchBothPawns && a == 0 && c.captured == BLACK_PAWN) a = 1;
        Add(c.coarse, k + 4 * (int(x.bCatchBothPawns) - a));
        Add(c.fine, v);
    }
    if (x.chRookFileBetweenPawns != 0) TestFirstRankRook(c);
    // Test 5: pieces en prise.
    if (IsAnyWhiteFigureEnPrise(A)) Add(c.coarse, 5);
    // Test 6: the king takes the middle pawn of a stack of three that the
    // black pieces no longer protect.
    if ((N.m_nHeuristics & SH_SWEEPINGWHITEROOK) && N.m_aPieceCounts[PC_WR] && c.mover == WHITE_KING &&
        c.captured == BLACK_PAWN && c.tr > 0 && c.tr < 7) {
        // The rank limits in the condition above keep both neighbours on the board.
        const uint8_t above = uint8_t(c.to + 8), below = uint8_t(c.to - 8);
        if (A.m_aBoard[above] == BLACK_PAWN && A.m_aBoard[below] == BLACK_PAWN &&
            !A.IsSquareAttackedByBlack(c.tf, RankOf(above)) && !A.IsSquareAttackedByBlack(c.tf, RankOf(below)))
            Add(c.coarse, 3);
    }
    // Test 7: the king passes beside a pawn pair it can attack from behind.
    if (c.mover == WHITE_KING && !c.Captures() && c.tr > 1 && c.tf != c.ff) {
        // The file one further in the direction of the king's step: from file 4 to file 5 this is
        // 6. It can leave the board and is tested before use.
        const int xf = 2 * c.tf - c.ff;
        if (xf >= 0 && xf < 8 && N.m_aBoard[SquareOf(unsigned(xf), unsigned(c.tr - 1))] == BLACK_PAWN &&
            N.m_aBoard[SquareOf(c.ff, c.tr)] == BLACK_PAWN && !N.IsSquareAttackedByBlack(c.ff, c.tr) &&
            DoesWhiteControlSquareInBox(A, uint8_t(xf), uint8_t(xf), uint8_t(c.tr - 2)))
            Add(c.coarse, 1);
    }
    // Test 8: the no-move table of the rook-and-pawn pattern.
    if (c.f.bRookPawnPattern && (c.mover == WHITE_KING || (c.mover == WHITE_PAWN && c.m.PromotionKind() == 0))) {
        const int p = c.mover == WHITE_PAWN && c.from == x.byLeadingWhitePawn ? int(c.tr) : int(x.chLeadingPawnRank);
        // The table is asked only if the pawn's remaining steps are fewer than the black king's
        // rank minus one; the first comparison rejects a missing leading pawn, whose rank is -1.
        if (p >= 0 && 7 - p < int(N.m_byBlackKingRank) - 1) {
            const uint16_t n = ProbeNoMoveTable(A);
            if (n != 0) {
                // The key falls by exactly t, shorter mates more.
                const int t = 20 + (2240 - 80 * (n / 2)) / 28;
                // Splits t between the two scores without a remainder. For n = 10, t = 20 + 1840 /
                // 28 = 85: the coarse score falls by 80 / 4 = 20 and the fine one by 5, and 4 * 20
                // + 5 is 85 again.
                Add(c.coarse, -(t - t % 16) / 4);
                Add(c.fine, -(t % 16));
            }
            if (c.mover == WHITE_KING && HasPassedWhitePawnBelow(A, c.to)) Add(c.coarse, N.m_byBlackKingRank < 7 ? 2 : 1);
        }
    }
}

}  // namespace

// Classifies the move first, runs the five groups of tests in a fixed order, then the final tests,
// and folds both scores into one byte. `after` comes back as it was given. When `restart` is set
// the returned 0 is no key, and the caller has to begin again with the first candidate.
int8_t ScoreMainPathCandidate(TAnalysisFrame& f, TMainPathFeatures& x, int index, const TMove& move, TChessboard& after,
                              bool& restart) {
    TCandidate c(f, x, move, after);
    TChessboard& N = f.board;
    c.startFine = move.PromotionKind() == KIND_QUEEN ? int8_t(-1) : int8_t(0);
    c.fine = c.startFine;
    // Below 17 half-moves the node's own value is 255 too, so the two stay comparable.
    c.stepsAfter = N.m_shPliesLeft >= 17 ? GetWhiteKingApproachDistance(after) : uint8_t(255);
    if (N.m_shPliesLeft >= 17 && f.chQueenEndingState != 0 && x.byBlackMinorSquare < 64 &&
        N.m_aBoard[x.byBlackMinorSquare] == BLACK_BISHOP && move.m_byTo != x.byBlackMinorSquare)
        c.trapAfter = GetBishopDistanceToBlackKing(after, x.byBlackMinorSquare, after.m_byWhiteQueenSquare);
    // Must come before the tests: the capture test sets the captured value against this class, and
    // most of the later ones branch on it.
    c.moveClass = ClassifyLastWhiteMove(after, true);
    // Tests that ask the node may play their trial moves in the slot that
    // holds the position after the candidate: it is put back after each.
    const TChessboard snapshot = after;
    for (auto test : {TestCaptures, TestHangingAndLines, TestByMovingPiece, TestCommon, TestPawnRaces}) {
        test(c);
        // Each group starts from the same position, whatever trial moves the previous one left in
        // the slot.
        after = snapshot;
    }
    // Checked before the final tests, as their searches would be wasted on a candidate that will
    // be scored again.
    if (c.restart) {
        restart = true;
        return 0;
    }
    TestFinal(c);
    after = snapshot;
    // The hint level is added within the fine byte and wraps with it. The sum with the coarse
    // points is formed in int, where it can reach several hundred either way.
    int key = int(int8_t(uint8_t(uint8_t(c.fine) + f.byHintLevel))) + 4 * int(c.coarse);
    // 0xFF marks a move the tablebase step gave no score. The others shift the key by their score
    // minus 5, so a score below 5 brings the move forward.
    if (f.bLichessScores && f.aLichessScores[index] != 0xFF) key += int(f.aLichessScores[index]) - 5;
    // Clamped rather than wrapped, so that a very good move cannot turn into a very bad one: -300
    // becomes -127. The values -128, 126 and 127 are not returned by this function for a scored
    // candidate.
    return int8_t(key < -127 ? -127 : key > 125 ? 125 : key);
}

}  // namespace white_move_analysis
