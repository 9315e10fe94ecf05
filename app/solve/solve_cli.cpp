// The console solver behind quorvel-solve: solves the problems of a .cp file
// (or one position given by FEN) and prints each one's key moves; --all runs
// the regression run over the whole file.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "board/chess_exception.h"
#include "engine/run/engine_threads.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "problems/position_text.h"
#include "problems/problem_file.h"
#include "problems/program_options.h"
#include "problems/solving_driver.h"
#include "problems/text_encoding.h"
#include "quorvel_version.h"
#include "solve/solve_cli.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

// Where the results and the messages go (standard output and error unless a
// test passes its own streams).
FILE* g_pOut = stdout;
FILE* g_pErr = stderr;

constexpr int EXIT_ALL_MET = 0;
constexpr int EXIT_ANSWER_NOT_MET = 1;
constexpr int EXIT_BAD_INPUT = 2;  // also results or a regression log that could not be written

const char* const USAGE =
    "usage: quorvel-solve FILE.cp [ID ...]       solve the named problems (all when none is named)\n"
    "       quorvel-solve --fen \"FEN\" --moves N  solve one position, White to mate in N\n"
    "       quorvel-solve --all FILE.cp [--quick] regression run: every problem against its stored\n"
    "                                            answers, written to RegressionTest.log\n"
    "options: --threads N  threads to solve with, laid out as on a machine with N cores\n"
    "                      (default: this machine's; a THREADS clause of the file wins otherwise)\n"
    "         --quick      with --all: each solve ends after 64 seconds\n"
    "         --forced-mate LEVEL  each pass first tries the forcing lines of forced-mate\n"
    "                      level LEVEL (0 checks only, 2 \"CheckOnly\" ... 9 \"#5\")\n"
    "         --quiet      no progress lines on standard error\n"
    "         --           the words after it are files and ids, even one that begins with -\n"
    "         --version, --self-check, --help\n"
    "exit status: 0 every stored answer met, 1 a stored answer not met, 2 bad input\n"
    "             (or the results, or with --all RegressionTest.log, could not be written)\n";

struct TOptions {
    std::string m_sFile;
    std::vector<uint32_t> m_vIds;
    std::string m_sFen;
    bool m_bFen = false;
    int m_nMoves = 0;
    int m_nThreads = 0;  // 0: as the problem says (its THREADS clause)
    int m_nForcedMateLevel = -1;  // -1: the problem's own heuristics
    bool m_bAll = false;
    bool m_bQuick = false;
    bool m_bQuiet = false;
};

// Thrown for bad input: printed as one line, exit status 2.
struct TUsageError {
    std::string m_sText;
};

bool ParseNumber(const char* text, long low, long high, long& out) {
    if (text == nullptr || *text == 0) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

// The problem file, the first time; a problem id after it.
void AddFileOrId(TOptions& o, const std::string& arg) {
    long n = 0;
    if (o.m_sFile.empty() && !o.m_bFen) {
        o.m_sFile = arg;
        return;
    }
    if (!ParseNumber(arg.c_str(), 0, 0xFFFFFFFFL, n)) throw TUsageError{"bad problem id: " + arg};
    o.m_vIds.push_back(uint32_t(n));
}

TOptions ParseArguments(int argc, char** argv) {
    TOptions o;
    bool optionsEnded = false;  // after "--" every word is a file or an id, "-x.cp" too
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) throw TUsageError{std::string(name) + " needs a value"};
            return argv[++i];
        };
        long n = 0;
        if (optionsEnded) {
            AddFileOrId(o, arg);
        } else if (arg == "--all") {
            o.m_bAll = true;
        } else if (arg == "--quick") {
            o.m_bQuick = true;
        } else if (arg == "--quiet") {
            o.m_bQuiet = true;
        } else if (arg == "--fen") {
            o.m_sFen = value("--fen");
            o.m_bFen = true;
        } else if (arg == "--moves") {
            const char* v = value("--moves");
            if (!ParseNumber(v, 1, 300, n)) throw TUsageError{std::string("bad number of moves: ") + v};
            o.m_nMoves = int(n);
        } else if (arg == "--threads") {
            const char* v = value("--threads");
            if (!ParseNumber(v, 1, 255, n)) throw TUsageError{std::string("bad number of threads: ") + v};
            o.m_nThreads = int(n);
        } else if (arg == "--forced-mate") {
            const char* v = value("--forced-mate");
            if (!ParseNumber(v, 0, 9, n)) throw TUsageError{std::string("bad forced-mate level: ") + v};
            o.m_nForcedMateLevel = int(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw TUsageError{"unknown option: " + arg + (arg[1] == '-' ? "" : " (a file of that name goes after --)")};
        } else {
            AddFileOrId(o, arg);
        }
    }
    if (o.m_bFen) {
        if (!o.m_sFile.empty() || o.m_bAll) throw TUsageError{"--fen takes no problem file"};
        if (o.m_nMoves == 0) throw TUsageError{"--fen needs --moves N"};
    } else {
        if (o.m_sFile.empty()) throw TUsageError{"no problem file given"};
        if (o.m_nMoves != 0) throw TUsageError{"--moves goes with --fen"};
        if (o.m_bAll && !o.m_vIds.empty()) throw TUsageError{"--all solves every problem: name no id"};
    }
    if (o.m_bQuick && !o.m_bAll) throw TUsageError{"--quick goes with --all"};
    return o;
}

