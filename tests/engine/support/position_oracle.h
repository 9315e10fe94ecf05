#pragma once
// The positions the differential tests walk (every node of the perft(3)
// trees of the six perft positions, and random legal positions) and small
// brute-force oracles written without the routines under test.
#include <functional>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"

// Calls fn on `root` and every position below it to `depth` half-moves,
// each made on the next ply slot with the search's make-moves.
void ForEachTreeNode(TChessboard& root, int depth, const std::function<void(TChessboard&)>& fn);

// Random legal positions as FEN texts ("board side"): two kings and up to
// `maxMen` other men, no pawn on the first or last rank, the side not to
// move not in check. Reproducible for a seed.
std::vector<std::string> RandomLegalFens(int count, unsigned seed, int maxMen = 14);

// Random positions, White to move, with white batteries (a man in front of a
// line piece) and single men on the black king's lines, sometimes just after
// a black double step beside a white pawn. Reproducible for a seed.
std::vector<std::string> RandomBatteryFens(int count, unsigned seed);

// The full walk (perft(3) trees, 300 random positions) runs in the slow
// build of the oracle tests; the quick one walks depth 2 and 100 positions.
#ifdef QUORVEL_FULL_ORACLE
inline constexpr int kOracleTreeDepth = 3, kOracleRandomCount = 300;
#else
inline constexpr int kOracleTreeDepth = 2, kOracleRandomCount = 100;
#endif

// Suite names of oracle tests that both walks run: the full walk's binary
// names its suites apart, so that ctest keeps the quick run and the slow one.
#ifdef QUORVEL_FULL_ORACLE
#define ORACLE_SUITE(name) name##FullWalk
#else
#define ORACLE_SUITE(name) name
#endif

// fn over every node of the six perft trees to `treeDepth` and of
// `randomCount` random positions with their children.
void ForEachOracleNode(const std::function<void(TChessboard&)>& fn, int treeDepth = kOracleTreeDepth,
                       int randomCount = kOracleRandomCount);

// Does a piece of the colour attack `square` (movement pattern only, the
// board as it stands; a king counts for its own square and its neighbours)?
bool BruteIsAttacked(const TChessboard& b, bool byWhite, int square);

// The legal moves of the side to move (rules core, full make-move check).
std::vector<TMove> LegalMoves(TChessboard& b);

// Text of a node for failure messages.
std::string NodeText(const TChessboard& b);
