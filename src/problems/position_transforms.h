#pragma once
// Whole-position edits of a problem's start position (shift, rotation,
// colour swap) and the position as a query of the outside problem databases.
// The edits change the start position in place, keep the side to move and
// the stipulation, drop castling and en-passant notes (the squares they name
// move away) and revalidate without refusing: an edit may leave a position
// that the set-up mode must put right.
#include <string>

#include "engine/predicates/chessboard.h"

class TChessProblem;

// Every man moves by delta (-1 a file left, +1 right, +8 a rank up, -8
// down); men pushed off the board are lost. False for another delta.
bool MakeShiftedCopy(TChessProblem& problem, int delta);
// Clockwise by 90 degrees (a1 -> a8 -> h8 -> h1); the description gets
// "Rotated 90°: ", a prefix "Rotated N°: " becomes N + 90, and the fourth
// rotation removes it.
void MakeRotatedCopy(TChessProblem& problem);
// Ranks 1 <-> 8 with the colours exchanged; prefix "B&Wh.swapped: ".
void MakeColourSwappedCopy(TChessProblem& problem);

// The description after one more rotation (the prefix rule above).
std::wstring RotatedDescription(const std::wstring& description);

// The query address of `board` in an outside problem database: 'Y' YACPDB,
// 'P' the PDB. The host is a setting (YacpdbHost, PdbHost); only http and https hosts are
// accepted (an empty text otherwise), so that the address never names
// anything but a web page.
std::string OutsideDatabaseUrl(const TChessboard& board, char database, const std::string& host);
