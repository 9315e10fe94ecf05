// Which pieces reach a square (with the pin rule of the capture lists), how
// much room Black's pieces and king have, and the black-king region and the
// kings' finders of the white-move analysis.
#include <cstdlib>

#include "engine/predicates/black_pawn_escape.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/analysis/square_lines.h"

using namespace core::detail;

namespace {

// The knight jumps of a square in offset order (-17 .. +17), on the board only.
template <class Visit>
void ForEachKnightJump(int t, Visit&& visit) {
    const uint8_t row = KnightJumpRowIndex[t];
    for (int i = 0; i < KnightJumpCounts[row]; ++i) visit(t + KnightJumpRows[row][i]);
}

// A piece of side S on `p` may take on `target`: it is not pinned to its
// king, or the target lies on the line through the king and the piece.
template <Side S>
bool IsFreeFor(const TChessboard& b, int p, int target) {
    using T = SideTraits<S>;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int pf = p & 7, pr = p >> 3, tf = target & 7, tr = target >> 3;
    // A zero cross product means king, piece and target share one line, and a pinned piece may
    // move along it. With the king on e1, a rook on e4 and the target e7, both products are 0.
    // This cheap test comes first, so the pin scan runs just for moves that leave the line.
    if ((pf - tf) * (pr - kr) == (pf - kf) * (pr - tr)) return true;
    return !IsPinnedToKing<S>(b, pf, pr);
}

// The order of the rays fixes which slider the finder returns and the order of the list entries.
// The white and black tables hold the same four diagonals in different sequences, so they cannot
// be merged without changing results.
constexpr int kDiagonalRaysWhite[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};  // +9 -7 +7 -9
constexpr int kDiagonalRaysBlack[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};  // +9 +7 -7 -9
constexpr int kLineRays[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};             // -8 +8 -1 +1

}  // namespace

// ------------------------------------------------------------ reach lists

bool FindWhitePieceReachingSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out) {
    const int t = SquareOf(file, rank);
    auto found = [&](int s) {
        *out = uint8_t(s);
        return true;
    };
    // Distance 0 passes as well, so a king standing on the square itself is returned. The king
    // comes before all other pieces, and no pin test applies to it.
    if (KingDistance(uint8_t(t), board.WhiteKingSquare()) <= 1) return found(board.WhiteKingSquare());
    const uint8_t* c = board.m_aPieceCounts;
    // White pawns stand on rank index 1 or higher, so a pawn capture lands on index 2 or higher.
    // The bound also keeps t - 9 and t - 7 from going below zero.
    if (c[PC_WP] && rank > 1) {
        // The file tests stop the offsets from wrapping round the board edge: from a3 (16), t - 9
        // would be 7, which is h1.
        if (file > 0 && board.m_aBoard[t - 9] == WHITE_PAWN && IsFreeFor<Side::White>(board, t - 9, t)) return found(t - 9);
        if (file < 7 && board.m_aBoard[t - 7] == WHITE_PAWN && IsFreeFor<Side::White>(board, t - 7, t)) return found(t - 7);
    }
    if (c[PC_WN]) {
        if (board.m_bPieceSquaresTracked) {
            for (int i = 0; i < c[PC_WN] && i < 2; ++i) {
                const int k = board.m_aWhiteKnightSquares[i];
                // A tracked slot may hold a value beyond the board; it must be skipped before the
                // file and rank arithmetic.
                if (k > 63) continue;
                const int df = std::abs((k & 7) - int(file)), dr = std::abs((k >> 3) - int(rank));
                // A product of 2 is possible just for the distances 1 and 2, which is exactly a
                // knight jump.
                if (df * dr == 2 && IsFreeFor<Side::White>(board, k, t)) return found(k);
            }
        } else {
            // The visitor cannot stop the jump loop early, so the test hit < 0 keeps the first
            // matching knight in offset order.
            int hit = -1;
            ForEachKnightJump(t, [&](int s) {
                if (hit < 0 && board.m_aBoard[s] == WHITE_KNIGHT && IsFreeFor<Side::White>(board, s, t)) hit = s;
            });
            if (hit >= 0) return found(hit);
        }
    }
    auto rays = [&](const int (&dirs)[4][2], uint8_t mask) {
        for (const auto& d : dirs) {
            const int s = FirstOccupied(board, file, rank, d[0], d[1]);
            // Only the nearest piece of a ray is considered. If it is pinned off the line, the
            // search goes on to the next direction and does not look behind it.
            if (s >= 0 && (board.m_aBoard[s] & mask) == mask && (board.m_aBoard[s] & COLOUR_WHITE) &&
                IsFreeFor<Side::White>(board, s, t))
                return s;
        }
        return -1;
    };
    if (c[PC_WB] || c[PC_WQ]) {
        const int s = rays(kDiagonalRaysWhite, 0x44);
        if (s >= 0) return found(s);
    }
    if (c[PC_WR] || c[PC_WQ]) {
        const int s = rays(kLineRays, 0x48);
        if (s >= 0) return found(s);
    }
    // On failure *out is left unwritten, so callers must look at the result before reading it.
    return false;
}

