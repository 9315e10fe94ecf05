#pragma once
// The results of the shown position's moves from precalculated data: the
// global register (each move played, the answers looked up, the move filed
// under mate in n, mated in n, no mate or no data) or the cached answer of
// the online tablebase, for the position-details panel; and the material
// screen that decides, without a lookup, that White cannot mate after a move.
#include <cstdint>
#include <map>
#include <set>

#include "engine/predicates/chessboard.h"
#include "problems/mate_kinds.h"

struct TLichessAnswer;

// Results from White's side: n >= 1 White mates in n, -n Black mates in n,
// 32767 no mate (stalemate, no mating material), -32768 no data.
constexpr int16_t RESULT_NO_MATE = 32767;
constexpr int16_t RESULT_NO_DATA = -32768;
// Tablebase keys besides distances: a loss and a win for White.
constexpr int16_t RESULT_TABLEBASE_LOSS = -32767;

struct TMoveTextOrder {
    bool operator()(const TMoveText& a, const TMoveText& b) const;
};
using TMoveResultMap = std::map<int16_t, std::set<TMoveText, TMoveTextOrder>>;

// What the material after a move says of White's chances.
enum class TMaterialVerdict : uint8_t { NoMate, Undecided };
// White to move in `position` (reached by a Black move whose capture flag
// is `replyCaptured`; the White move before it captured when its parent's
// move did). Minor-piece endings that stay undecided are marked in the
// board flags (BF_MINOR_CLASSIFIED) for the make-moves. pawnsOnlyAsked:
// White with pawns only is undecided (else it is decided by whether a pawn
// can still promote).
TMaterialVerdict ScreenWhiteMaterial(TChessboard& position, bool replyCaptured, bool pawnsOnlyAsked);

// GroupMovesByPrecalculatedResult: fills `map` with every move of the board
// under its result. 1, or 0 when some follow-up without a register could
// still be a mate by its material ("No #" instead of "Draw"); 0 and an
// empty map with fewer than two half-moves left.
uint8_t GroupMovesByPrecalculatedResult(TChessboard& board, TMoveResultMap& map);

// One move of a tablebase answer with its distance to zeroing.
struct TTablebaseMove {
    TMove m_Move{};
    std::string m_sText;
    uint8_t m_byDtz = 0;
};
using TTablebaseResultMap = std::map<int16_t, std::vector<TTablebaseMove>>;
// GroupTablebaseMovesByResult: the answer's moves by key (-32768 no data,
// -32767 loss, 32767 win, 0 draw, else a distance in half-moves); false
// without an answer or for a malformed one.
bool GroupTablebaseMovesByResult(const TLichessAnswer* answer, const TChessboard& board, TTablebaseResultMap& map);
