// Where White's lone queen can mate: the squares of the black king that a
// queen check from two squares away closes, and their packed list.
#include "engine/predicates/single_queen_mating_squares.h"

#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "board/detail/side_traits.h"

using core::detail::OnBoard;

namespace {

// The black king could stand on (f, r): on the board, no black piece but the
// king there, and no white piece but the queen attacking it.
bool IsOpen(const TChessboard& b, int f, int r) {
    if (!OnBoard(f, r)) return false;
    const uint8_t piece = b.m_aBoard[SquareOf(f, r)];
    if ((piece & COLOUR_BLACK) && piece != BLACK_KING) return false;
    uint8_t attackers[40];
    const uint8_t n = b.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), attackers);
    return n == 0 || (n == 1 && (attackers[0] & 63) == b.m_byWhiteQueenSquare);
}

int EdgeDistance(uint8_t s) {
    static constexpr int kDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    return std::min(kDistance[FileOf(s)], kDistance[RankOf(s)]);
}

bool IsCorner(uint8_t s) { return s == 0 || s == 7 || s == 56 || s == 63; }

}  // namespace

bool CompareSingleQueenSquares(uint8_t x, uint8_t y) {
    if (IsCorner(x)) return false;
    if (IsCorner(y)) return true;
    return EdgeDistance(x) > EdgeDistance(y);
}

uint32_t PackSingleQueenSquareList(uint8_t* squares, unsigned count) {
    std::stable_sort(squares, squares + count, CompareSingleQueenSquares);
    uint32_t packed = 0xFF;
    for (unsigned i = 0; i < std::min(count, 4u); ++i) packed = packed * 256 + squares[i];
    return packed;
}

bool IsSingleQueenMatingSquare(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int f = file, r = rank;
    if (!IsOpen(board, f, r)) return false;
    int queens[2][2];
    int count = 0;
    // Rank pattern: the king's only flight beside it on the rank; then the
    // file pattern, the same turned by a right angle.
    for (const int h : {-1, 1}) {
        const int l = f + h, other = f - h;
        if (!IsOpen(board, l, r) || IsOpen(board, other, r + 1) || IsOpen(board, other, r - 1) ||
            IsOpen(board, f, r + 1) || IsOpen(board, f, r - 1))
            continue;
        const bool up = IsOpen(board, l, r + 1), down = IsOpen(board, l, r - 1);
        if (up && down) continue;
        if (up != down) queens[count++][0] = f + 2 * h, queens[count - 1][1] = r;
        else queens[0][0] = f - 2, queens[0][1] = r, queens[1][0] = f + 2, queens[1][1] = r, count = 2;
        break;
    }
    if (count == 0) {
        for (const int h : {-1, 1}) {
            const int d = r + h, other = r - h;
            if (!IsOpen(board, f, d) || IsOpen(board, f - 1, other) || IsOpen(board, f + 1, other) ||
                IsOpen(board, f - 1, r) || IsOpen(board, f + 1, r))
                continue;
            const bool left = IsOpen(board, f - 1, d), right = IsOpen(board, f + 1, d);
            if (left && right) continue;
            if (left != right) queens[count++][0] = f, queens[count - 1][1] = r + 2 * h;
            else queens[0][0] = f, queens[0][1] = r + 2, queens[1][0] = f, queens[1][1] = r - 2, count = 2;
            break;
        }
    }
    // The first queen square on the board that no black figure can take on.
    for (int i = 0; i < count; ++i) {
        if (!OnBoard(queens[i][0], queens[i][1])) continue;
        uint8_t capturer;
        if (!board.FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t(queens[i][0]), uint8_t(queens[i][1]), &capturer))
            return true;
    }
    return false;
}

uint32_t PackSingleQueenMatingSquares(const TChessboard& board) {
    uint8_t found[64];
    unsigned n = 0;
    for (uint8_t f = 0; f < 8; ++f)
        for (uint8_t r = 0; r < 8; ++r)
            if (IsSingleQueenMatingSquare(board, f, r)) found[n++] = SquareOf(f, r);
    return PackSingleQueenSquareList(found, n);
}
