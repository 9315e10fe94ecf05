/*
 * Two functions call each other to settle a mate by full search: White needs one move that works,
 * Black one reply that escapes, and each move is made on a child board and costs one half-move.
 */
#include "brute_mate.h"

#include "engine/run/search_context.h"
#include "position_oracle.h"
#include "engine/bookkeeping/make_move.h"

bool BruteWhiteMates(TChessboard& board, int plies) {
    if (plies <= 0) return false;
    for (const TMove& m : LegalMoves(board)) {
        TChessboard* child = PrepareChild(board);
        TMove made = m;
        if (child && MakeWhiteMove(*child, made) && BruteBlackLoses(*child, plies - 1)) return true;
    }
    return false;
}

bool BruteBlackLoses(TChessboard& board, int plies) {
    const std::vector<TMove> replies = LegalMoves(board);
    // Tested before the half-moves, so that a mate already on the board counts at 0; without a
    // checker it is stalemate.
    if (replies.empty()) return board.m_chBlackChecker >= 0;
    if (plies <= 0) return false;
    for (const TMove& r : replies) {
        TChessboard* child = PrepareChild(board);
        TMove made = r;
        if (!child || !MakeBlackMove(*child, made, true) || !BruteWhiteMates(*child, plies - 1)) return false;
    }
    return true;
}
