// The offer to pack the data file of a five-man type read index by index:
// 167,772,160 entries (an all-zero file, sparse on disk). Slow: it packs
// the whole file in each form.
#include <gtest/gtest.h>

#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/register_test_support.h"

using namespace register_test;

namespace {

// A five-man type of 167,772,160 entries (an all-zero file, sparse on disk)
// read index by index: the questions of each setting and what they write.
class FiveManRecompression : public RegisterFiles {
protected:
    void SetUp() override {
        RegisterFiles::SetUp();
        m_reg = std::make_unique<TGlobalRegister>(PositionTypeCodeOfName("QRq"));
        m_file = Precalc("QRq_.precalc");
        { std::ofstream(m_file, std::ios::binary); }
        std::filesystem::resize_file(m_file, m_reg->GetIndexCount());
    }
    TGlobalRegister* Load(int setting, std::function<bool(const std::string&)> decide) {
        GetGlobalRegisterCache().UnloadAll(false);
        for (const char* f : {"QRq_.precalc.packed.lzw", "QRq_.precalc.packed.lz4", "QRq_.precalc.packed.lz4.log"})
            std::filesystem::remove(Precalc(f));
        Prompts::Get().Clear();
        Prompts::Get().decide = std::move(decide);
        GetGlobalRegisterSettings().m_nAskForGlobalRegisterRecompression = setting;
        m_board.Set({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}, {WHITE_ROOK, Sq("d5")},
                     {BLACK_QUEEN, Sq("b6")}});
        return FindGlobalRegisterByMaterial(m_board.board);
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> kinds;
        for (const std::string& q : Prompts::Get().asked)
            kinds.push_back(q.find("simple") != std::string::npos   ? "run-length"
                            : q.find("LZW") != std::string::npos    ? "LZW"
                            : q.find("LZ4e") != std::string::npos   ? "LZ4e"
                            : q.find("ratio") != std::string::npos  ? "ratio"
                                                                    : q);
        return kinds;
    }
    std::unique_ptr<TGlobalRegister> m_reg;
    std::filesystem::path m_file;
    Board m_board{{{WHITE_KING, 4}, {BLACK_KING, 60}}};
};

TEST_F(FiveManRecompression, QuestionsAndWhatTheyWrite) {
    using V = std::vector<std::string>;
    {
        TGlobalRegisterAccessGuard g(Load(1, [](const std::string&) { return false; }));
        ASSERT_NE(g.Get(), nullptr);
        EXPECT_TRUE(g.Get()->IsReadFromDisk());
        EXPECT_EQ(Asked(), V{"run-length"});
    }
    {
        // No to the run-length form, Yes to the others: both packed from the file.
        TGlobalRegisterAccessGuard g(Load(3, [](const std::string& q) { return q.find("simple") == std::string::npos; }));
        ASSERT_NE(g.Get(), nullptr);
        EXPECT_EQ(Asked(), (V{"run-length", "LZW", "LZ4e"}));
        EXPECT_TRUE(g.Get()->IsReadFromDisk());
        EXPECT_TRUE(std::filesystem::exists(Precalc("QRq_.precalc.packed.lz4.log")));
        const std::vector<uint8_t> buckets = ReadBytes(Precalc("QRq_.precalc.packed.lz4"));
        ASSERT_GE(buckets.size(), 32u + 8 * 10);
        EXPECT_EQ(0, std::memcmp(buckets.data() + 28, "LZ4e", 4));
        auto reader = RandomAccessLZWBuffer::CreatePackedReader(false, 16384, true);
        ASSERT_TRUE(reader->Load(Precalc("QRq_.precalc.packed.lzw"), true));
        EXPECT_EQ(reader->GetElementCount(), m_reg->GetIndexCount());
        EXPECT_EQ(reader->Get(123456789, false), 0);
    }
    {
        // Yes to everything: after the run-length form the data is in memory,
        // the LZW form is packed from it and the LZ4e question packs nothing.
        TGlobalRegisterAccessGuard g(Load(3, [](const std::string&) { return true; }));
        ASSERT_NE(g.Get(), nullptr);
        EXPECT_EQ(Asked(), (V{"run-length", "ratio", "LZW", "LZ4e"}));
        EXPECT_FALSE(g.Get()->IsReadFromDisk());
        EXPECT_FALSE(std::filesystem::exists(Precalc("QRq_.precalc.packed.lz4.log")));
        EXPECT_TRUE(std::filesystem::exists(Precalc("QRq_.precalc.packed.lzw")));
        const std::vector<uint8_t> rle = ReadBytes(Precalc("QRq_.precalc.packed.lz4"));
        EXPECT_EQ(0, std::memcmp(rle.data(), "LZ4e", 4));
    }
    // The next load takes the packed form, kept on disk.
    GetGlobalRegisterSettings().m_nAskForGlobalRegisterRecompression = 0;
    GetGlobalRegisterCache().UnloadAll(false);
    TGlobalRegisterAccessGuard g(FindGlobalRegisterByMaterial(m_board.board));
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_EQ(g.Get()->m_byStorageKind, 2);
    EXPECT_EQ(g.Get()->IsMateByIndex(m_board.board), 0);
}

}  // namespace
