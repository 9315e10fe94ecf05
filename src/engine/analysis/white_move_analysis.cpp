// The white-move analysis: frame, path decision, deep path and main path.
#include "engine/analysis/white_move_analysis.h"

#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/line_tests.h"
#include "engine/run/problem_access.h"
#include "engine/predicates/promotion_races.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/forced_mate/services.h"
#include "engine/mate/mate_search.h"
#include "engine/analysis/move_hints.h"
#include "engine/mate/node_context.h"
#include "engine/mate/register_probes.h"
#include "engine/analysis/white_move_analysis_deep.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;
using namespace node_support;

namespace white_move_analysis {

// Orders White's moves for the search: each candidate gets a key in m_chScore, the list is sorted
// with the smallest key first, and the returned count says how many leading moves to keep.
// AnalyseWhiteMoves tries the early answers, settles the node's features and lets ChooseDeepPath
// pick one of two scorings. The deep path uses unsigned keys with 255 for a dropped move, the main
// path signed keys with 127 for an illegal one. The deep path can hand its list over by returning
// -1, and the main path then judges every move afresh.
uint8_t DeepPathKey(int16_t score) {
    // A score of 7 gives key 7 and 400 gives 253, the same key as -1 and -3 below. Other negative
    // scores, such as -5, end at 0, the front of the list.
    if (score >= 0) return uint8_t(score < 253 ? score : 253);
    if (score == -2) return 254;  // kept behind everything
    if (score == -3 || score == -1) return 253;
    return 0;  // no wrap past the best key
}

// Key 0 would wrap to 255, the drop mark, and 255 must stay so that dropped moves remain at the
// tail. Otherwise the order holds, except that 1 joins 0.
uint8_t ShiftDeepPathKey(uint8_t key) { return key == 0 || key == 255 ? key : uint8_t(key - 1); }

// The same rule for signed keys: -128 would wrap to the far end, and 127 marks moves that the kept
// count leaves out.
int8_t ShiftMainPathKey(int8_t key) { return key == -128 || key == 127 ? key : int8_t(key - 1); }

// Squares 48 to 55 are the seventh rank, tried from the a-file on, so with several such pawns the
// one on the lowest file is returned.
uint8_t FindSafelyPromotingPawn(TChessboard& b) {
    for (uint8_t p = 48; p < 56; ++p)
        if (CanPawnPromoteSafelyFromSeventhRank(b, p)) return p;
    return NO_SQUARE;
}

// Lists below 25 are left whole and no cut goes under 25: 40 moves become 32, while 30 would
// become 24 and are held at 25.
uint8_t CutWorstMoves(uint8_t kept) {
    if (kept < 25) return kept;
    const int cut = 4 * kept / 5;
    return uint8_t(cut > 25 ? cut : 25);
}

}  // namespace white_move_analysis

using namespace white_move_analysis;

