// Moves that heuristics and user settings name: the queen moves of the
// zugzwang triangle brought to the front, the SH_ZUGZWANG indications, the
// first moves the user selected, and the first position of the line.
#include <set>
#include <utility>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/move_toward_indication.h"
#include "engine/heuristics/preferred_moves.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/zugzwang_triangle.h"
#include "engine/heuristics/special_heuristics.h"


// Needs exactly one white queen and at least one black rook; otherwise it clears the heuristic bit
// on this board, recomputes the parameter word and returns 0. The result is how many entries of
// `out` hold a move; `out` needs room for two, and its entries may be written even when 0 comes
// back.
uint8_t GetZugzwangTriangleMoves(TChessboard& board, TMove* out) {
    if (board.m_aPieceCounts[PC_WQ] != 1 || board.m_aPieceCounts[PC_BR] == 0) {
        board.m_nHeuristics &= ~uint32_t(SH_ZUGZWANGTRIANGLES);
        board.m_nHeurParams = ComputeHeurParams(board);
        return 0;
    }
    const int q = core::detail::WhiteQueenSquareOf(board);
    if (q < 0 || !board.m_pSearchContext) return 0;
    const uint8_t* tri = board.m_pSearchContext->m_ZugzwangTriangle.m_aZugzwangTriangle;
    const uint8_t ret = tri[0], second = tri[1], first = tri[2], corner = tri[3];
    for (int i = 0; i < 2; ++i) {
        out[i].m_byFrom = uint8_t(q);
        out[i].m_byPromotion = 0;
    }
    // The queen runs round corner, first or second, ret, and back to corner: from ret it goes to
    // the corner, from any other square off the corner it heads for ret.
    if (q != corner) {
        // A triangle without the square asked for gives no move (a move to
        // square 255 would run off the board).
        const uint8_t to = q == ret ? corner : ret;
        if (to > 63) return 0;
        out[0].m_byTo = to;
        return 1;
    }
    uint8_t n = 0;
    if (first != NO_SQUARE) out[n++].m_byTo = first;
    if (second != NO_SQUARE) out[n++].m_byTo = second;
    // Only the first move is tested against the pattern; when it fails, the second takes its place
    // without a test of its own.
    if (n == 2 && !DoesTriangleMoveKeepPattern(board, out[0].AsUInt32())) std::swap(out[0], out[1]);
    return n;
}

void MoveZugzwangTriangleMovesToFront(TChessboard& board, uint8_t count, TMove* moves) {
    TMove triangle[2];
    const uint8_t k = GetZugzwangTriangleMoves(board, triangle);
    for (uint8_t i = 1; i < count; ++i) {
        for (uint8_t j = 0; j < k; ++j) {
            if (!TMove::IsSameMove(moves[i], triangle[j])) continue;
            const TMove found = moves[i];
            // Shifts the earlier moves up by one, so the others keep their order: [a, b, T]
            // becomes [T, a, b].
            for (uint8_t m = i; m > 0; --m) moves[m] = moves[m - 1];
            moves[0] = found;
        }
    }
}

bool IsLastMoveInIndicationList(const TChessboard& board) {
    const TZugzwangIndicationMap* map = ProblemZugzwangIndications(board);
    if (!map || !board.m_pParent) return false;
    for (const auto& [key, entry] : *map) {
        if (!TMove::IsSameMove(TMove::FromUInt32(key), board.m_pParent->m_LastMove)) continue;
        // The key must equal the parent's last move, and the reply just played must start from one
        // of the squares stored with that key.
        if (entry.second.Contains(board.m_LastMove.m_byFrom)) return true;
    }
    return false;
}

uint8_t CollectIndicatedMoves(TChessboard& board, uint32_t* out) {
    if (board.m_shPliesLeft <= 13) return 0;
    const TZugzwangIndicationMap* map = ProblemZugzwangIndications(board);
    TIndicatedMoveSet found;
    if (map)
        for (const auto& [key, entry] : *map) FindWhiteMoveTowardIndicatedPosition(board, entry.first.data(), entry.second, found);
    uint8_t n = 0;
    for (const uint32_t move : found) {
        // The count is a uint8_t, so a 256th move would wrap it to 0; the caller's array needs
        // room for 255 entries.
        if (n == 255) break;
        out[n++] = move;
    }
    return n;
}

bool IsFirstMoveSelected(const TChessboard& board, const TMove& move) {
    const std::set<uint32_t>* selected = ProblemSelectedFirstMoves(board);
    // No selection, or an empty one, allows every first move.
    if (!selected || selected->empty()) return true;
    for (const uint32_t m : *selected)
        if (TMove::IsSameMove(TMove::FromUInt32(m), move)) return true;
    return false;
}

// Returns the board itself when it has no parent, so the pointer lives no longer than the chain it
// came from.
const TChessboard* GetLineRoot(const TChessboard& board) {
    const TChessboard* p = &board;
    while (p->m_pParent) p = p->m_pParent;
    return p;
}
