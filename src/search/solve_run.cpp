// The single-thread solve run, the console progress line and the texts of
// moves.
#include "search/solve_run.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/chess_exception.h"
#include "core/legal_moves.h"
#include "core/special_heuristic.h"
#include "core/search_context.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "search/forced_mate/first_move_loop.h"
#include "search/mate_search.h"
#include "search/problem_link.h"
#include "search/search_hooks.h"

std::atomic<TProgressTextCallback> g_pfnProgressTextCallback{nullptr};
std::atomic<int64_t> g_nRootSolveThreads{0};
std::atomic<int32_t> SolvingTimeLimit{-1};
std::atomic<FILE*> g_pConsoleProgressStream{stdout};

void SetProgressTextCallback(TProgressTextCallback callback) {
    g_pfnProgressTextCallback.store(callback, std::memory_order_release);
}

// ------------------------------------------------------------ move texts

std::string FormatMoveOnBoard(const TChessboard& before, const TMove& move) {
    if (move.m_byFrom > 63 || move.m_byTo > 63) return std::string();
    const uint8_t piece = before.m_aBoard[move.m_byFrom];
    const uint8_t target = before.m_aBoard[move.m_byTo];
    bool capture = target != NO_PIECE && move.m_byFrom != move.m_byTo;
    // En passant: a pawn changing file onto an empty square.
    if (!capture && (piece & KIND_MASK) == KIND_PAWN && FileOf(move.m_byFrom) != FileOf(move.m_byTo)) capture = true;
    return move.ToText(piece, capture);
}

void WriteLastMoveText(const TChessboard& board, char* buffer) {
    const TMove& move = board.m_LastMove;
    if (board.m_pParent != nullptr) {
        const std::string text = FormatMoveOnBoard(*board.m_pParent, move);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return;
    }
    if (move.m_byTo > 63) {
        buffer[0] = 0;
        return;
    }
    move.Format(buffer, board.m_aBoard[move.m_byTo], false);
}

TMove LastMoveText(const TChessboard& board, std::string& out) {
    char buffer[8];
    WriteLastMoveText(board, buffer);
    out = buffer;
    return board.m_LastMove;
}

// ------------------------------------------------------------ progress line

std::string BuildConsoleProgressLine(const TChessboard& board, size_t width) {
    // The moves of the line, root first: walk up the parents of the search
    // context's line (the records before the line root carry no search move).
    const TChessboard* lineRoot =
        board.m_pSearchContext != nullptr ? board.m_pSearchContext->m_pLineRootBoard : nullptr;
    std::vector<const TChessboard*> chain;
    for (const TChessboard* b = &board; b != nullptr && b->m_pParent != nullptr && b != lineRoot; b = b->m_pParent)
        chain.push_back(b);
    std::string moves;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        char text[8];
        WriteLastMoveText(**it, text);
        moves += text;
        moves += ' ';
    }
    const TProblemProgress progress = ProblemProgress(board.m_pProblem);
    // The relaxation letter: a pass after relaxation steps carries 'a', 'b', ...
    std::string letter;
    if (board.m_pSearchContext != nullptr && board.m_pSearchContext->m_bySubPassLetterIndex != 0)
        letter = static_cast<char>('a' + (board.m_pSearchContext->m_bySubPassLetterIndex - 1) % 26);
    char head[96];
    std::snprintf(head, sizeof head, "Pass %d%s, %08" PRIX32 " %" PRIu32 "/%" PRIu32 " ", int(board.m_byPass),
                  letter.c_str(), board.m_nHeuristics, progress.m_nRegisterEntries, progress.m_nDoubtfulEntries);
    char tail[64];
    std::snprintf(tail, sizeof tail, "%0.1f%% %" PRId64, double(progress.m_fPercent), progress.m_llPositions);
    std::string line = std::string(head) + moves + tail;
    if (line.size() > width)
        line.resize(width);
    else
        line.append(width - line.size(), ' ');
    return line;
}

void ConsoleProgressCallback(TChessboard* board, const void* key) {
    (void)key;
    if (board == nullptr) return;  // a thread's end: nothing to print
    FILE* stream = g_pConsoleProgressStream.load(std::memory_order_acquire);
    if (stream == nullptr) return;
    const std::string line = BuildConsoleProgressLine(*board) + '\r';
    // Written as it is: move texts and descriptions never act as a format.
    std::fputs(line.c_str(), stream);
    std::fflush(stream);
}

// ------------------------------------------------------------ the solve run

