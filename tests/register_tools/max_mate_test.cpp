// The longest stored mates: the search in every storage mode, its cache
// file, browsing, and the longest mates of related types.
#include <gtest/gtest.h>

#include "register_tools/max_mate.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/register_test_support.h"

using namespace register_test;

namespace {

// Checks the search for the longest stored mate and the code that lists, caches and browses its
// positions, against a small K+Q against K register with a known answer. SetUp writes a data file
// whose ordinary entries run from 0 to 4 and whose three chosen positions hold 7, and m_max keeps
// the indexes of those three for comparison. A test first sets the storage mode, then gets the
// register through FindQ and holds it in an access guard while it queries. Browsing keeps its
// state in the global g_setMaxMateIndexes, so the fixture empties that before and after each test.
class MaxMate : public RegisterFiles {
protected:
    void SetUp() override {
        RegisterFiles::SetUp();
        g_setMaxMateIndexes.clear();
        m_data = PlainData(TGlobalRegister(2), 9, [](uint64_t i) { return uint8_t(i % 5); });
        // The longest mates at three positions.
        TGlobalRegister q(2);
        const std::vector<std::vector<const char*>> at = {{"a1", "h8", "d4"}, {"b1", "h7", "e2"}, {"c1", "f8", "a5"}};
        for (const auto& p : at) {
            m_board.Set({{WHITE_KING, Sq(p[0])}, {BLACK_KING, Sq(p[1])}, {WHITE_QUEEN, Sq(p[2])}});
            m_max.insert(q.GetIndexWithoutPawns(m_board.board));
        }
        // These entries must exceed the 4 that i % 5 can reach, so that 7 is the unique maximum
        // and exactly three indexes hold it.
        for (uint64_t i : m_max) m_data[i] = 7;
        // As a byte 255 is larger than 7, so a search that took it for a length would answer 255
        // in every test that reads this file.
        m_data[3000] = 255;  // not generated: never a maximum
        WriteBytes(Precalc("Q.precalc"), m_data);
    }
    void TearDown() override {
        g_setMaxMateIndexes.clear();
        RegisterFiles::TearDown();
    }
    // Any placement of these men would do, since the lookup goes by material. The call also leaves
    // m_board on the a1, h8, d4 position.
    TGlobalRegister* FindQ() {
        m_board.Set({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
        return FindGlobalRegisterByMaterial(m_board.board);
    }
    std::vector<uint8_t> m_data;
    std::set<uint64_t> m_max;
    Board m_board{{{WHITE_KING, 4}, {BLACK_KING, 60}}};
};

TEST_F(MaxMate, EveryStorageModeFindsTheSameLongestMates) {
    // The packed image is built once from the same bytes as the plain file, so all three modes
    // must give identical answers.
    auto writer = RandomAccessLZWBuffer::CreatePackedWriter(false);
    ASSERT_TRUE(writer->Pack(m_data.size(), m_data.data(), false, 0, 0, 1));
    struct Case {
        const char* name;
        int forceDisk;
        bool packed;
    };
    for (const Case& c : {Case{"plain in memory", 0, false}, Case{"from disk", 1, false}, Case{"packed", 1, true}}) {
        // A register still in the cache would keep the storage mode of the previous case;
        // unloading makes FindQ load it again under the new setting.
        GetGlobalRegisterCache().UnloadAll(false);
        if (c.packed) {
            // Saved only in the last case, because the packed file stays on disk beside Q.precalc
            // and would be there for any case that followed.
            ASSERT_TRUE(writer->Save(Precalc("Q.precalc.packed.lzw"), false, 0));
        }
        GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = c.forceDisk;
        TGlobalRegisterAccessGuard g(FindQ());
        ASSERT_NE(g.Get(), nullptr) << c.name;
        std::set<uint64_t> all, two, none;
        EXPECT_EQ(g.Get()->FindMaxMateIndexes(all, 100, false), 7) << c.name;
        EXPECT_EQ(all, m_max) << c.name;
        // The limit cuts the list, not the search: three positions hold 7, two are returned, and
        // the maximum is still reported.
        EXPECT_EQ(g.Get()->FindMaxMateIndexes(two, 2, false), 7) << c.name;
        EXPECT_EQ(two.size(), 2u) << c.name;
        EXPECT_EQ(g.Get()->FindMaxMateIndexes(none, 0, false), 7) << c.name << ": a count of 0 only computes";
        EXPECT_TRUE(none.empty()) << c.name;
    }
}

TEST_F(MaxMate, TheCacheFileAnswersWhileItMatchesTheData) {
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 1;
    TGlobalRegisterAccessGuard g(FindQ());
    ASSERT_NE(g.Get(), nullptr);
    TGlobalRegister& reg = *g.Get();
    std::set<uint64_t> found;
    // Without the folder no cache is written.
    EXPECT_EQ(reg.FindMaxMateIndexes(found, 10, true), 7);
    EXPECT_FALSE(std::filesystem::exists(reg.GetMaxMateCacheFileName()));
    // The search does not create the folder itself, so the test makes it before expecting a cache
    // file.
    std::filesystem::create_directories(reg.GetMaxMateCacheFileName().parent_path());
    found.clear();
    EXPECT_EQ(reg.FindMaxMateIndexes(found, 10, true), 7);
    const std::vector<uint8_t> file = ReadBytes(reg.GetMaxMateCacheFileName());
    // Eight bytes of header, whose first byte is the maximum, then eight bytes for each index: 8 +
    // 3 * 8 = 32. The indexes start with the smallest, low byte first.
    ASSERT_EQ(file.size(), 8u + 3 * 8);
    EXPECT_EQ(file[0], 7);
    EXPECT_EQ(file[8], uint8_t(*m_max.begin()));
    // A cache of another maximum is believed while its first index holds it...
    std::vector<uint8_t> other(16, 0);
    // Sixteen bytes make a header and one index. Answering 4 although the data holds 7 proves that
    // the reply came from the file and not from a search.
    other[0] = 4;
    other[8] = 4;  // index 4 holds 4
    WriteBytes(reg.GetMaxMateCacheFileName(), other);
    found.clear();
    EXPECT_EQ(reg.FindMaxMateIndexes(found, 10, true), 4);
    EXPECT_EQ(found, std::set<uint64_t>{4});
    // ...and searched again when it does not, or names no index of the type.
    other[8] = 6;  // index 6 holds 1
    // The header still claims 4 but entry 6 holds 6 % 5 = 1, so the cache is rejected and the
    // search finds 7 again.
    WriteBytes(reg.GetMaxMateCacheFileName(), other);
    found.clear();
    EXPECT_EQ(reg.FindMaxMateIndexes(found, 10, true), 7);
    // The two bytes give index 65535, beyond the 64 * 64 * 10 = 40960 entries of this type, so it
    // must be rejected before it is used to read an entry.
    other[8] = 0xFF;
    other[9] = 0xFF;
    WriteBytes(reg.GetMaxMateCacheFileName(), other);
    found.clear();
    EXPECT_EQ(reg.FindMaxMateIndexes(found, 10, true), 7);
    EXPECT_EQ(found.size(), 3u);
}

TEST_F(MaxMate, TypesWithoutMatesOrWithRepeatedMen) {
    // No mate at all: 0, nothing listed, no cache.
    WriteBytes(Precalc("R.precalc"), PlainData(TGlobalRegister(4), 0, [](uint64_t) { return uint8_t(0); }));
    // With the folder present, a missing cache file can only mean that none is written for a
    // maximum of 0.
    std::filesystem::create_directories(m_dir / "MaxMateIndexesCache");
    m_board.Set({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_ROOK, Sq("d4")}});
    {
        TGlobalRegisterAccessGuard g(FindGlobalRegisterByMaterial(m_board.board));
        ASSERT_NE(g.Get(), nullptr);
        std::set<uint64_t> found;
        EXPECT_EQ(g.Get()->FindMaxMateIndexes(found, 10, true), 0);
        EXPECT_TRUE(found.empty());
        EXPECT_FALSE(std::filesystem::exists(g.Get()->GetMaxMateCacheFileName()));
    }
    // Two knights without grouping: one placement under two indexes is
    // listed once.
    TGlobalRegister nn(PositionTypeCodeOfName("NN"));
    const uint64_t wk = 0, bk = Sq("g8"), a = Sq("c3"), b = Sq("f5");
    // The knights' squares are the two highest digits, so swapping them gives another index for
    // the same placement. With c3 = 18, f5 = 37 and g8 = 62, i1 is 761580 and i2 is 1527660.
    const uint64_t i1 = ((a * 64 + b) * 64 + bk) * 10 + wk, i2 = ((b * 64 + a) * 64 + bk) * 10 + wk;
    std::vector<uint8_t> data(nn.GetIndexCount(), 0);
    data[i1] = data[i2] = 3;
    // The black king's square is multiplied by 10, so adding 10 moves it one square on, from g8 to
    // h8.
    data[i1 + 10] = 3;  // another placement: the black king on h8
    WriteBytes(Precalc("NN.precalc"), data);
    m_board.Set({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_KNIGHT, Sq("c3")}, {WHITE_KNIGHT, Sq("f5")}});
    TGlobalRegisterAccessGuard g(FindGlobalRegisterByMaterial(m_board.board));
    ASSERT_NE(g.Get(), nullptr);
    EXPECT_TRUE(g.Get()->HasRepeatedLetters());
    std::set<uint64_t> found;
    EXPECT_EQ(g.Get()->FindMaxMateIndexes(found, 10, false), 3);
    // Three entries hold 3 but two placements remain; of the pair i1 and i2 the smaller index is
    // the one listed.
    EXPECT_EQ(found, (std::set<uint64_t>{i1, i1 + 10}));
}

TEST_F(MaxMate, BrowsingStopsAtBothEnds) {
    GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess = 0;
    TGlobalRegisterAccessGuard g(FindQ());
    ASSERT_NE(g.Get(), nullptr);
    TGlobalRegister& reg = *g.Get();
    TChessboard shown(false);
    std::vector<uint64_t> order;
    for (int i = 0; i < 3; ++i) {
        // The return value is the mate length while a position is found. The two ends differ: 0
        // past the last, 0xFFFFFFFF before the first.
        EXPECT_EQ(reg.GotoNextMaxMatePosition(shown, nullptr, nullptr), 7u);
        order.push_back(reg.GetIndexWithoutPawns(shown));
    }
    EXPECT_EQ(reg.GotoNextMaxMatePosition(shown, nullptr, nullptr), 0u) << "past the last";
    const std::vector<uint64_t> sorted(m_max.begin(), m_max.end());
    EXPECT_EQ(order, sorted);
    // The failed step past the end leaves the browser on the last position, so going back shows
    // the middle one, sorted[1], and not sorted[2] again.
    EXPECT_EQ(reg.GotoPreviousMaxMatePosition(shown, nullptr, nullptr), 7u);
    EXPECT_EQ(reg.GetIndexWithoutPawns(shown), sorted[1]);
    EXPECT_EQ(reg.GotoPreviousMaxMatePosition(shown, nullptr, nullptr), 7u);
    EXPECT_EQ(reg.GetIndexWithoutPawns(shown), sorted[0]);
    EXPECT_EQ(reg.GotoPreviousMaxMatePosition(shown, nullptr, nullptr), 0xFFFFFFFFu) << "before the first";
    // A filter that no position meets skips them all and counts them.
    g_setMaxMateIndexes.clear();
    TSmallSquareList filter;
    filter.Clear();
    // None of the three positions has a man on e5, so each one is passed over and the end is
    // reached with 0.
    filter.AddUnique(Sq("e5"));
    uint32_t skipped = 0;
    EXPECT_EQ(reg.GotoNextMaxMatePosition(shown, &filter, &skipped), 0u);
    EXPECT_EQ(skipped, 3u);
    // Fresh from the end, backwards starts at the last.
    g_setMaxMateIndexes.clear();
    EXPECT_EQ(reg.GotoPreviousMaxMatePosition(shown, nullptr, nullptr), 7u);
    EXPECT_EQ(reg.GetIndexWithoutPawns(shown), sorted[2]);
}

TEST_F(MaxMate, RelatedTypes) {
    // A single entry of 16 among values of 0 to 2 makes R's maximum larger than Q's 7, so the
    // successor checks below must take the larger of the two.
    WriteBytes(Precalc("R.precalc"), PlainData(TGlobalRegister(4), 0, [](uint64_t i) { return uint8_t(i == 777 ? 16 : i % 3); }));
    TChessboard record(false);
    EXPECT_EQ(FindMaxMateOfTypeString("Q", record), 7);
    // No data file exists for B, which gives 0 and not an error.
    EXPECT_EQ(FindMaxMateOfTypeString("B", record), 0);
    // Not loaded before: unloaded again.
    EXPECT_EQ(GetGlobalRegisterCache().FindLoaded(PositionTypeCodeOfName("Q")), nullptr);
    // A pawn promotes to Q or R (B and N have no data); QR loses a man to Q or R.
    EXPECT_EQ(FindMaxMateOfSuccessorTypes(TGlobalRegister(PositionTypeCodeOfName("P")), record), 16);
    EXPECT_EQ(FindMaxMateOfSuccessorTypes(TGlobalRegister(PositionTypeCodeOfName("QR")), record), 16);
    EXPECT_EQ(FindMaxMateOfSuccessorTypes(TGlobalRegister(PositionTypeCodeOfName("Bp")), record), 0);
}

TEST_F(MaxMate, CustomSubtypesFreeTheirStaticMen) {
    // Qkp(e4)+Pe5 with a Q file: freeing the pawns leaves K+Q against K.
    Board b({{WHITE_KING, Sq("a1")}, {WHITE_QUEEN, Sq("d4")}, {BLACK_KING, Sq("h8")}, {BLACK_PAWN, Sq("e4")},
             {WHITE_PAWN, Sq("e5")}});
    const TGlobalRegister custom(1, b.board, {Sq("e5")});
    // The name carries what the subtype search depends on: the black pawn's zone in brackets and
    // the static white pawn after the plus sign.
    ASSERT_EQ(custom.m_strType, "KQkp(e4)+Pe5");
    EXPECT_EQ(FindMaxMateOfCustomSubtypes(custom, b.board, {Sq("e5")}), 7);
    TGlobalRegister noZone(1, b.board, {Sq("e5")});
    // Only the name changes, losing the zone (e4); that alone makes the search throw its message
    // as a std::string.
    noZone.m_strType = "KQkp+Pe5";
    try {
        FindMaxMateOfCustomSubtypes(noZone, b.board, {Sq("e5")});
        FAIL() << "no throw";
    } catch (const std::string& e) {
        EXPECT_EQ(e, "Not implemented yet!!!");
    }
}

TEST(NextCombination, RunsThroughEveryChoiceInOrder) {
    uint8_t a[2] = {0, 1};
    // The starting choice is entered by hand because NextCombination advances before the loop body
    // records anything. Two out of four gives six choices in all.
    std::vector<std::pair<int, int>> seen = {{0, 1}};
    while (NextCombination(4, 2, a)) seen.push_back({a[0], a[1]});
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    // The call that returns false also resets the array to zeros, which is not a valid first
    // choice; a second run would have to set {0, 1} again.
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
}

}  // namespace
