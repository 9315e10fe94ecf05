#pragma once
// Move-list filters and short forcing searches: king moves two steps from
// the black king, captures of figures near it, the pin filter, every black
// move answered by a short mate, the positions after single refutations,
// uncapturable checks, trapped white pieces, and the legal moves onto one
// square of either side.

#include <cstdint>

#include "board/position.h"

// --- move-list filters and short forcing searches ---
uint8_t AppendWhiteKingMovesAtDistanceTwo(const TChessboard& board, TMove* moves, uint8_t count);
uint8_t KeepCapturesOfKingZoneFigures(TChessboard& board, TMove* moves, uint8_t count);
uint8_t FilterPinnedWhiteMoves(TChessboard& board, TMove* moves, uint8_t count);
bool DoAllBlackMovesAllowShortMate(TChessboard& board);
// The squares of the positions after the single refutation of each
// white move, kept only when the squares tell their rules; `out` has
// room for one entry per white move (256). Returns the count.
uint8_t CollectSingleRefutationPositions(TChessboard& board, TPositionSquares* out, bool mateInOneOnly);
bool CanBlackAvoidUncapturableCheck(TChessboard& board, uint8_t budget);
uint8_t CountTrappedWhitePieces(TChessboard& board, uint8_t* out);
bool HasSafeOrUncapturableWhiteMove(TChessboard& board);
// Black's legal moves ending on the square; White's moves ending there,
// legal with respect to check (pins not looked at).
uint8_t GenerateLegalBlackMovesToSquare(TChessboard& board, uint8_t square, TMove* out);
uint8_t GenerateLegalWhiteMovesToSquare(const TChessboard& board, uint8_t square, TMove* out);