uint8_t ListWhiteAttackersOfSquareWithXRay(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out) {
    const int a = file, b = rank, t = SquareOf(file, rank);
    const uint8_t* c = board.m_aPieceCounts;
    uint8_t n = 0;
    const bool diagonalSliders = c[PC_WB] || c[PC_WQ];
    // Walks on from (f, r) by (df, dr), listing every free white diagonal
    // slider as an x-ray entry, until the edge or another piece.
    auto xrayWalk = [&](int f, int r, int df, int dr) {
        // Empty squares are stepped over, and the walk ends at the first piece that is not a white
        // diagonal slider. A pinned slider is left out of the list but does not end the walk, so a
        // free one behind it is still found.
        for (; OnBoard(f, r); f += df, r += dr) {
            const int s = SquareOf(f, r);
            const uint8_t code = board.m_aBoard[s];
            if (code == NO_PIECE) continue;
            if ((code & 0x44) != 0x44 || !(code & COLOUR_WHITE)) return;
            if (IsFreeFor<Side::White>(board, s, t)) out[n++] = uint8_t(s + 128);
        }
    };
    if (c[PC_WP] && b > 1) {
        // The ray scan further down stops at the pawn, so the sliders behind it have to be
        // gathered here. For target e5 (36) and a pawn on d4 (27), the walk starts at c3 (18), and
        // a free bishop there is listed as 18 + 128 = 146. The walk is made even when the pawn
        // itself is pinned and not listed.
        if (a > 0 && board.m_aBoard[t - 9] == WHITE_PAWN) {
            if (IsFreeFor<Side::White>(board, t - 9, t)) out[n++] = uint8_t(t - 9);
            if (diagonalSliders) xrayWalk(a - 2, b - 2, -1, -1);
        }
        if (a < 7 && board.m_aBoard[t - 7] == WHITE_PAWN) {
            if (IsFreeFor<Side::White>(board, t - 7, t)) out[n++] = uint8_t(t - 7);
            if (diagonalSliders) xrayWalk(a + 2, b - 2, 1, -1);
        }
    }
    if (c[PC_WN]) {
        if (board.m_bPieceSquaresTracked) {
            for (int i = 0; i < c[PC_WN] && i < 2; ++i) {
                const int k = board.m_aWhiteKnightSquares[i];
                if (k > 63) continue;
                const int df = std::abs((k & 7) - a), dr = std::abs((k >> 3) - b);
                if (df * dr == 2 && IsFreeFor<Side::White>(board, k, t)) out[n++] = uint8_t(k);
            }
        } else {
            ForEachKnightJump(t, [&](int s) {
                if (board.m_aBoard[s] == WHITE_KNIGHT && IsFreeFor<Side::White>(board, s, t)) out[n++] = uint8_t(s);
            });
        }
    }
    auto rays = [&](const int (&dirs)[4][2], uint8_t mask) {
        for (const auto& d : dirs) {
            // The flag follows the position on the ray, not what was listed: if the front slider
            // is pinned and left out, the next one still gets +128.
            bool first = true;
            for (int f = a + d[0], r = b + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
                const int s = SquareOf(f, r);
                const uint8_t code = board.m_aBoard[s];
                if (code == NO_PIECE) continue;
                // An enemy piece, or a white one that does not move along this ray, blocks
                // everything behind it.
                if ((code & mask) != mask || !(code & COLOUR_WHITE)) break;
                if (IsFreeFor<Side::White>(board, s, t)) out[n++] = uint8_t(first ? s : s + 128);
                first = false;
            }
        }
    };
    if (diagonalSliders) rays(kDiagonalRaysWhite, 0x44);
    if (!c[PC_WR] && !c[PC_WQ]) return n;
    rays(kLineRays, 0x48);
    return n;
}

