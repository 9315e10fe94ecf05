// solve_bench [FILE.cp] [ID ...] [--threads=N | --layout=N^M] [--no-scheduler]
//             [--register=on|off] [--tablebase=on|off]
// Solves the problems of a file (default the shipped sample_problems.cp) as
// quorvel-solve does and prints, per problem, the time, the positions
// searched and whether the keys meet the stored answers; then the totals.
// With --threads=N (or "--threads N") every problem is solved twice, on one
// thread and with N threads laid out as on a machine with N cores, and the
// line shows both times, the speed-up, both position counts and whether the
// two runs found the same keys; --layout=N^M gives the threads per level
// and the levels instead. Peak RSS is the process's highest resident
// memory so far, against the temporary register's budget.
// The online tablebase is not asked (LichessLevels -1), so that the figures
// do not depend on the network; --tablebase=on asks it as quorvel-solve
// does by default.
// --register=on / --register=off run the search with or without the
// problem's temporary register (compare the positions); --no-scheduler runs
// without the scheduler levels; --stack adds the deepest stack any search
// thread used, in all and per half-move of the stipulation.
// Without --heuristics every problem runs as quorvel-solve runs it;
// --heuristics=off without special heuristics (a first pass without them,
// and pass 2 after it when a repetition or a doubtful answer left it open);
// --heuristics=on under a mask of the pruning heuristics (SWEEPINGWHITEROOK,
// KEEPKINGONTHEEDGE, ASSERTBLACKKINGSURROUNDED, DONTRECEDEBLACKKING,
// DONTLOSEANYFIGURES, AREKINGSNEAR, 3MOVESTOMATE), relaxed pass by pass;
// --heuristics=MASK (hex) under that mask. The line shows the passes run.
// --forced-mate=L runs every pass with "First run FindForcedMate" at level L
// (as quorvel-solve --forced-mate L); --all-keys asks every problem for all
// its keys; --published solves the published problems of
// tests/data/published.tsv (every key asked, their key sets as the answers).
// One thread: the columns "proofs" give the exact proofs of keys found under
// heuristics (run/refused), their positions and time, part of the totals; a
// key the solve's first run proved needs no proof in its mirror pass.
// Each problem's line is followed by its stage breakdown: the share of its
// time that went to the run's set-up, the registers, the choice of special
// heuristics, the root list's analysis, thread starts, the passes' searches
// (without the proofs) and the proofs, and what is left ("other"); a line
// "passes 1" splits the one-thread passes by kind (under special heuristics,
// a first pass without them, pass 2) with their number, positions and share
// of the time, the proofs left out, and for a kind that searched first moves
// an earlier pass of the run had answered "no mate" ("again after no mate")
// their number and positions, the part that counted the same positions as
// their last search ("same count": what a pass could at most skip by taking
// an exact "no mate" over) and the mates found for them after all; the tail
// adds them up per length. The share "proofs" is the wall time during which
// at least one proof ran and no first move's own search did (the run waited
// on proofs alone; on one thread simply the proofs' time), "passes" the
// passes' wall time without it and without the thread starts and the
// proofs' register set-up in them (counted under "threads" and "register"):
// no share is negative, and with "other" they add up to 100%. With
// --threads=N a line "stages N" gives the N-thread run's shares (per problem
// and per length), and a line after it the N-thread run's threads started, its
// thread-start share and the idle shares: of the key-move threads (a pass
// waiting for its last first moves) and of the split workers (a split
// waiting for its last worker); a problem of a second or more at N threads,
// or of 5 to 9 moves, adds each key-move thread's idle share. For mates in 5 and more a line
// "CPU N" gives the CPU time the first moves took on their own threads and
// the sum of each pass's longest; from them the tail gives the speed-up the
// mates in 5 to 9 without splits could reach on free processors, whatever
// else the machine runs (a pass lasts at least its longest first move).
// A line "proofs N" gives the N-thread run's proofs: those run (refused),
// the askers that took the verdict of the same move's proof running on
// another thread, the threads that helped a proof by searching some of its
// black replies, the proofs' positions (other threads count into the same
// problem meanwhile) and CPU time (their helpers' included), and the shares
// of the time during which a proof ran, and ran alone.
// The head gives the time the options and the problem file took to read;
// the tail, per length of the stipulation, the problems' times in all and
// their geometric mean (on one and on N threads, and the ratio of the means).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/published_problems.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/system_info.h"
#include "problems/program_options.h"
#include "platform/thread.h"
#include "problems/chess_problem.h"
#include "problems/problem_file.h"
#include "problems/solving_driver.h"
#include "problems/text_encoding.h"
#include "stores/registers/temporary_register.h"
#include "problems/position_text.h"
#include "engine/run/engine_threads.h"
#include "engine/run/key_proof.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_run.h"
#include "engine/run/solve_stages.h"
#include "engine/mate/temporary_register_link.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

