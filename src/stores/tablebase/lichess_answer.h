#pragma once
// The online tablebase's answer for one position, and the reading of the
// service's JSON reply into it.
//
// The reply is untrusted: anything that is not the expected JSON (an error
// page, a cut body, wrong types, too many moves) reads as a failed answer
// (result -2, move count -1), never as a partial one. Unknown fields are
// ignored.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Results as the service gives them, for the side to move.
enum : int8_t {
    LICHESS_WIN = 1,
    LICHESS_DRAW = 0,
    LICHESS_LOSS = -1,
    LICHESS_NO_RESULT = -2,
};
constexpr int16_t LICHESS_NO_DTM = -32768;  // 0x8000
constexpr uint8_t LICHESS_NO_DTZ = 255;
// More moves than a chess position has: such a reply is refused.
constexpr size_t LICHESS_MAX_MOVES = 248;

// One move of the answer: 8 bytes in the cache file, in this field order.
struct TLichessMoveAnswer {
    uint8_t m_byFrom = 0;       // square 0..63
    uint8_t m_byTo = 0;
    uint8_t m_byPromotion = 0;  // piece kind: 0 none, 4 B, 8 R, 12 Q, 16 N
    uint8_t m_byReserved = 0;   // written as 0
    int8_t m_chResult = LICHESS_NO_RESULT;  // after the move, as the service says
    int16_t m_shDtm = LICHESS_NO_DTM;
    uint8_t m_byDtz = LICHESS_NO_DTZ;

    bool operator==(const TLichessMoveAnswer&) const = default;
};

// The answer for a position. A move count of -1 marks a reply that could not
// be read and, in the answer map, a query in progress or failed.
struct TLichessAnswer {
    int8_t m_chResult = LICHESS_NO_RESULT;
    int16_t m_shDtm = LICHESS_NO_DTM;
    uint8_t m_byDtz = LICHESS_NO_DTZ;  // magnitude, see ParseLichessDtz
    int16_t m_shMoveCount = -1;
    // m_pMoves: m_shMoveCount records when the count is above 0.
    std::vector<TLichessMoveAnswer> m_vMoves;

    void FreeMoves() { m_vMoves.clear(); }
    bool operator==(const TLichessAnswer&) const = default;
};

// The in-progress (and failed) answer: no result, no distances, count -1.
inline TLichessAnswer LichessPendingAnswer() { return TLichessAnswer{}; }

// "win" and "cursed-win" 1, "loss" and "blessed-loss" -1, "draw" 0,
// anything else -2.
int8_t LichessCategoryToResult(std::string_view category);

// Distance to zeroing as a magnitude from the service's signed value:
// 0..254 kept, 255 and above 254, -255..-1 their magnitude, below -255 and
// none (null) 255.
uint8_t ParseLichessDtz(std::optional<int64_t> value);

// Reads the service's reply. The position's result comes from "wdl" (its
// sign; null gives -2) or, without "wdl", from "category"; "dtm" and "moves"
// must be present; each move's fields are read from its own object ("uci"
// of 4 characters, or 5 with the promotion letter q, r, b or n).
TLichessAnswer ParseLichessReply(std::string_view body);

// The characters of a map key (a FEN with '_' for blanks) as the program
// writes them.
constexpr bool IsLichessKeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '_' ||
           c == '-';
}

// The range checks an answer must pass to be stored or read back: result
// -2..1, move count 0..255 with as many moves, every move with a result
// -2..1 and two different squares below 64.
bool IsLichessAnswerWellFormed(const TLichessAnswer& answer);
