// Rows of the pruning test that judge from counts and distances, with at
// most a mate-in-one probe: three moves to mate (row 1), kings near
// (row 11), king near a corner (row 12) and the strict form of the black
// king kept surrounded (row 15).
#include <bit>
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "board/square_masks.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/predicates/white_captures.h"
#include "engine/bookkeeping/make_move.h"

namespace {

using forced_mate::CountBlackKingFlightsKingLifted;

uint8_t ParentFlightCount(TChessboard& b) {
    return b.m_pParent != nullptr ? CountBlackKingFlightsKingLifted(*b.m_pParent) : 0;
}

// Group 1 of the three-moves test: five half-moves left, at most one heavy
// piece, the black king with much room before and after the reply.
bool FiveHalfMovesCut(TChessboard& b, int heavy) {
    if (b.m_shPliesLeft != 5 || !b.m_bPieceSquaresTracked || heavy > 1) return false;
    for (int s = 32; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN) return false;
    const int e = BlackKingEdgeDistance(b);
    int need = 0, needParent = 0;
    if (heavy == 0 && e >= 2) need = 5, needParent = 5;
    else if (heavy == 0 && e == 1) need = 6, needParent = 5;
    else if (heavy == 1 && e >= 2) need = 6, needParent = 6;
    else if (heavy == 1 && e == 1 && b.m_aPieceCounts[PC_WQ] == 0) need = 7, needParent = 6;
    else return false;
    if (CountBlackKingFlightsKingLifted(b) < need) return false;
    return ParentFlightCount(b) >= needParent;
}

// Group 2: no heavy piece and few minor pieces, or no minor piece.
bool FewPiecesCut(TChessboard& b, int heavy, int minor) {
    const int m = WhiteMovesLeft(b), e = BlackKingEdgeDistance(b), kd = KingsDistance(b);
    const TChessboard* root = b.m_pSearchContext->m_pQuickerMateRootBoard;
    const TChessboard* q = root != nullptr ? root->m_pParent : nullptr;
    int men = 2;
    for (const uint8_t n : b.m_aPieceCounts) men += n;
    if (q != nullptr && q->m_shPliesLeft + 5 >= q->m_shPliesTotal && men < 8) return false;
    const uint16_t promotion = GetWhitePawnPromotionDistance(b);
    if (e == 0) {
        if (heavy + minor > 1 || kd < m + 2) return false;
        if (q != nullptr && q->m_shPliesLeft + 7 >= q->m_shPliesTotal) return false;
        if (CountBlackPiecesNearBlackKing(b) != 0) return false;
        const int kf = b.m_byBlackKingFile;
        for (int r = b.m_byBlackKingRank + 1; r <= 6; ++r)
            if (b.m_aBoard[SquareOf(unsigned(kf), unsigned(r))] == BLACK_PAWN) return false;
        if (CountWhitePawnsInWideBlackKingZone(b) != 0) return false;
        return b.m_aPieceCounts[PC_WP] == 0 || promotion > m + 1;
    }
    if (CountBlackPiecesAroundBlackKing(b) > 1 || CountWhitePawnsNearBlackKing(b) > 1) return false;
    if (CountBlackKingFlightsKingLifted(b) < 5 || CountFreeSquaresTwoFromBlackKing(b) < 12) return false;
    if (m > kd + e - 2) return false;
    return b.m_aPieceCounts[PC_WP] == 0 || promotion + 3 > m;
}

// Group 3: one heavy and one minor piece, fewer than nine half-moves.
bool HeavyAndMinorCut(TChessboard& b, int minor) {
    if (minor != 1 || b.m_shPliesLeft >= 9) return false;
    const int m = WhiteMovesLeft(b);
    if (KingsDistance(b) - 2 < m || BlackKingEdgeDistance(b) < m) return false;
    if (CountBlackPiecesAroundBlackKing(b) != 0 || GetWhitePawnPromotionDistance(b) < m) return false;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    int blockers = 0;
    for (int r = std::max(kr - 2, 0); r <= std::min(kr + 2, 7); ++r)
        for (int f = std::max(kf - 2, 0); f <= std::min(kf + 2, 7); ++f) {
            const uint8_t c = b.m_aBoard[SquareOf(unsigned(f), unsigned(r))];
            blockers += (c & COLOUR_BLACK) && c != BLACK_KING;
        }
    return blockers <= 1;
}

bool IsCornerSquare(uint8_t s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// TChessboard::IsPawnRaceWonAgainstLoneKing: against a bare king, White
// with two figures queens a pawn in the moves left.
bool IsPawnRaceWonAgainstLoneKing(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WP] == 0 || n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] < 2) return false;
    if (n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] + n[PC_BP] != 0) return false;
    const int m = (b.m_shPliesLeft + 1) / 2;
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && 7 - (s >> 3) <= m) return true;
    return false;
}

