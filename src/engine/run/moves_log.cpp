#include "engine/run/moves_log.h"
#include "platform/file_utils.h"

#include <mutex>
#include <string_view>

#include "board/chessboard_id.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/heuristics_text.h"
#include "platform/paths.h"
#include "engine/analysis/nested_deepening.h"
#include "engine/mate/node_services.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

// Lines deeper than this are dropped (the ply stack's size).
constexpr unsigned kDeepestLine = 600;

// Nothing that a quicker-mate search or a pruning probe searches reaches the
// log; the test comes before the lock, so the probes pay no locking.
bool Gated(const TSearchContext& ctx) { return ctx.m_byQuickerMateNesting != 0 || ctx.m_byPruningNesting != 0; }

// Half-moves played from the root of the search to the board (16-bit).
uint16_t Played(const TChessboard& board) { return static_cast<uint16_t>(board.m_shPliesTotal - board.m_shPliesLeft); }

void WriteTabs(std::FILE* f, unsigned n) {
    for (unsigned i = 0; i < n; ++i) std::fputc('\t', f);
}

char FileLetter(uint8_t square) { return static_cast<char>('a' + (square & 7)); }
int RankDigit(uint8_t square) { return (square >> 3) + 1; }

// The move text of the board's own last move: the moving piece as it stood
// in the parent, a capture also en passant (a pawn that changed file onto a
// square that was empty).
std::string LastMoveText(const TChessboard& board) {
    const TMove& move = board.m_LastMove;
    uint8_t piece;
    bool capture = false;
    if (const TChessboard* parent = board.m_pParent) {
        piece = parent->m_aBoard[move.m_byFrom & 63];
        capture = parent->m_aBoard[move.m_byTo & 63] != NO_PIECE && move.m_byFrom != move.m_byTo;
        const uint8_t now = board.m_aBoard[move.m_byTo & 63];
        if ((now & KIND_MASK) == KIND_PAWN && (move.m_byFrom & 7) != (move.m_byTo & 7) &&
            parent->m_aBoard[move.m_byTo & 63] == NO_PIECE)
            capture = true;
    } else {
        piece = board.m_aBoard[move.m_byTo & 63];
    }
    char text[8] = {};
    move.Format(text, piece, capture);
    return text;
}

std::string PositionIdText(const TChessboard& board) {
    TChessboardId id;
    id.Encode(board.m_aBoard);
    try {
        return id.ToAlphanum6();
    } catch (...) {
        return std::string();  // a record the id cannot hold writes an empty id
    }
}

}  // namespace

std::string MovesLogFileName(uint32_t problemId, int16_t workerId) {
    return ".\\MovesLogger_problem" + std::to_string(problemId) + "_thread" + std::to_string(workerId) + ".log";
}

std::string MoveTreeFileName(uint32_t problemId) { return ".\\P" + std::to_string(problemId) + ".log"; }

// Called with the lock held (it also orders the opening of files).
static void OpenMovesLoggerLocked(TSearchContext& ctx) {
    if (ctx.m_pMovesLog != nullptr && ctx.m_nMovesLogWorkerId == ctx.m_shWorkerId) return;
    const bool wasOpen = ctx.m_pMovesLog != nullptr;
    const uint32_t problemId = ctx.m_pOwnerBoard != nullptr ? ProblemIdOf(*ctx.m_pOwnerBoard) : 0;
    const std::filesystem::path path = platform::ResolveProgramPath(MovesLogFileName(problemId, ctx.m_shWorkerId));
    ctx.m_nMovesLogWorkerId = ctx.m_shWorkerId;
    // An inherited handle belongs to the context it came from; one this
    // context opened itself is closed here.
    if (ctx.m_pMovesLog != nullptr && ctx.m_bOwnsMovesLog) std::fclose(ctx.m_pMovesLog);
    ctx.m_pMovesLog = platform::OpenRegularFileForAppend(path);
    ctx.m_bOwnsMovesLog = ctx.m_pMovesLog != nullptr;
    if (ctx.m_pMovesLog == nullptr) return;
    std::fputs("----------------------------------------------------\n", ctx.m_pMovesLog);
    if (wasOpen) std::fputs("NextMultithreadingLevel analysis...\n", ctx.m_pMovesLog);
}

void OpenMovesLogger(TSearchContext& ctx) {
    std::lock_guard<std::mutex> lock(MovesLogMutex());
    OpenMovesLoggerLocked(ctx);
}

