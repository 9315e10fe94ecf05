// Counts around the black king: men in square boxes centred on it, the
// distinct pieces able to take on its neighbour squares, pawns near it, how
// a rook line reaches its zone; and small mobility counts of single pieces.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

constexpr int kListRoom = 40;

// Men for which `counts` holds in the box of the radius around the black
// king, walked from its top rank down and file by file.
template <class Counts>
uint8_t CountInBox(const TChessboard& b, int radius, Counts&& counts) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    uint8_t n = 0;
    for (int r = std::min(7, kr + radius); r >= std::max(0, kr - radius); --r)
        for (int f = std::max(0, kf - radius); f <= std::min(7, kf + radius); ++f)
            n += counts(b.m_aBoard[SquareOf(f, r)]);
    return n;
}
bool IsWhiteNonPawn(uint8_t code) { return (code & COLOUR_WHITE) && code != WHITE_PAWN; }
bool IsBlackNonPawn(uint8_t code) { return (code & COLOUR_BLACK) && code != BLACK_PAWN; }

// The black king's neighbour squares, file step -1..1 outer, rank step
// -1..1 inner.
template <class Visit>
void ForEachBlackKingNeighbour(const TChessboard& b, Visit&& visit) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((df || dr) && OnBoard(f, r)) visit(uint8_t(f), uint8_t(r));
        }
}

// The white king (within two steps) and the distinct white men that can take
// next to the black king; pawns only when asked for.
TSmallSquareList WhitePiecesReachingZone(const TChessboard& b, bool withKing, bool withPawns) {
    TSmallSquareList found{};
    if (withKing && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 2) found.AddUnique(b.WhiteKingSquare());
    ForEachBlackKingNeighbour(b, [&](uint8_t f, uint8_t r) {
        uint8_t list[kListRoom];
        const uint8_t n = b.ListWhitePiecesCapturingOnSquare(f, r, list);
        for (int i = 0; i < n; ++i)
            if (withPawns || b.m_aBoard[list[i] & 63] != WHITE_PAWN) found.AddUnique(list[i] & 63);
    });
    return found;
}

void AddBlackDefenders(const TChessboard& b, TSmallSquareList& list, bool withPawns) {
    ForEachBlackKingNeighbour(b, [&](uint8_t f, uint8_t r) {
        uint8_t defenders[kListRoom];
        const uint8_t n = b.ListBlackNonKingPiecesCapturingOnSquare(f, r, defenders);
        for (int i = 0; i < n; ++i)
            if (withPawns || b.m_aBoard[defenders[i] & 63] != BLACK_PAWN) list.AddUnique(defenders[i] & 63);
    });
}

}  // namespace

uint8_t TChessboard::CountWhiteNonPawnsAroundBlackKing() const { return CountInBox(*this, 1, IsWhiteNonPawn); }
uint8_t TChessboard::CountWhiteNonPawnsNearBlackKing() const { return CountInBox(*this, 2, IsWhiteNonPawn); }
uint8_t TChessboard::CountWhiteNonPawnsWithinThreeOfBlackKing() const { return CountInBox(*this, 3, IsWhiteNonPawn); }
uint8_t TChessboard::CountBlackNonPawnsNearBlackKing() const {
    return uint8_t(CountInBox(*this, 2, IsBlackNonPawn) - 1);  // the king stands in its own box
}

uint8_t TChessboard::CountWhitePawnsNearBlackKing() const {
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    uint8_t n = 0;
    for (int r = std::max(1, kr - 2); r <= std::min(6, kr + 1); ++r)
        for (int f = std::max(0, kf - 2); f <= std::min(7, kf + 2); ++f) n += m_aBoard[SquareOf(f, r)] == WHITE_PAWN;
    return n;
}

