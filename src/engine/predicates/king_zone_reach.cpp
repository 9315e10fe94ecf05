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
#include "engine/predicates/king_zone_reach.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// Room for the capturers of one square. The listing calls are given no size, so the arrays must be
// large enough for their longest result.
constexpr int kListRoom = 40;

// Men for which `counts` holds in the box of the radius around the black
// king, walked from its top rank down and file by file.
template <class Counts>
uint8_t CountInBox(const TChessboard& b, int radius, Counts&& counts) {
    // With the king on g8 and radius 2 the box is e6 to h8, 12 squares. The king's own square is
    // always part of it, which matters to predicates that accept black men.
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    uint8_t n = 0;
    for (int r = std::min(7, kr + radius); r >= std::max(0, kr - radius); --r)
        for (int f = std::max(0, kf - radius); f <= std::min(7, kf + radius); ++f)
            n += counts(b.m_aBoard[SquareOf(f, r)]);
    return n;
}
// Both predicates accept the king of their colour, and an empty square fails them because it has
// no colour bit.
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
    // Decided by distance alone: kings two steps apart share a neighbour square. Adding the king
    // before the walk puts it first in the list.
    if (withKing && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 2) found.AddUnique(b.WhiteKingSquare());
    ForEachBlackKingNeighbour(b, [&](uint8_t f, uint8_t r) {
        uint8_t list[kListRoom];
        const uint8_t n = b.ListWhitePiecesCapturingOnSquare(f, r, list);
        // The flags are masked off before the board lookup and the insertion, so flagged men are
        // kept and one man is not stored twice under different flags.
        for (int i = 0; i < n; ++i)
            if (withPawns || b.m_aBoard[list[i] & 63] != WHITE_PAWN) found.AddUnique(list[i] & 63);
    });
    return found;
}

// Appends without clearing, so entries the caller already has remain and are not repeated.
void AddBlackDefenders(const TChessboard& b, TSmallSquareList& list, bool withPawns) {
    ForEachBlackKingNeighbour(b, [&](uint8_t f, uint8_t r) {
        uint8_t defenders[kListRoom];
        const uint8_t n = b.ListBlackNonKingPiecesCapturingOnSquare(f, r, defenders);
        for (int i = 0; i < n; ++i)
            if (withPawns || b.m_aBoard[defenders[i] & 63] != BLACK_PAWN) list.AddUnique(defenders[i] & 63);
    });
}

}  // namespace

// The boxes of radius 1, 2 and 3 nest, so a man counted here is also counted by the two wider
// ones.
uint8_t CountWhiteNonPawnsAroundBlackKing(const TChessboard& board) { return CountInBox(board, 1, IsWhiteNonPawn); }
uint8_t CountWhiteNonPawnsNearBlackKing(const TChessboard& board) { return CountInBox(board, 2, IsWhiteNonPawn); }
uint8_t CountWhiteNonPawnsWithinThreeOfBlackKing(const TChessboard& board) { return CountInBox(board, 3, IsWhiteNonPawn); }
// Relies on the black king standing on its recorded square; otherwise the subtraction could wrap 0
// round to 255.
uint8_t CountBlackNonPawnsNearBlackKing(const TChessboard& board) {
    return uint8_t(CountInBox(board, 2, IsBlackNonPawn) - 1);  // the king stands in its own box
}

// Unlike CountWhitePawnsBelowBlackKing, this has no special case for a king on the 5th rank: with
// the king on e5 the lowest rank is the 3rd, so a pawn on d2 is left out here but counted there.
uint8_t CountWhitePawnsNearBlackKing(const TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    uint8_t n = 0;
    for (int r = std::max(1, kr - 2); r <= std::min(6, kr + 1); ++r)
        for (int f = std::max(0, kf - 2); f <= std::min(7, kf + 2); ++f) n += b.m_aBoard[SquareOf(f, r)] == WHITE_PAWN;
    return n;
}

uint8_t CountWhitePiecesReachingBlackKingZone(const TChessboard& board) {
    return WhitePiecesReachingZone(board, true, false).m_byCount;
}
// Replaces the contents of `out` rather than adding to them, and counts pawns, so its result can
// exceed that of CountWhitePiecesReachingBlackKingZone.
uint8_t ListWhitePiecesReachingBlackKingZone(const TChessboard& board, TSmallSquareList* out) {
    const TSmallSquareList found = WhitePiecesReachingZone(board, true, true);
    if (out) *out = found;
    return found.m_byCount;
}
uint8_t CountWhiteFiguresReachingBlackKingZone(const TChessboard& board) {
    return WhitePiecesReachingZone(board, false, false).m_byCount;
}
// Merges into the caller's list and returns the whole list's count. Start with an empty list to
// get the same number as CountWhiteFiguresReachingBlackKingZone.
uint8_t ListWhiteFiguresReachingBlackKingZone(const TChessboard& board, TSmallSquareList& list) {
    list.Merge(WhitePiecesReachingZone(board, false, false));
    return list.m_byCount;
}