namespace {

// Raised for the call, lowered on every return.
struct TNestingGuard {
    // A reference to the caller's counter, not a copy, so the counter must outlive the guard.
    uint8_t& m_byNesting;
    explicit TNestingGuard(uint8_t& nesting) : m_byNesting(nesting) { ++m_byNesting; }
    ~TNestingGuard() { --m_byNesting; }
};

// The deep path reads the signed score byte as unsigned, so 255 is stored as -1. A signed sort
// would put such dropped moves near the front, which is why this path sorts with
// SortMovesByUnsignedScore.
uint8_t Key(const TMove& m) { return uint8_t(m.m_chScore); }
void SetKey(TMove& m, uint8_t key) { m.m_chScore = int8_t(key); }

// ------------------------------------------------------------ set-up

// ------------------------------------------------------------ hints

// A pawn's diagonal step onto an empty square took a pawn en passant.
bool CapturedByMove(const TChessboard& node, const TChessboard& after, const TMove& m) {
    if (node.m_aBoard[m.m_byTo] != NO_PIECE) return true;
    return after.m_aBoard[m.m_byTo] == WHITE_PAWN && FileOf(m.m_byFrom) != FileOf(m.m_byTo);
}

// Each field is a condition that can be left open, by -1, 0, false or an empty value, except the
// target square, which must always match. `node` is the position before the move and `after` the
// one reached by it; mixing them up would test the wrong board.
bool HintMatches(const TMoveHint& h, const TChessboard& node, TChessboard& after, const TMove& m, int16_t key) {
    if (h.m_chTo != int8_t(m.m_byTo)) return false;
    if (h.m_chFrom != -1 && h.m_chFrom != int8_t(m.m_byFrom)) return false;
    if (h.m_chCapture != -1 && h.m_chCapture != (CapturedByMove(node, after, m) ? 1 : 0)) return false;
    if (h.m_byPiece != 0 && h.m_byPiece != node.m_aBoard[m.m_byFrom]) return false;
    // The hint names the least check it wants: 0 for none, 1 for one checker, 2 for several. A
    // double check therefore also satisfies a hint that asks for 1.
    const int level = after.m_chBlackChecker == -1 ? 0 : after.m_chBlackChecker == SEVERAL_SQUARES ? 2 : 1;
    if (level < h.m_byCheckLevel) return false;
    if (h.m_byPromotion != 0 && h.m_byPromotion != m.PromotionKind()) return false;
    if (h.m_bIndication && !MatchStoredIndication(node, key, after)) return false;
    // A line length of 3 passes 4 to the matcher. A length of 1 would pass 0 and leave nothing to
    // compare, so lengths below 2 are not tested.
    if (!h.m_vMoves.empty() && h.m_shLineLength >= 2 &&
        !DoesLineMatchStoredMoves(h.m_vMoves, node, 2 * h.m_shLineLength - 2))
        return false;
    if (!h.m_sPattern.empty() && !DoesBoardRowMatchPattern(node, h.m_sPattern)) return false;
    // Asked of the position after the move, because it is Black's capture on the target square
    // that rules the hint out.
    if (h.m_bSafeTarget && CanBlackCaptureOnSquare(after, FileOf(m.m_byTo), RankOf(m.m_byTo))) return false;
    return true;
}

// The first matching hint of the move's own list, then of key 0, decides;
// `letters` gets the pattern's letter count for a Letters verdict.
enum class THintVerdict { None, Last, First, Letters };
THintVerdict MatchHints(const TAnalysisFrame& f, TChessboard& after, const TMove& m, uint8_t& letters) {
    const TMoveHints& hints = *f.pHints;
    // The list for the current move number comes first, so its first match hides whatever the
    // general list under key 0 holds.
    for (const int16_t key : {f.shMoveNumber, int16_t(0)}) {
        const std::vector<TMoveHint>* list = FindMoveHintsForDepth(hints, key);
        if (list)
            for (const TMoveHint& h : *list) {
                if (!HintMatches(h, f.board, after, m, key)) continue;
                if (h.m_bLast) return THintVerdict::Last;
                if (h.m_sPattern.empty()) return THintVerdict::First;
                letters = CountLetters(h.m_sPattern);
                // A pattern without letters ends the search with None, even if a later hint would
                // match. A single letter ranks like a hint without a pattern.
                if (letters == 0) return THintVerdict::None;
                return letters == 1 ? THintVerdict::First : THintVerdict::Letters;
            }
        if (f.shMoveNumber == 0) break;  // the key-0 list is looked up once only
    }
    return THintVerdict::None;
}

// The expectations are indexed by the from-square, so there is at most one expected move for each
// square, and the piece standing there must still be the expected one.
bool MatchesExpectedMove(const TAnalysisFrame& f, const TMove& m) {
    const TMoveHints& h = *f.pHints;
    const TChessboard& b = f.board;
    return h.m_abyExpectedPiece[m.m_byFrom] != NO_PIECE && h.m_abyExpectedPiece[m.m_byFrom] == b.m_aBoard[m.m_byFrom] &&
           h.m_abyExpectedTarget[m.m_byFrom] == int8_t(m.m_byTo) &&
           (h.m_chExpectedKingSquare == 0xFF || h.m_chExpectedKingSquare == b.BlackKingSquare());
}

}  // namespace

// ------------------------------------------------------------ path decision

