// solve_bench [FILE.cp] [ID ...]: solves the problems of a file (default the
// shipped sample_problems.cp) as quorvel-solve does and prints, per problem,
// the time, the positions searched and whether the keys meet the stored
// answers; then the totals. --register=on / --register=off run the search
// with or without the problem's temporary register (compare the positions).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "problems/problem_file.h"
#include "problems/solving_driver.h"
#include "problems/text_encoding.h"
#include "problems/chess_problem.h"
#include "search/problem_link.h"
#include "search/temporary_register_link.h"
#include "search/solve_run.h"

int main(int argc, char** argv) {
    std::string file = std::string(QUORVEL_SOURCE_DIR) + "/sample_problems.cp";
    std::vector<uint32_t> ids;
    int registerSetting = -1;  // as the problem record installs it
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--register=on" || arg == "--register=off") {
            registerSetting = arg == "--register=on" ? 1 : 0;
            continue;
        }
        char* end = nullptr;
        const unsigned long id = std::strtoul(argv[i], &end, 10);
        if (end != argv[i] && *end == 0)
            ids.push_back(static_cast<uint32_t>(id));
        else
            file = argv[i];
    }
    g_pConsoleProgressStream = nullptr;

    TProblemCollection collection;
    try {
        const auto errors = LoadProblemFile(file, collection);
        for (const auto& e : errors) std::fprintf(stderr, "solve_bench: %s\n", e.Text().c_str());
    } catch (const std::wstring& e) {
        std::fprintf(stderr, "solve_bench: %s\n", WideToUtf8(e).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "solve_bench: %s\n", e.what());
        return 2;
    }

    // After loading: the first problem record installs its own accessor.
    if (registerSetting == 1) SetProblemRegisterAccessor([](TChessProblem* p) { return &p->TemporaryRegister(); });
    if (registerSetting == 0) SetProblemRegisterAccessor(nullptr);

    std::printf("%-6s %-5s %12s %16s  %s\n", "id", "task", "seconds", "positions", "keys");
    uint64_t totalMs = 0;
    int64_t totalPositions = 0;
    int met = 0, missed = 0, errorsCount = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
        TMoveList keys;
        uint64_t elapsed = 0, promptMs = 0;
        TDbRecord rec;
        bool timeLimitHit = false;
        try {
            SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
        } catch (const std::exception& e) {
            std::printf("%-6u %-5s %12s %16s  error: %s\n", id, problem.StipulationText().c_str(), "-", "-", e.what());
            ++errorsCount;
            continue;
        }
        const int64_t positions = problem.m_llPositionCount.load();
        const bool ok = KeysMeetAnswers(problem, keys.m_vMoves, problem.m_vAnswers);
        ok ? ++met : ++missed;
        totalMs += elapsed;
        totalPositions += positions;
        const std::string keysText =
            keys.size() ? FormatMoveListText(*problem.m_pRootBoard, keys.m_vMoves) : std::string("no solution");
        std::printf("%-6u %-5s %12s %16lld  %s %s\n", id, problem.StipulationText().c_str(),
                    FormatSolveSeconds(elapsed).c_str(), static_cast<long long>(positions),
                    ok ? "match" : "MISMATCH", keysText.c_str());
        std::fflush(stdout);
    }
    std::printf("total: %d match, %d mismatch, %d errors, %s sec., %lld positions\n", met, missed, errorsCount,
                FormatSolveSeconds(totalMs).c_str(), static_cast<long long>(totalPositions));
    return missed == 0 && errorsCount == 0 ? 0 : 1;
}
