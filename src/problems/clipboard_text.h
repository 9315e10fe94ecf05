#pragma once
// Texts the clipboard commands make and read: the moves played on the board,
// a pasted move list without its numbers, a pasted problem text without its
// leading problem number, and the test whether a position reached by moves
// would read differently on its own (castling, en passant).
#include <string>

#include "engine/predicates/chessboard.h"

// "1. e2-e4 e7-e5 2. Ng1-f3 " from the start position to `shown`: each move
// followed by its mark ("x" for the last move when it mates, else "++"/"+"
// for the check it gives) and one blank; empty when no move was played.
std::string FormatMovesMade(const TChessboard& shown, bool shortNotation);

// A digit other than "0" at the start or after a blank begins a move number,
// dropped with everything up to and including the next "." or blank.
std::string StripMoveNumbers(const std::string& text);

// "12 #2 ..." -> "#2 ...": digits alone before the first " #" are dropped
// with the blank after them.
std::string DropLeadingProblemNumber(const std::string& text);

// Whether the position, reached by moves from the start position of its
// line, would be read differently on its own: an en-passant capture that
// only the last move allows, or castling rights that differ from what the
// squares suggest.
bool IsReinterpretedIndependently(const TChessboard& position, const TChessboard& lineRoot);
