#pragma once
// The mate-in-one test at the leaves of every search.
//
// White's full move list is never built (except in check): the moves that
// can give check are found piece by piece from the geometry, each tested by
// the cheapest move test, and a flight-square pre-filter rejects hopeless
// positions with little white material before any move is tried.

#include <cstdint>

#include "board/position.h"

// --- mate by a given white move (the thorough mate-in-one's move test, defined with it in engine/mate/mate_in_one.cpp) ---
// defined with it in engine/mate/mate_in_one.cpp) ---
// White to move: the move, played on the next ply slot, checks and
// mates; or, with more than one half-move left, it is a double check or
// a check by a piece Black cannot take (IsSquareGuardedByBlack), and
// every reply is mated in one. The storing member writes from, to and
// promotion 0 to m_nMateMove on success only.
bool DoesWhiteMoveMateFromTo(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
bool DoesWhiteMoveMateNoPromotion(TChessboard& board, uint8_t from, uint8_t to);
bool DoesWhiteMoveMate(TChessboard& board, uint8_t from, uint8_t to, uint8_t promotion);
bool DoesWhiteCastlingMate(TChessboard& board, uint8_t kingTarget);  // 6 short, 2 long
bool DoesWhiteMoveMateStoringMove(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
