// Tests on pawns: mobile white pawns, a pawn check on the black king, the
// way of a black pawn down the board, the black pawn that runs, black pawn
// moves covered by a figure, and undefended black pawns blocking a white one.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/pawn_paths.h"
#include "engine/predicates/small_position_tests.h"

using namespace core::detail;

// Most of the work here is square arithmetic: a step of 8 is one rank, 7 and 9 are the diagonals,
// and the loop bounds and file tests keep those steps on the board. The white move tests ask
// IsMovePinLegal before they accept a move, while the black ones follow the squares ahead or ask
// who attacks them. ListUndefendedBlackPawnBlockers picks candidates and
// WouldWhitePawnRunFreeWithoutBlocker judges each with the blocker lifted, so these two need a
// board they can change. The functions keep no state between calls.
uint8_t CountMobileWhitePawns(const TChessboard& board) {
    if (!board.m_aPieceCounts[PC_WP]) return 0;
    uint8_t n = 0;
    for (int s = 8; s < 56; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7;
        // A double step needs this same square empty, so it never has to be tried separately.
        bool mobile = !board.m_aBoard[s + 8] && IsMovePinLegal<Side::White>(board, s, s + 8);
        for (const int side : {-1, 1}) {
            // Once one move is found the other side is skipped, so a pawn counts once.
            if (mobile || f + side < 0 || f + side > 7) continue;
            const int t = s + 8 + side;
            const uint8_t x = board.m_aBoard[t];
            mobile = (x & COLOUR_BLACK) && x != BLACK_KING && IsMovePinLegal<Side::White>(board, s, t);
        }
        n += mobile;
    }
    return n;
}

bool CanWhitePawnGiveCheck(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    // The checking square lies one rank below the king and the pawn comes from at least one rank
    // lower. With kr = 2 that would be the first rank, where no white pawn stands.
    if (kr <= 2) return false;
    auto pawnMoves = [&](int pf, int pr, int t) {
        return OnBoard(pf, pr) && board.m_aBoard[SquareOf(pf, pr)] == WHITE_PAWN &&
               IsMovePinLegal<Side::White>(board, SquareOf(pf, pr), t);
    };
    for (const int side : {-1, 1}) {
        const int f = kf + side;
        if (f < 0 || f > 7) continue;
        const int t = SquareOf(f, kr - 1);
        if (board.m_aBoard[t] & COLOUR_BLACK) {
            // A capture reaches t from either neighbouring file: the king's own, or the one two
            // files from the king.
            if (pawnMoves(kf, kr - 2, t) || pawnMoves(kf + 2 * side, kr - 2, t)) return true;
        } else if (!board.m_aBoard[t]) {
            if (pawnMoves(f, kr - 2, t)) return true;
            // Only a king on the fifth rank can be checked by a double step: against a king on e5,
            // d2-d4 works if d3 is empty as well.
            if (kr == 4 && !board.m_aBoard[SquareOf(f, 2)] && pawnMoves(f, 1, t)) return true;
        }
    }
    return false;
}

// Follows pushes and captures recursively, and one route to the first rank makes the answer false.
// Each call goes one rank down, so the recursion ends. pawnFlag is true only for a caller that
// wants the start square checked; the inner calls pass false because the pawn does not stand on
// those squares yet.
bool IsBlackPawnPathBlocked(const TChessboard& board, uint8_t square, bool pawnFlag) {
    const int s = square, f = s & 7;
    if (pawnFlag && board.m_aBoard[s] != BLACK_PAWN) return false;
    if (s < 8) return false;
    if (!board.m_aBoard[s - 8] && !IsBlackPawnPathBlocked(board, uint8_t(s - 8), false)) return false;
    for (const int side : {-1, 1}) {
        if (f + side < 0 || f + side > 7) continue;
        const int d = s - 8 + side;
        if ((board.m_aBoard[d] & COLOUR_WHITE) && !(board.m_aBoard[s + side] & COLOUR_WHITE) &&
            !IsBlackPawnPathBlocked(board, uint8_t(d), false))
            return false;
    }
    return true;
}

