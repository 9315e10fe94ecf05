// Registers over data files the tests write: the mate lengths of king and
// queen (or rook) against king from a test-only solver, read back for every
// position and all its board images; the storage modes; the choice of form
// and mode within the memory budget; damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "register_tools/endgame_oracle.h"
#include "stores/lz4pack/lz4_packer.h"
#include "platform/keyboard_state.h"
#include "register_tools/max_mate.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/register_files.h"
#include "platform/clock.h"
#include "problems/mate_oracle.h"
#include "register_test_support.h"
#include "engine/mate/global_register_link.h"
#include "engine/mate/register_probes.h"

using namespace register_test;

namespace {

const OneManEndgame& Oracle(uint8_t piece) {
    static const OneManEndgame queen(WHITE_QUEEN), rook(WHITE_ROOK);
    return piece == WHITE_QUEEN ? queen : rook;
}

// The plain file of type Q or R: the solver's mate length at every index.
std::vector<uint8_t> OracleData(uint8_t piece) {
    TGlobalRegister reg(PositionTypeCodeOfName(piece == WHITE_QUEEN ? "Q" : "R"));
    const OneManEndgame& oracle = Oracle(piece);
    return PlainData(reg, 0, [&](uint64_t i) -> uint8_t {
        TChessboard b(false);
        if (!reg.SetBoardByIndexUntracked(i, b)) return 0;
        uint8_t p = 64;
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == piece) p = s;
        const int m = oracle.MateIn(b.WhiteKingSquare(), b.BlackKingSquare(), p);
        return uint8_t(m < 0 ? 0 : m);
    });
}

uint16_t Answer(int movesToMate) { return movesToMate == 0 ? 0 : uint16_t(2 * movesToMate - 1); }

class RegisterData : public RegisterFiles {
protected:
    // A position of the type, White to move; plies left as given.
    Board& Position(uint8_t piece, const char* wk, const char* bk, const char* p, uint16_t plies = 21) {
        m_board.Set({{WHITE_KING, Sq(wk)}, {BLACK_KING, Sq(bk)}, {piece, Sq(p)}}, plies);
        return m_board;
    }
    TGlobalRegister* Find(uint8_t piece) {
        Position(piece, "a1", "h8", "d4");
        return FindGlobalRegisterByMaterial(m_board.board);
    }
    Board m_board{{{WHITE_KING, 4}, {BLACK_KING, 60}}};
};

TEST_F(RegisterData, TheSolverKnowsTheLongestMates) {
    EXPECT_EQ(Oracle(WHITE_QUEEN).Longest(), 10);
    EXPECT_EQ(Oracle(WHITE_ROOK).Longest(), 16);
}

// Every legal position of both types, each of its board images included,
// reads the solver's mate length: from disk index by index and in memory.
TEST_F(RegisterData, EveryPositionReadsItsMateLength) {
    for (const uint8_t piece : {WHITE_QUEEN, WHITE_ROOK}) {
        WriteBytes(Precalc(piece == WHITE_QUEEN ? "Q.precalc" : "R.precalc"), OracleData(piece));
        for (const int forceDisk : {1, 0}) {
            GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = forceDisk;
            GetGlobalRegisterCache().UnloadAll(false);
            TGlobalRegisterAccessGuard guard(Find(piece));
            TGlobalRegister* reg = guard.Get();
            ASSERT_NE(reg, nullptr);
            EXPECT_EQ(reg->IsReadFromDisk(), forceDisk == 1);
            const OneManEndgame& oracle = Oracle(piece);
            TChessboard b(false);
            uint64_t positions = 0;
            for (uint8_t wk = 0; wk < 64; ++wk)
                for (uint8_t bk = 0; bk < 64; ++bk)
                    for (uint8_t p = 0; p < 64; ++p) {
                        const int m = oracle.MateIn(wk, bk, p);
                        if (m < 0 || wk == bk || bk == p || wk == p) continue;
                        b.ClearSquares();
                        b.m_aBoard[wk] = WHITE_KING;
                        b.m_aBoard[bk] = BLACK_KING;
                        b.m_aBoard[p] = piece;
                        b.m_byWhiteKingFile = wk % 8, b.m_byWhiteKingRank = wk / 8;
                        b.m_byBlackKingFile = bk % 8, b.m_byBlackKingRank = bk / 8;
                        ASSERT_EQ(reg->IsMateByIndex(b), Answer(m)) << int(wk) << " " << int(bk) << " " << int(p);
                        ++positions;
                    }
            EXPECT_GT(positions, 100000u);
        }
    }
}