namespace {

constexpr int16_t ROOT_WORKER = 0;
constexpr uint64_t PROGRESS_INTERVAL_MS = 1000;

struct TRootSolveCount {
    TRootSolveCount() { g_nRootSolveThreads.fetch_add(1); }
    ~TRootSolveCount() { g_nRootSolveThreads.fetch_sub(1); }
    TRootSolveCount(const TRootSolveCount&) = delete;
    TRootSolveCount& operator=(const TRootSolveCount&) = delete;
};

// Watches a run from a thread of its own: ends it after SolvingTimeLimit
// seconds by a stop for all threads (the search nodes poll the run state;
// the root loop alone could not end a long move in time), and once the run
// has lasted a second reports its progress every second, on a copy of the
// root move's position that the root loop hands over under a lock.
class TRunWatch {
public:
    TRunWatch(TChessProblem* problem, int32_t limitSeconds, uint64_t startTick) {
        const uint64_t deadline =
            limitSeconds >= 0 && problem != nullptr ? startTick + uint64_t(limitSeconds) * 1000 : UINT64_MAX;
        m_thread = platform::Thread([this, problem, deadline, startTick] {
            uint64_t lastReport = startTick;
            while (!m_bDone.load(std::memory_order_acquire)) {
                const uint64_t now = platform::GetTickCount64();
                if (now >= deadline) {
                    m_bHit.store(true, std::memory_order_release);
                    ProblemRequestRunState(problem, RUNSTATE_STOP, RUNSTATE_ALL_THREADS);
                    return;
                }
                if (now - lastReport >= PROGRESS_INTERVAL_MS) {
                    lastReport = now;
                    Report();
                }
                g_nRunWatchPolls.fetch_add(1, std::memory_order_acq_rel);
                platform::SleepMs(10);
            }
        });
    }
    ~TRunWatch() { Finish(); }
    TRunWatch(const TRunWatch&) = delete;
    TRunWatch& operator=(const TRunWatch&) = delete;

    // The position after the root move now searched.
    void SetLine(const TChessboard& child) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_Line = child;
        m_bHasLine = true;
    }
    void Finish() {
        m_bDone.store(true, std::memory_order_release);
        if (m_thread.joinable()) m_thread.join();
    }
    bool Hit() const { return m_bHit.load(std::memory_order_acquire); }

private:
    void Report() {
        const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire);
        if (callback == nullptr) return;
        TChessboard line(false);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bHasLine) return;
            line = m_Line;
        }
        callback(&line, nullptr);
    }

    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bHit{false};
    std::mutex m_mutex;
    TChessboard m_Line{false};
    bool m_bHasLine = false;
    platform::Thread m_thread;  // last: starts once the fields above exist
};

// Waits while the run is paused for this thread; false when it was stopped.
bool WaitWhilePaused(const TChessProblem* problem) {
    while (IsRunStateForThread(problem, ROOT_WORKER) && ProblemRunState(problem) == RUNSTATE_PAUSE)
        platform::SleepMs(10);
    return !IsStopForThread(problem, ROOT_WORKER);
}

// A skip request aimed at the top level of this run (or above it)?
bool IsRootSkipPending(const TChessProblem* problem, uint16_t plies) {
    if (ProblemRunState(problem) != RUNSTATE_SKIP || !IsRunStateForThread(problem, ROOT_WORKER)) return false;
    return uint16_t(ProblemReorderRequest(problem).m_shReorderLevel) >= plies;
}

// Serves a skip request for the root move at `index`: the move's search was
// abandoned, so it is dropped (mode 0), swapped with the next (mode 1) or
// searched again last (other modes); then the run state that the request
// replaced is put back.
void ServeRootSkip(TChessProblem* problem, std::vector<TMove>& moves, size_t& index, bool requeue) {
    const TReorderRequest request = ProblemReorderRequest(problem);
    if (!requeue) {
        // nothing to move: the move's answer stands
    } else if (request.m_byReorderMode == 1 && index + 1 < moves.size()) {
        std::swap(moves[index], moves[index + 1]);
        --index;  // the next move now sits at index; the skipped one follows it
    } else if (request.m_byReorderMode >= 2 && index + 1 < moves.size()) {
        const TMove move = moves[index];
        moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(index));
        moves.push_back(move);
        --index;
    }
    while (!ProblemSetRunState(problem, request.m_byPrevRunState, request.m_shPrevRunStateThread)) {
        if (IsStopForThread(problem, ROOT_WORKER)) return;
        platform::SleepMs(1);
    }
}

// Does the white move that led to `child` (no half-move left) mate?
bool IsMateAfterWhiteMove(TChessboard& child) {
    if (!child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank)) return false;
    TMove replies[MAX_MOVES];
    return CollectLegalBlackMoves(child, replies) == 0;
}

}  // namespace

