#pragma once
// The single-queen mate pattern (SH_SINGLEQUEENMATE): every black figure is
// walled in by its own men, every white man but the queen stands behind a
// defended black pawn, and White mates with the lone queen. Also the same
// test for a White that has no queen yet but promotes one at once, and the
// routine that switches the heuristic on.

#include <cstdint>

#include "board/position.h"

// --- services of the material verdicts and the heuristic bookkeeping ---
// Sets SH_SINGLEQUEENMATE when the single-queen pattern holds (variant
// in m_chSingleQueenMode, mating squares in m_nSingleQueenMateSquares).
bool TrySetSingleQueenMateHeuristic(TChessboard& board);
// The same for the position the window shows: its strict test does not
// ask for 8 half-moves left.
bool TrySetSingleQueenMateHeuristicForWindow(TChessboard& board);
// The strict pattern test (also after an immediate promotion) without
// the search's 8 half-moves.
bool TestSingleQueenMateVariantOne(TChessboard& board);
// Black's figures walled in, White's men behind defended black pawns,
// one white queen free (strict: black pawns by the path rule).
bool IsSingleQueenMatePattern(const TChessboard& board, bool strict);
// The same, also for a White without a queen that promotes one at once.
bool IsSingleQueenMatePatternAfterPromotion(TChessboard& board, bool strict);
// A black pawn arriving on the square is stopped on its file before the
// first rank, also after taking any white man on its way.
bool IsArrivingBlackPawnStopped(const TChessboard& board, uint8_t file, uint8_t rank);
// The white pawn's promotion from `from` to a queen on `to` is pin-legal
// and Black cannot win the queen at once (or a second pawn takes back).
bool IsSafeQueenPromotion(TChessboard& board, uint8_t from, uint8_t to);

// --- small position tests ---
// Every black man but the king is walled in by its own men (strict, alias
// AreAllBlackFiguresBlockedStrict: a pawn may walk and take as long as it
// is stopped before the first rank).
bool AreAllBlackFiguresBlocked(const TChessboard& board, bool strict);