TEST_F(RegisterData, SearchLookupsAnswerOnlyWhatTheRegisterKnows) {
    WriteBytes(Precalc("Q.precalc"), OracleData(WHITE_QUEEN));
    WriteBytes(Precalc("R.precalc"), OracleData(WHITE_ROOK));
    const int m = Oracle(WHITE_QUEEN).MateIn(Sq("f6"), Sq("h8"), Sq("g1"));
    ASSERT_GT(m, 0);
    struct Case {
        const char* name;
        uint8_t piece;
        const char *wk, *bk, *p;
        uint16_t plies;
        uint16_t want;
    };
    const std::vector<Case> cases = {
        {"mate known", WHITE_QUEEN, "f6", "h8", "g1", 21, Answer(m)},
        {"Black to move: no entry", WHITE_QUEEN, "f6", "h8", "g1", 20, kNoRegisterAnswer},
        {"few half-moves, type not cached: not loaded", WHITE_ROOK, "a1", "h8", "d4", 9, kNoRegisterAnswer},
        {"castling right alive: no entry", WHITE_ROOK, "e1", "e8", "h1", 21, kNoRegisterAnswer},
        {"the same type once cached", WHITE_QUEEN, "f6", "h8", "g1", 9, Answer(m)},
    };
    for (const Case& c : cases) {
        Board& b = Position(c.piece, c.wk, c.bk, c.p, c.plies);
        EXPECT_EQ(GlobalRegisterMateDepth(b.board), c.want) << c.name;
        EXPECT_EQ(HasGlobalRegisterForSearch(b.board), c.want != kNoRegisterAnswer) << c.name;
    }
    // The solver's lengths agree with the brute-force mate search.
    TMateOracle mates;
    std::mt19937 rng(5);
    for (int found = 0, tries = 0; found < 12 && tries < 5000; ++tries) {
        const uint8_t wk = uint8_t(rng() % 64), bk = uint8_t(rng() % 64), q = uint8_t(rng() % 64);
        const int n = Oracle(WHITE_QUEEN).MateIn(wk, bk, q);
        if (n < 1 || n > 3 || wk == bk || wk == q || bk == q) continue;
        Board& b = m_board;
        b.Set({{WHITE_KING, wk}, {BLACK_KING, bk}, {WHITE_QUEEN, q}}, uint16_t(2 * n - 1));
        EXPECT_FALSE(mates.KeyMoves(b.board, n).empty()) << int(wk) << " " << int(bk) << " " << int(q);
        if (n > 1) {
            EXPECT_TRUE(mates.KeyMoves(b.board, n - 1).empty()) << int(wk) << " " << int(bk) << " " << int(q);
        }
        ++found;
    }
}

