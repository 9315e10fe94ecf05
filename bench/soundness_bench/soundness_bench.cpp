// soundness_bench [N] [--moves=M] [--threads=T] [--forced-mate=L] [--seed=S]
//                 [--bishops] [--published]
// Generates N positions (default 200): random endgames (White's king with
// one to three pieces and up to three pawns against the black king with up
// to two pieces and up to four pawns; --bishops gives each side a bishop),
// or with --published variants of the published problems (one man removed
// or moved). Each is solved as a mate in M (default 2), every key asked,
// under the automatic choice of heuristics, on T threads (default 1), with
// --forced-mate=L at that forced-mate level; its key set is compared with a
// brute-force oracle's. Prints each disagreement, then the agreement and
// the time of both.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/soundness_cases.h"

int main(int argc, char** argv) {
    int count = 200, moves = 2, level = -1;
    unsigned threads = 1, seed = 1;
    bool bishops = false, published = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            const size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? arg.c_str() + n : nullptr;
        };
        if (const char* v = value("--moves=")) moves = std::atoi(v);
        else if (const char* v = value("--threads=")) threads = unsigned(std::atoi(v));
        else if (const char* v = value("--forced-mate=")) level = std::atoi(v);
        else if (const char* v = value("--seed=")) seed = unsigned(std::strtoul(v, nullptr, 10));
        else if (arg == "--bishops") bishops = true;
        else if (arg == "--published") published = true;
        else if (!arg.empty() && arg[0] != '-') count = std::atoi(arg.c_str());
        else {
            std::fprintf(stderr, "soundness_bench: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (count < 1 || moves < 1 || moves > 3 || threads < 1 || threads > 255 || level < -1 || level > 9) {
        std::fprintf(stderr, "soundness_bench: N >= 1, 1 <= M <= 3, 1 <= T <= 255, 0 <= L <= 9\n");
        return 2;
    }
    g_pConsoleProgressStream = nullptr;
    const std::vector<soundness::TCase> cases = published ? soundness::PublishedVariants(count, {moves}, seed)
                                                          : soundness::RandomEndgames(count, moves, seed, bishops);
    const soundness::TSetting setting{"bench", level, threads};
    using Clock = std::chrono::steady_clock;
    double oracleSeconds = 0, solverSeconds = 0;
    int agree = 0, withKeys = 0;
    for (const soundness::TCase& c : cases) {
        const auto t0 = Clock::now();
        const std::string expected = soundness::OracleKeys(c.fen, c.moves);
        const auto t1 = Clock::now();
        const std::string found = soundness::SolverKeys(c.fen, c.moves, setting);
        const auto t2 = Clock::now();
        oracleSeconds += std::chrono::duration<double>(t1 - t0).count();
        solverSeconds += std::chrono::duration<double>(t2 - t1).count();
        if (expected != "no solution") ++withKeys;
        if (found == expected) {
            ++agree;
            continue;
        }
        std::printf("DISAGREE #%d %s\n  oracle: %s\n  solver: %s\n", c.moves, c.fen.c_str(), expected.c_str(),
                    found.c_str());
    }
    std::printf("%zu positions (#%d, %s, %u thread%s, %s): %d agree, %zu disagree; %d have keys; "
                "oracle %.2f s, solver %.2f s\n",
                cases.size(), moves, published ? "published variants" : (bishops ? "bishop endgames" : "endgames"),
                threads, threads == 1 ? "" : "s",
                level < 0 ? "automatic heuristics" : ("forced-mate level " + std::to_string(level)).c_str(), agree,
                cases.size() - size_t(agree), withKeys, oracleSeconds, solverSeconds);
    return agree == int(cases.size()) ? 0 : 1;
}
