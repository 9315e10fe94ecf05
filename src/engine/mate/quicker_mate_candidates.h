#pragma once
// Quicker-mate candidates: the white moves the quicker-mate driver tries
// against every black reply once its deepening has found nothing, and the
// test that runs them. A claimed mate comes only from the capped quicker-mate
// search after every reply, so the candidates may be many or few without
// changing what is proved.

#include <cstdint>

#include "board/position.h"

// --- quicker-mate candidates ---
// engine/predicates/threat_moves.cpp) ---
// After the white move every black reply is mated by the quicker-mate
// search capped at 13 half-moves (no reply: true exactly for a mate).
bool IsWhiteMoveForcingMateInAllReplies(TChessboard& board, const TMove& move);
// The square between kings two apart on one file or rank; 0 otherwise.
uint8_t FindSquareBetweenOpposedKings(const TChessboard& board);
// Kings at most three apart: a white king step into opposition after
// which every reply is mated (as above).
bool HasWhiteKingOppositionMoveForcingMate(TChessboard& board);
// White's captures on the square (a pawn reaching the eighth rank as a
// queen) not yet among list[0..count), whose figure Black cannot simply
// take back and which keep a short mate threat, appended; the new count.
uint8_t AppendWhiteCapturesWithMateThreat(TChessboard& board, uint8_t square, uint8_t count, TMove* list);
