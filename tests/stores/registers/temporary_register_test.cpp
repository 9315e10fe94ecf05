// Find answers, store repairs, removals and clears of the temporary registers.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "register_test_util.h"
#include "stores/registers/temporary_register.h"

namespace {

constexpr uint32_t kBuckets = 0x4000;
// The two words together form the key of a sub-register, and a lookup must give both unchanged to
// reach what was stored under them.
constexpr uint32_t K = 0x20, P = 0x7;  // a heuristics mask and parameter word

// ---------------------------------------------------------------- answers

TEST(RegisterAnswers, FindMembersOnStoredBounds) {
    using namespace RegisterAnswer;
    // M is the mate field and NM the no-mate field of a record, and a 0 there means nothing is
    // known. The order of the checks matters: NM >= n answers no-mate before M <= n can answer
    // mate. With M=5 and NM=3, n=3 gives kNoMate although a mate is stored, and n=5 gives kMate
    // because 3 < 5 and 5 <= 5.
    struct Case {
        bool found;
        uint16_t M, NM, n, m;
        uint8_t entry, noMate, bounds, longer;
    } cases[] = {
        // found M  NM  n  m   FindEntry NoMate  Bounds  Longer
        {false, 0, 0, 5, 1, kNothing, kNothing, kNothing, kNothing},
        {true, 5, 3, 3, 1, kNoMate, kNoMate, kNoMate, kNoMate},      // NM >= n first
        {true, 5, 3, 5, 1, kMate, kNothing, kMate, kMate},           // M <= n
        {true, 5, 3, 7, 1, kMate, kNothing, kMate, kMate},
        {true, 5, 3, 1, 1, kNoMate, kNoMate, kNoMate, kNoMate},
        {true, 0, 3, 5, 1, kNothing, kNothing, kNoMate, kNothing},   // no-mate too short, no mate
        {true, 9, 0, 7, 7, kNothing, kNothing, kMate, kLongerMate},  // longer mate, n >= m
        {true, 9, 0, 7, 9, kNothing, kNothing, kMate, kNothing},     // n < m
        {true, 9, 0, 7, 11, kNothing, kNothing, kNoMate, kNothing},  // bounds: M < m
        {true, 0, 0, 1, 1, kNothing, kNothing, kNoMate, kNothing},
        {true, 65535, 65533, 65535, 1, kMate, kNothing, kMate, kMate},  // unsigned 16-bit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "M=" << c.M << " NM=" << c.NM << " n=" << c.n << " m=" << c.m);
        EXPECT_EQ(FindEntry(c.found, c.M, c.NM, c.n), c.entry);
        EXPECT_EQ(FindNoMateEntry(c.found, c.M, c.NM, c.n), c.noMate);
        EXPECT_EQ(FindEntryWithBounds(c.found, c.M, c.NM, c.n, c.m), c.bounds);
        EXPECT_EQ(FindEntryWithLongerMate(c.found, c.M, c.NM, c.n, c.m), c.longer);
    }
}

// The register answers as the pure rules do, for records stored in it.
TEST(RegisterAnswers, RegisterAgreesWithRules) {
    TTemporaryChessboardRegister<0> reg;
    reg.ResizeTable(kBuckets, false);
    // The fixed seed gives the same bounds on every run, so a failing id can be reproduced.
    std::mt19937 rng(7);
    for (uint64_t id = 0; id < 300; ++id) {
        // About a quarter of the records carry no mate; the others get a mate of 1 to 20.
        const uint16_t M = uint16_t(rng() % 4 == 0 ? 0 : rng() % 20 + 1);
        // With a mate, the remainder keeps NM in 0 to M - 1, so the two fields never contradict
        // each other. Without one, NM is at least 1, so each id stores a record and found is true
        // for it.
        const uint16_t NM = uint16_t(M ? rng() % M : rng() % 20 + 1);
        const auto key = TestKey(id);
        // Despite the method's name, the last argument picks the field: true writes the mate
        // bound, false the no-mate bound.
        if (M) reg.InsertNoMate(M, key, true);
        if (NM) reg.InsertNoMate(NM, key, false);
        // Bounds reach 20 at most, so n runs from 0 to 21 and covers lookups below, on and above
        // each stored value.
        for (uint16_t n = 0; n < 22; ++n)
            for (uint16_t m : {uint16_t(1), uint16_t(7), uint16_t(15)}) {
                const bool found = M || NM;
                ASSERT_EQ(reg.FindEntry(n, key, key.GetHash()), RegisterAnswer::FindEntry(found, M, NM, n));
                ASSERT_EQ(reg.FindNoMateEntry(n, key, key.GetHash()), RegisterAnswer::FindNoMateEntry(found, M, NM, n));
                ASSERT_EQ(reg.FindEntryWithBounds(n, m, key, key.GetHash()), RegisterAnswer::FindEntryWithBounds(found, M, NM, n, m));
                ASSERT_EQ(reg.FindEntryWithLongerMate(n, m, key, key.GetHash()),
                          RegisterAnswer::FindEntryWithLongerMate(found, M, NM, n, m));
            }
    }
}

// ResizeTable is not called here. A store must then be dropped without raising the count, and a
// lookup must answer kNothing instead of expecting buckets.
TEST(RegisterAnswers, UnsizedTableStoresNothingAndAnswersNothing) {
    TTemporaryChessboardRegister<0> reg;
    const auto key = TestKey(1);
    reg.InsertSquares(5, key.m_aBoard, true, 1, false);
    EXPECT_EQ(reg.GetElementsIn(), 0u);
    EXPECT_EQ(reg.FindEntry(5, key, key.GetHash()), RegisterAnswer::kNothing);
}

// ---------------------------------------------------------------- stores

struct Store {
    uint16_t n;
    bool mate;
};

// Two bounds conflict when the no-mate reaches the mate, as with 5 and 5. In passes 0 and 1
// without SafeMode the no-mate is cut to mate - 2, so 5 becomes 3, whichever of the two came
// first. For a mate of 1 the result is 0, not a wrapped negative number. In pass 2 or under
// SafeMode both bounds stay as stored and a message goes out.
TEST(RegisterInsert, RepairRules) {
    struct Case {
        const char* name;
        std::vector<Store> stores;
        uint8_t pass;
        bool safeMode;
        uint16_t M, NM;
        bool reported;
    } cases[] = {
        {"new mate", {{7, true}}, 1, false, 7, 0, false},
        {"new no-mate", {{6, false}}, 1, false, 0, 6, false},
        {"shorter mate wins", {{7, true}, {5, true}}, 1, false, 5, 0, false},
        {"longer mate ignored", {{7, true}, {5, true}, {9, true}}, 1, false, 5, 0, false},
        {"no-mate only rises", {{6, false}, {4, false}}, 1, false, 0, 6, false},
        {"first pass repairs", {{5, false}, {5, true}}, 1, false, 5, 3, false},
        {"repair of mate 1", {{1, false}, {1, true}}, 1, false, 1, 0, false},
        {"no-mate after mate repaired", {{5, true}, {7, false}}, 1, false, 5, 3, false},
        {"pass 0 repairs too", {{5, false}, {5, true}}, 0, false, 5, 3, false},
        {"second pass reports", {{5, false}, {5, true}}, 2, false, 5, 5, true},
        {"SafeMode reports", {{5, false}, {5, true}}, 1, true, 5, 5, true},
        {"no conflict, no report", {{3, false}, {5, true}}, 2, false, 5, 3, false},
    };
    // The message hook is a lambda without captures, so whatever it reads or writes needs static
    // storage.
    static std::vector<std::string> posted;
    static TTemporaryChessboardRegister<0>* current = nullptr;
    static bool lockFreeWhenPosted = true;
    GetRegisterServices().m_pfnPostMessage = [](const char* caption, const std::string& text) {
        posted.push_back(std::string(caption) + "|" + text);
        // No register lock may be held while the message goes out.
        lockFreeWhenPosted = lockFreeWhenPosted && current->GetTableLock().IsFree();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by all cases, so a message left from an earlier one would count as a
        // report of this one.
        posted.clear();
        TTemporaryChessboardRegister<0> reg;
        // The hook looks at the lock through this pointer, so it must name the live register
        // before the first store can post.
        current = &reg;
        reg.ResizeTable(kBuckets, false);
        const auto key = TestKey(42);
        for (const auto& s : c.stores) reg.InsertSquares(s.n, key.m_aBoard, s.mate, c.pass, c.safeMode);
        uint16_t M = 0, NM = 0;
        // GetBounds hands out the raw fields. FindEntry would not do here, because its answer
        // cannot tell a no-mate of 3 from one of 4.
        ASSERT_TRUE(reg.GetBounds(key, &M, &NM));
        EXPECT_EQ(M, c.M);
        EXPECT_EQ(NM, c.NM);
        // However many stores a case makes, they share one key and must merge into a single
        // record.
        EXPECT_EQ(reg.GetElementsIn(), 1u);
        EXPECT_EQ(!posted.empty(), c.reported);
        if (c.reported) {
            EXPECT_NE(posted[0].find("Error|"), std::string::npos);
            // The text shows the store that met the conflict and the fields after it. Both fields
            // read 5 because a reported conflict is not repaired.
            EXPECT_NE(posted[0].find("\n\nnMoves=5, bThereIsMate=1\nMovesMate=5, MovesNoMate=5"), std::string::npos) << posted[0];
        }
    }
    EXPECT_TRUE(lockFreeWhenPosted);
    // The hook is set in the services and not in one register, so it would outlast this test and
    // write into its statics.
    GetRegisterServices().m_pfnPostMessage = nullptr;
}

// Each of the five keys gets a no-mate of 7 and then a mate of 5 in pass 2, which is a conflict
// that gets reported. The first one posts and mutes the other four until a clear starts a new run.
TEST(RegisterInsert, ConflictReportedOncePerRun) {
    static int posted = 0;
    GetRegisterServices().m_pfnPostMessage = [](const char*, const std::string&) { ++posted; };
    TTemporaryChessboardRegister<0> reg;
    reg.ResizeTable(kBuckets, false);
    for (uint64_t id = 0; id < 5; ++id) {
        const auto key = TestKey(id);
        reg.InsertSquares(7, key.m_aBoard, false, 2, false);
        reg.InsertSquares(5, key.m_aBoard, true, 2, false);
    }
    EXPECT_EQ(posted, 1);
    reg.Clear(true, nullptr, true, UINT64_MAX);  // a new run
    const auto key = TestKey(9);
    reg.InsertSquares(7, key.m_aBoard, false, 2, false);
    reg.InsertSquares(5, key.m_aBoard, true, 2, false);
    EXPECT_EQ(posted, 2);
    // Switched off by the setting.
    GetRegisterServices().m_bCheckTempRegCoherency = false;
    // This clear is needed for the check to mean anything. Without it the report of the last run
    // would still mute the next one, and the count would stay at 2 whatever the setting.
    reg.Clear(true, nullptr, true, UINT64_MAX);
    reg.InsertSquares(7, key.m_aBoard, false, 2, false);
    reg.InsertSquares(5, key.m_aBoard, true, 2, false);
    EXPECT_EQ(posted, 2);
    // Switch the check on again, since the setting lives in the services and later tests that
    // expect a report depend on it.
    GetRegisterServices().m_bCheckTempRegCoherency = true;
    GetRegisterServices().m_pfnPostMessage = nullptr;
}

// With the flag off, the main store drops results of 1 and 3 moves and takes those from 4 upwards.
// With it on, short results are stored too.
TEST(RegisterInsert, KeepShortFlag) {
    struct Case {
        bool keepShort;
        uint16_t n;
        bool stored;
    } cases[] = {{true, 1, true}, {true, 3, true}, {false, 1, false}, {false, 3, false}, {false, 4, true}, {false, 5, true}};
    for (const auto& c : cases) {
        TTemporaryChessboardRegister<0> reg;
        reg.ResizeTable(kBuckets, false);
        reg.m_bKeepShortResults = c.keepShort;
        const auto key = TestKey(3);
        reg.InsertSquares(c.n, key.m_aBoard, true, 1, false);
        EXPECT_EQ(reg.GetElementsIn(), c.stored ? 1u : 0u) << c.keepShort << " " << c.n;
    }
}

// The entry count after a resize: the records kept by a rehash stay
// counted, an emptied table counts none.
TEST(RegisterResize, EntryCountFollowsWhatTheTableKept) {
    // The first two cases keep the data, once with an unchanged and once with a doubled bucket
    // count. The other two drop it, so a counter that is reset or carried over at the wrong moment
    // shows up in one of them.
    struct Case {
        const char* name;
        uint32_t count;
        bool keepData;
        uint32_t entries;
    } cases[] = {
        {"same count, kept", kBuckets, true, 40},
        {"rehashed", kBuckets * 2, true, 40},
        {"same count, emptied", kBuckets, false, 0},
        {"new count, emptied", kBuckets / 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAggregatedTemporaryChessboardRegister reg;
        reg.SetBucketCount(kBuckets, true);
        // The qualified call reads the counter of the main table alone. The aggregated
        // GetElementsIn also adds the entries of the sub-registers.
        EXPECT_EQ(reg.TTemporaryChessboardRegister<0>::GetElementsIn(), 0u);
        for (uint64_t id = 0; id < 40; ++id) reg.InsertSquares(5, TestKey(id).m_aBoard, true, 1, false);
        ASSERT_EQ(reg.TTemporaryChessboardRegister<0>::GetElementsIn(), 40u);
        ASSERT_TRUE(reg.SetBucketCount(c.count, c.keepData));
        EXPECT_EQ(reg.TTemporaryChessboardRegister<0>::GetElementsIn(), c.entries);
        // The map's own count is compared with the same number, so a rehash that loses records but
        // leaves the counter alone would still be noticed.
        EXPECT_EQ(reg.GetMap().CountRecords(), c.entries);
    }
}

// The statistics that choose which record arrays a clear frees see every
// vector bucket, wherever it lies among stretches of empty ones.
TEST(RegisterBucketStatistics, SeesEveryVectorBucket) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(kBuckets, false);
    // The chosen buckets are the first two, the pair on both sides of 1,024, one in the middle of
    // an empty stretch and the last one, where a scan that skips in steps could miss one.
    const uint32_t vectorBuckets[] = {0, 1, 1023, 1024, 5000, kBuckets - 1};
    uint64_t id = 0;
    // Nine records are one more than a block holds, so each of these buckets turns into a vector.
    // StoreRecord writes straight into the bucket, which puts the records at a chosen place
    // regardless of their hash.
    for (uint32_t bucket : vectorBuckets)
        for (int i = 0; i < 9; ++i) TRegisterBucket::StoreRecord(reg.GetMap().BucketAt(bucket), TestKey(id++), 1);
    // Blocks (eight records at most) are no vectors.
    for (int i = 0; i < 8; ++i) TRegisterBucket::StoreRecord(reg.GetMap().BucketAt(3000), TestKey(id++), 1);
    const TRegisterBucketStatistics stats = reg.CollectBucketStatistics(0);
    // Six buckets are expected. Counting bucket 3000 with its eight records would give seven.
    EXPECT_EQ(stats.m_nVectorBuckets, std::size(vectorBuckets));
    EXPECT_GE(stats.m_nTotalCapacity, 9 * std::size(vectorBuckets));  // pooled arrays may be larger
    EXPECT_TRUE(reg.Clear(0, true));
}

TEST(RegisterInsert, OutOfMemoryDropsRecordAndReleasesLocks) {
    platform::ManualClock clock(1000);
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(kBuckets, false);
    const auto key = TestKey(77);
    // Time moves on after the register has been set up, so a cleanup tick equal to Now() can only
    // come from the failing store below.
    clock.Advance(1000);
    // The injected failure hits the next allocation, which the store needs for its record; -1
    // switches the injection off again.
    SetRegisterAllocationFailureAfter(0, 1);
    reg.InsertSquares(5, key.m_aBoard, true, 1, false);
    SetRegisterAllocationFailureAfter(-1);
    EXPECT_EQ(reg.GetElementsIn(), 0u);
    // A store that gives up halfway must still let go of the table lock, or the next resize or
    // clear would wait for it forever.
    EXPECT_TRUE(reg.GetTableLock().IsFree());
    EXPECT_EQ(reg.m_nLastCleanupTick.load(), clock.Now()) << "the failed store ran the cleanup";
    // The bucket byte was released: the same bucket works again.
    reg.InsertSquares(5, key.m_aBoard, true, 1, false);
    EXPECT_EQ(reg.FindSquares(5, key.m_aBoard, 0, 0), RegisterAnswer::kMate);
}

// ---------------------------------------------------------------- removals

TEST(RegisterRemoveNMovers, BoundsOfBothInstances) {
    // A record goes when its mate is no longer than n and its no-mate is within the bound, which
    // is n in the main table and n - 2 in a sub-register. For M=0, NM=4, n=5 the main table
    // removes it because 4 <= 5, while the sub-register keeps it because 4 > 3.
    struct Case {
        uint16_t M, NM, n;
        bool removedMain, removedSub;
    } cases[] = {
        {5, 3, 5, true, true},    // sub: NM 3 <= n - 2
        {5, 5, 5, true, false},   // sub keeps the costly no-mate of n
        {0, 4, 5, true, false},   // NM n - 1 kept in the sub
        {3, 0, 3, true, true},
        {0, 1, 3, true, true},
        {7, 0, 5, false, false},  // mate longer than n
        {0, 1, 1, true, false},   // n < 2: the sub bound is 0
        {1, 0, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "M=" << c.M << " NM=" << c.NM << " n=" << c.n);
        TTemporaryChessboardRegister<0> main;
        TTemporaryChessboardRegister<1> sub;
        main.ResizeTable(kBuckets, false);
        sub.ResizeTable(kBuckets, false);
        const auto key = TestKey(5);
        // InsertNoMate stores the two bounds as given. InsertSquares in pass 1 would repair 5 and
        // 5 to a no-mate of 3, and the sub-register would then remove the record that the second
        // case expects it to keep.
        if (c.M) main.InsertNoMate(c.M, key, true), sub.InsertNoMate(c.M, key, true);
        if (c.NM) main.InsertNoMate(c.NM, key, false), sub.InsertNoMate(c.NM, key, false);
        EXPECT_EQ(main.RemoveNMovers(c.n), c.removedMain ? 1u : 0u);
        EXPECT_EQ(sub.RemoveNMovers(c.n), c.removedSub ? 1u : 0u);
        // The counter must fall by exactly what the removal returned, so both are checked.
        EXPECT_EQ(main.GetElementsIn(), c.removedMain ? 0u : 1u);
        EXPECT_EQ(sub.GetElementsIn(), c.removedSub ? 0u : 1u);
    }
}

// ---------------------------------------------------------------- aggregated

struct Aggregated : ::testing::Test {
    TAggregatedTemporaryChessboardRegister reg;
    void SetUp() override {
        reg.SetBucketCount(kBuckets, false);
        // With a limit of 0 no doubtful result is stored, so the fixture sets one that its tests
        // do not reach.
        reg.m_nItemLimit = 1000000;
    }
    // The injection is not tied to one register. Resetting it here also covers a test that leaves
    // early through a failed ASSERT.
    void TearDown() override { SetRegisterAllocationFailureAfter(-1); }
    // Returns a pointer into a key that the fixture keeps until the test ends. Calling it again
    // with the same id adds another copy with the same squares, so stores and lookups may each ask
    // for their own.
    const uint8_t* Sq(uint64_t id) {
        keys.push_back(TestKey(id));
        return keys.back().m_aBoard;
    }
    // A deque leaves its elements in place when it grows at the end. With a vector, a later Sq
    // call could move the keys and leave earlier pointers dangling.
    std::deque<TChessboardRegisterItem> keys;
};

// The main table is asked first and the sub-register only when it gives no answer. Position 2 has
// a no-mate of 5 in the main table and a doubtful 7: n=5 is answered by the first, while for n=7
// the 5 is too short and the 7 makes it kDoubtful.
TEST_F(Aggregated, DoubtfulAnswers) {
    reg.InsertDoubtfulSquares(7, Sq(1), K, P);
    reg.InsertSquares(5, Sq(2), false, 1, false);  // main: no-mate 5
    reg.InsertDoubtfulSquares(7, Sq(2), K, P);
    reg.InsertSquares(5, Sq(3), true, 1, false);  // main: mate 5
    struct Case {
        uint64_t id;
        uint16_t n;
        uint32_t heur, params;
        uint8_t answer;
    } cases[] = {
        {1, 5, K, P, RegisterAnswer::kDoubtful},
        {1, 7, K, P, RegisterAnswer::kDoubtful},
        {1, 5, K, 0, RegisterAnswer::kNothing},  // another key
        {1, 5, 0, P, RegisterAnswer::kNothing},
        {1, 9, K, P, RegisterAnswer::kNothing},  // beyond the doubtful bound
        {2, 5, K, P, RegisterAnswer::kNoMate},   // the main table wins
        {2, 7, K, P, RegisterAnswer::kDoubtful},
        {3, 5, K, P, RegisterAnswer::kMate},
        {4, 5, K, P, RegisterAnswer::kNothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reg.FindSquares(c.n, Sq(c.id), c.heur, c.params), c.answer) << c.id << " n=" << c.n << " h=" << c.heur;
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 2u);
    // The total adds main and doubtful entries, so position 2, which is stored in both, counts
    // twice.
    EXPECT_EQ(reg.GetElementsIn(), 4u);
}

TEST_F(Aggregated, FindWithLongerMateAndShortest) {
    reg.InsertSquares(9, Sq(1), true, 1, false);
    reg.InsertSquares(5, Sq(2), true, 1, false);
    reg.InsertDoubtfulSquares(7, Sq(3), K, P);
    // The stored mate of 9 is longer than n=7, and n >= m holds for m=7, so the longer mate is
    // reported. With m=9 in the next call n < m, and the answer is kNothing.
    EXPECT_EQ(reg.FindWithLongerMateSquares(7, 7, Sq(1), K, P), RegisterAnswer::kLongerMate);
    EXPECT_EQ(reg.FindWithLongerMateSquares(7, 9, Sq(1), K, P), RegisterAnswer::kNothing);
    EXPECT_EQ(reg.FindWithLongerMateSquares(7, 1, Sq(3), K, P), RegisterAnswer::kDoubtful);
    // The search starts at n and goes down by two while the answer is still a mate. For position
    // 2, with its mate of 5, it passes 9, 7 and 5 and returns 5. A result of -2 means that nothing
    // was found at n, and -1 that the answer there was doubtful.
    struct Case {
        uint64_t id;
        uint16_t n;
        int16_t shortest;
    } cases[] = {{2, 9, 5}, {2, 5, 5}, {2, 3, -2}, {1, 9, 9}, {4, 9, -2}, {3, 5, -1}};
    for (const auto& c : cases) EXPECT_EQ(reg.FindShortestMateSquares(c.n, Sq(c.id), K, P), c.shortest) << c.id << " " << c.n;
    // A mate of 1 lets the walk reach its lowest step, where it has to stop instead of going below
    // zero.
    reg.InsertSquares(1, Sq(5), true, 1, false);
    EXPECT_EQ(reg.FindShortestMateSquares(9, Sq(5), K, P), 1);
}

TEST_F(Aggregated, FindDoubtfulLooksOnlyInTheSubRegister) {
    // This no-mate of 5 would answer the lookups for position 1 if the main table were consulted,
    // so kDoubtful proves that it is not.
    reg.InsertSquares(5, Sq(1), false, 1, false);
    EXPECT_EQ(reg.FindDoubtfulSquares(5, 1, Sq(1), K, P), RegisterAnswer::kDoubtful);  // no sub-register
    reg.InsertDoubtfulSquares(7, Sq(2), K, P);
    EXPECT_EQ(reg.FindDoubtfulSquares(5, 1, Sq(2), K, P), RegisterAnswer::kNoMate);
    EXPECT_EQ(reg.FindDoubtfulSquares(9, 1, Sq(2), K, P), RegisterAnswer::kNoMate);  // by bounds: M 0 < m
    EXPECT_EQ(reg.FindDoubtfulSquares(5, 1, Sq(1), K, P), RegisterAnswer::kDoubtful);  // absent there
    // The last argument false selects the mate field; the no-mate of 7 stored before stays in the
    // record.
    reg.InsertDoubtfulBoundSquares(11, Sq(2), K, P, false);  // raises the mate field
    // The no-mate of 7 is too short for n=9, and the mate field of 11 is not below m=11, so the
    // bounds answer mate.
    EXPECT_EQ(reg.FindDoubtfulSquares(9, 11, Sq(2), K, P), RegisterAnswer::kMate);
}

TEST_F(Aggregated, FindNeverAnswers253) {
    // Mates stored under heuristics come back only as mates of the main table
    // or not at all; every answer is one of 0, 1, 254, 255.
    std::mt19937 rng(3);
    // Only 40 positions share 400 rounds, so many stores meet an existing record and many lookups
    // find one.
    for (int i = 0; i < 400; ++i) {
        const uint64_t id = rng() % 40;
        const uint16_t n = uint16_t(rng() % 12 + 1);
        switch (rng() % 4) {
            case 0: reg.InsertSquares(n, Sq(id), rng() % 2, 1, false); break;
            case 1: reg.InsertDoubtfulSquares(n, Sq(id), K, P); break;
            case 2: reg.InsertDoubtfulBoundSquares(n, Sq(id), K, P, rng() % 2); break;
            default: break;
        }
        const uint8_t a = reg.FindSquares(uint16_t(rng() % 14), Sq(rng() % 40), rng() % 2 ? K : 0, P);
        ASSERT_TRUE(a == 0 || a == 1 || a == 254 || a == 255) << int(a);
    }
}

// The key made of two zeros stands for a lookup without heuristics, which uses the main table
// alone. If these stores went through, the no-mate of 7 would cover n=5 and the lookup below would
// answer kDoubtful.
TEST_F(Aggregated, KeyZeroSubRegisterIsNeverStored) {
    reg.InsertDoubtfulSquares(7, Sq(1), 0, 0);
    reg.InsertDoubtfulBoundSquares(7, Sq(1), 0, 0, true);
    EXPECT_EQ(reg.GetSubRegisterCount(), 0u);
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 0u);
    EXPECT_EQ(reg.FindSquares(5, Sq(1), 0, 0), RegisterAnswer::kNothing);
    EXPECT_EQ(reg.RemoveDoubtful(0, 0), 0u);
}