// The deepest stack a search thread used, seen at every counted position.
std::atomic<size_t> g_nDeepestStack{0};
void MeasureStack(const TChessboard&) {
    const size_t used = platform::StackBytesInUse();
    size_t deepest = g_nDeepestStack.load(std::memory_order_relaxed);
    while (used > deepest && !g_nDeepestStack.compare_exchange_weak(deepest, used)) {
    }
}

// Special heuristics of the runs: -1 as the program chooses, else this mask
// as the problem's fixed mask.
int64_t g_llHeuristics = -1;
constexpr uint32_t kPruningHeuristics = SH_SWEEPINGWHITEROOK | SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED |
                                        SH_DONTRECEDEBLACKKING | SH_DONTLOSEANYFIGURES | SH_AREKINGSNEAR |
                                        SH_3MOVESTOMATE;
// --forced-mate=L, or -1; applied after the choice and at each pass start,
// as the console applies it.
int g_nForcedMate = -1;
void ApplyForcedMate(TChessboard& root) {
    if (g_nForcedMate < 0 || root.m_pSearchContext == nullptr) return;
    TSearchContext& c = *root.m_pSearchContext;
    c.m_chFFMLevel = c.m_chFFMBaseLevel = int8_t(g_nForcedMate);
    c.m_chFFMLevelLimit = 0;
    root.m_nHeuristics |= SH_FINDFORCEDMATE;
    root.m_nHeurParams = ComputeHeurParams(root);
}
void OnHeuristicsChosen(TChessProblem*, TChessboard& board) { ApplyForcedMate(board); }
void OnPassStarting(TChessProblem* problem) {
    if (problem != nullptr && problem->m_pRootBoard != nullptr) ApplyForcedMate(*problem->m_pRootBoard);
}
bool g_bAllKeys = false;
// --register=off: every problem solves without its temporary register.
bool g_bNoRegister = false;

// The published problems as a collection: every key wanted, the published
// key set as the stored answer.
bool LoadPublished(TProblemCollection& collection) {
    std::string error;
    const std::vector<published::PublishedProblem> all = published::ReadPublished(&error);
    if (all.empty()) {
        std::fprintf(stderr, "solve_bench: %s\n", error.c_str());
        return false;
    }
    uint32_t id = 0;
    for (const published::PublishedProblem& p : all) {
        TChessProblem& problem = collection.m_mapProblems[++id];
        problem.m_nId = id;
        problem.SetDirectMateLength(uint16_t(p.moves));
        TChessboard board(false);
        TFenRecord record;
        ReadFENOrThrow(&board, p.fen, record);
        const uint8_t denied = record.m_bCastlingGiven
                                   ? static_cast<uint8_t>(PositionalCastlingRights(record.m_aBoard) & ~record.m_byCastling)
                                   : uint8_t(0);
        problem.SetStartPosition(board, denied, record.m_byEnPassant);
        problem.m_nOptions |= OPT_ALLSOLUTIONS | OPT_NOMIRROR;
        problem.m_vAnswers = p.keys;
        problem.m_wsDescription = std::wstring(p.id.begin(), p.id.end());
    }
    return true;
}

struct TRun {
    bool ok = false;  // no engine error
    uint64_t ms = 0;
    int64_t positions = 0;
    int32_t passes = 0;
    std::vector<TMove> keys;
    std::string error;
    int64_t proofs = 0, refused = 0, proofPositions = 0, proofMs = 0;
    int64_t proofShared = 0, proofHelps = 0, proofCpuNs = 0, proofWallNs = 0, proofAloneNs = 0;
    int64_t ns = 0;  // the bench's own clock around the solve
    TSolveStageFigures stages;
};