uint8_t ListBlackNonKingPiecesReachingSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out) {
    const int a = file, b = rank, t = SquareOf(file, rank);
    const uint8_t* c = board.m_aPieceCounts;
    uint8_t n = 0;
    // Unlike the white list, pinned pieces stay in, marked by +64. Squares are below 64, so
    // masking with 0x3F gives the square back: a pinned rook on e7 (52) is stored as 116.
    auto add = [&](int s) { out[n++] = uint8_t(IsFreeFor<Side::Black>(board, s, t) ? s : s + 64); };
    // Black pawns stand on rank index 6 or lower, so they capture onto index 5 or lower. As above,
    // the file tests prevent wrapping: from a4 (24), t + 7 would be 31, which is h4.
    if (c[PC_BP] && b < 6) {
        if (a > 0 && board.m_aBoard[t + 7] == BLACK_PAWN) add(t + 7);
        if (a < 7 && board.m_aBoard[t + 9] == BLACK_PAWN) add(t + 9);
    }
    if (c[PC_BN])
        ForEachKnightJump(t, [&](int s) {
            if (board.m_aBoard[s] == BLACK_KNIGHT) add(s);
        });
    auto rays = [&](const int (&dirs)[4][2], uint8_t mask) {
        for (const auto& d : dirs) {
            const int s = FirstOccupied(board, a, b, d[0], d[1]);
            if (s >= 0 && (board.m_aBoard[s] & mask) == mask) add(s);
        }
    };
    if (c[PC_BB] || c[PC_BQ]) rays(kDiagonalRaysBlack, 0x84);
    if (c[PC_BR] || c[PC_BQ]) rays(kLineRays, 0x88);
    return n;
}

// Counting begins one step away from the given square, which is itself never counted. Each square
// on the ray gets its own capture list, so the cost grows with the length of the ray.
uint8_t CountUncoveredSquaresOnRay(const TChessboard& board, uint8_t file, uint8_t rank, int8_t df, int8_t dr) {
    uint8_t count = 0;
    for (int f = file + df, r = rank + dr; OnBoard(f, r); f += df, r += dr) {
        uint8_t list[20];
        const uint8_t n = ListBlackNonKingPiecesReachingSquare(board, uint8_t(f), uint8_t(r), list);
        bool uncovered = true;
        for (int i = 0; i < n && uncovered; ++i) {
            // The mask removes the +64 mark, so a pinned black piece counts as covering the square
            // just like a free one.
            const int s = list[i] & 0x3F;
            uint8_t defender;
            // The flag survives only while every listed piece is an undefended pawn; one figure or
            // one defended pawn ends the loop. With an empty list it stays true and the square is
            // counted.
            uncovered = board.m_aBoard[s] == BLACK_PAWN &&
                        !board.FindBlackNonKingPieceCapturingOnSquareAlt(FileOf(s), RankOf(s), &defender);
        }
        if (uncovered) ++count;
    }
    return count;
}

