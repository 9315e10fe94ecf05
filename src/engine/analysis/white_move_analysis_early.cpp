// The early phases of the white-move analysis: the promotion follow-up, the
// global-register flag, the tablebase answer, and the promotion race after
// a capture.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_guards.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_promotion_paths.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/packed_buffer.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_cache.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/analysis/tablebase_keys.h"
#include "engine/analysis/white_move_analysis_frame.h"
#include "stores/tablebase/lichess_cache.h"
#include "stores/tablebase/lichess_query.h"
#include "stores/tablebase/lichess_settings.h"

using namespace core::detail;

namespace white_move_analysis {

namespace {

int Abs(int v) { return v < 0 ? -v : v; }

// The flags are stored signed, so the bit work is done on an unsigned copy and cast back; the
// other bits keep their values.
void SetSearchFlag(TChessboard& b, uint16_t bit, bool on) {
    b.m_shSearchFlags = int16_t(on ? (uint16_t(b.m_shSearchFlags) | bit) : (uint16_t(b.m_shSearchFlags) & ~bit));
}

// The piece counts leave out the two kings, hence the start at 2: a board with every count at zero
// gives 2.
int CountMen(const TChessboard& b) {
    int men = 2;
    for (const uint8_t n : b.m_aPieceCounts) men += n;
    return men;
}

// Step 1: after a white queen promotion Black cannot take back, the queen is
// kept (SH_SAVEQUEEN/ROOK).
void ApplyPromotionFollowUp(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    // Passes from 2 on run without this heuristic, and a node that already carries the bit is left
    // alone.
    if (b.m_byPass >= 2 || (b.m_nHeuristics & SH_SAVEQUEENROOK)) return;
    // White must own exactly one piece besides king and pawns; together with the promotion test
    // below this singles out the new queen.
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] != 1) return;
    if (!b.m_pParent || !b.m_pParent->m_pParent) return;
    // The parent's last move is White's promotion and this board's last move is Black's reply. A
    // reply landing on the promotion square took the queen, so nothing is left to keep.
    const TMove& promotion = b.m_pParent->m_LastMove;
    if (promotion.PromotionKind() != KIND_QUEEN || b.m_LastMove.m_byTo == promotion.m_byTo) return;
    const uint8_t bk = b.BlackKingSquare();
    // The king is lifted while its flights are counted, so that it does not shield the squares
    // behind it from a white line piece.
    const uint8_t flights = WithSquareEmptied(b, bk, [&] { return CountBlackKingFlightSquares(b); });
    // No flight at all rules the heuristic out. A single flight is enough only if Black also has a
    // pawn that can move.
    if (flights == 0 || (flights < 2 && !HasMobileBlackPawn(b))) return;
    uint8_t list[24];
    if (b.ListBlackAttackersOfSquareWithXRay(FileOf(promotion.m_byTo), RankOf(promotion.m_byTo), list) != 0) return;
    // The bit goes in before the parameters are recomputed, so that the call sees the new
    // heuristic set.
    b.m_nHeuristics |= SH_SAVEQUEENROOK;
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Step 5: the tablebase's answer (asked in the background, read from the
// client's map) shortens and rescores the list, or answers the node.
bool ApplyTablebaseAnswer(TAnalysisFrame& f, int* answer) {
    TChessboard& b = f.board;
    QueryLichess(b);  // an answer that arrives later serves later lookups
    const std::optional<TLichessAnswer> entry = FindLichessCacheEntry(b);
    if (!entry) return false;
    TLichessMoveMap map;
    GroupLichessMovesByMateKey(&*entry, map, b);
    // From here on the list may be shorter, so the frame's count and its score copies must be
    // renewed together; index i in aLichessScores belongs to move i of the filtered list.
    f.nCount = FilterMovesByLichessKeys(b, f.pMoves, f.nCount, map);
    for (int i = 0; i < f.nCount; ++i) f.aLichessScores[i] = uint8_t(f.pMoves[i].m_chScore);
    f.bLichessScores = true;
    // Without an exact mate key the node is not answered, but the shortened list and its scores
    // stay in the frame for the later search.
    if (!HasExactLichessMateKey(map)) return false;
    uint8_t winning = 0;
    // The selection may change the list once more, which is why the scores are copied a second
    // time before the result is judged.
    f.nCount = SelectLichessWinningMoves(b, f.pMoves, f.nCount, map, &winning);
    for (int i = 0; i < f.nCount; ++i) f.aLichessScores[i] = uint8_t(f.pMoves[i].m_chScore);
    if (winning == 0) return false;
    // The caller may pass null when it needs only the yes or no; the return value is true either
    // way.
    if (answer) *answer = winning;
    return true;
}

}  // namespace