void LogMoveToMovesLogger(TChessboard& board, const TMove* move, bool ownMove) {
    TSearchContext& ctx = *board.m_pSearchContext;
    if (Gated(ctx)) return;
    std::lock_guard<std::mutex> lock(MovesLogMutex());
    const uint16_t k = static_cast<uint16_t>(Played(board) - (ownMove ? 1 : 0));
    if (k > kDeepestLine) return;
    if (ctx.m_pMovesLog == nullptr || ctx.m_nMovesLogWorkerId != ctx.m_shWorkerId) OpenMovesLoggerLocked(ctx);
    std::FILE* f = ctx.m_pMovesLog;
    if (f == nullptr) return;
    WriteTabs(f, k + 1u);
    char number[24];
    std::snprintf(number, sizeof number, (k & 1) ? "%d ... " : "%d.", k / 2 + 1);
    if (!ownMove) {
        const TMove& m = *move;
        std::fprintf(f, "%s%c%d-%c%d\n", number, FileLetter(m.m_byFrom), RankDigit(m.m_byFrom), FileLetter(m.m_byTo),
                     RankDigit(m.m_byTo));
        return;
    }
    const std::string text = LastMoveText(board);
    const std::string id = PositionIdText(board);
    if (k != 0) {
        std::fprintf(f, "%s%s %s\n", number, text.c_str(), id.c_str());
        return;
    }
    std::string pass;
    if (board.m_byPass == 1) {
        const std::string heuristics = HeuristicsText(board, true, SearchHeuristicsInputs(board));
        char head[96];
        std::snprintf(head, sizeof head, "1%c Heur=%d HeurParams=%d ", static_cast<char>('a' + ctx.m_byRelaxationSlot),
                      static_cast<int32_t>(board.m_nHeuristics), static_cast<int32_t>(board.m_nHeurParams));
        pass = head + heuristics;
    } else {
        pass = std::to_string(board.m_byPass);
    }
    std::fprintf(f, "%s%s %s Pass %s\n", number, text.c_str(), id.c_str(), pass.c_str());
}

namespace {
// A message or result line of the board under the log's lock: the file
// with the line's indentation written, or null when the line is gated, too
// deep or the log is not open. `k` is the line's half-move index.
std::FILE* StartBoardLine(TChessboard& board, std::unique_lock<std::mutex>& lock, uint16_t& k) {
    TSearchContext& ctx = *board.m_pSearchContext;
    if (Gated(ctx)) return nullptr;
    lock = std::unique_lock<std::mutex>(MovesLogMutex());
    const uint16_t played = Played(board);
    k = static_cast<uint16_t>(played - 1);
    std::FILE* f = ctx.m_pMovesLog;
    if (k > kDeepestLine || f == nullptr) return nullptr;
    WriteTabs(f, played);
    return f;
}
}  // namespace

void LogMessageToMovesLogger(TChessboard& board, const char* text) {
    std::unique_lock<std::mutex> lock;
    uint16_t k = 0;
    std::FILE* f = StartBoardLine(board, lock, k);
    if (f == nullptr) return;
    std::fputs(text, f);
    std::fputc('\n', f);
}

void LogResultToMovesLogger(TChessboard& board, uint8_t result) {
    const TSearchContext& ctx = *board.m_pSearchContext;
    std::unique_lock<std::mutex> lock;
    uint16_t k = 0;
    std::FILE* f = StartBoardLine(board, lock, k);
    if (f == nullptr) return;
    const char* separator = (k & 1) ? " ..." : ".";
    const int number = k / 2 + 1;
    switch (result) {
    case LOG_NO_MATE: std::fprintf(f, "%d%sno mate\n", number, separator); return;
    case LOG_MATE: std::fprintf(f, "%d%smate\n", number, separator); return;
    case LOG_END_OF_FORCED_MATE_DEPTH: std::fprintf(f, "%d%send of FindForcedMate depth\n", number, separator); return;
    case LOG_REPETITION: std::fprintf(f, "%d%sposition repetition\n", number, separator); return;
    case LOG_DOUBTFUL: break;
    default: std::fprintf(f, "%d%sresult error\n", number, separator); return;
    }
    char doubtful[32];
    std::snprintf(doubtful, sizeof doubtful, "%d%sdoubtful", number, separator);
    const int32_t reason = ctx.m_nDoubtfulReason;
    if (reason == 0 || reason == -1)
        std::fprintf(f, "%s (%d (temp.reg.))\n", doubtful, reason);
    else if (reason >= -32 && reason <= -2)
        std::fprintf(f, "%s/impossible (%d)\n", doubtful, reason);
    else
        std::fprintf(f, "%s (%s)\n", doubtful, SpecialHeuristicName(static_cast<uint32_t>(reason)));
}

void WriteMoveTreeLines(std::FILE* file, const TMoveTree& node, int16_t depth) {
    const TMove& m = node.m_Move;
    if (m.m_byFrom == 0 && m.m_byTo == 0) {
        for (const auto& child : node.m_vChildren) WriteMoveTreeLines(file, *child, depth);
        return;
    }
    if (depth > 0) WriteTabs(file, static_cast<unsigned>(depth));
    if (TMoveTree::IsRegisterMarker(m)) {
        std::fputs("From temporary register\n", file);
        return;
    }
    std::fprintf(file, "%c%d-%c%d\n", FileLetter(m.m_byFrom), RankDigit(m.m_byFrom), FileLetter(m.m_byTo),
                 RankDigit(m.m_byTo));
    for (const auto& child : node.m_vChildren) WriteMoveTreeLines(file, *child, static_cast<int16_t>(depth + 1));
}

void AppendMoveTreeToFile(const TMoveTree& root, const std::filesystem::path& path) {
    if (root.m_vChildren.empty()) return;
    std::FILE* f = platform::OpenRegularFileForAppend(path);
    if (f == nullptr) return;
    std::fputs("----------------------------------------------------------\n", f);
    WriteMoveTreeLines(f, root, 0);
    std::fclose(f);
}
