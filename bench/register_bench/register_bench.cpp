// Stores and lookups of the temporary register per second on 1 and 16
// threads, and the memory the table takes per stored position.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "stores/registers/register_file.h"
#include "stores/registers/temporary_register.h"

namespace {

// A position-like key per number: a fixed setting with the number spelled
// on ranks 3 and 4 (cheap to make, spread over many buckets).
void MakeSquares(uint64_t id, uint8_t* sq) {
    // The 48 squares not listed are zero, and the copy rewrites all 64, so callers can reuse one
    // buffer without clearing it.
    static const uint8_t base[64] = {0x48, 0x50, 0x44, 0x4C, 0x41, 0x44, 0x50, 0x48, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42};
    std::memcpy(sq, base, 64);
    sq[60] = 0x81;
    for (int i = 0; i < 8; ++i) {
        // Nibble i of the low 32 bits fills one file: its lowest bit goes to sq[16 + i], its upper
        // three to sq[24 + i], with zero leaving the square empty. For nibble 0xB, the squares get
        // 0x82 and 0x80 | 5 << 2 = 0x94.
        const uint8_t nibble = uint8_t(id >> (4 * i)) & 0xF;
        sq[16 + i] = nibble & 1 ? 0x82 : 0;
        sq[24 + i] = nibble >> 1 ? uint8_t(0x80 | (nibble >> 1) << 2) : 0;
    }
    sq[48] = uint8_t(id >> 32);
}

// Shared by all threads of a run and kept afterwards, so BM_Find can reuse a register that is
// already full enough.
std::unique_ptr<TAggregatedTemporaryChessboardRegister> g_pRegister;
constexpr uint64_t kFilled = 1 << 21;

struct TMemory {
    uint64_t bytes = 0, records = 0;
};
TMemory MeasureTable(TAggregatedTemporaryChessboardRegister& reg) {
    TMemory m;
    TRegisterCombinedMap& map = reg.GetMap();
    // The bucket array counts even where buckets are empty: 0x400000 words of 8 bytes are 32 MiB,
    // which is 32 bytes per position at 1 << 20 positions but only 4 at 1 << 23.
    m.bytes = uint64_t(map.GetBucketCount()) * sizeof(uint64_t);
    for (uint32_t i = 0; i < map.GetBucketCount(); ++i) {
        const uint64_t w = map.BucketAt(i).load();
        void* p = TRegisterBucket::GetPointer(w);
        if (!p) continue;
        if (TRegisterBucket::IsVector(w)) {
            auto* v = static_cast<TRegisterBucketVector*>(p);
            // Capacity, not Count, is charged, so room reserved but unused shows up in the bytes
            // per position.
            m.bytes += sizeof(TRegisterBucketVector) + v->Capacity() * sizeof(TTemporaryRegisterEntry);
            m.records += v->Count();
        } else {
            m.bytes += sizeof(TRegisterBucketBlock);
            m.records += static_cast<TRegisterBucketBlock*>(p)->m_nCount;
        }
    }
    return m;
}

void BM_Insert(benchmark::State& state) {
    // Only thread 0 builds the register; the others first touch it inside the loop, which the
    // library lets no thread enter until all have arrived.
    if (state.thread_index() == 0) {
        g_pRegister = std::make_unique<TAggregatedTemporaryChessboardRegister>();
        g_pRegister->SetBucketCount(0x400000, false);
    }
    uint8_t sq[64];
    uint64_t id = uint64_t(state.thread_index()) << 40;
    for (auto _ : state) {
        MakeSquares(id++, sq);
        g_pRegister->InsertSquares(9, sq, true, 1, false);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InsertMemory(benchmark::State& state) {
    // Bytes per stored position after filling a register of 0x400000 buckets.
    TMemory m;
    for (auto _ : state) {
        TAggregatedTemporaryChessboardRegister reg;
        reg.SetBucketCount(0x400000, false);
        uint8_t sq[64];
        for (uint64_t id = 0; id < uint64_t(state.range(0)); ++id) {
            MakeSquares(id, sq);
            reg.InsertSquares(9, sq, true, 1, false);
        }
        // Measured while reg is alive, as it is destroyed at the end of each iteration.
        m = MeasureTable(reg);
    }
    state.counters["positions"] = double(m.records);
    state.counters["bytes_per_position"] = m.records ? double(m.bytes) / double(m.records) : 0;
}

void BM_Find(benchmark::State& state) {
    if (state.thread_index() == 0 && (!g_pRegister || g_pRegister->GetElementsIn() < kFilled)) {
        g_pRegister = std::make_unique<TAggregatedTemporaryChessboardRegister>();
        g_pRegister->SetBucketCount(0x400000, false);
        uint8_t sq[64];
        for (uint64_t id = 0; id < kFilled; ++id) {
            MakeSquares(id, sq);
            g_pRegister->InsertSquares(9, sq, id % 2 == 0, 1, false);
        }
    }
    uint8_t sq[64];
    uint64_t id = uint64_t(state.thread_index()) * 7919, hits = 0;
    for (auto _ : state) {
        // Half of the lookups miss (ids beyond the filled range).
        MakeSquares((id * 2654435761u) % (2 * kFilled), sq);
        ++id;
        hits += g_pRegister->FindSquares(9, sq, 0, 0) != RegisterAnswer::kNothing;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Writing and reading a .tmpReg file of state.range(0) records (MB/s of file).
void BM_SaveLoadFile(benchmark::State& state) {
    const uint64_t n = uint64_t(state.range(0));
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(0x80000, false);
    reg.m_nItemLimit = 0;
    uint8_t sq[64];
    for (uint64_t id = 0; id < n; ++id) {
        MakeSquares(id, sq);
        // The first argument cycles through 1, 3, ... 15 as id runs over 0 to 7, so its largest
        // value equals the 15 passed to the save below.
        reg.InsertSquares(uint16_t(2 * (id % 8) + 1), sq, id % 2, 1, false);
    }
    const auto path = std::filesystem::temp_directory_path() / "quorvel-register-bench.tmpReg";
    uint64_t bytes = 0;
    for (auto _ : state) {
        if (SaveTemporaryRegisterFile(reg, 15, path, false, true) != kSaveWritten) state.SkipWithError("save failed");
        TAggregatedTemporaryChessboardRegister back;
        TTmpRegLoadStatistics st;
        LoadTemporaryRegisterFromPath(back, path, 0x80000, &st);
        if (st.total != n) state.SkipWithError("load lost records");
        // The file size is added once per iteration, although the time covers both writing and
        // reading it.
        bytes += std::filesystem::file_size(path);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(bytes));
}

// Stores into a register squeezed to state.range(0) records: the share of
// stores kept and the cleanups' cost.
void BM_SqueezedInsert(benchmark::State& state) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.SetBucketCount(0x4000, false);
    reg.m_nItemLimit = uint32_t(state.range(0));
    uint8_t sq[64];
    uint64_t id = 0, kept = 0;
    for (auto _ : state) {
        MakeSquares(id, sq);
        // An odd multiplier keeps the number of trailing zero bits, so level is that of id, capped
        // at 10: id 1 gives 0, id 12 gives 2. The 0x400 bit sets the cap and keeps the argument
        // nonzero for id 0, where __builtin_ctz would be undefined.
        const int level = __builtin_ctz(uint32_t(id * 0x9E3779B1u) | 0x400u);
        // A false answer skips the store, yet id still advances, so kept / id is the share of
        // attempts let through.
        if (reg.RunStoreProtocol()) {
            reg.InsertSquares(uint16_t(2 * level + 1), sq, id % 2, 1, false);
            ++kept;
        }
        ++id;
    }
    state.counters["kept"] = double(kept) / double(id ? id : 1);
}

BENCHMARK(BM_SaveLoadFile)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqueezedInsert)->Arg(1 << 14);
// Wall-clock time makes the items per second of 16 threads comparable with those of one.
BENCHMARK(BM_Insert)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(BM_Find)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(BM_InsertMemory)->Arg(1 << 20)->Arg(1 << 23)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
