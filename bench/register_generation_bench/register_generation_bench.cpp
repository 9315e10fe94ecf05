// register_generation_bench [--dir=DIR] [--all4] [--threads=N] [--limit=SECONDS]
//
// Generates the global register's data of the 3-man types (queen, rook,
// pawn) and of the 4-man types the mates below need (two bishops, bishop and
// knight; every 4-man type with --all4), printing per type the indexes, the
// seconds and the longest stored mate. Then solves long mates of those
// endings as quorvel-solve does, once with the registers and once without:
// the #8 and #9 of queen against king from the shipped sample file, and
// rook and two-bishop mates of 8 moves and of the longest length found in
// the data. Prints the seconds, the positions searched and the keys of each
// run. A search ends at the time limit (default 120 s). The run with the
// registers goes twice: the engine's run on a root with the register flag
// set ("root flag") and the whole solve as quorvel-solve runs it ("search").
//
// A third line per problem answers it from the registers alone, as the
// search does from a position marked as having a register at hand: the
// key moves are the White moves after which every Black reply is a stored
// mate in time (or mate); it prints the time and the lookups made.
//
// The data go to DIR/Precalc (a fresh temporary folder when not given; a
// type whose data file is there already is not generated again).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/mate/global_register_finders.h"
#include "board/legal_moves.h"
#include "engine/bookkeeping/global_register_flag.h"
#include "engine/run/search_context.h"
#include "register_tools/generator.h"
#include "stores/global_register/global_register.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_cache.h"
#include "register_tools/register_tools.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "problems/chess_problem.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"
#include "problems/solving_driver.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/solve_run.h"
#include "engine/bookkeeping/make_move.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A position of a type: kings a1 and h5, the men on a3, b3, c3, d3, a4.
TChessboard PositionOfType(const std::string& type) {
    static const uint8_t kSquares[] = {16, 17, 18, 19, 24};
    TChessboard b(false);
    b.m_aBoard[0] = WHITE_KING;
    b.m_aBoard[39] = BLACK_KING;
    for (size_t i = 0; i < type.size() && i < 5; ++i) b.m_aBoard[kSquares[i]] = PieceCodeByLetter[uint8_t(type[i])];
    b.m_shPliesLeft = b.m_shPliesTotal = 21;
    b.RebuildDerivedFields(true);
    return b;
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
    try {
        const std::string s = platform::ReadFileBytes(p);
        return std::vector<uint8_t>(s.begin(), s.end());
    } catch (const std::exception&) {
        return {};
    }
}

bool GenerateType(const std::string& type, uint32_t threads) {
    TGlobalRegister probe(PositionTypeCodeOfName(type));
    const fs::path D = probe.GetFileName(FORM_PLAIN, false, false);
    if (fs::exists(D) && fs::exists(fs::path(D.string() + ".lz4"))) {
        std::printf("%-6s %12llu %10s %8s  (data on disk)\n", type.c_str(), (unsigned long long)probe.GetIndexCount(), "-", "-");
        return true;
    }
    std::atomic<uint8_t> runState{0};
    TRegisterJob job;
    job.m_pRunState = &runState;
    job.m_nThreads = threads;
    const TChessboard shown = PositionOfType(type);
    const auto start = std::chrono::steady_clock::now();
    const uint8_t result = PrecalculatePositionsOfType(shown, job);
    const double s = Seconds(start);
    const std::vector<uint8_t> data = ReadAll(D);
    const int longest = data.size() > 1 ? *std::max_element(data.begin() + 1, data.end()) : 0;
    std::printf("%-6s %12llu %10.2f %8d%s\n", type.c_str(), (unsigned long long)probe.GetIndexCount(), s, longest,
                result == GENERATION_DONE ? "" : "  FAILED");
    std::fflush(stdout);
    for (const std::string& m : GetGeneratorMessages()) std::printf("       %s\n", m.c_str());
    return result == GENERATION_DONE;
}

struct TMateTask {
    std::string name;
    std::string fen;
    uint16_t moves;
};

