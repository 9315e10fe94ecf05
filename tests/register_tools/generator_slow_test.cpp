// The generator on the four-man endings of the minor pieces: the longest
// stored mates and sampled positions checked by the mate search.
#include <gtest/gtest.h>

#include <algorithm>

#include "generator_test_support.h"
#include "stores/global_register/register_files.h"

using namespace register_test;

namespace {

class GeneratorFourMen : public GeneratorFiles {};

TEST_F(GeneratorFourMen, TwoBishopsAndBishopKnightReachTheirLongestMates) {
    struct Case {
        const char* type;
        int longest;
    };
    for (const Case& c : {Case{"BB", 19}, Case{"BN", 33}}) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(Generate(c.type), GENERATION_DONE);
        const std::string D = std::string(c.type) + ".precalc";
        const std::vector<uint8_t> data = ReadBytes(Precalc(D));
        ASSERT_EQ(data.size(), 2621440u);
        EXPECT_EQ(*std::max_element(data.begin() + 1, data.end()), c.longest);
        EXPECT_TRUE(std::filesystem::exists(Precalc(D + ".lz4")));
        ExpectSampledMatesFromSearch(c.type, data, 5, 3, 7);
    }

    // The status-map form of the large types gives the same lengths.
    const std::vector<uint8_t> oneByte = ReadBytes(Precalc("BN.precalc"));
    for (const auto& e : std::filesystem::directory_iterator(m_dir / "Precalc"))
        if (e.path().filename().string().rfind("BN.", 0) == 0) std::filesystem::remove(e.path());
    GetGlobalRegisterTestHooks().m_bForceStatusMapForm = true;
    ASSERT_EQ(Generate("BN"), GENERATION_DONE);
    EXPECT_EQ(ReadBytes(Precalc("BN.precalc")), oneByte);
}

// The mate test reads the promoted types' registers whatever their entry
// width: king and pawn against king over two-byte queen and rook registers
// stores what it stores over one-byte ones.
TEST_F(GeneratorFourMen, PawnEndingOverTwoByteRegistersGivesTheSameData) {
    for (const char* type : {"Q", "R", "P"}) ASSERT_EQ(Generate(type), GENERATION_DONE) << type;
    const std::vector<uint8_t> overOneByte = ReadBytes(Precalc("P.precalc"));
    std::filesystem::remove_all(m_dir / "Precalc");
    std::filesystem::create_directories(m_dir / "Precalc");
    GetGlobalRegisterCache().UnloadAll(false);
    for (const char* type : {"Q", "R"}) {
        ASSERT_EQ(GenerateWithTwoByteEntries(type, 3), GENERATION_DONE) << type;
        ASSERT_EQ(ReadFileFirstByte(Precalc(std::string(type) + ".precalc")), FLAG_TWO_BYTE_ENTRIES) << type;
    }
    ASSERT_EQ(Generate("P"), GENERATION_DONE);
    EXPECT_EQ(ReadBytes(Precalc("P.precalc")), overOneByte);

    // The pawn type widened itself: entry 0 keeps the pawn flag beside bit 2,
    // so that the finder indexes the pawn on its 48 squares.
    for (const char* f : {"P.precalc", "P.precalc.iter", "P.precalc.lz4", "P.precalc.BAK"}) std::filesystem::remove(Precalc(f));
    GetGlobalRegisterCache().UnloadAll(false);
    ASSERT_EQ(GenerateWithTwoByteEntries("P", 3), GENERATION_DONE);
    const std::vector<uint16_t> entries = TwoByteEntries(ReadBytes(Precalc("P.precalc")));
    ASSERT_EQ(entries.size(), overOneByte.size());
    EXPECT_EQ(entries[0], FLAG_TWO_BYTE_ENTRIES | FLAG_PAWNS_ON_48);
    EXPECT_TRUE(std::equal(entries.begin() + 1, entries.end(), overOneByte.begin() + 1));
    Board b({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_PAWN, Sq("d4")}});
    TGlobalRegisterAccessGuard g(FindGlobalRegisterByMaterial(b.board));
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_TRUE(g.Get()->m_bPawnsOn48Squares);
    const uint64_t index = g.Get()->GetIndexWithPawns(b.board);
    ASSERT_LT(index, overOneByte.size());
    ASSERT_GT(overOneByte[index], 0);
    EXPECT_EQ(g.Get()->IsMateByIndex(b.board), 2 * overOneByte[index] - 1);
}

}  // namespace
