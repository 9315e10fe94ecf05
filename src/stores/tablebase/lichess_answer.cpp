/*
 * Turns the JSON text of a tablebase reply into an answer struct and range-checks such a struct.
 * Parsing runs from the outside in: the whole body, then the position's result and distances, then
 * the move list, where one unreadable move discards the list. Small readers share one number
 * classifier and return false for a missing required field or a wrong type, while a null number
 * becomes the "none" marker. The functions share no state and use only their arguments, and a move
 * count of -1 tells the caller that the reply was not fully read.
 */
#include "stores/tablebase/lichess_answer.h"

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

using nlohmann::json;

// The two middle categories are wins and losses that the fifty-move rule can turn into draws; they
// count here as full wins and losses. The match is exact and case-sensitive.
int8_t LichessCategoryToResult(std::string_view category) {
    if (category == "win" || category == "cursed-win") return LICHESS_WIN;
    if (category == "loss" || category == "blessed-loss") return LICHESS_LOSS;
    if (category == "draw") return LICHESS_DRAW;
    return LICHESS_NO_RESULT;
}

uint8_t ParseLichessDtz(std::optional<int64_t> value) {
    if (!value) return LICHESS_NO_DTZ;
    const int64_t v = *value;
    // The cap at 254 keeps a large positive distance apart from 255, the marker for none: 300
    // gives 254, and -20 gives 20.
    if (v >= 255) return 254;
    if (v >= 0) return uint8_t(v);
    if (v >= -255) return uint8_t(-v);
    return LICHESS_NO_DTZ;
}

namespace {

// A value of the reply read as a whole number (a fraction is cut, as the
// service's integers never have one). Null is "none".
enum class TNumber { None, Value, Bad };

TNumber ReadNumber(const json& value, int64_t& out) {
    if (value.is_null()) return TNumber::None;
    if (value.is_number_integer()) {
        // An unsigned value above the int64_t range would change its value in the conversion
        // below, so it is refused first.
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
            return TNumber::Bad;
        out = value.get<int64_t>();
        return TNumber::Value;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Casting a double outside the int64_t range is undefined behaviour; the 1e15 bound keeps
        // the cast well inside it.
        if (!std::isfinite(d) || std::fabs(d) > 1e15) return TNumber::Bad;
        out = int64_t(d);
        return TNumber::Value;
    }
    return TNumber::Bad;
}

// Result from "wdl" when the object has it, else from "category"; false
// when neither is there or a value has the wrong type.
bool ReadResult(const json& object, int8_t& result) {
    // A "wdl" that is present decides alone: null gives no result and a wrong type fails, without
    // falling back to "category".
    if (const auto wdl = object.find("wdl"); wdl != object.end()) {
        int64_t v = 0;
        switch (ReadNumber(*wdl, v)) {
        case TNumber::None: result = LICHESS_NO_RESULT; return true;
        case TNumber::Value:
            result = v > 0 ? int8_t(LICHESS_WIN) : v < 0 ? int8_t(LICHESS_LOSS) : int8_t(LICHESS_DRAW);
            return true;
        case TNumber::Bad: return false;
        }
    }
    const auto category = object.find("category");
    if (category == object.end()) return false;
    // A category that is not a string, null included, still counts as read, with no result.
    result = category->is_string() ? LichessCategoryToResult(category->get_ref<const std::string&>())
                                   : int8_t(LICHESS_NO_RESULT);
    return true;
}

// "dtm" must be present; null gives none.
bool ReadDtm(const json& object, int16_t& dtm) {
    const auto it = object.find("dtm");
    if (it == object.end()) return false;
    int64_t v = 0;
    switch (ReadNumber(*it, v)) {
    case TNumber::None: dtm = LICHESS_NO_DTM; return true;
    case TNumber::Value:
        // -32768 is the "none" marker, so a real distance must stay above it.
        if (v <= LICHESS_NO_DTM || v > std::numeric_limits<int16_t>::max()) return false;
        dtm = int16_t(v);
        return true;
    case TNumber::Bad: return false;
    }
    return false;
}

// "dtz" may be missing or null (none).
bool ReadDtz(const json& object, uint8_t& dtz) {
    const auto it = object.find("dtz");
    dtz = LICHESS_NO_DTZ;
    if (it == object.end()) return true;
    int64_t v = 0;
    switch (ReadNumber(*it, v)) {
    case TNumber::None: return true;
    case TNumber::Value: dtz = ParseLichessDtz(v); return true;
    case TNumber::Bad: return false;
    }
    return false;
}

bool ReadSquare(char file, char rank, uint8_t& square) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
    // Squares count from a1 = 0 along the ranks: "e4" gives 3 * 8 + 4 = 28, and "h8" gives 63.
    square = uint8_t((rank - '1') * 8 + (file - 'a'));
    return true;
}

