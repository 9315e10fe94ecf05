// Perft(5) of the start position on one thread, reported in nodes per
// second: the speed of generation, filters and make-moves together.
#include <benchmark/benchmark.h>

#include "board/fen_setup.h"
#include "board/perft.h"
#include "engine/run/search_context.h"

namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w";
constexpr uint64_t kStartPerft5 = 4865609;

void BM_PerftStartDepth5(benchmark::State& state) {
    TChessboard board(true);
    const TFenSetup setup = SetUpFromFenBoard(board, kStart);
    SetSideToMove(board, setup.m_bWhiteToMove, 5);
    uint64_t nodes = 0;
    for (auto _ : state) {
        nodes = Perft(board, 5, false);
        benchmark::DoNotOptimize(nodes);
    }
    if (nodes != kStartPerft5) state.SkipWithError("wrong node count");
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    FreeSearchContext(board);
}
BENCHMARK(BM_PerftStartDepth5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
