#pragma once
// The moves log (MovesLogger): an optional text trace of a search. Each line
// is indented by its depth in the line of play, so the file reads as the
// search tree in the order it was searched: one line per move a logging
// member plays, one per verdict a node reaches, and a few message lines.
//
// Each search context writes to ".\MovesLogger_problem<id>_thread<worker>.log"
// in the start-up directory, opened (for appending) by its first move line:
// a split worker has a worker id and so a file of its own, a scheduler
// slot's copy keeps its parent's id and writes through its parent's handle.
// Every line is written under one process-wide lock (MovesLogMutex). Nothing
// is written while a quicker-mate search or a pruning probe runs, and lines
// deeper than 600 half-moves are dropped. A file that cannot be opened drops
// its lines silently; every later move line tries again.
//
// The same file holds the writer of TMoveTree, the proof tree that the
// nested deepening of the white-move analysis builds ("P<id>.log").
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/predicates/chessboard.h"

class TSearchContext;
struct TMoveTree;

// Result codes the log knows besides the node answers.
enum : uint8_t {
    LOG_NO_MATE = 0,
    LOG_MATE = 1,
    LOG_END_OF_FORCED_MATE_DEPTH = 252,
    LOG_REPETITION = 253,
    LOG_DOUBTFUL = 255,
};

// ".\MovesLogger_problem12_thread3.log" for problem 12 and worker 3.
std::string MovesLogFileName(uint32_t problemId, int16_t workerId);
// TSearchContext::OpenMovesLogger: opens the context's log, or opens it
// again under the context's current worker id.
void OpenMovesLogger(TSearchContext& ctx);

// TChessboard::LogMoveToMovesLogger. ownMove true: the move that led to
// `board` (its m_LastMove, in full with the position id); false: `move`, a
// move about to be tried from `board`, in the short coordinate form.
void LogMoveToMovesLogger(TChessboard& board, const TMove* move, bool ownMove);
// TChessboard::LogMessageToMovesLogger: the text at the board's depth.
void LogMessageToMovesLogger(TChessboard& board, const char* text);
// TChessboard::LogResultToMovesLogger: the verdict of the board's node; a
// doubtful verdict (255) is followed by the context's doubtful reason.
void LogResultToMovesLogger(TChessboard& board, uint8_t result);

// The move tree: "P12.log" for problem 12 (start-up directory).
std::string MoveTreeFileName(uint32_t problemId);
// TMoveTree::AppendToFile: a line of 58 dashes and the tree; nothing (no
// file either) for a root without children or a file that cannot be opened.
void AppendMoveTreeToFile(const TMoveTree& root, const std::filesystem::path& path);
// TMoveTree::WriteLines: one line per move, indented by depth; a register
// marker is written as "From temporary register" without its children.
void WriteMoveTreeLines(std::FILE* file, const TMoveTree& node, int16_t depth);
