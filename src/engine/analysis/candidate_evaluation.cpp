// The white candidate evaluation: the candidate on the next ply, every black
// reply on the ply after it, a short mate test per reply. Five named members
// share one body; they differ in the mate tests (the sweeping-rook flavour),
// in how the active-figure replies are counted, and in the solve drivers'
// depth rule.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/predicates/active_material.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/black_occupation.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figure_choice.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/analysis/candidate_analysis_predicates.h"
#include "engine/predicates/capture_tests.h"
#include "engine/forced_mate/forced_mate_limit.h"
#include "engine/predicates/immobile_white_figures.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/predicates/material_offer.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/pawn_paths.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/safe_black_moves.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/analysis/white_analysis_primitives.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/forced_mate/node.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/heuristics/pruning_test.h"
#include "engine/mate/repetition.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/safe_white_checks.h"

using namespace core::detail;
using namespace node_support;

namespace {

// The mate tests of one flavour.
struct PlainMates {
    static bool Thorough(TChessboard& b) { return IsMateInOneThorough(b); }
    static bool One(TChessboard& b) { return IsMateInOne(b); }
    static bool Two(TChessboard& b) { return IsMateInTwo(b); }
    static bool Search(TChessboard& b) { return FindMate(b, true) == NODE_MATE; }
};
struct SweepMates {
    static bool Thorough(TChessboard& b) { return IsMateInOneThoroughSweepingRook(b); }
    static bool One(TChessboard& b) { return IsMateInOneSweepingRook(b); }
    static bool Two(TChessboard& b) { return IsMateInTwoExhaustive(b); }
    static bool Search(TChessboard& b) { return FindMateWithoutRegisterLookup(b, true) == NODE_MATE; }
};

constexpr uint8_t kFullDepth = 255;

bool IsEdge(int s) { return (s & 7) == 0 || (s & 7) == 7 || s < 8 || s > 55; }
bool IsCorner(int s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// The step that led to `pos` and the one before it are reversible; the
// position two half-moves back, or null.
const TChessboard* TwoBackReversibly(const TChessboard* pos) {
    if (!pos->m_pParent || !IsReversibleStep(*pos)) return nullptr;
    const TChessboard* mid = pos->m_pParent;
    if (!mid->m_pParent || !IsReversibleStep(*mid)) return nullptr;
    return mid->m_pParent;
}

// Odd-distance scan from pos (3, 5, 7, 9 half-moves back): the earlier
// position's half-moves left on an accepted match, 1 after four comparisons
// without a match, 0 otherwise. `pos`'s own step must be reversible.
uint16_t OddDistanceScan(const TChessboard& pos, int searchPlies) {
    if (!pos.m_pParent || !IsReversibleStep(pos)) return 0;
    const TChessboard* q = pos.m_pParent;  // one back
    for (int comparisons = 0; comparisons < 4; ++comparisons) {
        q = TwoBackReversibly(q);  // 3, 5, 7, 9 back
        if (!q) return 0;
        if (IsSameForRepetition(*q, pos)) {
            const int r = q->m_shPliesLeft;
            const bool accepted = ((r ^ pos.m_shPliesLeft) & 1) && r <= searchPlies && r != 0;
            return accepted ? uint16_t(r) : 0;
        }
    }
    return 1;
}

int CountWhiteFigures(const TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
}

uint8_t CountUnpinnedWhiteRooksBishopsKnights(const TChessboard& b) {
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if ((code == WHITE_ROOK || code == WHITE_BISHOP || code == WHITE_KNIGHT) &&
            !b.IsPinnedToWhiteKing(FileOf(s), RankOf(s)))
            ++n;
    }
    return n;
}

// The promotion square p + 8 of a pawn on p (seventh rank) sees the black
// king along a line with every square between empty (the pawn lifted).
bool PromotionSquareSeesBlackKing(TChessboard& c, int p) {
    const int q = p + 8, k = c.BlackKingSquare();
    if (!AreSquaresAligned(uint8_t(q), uint8_t(k))) return false;
    return WithSquareEmptied(c, uint8_t(p), [&] { return IsPathClear(c, q, k); });
}

// A copy of `r` with `plies` half-moves left and r's parent, for a test at
// another depth; null without a slot.
TChessboard* CopyAtDepth(TChessboard& r, uint16_t plies) { return PrepareCappedCopy(r, plies); }

// Under SH_SWEEPINGWHITEROOK, a black piece that went to `t` on the first
// rank: White's first rook (in square order) stands on that rank with a
// free way to it, is not pinned off the rank, and takes it for free: no
// black piece guards `t` with the rook lifted (ListBlackReachersWithSquareLifted),
// nor the black king unless White guards `t` with the rook lifted.
bool IsTakenFreeByFirstRankRook(TChessboard& R, uint8_t t) {
    uint8_t rook = 0;
    while (rook < 64 && R.m_aBoard[rook] != WHITE_ROOK) ++rook;
    if (rook >= 64 || RankOf(rook) != 0 || !IsPathClear(R, rook, t)) return false;
    const uint8_t wk = R.WhiteKingSquare();
    if (RankOf(wk) != 0 && AreSquaresAligned(rook, wk) && R.IsPinnedToWhiteKing(FileOf(rook), RankOf(rook))) return false;
    uint8_t guard;
    if (WithSquareEmptied(R, rook, [&] { return R.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &guard); }))
        return false;
    return KingDistance(R.BlackKingSquare(), t) > 1 || R.IsAttackedByWhiteWithSquareLifted(FileOf(t), RankOf(t), rook);
}

