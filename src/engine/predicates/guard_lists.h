#pragma once
// Which white pieces guard what: the white men a piece bears on, the sole
// guards of the black king's squares after a candidate move, self-blocked
// white attackers and unlisted white pawn guards.

#include <cstdint>

#include "board/position.h"

// --- bearing and guard lists ---
// White pieces the piece on `square` bears on (+64 when a pin holds it).
uint8_t ListWhitePiecesInReachOfSquare(const TChessboard& board, uint8_t square, uint8_t* out);
uint8_t CollectSoleGuardsOfBlackKingSquares(TChessboard& board, TSmallSquareList& guards, const TMove& move);
bool HasSelfBlockedWhiteAttacker(TChessboard& board, uint8_t file, uint8_t rank);
uint8_t FindUnlistedWhitePawnGuard(const TChessboard& board, uint8_t file, uint8_t rank, const TSmallSquareList& list);
// Every target of the white figure is held by a white man other than the
// king (edge squares the black king would take it on excused); walled
// in: the white king counts as a blocking man as well.
bool IsWhitePieceSelfBlocked(TChessboard& board, uint8_t square);
bool IsWhitePieceWalledIn(TChessboard& board, uint8_t square);
