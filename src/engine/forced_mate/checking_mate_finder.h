#pragma once
// The quick checking-mate finder: does White (to move) have a mating move,
// found without generating White's whole move list? The checks are worked
// out from the geometry of each white piece and the black king (the scan of
// engine/mate/detail/check_scan.h); promotions, the en passant of the two-ranks
// rule, castling and discovered checks also count when every reply is then
// mated in one; a last stage tries captures that open a line to the king.
//
// True means a mate exists (within three half-moves when the position has
// more than one left); false proves nothing. Every trial is made on the ply
// slot below the position, which is left holding the last one.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Made with the full make-move; checks and Black cannot escape.
bool DoesMoveMate(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
// Made, checks, and Black cannot escape or (more than one half-move left)
// every reply is mated in one.
bool DoesMoveMateOrForceMate(TChessboard& board, uint8_t from, uint8_t to);
bool DoesPromotionMateOrForceMate(TChessboard& board, uint8_t from, uint8_t to, uint8_t promotionKind);
// The white king from e1 to g1 or c1 (the rook comes along).
bool DoesCastlingMateOrForceMate(TChessboard& board, uint8_t target);

bool FindMateByCheckPatterns(TChessboard& board);