bool AreCommonNeighbourSquaresWhiteAttacked(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2) {
    TSmallSquareList common;
    ListCommonNeighbourSquares(SquareOf(f1, r1), SquareOf(f2, r2), common);
    // If the two squares have no common neighbour, the loop does not run and the answer is true.
    for (int i = 0; i < common.m_byCount; ++i) {
        uint8_t attacker;
        const uint8_t q = common.m_aSquares[i];
        if (!board.FindWhitePieceAttackingSquare(FileOf(q), RankOf(q), &attacker)) return false;
    }
    return true;
}

// ------------------------------------------------------------ black mobility

bool CanBlackPieceOnSquareMove(TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    // A white piece counts as open because it can be captured; only the board edge and Black's own
    // men block.
    auto open = [&](int f, int r) { return OnBoard(f, r) && !(board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK); };
    // One step is enough to test a slider: if the adjacent square in a direction is blocked, no
    // farther square that way can be reached.
    auto anyOpen = [&](const int (&dirs)[4][2]) {
        for (const auto& d : dirs)
            if (open(file + d[0], rank + d[1])) return true;
        return false;
    };
    constexpr int kRankFileSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    switch (board.m_aBoard[s]) {
    case BLACK_KING:
        // The king's coordinates come from the board record, not from the arguments, so the record
        // must agree with the square passed in.
        return HasBlackKingFlightFromSquare(board, board.m_byBlackKingFile, board.m_byBlackKingRank);
    case BLACK_PAWN: {
        // This guard keeps s - 8, s - 9 and s - 7 on the board.
        if (rank == 0) return false;
        // The double step needs no test of its own, since it requires this same square to be
        // empty.
        if (board.m_aBoard[s - 8] == NO_PIECE) return true;
        if (file > 0 && (board.m_aBoard[s - 9] & COLOUR_WHITE)) return true;
        if (file < 7 && (board.m_aBoard[s - 7] & COLOUR_WHITE)) return true;
        if (rank == 3) {
            // En passant: a white pawn beside it that has just double-stepped.
            for (const int side : {-1, 1}) {
                const int nf = file + side;
                if (nf < 0 || nf > 7) continue;
                const int n = SquareOf(uint8_t(nf), 3);
                // For a black pawn on d4 and a white pawn on e4, n is 28, and the last move must
                // have run from 12 (e2) to 28. A white pawn that reached e4 in any other way does
                // not qualify.
                if (board.m_aBoard[n] == WHITE_PAWN && board.m_LastMove.m_byTo == n && board.m_LastMove.m_byFrom == n - 16) return true;
            }
        }
        return false;
    }
    case BLACK_BISHOP:
        return anyOpen(kDiagonalSteps);
    case BLACK_ROOK:
        return anyOpen(kRankFileSteps);
    case BLACK_QUEEN:  // CanBlackQueenOnSquareMove: rank and file steps first
        return anyOpen(kRankFileSteps) || anyOpen(kDiagonalSteps);
    case BLACK_KNIGHT: {
        bool any = false;
        ForEachKnightJump(s, [&](int j) { any = any || !(board.m_aBoard[j] & COLOUR_BLACK); });
        return any;
    }
    default:
        return false;
    }
}

