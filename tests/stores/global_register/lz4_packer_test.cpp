// The byte packer: exact blocks for small inputs, the sequence writers, round
// trips on random and register-like data, and damaged input refused.
#include "stores/lz4pack/lz4_packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/system_info.h"

namespace {

// The terminating zero is not included: "xyz" gives three bytes.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Drops the header so that only tokens, literals, offsets and extensions are compared. The block
// must be at least as long as the header.
std::vector<uint8_t> Sequences(const std::vector<uint8_t>& block) {
    return std::vector<uint8_t>(block.begin() + kLZ4BlockHeaderBytes, block.end());
}

// Copying avoids an unaligned read. The caller must make sure that four bytes exist from the given
// offset on.
uint32_t U32(const std::vector<uint8_t>& v, size_t at) {
    uint32_t x;
    std::memcpy(&x, v.data() + at, 4);
    return x;
}

// Mostly zeros and runs of small values with a few 255s: what register data
// looks like.
std::vector<uint8_t> RegisterLike(size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n, 0);
    for (size_t i = 0; i < n;) {
        const size_t run = 1 + rng() % 300;
        // About a quarter of the runs hold a value from 1 to 20. Of the rest one in fifty holds
        // 255, and the others are zeros.
        const uint8_t value = rng() % 4 == 0 ? uint8_t(1 + rng() % 20) : (rng() % 50 == 0 ? 255 : 0);
        // The second condition cuts the last run off at n, since a run can be up to 300 bytes
        // long.
        for (size_t k = 0; k < run && i < n; ++k, ++i) v[i] = value;
    }
    return v;
}

