#pragma once
// The root analysis of a solve (TChessboard::AnalyseRootWhiteMoves): White's
// first moves are answered from the registers where they can be, the rest
// are ordered by the white-move analysis, and the whole list goes back to
// the root loop.
//
// Exactness: a first move leaves the list only when the tablebase or the
// global register proves that it does not mate in time (a register entry
// that was not generated proves nothing; the tablebase's answer comes from
// outside, so a run whose list it shortened searches the moves it took out
// when the others give no mate, RunWithTablebaseFallback); a move the registers prove to
// mate goes to the front, and the root loop still searches it. Moves the
// white-move analysis would drop on a heuristic ground stay, at the end:
// the root list serves every pass, the last of them without heuristics.
#include <cstdint>
#include <map>

#include "core/chessboard.h"

// Returns the new count; the list is reordered in place (the moves of the
// list are legal first moves of `root`). The heuristics prompt is asked at
// the first analysis of a run only (`askHeuristics`): the lists of its later
// passes are built without it.
uint8_t AnalyseRootWhiteMoves(TChessboard& root, uint8_t count, TMove* moves, bool askHeuristics = true);
// The root analysis' heuristics prompt: lets the user confirm or change the
// heuristics of the root (when the problem asks for it); a cancel stops the
// run for all threads. Short stipulations, which skip the analysis, ask it
// alone.
void PromptForHeuristics(TChessboard& root);

// ---------------------------------------------------------------- pieces of the root analysis

// Black pieces other than the king (White's pieces) that can capture on the
// squares within two king steps of the black king, summed in a byte.
uint8_t CountBlackControlAroundBlackKing(const TChessboard& board);
uint8_t CountWhiteControlAroundBlackKing(const TChessboard& board);
// Quiet white moves (no check, the moved piece not lost) after which, with
// Black passing, White threatens mate in one or two.
uint8_t CountQuietThreatMoves(TChessboard& board, uint8_t count, const TMove* moves);
// Number of stored answers per move (key: from | to << 8 | kind << 16).
using TMoveAnswerCounts = std::map<uint32_t, uint8_t>;
uint8_t GetAnswerCountFromMap(const TMove& move, const TMoveAnswerCounts& counts);
// Each source move overwrites the same move (from, to, kind) among the first
// dstCount entries or is appended; with answer counts the written entries
// take their count as score. The new count (the caller leaves room).
uint8_t MergeMoveLists(const TChessboard& board, TMove* dst, uint8_t dstCount, const TMove* src, uint8_t srcCount,
                       const TMoveAnswerCounts* answerCounts);
