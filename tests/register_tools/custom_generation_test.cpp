// Custom types: queen and king against king with the white king held on a
// fixed square. The white side only loses moves by the fixed man, so every
// stored mate is a real one, never shorter than the exact mate of king and
// queen against king; the men on fixed squares never move.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "generator_test_support.h"
#include "register_tools/precalc_run.h"
#include "register_tools/register_mate_test.h"

using namespace register_test;

namespace {

class CustomTypes : public GeneratorFiles {
protected:
    void SetUp() override {
        GeneratorFiles::SetUp();
        std::filesystem::create_directories(m_dir / "CustomPrecalc");
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    }
};

TEST_F(CustomTypes, StaticWhiteKingNeverShortensAMate) {
    const std::vector<uint8_t> queen = GeneratedData("Q");
    WriteBytes(Precalc("Q.precalc"), queen);
    Board root({{WHITE_KING, Sq("f6")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("a1")}});
    TSquareList S, C;
    S.Clear();
    C.Clear();
    S.AddUnique(Sq("f6"));
    const uint64_t code = GetCustomPosTypeCode(root.board, S, C);
    TRegisterJob job = Job();
    ASSERT_EQ(GenerateCustomType(root.board, job, S, C, code), GENERATION_DONE);
    // The shown position is the user's: untouched.
    EXPECT_EQ(root.board.m_aBoard[Sq("a1")], WHITE_QUEEN);

    TGlobalRegister reg(code, root.board, {Sq("f6")});
    EXPECT_EQ(reg.m_strType, "Qk+Kf6");
    const std::vector<uint8_t> data = ReadBytes(m_dir / "CustomPrecalc" / "Qk_+Kf6.precalc");
    ASSERT_EQ(data.size(), reg.GetIndexCount());
    EXPECT_TRUE(std::filesystem::exists(m_dir / "CustomPrecalc" / "Qk_+Kf6.precalc.lz4"));
    TGlobalRegister plain(PositionTypeCodeOfName("Q"));
    int mates = 0, exact = 0;
    Board b({{WHITE_KING, Sq("f6")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("a1")}});
    for (uint8_t q = 0; q < 64; ++q)
        for (uint8_t k = 0; k < 64; ++k) {
            if (q == k || q == Sq("f6") || k == Sq("f6")) continue;
            b.board.ClearSquares();
            b.board.m_aBoard[Sq("f6")] = WHITE_KING;
            b.board.m_aBoard[q] = WHITE_QUEEN;
            b.board.m_aBoard[k] = BLACK_KING;
            if (!b.board.RebuildDerivedFields(true) || b.board.m_chBlackChecker >= 0) continue;
            const uint64_t i = reg.GetCustomTypeIndex(b.board);
            ASSERT_LT(i, data.size());
            const int n = data[i];
            ASSERT_NE(n, 255) << "undecided entry left";
            const int m = queen[plain.GetIndexWithoutPawns(b.board)];
            if (n == 0) continue;
            ++mates;
            ASSERT_GT(m, 0);
            EXPECT_LE(m, n) << "queen " << int(q) << " king " << int(k);
            if (m == n) ++exact;
        }
    EXPECT_GT(mates, 500);
    EXPECT_GT(exact, 100);
    EXPECT_GT(*std::max_element(data.begin(), data.end()), 1);
}

}  // namespace