std::vector<uint8_t> Random(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

TEST(LZ4Packer, SmallInputsPackToTheExactBlocks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        std::vector<uint8_t> sequences;
    };
    // A token holds the literal count in its high nibble and the match length minus 4 in its low
    // one. For 100 x 'a', 0x40 gives 4 literals and a match of 4, and 0x04 a match of 8. 0x0F with
    // extension 0x41 gives 4 + 15 + 65 = 84, and 4 + 4 + 8 + 84 = 100. The last token in each row
    // carries no match, even when it has no literals either.
    const std::vector<Case> cases = {
        {"empty input: a zero token", {}, {0x00}},
        {"one to three bytes are literals", Bytes("xyz"), {0x30, 'x', 'y', 'z'}},
        {"100 x 'a': matches of 4, 8, then the rest at distance 16",
         std::vector<uint8_t>(100, 'a'),
         {0x40, 0x61, 0x61, 0x61, 0x61, 0x04, 0x00, 0x04, 0x08, 0x00, 0x0F, 0x10, 0x00, 0x41, 0x00}},
        {"abcdabcdabcd: the nearer of two equal matches",
         Bytes("abcdabcdabcd"),
         {0x40, 'a', 'b', 'c', 'd', 0x04, 0x00, 0x00, 0x04, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block;
        ASSERT_TRUE(PackLZ4Block(c.input.data(), c.input.size(), block)) << c.name;
        EXPECT_EQ(0, std::memcmp(block.data(), "LZ4 ", 4)) << c.name;
        // Offset 4 holds the unpacked size, offset 8 the size of the whole block with its header.
        EXPECT_EQ(U32(block, 4), c.input.size()) << c.name;
        EXPECT_EQ(U32(block, 8), block.size()) << c.name;
        EXPECT_EQ(Sequences(block), c.sequences) << c.name;
        std::vector<uint8_t> back;
        ASSERT_TRUE(UnpackLZ4(block.data(), block.size(), back)) << c.name;
        EXPECT_EQ(back, c.input) << c.name;
    }
    std::vector<uint8_t> block;
    // The temporary vector lives until the call has returned, so its pointer stays valid. The
    // output vector still holds an earlier block here, which the packer must replace and not
    // extend.
    ASSERT_TRUE(PackLZ4Block(std::vector<uint8_t>(100, 'a').data(), 100, block));
    // A header of 16 bytes and 15 bytes of sequences; the second block has 16 + 11.
    EXPECT_EQ(block.size(), 31u);
    ASSERT_TRUE(PackLZ4Block(Bytes("abcdabcdabcd").data(), 12, block));
    EXPECT_EQ(block.size(), 27u);
}

TEST(LZ4Packer, SequenceWritersEncodeLongMatchesAndFarOffsets) {
    const uint8_t lit[1] = {'z'};
    struct Case {
        const char* name;
        bool extended;
        uint32_t match, distance;
        std::vector<uint8_t> bytes;
    };
    // A low nibble of 15 stands for 19 bytes and brings an extension, even if that is 0. LZ4
    // writes the offset first and continues the extension after a 255: 274 - 19 = 255, so FF 00.
    // LZ4e writes the extension first and continues after 127, because the high bit of the byte
    // marks a three-byte offset. A match of 5 has no extension byte and so no room for that mark.
    const std::vector<Case> cases = {
        {"19 bytes: nibble 15 and extension 0", false, 19, 4, {0x1F, 'z', 0x04, 0x00, 0x00}},
        {"LZ4e 19 bytes at 65536: 0x80 and three offset bytes", true, 19, 65536, {0x1F, 'z', 0x80, 0x00, 0x00, 0x01}},
        {"LZ4e 146 bytes: extension 127 then 0", true, 146, 20, {0x1F, 'z', 0x7F, 0x00, 0x14, 0x00}},
        {"LZ4e short match keeps a two-byte offset", true, 5, 300, {0x11, 'z', 0x2C, 0x01}},
        {"LZ4 274 bytes: extension 255 then 0", false, 274, 16, {0x1F, 'z', 0x10, 0x00, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        uint8_t out[32];
        const size_t n = c.extended ? WriteLZ4eSequence(out, 1, c.match, lit, c.distance)
                                    : WriteLZ4Sequence(out, 1, c.match, lit, c.distance);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.name;
    }
}

// A unique 70000-byte prefix, then a repeat of its first `length` bytes: the
// far candidate is taken by LZ4e only from 19 bytes on.
TEST(LZ4Packer, FarMatchesNeedNineteenBytes) {
    // The distance of 70000 does not fit two offset bytes, and only a match of 19 or more has the
    // extension byte that can announce a third.
    for (const uint32_t length : {18u, 19u}) {
        // Random bytes: no 4-byte string of the prefix recurs nearer.
        std::vector<uint8_t> input = Random(70000, 12);
        // The repeat is copied out first, since inserting a vector's own range into itself is not
        // allowed.
        std::vector<uint8_t> tail(input.begin(), input.begin() + length);
        // Two further bytes end the repeat, so that the match cannot run on past the wanted
        // length.
        tail.push_back(0xAB);
        tail.push_back(0xCD);
        input.insert(input.end(), tail.begin(), tail.end());
        std::vector<uint8_t> block;
        ASSERT_TRUE(PackLZ4eBlock(input.data(), input.size(), block));
        bool farMatch = false;
        // Skips the 16-byte header and looks for a byte with the high bit set, followed by 70000
        // with its low byte first: 70 11 01.
        for (size_t i = 16; i + 5 < block.size(); ++i)
            if ((block[i] & 0x80) && block[i + 1] == uint8_t(70000) && block[i + 2] == uint8_t(70000 >> 8) &&
                block[i + 3] == uint8_t(70000 >> 16))
                farMatch = true;
        EXPECT_EQ(farMatch, length == 19) << length;
        std::vector<uint8_t> back;
        ASSERT_TRUE(UnpackLZ4(block.data(), block.size(), back));
        EXPECT_EQ(back, input);
    }
}

TEST(LZ4Packer, RoundTripsOfEveryKind) {
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
        {"random", Random(100000, 1)},
        {"register-like", RegisterLike(300000, 2)},
        {"zeros", std::vector<uint8_t>(200000, 0)},
        {"short period", [] {
             std::vector<uint8_t> v(50000);
             for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i % 7);
             return v;
         }()},
    };
    for (const auto& [name, input] : inputs) {
        // Kind 0 is LZ4, 1 is LZ4e and 2 the container. One unpacker reads all three, so it has to
        // tell them apart from the data.
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<uint8_t> packed, back;
            const bool ok = kind == 0   ? PackLZ4Block(input.data(), input.size(), packed)
                            : kind == 1 ? PackLZ4eBlock(input.data(), input.size(), packed)
                                        : PackLZ4ContainerParallel(input.data(), input.size(), packed);
            ASSERT_TRUE(ok) << name << " kind " << kind;
            ASSERT_TRUE(UnpackLZ4(packed.data(), packed.size(), back)) << name << " kind " << kind;
            EXPECT_EQ(back, input) << name << " kind " << kind;
        }
    }
}

TEST(LZ4Packer, LargeDataBecomesAContainerThatHoldsEveryByte) {
    // The count is used as a divisor and must be at least 1. Rounding down and adding one unit
    // always lands above 0x200000: 6 cores give 21846 x 96 = 2097216.
    const uint32_t cores = platform::GetPhysicalCoreCount();
    // An exact multiple of 16 x cores, above the single-block bound.
    const size_t n = ((0x200000 / (16 * cores)) + 1) * 16 * cores;
    const std::vector<uint8_t> input = RegisterLike(n, 3);
    std::vector<uint8_t> packed, back;
    ASSERT_TRUE(PackLZ4Data(input.data(), input.size(), packed));
    // On a single core the form of the output is left open, and only the round trip is checked.
    if (cores > 1) {
        EXPECT_EQ(0, std::memcmp(packed.data(), "lz4 ", 4));
        EXPECT_EQ(U32(packed, 4), n);
        // Unlike in a block, the size at offset 8 leaves out the container's own header.
        EXPECT_EQ(U32(packed, 8) + kLZ4ContainerHeaderBytes, packed.size());
    }
    ASSERT_TRUE(UnpackLZ4(packed.data(), packed.size(), back));
    EXPECT_EQ(back, input);
}

// Builds a container by hand from chunks of three kinds under one container magic, so each chunk
// must be read by its own header.
TEST(LZ4Packer, ContainerChunksUnpackByTheirOwnMagic) {
    const std::vector<uint8_t> a = RegisterLike(5000, 4), b = Random(3000, 5), c = RegisterLike(4000, 6);
    std::vector<uint8_t> pa, pb, pc;
    ASSERT_TRUE(PackLZ4Block(a.data(), a.size(), pa));
    ASSERT_TRUE(PackLZ4eBlock(b.data(), b.size(), pb));
    ASSERT_TRUE(PackLZ4Block(c.data(), c.size(), pc));
    // The third chunk carries its size at offset 12 ("LZ42").
    pc[3] = '2';
    // The size has to be moved before offset 4 is overwritten. The filler then makes a reader that
    // still takes the size from offset 4 fail.
    std::memcpy(pc.data() + 12, pc.data() + 4, 4);
    std::memset(pc.data() + 4, 0xEE, 4);
    // Only the first 16 of the 32 header bytes are filled in; the rest stay zero.
    std::vector<uint8_t> container(32, 0);
    std::memcpy(container.data(), "lz4e", 4);
    const uint32_t total = uint32_t(a.size() + b.size() + c.size());
    const uint32_t sizes = uint32_t(pa.size() + pb.size() + pc.size()), chunks = 3;
    std::memcpy(container.data() + 4, &total, 4);
    std::memcpy(container.data() + 8, &sizes, 4);
    std::memcpy(container.data() + 12, &chunks, 4);
    // The chunks follow each other without gaps, and the header lists no start positions. The
    // reader finds the next chunk from the size of the one before.
    for (auto* p : {&pa, &pb, &pc}) container.insert(container.end(), p->begin(), p->end());
    std::vector<uint8_t> back;
    ASSERT_TRUE(UnpackLZ4(container.data(), container.size(), back));
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(back, expected);
}

// Every cut and a fixed number of seeded corruptions: refused or decoded
// within bounds (the sanitizer builds would see a stray access).
TEST(LZ4Packer, DamagedInputIsRefusedNeverOverrun) {
    const std::vector<uint8_t> input = RegisterLike(3000, 7);
    std::vector<uint8_t> block, container;
    ASSERT_TRUE(PackLZ4eBlock(input.data(), input.size(), block));
    ASSERT_TRUE(PackLZ4ContainerParallel(input.data(), input.size(), container));
    for (const auto* whole : {&block, &container}) {
        for (size_t cut = 0; cut < whole->size(); ++cut) {
            // A copy of exactly the cut length puts any read past the cut outside the allocation,
            // where a sanitizer can see it. The first cut is the empty input.
            std::vector<uint8_t> part(whole->begin(), whole->begin() + cut), back;
            EXPECT_FALSE(UnpackLZ4(part.data(), part.size(), back)) << "cut at " << cut;
        }
        // Seeded anew for each form, so the damage to the container does not depend on how many
        // numbers the block used up.
        std::mt19937 rng(11);
        for (int trial = 0; trial < 2000; ++trial) {
            std::vector<uint8_t> bad = *whole, back;
            const int flips = 1 + int(rng() % 3);
            // The value is never 0, so each single change alters its byte. Odd trials stay within
            // the first 48 bytes, where the headers are; even ones may hit any byte.
            for (int f = 0; f < flips; ++f) bad[rng() % std::min<size_t>(bad.size(), trial % 2 ? 48 : bad.size())] ^= uint8_t(1 + rng() % 255);
            // Damage to a literal can still decode, so success is allowed. The output must then be
            // exactly as long as the damaged header states.
            if (UnpackLZ4(bad.data(), bad.size(), back)) {
                uint64_t stated = 0;
                ASSERT_TRUE(GetLZ4UnpackedSize(bad.data(), bad.size(), stated));
                EXPECT_EQ(back.size(), stated);
            }
        }
    }
    std::vector<uint8_t> back;
    // Longer than a block header, so it is the magic and not the length that gets it refused.
    const std::vector<uint8_t> unknown = Bytes("XYZ4 and then some more bytes");
    EXPECT_FALSE(UnpackLZ4(unknown.data(), unknown.size(), back));
}

}  // namespace
