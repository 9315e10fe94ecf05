#pragma once
// Position predicates of the pruning test, the reach predicates and the
// mate-by-move tests: promotion and guard tests, line geometry. None plays a
// move; a piece lifted for one test is put back, so the position is
// unchanged on return.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// ---------------------------------------------------------------- promotions, guards
// The piece on the square, followed back through its side's moves (at most
// 33 steps of two half-moves), began as a black pawn. False at the search
// root unless the solve started from a position reached by moves.
bool IsPieceFromPromotedBlackPawnBounded(const TChessboard& board, uint8_t square);
// Black has the bare king, White pawns and two or more figures, and a white
// pawn reaches the eighth rank in the moves White has left (blocks ignored).
bool CanWhitePawnPromoteInTime(const TChessboard& board);
// White to move: the square of the file on the eighth rank has no black
// guard, or one that White can take.
bool CanWhiteTakeOnlyGuardOfPromotionSquare(TChessboard& board, uint8_t file);
// Black men other than the king and pawns that can take on each square next
// to the black king, summed over the squares.
uint8_t CountBlackGuardsAroundBlackKing(const TChessboard& board);
// A black pawn on the square can never run through: a black man or the white
// king stops it before the first rank, and no white man beside its path
// offers a capture that runs on.
bool IsBlackPawnBlockedForGood(const TChessboard& board, uint8_t file, uint8_t rank);

// Black can take on the square: the king when it is next to it (or on it)
// and White does not cover it, or another black man (pin-aware).
bool IsSquareGuardedByBlack(const TChessboard& board, uint8_t file, uint8_t rank);
// The black move (not played) leaves the promotion square above the white
// pawn on `pawnSquare` (seventh rank) without a guard.
bool DoesBlackMoveAbandonPromotionSquare(TChessboard& board, const TMove& move, uint8_t pawnSquare);
// What the black pawn's promotion on the target square gains: the flag (1
// the promotion stands or wins) and the material gain.
struct TPromotionValue {
    uint8_t m_byFlag;
    uint8_t m_byGain;
    bool operator==(const TPromotionValue&) const = default;
};
TPromotionValue EvaluateBlackPromotionMove(TChessboard& board, uint8_t pawnFile, uint8_t pawnRank, uint8_t targetFile,
                                           uint8_t targetRank);

// ---------------------------------------------------------------- line geometry
// A black piece with a one-square step from P to its neighbour S has another:
// a step from P other than to S, or one onward from S other than back to P,
// onto a square without a black man and, when the piece is pinned, on its
// pin line. Orthogonal steps for a rook, diagonal ones for a bishop.
bool CanBlackPieceStepOrthogonallyAgain(const TChessboard& board, uint8_t pFile, uint8_t pRank, uint8_t sFile,
                                        uint8_t sRank);
bool CanBlackPieceStepDiagonallyAgain(const TChessboard& board, uint8_t pFile, uint8_t pRank, uint8_t sFile,
                                      uint8_t sRank);
// The white queen on Q can with one move stand on T's file (rank) with a
// clear line from there to T, on a square no black man can take at once.
bool CanWhiteQueenTakeFileInOneMove(const TChessboard& board, uint8_t tFile, uint8_t tRank, uint8_t queenSquare);
bool CanWhiteQueenTakeRankInOneMove(const TChessboard& board, uint8_t tFile, uint8_t tRank, uint8_t queenSquare);
