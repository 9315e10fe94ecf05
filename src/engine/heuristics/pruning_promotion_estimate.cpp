// How many moves White needs to make a new queen that Black cannot stop:
// the screen behind the deadline of the save-queen row. It follows at most
// one black reply per move and looks at captures one level deep; it is an
// estimate, never a proof.
#include <algorithm>

#include "engine/predicates/black_checks.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/free_to_capture.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/ordering/reply_strength.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/move_lists.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using core::detail::IsEscape;
using core::detail::IsWhitePieceFreeToCapture;
using core::detail::PlayBlackPass;

// Runs `test` with the square emptied and puts its man back (a raw lift:
// only attack scans run meanwhile, so the counts may stay as they are).
template <typename Test>
bool WithSquareEmptied(TChessboard& b, uint8_t square, Test&& test) {
    const uint8_t code = b.m_aBoard[square];
    b.m_aBoard[square] = NO_PIECE;
    const bool answer = test();
    b.m_aBoard[square] = code;
    return answer;
}

bool IsBlackMan(uint8_t code) { return (code & COLOUR_BLACK) != 0; }

// Plays a white move on the next ply slot; null when refused or no slot.
TChessboard* PlayWhite(TChessboard& b, uint8_t from, uint8_t to, uint8_t promotion = 0) {
    TChessboard* child = PrepareChild(b);
    if (child == nullptr) return nullptr;
    TMove move{from, to, promotion, 0};
    return MakeWhiteMove(*child, move) == MOVE_REFUSED ? nullptr : child;
}

// The moves of a white pawn on s onto the next rank: the push when White is
// not in check and the square ahead is empty, then the captures of a black
// man, left first, when White is not in check or the checker stands there.
template <typename Visit>
bool AnyPawnAdvance(const TChessboard& b, uint8_t s, Visit&& visit) {
    const uint8_t ahead = uint8_t(s + 8);
    const bool inCheck = b.m_chWhiteChecker >= 0;
    if (!inCheck && b.m_aBoard[ahead] == NO_PIECE && visit(ahead)) return true;
    for (const int df : {-1, 1}) {
        const int f = (s & 7) + df;
        if (f < 0 || f > 7) continue;
        const uint8_t t = uint8_t(ahead + df);
        if (!IsBlackMan(b.m_aBoard[t]) || b.m_aBoard[t] == BLACK_KING) continue;
        if (inCheck && b.m_chWhiteChecker != int8_t(t)) continue;
        if (visit(t)) return true;
    }
    return false;
}

// Black takes the white man on s: only the king when Black is in check by
// another piece; else the king on an unguarded square or any other piece.
bool CanBlackTakeOn(TChessboard& b, uint8_t s) {
    const bool kingNext = KingDistance(b.BlackKingSquare(), s) == 1;
    if (b.m_chBlackChecker >= 0 && b.m_chBlackChecker != int8_t(s)) {
        return kingNext && !WithSquareEmptied(b, b.BlackKingSquare(),
                                              [&] { return b.IsSquareAttackedByWhiteScan(FileOf(s), RankOf(s)); });
    }
    if (kingNext && !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return true;
    uint8_t by;
    return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(s), RankOf(s), &by);
}

// The run of a pawn on s to the eighth rank: no black man on the way and no
// square Black holds (where White holds a square, only a black man other than
// the king counts).
bool IsFreeRun(const TChessboard& b, uint8_t s) {
    for (unsigned t = s + 8u; t < 64; t += 8) {
        if (IsBlackMan(b.m_aBoard[t])) return false;
        const uint8_t f = FileOf(t), r = RankOf(t);
        const bool held = b.IsSquareAttackedByWhite(f, r) ? b.IsSquareAttackedByBlackExceptKing(f, r)
                                                          : b.IsSquareAttackedByBlack(f, r);
        if (held) return false;
    }
    return true;
}

// Black's queens and rooks, and its bishops, play no part in stopping a
// pawn: none on the board, or under SH_DONTLETFIGUREUNBLOCK every one of them
// a listed figure that is still held (the listed-figure counts, aliases
// CountFreedListedBlackQueens/Rooks/Bishops).
bool BlackHeavyPiecesIdle(TChessboard& b) {
    const int heavy = b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR];
    if (heavy == 0) return true;
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    return heavy == CountHeldListedBlackQueens(b) + CountHeldListedBlackRooks(b);
}
bool BlackBishopsIdle(TChessboard& b) {
    const int bishops = b.m_aPieceCounts[PC_BB];
    if (bishops == 0) return true;
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    return bishops == CountHeldListedBlackBishops(b);
}

