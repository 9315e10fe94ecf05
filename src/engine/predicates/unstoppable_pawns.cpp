// Pawn races the sea-snake tests rule positions in or out by.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/predicates/unstoppable_pawns.h"

using namespace core::detail;

// The king must stand on b8 to g8 so that both neighbouring files exist: with it on e8, the pawns
// are on d6 and f6, and d7, d8, f7 and f8 must be empty. Black's king is left out of the attack
// test because it touches all four squares itself and would fail every position.
bool HasUnstoppableWhitePawnPair(const TChessboard& board) {
    if (Figures(board, 0) != 0) return false;
    const int kf = board.m_byBlackKingFile;
    if (board.m_byBlackKingRank != 7 || kf < 1 || kf > 6) return false;
    for (const int f : {kf - 1, kf + 1}) {
        if (board.m_aBoard[SquareOf(f, 5)] != WHITE_PAWN) return false;
        for (const int r : {6, 7}) {
            if (board.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
            if (board.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r))) return false;
        }
    }
    return true;
}

bool IsBlackPawnUnstoppable(TChessboard& board, uint8_t square) {
    const int f = FileOf(square), r = RankOf(square);
    uint8_t piece;
    // Two pawns side by side on the second rank: White has to occupy one of
    // their squares safely to stop them.
    if (r == 1 && board.m_aBoard[SquareOf(f, 0)] == NO_PIECE) {
        for (const int side : {f - 1, f + 1}) {
            if (side < 0 || side > 7 || board.m_aBoard[SquareOf(side, 1)] != BLACK_PAWN) continue;
            // If White can safely occupy either square, this shortcut settles nothing and the walk
            // below decides.
            if (!FindWhitePieceToOccupySquareSafely(board, uint8_t(f), 1, &piece) &&
                !FindWhitePieceToOccupySquareSafely(board, uint8_t(side), 1, &piece))
                return true;
            break;
        }
    }
    const uint8_t wk = board.WhiteKingSquare();
    const bool inCheck = board.m_chWhiteChecker >= 0;
    for (int q = r - 1; q >= 0; --q) {
        const uint8_t s = SquareOf(f, q);
        // A white king on the path is not a blocker here; the distance test below judges it, at
        // distance 0.
        if (board.m_aBoard[s] != NO_PIECE && board.m_aBoard[s] != WHITE_KING) return false;
        // A white pawn beside q attacks the square one rank higher: for a black pawn on e4, the
        // first pass finds one on d3 or f3 that could take it at once.
        for (const int side : {f - 1, f + 1})
            if (side >= 0 && side <= 7 && board.m_aBoard[SquareOf(side, q)] == WHITE_PAWN) return false;
        const int distance = KingDistance(wk, s);
        // In check only a king beside the square counts.
        if (inCheck ? distance == 1 : distance <= 1) {
            // The king is lifted so that it does not shield the square from a black line piece
            // behind it, and is put back before any return.
            board.m_aBoard[wk] = NO_PIECE;
            const bool covered = board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(q));
            board.m_aBoard[wk] = WHITE_KING;
            if (!covered) return false;
        }
        if (!inCheck && board.FindWhiteNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(q), &piece)) return false;
    }
    return true;
}

bool HasUnstoppableBlackPawn(TChessboard& board) {
    for (uint8_t s = 0; s < 64; ++s)
        if (board.m_aBoard[s] == BLACK_PAWN && IsBlackPawnUnstoppable(board, s)) return true;
    return false;
}
