// Whether White wins the black piece that has just moved, and the cheapest
// white capturer of a square: material tests on one square that drop or
// rank moves. Values from the shared table (king 10, pawn 1, knight and
// bishop 3, rook 5, queen 9).
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"

using namespace core::detail;

namespace {

constexpr uint8_t kMarked = 0xC0;  // pinned (+64) or x-ray (+128)

}  // namespace

bool TChessboard::IsLastMovedPieceHanging() const {
    if (!m_pParent) return false;
    const uint8_t t = m_LastMove.m_byTo, piece = m_aBoard[t];
    // A pass leaves the black king on its own square.
    if (!(piece & COLOUR_BLACK) || piece == BLACK_KING) return false;
    const uint8_t value = Value(piece), taken = m_pParent->m_aBoard[t];
    if (taken && Value(taken) >= value) return false;
    const uint8_t f = FileOf(t), r = RankOf(t);
    uint8_t capturers[40], defenders[40];
    const uint8_t w = ListWhitePiecesCapturingOnSquareWithKing(f, r, capturers);
    if (!w) return false;
    for (uint8_t i = 0; i < w; ++i)
        if (!(capturers[i] & kMarked) && Value(m_aBoard[capturers[i]]) < value) return true;
    uint8_t d;
    if (w == 1) {
        if (KingDistance(t, BlackKingSquare()) == 1) return false;
        d = m_aBoard[capturers[0] & 63] == WHITE_KING ? ListBlackNonKingCapturersMarkPinned(f, r, defenders)
                                                      : ListBlackAttackersOfSquareWithXRay(f, r, defenders);
    } else {
        d = ListBlackAttackersOfSquareWithXRay(f, r, defenders);
    }
    if (!d) return true;
    if (w <= d) return false;
    int dearest = -1, cheapest = 256;
    for (uint8_t i = 0; i < w; ++i)
        if (!(capturers[i] & kMarked)) dearest = std::max<int>(dearest, Value(m_aBoard[capturers[i]]));
    for (uint8_t i = 0; i < d; ++i)
        if (!(defenders[i] & 64)) cheapest = std::min<int>(cheapest, Value(m_aBoard[defenders[i] & 63]));
    return dearest <= cheapest;
}

uint8_t TChessboard::FindCheapestWhiteCapturerPiece(uint8_t file, uint8_t rank) const {
    uint8_t list[40];
    const uint8_t n = ListWhitePiecesCapturingOnSquare(file, rank, list);
    const uint8_t s = PickLeastValuablePieceSquare(n, list);
    return s == NO_SQUARE ? 0 : m_aBoard[s];
}

void TChessboard::EvaluateWhitePromotionGain(uint8_t* out, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    const uint8_t from = SquareOf(ff, fr), to = SquareOf(tf, tr);
    out[0] = out[1] = 0;
    if (m_chWhiteChecker >= 0 && m_chWhiteChecker != int8_t(to)) return;
    if (!IsMovePinLegal<Side::White>(*this, from, to)) return;
    WithSquareEmptied(*this, from, [&] {
        uint8_t capturer = NO_SQUARE;
        const int a = FindBlackNonKingPieceCapturingOnSquare(tf, tr, &capturer) ? 1 : 0;
        const int k = IsNextToBlackKing(*this, to) ? 1 : 0;
        // Nobody takes the new queen: a queen for a pawn.
        if (a == 0 && (k == 0 || IsSquareAttackedByWhite(tf, tr))) {
            out[0] = 1, out[1] = 8;
            return 0;
        }
        uint8_t guards[40];
        const uint8_t g = ListWhitePiecesCapturingOnSquare(tf, tr, guards);
        if (a + k == 1) {
            if (g == 0 && !IsNextToWhiteKing(*this, to)) return 0;
            // A covered queen: the king cannot take it; a piece takes it and is taken back.
            out[0] = 1, out[1] = a == 0 ? 8 : uint8_t(Value(m_aBoard[capturer]) - 1);
            return 0;
        }
        const uint8_t cheapest = g ? PickLeastValuablePieceSquare(g, guards) : NO_SQUARE;
        if (cheapest == NO_SQUARE) return 0;
        const int u = Value(m_aBoard[cheapest]), w = Value(m_aBoard[capturer]);
        if (u < w) out[0] = 1, out[1] = uint8_t(w - u - 1);
        return 0;
    });
}
