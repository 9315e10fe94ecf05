#pragma once
// What White gains with its next move: a pawn promoting on the last rank
// (the new queen kept, or the exchange on the promotion square), the most
// valuable black piece one capture wins, and the black figures a white line
// piece wins through a square just vacated.

#include <cstdint>

#include "board/position.h"

// --- defences of a square ---
// A white pawn's move onto the last rank: flag 1 with the gain when it
// pays (8 for a queen kept, else the exchange on the square less the
// pawn), flag 0 and gain 0 otherwise or when the move is not legal.
void EvaluateWhitePromotionMove(TChessboard& board, uint8_t* flag, uint8_t* gain, uint8_t fromFile, uint8_t fromRank, uint8_t toFile,
                                uint8_t toRank);
// White to move: the value of the most valuable black piece White wins
// with one capture (taken legally, and not taken back or taken by a
// cheaper piece); in check only the king's captures and those of the
// checker count. 0 when none.
uint8_t GetWhiteImmediateCaptureValue(TChessboard& board);
// White to move wins the black piece on the square with one capture
// (the same test for that piece alone).
bool CanWinBlackMinorPiece(TChessboard& board, uint8_t square);
// Through the empty square: per line, a white bishop, rook or queen on
// one side (free to take along it) and a black figure on the other that
// it would win (a cheaper attacker, or no black defender but the king);
// the figures' squares into `pieces`, the attackers' into `attackers`.
uint8_t ListWhiteLinePiecesThroughSquare(TChessboard& board, uint8_t square, uint8_t* pieces, uint8_t* attackers);
