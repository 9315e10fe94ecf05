#pragma once
// The quick mate solvers of the forced-mate search: short searches for White
// to move that the pruning test, the candidate expansion and the position
// predicates ask instead of a full mate search.
//
// A true answer is a proven mate. A false answer proves only that no mate in
// two moves exists, and that is all a solver stores on failure (n = 3). Each
// solver tries White's first moves in list order (evasions in check, else the
// pieces a1..h8), makes Black's replies on the next ply slots and never
// changes the position it is given. Register use (the rules in
// engine/forced_mate/quick_solver_register.h): a probe of the main table
// where a solver says so, a store of its verdict under the store rules.
//
// Which search a caller picks by the half-moves left p (the ladder):
//   p = 1 IsMateInOne; 2-3 IsMateInTwoExhaustive; 4-5
//   FindMateInThreeByChecksAndCaptures; 6-9 FindMateInFourByChecksAndCaptures;
//   10+ the same on a copy capped at 9 (MateTestByLadder).
//
// m_nFoundFirstMove (alias m_nFoundMove) of the search context receives the
// successful first move from IsMateInTwoExhaustive and the three bounded
// searches only; the probing members and the other solvers leave it alone.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Every White move and every Black reply, three half-moves deep whatever the
// half-moves left; no probe. Stores n = 3 (mate or not).
bool IsMateInTwoExhaustive(TChessboard& board);

// A mate in two whose first move is a check leaving one legal reply that is
// no capture and no king step except into a corner. Probe cap 3; stores a
// mate (n = 3) when the first move is a check that is not mate itself;
// stores nothing on failure (only checks were tried).
bool IsMateInTwoByCheckSingleReply(TChessboard& board);

// The bounded searches (at least four half-moves left). A reply not mated in
// one needs a second White move after which Black has few legal replies, all
// mated in one:
//   ...ByChecks              second moves: checks, at most two legal replies
//   ...ByChecksAndCaptures   checks, then line-opening captures and safe
//                            queen promotions; after a quiet one any number
//   FindMateInFour...        also every move when White can take the checking
//                            piece, deeper answers, one deferred reply
// Success stores n = 3 when no reply needed a second move, else 5, 5 or 9.
bool FindMateInThreeByChecks(TChessboard& board);
bool FindMateInThreeByChecksAndCaptures(TChessboard& board);
bool FindMateInFourByChecksAndCaptures(TChessboard& board);

// The two searches above behind a probe of the register (caps 5 and 9).
bool IsMateInTwoFast(TChessboard& board);
bool FindMateInTwoQuick(TChessboard& board);

// Mate within two moves by the half-moves left: IsMateInOne for one,
// IsMateInTwo for two or three, IsMateInTwo on a copy capped at 3 for more.
bool IsMateWithinTwoMoves(TChessboard& board);
// The ladder above for the position as it stands (a copy capped at 9 for 10
// or more half-moves left, placed in the next slot with the position's own
// parent). False with no half-move left.
bool MateTestByLadder(TChessboard& board);

// ------------------------------------------------------------ excused replies
// Under SH_DONTLETFIGUREUNBLOCK: 1 White mates, 2 White has a first move that
// mates against every reply except replies excused for the listed figure
// m_byDLFUTestIndex (IsListedFigureLoose false after them), 0 neither. A
// stored no-mate never answers; answer 0 stores no-mate n = 3 (the first and
// third); 1 and 2 store nothing; no found move is recorded.
uint8_t FindMateInTwoNearKing(TChessboard& board);        // twin of IsMateInTwoExhaustive, probe cap 3
uint8_t FindMateInTwoByCheckNearKing(TChessboard& board);  // twin of IsMateInTwoByCheckSingleReply, cap 3
uint8_t FindMateInThreeNearKing(TChessboard& board);       // twin of FindMateInThreeByChecks, cap 5

// The excuse test, on the position after Black's reply (White to move), for
// figure k of the list: true when the reply counts against White.
bool IsListedFigureLoose(TChessboard& board, uint8_t k);
// Another listed figure within two king steps of figure k's square (when on
// the board) or its listed square, worth more (or at least as much), is freed.
bool IsStrongerListedFigureFreed(const TChessboard& board, uint8_t k);
bool IsEqualOrStrongerListedFigureFreed(const TChessboard& board, uint8_t k);
