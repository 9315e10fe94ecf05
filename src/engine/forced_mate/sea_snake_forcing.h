#pragma once
// Forcing tests of the sea-snake lines: a mate or the shuttling piece driven
// back onto its square, Black's escapes from the short mates, and the white
// king's squares against the pattern. Every trial move goes to the ply slots
// below the position; the position itself is left as it was.

#include <cstdint>

#include "board/position.h"

struct TSeaSnakeRecord;           // engine/run/search_context.h

// --- forcing services of the sea-snake lines ---
// White to move: within `budget` half-moves White mates, or forces the
// black piece followed from `tracked` onto `goal`.
bool ForceMateOrPieceToSquare(TChessboard& board, uint8_t budget, uint8_t tracked, uint8_t goal);
// Black to move: a reply other than `blackMove` (from << 8 | to) escapes
// the short mate tests.
bool HasBlackReplyEscapingShortMateExcept(TChessboard& board, uint16_t blackMove);
// The white king may stand on (file, rank) against the sea-snake record:
// the square safety test whose reply rung is the short forced mate.
bool IsSeaSnakeKingSquareUsable(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& state,
                                TSmallSquareList& kingSquares, uint8_t* pawnFlag);