bool IsBlackPawnPathFreeAndUnguarded(const TChessboard& board, uint8_t square) {
    for (int s = square - 8; s >= 0; s -= 8)
        if (board.m_aBoard[s] || board.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return false;
    return true;
}

// Scans the second to fourth ranks upward, so the most advanced pawn is met first. Some findings
// only skip a pawn, while others end the whole search with NO_SQUARE, even after a runner has been
// found.
uint8_t FindRunningBlackPawn(const TChessboard& board) {
    int result = NO_SQUARE;
    const int wk = board.WhiteKingSquare();
    for (int s = 8; s < 32; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        const uint8_t front = board.m_aBoard[s - 8];
        if (front & COLOUR_WHITE) {
            if (front == WHITE_QUEEN) return NO_SQUARE;
            continue;
        }
        // Pawns on the runner's own rank are still examined, because they can cancel the result; a
        // higher rank ends the search.
        if (result != NO_SQUARE && r > (result >> 3)) return uint8_t(result);
        const uint8_t f1 = uint8_t(std::max(f - 1, 0)), f2 = uint8_t(std::min(f + 1, 7));
        if (!HasWhitePawnInRectangle(board, f1, 0, f2, uint8_t(r - 1))) {
            // A pawn on c3 has r = 2, so the white king must be more than 3 steps away: on g3, at
            // 4, it is too far to catch the pawn.
            if (KingDistance(uint8_t(wk), uint8_t(s)) > r + 1) {
                if (board.IsSquareAttackedByBlack(FileOf(s - 8), RankOf(s - 8))) return NO_SQUARE;
                if (result == NO_SQUARE) result = s;
            }
            continue;
        }
        const bool diagonal = (f > 0 && board.m_aBoard[s - 9] == WHITE_PAWN) || (f < 7 && board.m_aBoard[s - 7] == WHITE_PAWN);
        if (diagonal) return NO_SQUARE;
    }
    return uint8_t(result);
}

bool HasFigureDefendedBlackPawnMove(const TChessboard& board) {
    for (int s = 8; s < 64; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        uint8_t list[40];
        // The defender is looked for on the pawn's present square, not on the square it would move
        // to.
        const uint8_t n = board.ListBlackNonKingPiecesCapturingOnSquare(FileOf(s), RankOf(s), list);
        bool figure = false;
        for (int i = 0; i < n && !figure; ++i) figure = board.m_aBoard[list[i] & 63] != BLACK_PAWN;
        if (!figure) continue;
        const int f = s & 7;
        const uint8_t front = board.m_aBoard[s - 8];
        if (!front || front == BLACK_KING) return true;
        if ((f > 0 && (board.m_aBoard[s - 9] & COLOUR_WHITE)) || (f < 7 && (board.m_aBoard[s - 7] & COLOUR_WHITE))) return true;
    }
    return false;
}

void ListUndefendedBlackPawnBlockers(TChessboard& board, TSmallSquareList& out) {
    out.Clear();
    // Starting on the third rank keeps s - 16 on the board.
    for (int s = 16; s < 64; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        int w = -1;
        if (board.m_aBoard[s - 8] == WHITE_PAWN) w = s - 8;
        else if (!board.m_aBoard[s - 8] && board.m_aBoard[s - 16] == WHITE_PAWN) w = s - 16;
        if (w < 0 || board.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) continue;
        if (WouldWhitePawnRunFreeWithoutBlocker(board, uint8_t(w), uint8_t(s))) out.AddUnique(uint8_t(s));
    }
}

// The blocker is itself a pawn on the file and would fail the test below, so it is lifted first.
// For a white pawn on e4 the loop looks at ranks five to seven: any pawn on the e-file or a black
// one on the d- or f-file stops the run, but figures do not.
bool WouldWhitePawnRunFreeWithoutBlocker(TChessboard& board, uint8_t whitePawn, uint8_t blackPawn) {
    TLiftedPiece lift(board, blackPawn);
    const int f = whitePawn & 7;
    for (int r = (whitePawn >> 3) + 1; r <= 6; ++r) {
        const uint8_t x = board.m_aBoard[SquareOf(f, r)];
        if ((x & KIND_MASK) == KIND_PAWN) return false;
        if ((f > 0 && board.m_aBoard[SquareOf(f - 1, r)] == BLACK_PAWN) || (f < 7 && board.m_aBoard[SquareOf(f + 1, r)] == BLACK_PAWN))
            return false;
    }
    return true;
}