// With keep-short off, a doubtful no-mate of 3 is skipped but one of 1 is kept, unlike in the main
// store, where both are dropped. A bound for the mate field is not filtered at 3.
TEST_F(Aggregated, DoubtfulStoreRules) {
    struct Case {
        const char* name;
        uint32_t itemLimit;
        bool keepShort;
        uint16_t n;
        bool noMateField;
        bool stored;
    } cases[] = {
        {"stored", 1000, true, 7, true, true},
        {"item limit 0 stores nothing", 0, true, 7, true, false},
        {"keep-short off skips 3", 1000, false, 3, true, false},
        {"keep-short off keeps 1", 1000, false, 1, true, true},
        {"bound of the mate field of 3 kept", 1000, false, 3, false, true},
    };
    for (const auto& c : cases) {
        // Each case needs its own limit and flag, so it uses a fresh register and takes nothing
        // but the keys from the fixture.
        TAggregatedTemporaryChessboardRegister r;
        r.SetBucketCount(kBuckets, false);
        r.m_nItemLimit = c.itemLimit;
        r.m_bKeepShortResults = c.keepShort;
        r.InsertDoubtfulBoundSquares(c.n, Sq(1), K, P, c.noMateField);
        EXPECT_EQ(r.GetDoubtfulElementsIn(), c.stored ? 1u : 0u) << c.name;
    }
    // The main store itself ignores the item limit (the store protocol checks it).
    TAggregatedTemporaryChessboardRegister r;
    r.SetBucketCount(kBuckets, false);
    r.m_nItemLimit = 0;
    r.InsertSquares(7, Sq(1), true, 1, false);
    EXPECT_EQ(r.GetElementsIn(), 1u);
}