int SolveSingleThread(TChessboard& root, uint16_t plies, TMoveList& keyMoves, const TSolveArgs& args) {
    TSearchContext* context = root.m_pSearchContext;
    if (context == nullptr) throw ChessException("The solve run needs a position that owns a search context");
    if ((plies & 1) == 0 || plies > MAX_PLIES)
        throw ChessException("The solve run needs White to move and at most 599 half-moves");
    TChessProblem* problem = root.m_pProblem;
    if (args.m_pbTimeLimitHit) *args.m_pbTimeLimitHit = false;
    if (args.m_pbStopped) *args.m_pbStopped = false;

    TRootSolveCount running;
    context->ResetPositionData(true);
    context->m_shWorkerId = ROOT_WORKER;
    context->m_byMaxThreadsPerSplit = 1;
    context->m_nStartHeuristics = root.m_nHeuristics;
    context->m_pLineRootBoard = &root;
    const uint64_t startTick = platform::GetTickCount64();
    context->m_llLastProgressTick = startTick;

    // The run searches `plies` half-moves from the root; a root whose own
    // count differs gets it for the run and back afterwards.
    const uint16_t savedPliesLeft = root.m_shPliesLeft;
    struct TRestorePlies {
        TChessboard& board;
        uint16_t plies;
        ~TRestorePlies() { board.m_shPliesLeft = plies; }
    } restorePlies{root, savedPliesLeft};
    root.m_shPliesLeft = plies;

    const bool allSolutions =
        args.m_bySolveMode == 0 ? ProblemWantsAllSolutions(problem) : (args.m_bySolveMode & 2) != 0;

    // TODO(AnalyseRootWhiteMoves): stand-in until the root analysis lands:
    // every legal first move, ordered by the move-ordering keys, nothing
    // answered before the search.
    TMove legal[MAX_MOVES];
    uint8_t count = CollectLegalWhiteMoves(root, legal);
    count = root.AssignMoveSortKeys(count, legal);
    std::vector<TMove> moves(legal, legal + count);

    // TODO(TryRelaxSpecialHeuristics): one pass with the mask the problem
    // gives until the relaxation of special heuristics lands.
    root.m_byPass = 1;
    ProblemPassStarting(problem, startTick, 1);
    ProblemSetProgressPercent(problem, 0.0f);

    // Material that cannot force a mate needs no search.
    if (root.IsMatePossibleWithMaterial() == 0) {
        ProblemSetProgressPercent(problem, 100.0f);
        return 0;
    }

    TRunWatch watch(problem, SolvingTimeLimit.load(std::memory_order_acquire), startTick);
    bool stopped = false;
    size_t searched = 0;
    int found = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (!WaitWhilePaused(problem)) {
            stopped = true;
            break;
        }
        // A pass with the forced-mate heuristic ("First run FindForcedMate")
        // tries the forcing lines first; the full search follows when they
        // prove nothing. The loop plays the move itself, in the child's slot.
        const bool forcedMate = plies > 1 && (root.m_nHeuristics & SH_FINDFORCEDMATE) != 0 &&
                                ffm::ForcedMateProvesKeyMove(root, moves[i]);
        TChessboard* child = PrepareChild(root);
        if (child == nullptr) break;
        TMove move = moves[i];
        if (child->MakeWhiteMove(move) == MOVE_REFUSED) continue;
        context->m_LineKeyMove = move;
        watch.SetLine(*child);
        ProblemAddPositionCount(problem, 1);

        bool mate;
        if (forcedMate)
            mate = true;
        else if (plies == 1)
            mate = IsMateAfterWhiteMove(*child);
        else
            mate = FindMateBlackToMove(*child) == NODE_MATE;

        if (IsRootSkipPending(problem, plies)) {
            // The move's search was abandoned: no mate proves nothing, a mate
            // found before the request stands.
            ServeRootSkip(problem, moves, i, !mate);
            if (!mate) continue;
        }
        if (mate) {
            ++found;
            keyMoves.Push(moves[i]);
            ProblemAddKeyMove(problem, moves[i], FormatMoveOnBoard(root, moves[i]));
        }
        ++searched;
        ProblemSetProgressPercent(problem, 100.0f * float(searched) / float(std::max<size_t>(moves.size(), 1)));
        if (IsStopForThread(problem, ROOT_WORKER)) {
            stopped = true;
            break;
        }
        if (mate && !allSolutions) break;
    }
    watch.Finish();

    if (args.m_pbTimeLimitHit) *args.m_pbTimeLimitHit = watch.Hit();
    if (args.m_pbStopped) *args.m_pbStopped = stopped;
    if (found > 0) return found;
    return stopped ? -1 : 0;
}