// TChessboard::CanWhitePromoteAgainstLoneKing.
bool CanWhitePromoteAgainstLoneKing(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WP] == 0 || n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] < 2) return false;
    const int blackMen = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] + n[PC_BP];
    if (blackMen == 0) return IsPawnRaceWonAgainstLoneKing(b);
    if (blackMen != 1) return false;
    // White takes Black's last man and then wins the race.
    for (uint8_t s = 0; s < 64; ++s) {
        if (!(b.m_aBoard[s] & COLOUR_WHITE)) continue;
        TMove captures[8];
        const uint8_t n = GenerateWhitePieceCaptures(b, s, captures);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = PrepareChild(b);
            if (child == nullptr) return false;
            if (MakeWhiteMove(*child, captures[i]) != MOVE_REFUSED && IsPawnRaceWonAgainstLoneKing(*child)) return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// Black holds the square: with a black check by another piece only the king
// counts (it must take on the square); otherwise the king beside an
// unguarded square, or any other black man that can capture there.
bool DoesBlackHoldSquare(TChessboard& b, uint8_t t) {
    const uint8_t k = b.BlackKingSquare();
    const bool kingBeside = KingDistance(k, t) == 1;
    if (b.m_chBlackChecker >= 0 && b.m_chBlackChecker != int8_t(t))
        return kingBeside && !b.IsAttackedByWhiteWithSquareLifted(t & 7, t >> 3, k);
    uint8_t capturer = 0;
    return (kingBeside && !b.IsSquareAttackedByWhite(t & 7, t >> 3)) ||
           b.FindBlackNonKingPieceCapturingOnSquare(t & 7, t >> 3, &capturer);
}

// The pawn on s may go to t without exposing its king.
bool DoesPinAllowPawnMove(const TChessboard& b, uint8_t s, uint8_t t) {
    const uint8_t k = b.WhiteKingSquare();
    if (!AreSquaresAligned(s, k)) return true;
    const int mf = (t & 7) - (s & 7), mr = (t >> 3) - (s >> 3);
    const int lf = (s & 7) - (k & 7), lr = (s >> 3) - (k >> 3);
    if (mf * lr == mr * lf) return true;  // along the line to the king
    return !b.IsPinnedToWhiteKing(s & 7, s >> 3);
}

// A capture onto t by the pawn on s that Black could answer still works when
// the pawn on the other side also takes on t and, with both pawns lifted,
// at most one black man can capture there.
bool IsPromotionCaptureBackedUp(TChessboard& b, uint8_t s, uint8_t t) {
    const int second = s == t - 9 ? t - 7 : t - 9;
    if (std::abs((second & 7) - (t & 7)) != 1 || b.m_aBoard[second] != WHITE_PAWN) return false;
    const TLiftedPiece lifted(b, uint8_t(second));
    uint8_t list[32];
    return b.ListBlackPiecesCapturingOnSquareWithXRay(t & 7, t >> 3, list) <= 1;
}

bool HasWorkingPromotion(TChessboard& b, uint8_t s) {
    const int f = s & 7;
    if (b.m_chWhiteChecker >= 0) {
        const int c = b.m_chWhiteChecker;
        if (c == 64 || c < 56 || !((f > 0 && c == s + 7) || (f < 7 && c == s + 9))) return false;
        bool held;
        {
            const TLiftedPiece lifted(b, s);
            held = DoesBlackHoldSquare(b, uint8_t(c));
        }
        return !held && DoesPinAllowPawnMove(b, s, uint8_t(c));
    }
    struct TTry {
        uint8_t m_byTarget;
        bool m_bCapture;
    };
    TTry tries[3];
    int n = 0;
    if (b.m_aBoard[s + 8] == NO_PIECE) tries[n++] = {uint8_t(s + 8), false};
    auto takeable = [&](int t) { return (b.m_aBoard[t] & COLOUR_BLACK) && b.m_aBoard[t] != BLACK_KING; };
    if (f > 0 && takeable(s + 7)) tries[n++] = {uint8_t(s + 7), true};
    if (f < 7 && takeable(s + 9)) tries[n++] = {uint8_t(s + 9), true};
    for (int i = 0; i < n; ++i) {
        const uint8_t t = tries[i].m_byTarget;
        bool held, backedUp = false;
        {
            const TLiftedPiece lifted(b, s);
            held = DoesBlackHoldSquare(b, t);
            if (held && tries[i].m_bCapture) backedUp = IsPromotionCaptureBackedUp(b, s, t);
        }
        if (!held && DoesPinAllowPawnMove(b, s, t)) return true;
        if (held && backedUp) return true;
    }
    return false;
}

}  // namespace

bool CanWhitePawnPromoteNow(TChessboard& b, uint8_t s) { return HasWorkingPromotion(b, s); }

bool IsWhitePawnMoveFreeOfPin(const TChessboard& b, uint8_t s, uint8_t t) { return DoesPinAllowPawnMove(b, s, t); }

