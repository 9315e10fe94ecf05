/*
 * Turns a board of 64 piece codes into a compact bit string and back, and that string into text
 * usable in a file name. Encoding appends bits square by square, and the text form then cuts them
 * into groups of six; reading runs the other way, text to bits to squares. A full board needs 64 *
 * 5 = 320 bits, exactly the 40 bytes held. Failures are thrown as strings, except that parsing a
 * text answers false.
 */
#include "board/chessboard_id.h"

#include <cstring>

#include "board/position.h"
#include "board/letter_case_code.h"

namespace {

// The index is the short code: Encode searches this table and Decode indexes it, so reordering it
// would change the meaning of stored ids.
constexpr uint8_t kPieceByShortCode[12] = {WHITE_KING,  BLACK_KING,  WHITE_PAWN,   BLACK_PAWN,
                                           WHITE_QUEEN, BLACK_QUEEN, WHITE_ROOK,   BLACK_ROOK,
                                           WHITE_BISHOP, BLACK_BISHOP, WHITE_KNIGHT, BLACK_KNIGHT};

int ShortCodeOf(uint8_t code) {
    for (int i = 0; i < 12; ++i)
        if (kPieceByShortCode[i] == code) return i;
    return -1;
}

char Alphanum6Char(unsigned v) {
    if (v < 10) return static_cast<char>('0' + v);
    if (v < 36) return static_cast<char>('a' + v - 10);
    if (v < 62) return static_cast<char>('A' + v - 36);
    if (v == 62) return '(';
    if (v == 63) return ')';
    throw std::string("Error in ToAlphanum6");
}

int Alphanum6Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 36;
    if (c == '(') return 62;
    if (c == ')') return 63;
    return -1;
}

}  // namespace

void TChessboardId::Clear() {
    m_shBits = 0;
    std::memset(m_aBits, 0, sizeof m_aBits);
}

void TChessboardId::AppendBit(bool bit) {
    if (m_shBits / 8 >= 40) throw std::string("Exception in TChessboardId");
    const uint8_t mask = static_cast<uint8_t>(1u << (m_shBits & 7));
    if (bit)
        m_aBits[m_shBits >> 3] |= mask;
    else
        m_aBits[m_shBits >> 3] &= static_cast<uint8_t>(~mask);
    ++m_shBits;
}

void TChessboardId::Encode(const uint8_t* squares) {
    Clear();
    for (int s = 0; s < 64; ++s) {
        // Clear has zeroed the bytes, so moving the count on is enough.
        if (!squares[s]) {
            // An empty square is one 0 bit; it needs no room check of its own.
            ++m_shBits;
            continue;
        }
        if (m_shBits / 8 > 39) throw std::string("Exception in TChessboardId");
        const int code = ShortCodeOf(squares[s]);
        if (code < 0) throw std::string("Unknown figure code");
        AppendBit(true);
        // Lowest bit first: a black knight, code 11, is stored as 1 and then 1, 1, 0, 1.
        for (int b = 0; b < 4; ++b) AppendBit((code >> b) & 1);
    }
}

void TChessboardId::Decode(uint8_t* squares) const {
    int i = 0;
    for (int s = 0; s < 64; ++s) {
        if (i >= m_shBits) throw std::string("Wrong chessboard id");
        if (!Bit(i)) {
            squares[s] = 0;
            ++i;
            continue;
        }
        // The four code bits must lie within the id too (a crafted text could
        // otherwise make us read past the 40 bytes).
        if (i + 4 >= m_shBits) throw std::string("Wrong chessboard id");
        const int code = Bit(i + 1) | Bit(i + 2) << 1 | Bit(i + 3) << 2 | Bit(i + 4) << 3;
        // Four bits reach 15, but the table ends at 11. Squares decoded before a throw stay
        // written.
        if (code >= 12) throw std::string("Unknown figure short code");
        squares[s] = kPieceByShortCode[code];
        i += 5;
    }
}

std::string TChessboardId::ToAlphanum6() const {
    std::string text;
    for (int n = 0; n < m_shBits; n += 6) {
        unsigned v = 0;
        // The last group may run past the bits in use and is filled up with zeros; the 320 limit
        // keeps it inside the array.
        for (int b = 0; b < 6; ++b)
            if (n + b < 320 && Bit(n + b)) v |= 1u << b;
        text += Alphanum6Char(v);
    }
    return text;
}

bool TChessboardId::FromAlphanum6(const char* text) {
    Clear();
    for (const char* c = text; *c; ++c) {
        const int v = Alphanum6Value(*c);
        if (v < 0) return false;
        try {
            // Whole groups are appended, so the count ends as a multiple of six and can exceed
            // that of the encoded id.
            for (int b = 0; b < 6; ++b) AppendBit((v >> b) & 1);
        } catch (const std::string&) {
            return false;
        }
    }
    return true;
}

std::string GetLichessCacheFileName(const TChessboardId& id) {
    const std::string text = id.ToAlphanum6();
    return "./SavedTmpSyzygyData/" + text + "." + LetterCaseToAlphanum5(text) + ".lichess";
}
