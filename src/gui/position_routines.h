#pragma once
// Small position routines of the window and its analyses: whether the 64
// squares tell the whole position (for the solved-problems database and the
// registers), the temporary register's verdict on a position, the black
// pawns of a zugzwang position, the scheduler levels a search may use, the
// mask a progress line shows, a sanity test of a board's derived fields and
// the pawn standing on its last rank.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The side to move can take en passant after the last move (a double step
// with a pawn of the side to move beside it, not in check or in check from
// that pawn). Needs a parent: false for the first position of a line.
bool IsEnPassantPending(const TChessboard& board);
// Nothing is hidden from the 64 squares: no en-passant capture pending, and
// each colour's castling rights are those its king and rooks on their home
// squares suggest.
bool FitsSolvedProblemsDatabase(const TChessboard& board);
// The problem's temporary register holds a mate for the position within its
// half-moves left (under its heuristics); false for a position whose
// squares hide an en-passant capture or castling right.
bool IsStoredMateInTemporaryRegister(TChessboard& board);
// White's moves (at most 255) that the registers prove to mate within the
// board's half-moves, when the temporary register holds a mate for the board
// and its squares tell the whole position; their number.
uint8_t FindKeyMovesInTemporaryRegister(TChessboard& board, TMove* out);

// TChessboard::ListBlackPawnsWithSafeMoves, Black to move (after one of
// White's first moves): sets the mask (SH_ASSERTBLACKKINGSURROUNDED when the
// king has fewer than two flights against more than one white figure, else
// none) and lists the black pawns that have a move not answered by a mate
// within LookForQuickerMate11. The count.
uint8_t ListBlackPawnsWithSafeMoves(TChessboard& board, TSmallSquareList& list);
// TChessboard::HasMateInOneOrSafeQueenPromotion, White to move.
bool HasMateInOneOrSafeQueenPromotion(TChessboard& board);
// Positions of the line from `displayed` back to its start, itself included.
unsigned CountDisplayedLinePositions(const TChessboard* displayed);
// The mask a progress line shows: the board's own, or inside a quicker-mate
// search that of the first position of the same side above it outside one.
uint32_t GetReportedHeuristicsMask(const TChessboard& board);
// TChessboard::HasPlausibleDerivedFields: counts, king squares and check
// states within their ranges.
bool HasPlausibleDerivedFields(const TChessboard& board);
// The square of the one pawn on its promotion rank (a white pawn on the
// 8th, a black one on the 1st), 64 for several, 255 for none.
uint8_t FindPawnOnPromotionRank(const TChessboard& board);
