// Black replies against White's short mates: does some reply escape the
// quicker mate (the sea-snake generator's test), and has some black piece
// but a pawn a move that avoids a mate in two?
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/escape_count.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/predicates/run_queries.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// The reply takes the pendulum piece off its two squares: White's mate may
// then take longer.
bool MovesSeaSnakePieceAway(const TChessboard& b, const TMove& reply) {
    if (!b.m_pSearchContext) return false;
    const TSeaSnakeRecord& r = b.m_pSearchContext->m_SeaSnake;
    const bool fromPendulumSquare = reply.m_byFrom == r.m_bySquare1 || reply.m_byFrom == r.m_bySquare2;
    const bool toPendulumSquare = reply.m_byTo == r.m_bySquare1 || reply.m_byTo == r.m_bySquare2;
    return b.m_aBoard[reply.m_byFrom] == r.m_byPiece && fromPendulumSquare && !toPendulumSquare;
}

}  // namespace

bool CanBlackReplyEscapeQuickerMate(TChessboard& board) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& reply = replies[i];
        // Pawn moves onto an empty square (pushes, promotions by push, en
        // passant) are not looked at.
        if (board.m_aBoard[reply.m_byFrom] == BLACK_PAWN && !board.m_aBoard[reply.m_byTo]) continue;
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(board, reply, result);
        if (!after) continue;
        if (IsEscape(result)) return true;
        if (reply.PromotionKind() && !CanWhiteOccupySquareSafely(*after, FileOf(reply.m_byTo), RankOf(reply.m_byTo)))
            return true;
        after->m_nHeuristics &= ~uint32_t(SH_SEASNAKE);
        after->m_nHeurParams = ComputeHeurParams(*after);
        const bool mate = MovesSeaSnakePieceAway(board, reply) ? LookForQuickerMate11(*after) : LookForQuickerMate9(*after);
        if (!mate) return true;
    }
    return false;
}

uint8_t CountBlackPiecesWithMoveAvoidingMateInTwo(TChessboard& board) {
    if (board.IsWhiteToMove()) {
        // White passes first (no check test) and the question is asked there.
        TChessboard* pass = PrepareChild(board);
        if (!pass || !MakeNullMove(*pass)) return 0;
        return CountBlackPiecesWithMoveAvoidingMateInTwo(*pass);
    }
    return CountBlackPiecesEscaping(board, TCheckerRule::PassedOver, [&board](TChessboard& after) {
        if (after.m_shPliesLeft <= 1) return IsMateInOne(after);
        if (after.m_shPliesLeft <= 3) return IsMateInTwo(after);
        // Only a mate in two is looked for, on a copy cut to three
        // half-moves in the free slot of that depth.
        TChessboard& cut = board.m_pSearchContext->m_pPlyStack[4];
        cut = after;
        cut.m_shPliesLeft = 3;
        return IsMateInTwo(cut);
    });
}