uint8_t ListBlackDefendersOfBlackKingZone(const TChessboard& board, TSmallSquareList& list) {
    AddBlackDefenders(board, list, true);
    return list.m_byCount;
}
uint8_t ListBlackFigureDefendersOfBlackKingZone(const TChessboard& board, TSmallSquareList& list) {
    AddBlackDefenders(board, list, false);
    return list.m_byCount;
}

uint8_t CountBlackPawnsOnSecondRank(const TChessboard& board) { return CountBlackPawnsUpToRank(board, 1); }

// For n = 3 the squares run from 8 to 31, ranks 2 to 4. n = 0 gives 0, and the test against 64
// keeps a large n on the board.
uint8_t CountBlackPawnsUpToRank(const TChessboard& board, uint8_t n) {
    uint8_t count = 0;
    for (int s = 8; s < 8 * (n + 1) && s < 64; ++s) count += board.m_aBoard[s] == BLACK_PAWN;
    return count;
}

// Without a search context no figure is taken as blocked. The recorded number must not exceed the
// figures on the board, since the difference is returned as an unsigned byte.
uint8_t CountBlackFiguresNotRecordedBlocked(const TChessboard& board) {
    const int figures = board.m_aPieceCounts[PC_BQ] + board.m_aPieceCounts[PC_BR] + board.m_aPieceCounts[PC_BB] + board.m_aPieceCounts[PC_BN];
    const int blocked = board.m_pSearchContext ? board.m_pSearchContext->m_byBlockedFigureCount : 0;
    return uint8_t(figures - blocked);
}

// Tries the rook's file first, then its rank. With the king on g8, a rook on g1 gives 1 when g2 to
// g6 are empty, and a rook on a7 gives 1 when b7 to e7 are empty. The zone square itself may be
// occupied, because reaching it is tested before the blocker.
uint8_t GetRookReachToBlackKingZone(const TChessboard& board, uint8_t square) {
    const int f = FileOf(square), r = RankOf(square), kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    if (std::abs(f - kf) <= 1) {
        if (r == kr) return 2;
        const int dr = SignOf(kr - r);
        // Needs no edge test: the walk heads for the king's rank and returns or breaks before
        // passing it.
        for (int x = r + dr;; x += dr) {
            if (std::abs(x - kr) <= 1) return 1;
            if (board.m_aBoard[SquareOf(f, x)]) break;
        }
    }
    // A blocked file walk also ends here with 0, since it can only be blocked when the rook is at
    // least three ranks from the king.
    if (std::abs(r - kr) > 1) return 0;
    if (f == kf) return 2;
    const int df = SignOf(kf - f);
    for (int x = f + df; x >= 0 && x <= 7; x += df) {
        if (std::abs(x - kf) <= 1) return 1;
        if (board.m_aBoard[SquareOf(x, r)]) return 0;
    }
    return 0;
}

// Scans down from h8, so a higher rank wins over a further file: with pawns on c6 (42) and h5 (39)
// the result is 42.
uint8_t FindLastWhitePawnSquare(const TChessboard& board) {
    if (!board.m_aPieceCounts[PC_WP]) return NO_SQUARE;
    for (int s = 63; s >= 0; --s)
        if (board.m_aBoard[s] == WHITE_PAWN) return uint8_t(s);
    return NO_SQUARE;
}

// Enemy men count as open. On an empty square the colour mask is 0, so every neighbour on the
// board counts.
uint8_t CountOpenOrthogonalNeighbours(const TChessboard& board, uint8_t square) {
    const uint8_t colour = board.m_aBoard[square] & (COLOUR_WHITE | COLOUR_BLACK);
    uint8_t n = 0;
    for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int f = FileOf(square) + d.first, r = RankOf(square) + d.second;
        if (OnBoard(f, r) && !(board.m_aBoard[SquareOf(f, r)] & colour)) ++n;
    }
    return n;
}

bool HasLegallyMobileBlackFigure(TChessboard& board) {
    // Recurses once at most, because after the null move Black is to move. If no child slot is
    // available or the null move fails, the answer is false.
    if (board.IsWhiteToMove()) {
        TChessboard* copy = PrepareChild(board);
        return copy && MakeNullMove(*copy) && HasLegallyMobileBlackFigure(*copy);
    }
    // After a white pass out of check the checking figure counts as mobile.
    int checker = -1;
    // The checker is read from the parent, the position before the pass; the range test leaves out
    // values that are not a square.
    if (board.m_pParent && board.m_LastMove.IsPass() && board.m_pParent->m_chWhiteChecker >= 0 && board.m_pParent->m_chWhiteChecker < 64)
        checker = board.m_pParent->m_chWhiteChecker;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        // Relies on the numeric order of the kinds: those below KIND_BISHOP are skipped.
        if (!(code & COLOUR_BLACK) || (code & KIND_MASK) < KIND_BISHOP) continue;
        if (s == checker) return true;
        // The moves are generated and filtered in the same array. A queen has at most 27 moves, so
        // 32 entries hold any single piece's list.
        TMove moves[32];
        if (board.FilterLegalBlackMoves(moves, board.GenerateBlackPieceMoves(uint8_t(s), moves))) return true;
    }
    return false;
}
