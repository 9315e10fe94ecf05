#pragma once
// Square and piece coding, the letter tables and the piece values.

#include <cstdint>
#include <string>

// Squares: rank * 8 + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63.
// Results: 64 = several, 0xFF = none.
constexpr uint8_t NO_SQUARE = 0xFF;
constexpr uint8_t SEVERAL_SQUARES = 64;
// Room callers give TChessboard::GenerateWhiteChecks.
constexpr unsigned WHITE_CHECKS_ROOM = 240;

constexpr uint8_t SquareOf(unsigned file, unsigned rank) {
    return static_cast<uint8_t>(rank * 8 + file);
}
constexpr uint8_t FileOf(unsigned square) { return static_cast<uint8_t>(square & 7); }
constexpr uint8_t RankOf(unsigned square) { return static_cast<uint8_t>(square >> 3); }
// 0 dark (a1), 1 light.
constexpr uint8_t SquareColour(unsigned square) {
    return static_cast<uint8_t>(((square >> 3) + square) & 1);
}

// Piece codes: colour bit (0x40 White, 0x80 Black) | kind (low five bits).
// The queen is bishop | rook, so (code & 0x44) == 0x44 is a white diagonal
// slider and (code & 0x48) == 0x48 a white straight slider.
enum : uint8_t {
    KIND_KING = 1,
    KIND_PAWN = 2,
    KIND_BISHOP = 4,
    KIND_ROOK = 8,
    KIND_QUEEN = 12,
    KIND_KNIGHT = 16,
    KIND_MASK = 0x1F,

    COLOUR_WHITE = 0x40,
    COLOUR_BLACK = 0x80,

    NO_PIECE = 0,
    WHITE_KING = 0x41,
    WHITE_PAWN = 0x42,
    WHITE_BISHOP = 0x44,
    WHITE_ROOK = 0x48,
    WHITE_QUEEN = 0x4C,
    WHITE_KNIGHT = 0x50,
    BLACK_KING = 0x81,
    BLACK_PAWN = 0x82,
    BLACK_BISHOP = 0x84,
    BLACK_ROOK = 0x88,
    BLACK_QUEEN = 0x8C,
    BLACK_KNIGHT = 0x90,
};

// Indices into TChessboard::m_aPieceCounts (colours interleaved).
enum : uint8_t {
    PC_WQ = 0, PC_BQ = 1, PC_WR = 2, PC_BR = 3, PC_WB = 4,
    PC_BB = 5, PC_WN = 6, PC_BN = 7, PC_WP = 8, PC_BP = 9,
};

// Index of a piece kind in m_aPieceCounts for White (add 1 for Black);
// 0xFF for the king and for no kind.
constexpr uint8_t PieceCountIndexOfKind(uint8_t kind) {
    switch (kind) {
    case KIND_QUEEN: return PC_WQ;
    case KIND_ROOK: return PC_WR;
    case KIND_BISHOP: return PC_WB;
    case KIND_KNIGHT: return PC_WN;
    case KIND_PAWN: return PC_WP;
    default: return 0xFF;
    }
}

// Letter tables, filled once before main() (constinit data).
extern const uint8_t PieceCodeByLetter[256];
extern const uint8_t LetterByPieceCode[256];
void BuildPieceLetterTables();  // kept for the named entry point; tables are constant


// Piece values by kind (code & 0x1F): K 10, P 1, B 3, R 5, Q 9, N 3, else 0.
extern const uint8_t PieceValueByKind[32];

// K/k 1, P/p 2, B/G 4, R/W 8, Q/H 12, N/S 16 in either case; any other
// character throws std::string "Unknown figure letter: " + the character.
uint8_t FigureLetterToCode(char letter);
// Copy without leading and trailing ' ' (only that character counts).
std::string TrimString(const std::string& text);
