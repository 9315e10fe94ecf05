// Move trials and line tests: a move played in place on the squares for one
// attack test, a line walk with one square counted as empty, and the
// promotions whose new piece would bear on a target square.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/move_trial.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/move_trials.h"

namespace core::detail {

void PlayMoveOnSquares(TChessboard& b, const TMove& move) {
    const int from = move.m_byFrom, to = move.m_byTo;
    const uint8_t mover = b.m_aBoard[from], taken = b.m_aBoard[to];
    b.m_aBoard[from] = 0;
    b.m_aBoard[to] = move.PromotionKind() ? uint8_t((mover & 0xC0) | move.PromotionKind()) : mover;
    if ((mover & KIND_MASK) == KIND_KING && std::abs((to & 7) - (from & 7)) > 1) {
        // The castling rook goes with the king.
        switch (to) {
        case 2: b.m_aBoard[0] = 0, b.m_aBoard[3] = WHITE_ROOK; break;
        case 6: b.m_aBoard[7] = 0, b.m_aBoard[5] = WHITE_ROOK; break;
        case 58: b.m_aBoard[56] = 0, b.m_aBoard[59] = BLACK_ROOK; break;
        case 62: b.m_aBoard[63] = 0, b.m_aBoard[61] = BLACK_ROOK; break;
        default: break;
        }
    } else if ((mover & KIND_MASK) == KIND_PAWN && (from & 7) != (to & 7) && !taken) {
        b.m_aBoard[SquareOf(to & 7, from >> 3)] = 0;  // en passant
    }
}

namespace {

// The walk from `from` towards `to` in unit steps meets nothing before `to`
// but the lifted square (the two squares share a line; equal squares are
// connected). Reading past the lifted square keeps the record const.
bool IsWalkClear(const TChessboard& b, int from, int to, int lifted) {
    if (from == to) return true;
    const int step = SignOf((to >> 3) - (from >> 3)) * 8 + SignOf((to & 7) - (from & 7));
    for (int s = from + step; s != to; s += step)
        if (s != lifted && b.m_aBoard[s]) return false;
    return true;
}

bool AreOnOneLine(int df, int dr) { return df == 0 || dr == 0 || std::abs(df) == std::abs(dr); }

}  // namespace
}  // namespace core::detail

using namespace core::detail;

bool IsSquareAttackedByBlackAfterMove(TChessboard& board, uint8_t file, uint8_t rank, const TMove& move) {
    // Only squares change; the attack test reads nothing else.
    uint8_t saved[64];
    std::copy(std::begin(board.m_aBoard), std::end(board.m_aBoard), saved);
    PlayMoveOnSquares(board, move);
    const bool attacked = board.IsSquareAttackedByBlackExceptKing(file, rank);
    std::copy(std::begin(saved), std::end(saved), board.m_aBoard);
    return attacked;
}

bool IsPathClearWithSquareLifted(const TChessboard& b, uint8_t liftedFile, uint8_t liftedRank, uint8_t fromFile,
                                              uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const int df = toFile - fromFile, dr = toRank - fromRank;
    if (std::abs(df) * std::abs(dr) == 2) return true;  // a knight's jump
    if (!AreOnOneLine(df, dr)) return false;
    return IsWalkClear(b, SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), SquareOf(liftedFile, liftedRank));
}

uint8_t MakeMovesAttackingSquare(const TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank,
                                 uint8_t targetFile, uint8_t targetRank, TMove out[2]) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    const int df = targetFile - toFile, dr = targetRank - toRank;
    auto write = [&](int i, uint8_t kind) {
        out[i].m_byFrom = from, out[i].m_byTo = to, out[i].m_byPromotion = kind;
    };
    if (std::abs(df) * std::abs(dr) == 2) {
        write(0, KIND_KNIGHT);
        return 1;
    }
    if (!AreOnOneLine(df, dr)) return 0;
    if (!IsWalkClear(board, to, SquareOf(targetFile, targetRank), from)) return 0;
    write(0, KIND_QUEEN);
    write(1, df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
    return 2;
}
