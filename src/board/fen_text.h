#pragma once
// The board field of a FEN text: the one writer of positions for registers,
// messages and files. Kept apart from the rest of the rules so that a
// program that only writes positions does not pull in move making.
#include <cstdint>
#include <string>

class TChessboard;

// The board field of a FEN text (ranks 8 to 1) of 64 square bytes. A pawn
// byte that carries extra bits shows as ' '; a byte with no known piece
// kind as 'E' or 'e'.
std::string FenBoardText(const uint8_t* squares);

// The 64 squares of the position as the board field of a FEN text.
std::string FenBoardOf(const TChessboard& board);
