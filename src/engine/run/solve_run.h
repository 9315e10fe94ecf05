#pragma once
// The solve run: the loop over White's first moves of a problem's start
// position (or its mirror), one pass at a time, with the run state, the time
// limit and the progress line.
//
// SolveSingleThread is a free function here; it stands for the member
// TChessboard::SolveSingleThread of the other texts, which the position
// record does not declare.
//
// Results: above 0 a mate was found (the key moves are in the list, each also
// handed to the problem's AddKeyMove), 0 none, below 0 stopped (by a stop for
// all threads or for worker 0, or by the time limit) before any key move.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/predicates/chessboard.h"

// ------------------------------------------------------------ progress

// The engine's progress callback: (board, null) reports progress on the
// board's line from the thread searching it; (board, TWatchReport*) is the
// run's watch thread reporting a line another thread searches (the board is
// a copy without a search context, the report says what the context held);
// (null, ply stack) tells that the thread with that ply stack has ended. A
// null callback means nobody listens.
using TProgressTextCallback = void (*)(TChessboard* board, const void* key);

// What a watch report shows of the line's search context, taken by the
// searching thread when it names its line: the watch never reads a context
// that another thread is writing.
struct TWatchReport {
    uint64_t m_nThreadKey = 0;  // ProgressThreadKey of the line's context
    int16_t m_shWorkerId = 0;
    uint8_t m_byMaxThreadsPerSplit = 1;
    uint8_t m_bySubPassLetterIndex = 0;
    uint8_t m_byRelaxationSlot = 0;
    int8_t m_chVerifyHeuristics = 1;
    bool m_bFFMPreliminary = false, m_bFFMCustom = false;
};
TWatchReport MakeWatchReport(const TSearchContext& context);
// The key a thread's progress lines go by: the ply stack of the thread at
// the top of its chain of split workers (the thread-end key of that thread).
uint64_t ProgressThreadKey(const TSearchContext& context);
extern std::atomic<TProgressTextCallback> g_pfnProgressTextCallback;
void SetProgressTextCallback(TProgressTextCallback callback);
// A node's progress checkpoint: the callback, when one listens, with the board.
inline void ReportNodeProgress(TChessboard& board) {
    if (const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire))
        callback(&board, nullptr);
}

// Solve drivers running now (raised for the run of each).
extern std::atomic<int64_t> g_nRootSolveThreads;

// Seconds after which a run ends, -1 none. The window's quick regression
// test sets it; the run then reports the time-limit flag of its arguments.
extern std::atomic<int32_t> SolvingTimeLimit;

// The console line of a board's search: "Pass %d%s, %s%0.1f%% %lld" with the
// pass number, the relaxation letter, the heuristics mask with the temporary
// register counts and the moves of the line, the percentage done and the
// positions counted. Padded with blanks to `width` characters (the line is
// cut there when longer).
std::string BuildConsoleProgressLine(const TChessboard& board, size_t width = 79, const TWatchReport* watch = nullptr);

// Where ConsoleProgressCallback writes (standard output unless changed;
// null writes nothing).
extern std::atomic<FILE*> g_pConsoleProgressStream;

// Alias PrintProgressLine. With a board: writes the board's progress line
// followed by '\r' (no line feed, so the next line overwrites it). The text
// is written as it is, never used as a format. With a null board: nothing.
void ConsoleProgressCallback(TChessboard* board, const void* key);

// ------------------------------------------------------------ move texts

// TMove::Format text of `move` played on `before`: the moving piece is the
// one on the from square; the capture sign is set when the target held a
// piece (from and to differ) or a pawn changes file onto an empty square (en
// passant).
std::string FormatMoveOnBoard(const TChessboard& before, const TMove& move);

// Text of the board's last move (buffer of at least 7 bytes). With a parent
// as FormatMoveOnBoard on the parent; without one the piece is the one on
// the board's own target square and no capture sign is given.
void WriteLastMoveText(const TChessboard& board, char* buffer);
// The board's last move, and its text in `out`.
TMove LastMoveText(const TChessboard& board, std::string& out);

// ------------------------------------------------------------ the solve run

class TKeyMoveThreadPool;
class TProvenKeys;
namespace solve_root {
struct TRootCandidateKeys;
}

struct TSolveArgs {
    // The root's half-moves differ from the depth asked for (searching a
    // position of a line that is not the problem's start).
    bool m_bDepthDiffersFromPliesLeft = false;
    // 1 one solution, 2 all solutions; 0 takes the problem's setting.
    uint8_t m_bySolveMode = 0;
    // Out: the run ended for SolvingTimeLimit.
    bool* m_pbTimeLimitHit = nullptr;
    // Out: the run ended for a stop (run state 3 for all threads or worker 0).
    bool* m_pbStopped = nullptr;
    // The logging twins of the drivers (the LogMoves setting).
    bool m_bLogMoves = false;
    // Out: the run ended after its passes with heuristics because the last
    // pass, without them, is switched off ("Let program run pass 2").
    bool* m_pbPass2Skipped = nullptr;
    // Out: a thread count the engine asks the driver to run with instead
    // (0: none; see ThreadCountRequest).
    uint8_t* m_pbyRequestedThreads = nullptr;
    // The automatic choice of special heuristics sets the root's mask before
    // the first pass (the solving driver asks for it unless the problem fixes
    // a mask); off, the root keeps the mask it has.
    bool m_bChooseHeuristics = false;
    // The key-move threads of the whole solve (null: the multi-threaded run
    // keeps its own for its passes).
    TKeyMoveThreadPool* m_pKeyMoveThreads = nullptr;
    // The choice's candidate keys shared by the solve's runs, its mirror
    // pass among them (null: counted by this run).
    solve_root::TRootCandidateKeys* m_pRootCandidates = nullptr;
    // The keys the solve's runs have proven exactly (null: this run's own).
    TProvenKeys* m_pProvenKeys = nullptr;
};

// Single-thread solve of `root` (White to move) for a mate within `plies`
// half-moves. The root must own a search context. See the results above.
int SolveSingleThread(TChessboard& root, uint16_t plies, TMoveList& keyMoves, const TSolveArgs& args = {});