// Tells whether the search must do without the global register here. Every return path also writes
// SF_GLOBAL_REGISTER_AT_HAND as the opposite of the returned value, so a call changes the board's
// flags and a new path must keep the two in step.
bool IsGlobalRegisterOutOfReach(TChessboard& b, bool mayProbe) {
    const uint32_t memoryRatio = GetGlobalRegisterSettings().m_nMaxMemRatioForPrecalculatedData.load();
    const uint8_t* c = b.m_aPieceCounts;
    bool onlyKings = true;
    for (const uint8_t n : b.m_aPieceCounts) onlyKings = onlyKings && n == 0;
    if (b.m_shPliesLeft >= 11 && memoryRatio != 0) {
        if (onlyKings) {
            SetSearchFlag(b, SF_GLOBAL_REGISTER_AT_HAND, false);
            return true;
        }
        // With probing forbidden the guard holds null, and control falls through to the lookup
        // among the loaded position types at the end. The same happens when the probe finds
        // nothing.
        TGlobalRegisterAccessGuard found(mayProbe ? FindGlobalRegisterForSearch(b) : nullptr);
        if (TGlobalRegister* reg = found.Get()) {
            const bool onDisk = reg->IsReadFromDisk() || (reg->GetPackedBuffer() && reg->GetPackedBuffer()->IsOnDisk());
            // A register on disk counts as out of reach with 11 or 12 plies left; from 13 plies on
            // it is used like one in memory.
            if (onDisk && b.m_shPliesLeft < 13) {
                SetSearchFlag(b, SF_GLOBAL_REGISTER_AT_HAND, false);
                return true;
            }
            SetSearchFlag(b, SF_GLOBAL_REGISTER_AT_HAND, true);
            return false;
        }
    }
    // Too few plies remain: fewer than 3 in any case, and 3 or 4 when White has no queen. With a
    // queen, 3 plies still go on to the lookup below.
    if (b.m_shPliesLeft < 3 || (b.m_shPliesLeft <= 4 && c[PC_WQ] == 0)) {
        SetSearchFlag(b, SF_GLOBAL_REGISTER_AT_HAND, false);
        return true;
    }
    const TGlobalRegister* loaded = FindLoadedPositionType(b);
    // Only a register that is fully loaded, not read from disk and not packed counts as being in
    // memory.
    const bool inMemory = loaded && loaded->IsLoaded() && !loaded->IsReadFromDisk() && !loaded->IsPacked();
    SetSearchFlag(b, SF_GLOBAL_REGISTER_AT_HAND, inMemory);
    return !inMemory;
}

namespace {
// Gives -1 when no service is installed or the board has no problem attached; callers test for
// values above zero, so -1 means the problem sets no level of its own.
int16_t ProblemTablebaseLevels(const TChessboard& b) {
    const auto problemLevels = GetLichessProblemServices().m_pfnLichessLevels;
    return problemLevels && b.m_pProblem ? problemLevels(b.m_pProblem) : int16_t(-1);
}
}  // namespace

bool AreTablebaseAnswersInUse(const TChessboard& b) {
    return GetLichessSettings().m_shLichessLevels.load() > 0 || ProblemTablebaseLevels(b) > 0;
}

bool IsProbeGateOpen(const TChessboard& b) {
    // The exact proof of a key takes no answer on trust, and neither does
    // the last pass: an answer from outside may shorten the passes under
    // heuristics, never the search that stands for them all.
    if (b.m_pSearchContext != nullptr && b.m_pSearchContext->m_bExactProof) return false;
    if (b.m_byPass >= 2) return false;
    // Counts full moves, so Black's reply belongs to the same number as White's move: 0 or 1 ply
    // played gives 0, 2 or 3 plies give 1.
    const int played = (b.m_shPliesTotal - b.m_shPliesLeft) / 2;
    const int16_t levels = GetLichessSettings().m_shLichessLevels.load();
    const int16_t own = ProblemTablebaseLevels(b);
    // The general level or the problem's own level is enough; the wider of the two decides how
    // deep in the tree answers are asked for.
    if (!(played < levels || (own > 0 && played < own))) return false;
    // Seven men, kings included, is the most the Lichess tablebase covers.
    if (CountMen(b) > 7) return false;
    // The remaining depth needed grows as the depth left shrinks. In a 21-ply search, 17 plies
    // left means 2 moves played and 2 * 2 + 13 = 17, still open; 15 left means 3 played and 19
    // needed, so the gate is closed.
    return b.m_shPliesLeft >= 2 * played + 13;
}

