#pragma once
// Short tests of the pruning predicates that try Black's moves one half-move
// forward (Black to move) and judge each with the quick tests of the search.
// They write only the ply slot of the next half-move (and, for the last, the
// slot below it); a position without a half-move left answers false / 0.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The black piece on the square has a move not refuted at once: a move the
// make-move rules an escape, or one that neither leaves the white piece just
// moved safe, nor lets White occupy the queen's vacated diagonal, nor hangs
// (pawns are exempt from those two), nor allows a mate in one.
bool HasUnrefutedMoveOfBlackPiece(TChessboard& board, uint8_t square, uint8_t unused = 0);
// The counting twin: escapes count; pawns are not exempt; hanging not asked.
uint8_t CountUnrefutedMovesOfBlackPiece(TChessboard& board, uint8_t square, uint8_t unused = 0);
// Black has a reply that escapes: ruled so by the make-move or the pruning
// test, or not met by a mate in two.
bool HasEscapingBlackReply(TChessboard& board);
// 1 Black has one legal reply or is mated, 2 exactly two pawn moves with
// the king on the edge and no flight, 0 otherwise (stalemate included).
uint8_t ClassifyFewBlackReplies(TChessboard& board);
// Every black reply is followed by a mate within two moves (in at most
// three half-moves, on a capped copy when more are left).
bool IsShortMateAfterEveryBlackReply(TChessboard& board);