// The node probe settles Black's replies from the register: it loads a
// missing one while a reply ordering runs from a deep enough board.
TEST_F(RegisterData, NodeProbesUseTheRegister) {
    WriteBytes(Precalc("Q.precalc"), OracleData(WHITE_QUEEN));
    const OneManEndgame& oracle = Oracle(WHITE_QUEEN);
    // Kf6 Qg1 against Kh8: the only reply Kh7 is mated at once (Qg7).
    ASSERT_EQ(oracle.MateIn(Sq("f6"), Sq("h7"), Sq("g1")), 1);
    // Kf6 Qa1 against Kh8 in check: Kg8 and Kh7, not both mated at once.
    ASSERT_GT(std::max(oracle.MateIn(Sq("f6"), Sq("g8"), Sq("a1")), oracle.MateIn(Sq("f6"), Sq("h7"), Sq("a1"))), 1);
    Board deep({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}}, 21);
    struct Case {
        const char* name;
        const char* queen;
        bool ordering;
        uint8_t want;
    };
    for (const Case& c : {Case{"mated after every reply", "g1", true, PROBE_ALL_REPLIES_LOSE},
                          Case{"a reply outlasts the half-moves", "a1", true, PROBE_ESCAPE},
                          Case{"no ordering: nothing loaded", "g1", false, PROBE_UNDECIDED}}) {
        GetGlobalRegisterCache().UnloadAll(false);
        Board& b = m_board;
        b.Set({{WHITE_KING, Sq("f6")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq(c.queen)}}, 2);
        TSearchContext& ctx = *b.board.m_pSearchContext;
        ctx.m_byReplyOrderingNesting = c.ordering ? 1 : 0;
        ctx.m_pReplyOrderingStartBoard = c.ordering ? &deep.board : nullptr;
        EXPECT_EQ(ProbeRegistersForNode(b.board), c.want) << c.name;
        ctx.m_byReplyOrderingNesting = 0;
        ctx.m_pReplyOrderingStartBoard = nullptr;
    }
}

TEST_F(RegisterData, StorageModesAnswerAlike) {
    // One-byte entries: 255 is not generated, in memory and from disk.
    std::vector<uint8_t> data = PlainData(TGlobalRegister(2), 0, [](uint64_t i) { return uint8_t(i % 7 == 0 ? 255 : i % 5); });
    WriteBytes(Precalc("Q.precalc"), data);
    for (const int forceDisk : {1, 0}) {
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = forceDisk;
        GetGlobalRegisterCache().UnloadAll(false);
        TGlobalRegisterAccessGuard g(Find(WHITE_QUEEN));
        ASSERT_NE(g.Get(), nullptr);
        // Types under five men count their index count, whatever the mode.
        EXPECT_EQ(g.Get()->GetMemorySize(), forceDisk ? 0u : 40960u);
        for (uint64_t i : {uint64_t(7), uint64_t(8), uint64_t(10), uint64_t(40959)})
            EXPECT_EQ(g.Get()->IsMateAtIndex(i), data[i] == 255 ? kNoRegisterAnswer : Answer(data[i])) << i;
        EXPECT_EQ(g.Get()->IsMateAtIndex(40960), kNoRegisterAnswer);
    }
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;

    // Two-byte entries (flag bit 2): 255 is a length.
    std::vector<uint8_t> wide(2 * 40960, 0);
    wide[0] = FLAG_TWO_BYTE_ENTRIES;
    wide[2 * 9] = 255;
    wide[2 * 11 + 1] = 1;  // 256
    WriteBytes(Precalc("R.precalc"), wide);
    {
        TGlobalRegisterAccessGuard g(Find(WHITE_ROOK));
        ASSERT_NE(g.Get(), nullptr);
        EXPECT_EQ(g.Get()->m_byEntryWidth, 2);
        EXPECT_EQ(g.Get()->IsMateAtIndex(9), 509);
        EXPECT_EQ(g.Get()->IsMateAtIndex(11), 511);
    }

    // Memory held from five men on: by entry width, and a quarter for a map.
    TGlobalRegister five(PositionTypeCodeOfName("QRq"));
    five.m_bStatusMap = false;
    five.m_byEntryWidth = 2;
    EXPECT_EQ(five.GetMemorySize(), 2 * five.GetIndexCount());
    five.m_bStatusMap = true;
    EXPECT_EQ(five.GetMemorySize(), five.GetIndexCount() / 4);

    // The run-length image: an entry inside a run reads as the value before it.
    TGlobalRegister rle(2);
    std::vector<uint8_t> image;
    ASSERT_TRUE(BuildRunLengthImage(data.data(), data.size(), image));
    rle.m_pData = static_cast<uint8_t*>(std::malloc(image.size()));
    std::memcpy(rle.m_pData, image.data(), image.size());
    rle.m_nDataBytes = rle.m_nRleSize = uint32_t(image.size());
    rle.m_byStorageKind = 1;
    rle.m_bStatusMap = false;
    for (uint64_t i = 0; i < data.size(); i += 3)
        ASSERT_EQ(rle.IsMateAtIndex(i), data[i] == 255 ? kNoRegisterAnswer : Answer(data[i])) << i;
    std::vector<uint8_t> runs(5000, 4);
    ASSERT_TRUE(BuildRunLengthImage(runs.data(), runs.size(), image));
    EXPECT_EQ(image.size(), 8u + 4 * 3 + 2 * 40);  // runs of 128 never cross a block
    rle.m_byStorageKind = 3;
    EXPECT_THROW(rle.IsMateAtIndex(1), std::string);
}