// The promotion follow-up runs even if the gate is closed. The register is looked up only behind
// the gate, so a closed gate leaves its flag untouched, and the tablebase is asked only where the
// register cannot serve. True means the node is answered.
bool RunEarlyAnswers(TAnalysisFrame& f, int* answer) {
    TChessboard& b = f.board;
    ApplyPromotionFollowUp(b);
    if (!IsProbeGateOpen(b)) return false;
    if (!IsGlobalRegisterOutOfReach(b, true)) return false;
    return ApplyTablebaseAnswer(f, answer);
}

// ---------------------------------------------------------------- promotion race

namespace {

// Looks at the target square on the parent's board, before the move was made. A move from a square
// to itself is not counted, and a board without a parent has no capture.
bool WasCapture(const TChessboard& p) {
    if (!p.m_pParent) return false;
    const TMove& m = p.m_LastMove;
    return m.m_byFrom != m.m_byTo && p.m_pParent->m_aBoard[m.m_byTo] != NO_PIECE;
}

// The pawn on s may not leave its line to the white king (the edge rule: a
// pawn on an edge the king does not share cannot be pinned; a push along
// the king's file never breaks the pin).
bool IsPromotionStoppedByPin(const TChessboard& b, int s, int t) {
    const int f = FileOf(uint8_t(s)), r = RankOf(uint8_t(s)), kf = b.m_byWhiteKingFile, kr = b.m_byWhiteKingRank;
    // Only a pawn sharing a file, rank or diagonal with its king can be pinned, so the costlier
    // pin test is kept for last.
    if (!(f == kf || r == kr || Abs(f - kf) == Abs(r - kr))) return false;
    const bool edge = f == 0 || f == 7 || r == 0 || r == 7;
    // Example: a pawn on a7 and a king on f2 share a diagonal (5 files, 5 ranks apart), but no
    // square lies beyond a7 for a pinning piece, so the answer is no.
    if (edge && !(((f == 0 || f == 7) && kf == f) || ((r == 0 || r == 7) && kr == r))) return false;
    if (f == kf && FileOf(uint8_t(t)) == f) return false;
    return b.IsPinnedToWhiteKing(uint8_t(f), uint8_t(r));
}

// Target t of the pawn on s, with the pawn already lifted.
bool IsPromotionTargetHeld(TChessboard& b, int s, int t) {
    const uint8_t tf = FileOf(uint8_t(t)), tr = RankOf(uint8_t(t));
    const bool nextToKing = KingDistance(uint8_t(t), b.BlackKingSquare()) == 1;
    bool held;
    if (b.m_chBlackChecker < 0 || b.m_chBlackChecker == t) {
        uint8_t capturer;
        // The promoted piece stands if the black king is not beside it or White covers the square,
        // and if no other black piece can take there.
        held = !(nextToKing && !b.IsSquareAttackedByWhite(tf, tr)) && !b.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &capturer);
        if (!held && t != s + 8 && IsSquareCapturableByWhitePawn(b, int8_t(tf), int8_t(tr))) {
            // A second pawn covers the capture square: at most one taker left.
            const int other = FileOf(uint8_t(s)) < tf ? s + 2 : s - 2;
            if (other >= 48 && other < 56 && b.m_aBoard[other] == WHITE_PAWN) {
                uint8_t list[24];
                held = WithSquareEmptied(b, uint8_t(other), [&] {
                    return b.ListBlackPiecesCapturingOnSquareWithXRay(tf, tr, list) <= 1;
                });
            }
        }
    } else {
        // With a checker standing elsewhere only the black king's own capture is weighed, and the
        // king is lifted so that white lines running through its square count as cover.
        held = !(nextToKing && !b.IsAttackedByWhiteWithSquareLifted(tf, tr, b.BlackKingSquare()));
    }
    return held && !IsPromotionStoppedByPin(b, s, t);
}

