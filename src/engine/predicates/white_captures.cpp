/*
 * Captures are found straight from the 64-square board array, where a square is rank * 8 + file,
 * both counted from 0. Each generator appends to the caller's buffer through Emit and returns how
 * many moves it wrote, starting again from zero. Line pieces share one ray walk, while knight and
 * king try fixed steps. Pawns branch on the check state, and only that in-check path tests for a
 * pin. The last two functions pick a generator by piece code and join the lists by advancing the
 * output pointer.
 */
#include "engine/predicates/white_captures.h"

#include <cstdlib>

namespace {

constexpr uint8_t kPromotions[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }

// Writes slot n and returns the next free index, so the caller must keep the result or the next
// move overwrites this one. No bound is checked: the buffer must already have room.
uint8_t Emit(TMove* out, uint8_t n, int from, int to, uint8_t promotion = 0) {
    out[n].m_byFrom = uint8_t(from);
    out[n].m_byTo = uint8_t(to);
    out[n].m_byPromotion = promotion;
    return uint8_t(n + 1);
}

// The first piece along (df, dr); a black one is captured.
uint8_t Ray(const TChessboard& b, int square, int df, int dr, TMove* out, uint8_t n) {
    int f = square & 7, r = square >> 3;
    // File and rank advance separately so a ray ends at the edge. Stepping the square number alone
    // would carry h4 (31) on to a5 (32).
    for (f += df, r += dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        const uint8_t code = b.m_aBoard[r * 8 + f];
        if (code == NO_PIECE) continue;
        return IsBlack(code) ? Emit(out, n, square, r * 8 + f) : n;
    }
    return n;
}

// Is the pawn on `pawn` pinned to its king against a capture step (df, dr)?
bool PinnedAgainstStep(const TChessboard& b, int pawn, int df, int dr) {
    const int kf = b.m_byWhiteKingFile, kr = b.m_byWhiteKingRank;
    const int pf = pawn & 7, pr = pawn >> 3;
    const int vf = pf - kf, vr = pr - kr;
    if (!(vf == 0 || vr == 0 || std::abs(vf) == std::abs(vr))) return false;  // on no line with the king
    const int sf = (vf > 0) - (vf < 0), sr = (vr > 0) - (vr < 0);
    const int bf = pf + sf, br = pr + sr;
    if (bf < 0 || bf > 7 || br < 0 || br > 7) return false;  // nothing can stand beyond it
    // The cross product is zero when the step is parallel to the king line. King b1, pawn d3 gives
    // (2, 2), and step (1, 1) yields 1*2 - 1*2 = 0; with the king on d1 the line is (0, 2) and the
    // result is 2, so the pin matters.
    if (df * vr - dr * vf == 0) return false;                 // the step keeps to the line
    return b.IsPinnedToWhiteKing(uint8_t(pf), uint8_t(pr));
}

}  // namespace

uint8_t GenerateWhiteRookCaptures(const TChessboard& b, uint8_t square, TMove* out) {
    uint8_t n = 0;
    n = Ray(b, square, 0, 1, out, n);
    n = Ray(b, square, 0, -1, out, n);
    n = Ray(b, square, 1, 0, out, n);
    return Ray(b, square, -1, 0, out, n);
}

uint8_t GenerateWhiteBishopCaptures(const TChessboard& b, uint8_t square, TMove* out) {
    uint8_t n = 0;
    n = Ray(b, square, 1, 1, out, n);
    n = Ray(b, square, -1, 1, out, n);
    n = Ray(b, square, 1, -1, out, n);
    return Ray(b, square, -1, -1, out, n);
}

