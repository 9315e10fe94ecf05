#pragma once
// Small helpers of the position predicates: a lift that puts everything
// back byte for byte, the move lists of the short searches, and trial moves
// on the next ply slot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/heuristics/material_counts.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/safe_moves.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"

namespace core::detail {

// Room of the move lists of the short searches (the known maximum of legal
// moves is 218; pseudo-legal lists stay below 256 in legal positions).
constexpr int kMoveRoom = 256;

// White could take the black piece that has just moved to `to` (the mover
// still on `from`, lifted for the test): with a man other than the king, or
// with the king where Black does not guard the square.
bool CanWhiteTakeBlackMoverOn(TChessboard& b, uint8_t from, uint8_t to);

inline bool IsBlackKingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }
inline bool IsNextToBlackKing(const TChessboard& b, int s) { return KingDistance(uint8_t(s), b.BlackKingSquare()) == 1; }
inline bool IsNextToWhiteKing(const TChessboard& b, int s) { return KingDistance(uint8_t(s), b.WhiteKingSquare()) == 1; }
// Edge of the board: file a or h, or rank 1 or 8.
inline bool IsEdgeSquare(int s) { return (s & 7) == 0 || (s & 7) == 7 || s < 8 || s > 55; }
inline uint8_t Value(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }
// Reduced values by kind (king 5, pawn 1, bishop 2, rook 3, queen 4, knight
// 2): the order of the pieces when what a capture wins is weighed.
constexpr uint8_t ReducedValueOfKind(uint8_t code) {
    switch (code & KIND_MASK) {
    case KIND_KING: return 5;
    case KIND_PAWN: return 1;
    case KIND_BISHOP: return 2;
    case KIND_ROOK: return 3;
    case KIND_QUEEN: return 4;
    case KIND_KNIGHT: return 2;
    default: return 0;
    }
}
inline bool IsBlackFigure(uint8_t code) { return (code & COLOUR_BLACK) && (code & KIND_MASK) >= KIND_BISHOP; }
inline bool IsWhiteFigure(uint8_t code) { return (code & COLOUR_WHITE) && (code & KIND_MASK) >= KIND_BISHOP; }
// Material (Q 9, R 5, B 3, N 3, P 1) and figures (queens, rooks, bishops,
// knights) of one side; offset 0 White, 1 Black (the counts interleave).
inline int Material(const TChessboard& b, uint8_t offset) { return material::Material(b.m_aPieceCounts, offset); }
inline int Figures(const TChessboard& b, uint8_t offset) { return material::Figures(b.m_aPieceCounts, offset); }

// The move played on the next ply slot of `b`: the child, or null when there
// is no slot or the make-move refuses it; `result` gets the make-move's answer
// (MOVE_REFUSED without a slot).
template <Side S>
inline TChessboard* PlayOnChild(TChessboard& b, const TMove& move, uint8_t& result) {
    TChessboard* child = PrepareChild(b);
    result = MOVE_REFUSED;
    if (!child) return nullptr;
    TMove m = move;
    if constexpr (S == Side::White) result = MakeWhiteMove(*child, m);
    else result = MakeBlackMove(*child, m, false);
    return result == MOVE_REFUSED ? nullptr : child;
}
// Black's pass: from = to = the black king's square.
inline TMove BlackPassMoveOf(const TChessboard& b) {
    const uint8_t k = b.BlackKingSquare();
    return TMove{k, k, 0, 0};
}
inline bool IsEscape(uint8_t result) { return static_cast<int8_t>(result) < 0; }

// Black passes on the next ply slot of `b` (TChessboard::MakeBlackNullMove);
// null when Black is in check or there is no slot.
inline TChessboard* PlayBlackPass(TChessboard& b) {
    TChessboard* pass = PrepareChild(b);
    return pass && MakeBlackNullMove(*pass) ? pass : nullptr;
}
// White passes on the next ply slot (TChessboard::MakeNullMove), in check or not.
inline TChessboard* PlayWhitePass(TChessboard& b) {
    TChessboard* pass = PrepareChild(b);
    return pass && MakeNullMove(*pass) ? pass : nullptr;
}
// The position as the side not to move would face it, on the next ply slot:
// with White to move after a white pass; with Black to move after a black
// pass, null when Black is in check (no pass is possible then).
inline TChessboard* PassForWhite(TChessboard& b) {
    if (b.IsWhiteToMove()) return &b;
    return b.m_chBlackChecker >= 0 ? nullptr : PlayBlackPass(b);
}

// How a list of moves fared, each played on the next ply slot.
enum class TReplies { AllPass, SomeFail, NoneMade };

// Plays the moves of side S one by one on the next ply slot (refused ones are
// skipped) and stops at the first that the make-move rules an escape or that
// `pass` rejects on the position after it.
template <Side S, class Pass>
TReplies PlayEach(TChessboard& b, const TMove* moves, int n, Pass&& pass) {
    bool made = false;
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<S>(b, moves[i], result);
        if (!child) continue;
        if (IsEscape(result) || !pass(*child)) return TReplies::SomeFail;
        made = true;
    }
    return made ? TReplies::AllPass : TReplies::NoneMade;
}

// Black's moves of the short searches (the check evasions in check, else
// every black man's moves and the pass of one-colour play), through PlayEach.
template <class Pass>
TReplies ForEachBlackReply(TChessboard& b, Pass&& pass) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    return PlayEach<Side::Black>(b, replies, n, pass);
}

// Does the white move from f to t uncover a white slider on the black king?
// A move that stays on the line through f and the king uncovers nothing; a
// diagonal move onto another diagonal of the king counts as staying. An
// en-passant capture (pawn onto an empty square of another file) goes to
// DoesWhiteMoveDiscoverCheck.
inline bool DoesWhiteMoveUncoverLine(TChessboard& b, int f, int t) {
    if (b.m_aBoard[f] == WHITE_PAWN && (f & 7) != (t & 7) && !b.m_aBoard[t])
        return DoesWhiteMoveDiscoverCheck(b, TMove{uint8_t(f), uint8_t(t), 0, 0});
    const int k = b.BlackKingSquare();
    const int ff = f & 7, fr = f >> 3, kf = k & 7, kr = k >> 3;
    if (!AreSquaresAligned(uint8_t(f), uint8_t(k)) || !IsPathClear(b, f, k)) return false;
    const int beyond = FirstOccupied(b, ff, fr, SignOf(ff - kf), SignOf(fr - kr));
    if (beyond < 0) return false;
    const uint8_t x = b.m_aBoard[beyond];
    if (ff == kf || fr == kr) {
        if ((x & 0x48) != 0x48) return false;
        const bool stays = (ff == kf && (t & 7) == ff) || (fr == kr && (t >> 3) == fr);
        return !stays;
    }
    if ((x & 0x44) != 0x44) return false;
    const int mf = (t & 7) - ff, mr = (t >> 3) - fr;
    const bool diagonalStep = mf != 0 && std::abs(mf) == std::abs(mr);
    const bool tOnKingDiagonal = std::abs((t & 7) - kf) == std::abs((t >> 3) - kr);
    return !(diagonalStep && tOnKingDiagonal);
}

}  // namespace core::detail
