/*
 * Finds white men that can move to one given square. The interposer search goes from pawns to
 * knights to line pieces and stops at the first man that passes: each candidate is matched by its
 * geometry and then put to Take, which tests its freedom to move and fills the result. Line pieces
 * come from the tracked squares when the board keeps them, otherwise from rays cast outward from
 * the target. The checking-move list instead starts from the board's own list of capturers and
 * keeps those moves that give check.
 */
#include "engine/predicates/white_interposer.h"

#include <cstdlib>

#include "engine/predicates/detail/free_to_capture.h"
#include "board/detail/rules.h"
#include "board/geometry.h"

using namespace core::detail;

namespace {

struct Search {
    const TChessboard& b;
    int ft, rt;
    uint8_t* out;

    bool Take(int s) {
        if (!IsWhitePieceFreeToCapture(b, s, SquareOf(unsigned(ft), unsigned(rt)))) return false;
        out[0] = FileOf(unsigned(s));
        out[1] = RankOf(unsigned(s));
        return true;
    }
    // Asked only after Straight or Diagonal has held, so the two squares share a line.
    bool WalkFree(int s) const { return IsPathClear(b, s, SquareOf(unsigned(ft), unsigned(rt))); }
    bool Straight(int s) const { return FileOf(unsigned(s)) == ft || RankOf(unsigned(s)) == rt; }
    bool Diagonal(int s) const { return std::abs(int(FileOf(unsigned(s))) - ft) == std::abs(int(RankOf(unsigned(s))) - rt); }
    bool KnightJump(int s) const {
        return std::abs(int(FileOf(unsigned(s))) - ft) * std::abs(int(RankOf(unsigned(s))) - rt) == 2;
    }
    // The first man on the ray from the target, when it holds `mask`.
    bool Ray(int df, int dr, uint8_t mask) {
        // Only the first man met counts, since a line piece behind it could not pass. Kinds are
        // matched by bits, so a queen answers to either mask.
        const int s = FirstOccupied(b, ft, rt, df, dr);
        return s >= 0 && (b.m_aBoard[s] & (COLOUR_WHITE | mask)) == (COLOUR_WHITE | mask) && !(b.m_aBoard[s] & KIND_KNIGHT) &&
               Take(s);
    }
};

}  // namespace

uint8_t FindWhiteInterposer(const TChessboard& b, int8_t file, int8_t rank, uint8_t* out) {
    Search x{b, file, rank, out};
    const int t = SquareOf(unsigned(file), unsigned(rank));
    const uint8_t* pc = b.m_aPieceCounts;
    // White pawns start on rank index 1, so none can step to index 0 or 1, and t - 8 stays on the
    // board. For d4 (27) the single step comes from 19 and the double step from 11, with 19 empty.
    if (rank >= 2) {
        if (b.m_aBoard[t - 8] == WHITE_PAWN) {
            if (x.Take(t - 8)) return 1;
        } else if (rank == 3 && b.m_aBoard[t - 8] == NO_PIECE && b.m_aBoard[t - 16] == WHITE_PAWN) {
            if (x.Take(t - 16)) return 1;
        }
    }
    if (pc[PC_WN]) {
        if (b.m_bPieceSquaresTracked) {
            for (int i = 0; i < pc[PC_WN] && i < 2; ++i)
                if (x.KnightJump(b.m_aWhiteKnightSquares[i]) && x.Take(b.m_aWhiteKnightSquares[i])) return 1;
        } else {
            static constexpr int kJumps[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
            for (const int j : kJumps) {
                const int s = t + j;
                // The board's edge is not visible in the index alone: from 7 the jump +10 gives
                // 17, six files away, which KnightJump rejects.
                if (s < 0 || s > 63 || !x.KnightJump(s)) continue;
                if (b.m_aBoard[s] == WHITE_KNIGHT && x.Take(s)) return 1;
            }
        }
    }
    if (b.m_bPieceSquaresTracked) {
        if (pc[PC_WQ]) {
            const int q = b.m_byWhiteQueenSquare;
            if ((x.Straight(q) || x.Diagonal(q)) && x.WalkFree(q) && x.Take(q)) return 1;
        }
        for (int i = 0; i < pc[PC_WR] && i < 2; ++i) {
            const int s = b.m_aWhiteRookSquares[i];
            if (x.Straight(s) && x.WalkFree(s) && x.Take(s)) return 1;
        }
        for (int i = 0; i < pc[PC_WB] && i < 2; ++i) {
            const int s = b.m_aWhiteBishopSquares[i];
            if (x.Diagonal(s) && x.WalkFree(s) && x.Take(s)) return 1;
        }
        return 0;
    }
    if (pc[PC_WB] + pc[PC_WQ]) {
        for (const auto& d : {std::pair{1, 1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{-1, -1}})
            if (x.Ray(d.first, d.second, KIND_BISHOP)) return 1;
    }
    if (pc[PC_WR] + pc[PC_WQ] == 0) return 0;
    for (const auto& d : {std::pair{0, -1}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{1, 0}})
        if (x.Ray(d.first, d.second, KIND_ROOK)) return 1;
    return 0;
}

uint8_t ListWhiteCheckingMovesToSquare(const TChessboard& b, uint8_t square, TMove* out) {
    const uint8_t f = FileOf(square), r = RankOf(square);
    uint8_t list[40];
    const uint8_t n = b.IsSquareAttackedByBlack(f, r) ? b.ListWhitePiecesCapturingOnSquare(f, r, list)
                                                      : b.ListWhitePiecesCapturingOnSquareWithKing(f, r, list);
    uint8_t count = 0;
    auto tryMove = [&](uint8_t from, uint8_t promotion) {
        // A pawn reaching the last rank can add four entries, so the caller's array needs room for
        // that.
        const TMove m{from, square, promotion, 0};
        if (!b.DoesWhiteMoveGiveCheck(m)) return false;
        out[count++] = m;
        return true;
    };
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t x = list[i] & 63;
        if (b.m_aBoard[x] == WHITE_PAWN && square >= 56) {
            // A queen covers the lines of both rook and bishop, so when she gives no check neither
            // of them can. The knight attacks differently and is tried on its own.
            if (tryMove(x, KIND_QUEEN)) {
                tryMove(x, KIND_ROOK);
                tryMove(x, KIND_BISHOP);
            }
            tryMove(x, KIND_KNIGHT);
        } else {
            tryMove(x, 0);
        }
    }
    return count;
}
