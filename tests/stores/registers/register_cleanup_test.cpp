// Memory budget, store protocol and cleanup of the temporary register.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/clock.h"
#include "register_file_util.h"
#include "stores/registers/temporary_register.h"

namespace {

constexpr uint32_t kBuckets = 0x4000;
TChessProblem* const kProblem = reinterpret_cast<TChessProblem*>(0x2000);

TChessboard PositionOf(const TChessboardRegisterItem& key) {
    struct Bytes {
        unsigned char b[sizeof(TChessboard)];
    } bytes{};
    TChessboard board = std::bit_cast<TChessboard>(bytes);
    std::memcpy(board.m_aBoard, key.m_aBoard, 64);
    board.m_byPass = 1;
    return board;
}

// The RemoveNMovers levels of each cleanup, read from registerInfo.log.
std::vector<std::vector<int>> CleanupLevels(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::vector<std::vector<int>> out;
    std::string line;
    const std::string prefix = "TAggregatedTemporaryChessboardRegister::RemoveNMovers start., msg params: ";
    while (std::getline(in, line)) {
        if (line.rfind("EmptySomeDataWhenRegisterFull started", 0) == 0) out.emplace_back();
        if (line.rfind(prefix, 0) == 0 && !out.empty()) out.back().push_back(std::stoi(line.substr(prefix.size())));
    }
    // Cleanups that removed nothing (within 64 ms, or room enough) are dropped.
    std::erase_if(out, [](const std::vector<int>& v) { return v.empty(); });
    return out;
}

class RegisterCleanup : public ::testing::Test {
protected:
    void SetUp() override {
        reg.SetBucketCount(kBuckets, false);
        reg.m_nItemLimit = 1000;
    }
    void TearDown() override {
        GetRegisterSettings().m_bRegisterInfoLog = false;
        GetRegisterServices().m_pfnIsStoppingAllThreads = nullptr;
    }
    void Fill(uint64_t first, uint64_t count, uint16_t n, bool mate) {
        for (uint64_t id = first; id < first + count; ++id) reg.InsertSquares(n, TestKey(id).m_aBoard, mate, 1, false);
    }

    TScratchStartupDir dir;
    platform::ManualClock clock{1000000};
    TAggregatedTemporaryChessboardRegister reg;
};

TEST(RegisterBudget, BucketCountPerStipulationAndBudget) {
    struct Case {
        uint16_t plies;
        uint64_t budgetMB;
        uint32_t count;
    } cases[] = {{1, 100000, 0x4000}, {14, 100000, 0x4000}, {15, 100000, 0x80000}, {22, 100000, 0x80000},
                 {23, 8192, 0x80000}, {23, 8193, 0x400000}, {41, 20000, 0x400000}};
    for (const auto& c : cases) EXPECT_EQ(ChooseTempRegBucketCount(c.plies, c.budgetMB), c.count) << c.plies << " " << c.budgetMB;
}

TEST(RegisterBudget, MemoryLimitTurnsIntoItemLimit) {
    TAggregatedTemporaryChessboardRegister r;
    r.SetMemoryLimit(1000ull << 20, 64ull << 30);
    EXPECT_EQ(r.m_nMemoryLimit, 1000ull << 20);
    EXPECT_EQ(r.m_nUsableBytes, uint64_t(double(1000ull << 20) * 0.73));
    EXPECT_EQ(r.GetItemLimit(), uint32_t(r.m_nUsableBytes / 96));
    r.SetMemoryLimit(64ull << 30, 1ull << 30);  // never above physical memory
    EXPECT_EQ(r.m_nMemoryLimit, 1ull << 30);
}

// The store protocol: room, no limit, or room won by the cleanup.
TEST_F(RegisterCleanup, StoreProtocol) {
    reg.m_nItemLimit = 0;
    Fill(0, 50, 5, true);
    EXPECT_TRUE(reg.RunStoreProtocol());  // no limit: never a cleanup
    EXPECT_EQ(reg.GetElementsIn(), 50u);

    reg.m_nItemLimit = 51;
    EXPECT_TRUE(reg.RunStoreProtocol());  // below the limit
    Fill(50, 1, 3, true);
    // Full: the cleanup drops the 3-movers, then the 5- and 4-movers, until
    // a fifth of the register is free.
    EXPECT_TRUE(reg.RunStoreProtocol());
    EXPECT_EQ(reg.GetElementsIn(), 0u);
    // Full again within 64 ms: the cleanup only restamps, the result is dropped.
    Fill(100, 51, 7, true);
    clock.Advance(10);
    EXPECT_FALSE(reg.RunStoreProtocol());
    EXPECT_EQ(reg.GetElementsIn(), 51u);
}

// A second call within 64 ms removes nothing, and does not put the next
// cleanup off: refused stores come far more often than every 64 ms.
TEST_F(RegisterCleanup, SecondCallWithin64msRemovesNothing) {
    Fill(0, 1000, 5, false);
    clock.Advance(100);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    const uint32_t after = reg.GetElementsIn();
    EXPECT_LT(after, 1000u);
    Fill(1000, 1000 - after, 7, false);
    const uint64_t tick = reg.m_nLastCleanupTick.load();
    clock.Advance(64);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.GetElementsIn(), 1000u);
    EXPECT_EQ(reg.m_nLastCleanupTick.load(), tick);
    clock.Advance(1);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_LT(reg.GetElementsIn(), 1000u);
}

