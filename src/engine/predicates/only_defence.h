#pragma once
// Black's only defence: every black reply is tried on the next ply slot and
// asked whether White still mates quickly after it. One reply loop serves
// the five only-defence tests; they differ only in what counts as an escape.
// The all-replies-mated test asks the opposite question.

#include <cstdint>

#include "board/position.h"

// --- Black's only defence ---
// Black to move; every reply is tried on the next ply slot. 1: exactly
// one reply escapes (written to `out`); 0: several do, a reply is ruled
// an escape by the make-move, or Black cannot move and is not in check;
// 2: none escapes. A reply escapes when, after it, White has no mate in
// one (...ToMateInOne); nor a mate by the depth left, capped at three
// moves (...Defence); nor a forcing line of depth 7 (...AgainstCheckLines,
// alias FindOnlyBlackDefenceStrict); nor the 7-ply plain mate (...Thorough);
// nor a white move that every black reply fails to meet (...Deep, for 16
// or more half-moves left).
uint8_t FindOnlyBlackReplyToMateInOne(TChessboard& board, TMove& out);
uint8_t FindOnlyBlackDefence(TChessboard& board, TMove& out);
uint8_t FindOnlyBlackDefenceThorough(TChessboard& board, TMove& out);
uint8_t FindOnlyBlackDefenceDeep(TChessboard& board, TMove& out);
// 0 at once when the black king has more than one flight (two with a
// square excluded); replies onto `excluded` are left out. Without check
// every reply escapes; in check only interpositions are asked for a mate
// in one.
uint8_t FindOnlyBlackReplyWithKingConfined(TChessboard& board, TMove& out, uint8_t excluded);
// Every reply is mated within two moves (mate in one with one half-move
// left); true for a mate, false for a stalemate.
bool AreAllBlackRepliesMated(TChessboard& board);

uint8_t FindOnlyBlackDefenceAgainstCheckLines(TChessboard& board, TMove& out);
inline uint8_t FindOnlyBlackDefenceStrict(TChessboard& b, TMove& out) { return FindOnlyBlackDefenceAgainstCheckLines(b, out); }
