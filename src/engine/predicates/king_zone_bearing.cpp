// Whether a bishop, rook, queen or knight bears on the black king's zone:
// it stands close to the king or reaches a square next to it along a clear
// line. A geometric screen on the board alone (no legality, no attacks, no
// colour).
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/king_zone_bearing.h"

bool DoesFigureBearOnBlackKingZone(const TChessboard& board, uint8_t s) {
    const TChessboard& b = board;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int df = kf - (s & 7), dr = kr - (s >> 3);
    const int adf = std::abs(df), adr = std::abs(dr), dist = std::max(adf, adr);
    const uint8_t kind = b.m_aBoard[s] & KIND_MASK;
    const int sf = df > 0 ? 1 : (df < 0 ? -1 : 0), sr = dr > 0 ? 1 : (dr < 0 ? -1 : 0);
    auto occupied = [&](int f, int r) { return b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] != NO_PIECE; };
    // The walk of the bishop: diagonally towards the king until a square
    // next to it, or a man in the way.
    auto diagonalWalk = [&] {
        if (std::abs(adf - adr) > 2) return false;
        const int stepF = sf != 0 ? sf : 1, stepR = sr != 0 ? sr : 1;
        for (int f = (s & 7) + stepF, r = (s >> 3) + stepR; f >= 0 && f < 8 && r >= 0 && r < 8; f += stepF, r += stepR) {
            if (std::max(std::abs(kf - f), std::abs(kr - r)) <= 1) return true;
            if (occupied(f, r)) return false;
        }
        return false;
    };
    switch (kind) {
    case KIND_BISHOP:
        return dist <= 2 || diagonalWalk();
    case KIND_ROOK:
        if (dist <= 1) return true;
        if (adf <= 1) {
            for (int r = (s >> 3) + sr; r >= 0 && r < 8; r += sr) {
                if (std::abs(kr - r) <= 1) return true;
                if (occupied(s & 7, r)) return false;
            }
            return false;
        }
        if (adr <= 1) {
            for (int f = (s & 7) + sf; f >= 0 && f < 8; f += sf) {
                if (std::abs(kf - f) <= 1) return true;
                if (occupied(f, s >> 3)) return false;
            }
        }
        return false;
    case KIND_QUEEN: {
        if (dist <= 2) return true;
        if (adf <= 1) {
            const int target = kr - sr;  // the king's rank one step towards the queen
            bool clear = true;
            for (int r = (s >> 3) + sr; r != target && clear; r += sr) clear = !occupied(s & 7, r);
            if (clear) return true;
        }
        if (adr <= 1) {
            const int target = kf - sf;
            bool clear = true;
            for (int f = (s & 7) + sf; f != target && clear; f += sf) clear = !occupied(f, s >> 3);
            if (clear) return true;
        }
        return diagonalWalk();
    }
    case KIND_KNIGHT:
        return dist <= 3 && adf + adr <= 5;
    default:
        return false;
    }
}