// ------------------------------------------------------------ progress

// Set once a progress line has been written, so that the result line can
// first wipe it.
std::atomic<bool> g_bProgressShown{false};

void ProgressToStderr(TChessboard* board, const void* key) {
    if (board != nullptr && g_pConsoleProgressStream.load() != nullptr) g_bProgressShown = true;
    ConsoleProgressCallback(board, key);
}

// --forced-mate LEVEL, or -1.
int g_nForcedMateLevel = -1;

// The process ends after the run (LeaveSolveCliThreadsToProcessEnd).
bool g_bThreadsLeftToProcessEnd = false;

// --forced-mate LEVEL: what the heuristics dialog sets for "First run
// FindForcedMate" at that level, without level steps. Given the root of
// each run, after the solve has cleared its mask.
void ApplyForcedMateLevel(TChessboard& root, int level) {
    if (level < 0) return;
    if (root.m_pSearchContext == nullptr) {
        root.m_pSearchContext = new TSearchContext(&root);
        root.m_pSearchContext->m_pOwnerBoard = &root;
    }
    TSearchContext& c = *root.m_pSearchContext;
    c.m_chFFMLevel = c.m_chFFMBaseLevel = int8_t(level);
    c.m_chFFMLevelLimit = 0;
    root.m_nHeuristics |= SH_FINDFORCEDMATE;
    root.m_nHeurParams = ComputeHeurParams(root);
}

// SolveProblem installs the console callback at each pass and then lets the
// problem's listener put its own in place.
// The automatic choice sets the forced-mate fields afresh: the level asked
// for on the command line is applied after it, as the dialog's would be.
void OnHeuristicsChosen(TChessProblem*, TChessboard& board) { ApplyForcedMateLevel(board, g_nForcedMateLevel); }

void OnPassStarting(TChessProblem* problem) {
    SetProgressTextCallback(ProgressToStderr);
    if (problem != nullptr && problem->m_pRootBoard != nullptr) ApplyForcedMateLevel(*problem->m_pRootBoard, g_nForcedMateLevel);
}

void WipeProgressLine() {
    if (!g_bProgressShown) return;
    std::fprintf(g_pErr, "\r%79s\r", "");
    std::fflush(g_pErr);
    g_bProgressShown = false;
}

// ------------------------------------------------------------ solving

// Text from a collection as printed: control bytes other than line ends and
// tabs shown as \xNN, since an escape sequence would act on the terminal and
// a NUL would cut the line.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n') || u == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            out += {'\\', 'x', digits[u >> 4], digits[u & 15]};
        } else {
            out += c;
        }
    }
    return out;
}

// A description over several lines, joined by blanks: one problem, one line.
std::string OneLine(std::string text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return Printable(out);
}

// The threads of a run: --threads N as the processor rule lays out N
// cores, else this machine's layout (a THREADS clause of the file wins then).
void ApplyThreads(TChessProblem& problem, int threads) {
    const TThreadLayout layout = threads > 0 ? ProcessorThreadRule(uint32_t(threads), uint32_t(threads))
                                             : DefaultThreadLayout();
    ApplyRunThreadSettings(problem, layout, threads > 0);
}

// The nice offset this thread has taken for the searches of several-thread
// runs, 0 none (per thread: tests run the console on threads of their own).
thread_local int t_nTakenNiceOffset = 0;

// A run on several threads searches below normal priority. The calling
// thread runs a pass's first job itself only at the priority a pool thread
// would have; at its own higher one it hands the job to a pool thread and
// waits, which costs a wake-up per pass on a busy machine. The console's
// thread does nothing else meanwhile, so it takes that priority once (a
// lowering is never refused) and the runs add nothing to it: every search
// thread runs at the priority it had, the calling thread among them.
// Problems that all run on one thread keep the calling thread's priority.
template <class Problems>
void TakeSearchPriority(const Problems& problems) {
    for (TChessProblem* p : problems) {
        const uint8_t threads = p->m_byThreads != 0 ? p->m_byThreads : p->m_byThreadCount;
        const int offset = ThreadNiceOffset(p->m_nThreadPriority);
        if (threads > 1 && t_nTakenNiceOffset == 0 && offset > 0 && platform::AdjustCurrentThreadNice(offset))
            t_nTakenNiceOffset = offset;
    }
    for (TChessProblem* p : problems)
        if (t_nTakenNiceOffset != 0 && ThreadNiceOffset(p->m_nThreadPriority) == t_nTakenNiceOffset)
            p->m_nThreadPriority = 0;
}

