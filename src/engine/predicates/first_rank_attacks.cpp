// White moves that bring a piece to bear on a first-rank square (a black
// pawn's promotion square), and whether one of them lands where Black cannot
// take the moved piece. The list holds for a target on the first rank only.
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/first_rank_attacks.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/move_trials.h"
#include "engine/predicates/pin_lines.h"
#include "engine/analysis/square_lines.h"
#include "board/detail/rules.h"
#include "board/geometry.h"

using namespace core::detail;

namespace {

// Steps as {file, rank} pairs. A square number is file + 8 * rank, so the first-rank target t is
// equal to its own file throughout this code.
constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kLines[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kAll[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// Appends moves to the caller's array and drops any past 248, so the count fits in uint8_t and a
// 256-entry buffer cannot overrun. Nothing filters duplicates: a move can be listed once for the
// piece's own attack and again for the line it uncovers.
struct Writer {
    TMove* out;
    uint8_t n = 0;
    void Add(int from, int to, uint8_t promotion = 0) {
        if (n >= 248) return;
        out[n].m_byFrom = uint8_t(from), out[n].m_byTo = uint8_t(to), out[n].m_byPromotion = promotion;
        out[n].m_chScore = 0;
        ++n;
    }
};

bool PinLegal(const TChessboard& b, int from, int to) { return IsMovePinLegal<Side::White>(b, from, to); }

// Slides from s in each direction (stop before a white man, after a black
// one), the direction dropped when the pin forbids it; calls reached(x).
template <size_t N, class Reached>
void Slide(const TChessboard& b, int s, const int (&dirs)[N][2], Reached&& reached) {
    // Testing the pin on the first step is enough for the whole ray: a pinned slider that stays on
    // the pin line with one step stays on it with all of them.
    for (const auto& d : dirs) {
        const int f0 = (s & 7) + d[0], r0 = (s >> 3) + d[1];
        if (!OnBoard(f0, r0) || !PinLegal(b, s, SquareOf(f0, r0))) continue;
        for (int f = f0, r = r0; OnBoard(f, r); f += d[0], r += d[1]) {
            const int x = SquareOf(f, r);
            if (b.m_aBoard[x] & COLOUR_WHITE) break;
            reached(x);
            if (b.m_aBoard[x]) break;
        }
    }
}

// The squares strictly between a and c on a line (or none) all empty.
bool Clear(const TChessboard& b, int a, int c) { return a == c || IsPathClear(b, a, c); }

// x sees the first-rank target t along a diagonal.
bool SeesOnDiagonal(const TChessboard& b, int x, int t) {
    // With t on rank 0, the rank distance is just x >> 3. Square 18 (file 2, rank 2) sees t = 0
    // and t = 4. The rank > 0 test leaves out first-rank squares, including t itself.
    return (x >> 3) > 0 && std::abs((x & 7) - t) == (x >> 3) && Clear(b, x, t);
}

}  // namespace

// Works piece by piece on the unchanged board. First come the moves after which the piece itself
// bears on t, found by geometry per piece type, then those that open a line for a slider behind
// it. As the mover still stands on s during the tests, a retreat along a line through s and t
// counts as blocked.
uint8_t ListWhiteMovesAttackingSquare(TChessboard& board, uint8_t tf, uint8_t /*rank: always 0*/, TMove* out) {
    const int t = tf;
    Writer w{out};
    const bool inCheck = board.m_chWhiteChecker >= 0;
    const bool diagonalSliders = board.m_aPieceCounts[PC_WB] || board.m_aPieceCounts[PC_WQ];
    const bool straightSliders = board.m_aPieceCounts[PC_WR] || board.m_aPieceCounts[PC_WQ];
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_WHITE) || s == t || code == WHITE_KING) continue;
        if (board.IsWhitePieceFrozenByPin(uint8_t(s & 7), uint8_t(s >> 3))) continue;
        const int sf = s & 7, sr = s >> 3;
        // In check the geometric shortcuts do not apply, since a move must also answer the check.
        // Legal moves are generated and each is tested, and the continue skips both later stages.
        if (inCheck) {
            TMove moves[64];
            const uint8_t n = board.FilterLegalWhiteMoves(moves, board.GenerateWhitePieceMoves(uint8_t(s), moves));
            for (uint8_t i = 0; i < n; ++i)
                if (DoesMoveAttackSquare(board, moves[i], uint8_t(t))) w.Add(moves[i].m_byFrom, moves[i].m_byTo, moves[i].m_byPromotion);
            continue;
        }
        switch (code) {
        case WHITE_PAWN:
            // A pawn attacks only up the board, so it can bear on the first rank itself only by
            // promoting. Pawns on lower ranks matter just for the lines they uncover.
            if (sr == 6) {
                for (const int to : {s + 8, s + 7, s + 9}) {
                    // Stops captures from wrapping round the edge: 48 + 7 = 55 is the far end of
                    // the same rank, and 55 + 9 = 64 is off the board.
                    if ((to == s + 7 && sf == 0) || (to == s + 9 && sf == 7)) continue;
                    const bool ok = to == s + 8 ? !board.m_aBoard[to] : (board.m_aBoard[to] & COLOUR_BLACK) != 0;
                    if (!ok || !PinLegal(board, s, to)) continue;
                    TMove promotions[2];
                    const uint8_t n = MakeMovesAttackingSquare(board, uint8_t(s & 7), uint8_t(s >> 3), uint8_t(to & 7), uint8_t(to >> 3),
                                                               uint8_t(t & 7), uint8_t(t >> 3), promotions);
                    for (uint8_t i = 0; i < n; ++i) w.Add(s, to, promotions[i].m_byPromotion);
                }
            }
            break;
        case WHITE_BISHOP:
            Slide(board, s, kDiagonals, [&](int x) {
                if (x == t || SeesOnDiagonal(board, x, t)) w.Add(s, x);
            });
            break;
        case WHITE_ROOK:
            // The rook already shares a line with t. With nobody between it attacks t already, and
            // with two or more men one capture does not open the line, so only a single black man
            // counts.
            if (sf == t || sr == 0) {
                // One black man between: taking it opens the line.
                int between = -1, men = 0;
                const int step = SignOf(0 - sr) * 8 + SignOf(t - sf);
                for (int x = s + step; x != t; x += step)
                    if (board.m_aBoard[x]) ++men, between = x;
                if (men == 1 && (board.m_aBoard[between] & COLOUR_BLACK) && PinLegal(board, s, between)) w.Add(s, between);
            } else {
                // Off both lines, a rook has just two squares that bear on t: the one on t's file
                // and the one where its own file meets the first rank. From 27 with t = 0 these
                // are 24 and 3. Either may hold a black man, which is then captured.
                const int overFile = SquareOf(t, sr), down = sf;
                if (Clear(board, s, overFile) && Clear(board, overFile, t) && !(board.m_aBoard[overFile] & COLOUR_WHITE) &&
                    PinLegal(board, s, overFile))
                    w.Add(s, overFile);
                if (Clear(board, s, down) && Clear(board, down, t) && !(board.m_aBoard[down] & COLOUR_WHITE) &&
                    PinLegal(board, s, down))
                    w.Add(s, down);
            }
            break;
        case WHITE_QUEEN:
            Slide(board, s, kAll, [&](int x) {
                const bool sees = ((x & 7) == t && Clear(board, x, t)) || SeesOnDiagonal(board, x, t) ||
                                  ((x >> 3) == 0 && Clear(board, x, t));
                if (sees) w.Add(s, x);
            });
            break;
        case WHITE_KNIGHT:
            if (!board.IsPinnedToWhiteKing(uint8_t(sf), uint8_t(sr))) {
                const uint8_t row = KnightJumpRowIndex[s];
                for (int i = 0; i < KnightJumpCounts[row]; ++i) {
                    const int x = s + KnightJumpRows[row][i];
                    // A product of 2 means one file and two ranks away, or two files and one rank:
                    // exactly a knight's jump from the first rank.
                    if (!(board.m_aBoard[x] & COLOUR_WHITE) && std::abs((x & 7) - t) * (x >> 3) == 2) w.Add(s, x);
                }
            }
            break;
        default: break;
        }
        // Attacks the piece uncovers by moving out of a white slider's line.
        const int df = sf - t, dr = sr;
        // s != t here, so df and dr are never both 0 and the step (bf, br) always leads somewhere.
        const bool onFileOrRank = (df == 0 || dr == 0) && Clear(board, s, t);
        const bool onDiagonal = dr != 0 && (df == dr || df == -dr) && Clear(board, s, t);
        const int bf = SignOf(df), br = SignOf(dr);  // away from the target
        auto appendMoves = [&](auto keep) {
            TMove moves[64];
            const uint8_t n = board.GenerateWhitePieceMoves(uint8_t(s), moves);
            for (uint8_t i = 0; i < n; ++i)
                if (PinLegal(board, s, moves[i].m_byTo) && keep(int(moves[i].m_byTo)))
                    w.Add(moves[i].m_byFrom, moves[i].m_byTo, moves[i].m_byPromotion);
        };
        // A rook matters here only on a diagonal, and a bishop only on a file or rank, since
        // otherwise the piece attacks t itself. Any move it makes then leaves the line, so no
        // landing square needs filtering.
        if (code == WHITE_ROOK && onDiagonal && diagonalSliders) {
            const int x = FirstOccupied(board, sf, sr, bf, br);
            if (x >= 0 && (board.m_aBoard[x] & 0x44) == 0x44) Slide(board, s, kLines, [&](int y) { w.Add(s, y); });
        } else if (code == WHITE_BISHOP && onFileOrRank && straightSliders) {
            const int x = FirstOccupied(board, sf, sr, bf, br);
            if (x >= 0 && (board.m_aBoard[x] & 0x48) == 0x48) Slide(board, s, kDiagonals, [&](int y) { w.Add(s, y); });
        } else if (code == WHITE_PAWN || code == WHITE_KNIGHT) {
            // Pawns and knights can uncover either kind of line. With t = 3 and a rook behind a
            // pawn on 27, the push to 35 stays on the file and is dropped, while a capture on 34
            // or 36 is kept.
            if (onFileOrRank && straightSliders && board.IsWhiteRookOrQueenOnRay(sf, sr, bf, br)) {
                // Moves that leave the line.
                appendMoves([&](int to) { return df == 0 ? (to & 7) != t : (to >> 3) != 0; });
            } else if (onDiagonal && diagonalSliders && board.IsWhiteBishopOrQueenOnRay(sf, sr, bf, br)) {
                appendMoves([&](int to) { return !IsSquareBetween(uint8_t(to), uint8_t(s), uint8_t(t)); });
            }
        }
    }
    return w.n;
}

namespace {

// Some listed move lands where Black cannot take the moved piece.
bool AnyUncapturableLanding(TChessboard& b, const TMove* moves, uint8_t n) {
    // The start square is treated as empty, so a black line piece that reaches the landing square
    // through it counts as a taker. An empty list gives false.
    for (uint8_t i = 0; i < n; ++i)
        if (!CanBlackCaptureOnSquareWithSquareLifted(b, FileOf(moves[i].m_byTo), RankOf(moves[i].m_byTo),
                                                       moves[i].m_byFrom))
            return true;
    return false;
}

}  // namespace

bool HasSafeWhiteMoveAttackingSquare(TChessboard& board, uint8_t file) {
    TMove moves[256];
    const uint8_t n = ListWhiteMovesAttackingSquare(board, file, 0, moves);
    return AnyUncapturableLanding(board, moves, n);
}

// Same landing test as above, but on the moves from GenerateWhiteMovesToGuardSquare.
bool HasSafeWhiteMoveToGuardSquare(TChessboard& board, uint8_t file) {
    TMove moves[256];
    const uint8_t n = GenerateWhiteMovesToGuardSquare(board, file, 0, moves);
    return AnyUncapturableLanding(board, moves, n);
}
