// Black figures with a move worth making or none, and black pawns held by a
// white bishop. Trials are made on the next ply slots.
#include "engine/heuristics/black_figure_freedom.h"

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

// The position Black faces: the board itself, or after a white pass.
TChessboard* BlackToMove(TChessboard& b) { return b.IsWhiteToMove() ? PlayWhitePass(b) : &b; }

// The square of the black man that gave the check White passed out of: it
// could take the white king, so it never counts as held (255 none).
uint8_t CheckerBeforePass(const TChessboard& b) {
    if (!b.m_pParent || !b.m_LastMove.IsPass()) return NO_SQUARE;
    const int checker = b.m_pParent->m_chWhiteChecker;
    return checker >= 0 && checker < 64 ? uint8_t(checker) : NO_SQUARE;
}

// Some move of the black man on s, made on the next slot, passes `good` on
// the position after it (a move ruled an escape always passes).
template <class Good>
bool HasMove(TChessboard& b, uint8_t s, Good&& good) {
    TMove moves[kMoveRoom];
    const uint8_t n = b.GenerateBlackPieceMoves(s, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::Black>(b, moves[i], result);
        if (c && (IsEscape(result) || good(*c, moves[i]))) return true;
    }
    return false;
}

// A figure the SH_DONTLETFIGUREUNBLOCK list keeps in place is left out
// unless its listed square was one of the predefined squares.
bool IsHeldByOwnList(const TChessboard& b, uint8_t s) {
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !b.m_pSearchContext) return false;
    const TSearchContext& ctx = *b.m_pSearchContext;
    for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i)
        if (b.m_aDLFUBoardSquares[i] == s) return !ctx.m_PredefinedDLFUSquares.Contains(ctx.m_aDLFUSquares[i]);
    return false;
}

bool OnEdgeFile(int s) { return (s & 7) == 0 || (s & 7) == 7; }
bool OnEdgeRank(int s) { return s < 8 || s > 55; }
bool SameDiagonal(int a, int c) { return std::abs((a & 7) - (c & 7)) == std::abs((a >> 3) - (c >> 3)); }
int Sign(int x) { return (x > 0) - (x < 0); }

// A pawn beside an examined pawn cannot step aside to support it: the black
// king sees it along its rank, file or a diagonal (on the edge, along that
// edge), it is not on the king's diagonal that runs toward the examined
// pawn's file, and it is pinned.
bool IsNeighbourFrozen(const TChessboard& b, int n, int pawn) {
    const int k = b.BlackKingSquare();
    if ((n >> 3) != (k >> 3) && (n & 7) != (k & 7) && !SameDiagonal(n, k)) return false;
    const bool edgeFile = OnEdgeFile(n), edgeRank = OnEdgeRank(n);
    if (edgeFile || edgeRank) {
        if (!IsBlackKingOnEdge(b)) return false;
        const bool alongEdge = (edgeFile && (k & 7) == (n & 7)) || (edgeRank && (k >> 3) == (n >> 3));
        if (!alongEdge) return false;
    }
    if (SameDiagonal(n, k) && Sign((n & 7) - (k & 7)) == Sign((pawn & 7) - (k & 7))) return false;
    return b.IsPinnedToBlackKing(FileOf(uint8_t(n)), RankOf(uint8_t(n)));
}

// The pawn on s cannot push anyway: pinned to its king from the side or a
// diagonal, except on an edge the king does not share with it.
bool IsPawnPinnedAside(const TChessboard& b, int s) {
    const int k = b.BlackKingSquare();
    if ((s >> 3) != (k >> 3) && !SameDiagonal(s, k)) return false;
    if ((s & 7) == (k & 7)) return false;
    if (!b.IsPinnedToBlackKing(FileOf(uint8_t(s)), RankOf(uint8_t(s)))) return false;
    const bool edge = OnEdgeFile(s) || OnEdgeRank(s);
    const bool kingOffShared = ((k & 7) != (s & 7) || !OnEdgeFile(s)) && ((k >> 3) != (s >> 3) || !OnEdgeRank(s));
    return !(edge && (!IsBlackKingOnEdge(b) || kingOffShared));
}

// A black pawn could take a white piece diagonally below it.
bool CanSomeBlackPawnTakeWhitePiece(const TChessboard& b) {
    for (int s = 8; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        for (const int df : {-1, 1}) {
            const int f = (s & 7) + df;
            if (f >= 0 && f < 8 && (b.m_aBoard[s - 8 + df] & COLOUR_WHITE)) return true;
        }
    }
    return false;
}

}  // namespace

uint8_t HasBlackFigureWithSafeMove(TChessboard& board) {
    TChessboard* b = BlackToMove(board);
    if (!b) return 0;
    const uint8_t checker = CheckerBeforePass(*b);
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackFigure(b->m_aBoard[s])) continue;
        if (s == checker) return 1;
        if (HasMove(*b, s, [](TChessboard& c, const TMove&) { return !FindMatePlain(c); })) return 1;
    }
    return 0;
}

uint8_t CountStuckBlackFigures(TChessboard& board) {
    TChessboard* b = BlackToMove(board);
    if (!b) return 0;
    const uint8_t checker = CheckerBeforePass(*b);
    uint8_t stuck = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackFigure(b->m_aBoard[s]) || s == checker || IsHeldByOwnList(*b, s)) continue;
        const bool free = HasMove(*b, s, [](TChessboard& c, const TMove&) {
            return !IsMateInOne(c) && !CanSideToMoveWinLastMovedPiece(c);
        });
        if (!free) ++stuck;
    }
    return stuck;
}

bool HasBlackPawnBreak(TChessboard& board) {
    TChessboard* b = BlackToMove(board);
    if (!b) return false;
    for (uint8_t s = 0; s < 64; ++s) {
        if (b->m_aBoard[s] != BLACK_PAWN) continue;
        if (HasMove(*b, s, [](TChessboard& c, const TMove& m) {
                return !CanWhiteCaptureOnSquare(c, FileOf(m.m_byTo), RankOf(m.m_byTo));
            }))
            return true;
    }
    return false;
}

bool AreBlackPawnAdvancesCoveredByWhiteBishop(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    if (b.m_shPliesLeft <= 15 || n[PC_WB] == 0 || n[PC_BP] <= 2 || HasBlackPawnBreak(b)) return false;
    int counted = 0;
    for (int s = 8; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN || b.m_aBoard[s - 8] != NO_PIECE || IsPawnPinnedAside(b, s)) continue;
        if (s < 56) {
            for (const int df : {-1, 1}) {
                const int f = (s & 7) + df;
                if (f >= 0 && f < 8 && b.m_aBoard[s + df] == BLACK_PAWN && !IsNeighbourFrozen(b, s + df, s))
                    return false;
            }
        }
        const uint8_t below = uint8_t(s - 8);
        if (CanBlackCaptureOnSquareWithSquareLifted(b, FileOf(below), RankOf(below), uint8_t(s))) return false;
        uint8_t takers[40];
        const uint8_t count = b.ListWhitePiecesCapturingOnSquare(FileOf(below), RankOf(below), takers);
        bool bishop = false;
        for (int i = 0; i < count && !bishop; ++i) bishop = b.m_aBoard[takers[i] & 63] == WHITE_BISHOP;
        if (!bishop) return false;
        ++counted;
    }
    if (CanSomeBlackPawnTakeWhitePiece(b)) return false;
    return counted >= 3;
}