TEST_F(RegisterCleanup, MemoryShortageWithRoomRemovesNothing) {
    Fill(0, 500, 3, true);
    clock.Advance(100);
    const uint64_t tick = reg.m_nLastCleanupTick.load();
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(true));
    EXPECT_EQ(reg.GetElementsIn(), 500u);
    EXPECT_EQ(reg.m_nLastCleanupTick.load(), tick);
}

// Under a memory shortage a quarter of the item limit free is room enough;
// less than that and the cleanup runs.
TEST_F(RegisterCleanup, MemoryShortageNeedsAQuarterFree) {
    const struct {
        uint32_t filled;
        bool removes;
    } cases[] = {{700, false}, {800, true}};
    for (const auto& c : cases) {
        reg.Clear(0, true);
        reg.SetBucketCount(kBuckets, false);
        Fill(0, c.filled, 5, true);
        clock.Advance(100);
        EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(true));
        EXPECT_EQ(reg.GetElementsIn() < c.filled, c.removes) << c.filled << " of 1000";
    }
}

// Once a fifth of the item limit is free the cleanup stops, although it
// removed fewer records than its count threshold: the 7-movers stay.
TEST_F(RegisterCleanup, StopsOnceAFifthIsFree) {
    Fill(0, 250, 5, true);
    Fill(250, 750, 7, true);
    clock.Advance(100);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.GetElementsIn(), 750u);
}

// Unreferenced doubtful results go first; when they are enough the main
// table is not touched.
TEST_F(RegisterCleanup, DoubtfulResultsGoFirst) {
    reg.m_nItemLimit = 10000;
    Fill(0, 100, 3, true);
    for (uint64_t id = 1000; id < 6000; ++id) reg.InsertDoubtfulBoundSquares(5, TestKey(id).m_aBoard, 0x20, 1, true);
    ASSERT_EQ(reg.GetDoubtfulElementsIn(), 5000u);
    reg.AddDoubtfulReference(0x20, 1);
    EXPECT_EQ(reg.RemoveDoubtful(0x20, 1), 0u);  // the last holder lets go: unreferenced now
    clock.Advance(100);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 0u);
    EXPECT_EQ(reg.GetElementsIn(), 100u);
    EXPECT_EQ(reg.m_bKeepShortResults.load(), 1);
}

// Few short records: they stop being kept, in the sub-registers too.
TEST_F(RegisterCleanup, KeepShortFlagClearedWhenShortRecordsAreFew) {
    Fill(0, 10, 3, true);
    Fill(10, 989, 9, true);  // the doubtful record makes it full
    reg.InsertDoubtfulBoundSquares(9, TestKey(5000).m_aBoard, 0x20, 1, true);
    reg.AddDoubtfulReference(0x20, 1);  // referenced: kept
    clock.Advance(100);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.m_bKeepShortResults.load(), 0);
    Fill(20000, 1, 3, true);
    uint16_t M = 0, NM = 0;
    EXPECT_FALSE(reg.GetBounds(TestKey(20000), &M, &NM));
    reg.InsertDoubtfulBoundSquares(3, TestKey(5001).m_aBoard, 0x20, 1, false);
    EXPECT_FALSE(reg.GetSubRegisterBounds(0x20, 1, TestKey(5001), &M, &NM));
}

TEST_F(RegisterCleanup, NoLogWhenTheSettingIsOff) {
    Fill(0, 1000, 5, true);
    clock.Advance(100);
    reg.EmptySomeDataWhenRegisterFull(false);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "registerInfo.log"));
}

