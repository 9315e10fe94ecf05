#pragma once
// Short mate probes through the temporary register: can White, to move,
// mate in two (or three)? Each member first looks the position up in the
// register's main table with a bound of three or five half-moves, and on a
// miss runs a small exhaustive search; a mate it finds is stored, so that
// the next probe of the position is one hash and one bucket search.
//
//   member                                    candidates          bound  stores
//   FindMateIn2WithTempRegister               White's checks      3      mate as 3
//   FindMateIn2WithTempRegisterWide           the wide list       3      mate as 3
//   FindMateIn2Or3WithTempRegister            the wide list       5      mate as 5 (extension used) or 3
//   FindMateIn2Or3WithTempRegisterAllMoves    every legal move    5      also a failure as no mate in 3
// (the bound is min(half-moves left, bound)). The wide list: checks, king
// approaches when the kings stand at most three squares apart, then
// captures of black figures near the black king.
//
// Only FindMateIn2Or3WithTempRegisterAllMoves's own false is a proof; the
// others may miss mates that start with other moves. The board is left
// unchanged; the ply-stack slots below it are scratch.
#include "engine/predicates/chessboard.h"

bool FindMateIn2WithTempRegister(TChessboard& board);
bool FindMateIn2WithTempRegisterWide(TChessboard& board);
bool FindMateIn2Or3WithTempRegister(TChessboard& board);
bool FindMateIn2Or3WithTempRegisterAllMoves(TChessboard& board);

// The wide candidate list (room: NODE_MOVE_LIST_SIZE).
uint8_t BuildWideMateProbeList(TChessboard& board, TMove* out);
