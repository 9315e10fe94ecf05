#pragma once
// Candidate filters of the sea-snake generator: the white moves that leave
// Black no useful reply, the quiet mate threats of one white piece, and the
// white king steps that force mate. Trial moves go to the next ply slots;
// the position itself is left as it was.

#include <cstdint>

#include "board/position.h"

// --- sea-snake candidate filters ---
// White to move: the white moves after which every black reply is met
// (a short mate; the Deep twin: the quicker-mate search), a reply going
// back onto its square with no black piece left to avoid the mate
// passing unmated, and one taking Black's last move back passing unless
// it repeats the line.
uint8_t ListWhiteMovesWithAllRepliesMated(TChessboard& board, TMove* out);
uint8_t ListWhiteMovesWithAllRepliesMatedDeep(TChessboard& board, TMove* out);
// The quiet, safe moves of the white piece on `square` that threaten a
// short mate, appended behind the first `count` moves (no duplicates);
// returns the new count.
uint8_t AppendSafeMateThreatsOfWhitePiece(TChessboard& board, uint8_t square, uint8_t count, TMove* list);
// A white king step (off the first rank) after which every black reply
// is mated, judged without SH_SEASNAKE.
bool HasWhiteKingStepForcingMate(TChessboard& board);
