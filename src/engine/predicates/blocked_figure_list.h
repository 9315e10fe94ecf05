#pragma once
// The SH_DONTLETFIGUREUNBLOCK list on a position: installing and rebuilding
// the position's copy with the predefined squares and the origins, looking a
// square up, and the tests on the listed figures (did the last move land on
// one, does one hit a square, can one get away, can a pawn step free one).
//
// Index i of the position's copy and of the context's list name the same
// figure: the one listed at m_aDLFUSquares[i] stands on m_aDLFUBoardSquares[i].

#include <cstdint>

#include "board/position.h"

// --- the SH_DONTLETFIGUREUNBLOCK list of a position ---
void SetDontLetFigureUnblockSquares(TChessboard& board, uint8_t count, const uint8_t* squares);
void RebuildDontLetFigureUnblockList(TChessboard& board);
uint8_t FindDontLetFigureUnblockIndex(const TChessboard& board, uint8_t square);  // 0..7, 255 none
bool AreUnlistedBlackFiguresOneRookByKing(const TChessboard& board);
bool IsLastMoveToListedSquare(const TChessboard& board);
bool IsSquareHitFromListedSquare(const TChessboard& board, uint8_t square);
bool CanListedFigureLeave(const TChessboard& board, uint8_t i, uint8_t j);
bool CanListedFigureSlipAside(const TChessboard& board, uint8_t w, uint8_t b, uint8_t code, int8_t df, int8_t dr);
bool CanBlackPawnPushUnblockListedFigure(TChessboard& board);
// A figure of the context's list (not on `square`) steps onto `square`
// in one move of its kind: a knight's jump, a bishop's diagonal step, a
// rook's orthogonal one (a queen both); colours are not looked at.
bool CanDlfuFigureStepToSquare(const TChessboard& board, uint8_t square);
// The black man on s may go to t (no pin stops it) and holds there: no
// white taker, or another black defender, or a single white taker (the
// king counted unless it stands on t) while t is not the black king's.
bool IsBlackStepToSquareTenable(const TChessboard& board, uint8_t s, uint8_t t);

// --- the SH_DONTLETFIGUREUNBLOCK list: additions and unblocking ---
// (engine/predicates/blocked_figure_list.cpp) ---
// Opens the list when needed and appends the square with its origin at
// the line root: the index, or 255 when refused (already listed, full,
// or a pawn's square while pawn squares are not allowed). The second
// recomputes m_nHeurParams after a success.
uint8_t AddDontLetFigureUnblockSquare(TChessboard& board, uint8_t square);
uint8_t AddDontLetFigureUnblockSquareUpdatingParams(TChessboard& board, uint8_t square);
// A black move from -> to: 2 frees a listed figure, 1 only clears the
// square beside one, 0 frees none.
uint8_t DoesMoveUnblockListedFigure(const TChessboard& board, uint8_t from, uint8_t to);
// Takes the listed black knight farthest from the black king out of the
// list (alias DropFarthestListedBlackKnight); the context's own list
// takes its origins and this record's copy along.
void RemoveFarthestKnightFromSquareList(TChessboard& board, uint8_t* list, uint8_t& count);
// A marked square other than `square` holds a piece worth at least as
// much that steps onto it (alias TouchesBlockedFigureOfNoLowerValue).
bool HasMarkedNeighbourOfEqualValue(const TChessboard& board, uint8_t square, const bool* mask);
// Every jump of the black knight is barred or untenable (alias
// IsBlackKnightStuck).
bool HasBlackKnightNoTenableJump(const TChessboard& board, uint8_t file, uint8_t rank);

// --- upkeep and tests of the SH_DONTLETFIGUREUNBLOCK list ---
// Removes entry i from the three aligned arrays; decrements *count when
// given (the context's count stays), else the context's count.
void RemoveDontLetFigureUnblockSquare(TChessboard& board, uint8_t index, uint8_t* count = nullptr);
// Keeps only the entries standing on `square`; freed slots become 0xFF.
void KeepOnlyDontLetFigureUnblockSquare(TChessboard& board, uint8_t square);
bool IsSquareNextToDontLetFigureUnblockSquare(const TChessboard& board, uint8_t square);
// The last move landed next to a listed figure that could step there,
// every listed figure still stands where it was listed (the board's copy
// of the list is refreshed on the way) and all its ways out are shut.
bool AreListedBlackFiguresStillBlocked(TChessboard& board);