bool HasWhitePawnPromotingNow(TChessboard& b) {
    for (uint8_t s = 48; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && HasWorkingPromotion(b, s)) return true;
    return false;
}

uint16_t GetWhitePawnPromotionDistance(const TChessboard& b) {
    // Pawns on the second to seventh rank; the black pawns that count stand
    // in front of one, up to the seventh rank.
    uint64_t pawns = board_masks::SquaresWith(b, WHITE_PAWN) & board_masks::Ranks(1, 6);
    if (pawns == 0) return 0xFFFF;
    const uint64_t blackPawns = board_masks::SquaresWith(b, BLACK_PAWN);
    constexpr uint64_t kFileA = 0x0101010101010101ull;
    uint16_t best = 0xFFFF;
    for (; pawns != 0; pawns &= pawns - 1) {
        const int s = std::countr_zero(pawns), f = s & 7, r = s >> 3;
        const uint64_t front = blackPawns & board_masks::Ranks(r + 1, 6);
        const bool ahead = (front & (kFileA << f)) != 0;
        const uint64_t sides = (f > 0 ? kFileA << (f - 1) : 0) | (f < 7 ? kFileA << (f + 1) : 0);
        const bool beside = (front & sides) != 0;
        best = std::min(best, uint16_t(7 - r + (ahead && !beside ? 2 : 0)));
    }
    return best;
}

TRowOutcome ThreeMovesToMateRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const uint8_t* n = b.m_aPieceCounts;
    const int heavy = n[PC_WQ] + n[PC_WR], minor = n[PC_WB] + n[PC_WN];
    bool cut = FiveHalfMovesCut(b, heavy);
    if (!cut && heavy <= 1 && b.m_shPliesLeft < 15) {
        if ((heavy == 0 && minor <= 2) || minor == 0)
            cut = FewPiecesCut(b, heavy, minor);
        else
            cut = HeavyAndMinorCut(b, minor);
    }
    return cut ? DoubtfulCut(SH_3MOVESTOMATE) : RowPasses();
}

TRowOutcome AreKingsNearRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const uint8_t* n = b.m_aPieceCounts;
    if (b.m_pParent != nullptr && b.m_pParent->m_LastMove.PromotionKind() != 0) return RowPasses();
    if (n[PC_WQ] >= 2) return RowPasses();
    if (n[PC_WQ] == 1 && (n[PC_WR] || n[PC_WB] || n[PC_WN] || HasWhitePawnPromotingNow(b))) return RowPasses();
    const int late = std::max<int>(b.m_pSearchContext->m_shQuickerMateExtraMoves, 0);
    if (KingsDistance(b) <= WhiteMovesLeft(b) + late + 1) return RowPasses();
    if (CanWhitePromoteAgainstLoneKing(b)) return RowPasses();
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const uint8_t k = b.BlackKingSquare();
    const bool onEdge = BlackKingEdgeDistance(b) == 0, corner = IsCornerSquare(k);
    if (onEdge && kr >= 2) {
        const int lowRank = kr > 5 ? kr - 3 : 1;
        if (HasWhitePawnInRectangle(b, uint8_t(std::max(kf - 1, 0)), uint8_t(lowRank), uint8_t(std::min(kf + 1, 7)),
                                      uint8_t(kr - 1)) &&
            ListWhitePiecesReachingBlackKingZone(b, nullptr) >= 3)
            return RowPasses();
    }
    const bool loneRook = n[PC_BR] == 1 && n[PC_BQ] == 0 && n[PC_BB] == 0 && n[PC_BN] == 0;
    if (n[PC_WQ] && loneRook && onEdge) {
        const uint8_t rook = FirstSquareWith(b, [](uint8_t c) { return c == BLACK_ROOK; });
        const bool rookByKing = rook < 64 && KingDistance(rook, k) <= 1;
        if (corner) {
            if (rookByKing) return RowPasses();
        } else {
            if (!IsMateInOne(b)) return DoubtfulCut(SH_AREKINGSNEAR);
            if (rookByKing) return RowKeeps();
        }
    }
    if (!corner && HasBlackKingFlightFromSquare(b, uint8_t(kf), uint8_t(kr))) return DoubtfulCut(SH_AREKINGSNEAR);
    return IsMateInOne(b) ? RowKeeps() : DoubtfulCut(SH_AREKINGSNEAR);
}

TRowOutcome KeepKingNearCornerRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const int q = b.m_pSearchContext->m_chNearCornerDistance;
    const int df = EdgeDistanceTable[b.m_byBlackKingFile], dr = EdgeDistanceTable[b.m_byBlackKingRank];
    const bool tooFar = q > 0 ? df + dr > q : std::max(df, dr) > -q;
    // A mate in one only prevents the cut; the next row still runs.
    if (tooFar && !IsMateInOne(b)) return DoubtfulCut(SH_KEEPKINGNEARCORNER);
    return RowPasses();
}
