// The key-square searches by depth.
#include "search/key_square_wins.h"

#include "core/search_context.h"

// Tries depths 1 to `deepest` in turn, so the first success is the smallest winning depth; 0 means
// none, or a negative search target. `last`, if given, replaces `search` at the final depth only.
// The move is cleared first and filled from the context only on success.
uint16_t FirstWinningDepth(TChessboard& b, TMove* move, TKeySquareSearch search, int deepest, TKeySquareSearch last) {
    if (move) *move = TMove{};
    TSearchContext& ctx = *b.m_pSearchContext;
    if (ctx.m_chKeySearchTarget < 0) return 0;
    for (int depth = 1; depth <= deepest; ++depth) {
        const TKeySquareSearch run = depth == deepest && last ? last : search;
        if (run(b, depth)) {
            if (move) *move = ctx.m_KeySearchMove;
            return uint16_t(depth);
        }
    }
    return 0;
}

// TODO(FindKeySquareWin, FindKeySquareWinAlt, FindKeySquareWinExtended):
// stand-ins until the key-square search lands: no forcing line is found.
bool FindKeySquareWin(TChessboard&, int) { return false; }
bool FindKeySquareWinAlt(TChessboard&, int) { return false; }
bool FindKeySquareWinExtended(TChessboard&, int) { return false; }

uint16_t FindKeySquareWinDepth(TChessboard& b, TMove* move) { return FirstWinningDepth(b, move, &FindKeySquareWin, 7, nullptr); }
uint16_t FindKeySquareWinAltDepth(TChessboard& b, TMove* move) { return FirstWinningDepth(b, move, &FindKeySquareWinAlt, 7, nullptr); }
uint16_t FindKeySquareWinExtendedDepth(TChessboard& b, TMove* move) {
    // Depths 1 to 3 use the first search, depth 4 the extended one.
    return FirstWinningDepth(b, move, &FindKeySquareWin, 4, &FindKeySquareWinExtended);
}

// Returns the square of the only black piece able to take on `square`, if it is a pawn no black
// piece protects, else 0.
uint8_t FindLoneUnprotectedPawnGuard(const TChessboard& b, uint8_t square) {
    uint8_t list[32];
    const uint8_t n = b.ListBlackPiecesCapturingOnSquare(FileOf(square), RankOf(square), list);
    // A piece pinned off the line cannot take (the list marks it + 64).
    uint8_t takers = 0, s = 0;
    // The low six bits hold the square: 35 counts as a taker on 35, while 99 (64 + 35) is skipped.
    // `s` keeps the last taker, so it is meaningful only when exactly one was counted.
    for (uint8_t i = 0; i < n; ++i)
        if (!(list[i] & 64)) ++takers, s = list[i] & 63;
    if (takers != 1) return 0;
    if (b.m_aBoard[s] != BLACK_PAWN) return 0;
    return b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) ? 0 : s;
}
