// The offer after a load to write packed forms of a data file: what is
// asked at each setting, and what the answers write.
#include <gtest/gtest.h>

#include "global_register/lz4_packer.h"
#include "global_register/packed_buffer.h"
#include "global_register/register_files.h"
#include "register_test_support.h"

using namespace register_test;

namespace {

class Recompression : public RegisterFiles {
protected:
    TGlobalRegister* FindQ() {
        m_board.Set({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
        return FindGlobalRegisterByMaterial(m_board.board);
    }
    Board m_board{{{WHITE_KING, 4}, {BLACK_KING, 60}}};
};

TEST_F(Recompression, TheRunLengthFormTakesADiskRegisterIntoMemory) {
    // The callback gives 2500 / 1000 % 4 = 2 for entry 2500; the lookup below is expected to
    // answer 3, so it does not return the raw byte.
    const std::vector<uint8_t> data = PlainData(TGlobalRegister(2), 0, [](uint64_t i) { return uint8_t(i / 1000 % 4); });
    WriteBytes(Precalc("Q.precalc"), data);
    for (const bool yes : {false, true}) {
        // The first pass leaves the register in memory. Without unloading it, the second pass
        // would not start from a register read from disk, as the assertion after the lookup
        // demands.
        GetGlobalRegisterCache().UnloadAll(false);
        std::filesystem::remove(Precalc("Q.precalc.packed.lz4"));
        Prompts::Get().Clear();
        Prompts::Get().answer = yes;
        TGlobalRegisterAccessGuard g(FindQ());
        ASSERT_NE(g.Get(), nullptr);
        TGlobalRegister& reg = *g.Get();
        ASSERT_TRUE(reg.IsReadFromDisk());
        EXPECT_EQ(reg.PackSimpleRle(Precalc("Q.precalc")), yes);
        // Asked or not, the data is in memory now.
        EXPECT_FALSE(reg.IsReadFromDisk());
        EXPECT_EQ(reg.IsMateAtIndex(2500), 3);
        ASSERT_EQ(Prompts::Get().asked.size(), 1u);
        // rfind at position 0 matches the start of the text, so the ratio that follows is free to
        // change.
        EXPECT_EQ(Prompts::Get().asked[0].rfind("Possible mem.save ratio = ", 0), 0u);
        EXPECT_EQ(std::filesystem::exists(Precalc("Q.precalc.packed.lz4")), yes);
        if (!yes) continue;
        // The file is the run-length image in one LZ4e block.
        const std::vector<uint8_t> file = ReadBytes(Precalc("Q.precalc.packed.lz4"));
        EXPECT_EQ(0, std::memcmp(file.data(), "LZ4e", 4));
        std::vector<uint8_t> image, expected;
        ASSERT_TRUE(UnpackLZ4(file.data(), file.size(), image));
        ASSERT_TRUE(BuildRunLengthImage(data.data(), data.size(), expected));
        EXPECT_EQ(image, expected);
    }
    // An entry the image cannot hold: refused without a question.
    std::vector<uint8_t> odd = data;
    odd[77] = 0x90;
    WriteBytes(Precalc("Q.precalc"), odd);
    // A register kept in the cache would still stem from the first data, so it is dropped for the
    // changed file to be loaded.
    GetGlobalRegisterCache().UnloadAll(false);
    Prompts::Get().Clear();
    TGlobalRegisterAccessGuard g(FindQ());
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_FALSE(g.Get()->PackSimpleRle(Precalc("Q.precalc")));
    EXPECT_TRUE(Prompts::Get().asked.empty());
}

TEST_F(Recompression, ZerosCodeTwoBytesPer128Entries) {
    const uint64_t blocks = 5, n = 2048 * blocks;
    std::vector<uint8_t> image;
    ASSERT_TRUE(BuildRunLengthImage(std::vector<uint8_t>(n, 0).data(), n, image));
    // Each block of 2048 entries holds 2048 / 128 = 16 groups, so 16 * 2 = 32 of its 36 bytes are
    // codes; 5 blocks and 8 more bytes give 188.
    EXPECT_EQ(image.size(), 36 * blocks + 8);
}

TEST_F(Recompression, SmallTypesAreOfferedNothing) {
    WriteBytes(Precalc("Q.precalc"), PlainData(TGlobalRegister(2), 0, [](uint64_t) { return uint8_t(1); }));
    GetGlobalRegisterSettings().m_nAskForGlobalRegisterRecompression = 3;
    Prompts::Get().answer = true;
    // A queen and two kings are three men, so the load made here must ask nothing, even with the
    // setting at 3 and yes as the prepared answer.
    TGlobalRegisterAccessGuard g(FindQ());
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_TRUE(Prompts::Get().asked.empty()) << "fewer than five men";
}

}  // namespace