TRun Solve(TChessProblem& problem, const TThreadLayout& layout, bool scheduler) {
    TRun run;
    // Every run starts from an empty register: the second must not profit
    // from the first.
    if (TAggregatedTemporaryChessboardRegister* reg = problem.m_TemporaryRegister.get()) reg->Clear(0, false);
    ApplyRunThreadSettings(problem, layout, true, scheduler ? kDefaultSchedulerLevels : 0);
    // Every search thread at the calling thread's priority: the bench
    // compares the engine's threads, not the system's share for them.
    problem.m_nThreadPriority = 0;
    problem.m_llFixedHeuristics = g_llHeuristics;
    problem.m_pfnHeuristicsChosen = OnHeuristicsChosen;
    problem.m_pfnPassStarting = OnPassStarting;
    if (g_bAllKeys) problem.m_nOptions |= OPT_ALLSOLUTIONS;
    // Without its register the nodes look nothing up and store nothing.
    if (g_bNoRegister) problem.m_Calls.m_pfnTemporaryRegister = nullptr;
    const int64_t proofs = g_KeyProofTotals.m_llProofs.load(), refused = g_KeyProofTotals.m_llRefused.load();
    const int64_t proofPositions = g_KeyProofTotals.m_llPositions.load(), proofMs = g_KeyProofTotals.m_llMs.load();
    const int64_t shared = g_KeyProofTotals.m_llShared.load(), helps = g_KeyProofTotals.m_llHelps.load();
    const int64_t cpu = g_KeyProofTotals.m_llCpuNs.load(), wall = g_KeyProofTotals.m_llWallNs.load(),
                  alone = g_KeyProofTotals.m_llAloneNs.load();
    TMoveList keys;
    uint64_t promptMs = 0;
    TDbRecord rec;
    bool timeLimitHit = false;
    const TSolveStageFigures stagesBefore = ReadSolveStages();
    const int64_t start = StageClockNs();
    try {
        SolveProblem(problem, keys, nullptr, run.ms, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
        run.ok = true;
    } catch (const std::exception& e) {
        run.error = e.what();
    }
    run.ns = StageClockNs() - start;
    run.stages = ReadSolveStages() - stagesBefore;
    run.positions = problem.m_run.m_llPositionCount.load();
    run.passes = problem.m_run.m_nPassesStarted.load();
    run.proofs = g_KeyProofTotals.m_llProofs.load() - proofs;
    run.refused = g_KeyProofTotals.m_llRefused.load() - refused;
    run.proofPositions = g_KeyProofTotals.m_llPositions.load() - proofPositions;
    run.proofMs = g_KeyProofTotals.m_llMs.load() - proofMs;
    run.proofShared = g_KeyProofTotals.m_llShared.load() - shared;
    run.proofHelps = g_KeyProofTotals.m_llHelps.load() - helps;
    run.proofCpuNs = g_KeyProofTotals.m_llCpuNs.load() - cpu;
    run.proofWallNs = g_KeyProofTotals.m_llWallNs.load() - wall;
    run.proofAloneNs = g_KeyProofTotals.m_llAloneNs.load() - alone;
    run.keys = keys.m_vMoves;
    return run;
}

bool SameKeys(std::vector<TMove> a, std::vector<TMove> b) {
    auto less = [](const TMove& x, const TMove& y) { return x.AsUInt32() < y.AsUInt32(); };
    for (TMove& m : a) m.m_chScore = 0;
    for (TMove& m : b) m.m_chScore = 0;
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const TMove& x, const TMove& y) {
               return TMove::IsSameMove(x, y);
           });
}