// Solves one problem and prints its line; false when a stored answer was not met.
bool SolveAndPrint(TChessProblem& problem) {
    problem.m_pfnPassStarting = OnPassStarting;
    problem.m_pfnHeuristicsChosen = OnHeuristicsChosen;
    TMoveList keys;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    bool timeLimitHit = false;
    SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
    WipeProgressLine();
    const TChessboard& root = *problem.m_pRootBoard;
    const std::string keysText = keys.size() ? FormatMoveListText(root, keys.m_vMoves) : std::string("no solution");
    std::fprintf(g_pOut, "%u. %s %s: %s (%s sec.)\n", problem.m_nId, problem.StipulationText().c_str(),
                OneLine(WideToUtf8(problem.m_wsDescription)).c_str(), keysText.c_str(), FormatSolveSeconds(elapsed).c_str());
    std::fflush(g_pOut);
    return KeysMeetAnswers(problem, keys.m_vMoves, problem.m_vAnswers);
}

std::string ExceptionText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (const std::string& x) {
        return x;
    } catch (const std::wstring& x) {
        return WideToUtf8(x);
    } catch (...) {
        return "unknown error";
    }
}

// One problem's failure of the engine or of its position: reported, and the
// run goes on with the next problem.
// The register and search data of each problem go once its line is out:
// the memory of the run does not grow with the collection's length.
// The register's pools fill in advance, as at the window's start, but only
// for a run that will use the register: it stores nothing for a line of
// nine half-moves or fewer, and filling them costs more than a short solve.
// The console never holds the window's instance lock: it takes the smaller
// caps of a second instance.
template <class Problems>
void StartRegisterPreallocationFor(const Problems& problems) {
    for (const TChessProblem* p : problems)
        if (p->m_shPlies > 9) {
            StartRegisterPreallocation(ProgramOptions(), false);
            return;
        }
}

int SolveEach(std::vector<TChessProblem*>& problems, int threads) {
    for (TChessProblem* p : problems) ApplyThreads(*p, threads);
    TakeSearchPriority(problems);
    StartRegisterPreallocationFor(problems);
    // The key-move threads serve the problems one after the other.
    TSharedKeyMoveThreads keyMoveThreads;
    if (g_bThreadsLeftToProcessEnd) keyMoveThreads.LeaveThreadsToProcessEnd();
    int status = EXIT_ALL_MET;
    for (TChessProblem* p : problems) {
        try {
            if (!SolveAndPrint(*p) && status == EXIT_ALL_MET) status = EXIT_ANSWER_NOT_MET;
        } catch (...) {
            WipeProgressLine();
            std::fprintf(g_pErr, "quorvel-solve: problem %u: %s\n", p->m_nId, ExceptionText(std::current_exception()).c_str());
            status = EXIT_BAD_INPUT;
        }
        p->ReleaseSolveData();
    }
    return status;
}

int SolveFen(const TOptions& o) {
    TChessProblem problem;
    problem.m_nId = 1;
    problem.SetDirectMateLength(uint16_t(o.m_nMoves));
    TChessboard board(false);
    TFenRecord record;
    try {
        ReadFENOrThrow(&board, o.m_sFen, record);
    } catch (...) {
        throw TUsageError{"bad FEN: " + ExceptionText(std::current_exception())};
    }
    if (!record.m_bWhiteToMove) throw TUsageError{"bad FEN: White must be to move in a mate problem"};
    const uint8_t denied = record.m_bCastlingGiven
                               ? static_cast<uint8_t>(PositionalCastlingRights(record.m_aBoard) & ~record.m_byCastling)
                               : uint8_t(0);
    problem.SetStartPosition(board, denied, record.m_byEnPassant);
    problem.m_wsDescription = Utf8ToWide(o.m_sFen);
    std::vector<TChessProblem*> one{&problem};
    return SolveEach(one, o.m_nThreads);
}

// LoadProblemFile refuses what is no regular file and files over 64 MiB.
TProblemCollection LoadOrThrow(const std::string& file) {
    TProblemCollection collection;
    std::vector<TProblemFileError> errors;
    try {
        errors = LoadProblemFile(file, collection);
    } catch (...) {
        throw TUsageError{ExceptionText(std::current_exception())};
    }
    if (!errors.empty()) {
        std::string text = errors.front().Text();
        if (errors.size() > 1) text += " (and " + std::to_string(errors.size() - 1) + " more)";
        throw TUsageError{file + ": " + text};
    }
    // Said, rather than a run that prints nothing.
    if (collection.m_mapProblems.empty()) throw TUsageError{file + ": no problems in the file"};
    return collection;
}

