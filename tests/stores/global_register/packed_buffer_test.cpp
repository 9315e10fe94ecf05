// The random-access packed buffers: element reads in memory and from disk,
// the scans, the file, packing from a file in chunks, eight readers at once,
// and damaged files refused.
#include "stores/global_register/packed_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "stores/global_register/lzw_coder.h"
#include "register_test_support.h"

using namespace RandomAccessLZWBuffer;
using register_test::ReadBytes;
using register_test::WriteBytes;

namespace {

// Fills the vector with runs of 1 to 200 equal values: a third of the runs hold 1 to 30, about one
// in sixty the marker, the rest zero. The same seed gives the same data, so a failure can be
// repeated. The 16-bit caller passes 1000 as its marker, which stays below the 1024 symbols of the
// plain dictionary.
template <typename T>
std::vector<T> RegisterLike(size_t n, unsigned seed, T marker) {
    std::mt19937 rng(seed);
    std::vector<T> v(n, 0);
    for (size_t i = 0; i < n;) {
        const size_t run = 1 + rng() % 200;
        const T value = rng() % 3 == 0 ? T(1 + rng() % 30) : (rng() % 40 == 0 ? marker : T(0));
        for (size_t k = 0; k < run && i < n; ++k, ++i) v[i] = value;
    }
    return v;
}

class PackedBuffer : public register_test::RegisterFiles {};

TEST_F(PackedBuffer, ElementsReadBackInMemoryAndFromDisk) {
    // A last block shorter than the others, and one exactly full.
    for (const size_t n : {size_t(16384 * 3 + 777), size_t(16384 * 2)}) {
        const std::vector<uint8_t> bytes = RegisterLike<uint8_t>(n, unsigned(n), 255);
        const std::vector<uint16_t> words = RegisterLike<uint16_t>(n, unsigned(n) + 1, 1000);
        for (const bool two : {false, true}) {
            auto writer = CreatePackedWriter(two);
            ASSERT_TRUE(writer->Pack(n, two ? static_cast<const void*>(words.data()) : bytes.data(), false, 0, 0, 1));
            EXPECT_EQ(writer->GetElementCount(), n);
            const auto file = Precalc(two ? "w.packed.lzw" : "b.packed.lzw");
            ASSERT_TRUE(writer->Save(file, true, two ? 4 : 0));
            const std::vector<uint8_t> image = ReadBytes(file);
            // The file opens with its size as a little-endian 64-bit number, so bit 63, the plain
            // dictionary flag, is the top bit of byte 7.
            EXPECT_EQ(image[7] & 0x80, 0x80) << "plain dictionary bit";
            for (const bool onDisk : {false, true}) {
                auto reader = CreatePackedReader(two, 16384, true);
                ASSERT_TRUE(reader->Load(file, onDisk));
                EXPECT_EQ(reader->IsOnDisk(), onDisk);
                // On disk only the block table and a fixed part are held: 8 * 4 + 40 = 72 bytes
                // for four blocks. In memory the whole file image is kept, plus 8 bytes.
                EXPECT_EQ(reader->GetMemoryUsage(), onDisk ? 8 * ((n + 16383) / 16384) + 40 : image.size() + 8);
                // 16383 and 16384 are the last element of the first block and the first of the
                // second, where a wrong block or offset would show.
                for (size_t i : {size_t(0), size_t(1), size_t(16383), size_t(16384), n / 2, n - 1}) {
                    const uint16_t want = two ? words[i] : bytes[i];
                    EXPECT_EQ(reader->Get(i, false), want) << i;
                    EXPECT_EQ(reader->Get(i, true), want) << i;
                }
                // Beyond the elements: the not-generated marker.
                EXPECT_EQ(reader->Get(n, false), two ? 0xFFFF : 0xFF);
                // The array belongs to the caller, who releases it with std::free.
                const auto [array, count] = reader->Unpack();
                ASSERT_NE(array, nullptr);
                ASSERT_EQ(count, n);
                EXPECT_EQ(0, std::memcmp(array, two ? static_cast<const void*>(words.data()) : bytes.data(),
                                         n * (two ? 2 : 1)));
                std::free(array);
            }
        }
    }
}

TEST_F(PackedBuffer, SeededDictionaryAndSmallBlocksAreRead) {
    // A file whose blocks were coded with the seeded dictionary and 8192
    // elements: built by coding each block by hand.
    const size_t n = 20000;
    const std::vector<uint8_t> data = RegisterLike<uint8_t>(n, 3, 255);
    // The same proportions as a coder for 8192 elements: 8192 / 4 entries and 4 * 8192 of string
    // store. The reader has to rebuild a dictionary with these limits, or the code widths would
    // drift apart.
    TLZWDictionary<uint8_t> initial(2048, 32768);
    BuildSeededDictionary<uint8_t>(initial, 0xFF);
    TLZWEncoder<uint8_t> encoder(initial);
    const uint64_t blocks = (n + 8191) / 8192;
    // 32 bytes of header, then one 8-byte offset for each block. Three blocks put the first stream
    // at 32 + 24 = 56.
    std::vector<uint8_t> file(32 + 8 * blocks, 0);
    for (uint64_t b = 0; b < blocks; ++b) {
        // The table holds offsets from the start of the file, so the current size is taken before
        // the stream is appended.
        const uint64_t at = file.size();
        std::memcpy(file.data() + 32 + 8 * b, &at, 8);
        std::vector<uint8_t> stream(20000, 0);
        // The last block is short: 20000 - 2 * 8192 = 3616 elements.
        const uint32_t count = uint32_t(std::min<uint64_t>(8192, n - b * 8192));
        const size_t len = EncodeBlock<uint8_t>(stream.data(), stream.size(), data.data() + b * 8192, count, encoder);
        ASSERT_GT(len, 0u);
        file.insert(file.end(), stream.begin(), stream.begin() + long(len));
    }
    // Taken only now, after the last stream is in, because the header holds the size of the
    // complete file.
    const uint64_t size = file.size(), elements = n;
    const uint32_t blockSize = 8192;
    std::memcpy(file.data(), &size, 8);  // bit 63 clear: seeded
    std::memcpy(file.data() + 8, &elements, 8);
    std::memcpy(file.data() + 16, &blockSize, 4);
    WriteBytes(Precalc("s.packed.lzw"), file);
    auto reader = CreatePackedReader(false, 8192, false);
    ASSERT_TRUE(reader->Load(Precalc("s.packed.lzw"), false));
    for (size_t i = 0; i < n; i += 97) ASSERT_EQ(reader->Get(i, false), data[i]) << i;
    // The wrong block size is refused.
    EXPECT_FALSE(CreatePackedReader(false, 16384, false)->Load(Precalc("s.packed.lzw"), false));
}

TEST_F(PackedBuffer, MaximumScanSkipsIndexZeroAndTheMarker) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t limit;
        uint16_t best;
        std::set<uint64_t> indexes;
    };
    // 40000 elements span three blocks, and the three peaks of 7 lie one in each, so the scan has
    // to carry its best value across blocks. The 9 at index 0 and the 255 at index 100 are both
    // larger and must not win.
    std::vector<uint8_t> peaks(40000, 3);
    peaks[0] = 9;  // index 0 is the flags byte, never a position
    peaks[5] = peaks[30000] = peaks[39999] = 7;
    peaks[100] = 255;
    const std::vector<Case> cases = {
        {"all 255", std::vector<uint8_t>(30000, 255), 10, 0, {}},
        {"all zero: the first indexes from 1", std::vector<uint8_t>(30000, 0), 3, 0, {1, 2, 3}},
        {"peaks", peaks, 10, 7, {5, 30000, 39999}},
        {"peaks, limit 2", peaks, 2, 7, {5, 30000}},
    };
    for (const Case& c : cases) {
        auto writer = CreatePackedWriter(false);
        ASSERT_TRUE(writer->Pack(c.data.size(), c.data.data(), false, 0, 0, 1)) << c.name;
        std::set<uint64_t> got;
        // With more hits than the limit, the lowest indexes are kept: a limit of 2 drops 39999.
        // The best value does not depend on the limit.
        EXPECT_EQ(writer->FindMaxValueIndexes(got, c.limit), c.best) << c.name;
        EXPECT_EQ(got, c.indexes) << c.name;
    }
}

