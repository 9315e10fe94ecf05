// The material tests that close the pruning test: endings in which White's
// material is judged unable to mate in the moves left. They are estimates
// (a king distance, a box of squares), so the frame never takes them as a
// proof: each cut is doubtful, and without heuristics none is taken.
#include <algorithm>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/capture_tests.h"
#include "engine/heuristics/endgame_cuts.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/side_traits.h"
#include "board/square_masks.h"
#include "engine/bookkeeping/material_verdicts.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/heuristics/pruning_rows.h"

namespace {

using core::detail::IsBlackFigure;
using core::detail::OnBoard;
using forced_mate::CountBlackKingFlightsKingLifted;

// Pieces in the box of `radius` around the black king (clipped to the board)
// for which `counts` holds; `lowRank` is the lowest rank index of the box.
template <typename Counts>
uint8_t CountInBlackKingBox(const TChessboard& b, int radius, int lowRank, Counts&& counts) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    uint8_t n = 0;
    for (int r = std::max(lowRank, 0); r <= std::min(kr + radius, 7); ++r)
        for (int f = std::max(kf - radius, 0); f <= std::min(kf + radius, 7); ++f)
            n += counts(b.m_aBoard[SquareOf(unsigned(f), unsigned(r))]) ? 1 : 0;
    return n;
}

// TChessboard::CountWhitePawnsAroundBlackKing: radius r + 1; a box that would
// start on the third rank starts on the second (a pawn there still races).
uint8_t CountWhitePawnsAroundBlackKing(const TChessboard& b, int r) {
    if (b.m_aPieceCounts[PC_WP] == 0) return 0;
    int low = b.m_byBlackKingRank - (r + 1);
    if (low == 2) low = 1;
    return CountInBlackKingBox(b, r + 1, low, [](uint8_t c) { return c == WHITE_PAWN; });
}

// TChessboard::CountBlackPawnsAroundBlackKing: radius r + 1.
uint8_t CountBlackPawnsAroundBlackKing(const TChessboard& b, int r) {
    if (b.m_aPieceCounts[PC_BP] == 0) return 0;
    return CountInBlackKingBox(b, r + 1, b.m_byBlackKingRank - (r + 1), [](uint8_t c) { return c == BLACK_PAWN; });
}


// TChessboard::CountBlackMenNextToBlackKing: black men other than the king
// in the 3 x 3 box.
uint8_t CountBlackMenNextToBlackKing(const TChessboard& b) {
    if (material::BlackFigures(b) == 0 && b.m_aPieceCounts[PC_BP] == 0) return 0;
    return CountInBlackKingBox(b, 1, b.m_byBlackKingRank - 1,
                               [](uint8_t c) { return (c & COLOUR_BLACK) && c != BLACK_KING; });
}

bool IsFilledByBlackMan(const TChessboard& b, int f, int r) {
    if (!OnBoard(f, r)) return true;
    const uint8_t c = b.m_aBoard[SquareOf(unsigned(f), unsigned(r))];
    return (c & COLOUR_BLACK) && c != BLACK_KING;
}

}  // namespace

// TChessboard::AreBlackFiguresHemmedIn: every black figure has each of its
// one-step targets filled with a black man (off the board counts as filled).
bool AreBlackFiguresHemmedIn(const TChessboard& b) {
    static constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    auto filled = [&](int f, int r, const int (*steps)[2], int n) {
        for (int i = 0; i < n; ++i)
            if (!IsFilledByBlackMan(b, f + steps[i][0], r + steps[i][1])) return false;
        return true;
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aBoard[s];
        if (!IsBlackFigure(c)) continue;
        const int f = s & 7, r = s >> 3;
        const uint8_t kind = c & KIND_MASK;
        if (kind == KIND_KNIGHT) {
            if (!filled(f, r, kKnight, 8)) return false;
            continue;
        }
        if ((kind & KIND_BISHOP) && !filled(f, r, kDiagonal, 4)) return false;
        if ((kind & KIND_ROOK) && !filled(f, r, kStraight, 4)) return false;
    }
    return true;
}

