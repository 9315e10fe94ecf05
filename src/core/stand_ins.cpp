// Bodies of the longer stand-ins of core/detail/stand_ins.h.
#include <algorithm>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/probes.h"
#include "core/detail/stand_ins.h"
#include "core/mate_search_calls.h"
#include "core/search_context.h"
#include "core/special_heuristic.h"

namespace core::detail {

uint8_t AddDontLetFigureUnblockSquareUpdatingParams(TChessboard& b, uint8_t square) {
    if (!b.m_pSearchContext) return NO_SQUARE;
    TSearchContext& c = *b.m_pSearchContext;
    if ((b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
        std::find(b.m_aDLFUBoardSquares, b.m_aDLFUBoardSquares + 8, square) != b.m_aDLFUBoardSquares + 8)
        return NO_SQUARE;
    const bool root = b.m_shPliesLeft == b.m_shPliesTotal;
    const bool pawn = b.m_aBoard[square] == BLACK_PAWN || b.IsPieceFromPromotedBlackPawn(square);
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && !root) {
        c.m_shDLFUListPly = int16_t(b.m_shPliesLeft);
        c.m_bDLFUOpenedAtRoot = false;
        if (pawn) c.m_bDLFUPawnSquaresAllowed = true;
    }
    b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    if (root && pawn) c.m_bDLFUPawnSquaresAllowed = true;
    if ((pawn && !c.m_bDLFUPawnSquaresAllowed) || c.m_byDLFUCount >= 8) return NO_SQUARE;
    const uint8_t i = c.m_byDLFUCount++;
    c.m_aDLFUSquares[i] = square;
    uint8_t origin = square;
    for (const TChessboard* p = &b; p && p->m_pParent; p = p->m_pParent)
        if (p->m_LastMove.m_byTo == origin) origin = p->m_LastMove.m_byFrom;
    c.m_aDLFUOriginSquares[i] = origin;
    b.m_aDLFUBoardSquares[i] = square;
    b.m_nHeurParams = ComputeHeurParams(b);
    return i;
}

void DropFarthestListedBlackKnight(const TChessboard& b, uint8_t* squares, uint8_t* count) {
    int pick = -1, far = -1;
    for (int i = 0; i < *count; ++i) {
        if (squares[i] > 63 || b.m_aBoard[squares[i]] != BLACK_KNIGHT) continue;
        const int d = KingDistance(squares[i], b.BlackKingSquare());
        if (d > far) far = d, pick = i;
    }
    if (pick < 0) return;
    TSearchContext* c = b.m_pSearchContext;
    const bool contextList = c && squares == c->m_aDLFUSquares;
    for (int j = pick + 1; j < *count; ++j) {
        squares[j - 1] = squares[j];
        if (contextList) {
            c->m_aDLFUOriginSquares[j - 1] = c->m_aDLFUOriginSquares[j];
            const_cast<TChessboard&>(b).m_aDLFUBoardSquares[j - 1] = b.m_aDLFUBoardSquares[j];
        }
    }
    --*count;
}

bool TouchesBlockedFigureOfNoLowerValue(const TChessboard& b, uint8_t square, const bool* marked) {
    const uint8_t value = Value(b.m_aBoard[square]);
    for (int s = 0; s < 64; ++s) {
        if (!marked[s] || s == square) continue;
        const uint8_t code = b.m_aBoard[s], kind = code & KIND_MASK;
        if (kind == KIND_PAWN || Value(code) < value) continue;
        const int adf = std::abs((s & 7) - (square & 7)), adr = std::abs((s >> 3) - (square >> 3));
        const bool reaches = kind == KIND_KNIGHT ? adf * adr == 2
                             : adf > 1 || adr > 1 ? false
                             : kind == KIND_KING || kind == KIND_QUEEN ? true
                             : kind == KIND_ROOK ? adf + adr == 1
                             : kind == KIND_BISHOP && adf == 1 && adr == 1;
        if (reaches) return true;
    }
    return false;
}

bool IsBlackKnightStuck(const TChessboard& b, uint8_t file, uint8_t rank) {
    const uint8_t s = SquareOf(file, rank), cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const uint8_t t = uint8_t(s + KnightJumpRows[cls][i]);
        if (b.m_aBoard[t] == BLACK_KING) return false;
        if (!(b.m_aBoard[t] & COLOUR_BLACK) && b.IsBlackMoveToSquareSafe(s, t)) return false;
    }
    return true;
}

bool CanBlackPieceMoveSafely(TChessboard& b, uint8_t square) {
    if (b.IsWhiteToMove()) {
        TChessboard* copy = PrepareChild(b);
        return copy && copy->MakeNullMove() && CanBlackPieceMoveSafely(*copy, square);
    }
    TMove moves[32];
    const uint8_t n = b.GenerateBlackPieceMoves(square, moves);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(b, moves[i], result);
        if (child && (IsEscape(result) || !IsMateInOne(*child))) return true;
    }
    return false;
}

bool IsBlackKingNearPromotingPawn(const TChessboard& b) {
    const int k = b.BlackKingSquare();
    if ((k >> 3) > 3) return false;
    for (int s = 0; s < 24; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int d = KingDistance(uint8_t(s), uint8_t(k));
        if (d <= 1) return true;
        if (d == 2 && (s >> 3) <= 1 &&
            (b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) || !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))))
            return true;
    }
    return false;
}

}  // namespace core::detail
