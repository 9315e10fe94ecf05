// Counts and tests of the black figures on the SH_DONTLETFIGUREUNBLOCK
// list: how many listed queens, rooks, bishops and knights are still held,
// the listed heavy pieces, whether the last black move let a figure out or a
// pawn move could, and whether the piece that just moved came from a
// promotion.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// The held count of one kind: the stored count at the root (or when it is
// 0), else the listed figures of that kind at the line's start that still
// stand and are held now.
template <class Held>
uint8_t CountHeldListed(TChessboard& b, uint8_t code, int kindIndex, Held&& held) {
    if (!b.m_pSearchContext) return 0;
    const TSearchContext& c = *b.m_pSearchContext;
    // The order must match the kindIndex values passed by the four callers below: queen 0, rook 1,
    // bishop 2, knight 3.
    const uint8_t storedCounts[4] = {c.m_byBlockedBlackQueens, c.m_byBlockedBlackRooks, c.m_byBlockedBlackBishops,
                                     c.m_byBlockedBlackKnights};
    const uint8_t stored = storedCounts[kindIndex];
    if (b.m_shPliesLeft == b.m_shPliesTotal || stored == 0) return stored;
    const TChessboard* root = LineRoot(b);
    uint8_t n = 0;
    for (int i = 0; i < std::min<int>(c.m_byDLFUCount, 8); ++i) {
        const uint8_t s = c.m_aDLFUSquares[i];
        // The kind is checked on the starting board, because the listed squares belong to that
        // position and may hold something else now.
        if (s > 63 || root->m_aBoard[s] != code) continue;
        // The figure may have moved since, so the held test runs on its present square. With two
        // listed rooks, one captured and one still held, the result is 1.
        const uint8_t now = TraceSquareThroughMoveChain(b, s);
        if (now != NO_SQUARE && held(FileOf(now), RankOf(now))) ++n;
    }
    return n;
}

}  // namespace

uint8_t CountHeldListedBlackQueens(TChessboard& board) {
    return CountHeldListed(board, BLACK_QUEEN, 0, [&](uint8_t f, uint8_t r) {
        // Both lists are working space for one call and start empty for each queen; only the yes
        // or no answer is used.
        TSmallSquareList visited{}, guards{};
        return IsListedBlackQueenHeld(board, f, r, visited, guards);
    });
}
uint8_t CountHeldListedBlackRooks(TChessboard& board) {
    return CountHeldListed(board, BLACK_ROOK, 1, [&](uint8_t f, uint8_t r) {
        TSmallSquareList guards{};
        uint8_t out = 0;
        return IsListedBlackRookHeld(board, f, r, out, guards);
    });
}
uint8_t CountHeldListedBlackBishops(TChessboard& board) {
    return CountHeldListed(board, BLACK_BISHOP, 2, [&](uint8_t f, uint8_t r) {
        TSmallSquareList guards{};
        uint8_t out = 0;
        return IsListedBlackBishopHeld(board, f, r, out, guards, true);
    });
}
uint8_t CountHeldListedBlackKnights(TChessboard& board) {
    return CountHeldListed(board, BLACK_KNIGHT, 3,
                           [&](uint8_t f, uint8_t r) { return AreKnightSquaresAllBlack(board, f, r, true); });
}

// Unlike the held counts, this does not ask whether a piece is hemmed in.
uint8_t CountListedBlackHeavyPieces(const TChessboard& board) {
    if (!board.m_pSearchContext) return 0;
    const TSearchContext& c = *board.m_pSearchContext;
    uint8_t n = 0;
    for (int i = 0; i < std::min<int>(c.m_byDLFUCount, 8); ++i) {
        // These are the position's own copies of the listed squares, which
        // DoesMoveBlockListedFigure updates when a figure moves, so no trace from the root is made
        // here.
        const uint8_t s = board.m_aDLFUBoardSquares[i];
        // Both bits of 0x88 are needed, black and the rook bit, which lets rooks and queens
        // through.
        if (s < 64 && (board.m_aBoard[s] & 0x88) == 0x88) ++n;
    }
    return uint8_t(n + c.m_byDLFUSetAsideHeavyCount);
}

