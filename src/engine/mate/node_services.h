#pragma once
// What the mate search nodes of every level ask of the problem they solve
// beyond the run state: its id (the moves log's file name), the second
// position counter with the per-depth marks of the level-1/2 nodes, the
// per-position search costs, the start material, and the root-move
// exclusions of the best-defence analysis. They read the board's problem
// fields (engine/run/run_problem_fields.h); for a position of no problem the
// answers are those of no problem: nothing counted, nothing stored, nothing
// excluded.
//
// Also the small services of the nodes and of the single-thread drivers.
#include <atomic>
#include <cstdint>

#include "engine/predicates/chessboard.h"

struct TLevelCountMarks;
struct TRootMoveList;

// The problem's start material: non-pawn men of each side, kings included,
// and the pawns of each side.
struct TStartMaterial {
    uint8_t m_byStartWhiteFigures = 0;
    uint8_t m_byStartBlackFigures = 0;
    uint8_t m_byStartWhitePawns = 0;
    uint8_t m_byStartBlackPawns = 0;
};

// ------------------------------------------------------------ readers

uint32_t ProblemIdOf(const TChessboard& board);
uint8_t ProblemStartBlackQueens(const TChessboard& board);
// The start material of the board's problem; for a position of no problem
// that of the line's first board (else of the board itself).
TStartMaterial ProblemStartMaterial(const TChessboard& board);
// Atomic addition to the run's m_llSecondPositionCount; the counter now.
void AddSecondPositionCount(const TChessboard& board, int64_t count);
int64_t LoadSecondPositionCount(const TChessboard& board);
// The level-1/2 nodes after their mating move: the counter becomes `entry`
// plus what was counted since `moveStart` (one atomic exchange), so the
// positions of the moves that failed before do not count.
void RewindSecondPositionCount(const TChessboard& board, int64_t entry, int64_t moveStart);
// The marks at index r / 2; null without a problem.
TLevelCountMarks* ProblemLevelCountMarks(const TChessboard& board);

// ------------------------------------------------------------ position costs

// TChessProblem::AddStoredPositionCost (level 0) and AddStoredPositionCostB
// (levels 1 and 2): when the board's cost is stored under (mask, params),
// it is added atomically to m_llPositionCount (and, for B, to the second
// counter too) and the answer is true.
bool AddStoredPositionCost(const TChessboard& board, uint32_t mask, uint32_t params);
bool AddStoredPositionCostB(const TChessboard& board, uint32_t mask, uint32_t params);
// TChessProblem::RecordPositionCost: the positions the board's search took.
void RecordPositionCost(const TChessboard& board, uint32_t mask, uint32_t params, int64_t count);

// ------------------------------------------------------------ root moves

void SetRootMoveExclusion(const TChessboard& board, const TMove& move, uint8_t flag);
bool TakeRootMoveForReanalysis(const TChessboard& board, const TMove& move);
bool IsExcludedRootMove(const TChessboard& board, const TMove& move);
void MoveRootMoveToFront(const TChessboard& board, const TMove& move);
// The move listed with a clear flag, then handed with its text to the
// problem's report callback when one is installed.
void ReportRefutingMove(const TChessboard& board, const TMove& move, const char* text);
void StoreRootMoveResults(const TChessboard& board, const TRootMoveList& list);

// ------------------------------------------------------------ driver pieces

// The moves among the first `count` whose promotion byte has bit 0x80 and
// whose score is non-zero.
uint8_t CountFlaggedScoredMoves(const TChessboard& board, uint8_t count, const TMove* moves);
// Black to move: 1 when every reply is known mated within h half-moves
// without a search (mate in one or two, the temporary register, the global
// register), 0 when a reply is known to escape, 255 when undecided.
uint8_t AreAllBlackRepliesKnownMated(TChessboard& board, uint16_t h);
// White's moves of the board whose mate within `depth` half-moves (0: its
// half-moves left) is already known: mate at once, or every black reply
// known mated within depth - 2. Only in searches of more than nine
// half-moves with more than two left (or in a quicker-mate search with
// additional moves), and not where the squares hide en passant or castling.
// Up to `room` moves in generation order; the count.
uint8_t ListKnownMatingMoves(TChessboard& board, uint16_t depth, TMove* out, uint8_t room);
// The first of them; the null move (from = to = 0) when there is none.
TMove FindKnownMatingMove(TChessboard& board, uint16_t depth = 0);
