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
#include <vector>

#include "engine/predicates/chessboard.h"

// The order the white-move analysis gave the root's first moves, kept for
// the next analysis of the same solve: a later pass, or the mirror pass
// (the start position mirrored left to right). At the root the analysis
// only orders; it runs without heuristics when the position is large
// enough for the mask to be cut (see AnalyseRootWhiteMoves), so its order
// is a function of the position, the pass number and the root's flags, and
// another analysis with the same inputs gives it again (mirrored for the
// mirrored position). An order is kept only when the analysis left the
// root's mask and flags as it found them and was not stopped. The passes
// under heuristics and the pass without them order differently; each keeps
// its own, as a solve runs both on the position and on its mirror.
struct TRootOrder {
    struct TKept {
        bool m_bKept = false;
        uint8_t m_aSquares[64] = {};  // the root's squares it was made for
        uint32_t m_nParams = 0;
        int16_t m_shSearchFlags = 0;
        uint16_t m_shBoardFlags = 0, m_shPlies = 0;
        uint8_t m_byPass = 0, m_byOneColorPlay = 0;
        std::vector<TMove> m_vMoves;  // the analysed moves, in the analysis' order
        uint8_t m_bySearched = 0;     // how many of them the analysis counted
    };
    TKept m_aKept[2];  // the passes under heuristics (1), the pass without them (2)

    TKept& For(const TChessboard& root) { return m_aKept[root.m_byPass >= 2 ? 1 : 0]; }
    const TKept& For(const TChessboard& root) const { return m_aKept[root.m_byPass >= 2 ? 1 : 0]; }
    // The kept order for `root` and `moves` (in any order), mirrored when
    // `root` is the mirror image of the position it was kept for; false
    // when the inputs differ.
    bool Replay(const TChessboard& root, uint8_t count, TMove* moves, uint8_t& searched) const;
    void Keep(const TChessboard& root, uint8_t count, const TMove* moves, uint8_t searched);
};

// Returns the new count; the list is reordered in place (the moves of the
// list are legal first moves of `root`). The heuristics prompt is asked at
// the first analysis of a run only (`askHeuristics`): the lists of its later
// passes are built without it. With `order`, the white-move analysis' order
// is taken from it where it fits the root, and kept there otherwise.
uint8_t AnalyseRootWhiteMoves(TChessboard& root, uint8_t count, TMove* moves, bool askHeuristics = true,
                              TRootOrder* order = nullptr);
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
