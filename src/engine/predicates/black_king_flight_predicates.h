#pragma once
// How much room a white move leaves the black king, for the surrounded-king
// heuristic of the white-to-move node, and whether a black figure is a
// promoted one. The counts lift the king (and at times black men next to
// it) and put everything back on every path.

#include <cstdint>

#include "board/position.h"

// --- the black king's room under SH_ASSERTBLACKKINGSURROUNDED, promoted black figures ---
// black figures (engine/predicates/black_king_flight_predicates.cpp) ---
// Each test that lifts the king (or empties black men next to it) puts
// the board back before it answers. Flight lists hold up to 8 squares,
// files outer, ranks inner.
bool ExceedsBlackKingFreeSquareLimit(TChessboard& board, uint8_t limit);
// The squares next to (file, rank) that White attacks, as
// IsSquareAttackedByWhiteWithXRay has it (one white man other than a pawn
// may stand in a slider's way), as a mask (bit 0 = a1); the board as it
// stands, so lift the king first to ask for its flights. One pass over
// White's men instead of one attack test per square.
uint64_t WhiteXRayGuardsAround(const TChessboard& board, int file, int rank);
// The squares next to (file, rank) without a black man that White does not
// attack in that sense (a lifted king's flights), files outer, ranks inner;
// returns their number, `edge` the number of them on the board's edge.
uint8_t ListXRayFlightsAround(const TChessboard& board, int file, int rank, uint8_t* flights, uint8_t& edge);
// Flights beyond `limit` that White cannot be shown to take care of;
// 0 when every flight is ruled harmless. Mode 0 counts only; 1 and -1
// and any other value pick how hard the per-flight test is asked.
uint8_t CountEffectiveBlackKingFlights(TChessboard& board, uint8_t limit, int8_t mode);
// The same, edge flights weighing half.
uint8_t CountEffectiveBlackKingFlightsNearEdge(TChessboard& board, uint8_t limit, int8_t mode);
bool CanBlackKingEnterInnerSquares(TChessboard& board);
bool CanWhiteCaptureBlackKingNeighbour(TChessboard& board);
// The black figure on the square came from a promotion along the line
// played (the board after a black move).
bool IsPromotedBlackFigure(const TChessboard& board, uint8_t square);
bool IsCornerFlightCluster(const uint8_t* flights, uint8_t count);
bool IsFileCoveredByWhiteRookOrQueen(const TChessboard& board, uint8_t file);
bool IsRankCoveredByWhiteRookOrQueen(const TChessboard& board, uint8_t rank);
// The white rook or queen on `square` takes control of the file (rank)
// up to its square on the black king's rank (file) in one move.
bool CanWhitePieceReachFileBesideKing(const TChessboard& board, uint8_t file, uint8_t kingRank, uint8_t square);
bool CanWhitePieceReachRankBesideKing(const TChessboard& board, uint8_t kingFile, uint8_t rank, uint8_t square);
bool CanBlackFigureReachKingNeighbour(const TChessboard& board);
bool DoesWhiteRookOrQueenFenceBlackKing(TChessboard& board);
uint8_t CountBlackKingSecondRingFreeSquaresUpTo3(const TChessboard& board);
uint8_t CountFreeSquaresAroundEdgeHalf(TChessboard& board, uint8_t file, uint8_t rank);
// A white pawn on the 7th rank has the square ahead empty, away from the
// black king and not attacked by Black with the pawn lifted.
bool HasWhitePawnSafePromotionPush(TChessboard& board);
// A white rook or queen bears on the black king's lines: on a file or
// rank next to the king's, close by or with the way open to the king;
// a queen also close by or on an open diagonal way to it.
bool IsWhiteHeavyPieceAimedAtBlackKing(const TChessboard& board);
