#pragma once
// The pin rule of the sea-snake pawn tests: a black pawn counts as pinned for
// a move when it shares a line with its king, the move leaves that line and
// the pawn is pinned to the king.
#include <cstdlib>

#include "engine/predicates/chessboard.h"

inline bool IsBlackPawnPinnedForMove(const TChessboard& b, uint8_t pawn, uint8_t to) {
    const uint8_t k = b.BlackKingSquare();
    const int kdf = FileOf(pawn) - FileOf(k), kdr = RankOf(pawn) - RankOf(k);
    if (kdf && kdr && std::abs(kdf) != std::abs(kdr)) return false;
    const int df = FileOf(to) - FileOf(pawn), dr = RankOf(to) - RankOf(pawn);
    if (kdf * dr == kdr * df) return false;  // along the line
    return b.IsPinnedToBlackKing(FileOf(pawn), RankOf(pawn));
}
