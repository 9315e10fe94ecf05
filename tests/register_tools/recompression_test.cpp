// The offer after a load to write packed forms of a data file: what is
// asked at each setting, and what the answers write.
#include <gtest/gtest.h>

#include "stores/global_register/file_io.h"
#include "stores/lz4pack/lz4_packer.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/register_files.h"
#include "stores/global_register/register_test_support.h"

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
    const std::vector<uint8_t> data = PlainData(TGlobalRegister(2), 0, [](uint64_t i) { return uint8_t(i / 1000 % 4); });
    WriteBytes(Precalc("Q.precalc"), data);
    for (const bool yes : {false, true}) {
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
    GetGlobalRegisterCache().UnloadAll(false);
    Prompts::Get().Clear();
    TGlobalRegisterAccessGuard g(FindQ());
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_FALSE(g.Get()->PackSimpleRle(Precalc("Q.precalc")));
    EXPECT_TRUE(Prompts::Get().asked.empty());
    // Two-byte entries have no run-length form: refused, nothing read or asked.
    TGlobalRegister wide(2);
    wide.m_byEntryWidth = 2;
    wide.m_bStatusMap = false;
    wide.m_pData = static_cast<uint8_t*>(std::calloc(2 * 40960, 1));
    wide.m_nDataBytes = 2 * 40960;
    std::filesystem::remove(Precalc("Q.precalc.packed.lz4"));
    Prompts::Get().answer = true;
    EXPECT_FALSE(wide.PackSimpleRle(Precalc("Q.precalc")));
    EXPECT_TRUE(Prompts::Get().asked.empty());
    EXPECT_FALSE(std::filesystem::exists(Precalc("Q.precalc.packed.lz4")));
}

TEST_F(Recompression, ZerosCodeTwoBytesPer128Entries) {
    const uint64_t blocks = 5, n = 2048 * blocks;
    std::vector<uint8_t> image;
    ASSERT_TRUE(BuildRunLengthImage(std::vector<uint8_t>(n, 0).data(), n, image));
    EXPECT_EQ(image.size(), 36 * blocks + 8);
}

// Two blocks: 2048 zeros (sixteen full runs), then a run of two and a
// single entry. The header holds the size, the block count and each block's
// offset into the stream.
TEST_F(Recompression, TheRunLengthImageIsLaidOutByBlock) {
    std::vector<uint8_t> data(2048, 0);
    data.insert(data.end(), {1, 1, 2});
    std::vector<uint8_t> image;
    ASSERT_TRUE(BuildRunLengthImage(data.data(), data.size(), image));
    std::vector<uint8_t> expected = {51, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0};
    for (int run = 0; run < 16; ++run) expected.insert(expected.end(), {0x00, 0xFE});
    expected.insert(expected.end(), {0x01, 0x80, 0x02});
    EXPECT_EQ(image, expected);
}

// Entries from 0x80 to 0xFE would read as run codes: such data has no image.
TEST_F(Recompression, TheRunLengthImageRefusesEntriesThatReadAsRunCodes) {
    const struct {
        uint8_t value;
        bool coded;
    } cases[] = {{0x7F, true}, {0x80, false}, {0xC0, false}, {0xFE, false}, {0xFF, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.value));
        const std::vector<uint8_t> data = {3, c.value, 3};
        std::vector<uint8_t> image;
        ASSERT_EQ(BuildRunLengthImage(data.data(), data.size(), image), c.coded);
        if (c.coded) {
            EXPECT_EQ(image, (std::vector<uint8_t>{15, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, c.value, 3}));
        }
    }
}

TEST_F(Recompression, SmallTypesAreOfferedNothing) {
    WriteBytes(Precalc("Q.precalc"), PlainData(TGlobalRegister(2), 0, [](uint64_t) { return uint8_t(1); }));
    GetGlobalRegisterSettings().m_nAskForGlobalRegisterRecompression = 3;
    Prompts::Get().answer = true;
    TGlobalRegisterAccessGuard g(FindQ());
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_TRUE(Prompts::Get().asked.empty()) << "fewer than five men";
}