// The checking queen (on q in C) is harassed by the reply that went to `t`
// and attacks it there: Black cannot take the queen, `t` is guarded (by a
// black piece other than the king, or beside the king with at most one
// white attacker), and the queen has neither a safe move nor a black figure
// to take while the reply freed a blocked figure.
bool IsCheckingQueenHarassed(TChessboard& C, TChessboard& R, uint8_t q, uint8_t t) {
    if (CanBlackCaptureOnSquare(C, FileOf(q), RankOf(q))) return false;
    uint8_t guard, attackers[32];
    const bool guarded = R.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &guard) ||
                         (KingDistance(t, R.BlackKingSquare()) <= 1 &&
                          C.ListWhiteAttackersOfSquareFlagged(FileOf(t), RankOf(t), attackers) <= 1);
    return guarded && !HasSafeNonRepeatingMoveOfWhitePiece(R, q) && !CanWhitePieceCaptureBlackFigure(R, q) &&
           DidLastBlackMoveUnblockFigure(R);
}

struct TEvaluationMember {
    bool listCounts;  // m_byActiveFigureReplies counts every qualifying reply
    bool forSolve;    // the solve drivers' depth rule, no reply-safety test
};

int CountMenOnBoard(const TChessboard& b) {
    int n = 0;
    for (uint8_t s = 0; s < 64; ++s) n += b.m_aBoard[s] != NO_PIECE;
    return n;
}

// Black pieces other than the king on the squares next to the black king.
int CountBlackPiecesBesideKing(const TChessboard& b) {
    const uint8_t king = b.BlackKingSquare();
    int n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (s != king && b.m_aBoard[s] != NO_PIECE && (b.m_aBoard[s] & COLOUR_BLACK) && KingDistance(s, king) == 1) ++n;
    return n;
}