TEST_F(PackedBuffer, PackFromFileMatchesPackingInMemory) {
    // Chunks of two blocks, so that several chunk edges are crossed.
    SetPackFromFileChunkElements(2 * 16384);
    // No elements, exactly one chunk, and 81923 elements: two full chunks and a third of 16387,
    // which ends in a block of 3.
    for (const size_t n : {size_t(0), size_t(2 * 16384), size_t(5 * 16384 + 3)}) {
        const std::vector<uint8_t> data = RegisterLike<uint8_t>(n, 4, 255);
        WriteBytes(Precalc("plain"), data);
        std::FILE* source = std::fopen(Precalc("plain").c_str(), "rb");
        ASSERT_NE(source, nullptr);
        auto writer = CreatePackedWriter(false);
        ASSERT_TRUE(writer->PackFromFile(Precalc("p.packed.lzw"), source, n, 2)) << n;
        std::fclose(source);
        const std::vector<uint8_t> image = ReadBytes(Precalc("p.packed.lzw"));
        uint64_t size;
        std::memcpy(&size, image.data(), 8);
        // The plain dictionary bit shares the size field and has to be masked off before the size
        // is compared.
        EXPECT_EQ(size & ~kPlainDictionaryBit, image.size()) << n;
        // Byte 24 of the header holds the flags passed as the last argument.
        EXPECT_EQ(image[24], 2) << n;
        if (n == 0) {
            // An empty source leaves the header alone, with no table and no streams.
            EXPECT_EQ(image.size(), 32u);
            continue;
        }
        auto reader = CreatePackedReader(false, 16384, true);
        ASSERT_TRUE(reader->Load(Precalc("p.packed.lzw"), false)) << n;
        const auto [array, count] = reader->Unpack();
        ASSERT_EQ(count, n);
        EXPECT_EQ(0, std::memcmp(array, data.data(), n));
        std::free(array);
    }
    // The chunk size is set outside the writer and would otherwise carry over into later tests.
    SetPackFromFileChunkElements(0);
    auto writer = CreatePackedWriter(false);
    EXPECT_FALSE(writer->PackFromFile(Precalc("x.packed.lzw"), nullptr, 10, 0));
    // stdin is passed only so that the source is not null, which leaves the flags as the reason
    // for the refusal.
    EXPECT_FALSE(writer->PackFromFile(Precalc("x.packed.lzw"), stdin, 10, 4)) << "flags ask for two-byte elements";
}

