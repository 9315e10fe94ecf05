#pragma once
// Whether the start position suits the forced-mate mode (White restricted
// to checks and short mate threats), and at which level its first pass
// starts and how many level steps follow: decided from the material and
// the black king's surroundings. The choice of special heuristics asks once
// per solve, the relaxation once more at the end of a verified cycle. A
// wrong code only changes which passes run before the exact one.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Level code: 0 the mode is not chosen; else the low byte a step count, the
// high byte an offset to the start level. White to move; `white` and
// `black` the material sums, `flights` the black king's flights with the
// king lifted.
uint16_t AnalyseForcedMateMaterial(TChessboard& board, int white, int black, uint8_t flights);
// Writes a non-zero code into the search context: the start level (also
// the cycle's base), the number of level steps, captures added, the
// heuristics verified "Partially".
void ApplyForcedMateAnalysis(TChessboard& board, uint16_t code);

// The parts the choice and the tests name on their own.
uint16_t ClassifyMaterialForForcedMate(TChessboard& board, int white, int black, uint8_t flights);
uint8_t ScoreMaterialForForcedMate(TChessboard& board, int white, int black, bool rookWeak);
bool PrefersThreatStartLevel(TChessboard& board);
// A square on the way of the piece on `from` toward `target`, or 0xFF.
uint8_t FindDefenderRouteSquare(const TChessboard& board, uint8_t from, uint8_t target);
bool CanWhiteStopDefenderRoute(TChessboard& board, uint8_t from, uint8_t route);
bool IsWhiteRookIneffective(TChessboard& board, uint8_t square);
// 2 the rook stands beside the black king's square on its line, 1 its line
// runs free into the king's neighbourhood, 0 otherwise.
uint8_t RookReachesBlackKingZone(const TChessboard& board, uint8_t square);
// With White to move: 1 in check, else the count after a white pass; with
// Black to move: Black's legal checks that White cannot meet by taking the
// checker.
uint8_t CountDangerousBlackChecks(TChessboard& board);
bool HasSafeWhiteRookNextToBlackKing(TChessboard& board);
// White pawns with no pawn right ahead, or with a black man to take.
uint8_t CountUnblockedWhitePawns(const TChessboard& board);
// White to move: the white piece on `square` has a move (made as the search
// makes it) after which it can take next to the black king (the king: comes
// within two steps of it), as ListWhitePiecesReachingBlackKingZone counts.
bool TestWhitePieceApproach(TChessboard& board, uint8_t square);
// A cornered black king with black pawns on both squares a knight would
// check it from: the pawns shut out the knight checks, so a rook on the
// king's file or rank is all the shield it needs.
bool TestBlackPawnShield(const TChessboard& board);
