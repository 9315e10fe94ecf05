// Black's checking moves: direct checks of every piece kind, castling and
// promotion checks, en-passant captures that uncover a line, and the moves
// of a piece that steps off the line between the white king and a black
// line piece. Pseudo-legal (the make-move refuses what leaves the black king
// attacked); a move may be written twice, once as a direct and once as a
// discovered check.
#include <cstdlib>
#include <initializer_list>

#include "engine/predicates/black_checks.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/move_writer.h"
#include "board/detail/rules.h"
#include "board/geometry.h"

using namespace core::detail;

namespace {

constexpr uint8_t kPromotionKinds[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
// Knight jumps of the check-square routine as (file, rank) steps, in the
// order of the square offsets -17, +15, -10, +6, -15, +17, -6, +10.
constexpr int kKnightChecks[8][2] = {{-1, -2}, {-1, 2}, {-2, -1}, {-2, 1}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};

bool IsKnightJump(int a, int b) { return std::abs((a & 7) - (b & 7)) * std::abs((a >> 3) - (b >> 3)) == 2; }

// A line piece on s would check the king k along a clear line of its kinds.
bool ChecksAlongLine(const TChessboard& b, int s, int k, bool straight, bool diagonal) {
    if (s == k || !AreSquaresAligned(uint8_t(s), uint8_t(k))) return false;
    const bool onStraight = (s & 7) == (k & 7) || (s >> 3) == (k >> 3);
    if (onStraight ? !straight : !diagonal) return false;
    return IsPathClear(b, s, k);
}

// The white pawn that has just made its double step onto the square beside
// the black pawn on s (rank 4 from Black's side, rank 3 here): its square, -1.
int JustDoubleSteppedNeighbour(const TChessboard& b, int s, int side) {
    if ((s >> 3) != 3 || !b.m_pParent) return -1;
    const int f = (s & 7) + side;
    if (f < 0 || f > 7) return -1;
    const int w = s + side;
    if (b.m_aBoard[w] != WHITE_PAWN || b.m_LastMove.m_byTo != w || b.m_LastMove.m_byFrom != w - 16) return -1;
    return w;
}

bool IsCastlingPathSafe(const TChessboard& b, std::initializer_list<int> unattacked) {
    for (const int s : unattacked)
        if (b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return false;
    return true;
}

// The castlings of the black king on e8, short then long, each under the
// given extra condition on the rook's new square (f8 or d8).
template <class RookTest>
void AddBlackCastlings(const TChessboard& b, TMoveWriter& w, RookTest&& rookTest) {
    if (b.m_aBoard[60] != BLACK_KING || b.m_chBlackChecker >= 0) return;
    const uint8_t rights = b.GetBlackCastlingValue();
    if ((rights & 1) && !b.m_aBoard[61] && !b.m_aBoard[62] && rookTest(61) && IsCastlingPathSafe(b, {61, 62}))
        w.Add(60, 62);
    if ((rights & 2) && !b.m_aBoard[57] && !b.m_aBoard[58] && !b.m_aBoard[59] && rookTest(59) &&
        IsCastlingPathSafe(b, {59, 58}))
        w.Add(60, 58);
}

// The piece on s stands between the white king and a black line piece of
// that line: the direction (file, rank step) from the king to s, else none.
bool IsOnDiscoveryLine(const TChessboard& b, int s, int k, bool& straight) {
    if (!AreSquaresAligned(uint8_t(s), uint8_t(k)) || !IsPathClear(b, s, k)) return false;
    const int df = SignOf((s & 7) - (k & 7)), dr = SignOf((s >> 3) - (k >> 3));
    straight = df == 0 || dr == 0;
    const int beyond = FirstOccupied(b, s & 7, s >> 3, df, dr);
    const uint8_t mask = straight ? 0x88 : 0x84;
    return beyond >= 0 && (b.m_aBoard[beyond] & mask) == mask;
}

// Walks from s in direction (df, dr) over empty squares and onto the first
// white man; calls fn(square) for each square reached, true from fn stops.
template <class Fn>
void WalkRay(const TChessboard& b, int s, int df, int dr, Fn&& fn) {
    for (int f = (s & 7) + df, r = (s >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
        const int q = SquareOf(f, r);
        const uint8_t code = b.m_aBoard[q];
        if (code & COLOUR_BLACK) return;
        if (fn(q) || code) return;
    }
}

// The first man from s towards the king k is white (not the king) and the
// rest of the way is empty: its square, else -1.
int FirstWhiteManBeforeKing(const TChessboard& b, int s, int k) {
    const int df = SignOf((k & 7) - (s & 7)), dr = SignOf((k >> 3) - (s >> 3));
    const int first = FirstOccupied(b, s & 7, s >> 3, df, dr);
    if (first < 0 || first == k || !(b.m_aBoard[first] & COLOUR_WHITE)) return -1;
    return IsPathClear(b, first, k) ? first : -1;
}

void AddPawnChecks(const TChessboard& b, int s, int k, TMoveWriter& w) {
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    // En passant that opens the white king's rank 4 (rank 3 here) or the
    // diagonal through the taken pawn.
    for (const int side : {-1, 1}) {
        const int wp = JustDoubleSteppedNeighbour(b, s, side);
        if (wp < 0) continue;
        const int wf = wp & 7;
        const bool onRank = kr == 3, onDiagonal = std::abs(wf - kf) == std::abs(3 - kr) && kr != 3;
        if (!onRank && !onDiagonal) continue;
        const int df = SignOf(wf - kf), dr = SignOf(3 - kr);
        int first = -1;
        for (int ff = kf + df, rr = kr + dr; OnBoard(ff, rr); ff += df, rr += dr) {
            const int q = SquareOf(ff, rr);
            if (!b.m_aBoard[q] || q == wp || (rr == 3 && (ff == wf || ff == f))) continue;
            first = q;
            break;
        }
        const uint8_t mask = onRank ? 0x88 : 0x84;
        if (first >= 0 && (b.m_aBoard[first] & mask) == mask) w.Add(s, wf + 16);
    }
    if (r == kr + 2) {
        if (std::abs(kf - f) == 1 && !b.m_aBoard[s - 8]) w.Add(s, s - 8);
        if (kf == f) {
            if (f > 0 && (b.m_aBoard[s - 9] & COLOUR_WHITE)) w.Add(s, s - 9);
            if (f < 7 && (b.m_aBoard[s - 7] & COLOUR_WHITE)) w.Add(s, s - 7);
        }
        if (std::abs(kf - f) == 2) {
            const int c = s - 8 + (kf - f) / 2;
            if (b.m_aBoard[c] & COLOUR_WHITE) w.Add(s, c);
        }
        for (const int side : {-1, 1}) {
            const int wp = JustDoubleSteppedNeighbour(b, s, side);
            if (wp >= 0 && kr == 1 && std::abs(kf - (wp & 7)) == 1) w.Add(s, wp - 8);
        }
    }
    if (r == 1) {
        // The pawn's own square counts as empty for the promoted piece's line.
        TChessboard& m = const_cast<TChessboard&>(b);
        WithSquareEmptied(m, uint8_t(s), [&] {
            auto promote = [&](int t) {
                if (IsKnightJump(t, k)) {
                    w.Add(s, t, KIND_KNIGHT);
                } else if (ChecksAlongLine(b, t, k, true, false)) {
                    w.Add(s, t, KIND_QUEEN);
                    w.Add(s, t, KIND_ROOK);
                } else if (ChecksAlongLine(b, t, k, false, true)) {
                    w.Add(s, t, KIND_QUEEN);
                    w.Add(s, t, KIND_BISHOP);
                }
            };
            if (!b.m_aBoard[f]) promote(f);
            if (f > 0 && (b.m_aBoard[f - 1] & COLOUR_WHITE)) promote(f - 1);
            if (f < 7 && (b.m_aBoard[f + 1] & COLOUR_WHITE)) promote(f + 1);
            return 0;
        });
    }
    if (r == 6 && kr == 3 && std::abs(kf - f) == 1 && !b.m_aBoard[s - 8] && !b.m_aBoard[s - 16]) w.Add(s, s - 16);
}

void AddBishopChecks(const TChessboard& b, int s, int k, TMoveWriter& w) {
    if (SquareColour(uint8_t(s)) != SquareColour(uint8_t(k))) return;
    const int df = (k & 7) - (s & 7), dr = (k >> 3) - (s >> 3);
    if (std::abs(df) == std::abs(dr)) {
        if (const int c = FirstWhiteManBeforeKing(b, s, k); c >= 0) w.Add(s, c);
        return;
    }
    // The two diagonals that run towards the king's rank (or file, when the
    // file distance is the larger); each meets one checking square at most.
    const bool towardsRank = std::abs(dr) > std::abs(df);
    for (const int side : {-1, 1}) {
        const int sf = towardsRank ? side : SignOf(df), sr = towardsRank ? SignOf(dr) : side;
        WalkRay(b, s, sf, sr, [&](int q) {
            if (!ChecksAlongLine(b, q, k, false, true)) return false;
            w.Add(s, q);
            return true;
        });
    }
}

void AddRookChecks(const TChessboard& b, int s, int k, TMoveWriter& w) {
    const int sf = s & 7, sr = s >> 3, kf = k & 7, kr = k >> 3;
    if (sf == kf || sr == kr) {
        if (const int c = FirstWhiteManBeforeKing(b, s, k); c >= 0) w.Add(s, c);
        return;
    }
    for (const int corner : {SquareOf(sf, kr), SquareOf(kf, sr)}) {
        if (!IsPathClear(b, s, corner) || (b.m_aBoard[corner] & COLOUR_BLACK)) continue;
        if (ChecksAlongLine(b, corner, k, true, false)) w.Add(s, corner);
    }
}

void AddQueenChecks(const TChessboard& b, int s, int k, TMoveWriter& w) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            WalkRay(b, s, df, dr, [&](int q) {
                if (ChecksAlongLine(b, q, k, true, true)) w.Add(s, q);
                return false;
            });
        }
}

void AddKnightChecks(const TChessboard& b, int s, int k, TMoveWriter& w) {
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int t = s + KnightJumpRows[cls][i];
        if (!(b.m_aBoard[t] & COLOUR_BLACK) && IsKnightJump(t, k)) w.Add(s, t);
    }
}

}  // namespace