bool white_move_analysis::ChooseDeepPath(TAnalysisFrame& f) {
    TChessboard& b = f.board;
    const uint8_t* c = b.m_aPieceCounts;
    const uint32_t mask = b.m_nHeuristics;
    // A forced-mate search takes the deep path before any other rule is read, except at the root
    // when White has two figures or fewer.
    if ((mask & SH_FINDFORCEDMATE) && (!f.AtRoot() || f.nWhiteFigures > 2)) return true;
    const int R = c[PC_WR], Q = c[PC_WQ], B = c[PC_WB], N = c[PC_WN], P = c[PC_WP];
    const int q = c[PC_BQ], r = c[PC_BR], bb = c[PC_BB], n = c[PC_BN];
    const bool onEdge = (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
    const int distance = KingDistance(b.WhiteKingSquare(), b.BlackKingSquare());
    const uint8_t bk = b.BlackKingSquare();
    // Kept as a lambda so that the king is lifted and its flights counted only in the rules that
    // ask for it.
    auto flights = [&] { return int(WithSquareEmptied(b, bk, [&] { return CountBlackKingFlightSquares(b); })); };
    const int adjacent = CountBlackPiecesAroundSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank);

    for (int attempt = 0; attempt < 2; ++attempt) {
        // Read on every attempt: the retry below clears flag 0x4.
        const int16_t sf = b.m_shSearchFlags;
        // Step 2: the rule loop; `false` below means "go to step 3".
        const int verdict = [&]() -> int {  // 1 deep, 0 step 3
            if (((sf & 0x2) && (sf & 0x4) && f.nWhiteQueens == 0) || f.nWhiteFigures == 0 ||
                (mask & SH_CAPTUREKNIGHT) || (sf & 0x8) || (b.m_shBoardFlags & 0x1000))
                return 0;
            if ((sf & 0x100) && Q == 0 && !onEdge && R + B + N < 2 && flights() > 1) return 0;
            if (sf & 0x2) {
                if (R + Q == 0 && f.nBlackFigures == 0 && !HasKingConfinementHeuristic(b, true)) return 0;
                if (R + Q == 0 && !onEdge && flights() >= 3) return 0;
            }
            if ((b.m_byOneColorPlay & 3) + f.chQueenEndingState > 0 || f.bLoneFigureWin || f.bPawnEndingUnclear ||
                f.chPawnEndingClass != 0 || (f.bNearHorizon && R + Q < 2))
                return 0;
            // Stored in the frame as 0 or 1. RunMainPath computes it only when it finds 255, so a
            // node that gets this far does not repeat the test there.
            f.chLockedPawns = IsLockedPawnFortress(b) ? 1 : 0;
            if (f.chLockedPawns) return 0;
            // Two or more heavy pieces always go deep. With none, White needs two minor pieces or
            // a black king with fewer than three flights: a lone knight against three flights goes
            // to step 3.
            if (R + Q != 1) return (R + Q >= 2 || B + N >= 2 || flights() < 3) ? 1 : 0;
            // From here White has exactly one rook or queen, and after this line at most one minor
            // piece beside it.
            if (B + N >= 2) return 1;
            const int pawnsNear = analysis::CountWhitePawnsNearBlackKing(b);
            if (R == 1) {
                if (pawnsNear > 1) return 1;
                if (onEdge) return (distance < 5 || pawnsNear != 0 || adjacent > 1) ? 1 : 0;
                const int fl = flights();
                // With three flights, two black neighbours and the kings 5 apart this fails; at
                // distance 3 it goes deep. Fewer than two flights are enough alone.
                if (fl < 5 && (fl < 2 || adjacent > (fl > 2 ? fl : 2) || distance < 4)) return 1;
                return 0;
            }
            // Q == 1, R == 0.
            if (onEdge && B == 0 && N < 2 && bb + n == 1 && q + r == 0 && distance > 4 && pawnsNear == 0 && adjacent == 0)
                return 0;
            if (!onEdge && distance > 3 && bb + n < 2 && q + r == 0 && pawnsNear == 0 && adjacent == 0) return 0;
            if (!onEdge && P + B == 0 && !(mask & 0x80044)) return 0;
            // Past this line White has a queen, one bishop and no knight, and Black has neither
            // queen nor rook.
            if (B != 1 || (onEdge && distance < 4) || q + r != 0) return 1;
            // The tracked square is used only while tracking is on and it names a real square;
            // otherwise the board is searched. The result can be negative, hence the test before
            // its use.
            const int bishop = b.m_bPieceSquaresTracked && b.m_aWhiteBishopSquares[0] < 64
                                   ? b.m_aWhiteBishopSquares[0]
                                   : FirstSquareHolding(b, WHITE_BISHOP);
            if (bishop >= 0 && !IsWhiteBishopTrappedAfterCaptures(b, uint8_t(bishop)) &&
                CanBishopReachBlackKingBox(b, uint8_t(bishop), bk) && HasBishopStepToCentreOrKing(b, uint8_t(bishop)))
                return 1;
            const int queen = WhiteQueenSquareOf(b);
            // With one flight left, a queen two steps from a king without black neighbours gives t
            // = 1 and step 3; in the other cases t = 2 and the deep path follows.
            const int t = (queen >= 0 && KingDistance(uint8_t(queen), bk) == 2 && adjacent == 0) ? 1 : 2;
            return flights() < t ? 1 : 0;
        }();
        if (verdict == 1) return true;
        // Black has just promoted to a rook or queen that White cannot take:
        // the promotion-race flags no longer describe the position, so the
        // rules run once more without flag 0x4.
        if (attempt == 0 && b.m_pParent && (b.m_LastMove.m_byPromotion & 0x8) && (sf & 0x2) && (sf & 0x4) &&
            R + Q == 0 && !b.IsSquareAttackedByWhite(FileOf(b.m_LastMove.m_byTo), RankOf(b.m_LastMove.m_byTo))) {
            // The flag is cleared in the position itself, not in the local copy, so it stays
            // cleared for whatever runs after this decision.
            b.m_shSearchFlags = int16_t(b.m_shSearchFlags & ~0x4);
            continue;
        }
        break;
    }
    // The wrong-bishop pawn ending: White's bishop cannot help the rook pawn.
    if (f.nBlackFigures == 0 && N + R + Q == 0 && P > 0 && c[PC_BP] > 0 && B > 0 &&
        (B < 2 || b.AreWhiteBishopsOnSameColour()) && AreAllWhitePawnsOnOneRookFile(b)) {
        // The scan goes upwards from square 0 and all white pawns share one file, so the first
        // pawn met is the rearmost. One bishop is enough, since several have been found to stand
        // on the same colour.
        int lowest = -1, bishop = -1, pawnFile = -1;
        for (int s = 0; s < 64; ++s) {
            if (b.m_aBoard[s] == WHITE_PAWN && lowest < 0) lowest = s, pawnFile = s & 7;
            if (b.m_aBoard[s] == WHITE_BISHOP && bishop < 0) bishop = s;
        }
        if (lowest >= 0 && bishop >= 0 && (pawnFile == 0 || pawnFile == 7) &&
            SquareColour(uint8_t(bishop)) != SquareColour(SquareOf(unsigned(pawnFile), 7))) {
            // The file next to the rook file: b for a-pawns, g for h-pawns. A white pawn on a4
            // with black pawns on a5 and b6 fulfils both searches below.
            const int side = pawnFile == 0 ? 1 : 6;
            bool above = false, beside = false;
            for (int rank = RankOf(uint8_t(lowest)) + 1; rank < 8; ++rank)
                above = above || b.m_aBoard[SquareOf(unsigned(pawnFile), unsigned(rank))] == BLACK_PAWN;
            for (int rank = RankOf(uint8_t(lowest)) + 1; rank < 8; ++rank)
                beside = beside || b.m_aBoard[SquareOf(unsigned(side), unsigned(rank))] == BLACK_PAWN;
            if (above && beside) return true;
        }
    }
    return false;
}

