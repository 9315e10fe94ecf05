// King-zone and material questions of the black-reply ordering: distances
// in the ordering's own measure, room for either king, lone white heavy
// pieces, black figures beside their king. Pure reads (pieces lifted for a
// test are put back).
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_fork_answers.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/ordering/reply_strength.h"

using namespace core::detail;

namespace {

// Calls visit(file, rank) for the on-board neighbours of (f, r), file offsets
// outer, rank offsets inner; stops at the first true.
template <class Visit>
bool AnyNeighbour(int f, int r, Visit&& visit) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(f + df, r + dr) && visit(f + df, r + dr)) return true;
    return false;
}

// The white king stepping to s would attack two or more targets: loose
// black figures more than a step from its present square, and empty
// promotion squares in front of white pawns held by a single black piece.
// With exactly two, the fork holds unless Black answers the pair.
bool IsWhiteKingForkSquare(TChessboard& b, uint8_t s) {
    const uint8_t wk = b.WhiteKingSquare();
    uint8_t targets[8];
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(s) + df, r = RankOf(s) + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t t = SquareOf(f, r), code = b.m_aBoard[t];
            if (code >= BLACK_BISHOP) {
                if (KingDistance(t, wk) > 1 &&
                    !WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)); }))
                    targets[n++] = t;
            } else if (code == NO_PIECE && r == 7 && b.m_aBoard[t - 8] == WHITE_PAWN) {
                uint8_t list[40];
                if (WithSquareEmptied(b, wk, [&] { return b.ListBlackPiecesCapturingOnSquareWithXRay(uint8_t(f), 7, list); }) == 1)
                    targets[n++] = t;
            }
        }
    if (n < 2) return false;
    if (n > 2) return true;
    return !TestSquarePairAfterWhiteMove(b, 2, targets, TMove{wk, s, 0, 0});
}

}  // namespace

uint8_t BlackKingApproachScore(const TChessboard& board, int8_t file, int8_t rank) {
    const int kx = board.m_byBlackKingFile, ky = board.m_byBlackKingRank;
    if (ky < rank) return uint8_t(12 * (rank - ky));
    if (file == kx) return rank == ky ? 255 : 0;
    const int m = std::abs(kx - file);
    if (ky >= 6 && m == 1) return 0;
    return uint8_t(m + std::max(m, 7 - ky));
}

bool CanBlackKingWalk(TChessboard& board, uint8_t steps, int8_t file, int8_t rank) {
    return AnyNeighbour(file, rank, [&](int f, int r) {
        if (board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) return false;
        if (steps <= 1) return CountBlackKingFlightSquaresAround(board, uint8_t(f), uint8_t(r)) > 3;
        return CanBlackKingWalk(board, uint8_t(steps - 1), int8_t(f), int8_t(r));
    });
}

uint8_t CountListedSquaresNearBlackKing(const TChessboard& board, const TSmallSquareList& list) {
    uint8_t n = 0;
    const uint8_t bk = board.BlackKingSquare();
    for (int i = 0; i < list.m_byCount && i < 23; ++i) {
        const uint8_t s = list.m_aSquares[i];
        // The square below; a first-rank square has none.
        if (s >= 8 && s <= 16 && KingDistance(uint8_t(s - 8), bk) <= 2) ++n;
    }
    return n;
}

bool HasSquareNextToWhiteKingUncoveredByWhite(const TChessboard& board) {
    // The white king covers all its neighbours itself, so it is left out:
    // the question is whether the other white pieces leave one uncovered.
    return AnyNeighbour(board.m_byWhiteKingFile, board.m_byWhiteKingRank,
                        [&](int f, int r) { return !IsAttackedBy<Side::White, false, true>(board, f, r); });
}

bool HasWhiteKingFlightSquareFiltered(TChessboard& board) {
    const uint8_t wk = board.WhiteKingSquare();
    return AnyNeighbour(board.m_byWhiteKingFile, board.m_byWhiteKingRank, [&](int f, int r) {
        const uint8_t s = SquareOf(f, r);
        if (board.m_aBoard[s] & COLOUR_WHITE) return false;
        const bool attacked = WithSquareEmptied(board, wk, [&] { return board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)); });
        return !attacked && IsWhiteKingForkSquare(board, s);
    });
}

bool DidLastMoveTakeWhiteHeavyPiece(const TChessboard& board) {
    if (board.m_aPieceCounts[PC_WR] || board.m_aPieceCounts[PC_WQ] || !board.m_pParent) return false;
    const uint8_t taken = board.m_pParent->m_aBoard[board.m_LastMove.m_byTo & 63];
    if (board.m_aPieceCounts[PC_WB] || board.m_aPieceCounts[PC_WN]) return (taken & KIND_ROOK) != 0;
    return (taken & KIND_MASK) >= KIND_BISHOP;
}

bool CanBlackCaptureLoneWhiteHeavyPiece(TChessboard& board) {
    if (board.m_aPieceCounts[PC_WQ] + board.m_aPieceCounts[PC_WR] != 1) return false;
    const bool queen = board.m_aPieceCounts[PC_WQ] == 1;
    int square = -1;
    if (board.m_bPieceSquaresTracked) {
        square = queen ? board.m_byWhiteQueenSquare : board.m_aWhiteRookSquares[0];
    } else {
        const uint8_t code = queen ? WHITE_QUEEN : WHITE_ROOK;
        for (int s = 0; s < 64 && square < 0; ++s)
            if (board.m_aBoard[s] == code) square = s;
    }
    return square >= 0 && CanBlackCaptureOnSquare(board, FileOf(square), RankOf(square));
}

bool CanWhiteCaptureFigureBesideBlackKing(TChessboard& board) {
    return AnyNeighbour(board.m_byBlackKingFile, board.m_byBlackKingRank, [&](int f, int r) {
        if (board.m_aBoard[SquareOf(f, r)] < BLACK_BISHOP) return false;
        uint8_t defender, entries[32];
        return CanWhiteCaptureOnSquare(board, uint8_t(f), uint8_t(r)) &&
               !board.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &defender) &&
               board.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), entries) == 1;
    });
}

bool IsLoneMobileBlackHeavyPieceWithKingBoxed(TChessboard& board) {
    TSmallSquareList mobile{};
    if (ListMobileBlackPieces(board, &mobile) != 1) return false;
    return (board.m_aBoard[mobile.m_aSquares[0]] & 0x88) == 0x88 &&
           !HasBlackKingFlightFromSquare(board, board.m_byBlackKingFile, board.m_byBlackKingRank);
}