// The pawn's own estimate (255 none) with White to move.
uint8_t PawnEstimate(TChessboard& b, uint8_t s, bool captures) {
    const int r = RankOf(s);
    if (BlackHeavyPiecesIdle(b)) {
        const bool applies = BlackBishopsIdle(b) || (r == 5 && !CanBlackStopSixthRankPawn(b, s));
        if (applies && IsFreeRun(b, s)) return uint8_t(7 - r);
    }
    // A run that does not apply or fails leaves the captures to try.
    if (!captures) return 255;
    uint8_t best = 255;
    for (const int df : {-1, 1}) {
        const int f = FileOf(s) + df;
        if (f < 0 || f > 7) continue;
        const uint8_t t = uint8_t(s + 8 + df);
        if (!IsBlackMan(b.m_aBoard[t]) || b.m_aBoard[t] == BLACK_KING) continue;
        // The king retakes unless it is too far or the target stays guarded
        // once the pawn has left its square.
        const bool kingCannot = KingDistance(b.BlackKingSquare(), t) > 1 ||
                                b.IsAttackedByWhiteWithSquareLifted(FileOf(t), RankOf(t), s);
        uint8_t by;
        if (!kingCannot || b.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &by)) continue;
        if (r == 6) return 1;
        TChessboard* child = PlayWhite(b, s, t);
        if (child != nullptr && EstimateWhitePromotionMoves(*child, false) != 255) best = uint8_t(7 - r);
    }
    return best;
}

}  // namespace

uint8_t EstimateWhitePromotionMoves(TChessboard& b, bool captures) {
    if (b.m_aPieceCounts[PC_WP] == 0) return 255;
    if (!b.IsWhiteToMove()) {
        // Black answers with a pass, or with its first accepted evasion.
        if (b.m_shPliesLeft == 0) return 255;
        TChessboard* next = nullptr;
        if (b.m_chBlackChecker < 0) {
            next = PlayBlackPass(b);
            if (next == nullptr) return 255;
        } else {
            TMove evasions[NODE_MOVE_LIST_SIZE];
            const uint8_t n = b.GenerateBlackCheckEvasions(evasions);
            for (uint8_t i = 0; i < n && next == nullptr; ++i) {
                TChessboard* child = PrepareChild(b);
                if (child == nullptr) return 255;
                const uint8_t made = MakeBlackMove(*child, evasions[i], false);
                if (made == MOVE_REFUSED) continue;
                if (IsEscape(made)) return 255;
                next = child;
            }
            if (next == nullptr) return 1;  // Black has no answer: lost already
        }
        return EstimateWhitePromotionMoves(*next, captures);
    }
    uint8_t best = 255;
    for (uint8_t s = 32; s < 64; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        if (RankOf(s) == 6) {
            // A seventh-rank pawn that promotes where Black cannot take, or
            // where only the king could and White guards the square.
            const bool promotes = AnyPawnAdvance(b, s, [&](uint8_t t) {
                return WithSquareEmptied(b, s, [&] {
                    if (!b.IsSquareAttackedByBlack(FileOf(t), RankOf(t))) return true;
                    return KingDistance(b.BlackKingSquare(), t) == 1 &&
                           b.IsSquareAttackedByWhiteScan(FileOf(t), RankOf(t));
                });
            });
            if (promotes) return 1;
        }
        best = std::min(best, PawnEstimate(b, s, captures));
    }
    return best;
}

uint8_t EstimateKingRecaptureThenPromotion(TChessboard& b, uint8_t target) {
    const int figures = b.m_aPieceCounts[PC_BQ] + b.m_aPieceCounts[PC_BR] + b.m_aPieceCounts[PC_BB] +
                        b.m_aPieceCounts[PC_BN];
    if (figures > 1 || (figures == 1 && b.m_aBoard[target] < BLACK_BISHOP)) return 255;
    const uint8_t wk = b.WhiteKingSquare();
    if (KingDistance(wk, target) != 1) return 255;
    if (WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(FileOf(target), RankOf(target)); }))
        return 255;
    TChessboard* child = PlayWhite(b, wk, target);
    return child == nullptr ? 255 : EstimateWhitePromotionMoves(*child, true);
}

bool CanBlackStopSixthRankPawn(TChessboard& b, uint8_t s) {
    const bool runs = AnyPawnAdvance(b, s, [&](uint8_t t) {
        if (!IsWhitePieceFreeToCapture(b, s, t)) return false;
        TChessboard* child = PlayWhite(b, s, t);
        return child != nullptr && !CanBlackStopSeventhRankPawn(*child, t);
    });
    return !runs;
}

