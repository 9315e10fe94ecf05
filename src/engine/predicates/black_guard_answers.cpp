// Black's answers to a white threat on a square: a guard of it that does not
// allow a mate in one, and a pawn capture onto the first rank that a black
// piece backs up. The rook tests of the threat moves ask them.
#include "engine/predicates/black_guard_answers.h"
#include "engine/predicates/black_guards.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

bool CanBlackGuardSquareWithoutMateInOne(TChessboard& board, uint8_t square) {
    if (board.IsWhiteToMove()) {
        // White in check cannot pass: Black is taken to have its guard, so
        // nothing is won on this test's account.
        if (board.m_chWhiteChecker >= 0) return true;
        TChessboard* pass = PrepareChild(board);
        if (!pass || !MakeNullMove(*pass)) return true;
        return CanBlackGuardSquareWithoutMateInOne(*pass, square);
    }
    TMove moves[kMoveRoom];
    const uint8_t n = CollectOtherBlackMovesToGuardSquare(board, FileOf(square), RankOf(square), moves, NO_SQUARE);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(board);
        if (!child) return true;
        TMove move = moves[i];
        const uint8_t made = MakeBlackMove(*child, move, false);
        if (made == MOVE_REFUSED) continue;
        if (IsEscape(made) || child->m_shPliesLeft == 0 || !IsMateInOne(*child)) return true;
    }
    return false;
}

bool HasBlackCaptureOntoFirstRank(const TChessboard& board, uint8_t file) {
    // The lowest black pawn (the next one when the lowest stands on the
    // given file) must stand below the fourth rank.
    int lowest = -1;
    for (int s = 0, seen = 0; s < 64 && lowest < 0; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        if (seen++ == 0 && FileOf(uint8_t(s)) == file) continue;
        lowest = s;
    }
    if (lowest < 0 || RankOf(uint8_t(lowest)) >= 3) return false;
    for (int f = 0; f < 8; ++f)
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, 1) || board.m_aBoard[SquareOf(f + df, 1)] != BLACK_PAWN) continue;
            uint8_t capturer;
            if (board.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), 0, &capturer)) return true;
        }
    return false;
}
