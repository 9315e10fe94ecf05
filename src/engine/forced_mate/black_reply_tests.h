#pragma once
// Short searches that play a position one or two half-moves forward and
// judge Black's replies with the mate tests of the search. Positions shallower
// than a test needs (two half-moves for the first, three for the last)
// answer false without playing anything.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Black to move: exactly one reply escapes (written out; the record holds
// the last escape found after a false answer). A reply escapes when no mate
// in one, no short mate (at most five half-moves deep) and no white move
// forcing an only reply follows it; a reply the make-move rules an escape
// ends the test with false.
bool FindOnlyEscapingBlackReply(TChessboard& board, TMove* out);
// White to move: White has no move of last-move class 0 that leaves the
// black king no flight or no safe king move.
bool HasNoWhiteMoveConfiningBlackKing(TChessboard& board);
// White to move: the first white move after which every black reply is
// mated within the half-moves left (written out). Taking Black's last move
// back, or going back to its start square with no black piece left to
// defend, counts as answered.
bool FindWhiteMoveMatingAllReplies(TChessboard& board, TMove* out);

// After a black reply back onto the start square of Black's last move: the
// black pieces with a move that avoids the mate (in two under SH_SEASNAKE,
// else in one); 0 means the return defends nothing.
uint8_t CountBlackDefencesAfterReturn(TChessboard& board);