namespace {

// ------------------------------------------------------------ deep path

bool IsCheckingMove(const TChessboard& b, const TMove& m) { return b.DoesWhiteMoveGiveCheck(m); }

// Counts from the front only, so the list must be sorted already. Keys 3, 3, 5, 5, 5 give 2, and
// an empty list gives 0.
int CountLeadingEqualScores(const TMove* moves, int count) {
    int n = count > 0 ? 1 : 0;
    while (n < count && moves[n].m_chScore == moves[0].m_chScore) ++n;
    return n;
}
// Looks at neighbouring entries only, so equal keys form one run just in a sorted list. Keys 3, 3,
// 5, 5, 5 give 3.
int LongestEqualScoreRun(const TMove* moves, int count) {
    int best = 0;
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && moves[j].m_chScore == moves[i].m_chScore) ++j;
        if (j - i > best) best = j - i;
        i = j;
    }
    return best;
}

// The key-figure rule: a move of the key figure off its line to the black
// king, with no second line piece behind it and no hint for it.
bool LeavesKeyFigureLine(const TAnalysisFrame& f, const TMove& m) { return LeavesKeyFigureLine(f.board, f.aKeyFigure[0], m); }

// Within the horizon and without a promoting pawn: the replies need only the
// quick evaluation unless a queen and a pawn close in on the black king on
// its last ranks; black defenders of the king's zone, or few white figures
// bearing on it, keep it quick.
bool IsQuickEvaluationEnough(const TChessboard& b) {
    if (b.m_aPieceCounts[PC_WQ] && b.m_byBlackKingRank >= 6 && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 2 &&
        HasWhitePawnReadyToPromoteNearBlackKing(b))
        return false;
    TSmallSquareList defenders{};
    defenders.Clear();
    if (ListBlackDefendersOfBlackKingZone(b, defenders) != 0) return true;
    return CountWhiteFiguresReachingBlackKingZone(b) < 3;
}

