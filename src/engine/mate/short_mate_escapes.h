#pragma once
// Whether Black escapes a short mate: the last rungs of the white king's
// square evaluation and of the sea-snake generator. A "short mate" is a mate
// in one with one half-move left, else a mate in two on a copy cut to three
// half-moves. The tested position itself is never changed: every trial move
// goes to the next ply slot.

#include <cstdint>

#include "board/position.h"

struct TSeaSnakeRecord;           // engine/run/search_context.h

// --- escapes from short mates ---
// White to move: a mate in one with one half-move left, else a mate in
// two (on a copy cut to three half-moves when more are left).
bool IsShortMateAhead(TChessboard& board);
// Where the pendulum piece of the record stands: A, B, else the square
// it stepped to; 255 without a pattern or when it is gone.
uint8_t FindSeaSnakePieceSquare(const TChessboard& board, const TSeaSnakeRecord& record);
// Black to move (White passes first when to move): some black piece but
// a pawn has a move that avoids a mate in one. 1 or 0.
uint8_t CountBlackPiecesWithMoveAvoidingMateInOne(TChessboard& board);
// Black to move after White answered blackMove: Black has a reply that
// avoids a short mate (taking blackMove back is not one).
bool HasBlackReplyAvoidingShortMate(TChessboard& board, TMove blackMove);
// White to move after blackMove: White forces a short mate. With a list
// every move is tried and the king steps that force it are added.
bool HasWhiteShortForcedMate(TChessboard& board, TMove blackMove, TSmallSquareList* kingSquares, const TSeaSnakeRecord* state);

// Black to move: every reply but the quiet moves of the pendulum piece
// (the context's pattern under SH_SEASNAKE, else the state's) is met by
// a short mate or is a harmless pawn push.
bool AreOtherBlackRepliesMated(TChessboard& board, const TSeaSnakeRecord* state);
