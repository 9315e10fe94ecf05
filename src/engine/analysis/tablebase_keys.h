#pragma once
// The online tablebase's answer turned into candidate keys: the answer's
// moves grouped by a signed mate key counted in half-moves from White's
// side, the filter of a candidate list by those keys, and the small move
// sets and list merges of the root analysis.
//
// Mate keys: k > 0 White mates in k half-moves; 0x7FFF a win of unknown
// length; 0 a draw; 0x8001 (-32767) a loss of unknown length; 0x8000
// (-32768) no result; other negative values losing distances.
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "engine/predicates/chessboard.h"
#include "stores/tablebase/lichess_answer.h"

struct TSolveArgs;

constexpr int16_t LICHESS_KEY_WIN = 0x7FFF;
constexpr int16_t LICHESS_KEY_NONE = int16_t(0x8000);
constexpr int16_t LICHESS_KEY_LOSS = int16_t(0x8001);

// Moves ordered by from, to and promotion kind (the score byte, here the
// answer's distance-to-zeroing byte, takes no part).
struct TMoveSetOrder {
    bool operator()(const TMove& a, const TMove& b) const {
        if (a.m_byFrom != b.m_byFrom) return a.m_byFrom < b.m_byFrom;
        if (a.m_byTo != b.m_byTo) return a.m_byTo < b.m_byTo;
        return a.PromotionKind() < b.PromotionKind();
    }
};
using TMoveSet = std::set<TMove, TMoveSetOrder>;
// mapLichessMoves: mate key -> the answered moves with that key.
using TLichessMoveMap = std::map<int16_t, TMoveSet>;

// Inserts the move; the position in the set and whether it was new.
std::pair<TMoveSet::iterator, bool> InsertMoveIntoSet(TMoveSet& set, const TMove& move);

// The key of one answered move for a position with `pliesLeft` half-moves.
int16_t LichessMateKey(uint16_t pliesLeft, int16_t dtm, int8_t result);
// False for a missing or malformed answer (negative move count).
bool GroupLichessMovesByMateKey(const TLichessAnswer* answer, TLichessMoveMap& map, const TChessboard& position);
// Keeps the candidates the answer supports (keys positive and in time, or
// a win of unknown length, or no result) and gives each kept one the
// answer's distance-to-zeroing byte as its score; the new count. An answer
// that supports nothing leaves the list alone.
uint8_t FilterMovesByLichessKeys(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map);
// Some key is an exact distance (not 0, 0x7FFF, 0x8000 or 0x8001).
bool HasExactLichessMateKey(const TLichessMoveMap& map);
// The candidates the answer shows mating within the half-moves left go
// first (shortest first), the others keep their order behind them; the
// count is unchanged and `winning` gets the number of those candidates.
uint8_t SelectLichessWinningMoves(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map,
                                  uint8_t* winning);
// The root filter: the union of the sets of keys 0x7FFF, 0x8000 and
// 1 .. plies left; candidates outside it removed (order kept) unless the
// union is empty.
uint8_t FilterRootMovesByLichessKeys(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map);

// ---------------------------------------------------------------- fallback
// An answer from outside (a server, a cache file) may be wrong: it only
// orders or shortens a run, never costs it a key.
//
// Runs `run` (a whole solve run on this thread, which builds its root
// lists) with the root filter on. When the filter took first moves out and
// the run found no mate, was not stopped and did not reach its time limit,
// `run` goes once more over the first moves the filter took out (the filter
// then keeps only those), so that the whole list has been searched. The
// result is the last run's; `args`'s flags are set as the runs set them.
int RunWithTablebaseFallback(const TSolveArgs& args, const std::function<int(const TSolveArgs&)>& run);
// The root analysis' use of the answer: FilterRootMovesByLichessKeys, or in
// the second run of RunWithTablebaseFallback the moves it would take out.
uint8_t ApplyRootTablebaseFilter(const TChessboard& position, TMove* moves, uint8_t count, const TLichessMoveMap& map);
// The second run of RunWithTablebaseFallback is under way on this thread
// (the heuristics prompt of the first run is not shown again).
bool IsTablebaseFallbackRun();
