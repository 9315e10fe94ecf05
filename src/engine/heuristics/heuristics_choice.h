#pragma once
// The automatic choice of special heuristics for the start position of a
// solve, and the trial searches by which it keeps a heuristic that could cut
// the solution away only when a short mate search under it still succeeds.
//
// The choice runs once per solve on the solving thread, before any search
// thread starts, on the start position's own search context. It starts from
// an empty mask, always adds SH_3MOVESTOMATE (so pass 1 never runs with mask
// 0), applies the problem's heuristic clauses and returns the search-flag
// word the caller stores in m_shSearchFlags. A chosen heuristic may make a
// pass miss a mate; a key found under it is proved again without heuristics
// before it counts, and the relaxation weakens the mask pass by pass down
// to 0.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/predicates/chessboard.h"

// (mask, parameter word) -> (largest trial depth tried, mate-search result
// non-zero at that depth). Ordered by the mask, then the parameter word,
// both as signed 32-bit values. Lives for one choice.
using TTrialCache = std::map<std::pair<int32_t, int32_t>, std::pair<uint8_t, bool>>;
// A one-byte trial result kept by the choice: 0xFF not yet computed.
constexpr uint8_t kTrialNotRun = 0xFF;

// Candidate first moves of the root by the key the root analysis gave them.
using TRootMoveKeyMap = std::map<int32_t, std::vector<TMove>>;

// TChessboard::ChooseSpecialHeuristics: sets m_nHeuristics, m_nHeurParams,
// the context's qualifiers and the problem's safe mode; returns the search
// flags. `candidateCount` is not read.
uint16_t ChooseSpecialHeuristics(TChessboard& start, uint8_t candidateCount, const TRootMoveKeyMap& moveMap);

// The caller's map: each legal first move under the number of Black replies
// after it that White cannot answer with a mate in one (0 for a mate at
// once), a stalemating move under -1. The position is given back unchanged.
TRootMoveKeyMap KeyRootCandidates(TChessboard& start, const TMove* moves, uint8_t count);

// All the choice reads of that map: whether it holds any move, and whether
// a move's key lies between 0 and a fifth of the largest key.
struct TRootCandidateSummary {
    bool m_bAny = false;
    bool m_bLeading = false;
    bool operator==(const TRootCandidateSummary&) const = default;
};
TRootCandidateSummary SummariseRootCandidates(const TRootMoveKeyMap& moveMap);
// The same summary counted without the whole map: a move's replies are
// counted only as far as they can still decide it (a move whose open
// replies pass a fifth of the most replies any move has cannot lead).
TRootCandidateSummary SummariseRootCandidates(TChessboard& start, const TMove* moves, uint8_t count);
// The choice on the summary (the map member summarises its map).
uint16_t ChooseSpecialHeuristics(TChessboard& start, uint8_t candidateCount, const TRootCandidateSummary& candidates);

// Closing steps of the choice:
// an exact pass (pass 2 or safe mode) must not trust doubtful results kept
// under mask 0, so the problem's register drops them;
void DropDoubtfulResultsForExactPass(TChessboard& start);
// a sea snake won by an unstoppable white pawn pair needs the black king
// free to leave the edge.
void ClearEdgeForSeaSnakePawnPair(TChessboard& start);
// the problem's register learns the positions known to be mates;
void SeedRegisterWithKnownMates(TChessboard& start);
// a pattern that mates without its pendulum piece leaves the pendulum's
// squares off the unblock list (`found`: found along a forced line);
void DropSeaSnakeSquaresFromUnblockList(TChessboard& start, bool found);
// the safe-mode decision, unless safe mode is on: few men ask it without a
// trial cache; larger positions give it the choice's cache, so that it may
// grow the unblock list by the one movable black figure and, when the list
// keeps that figure, switch to the strict edge. An edge chosen so afresh must
// still let White mate under the promoted-piece heuristic, or that heuristic
// goes;
void DecideSafeModeForChoice(TChessboard& start, bool seaSnakeFound, TTrialCache* cache);
// the problem's override asks for no special heuristics at all: mask 0 from
// pass 2 on.
void ApplyHeuristicsOverride(TChessboard& start);

// ------------------------------------------------------------ trials
// All leave the position, its context and the problem as they found them,
// except the cache, the cache byte and the context's m_byLastTrialDepth.

// 1 success (no budget of the short mate search refuted White), 0 failure.
// depth 0 chooses the depth from the material and the half-moves left.
uint8_t TrialSearch(TChessboard& board, TTrialCache* cache, uint8_t depth);
// The trial under mask `mask` with the problem's safe mode on.
uint8_t TryHeuristicsTrial(TChessboard& board, uint32_t mask, TTrialCache* cache, uint8_t depth);
// a | b first: 1 when it succeeds; else with b = 0 the answer 0; else 0 when
// b alone succeeds (a is to blame), 0xFF when b alone fails too.
uint8_t TryHeuristicsPairTrial(TChessboard& board, uint32_t a, uint32_t b, TTrialCache* cache);
// SH_KEEPKINGONTHEEDGE in the given form (plus SH_DONTLETPROMOTEDQUEENMOVE
// when `promoted`).
uint8_t TryEdgeTrial(TChessboard& board, bool strict, bool almostStrict, bool promoted, TTrialCache* cache);
// The strict and almost strict edge alone at depth 6, without the key-figure
// rule and with the one-colour bits as they are.
uint8_t TryEdgeTrialDepth6(TChessboard& board, TTrialCache* cache);
// The cached forms: a byte other than kTrialNotRun answers at once.
uint8_t TryStrictEdgeTrialCached(TChessboard& board, bool strict, bool almostStrict, uint8_t& cacheByte,
                                 TTrialCache* cache);
uint8_t TryMaskTrialCached(TChessboard& board, uint32_t unusedMask, uint8_t& cacheByte, TTrialCache* cache);
