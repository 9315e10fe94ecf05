#pragma once
// Does a side have a legal move that gives check? Answered by scanning from
// the enemy king (pawn and en-passant squares, line crossings, knight
// squares, discovered lines, castling) without building a move list; the
// first checking move found ends the scan. Written once for both sides.

#include <cstdint>

#include "board/position.h"

// --- does a side have a checking move ---
// Exact yes/no by scanning from the enemy king; the Evasion members run
// when the side asked about is in check (the Move members dispatch to
// them). The figure test: Black's queens, rooks, bishops and knights
// alone, direct checks only, the check state not looked at.
bool HasBlackCheckingMove(TChessboard& board);
bool HasBlackCheckingEvasion(TChessboard& board);
bool HasWhiteCheckingMove(TChessboard& board);
bool HasWhiteCheckingEvasion(TChessboard& board);
bool HasBlackFigureCheckingMove(TChessboard& board);
// The en-passant capture by the pawn on (file, rank) of the pawn that
// made the last move opens a line of the capturer's rook, bishop or
// queen onto the enemy king, judged with both pawns moved
// (engine/predicates/checking_move_tests.cpp).
bool DoesWhiteEnPassantDiscoverCheck(TChessboard& board, uint8_t file, uint8_t rank);
bool DoesBlackEnPassantDiscoverCheck(TChessboard& board, uint8_t file, uint8_t rank);
inline bool HasWhiteQueenCheckingMove(const TChessboard& b, uint8_t square) { return b.CanWhiteQueenCheckFromSquare(square); }
