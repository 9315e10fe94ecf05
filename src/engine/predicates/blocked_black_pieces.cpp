// Black pieces hemmed in by their own men, read from the squares alone: a
// piece whose every step square holds a black man (a pawn: nothing ahead to
// step to or take), a knight walled in by black men other than the king, and
// the marked black pawns whose file runs free below them.
#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"

using core::detail::OnBoard;

namespace {

bool IsBlackAt(const TChessboard& b, int f, int r) { return (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK) != 0; }

// Every on-board square (f + df, r + dr) of the list holds a black man.
template <size_t N>
bool AreStepsBlack(const TChessboard& b, int f, int r, const int (&steps)[N][2]) {
    for (const auto& d : steps)
        if (OnBoard(f + d[0], r + d[1]) && !IsBlackAt(b, f + d[0], r + d[1])) return false;
    return true;
}

constexpr int kKnightSteps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
// Left, right, below, above: the order in which rook neighbours are looked through.
constexpr int kStraightSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// LookThroughRooks: a neighbouring black rook or queen must itself be boxed
// in (tested one level deep, without looking further).
template <bool LookThroughRooks>
bool IsBlackPieceBlocked(const TChessboard& b, int f, int r) {
    const uint8_t code = b.m_aBoard[SquareOf(f, r)];
    if (code == BLACK_KING) return true;
    if (code == BLACK_KNIGHT) return AreStepsBlack(b, f, r, kKnightSteps);
    if (code == BLACK_PAWN) {
        if (r == 0 || b.m_aBoard[SquareOf(f, r - 1)] == NO_PIECE) return false;
        if (f > 0 && (b.m_aBoard[SquareOf(f - 1, r - 1)] & COLOUR_WHITE)) return false;
        return !(f < 7 && (b.m_aBoard[SquareOf(f + 1, r - 1)] & COLOUR_WHITE));
    }
    if (!(code & COLOUR_BLACK)) return false;
    if (code & KIND_ROOK) {
        if (!AreStepsBlack(b, f, r, kStraightSteps)) return false;
        if constexpr (LookThroughRooks) {
            for (const auto& d : kStraightSteps) {
                const int nf = f + d[0], nr = r + d[1];
                if (!OnBoard(nf, nr) || (b.m_aBoard[SquareOf(nf, nr)] & 0x88) != 0x88) continue;
                if (!IsBlackPieceBlocked<false>(b, nf, nr)) return false;
            }
        }
    }
    return !(code & KIND_BISHOP) || AreStepsBlack(b, f, r, kDiagonalSteps);
}

// The black pawn on s can step down: below it, after any further black
// pawns, an empty square or the white king.
bool IsPawnColumnOpen(const TChessboard& b, int s) {
    for (int q = s - 8; q >= 0; q -= 8) {
        const uint8_t code = b.m_aBoard[q];
        if (code == BLACK_PAWN) continue;
        return code == NO_PIECE || code == WHITE_KING;
    }
    return false;
}

}  // namespace

bool IsBlackPieceOnSquareBlocked(const TChessboard& board, int8_t file, int8_t rank) {
    return IsBlackPieceBlocked<true>(board, file, rank);
}
bool IsBlackPieceOnSquareBlockedByNeighbours(const TChessboard& board, int8_t file, int8_t rank) {
    return IsBlackPieceBlocked<false>(board, file, rank);
}

bool IsBlackKnightOnSquareWalledIn(const TChessboard& board, int8_t file, int8_t rank) {
    for (const auto& d : kKnightSteps) {
        const int f = file + d[0], r = rank + d[1];
        if (!OnBoard(f, r)) continue;
        const uint8_t code = board.m_aBoard[SquareOf(f, r)];
        if (!(code & COLOUR_BLACK) || code == BLACK_KING) return false;
    }
    return true;
}

bool CollectMarkedBlackPawnColumns(const TChessboard& board, uint8_t count, const uint8_t* squares, const uint8_t* mask,
                                   TSmallSquareList& list) {
    auto take = [&](int s) {
        if (mask[s] && board.m_aBoard[s] == BLACK_PAWN && IsPawnColumnOpen(board, s)) list.AddUnique(uint8_t(s));
    };
    for (int i = 0; i < count; ++i) {
        const int s = squares[i];
        if (s > 63) continue;
        take(s);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = (s & 7) + df, r = (s >> 3) + dr;
                if ((df || dr) && OnBoard(f, r)) take(SquareOf(f, r));
            }
    }
    return list.m_byCount > 0;
}
