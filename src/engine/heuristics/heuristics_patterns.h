#pragma once
// Small pattern tests on which the automatic choice of special heuristics
// (and the relaxation and trials) decide: the black king's surroundings,
// white line pieces aimed at it, and a few endgame patterns. Each reads the
// position, may lift a piece for a moment and puts it back; none writes the
// mask (ChooseAssertBKSStrict sets one qualifier of the context).
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/heuristics_choice.h"

// The black king's flights with its own square emptied, so that squares
// attacked through the king's square count as attacked.
uint8_t CountLiftedBlackKingFlights(TChessboard& board);

// ------------------------------------------------------------ king and edge
// A white bishop or queen on a diagonal with the black king (pieces between
// not considered).
bool IsWhiteDiagonalPieceOnBlackKingDiagonal(const TChessboard& board);
// Squares next to (file, rank) that White attacks, whatever stands there.
uint8_t CountWhiteAttackedNeighbours(const TChessboard& board, uint8_t file, uint8_t rank);
// The white line piece on `square` pins the one black rook or knight (on a
// diagonal) or bishop or knight (on a line) between it and the black king.
bool DoesWhitePieceFreezeBlackPiece(const TChessboard& board, uint8_t square);
bool IsSweepingWhiteRookApplicable(TChessboard& board);
bool IsSweepingRookPreferred(TChessboard& board);
bool IsSameColourBishopsAgainstRookPawns(const TChessboard& board);
// 0, or the distance 1..7 for SH_KEEPKINGNEARCORNER.
uint8_t ChooseKingNearCornerDistance(const TChessboard& board);
bool IsExtEdgeStrictApplicable(TChessboard& board);
bool IsBlackRookTied(TChessboard& board, uint8_t square);
bool IsBlackHeavyPieceTied(TChessboard& board);
bool IsForcedMateAtFirstLevelIndicated(TChessboard& board, uint16_t whiteMaterial, uint16_t blackMaterial,
                                       uint8_t flights);
// 0 no pattern; 0xFF with the black king on the 4th rank, else 1.
uint8_t IsQueenAgainstPawnWallPattern(TChessboard& board);
bool IsBlackKingNearFreeCornerSquare(const TChessboard& board);
// `unused` is kept for the callers' argument.
bool IsBlackKingFortified(const TChessboard& board, uint8_t unused);
// Every neighbour square of the black king holds a black piece.
bool IsBlackKingWalledIn(const TChessboard& board);
bool IsWhitePieceOnOpenLineToKing(const TChessboard& board, uint8_t square);
// Copy into `out` (emptied first) the squares of `in` that pass
// IsWhitePieceOnOpenLineToKing / hold a rook or queen, in list order.
void FilterWhiteLinePiecesReachingKing(const TChessboard& board, TSmallSquareList& out, const TSmallSquareList& in);
void FilterWhiteHeavyPieces(const TChessboard& board, TSmallSquareList& out, const TSmallSquareList& in);
// Sets the context's m_bAssertBKSStrict for a king held tight.
void ChooseAssertBKSStrict(TChessboard& board);

// ------------------------------------------------------------ king march
// White's king can walk up to the black king while Black, who still has a
// rook or queen, cannot stop it. `listFlag` asks for SH_DONTLETFIGUREUNBLOCK.
bool CanWhiteKingMarchToBlackKing(TChessboard& board, bool listFlag);
// White reaches such a position by forcing moves, each with a single
// defence; `depth` further forcing moves after the first are allowed.
bool CanForceWhiteKingMarch(TChessboard& board, uint8_t depth);

// ------------------------------------------------------------ material
// Takes the white queen off (the tracked one when White has one): its
// square, or 0xFF with nothing changed. PutBackWhiteQueen undoes it.
uint8_t LiftWhiteQueen(TChessboard& board, uint8_t unused);
void PutBackWhiteQueen(TChessboard& board, uint8_t square);
// 1 for a lone white queen against rook, pawns and a bishop (or two
// knights in a long problem), the black king on the edge; else 0.
uint8_t IsQueenVersusRookAndPawnsOnEdge(const TChessboard& board);
// White still mates without the black pawn on the 2nd rank far from its
// king (the plain mate search; the position is put back).
bool DoesWhiteMateWithoutPromotingPawn(TChessboard& board);
// Safe mode for White with a single man besides its king.
bool SetSafeModeForSingleWhitePiece(TChessboard& board);
// The most advanced black pawn promotes within the moves left.
bool CanFirstBlackPawnPromoteInTime(const TChessboard& board);
// Up to four squares, low byte first, 0xFF ends; the word 255 is none.
bool IsMatingSquareFarFromWhiteKing(const TChessboard& board, uint32_t packed);

// ------------------------------------------------------------ small tests
// Queen and bishop with the strict edge: the surround assertion holds the
// king instead (no user step limit). True when the mask changed.
bool SwapEdgeForSurroundedKing(TChessboard& board);
// White holds the square, Black does not, and a white pawn may promote.
bool IsSquareHeldWithPromotionChance(TChessboard& board, uint8_t square);

// ------------------------------------------------------------ the choice
// The closing steps of the automatic choice that rest on these tests. Before
// the safe-mode decision (which reads the sweeping rook): the king-march mark
// and the sweeping rook. After it: the strict extended edge and the
// near-corner hold.
void ApplyChoiceKingMarchAndSweepingRook(TChessboard& board);
void ApplyChoiceExtEdgeAndCorner(TChessboard& board);
// The last of them: the strict surround when Black has more material.
void ApplyChoiceAssertBKSStrict(TChessboard& board);
// Safe mode for a lone white man, unless the problem has it on already.
void ApplyChoiceSafeModeForSingleWhitePiece(TChessboard& board);

// ------------------------------------------------------------ key figure
// Sets SH_KEYWHITEFIGURE with the figure's and the blocker's squares when a
// white rook or bishop is found whose line to the black king one black
// minor piece blocks for good.
bool ChooseKeyWhiteFigure(TChessboard& board);
// The line from the key figure through the blocker holds: no side square
// next to the king that two heavy white pieces could use, and Black cannot
// safely put a piece on the key figure's square.
bool IsKeyFigureLineSecure(TChessboard& board, uint8_t keySquare, uint8_t blockerSquare);
// Two white queens and rooks (counting rooks that reach it over one clear
// corner) can come to the square.
bool CanTwoWhiteHeavyPiecesReachSquare(TChessboard& board, uint8_t file, uint8_t rank);

// ------------------------------------------------------------ list pruning
// Checks the SH_DONTLETFIGUREUNBLOCK squares (all with index 0xFF, else the
// one at `index`, the square just appended) by trials of the choice and
// removes each whose trial fails; the bit goes with the last square.
// Returns the number removed. `cache` is the choice's trial cache.
uint8_t PruneDontLetFigureUnblockSquares(TChessboard& board, uint8_t index, TTrialCache* cache);