// Two open replies in a crowded position: a reply that takes a white figure
// while White has few figures left to play with may still lose to a forced
// mate; each such mate closes that reply. Returns the open replies left.
// The king-reply case (both replies steps of the black king) waits for the
// expansion test it asks.
int LookCloserAtTwoReplies(TChessboard& n, TChessboard& c, TCandidateMoveInfo& info, const TMove (&open)[2]) {
    int k = 2;
    if (!(n.m_shBoardFlags & 0x4) || (n.m_shSearchFlags & 0x2) || CountMenOnBoard(n) < 12 || CountBlackPiecesBesideKing(c) < 2)
        return k;
    const bool takes[2] = {IsWhiteFigure(c.m_aBoard[open[0].m_byTo]), IsWhiteFigure(c.m_aBoard[open[1].m_byTo])};
    if (!takes[0] && !takes[1]) {
        // Two steps of the black king: when one of them frees a figure the
        // heuristic keeps blocked, White must have an answer to it that also
        // covers the other step's square.
        const uint8_t king = c.BlackKingSquare();
        if (open[0].m_byFrom != king || open[1].m_byFrom != king || (n.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return k;
        const uint8_t a = ChooseDontLetFigureUnblockSquaresAfterBlackMove(c, open[0]);
        const uint8_t b = ChooseDontLetFigureUnblockSquaresAfterBlackMove(c, open[1]);
        if (a == 0 && b == 0) return k;
        const int first = b >= a ? 0 : 1;
        TChessboard* rp = PrepareChild(c);
        if (!rp) return k;
        TMove rm = open[first];
        const uint8_t made = MakeBlackMove(*rp, rm, false);
        if (made != MOVE_REFUSED && static_cast<int8_t>(made) >= 0)
            info.m_bKingReplyAnswered = HasWhiteCandidateMoveForExpansion(*rp, open[1 - first].m_byTo);
        return k;
    }
    const int active = CountWhiteFigures(n) - CountBlockedWhiteFigures(n) -
                       (HasBlackPawnBlockedByWhiteFigureOnSecondRank(n) ? 1 : 0);
    if (active > 2) return k;
    const bool deep = n.m_shPliesLeft > 29;
    const bool top = n.m_shPliesLeft == n.m_shPliesTotal;
    const uint32_t mask = n.m_nHeuristics;
    for (int i = 0; i < 2; ++i) {
        if (!takes[i]) continue;
        const TMove& r = open[i];
        const uint8_t moved = c.m_aBoard[r.m_byFrom];
        TChessboard* rp = PrepareChild(c);
        if (!rp) break;
        TMove rm = r;
        const uint8_t made = MakeBlackMove(*rp, rm, false);
        if (made == MOVE_REFUSED || static_cast<int8_t>(made) < 0) continue;
        if (ffm::FindForcedMateNoSplitLevel2(*rp, deep ? 8 : 6) != 1) continue;
        if (top) InsertProblemPosition(n, *rp, deep ? 15 : 11);
        --k;
        if (k == 1 && TMove::IsSameMove(info.m_LastOpenReply, r)) info.m_LastOpenReply = open[1 - i];
        --info.m_byFigureCaptureReplies;
        if (moved == BLACK_PAWN) {
            --info.m_byPawnReplies;
            if ((mask & SH_DONTLETFIGUREUNBLOCK) && IsSquareHitFromListedSquare(n, r.m_byFrom)) --info.m_byDLFUPawnReplies;
        } else if (moved == BLACK_KING) {
            --info.m_byKingReplies;
            if (IsEdge(r.m_byTo) && !IsCorner(r.m_byFrom)) --info.m_byKingToEdgeReplies;
        }
    }
    return k;
}

template <class Mates, TEvaluationMember M>
int16_t EvaluateT(TChessboard& n, TCandidateMoveInfo& info, uint8_t bQuick, bool bCountUnpinned,
                  bool bCheckReplySafety);

// The member a restart calls: the list members restart in their plain twin.
template <class Mates, TEvaluationMember M>
int16_t Restart(TChessboard& n, TCandidateMoveInfo& info, bool bCountUnpinned, bool bCheckReplySafety) {
    const TMove move = info.m_Move;
    info = TCandidateMoveInfo(move);
    return EvaluateT<Mates, TEvaluationMember{false, M.forSolve}>(n, info, 0, bCountUnpinned, bCheckReplySafety);
}

template <class Mates, TEvaluationMember M>
int16_t EvaluateT(TChessboard& n, TCandidateMoveInfo& info, uint8_t bQuick, bool bCountUnpinned,
                  bool bCheckReplySafety) {
    TSearchContext& ctx = *n.m_pSearchContext;
    const TMove move = info.m_Move;
    const uint8_t from = move.m_byFrom, to = move.m_byTo;
    const int np = n.m_shPliesLeft, total = n.m_shPliesTotal;
    const bool top = np == total;
    const int searchPlies = SearchPlies(n);
    const uint32_t mask = n.m_nHeuristics;

    // 1. Facts of the node.
    const bool lastCapture =
        n.m_pParent && !n.m_LastMove.IsPass() && n.m_pParent->m_aBoard[n.m_LastMove.m_byTo] != NO_PIECE;
    const bool sweeping = (mask & SH_SWEEPINGWHITEROOK) != 0;
    // Few white figures: at most two, or three of which at most two can
    // move. Counted once, when a reply first asks.
    int fewFigures = -1;
    auto FewFigures = [&] {
        if (fewFigures < 0) {
            const int w = CountWhiteFigures(n);
            fewFigures = w <= 2 || (w == 3 && 3 - CountImmobileWhiteFigures(n) -
                                                      (HasBlackPawnBlockedByWhiteFigureOnSecondRank(n) ? 1 : 0) <=
                                                  2);
        }
        return fewFigures != 0;
    };
    const bool capture = !move.IsPass() && n.m_aBoard[to] != NO_PIECE;

    // 2. The candidate on slot n.
    TChessboard* c = PrepareChild(n);
    info.m_pAfterMove = c;
    if (!c) return CANDIDATE_REFUSED;
    TMove made = move;
    if (move.IsPass() ? !MakeNullMove(*c) : !MakeWhiteMove(*c, made)) return CANDIDATE_REFUSED;

    // 3. Checks and unpinned figures.
    info.m_bGivesCheck = c->m_chBlackChecker != -1;
    if (info.m_bGivesCheck)
        info.m_bDiscoveredCheck = c->m_chBlackChecker == SEVERAL_SQUARES || c->m_chBlackChecker != to;
    if (bCountUnpinned) info.m_byUnpinnedWhiteFigures = CountUnpinnedWhiteRooksBishopsKnights(*c);

    // 4. Repetition of the candidate's position.
    if ((n.m_byPass >= 2 || SafeMode(n)) && IsEvenDistanceRepetition(*c)) {
        info.m_bRepetition = true;
        return CANDIDATE_REPETITION;
    }

    // 5. Material given away; a pawn's promotion threat.
    bool promotionThreat = false;
    if (c->m_aBoard[to] == WHITE_PAWN) {
        info.m_bMaterialOffered = IsLoneWhiteHeavyPieceEnPrise(*c) != 0;
        if (RankOf(to) == 6)
            for (int p = 48; p < 56 && !promotionThreat; ++p)
                promotionThreat = CanPawnPromoteSafelyFromSeventhRank(*c, uint8_t(p));
    } else {
        AssessMaterialOffer(n, info, move, *c);
    }

    // 6. Odd repetitions: how deep a reply's test may go.
    const uint16_t repeatDepth = OddDistanceScan(*c, searchPlies);
    uint16_t nodeRepeat = 0;
    if (repeatDepth == 0 && n.m_pParent) nodeRepeat = OddDistanceScan(*n.m_pParent, searchPlies) != 0 ? 1 : 0;

    // 7. Black's replies.
    TMove replies[NODE_MOVE_LIST_SIZE];
    uint8_t count = GenerateBlackMoveList(*c, replies);
    if (top) count = c->FilterLegalBlackMoves(replies, count);

    // 8. The test depth.
    const int cp = c->m_shPliesLeft;
    auto capped = [&](int d) { return d < 7 ? d : 7; };
    uint8_t d;
    const bool pawnToSeventh = c->m_aBoard[to] == WHITE_PAWN && RankOf(to) == 6 && c->m_aBoard[to + 8] == NO_PIECE;
    if (pawnToSeventh && !CanBlackCaptureOnSquare(*c, FileOf(to), RankOf(to)) &&
        !WithSquareEmptied(*c, to, [&] { return c->IsSquareAttackedByBlackExceptKing(FileOf(to + 8), 7); }) &&
        (KingDistance(uint8_t(to + 8), c->BlackKingSquare()) > 1 ||
         c->IsAttackedByWhiteWithSquareLifted(FileOf(to + 8), 7, to)) &&
        PromotionSquareSeesBlackKing(*c, to)) {
        d = uint8_t(capped(cp - 1));
    } else if (c->m_aPieceCounts[PC_WQ] >= 4 && capture && (n.m_aBoard[to] & KIND_MASK) >= KIND_ROOK &&
               (n.m_aBoard[to] & KIND_MASK) <= KIND_QUEEN) {
        d = uint8_t(capped(cp - 1));
    } else if (capture && (n.m_aBoard[to] & KIND_MASK) != KIND_PAWN &&
               KingDistance(n.WhiteKingSquare(), n.BlackKingSquare()) == 2 && CountWhiteFigures(n) <= 2 && n.m_pSearchContext && n.m_pSearchContext->m_lstAuxSquares.m_byCount != 0 &&
               IsDLFUSquareInAuxList(n, to) && !CanBlackCaptureOnSquare(*c, FileOf(to), RankOf(to))) {
        // A listed piece beside the black king taken for good: the replies
        // get the long test.
        d = uint8_t(capped(cp - 1));
    } else if (bQuick) {
        d = promotionThreat ? 3 : 1;
    } else if (np >= 62) {
        d = lastCapture ? 7 : 5;
    } else if (!top) {
        d = 3;
    } else if (total >= 21 && !info.m_bGivesCheck && count <= 10) {
        d = kFullDepth;
    } else if (total >= 23 && KingDistance(n.WhiteKingSquare(), n.BlackKingSquare()) == 2 &&
               n.m_aPieceCounts[PC_WQ] + n.m_aPieceCounts[PC_BQ] == 0 && n.m_aPieceCounts[PC_WR] >= 2 &&
               EvaluateWhiteMajorPieces(n) >= 2) {
        d = 7;
    } else {
        d = 3;
    }
    if constexpr (M.forSolve) {
        const uint8_t* pc = n.m_aPieceCounts;
        const int men = pc[PC_WQ] + pc[PC_BQ] + pc[PC_WR] + pc[PC_BR] + pc[PC_WB] + pc[PC_BB] + pc[PC_WN] + pc[PC_BN];
        if (d != kFullDepth && !bQuick && men >= 11 && np >= 13) d = lastCapture ? 7 : 5;
    }
    if (d != kFullDepth && capture && d < 5 && !c->IsSquareAttackedByBlack(FileOf(to), RankOf(to))) {
        if (np >= 13) d = uint8_t(d + 2);
        if (d < 5 && total - np == 2) d = uint8_t(d + 2);
    }
    if (d != kFullDepth && d > 3 && (mask & SH_ONECOLORPLAYPOSSIBLE) && (n.m_byOneColorPlay & 3)) d = 3;
    // A reply position has cp - 1 half-moves: no test may ask for more.
    if (d != kFullDepth && d > cp - 1) d = uint8_t(cp - 1);
    // After an odd repetition a reply gets the deeper test 2 x nodeRepeat + 7
    // while Black has at most one piece with a safe move. Counted before the
    // replies: the count uses the slots below the candidate.
    const bool deeperAfterRepetition = n.m_shPliesLeft >= 17 && (repeatDepth != 0 || nodeRepeat != 0) &&
                                       ctx.m_byQuickerMateNesting == 0 && d < 7 && CountBlackPiecesWithSafeMove(*c) <= 1;

    // 9.-11. The reply loop.
    int k = 0;
    TSmallSquareList blockedPawns{};
    TMove openReplies[2]{};
    bool allMated = true;
    info.m_bPromotionKept = true;
    const int nbk = n.BlackKingSquare();
    const bool toFar = KingDistance(to, uint8_t(nbk)) > 1;
    const bool pawnDoubleStep = n.m_aBoard[from] == WHITE_PAWN && to - from == 16;
    const int below = total - np;
    const bool thoroughFirst = below <= 2 || (np >= 23 && below <= 4) || (np >= 23 && IsFindForcedMateLevelAbove3(n));
    const TProblemSearchSettings settings = n.m_pProblem ? SearchSettingsOf(n) : TProblemSearchSettings{};
    for (uint8_t i = 0; i < count; ++i) {
        const TMove r = replies[i];
        TChessboard* rp = PrepareChild(*c);
        if (!rp) break;
        TMove rm = r;
        const uint8_t made = MakeBlackMove(*rp, rm, false);
        if (made == MOVE_REFUSED) continue;
        ++info.m_byLegalReplies;
        if (made == MOVE_MADE_BLACK_ESCAPES) {
            info.m_bReplyEscapes = true;
            info.m_bPromotionKept = false;
            return int16_t(k + CANDIDATE_REPLY_ESCAPES);
        }
        if (r.m_byTo == to || !HasWhitePromotionMove(*rp)) info.m_bPromotionKept = false;
        TChessboard& R = *rp;
        const int rPlies = R.m_shPliesLeft;
        bool mated = false, settled = false;
        // The global register knows the reply position.
        if ((R.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) && R.HasNoCastlingOrEnPassantRights()) {
            const uint16_t length = GlobalRegisterMateDepth(R);
            if (length != 0xFFFF) {
                if (length == 0 || length > rPlies) {
                    info.m_bReplyEscapes = true;
                    return int16_t(k + CANDIDATE_REPLY_ESCAPES);
                }
                settled = mated = true;
            }
        }
        if (!settled) {
            if (IsEvenDistanceRepetition(R) || (n.m_byPass <= 1 && PruneBySpecialHeuristics(R) != 0)) {
                info.m_bReplyRepeatsOrIsPruned = true;
                info.m_bCheckingReplyByFigure = info.m_bCheckingReply = true;
                ++info.m_byActiveFigureReplies;
                ++info.m_shRefutationCount;
                return int16_t(k + CANDIDATE_REPLY_CUT);
            }
            if (settings.m_bSolvingFromCurrentPosition && R.m_shPliesTotal > 9 &&
                (rPlies > 2 || (ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0)) &&
                CanUseSquaresAsKey(R) && TemporaryRegisterFind(R, uint16_t(rPlies), uint16_t(rPlies)) == REG_MATE) {
                info.m_bReplyMatedInRegister = true;
                mated = true;
            }
        }
        // 10. The mate test.
        uint8_t dr = d;
        if (!mated && deeperAfterRepetition && c->m_aBoard[r.m_byFrom] != BLACK_PAWN && ffm::IsLastMovedWhitePieceSafe(R) != 0)
            dr = uint8_t(2 * nodeRepeat + 7);
        if (!mated) {
            const uint8_t d = dr;
            const bool thorough = pawnDoubleStep || (d == 1 && thoroughFirst);
            mated = thorough ? Mates::Thorough(R) : Mates::One(R);
            if (!mated && d > 1) {
                if (d == 3 || rPlies <= 3) {
                    if (rPlies == 1) {
                        mated = false;  // the mate-in-one test above decided
                    } else if (rPlies <= 3) {
                        mated = Mates::Two(R);
                    } else if (TChessboard* copy = CopyAtDepth(R, 3)) {
                        mated = Mates::Two(*copy);
                    }
                } else {
                    const uint16_t depth = d == kFullDepth ? 9 : d;
                    TChessboard* target = &R;
                    if (rPlies != depth) {
                        if (depth > rPlies) target = nullptr;
                        else if ((target = CopyAtDepth(R, depth)) != nullptr)
                            ctx.m_aSlotDepth[depth + 1] = ctx.m_aSlotDepth[rPlies + 1];
                    }
                    if (target && d == kFullDepth && CountWhiteFigures(n) > 1) {
                        const bool fewFlights = WithSquareEmptied(n, uint8_t(nbk), [&] {
                                                    return CountBlackKingFlightSquares(n);
                                                }) <= 1;
                        if (fewFlights && target != &R) {
                            target->m_nHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
                            target->m_nHeurParams = ComputeHeurParams(*target);
                        }
                    }
                    if (target) mated = Mates::Search(*target);
                }
            }
        }
        if (mated) {
            if (r.m_byTo == to && toFar) ++info.m_byFarCapturesOfMovedPiece;
            // (The sweeping rook's targets would be counted here against the
            // context's rook pair, which no routine sets: the count stays 0.)
            continue;
        }
        // 11. An open reply.
        allMated = false;
        ++k;
        const uint8_t moved = c->m_aBoard[r.m_byFrom];
        const uint8_t taken = c->m_aBoard[r.m_byTo];
        if (r.m_byTo == to) {
            ++info.m_byCapturesOfMovedPiece;
            if (toFar) ++info.m_byFarCapturesOfMovedPiece;
        }
        if (r.PromotionKind()) {
            ++info.m_byPromotionReplies;
            if (!R.IsSquareAttackedByWhite(FileOf(r.m_byTo), RankOf(r.m_byTo)) ||
                R.IsSquareAttackedByBlack(FileOf(r.m_byTo), RankOf(r.m_byTo)))
                ++info.m_bySafePromotionReplies;
        }
        info.m_LastOpenReply = r;
        if (k <= 2) openReplies[k - 1] = r;
        // The zone score is read for the replies that take on the target
        // only (the material-offer rule); over all open replies it has no
        // reader and cost a quarter of a short analysis, so the overall
        // minimum stays at its start value.
        if (r.m_byTo == to) {
            const int16_t z = ScoreBlackKingZone(R);
            if (z < info.m_shLowestZoneScoreOnTarget) info.m_shLowestZoneScoreOnTarget = z;
        }
        if (d == kFullDepth) {
            if (moved == BLACK_PAWN && IsBlackPawnPathBlocked(R, r.m_byTo, true)) blockedPawns.AddUnique(r.m_byFrom);
            else d = 3;
        }
        if (moved == BLACK_PAWN) {
            ++info.m_byPawnReplies;
            if ((mask & SH_DONTLETFIGUREUNBLOCK) && IsSquareHitFromListedSquare(n, r.m_byFrom))
                ++info.m_byDLFUPawnReplies;
        } else if (moved == BLACK_KING) {
            ++info.m_byKingReplies;
            if (IsEdge(r.m_byTo) && !IsCorner(r.m_byFrom)) ++info.m_byKingToEdgeReplies;
        } else {
            if (sweeping && RankOf(r.m_byTo) == 0 && n.m_aBoard[r.m_byFrom] != BLACK_PAWN &&
                IsTakenFreeByFirstRankRook(R, r.m_byTo))
                ++info.m_byFiguresEnPriseToRook;
            const bool counts = PieceValueByKind[taken & KIND_MASK] > 1 ||
                                (!IsSquareCapturableByWhitePawn(R, int8_t(FileOf(r.m_byTo)), int8_t(RankOf(r.m_byTo))) &&
                                 (!R.IsSquareAttackedByWhite(FileOf(r.m_byTo), RankOf(r.m_byTo)) ||
                                  R.IsSquareAttackedByBlack(FileOf(r.m_byTo), RankOf(r.m_byTo))));
            if (counts && (M.listCounts || info.m_byActiveFigureReplies == 0)) ++info.m_byActiveFigureReplies;
        }
        if (R.m_chWhiteChecker >= 0) {
            info.m_bCheckingReply = true;
            if (moved != BLACK_PAWN) {
                info.m_bCheckingReplyByFigure = true;
                if (!M.forSolve && bCheckReplySafety && !info.m_bCheckingReplyUnsafe)
                    info.m_bCheckingReplyUnsafe = ffm::IsLastMovedWhitePieceSafe(R) != 0;
            }
        }
        // A listed figure that leaves its square for one White cannot hold.
        if (mask & SH_DONTLETFIGUREUNBLOCK) {
            const uint8_t index = FindDontLetFigureUnblockIndex(*c, r.m_byFrom);
            if (index < 8) {
                const uint8_t listed = ctx.m_aDLFUSquares[index];
                const bool tested = ctx.m_bDLFUPerBoard ? KingDistance(r.m_byTo, listed) > 1 : r.m_byTo != listed;
                if (tested && !CanWhiteOccupySquareSafely(R, FileOf(r.m_byTo), RankOf(r.m_byTo)))
                    ++info.m_byDLFUFigureEscapes;
            }
        }
        const int checker = c->m_chBlackChecker;
        if (checker >= 0 && checker < 64 && c->m_aBoard[checker] == WHITE_QUEEN && !info.m_bCheckingQueenHarassed &&
            r.m_byTo != checker && moved != BLACK_QUEEN && DoesPieceAttackSquare(R, r.m_byTo, uint8_t(checker)) &&
            FewFigures() && IsCheckingQueenHarassed(*c, R, uint8_t(checker), r.m_byTo))
            info.m_bCheckingQueenHarassed = true;
        if (IsWhiteFigure(taken)) ++info.m_byFigureCaptureReplies;
        const uint8_t watched = info.m_byWatchedPawnSquare;
        if (watched != NO_SQUARE && watched < 64 && watched != from) {
            if (r.m_byTo == watched) {
                info.m_bWatchedPawnCaptured = true;
            } else if (!info.m_bWatchedPawnStopped && moved == BLACK_KING && watched < 56) {
                // The king steps next to the square in front of the pawn,
                // which White does not guard. On the seventh rank the pawn
                // may still get through by a safe capture promotion; the
                // push counts for nothing with the king beside its square.
                const uint8_t front = uint8_t(watched + 8);
                if (KingDistance(r.m_byTo, front) <= 1 && !R.IsSquareAttackedByWhite(FileOf(front), RankOf(front)) &&
                    (RankOf(watched) < 6 || !CanPawnPromoteSafelyFromSeventhRank(R, watched, true)))
                    info.m_bWatchedPawnStopped = true;
            }
        }
    }

    // 13. After the last reply.
    if (k == 0) {
        if (info.m_byLegalReplies == 0 && c->m_chBlackChecker == -1) info.m_bStalemate = true;
    } else if (k == 1) {
        const TMove& r = info.m_LastOpenReply;
        const uint8_t taken = c->m_aBoard[r.m_byTo];
        static constexpr uint8_t kOrder[32] = {0, 5, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2};
        if (!r.IsPass() && taken != NO_PIECE && kOrder[taken & KIND_MASK] > 1) {
            const bool pawnRetakes = move.PromotionKind() != 0 &&
                                     IsSquareCapturableByWhitePawn(*c, int8_t(FileOf(r.m_byTo)), int8_t(RankOf(r.m_byTo)));
            const bool kingEdge = c->m_aBoard[r.m_byFrom] == BLACK_KING && IsEdge(r.m_byTo) &&
                                  TryBlackKingMoveTo(*c, FileOf(r.m_byTo), RankOf(r.m_byTo)) != 0;
            if (!pawnRetakes && !kingEdge) info.m_bMaterialOffered = true;
        }
        if (!capture) {
            TChessboard* rp = PrepareChild(*c);
            TMove rm = r;
            const uint8_t made = rp ? MakeBlackMove(*rp, rm, false) : MOVE_REFUSED;
            info.m_bSingleReplyTest =
                static_cast<int8_t>(made) < 0 || (made != MOVE_REFUSED && TestReplyUnderDontLetFigureUnblock(*rp));
        }
    } else if (k == 2 && bQuick) {
        return Restart<Mates, M>(n, info, bCountUnpinned, bCheckReplySafety);
    } else if (k == 2) {
        k = LookCloserAtTwoReplies(n, *c, info, openReplies);
    }

    // 14. Closing.
    if (info.m_bMaterialOffered && info.m_byCapturesOfMovedPiece == 0 && info.m_byFarCapturesOfMovedPiece == 0 &&
        IsLoneWhiteHeavyPieceEnPrise(*c) <= 1)
        info.m_bMaterialOffered = false;
    if (allMated) return 0;

    // 15. Full depth: Black's pawn moves beside his king all lose to a mate
    // in one while Black keeps a free move elsewhere.
    if (d == kFullDepth && !info.m_bMaterialOffered && c->m_chBlackChecker < 0 &&
        !CanBlackOccupySquareSafely(*c, FileOf(to), RankOf(to)) && !ThreatensMateInOne(*c)) {
        TMove legal[NODE_MOVE_LIST_SIZE];
        std::copy(replies, replies + count, legal);
        const uint8_t nLegal = c->FilterLegalBlackMoves(legal, count);
        const uint8_t bk = c->BlackKingSquare();
        bool refuted = true, freeMove = false;
        for (uint8_t i = 0; i < nLegal && refuted; ++i) {
            const TMove& r = legal[i];
            const uint8_t piece = c->m_aBoard[r.m_byFrom];
            if (piece == BLACK_PAWN) {
                if (KingDistance(r.m_byFrom, bk) != 1 && KingDistance(r.m_byTo, bk) != 1) continue;
                TChessboard* rp = PrepareChild(*c);
                if (!rp) break;
                TMove rm = r;
                const uint8_t made = MakeBlackMove(*rp, rm, false);
                if (made == MOVE_REFUSED) continue;
                refuted = static_cast<int8_t>(made) >= 0 && IsMateInOne(*rp);
            } else if (piece == BLACK_KING || !IsBlackFigureBlocked(*c, r.m_byFrom, true, true)) {
                freeMove = true;
            }
        }
        if (refuted && freeMove) {
            info.m_bPawnMovesRefuted = true;
            // The pawns standing above a blocked one are blocked too.
            for (uint8_t i = 0; i < blockedPawns.m_byCount; ++i) {
                const uint8_t above = uint8_t(blockedPawns.m_aSquares[i] + 8);
                if (above < 64 && c->m_aBoard[above] == BLACK_PAWN && blockedPawns.m_byCount < 23)
                    blockedPawns.AddUnique(above);
            }
            info.m_lstBlockedPawnSquares = blockedPawns;
        }
    }
    return int16_t(k);
}

constexpr TEvaluationMember kPlain{false, false};
constexpr TEvaluationMember kInList{true, false};
constexpr TEvaluationMember kForSolve{false, true};

}  // namespace

bool IsEvenDistanceRepetition(const TChessboard& pos) {
    const int searchPlies = SearchPlies(pos);
    const TChessboard* q = &pos;
    for (int distance = 2;; distance += 2) {
        q = TwoBackReversibly(q);
        if (!q) return false;
        if (distance < 4 || !IsSameForRepetition(*q, pos)) continue;
        const int r = q->m_shPliesLeft;
        return ((r ^ pos.m_shPliesLeft) & 1) == 0 && r <= searchPlies && r != 0;
    }
}

int16_t EvaluateWhiteCandidateMove(TChessboard& n, TCandidateMoveInfo& info, uint8_t bQuick, bool bCountUnpinned,
                                   uint8_t, bool bCheckReplySafety) {
    return EvaluateT<PlainMates, kPlain>(n, info, bQuick, bCountUnpinned, bCheckReplySafety);
}
int16_t EvaluateWhiteCandidateMoveSweepingRook(TChessboard& n, TCandidateMoveInfo& info, uint8_t bQuick,
                                               bool bCountUnpinned, uint8_t, bool bCheckReplySafety) {
    return EvaluateT<SweepMates, kPlain>(n, info, bQuick, bCountUnpinned, bCheckReplySafety);
}
int16_t EvaluateWhiteCandidateMoveInList(TChessboard& n, TCandidateMoveInfo& info, uint8_t bQuick,
                                         bool bCountUnpinned, uint8_t, bool bCheckReplySafety) {
    return EvaluateT<PlainMates, kInList>(n, info, bQuick, bCountUnpinned, bCheckReplySafety);
}
int16_t EvaluateWhiteCandidateMoveSweepingRookInList(TChessboard& n, TCandidateMoveInfo& info, uint8_t bQuick,
                                                     bool bCountUnpinned, uint8_t, bool bCheckReplySafety) {
    return EvaluateT<SweepMates, kInList>(n, info, bQuick, bCountUnpinned, bCheckReplySafety);
}
int16_t EvaluateWhiteCandidateMoveForSolve(TChessboard& n, TCandidateMoveInfo& info, uint8_t bQuick,
                                           bool bCountUnpinned, uint8_t, bool bCheckReplySafety) {
    return EvaluateT<PlainMates, kForSolve>(n, info, bQuick, bCountUnpinned, bCheckReplySafety);
}