uint8_t GenerateBlackChecks(const TChessboard& board, TMove* out) {
    TMoveWriter w{out};
    const int k = board.WhiteKingSquare(), kf = k & 7;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_BLACK)) continue;
        const uint8_t f = FileOf(uint8_t(s)), r = RankOf(uint8_t(s));
        switch (code) {
        case BLACK_KING:
            // Castling checks with the rook: the white king on the file the
            // rook lands on, nothing between.
            AddBlackCastlings(board, w, [&](int rookSquare) {
                return (rookSquare & 7) == kf && IsPathClear(board, rookSquare, k);
            });
            break;
        case BLACK_PAWN: AddPawnChecks(board, s, k, w); break;
        case BLACK_BISHOP: AddBishopChecks(board, s, k, w); break;
        case BLACK_ROOK: AddRookChecks(board, s, k, w); break;
        case BLACK_QUEEN: AddQueenChecks(board, s, k, w); continue;  // a queen uncovers nothing
        case BLACK_KNIGHT: AddKnightChecks(board, s, k, w); break;
        default: continue;
        }
        bool straight = false;
        if (!IsOnDiscoveryLine(board, s, k, straight)) continue;
        switch (code) {
        case BLACK_KING: w.n += GenerateBlackKingMovesOffWhiteKingLine(board, f, r, out + w.n); break;
        case BLACK_PAWN: w.n += GenerateBlackPawnMovesOffWhiteKingLine(board, f, r, out + w.n); break;
        case BLACK_KNIGHT: w.n += board.GenerateBlackKnightMoves(f, r, out + w.n); break;
        case BLACK_ROOK:
            if (!straight) w.n += board.GenerateBlackRookMoves(uint8_t(s), out + w.n);
            break;
        case BLACK_BISHOP:
            if (straight) w.n += board.GenerateBlackBishopMoves(uint8_t(s), out + w.n);
            break;
        default: break;
        }
    }
    return w.n;
}