TEST_F(Aggregated, DoubtfulStoreOutOfMemoryAddsNoSubRegister) {
    SetRegisterAllocationFailureAfter(0, 1000);
    reg.InsertDoubtfulSquares(7, Sq(1), K, P);
    SetRegisterAllocationFailureAfter(-1);
    // A failed store must not leave an empty sub-register behind. The same store is repeated below
    // to show that the key can still be used.
    EXPECT_EQ(reg.GetSubRegisterCount(), 0u);
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 0u);
    EXPECT_EQ(reg.FindSquares(5, Sq(1), K, P), RegisterAnswer::kNothing);
    reg.InsertDoubtfulSquares(7, Sq(1), K, P);
    EXPECT_EQ(reg.FindSquares(5, Sq(1), K, P), RegisterAnswer::kDoubtful);
}

// RemoveDoubtful either lowers a positive reference count or, at zero, removes the entries, but
// never both in one call. One reference therefore takes two calls: the first returns 0 and the
// second removes all five.
TEST_F(Aggregated, ReferenceCountsKeepDoubtfulResults) {
    for (uint64_t id = 0; id < 5; ++id) reg.InsertDoubtfulSquares(7, Sq(id), K, P);
    reg.AddDoubtfulReference(K, P);
    EXPECT_EQ(reg.GetReferenceCount(K, P), 1);
    EXPECT_EQ(reg.RemoveDoubtful(K, P), 0u);  // referenced: only the count drops
    EXPECT_EQ(reg.GetReferenceCount(K, P), 0);
    EXPECT_EQ(reg.FindSquares(5, Sq(0), K, P), RegisterAnswer::kDoubtful);
    EXPECT_EQ(reg.RemoveDoubtful(K, P), 5u);
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 0u);
    EXPECT_EQ(reg.FindSquares(5, Sq(0), K, P), RegisterAnswer::kNothing);
    EXPECT_EQ(reg.GetSubRegisterCount(), 1u);  // emptied, still there
    EXPECT_EQ(reg.RemoveDoubtful(K, P), 0u);
}