int SolveFile(const TOptions& o) {
    TProblemCollection collection = LoadOrThrow(o.m_sFile);
    std::vector<TChessProblem*> problems;
    if (o.m_vIds.empty()) {
        for (auto& [id, p] : collection.m_mapProblems) problems.push_back(&p);
    } else {
        for (uint32_t id : o.m_vIds) {
            auto it = collection.m_mapProblems.find(id);
            if (it == collection.m_mapProblems.end())
                throw TUsageError{"unknown problem id " + std::to_string(id) + " in " + o.m_sFile};
            problems.push_back(&it->second);
        }
    }
    return SolveEach(problems, o.m_nThreads);
}

int RunAll(const TOptions& o) {
    TProblemCollection collection = LoadOrThrow(o.m_sFile);
    std::vector<TChessProblem*> all;
    for (auto& [id, p] : collection.m_mapProblems) all.push_back(&p);
    for (TChessProblem* p : all) ApplyThreads(*p, o.m_nThreads);
    TakeSearchPriority(all);
    StartRegisterPreallocationFor(all);
    TSharedKeyMoveThreads keyMoveThreads;
    if (g_bThreadsLeftToProcessEnd) keyMoveThreads.LeaveThreadsToProcessEnd();
    for (auto& [id, p] : collection.m_mapProblems) {
        p.m_pfnPassStarting = OnPassStarting;
        p.m_pfnHeuristicsChosen = OnHeuristicsChosen;
    }
    const TRegressionSummary s = RunRegressionTest(collection, true, o.m_bQuick, [](const std::string& line) {
        WipeProgressLine();
        std::fputs(Printable(line).c_str(), g_pOut);
        std::fflush(g_pOut);
    });
    std::fprintf(g_pOut, "Solved: %d, failed: %d, skipped: %d (%s sec.)\n", s.m_nSolved, s.m_nFailed, s.m_nSkipped,
                FormatSolveSeconds(s.m_ullElapsedMs).c_str());
    std::fflush(g_pOut);
    if (!s.m_sLogError.empty()) {
        std::fprintf(g_pErr, "quorvel-solve: %s\n", s.m_sLogError.c_str());
        return EXIT_BAD_INPUT;
    }
    return s.m_nFailed > 0 ? EXIT_ANSWER_NOT_MET : EXIT_ALL_MET;
}

// Results that never reached their stream (a full disk, a closed pipe) fail
// the run: a script must not take an empty results file for a clean solve.
int WithResultsWritten(int status) {
    errno = 0;
    const bool flushed = std::fflush(g_pOut) == 0;
    if (flushed && std::ferror(g_pOut) == 0) return status;
    const int error = errno;
    std::fprintf(g_pErr, "quorvel-solve: cannot write the results%s%s\n", error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
    return EXIT_BAD_INPUT;
}

int RunSolveCliUnchecked(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "--self-check") == 0)) {
        std::fprintf(g_pOut, "Quorvel %s\n", QUORVEL_VERSION);
        if (std::strcmp(argv[1], "--self-check") == 0)
            std::fprintf(g_pOut, "self-check: ok (%u logical processors)\n", std::thread::hardware_concurrency());
        return 0;
    }
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, g_pOut);
        return 0;
    }
    try {
        const TOptions o = ParseArguments(argc, argv);
        g_nForcedMateLevel = o.m_nForcedMateLevel;
        // The window's options.ini: the same memory budgets and auto-save period.
        LoadOptionsForRun([](const std::string& w) { std::fprintf(g_pErr, "quorvel-solve: %s\n", w.c_str()); });
        g_pConsoleProgressStream = o.m_bQuiet ? nullptr : g_pErr;
        if (o.m_bFen) return SolveFen(o);
        if (o.m_bAll) return RunAll(o);
        return SolveFile(o);
    } catch (const TUsageError& e) {
        std::fprintf(g_pErr, "quorvel-solve: %s\n", e.m_sText.c_str());
        if (argc <= 1) std::fputs(USAGE, g_pErr);
        return EXIT_BAD_INPUT;
    }
}

}  // namespace

void LeaveSolveCliThreadsToProcessEnd() { g_bThreadsLeftToProcessEnd = true; }

int RunSolveCli(int argc, char** argv, FILE* out, FILE* err) {
    g_pOut = out;
    g_pErr = err;
    return WithResultsWritten(RunSolveCliUnchecked(argc, argv));
}
