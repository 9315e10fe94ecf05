// Line and proximity tests: uncovered white lines, the discovered checker of
// a white en-passant capture, heavy pieces behind a square near the black
// king, black pieces near the white king, and the rectangle test.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/line_tests.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

// Both differences zero gives false, so a square shares no line with itself; (2, -2) passes as a
// diagonal, (1, 2) fails.
bool SharesLine(int df, int dr) { return (df == 0) != (dr == 0) || (df != 0 && (df == dr || df == -dr)); }

// The first piece beyond `from`, walking away from `towards`, is a white
// slider of the line's kind.
bool IsWhiteSliderBeyond(const TChessboard& b, int from, int towards) {
    // The step points from `towards` to `from`, so the walk goes on past `from`: with `from` 28
    // and `towards` 4 it is (0, 1), up the file.
    const int df = SignOf((from & 7) - (towards & 7)), dr = SignOf((from >> 3) - (towards >> 3));
    const int hit = FirstOccupied(b, from & 7, from >> 3, df, dr);
    if (hit < 0) return false;
    // Both bits of the mask must be set, the white bit and the bit for the line's kind; a queen
    // carries both kind bits and passes on either line.
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    return (b.m_aBoard[hit] & mask) == mask;
}

}  // namespace

// The board is read with the moving piece still on its origin, which must see `square` along an
// empty line. The destination plays no part in the answer.
bool DoesMoveUncoverWhiteLineToSquare(const TChessboard& board, const TMove& move, uint8_t square) {
    const int from = move.m_byFrom;
    if (!SharesLine((square & 7) - (from & 7), (square >> 3) - (from >> 3))) return false;
    if (!IsPathClear(board, from, square)) return false;
    return IsWhiteSliderBeyond(board, from, square);
}

// X is the captured pawn's square, on the capturing pawn's rank and the target's file: for 36 to
// 43 it is 32 | 3 = 35. Both pawns still stand on the board, so each case has to lift or start
// from the one that would block the line. The first slider found is returned, even if a second
// line opens too.
uint8_t FindDiscoveredCheckerForWhiteEnPassant(TChessboard& board, const TMove& move) {
    const int F = move.m_byFrom, T = move.m_byTo, X = (F & 0x38) | (T & 7);
    const int K = board.BlackKingSquare();
    const int kf = K & 7, kr = K >> 3;
    auto beyond = [&](int from, uint8_t mask) -> uint8_t {
        const int hit = FirstOccupied(board, from & 7, from >> 3, SignOf((from & 7) - kf), SignOf((from >> 3) - kr));
        return hit >= 0 && (board.m_aBoard[hit] & mask) == mask ? uint8_t(hit) : NO_SQUARE;
    };
    auto diagonal = [&](int s) {
        const int df = (s & 7) - kf, dr = (s >> 3) - kr;
        return df != 0 && (df == dr || df == -dr);
    };
    // 1. The captured pawn's square opens a diagonal.
    if (diagonal(X) && IsPathClear(board, X, K))
        if (const uint8_t s = beyond(X, 0x44); s != NO_SQUARE) return s;
    // 2. Both pawns leave the king's rank.
    if ((F >> 3) == kr) {
        // F and X are neighbours on this rank, so F stands either between X and the king or right
        // behind X. Lifting it covers both; X can stay, since both walks start from it.
        const uint8_t found = WithSquareEmptied(board, uint8_t(F), [&]() -> uint8_t {
            return IsPathClear(board, X, K) ? beyond(X, 0x48) : NO_SQUARE;
        });
        if (found != NO_SQUARE) return found;
    }
    // 3. The capturing pawn leaves the king's file or rank.
    if ((F & 7) == kf || (F >> 3) == kr) {
        // Lifting X matters only on the rank, where it stands beside F; on the king's file it is
        // not on the line.
        const uint8_t found = WithSquareEmptied(board, uint8_t(X), [&]() -> uint8_t {
            return IsPathClear(board, F, K) ? beyond(F, 0x48) : NO_SQUARE;
        });
        if (found != NO_SQUARE) return found;
    }
    // 4. The capturing pawn leaves a diagonal its target is not on.
    if (diagonal(F) && !diagonal(T) && IsPathClear(board, F, K))
        if (const uint8_t s = beyond(F, 0x44); s != NO_SQUARE) return s;
    return NO_SQUARE;
}

bool IsWhiteQueenAmongAttackersNextTo(const TChessboard& board, uint8_t file, uint8_t rank) {
    static constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    for (const auto& d : kNeighbours) {
        const int f = file + d[0], r = rank + d[1];
        if (!OnBoard(f, r)) continue;
        uint8_t by;
        if (board.FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t(f), uint8_t(r), &by)) continue;
        uint8_t list[40];
        const uint8_t n = board.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), list);
        // The queen alone is not enough; a second white piece must attack the same square.
        if (n < 2) continue;
        for (uint8_t i = 0; i < n; ++i)
            if (list[i] == board.m_byWhiteQueenSquare) return true;
    }
    return false;
}

