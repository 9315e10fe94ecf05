// Moves that heuristics and user settings name: the queen moves of the
// zugzwang triangle brought to the front, the SH_ZUGZWANG indications, the
// first moves the user selected, and the first position of the line.
#include <set>
#include <utility>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/special_heuristics.h"


uint8_t TChessboard::GetZugzwangTriangleMoves(TMove* out) {
    if (m_aPieceCounts[PC_WQ] != 1 || m_aPieceCounts[PC_BR] == 0) {
        m_nHeuristics &= ~uint32_t(SH_ZUGZWANGTRIANGLES);
        m_nHeurParams = ComputeHeurParams(*this);
        return 0;
    }
    const int q = core::detail::WhiteQueenSquareOf(*this);
    if (q < 0 || !m_pSearchContext) return 0;
    const uint8_t* tri = m_pSearchContext->m_ZugzwangTriangle.m_aZugzwangTriangle;
    const uint8_t ret = tri[0], second = tri[1], first = tri[2], corner = tri[3];
    for (int i = 0; i < 2; ++i) {
        out[i].m_byFrom = uint8_t(q);
        out[i].m_byPromotion = 0;
    }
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
    if (n == 2 && !DoesTriangleMoveKeepPattern(out[0].AsUInt32())) std::swap(out[0], out[1]);
    return n;
}

void TChessboard::MoveZugzwangTriangleMovesToFront(uint8_t count, TMove* moves) {
    TMove triangle[2];
    const uint8_t k = GetZugzwangTriangleMoves(triangle);
    for (uint8_t i = 1; i < count; ++i) {
        for (uint8_t j = 0; j < k; ++j) {
            if (!TMove::IsSameMove(moves[i], triangle[j])) continue;
            const TMove found = moves[i];
            for (uint8_t m = i; m > 0; --m) moves[m] = moves[m - 1];
            moves[0] = found;
        }
    }
}

bool TChessboard::IsLastMoveInIndicationList() const {
    const TZugzwangIndicationMap* map = ProblemZugzwangIndications(*this);
    if (!map || !m_pParent) return false;
    for (const auto& [key, entry] : *map) {
        if (!TMove::IsSameMove(TMove::FromUInt32(key), m_pParent->m_LastMove)) continue;
        if (entry.second.Contains(m_LastMove.m_byFrom)) return true;
    }
    return false;
}

uint8_t TChessboard::CollectIndicatedMoves(uint32_t* out) {
    if (m_shPliesLeft <= 13) return 0;
    const TZugzwangIndicationMap* map = ProblemZugzwangIndications(*this);
    TIndicatedMoveSet found;
    if (map)
        for (const auto& [key, entry] : *map) FindWhiteMoveTowardIndicatedPosition(entry.first.data(), entry.second, found);
    uint8_t n = 0;
    for (const uint32_t move : found) {
        if (n == 255) break;
        out[n++] = move;
    }
    return n;
}

bool TChessboard::IsFirstMoveSelected(const TMove& move) const {
    const std::set<uint32_t>* selected = ProblemSelectedFirstMoves(*this);
    if (!selected || selected->empty()) return true;
    for (const uint32_t m : *selected)
        if (TMove::IsSameMove(TMove::FromUInt32(m), move)) return true;
    return false;
}

const TChessboard* TChessboard::GetLineRoot() const {
    const TChessboard* p = this;
    while (p->m_pParent) p = p->m_pParent;
    return p;
}