uint8_t TChessboard::CountWhitePiecesReachingBlackKingZone() const {
    return WhitePiecesReachingZone(*this, true, false).m_byCount;
}
uint8_t TChessboard::ListWhitePiecesReachingBlackKingZone(TSmallSquareList* out) const {
    const TSmallSquareList found = WhitePiecesReachingZone(*this, true, true);
    if (out) *out = found;
    return found.m_byCount;
}
uint8_t TChessboard::CountWhiteFiguresReachingBlackKingZone() const {
    return WhitePiecesReachingZone(*this, false, false).m_byCount;
}
uint8_t TChessboard::ListWhiteFiguresReachingBlackKingZone(TSmallSquareList& list) const {
    list.Merge(WhitePiecesReachingZone(*this, false, false));
    return list.m_byCount;
}

uint8_t TChessboard::ListBlackDefendersOfBlackKingZone(TSmallSquareList& list) const {
    AddBlackDefenders(*this, list, true);
    return list.m_byCount;
}
uint8_t TChessboard::ListBlackFigureDefendersOfBlackKingZone(TSmallSquareList& list) const {
    AddBlackDefenders(*this, list, false);
    return list.m_byCount;
}

uint8_t TChessboard::CountBlackPawnsOnSecondRank() const { return CountBlackPawnsUpToRank(1); }

uint8_t TChessboard::CountBlackPawnsUpToRank(uint8_t n) const {
    uint8_t count = 0;
    for (int s = 8; s < 8 * (n + 1) && s < 64; ++s) count += m_aBoard[s] == BLACK_PAWN;
    return count;
}

uint8_t TChessboard::CountBlackFiguresNotRecordedBlocked() const {
    const int figures = m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BB] + m_aPieceCounts[PC_BN];
    const int blocked = m_pSearchContext ? m_pSearchContext->m_byBlockedFigureCount : 0;
    return uint8_t(figures - blocked);
}

uint8_t TChessboard::GetRookReachToBlackKingZone(uint8_t square) const {
    const int f = FileOf(square), r = RankOf(square), kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    if (std::abs(f - kf) <= 1) {
        if (r == kr) return 2;
        const int dr = SignOf(kr - r);
        for (int x = r + dr;; x += dr) {
            if (std::abs(x - kr) <= 1) return 1;
            if (m_aBoard[SquareOf(f, x)]) break;
        }
    }
    if (std::abs(r - kr) > 1) return 0;
    if (f == kf) return 2;
    const int df = SignOf(kf - f);
    for (int x = f + df; x >= 0 && x <= 7; x += df) {
        if (std::abs(x - kf) <= 1) return 1;
        if (m_aBoard[SquareOf(x, r)]) return 0;
    }
    return 0;
}

uint8_t TChessboard::FindLastWhitePawnSquare() const {
    if (!m_aPieceCounts[PC_WP]) return NO_SQUARE;
    for (int s = 63; s >= 0; --s)
        if (m_aBoard[s] == WHITE_PAWN) return uint8_t(s);
    return NO_SQUARE;
}

uint8_t TChessboard::CountOpenOrthogonalNeighbours(uint8_t square) const {
    const uint8_t colour = m_aBoard[square] & (COLOUR_WHITE | COLOUR_BLACK);
    uint8_t n = 0;
    for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int f = FileOf(square) + d.first, r = RankOf(square) + d.second;
        if (OnBoard(f, r) && !(m_aBoard[SquareOf(f, r)] & colour)) ++n;
    }
    return n;
}

bool TChessboard::HasLegallyMobileBlackFigure() {
    if (IsWhiteToMove()) {
        TChessboard* copy = PrepareChild(*this);
        return copy && copy->MakeNullMove() && copy->HasLegallyMobileBlackFigure();
    }
    // After a white pass out of check the checking figure counts as mobile.
    int checker = -1;
    if (m_pParent && m_LastMove.IsPass() && m_pParent->m_chWhiteChecker >= 0 && m_pParent->m_chWhiteChecker < 64)
        checker = m_pParent->m_chWhiteChecker;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aBoard[s];
        if (!(code & COLOUR_BLACK) || (code & KIND_MASK) < KIND_BISHOP) continue;
        if (s == checker) return true;
        TMove moves[32];
        if (FilterLegalBlackMoves(moves, GenerateBlackPieceMoves(uint8_t(s), moves))) return true;
    }
    return false;
}
