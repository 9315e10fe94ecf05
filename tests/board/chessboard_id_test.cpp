// The compact position id: exact bits and texts of the edge cases, its
// errors, and the letter-case code of the cache file names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "board/position.h"
#include "board/chessboard_id.h"
#include "board/letter_case_code.h"

namespace {

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::string& e) {
        return e;
    }
    return "";
}

struct IdCase {
    const char* name;
    std::vector<std::pair<int, uint8_t>> men;  // square, code
    int bits;
    const char* text;
    const char* error;  // Encode's error, "" none
};

TEST(ChessboardId, EncodeTable) {
    const IdCase cases[] = {
        {"empty board: 64 zero bits, ten full groups and one of four", {}, 64, "00000000000", ""},
        {"white king a1, black king h8", {{0, WHITE_KING}, {63, BLACK_KING}}, 72, "100000000006", ""},
        {"black pawn b2 (short code 3)", {{9, BLACK_PAWN}}, 68, "0U0000000000", ""},
        {"unknown piece code", {{10, 0x43}}, 0, "", "Unknown figure code"},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t squares[64] = {};
        for (const auto& [s, code] : c.men) squares[s] = code;
        TChessboardId id;
        const std::string error = ErrorOf([&] { id.Encode(squares); });
        EXPECT_EQ(error, c.error);
        if (*c.error) continue;
        EXPECT_EQ(id.m_shBits, c.bits);
        EXPECT_EQ(id.ToAlphanum6(), c.text);
    }
}

// Each piece's short code, in bits 1-4 for a man on a1; a board with every
// kind comes back through the text unchanged.
TEST(ChessboardId, ShortCodesAndTheRoundTrip) {
    const std::pair<uint8_t, int> codes[] = {
        {WHITE_KING, 0},  {BLACK_KING, 1},  {WHITE_PAWN, 2},   {BLACK_PAWN, 3},   {WHITE_QUEEN, 4},  {BLACK_QUEEN, 5},
        {WHITE_ROOK, 6},  {BLACK_ROOK, 7},  {WHITE_BISHOP, 8}, {BLACK_BISHOP, 9}, {WHITE_KNIGHT, 10}, {BLACK_KNIGHT, 11},
    };
    uint8_t all[64] = {};
    int square = 0;
    for (const auto& [piece, code] : codes) {
        uint8_t squares[64] = {};
        squares[0] = piece;
        TChessboardId id;
        id.Encode(squares);
        EXPECT_EQ(id.m_shBits, 68) << int(piece);
        EXPECT_TRUE(id.Bit(0));
        EXPECT_EQ(id.Bit(1) | id.Bit(2) << 1 | id.Bit(3) << 2 | id.Bit(4) << 3, code) << int(piece);
        all[square] = piece;
        square += 5;  // men and gaps alternate
    }
    TChessboardId id;
    id.Encode(all);
    TChessboardId back;
    ASSERT_TRUE(back.FromAlphanum6(id.ToAlphanum6().c_str()));
    uint8_t decoded[64];
    back.Decode(decoded);
    EXPECT_EQ(std::memcmp(decoded, all, 64), 0);
}

TEST(ChessboardId, TwoKingBitsLieWhereTheFormatPutsThem) {
    uint8_t squares[64] = {};
    squares[0] = WHITE_KING;
    squares[63] = BLACK_KING;
    TChessboardId id;
    id.Encode(squares);
    for (int i = 0; i < 72; ++i) EXPECT_EQ(id.Bit(i), i == 0 || i == 67 || i == 68) << i;
}

struct DecodeCase {
    const char* name;
    const char* text;
    const char* error;
};

TEST(ChessboardId, DecodeRefusesIdsThatEndTooSoon) {
    const DecodeCase cases[] = {
        {"bits end before the 64th square", "000", "Wrong chessboard id"},
        // 63 empty squares, then a man whose code bits lie past the id's
        // 66 bits: refused instead of read from beyond the id.
        {"code bits past the bit count", "00000000008", "Wrong chessboard id"},
        {"short code 12", "p0000000000000", "Unknown figure short code"},
        {"surplus bits after the 64th square are ignored", "000000000000", ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboardId id;
        ASSERT_TRUE(id.FromAlphanum6(c.text));
        uint8_t squares[64];
        EXPECT_EQ(ErrorOf([&] { id.Decode(squares); }), c.error);
    }
}

TEST(ChessboardId, FromAlphanum6RefusesForeignCharactersAndOverlongTexts) {
    TChessboardId id;
    EXPECT_FALSE(id.FromAlphanum6("ab-c"));
    EXPECT_EQ(id.m_shBits, 12);  // the bits appended before the '-'
    EXPECT_TRUE(id.FromAlphanum6(std::string(53, ')').c_str()));
    EXPECT_EQ(id.m_shBits, 318);
    EXPECT_FALSE(id.FromAlphanum6(std::string(54, '0').c_str()));
    EXPECT_TRUE(id.FromAlphanum6("09azAZ()"));
    EXPECT_EQ(id.ToAlphanum6(), "09azAZ()");
}

TEST(ChessboardId, AppendBitRefusesPastFortyBytes) {
    TChessboardId id;
    for (int i = 0; i < 320; ++i) id.AppendBit(true);
    EXPECT_EQ(ErrorOf([&] { id.AppendBit(true); }), "Exception in TChessboardId");
    EXPECT_EQ(id.m_shBits, 320);
    id.Clear();
    EXPECT_EQ(id.m_shBits, 0);
    for (const uint8_t byte : id.m_aBits) EXPECT_EQ(byte, 0);
}

TEST(ChessboardId, CacheFileNames) {
    uint8_t squares[64] = {};
    TChessboardId id;
    id.Encode(squares);
    // No letter in the text: the letter-case code is empty.
    EXPECT_EQ(GetLichessCacheFileName(id), "./SavedTmpSyzygyData/00000000000..lichess");
    ASSERT_TRUE(id.FromAlphanum6("aB1c"));
    EXPECT_EQ(GetLichessCacheFileName(id), "./SavedTmpSyzygyData/aB1c.2.lichess");
}

TEST(LetterCaseCode, Table) {
    const uint8_t a[] = {0x1F, 0x00};
    EXPECT_EQ(ToAlphanum5(a, 10), "v0");
    // The group starting at bit 20 holds 15; bit 24 is in no group.
    const uint8_t b[] = {0x00, 0x00, 0xF0, 0x01, 0x00};
    EXPECT_EQ(ToAlphanum5(b, 30), "0000f0");
    // The group starting at bit 15 takes one bit of its byte and four of the next.
    const uint8_t c[] = {0x00, 0x80, 0x0F, 0x00};
    EXPECT_EQ(ToAlphanum5(c, 20), "000v");
    EXPECT_EQ(LetterCaseToAlphanum5("A1b-C"), "5");
    EXPECT_EQ(LetterCaseToAlphanum5("12()"), "");
    // Six letters: the second group spans two bytes.
    EXPECT_EQ(LetterCaseToAlphanum5("aaaaaA"), "01");
}

}  // namespace