// Returns the kept count, or -1 to hand the sorted list over to the main path.
int RunDeepPath(TAnalysisFrame& f) {
    TChessboard& b = f.board;
    TSearchContext& ctx = *b.m_pSearchContext;
    // RunMainPath writes 0 to the same field, so after a handover by -1 it no longer names this
    // path.
    ctx.m_bAnalyseDeepPath = 1;
    const uint32_t mask = b.m_nHeuristics;
    const bool sweeping = (mask & SH_SWEEPINGWHITEROOK) != 0;
    const uint8_t* c = b.m_aPieceCounts;
    TMove* moves = f.pMoves;
    const int count = f.nCount;

    // Features computed once.
    const uint8_t promotionPawn = FindSafelyPromotingPawn(b);
    // The candidate list is lent to the next call through the context and withdrawn right after
    // it, so that the context keeps no pointer into the caller's array.
    ctx.m_pAnalysisSavedMoves = moves;
    ctx.m_byAnalysisSavedMoveCount = uint8_t(count);
    const bool uncapturableCheck = HasCandidateCheckWithUncapturableChecker(b);
    ctx.m_pAnalysisSavedMoves = nullptr;
    ctx.m_byAnalysisSavedMoveCount = 0;
    const int16_t kingZoneScore = ScoreBlackKingZone(b);
    bool unpinnedFigures = false;
    for (int s = 0; s < 64 && !unpinnedFigures; ++s) {
        const uint8_t code = b.m_aBoard[s];
        unpinnedFigures = (code == WHITE_ROOK || code == WHITE_BISHOP || code == WHITE_KNIGHT) &&
                          !b.IsPinnedToWhiteKing(FileOf(s), RankOf(s));
    }
    // When White is in check, any capture that can be played at all also ends the check. One is
    // enough; checkReplySafety is set only if White is in check and none is found.
    bool captureAnswersCheck = false;
    if (b.m_chWhiteChecker >= 0)
        for (int i = 0; i < count && !captureAnswersCheck; ++i) {
            const TMove& m = moves[i];
            if (m.IsPass() || b.m_aBoard[m.m_byTo] == NO_PIECE) continue;
            uint8_t made;
            captureAnswersCheck = PlayOnChild<Side::White>(b, m, made) != nullptr;
        }
    const bool checkReplySafety = b.m_chWhiteChecker >= 0 && !captureAnswersCheck;
    const bool ffm = (mask & SH_FINDFORCEDMATE) && ctx.m_chFFMLevel >= 5 &&
                     c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] + c[PC_WB] + c[PC_BB] + c[PC_WN] + c[PC_BN] >= 9 &&
                     c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] >= 4;
    // A shorter horizon lets fewer nodes use the quick evaluation: with 30 plies left it is
    // possible under 41, but not under 21 or 15. The sweeping rook's limit goes before the
    // forced-mate one.
    const int horizon = sweeping ? 15 : ffm ? 21 : 41;
    const bool quick = b.m_shPliesLeft <= horizon && promotionPawn == NO_SQUARE && IsQuickEvaluationEnough(b);
    // Each TCandidateMoveInfo is new, so the results found once for the node are copied in before
    // every evaluation. `inList` picks the variants used for the tie-break in step 11.
    auto evaluate = [&](TCandidateMoveInfo& info, uint8_t bQuick, bool inList) {
        info.m_byCallerData = uncapturableCheck;
        info.m_byWatchedPawnSquare = promotionPawn;
        info.m_shCallerData = kingZoneScore;
        if (inList)
            return sweeping ? EvaluateWhiteCandidateMoveSweepingRookInList(b, info, bQuick, unpinnedFigures, 0, checkReplySafety)
                            : EvaluateWhiteCandidateMoveInList(b, info, bQuick, unpinnedFigures, 0, checkReplySafety);
        return sweeping ? EvaluateWhiteCandidateMoveSweepingRook(b, info, bQuick, unpinnedFigures, 0, checkReplySafety)
                        : EvaluateWhiteCandidateMove(b, info, bQuick, unpinnedFigures, 0, checkReplySafety);
    };

    TDeepPathFeatures features;
    ComputeDeepPathFeatures(f, features, promotionPawn);

    int dropped = 0;
    bool stalemateSeen = false;
    TMove stalemateMove{};
    // A restart judges every candidate again: the marks it counted so far
    // are counted again.
    const uint8_t markedBefore = f.pbyMarkedMoves ? *f.pbyMarkedMoves : 0;
    for (int i = 0; i < count; ++i) {
        TMove& m = moves[i];
        // 1. The key-figure rule (no evaluation).
        if (LeavesKeyFigureLine(f, m)) {
            bool hinted = false;
            if (f.bHintsForMove) {
                // The move has not been evaluated yet, so it is played here just to give the hints
                // a position. First or Letters rescues the move; Last does not.
                uint8_t made;
                TChessboard* after = PlayOnChild<Side::White>(b, m, made);
                uint8_t letters = 0;
                hinted = after && MatchHints(f, *after, m, letters) != THintVerdict::Last &&
                         MatchHints(f, *after, m, letters) != THintVerdict::None;
            }
            if (!hinted) {
                // At the root the move stays counted, behind the ordinary
                // keys up to 126: a first move is never dropped unsearched.
                if (f.AtRoot()) {
                    SetKey(m, 127);
                } else {
                    // Key 255 and the dropped count belong together: the sort moves these entries
                    // to the tail, and the first count - dropped moves are the kept ones.
                    SetKey(m, 255);
                    ++dropped;
                }
                continue;
            }
        }
        // 2. The evaluation.
        TCandidateMoveInfo info(m);
        int16_t r = evaluate(info, quick, false);
        if (r == CANDIDATE_REFUSED) {
            SetKey(m, 255);
            ++dropped;
            continue;
        }
        // 3. Stored hints and expected moves.
        if (f.byHintLevel) {
            bool decided = false;
            uint8_t key = 0;
            bool last = false;
            if (f.bHintsForMove && info.m_pAfterMove) {
                uint8_t letters = 0;
                switch (MatchHints(f, *info.m_pAfterMove, m, letters)) {
                case THintVerdict::Last: key = 253, last = decided = true; break;
                case THintVerdict::First: key = 0, decided = true; break;
                // With a maximum of 5 letters, a five-letter pattern gets key 1 and a two-letter
                // pattern key 4, so the fuller pattern is searched earlier.
                case THintVerdict::Letters: {
                    // Never onto the marks behind the ordinary keys.
                    const int k = f.pHints->m_byHintMaxLetters + 1 - letters;
                    key = uint8_t(k < 0 ? 0 : k > 252 ? 252 : k);
                    decided = true;
                    break;
                }
                case THintVerdict::None: break;
                }
            }
            // Expected moves are asked only when no stored hint has decided, so a Last verdict
            // stands.
            if (!decided && (b.m_shSearchFlags & int16_t(0x8000)) && MatchesExpectedMove(f, m)) key = 0, decided = true;
            if (decided) {
                f.bHintApplied = true;
                SetKey(m, key);
                // The hint replaces the key, but `continue` skips step 5, so the mark for a result
                // of 1 or less has to be set here. A Last hint gets none.
                if (r <= 1 && !last) {
                    if (!info.m_bReplyMatedInRegister) m.m_byPromotion |= 0x80;
                    f.Mark();
                }
                continue;
            }
        }
        // 4. Repetitions and stalemates go behind everything.
        if (f.bSafeMode && info.m_bRepetition) {
            SetKey(m, 254);
            continue;
        }
        if (r <= 0 && info.m_byLegalReplies == 0 && info.m_pAfterMove && info.m_pAfterMove->m_chBlackChecker == -1 &&
            !((mask & SH_ONECOLORPLAYPOSSIBLE) && (b.m_byOneColorPlay & 3))) {
            SetKey(m, 254);
            continue;
        }
        // Neither a king move nor a capture of the checker: such an answer to a check costs one
        // point. A result of 1 becomes 2 and no longer earns the mark that 1 or less gives.
        if (r >= 1 && b.m_chWhiteChecker >= 0 && b.m_aBoard[m.m_byFrom] != WHITE_KING &&
            m.m_byTo != uint8_t(b.m_chWhiteChecker))
            ++r;
        // 5. Marks.
        const bool marked = r <= 1 || info.m_bKingReplyAnswered;
        if (info.m_bKingReplyAnswered) m.m_byPromotion |= 0x80;
        // Both reasons for a mark can hold for one move; the else branch keeps Mark to a single
        // call for it.
        if (r <= 1) {
            if (!info.m_bReplyMatedInRegister) m.m_byPromotion |= 0x80;
            f.Mark();
        } else if (info.m_bKingReplyAnswered) {
            f.Mark();
        }
        if (r == 0 && info.m_bStalemate) stalemateSeen = true, stalemateMove = m;
        // 6. The score rules.
        int16_t s = r;
        uint8_t own = 0;
        // Key means that `own` is final and step 7 is skipped, Restart judges the whole list
        // again, and any other end leaves a score in `s` for step 7.
        const TDeepScoreEnd end = ScoreDeepPathCandidate(f, features, info, r, marked, s, own);
        if (end == TDeepScoreEnd::Key) {
            SetKey(m, own);
            continue;
        }
        if (end == TDeepScoreEnd::Restart) {  // once: the two-rooks feature stays on
            // The tallies must go back together with i. Otherwise moves dropped in both passes
            // would be counted twice and the kept count would come out too small.
            dropped = 0;
            stalemateSeen = false;
            if (f.pbyMarkedMoves) *f.pbyMarkedMoves = markedBefore;
            i = -1;
            continue;
        }
        // 7. The final key.
        s = int16_t(s + f.byHintLevel);
        // The division is a whole-number one: a stored 7 doubles the score, 3 leaves it, and 0 to
        // 2 make it 0, the front key. A stored 255 leaves the score alone. The values are indexed
        // by list position, so no sort may come before this.
        if (f.bLichessScores && f.aLichessScores[i] != 255) s = int16_t(s * ((f.aLichessScores[i] + 1) / 4));
        SetKey(m, DeepPathKey(s));
    }

    // 9. Hint shift and sort.
    if (f.byHintLevel && !f.bHintApplied && !f.bLichessScores && count)
        for (int i = 0; i < count; ++i) SetKey(moves[i], ShiftDeepPathKey(Key(moves[i])));
    const int kept = count - dropped;
    SortMovesByUnsignedScore(moves, unsigned(count));
    // Returned counts go through here so that the cut applies at each exit. The handover by -1
    // does not, since RunMainPath makes the cut itself.
    auto finish = [&]() -> int { return (mask & SH_SKIPWORSTWHITEMOVES) ? CutWorstMoves(uint8_t(kept)) : kept; };
    if (kept < 2) return finish();

    // 10. Front rules.
    const uint8_t bk = b.BlackKingSquare();
    // At least two moves share the best key and one stalemating move was remembered: if it is
    // among the ties behind the first, it changes places with the first.
    if (Key(moves[1]) == 0 && stalemateSeen) {
        for (int i = 1; i < kept && Key(moves[i]) == 0; ++i)
            if (TMove::IsSameMove(moves[i], stalemateMove)) {
                std::swap(moves[0], moves[i]);
                break;
            }
    } else {
        const int edgeSum = EdgeDistanceTable[b.m_byBlackKingFile] + EdgeDistanceTable[b.m_byBlackKingRank];
        const int t0 = moves[0].m_byTo, t1 = moves[1].m_byTo;
        // Squares off the rim: 9 is b2 and 54 is g7, and the file test removes rim squares between
        // them, such as 16 (a3).
        auto inner = [](int t) { return t >= 9 && t <= 54 && (t & 7) != 0 && (t & 7) != 7; };
        const bool corner = (bk == 0 || bk == 7 || bk == 56 || bk == 63);
        if (!corner && edgeSum <= 2 && moves[0].m_byFrom == moves[1].m_byFrom && b.m_aBoard[moves[0].m_byFrom] == WHITE_QUEEN &&
            Key(moves[0]) == Key(moves[1]) && inner(t0) && inner(t1)) {
            // In a list of just two moves the index falls back to 1, which keeps the read inside
            // the array. That key equals the first one, so the function finishes here.
            if (kept < 3 && Key(moves[2 < count ? 2 : 1]) <= Key(moves[0])) return finish();
            const int d = (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0 ? 2 : 1;
            auto manhattan = [&](int t) { return std::abs((t & 7) - int(b.m_byBlackKingFile)) + std::abs((t >> 3) - int(b.m_byBlackKingRank)); };
            if ((mask & SH_FINDFORCEDMATE) && c[PC_WP] == 0 && c[PC_WQ] == 1 && c[PC_WB] == 1 && c[PC_WR] + c[PC_WN] == 0 &&
                manhattan(t0) == d && manhattan(t1) == d) {
                const uint8_t cf = ClampToInnerCoordinate(b.m_byBlackKingFile), cr = ClampToInnerCoordinate(b.m_byBlackKingRank);
                auto uncovered = [&](int t) {
                    return CountUncoveredSquaresOnRay(b, cf, cr, int8_t((t & 7) - cf), int8_t((t >> 3) - cr));
                };
                // Both keys are equal, so the swap leaves the list sorted. The queen move whose
                // ray has fewer uncovered squares goes first.
                if (uncovered(t0) > uncovered(t1)) std::swap(moves[0], moves[1]);
            }
        }
    }

    // 11. A long run of equal leading keys: the list member breaks the tie.
    if (kept < 6) return finish();
    const int run = CountLeadingEqualScores(moves, kept);
    if (Key(moves[0]) >= 5 && run >= 6) {
        // Wider than the quick flag above: the horizon is 41 in every mode, and
        // IsQuickEvaluationEnough is not asked.
        const uint8_t runQuick = b.m_shPliesLeft <= 41 && promotionPawn == NO_SQUARE;
        bool differ = false;
        for (int i = 0; i < run; ++i) {
            TCandidateMoveInfo info(moves[i]);
            evaluate(info, runQuick, true);
            // An active-figure count never reaches the marks behind the keys.
            SetKey(moves[i], info.m_byActiveFigureReplies < 253 ? info.m_byActiveFigureReplies : 252);
            differ = differ || Key(moves[i]) != Key(moves[0]);
        }
        // Only the run is sorted again. Its keys are now reply counts, on another scale than the
        // keys behind it, so a sort of the whole list would mix the two.
        if (differ) SortMovesByUnsignedScore(moves, unsigned(run));
    }

    // 12. At the root with few figures and a flat list: the main path decides.
    const int figures = c[PC_WQ] + c[PC_BQ] + c[PC_WR] + c[PC_BR] + c[PC_WB] + c[PC_BB] + c[PC_WN] + c[PC_BN];
    // With 20 kept moves the limit is 14, so at least 15 must share one key. A checking first move
    // keeps the deep order.
    if (f.AtRoot() && kept >= 16 && figures <= 3 && LongestEqualScoreRun(moves, kept) > kept * 7 / 10 &&
        !IsCheckingMove(b, moves[0]))
        return -1;
    return finish();
}