// RemoveAllDoubtful goes through the keys that have a reference count on record and removes those
// whose count is 0. K gets such a record by being referenced and released, K + 1 has none, and K +
// 2 is still in use.
TEST_F(Aggregated, RemoveAllDoubtfulVisitsUnreferencedKeys) {
    reg.InsertDoubtfulSquares(7, Sq(1), K, P);
    reg.InsertDoubtfulSquares(7, Sq(2), K, P);
    reg.InsertDoubtfulSquares(7, Sq(3), K + 1, P);  // never referenced: not visited
    reg.InsertDoubtfulSquares(7, Sq(4), K + 2, P);
    reg.AddDoubtfulReference(K, P);
    reg.RemoveDoubtful(K, P);                        // count 1 -> 0
    reg.AddDoubtfulReference(K + 2, P);              // count 1
    EXPECT_EQ(reg.RemoveAllDoubtful(), 2u);          // only K (count 0)
    // What stays is the one entry under K + 1 and the one under K + 2.
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 2u);
    EXPECT_EQ(reg.GetReferenceCount(K + 2, P), 1);
}

TEST_F(Aggregated, RemoveNMoversOfMainAndSubRegisters) {
    reg.InsertSquares(5, Sq(1), true, 1, false);
    reg.InsertSquares(7, Sq(2), true, 1, false);
    reg.InsertDoubtfulSquares(5, Sq(3), K, P);  // (0, 5): kept by the sub bound n - 2
    reg.InsertDoubtfulSquares(3, Sq(4), K, P);  // (0, 3): removed
    // The result adds up both kinds of table: the mate of 5 from the main table and the no-mate of
    // 3 from the sub-register, since 3 <= 5 - 2. The mate of 7 and the doubtful 5 remain.
    EXPECT_EQ(reg.RemoveNMovers(5), 2u);
    EXPECT_EQ(reg.GetElementsIn(), 2u);
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 1u);
}