bool ExceedsBlackKingFlightLimit(TChessboard& board, uint8_t n) {
    const int k = board.BlackKingSquare();
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    // The king is lifted so that it does not shield squares behind it. With a white rook on e1 and
    // the king on e5, e6 would otherwise look unattacked. Both loops end through the flag rather
    // than a return, so the king is put back on every path.
    board.m_aBoard[k] = NO_PIECE;
    int flights = 0;
    bool exceeded = false;
    for (int df = -1; df <= 1 && !exceeded; ++df)
        for (int dr = -1; dr <= 1 && !exceeded; ++dr) {
            if (df == 0 && dr == 0) continue;
            const int f = kf + df, r = kr + dr;
            if (!OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
            if (board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) continue;
            // The count stops at flight n + 1. With n = 0 the question is whether there is any
            // flight at all.
            exceeded = ++flights > n;
        }
    board.m_aBoard[k] = BLACK_KING;
    return exceeded;
}

// ------------------------------------------------------------ black-king region

void ListBlackKingRegion(TChessboard& board, TSquareList& list) {
    list.Clear();
    const uint8_t k = board.BlackKingSquare();
    // Lifted for the whole search, so that lines run through the king's old square while its walk
    // is tested. It must be back before the function returns.
    board.m_aBoard[k] = NO_PIECE;
    if (board.m_chBlackChecker < 0) list.m_aSquares[list.m_byCount++] = k;
    uint8_t frontier[64], next[64];
    int fn = 0;
    // The start square is expanded even when a check keeps it out of the list, because the king
    // may still step away from it.
    frontier[fn++] = k;
    while (fn > 0) {
        int nn = 0;
        for (int i = 0; i < fn; ++i) {
            const int qf = frontier[i] & 7, qr = frontier[i] >> 3;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    if (df == 0 && dr == 0) continue;
                    const int f = qf + df, r = qr + dr;
                    if (!OnBoard(f, r)) continue;
                    const uint8_t s = SquareOf(unsigned(f), unsigned(r));
                    // The list doubles as the visited set, so a square enters a layer at most once
                    // and 64 slots are enough. White pieces do not block: an unattacked one counts
                    // as a square the king can take on and walk on from.
                    if ((board.m_aBoard[s] & COLOUR_BLACK) || list.Contains(s)) continue;
                    if (board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) continue;
                    list.m_aSquares[list.m_byCount++] = s;
                    next[nn++] = s;
                }
        }
        for (int i = 0; i < nn; ++i) frontier[i] = next[i];
        fn = nn;
    }
    board.m_aBoard[k] = BLACK_KING;
}

uint8_t GetBlackKingRegionWidth(TChessboard& board) {
    TSquareList region;
    ListBlackKingRegion(board, region);
    if (region.m_byCount == 0) return 0;
    uint8_t files = 0, ranks = 0;
    // Each file and rank sets one bit, so repeats count once. A region of f8, g8 and h8 has three
    // files and one rank, giving width 1; g8, h8 and h7 give 2.
    for (int i = 0; i < region.m_byCount; ++i) {
        files |= uint8_t(1u << FileOf(region.m_aSquares[i]));
        ranks |= uint8_t(1u << RankOf(region.m_aSquares[i]));
    }
    const int nf = __builtin_popcount(files), nr = __builtin_popcount(ranks);
    return uint8_t(nf < nr ? nf : nr);
}

uint8_t GetBlackKingRegionWidthAfterMove(const TChessboard& board, uint8_t from, uint8_t to) {
    // On a copy: the counts and tracked squares of the record stay untouched.
    TChessboard after = board;
    // The code is read before lifting empties the square. A captured piece is lifted before the
    // mover is set down, so that the copy's records do not keep it.
    const uint8_t moving = after.m_aBoard[from];
    if (after.m_aBoard[to] != NO_PIECE) LiftPiece(after, to);
    LiftPiece(after, from);
    after.SetPiece(to, moving);
    return GetBlackKingRegionWidth(after);
}