// ------------------------------------------------------------ main path

// The run state is a stop for all threads, read again under its lock.
bool IsStopForAll(const TSolveRun* run) {
    // The plain reads come first, so the lock is taken only when a stop already shows. Without a
    // run there is no stop.
    if (!run || run->RunState() != RUNSTATE_STOP || run->RunStateThread() != RUNSTATE_ALL_THREADS) return false;
    int16_t thread = 0;
    return run->RunStateLocked(&thread) > 2 && thread == RUNSTATE_ALL_THREADS;
}

// Returns the count to search (the unsorted count after a stop).
uint8_t RunMainPath(TAnalysisFrame& f) {
    TChessboard& b = f.board;
    b.m_pSearchContext->m_bAnalyseDeepPath = 0;
    if (f.chLockedPawns == 255) f.chLockedPawns = IsLockedPawnFortress(b) ? 1 : 0;
    TMainPathFeatures features;
    ComputeMainPathFeatures(f, features);
    TMove* moves = f.pMoves;
    const int count = f.nCount;
    int kept = count;
    for (int i = 0; i < count; ++i) {
        if (IsStopForAll(RunOf(b))) return f.nCount;

        TMove& m = moves[i];
        TChessboard* after = PrepareChild(b);
        // The move is made from a copy, so making it cannot alter the list entry.
        TMove made = m;
        if (!after) {
            m.m_chScore = 0;  // no slot to judge it in: kept, unjudged
            continue;
        }
        if (!MakeWhiteMove(*after, made)) {
            // 127 is the highest signed key, so an illegal move sorts to the tail, and the lowered
            // count leaves it out.
            m.m_chScore = 127;
            --kept;
            continue;
        }
        if (f.bSafeMode && after->m_pParent && after->m_pParent->m_pParent && IsEvenDistanceRepetition(*after)) {
            // Unlike an illegal move, a repetition stays in the count, just ahead of the 127
            // entries.
            m.m_chScore = 126;
            continue;
        }
        if ((b.m_byOneColorPlay & 3) == 0) {
            // The registers speak before the hints. A value above 0 puts the move near the front
            // with -127, 0 puts it at 125 among the last, and a negative value leaves it to the
            // steps below.
            const int8_t v = int8_t(ProbeRegistersForNode(*after));
            if (v >= 0) {
                m.m_chScore = v > 0 ? -127 : 125;
                continue;
            }
            // The probe played replies on the slot below: the position
            // after the move is still the one in `after`.
        }
        if (f.byHintLevel) {
            if (f.bHintsForMove) {
                uint8_t letters = 0;
                const THintVerdict verdict = MatchHints(f, *after, m, letters);
                if (verdict != THintVerdict::None) {
                    f.bHintApplied = true;
                    if (verdict == THintVerdict::Last) m.m_chScore = 125;
                    else if (verdict == THintVerdict::First) m.m_chScore = -128;
                    else {
                        // -128 + (level - n), never wrapping onto the drop mark.
                        const int k = -128 + (f.byHintLevel - letters);
                        // With level 5, two letters give -125 and four give -127. More letters
                        // than the level would fall below -128 and are held there.
                        m.m_chScore = int8_t(k < -128 ? -128 : k > -2 ? -2 : k);
                    }
                    continue;
                }
            }
            if ((b.m_shSearchFlags & int16_t(0x8000)) && MatchesExpectedMove(f, m)) {
                f.bHintApplied = true;
                m.m_chScore = -128;
                continue;
            }
        }
        bool restart = false;
        const int8_t key = ScoreMainPathCandidate(f, features, i, m, *after, restart);
        if (restart) {  // once per call: every candidate is judged again
            // The second pass takes illegal moves off again, so the count must start from the full
            // list.
            kept = count;
            i = -1;
            continue;
        }
        m.m_chScore = key;
    }
    if (f.byHintLevel && !f.bHintApplied && !f.bLichessScores && count)
        for (int i = 0; i < count; ++i) moves[i].m_chScore = ShiftMainPathKey(moves[i].m_chScore);
    SortMovesBySignedScore(moves, unsigned(count));
    // The cut shortens the list from its tail, so it has to follow the sort.
    if (b.m_nHeuristics & SH_SKIPWORSTWHITEMOVES) kept = CutWorstMoves(uint8_t(kept));
    return uint8_t(kept);
}

}  // namespace