uint8_t GenerateWhiteKnightCaptures(const TChessboard& b, uint8_t file, uint8_t rank, TMove* out) {
    // -17, +15, -10, +6 (to the left), then -15, +17, -6, +10.
    static constexpr int kJumps[8][2] = {{-1, -2}, {-1, 2}, {-2, -1}, {-2, 1}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
    uint8_t n = 0;
    for (const auto& j : kJumps) {
        const int f = file + j[0], r = rank + j[1];
        // From b1 the jump {-2, 1} gives file -1 and is dropped; as a bare +6 it would land on h1.
        if (f < 0 || f > 7 || r < 0 || r > 7) continue;
        if (IsBlack(b.m_aBoard[r * 8 + f])) n = Emit(out, n, rank * 8 + file, r * 8 + f);
    }
    return n;
}

uint8_t GenerateWhiteKingCaptures(const TChessboard& b, uint8_t file, uint8_t rank, TMove* out) {
    // Down, down-left, down-right, up, up-left, up-right, left, right.
    static constexpr int kSteps[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    uint8_t n = 0;
    for (const auto& d : kSteps) {
        const int f = file + d[0], r = rank + d[1];
        if (f < 0 || f > 7 || r < 0 || r > 7) continue;
        if (IsBlack(b.m_aBoard[r * 8 + f])) n = Emit(out, n, rank * 8 + file, r * 8 + f);
    }
    return n;
}

uint8_t GenerateWhitePawnCaptures(const TChessboard& b, uint8_t file, uint8_t rank, TMove* out) {
    if (b.m_chWhiteChecker >= 0) return GenerateWhitePawnCapturesInCheck(b, file, rank, out);
    // A pawn on the last rank has no rank ahead, and the target index below would run past the
    // board.
    if (rank >= 7) return 0;
    const int from = rank * 8 + file;
    uint8_t n = 0;
    for (int tf : {int(file) - 1, int(file) + 1}) {
        if (tf < 0 || tf > 7) continue;
        const int to = (rank + 1) * 8 + tf;
        if (IsBlack(b.m_aBoard[to])) {
            if (rank == 6)
                for (uint8_t p : kPromotions) n = Emit(out, n, from, to, p);
            else
                n = Emit(out, n, from, to);
        }
        const TMove& last = b.m_LastMove;
        // Example: white pawn e5, last move d7-d5, so tf is 3, from is 51 and to is 35; the
        // capture lands on d6 (43), not on the victim's square.
        if (rank == 4 && b.m_aBoard[rank * 8 + tf] == BLACK_PAWN && b.m_pParent != nullptr &&
            last.m_byFrom == 6 * 8 + tf && last.m_byTo == 4 * 8 + tf)
            n = Emit(out, n, from, 5 * 8 + tf);
    }
    return n;
}

uint8_t GenerateWhitePawnCapturesInCheck(const TChessboard& b, uint8_t file, uint8_t rank, TMove* out) {
    const int c = b.m_chWhiteChecker;
    if (c < 0 || c >= 64) return 0;  // not in check, or a double check
    const int from = rank * 8 + file;
    const int cf = c & 7, cr = c >> 3;
    uint8_t n = 0;
    // The checker must stand diagonally ahead of the pawn. The en-passant case below needs it
    // beside the pawn, so at most one of the two applies.
    if (cr == rank + 1 && std::abs(cf - int(file)) == 1 && !PinnedAgainstStep(b, from, cf - file, 1)) {
        if (cr == 7)
            for (uint8_t p : kPromotions) n = Emit(out, n, from, c, p);
        else
            n = Emit(out, n, from, c);
    }
    if (rank == 4 && cr == 4 && std::abs(cf - int(file)) == 1 && b.m_aBoard[c] == BLACK_PAWN && b.m_pParent != nullptr &&
        b.m_LastMove.m_byTo == c && b.m_LastMove.m_byFrom == c + 16) {
        // The checker leaves the board with the capture: the pin test sees
        // the board without it.
        TChessboard& mut = const_cast<TChessboard&>(b);
        mut.m_aBoard[c] = NO_PIECE;
        const bool pinned = PinnedAgainstStep(b, from, cf - file, 1);
        // Put back before anything can return, so the caller's board ends unchanged; the condition
        // above established that a black pawn stood here.
        mut.m_aBoard[c] = BLACK_PAWN;
        if (!pinned) n = Emit(out, n, from, c + 8);
    }
    return n;
}

uint8_t GenerateWhitePieceCaptures(const TChessboard& b, uint8_t square, TMove* out) {
    const uint8_t file = square & 7, rank = square >> 3;
    switch (b.m_aBoard[square]) {
    case WHITE_KING: return GenerateWhiteKingCaptures(b, file, rank, out);
    case WHITE_PAWN: return GenerateWhitePawnCaptures(b, file, rank, out);
    case WHITE_BISHOP: return GenerateWhiteBishopCaptures(b, square, out);
    case WHITE_ROOK: return GenerateWhiteRookCaptures(b, square, out);
    case WHITE_QUEEN: {
        const uint8_t n = GenerateWhiteRookCaptures(b, square, out);
        // The diagonal list starts at out + n because the bishop generator counts from zero and
        // would otherwise overwrite the rook-line captures.
        return uint8_t(n + GenerateWhiteBishopCaptures(b, square, out + n));
    }
    case WHITE_KNIGHT: return GenerateWhiteKnightCaptures(b, file, rank, out);
    default: return 0;
    }
}

uint8_t GenerateAllWhitePieceCaptures(const TChessboard& b, TMove* out) {
    unsigned n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] & COLOUR_WHITE) n += GenerateWhitePieceCaptures(b, s, out + n);
    // Sixteen pieces with 8 captures each make 128, which fits the narrower return type.
    return uint8_t(n);
}