bool IsWhiteHeavyPieceBehindSquare(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int f = file, r = rank, kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    // Along the file, then along the rank: the squares towards the king's
    // neighbour must be empty; a white rook or queen anywhere beyond counts.
    auto behind = [&](bool alongFile) {
        // m points from the king to the square and o is the king's neighbour on that side. With
        // the king on rank 7 and the square on rank 3, ranks 5 and 4 must be empty, while rank 6
        // is not looked at.
        const int m = alongFile ? SignOf(r - kr) : SignOf(f - kf);
        const int o = alongFile ? kr + m : kf + m;
        const int from = alongFile ? r : f;
        // The product test skips the loop when the square is itself the king's neighbour, because
        // o + m then lies past it already.
        for (int x = o + m; x != from && (x - from) * m < 0; x += m)
            if (board.m_aBoard[alongFile ? SquareOf(f, x) : SquareOf(x, r)]) return -1;
        for (int x = from + m; x >= 0 && x < 8; x += m) {
            const uint8_t c = board.m_aBoard[alongFile ? SquareOf(f, x) : SquareOf(x, r)];
            if ((c & 0x48) == 0x48 && (c & COLOUR_WHITE)) return 1;
        }
        return 0;
    };
    if (std::abs(f - kf) <= 1 && r != kr) {
        const int v = behind(true);
        // A blocked file gives -1, which takes a distance of three or more ranks, so the rank test
        // below fails as well and the answer is false. A clear file decides alone, even for a
        // diagonal neighbour of the king.
        if (v >= 0) return v == 1;
    }
    if (std::abs(r - kr) <= 1 && f != kf) return behind(false) == 1;
    return false;
}

// The square must hold a black piece: this is not checked, and an empty square would be judged by
// the pawn rule.
bool IsBlackPieceNearWhiteKing(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int f = file, r = rank, wf = board.m_byWhiteKingFile, wr = board.m_byWhiteKingRank;
    const int fd = std::abs(f - wf), rd = std::abs(r - wr);
    const uint8_t d = board.m_aBoard[SquareOf(file, rank)];
    if (d == BLACK_KNIGHT) return std::max(fd, rd) <= 3 && (fd <= 2 || rd <= 2);
    if (d == BLACK_KING) return std::max(fd, rd) == 2;
    // Pawns count only level with the king or up to two ranks above it, since they move down the
    // board.
    if ((d & (KIND_BISHOP | KIND_ROOK)) == 0) return r >= wr && r <= wr + 2 && fd < 3;
    if (d & KIND_ROOK) {
        if (rd <= 1 && fd > 1) {
            // No bounds check is needed: the walk heads for the king's file and stops one file
            // short of it at the latest. Nearness is tested before occupancy, so a blocker on the
            // final square does not matter.
            for (int x = f + SignOf(wf - f);; x += SignOf(wf - f)) {
                if (std::abs(x - wf) <= 1) return true;
                if (board.m_aBoard[SquareOf(x, r)]) break;
            }
        } else if (fd <= 1) {
            if (rd <= 1) return true;
            for (int y = r + SignOf(wr - r);; y += SignOf(wr - r)) {
                if (std::abs(y - wr) <= 1) return true;
                if (board.m_aBoard[SquareOf(f, y)]) break;
            }
        }
        // A rook is finished here; a queen whose straight lines failed goes on to the bishop test.
        if (!(d & KIND_BISHOP)) return false;
    }
    // On a shared file or rank one diagonal step would be zero, so plain distance decides and
    // pieces in between are ignored.
    if (f == wf) return rd < 3;
    if (r == wr) return fd < 3;
    const int sf = SignOf(wf - f), sr = SignOf(wr - r);
    // From (6, 4) with the king on (4, 0) the walk passes (5, 3) and (4, 2), which must be empty,
    // and succeeds on (3, 1).
    for (int x = f + sf, y = r + sr; OnBoard(x, y); x += sf, y += sr) {
        if (std::abs(x - wf) <= 1 && std::abs(y - wr) <= 1) return true;
        if (board.m_aBoard[SquareOf(x, y)]) return false;
    }
    return false;
}

// The corners may come in either order. Points on an edge are outside, and a rectangle without
// width or height contains nothing.
bool IsPointStrictlyInsideRectangle(int8_t x, int8_t y, int8_t x1, int8_t y1, int8_t x2, int8_t y2) {
    auto between = [](int v, int a, int b) { return a < b ? (a < v && v < b) : (b < v && v < a); };
    return between(x, x1, x2) && between(y, y1, y2);
}

uint8_t ClampToInnerCoordinate(uint8_t coordinate) {
    static constexpr uint8_t kInner[8] = {1, 1, 2, 3, 4, 5, 6, 6};
    return kInner[coordinate & 7];
}

// Each byte is one rank with bit 0 as the first file: 27 is rank 3, file 3, and 0x18 has bit 3
// set. The masks wrap numbers above 63 back onto the board, so pass a real square.
bool IsSquareOnLongDiagonal(uint8_t square) {
    static constexpr uint8_t kLongDiagonals[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    return (kLongDiagonals[(square >> 3) & 7] >> (square & 7)) & 1;
}

bool HasKingConfinementHeuristic(const TChessboard& board, bool includeSurround) {
    if (board.m_nHeuristics & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE)) return true;
    return includeSurround && (board.m_nHeuristics & SH_ASSERTBLACKKINGSURROUNDED);
}