bool CanBlackStopSeventhRankPawn(TChessboard& b, uint8_t s) {
    const uint8_t p = uint8_t(s + 8), pf = FileOf(p), pr = RankOf(p);
    const int f = FileOf(s);
    if (b.m_aBoard[p] != NO_PIECE) return true;
    if (CanBlackTakeOn(b, s)) return true;
    const bool left = f > 0 && b.m_aBoard[s - 1] == WHITE_PAWN;
    const bool right = f < 7 && b.m_aBoard[s + 1] == WHITE_PAWN;
    if (left && right) return false;  // three pawns abreast: one gets through
    uint8_t list[32];
    const uint8_t n = b.ListBlackPiecesCapturingOnSquareWithXRay(pf, pr, list);
    const bool pawnRetakes = IsSquareCapturableByWhitePawn(b, int8_t(pf), int8_t(pr));
    if (n > 0) {
        if (!pawnRetakes || n > 1) return true;
        if (left && CanBlackTakeOn(b, uint8_t(s - 1))) return true;
        if (right && CanBlackTakeOn(b, uint8_t(s + 1))) return true;
    }
    if (b.m_chBlackChecker >= 0) return false;
    if (!pawnRetakes) {
        // The guard is asked with the pawn gone (it may block a line to the
        // square); the tempo check runs on the real position, whose copies
        // must stay whole.
        if (WithSquareEmptied(b, s, [&] { return HasBlackPieceGuardingSquare(b, pf, pr); })) return true;
        return CanBlackGuardSquareWithTempoCheck(b, p);
    }
    const uint8_t retaker = left ? uint8_t(s - 1) : uint8_t(s + 1);
    const bool kingTakesRetaker = WithSquareEmptied(b, retaker, [&] {
        uint8_t other;
        if (b.FindWhitePieceAttackingSquare(pf, pr, &other)) return false;
        return KingDistance(b.BlackKingSquare(), retaker) == 1 &&
               !WithSquareEmptied(b, b.BlackKingSquare(), [&] {
                   return b.IsSquareAttackedByWhiteScan(FileOf(retaker), RankOf(retaker));
               });
    });
    if (kingTakesRetaker) return true;
    uint8_t takers[32];
    const uint8_t m = b.ListBlackNonKingPiecesCapturingOnSquare(FileOf(retaker), RankOf(retaker), takers);
    for (uint8_t i = 0; i < m; ++i) {
        const uint8_t code = b.m_aBoard[takers[i] & 63];
        if (code == BLACK_BISHOP || code == BLACK_QUEEN) return true;
    }
    if (b.m_shPliesLeft <= 2) return false;
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t c = GenerateBlackChecks(b, checks);
    for (uint8_t i = 0; i < c; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        const uint8_t made = MakeBlackMove(*child, checks[i], false);
        if (IsEscape(made)) return true;
        if (made != MOVE_REFUSED && DoesEveryWhiteAnswerLosePawn(*child, retaker)) return true;
    }
    return false;
}

bool DoesEveryWhiteAnswerLosePawn(TChessboard& b, uint8_t s) {
    if (b.m_shPliesLeft < 2) return false;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        if (MakeWhiteMove(*child, moves[i]) != MOVE_REFUSED && !CanBlackTakeOn(*child, s)) return false;
    }
    return true;
}

bool CanBlackGuardSquareWithTempoCheck(TChessboard& b, uint8_t p) {
    if (b.m_shPliesLeft <= 2) return false;
    const uint8_t pf = FileOf(p), pr = RankOf(p);
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t c = GenerateBlackChecks(b, checks);
    for (uint8_t i = 0; i < c; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        const uint8_t made = MakeBlackMove(*child, checks[i], false);
        if (IsEscape(made)) return true;
        if (made == MOVE_REFUSED || child->m_shPliesLeft <= 1) continue;
        TMove answers[NODE_MOVE_LIST_SIZE];
        const uint8_t n = node_support::GenerateAllWhiteMoves(*child, answers);
        bool guarded = true;
        for (uint8_t j = 0; j < n && guarded; ++j) {
            TChessboard* next = PrepareChild(*child);
            if (next == nullptr) return false;
            if (MakeWhiteMove(*next, answers[j]) == MOVE_REFUSED) continue;
            uint8_t by;
            guarded = next->FindBlackPieceCapturingOnSquare(pf, pr, &by) || HasBlackPieceGuardingSquare(*next, pf, pr);
        }
        if (guarded) return true;
    }
    return false;
}
