#pragma once
// The short mate searches that core's position tests call. They belong to
// the mate search (src/search, declared there in search/mate_search.h with
// these same signatures) and are defined by it: a program or test that uses
// the tests calling them links quorvel_search.
#include "core/chessboard.h"

// White to move: White has a move that mates at once. Works on the next ply
// slots of the position's context; the position is unchanged.
bool IsMateInOne(TChessboard& board);
// White to move with 2 or 3 half-moves left: White mates within two moves.
bool IsMateInTwo(TChessboard& board);
// The parameter word that goes with the position's special-heuristics mask
// (0 for an empty mask); callers store it in m_nHeurParams.
uint32_t ComputeHeurParams(const TChessboard& board);
// The white piece on (file, rank) has a legal move leaving the line of
// direction (dx, dy) (the white-move tests of the search).
bool CanWhitePieceMoveOffLine(TChessboard& board, uint8_t file, uint8_t rank, int8_t dx, int8_t dy);
// Black to move, not in check: after a black pass White mates in one, or
// (the short member) in one or two.
bool HasWhiteMateInOneThreat(TChessboard& board);
bool HasWhiteShortMateThreat(TChessboard& board);
// White mates within three moves (5 half-moves at most), the temporary
// register consulted and filled.
bool FindMateIn2Or3WithTempRegisterAllMoves(TChessboard& board);
