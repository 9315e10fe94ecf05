#pragma once
// Small routines of other subsystems that the forced-mate search's short
// solvers and predicates call: pawn moves to a square, the single-blocker
// line, the cheapest capturer, the freed listed figure, the short mate
// tests and the relocation judgement.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/white_captures.h"

// ---------------------------------------------------------------- moves
// Black pawn moves (pushes, double step, captures) ending on the square,
// pin-aware; start squares as (file, rank) byte pairs. Returns the count.
uint8_t ListBlackPawnMovesToSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* outPairs);

// ---------------------------------------------------------------- geometry
// The white slider on the square lines up with the black king with exactly
// one man between.
bool HasSingleBlockerToBlackKing(const TChessboard& board, uint8_t square);

// ---------------------------------------------------------------- captures
// The cheapest listed capturer (first of equal values), entries with bit 7
// skipped, a pinned one (bit 6) only with a clear line to its own king and
// to the reference square; 255 none.
uint8_t FindCheapestCapturerForSquare(const TChessboard& board, uint8_t count, const uint8_t* list,
                                      uint8_t referenceSquare);

// ---------------------------------------------------------------- listed figures
// Listed figure i can get out through the square the last move vacated or,
// failing that, through the listed square of figure k.
bool IsListedFigureFreed(const TChessboard& board, uint8_t i, uint8_t k);

// ---------------------------------------------------------------- short mates
// Every black reply is mated within two moves (Black to move).
bool AreAllBlackRepliesMatedWithinTwo(TChessboard& board);
// Non-zero when the black reply that led here escapes a mate in two.
namespace ffm {
uint8_t FindShortMateIterative(TChessboard& board, uint16_t fromDepth, uint16_t toDepth, bool mateInOneFirst);
}  // namespace ffm

// ---------------------------------------------------------------- judgements
// 1 when White mates (the short tests, or the plain search when the moved
// piece checks White from a square White can take safely) with the piece
// moved by hand from one square to the other; the record is put back.
uint8_t TestMateAfterRelocatingPiece(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile,
                                     uint8_t toRank);