TEST_F(Aggregated, RemoveNMoversStopsBetweenSubRegistersWhenStopping) {
    static bool stopping = false;
    GetRegisterServices().m_pfnIsStoppingAllThreads = [](const TChessProblem*) { return stopping; };
    reg.m_pOwnerProblem = reinterpret_cast<TChessProblem*>(&reg);  // any non-null problem
    reg.InsertSquares(3, Sq(1), true, 1, false);
    // A no-mate of 1 just meets the sub bound 3 - 2, so only the stop request can keep this entry
    // in the first call.
    reg.InsertDoubtfulSquares(1, Sq(2), K, P);
    stopping = true;
    // The main table is finished before the stop request takes effect. A later call picks up the
    // sub-registers that were left out.
    EXPECT_EQ(reg.RemoveNMovers(3), 1u);  // main table only
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 1u);
    stopping = false;
    EXPECT_EQ(reg.RemoveNMovers(3), 1u);
    reg.m_pOwnerProblem = nullptr;
    GetRegisterServices().m_pfnIsStoppingAllThreads = nullptr;
}

TEST_F(Aggregated, ClearModes) {
    // Mode 1 empties the main table but keeps its array and the doubtful results. Mode 0 empties
    // everything and gives up the array and the sub-registers. Mode -1 drops the sub-registers
    // alone and leaves the three main entries.
    struct Case {
        int mode;
        uint32_t entries, doubtful;
        size_t subs;
        bool mainArray;
    } cases[] = {{1, 0, 2, 1, true}, {0, 0, 0, 0, false}, {-1, 3, 0, 0, true}};
    for (const auto& c : cases) {
        TAggregatedTemporaryChessboardRegister r;
        r.SetBucketCount(kBuckets, false);
        r.m_nItemLimit = 1000;
        for (uint64_t id = 0; id < 3; ++id) r.InsertSquares(7, Sq(id), true, 1, false);
        r.InsertDoubtfulSquares(7, Sq(10), K, P);
        r.InsertDoubtfulSquares(7, Sq(11), K, P);
        r.AddDoubtfulReference(K, P);
        // Set to 0 first, so that a value of 1 after the clear can only have come from the clear.
        r.m_bKeepShortResults = 0;
        EXPECT_TRUE(r.Clear(c.mode, true));
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(r.GetElementsIn(), c.entries + c.doubtful);
        EXPECT_EQ(r.GetDoubtfulElementsIn(), c.doubtful);
        EXPECT_EQ(r.GetSubRegisterCount(), c.subs);
        EXPECT_EQ(r.GetMap().HasArray(), c.mainArray);
        EXPECT_EQ(r.GetReferenceCount(K, P), 1);  // reference counts stay
        EXPECT_TRUE(r.m_Lock.IsFree());
        if (c.mode >= 0) {
            EXPECT_EQ(r.m_bKeepShortResults.load(), 1);  // re-armed by the clear
        }
        // Usable again after every mode.
        r.SetBucketCount(kBuckets, true);
        r.InsertSquares(7, Sq(20), true, 1, false);
        EXPECT_EQ(r.FindSquares(7, Sq(20), 0, 0), RegisterAnswer::kMate);
    }
}

