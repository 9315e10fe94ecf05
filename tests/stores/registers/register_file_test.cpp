// The .tmpReg writer and reader: exact bytes, passes and sections, the size
// limit, the merge rules of the reader, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "board/chess_exception.h"
#include "register_file_util.h"
#include "stores/registers/register_file.h"

namespace {

constexpr uint32_t kBuckets = 0x4000;
constexpr uint32_t K1 = 0x20, P1 = 0x1, K2 = 0x40, P2 = 0x1;  // two heuristics keys, K1 first
const uint64_t kSub1 = TAggregatedTemporaryChessboardRegister::HeuristicsKey(K1, P1);
const uint64_t kSub2 = TAggregatedTemporaryChessboardRegister::HeuristicsKey(K2, P2);

struct TMessages {
    std::vector<std::pair<std::string, std::string>> m_vec;
    static TMessages*& Current() {
        static TMessages* s = nullptr;
        return s;
    }
    TMessages() {
        Current() = this;
        GetRegisterServices().m_pfnPostMessage = [](const char* caption, const std::string& text) {
            Current()->m_vec.emplace_back(caption, text);
        };
    }
    ~TMessages() {
        GetRegisterServices().m_pfnPostMessage = nullptr;
        Current() = nullptr;
    }
};

class RegisterFile : public ::testing::Test {
protected:
    void SetUp() override {
        reg.SetBucketCount(kBuckets, false);
        GetRegisterSettings().m_nAutoSaveMB = 256;
        GetRegisterSettings().m_nSaveDialogMB = 10;
        GetRegisterSettings().m_nLanguageId = 1;
    }
    // The whole file the writer makes.
    std::string SaveFile(uint16_t plies, bool compress = false, bool silent = true, uint8_t expected = kSaveWritten) {
        const auto path = dir.Path() / "r.tmpReg";
        EXPECT_EQ(SaveTemporaryRegisterFile(reg, plies, path, compress, silent, &cutPass), expected);
        return platform::ReadFileBytes(path);
    }
    // The file's data: what comes before its check (which must be there
    // and match, unless the file is empty).
    std::string Save(uint16_t plies, bool compress = false, bool silent = true, uint8_t expected = kSaveWritten) {
        const std::string file = SaveFile(plies, compress, silent, expected);
        if (file.empty()) return file;
        EXPECT_GE(file.size(), kRegisterFileCheckBytes);
        const std::string data = file.substr(0, file.size() - std::min(file.size(), kRegisterFileCheckBytes));
        EXPECT_EQ(file, data + RegisterFileCheck(data)) << "the file ends in its check";
        return data;
    }
    static bool Load(TAggregatedTemporaryChessboardRegister& into, const std::string& image, TTmpRegLoadStatistics* st,
                     uint32_t buckets = kBuckets) {
        std::istringstream in(image);
        return into.Load(in, buckets, image.size(), st, false);
    }