namespace {

// TChessboard::HasBlackQueenNoSafeSquare: every square the queen reaches
// (up to and including a white man) is covered by a white pawn, or attacked
// by White and not defended by Black with the queen's square emptied.
bool HasBlackQueenNoSafeSquare(TChessboard& b, uint8_t q) {
    const int qf = q & 7, qr = q >> 3;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            for (int f = qf + df, r = qr + dr; OnBoard(f, r); f += df, r += dr) {
                const uint8_t c = b.m_aBoard[SquareOf(unsigned(f), unsigned(r))];
                if (c & COLOUR_BLACK) break;
                bool covered = IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r));
                if (!covered && b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) {
                    b.m_aBoard[q] = NO_PIECE;
                    covered = !b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r));
                    b.m_aBoard[q] = BLACK_QUEEN;
                }
                if (!covered) return false;
                if (c != NO_PIECE) break;
            }
        }
    return true;
}

// TChessboard::IsBlackRookFreeAndSafe is the core's rook test against two
// minor pieces.
bool IsBlackRookFreeAndSafe(const TChessboard& b) { return IsBlackRookSafeFromMinorPieces(b); }

bool IsInCorner(uint8_t s) { return (s == 0 || s == 7 || s == 56 || s == 63); }

}  // namespace

int8_t EstimateMaterialVerdict(TChessboard& b, int32_t* code) {
    const uint8_t* n = b.m_aPieceCounts;
    const int L = b.m_shPliesLeft, m = (L + 1) / 2, e = BlackKingEdgeDistance(b), kd = KingsDistance(b);
    if (b.m_nHeuristics == 0 && b.m_shPliesTotal <= 5) return 0;
    auto cut = [code](int8_t verdict, int32_t reason) {
        *code = reason;
        return verdict;
    };
    // A white pawn on a rank from which it promotes within the moves left.
    const bool nearPromotion = (board_masks::SquaresWith(b, WHITE_PAWN) & board_masks::Ranks(std::max(1, 7 - m), 6)) != 0;
    const uint8_t blackFigures = material::BlackFigures(b);

    // A. Rook or nothing.
    bool toB = true;
    if (n[PC_WR] <= 1 && n[PC_WQ] == 0 && n[PC_WB] == 0 && n[PC_WN] == 0 && !nearPromotion) {
        if (HasBlackPieceNearBlackKing(b, uint8_t(L / 2 + 1)) || CountWhitePawnsAroundBlackKing(b, m + 1) > 1 ||
            kd + 2 * (e - 1) <= m)
            toB = false;  // on to G
        else
            return cut(2, -2);
    }
    bool toG = !toB;
    // B. One minor piece.
    if (toB && (n[PC_WQ] || n[PC_WR])) toG = true;
    if (!toG) {
        if (n[PC_WB] + n[PC_WN] == 1 && L >= 2) {
            const bool promotes = n[PC_WP] && !CanNoWhitePawnPromoteInTime(b);
            if (!promotes) {
                const bool pawnsByKing = n[PC_BP] && CountBlackPawnsAroundBlackKing(b, L / 2) != 0;
                if (!pawnsByKing && (blackFigures == 0 || CountBlackFiguresNextToBlackKing(b) == 0)) return cut(2, -3);
                const uint8_t flights = CountBlackKingFlightsKingLifted(b);
                if (e > 0 && flights > (kd == 3 ? 5 : 4)) return cut(1, -4);
                if (blackFigures && !AreBlackFiguresHemmedIn(b) && !IsInCorner(b.BlackKingSquare()) && flights > 2)
                    return cut(1, -5);
            }
        }
        // C. Bishops and knight far from the edge.
        const bool toE = n[PC_WB] > 2 || n[PC_WN] > 1 || e < m || HasBlackPieceNearBlackKing(b, uint8_t(L / 2 + 1)) ||
                         CountWhitePawnsAroundBlackKing(b, m + 1) != 0 || nearPromotion;
        if (!toE) return cut(2, -6);
        // E. Two knights.
        if (n[PC_WB] == 0 && n[PC_WN] == 2 && CountWhitePawnsAroundBlackKing(b, m + 1) == 0 && !nearPromotion &&
            CountBlackPiecesAroundBlackKing(b) + CountBlackPawnsNearBlackKing(b) <= 1 && kd > m + 1)
            return cut(2, -9);
    }
    // G. Without pawns and rooks.
    if (n[PC_WP] || n[PC_WR]) return 0;
    if (n[PC_WQ] == 0) {
        if (n[PC_WB] == 1 && n[PC_WN] == 1 && e >= 1 && CountBlackMenNextToBlackKing(b) <= 1 && kd + e > m)
            return cut(2, -10);
        if (n[PC_WB] == 2 && n[PC_WN] == 0 && n[PC_BP] <= 1 && e >= m) return cut(1, -11);
        if (n[PC_WB] + n[PC_WN] == 2 && n[PC_BR] > 0 && e > 0 && n[PC_BP] <= 1 && CountBlackMenNextToBlackKing(b) == 0 &&
            IsBlackRookFreeAndSafe(b))
            return cut(1, -12);
        return 0;
    }
    // H. Lone queen against a queen.
    if (n[PC_WQ] != 1 || n[PC_WN] || n[PC_WB] || n[PC_BQ] == 0 || kd < 4) return 0;
    const uint8_t q = FirstSquareWith(b, [](uint8_t c) { return c == BLACK_QUEEN; });
    if (q > 63) return 0;
    const uint8_t k = b.BlackKingSquare();
    const uint8_t flights = CountBlackKingFlightsKingLifted(b);
    if (KingDistance(q, k) == 1) {
        if (flights <= 2) return 0;
    } else if (flights < 4 || AreSquaresAligned(q, k)) {
        return 0;
    }
    if (HasBlackQueenNoSafeSquare(b, q)) return 0;
    if (!b.IsSquareAttackedByWhite(q & 7, q >> 3)) return cut(1, -13);
    return 0;
}