bool ReadMove(const json& object, TLichessMoveAnswer& move) {
    if (!object.is_object()) return false;
    const auto uci = object.find("uci");
    if (uci == object.end() || !uci->is_string()) return false;
    const std::string& text = uci->get_ref<const std::string&>();
    // The length must be checked before the characters are indexed below.
    if (text.size() != 4 && text.size() != 5) return false;
    if (!ReadSquare(text[0], text[1], move.m_byFrom) || !ReadSquare(text[2], text[3], move.m_byTo)) return false;
    move.m_byPromotion = 0;
    if (text.size() == 5) {
        switch (text[4]) {
        case 'q': move.m_byPromotion = 12; break;
        case 'r': move.m_byPromotion = 8; break;
        case 'b': move.m_byPromotion = 4; break;
        case 'n': move.m_byPromotion = 16; break;
        default: return false;
        }
    }
    move.m_byReserved = 0;
    // On failure the move may be partly filled, so the caller must drop it.
    return ReadResult(object, move.m_chResult) && ReadDtm(object, move.m_shDtm) && ReadDtz(object, move.m_byDtz);
}

}  // namespace

TLichessAnswer ParseLichessReply(std::string_view body) {
    TLichessAnswer failed = LichessPendingAnswer();
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // takes the failure return below.
    const json reply = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (!reply.is_object()) return failed;

    TLichessAnswer answer;
    if (!ReadResult(reply, answer.m_chResult)) return failed;
    // Both distances are reset inside, because "dtm" may already have been stored when "dtz"
    // fails.
    if (!ReadDtm(reply, answer.m_shDtm) || !ReadDtz(reply, answer.m_byDtz)) {
        // The position's result stays readable; the answer counts as unread.
        answer.m_shMoveCount = -1;
        answer.m_shDtm = LICHESS_NO_DTM;
        answer.m_byDtz = LICHESS_NO_DTZ;
        return answer;
    }
    const auto moves = reply.find("moves");
    // The size is checked before memory is reserved, which also keeps the later cast to int16_t in
    // range.
    if (moves == reply.end() || !moves->is_array() || moves->size() > LICHESS_MAX_MOVES) {
        answer.m_shMoveCount = -1;
        return answer;
    }
    answer.m_vMoves.reserve(moves->size());
    for (const json& entry : *moves) {
        TLichessMoveAnswer move;
        if (!ReadMove(entry, move)) {
            answer.m_vMoves.clear();
            answer.m_shMoveCount = -1;
            return answer;
        }
        answer.m_vMoves.push_back(move);
    }
    // An empty "moves" array ends here with count 0, distinct from the -1 of an unread reply.
    answer.m_shMoveCount = int16_t(answer.m_vMoves.size());
    return answer;
}

bool IsLichessAnswerWellFormed(const TLichessAnswer& a) {
    auto resultOk = [](int8_t r) { return r >= LICHESS_NO_RESULT && r <= LICHESS_WIN; };
    if (!resultOk(a.m_chResult)) return false;
    // A pending or failed answer has count -1 and is rejected here.
    if (a.m_shMoveCount < 0 || a.m_shMoveCount > 255) return false;
    if (a.m_vMoves.size() != size_t(a.m_shMoveCount)) return false;
    for (const TLichessMoveAnswer& m : a.m_vMoves)
        if (!resultOk(m.m_chResult) || m.m_byFrom == m.m_byTo || m.m_byFrom >= 64 || m.m_byTo >= 64) return false;
    return true;
}
