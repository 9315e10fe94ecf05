#pragma once
// The quick-search extra of the forced-mate node members with quicker-mate
// depth 9: when the 9-half-move deepening found nothing, one white rook or
// queen move onto a line next to the black king, after which every black
// reply allows a quick mate, proves a mate within 11 half-moves. Cheap
// geometric filters run before any move is made; a candidate is dropped at
// its first reply that escapes. (The members with depth 0x7fff use
// LookForQuickerMateByDeepening, search/quicker_mate.h.)
#include <cstdint>

#include "engine/predicates/chessboard.h"

// White to move: true when such a move proves a mate. False at once with
// fewer than 11 half-moves left. Uses the two ply slots below the position.
bool ProbeRookOrQueenContactCheck(TChessboard& board);

// The cheap filters of a rook or queen move (from, to), made before any
// move is tried: it arrives on a file or rank next to (or through) the black
// king from off that line, lies within three king steps of the king or has a
// path cost of at most 2 to the king's zone, and did not already bear on the
// king's neighbourhood from `from`.
bool IsContactCheckCandidate(const TChessboard& board, uint8_t from, uint8_t to);
// The candidate, made in the slot below, proves a mate: the moved piece
// cannot simply be taken, a move without check threatens mate after a black
// pass, and every black reply (the pass too in one-colour play) allows the
// 9-half-move quicker mate; with no legal reply it mates in check and is
// stalemate otherwise.
bool ContactCandidateProvesMate(TChessboard& board, const TMove& candidate);

// Cost of the men strictly between two squares of one file or rank: 0 an
// empty square, 8 a black man Black protects or a white pawn blocked by a
// black man in front that it cannot take, 1 any other man.
uint8_t GetLineObstacleCost(const TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile,
                            uint8_t toRank);
// 0 within two king steps of the black king; else the obstacle cost from the
// square two steps from the king on the square's file (when it is the king's
// file or a neighbour) or rank, out to the square.
uint8_t GetPathCostToBlackKingZone(const TChessboard& board, uint8_t file, uint8_t rank);
// A rook or queen on the square already bears on the king's neighbourhood:
// on a file or rank next to (or through) the king, and near it or with a
// cheap path.
bool ControlsLineNextToBlackKing(const TChessboard& board, uint8_t file, uint8_t rank);
// Black to move, not in check: after a black pass White mates with all the
// half-moves left (the plain deep search). False when Black is in check.
bool ThreatensMateAfterBlackPass(TChessboard& board);