TEST_F(PackedBuffer, NineReadersShareEightSlots) {
    const size_t n = 16384 * 6;
    const std::vector<uint8_t> data = RegisterLike<uint8_t>(n, 5, 255);
    auto writer = CreatePackedWriter(false);
    ASSERT_TRUE(writer->Pack(n, data.data(), false, 0, 0, 1));
    ASSERT_TRUE(writer->Save(Precalc("r.packed.lzw"), false, 0));
    for (const bool onDisk : {false, true}) {
        auto reader = CreatePackedReader(false, 16384, true);
        ASSERT_TRUE(reader->Load(Precalc("r.packed.lzw"), onDisk));
        // The threads only count mismatches, and the check waits until all have joined. The
        // counter is atomic because several may raise it at once.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 9; ++t)
            threads.emplace_back([&, t] {
                // Braces are needed here: with round brackets the line would declare a function.
                // The thread number is captured by value, as the loop goes on changing t.
                std::mt19937 rng{unsigned(t)};
                for (int i = 0; i < 300; ++i) {
                    // Indexes jump at random among six blocks, so the threads keep asking for
                    // different blocks at the same time.
                    const size_t index = rng() % n;
                    if (reader->Get(index, false) != data[index]) ++wrong;
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0) << onDisk;
    }
}

TEST_F(PackedBuffer, UpdateThrowsAndSavingAnOnDiskBufferIsRefused) {
    auto reader = CreatePackedReader(false, 16384, true);
    try {
        reader->Update(1, 2);
        FAIL() << "no throw";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "Call to Update for non-update'able instance of CRandomAccessLZWBuffer.");
    }
    const std::vector<uint8_t> data(1000, 1);
    auto writer = CreatePackedWriter(false);
    ASSERT_TRUE(writer->Pack(data.size(), data.data(), false, 0, 0, 1));
    ASSERT_TRUE(writer->Save(Precalc("u.packed.lzw"), false, 0));
    ASSERT_TRUE(reader->Load(Precalc("u.packed.lzw"), true));
    // The same reader is now loaded from disk and holds no whole image to write out, so Save
    // reports false.
    EXPECT_FALSE(reader->Save(Precalc("v.packed.lzw"), false, 0));
}

// Every cut of the file, and a fixed number of seeded corruptions of its
// header and table: refused, or read within bounds.
TEST_F(PackedBuffer, DamagedFilesAreRefusedOrReadInBounds) {
    const size_t n = 16384 * 2 + 100;
    const std::vector<uint8_t> data = RegisterLike<uint8_t>(n, 6, 255);
    auto writer = CreatePackedWriter(false);
    ASSERT_TRUE(writer->Pack(n, data.data(), false, 0, 0, 1));
    ASSERT_TRUE(writer->Save(Precalc("d.packed.lzw"), false, 0));
    const std::vector<uint8_t> whole = ReadBytes(Precalc("d.packed.lzw"));
    const auto file = Precalc("cut.packed.lzw");
    // Lengths up to 64 are tried one by one, which covers the 32-byte header and the 24-byte table
    // of three blocks; after that every 37th. As 37 is odd, the parity of cut keeps switching
    // between memory and disk.
    for (size_t cut = 0; cut < whole.size(); cut += (cut < 64 ? 1 : 37)) {
        WriteBytes(file, whole.data(), cut);
        EXPECT_FALSE(CreatePackedReader(false, 16384, true)->Load(file, cut % 2 == 0)) << cut;
    }
    std::mt19937 rng(13);
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<uint8_t> bad = whole;
        // The XOR value is never 0, so the byte is sure to change. The first 64 bytes are the
        // header, the table and the start of the first stream.
        bad[rng() % 64] ^= uint8_t(1 + rng() % 255);
        if (trial % 3 == 0) bad[64 + rng() % (bad.size() - 64)] ^= uint8_t(1 + rng() % 255);
        WriteBytes(file, bad);
        auto reader = CreatePackedReader(false, 16384, true);
        // A refusal is a good outcome. A file that loads may give wrong values, so nothing below
        // compares them; the reads only have to stay in bounds.
        if (!reader->Load(file, trial % 2 == 0)) continue;
        // The element count may itself be damaged and huge, so n limits the loop as well.
        for (size_t i = 0; i < reader->GetElementCount() && i < n; i += 1009) {
            uint16_t v;
            reader->TryGet(i, trial % 4 == 0, v);
        }
        const auto [array, count] = reader->Unpack();
        // std::free accepts null, so a failed Unpack needs no test of its own.
        std::free(array);
        (void)count;
    }
}

}  // namespace