// TChessboard::HasBlackPawnNextToBlackKing.
bool HasBlackPawnNextToBlackKing(const TChessboard& b) {
    return CountInBlackKingBox(b, 1, b.m_byBlackKingRank - 1, [](uint8_t c) { return c == BLACK_PAWN; }) != 0;
}

TRowOutcome ReductionRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const uint8_t* n = b.m_aPieceCounts;
    const int figures = n[PC_WQ] + n[PC_BQ] + n[PC_WR] + n[PC_BR] + n[PC_WB] + n[PC_BB] + n[PC_WN] + n[PC_BN];
    if (b.m_shPliesLeft < 18 || n[PC_BP] > 3 || figures > 4 || n[PC_WN] > 1 || HasBlackPawnNextToBlackKing(b))
        return RowPasses();
    // The reduction changes the board: it runs on the record and the record
    // is put back whole.
    const TChessboard saved = b;
    // DoesGlobalRegisterDenyMateAfterReduction.
    const bool denied = IsNoMateInReducedPosition(b);
    b = saved;
    return denied ? DoubtfulCut(SH_REDUCTIONTOGLOBREGPOS) : RowPasses();
}

TRowOutcome MaterialRow(TPruneFrame& f) {
    // Without heuristics the estimates are not taken: a mask-0 pass must
    // give exactly the keys of a plain search.
    if (f.m_Board.m_nHeuristics == 0) return RowPasses();
    int32_t code = 0;
    // A "no mate" of these tests is an estimate too: it is cut as doubtful,
    // so that it is never stored as a proven no-mate.
    if (EstimateMaterialVerdict(f.m_Board, &code) != 0) return DoubtfulCut(code);
    return RowPasses();
}
