#pragma once
// Appenders of forcing white moves for the forced-mate candidate lists.
// Every appender is called on P (White to move) with the count n of moves
// listed so far and the list; it writes behind them and returns the new
// count. A move equal to one of the first n (from, to, promotion kind) is
// not tried again, except where said. A tried move is played on a copy in
// the next ply slot; appended records carry the score byte the make-move
// left (1 for en passant). The caller's list has room for
// kCandidateListRoom records; appends stop there.
#include <cstdint>

#include "engine/predicates/chessboard.h"

constexpr unsigned kCandidateListRoom = 256;

// ---- the forcing-move appender: check, single reply, battery, safe
// capture, threat (quick/full test by the threat choice), confinement. The
// members differ in first-only, the single-reply rule, the safe-capture rule
// and the two threat tests.
uint8_t AppendForcingWhiteMovesNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendForcingWhiteMoves(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMove(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveCappedDeep(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveCappedDeepNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveThoroughCapped(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveThoroughCappedNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveShortPlain(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveShortPlainNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMovePlainDeep(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMovePlainDeepNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveDeep(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveDeepNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveQuickerDeep(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstForcingWhiteMoveQuickerDeepNoVerify(TChessboard& p, uint8_t n, TMove* list);
// The threat adders (every passing move, safe-capture rule on; the
// VerifyHeuristics 1 members add the single-reply rule).
uint8_t AddThreatMovesNoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMoves(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType4NoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType4(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType5NoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType5(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType7NoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType7(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType8NoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType8(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType9NoVerify(TChessboard& p, uint8_t n, TMove* list);
uint8_t AddThreatMovesType9(TChessboard& p, uint8_t n, TMove* list);

// No check rule: a move passes when one black reply alone holds off a quick
// mate and it threatens mate within the depth, or when it confines.
uint8_t AppendMateThreatsAndConfiningMoves(TChessboard& p, uint8_t n, TMove* list);

// ---- mate-in-one threat adders (nothing with fewer than 2 half-moves left)
// Non-checking captures by a pawn that stays one, or landing unattacked.
uint8_t AppendSafeCapturesThreateningMateInOne(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstSafeCaptureThreateningMateInOne(TChessboard& p, uint8_t n, TMove* list);
// Pawn moves to empty squares (pushes, promotions by a push, en passant).
uint8_t AppendPawnMovesThreateningMateInOne(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstPawnMoveThreateningMateInOne(TChessboard& p, uint8_t n, TMove* list);
// Quiet, non-checking bishop moves to unattacked squares; no duplicate test.
uint8_t AppendBishopMovesThreateningMateInOne(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstBishopMoveThreateningMateInOne(TChessboard& p, uint8_t n, TMove* list);

// ---- capture candidates
// Non-checking captures of a black queen, or of the checker when White is
// in check (nothing with fewer than 2 half-moves left).
uint8_t AppendQuietCapturesOfQueenOrChecker(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendFirstQuietCaptureOfQueenOrChecker(TChessboard& p, uint8_t n, TMove* list);
// Captures of undefended black figures within three squares of the black
// king that guard its zone (bishops and knights within two); a figure that
// has just moved only with 5 or more left and a capped threat after the
// capture. Compared with the whole list, this call's appends included.
uint8_t AppendCapturesNearBlackKing(TChessboard& p, uint8_t n, TMove* list);
// Black with one queen and no rook: White's captures of it not yet listed.
uint8_t AppendCapturesOfLoneBlackQueen(TChessboard& p, uint8_t n, TMove* list);

// ---- discovered checks (White not in check): for each white rook, bishop
// or queen on a line with the black king with exactly one man between, and
// that man White's, the moves of that man off the line that the make-move
// accepts. Whatever they capture is kept (a candidate more costs time only).
uint8_t AppendWhiteDiscoveredCheckMoves(TChessboard& p, uint8_t n, TMove* list);

// ---- pawn advances from the 6th and 7th ranks (nothing with 3 or fewer
// half-moves left) after which every black reply leaves White a move whose
// threat test holds. One member per forced-mate level 3 to 9.
uint8_t AppendPawnAdvancesKeepingMateInOneThreat(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendPawnAdvancesKeepingThoroughThreat(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendPawnAdvancesKeepingShortThreat(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendPawnAdvancesKeepingCappedThreat(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendPawnAdvancesKeepingPlainThreat(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendPawnAdvancesKeepingDeepThreat(TChessboard& p, uint8_t n, TMove* list);
uint8_t AppendPawnAdvancesKeepingQuickerThreat(TChessboard& p, uint8_t n, TMove* list);
// The member of forced-mate level `type` (3 to 9); the count unchanged for
// another type.
uint8_t AppendPawnAdvancesKeepingThreatOfType(int type, TChessboard& p, uint8_t n, TMove* list);