TAggregatedTemporaryChessboardRegister* g_pClearing = nullptr;
int g_nHookCalls = 0;
bool g_bReentryRefused = true;

TEST(AggregatedClear, ReentryFromProgressHookIsRefused) {
    // Each tick read moves the clock 600 ms, so the hook is due every 1,024 buckets.
    struct SteppingClock : platform::TickSource {
        // Now() is const but has to advance the time, hence mutable; atomic keeps the count right
        // if several threads read it.
        mutable std::atomic<uint64_t> t{0};
        uint64_t Now() const override { return t += 600; }
    } clock;
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(kBuckets, false);
    for (uint64_t id = 0; id < 500; ++id) {
        const auto key = TestKey(id);
        reg.InsertSquares(7, key.m_aBoard, true, 1, false);
    }
    // The hook has no captures and finds the register through this global, which must be set
    // before the clear starts.
    g_pClearing = &reg;
    platform::SetTickSource(&clock);
    SetRegisterProgressHook([] {
        ++g_nHookCalls;
        // A command dispatched meanwhile must not clear the register under the clear.
        g_bReentryRefused = g_bReentryRefused && !g_pClearing->Clear(0, false) && !g_pClearing->SetBucketCount(0x80000, true);
    });
    EXPECT_TRUE(reg.Clear(0, false));
    // Hook and tick source are taken out before the test ends, because the clock is a local object
    // and the global pointer to it would dangle.
    SetRegisterProgressHook(nullptr);
    platform::SetTickSource(nullptr);
    // Without this check the test would pass even if the hook never ran, since g_bReentryRefused
    // starts as true.
    EXPECT_GT(g_nHookCalls, 0);
    EXPECT_TRUE(g_bReentryRefused);
    EXPECT_EQ(reg.GetElementsIn(), 0u);
    // The refused calls must leave the busy state to the outer clear, which has to reset it when
    // it ends.
    EXPECT_FALSE(reg.IsBusy());
    EXPECT_TRUE(reg.Clear(0, true));  // allowed again afterwards
}