TEST_F(RegisterCleanup, StopRequestEndsWithoutFailedLine) {
    GetRegisterSettings().m_bRegisterInfoLog = true;
    reg.m_pOwnerProblem = kProblem;
    GetRegisterServices().m_pfnIsStoppingAllThreads = [](const TChessProblem* p) { return p == kProblem; };
    Fill(0, 1000, 9, true);
    clock.Advance(100);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    std::ifstream in(dir.Path() / "registerInfo.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("failed"), std::string::npos);
    EXPECT_NE(text.find("EmptySomeDataWhenRegisterFull complete, msg params: 0, 0\n\t\t\tElementsIn= 0, DoubtfulElementsIn=0\n"),
              std::string::npos);
    reg.m_pOwnerProblem = nullptr;
}

// A register squeezed into a tiny budget by a search-like stream of results:
// the cleanup keeps it working, removes in the order short first, resumes
// where the last one stopped, and every bound left is one that was proven.
TEST_F(RegisterCleanup, SqueezedRegisterKeepsWorking) {
    GetRegisterSettings().m_bRegisterInfoLog = true;
    reg.m_nItemLimit = 2000;
    std::mt19937 rng(5);
    std::map<uint64_t, std::pair<uint16_t, uint16_t>> proven;  // id -> (mate, no-mate)
    uint64_t stored = 0, dropped = 0;
    for (uint64_t id = 0; id < 60000; ++id) {
        // Like a search tree: most results are short, few are long.
        const int level = std::countr_zero(uint32_t(rng()) | 0x4000u);  // 0 half the time, 1 a quarter ...
        const bool mate = rng() % 2;
        const uint16_t n = uint16_t(2 * level + 1);
        if (reg.RunStoreProtocol()) {
            reg.InsertSquares(n, TestKey(id).m_aBoard, mate, 1, false);
            proven[id] = mate ? std::pair<uint16_t, uint16_t>{n, 0} : std::pair<uint16_t, uint16_t>{0, n};
            ++stored;
        } else {
            ++dropped;
        }
        if (id % 100 == 0) clock.Advance(2);
        ASSERT_LE(reg.GetElementsIn(), 2000u);
    }
    EXPECT_GT(stored, 20000u);
    EXPECT_GT(dropped, 0u);
    // Every record left holds the bounds that were stored for it.
    uint64_t left = 0;
    for (const auto& [id, bounds] : proven) {
        uint16_t M = 0, NM = 0;
        if (!reg.GetBounds(TestKey(id), &M, &NM)) continue;
        ++left;
        ASSERT_EQ(M, bounds.first) << id;
        ASSERT_EQ(NM, bounds.second) << id;
    }
    EXPECT_EQ(left, reg.GetElementsIn());
    // Still storing: a long result after the squeeze is kept.
    clock.Advance(100);
    ASSERT_TRUE(reg.RunStoreProtocol());
    reg.InsertSquares(21, TestKey(999999).m_aBoard, true, 1, false);
    EXPECT_EQ(reg.FindSquares(21, TestKey(999999).m_aBoard, 0, 0), RegisterAnswer::kMate);

    // The order of removal: 3 while short results are kept, then (k, k-1) for
    // k = 5, 7, ... or from two below the level where the last cleanup stopped.
    const auto cleanups = CleanupLevels(dir.Path() / "registerInfo.log");
    ASSERT_GT(cleanups.size(), 3u);
    int lastLevel = 0;
    bool keepShort = true;
    for (const auto& levels : cleanups) {
        size_t i = 0;
        if (levels[0] == 3) {
            ASSERT_TRUE(keepShort) << "short results are dropped only while they are kept";
            i = 1;
        } else {
            keepShort = false;
        }
        int k = lastLevel > 6 ? lastLevel - 2 : 5;
        for (; i < levels.size(); i += 2, k += 2) {
            ASSERT_EQ(levels[i], k);
            ASSERT_LT(i + 1, levels.size());
            ASSERT_EQ(levels[i + 1], k - 1);
            lastLevel = k;
        }
    }
    EXPECT_EQ(reg.GetLastNMoverLevel(), lastLevel);
    EXPECT_GT(lastLevel, 5);
}

TEST_F(RegisterCleanup, SeedStoresKnownMates) {
    const TChessboard pos = PositionOf(TestKey(1));
    SeedTemporaryRegister(reg, pos, std::set<TKnownMatePosition>{});
    EXPECT_EQ(reg.GetElementsIn(), 0u);
    std::set<TKnownMatePosition> known;
    for (uint64_t id : {10, 11}) {
        TKnownMatePosition k{};
        std::memcpy(k.m_aBoard, TestKey(id).m_aBoard, 64);
        k.m_shMoves = uint16_t(id - 4);
        known.insert(k);
    }
    SeedTemporaryRegister(reg, pos, known);
    EXPECT_EQ(reg.FindSquares(6, TestKey(10).m_aBoard, 0, 0), RegisterAnswer::kMate);
    EXPECT_EQ(reg.FindSquares(7, TestKey(11).m_aBoard, 0, 0), RegisterAnswer::kMate);
    EXPECT_EQ(reg.FindSquares(6, TestKey(11).m_aBoard, 0, 0), RegisterAnswer::kNothing);
    EXPECT_EQ(reg.FindSquares(7, TestKey(1).m_aBoard, 0, 0), RegisterAnswer::kNothing);
}

// Only one cleanup runs at a time: the others store anyway, and the register
// stays usable for every thread (run under the thread sanitizer too).
TEST(RegisterCleanupThreads, ConcurrentStoresWithCleanups) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(kBuckets, false);
    reg.m_nItemLimit = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&reg, t] {
            for (uint64_t i = 0; i < 20000; ++i) {
                const uint64_t id = uint64_t(t) << 32 | i;
                if (reg.RunStoreProtocol()) reg.InsertSquares(uint16_t(2 * (i % 6) + 1), TestKey(id).m_aBoard, i % 2, 1, false);
                if (i % 997 == 0) reg.InsertDoubtfulBoundSquares(5, TestKey(id).m_aBoard, 0x20, uint32_t(t + 1), true);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_FALSE(IsRegisterCleanupRunning());
    // The counts follow the tables through the concurrent removals.
    EXPECT_EQ(reg.GetMap().CountRecords(), reg.TTemporaryChessboardRegister<0>::GetElementsIn());
}

}  // namespace