// True as soon as one pawn on the seventh rank (squares 48 to 55) has a promotion that Black
// cannot undo by taking and no pin forbids.
bool HasSettlingSeventhRankPromotion(TChessboard& b) {
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = FileOf(uint8_t(s));
        int targets[3], n = 0;
        if (b.m_chWhiteChecker >= 0) {
            const int c = b.m_chWhiteChecker;
            // In check, the only promotion considered is one that takes the checker on the eighth
            // rank. The file tests stop a wrap round the edge: 48 + 7 is h7, not a neighbour of
            // a7.
            if (c < 64 && c >= 56 && ((f > 0 && c == s + 7) || (f < 7 && c == s + 9))) targets[n++] = c;
        } else {
            if (b.m_aBoard[s + 8] == NO_PIECE) targets[n++] = s + 8;
            if (f > 0 && (b.m_aBoard[s + 7] & COLOUR_BLACK)) targets[n++] = s + 7;
            if (f < 7 && (b.m_aBoard[s + 9] & COLOUR_BLACK)) targets[n++] = s + 9;
        }
        for (int i = 0; i < n; ++i)
            if (WithSquareEmptied(b, uint8_t(s), [&] { return IsPromotionTargetHeld(b, s, targets[i]); })) return true;
    }
    return false;
}

bool HasSettlingSixthRankPawn(TChessboard& b) {
    for (int s = 40; s < 64; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        if (s >= 48) return false;  // no sixth-rank pawn left
        const int f = FileOf(uint8_t(s));
        const uint8_t bkf = b.m_byBlackKingFile, bkr = b.m_byBlackKingRank;
        // A black king on the back rank beside the pawn's file touches both squares ahead of the
        // pawn. Ranks count from zero, so 6 and 7 are the seventh and eighth: White must cover
        // both without the pawn's help, and no other black piece may take on either.
        if (bkr == 7 && Abs(int(bkf) - f) == 1) {
            const bool ok = WithSquareEmptied(b, uint8_t(s), [&] {
                uint8_t g;
                return b.IsSquareAttackedByWhite(uint8_t(f), 6) && b.IsSquareAttackedByWhite(uint8_t(f), 7) &&
                       !b.FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t(f), 6, &g) &&
                       !b.FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t(f), 7, &g);
            });
            if (ok && !IsPromotionStoppedByPin(b, s, s + 8)) return true;
        }
        // Either way answers: the two-move routes are tried as well.
        int promotions[3], n = 0;
        // Collects the eighth-rank squares reachable in two moves: a capture on a neighbouring
        // file followed by a push, or two pushes. A pawn on d6 (43) can aim at c8 (58), e8 (60)
        // and d8 (59).
        for (const int side : {-1, 1}) {
            const int pf = f + side;
            if (pf < 0 || pf > 7) continue;
            if ((b.m_aBoard[SquareOf(unsigned(pf), 6)] & COLOUR_BLACK) && b.m_aBoard[SquareOf(unsigned(pf), 7)] == NO_PIECE)
                promotions[n++] = SquareOf(unsigned(pf), 7);
        }
        if (b.m_aBoard[s + 8] == NO_PIECE && b.m_aBoard[s + 16] == NO_PIECE) promotions[n++] = s + 16;
        for (int i = 0; i < n; ++i) {
            const int T = promotions[i], below = T - 8;
            // The first step lands directly below the goal, and a route is dropped if Black
            // attacks that square.
            if (b.IsSquareAttackedByBlack(FileOf(uint8_t(below)), RankOf(uint8_t(below)))) continue;
            uint8_t made;
            TChessboard* after = PlayOnChild<Side::White>(b, TMove{uint8_t(s), uint8_t(below), 0, 0}, made);
            if (!after) continue;
            // These tests run on the board after the first step, with Black to move: the goal must
            // be unattacked, no black piece may be able to come to its guard, and Black must have
            // no check, since answering it would cost White the promoting move.
            if (after->IsSquareAttackedByBlack(FileOf(uint8_t(T)), RankOf(uint8_t(T)))) continue;
            if (HasOtherBlackPieceToGuardSquare(*after, FileOf(uint8_t(T)), RankOf(uint8_t(T)))) continue;
            if (HasBlackCheckingMove(*after)) continue;
            return true;
        }
    }
    return false;
}

}  // namespace

// True if White keeps a promotion after each legal black move to the square. One unanswered reply
// or one escape makes it false; if Black has no such move the result is true.
bool DoesRecaptureLeavePromotion(TChessboard& b, uint8_t square) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    for (int i = 0; i < n; ++i) {
        if (replies[i].m_byTo != square) continue;
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, replies[i], result);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result)) return false;
        const bool inCheck = a->m_chWhiteChecker >= 0;
        const bool answered = HasSettlingSeventhRankPromotion(*a) ||
                              (!inCheck && a->m_shPliesLeft > 1 && HasSettlingSixthRankPawn(*a)) ||
                              (inCheck && HasPromotableWhitePawnOnSeventhRank(*a)) ||
                              HasWhitePawnPromotingInTime(*a);
        if (!answered) return false;
    }
    return true;
}

