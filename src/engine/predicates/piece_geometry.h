#pragma once
// What one piece can do by its movement rules on the board as it stands:
// attack patterns, moves by the rules alone, pins that freeze a piece, the
// step pin rule of both colours and the count of Black's pawn moves.

#include <cstdint>

#include "board/position.h"

// --- piece geometry and pawn-move counting ---
// Movement pattern of the piece on `from` onto `target` (colours and
// pins not looked at); for target == from a king or line piece says yes.
bool DoesPieceAttackSquare(const TChessboard& board, uint8_t target, uint8_t from);
bool DoesPieceAttackSquareWithSquareLifted(TChessboard& board, uint8_t target, uint8_t from, uint8_t emptied);
bool CanWhitePieceMoveToSquare(const TChessboard& board, uint8_t from, uint8_t to);
// Pin-legal pushes (4 per promotion) and captures, en passant left out.
uint8_t CountLegalBlackPawnMovesFrom(const TChessboard& board, uint8_t file, uint8_t rank);
uint8_t CountLegalBlackPawnMoves(TChessboard& board);
// First black piece on the long diagonal through `square`, 255 none.
uint8_t FindFirstBlackPieceOnLongDiagonal(const uint8_t* board, uint8_t square);
// The piece on `square` may not leave it in direction (df, dr): pinned
// to its own king off that line.
bool IsBlackStepBlockedByPin(const TChessboard& board, uint8_t square, int8_t df, int8_t dr);
bool IsWhiteStepBlockedByPin(const TChessboard& board, uint8_t square, int8_t df, int8_t dr);

// The move fits the movement rules of its piece (castling by the squares
// only, en passant by the last move; checks and pins not looked at).
bool CanPieceMakeMove(const TChessboard& board, const TMove& move);
