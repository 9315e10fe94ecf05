#pragma once
// TChessboardId: the 64 squares of a position packed into a short bit string
// and its six-bit text. A persistent format (file names of the solved-problems
// database and the tablebase cache, the moves log, position ids read back by
// the window): the bits and the text must not change.
//
// Bits, least significant first: per square a1..h8 a 0 bit (empty) or a 1
// bit and the piece's 4-bit short code (WK 0, BK 1, WP 2, BP 3, WQ 4, BQ 5,
// WR 6, BR 7, WB 8, BB 9, WN 10, BN 11). Text: six bits per character,
// '0'-'9', 'a'-'z', 'A'-'Z', '(', ')'.
//
// Errors are thrown as narrow std::string (not ChessException): "Exception in
// TChessboardId", "Unknown figure code", "Unknown figure short code", "Wrong
// chessboard id", "Error in ToAlphanum6".
#include <cstdint>
#include <string>

struct TChessboardId {
    int16_t m_shBits = 0;
    uint8_t m_aBits[40] = {};

    void Clear();
    void Encode(const uint8_t* squares);
    // Writes the 64 squares. Bits beyond the 64th square are ignored (a text
    // read back carries up to five surplus zero bits); an id whose bits end
    // before the 64th square, or in the middle of a piece code, is refused.
    void Decode(uint8_t* squares) const;
    void AppendBit(bool bit);
    std::string ToAlphanum6() const;
    // False for a character outside the alphabet or a text too long for the
    // 40 bytes (the id keeps the bits appended so far).
    bool FromAlphanum6(const char* text);

    bool Bit(int index) const { return (m_aBits[index >> 3] >> (index & 7)) & 1; }
};

// The tablebase client's cache file of the position:
// "./SavedTmpSyzygyData/" + text + "." + letter-case code + ".lichess".
std::string GetLichessCacheFileName(const TChessboardId& id);
