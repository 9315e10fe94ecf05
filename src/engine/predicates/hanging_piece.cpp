// Whether White wins the black piece that has just moved, and the cheapest
// white capturer of a square: material tests on one square that drop or
// rank moves. Values from the shared table (king 10, pawn 1, knight and
// bishop 3, rook 5, queen 9).
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/hanging_piece.h"

using namespace core::detail;

namespace {

constexpr uint8_t kMarked = 0xC0;  // pinned (+64) or x-ray (+128)

}  // namespace

bool IsLastMovedPieceHanging(const TChessboard& board) {
    if (!board.m_pParent) return false;
    const uint8_t t = board.m_LastMove.m_byTo, piece = board.m_aBoard[t];
    // A pass leaves the black king on its own square.
    if (!(piece & COLOUR_BLACK) || piece == BLACK_KING) return false;
    const uint8_t value = Value(piece), taken = board.m_pParent->m_aBoard[t];
    if (taken && Value(taken) >= value) return false;
    const uint8_t f = FileOf(t), r = RankOf(t);
    uint8_t capturers[40], defenders[40];
    const uint8_t w = board.ListWhitePiecesCapturingOnSquareWithKing(f, r, capturers);
    if (!w) return false;
    for (uint8_t i = 0; i < w; ++i)
        if (!(capturers[i] & kMarked) && Value(board.m_aBoard[capturers[i]]) < value) return true;
    uint8_t d;
    if (w == 1) {
        if (KingDistance(t, board.BlackKingSquare()) == 1) return false;
        d = board.m_aBoard[capturers[0] & 63] == WHITE_KING ? board.ListBlackNonKingCapturersMarkPinned(f, r, defenders)
                                                      : board.ListBlackAttackersOfSquareWithXRay(f, r, defenders);
    } else {
        d = board.ListBlackAttackersOfSquareWithXRay(f, r, defenders);
    }
    if (!d) return true;
    if (w <= d) return false;
    int dearest = -1, cheapest = 256;
    for (uint8_t i = 0; i < w; ++i)
        if (!(capturers[i] & kMarked)) dearest = std::max<int>(dearest, Value(board.m_aBoard[capturers[i]]));
    for (uint8_t i = 0; i < d; ++i)
        if (!(defenders[i] & 64)) cheapest = std::min<int>(cheapest, Value(board.m_aBoard[defenders[i] & 63]));
    return dearest <= cheapest;
}

uint8_t FindCheapestWhiteCapturerPiece(const TChessboard& board, uint8_t file, uint8_t rank) {
    uint8_t list[40];
    const uint8_t n = board.ListWhitePiecesCapturingOnSquare(file, rank, list);
    const uint8_t s = board.PickLeastValuablePieceSquare(n, list);
    return s == NO_SQUARE ? 0 : board.m_aBoard[s];
}

void EvaluateWhitePromotionGain(TChessboard& board, uint8_t* out, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    const uint8_t from = SquareOf(ff, fr), to = SquareOf(tf, tr);
    out[0] = out[1] = 0;
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != int8_t(to)) return;
    if (!IsMovePinLegal<Side::White>(board, from, to)) return;
    WithSquareEmptied(board, from, [&] {
        uint8_t capturer = NO_SQUARE;
        const int a = board.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &capturer) ? 1 : 0;
        const int k = IsNextToBlackKing(board, to) ? 1 : 0;
        // Nobody takes the new queen: a queen for a pawn.
        if (a == 0 && (k == 0 || board.IsSquareAttackedByWhite(tf, tr))) {
            out[0] = 1, out[1] = 8;
            return 0;
        }
        uint8_t guards[40];
        const uint8_t g = board.ListWhitePiecesCapturingOnSquare(tf, tr, guards);
        if (a + k == 1) {
            if (g == 0 && !IsNextToWhiteKing(board, to)) return 0;
            // A covered queen: the king cannot take it; a piece takes it and is taken back.
            out[0] = 1, out[1] = a == 0 ? 8 : uint8_t(Value(board.m_aBoard[capturer]) - 1);
            return 0;
        }
        const uint8_t cheapest = g ? board.PickLeastValuablePieceSquare(g, guards) : NO_SQUARE;
        if (cheapest == NO_SQUARE) return 0;
        const int u = Value(board.m_aBoard[cheapest]), w = Value(board.m_aBoard[capturer]);
        if (u < w) out[0] = 1, out[1] = uint8_t(w - u - 1);
        return 0;
    });
}