namespace {

// Black's half of the custom mate test with one White move left after the
// reply: a man on a fixed square never moves, a fixed square is entered only
// when its man may be taken, and the endings it cannot win are no mate.
TEST_F(CustomTypes, BlackRepliesObeyTheFixedSquares) {
    WriteBytes(Precalc("Q.precalc"), GeneratedData("Q"));
    using Men = std::vector<std::pair<uint8_t, const char*>>;
    const Men quiet = {{WHITE_KING, "g6"}, {WHITE_QUEEN, "a7"}, {BLACK_KING, "h8"}};  // only Kg8, then Qg7 mate
    const Men check = {{WHITE_KING, "e5"}, {WHITE_QUEEN, "g7"}, {BLACK_KING, "h8"}};  // only Kxg7
    struct Case {
        const char* name;
        Men men;
        std::vector<const char*> fixed, capturable;
        bool lost;
    };
    const Case cases[] = {
        {"the only reply is mated at once", quiet, {}, {}, true},
        {"the only reply enters a fixed square", quiet, {"g8"}, {}, false},
        {"the only reply enters a capturable fixed square", quiet, {"g8"}, {"g8"}, true},
        {"the king stands on a fixed square", quiet, {"h8"}, {}, false},
        {"taking the queen leaves the bare kings", check, {"g7"}, {"g7"}, false},
        {"the queen on a fixed square that may not be taken", check, {"g7"}, {}, true},
        {"two knights win only by a mate at once", {{WHITE_KING, "a1"}, {WHITE_KNIGHT, "a2"}, {WHITE_KNIGHT, "b1"},
                                                    {BLACK_KING, "e5"}}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b({{WHITE_KING, 0}, {BLACK_KING, 63}}, 2);
        b.board.ClearSquares();
        for (auto [piece, square] : c.men) b.board.m_aBoard[Sq(square)] = piece;
        ASSERT_TRUE(b.board.RebuildDerivedFields(true));
        b.board.m_shPliesLeft = b.board.m_shPliesTotal = 2;
        std::set<uint8_t> fixed, capturable;
        for (const char* s : c.fixed) fixed.insert(Sq(s));
        for (const char* s : c.capturable) capturable.insert(Sq(s));
        bool lost = !c.lost;
        EXPECT_NO_THROW(lost = FindMateByGlobalRegisterBlackHalf(b.board, 2, fixed, capturable, nullptr));
        EXPECT_EQ(lost, c.lost);
    }
}

// White's half: a man on a fixed square is never moved.
TEST_F(CustomTypes, WhiteNeverMovesAFixedMan) {
    WriteBytes(Precalc("Q.precalc"), GeneratedData("Q"));
    struct Case {
        const char* name;
        std::vector<const char*> fixed;
        bool mates;
    };
    // Qa7 and Qg7 mate in two; the king alone cannot.
    for (const Case& c : {Case{"nothing fixed", {}, true}, Case{"the king fixed", {"g6"}, true},
                          Case{"the queen fixed", {"a6"}, false}}) {
        SCOPED_TRACE(c.name);
        Board b({{WHITE_KING, Sq("g6")}, {WHITE_QUEEN, Sq("a6")}, {BLACK_KING, Sq("h8")}}, 3);
        std::set<uint8_t> fixed;
        for (const char* s : c.fixed) fixed.insert(Sq(s));
        bool mates = !c.mates;
        EXPECT_NO_THROW(mates = FindMateByGlobalRegister(b.board, 2, fixed, {}, nullptr));
        EXPECT_EQ(mates, c.mates);
    }
}

// A move onto a square that a fixed black man attacks is not tried: the
// pattern holds only while that man stays where it is. Every square but the
// queen's, h5 and the black king's is fixed, so Qh5+ is White's only move and
// Black's men cannot move at all.
TEST_F(CustomTypes, NoMoveWhereAFixedBlackManCouldTake) {
    struct Case {
        const char* name;
        const char* rook;
        bool mates;
    };
    for (const Case& c : {Case{"the fixed rook takes on h5", "a5", false}, Case{"the fixed rook does not reach h5", "a4", true}}) {
        SCOPED_TRACE(c.name);
        Board b({{WHITE_KING, Sq("h1")}, {WHITE_QUEEN, Sq("d1")}, {BLACK_KING, Sq("h8")}, {BLACK_ROOK, Sq(c.rook)}}, 3);
        std::set<uint8_t> fixed;
        for (uint8_t s = 0; s < 64; ++s)
            if (s != Sq("d1") && s != Sq("h5") && s != Sq("h8")) fixed.insert(s);
        bool mates = !c.mates;
        EXPECT_NO_THROW(mates = FindMateByGlobalRegister(b.board, 2, fixed, {}, nullptr));
        EXPECT_EQ(mates, c.mates);
    }
}

}  // namespace
