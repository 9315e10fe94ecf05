// The squares a piece of either colour controls, and the squares two pieces
// both control that a single man of the first piece's side guards. Pure
// reads of the board bytes; nothing is played.
#include <map>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/controlled_squares.h"

using namespace core::detail;

namespace {

// Line directions: the rank and the file first, then the two diagonals, each
// line as its pair of opposite directions.
constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kDiagonal[4][2] = {{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};

template <Side S>
bool CanLeaveAlong(const TChessboard& b, int from, int df, int dr) {
    // A step along the direction stands for the whole line: the pin test
    // only asks whether the line is the pin line.
    const int f = (from & 7) + df, r = (from >> 3) + dr;
    if (!OnBoard(f, r)) return true;
    return IsMovePinLegal<S>(b, from, SquareOf(f, r));
}

template <Side S>
void ListControlled(const TChessboard& b, uint8_t square, TSquareList& list) {
    const uint8_t kind = b.m_aBoard[square] & KIND_MASK;
    const int file = FileOf(square), rank = RankOf(square);
    auto walk = [&](const int (&dirs)[4][2]) {
        for (const auto& d : dirs) {
            if (!CanLeaveAlong<S>(b, square, d[0], d[1])) continue;
            for (int f = file + d[0], r = rank + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
                list.AddUnique(SquareOf(f, r));
                if (b.m_aBoard[SquareOf(f, r)]) break;
            }
        }
    };
    if (kind == KIND_KING) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && OnBoard(file + df, rank + dr)) list.AddUnique(SquareOf(file + df, rank + dr));
        return;
    }
    if (kind == KIND_KNIGHT) {
        const bool frozen = S == Side::White ? b.IsWhitePieceFrozenByPin(uint8_t(file), uint8_t(rank))
                                             : b.IsBlackPieceFrozenByPin(uint8_t(file), uint8_t(rank));
        if (frozen) return;
        const int8_t* row = KnightJumpRows[KnightJumpRowIndex[square]];
        for (int i = 0; i < KnightJumpCounts[KnightJumpRowIndex[square]]; ++i) list.AddUnique(uint8_t(square + row[i]));
        return;
    }
    if (kind == KIND_PAWN) {
        const int r = rank + (S == Side::White ? 1 : -1);
        if (r < 0 || r > 7) return;
        for (int f : {file - 1, file + 1})
            if (f >= 0 && f <= 7 && IsMovePinLegal<S>(b, square, SquareOf(f, r))) list.AddUnique(SquareOf(f, r));
        return;
    }
    if (kind & KIND_ROOK) walk(kStraight);
    if (kind & KIND_BISHOP) walk(kDiagonal);
}

}  // namespace

void ListSquaresControlledByPiece(const TChessboard& board, uint8_t square, TSquareList& list) {
    list.Clear();
    const uint8_t code = board.m_aBoard[square];
    if (code & COLOUR_WHITE) ListControlled<Side::White>(board, square, list);
    else if (code & COLOUR_BLACK) ListControlled<Side::Black>(board, square, list);
}

uint8_t MapSinglyGuardedSharedSquares(const TChessboard& board, uint8_t square, const TSmallSquareList& list,
                                      std::map<int8_t, TSmallSquareList>& map) {
    if (list.m_byCount == 0) return 0;
    const bool white = (board.m_aBoard[square] & COLOUR_WHITE) != 0;
    TSquareList mine, theirs;
    ListSquaresControlledByPiece(board, square, mine);
    bool appended = false;
    for (unsigned i = 0; i < list.m_byCount; ++i) {
        const uint8_t h = list.m_aSquares[i];
        ListSquaresControlledByPiece(board, h, theirs);
        if (theirs.Contains(square)) {
            map.clear();
            return 1;
        }
        for (unsigned j = 0; j < theirs.m_byCount; ++j) {
            const uint8_t x = theirs.m_aSquares[j];
            if (!mine.Contains(x)) continue;
            uint8_t attackers[64];
            const uint8_t n = white ? board.ListWhiteAttackersOfSquareFlagged(FileOf(x), RankOf(x), attackers)
                                    : board.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(x), RankOf(x), attackers);
            if (n != 1) continue;
            TSmallSquareList& entry = map[int8_t(h)];  // created empty when missing
            if (entry.m_byCount < sizeof entry.m_aSquares) entry.AddUnique(x);
            appended = true;
        }
    }
    return appended ? 1 : 0;
}
