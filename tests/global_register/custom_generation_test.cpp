// Custom types: queen and king against king with the white king held on a
// fixed square. The white side only loses moves by the fixed man, so every
// stored mate is a real one, never shorter than the exact mate of king and
// queen against king; the men on fixed squares never move.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "generator_test_support.h"
#include "global_register/precalc_run.h"
#include "global_register/register_mate_test.h"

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