uint8_t GenerateBlackKingMovesOffWhiteKingLine(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    TMoveWriter w{out};
    const int s = SquareOf(file, rank), k = board.WhiteKingSquare(), kf = k & 7, kr = k >> 3;
    const bool straight = file == kf || rank == kr;
    // Down, down-left, down-right, up, up-left, up-right, left, right.
    static constexpr int kSteps[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    for (const auto& d : kSteps) {
        const int f = file + d[0], r = rank + d[1];
        if (!OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
        if (straight ? (f == kf || r == kr) : std::abs(f - kf) == std::abs(r - kr)) continue;
        w.Add(s, SquareOf(f, r));
    }
    if (s == 60 && kr == 7 && IsPathClear(board, s, k)) AddBlackCastlings(board, w, [](int) { return true; });
    return w.n;
}

uint8_t GenerateBlackPawnMovesOffWhiteKingLine(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    TMoveWriter w{out};
    const int s = SquareOf(file, rank), k = board.WhiteKingSquare(), kf = k & 7, kr = k >> 3;
    auto add = [&](int t) {
        if (rank == 1)
            for (const uint8_t kind : kPromotionKinds) w.Add(s, t, kind);
        else
            w.Add(s, t);
    };
    if (file != kf && rank > 0 && !board.m_aBoard[s - 8]) {
        add(s - 8);
        if (rank == 6 && !board.m_aBoard[s - 16]) w.Add(s, s - 16);
    }
    const bool onDiagonal = file != kf && rank != kr && std::abs(file - kf) == std::abs(rank - kr);
    for (const int side : {-1, 1}) {
        const int f = file + side;
        if (f < 0 || f > 7 || rank == 0) continue;
        const int t = s - 8 + side;
        if (onDiagonal && std::abs(f - kf) == std::abs(rank - 1 - kr)) continue;
        if (board.m_aBoard[t] & COLOUR_WHITE) add(t);
        else if (JustDoubleSteppedNeighbour(board, s, side) >= 0) w.Add(s, t);
    }
    return w.n;
}

uint8_t GenerateBlackKnightChecksFromSquare(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    TMoveWriter w{out};
    const int k = board.WhiteKingSquare(), distance = std::abs(file - (k & 7)) + std::abs(rank - (k >> 3));
    if ((distance & 1) || distance > 6) return 0;
    const int s = SquareOf(file, rank);
    for (const auto& j : kKnightChecks) {
        const int f = file + j[0], r = rank + j[1];
        if (!OnBoard(f, r)) continue;
        const int t = SquareOf(f, r);
        if (!(board.m_aBoard[t] & COLOUR_BLACK) && IsKnightJump(t, k)) w.Add(s, t);
    }
    return w.n;
}