TEST(RegisterStatistics, ReleaseCapacity) {
    // Capacities are added up from the largest down until they make 10 % of the total, and the
    // capacity that gets there is the threshold. In the third case 1,024 is less than a tenth of
    // 33,024, so the walk goes on to 16. UINT64_MAX is a threshold that no array reaches.
    struct Case {
        std::vector<std::pair<uint64_t, uint64_t>> vectors;  // capacity, number
        uint64_t threshold;
    } cases[] = {
        {{{16, 1000}, {64, 24}}, UINT64_MAX},     // 1,024 vector buckets or fewer
        {{{16, 1000}, {64, 100}}, 64},            // 6,400 of 22,400 reach 10 % at 64
        {{{16, 2000}, {1024, 1}}, 16},            // 1,024 of 33,024 is below 10 %
        {{{16, 2000}, {32, 10}, {4096, 1}}, 4096},  // the one big array alone reaches 10 %
        {{{32, 1025}}, 32},
        {{{16, 1800}, {64, 50}}, 64},             // 3,200 of 32,000: exactly 10 % is reached
    };
    for (const auto& c : cases) {
        TRegisterBucketStatistics s;
        for (auto [cap, n] : c.vectors)
            for (uint64_t i = 0; i < n; ++i) s.Add(cap);
        EXPECT_EQ(s.ChooseReleaseCapacity(), c.threshold);
    }
}