std::string Mib(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

double Share(int64_t part, int64_t whole) { return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0; }

// The stages' shares of a run: the passes without the time the run spent
// on proofs alone and without the thread starts in them, "other" what no
// stage holds (the problem record's own work).
void PrintStages(const TRun& run, const char* head = "       stages:") {
    const TSolveStageFigures& f = run.stages;
    int64_t held = 0;
    std::printf("%s", head);
    for (unsigned s = 0; s < STAGE_COUNT; ++s) {
        int64_t ns = f.m_aNs[s];
        // Thread starts overlap on several threads: their sum may exceed
        // what they took from the passes' wall time.
        if (s == STAGE_PASSES) ns = std::max<int64_t>(ns - f.m_aNs[STAGE_PROOFS] - f.m_aNs[STAGE_THREAD_START], 0);
        held += ns;
        std::printf(" %s %.1f%%", SolveStageName(TSolveStage(s)), Share(ns, run.ns));
    }
    std::printf(" other %.1f%% (of %.3f ms)\n", Share(run.ns - held, run.ns), double(run.ns) / 1e6);
}

// The one-thread passes by kind: how many, their positions and their share
// of the run's time (the proofs they ran left out).
void PrintPassKinds(const TSolveStageFigures& f, int64_t ns, const char* head = "       passes 1:") {
    std::printf("%s", head);
    for (unsigned k = 0; k < PASS_KIND_COUNT; ++k)
        if (f.m_aKindPasses[k] > 0)
        {
            std::printf(" %s %lld, %lld positions, %.1f%%;", PassKindName(TPassKind(k)),
                        static_cast<long long>(f.m_aKindPasses[k]), static_cast<long long>(f.m_aKindPositions[k]),
                        Share(f.m_aKindNs[k], ns));
            if (f.m_aKindAgainMoves[k] > 0)
                std::printf(" again after no mate %lld moves, %lld positions (same count %lld, %lld; mates %lld);",
                            static_cast<long long>(f.m_aKindAgainMoves[k]),
                            static_cast<long long>(f.m_aKindAgainPositions[k]),
                            static_cast<long long>(f.m_aKindRepeatMoves[k]),
                            static_cast<long long>(f.m_aKindRepeatPositions[k]),
                            static_cast<long long>(f.m_aKindMatesAfterNoMate[k]));
        }
    std::printf("\n");
}

// The N-thread time a run without splits could reach on `threads` free
// processors: its time outside the passes, and the passes' first moves at
// the CPU time they took, no pass shorter than its longest first move.
// 0 when a split ran (its workers' time is not in the first moves') or the
// first moves were too short to be timed on the CPU.
double FreeProcessorsNs(const TRun& run, int threads) {
    const TSolveStageFigures& f = run.stages;
    if (f.m_llSplits > 0 || f.m_llPasses == 0 || f.m_llPassMoveCpuNs == 0) return 0.0;
    const double moves = std::max(double(f.m_llPassLongestMoveCpuNs), double(f.m_llPassMoveCpuNs) / threads);
    return std::max(double(run.ns - f.m_llPassNs), 0.0) + moves;
}

// The N-thread run's proofs of keys.
void PrintProofs(const TRun& run) {
    if (run.proofs + run.proofShared == 0) return;
    std::printf("       proofs N: %lld run (%lld refused), %lld verdicts taken from another thread's proof, "
                "%lld helpers; %lld positions, CPU %.1f ms; a proof running %.1f%% of the time, alone %.1f%%\n",
                static_cast<long long>(run.proofs), static_cast<long long>(run.refused),
                static_cast<long long>(run.proofShared), static_cast<long long>(run.proofHelps),
                static_cast<long long>(run.proofPositions), double(run.proofCpuNs) / 1e6,
                Share(run.proofWallNs, run.ns), Share(run.proofAloneNs, run.ns));
}

// The N-thread run's threads and idle shares.
void PrintThreads(const TRun& run, bool perThread) {
    const TSolveStageFigures& f = run.stages;
    std::printf("       threads N: %lld started, start %.1f%% of the time; idle: key-move threads %.1f%%, "
                "split workers %.1f%%\n",
                static_cast<long long>(f.m_llThreadsStarted), Share(f.m_aNs[STAGE_THREAD_START], run.ns),
                Share(f.m_llKeyMoveIdleNs, f.m_llKeyMoveNs), Share(f.m_llSplitTailIdleNs, f.m_llSplitWorkerNs));
    // How much of the passes' time the longest first move of each held: at
    // 100% no other hand-out of whole first moves would end them sooner.
    std::printf("       passes N: %lld of %.1f first moves each, longest first move %.1f%% of their time, "
                "started %.1f%% into them; splits %lld",
                static_cast<long long>(f.m_llPasses),
                f.m_llPasses > 0 ? double(f.m_llPassFirstMoves) / double(f.m_llPasses) : 0.0,
                Share(f.m_llPassLongestMoveNs, f.m_llPassNs), Share(f.m_llPassLongestStartNs, f.m_llPassNs),
                static_cast<long long>(f.m_llSplits));
    if (f.m_llSplits > 0)
        std::printf(" at %.1f half-moves left on average, %lld workers joined them later",
                    double(f.m_llSplitPlies) / double(f.m_llSplits), static_cast<long long>(f.m_llSplitJoins));
    if (f.m_llAheadSearches + f.m_llAheadDropped > 0)
        std::printf("; searched ahead %lld first moves (%lld given up), their passes took %lld",
                    static_cast<long long>(f.m_llAheadSearches), static_cast<long long>(f.m_llAheadDropped),
                    static_cast<long long>(f.m_llAheadVerdictsTaken));
    std::printf("\n");
    if (f.m_llPassMoveCpuNs > 0)
        std::printf("       CPU N: first moves %.1f ms on their own threads, the passes' longest %.1f ms; "
                "passes %.1f ms wall\n",
                double(f.m_llPassMoveCpuNs) / 1e6, double(f.m_llPassLongestMoveCpuNs) / 1e6, double(f.m_llPassNs) / 1e6);
    if (!perThread) return;
    std::printf("       idle per key-move thread:");
    for (unsigned i = 0; i < TSolveStageTotals::kThreads; ++i)
        if (f.m_aKeyMoveThreadNs[i] > 0)
            std::printf(" %u:%.0f%%", i, Share(f.m_aKeyMoveThreadIdleNs[i], f.m_aKeyMoveThreadNs[i]));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string file = std::string(QUORVEL_SOURCE_DIR) + "/sample_problems.cp";
    std::vector<uint32_t> ids;
    int threads = 1;
    std::optional<TThreadLayout> layout;
    bool scheduler = true;
    bool stack = false;
    bool published = false;
    bool tablebase = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tablebase=on" || arg == "--tablebase=off") {
            tablebase = arg == "--tablebase=on";
            continue;
        }
        if (arg == "--register=on" || arg == "--register=off") {
            g_bNoRegister = arg == "--register=off";
            continue;
        }
        if (arg == "--stack") {
            stack = true;
            g_pfnPositionCountedHook = &MeasureStack;
            continue;
        }
        if (arg.rfind("--heuristics=", 0) == 0) {
            const std::string value = arg.substr(13);
            char* end = nullptr;
            const unsigned long mask = std::strtoul(value.c_str(), &end, 16);
            if (value == "off")
                g_llHeuristics = 0;
            else if (value == "on")
                g_llHeuristics = kPruningHeuristics;
            else if (!value.empty() && *end == 0 && mask <= 0xFFFFFFFFul)
                g_llHeuristics = int64_t(mask);
            else {
                std::fprintf(stderr, "solve_bench: bad heuristics: %s\n", value.c_str());
                return 2;
            }
            continue;
        }
        if (arg.rfind("--forced-mate=", 0) == 0) {
            char* end = nullptr;
            const long level = std::strtol(arg.c_str() + 14, &end, 10);
            if (*end != 0 || level < 0 || level > 9) {
                std::fprintf(stderr, "solve_bench: bad forced-mate level: %s\n", arg.c_str());
                return 2;
            }
            g_nForcedMate = int(level);
            continue;
        }
        if (arg == "--all-keys") {
            g_bAllKeys = true;
            continue;
        }
        if (arg == "--published") {
            published = true;
            continue;
        }
        if (arg == "--no-scheduler") {
            scheduler = false;
            continue;
        }
        if (arg.rfind("--layout=", 0) == 0) {
            // N^M: N threads per level, M levels (as a THREADS clause).
            unsigned n = 0, m = 0;
            if (std::sscanf(arg.c_str() + 9, "%u^%u", &n, &m) != 2 || n < 1 || n > 255 || m < 1 || m > 9) {
                std::fprintf(stderr, "solve_bench: bad layout: %s\n", arg.c_str());
                return 2;
            }
            layout = TThreadLayout{uint8_t(n), uint8_t(m)};
            continue;
        }
        if (arg.rfind("--threads", 0) == 0) {
            const std::string value = arg.size() > 10 && arg[9] == '=' ? arg.substr(10) : (i + 1 < argc ? argv[++i] : "");
            threads = std::atoi(value.c_str());
            if (threads < 1 || threads > 255) {
                std::fprintf(stderr, "solve_bench: bad number of threads: %s\n", value.c_str());
                return 2;
            }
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

    // The options as the console reads them, into a copy the runs never see.
    const int64_t optionsStart = StageClockNs();
    {
        auto options = std::make_unique<TProgramOptions>();
        LoadOptions(*options, GetOptionsIniPath());
    }
    const int64_t optionsNs = StageClockNs() - optionsStart;
    TProblemCollection collection;
    try {
        const int64_t fileStart = StageClockNs();
        if (published && !LoadPublished(collection)) return 2;
        const auto errors = published ? std::vector<TProblemFileError>{} : LoadProblemFile(file, collection);
        for (const auto& e : errors) std::fprintf(stderr, "solve_bench: %s\n", e.Text().c_str());
        const int64_t fileNs = StageClockNs() - fileStart;
        std::printf("options read in %.3f ms; %zu problems read in %.3f ms (%.3f ms a problem)\n",
                    double(optionsNs) / 1e6, collection.m_mapProblems.size(), double(fileNs) / 1e6,
                    double(fileNs) / 1e6 / double(std::max<size_t>(collection.m_mapProblems.size(), 1)));
    } catch (const std::wstring& e) {
        std::fprintf(stderr, "solve_bench: %s\n", WideToUtf8(e).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "solve_bench: %s\n", e.what());
        return 2;
    }

    if (!tablebase) GetLichessSettings().m_shLichessLevels.store(-1);

    const TThreadLayout one{1, 1};
    const TThreadLayout many = layout ? *layout : ProcessorThreadRule(uint32_t(threads), uint32_t(threads));
    const bool compare = threads > 1 || layout.has_value();
    if (compare)
        std::printf("threads %d: %u per level, %u levels%s\n", threads, unsigned(many.m_byThreadsPerLevel),
                    unsigned(many.m_byLevels), scheduler ? "" : ", no scheduler");
    if (compare)
        std::printf("%-6s %-5s %10s %10s %8s %14s %14s %10s  %s\n", "id", "task", "sec 1", "sec N", "speed-up",
                    "positions 1", "positions N", "peak RSS", "keys");
    else
        std::printf("%-6s %-5s %12s %16s %6s %10s %8s %12s %9s  %s\n", "id", "task", "seconds", "positions", "passes",
                    "peak RSS", "proofs", "proof pos.", "proof s", "keys");

    // Geometric means of the speed-up: over the mates in 5 to 9, and over the
    // problems of a second or more on one thread.
    double logLong = 0.0, logFiveToNine = 0.0;
    int countLong = 0, countFiveToNine = 0;
    // The same mates in 5 to 9, against the N-thread time they could reach
    // on free processors (those without splits).
    double logFreeBound = 0.0;
    int countFreeBound = 0;
    // Per length of the stipulation (moves): the problems, the sums and the
    // geometric means of their times on one and on N threads (the bench's
    // clock), so that the fixed costs of the short ones show.
    struct TLength {
        int count = 0;
        double ns1 = 0, nsN = 0, log1 = 0, logN = 0;
        TSolveStageFigures stages1;  // the one-thread runs' figures added up
        int64_t runNs1 = 0;
        TSolveStageFigures stagesN;  // the N-thread runs' figures added up
        int64_t runNsN = 0;
    };
    std::vector<TLength> lengths;
    TRun all;  // the one-thread runs' stages added up
    // As in quorvel-solve, the key-move threads serve every problem.
    const TSharedKeyMoveThreads keyMoveThreads;
    uint64_t totalMs1 = 0, totalMsN = 0;
    int64_t totalPositions1 = 0, totalPositionsN = 0;
    int met = 0, missed = 0, errorsCount = 0, differ = 0;
    int64_t totalPasses = 0;
    int64_t totalProofs = 0, totalRefused = 0, totalProofPositions = 0, totalProofMs = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        if (!ids.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
        g_nDeepestStack = 0;
        const TRun a = Solve(problem, one, scheduler);
        const TRun b = compare ? Solve(problem, many, scheduler) : TRun{};
        if (!a.ok || (compare && !b.ok)) {
            std::printf("%-6u %-5s error: %s\n", id, problem.StipulationText().c_str(),
                        (a.ok ? b.error : a.error).c_str());
            ++errorsCount;
            continue;
        }
        const bool ok = KeysMeetAnswers(problem, a.keys, problem.m_vAnswers) &&
                        (!compare || KeysMeetAnswers(problem, b.keys, problem.m_vAnswers));
        const bool same = !compare || SameKeys(a.keys, b.keys);
        ok ? ++met : ++missed;
        if (!same) ++differ;
        totalMs1 += a.ms;
        totalPositions1 += a.positions;
        totalPasses += a.passes;
        totalProofs += a.proofs;
        totalRefused += a.refused;
        totalProofPositions += a.proofPositions;
        totalProofMs += a.proofMs;
        totalMsN += b.ms;
        totalPositionsN += b.positions;
        const std::string keysText =
            a.keys.size() ? FormatMoveListText(*problem.m_pRootBoard, a.keys) : std::string("no solution");
        const std::string rss = Mib(platform::GetPeakProcessMemoryUsed());
        if (compare) {
            const double speedUp = b.ns > 0 ? double(a.ns) / double(b.ns) : 0.0;
            const unsigned moves = (problem.m_shPlies + 1u) / 2u;
            if (speedUp > 0 && moves >= 5 && moves <= 9) {
                logFiveToNine += std::log(speedUp);
                ++countFiveToNine;
                if (const double free = FreeProcessorsNs(b, threads); free > 0) {
                    logFreeBound += std::log(double(a.ns) / free);
                    ++countFreeBound;
                }
            }
            if (speedUp > 0 && a.ms >= 1000) {
                logLong += std::log(speedUp);
                ++countLong;
            }
            std::printf("%-6u %-5s %10s %10s %8.2f %14lld %14lld %10s  %s%s %s\n", id,
                        problem.StipulationText().c_str(), FormatSolveSeconds(a.ms).c_str(),
                        FormatSolveSeconds(b.ms).c_str(), speedUp, static_cast<long long>(a.positions),
                        static_cast<long long>(b.positions), rss.c_str(), ok ? "match" : "MISMATCH",
                        same ? "" : " DIFFER", keysText.c_str());
        } else {
            const std::string proofs = std::to_string(a.proofs) + "/" + std::to_string(a.refused);
            std::printf("%-6u %-5s %12s %16lld %6d %10s %8s %12lld %9s  %s %s\n", id, problem.StipulationText().c_str(),
                        FormatSolveSeconds(a.ms).c_str(), static_cast<long long>(a.positions), a.passes, rss.c_str(),
                        proofs.c_str(), static_cast<long long>(a.proofPositions),
                        FormatSolveSeconds(uint64_t(a.proofMs)).c_str(), ok ? "match" : "MISMATCH", keysText.c_str());
        }
        {
            const unsigned moves = (problem.m_shPlies + 1u) / 2u;
            if (lengths.size() <= moves) lengths.resize(moves + 1);
            TLength& l = lengths[moves];
            ++l.count;
            l.ns1 += double(a.ns);
            l.log1 += std::log(std::max<double>(double(a.ns), 1.0));
            l.nsN += double(b.ns);
            l.logN += std::log(std::max<double>(double(b.ns), 1.0));
            l.stages1 = l.stages1 + a.stages;
            l.runNs1 += a.ns;
            if (compare) {
                l.stagesN = l.stagesN + b.stages;
                l.runNsN += b.ns;
            }
        }
        PrintStages(a);
        PrintPassKinds(a.stages, a.ns);
        all.ns += a.ns;
        all.stages = all.stages + a.stages;
        if (compare) {
            PrintStages(b, "       stages N:");
            const unsigned moves = (problem.m_shPlies + 1u) / 2u;
            PrintThreads(b, b.ms >= 1000 || (moves >= 5 && moves <= 9));
            PrintProofs(b);
        }
        if (stack)
            std::printf("       stack: %zu bytes deepest, %zu per half-move of the stipulation\n", g_nDeepestStack.load(),
                        g_nDeepestStack.load() / std::max<size_t>(problem.m_shPlies, 1));
        std::fflush(stdout);
        // As quorvel-solve: the register and search data go once the line
        // is out, and the next problem's register reuses what it can.
        problem.ReleaseSolveData();
    }
    if (compare)
        std::printf("total: %d match, %d mismatch, %d differ, %d errors; 1 thread %s sec. %lld positions; "
                    "%d threads %s sec. %lld positions\n",
                    met, missed, differ, errorsCount, FormatSolveSeconds(totalMs1).c_str(),
                    static_cast<long long>(totalPositions1), threads, FormatSolveSeconds(totalMsN).c_str(),
                    static_cast<long long>(totalPositionsN));
    if (compare)
        std::printf("speed-up (geometric mean): %.2f over %d problems of 5 to 9 moves, %.2f over %d problems "
                    "of a second or more on one thread\n",
                    countFiveToNine ? std::exp(logFiveToNine / countFiveToNine) : 0.0, countFiveToNine,
                    countLong ? std::exp(logLong / countLong) : 0.0, countLong);
    if (compare)
        std::printf("speed-up on free processors (geometric mean, from the CPU time of the first moves): %.2f over "
                    "%d problems of 5 to 9 moves without splits\n",
                    countFreeBound ? std::exp(logFreeBound / countFreeBound) : 0.0, countFreeBound);
    else
        std::printf("total: %d match, %d mismatch, %d errors, %s sec., %lld positions, %lld passes; "
                    "key proofs %lld (%lld refused; %lld more keys proven by an earlier run of their solve), "
                    "%lld positions, %s sec.\n",
                    met, missed, errorsCount, FormatSolveSeconds(totalMs1).c_str(),
                    static_cast<long long>(totalPositions1), static_cast<long long>(totalPasses),
                    static_cast<long long>(totalProofs), static_cast<long long>(totalRefused),
                    static_cast<long long>(g_KeyProofTotals.m_llKnown.load()),
                    static_cast<long long>(totalProofPositions), FormatSolveSeconds(uint64_t(totalProofMs)).c_str());
    for (size_t moves = 0; moves < lengths.size(); ++moves) {
        const TLength& l = lengths[moves];
        if (l.count == 0) continue;
        const double g1 = std::exp(l.log1 / l.count) / 1e6;
        if (compare) {
            const double gN = std::exp(l.logN / l.count) / 1e6;
            std::printf("#%zu: %d problems; 1 thread %.3f ms in all, %.3f ms geometric mean; %d threads %.3f ms in "
                        "all, %.3f ms geometric mean; N over 1 %.2f\n",
                        moves, l.count, l.ns1 / 1e6, g1, threads, l.nsN / 1e6, gN, g1 > 0 ? gN / g1 : 0.0);
        } else {
            std::printf("#%zu: %d problems; %.3f ms in all, %.3f ms geometric mean\n", moves, l.count, l.ns1 / 1e6,
                        g1);
        }
        PrintPassKinds(l.stages1, l.runNs1, "    passes 1:");
        if (compare) {
            TRun sum;
            sum.ns = l.runNsN;
            sum.stages = l.stagesN;
            PrintStages(sum, "    stages N:");
        }
    }
    PrintStages(all, "stages, all problems on one thread:");
    std::printf("peak RSS %s; temporary register budget %s\n", Mib(platform::GetPeakProcessMemoryUsed()).c_str(),
                Mib(platform::GetTotalPhysicalMemory() / 5).c_str());
    return missed == 0 && errorsCount == 0 && differ == 0 ? 0 : 1;
}
