// Many threads storing and looking up overlapping positions while another
// thread rehashes and cleans up: answers stay sound and no bound is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "register_test_util.h"
#include "stores/registers/temporary_register.h"

namespace {

#ifdef QUORVEL_SANITIZE
constexpr int kOpsPerThread = 2500;
#else
constexpr int kOpsPerThread = 25000;
#endif
constexpr int kThreads = 16;
constexpr uint64_t kPositions = 3000;
constexpr uint32_t K = 0x100, P = 1;    // referenced: its doubtful results must stay
constexpr uint32_t K2 = 0x200;          // unreferenced: a cleanup may drop it

void AtomicMin(std::atomic<uint16_t>& a, uint16_t v) {
    uint16_t cur = a.load();
    while ((cur == 0 || v < cur) && !a.compare_exchange_weak(cur, v)) {
    }
}
void AtomicMax(std::atomic<uint16_t>& a, uint16_t v) {
    uint16_t cur = a.load();
    while (v > cur && !a.compare_exchange_weak(cur, v)) {
    }
}

TEST(RegisterStress, ConcurrentStoresLookupsRehashAndCleanup) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(0x400, false);  // small: crowded buckets turn into vectors
    reg.m_nItemLimit = 100000000;
    reg.AddDoubtfulReference(K, P);
    reg.AddDoubtfulReference(K2, P);
    reg.RemoveDoubtful(K2, P);  // count 0: RemoveAllDoubtful may clear K2

    // Each position's true mate length (odd, 5..13) or none: stores never
    // contradict each other, so every answer can be checked.
    std::vector<uint16_t> truth(kPositions);
    std::vector<TChessboardRegisterItem> keys(kPositions);
    std::mt19937 init(11);
    for (uint64_t i = 0; i < kPositions; ++i) {
        truth[i] = init() % 3 == 0 ? 0 : uint16_t(5 + 2 * (init() % 5));
        keys[i] = TestKey(i);
    }
    // Bounds of 5 or more that were stored (0 none): these must survive.
    auto minMate = std::make_unique<std::atomic<uint16_t>[]>(kPositions);
    auto maxNoMate = std::make_unique<std::atomic<uint16_t>[]>(kPositions);
    auto maxDoubtful = std::make_unique<std::atomic<uint16_t>[]>(kPositions);
    std::atomic<int> unsound{0}, workersLeft{kThreads};
    // The workers start once the cleaner has begun, so that its rounds
    // overlap their stores however the threads are scheduled.
    std::atomic<bool> cleanerStarted{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng(100 + t);
            while (!cleanerStarted.load()) std::this_thread::yield();
            for (int op = 0; op < kOpsPerThread; ++op) {
                const uint64_t i = rng() % kPositions;
                const uint16_t n = uint16_t(1 + rng() % 15);
                const bool mate = truth[i] != 0 && n >= truth[i];
                const uint8_t* sq = keys[i].m_aBoard;
                switch (rng() % 8) {
                    case 0:
                    case 1:
                    case 2:
                        reg.InsertSquares(n, sq, mate, 1, false);
                        if (n >= 5 && mate) AtomicMin(minMate[i], n);
                        if (n >= 5 && !mate) AtomicMax(maxNoMate[i], n);
                        break;
                    case 3:
                        if (!mate) {
                            const bool referenced = rng() % 2;
                            reg.InsertDoubtfulSquares(n, sq, referenced ? K : K2, P);
                            if (referenced && n >= 5) AtomicMax(maxDoubtful[i], n);
                        }
                        break;
                    default: {
                        const uint16_t q = uint16_t(1 + rng() % 15);
                        const uint8_t a = reg.FindSquares(q, sq, rng() % 2 ? K : K2, P);
                        const bool mateWithin = truth[i] != 0 && q >= truth[i];
                        if ((a == 1 && !mateWithin) || ((a == 0 || a == 255) && mateWithin) || a == 2 || a == 253) ++unsound;
                    }
                }
            }
            --workersLeft;
        });
    int rounds = 0;
    std::thread cleaner([&] {
        uint32_t count = 0x400;
        do {
            ++rounds;
            cleanerStarted.store(true);
            count = count == 0x400 ? 0x800 : 0x400;
            reg.SetBucketCount(count, true);  // rehash under the exclusive lock
            reg.RemoveNMovers(3);
            reg.RemoveAllDoubtful();
            std::this_thread::yield();
        } while (workersLeft.load() > 0);
    });
    for (auto& th : threads) th.join();
    cleaner.join();
    EXPECT_GT(rounds, 0);
    std::printf("cleanup rounds during the run: %d\n", rounds);

    EXPECT_EQ(unsound.load(), 0);
    int lost = 0;
    for (uint64_t i = 0; i < kPositions; ++i) {
        uint16_t M = 0, NM = 0;
        const bool found = reg.GetBounds(keys[i], &M, &NM);
        const uint16_t wantMate = minMate[i].load(), wantNoMate = maxNoMate[i].load();
        if (wantMate && (!found || M != wantMate)) ++lost;
        if (wantNoMate && (!found || NM < wantNoMate)) ++lost;
        if (wantMate) {
            EXPECT_EQ(reg.FindSquares(wantMate, keys[i].m_aBoard, K, P), RegisterAnswer::kMate);
        }
        if (const uint16_t d = maxDoubtful[i].load()) {
            const uint8_t a = reg.FindSquares(d, keys[i].m_aBoard, K, P);
            if (a != RegisterAnswer::kDoubtful && a != RegisterAnswer::kNoMate) ++lost;
        }
    }
    EXPECT_EQ(lost, 0);
    // The counts match what the tables hold.
    EXPECT_EQ(reg.GetElementsIn() - reg.GetDoubtfulElementsIn(), reg.GetMap().CountRecords());
    EXPECT_TRUE(reg.m_Lock.IsFree());
    EXPECT_TRUE(reg.GetTableLock().IsFree());
}

}  // namespace
