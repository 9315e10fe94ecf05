#pragma once
// Helpers shared by the node and leaf files of the mate search.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "core/chessboard.h"
#include "core/search_context.h"
#include "search/mate_search.h"
#include "search/problem_link.h"

namespace node_support {

inline TSearchContext& Context(const TChessboard& board) { return *board.m_pSearchContext; }

inline uint8_t LoadPause(TSearchContext& ctx) {
    return std::atomic_ref<uint8_t>(ctx.m_byPause).load(std::memory_order_acquire);
}

// A skip or stop request (state 2 or more) meant for all threads or `worker`.
inline bool IsSkipOrStopForThread(const TChessProblem* problem, int16_t worker) {
    if (problem == nullptr || ProblemRunState(problem) < RUNSTATE_SKIP) return false;
    const int16_t t = ProblemRunStateThread(problem);
    return t == RUNSTATE_ALL_THREADS || t == worker;
}
inline bool IsStopFor(const TChessProblem* problem, int16_t worker) {
    return problem != nullptr && IsStopForThread(problem, worker);
}
inline bool IsRunStateFor(const TChessProblem* problem, int16_t worker) {
    return problem != nullptr && IsRunStateForThread(problem, worker);
}

// Longest line of the run (the problem's m_shSearchPlies), or the board's
// own total outside a problem.
inline int SearchPlies(const TChessboard& board) {
    return board.m_pProblem ? ProblemSearchSettings(board.m_pProblem).m_shSearchPlies : board.m_shPliesTotal;
}
inline bool SafeMode(const TChessboard& board) {
    return board.m_pProblem != nullptr && ProblemSearchSettings(board.m_pProblem).m_bSafeMode;
}
// Positions this thread has counted into its problems; the quicker-mate
// searches take their own share off the problem's counter again.
inline int64_t& PositionTally() {
    thread_local int64_t tally = 0;
    return tally;
}
inline void CountPosition(const TChessboard& board) {
    if (board.m_pProblem) {
        ProblemAddPositionCount(board.m_pProblem, 1);
        ++PositionTally();
    }
}

// Store conditions of the temporary register shared by the nodes and the
// short searches.
bool MayStore(const TChessboard& board);

// Lookup condition of the temporary register shared by the nodes and the
// short searches: more than 9 half-moves into the line, and 3 or more left
// or a quicker-mate search with an allowance running (the squares must
// still tell the position, CanUseSquaresAsKey).
inline bool MayLookUpTemporaryRegister(const TChessboard& board) {
    const TSearchContext& ctx = Context(board);
    return board.m_shPliesTotal > 9 &&
           (board.m_shPliesLeft >= 3 || (ctx.m_byQuickerMateNesting != 0 && ctx.m_shQuickerMateExtraMoves != 0));
}

// ------------------------------------------------------------ repetitions

// The half-move that led to `pos` (which has a parent) keeps the line
// repeatable: a pass, or neither a pawn move nor a capture.
inline bool IsReversibleStep(const TChessboard& pos) {
    const TChessboard& before = *pos.m_pParent;
    const TMove& m = pos.m_LastMove;
    return m.IsPass() ||
           ((before.m_aBoard[m.m_byFrom] & KIND_MASK) != KIND_PAWN && before.m_aBoard[m.m_byTo] == NO_PIECE);
}

// Moves of the next white piece from `cursor` on (all evasions at once in
// check, then false). Writes from the start of `out`.
bool GenerateNextWhitePieceMoves(const TChessboard& board, TMove* out, uint8_t& count, uint8_t& cursor);
// White's moves (evasions in check, else every piece a1..h8), pseudo-legal,
// into a list of NODE_MOVE_LIST_SIZE; a position whose moves could overflow
// it throws ChessException "Too many moves in the position.".
uint8_t GenerateAllWhiteMoves(const TChessboard& board, TMove* out);
// Black's reply list: evasions in check, else every piece a1..h8 plus (with
// withPass) the pass in one-colour play. Pseudo-legal, same room rule.
uint8_t GenerateBlackReplies(const TChessboard& board, TMove* out, bool withPass = true);

// Some neighbour of (file, rank) holds no black man and is not attacked by
// White, with the black king imagined there (its square emptied).
bool HasBlackKingFlightFromSquare(const TChessboard& board, uint8_t file, uint8_t rank);

// Black's replies on `child` (Black to move) all allow a mate found by
// `leaf` on the position after them; an escape ruled by the make-move
// refutes, and stalemate is no mate.
template <class Leaf>
bool AllRepliesLose(TChessboard& child, Leaf&& leaf) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackReplies(child, replies);
    bool legal = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(child);
        if (next == nullptr) return false;
        const uint8_t made = next->MakeBlackMove(replies[i], false);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return false;  // the make-move rules an escape
        legal = true;
        if (!leaf(*next)) return false;
    }
    return legal || child.m_chBlackChecker >= 0;
}

// Castling rights that the squares imply and the real ones, per side: equal
// for a position whose squares tell its rights.
bool CastlingTold(const TChessboard& board, bool white);
// The castling rights the side still has on the line: 2 queen side + 1 king
// side, from the line root and the moves of the line (the position's own
// GetWhiteCastlingValue / GetBlackCastlingValue, by side).
int RealCastlingRights(const TChessboard& board, bool white);

// Two positions of one line count as the same for a repetition: the same 64
// squares and the same castling rights of both sides.
inline bool IsSameForRepetition(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(a.m_aBoard, b.m_aBoard, 64) == 0 && RealCastlingRights(a, true) == RealCastlingRights(b, true) &&
           RealCastlingRights(a, false) == RealCastlingRights(b, false);
}

}  // namespace node_support
