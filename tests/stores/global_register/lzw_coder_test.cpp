// The LZW block coder: exact streams for small blocks, the code width rule,
// the seeded dictionaries, and decoding that stops on corrupt streams.
#include "stores/global_register/lzw_coder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace RandomAccessLZWBuffer;

namespace {

// The limits scale with the block: 16384 elements give 4096 entries and a string store of 65536,
// 8192 elements half of each. One encoder serves many Encode calls, so each block has to start
// again from the initial dictionary.
template <typename T>
struct Coder {
    Coder(uint32_t block, bool plain)
        : blockElements(block), initial(block / 4, 4 * block), work(block / 4, 4 * block) {
        if (plain)
            BuildPlainDictionary(initial, sizeof(T) == 1 ? 255u : 1023u);
        else
            BuildSeededDictionary(initial, T(sizeof(T) == 1 ? 0xFF : 0xFFFF));
        // Built here and not in the initializer list, because the encoder takes the initial
        // dictionary once it is filled.
        encoder = std::make_unique<TLZWEncoder<T>>(initial);
    }
    std::vector<uint8_t> Encode(const std::vector<T>& symbols) {
        // A code covers at least one symbol and widths here stay within 13 bits, so four bytes a
        // symbol is ample. A 0 from EncodeBlock leaves the vector empty, which the tests read as
        // failure.
        std::vector<uint8_t> out(symbols.size() * 4 + 16, 0);
        const size_t n = EncodeBlock<T>(out.data(), out.size(), symbols.data(), uint32_t(symbols.size()), *encoder);
        out.resize(n);
        return out;
    }
    std::vector<T> Decode(const std::vector<uint8_t>& stream, uint32_t target, uint32_t elements) {
        std::vector<T> block(elements);
        // The result is cut to the count DecodeBlock reports, so a stream that stops early gives a
        // shorter vector.
        const uint32_t n = DecodeBlock<T>(target, stream.data(), stream.size(), block.data(), elements, work, initial);
        block.resize(n);
        return block;
    }
    uint32_t blockElements;
    TLZWDictionary<T> initial, work;
    std::unique_ptr<TLZWEncoder<T>> encoder;
};

// The coder as the string-order search does it: the longest entry by
// binary search over the strings, new entries inserted in order.
template <typename T>
std::vector<uint8_t> ReferenceEncode(const std::vector<T>& symbols, TLZWDictionary<T>& d, const TLZWDictionary<T>& initial) {
    d.ResetFrom(initial);
    std::vector<uint8_t> out(symbols.size() * 4 + 16, 0);
    uint64_t p = 0;
    auto emit = [&](uint32_t code) {
        // Bits go out lowest first and are ORed in, so out has to start zeroed.
        for (uint32_t i = 0; i < d.width; ++i, ++p) out[p / 8] |= uint8_t(((code >> i) & 1) << (p % 8));
    };
    const uint32_t n = uint32_t(symbols.size());
    // s is the start of the current string, L the length being tried and match the code of the
    // longest entry found so far. Each symbol must be in the initial dictionary by itself, so that
    // the lookup at L = 1 succeeds and sets match.
    uint32_t s = 0, L = 1, match = 0;
    while (s + L <= n) {
        uint32_t place;
        if (d.Find(symbols.data() + s, L, place)) {
            match = d.Code(d.offsets[place]);
            ++L;
            continue;
        }
        // The code is written before Add, since Add may raise d.width and this code still has the
        // old width.
        emit(match);
        d.Add(symbols.data() + s, L, place);
        // The next string begins with the symbol that broke the match: for 7, 7, 7 the pair fails
        // at L = 2 and s moves from 0 to 1.
        s += L - 1;
        L = 1;
    }
    // The loop ends with one matched string still unwritten.
    emit(match);
    out.resize(size_t((p + 7) / 8));
    return out;
}

// Reads codes back from a stream whose widths are known.
std::vector<uint32_t> ReadCodes(const std::vector<uint8_t>& s, const std::vector<uint32_t>& widths) {
    std::vector<uint32_t> codes;
    uint64_t p = 0;
    for (uint32_t w : widths) {
        uint32_t c = 0;
        for (uint32_t i = 0; i < w; ++i, ++p) c |= uint32_t((s[p / 8] >> (p % 8)) & 1) << i;
        codes.push_back(c);
    }
    return codes;
}

TEST(LzwCoder, InitialDictionariesHaveTheirSizesAndWidths) {
    struct Row {
        const char* name;
        uint32_t count, width, used;  // got
        uint32_t wantCount, wantWidth, wantUsed;
    };
    Coder<uint8_t> plain8(16384, true), seeded8(16384, false);
    Coder<uint16_t> plain16(16384, true), seeded16(8192, false);
    auto row = [](const char* name, const auto& d, uint32_t c, uint32_t w, uint32_t u) {
        return Row{name, d.count, d.width, d.used, c, w, u};
    };
    // The width fits the count itself, not just the last code: 256 entries end at code 255 but
    // take 9 bits, as the next code may be 256.
    for (const Row& r : {row("plain bytes", plain8.initial, 256, 9, 256 * 4),
                         row("seeded bytes", seeded8.initial, 403, 9, 9760),
                         row("plain 16-bit", plain16.initial, 1024, 11, 1024 * 3),
                         row("seeded 16-bit", seeded16.initial, 1172, 11, 11664)}) {
        EXPECT_EQ(r.count, r.wantCount) << r.name;
        EXPECT_EQ(r.width, r.wantWidth) << r.name;
        EXPECT_EQ(r.used, r.wantUsed) << r.name;
    }
    // Codes stand in string order: 0xFFFF runs first in the 16-bit seeded one.
    uint32_t place;
    const std::vector<uint16_t> run128(128, 0xFFFF);
    ASSERT_TRUE(seeded16.initial.Find(run128.data(), 128, place));
    EXPECT_EQ(seeded16.initial.Code(seeded16.initial.offsets[place]), 127u);
    const uint16_t zero = 0;
    ASSERT_TRUE(seeded16.initial.Find(&zero, 1, place));
    EXPECT_EQ(seeded16.initial.Code(seeded16.initial.offsets[place]), 128u);
}

TEST(LzwCoder, SevenSevenSevenIsThreeBytes) {
    Coder<uint8_t> c(16384, true);
    const std::vector<uint8_t> stream = c.Encode({7, 7, 7});
    // Codes 7 and 256 at 9 bits each make 18 bits. The top bit of 256 lands at 9 + 8 = 17, which
    // is bit 1 of the third byte.
    EXPECT_EQ(stream, (std::vector<uint8_t>{0x07, 0x00, 0x02}));
    // The second code names the entry the decoder is about to add.
    EXPECT_EQ(c.Decode(stream, 3, 3), (std::vector<uint8_t>{7, 7, 7}));
    // A target of one stops after the first code's string.
    EXPECT_EQ(c.Decode(stream, 1, 3), (std::vector<uint8_t>{7}));
}

TEST(LzwCoder, SeededRunsOf255AreLongCodes) {
    Coder<uint8_t> c(16384, false);
    const std::vector<uint8_t> input(600, 0xFF);
    const std::vector<uint8_t> stream = c.Encode(input);
    EXPECT_EQ(stream.size(), 6u);  // five 9-bit codes
    // Codes 275 to 402 are the runs of 1 to 128. The first code takes 128 symbols and the next
    // three each use the entry just added: 129, 130, 131. That makes 518, and the 82 left are code
    // 275 + 81 = 356.
    EXPECT_EQ(ReadCodes(stream, {9, 9, 9, 9, 9}), (std::vector<uint32_t>{402, 403, 404, 405, 356}));
    EXPECT_EQ(c.Decode(stream, 600, 600), input);
}

TEST(LzwCoder, WidthGrowsAfterEachPowerOfTwoAndStopsAtTheCodeLimit) {
    // Distinct pairs force one new entry per code: after n codes the count
    // is 256 + n, so the widths can be checked code by code.
    for (const uint32_t block : {8192u, 16384u}) {
        Coder<uint8_t> c(block, true);
        std::mt19937 rng(block);
        std::vector<uint8_t> input(block);
        for (auto& b : input) b = uint8_t(rng());
        const std::vector<uint8_t> stream = c.Encode(input);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(c.encoder->Count(), block / 4);  // the dictionary filled up
        // 2048 entries take 12 bits and 4096 take 13, although the last codes, 2047 and 4095,
        // would fit in one bit less.
        EXPECT_EQ(c.encoder->Width(), block == 8192 ? 12u : 13u);  // one bit past the last entry
        EXPECT_EQ(c.Decode(stream, block, block), input);
    }
}

TEST(LzwCoder, RoundTripsOfSixteenBitSymbols) {
    for (const bool plain : {true, false}) {
        Coder<uint16_t> c(16384, plain);
        std::mt19937 rng(plain ? 5 : 6);
        std::vector<uint16_t> input(16384);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = (!plain && rng() % 3 == 0) ? 0xFFFF : uint16_t(rng() % 40 == 0 ? rng() % 1024 : rng() % 6);
        const std::vector<uint8_t> stream = c.Encode(input);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ(c.Decode(stream, 16384, 16384), input);
        // Symbols outside the initial dictionary cannot be coded.
        input[100] = plain ? 0xFFFF : 2000;
        // One unknown symbol at index 100 fails the whole block, not just the part after it.
        EXPECT_TRUE(c.Encode(input).empty());
    }
}

TEST(LzwCoder, TheEntryTableCodesAsTheStringSearchDoes) {
    std::mt19937 rng(21);
    for (const bool plain : {true, false}) {
        Coder<uint8_t> bytes(16384, plain);
        Coder<uint16_t> words(8192, plain);
        for (int trial = 0; trial < 6; ++trial) {
            const size_t n = trial < 3 ? 16384 : 1 + rng() % 5000;
            std::vector<uint8_t> b(n);
            std::vector<uint16_t> w(std::min<size_t>(n, 8192));
            for (size_t i = 0; i < n; ++i) {
                // One stretch of 300 symbols in three is a run, shifted by the trial: trial 0
                // opens with one, trial 1 has its first at index 300.
                const bool run = (i / 300) % 3 == size_t(trial % 3);
                b[i] = run ? uint8_t(255) : uint8_t(rng() % (trial % 2 ? 4 : 256));
                if (i < w.size()) w[i] = run && !plain ? 0xFFFF : uint16_t(rng() % (trial % 2 ? 3 : 1024));
            }
            // The reference coder may borrow the work dictionary because it resets it first.
            EXPECT_EQ(bytes.Encode(b), ReferenceEncode(b, bytes.work, bytes.initial)) << plain << " " << trial;
            EXPECT_EQ(words.Encode(w), ReferenceEncode(w, words.work, words.initial)) << plain << " " << trial;
        }
    }
}

TEST(LzwCoder, TooLittleRoomFailsAndCorruptStreamsStopInBounds) {
    Coder<uint8_t> c(16384, true);
    std::vector<uint8_t> input(1000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * 31);
    std::vector<uint8_t> out(10, 0);
    // Ten bytes hold only eight 9-bit codes, and the first 256 symbols are all different, so the
    // block cannot fit.
    EXPECT_EQ(EncodeBlock<uint8_t>(out.data(), out.size(), input.data(), 1000, *c.encoder), 0u);
    const std::vector<uint8_t> stream = c.Encode(input);
    std::mt19937 rng(9);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint8_t> bad(stream.begin(), stream.begin() + long(rng() % (stream.size() + 1)));
        for (auto& b : bad)
            if (rng() % 16 == 0) b = uint8_t(rng());
        const std::vector<uint8_t> back = c.Decode(bad, 1000, 1000);
        // Had DecodeBlock claimed more symbols than it had room for, Decode would have resized the
        // vector past 1000.
        EXPECT_LE(back.size(), 1000u);
    }
}

}  // namespace
