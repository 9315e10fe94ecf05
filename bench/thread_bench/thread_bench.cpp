// thread_bench [FEN MOVES] [--threads=N,N,...]
// Solves one position as quorvel-solve does (both passes, default KRK
// 8/8/8/8/8/2k5/8/KR6 w, mate in 16) once per thread count (default 1, 8
// and 16, laid out as on a machine with that many cores) and prints, per
// run: the time, the keys, the most threads the engine ran at once (counted
// at every position), the most threads of the process (read from /proc every
// 1024 positions) and the peak resident memory of the run.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "problems/solving_driver.h"
#include "engine/run/engine_threads.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_run.h"

namespace {

std::atomic<uint32_t> g_nPeakEngineThreads{0};
std::atomic<uint32_t> g_nPeakProcessThreads{0};
std::atomic<uint64_t> g_nPositions{0};

void RaiseTo(std::atomic<uint32_t>& peak, uint32_t now) {
    uint32_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

// A field of /proc/self/status in its own unit (kB for sizes), 0 when absent.
uint64_t StatusField(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

void CountThreads(const TChessboard&) {
    RaiseTo(g_nPeakEngineThreads, platform::RunningThreadCount());
    if ((g_nPositions.fetch_add(1, std::memory_order_relaxed) & 1023) == 0)
        RaiseTo(g_nPeakProcessThreads, uint32_t(StatusField("Threads")));
}

// The peak resident memory starts again from what is resident now.
void ResetPeakResidentMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

}  // namespace

int main(int argc, char** argv) {
    std::string fen = "8/8/8/8/8/2k5/8/KR6 w - - 0 1";
    int moves = 16;
    std::vector<int> counts = {1, 8, 16};
    std::vector<std::string> free;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--threads=", 0) == 0) {
            counts.clear();
            std::stringstream list(arg.substr(10));
            for (std::string item; std::getline(list, item, ',');) {
                const int n = std::atoi(item.c_str());
                if (n < 1 || n > 255) {
                    std::fprintf(stderr, "thread_bench: bad number of threads: %s\n", item.c_str());
                    return 2;
                }
                counts.push_back(n);
            }
        } else {
            free.push_back(arg);
        }
    }
    if (free.size() == 2) {
        fen = free[0];
        moves = std::atoi(free[1].c_str());
    } else if (!free.empty()) {
        std::fprintf(stderr, "usage: thread_bench [FEN MOVES] [--threads=N,N,...]\n");
        return 2;
    }
    g_pConsoleProgressStream = nullptr;
    g_pfnPositionCountedHook = CountThreads;
    std::printf("%s, mate in %d\n", fen.c_str(), moves);
    std::printf("threads  layout  seconds   engine threads  process threads  peak RSS  keys\n");
    for (const int threads : counts) {
        TChessProblem problem;
        problem.m_nId = 1;
        problem.SetDirectMateLength(uint16_t(moves));
        TChessboard board(false);
        TFenRecord record;
        try {
            ReadFENOrThrow(&board, fen, record);
        } catch (...) {
            std::fprintf(stderr, "thread_bench: bad FEN: %s\n", fen.c_str());
            return 2;
        }
        problem.SetStartPosition(board, 0, record.m_byEnPassant);
        const TThreadLayout layout =
            threads == 1 ? TThreadLayout{1, 1} : ProcessorThreadRule(uint32_t(threads), uint32_t(threads));
        ApplyRunThreadSettings(problem, layout, true);
        problem.m_nThreadPriority = 0;
        g_nPeakEngineThreads = 0;
        g_nPeakProcessThreads = uint32_t(StatusField("Threads"));
        g_nPositions = 0;
        ResetPeakResidentMemory();
        TMoveList keys;
        uint64_t elapsed = 0, promptMs = 0;
        TDbRecord rec;
        bool timeLimitHit = false;
        SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
        const std::string keyText =
            keys.size() ? FormatMoveListText(*problem.m_pRootBoard, keys.m_vMoves) : std::string("no solution");
        std::printf("%7d  %3u^%u  %7.2f  %15u  %15u  %4llu MiB  %s\n", threads, unsigned(layout.m_byThreadsPerLevel),
                    unsigned(layout.m_byLevels), double(elapsed) / 1000.0, g_nPeakEngineThreads.load(),
                    g_nPeakProcessThreads.load(), static_cast<unsigned long long>(StatusField("VmHWM") >> 10),
                    keyText.c_str());
        std::fflush(stdout);
    }
    g_pfnPositionCountedHook = nullptr;
    return 0;
}