// The first position of a type whose stored mate is `n` moves, as a FEN.
bool FindStoredMate(const std::string& type, uint8_t n, TMateTask& task) {
    TGlobalRegister reg(PositionTypeCodeOfName(type));
    const std::vector<uint8_t> data = ReadAll(reg.GetFileName(FORM_PLAIN, false, false));
    for (uint64_t i = 1; i < data.size(); ++i) {
        if (data[i] != n) continue;
        TChessboard b(false);
        if (!(reg.m_bHasPawns ? reg.SetBoardByIndexWithPawnsUntracked(i, b) : reg.SetBoardByIndexUntracked(i, b))) continue;
        b.m_shPliesLeft = b.m_shPliesTotal = uint16_t(2 * n - 1);
        if (!b.RebuildDerivedFields(true) || b.m_chBlackChecker >= 0) continue;
        std::string fen;
        GetFEN(&b, fen, true);
        task = {"K" + type + "K #" + std::to_string(n) + " (index " + std::to_string(i) + ")", fen + " w - - 0 1", n};
        return true;
    }
    return false;
}

// The engine's single-thread run on a root that carries the register flag
// from the start, as the heuristic choice sets it at the root: the solve
// driver clears the root's search flags, and the solve run does not make
// that choice yet, so there the registers are consulted only after a
// capture or a promotion.
void SolveWithRootFlag(const TMateTask& task, int limit) {
    TChessProblem problem;
    problem.m_nId = 1;
    problem.SetDirectMateLength(task.moves);
    problem.TemporaryRegister().SetBucketCount(0x80000, true);
    TChessboard root(true);
    TFenRecord record;
    ReadFENOrThrow(&root, task.fen, record);
    const uint16_t plies = uint16_t(2 * task.moves - 1);
    root.m_shPliesLeft = root.m_shPliesTotal = plies;
    root.m_pParent = nullptr;
    root.m_pProblem = &problem;
    root.RebuildDerivedFields(true);
    UpdateGlobalRegisterFlag(root);
    SolvingTimeLimit = limit;
    TMoveList keys;
    bool timeLimitHit = false;
    TSolveArgs args;
    args.m_bySolveMode = 1;
    args.m_pbTimeLimitHit = &timeLimitHit;
    const auto start = std::chrono::steady_clock::now();
    SolveSingleThread(root, plies, keys, args);
    const double s = Seconds(start);
    const std::string keysText = keys.size() ? FormatMoveListText(root, keys.m_vMoves) : "no solution";
    std::printf("%-34s %-10s %10.3f %14lld  %s%s\n", task.name.c_str(), "root flag", s,
                (long long)problem.m_run.m_llPositionCount.load(), keysText.c_str(), timeLimitHit ? "  (time limit)" : "");
    std::fflush(stdout);
    SolvingTimeLimit = -1;
    FreeSearchContext(root);
}

void Solve(const TMateTask& task, bool registers, int limit) {
    TChessProblem problem;
    problem.m_nId = 1;
    problem.SetDirectMateLength(task.moves);
    TChessboard board(false);
    TFenRecord record;
    ReadFENOrThrow(&board, task.fen, record);
    problem.SetStartPosition(board);
    if (registers) InstallStoreAsCoreFinders();
    else SetGlobalRegisterFinders(nullptr);
    SolvingTimeLimit = limit;
    TMoveList keys;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    bool timeLimitHit = false;
    SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
    const std::string keysText = keys.size() ? FormatMoveListText(*problem.m_pRootBoard, keys.m_vMoves) : "no solution";
    std::printf("%-34s %-10s %10s %14lld  %s%s\n", task.name.c_str(), registers ? "search" : "none",
                FormatSolveSeconds(elapsed).c_str(), (long long)problem.m_run.m_llPositionCount.load(), keysText.c_str(),
                timeLimitHit ? "  (time limit)" : "");
    std::fflush(stdout);
    InstallStoreAsCoreFinders();
    SolvingTimeLimit = -1;
}