TEST_F(Aggregated, SetBucketCountKeepsOrDropsData) {
    for (uint64_t id = 0; id < 300; ++id) reg.InsertSquares(7, Sq(id), true, 1, false);
    for (uint64_t id = 0; id < 50; ++id) reg.InsertDoubtfulSquares(9, Sq(1000 + id), K, P);
    reg.SetBucketCount(0x80000, true);
    // 300 main and 50 doubtful entries must both survive the growth, so the sub-registers are
    // carried over with the main table.
    EXPECT_EQ(reg.GetElementsIn(), 350u);
    for (uint64_t id = 0; id < 300; ++id) ASSERT_EQ(reg.FindSquares(7, Sq(id), K, P), RegisterAnswer::kMate);
    for (uint64_t id = 0; id < 50; ++id) ASSERT_EQ(reg.FindSquares(9, Sq(1000 + id), K, P), RegisterAnswer::kDoubtful);
    reg.SetBucketCount(kBuckets, false);
    EXPECT_EQ(reg.GetElementsIn(), 0u);
    EXPECT_EQ(reg.GetBucketCountSetting(), kBuckets);
    // An unusable count throws, whereas a call refused during a clear returns false, so callers
    // have to handle both.
    EXPECT_THROW(reg.SetBucketCount(1000, true), std::invalid_argument);
}

TEST_F(Aggregated, SwapContentsMovesDataAndSubRegisterOwners) {
    TAggregatedTemporaryChessboardRegister other;
    other.SetBucketCount(kBuckets, false);
    reg.InsertSquares(7, Sq(1), true, 1, false);
    // A no-mate of 1 is within the sub bound 3 - 2, so the RemoveNMovers(3) call below removes it
    // while the mate of 7 stays.
    reg.InsertDoubtfulSquares(1, Sq(2), K, P);
    reg.SwapContents(other);
    EXPECT_EQ(reg.GetElementsIn(), 0u);
    EXPECT_EQ(other.GetElementsIn(), 2u);
    EXPECT_EQ(other.FindSquares(7, Sq(1), K, P), RegisterAnswer::kMate);
    EXPECT_EQ(other.FindSquares(1, Sq(2), K, P), RegisterAnswer::kDoubtful);
    // The moved sub-register reports its removals to its new holder.
    EXPECT_EQ(other.RemoveNMovers(3), 1u);
    EXPECT_EQ(other.GetDoubtfulElementsIn(), 0u);
    // If the moved sub-register still reported to its old holder, the removal would have been
    // subtracted here, from a count already at 0.
    EXPECT_EQ(reg.GetDoubtfulElementsIn(), 0u);
    other.m_bKeepShortResults = 0;
    // Swap exchanges the settings along with the contents: the flag cleared in other arrives in
    // reg, and the 1 from reg goes the other way.
    reg.Swap(other);
    EXPECT_EQ(reg.GetElementsIn(), 1u);
    EXPECT_EQ(reg.m_bKeepShortResults.load(), 0);
    EXPECT_EQ(other.m_bKeepShortResults.load(), 1);
}

}  // namespace

namespace {

// A position record with the given squares (the record is trivially
// copyable, so it can be made from bytes without the core's constructor).
TChessboard PositionOf(const TChessboardRegisterItem& key, uint8_t pass, TChessProblem* problem) {
    // The braces zero every byte, so all fields not set below start out as zero. bit_cast requires
    // the array to be exactly as large as the record.
    struct Bytes {
        unsigned char b[sizeof(TChessboard)];
    } bytes{};
    TChessboard board = std::bit_cast<TChessboard>(bytes);
    std::memcpy(board.m_aBoard, key.m_aBoard, 64);
    board.m_byPass = pass;
    board.m_pProblem = problem;
    return board;
}

TEST(RegisterPosition, InsertAndFindReadTheRecord) {
    // The problem's SafeMode decides the repair; the record's pass too.
    static TChessProblem* const safeProblem = reinterpret_cast<TChessProblem*>(0x1000);
    GetRegisterServices().m_pfnIsSafeModeOn = [](const TChessProblem* p) { return p == safeProblem; };
    // Two of the cases post a conflict message, which this empty hook swallows.
    GetRegisterServices().m_pfnPostMessage = [](const char*, const std::string&) {};
    struct Case {
        uint8_t pass;
        TChessProblem* problem;
        uint16_t noMate;  // after a no-mate 5 and a mate 5
    } cases[] = {{1, nullptr, 3}, {1, safeProblem, 5}, {2, nullptr, 5}};
    for (const auto& c : cases) {
        TAggregatedTemporaryChessboardRegister reg;
        reg.SetBucketCount(kBuckets, false);
        // Insert works without a limit, but the InsertDoubtful call further down would store
        // nothing if it were 0.
        reg.m_nItemLimit = 1000;
        const auto key = TestKey(8);
        const TChessboard pos = PositionOf(key, c.pass, c.problem);
        reg.Insert(5, pos, false);
        reg.Insert(5, pos, true);
        uint16_t M = 0, NM = 0;
        ASSERT_TRUE(reg.GetBounds(key, &M, &NM));
        EXPECT_EQ(NM, c.noMate) << int(c.pass);
        // The no-mate is checked first, so an unrepaired 5 answers no-mate for n=5. After the
        // repair to 3 it is too short, and the mate of 5 answers.
        EXPECT_EQ(reg.Find(5, pos, 0, 0), c.noMate >= 5 ? RegisterAnswer::kNoMate : RegisterAnswer::kMate);
        reg.InsertDoubtful(9, PositionOf(TestKey(9), 1, nullptr), K, P);
        EXPECT_EQ(reg.Find(7, PositionOf(TestKey(9), 1, nullptr), K, P), RegisterAnswer::kDoubtful);
        // An unrepaired no-mate of 5 hides the mate of 5 from the walk down.
        EXPECT_EQ(reg.FindShortestMate(9, pos, 0, 0), c.noMate >= 5 ? 7 : 5);
    }
    GetRegisterServices().m_pfnIsSafeModeOn = nullptr;
    GetRegisterServices().m_pfnPostMessage = nullptr;
}

}  // namespace
