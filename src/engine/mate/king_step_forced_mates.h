#pragma once
// Forced mates after a black reply to a white king step: the rungs of the
// white-king square safety tests.

#include <cstdint>

#include "board/position.h"

struct TSeaSnakeRecord;  // engine/run/search_context.h

// White to move after the black reply `reply`: White forces a mate,
// first by the mate tests of the half-moves left, then by a move after
// which every black reply is met (see HasWhiteShortForcedMate; the
// list, when given, gets the king steps that force it). Deep and Mid
// (the rungs of the deeper safety tests) test up to five half-moves
// with the three-move solver, WithinFive with the fast two-move solver
// and, above five, the four-move solver capped at nine half-moves.
// Deep also takes a capture of any black man (whatever the reply took)
// after which every black reply, none excused, is mated within two.
bool HasWhiteForcedMateAfterKingStepDeep(TChessboard& board, TMove reply, TSmallSquareList* kingSquares,
                                         const TSeaSnakeRecord* state);
bool HasWhiteForcedMateAfterKingStepMid(TChessboard& board, TMove reply, TSmallSquareList* kingSquares,
                                        const TSeaSnakeRecord* state);
bool HasWhiteForcedMateWithinFive(TChessboard& board, TMove reply, TSmallSquareList* kingSquares, const TSeaSnakeRecord* state);