void FillKingApproachMap(TChessboard& board, int8_t* map, const TSquareList& frontier) {
    TSquareList next;
    next.Clear();
    // Values 1 and 2 restrict the walk to one square colour; 0 and 3 switch off the whole filter
    // below.
    const uint8_t mode = board.m_byOneColorPlay & 3;
    const uint8_t bk = board.BlackKingSquare();
    for (int i = 0; i < frontier.m_byCount; ++i) {
        const uint8_t q = frontier.m_aSquares[i];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                const int f = FileOf(q) + df, r = RankOf(q) + dr;
                if (!OnBoard(f, r)) continue;
                const uint8_t n = SquareOf(unsigned(f), unsigned(r));
                // White's own men block the walk, except the king, whose square is the goal. A
                // square with a distance already set was reached by an equal or shorter path and
                // is left alone.
                if (((board.m_aBoard[n] & COLOUR_WHITE) && board.m_aBoard[n] != WHITE_KING) || map[n] >= 0) continue;
                if (KingDistance(n, bk) > 1 && mode != 0 && mode != 3) {
                    // Mode 1 keeps squares whose file plus rank is odd, such as b1 (1 + 0); mode 2
                    // keeps even ones, such as a1. Squares next to the black king are exempt from
                    // this and from the flight tests.
                    if (((f + r + mode) & 1) != 0) continue;
                    // The black king's flights with it lifted, the white king
                    // imagined on n when n is another square.
                    const uint8_t wk = board.WhiteKingSquare();
                    const uint8_t wf = board.m_byWhiteKingFile, wr = board.m_byWhiteKingRank;
                    board.m_aBoard[bk] = NO_PIECE;
                    uint8_t flights = CountBlackKingFlightSquares(board);
                    // Despite its name, true here means that n is rejected. The king's present
                    // square is rejected if Black has a flight now. Another square is rejected if
                    // Black has none now but would gain one with the white king on n. If Black
                    // already has flights, that second test is not made.
                    bool pass = false;
                    if (n == wk) {
                        pass = flights != 0;
                    } else if (flights == 0) {
                        // Both contents are saved rather than assumed:
                        // GetWhiteKingApproachDistance calls this with the white king already
                        // lifted, so its square must go back to empty, and n may hold a black
                        // piece.
                        const uint8_t atWk = board.m_aBoard[wk], atN = board.m_aBoard[n];
                        board.m_aBoard[wk] = NO_PIECE;
                        board.m_aBoard[n] = WHITE_KING;
                        board.m_byWhiteKingFile = uint8_t(f);
                        board.m_byWhiteKingRank = uint8_t(r);
                        flights = CountBlackKingFlightSquares(board);
                        board.m_aBoard[n] = atN;
                        board.m_aBoard[wk] = atWk;
                        board.m_byWhiteKingFile = wf;
                        board.m_byWhiteKingRank = wr;
                        pass = flights != 0;
                    }
                    // The black king has to stand on the board again before the pawn escape test
                    // and the attack test below read it.
                    board.m_aBoard[bk] = BLACK_KING;
                    if (pass || DoesBlackPawnEscapeKingOnSquare(board, n)) continue;
                }
                // An attacked square receives its distance but is not expanded. It can therefore
                // end a walk, as the white king's own square may, but no path leads through it.
                map[n] = int8_t(map[q] + 1);
                if (!board.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r))) next.AddUnique(n);
            }
    }
    // Each call handles one layer, so the first distance written is the shortest. The recursion
    // ends because every further layer needs squares that were still unset.
    if (next.m_byCount) FillKingApproachMap(board, map, next);
}

uint8_t GetWhiteKingApproachDistance(TChessboard& board) {
    int8_t map[64];
    for (int8_t& v : map) v = -1;
    const uint8_t bk = board.BlackKingSquare(), wk = board.WhiteKingSquare();
    map[bk] = 0;
    TSquareList frontier;
    frontier.Clear();
    frontier.m_aSquares[frontier.m_byCount++] = bk;
    // The white king is lifted so that it does not block black lines while the squares of its walk
    // are tested for attacks.
    board.m_aBoard[wk] = NO_PIECE;
    FillKingApproachMap(board, map, frontier);
    board.m_aBoard[wk] = WHITE_KING;
    const int8_t d = map[wk];
    // The search runs from the black king outwards, so the answer is read at the white king's
    // square. With kings on e8 and e3 and nothing in the way, d is 5 and the result 3. An
    // unreached square (-1) and adjacent kings (1) both give NO_SQUARE, while d = 2 gives 0.
    return d < 2 ? NO_SQUARE : uint8_t(d - 2);
}

