#pragma once
// One-step moves of a black piece and whether a line piece can keep
// stepping (a second step after the first), which is what a piece needs to
// wait out a zugzwang, and whether a black piece can move at all. Only the
// board and the pin rule are read; a step that leaves the black king in
// check still counts.

#include <cstdint>

#include "board/position.h"

// --- incremental white generation, black move lists ---
// The black piece on the square can move, its pin respected and a check
// of its king not looked at (engine/predicates/black_one_steps.cpp): the king by its
// flight squares, line pieces and knights by a step, a pawn by a push,
// a capture or en passant. False for an empty square or a white piece.
bool CanBlackPieceOnSquareMoveLegally(TChessboard& board, uint8_t file, uint8_t rank);

// --- one-step and waiting moves of a black piece ---
// The black piece on (file, rank) has a pin-legal step of the shape onto
// a square without a black man (a check on its king is not looked at).
bool CanBlackRookStepLegally(const TChessboard& board, uint8_t file, uint8_t rank);
bool CanBlackBishopStepLegally(const TChessboard& board, uint8_t file, uint8_t rank);
bool CanBlackKnightMoveLegally(const TChessboard& board, uint8_t file, uint8_t rank);
// With a step from (file, rank) to (toFile, toRank) known: another step
// from the square, or one on from the target (never back onto the square).
bool HasBlackRookSecondStep(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t toFile, uint8_t toRank);
bool HasBlackBishopSecondStep(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t toFile, uint8_t toRank);
bool HasBlackQueenSecondStep(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t toFile, uint8_t toRank);
// The piece can keep stepping (king: a flight; pawn: any move, en passant
// when it does not expose the king; knight: a jump). The queen test
// takes only its first step.
bool CanBlackPieceMakeWaitingMoves(TChessboard& board, uint8_t file, uint8_t rank);
bool CanBlackRookMakeWaitingMoves(const TChessboard& board, uint8_t file, uint8_t rank);
bool CanBlackBishopMakeWaitingMoves(const TChessboard& board, uint8_t file, uint8_t rank);
bool CanBlackQueenMakeWaitingMoves(const TChessboard& board, uint8_t file, uint8_t rank);
