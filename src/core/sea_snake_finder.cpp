// Pieces of the sea-snake finder: Black's mate-in-one answer to a white
// move, the black pawns beside entombed bishops, and the set comparison of
// the analyses' square lists.
#include "core/chessboard.h"
#include "core/detail/probes.h"
#include "core/detail/rules.h"
#include "core/search_context.h"

using namespace core::detail;

namespace {

// White has a check evasion the make-move accepts.
bool HasWhiteEvasion(TChessboard& b) {
    TMove evasions[kMoveRoom];
    const uint8_t n = b.GenerateWhiteCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        if (PlayOnChild<Side::White>(b, evasions[i], result)) return true;
    }
    return false;
}

constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// A black bishop all of whose on-board diagonal neighbours hold black men.
bool IsEntombedBlackBishop(const TChessboard& b, int f, int r) {
    if (!OnBoard(f, r) || b.m_aBoard[SquareOf(f, r)] != BLACK_BISHOP) return false;
    for (const auto& d : kDiagonalSteps) {
        const int nf = f + d[0], nr = r + d[1];
        if (OnBoard(nf, nr) && !(b.m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK)) return false;
    }
    return true;
}

}  // namespace

bool TChessboard::CanBlackMateInOne() {
    // The black make-move must not refuse or excuse a reply for a heuristic.
    const uint32_t savedMask = m_nHeuristics, savedParams = m_nHeurParams;
    m_nHeuristics = 0;
    m_nHeurParams = 0;
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(replies);
    bool mates = false;
    for (uint8_t i = 0; i < n && !mates; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(*this, replies[i], result);
        if (!child) continue;
        mates = IsEscape(result) || (child->m_chWhiteChecker >= 0 && !HasWhiteEvasion(*child));
    }
    m_nHeuristics = savedMask;
    m_nHeurParams = savedParams;
    return mates;
}

void TChessboard::ListPawnsBesideEntombedBishops() {
    if (!m_pSearchContext) return;
    TSmallSquareList& pawns = m_pSearchContext->m_SeaSnakeBishopPawns;
    pawns.Clear();
    for (uint8_t s = 0; s < 64; ++s) {
        if (m_aBoard[s] != BLACK_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        for (const auto& d : kDiagonalSteps)
            if (IsEntombedBlackBishop(*this, f + d[0], r + d[1])) {
                pawns.AddUnique(s);
                break;
            }
    }
}

bool AreSquareListsEqualAsSets(const TSmallSquareList& a, const TSmallSquareList& b) {
    if (a.m_byCount != b.m_byCount) return false;
    for (uint8_t i = 0; i < a.m_byCount; ++i)
        if (!b.Contains(a.m_aSquares[i])) return false;
    return true;
}
