#pragma once
// White's checks as the pruning test and the candidate expansion judge them
// (White to move): checks whose checking piece Black cannot take, checks
// that leave Black one answer, repetition-aware check lists, and the short
// recursive searches for a mate by checks with single replies. Trials are
// made in the ply slots below the position; the position itself is only
// touched by lifting a piece for one test and putting it back.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The white piece whose line to the black king the move uncovers (en
// passant by the pawn-move rule); 255 none.
uint8_t FindDiscoveredCheckerForWhiteMove(TChessboard& board, const TMove& move);

// White's checks (in check: the checking evasions) after which Black can
// neither take the checker nor defuse the check by en passant; at most two
// are written to out[2] (the count returned stops at 2).
uint8_t ListChecksWithUncapturableChecker(TChessboard& board, TMove* out);
// The only such check, when Black then has at most one king flight or pawn
// interposition in all.
bool FindSingleCheckWithAtMostOneReply(TChessboard& board, TMove* out);
// Black to move after a check by the slider on `checker`: the black pawn
// moves onto the squares between it and the king (four promotions on the
// first rank). Returns the count appended to out.
uint8_t ListBlackPawnInterpositions(const TChessboard& board, uint8_t checker, uint8_t kingSquare, TMove* out);

// White's checks whose checking piece cannot be taken and that bring back
// no earlier position of the line; out must hold every check.
uint8_t ListSafeNonRepeatingChecks(TChessboard& board, TMove* out);
// The first check after which every black reply goes back to where Black's
// last move came from, none escaping (a mating check included). False with
// fewer than three half-moves left.
bool FindCheckForcingReturn(TChessboard& board, TMove* out);

// A mate by checks, each leaving Black at most one answer, within `budget`
// half-moves (and the half-moves left): every check, or (the safe search)
// only checks whose checker cannot simply be taken.
bool FindMateByChecksWithSingleReplies(TChessboard& board, uint16_t budget);
bool FindMateBySafeChecksWithSingleReplies(TChessboard& board, uint16_t budget);