TEST_F(RegisterData, StatusMapsAnswerTheRawStatus) {
    // A map of two bits per index (a quarter of the index count) and its details file.
    std::vector<uint8_t> map(40960 / 4, 0);
    map[1] = 0x3 << 2;  // index 5: both bits
    WriteBytes(Precalc("Q.precalc"), map);
    EXPECT_EQ(Find(WHITE_QUEEN), nullptr) << "without its details file";
    GetGlobalRegisterCache().UnloadAll(false);
    std::vector<uint8_t> details(40960, 0);
    details[0] = FLAG_TWO_BYTE_ENTRIES;
    WriteBytes(Precalc("Q.precalc.details"), details);
    TGlobalRegisterAccessGuard g(Find(WHITE_QUEEN));
    ASSERT_NE(g.Get(), nullptr);
    TGlobalRegister& reg = *g.Get();
    EXPECT_TRUE(reg.m_bStatusMap);
    EXPECT_EQ(reg.m_byEntryWidth, 2);
    EXPECT_EQ(reg.IsMateAtIndex(5), 3);
    reg.SetMateByIndex(6, 0);
    EXPECT_EQ(reg.IsMateAtIndex(6), 0);
    reg.SetMateByIndex(6, 2);
    reg.SetMateByIndex(6, 1);
    EXPECT_EQ(reg.IsMateAtIndex(6), 3);
    // The search never reads a map as mate lengths.
    Board& b = Position(WHITE_QUEEN, "f6", "h8", "g1");
    EXPECT_EQ(GlobalRegisterMateDepth(b.board), kNoRegisterAnswer);
    // Queued details go two bytes an index.
    ASSERT_TRUE(SetBitData(reg, 3, 0x0102));
    ASSERT_TRUE(reg.FlushBitData(false));
    std::fflush(reg.m_pWriteFile);
    const std::vector<uint8_t> written = ReadBytes(Precalc("Q.precalc.details"));
    EXPECT_EQ(written[6], 0x02);
    EXPECT_EQ(written[7], 0x01);
}

TEST_F(RegisterData, WriteQueueBatchesInOrder) {
    for (const uint8_t width : {1, 2}) {
        TGlobalRegister reg(2);
        reg.m_byEntryWidth = width;
        reg.m_pWriteFile = std::tmpfile();
        ASSERT_NE(reg.m_pWriteFile, nullptr);
        const uint64_t n = 16384 + 5;
        for (uint64_t i = 0; i < n; ++i) ASSERT_TRUE(SetBitData(reg, i % 20000, uint16_t(0x100 + i % 250)));
        // The pair that found the queue full opens the next batch.
        EXPECT_EQ(reg.m_vecQueuedIndexes.size(), 5u);
        EXPECT_EQ(reg.m_vecQueuedIndexes[0], 16384u);
        ASSERT_TRUE(SetBitData(reg, 7, 0x0BEE));  // queued twice: the later value wins
        ASSERT_TRUE(reg.FlushBitData(false));
        std::fflush(reg.m_pWriteFile);
        std::rewind(reg.m_pWriteFile);
        std::vector<uint8_t> file(size_t(n) * width);
        ASSERT_EQ(std::fread(file.data(), 1, file.size(), reg.m_pWriteFile), file.size());
        EXPECT_EQ(file[7 * width], 0xEE);
        if (width == 2) {
            EXPECT_EQ(file[7 * width + 1], 0x0B);
        }
        // A one-byte entry writes the low byte alone: its neighbour keeps its value.
        EXPECT_EQ(file[8 * width], uint8_t(0x100 + 8));
        EXPECT_EQ(file[16384 * width], uint8_t(0x100 + 16384 % 250));
    }
}