// The centre square is left out, and the colour bit alone decides, so the black king is counted
// too. The result lies between 0 and 8.
uint8_t CountBlackPiecesAroundSquare(const TChessboard& board, uint8_t file, uint8_t rank) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(file + df, rank + dr) && (board.m_aBoard[SquareOf(file + df, rank + dr)] & COLOUR_BLACK))
                ++n;
    return n;
}

uint8_t FindBlackCheckingPiece(const TChessboard& board) {
    const int f = board.m_byWhiteKingFile, r = board.m_byWhiteKingRank;
    // A checking black pawn stands one rank above the king, and at most on rank index 6.
    if (r < 6) {
        if (f > 0 && board.m_aBoard[SquareOf(f - 1, r + 1)] == BLACK_PAWN) return SquareOf(f - 1, r + 1);
        if (f < 7 && board.m_aBoard[SquareOf(f + 1, r + 1)] == BLACK_PAWN) return SquareOf(f + 1, r + 1);
    }
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0) continue;
            const int s = FirstOccupied(board, f, r, i, j);
            if (s < 0) continue;
            // A step that changes both file and rank is diagonal and needs a diagonal mover; the
            // others need a straight mover.
            const uint8_t mask = (i && j) ? 0x84 : 0x88;
            if ((board.m_aBoard[s] & mask) == mask) return uint8_t(s);
        }
    // Knights are tried last, so when several pieces give check the order pawn, line piece, knight
    // decides which one is returned.
    int hit = -1;
    ForEachKnightJump(SquareOf(f, r), [&](int s) {
        if (hit < 0 && board.m_aBoard[s] == BLACK_KNIGHT) hit = s;
    });
    return hit < 0 ? NO_SQUARE : uint8_t(hit);
}

uint8_t GetWhiteKingChecker(const TChessboard& board, int8_t* file, int8_t* rank) {
    uint8_t s = uint8_t(board.m_chWhiteChecker);
    // When the record holds several checkers, one is chosen: the piece that moved last if the
    // position has a parent, otherwise the first one found by scanning the board.
    if (board.m_chWhiteChecker == SEVERAL_SQUARES) s = board.m_pParent ? board.m_LastMove.m_byTo : FindBlackCheckingPiece(board);
    // Values outside the board, including negative ones turned large by the cast, mean that there
    // is no single checker square. *file and *rank are then left unwritten.
    if (s > 63) return NO_PIECE;
    *file = int8_t(FileOf(s));
    *rank = int8_t(RankOf(s));
    return board.m_aBoard[s];
}

uint8_t FindFirstWhiteFigure(const TChessboard& board) {
    // The scan runs from a1 upwards, and the lowest square wins whatever the kind. The comparison
    // depends on the kind codes being ordered.
    for (int s = 0; s < 64; ++s)
        if ((board.m_aBoard[s] & COLOUR_WHITE) && (board.m_aBoard[s] & KIND_MASK) >= KIND_BISHOP) return uint8_t(s);
    return NO_SQUARE;
}

uint8_t FindFirstBlackFigure(const TChessboard& board) {
    const uint8_t* c = board.m_aPieceCounts;
    // Here the kind comes before the square: with a bishop on h8 and a rook on a1, h8 is returned.
    // The queen is the fallback without a count of its own, so a missing queen shows up as a
    // negative search result and becomes NO_SQUARE.
    const uint8_t code = c[PC_BB] ? BLACK_BISHOP : c[PC_BN] ? BLACK_KNIGHT : c[PC_BR] ? BLACK_ROOK : BLACK_QUEEN;
    const int s = FirstSquareHolding(board, code);
    return s < 0 ? NO_SQUARE : uint8_t(s);
}
