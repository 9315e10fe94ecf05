#pragma once
// Position tests the white-move analysis applies to a candidate and the
// position around it: can a white piece check next move, safe checking
// captures, black pieces that can come next to their king, white rook lines
// through a square, a white pawn promoting beside the white king, black
// pawns beside their king with a useful move.
//
// Each is the TChessboard routine of the same name, written as a free
// function on the position. The position is left as it was; trial moves go
// to the ply-stack slots below it.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The white piece on the square can give check with its next move: direct
// checks of its kind (castling for the king), and discovered checks except
// for a queen, a bishop on a diagonal and a rook on a rank or file; or, for
// a line piece aimed at the black king through one white man, by that man
// stepping out of the line. With Black to move Black passes first (false
// when Black is in check).
bool CanWhitePieceGiveCheck(TChessboard& board, uint8_t square);
// The same checking moves, true for the first after which the checker is not
// simply lost (no black man but the king takes it; next to the king White
// guards it). The analysis only asks with the flag 0, so it takes none.
bool EvaluateMovesOnCopies(TChessboard& board, uint8_t square);
// The white piece on the square (White to move) has a checking move after
// which Black cannot take the checker: not the black king where White does
// not guard it, no other black man, and no en passant that leaves the black
// king safe; a discovered check counts unless the moved piece stands
// unguarded beside the black king. With Black to move (not in check) Black
// passes and any checking move of the piece counts.
bool CanWhitePieceGiveSafeCheck(TChessboard& board, uint8_t square);
// Black to move: after Black's move the square still holds a white piece
// that can give a safe check next (false for a refused move).
bool KeepsWhitePieceThreatAfterBlackMove(TChessboard& board, uint8_t square, TMove move);
// The black piece on the square has a useful move (an escape, or one that
// keeps the man and leaves White no mate in one). White to move passes
// first, or in check plays each evasion: true after any of them.
bool HasUsefulMoveForBlackPiece(TChessboard& board, uint8_t square);
// A black pawn next to the black king has a useful move.
bool HasBlackPawnNextToKingWithUsefulMove(TChessboard& board);
// A listed SH_DONTLETFIGUREUNBLOCK figure whose context square is in the
// context's aux list stands within a king step of the square, unattacked by
// Black.
bool IsAuxDLFUSquareNearUnattacked(const TChessboard& board, uint8_t square);
// The first listed SH_DONTLETFIGUREUNBLOCK figure standing on the square has
// its context square in the context's aux list.
bool IsDLFUSquareInAuxList(const TChessboard& board, uint8_t square);
// White to move: a legal checking capture that Black cannot answer by taking
// the capturer; true for the first one when `target` is -1 or the capture
// lands on it, or when the capture keeps `target` attacked through every
// evasion.
bool HasSafeCheckingCapture(TChessboard& board, int8_t target);
// White to move: after the move, White still attacks `target`, the moved
// piece is safe, and so through every black evasion.
bool KeepsSquareAttackedAfterCheck(TChessboard& board, uint8_t target, const TMove& move);
// The black piece on (file, rank) can step onto a free square next to its
// king in one move.
bool CanBlackPieceStepNextToKing(const TChessboard& board, uint8_t file, uint8_t rank);
// A white line piece moving along `file` (from `square`) would attack a
// black figure standing next to the black king.
bool CanFileMoveAttackFigureNextToBlackKing(const TChessboard& board, uint8_t square);
// Flags of the white rooks and queens on the rank and file through (file,
// rank): 1/2 scan completed, 4/8 a rook or queen there, 16/32 it is
// attacked, 64/128 it reaches the black king's zone (rank / file).
uint8_t ClassifyRookLinesThroughSquare(TChessboard& board, uint8_t file, uint8_t rank);
// The squares share a file or rank and every square between is empty or a
// rook or queen, at most one of them of the other colour than the piece on
// the first square.
bool IsLineBetweenOnlyRooks(const TChessboard& board, uint8_t file1, uint8_t rank1, uint8_t file2, uint8_t rank2);
// The white king on the last two ranks has a pawn beside it that promotes
// safely.
bool CanWhitePawnPromoteBesideKing(TChessboard& board);
// TChessboard::HasWhiteCandidateMoveForExpansion: White to move, one of
// White's legal moves, played on a copy, covers `square` (the black king
// cannot step there) and mates every black reply in one. False with fewer
// than three half-moves left, where no such mate fits.
bool HasWhiteCandidateMoveForExpansion(TChessboard& board, uint8_t square);
