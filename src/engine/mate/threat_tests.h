#pragma once
// Tests of one white move already played on a copy: does it threaten mate,
// can the moved or captured piece be taken, does it confine the black king?
// P is the position before the move (White to move), C the position after
// it (Black to move, in the next ply slot of P's context, parent P).
//
// The threat tests all answer whether White, after a black pass on a copy
// of C, mates; they differ in the search run after the pass:
//   HasWhiteMateInOneThreat      IsMateInOne only
//   ThreatensMateInOneThorough   IsMateInOne, else IsMateInOneThorough
//   HasWhiteShortMateThreat      IsMateInOne, else IsMateInTwo (cut to 3 half-moves)
//   ThreatensMateCapped          IsMateInOne, else IsMateInTwo with 2-3 left, else
//                                FindMateIn2Or3WithTempRegisterAllMoves (cut to 5)
//   ThreatensQuickerMate         IsMateInOne, else LookForQuickerMate9B
//   ThreatensMatePlain           IsMateInOne, else FindMatePlain
//   ThreatensMateWithinDepth     IsMateInOne, else FindMatePlainDeep
// All answer false at once when Black is in check in C.
#include <cstdint>

#include "engine/predicates/chessboard.h"

using TThreatTest = bool (*)(TChessboard& afterMove);

bool HasWhiteMateInOneThreat(TChessboard& c);
bool ThreatensMateInOneThorough(TChessboard& c);
bool HasWhiteShortMateThreat(TChessboard& c);
bool ThreatensMateCapped(TChessboard& c);
bool ThreatensQuickerMate(TChessboard& c);
bool ThreatensMatePlain(TChessboard& c);
bool ThreatensMateWithinDepth(TChessboard& c);

// Black to move, a white piece on `square`: can Black take it? In check from
// elsewhere only the king can (lifted for the test); else the king, another
// piece, or a pawn en passant after the white pawn's double step.
bool CanBlackCapturePieceOnSquare(TChessboard& c, uint8_t square);
// White to move, a black piece on `square`: the White mirror (the white king
// is lifted for both king cases).
bool CanWhiteCapturePieceOnSquare(TChessboard& p, uint8_t square);

// Runs exactly one of the caller's quick and full tests on C: the quick one
// unless the move captured with White holding a rook or queen and Black at
// most four figures, and the captured piece could not have been the black
// queen instead and cannot be taken back.
bool RunThreatChoice(TThreatTest quick, TThreatTest full, TChessboard& c);

// C (White ahead in material, more than 2 half-moves left) leaves the black
// king no flight, or one after winning a figure, without a white piece en
// prise, and Black has a usable move (TChessboard::HasLegalBlackMove) exactly
// when it has a flight.
bool IsConfiningWhiteMove(TChessboard& c);
// The same rule with the usable move judged by TChessboard::HasSafeBlackMove
// (the moved piece not won, no lone queen lost, no mate in one), the form
// of the general forcing-move appender.
bool IsConfiningWhiteMoveBySafeMoves(TChessboard& c);

// Material by the piece counts: 9 Q, 5 R, 3 B, 3 N, 1 P.
int WhiteMaterial(const TChessboard& b);
int BlackMaterial(const TChessboard& b);
// Black's queens, rooks, bishops and knights.
int BlackFigureCount(const TChessboard& b);
// The square lies on a line of the black king with only empty squares
// between, and the first piece beyond it (away from the king) is a white
// slider of that line.
bool IsLineToBlackKingClear(const TChessboard& b, uint8_t square);