// True if every legal evasion is a king move that either goes nearer the edge or runs into a mate
// found by the mate-in-4 search. A king not in check gives false; a checked king without legal
// moves gives true.
bool IsCheckedKingDrivenToEdge(TChessboard& b) {
    if (b.m_chBlackChecker < 0) return false;
    TMove evasions[kMoveRoom];
    uint8_t n = b.GenerateBlackCheckEvasions(evasions);
    n = b.FilterLegalBlackMoves(evasions, n);
    const uint8_t king = b.BlackKingSquare();
    // A single checker Black can take ends the drive.
    if (b.m_chBlackChecker < 64)
        for (int i = 0; i < n; ++i)
            if (evasions[i].m_byTo == uint8_t(b.m_chBlackChecker)) return false;
    const auto edge = [](uint8_t s) { return std::min(EdgeDistanceTable[FileOf(s)], EdgeDistanceTable[RankOf(s)]); };
    for (int i = 0; i < n; ++i) {
        const TMove& m = evasions[i];
        // An evasion by another piece, such as a block, means the king is not being driven.
        if (m.m_byFrom != king) return false;
        // A step nearer the edge is accepted without a search; a step that keeps or raises the
        // distance must be met by a mate.
        if (edge(m.m_byTo) < edge(king)) continue;
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(b, m, result);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result) || !FindMateIn4WithTempRegister(*a)) return false;
    }
    return true;
}

// Sets bit 0x2 when, after a recent capture, the black king has a flight and White has no
// sufficient promotion threat. It only sets the bit, leaves the root alone and does nothing once
// the bit is there.
void TestPromotionRaceAfterCapture(TChessboard& b) {
    if ((b.m_shSearchFlags & 0x2) || b.m_shPliesLeft >= b.m_shPliesTotal) return;
    if (!WasCapture(b) && !(b.m_pParent && WasCapture(*b.m_pParent))) return;
    const uint8_t* c = b.m_aPieceCounts;
    int pieces = 0;
    for (const uint8_t n : b.m_aPieceCounts) pieces += n;
    bool gate = pieces <= 5;
    // The counts omit the kings, so the first gate means up to 7 men. The second takes 8 to 12 men
    // without queens or rooks, at most two minor pieces a side, and only if one of the last two
    // moves took more than a pawn.
    if (!gate && pieces + 2 >= 8 && pieces + 2 <= 12 && c[PC_WQ] + c[PC_WR] + c[PC_BQ] + c[PC_BR] == 0 &&
        c[PC_WB] + c[PC_WN] <= 2 && c[PC_BB] + c[PC_BN] <= 2) {
        auto figureTaken = [](const TChessboard& p) {
            return WasCapture(p) && (p.m_pParent->m_aBoard[p.m_LastMove.m_byTo] & KIND_MASK) > KIND_PAWN;
        };
        gate = figureTaken(b) || (b.m_pParent && figureTaken(*b.m_pParent));
    }
    if (!gate || !HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank)) return;
    bool setFlag;
    if (b.IsWhiteToMove()) {
        if (HasSettlingSeventhRankPromotion(b)) return;
        if (b.m_chWhiteChecker >= 0) setFlag = !HasPromotableWhitePawnOnSeventhRank(b);
        else setFlag = b.m_shPliesLeft == 1 || !HasSettlingSixthRankPawn(b);
    } else {
        if (c[PC_WP] == 0) {
            setFlag = true;
        } else {
            TMove moves[kMoveRoom];
            const uint8_t n = GenerateBlackMoveList(b, moves);
            bool made = false;
            setFlag = false;
            // One black reply that escapes or leaves White without a promotion threat is enough,
            // so the loop stops there. Refused moves do not count.
            for (int i = 0; i < n && !setFlag; ++i) {
                uint8_t result;
                TChessboard* after = PlayOnChild<Side::Black>(b, moves[i], result);
                if (result == MOVE_REFUSED) continue;
                made = true;
                if (IsEscape(result) || !HasWhitePawnThreateningPromotion(*after)) setFlag = true;
            }
            // Without a playable black move no reply has shown a threat, so the flag is set here
            // as well.
            if (!made) setFlag = true;
        }
    }
    if (setFlag) SetSearchFlag(b, 0x2, true);
}

}  // namespace white_move_analysis
