#pragma once
// Pins on the black king, the lines a white move brings to bear, White's
// pawn answers to a check and its queen promotions, and the distance order
// of a square list. Read-only geometry over the board bytes.

#include <cstdint>

#include "board/position.h"

// --- pins on the black king, line attacks, pawn answers ---
// The black man a white slider on `square` pins to its king so that it
// cannot move at all (not a pawn, not a piece sliding along the line);
// 0 none.
uint8_t FindBlackPiecePinnedBy(const TChessboard& board, uint8_t square);
// A black man on the square would be pinned to its king.
bool IsSquareOnBlackKingPinLine(const TChessboard& board, uint8_t square);
// After the white move the moved piece (a promotion's new piece, the
// castled rook) attacks `target`, or the move uncovers a white slider
// onto it (not for a queen). The moved piece's square counts as empty.
bool DoesMoveAttackSquare(const TChessboard& board, const TMove& move, uint8_t target);
// Moves of the white pawn that answer a single check (capture of the
// checker, interposition, en passant of a checking pawn); 0 in double check.
uint8_t GenerateWhitePawnCheckEvasions(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);

// Legal queen promotions (at most 3) of the white pawn on the seventh
// rank (alias GenerateQueenPromotionsOfPawn).
uint8_t GenerateWhitePawnQueenPromotions(const TChessboard& board, TMove* out, uint8_t square);
inline uint8_t GenerateQueenPromotionsOfPawn(const TChessboard& b, TMove* out, uint8_t square) {
    return GenerateWhitePawnQueenPromotions(b, out, square);
}
