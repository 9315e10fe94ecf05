#pragma once
// Blocked and held black figures: a figure hemmed in by its own men, one
// whose open squares White guards so that it cannot get on from them (held),
// the white guard test of a square, the figure's way on along its lines, and
// the small neighbour tests built on them.
//
// The visited list collects the squares a queen can safely reach; the guard
// list the white men guarding the figure's exits. A test that finds a way
// out puts the guard list back where a rule says so.

#include <cstdint>

#include "board/position.h"

// --- blocked and held black figures ---
// kingBlocks: the black king counts as a blocking man; checkHeld: an
// open neighbour is looked at closer (the held tests) before "free".
bool IsBlackFigureBlocked(TChessboard& board, uint8_t square, bool kingBlocks, bool checkHeld);
bool IsBlackQueenBlocked(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& visited, TSmallSquareList& guards,
                         bool kingBlocks, bool checkHeld);
bool IsBlackRookBlocked(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards, bool kingBlocks,
                        bool checkHeld);
bool IsBlackBishopBlocked(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards, bool kingBlocks,
                          bool ignorePawn, bool checkHeld, bool lookahead);
bool CanBlackPieceStepLegally(const TChessboard& board, uint8_t square);
bool CanBlackFigureBeFreedByNeighbour(const TChessboard& board, uint8_t square);
bool IsSquareCoveredByListedFigure(const TChessboard& board, uint8_t square);
bool CanWhitePieceOnSquareMove(TChessboard& board, uint8_t file, uint8_t rank);
// Held: every way out of the figure is guarded (out = open squares + 1).
bool IsListedBlackQueenHeld(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& visited, TSmallSquareList& guards);
bool IsListedBlackBishopHeld(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards,
                             bool anyFigure);
bool IsListedBlackRookHeld(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards);
// Can a black figure coming from (ownFile, ownRank) stay on (file, rank)?
// False puts White's guard into `guards`; single = one white attacker.
bool CheckWhiteGuardOfSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t ownFile, uint8_t ownRank, uint8_t& single,
                             TSmallSquareList& guards);
// Rook moves (also named CanRookMoveOnFromSquare) and bishop moves from
// (file, rank) that win a white figure (anyFigure: any but king and pawn,
// else a rook or queen) or reach a square the guard test passes, squares
// next to the real square (ownFile, ownRank) skipped. `guards` is put
// back on true.
bool CanBlackPieceLeaveAlongRankOrFile(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t ownFile, uint8_t ownRank,
                                       bool anyFigure, TSmallSquareList& guards);
bool CanBishopMoveOnFromSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t ownFile, uint8_t ownRank, bool anyFigure,
                               TSmallSquareList& guards);
// The black diagonal piece on (file, rank) gets on along its diagonals
// (refFile, refRank the square whose neighbours do not count): the walk
// of CanBishopMoveOnFromSquare. On false the guards of the counted
// squares stay in `guards`.
bool CheckBlackDiagonalPieceLines(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t refFile, uint8_t refRank, bool anyFigure,
                                  TSmallSquareList& guards);
// The black rook on (file, rank) has no open orthogonal neighbour (with
// `retest`, none but those its held test closes): IsBlackRookBlocked with
// `out` set to 1 first, so a rook without an open neighbour reports 1.
bool IsBlackRookBoxedIn(TChessboard& board, uint8_t file, uint8_t rank, uint8_t& out, TSmallSquareList& guards, bool kingBlocks,
                        bool retest);
// Every knight jump on the board holds a black man (the king only with kingCounts).
bool AreKnightSquaresAllBlack(const TChessboard& board, uint8_t file, uint8_t rank, bool kingCounts);
// With (file, rank) emptied, a neighbour holds no black man and White does not attack it.
bool HasBlackKingFlightFromSquare(TChessboard& board, uint8_t file, uint8_t rank);
bool HasWhiteKingFlightSquare(TChessboard& board);

// --- black rook confinement ---
// The cheapest usable entry of a flagged capturer list (x-ray entries
// never, a pinned one only when it sees `target` and its own king; target
// negative: none); 255 none (engine/predicates/blocked_figures.cpp).
uint8_t FindCheapestListedPieceSquare(const TChessboard& board, uint8_t count, const uint8_t* list, int target);