// Expects the position after Black's move and needs its parent for comparison. The figure must
// have left the edge for an inner square, from one that no other black piece covered to one that
// is covered now.
bool DidLastBlackMoveUnblockFigure(TChessboard& board) {
    const int from = board.m_LastMove.m_byFrom, to = board.m_LastMove.m_byTo;
    if (!IsEdgeSquare(from) || IsEdgeSquare(to)) return false;
    const uint8_t code = board.m_aBoard[to];
    if ((code != BLACK_BISHOP && code != BLACK_KNIGHT) || !board.m_pParent) return false;
    if (board.m_pParent->IsSquareAttackedByBlack(FileOf(from), RankOf(from))) return false;
    if (!board.IsSquareAttackedByBlack(FileOf(to), RankOf(to))) return false;
    if (code == BLACK_KNIGHT) return true;
    // A bishop must also gain room: one diagonal step square before and three after counts, two
    // before does not.
    return CountDiagonalStepSquares(*board.m_pParent, uint8_t(from)) == 1 && CountDiagonalStepSquares(board, uint8_t(to)) > 1;
}

bool CanBlackPawnMoveFreeListedFigure(const TChessboard& board) {
    if (!board.m_pSearchContext) return false;
    const TSearchContext& c = *board.m_pSearchContext;
    // The listed figures only have to exist; the loop below goes through the wider set of blocked
    // figures chosen at the root.
    if (c.m_byDLFUCount == 0 || !board.m_aPieceCounts[PC_BP]) return false;
    for (int i = 0; i < std::min<int>(c.m_byBlockedFigureCount, 16); ++i) {
        const int a = c.m_aBlockedFigureSquares[i];
        if (a > 63) continue;
        const uint8_t code = board.m_aBoard[a];
        if (code < BLACK_BISHOP) continue;
        // Black pawns cannot stand on the first rank, so the scan starts at square 8.
        for (int p = 8; p < 64; ++p) {
            if (board.m_aBoard[p] != BLACK_PAWN) continue;
            const int adf = std::abs((p & 7) - (a & 7)), adr = std::abs((p >> 3) - (a >> 3));
            bool fits;
            // Knights come before the neighbour test because their jumps reach two squares away. A
            // pawn on 51 and a knight on 57 differ by 2 files and 1 rank, product 2, so the pawn
            // stands on a jump square. For the other figures the pawn must be an adjacent square
            // on one of their lines.
            if (code == BLACK_KNIGHT) fits = adf * adr == 2;
            else if (adf > 1 || adr > 1) fits = false;
            else if (code == BLACK_BISHOP) fits = adf == 1 && adr == 1;
            else if (code == BLACK_ROOK) fits = adf == 0 || adr == 0;
            else fits = true;
            // Any legal move of a fitting pawn is enough; where it lands is not compared with the
            // figure's line.
            if (fits && CanBlackPawnMoveLegally(board, uint8_t(p))) return true;
        }
    }
    return false;
}

bool IsLastMovedBlackPiecePromoted(const TChessboard& board) {
    const int from = board.m_LastMove.m_byFrom;
    // Black promotes on squares 0 to 7, so a piece that left any other square did not just step
    // off its promotion square.
    if (from > 7) return false;
    // Starts at the position after Black's previous move and goes back two plies at a time, so
    // each m_LastMove looked at is a black one.
    for (const TChessboard* p = board.m_pParent ? board.m_pParent->m_pParent : nullptr; p && p->m_pParent;
         p = p->m_pParent->m_pParent) {
        // The latest arrival on the square decides, and the board before it shows what moved. If
        // 11 to 3 was played and then 3 to 35, `from` is 3, and a black pawn on 11 in the earlier
        // board means a promotion.
        if (p->m_LastMove.m_byTo == from) return p->m_pParent->m_aBoard[p->m_LastMove.m_byFrom] == BLACK_PAWN;
        if (!p->m_pParent) break;
    }
    return false;
}
