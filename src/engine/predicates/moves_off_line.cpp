// Moves of a piece that leave a line (a rank, file or diagonal given by a
// direction): a black piece between the white king and a black line piece
// checks by stepping aside, and a piece blocking a line keeps it closed only
// while it stays there.
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/move_writer.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/moves_off_line.h"
#include "engine/analysis/square_lines.h"
#include "board/detail/rules.h"

using namespace core::detail;

namespace {

// Visits the steps of the black piece on (file, rank) that leave the line
// (dx, dy), in the order each piece kind is specified; visit(from, to)
// returns true to stop. Pins are the caller's, except the king's own test.
template <class Visit>
void ForEachBlackStepOffLine(TChessboard& b, int file, int rank, int dx, int dy, bool whole, Visit&& visit) {
    const int s = SquareOf(file, rank);
    const uint8_t code = b.m_aBoard[s];
    auto excluded = [&](int i, int j) { return (i == dx && j == dy) || (i == -dx && j == -dy); };
    if (code == BLACK_KING) {
        TLiftedPiece king(b, uint8_t(s));
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                if ((!i && !j) || excluded(i, j) || !OnBoard(file + i, rank + j)) continue;
                const int t = SquareOf(file + i, rank + j);
                if ((b.m_aBoard[t] & COLOUR_BLACK) || b.IsSquareAttackedByWhiteScan(uint8_t(file + i), uint8_t(rank + j)))
                    continue;
                if (visit(s, t)) return;
            }
        return;
    }
    if (code == BLACK_PAWN) {
        if (rank == 0) return;
        if (dx != 0 && !b.m_aBoard[s - 8] && IsMovePinLegal<Side::Black>(b, s, s - 8) && visit(s, s - 8)) return;
        for (const int i : {-1, 1}) {
            if (!OnBoard(file + i, rank - 1) || excluded(i, -1)) continue;
            const int t = s - 8 + i;
            if ((b.m_aBoard[t] & COLOUR_WHITE) && IsMovePinLegal<Side::Black>(b, s, t) && visit(s, t)) return;
        }
        return;
    }
    if (code != BLACK_BISHOP && code != BLACK_ROOK && code != BLACK_QUEEN) return;
    static constexpr int kBishop[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr int kRook[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    static constexpr int kQueen[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    auto direction = [&](int i, int j) {
        if (excluded(i, j) || !OnBoard(file + i, rank + j)) return false;
        if (!IsMovePinLegal<Side::Black>(b, s, SquareOf(file + i, rank + j))) return false;
        for (int f = file + i, r = rank + j; OnBoard(f, r); f += i, r += j) {
            const uint8_t c = b.m_aBoard[SquareOf(f, r)];
            if (c & COLOUR_BLACK) return false;
            if (visit(s, SquareOf(f, r))) return true;
            if (c || !whole) return false;
        }
        return false;
    };
    if (code == BLACK_BISHOP) {
        for (const auto& d : kBishop)
            if (direction(d[0], d[1])) return;
    } else if (code == BLACK_ROOK) {
        for (const auto& d : kRook)
            if (direction(d[0], d[1])) return;
    } else {
        for (const auto& d : kQueen)
            if (direction(d[0], d[1])) return;
    }
}

}  // namespace

bool CanBlackPieceMoveOffLine(TChessboard& board, uint8_t file, uint8_t rank, int8_t dx, int8_t dy) {
    if (board.m_aBoard[SquareOf(file, rank)] == BLACK_KNIGHT) return CanBlackKnightMoveLegally(board, file, rank);
    bool found = false;
    ForEachBlackStepOffLine(board, file, rank, dx, dy, false, [&](int, int) { return found = true; });
    return found;
}

uint8_t CollectBlackPieceMovesOffLine(TChessboard& board, uint8_t file, uint8_t rank, int8_t dx, int8_t dy, TMove* out) {
    if (board.m_aBoard[SquareOf(file, rank)] == BLACK_KNIGHT)
        return board.IsBlackPieceFrozenByPin(file, rank) ? 0 : board.GenerateBlackPieceMoves(SquareOf(file, rank), out);
    TMoveWriter w{out};
    ForEachBlackStepOffLine(board, file, rank, dx, dy, true, [&](int from, int to) {
        w.Add(from, to);
        return false;
    });
    return w.n;
}

bool CanWhiteKnightMoveLegally(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i)
        if (!(board.m_aBoard[s + KnightJumpRows[cls][i]] & COLOUR_WHITE)) return !board.IsPinnedToWhiteKing(file, rank);
    return false;
}