// A batch that cannot be written: the call that found the queue full answers
// false without queueing its own pair, and the batch stays in the flushing
// pair; the pairs before it in the batch may be in the file.
TEST_F(RegisterData, AFailedBatchWriteRefusesThePair) {
    const std::filesystem::path path = Precalc("readonly.bin");
    WriteBytes(path, std::vector<uint8_t>(64, 0));
    TGlobalRegister reg(2);
    reg.m_byEntryWidth = 1;
    reg.m_pWriteFile = std::fopen(path.c_str(), "rb");  // every write fails
    ASSERT_NE(reg.m_pWriteFile, nullptr);
    for (uint64_t i = 0; i < 16384; ++i) ASSERT_TRUE(SetBitData(reg, i % 64, 1));
    EXPECT_FALSE(SetBitData(reg, 5, 2));
    EXPECT_TRUE(reg.m_vecQueuedIndexes.empty()) << "the refused pair is not queued";
    EXPECT_EQ(reg.m_vecFlushIndexes.size(), 16384u);
    EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>(64, 0));
}

TEST_F(RegisterData, FormsAndModesFollowTheSettingsAndTheBudget) {
    const std::vector<uint8_t> data = OracleData(WHITE_QUEEN);
    auto writer = RandomAccessLZWBuffer::CreatePackedWriter(false);
    ASSERT_TRUE(writer->Pack(data.size(), data.data(), false, 0, 0, 1));
    // Two-byte entries with some noise pack to a larger file.
    std::vector<uint16_t> words(data.begin(), data.end());
    std::mt19937 noise(8);
    for (auto& w : words) w = uint16_t(w + (noise() % 3 == 0 ? noise() % 1000 : 0));
    auto wideWriter = RandomAccessLZWBuffer::CreatePackedWriter(true);
    ASSERT_TRUE(wideWriter->Pack(words.size(), words.data(), false, 0, 0, 1));
    std::vector<uint8_t> lz4;
    ASSERT_TRUE(PackLZ4eBlock(data.data(), data.size(), lz4));
    struct Case {
        const char* name;
        std::vector<const char*> files;
        int forceDisk, packed;
        uint64_t budget;
        bool found;
        const char* mode;  // "disk", "memory", "packed on disk", "packed"
    };
    const uint64_t big = 1ull << 32;
    // Room for the entries but not for a quarter of the packed file: the
    // blocks stay on disk although memory is allowed.
    ASSERT_TRUE(wideWriter->Save(Precalc("size.packed.lzw"), false, FLAG_TWO_BYTE_ENTRIES));
    const uint64_t packedSize = ReadBytes(Precalc("size.packed.lzw")).size();
    ASSERT_GT(4 * packedSize, 40961u);
    const std::vector<Case> cases = {
        {"defaults: the packed form first, blocks on disk", {"Q.precalc.packed.lzw", "Q.precalc.lz4", "Q.precalc"}, 1, 2, big, true, "packed on disk"},
        {"defaults without it: the .lz4 unpacked", {"Q.precalc.lz4", "Q.precalc"}, 1, 2, big, true, "memory"},
        {"defaults, plain only: index by index", {"Q.precalc"}, 1, 2, big, true, "disk"},
        {"memory allowed: the plain file in memory", {"Q.precalc"}, 0, 2, big, true, "memory"},
        {"a file over a quarter of the limit stays on disk", {"Q.precalc"}, 0, 2, 100000, true, "disk"},
        {"an index count over the limit stays on disk", {"Q.precalc"}, 0, 2, 40000, true, "disk"},
        {"a packed file over a quarter of the limit", {"Q.precalc.packed.lzw"}, 0, 2, 0, true, "packed on disk"},
        {"packed in memory when it fits", {"Q.precalc.packed.lzw"}, 0, 2, big, true, "packed"},
        {"setting 3: a .packed.lz4 refuses the type", {"Q.precalc.packed.lz4", "Q.precalc"}, 1, 3, big, false, ""},
        {"setting 1 unpacks a .packed.lzw", {"Q.precalc.packed.lzw"}, 0, 1, big, true, "memory"},
        {"no file", {}, 1, 2, big, false, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_dir / "Precalc");
        std::filesystem::create_directories(m_dir / "Precalc");
        for (const char* f : c.files) {
            const std::string name(f);
            if (name.ends_with(".packed.lzw") && c.budget == 0)
                ASSERT_TRUE(wideWriter->Save(Precalc(name), false, FLAG_TWO_BYTE_ENTRIES));
            else if (name.ends_with(".packed.lzw"))
                ASSERT_TRUE(writer->Save(Precalc(name), false, 0));
            else
                WriteBytes(Precalc(name), name.ends_with(".lz4") ? lz4 : data);
        }
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = c.forceDisk;
        GetGlobalRegisterSettings().m_nUseDataPackedForRandomAccess = c.packed;
        GetGlobalRegisterSettings().SetPrecalcBudgetBytes(c.budget ? c.budget : 4 * packedSize - 4);
        GetGlobalRegisterCache().UnloadAll(false);
        TGlobalRegisterAccessGuard g(Find(WHITE_QUEEN));
        ASSERT_EQ(g.Get() != nullptr, c.found) << c.name;
        if (!g.Get()) continue;
        const TGlobalRegister& reg = *g.Get();
        std::string mode = reg.IsReadFromDisk() ? "disk" : reg.m_byStorageKind == 2 ? "packed" : "memory";
        if (mode == "packed" && reg.GetPackedBuffer()->IsOnDisk()) mode = "packed on disk";
        EXPECT_EQ(mode, c.mode) << c.name;
        if (c.budget == 0) continue;  // the wide file of that case holds other values
        EXPECT_EQ(g.Get()->IsMateByIndex(Position(WHITE_QUEEN, "f6", "h8", "g1").board),
                  Answer(Oracle(WHITE_QUEEN).MateIn(Sq("f6"), Sq("h8"), Sq("g1"))))
            << c.name;
    }
}

