#include "engine/forced_mate/services.h"

#include "engine/forced_mate/forcing_appenders.h"

#include "engine/mate/candidate_expansion.h"

#include "board/legal_moves.h"
#include "engine/predicates/capture_tests.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/bounded_lists.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/ordering/reply_ordering.h"
#include "engine/analysis/analysis_node_predicates.h"
#include "engine/analysis/candidate_test_predicates.h"
#include "engine/forced_mate/ffm_generators.h"
#include "engine/mate/mate_probes.h"
#include "engine/run/moves_log.h"

namespace ffm {

// ------------------------------------------------------------ candidate steps

// The candidate building blocks of the forcing appenders.
uint8_t AppendSafeCapturesWithMateInOneThreat(TChessboard& b, uint8_t count, TMove* list) {
    return AppendSafeCapturesThreateningMateInOne(b, count, list);
}
uint8_t AppendPawnMovesWithMateInOneThreat(TChessboard& b, uint8_t count, TMove* list) {
    return AppendPawnMovesThreateningMateInOne(b, count, list);
}
uint8_t AppendSafeBishopMovesWithMateInOneThreat(TChessboard& b, uint8_t count, TMove* list) {
    return AppendBishopMovesThreateningMateInOne(b, count, list);
}
uint8_t AppendWhitePawnAdvancesWithThreat(int type, TChessboard& b, uint8_t count, TMove* list) {
    return AppendPawnAdvancesKeepingThreatOfType(type, b, count, list);
}

// ------------------------------------------------------------ position tests

// Only the line between the square and the black king must be clear (the
// search's routine of that name also asks for a white slider beyond the
// square, which these callers do not mean).
bool IsLineToBlackKingClear(const TChessboard& board, uint8_t square) {
    const int df = int(board.m_byBlackKingFile) - FileOf(square), dr = int(board.m_byBlackKingRank) - RankOf(square);
    if ((df == 0 && dr == 0) || (df != 0 && dr != 0 && df != dr && df != -dr)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    int f = FileOf(square) + sf, r = RankOf(square) + sr;
    for (; f != board.m_byBlackKingFile || r != board.m_byBlackKingRank; f += sf, r += sr)
        if (board.m_aBoard[SquareOf(f, r)] != NO_PIECE) return false;
    return true;
}

bool IsRepetitionExceptCapturedBlackPawn(const TChessboard& b) { return ::IsRepetitionExceptCapturedBlackPawn(b); }

uint8_t CountInnerBlackFiguresOutsideDlfuList(const TChessboard& b) { return ::CountInnerBlackFiguresOutsideDlfuList(b); }

bool DidCaptureLeaveBlackFiguresImmobile(TChessboard& b) { return ::DidCaptureLeaveBlackFiguresImmobile(b); }

bool HasBlackFigureThatCanMove(TChessboard& b) { return ::HasBlackFigureThatCanMove(b); }

// 1 when the side to move can win the man that made the last move (with
// Black to move the mirror question for White's man).
uint8_t IsLastMovedWhitePieceSafe(TChessboard& board) { return CanSideToMoveWinLastMovedPiece(board) ? 1 : 0; }

// ------------------------------------------------------------ moves log

void LogMoveToMovesLogger(TChessboard& board, const TMove& move, bool ownMove) { ::LogMoveToMovesLogger(board, &move, ownMove); }
void LogResultToMovesLogger(TChessboard& board, uint8_t result) { ::LogResultToMovesLogger(board, result); }

}  // namespace ffm
