/*
 * Checks how a reply of the tablebase service becomes a TLichessAnswer, and which answers count as
 * well formed. Tables of short JSON bodies go through ParseLichessReply: a reply that tells no
 * result keeps nothing else, and a later fault leaves the fields read before it but sets the move
 * count to -1. The converters for category and dtz are also called directly, and recorded replies
 * cover whole answers. IsLichessAnswerWellFormed is tested without JSON, on answers built by hand.
 * The tests share no state, so their order does not matter.
 */
#include "stores/tablebase/lichess_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "stores/tablebase/fixture_text.h"

namespace {

using tablebase_test::Fixture;

// A reply with one move whose object is `move`.
std::string WithMove(const std::string& move) {
    // The raw string closes at the first parenthesis followed by a quote, which is why it ends
    // right behind the opening bracket of the list. The position's own fields are valid, so a
    // failing case can only come from the move.
    return R"({"wdl":2,"dtz":1,"dtm":1,"moves":[)" + move + "]}";
}

constexpr int8_t W = LICHESS_WIN, D = LICHESS_DRAW, L = LICHESS_LOSS, N = LICHESS_NO_RESULT;

// Only the sign of "wdl" decides the result, and a "wdl" that is present, even as null, keeps
// "category" from being asked. With the result missing, a readable "dtm" is not kept either.
TEST(LichessReply, PositionFields) {
    struct Case {
        const char* name;
        std::string body;
        int8_t result;
        int16_t dtm;
        // A negative dtz gives its magnitude, at most 255, and a positive one gives at most 254:
        // -101 becomes 101, -300 becomes 255 and 300 becomes 254. 255 also stands for null or a
        // missing field.
        uint8_t dtz;
        // 0 is a list that was read and is empty; -1 is a reply that was not read to its end.
        int16_t count;
    } cases[] = {
        {"wdl sign, dtm null", R"({"wdl":2,"dtm":null,"moves":[]})", W, LICHESS_NO_DTM, 255, 0},
        {"wdl beats category", R"({"wdl":-1,"category":"win","dtm":-7,"moves":[]})", L, -7, 255, 0},
        {"wdl null: no result", R"({"wdl":null,"category":"win","dtm":3,"moves":[]})", N, 3, 255, 0},
        {"wdl zero", R"({"wdl":0,"dtm":null,"moves":[]})", D, LICHESS_NO_DTM, 255, 0},
        {"category only", R"({"category":"blessed-loss","dtm":-40,"dtz":-101,"moves":[]})", L, -40, 101, 0},
        {"dtz -300", R"({"wdl":1,"dtm":5,"dtz":-300,"moves":[]})", W, 5, 255, 0},
        {"dtz -12", R"({"wdl":1,"dtm":5,"dtz":-12,"moves":[]})", W, 5, 12, 0},
        {"dtz 300", R"({"wdl":1,"dtm":5,"dtz":300,"moves":[]})", W, 5, 254, 0},
        {"dtz null", R"({"wdl":1,"dtm":5,"dtz":null,"moves":[]})", W, 5, 255, 0},
        {"fraction cut", R"({"wdl":1.5,"dtm":5.9,"moves":[]})", W, 5, 255, 0},
        {"unknown fields ignored", R"({"x":[1,{"wdl":-2}],"wdl":2,"dtm":9,"moves":[],"y":null})", W, 9, 255, 0},
        // Without "dtm" or "moves" the reply is not read completely.
        {"no dtm", R"({"wdl":2,"moves":[]})", W, LICHESS_NO_DTM, 255, -1},
        {"no moves", R"({"wdl":2,"dtm":1})", W, 1, 255, -1},
        {"moves not a list", R"({"wdl":2,"dtm":1,"moves":{}})", W, 1, 255, -1},
        {"dtm beyond 16 bits", R"({"wdl":2,"dtm":40000,"moves":[]})", W, LICHESS_NO_DTM, 255, -1},
        {"dtm is a text", R"({"wdl":2,"dtm":"1","moves":[]})", W, LICHESS_NO_DTM, 255, -1},
        // Nothing that tells a result: a failed answer.
        {"neither wdl nor category", R"({"dtm":1,"moves":[]})", N, LICHESS_NO_DTM, 255, -1},
        {"wdl is a text", R"({"wdl":"2","dtm":1,"moves":[]})", N, LICHESS_NO_DTM, 255, -1},
        {"empty body", "", N, LICHESS_NO_DTM, 255, -1},
        {"not an object", "[1,2]", N, LICHESS_NO_DTM, 255, -1},
        {"error page", Fixture("error_page.html"), N, LICHESS_NO_DTM, 255, -1},
        {"malformed json", Fixture("malformed.json"), N, LICHESS_NO_DTM, 255, -1},
        {"no internet", "No internet connection", N, LICHESS_NO_DTM, 255, -1},
        {"nested deeply", std::string(100000, '[') + std::string(100000, ']'), N, LICHESS_NO_DTM, 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLichessAnswer a = ParseLichessReply(c.body);
        EXPECT_EQ(a.m_chResult, c.result);
        EXPECT_EQ(a.m_shDtm, c.dtm);
        EXPECT_EQ(a.m_byDtz, c.dtz);
        EXPECT_EQ(a.m_shMoveCount, c.count);
        // The count -1 must map to size 0 here, since a plain cast to size_t would turn it into a
        // huge number.
        EXPECT_EQ(a.m_vMoves.size(), size_t(c.count > 0 ? c.count : 0));
    }
}

// A move is taken whole or the list is refused. Squares count from a1 = 0 along the rank, so a
// square is file + 8 * rank, both from 0: e7 is 4 + 8 * 6 = 52 and e8 is 60. An unknown category
// still gives a move, one without a result, while a move with neither "wdl" nor "category" is
// refused.
TEST(LichessReply, Moves) {
    struct Case {
        const char* name;
        std::string move;
        bool read;
        TLichessMoveAnswer expected;
    } cases[] = {
        {"promotion to queen", R"({"uci":"e7e8q","wdl":-2,"dtm":-3,"dtz":-1})", true, {52, 60, 12, 0, L, -3, 1}},
        {"knight promotion", R"({"uci":"a2a1n","category":"draw","dtm":null})", true, {8, 0, 16, 0, D, LICHESS_NO_DTM, 255}},
        {"rook and bishop", R"({"uci":"h7h8r","wdl":0,"dtm":null})", true, {55, 63, 8, 0, D, LICHESS_NO_DTM, 255}},
        {"wdl before category", R"({"uci":"g1f3","wdl":2,"category":"loss","dtm":7})", true, {6, 21, 0, 0, W, 7, 255}},
        {"category of the move", R"({"uci":"g1f3","category":"cursed-win","dtm":7})", true, {6, 21, 0, 0, W, 7, 255}},
        {"unknown category", R"({"uci":"g1f3","category":"maybe-win","dtm":null})", true, {6, 21, 0, 0, N, LICHESS_NO_DTM, 255}},
        {"king promotion", R"({"uci":"e7e8k","wdl":-2,"dtm":-3})", false, {}},
        {"square off the board", R"({"uci":"i7i8","wdl":-2,"dtm":-3})", false, {}},
        {"short uci", R"({"uci":"e7e","wdl":-2,"dtm":-3})", false, {}},
        {"long uci", R"({"uci":"e7e8qq","wdl":-2,"dtm":-3})", false, {}},
        {"uci missing", R"({"wdl":-2,"dtm":-3})", false, {}},
        {"move without dtm", R"({"uci":"e7e8q","wdl":-2})", false, {}},
        {"move without result", R"({"uci":"e7e8q","dtm":-3})", false, {}},
        {"move is no object", R"("e7e8q")", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLichessAnswer a = ParseLichessReply(WithMove(c.move));
        EXPECT_EQ(a.m_chResult, W);  // the position's own fields stay readable
        if (c.read) {
            // Ends the test before m_vMoves[0] is read from an empty list.
            ASSERT_EQ(a.m_shMoveCount, 1);
            ASSERT_EQ(a.m_vMoves.size(), 1u);
            EXPECT_EQ(a.m_vMoves[0], c.expected);
        } else {
            EXPECT_EQ(a.m_shMoveCount, -1);
            EXPECT_TRUE(a.m_vMoves.empty());  // moves read before the bad one are dropped
        }
    }
}

// The same move is repeated, so only the length of the list can decide; the parser does not refuse
// duplicates.
TEST(LichessReply, MoveListIsBounded) {
    auto reply = [](size_t count) {
        std::string moves;
        for (size_t i = 0; i < count; ++i) moves += std::string(i ? "," : "") + R"({"uci":"a1b1","wdl":0,"dtm":null})";
        return R"({"wdl":0,"dtm":null,"moves":[)" + moves + "]}";
    };
    EXPECT_EQ(ParseLichessReply(reply(LICHESS_MAX_MOVES)).m_shMoveCount, int16_t(LICHESS_MAX_MOVES));
    // One move too many refuses the list instead of cutting it to the limit.
    EXPECT_EQ(ParseLichessReply(reply(LICHESS_MAX_MOVES + 1)).m_shMoveCount, -1);
}

TEST(LichessReply, RecordedAnswers) {
    const TLichessAnswer win = ParseLichessReply(Fixture("win_mate_in_one.json"));
    EXPECT_EQ(win.m_chResult, W);
    EXPECT_EQ(win.m_shDtm, 1);
    EXPECT_EQ(win.m_byDtz, 1);
    ASSERT_EQ(win.m_shMoveCount, 4);
    // A move's result is that of the position after it, seen by the side then to move: the
    // winner's h1h8 (7 to 63) reads as a loss with dtm 0, one less than the position's 1.
    EXPECT_EQ(win.m_vMoves[0], (TLichessMoveAnswer{7, 63, 0, 0, L, 0, 0}));
    EXPECT_EQ(win.m_vMoves[3], (TLichessMoveAnswer{44, 43, 0, 0, L, -6, 4}));

    const TLichessAnswer cursed = ParseLichessReply(Fixture("cursed_win_promotion.json"));
    EXPECT_EQ(cursed.m_chResult, W);
    EXPECT_EQ(cursed.m_shDtm, 75);
    EXPECT_EQ(cursed.m_byDtz, 101);
    ASSERT_EQ(cursed.m_shMoveCount, 3);
    EXPECT_EQ(cursed.m_vMoves[0], (TLichessMoveAnswer{49, 57, 12, 0, L, -74, 100}));
    // A recorded move without a known result stays in the list and still counts among the three.
    EXPECT_EQ(cursed.m_vMoves[2], (TLichessMoveAnswer{0, 9, 0, 0, N, LICHESS_NO_DTM, 255}));
}

// Categories match exactly: a capital letter or a trailing blank already gives no result.
TEST(LichessReply, CategoryAndDtzTables) {
    const std::pair<const char*, int8_t> categories[] = {
        {"win", W},  {"cursed-win", W}, {"draw", D},  {"loss", L},      {"blessed-loss", L},
        {"maybe-win", N}, {"unknown", N}, {"", N}, {"Win", N}, {"win ", N},
    };
    for (const auto& [text, result] : categories) EXPECT_EQ(LichessCategoryToResult(text), result) << text;

    // The limits differ by sign: 255 becomes 254, while -255 stays 255, the value that a missing
    // dtz has too.
    const std::pair<std::optional<int64_t>, uint8_t> dtz[] = {
        {std::nullopt, 255}, {0, 0}, {254, 254}, {255, 254}, {100000, 254},
        {-1, 1}, {-255, 255}, {-256, 255}, {-100000, 255},
    };
    for (const auto& [value, expected] : dtz) EXPECT_EQ(ParseLichessDtz(value), expected);
}

// The second move has no result and no distances, so the accepted answer also shows that such a
// move is well formed.
TEST(LichessReply, WellFormedAnswers) {
    TLichessAnswer good;
    good.m_chResult = W;
    good.m_shMoveCount = 2;
    good.m_vMoves = {{12, 28, 0, 0, L, -5, 3}, {52, 60, 12, 0, N, LICHESS_NO_DTM, 255}};
    EXPECT_TRUE(IsLichessAnswerWellFormed(good));

    // Each case breaks one rule and keeps the others where it can. For "count 256" the list grows
    // along with the count, so the two agree and only the upper limit can refuse it.
    struct Case {
        const char* name;
        void (*spoil)(TLichessAnswer&);
    } cases[] = {
        {"result 2", [](TLichessAnswer& a) { a.m_chResult = 2; }},
        {"result -3", [](TLichessAnswer& a) { a.m_chResult = -3; }},
        {"count -1", [](TLichessAnswer& a) { a.m_shMoveCount = -1, a.m_vMoves.clear(); }},
        {"count 256", [](TLichessAnswer& a) { a.m_shMoveCount = 256, a.m_vMoves.resize(256, a.m_vMoves[0]); }},
        {"count without moves", [](TLichessAnswer& a) { a.m_vMoves.pop_back(); }},
        {"move result 2", [](TLichessAnswer& a) { a.m_vMoves[1].m_chResult = 2; }},
        {"from equals to", [](TLichessAnswer& a) { a.m_vMoves[0].m_byTo = 12; }},
        {"square 64", [](TLichessAnswer& a) { a.m_vMoves[1].m_byTo = 64; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one damage cannot hide behind an earlier one.
        TLichessAnswer a = good;
        c.spoil(a);
        EXPECT_FALSE(IsLichessAnswerWellFormed(a)) << c.name;
    }
}

}  // namespace