// A .packed.lzw unpacked into memory may be saved as the plain file when
// the setting asks: Yes writes every entry and says so, No writes nothing.
TEST_F(RegisterData, UnpackedDataIsSavedAsThePlainFileOnlyWhenTheUserSaysYes) {
    const std::vector<uint8_t> data = OracleData(WHITE_QUEEN);
    auto writer = RandomAccessLZWBuffer::CreatePackedWriter(false);
    ASSERT_TRUE(writer->Pack(data.size(), data.data(), false, 0, 0, 1));
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        std::filesystem::remove_all(m_dir / "Precalc");
        std::filesystem::create_directories(m_dir / "Precalc");
        ASSERT_TRUE(writer->Save(Precalc("Q.precalc.packed.lzw"), false, 0));
        Prompts::Get().Clear();
        Prompts::Get().answer = yes;
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
        GetGlobalRegisterSettings().m_nUseDataPackedForRandomAccess = 1;
        GetGlobalRegisterSettings().m_nAskIfSaveAfterDecompressAllToMem = 1;
        GetGlobalRegisterCache().UnloadAll(false);
        TGlobalRegisterAccessGuard g(Find(WHITE_QUEEN));
        ASSERT_NE(g.Get(), nullptr);
        EXPECT_EQ(g.Get()->m_byStorageKind, 0);
        EXPECT_EQ(g.Get()->GetPackedBuffer(), nullptr);
        EXPECT_TRUE(Prompts::Get().Asked("Save full decompressed data file " + Precalc("Q.precalc").string() + "?"));
        EXPECT_EQ(Prompts::Get().Shown("File saved."), yes);
        EXPECT_EQ(std::filesystem::exists(Precalc("Q.precalc")), yes);
        if (yes) {
            EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), data);
        }
        EXPECT_EQ(g.Get()->IsMateByIndex(Position(WHITE_QUEEN, "f6", "h8", "g1").board),
                  Answer(Oracle(WHITE_QUEEN).MateIn(Sq("f6"), Sq("h8"), Sq("g1"))));
    }
    // Without the setting nothing is asked.
    std::filesystem::remove(Precalc("Q.precalc"));
    Prompts::Get().Clear();
    GetGlobalRegisterSettings().m_nAskIfSaveAfterDecompressAllToMem = 0;
    GetGlobalRegisterCache().UnloadAll(false);
    TGlobalRegisterAccessGuard g(Find(WHITE_QUEEN));
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_TRUE(Prompts::Get().asked.empty());
    EXPECT_FALSE(std::filesystem::exists(Precalc("Q.precalc")));
}

