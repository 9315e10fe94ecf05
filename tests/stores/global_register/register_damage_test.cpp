// Damaged data files: every form cut short, and headers corrupted by a fixed
// number of seeded cases, is refused with a report or read within the data,
// never a crash. The quick build cuts every length up to 64 bytes and then
// every 97th; the slow build (QUORVEL_EVERY_CUT) cuts at every length.
#include <gtest/gtest.h>

#include <random>

#include "stores/lz4pack/lz4_packer.h"
#include "stores/global_register/packed_buffer.h"
#include "register_test_support.h"

using namespace register_test;

namespace {

#ifdef QUORVEL_EVERY_CUT
constexpr size_t kCutStep = 1;
#else
constexpr size_t kCutStep = 97;
#endif

class DamagedFiles : public RegisterFiles {};

TEST_F(DamagedFiles, AreRefusedWithAReport) {
    const std::vector<uint8_t> data =
        PlainData(TGlobalRegister(2), 0, [](uint64_t i) { return uint8_t((i * 7 / 11) % 13 == 0 ? i % 11 : 0); });
    std::vector<uint8_t> lz4;
    ASSERT_TRUE(PackLZ4eBlock(data.data(), data.size(), lz4));
    auto writer = RandomAccessLZWBuffer::CreatePackedWriter(false);
    ASSERT_TRUE(writer->Pack(data.size(), data.data(), false, 0, 0, 1));
    ASSERT_TRUE(writer->Save(Precalc("whole.packed.lzw"), false, 0));
    const std::vector<uint8_t> lzw = ReadBytes(Precalc("whole.packed.lzw"));
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    Board probe({{WHITE_KING, Sq("f6")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("g1")}});
    const uint64_t probeIndex = TGlobalRegister(2).GetIndexWithoutPawns(probe.board);
    auto find = [&] { return FindGlobalRegisterByMaterial(probe.board); };

    struct Form {
        const char* file;
        const std::vector<uint8_t>* bytes;
    };
    for (const Form& form : {Form{"Q.precalc.lz4", &lz4}, Form{"Q.precalc.packed.lzw", &lzw}, Form{"Q.precalc", &data}}) {
        const bool plain = std::string(form.file) == "Q.precalc";
        std::filesystem::remove_all(m_dir / "Precalc");
        for (size_t cut = 0; cut < form.bytes->size(); cut += (cut < 64 ? 1 : kCutStep)) {
            WriteBytes(Precalc(form.file), form.bytes->data(), cut);
            GetGlobalRegisterCache().UnloadAll(false);
            Prompts::Get().Clear();
            TGlobalRegisterAccessGuard g(find());
            if (!plain) {
                EXPECT_EQ(g.Get(), nullptr) << form.file << " cut at " << cut;
                if (cut > 0) {
                    EXPECT_TRUE(Prompts::Get().Shown("damaged")) << form.file << " cut at " << cut;
                }
                continue;
            }
            // A short plain file loads with the size warning; what it lacks is unknown.
            if (!g.Get()) continue;
            EXPECT_TRUE(Prompts::Get().Shown("seems improper")) << cut;
            const uint16_t answer = g.Get()->IsMateAtIndex(probeIndex);
            const uint16_t stored = data[probeIndex] == 0 ? 0 : uint16_t(2 * data[probeIndex] - 1);
            EXPECT_EQ(answer, probeIndex < cut ? stored : kNoRegisterAnswer) << cut;
        }
        if (plain) continue;
        std::mt19937 rng(17);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<uint8_t> bad = *form.bytes;
            bad[rng() % 32] ^= uint8_t(1 + rng() % 255);
            if (trial % 2) bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
            WriteBytes(Precalc(form.file), bad);
            GetGlobalRegisterCache().UnloadAll(false);
            TGlobalRegisterAccessGuard g(find());
            if (g.Get())
                for (uint64_t i = 0; i < data.size(); i += 101) g.Get()->IsMateAtIndex(i);
        }
    }
}

// A packed file far larger than any packing of the type's entries is no such
// file: refused by its size, before it is read into memory.
TEST_F(DamagedFiles, APackedFileFarTooLargeIsRefusedUnread) {
    const std::vector<uint8_t> data = PlainData(TGlobalRegister(2), 0, [](uint64_t i) { return uint8_t(i % 3); });
    std::vector<uint8_t> lz4;
    ASSERT_TRUE(PackLZ4eBlock(data.data(), data.size(), lz4));
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    Board probe({{WHITE_KING, Sq("f6")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("g1")}});
    struct TCase {
        uint64_t m_nTail;  // zero bytes after the packed data
        bool m_bLoads;
    };
    for (const TCase& c : {TCase{0, true}, TCase{2 * data.size() + (2u << 20), false}}) {
        SCOPED_TRACE(c.m_nTail);
        WriteBytes(Precalc("Q.precalc.lz4"), lz4);
        std::filesystem::resize_file(Precalc("Q.precalc.lz4"), lz4.size() + c.m_nTail);
        GetGlobalRegisterCache().UnloadAll(false);
        Prompts::Get().Clear();
        TGlobalRegisterAccessGuard g(FindGlobalRegisterByMaterial(probe.board));
        EXPECT_EQ(g.Get() != nullptr, c.m_bLoads);
        EXPECT_EQ(Prompts::Get().Shown("seems improper"), !c.m_bLoads);
    }
}

}  // namespace