    TScratchStartupDir dir;
    TAggregatedTemporaryChessboardRegister reg;
    int16_t cutPass = -1;
};

// ---------------------------------------------------------------- writer

// One record (MovesMate 0, MovesNoMate 5) in a problem of 5 half-moves.
TEST_F(RegisterFile, GoldenImageOfOneRecord) {
    const auto key = TestKey(3);
    reg.InsertNoMate(5, key, false);
    std::string expected =
        std::string("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12) + std::string("\x00\x00\x05\x00", 4) +
        std::string(reinterpret_cast<const char*>(key.m_aBoard), 64) + std::string("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12) +
        std::string("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12);
    const std::string image = Save(5);
    EXPECT_EQ(image.size(), 104u);
    EXPECT_EQ(image, expected);
    EXPECT_EQ(cutPass, 0);
    // An even stipulation starts at the odd count below it; none has no pass.
    EXPECT_EQ(Save(6), expected);
    EXPECT_EQ(Save(0), "");
}

// Passes, sections in key order, and which records go into which pass.
TEST_F(RegisterFile, PassesAndSections) {
    reg.InsertNoMate(7, TestKey(1), true);
    reg.InsertNoMate(5, TestKey(1), false);  // (7, 5): pass 7 only
    reg.InsertNoMate(4, TestKey(2), false);  // (0, 4): never written
    reg.InsertNoMate(9, TestKey(6), true);   // above the first pass: never written
    reg.InsertDoubtfulBoundSquares(5, TestKey(3).m_aBoard, K2, P2, true);   // k2 (0, 5)
    reg.InsertDoubtfulBoundSquares(3, TestKey(4).m_aBoard, K1, P1, false);  // k1 (3, 0)
    const TImageItems items = ParseImage(Save(7));
    ASSERT_TRUE(items.m_bWellFormed);
    const std::string h0 = "H0", h1 = "H" + std::to_string(kSub1), h2 = "H" + std::to_string(kSub2);
    const std::vector<std::string> expected = {
        h0, "R7,5", h1, h2,     // pass 7
        h0, h1, h2, "R0,5",     // pass 5
        h0, h1, "R3,0", h2,     // pass 3
        h0, h1, h2,             // pass 1
    };
    EXPECT_EQ(items.m_vecItems, expected);
}

// The size limit stops after the record that reaches limit - 67; the
// window's message names the moves that fitted.
TEST_F(RegisterFile, SizeLimitCutsTheFile) {
    for (uint64_t id = 0; id < 16000; ++id) reg.InsertNoMate(5, TestKey(id), false);
    reg.InsertNoMate(3, TestKey(99999), true);
    GetRegisterSettings().m_nSaveDialogMB = 1;
    TMessages messages;
    const std::string image = Save(5, false, false);
    const size_t records = (1048509 - 12 + 67) / 68;  // the first count >= 1,048,509
    EXPECT_EQ(image.size(), 12 + records * 68);
    EXPECT_EQ(cutPass, 5);
    ASSERT_EQ(messages.m_vec.size(), 1u);
    EXPECT_EQ(messages.m_vec[0].first, "Information");
    EXPECT_EQ(messages.m_vec[0].second, "File created: " + (dir.Path() / "r.tmpReg").string() +
                                            "\n\nPositions that fitted in the required size start from #3 to #3.");
}

// Packing asked for: the file is the packed image (a block, or a container
// for large registers), and it reads back into the same records.
TEST_F(RegisterFile, PackedSaveReadsBack) {
    uint64_t inserted = 0;
    for (const uint64_t count : {uint64_t(50), uint64_t(40000)}) {
        for (; inserted < count; ++inserted) reg.InsertNoMate(uint16_t(inserted % 2 ? 5 : 3), TestKey(inserted), inserted % 3 == 0);
        const std::string plain = Save(5);
        TMessages messages;
        const std::string packed = Save(5, true, false, kSaveWritten);
        ASSERT_TRUE(IsPackedRegisterImageTag(reinterpret_cast<const uint8_t*>(packed.data())));
        EXPECT_LT(packed.size(), plain.size());
        EXPECT_EQ(UnpackedImage(packed), plain);
        ASSERT_EQ(messages.m_vec.size(), 1u);
        EXPECT_EQ(messages.m_vec[0].second.rfind("File created: ", 0), 0u);
        TAggregatedTemporaryChessboardRegister back, fromPlain;
        TTmpRegLoadStatistics st, stPlain;
        // The same verdict as the unpacked file (keys past id 127 carry a
        // byte of no known piece on a1, which the reader reports).
        EXPECT_EQ(Load(back, packed, &st), Load(fromPlain, plain, &stPlain));
        EXPECT_EQ(st.total, count);
        EXPECT_EQ(st.invalidPositions, stPlain.invalidPositions);
        EXPECT_EQ(back.GetElementsIn(), count);
    }
}

// Memory for packing runs short: the file is written unpacked, whole, and
// the result says so; the window is told.
TEST_F(RegisterFile, PackingShortOfMemoryWritesTheUnpackedFile) {
    for (uint64_t id = 0; id < 20; ++id) reg.InsertNoMate(uint16_t(id % 2 ? 5 : 3), TestKey(id), id % 3 == 0);
    const std::string plain = Save(5);
    GetRegisterServices().m_pfnPackImage = [](const uint8_t*, size_t) -> std::optional<std::string> { return std::nullopt; };
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent);
        TMessages messages;
        EXPECT_EQ(Save(5, true, silent, kSaveWrittenUnpacked), plain) << "the count starts again for the unpacked file";
        ASSERT_EQ(messages.m_vec.size(), silent ? 0u : 2u);
        if (!silent) {
            EXPECT_EQ(messages.m_vec[0].first, "Warning");
            EXPECT_EQ(messages.m_vec[0].second, "Compression will be skipped - not enough memory to allocate buffer.");
            EXPECT_EQ(messages.m_vec[1].second.rfind("File created: ", 0), 0u);
        }
    }
    GetRegisterServices().m_pfnPackImage = nullptr;
}

// A file that cannot be written leaves the previous file whole.
TEST_F(RegisterFile, FailedSaveKeepsThePreviousFile) {
    reg.InsertNoMate(5, TestKey(1), false);
    TMessages messages;
    EXPECT_EQ(SaveTemporaryRegisterFile(reg, 5, dir.Path() / "missing" / "r.tmpReg", false, false), kSaveFailed);
    ASSERT_EQ(messages.m_vec.size(), 1u);
    EXPECT_EQ(messages.m_vec[0].second, "Error opening file " + (dir.Path() / "missing" / "r.tmpReg").string());
    EXPECT_EQ(SaveTemporaryRegisterFile(reg, 5, dir.Path() / "missing" / "r.tmpReg", false, true), kSaveFailed);
    EXPECT_EQ(messages.m_vec.size(), 1u);  // silent
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

// ---------------------------------------------------------------- round trip

TEST_F(RegisterFile, RoundTripWithSubRegistersAndEmptySections) {
    std::mt19937 rng(11);
    struct Stored {
        TChessboardRegisterItem key;
        uint16_t M, NM;
    };
    std::vector<Stored> main, sub1, sub2;
    for (uint64_t id = 0; id < 3000; ++id) {
        const uint16_t M = uint16_t(rng() % 3 ? 2 * (rng() % 6) + 1 : 0);           // odd mates up to 11
        const uint16_t NM = uint16_t(M ? (M > 2 ? M - 2 : 0) : 2 * (rng() % 6) + 1);  // below the mate
        if (M) reg.InsertNoMate(M, TestKey(id), true);
        if (NM) reg.InsertNoMate(NM, TestKey(id), false);
        main.push_back({TestKey(id), M, NM});
    }
    for (uint64_t id = 5000; id < 5400; ++id) {
        const uint16_t n = uint16_t(2 * (rng() % 5) + 3);
        const bool second = rng() % 2;
        reg.InsertDoubtfulBoundSquares(n, TestKey(id).m_aBoard, id % 2 ? K1 : K2, id % 2 ? P1 : P2, second);
        (id % 2 ? sub1 : sub2).push_back({TestKey(id), second ? uint16_t(0) : n, second ? n : uint16_t(0)});
    }
    const std::string image = Save(11);
    TAggregatedTemporaryChessboardRegister back;
    TTmpRegLoadStatistics st;
    // The ids in the keys make some square bytes of no piece kind: loaded,
    // and reported.
    const bool valid = Load(back, image, &st);
    EXPECT_EQ(valid, st.invalidPositions == 0);
    EXPECT_GT(st.invalidPositions, 0u);
    EXPECT_EQ(st.total, 3400u);
    EXPECT_EQ(st.trailingBytes, 0u);
    EXPECT_EQ(st.subFirst + st.subSecond, 400u);
    EXPECT_EQ(back.GetElementsIn(), reg.GetElementsIn());
    for (const auto& s : main) {
        uint16_t M = 0, NM = 0;
        ASSERT_TRUE(back.GetBounds(s.key, &M, &NM));
        EXPECT_EQ(M, s.M);
        EXPECT_EQ(NM, s.NM);
    }
    for (auto [list, k, p] : {std::tuple{&sub1, K1, P1}, std::tuple{&sub2, K2, P2}})
        for (const auto& s : *list) {
            uint16_t A = 0, B = 0;
            ASSERT_TRUE(back.GetSubRegisterBounds(k, p, s.key, &A, &B));
            EXPECT_EQ(A, s.M);
            EXPECT_EQ(B, s.NM);
        }
    // Written again, the loaded register gives a file of the same items.
    const auto path2 = dir.Path() / "again.tmpReg";
    ASSERT_EQ(SaveTemporaryRegisterFile(back, 11, path2, false, true), kSaveWritten);
    EXPECT_EQ(ParseImage(platform::ReadFileBytes(path2)).m_vecItems.size(), ParseImage(image).m_vecItems.size());
}

// A save while other threads store, create sub-registers and remove short
// records: every record written is a whole one, and the file stays well formed.
TEST_F(RegisterFile, SaveWhileStoring) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([this, t, &stop] {
            for (uint64_t i = 0; !stop.load(); ++i) {
                const uint64_t id = (uint64_t(t) << 24) | (i % 20000);
                reg.InsertSquares(uint16_t(2 * (i % 4) + 1), TestKey(id).m_aBoard, i % 2, 1, false);
                if (i % 50 == 0) reg.InsertDoubtfulBoundSquares(5, TestKey(id).m_aBoard, uint32_t(0x20 + i % 64), 1, true);
                if (t == 0 && i % 5000 == 0) reg.RemoveNMovers(3);
            }
        });
    for (int round = 0; round < 10; ++round) {
        const TImageItems items = ParseImage(Save(7));
        ASSERT_TRUE(items.m_bWellFormed);
        for (const auto& item : items.m_vecItems) {
            if (item[0] != 'R') continue;
            // (mate, 0) or (0, no-mate) of an odd length, as stored.
            ASSERT_TRUE(item == "R1,0" || item == "R3,0" || item == "R5,0" || item == "R7,0" || item == "R0,1" || item == "R0,3" ||
                        item == "R0,5" || item == "R0,7")
                << item;
        }
    }
    stop = true;
    for (auto& th : threads) th.join();
}

// ---------------------------------------------------------------- reader

// How a record of the file merges with what the register holds.
TEST_F(RegisterFile, MergeRules) {
    struct Case {
        const char* what;
        uint64_t section;  // 0 main, else sub-register key (K1, P1)
        uint16_t heldA, heldB;  // 0, 0: nothing held
        uint16_t fileA, fileB;
        bool keepShort;
        bool stored;
        uint16_t A, B;
    } cases[] = {
        {"new no-mate", 0, 0, 0, 0, 5, true, true, 0, 5},
        {"same no-mate again", 0, 0, 5, 0, 5, true, true, 0, 5},
        {"mate repairs no-mate", 0, 0, 5, 3, 0, true, true, 3, 1},
        {"mate of the no-mate's length", 0, 0, 7, 7, 0, true, true, 7, 5},
        {"mate 1 clears no-mate", 0, 0, 5, 1, 0, true, true, 1, 0},
        {"lower mate wins", 0, 5, 0, 3, 0, true, true, 3, 0},
        {"higher mate ignored", 0, 3, 0, 5, 0, true, true, 3, 0},
        {"lower no-mate ignored", 0, 0, 5, 0, 3, true, true, 0, 5},
        {"no-mate under a mate", 0, 7, 0, 0, 5, true, true, 7, 5},
        {"no-mate reaching the mate", 0, 5, 0, 0, 5, true, true, 5, 3},
        {"short record, keep-short clear", 0, 0, 0, 3, 0, false, false, 0, 0},
        {"short no-mate, keep-short clear", 0, 0, 0, 0, 2, false, false, 0, 0},
        {"both bounds in one record", 0, 0, 0, 7, 5, true, true, 7, 5},
        {"sub: new second bound", kSub1, 0, 0, 0, 5, true, true, 0, 5},
        {"sub: lower second ignored", kSub1, 0, 5, 0, 3, true, true, 0, 5},
        {"sub: first bound raised", kSub1, 3, 0, 5, 0, true, true, 5, 0},
        {"sub: no repair", kSub1, 5, 0, 0, 7, true, true, 5, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TAggregatedTemporaryChessboardRegister r;
        r.SetBucketCount(kBuckets, false);
        const auto key = TestKey(42);
        if (c.heldA || c.heldB) {
            if (c.section == 0) {
                if (c.heldA) r.InsertNoMate(c.heldA, key, true);
                if (c.heldB) r.InsertNoMate(c.heldB, key, false);
            } else {
                if (c.heldA) r.InsertDoubtfulBoundSquares(c.heldA, key.m_aBoard, K1, P1, false);
                if (c.heldB) r.InsertDoubtfulBoundSquares(c.heldB, key.m_aBoard, K1, P1, true);
            }
        }
        r.m_bKeepShortResults = c.keepShort ? 1 : 0;
        std::string image;
        AppendHeader(image, c.section);
        AppendRecord(image, c.fileA, c.fileB, key);
        TTmpRegLoadStatistics st;
        EXPECT_TRUE(Load(r, image, &st));
        EXPECT_EQ(st.total, 1u);  // counted whether stored or not
        uint16_t A = 0, B = 0;
        const bool found = c.section == 0 ? r.GetBounds(key, &A, &B) : r.GetSubRegisterBounds(K1, P1, key, &A, &B);
        EXPECT_EQ(found, c.stored);
        EXPECT_EQ(A, c.A);
        EXPECT_EQ(B, c.B);
    }
}

TEST_F(RegisterFile, ReaderEdgeCases) {
    TTmpRegLoadStatistics st;
    EXPECT_THROW(
        {
            try {
                Load(reg, "", &st);
            } catch (const ChessException& e) {
                EXPECT_STREQ(e.what(), "Error - data file is empty.");
                throw;
            }
        },
        ChessException);

    // One section header: nothing stored, total 0, no fragment.
    std::string header;
    AppendHeader(header, 0);
    st = {};
    EXPECT_TRUE(Load(reg, header, &st));
    EXPECT_EQ(st.total, 0u);
    EXPECT_EQ(st.trailingBytes, 0u);

    // A header and one record at the very end; statistics 9 then 7, 7, 5.
    std::string image;
    AppendHeader(image, 0);
    AppendRecord(image, 9, 0, TestKey(1));
    AppendHeader(image, 0);
    AppendRecord(image, 0, 7, TestKey(2));
    AppendRecord(image, 7, 5, TestKey(3));
    AppendRecord(image, 0, 5, TestKey(4));
    st = {};
    EXPECT_TRUE(Load(reg, image, &st));
    EXPECT_EQ(st.total, 4u);
    EXPECT_EQ(st.minValue, 5);
    EXPECT_EQ(st.maxValue, 9);
    EXPECT_EQ(st.mate, 2u);
    EXPECT_EQ(st.noMate, 3u);

    // A zero block at the head of the data is no record.
    TAggregatedTemporaryChessboardRegister r2;
    st = {};
    EXPECT_TRUE(Load(r2, std::string(68, '\0') + image, &st));
    EXPECT_EQ(st.total, 4u);
    EXPECT_EQ(r2.GetElementsIn(), 4u);

    // A square byte with the black bit and no piece kind: stored, reported.
    auto bad = TestKey(7);
    bad.m_aBoard[40] = 0x9F;
    std::string invalid;
    AppendHeader(invalid, 0);
    AppendRecord(invalid, 5, 0, bad);
    st = {};
    EXPECT_FALSE(Load(reg, invalid, &st));
    EXPECT_EQ(st.invalidPositions, 1u);
    uint16_t M = 0, NM = 0;
    EXPECT_TRUE(reg.GetBounds(bad, &M, &NM));

    // A tag over data the packer did not write: a clear error.
    EXPECT_THROW(Load(reg, std::string("LZ4 ") + image, &st), ChessException);
    EXPECT_THROW(Load(reg, std::string("lz4e"), &st), ChessException);
}

// The check of a file: the CRC-32 of the data, their length and the tag.
TEST_F(RegisterFile, CheckLayout) {
    // The CRC-32 of "123456789" is CBF43926.
    EXPECT_EQ(RegisterFileCheck("123456789"),
              std::string("\x26\x39\xF4\xCB\x09\0\0\0\0\0\0\0QVck", 16));
    EXPECT_EQ(RegisterFileCheck(""), std::string("\0\0\0\0\0\0\0\0\0\0\0\0QVck", 16));
    const std::string file = std::string("data") + RegisterFileCheck("data");
    EXPECT_EQ(RegisterFileData(file), std::optional<std::string_view>("data"));
    EXPECT_EQ(RegisterFileData("no check here"), std::optional<std::string_view>("no check here"));
    std::string flipped = file;
    flipped[1] ^= 0x10;
    EXPECT_EQ(RegisterFileData(flipped), std::nullopt);
}

// One flipped bit anywhere in the data of a saved file, packed or not, is
// refused with a clear message before a single record is taken; the same
// data without the check (a file of an earlier version) loads as it always
// did.
TEST_F(RegisterFile, AFileWhoseCheckFailsIsRefusedWhole) {
    for (uint64_t id = 0; id < 300; ++id) reg.InsertNoMate(uint16_t(2 * (id % 4) + 1), TestKey(id), id % 2 == 0);
    reg.InsertDoubtfulBoundSquares(5, TestKey(1000).m_aBoard, K1, P1, true);
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "unpacked");
        const std::string file = SaveFile(7, packed);
        ASSERT_GT(file.size(), 200 + kRegisterFileCheckBytes);
        const size_t dataSize = file.size() - kRegisterFileCheckBytes;
        TTmpRegLoadStatistics whole;
        TAggregatedTemporaryChessboardRegister good;
        Load(good, file, &whole);
        EXPECT_EQ(whole.total, 301u);
        EXPECT_EQ(whole.trailingBytes, 0u);
        for (const size_t at : {size_t(5), size_t(62), dataSize / 2, dataSize - 1, dataSize}) {
            SCOPED_TRACE(at);
            std::string damaged = file;
            damaged[at] = char(damaged[at] ^ 4);
            TAggregatedTemporaryChessboardRegister r;
            TTmpRegLoadStatistics st;
            try {
                Load(r, damaged, &st);
                ADD_FAILURE() << "a damaged file loaded";
            } catch (const ChessException& e) {
                EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
            }
            EXPECT_EQ(r.GetElementsIn(), 0u);
            EXPECT_EQ(st.total, 0u);
        }
        TAggregatedTemporaryChessboardRegister old;
        TTmpRegLoadStatistics st;
        Load(old, file.substr(0, dataSize), &st);
        EXPECT_EQ(st.total, whole.total);
        EXPECT_EQ(old.GetElementsIn(), good.GetElementsIn());
    }
}

// A file cut anywhere loads every whole record and reports the cut.
TEST_F(RegisterFile, TruncatedFileLoadsWhatIsWhole) {
    for (uint64_t id = 0; id < 40; ++id) reg.InsertNoMate(uint16_t(2 * (id % 4) + 1), TestKey(id), id % 2 == 0);
    reg.InsertDoubtfulBoundSquares(5, TestKey(100).m_aBoard, K1, P1, true);
    const std::string image = Save(7);
    const TImageItems items = ParseImage(image);
    for (size_t length = 1; length <= image.size(); ++length) {
        SCOPED_TRACE(length);
        TAggregatedTemporaryChessboardRegister r;
        TTmpRegLoadStatistics st;
        if (length < 4) {
            EXPECT_THROW(Load(r, image.substr(0, length), &st, 64), ChessException);
            continue;
        }
        Load(r, image.substr(0, length), &st, 64);
        const size_t whole = size_t(std::upper_bound(items.m_vecRecordEnds.begin(), items.m_vecRecordEnds.end(), length) -
                                    items.m_vecRecordEnds.begin());
        ASSERT_EQ(st.total, whole);
        ASSERT_EQ(r.GetElementsIn(), whole);
        const bool atBoundary = std::binary_search(items.m_vecItemEnds.begin(), items.m_vecItemEnds.end(), length);
        ASSERT_EQ(st.trailingBytes == 0, atBoundary);
        const size_t lastEnd = whole ? items.m_vecRecordEnds[whole - 1] : 0;
        ASSERT_LE(st.trailingBytes, length - lastEnd);
    }
}

// Damaged files never crash the reader: random flips, cuts and insertions.
TEST_F(RegisterFile, FuzzedFilesNeverCrash) {
    for (uint64_t id = 0; id < 60; ++id) reg.InsertNoMate(uint16_t(2 * (id % 5) + 1), TestKey(id), id % 3 != 0);
    for (uint64_t id = 200; id < 220; ++id) reg.InsertDoubtfulBoundSquares(5, TestKey(id).m_aBoard, id % 2 ? K1 : K2, P1, id % 4 < 2);
    // The data alone (a file of an earlier version) and the whole file with
    // its check, packed.
    const std::string images[] = {Save(9), SaveFile(9, true)};
    // A fixed number of seeded cases: every machine runs the same ones.
    std::mt19937_64 rng(2024);
    for (int run = 0; run < 10000; ++run) {
        std::string damaged = images[run % 2];
        const int edits = int(rng() % 8) + 1;
        for (int e = 0; e < edits && !damaged.empty(); ++e) {
            switch (rng() % 5) {
                case 0: damaged[rng() % damaged.size()] = char(rng()); break;
                case 1: damaged.resize(rng() % damaged.size()); break;
                case 2: damaged.insert(rng() % damaged.size(), std::string(rng() % 20, char(rng()))); break;
                case 3: damaged.replace(rng() % damaged.size(), 1, std::string(4, '\xFF')); break;
                default: damaged.erase(rng() % damaged.size(), rng() % 80); break;
            }
        }
        TAggregatedTemporaryChessboardRegister r;
        TTmpRegLoadStatistics st;
        try {
            Load(r, damaged, &st, 64);
        } catch (const ChessException&) {
            // Empty data, a packed tag made by the damage or a failed check:
            // reported, not a crash.
        }
    }
}

}  // namespace