// Which questions the offer asks, by the setting, the level of the load,
// the number of men and the storage; every question answered No, so that
// nothing is read or written.
TEST_F(Recompression, TheQuestionsFollowTheSettingTheLevelAndTheStorage) {
    const std::string rle = "Should prepare a compressed version (simple for random access) of file ";
    const std::string lzw = "Should prepare a compressed version (LZW for random access) of file";
    const std::string lz4e = "Czy przygotować spakowaną wersję (LZ4e for random access) danych pliku ";
    struct Case {
        const char* name;
        int ask, level;
        const char* type;
        uint8_t storage;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"setting 0: nothing", 0, 3, "QRB", 0, {}},
        {"setting 1, level 0: nothing", 1, 0, "QRB", 0, {}},
        {"setting 1: the run-length form only", 1, 3, "QRB", 0, {rle}},
        {"setting 1, four men: nothing", 1, 3, "QR", 0, {}},
        {"setting 2, level 1: no LZW form", 2, 1, "QRB", 0, {rle}},
        {"setting 2: run-length and LZW", 2, 3, "QRB", 0, {rle, lzw}},
        {"setting 3, level 2: no LZ4e form", 3, 2, "QRB", 0, {rle, lzw}},
        {"setting 3: all three", 3, 3, "QRB", 0, {rle, lzw, lz4e}},
        {"setting 3, six men: no run-length form", 3, 3, "QRBN", 0, {lzw, lz4e}},
        {"setting 3, four men: no run-length form", 3, 3, "QR", 0, {}},
        {"a packed register: the run-length form only", 3, 3, "QRB", 2, {rle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prompts::Get().Clear();
        GetGlobalRegisterSettings().m_nAskForGlobalRegisterRecompression = c.ask;
        TGlobalRegister reg;
        reg.m_strType = c.type;
        reg.m_byStorageKind = c.storage;
        reg.OfferRecompression(Precalc("QRB.precalc"), c.level);
        const std::string file = Precalc("QRB.precalc").string();
        std::vector<std::string> expected;
        for (const std::string& q : c.asked) expected.push_back(q + file);
        EXPECT_EQ(Prompts::Get().asked, expected);
        EXPECT_TRUE(Prompts::Get().shown.empty());
        reg.m_byStorageKind = 0;
    }
}

// A Yes to the LZ4e form of a register that holds its data in memory packs
// nothing: the form is made from the data file only.
TEST_F(Recompression, TheLZ4eFormNeedsTheDataFile) {
    GetGlobalRegisterSettings().m_nAskForGlobalRegisterRecompression = 3;
    Prompts::Get().decide = [](const std::string& q) { return q.rfind("Czy", 0) == 0; };
    TGlobalRegister reg;
    reg.m_strType = "QRB";
    reg.OfferRecompression(Precalc("QRB.precalc"), 3);
    EXPECT_TRUE(Prompts::Get().Asked("LZ4e"));
    EXPECT_TRUE(Prompts::Get().shown.empty());
    EXPECT_FALSE(std::filesystem::exists(Precalc("QRB.precalc.packed.lz4")));
}

}  // namespace

namespace {

uint64_t U64At(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// The bucket form of ".packed.lz4": a header with the bucket offsets, each
// 16 MiB of the data file one LZ4e block without its own header, and a log
// line per bucket.
TEST_F(Recompression, TheBucketFormHoldsEveryByteOfTheDataFile) {
    const uint64_t bucket = 16777216, size = bucket + 1000;
    std::vector<uint8_t> data(size);
    for (uint64_t i = 0; i < size; ++i) data[i] = uint8_t((i / 300) % 5 + (i % 7 == 0));
    const auto source = m_dir / "source.precalc";
    WriteBytes(source, data);
    const auto target = m_dir / "source.precalc.packed.lz4";
    TFilePtr f(std::fopen(source.c_str(), "rb"));
    ASSERT_TRUE(f);
    ASSERT_TRUE(PackDataFileInBuckets(target, f.get(), size, 2 | 4));
    const std::vector<uint8_t> file = ReadBytes(target);
    ASSERT_GE(file.size(), 48u);
    EXPECT_EQ(U64At(file, 0), file.size() - 16) << "32 plus the packed buckets (the table not counted)";
    EXPECT_EQ(U64At(file, 8), size);
    EXPECT_EQ(U64At(file, 16), bucket);
    EXPECT_EQ(file[24], 6);
    EXPECT_EQ(file[25], 0);
    EXPECT_EQ(0, std::memcmp(file.data() + 28, "LZ4e", 4));
    const uint64_t first = U64At(file, 32), second = U64At(file, 40);
    EXPECT_EQ(first, 48u);
    ASSERT_LT(first, second);
    ASSERT_LT(second, file.size());
    const std::vector<std::pair<uint64_t, uint64_t>> spans = {{first, second}, {second, file.size()}};
    for (size_t b = 0; b < spans.size(); ++b) {
        // Give the body its block header back and unpack it.
        const uint64_t n = b == 0 ? bucket : size - bucket;
        std::vector<uint8_t> block(16, 0);
        std::memcpy(block.data(), "LZ4e", 4);
        const uint32_t n32 = uint32_t(n), length = uint32_t(16 + spans[b].second - spans[b].first);
        std::memcpy(block.data() + 4, &n32, 4);
        std::memcpy(block.data() + 8, &length, 4);
        block.insert(block.end(), file.begin() + long(spans[b].first), file.begin() + long(spans[b].second));
        std::vector<uint8_t> out;
        ASSERT_TRUE(UnpackLZ4(block.data(), block.size(), out)) << b;
        ASSERT_EQ(out.size(), n) << b;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + long(b * bucket))) << b;
    }
    const std::vector<uint8_t> log = ReadBytes(m_dir / "source.precalc.packed.lz4.log");
    const std::string text(log.begin(), log.end());
    EXPECT_EQ(text.rfind("Compressed bucket 1. Packed " + std::to_string(size) + " of " + std::to_string(size) +
                             " (100%). Compression ratio ",
                         0),
              0u)
        << text;
    // A source shorter than it is said to be writes nothing.
    std::filesystem::remove(target);
    TFilePtr g(std::fopen(source.c_str(), "rb"));
    EXPECT_FALSE(PackDataFileInBuckets(target, g.get(), size + 1, 0));
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