// The keys by one register lookup per Black reply.
void SolveFromRegisters(const TMateTask& task) {
    TChessboard root(true);
    TFenRecord record;
    ReadFENOrThrow(&root, task.fen, record);
    root.m_shPliesLeft = root.m_shPliesTotal = uint16_t(2 * task.moves - 1);
    root.m_pParent = nullptr;
    root.RebuildDerivedFields(true);
    const auto start = std::chrono::steady_clock::now();
    uint64_t lookups = 0;
    std::vector<TMove> keys;
    TMove moves[MAX_MOVES];
    const uint8_t n = CollectLegalMoves(root, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(root);
        TMove m = moves[i];
        if (!child || !MakeWhiteMoveForGui(*child, m)) continue;
        TMove replies[MAX_MOVES];
        const uint8_t r = CollectLegalMoves(*child, replies);
        bool mates = r > 0 || child->m_chBlackChecker >= 0;
        for (uint8_t j = 0; j < r && mates; ++j) {
            TChessboard* next = PrepareChild(*child);
            TMove reply = replies[j];
            if (!next || !MakeBlackMoveForGui(*next, reply, false)) continue;
            TGlobalRegisterAccessGuard reg(FindGlobalRegisterByMaterial(*next));
            ++lookups;
            const uint16_t v = reg.Get() ? reg.Get()->IsMateByIndex(*next) : kNoRegisterAnswer;
            mates = v != 0 && v != kNoRegisterAnswer && v <= next->m_shPliesLeft;
        }
        if (mates) keys.push_back(moves[i]);
    }
    const double ms = Seconds(start) * 1000.0;
    const std::string keysText = keys.empty() ? "no solution" : FormatMoveListText(root, keys);
    std::printf("%-34s %-10s %9.3fms %14llu  %s\n", task.name.c_str(), "lookups", ms, (unsigned long long)lookups,
                keysText.c_str());
    std::fflush(stdout);
    FreeSearchContext(root);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir;
    bool all4 = false;
    uint32_t threads = 0;
    int limit = 120;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--dir=", 0) == 0) dir = a.substr(6);
        else if (a == "--all4") all4 = true;
        else if (a.rfind("--threads=", 0) == 0) threads = uint32_t(std::atoi(a.c_str() + 10));
        else if (a.rfind("--limit=", 0) == 0) limit = std::atoi(a.c_str() + 8);
        else {
            std::fprintf(stderr, "usage: %s [--dir=DIR] [--all4] [--threads=N] [--limit=SECONDS]\n", argv[0]);
            return 2;
        }
    }
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "quorvel-registers-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 2;
        dir = pattern;
    }
    fs::create_directories(dir / "Precalc");
    g_pConsoleProgressStream = nullptr;
    platform::SetStartupDirectory(dir);
    TGlobalRegisterSettings& s = GetGlobalRegisterSettings();
    s.m_nGlobalRegisterForceDiskAccess = 0;
    s.m_nUseDataPackedForRandomAccess = 0;
    std::printf("data in %s\n\n%-6s %12s %10s %8s\n", (dir / "Precalc").c_str(), "type", "indexes", "seconds", "longest");

    // 3 men, then 4 men in an order where every type comes after the types
    // a capture or promotion leads to.
    std::vector<std::string> types = {"Q", "R", "P"};
    if (all4) {
        for (const bool pawns : {false, true}) {
            std::string t = "QQ";
            do {
                if (pawns && t.find_first_of("Pp") == std::string::npos) continue;
                if (!IsTypeWithoutPrecalcData(t)) types.push_back(t);
            } while (NextPositionTypeString(2, t, pawns));
        }
    } else {
        types.insert(types.end(), {"BB", "BN"});
    }
    const auto all = std::chrono::steady_clock::now();
    for (const std::string& t : types)
        if (!GenerateType(t, threads)) return 1;
    std::printf("generated in %.1f s\n\n", Seconds(all));

    std::vector<TMateTask> tasks;
    TProblemCollection collection;
    LoadProblemFile(std::string(QUORVEL_SOURCE_DIR) + "/sample_problems.cp", collection);
    for (const uint32_t id : {92u, 93u}) {
        const auto it = collection.m_mapProblems.find(id);
        if (it == collection.m_mapProblems.end()) continue;
        std::string fen;
        GetFEN(it->second.m_pRootBoard.get(), fen, false);
        tasks.push_back({"sample " + std::to_string(id) + " KQK #" + std::to_string((it->second.m_shPlies + 1) / 2), fen,
                         uint16_t((it->second.m_shPlies + 1) / 2)});
    }
    for (const auto& [type, n] : std::vector<std::pair<std::string, uint8_t>>{{"R", 8}, {"R", 16}, {"BB", 8}, {"BB", 19}}) {
        TMateTask task;
        if (FindStoredMate(type, n, task)) tasks.push_back(task);
    }
    std::printf("%-34s %-10s %10s %14s  %s\n", "problem", "registers", "seconds", "positions", "keys");
    for (const TMateTask& t : tasks) {
        GetGlobalRegisterCache().UnloadAll(false);
        SolveFromRegisters(t);
        SolveWithRootFlag(t, limit);
        GetGlobalRegisterCache().UnloadAll(false);
        Solve(t, true, limit);
        GetGlobalRegisterCache().UnloadAll(false);
        Solve(t, false, limit);
    }
    return 0;
}