// A customised build dumps the unpacked data of a .lz4 beside it while Ctrl
// and Shift are held; otherwise nothing is written.
TEST_F(RegisterData, ACustomisedBuildDumpsUnpackedDataWhileCtrlAndShiftAreHeld) {
    const std::vector<uint8_t> data = OracleData(WHITE_QUEEN);
    std::vector<uint8_t> lz4;
    ASSERT_TRUE(PackLZ4eBlock(data.data(), data.size(), lz4));
    struct Case {
        const char* name;
        int customised;
        bool held, dumped;
    };
    const Case cases[] = {
        {"customised, both keys held", 1, true, true},
        {"customised, keys not held", 1, false, false},
        {"not customised, keys held", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir / "Precalc");
        std::filesystem::create_directories(m_dir / "Precalc");
        WriteBytes(Precalc("Q.precalc.lz4"), lz4);
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 1;
        GetGlobalRegisterSettings().m_nUseDataPackedForRandomAccess = 2;
        GetGlobalRegisterSettings().SetPrecalcBudgetBytes(1ull << 32);
        GetGlobalRegisterSettings().m_nCustomizedVersion = c.customised;
        platform::SetCtrlAndShiftHeld(c.held);
        GetGlobalRegisterCache().UnloadAll(false);
        {
            TGlobalRegisterAccessGuard g(Find(WHITE_QUEEN));
            ASSERT_NE(g.Get(), nullptr);
        }
        platform::SetCtrlAndShiftHeld(false);
        GetGlobalRegisterSettings().m_nCustomizedVersion = 0;
        const std::filesystem::path dump = Precalc("Q.precalc.lz4.unpacked");
        ASSERT_EQ(std::filesystem::exists(dump), c.dumped);
        if (c.dumped) {
            EXPECT_EQ(ReadBytes(dump), data);
        }
    }
}

TEST_F(RegisterData, ReservationUnloadsTheLeastRecentlyUsedIdleRegisters) {
    platform::ManualClock clock(1000);
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    GetGlobalRegisterSettings().SetPrecalcBudgetBytes(200000);
    WriteBytes(Precalc("Q.precalc"), OracleData(WHITE_QUEEN));
    WriteBytes(Precalc("R.precalc"), OracleData(WHITE_ROOK));
    TGlobalRegister* q = Find(WHITE_QUEEN);
    ASSERT_NE(q, nullptr);
    ASSERT_FALSE(q->IsReadFromDisk());
    clock.Advance(10);
    GetGlobalRegisterCache().Release(q);
    clock.Advance(10);
    TGlobalRegister* r = Find(WHITE_ROOK);
    ASSERT_NE(r, nullptr);
    const uint64_t qCode = PositionTypeCodeOfName("Q"), rCode = PositionTypeCodeOfName("R");
    // R is held: only Q may go, and Q is not enough.
    EXPECT_FALSE(ReserveRegisterMemory(170000, 99));
    EXPECT_EQ(GetGlobalRegisterCache().FindLoaded(qCode), nullptr);
    EXPECT_EQ(GetGlobalRegisterCache().FindLoaded(rCode), r);
    GetGlobalRegisterCache().Release(r);
    EXPECT_TRUE(ReserveRegisterMemory(170000, 99));
    EXPECT_EQ(GetGlobalRegisterCache().FindLoaded(rCode), nullptr);
    {
        std::lock_guard<platform::CriticalSection> lock(g_csRegisterLoadSizes);
        g_mapRegisterLoadSizes.erase(99);
    }
    EXPECT_FALSE(ReserveRegisterMemory(200000, 99)) << "never at or above the limit";
}

}  // namespace
