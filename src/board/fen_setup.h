#pragma once
// A small reader for the board and side fields of a FEN text, for tools and
// tests that set up a position without the problem-file reader.
//
// Castling rights are not read: they follow from the kings and rooks on their
// home squares and the line of play. An en-passant square is honoured through
// a parent record whose last move is the double step (see
// SetUpEnPassantParent), because en passant is taken from the last move.
#include <cstdint>
#include <string_view>

#include "board/position.h"

struct TFenSetup {
    bool m_bWhiteToMove = true;
    uint8_t m_byEnPassantSquare = NO_SQUARE;  // square behind the pawn, from field 4
};

// Clears the squares of `board`, places the pieces of the first FEN field,
// reads the side (field 2, default White) and the en-passant field (4),
// validates the position (ValidatePosition with the flag set, so it throws
// ChessException for an impossible position) and returns the side and
// en-passant square. Malformed text throws ChessException "Improper FEN".
// m_shPliesLeft and m_shPliesTotal are not touched.
TFenSetup SetUpFromFenBoard(TChessboard& board, std::string_view fen);

// Makes the en-passant capture onto `epSquare` available in `board`: `parent`
// becomes a copy of `board` with the double-stepped pawn still on its start
// square, and board.m_pParent / board.m_LastMove are set to that step.
// Returns false (nothing changed) when no pawn of the side that just moved
// stands in front of epSquare with both squares behind it empty.
bool SetUpEnPassantParent(TChessboard& board, TChessboard& parent, uint8_t epSquare);

// Sets the side to move: m_shPliesLeft = m_shPliesTotal = the smallest value
// >= minPlies with the parity of the side (odd = White).
void SetSideToMove(TChessboard& board, bool whiteToMove, uint16_t minPlies);