uint8_t AnalyseWhiteMoves(TChessboard& board, uint8_t count, TMove* moves, bool* mateFound, uint8_t* markedCount,
                          bool light, bool* retryWithoutDLFU) {
    // Both outputs are optional and are reset before anything else, so no return leaves an old
    // value in them.
    if (mateFound) *mateFound = false;
    if (markedCount) *markedCount = 0;
    TSearchContext& ctx = *board.m_pSearchContext;
    // Made before the early answers, so every return below lowers the count again.
    TNestingGuard nesting(ctx.m_byWhiteMoveAnalysisNesting);
    TAnalysisFrame frame(board, count, moves, markedCount, light);
    frame.pbDLFUChosen = retryWithoutDLFU;
    int answer = 0;
    // An early answer returns without either path running; a nonzero answer is reported as a mate
    // found.
    if (RunEarlyAnswers(frame, &answer)) {
        if (mateFound) *mateFound = answer != 0;
        return frame.nCount;
    }
    // ChooseDeepPath reads its figure counts and ending classes from the frame and its flags from
    // the position, so both calls come before it.
    TestPromotionRaceAfterCapture(board);
    ComputeNodeFeatures(frame);
    if (ChooseDeepPath(frame)) {
        const int kept = RunDeepPath(frame);
        // 0 is a valid result, when every move was dropped; only the negative handover goes on to
        // the main path.
        if (kept >= 0) return uint8_t(kept);
    }
    return RunMainPath(frame);
}
