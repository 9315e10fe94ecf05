#pragma once
// A white move after which every black reply is met by a short mate: the
// test of the rook blockade in front of a black pawn.

#include <cstdint>

#include "board/position.h"

// --- short mates of the pawn and sea-snake tests ---
// White to move: a white move after which every black reply (but the
// take-back of Black's previous move) is mated at once, in two, or by the
// plain deep search; the move goes to `out`. (engine/predicates/mating_every_reply.cpp)
bool FindWhiteMoveMatingEveryReply(TChessboard& board, TMove& out);
