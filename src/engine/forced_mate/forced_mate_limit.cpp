// The forced-mate limit of the start position: in a few endgame patterns
// the relaxation of the forced-mate passes gets a custom limit, the normal
// one or raised to 3.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/forced_mate/forced_mate_limit.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/safe_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

// Copies the normal level limit as the starting value, so a caller that wants another limit must
// change it after this call, not before.
void SwitchCustomLimitOn(TSearchContext& ctx) {
    ctx.m_bFFMCustom = true;
    ctx.m_chFFMCustomLimit = ctx.m_chFFMLevelLimit;
}

}  // namespace

// Two patterns are tried in order, and the first that matches ends the choice. Without a search
// context, or when neither matches, the custom-limit fields stay as they were.
void ChooseForcedMateCustomLimit(TChessboard& board) {
    if (!board.m_pSearchContext) return;
    TSearchContext& ctx = *board.m_pSearchContext;
    const uint8_t* pc = board.m_aPieceCounts;
    const uint32_t mask = board.m_nHeuristics;
    const bool promotedRule = (mask & (SH_DONTLETPROMOTEDFIGUREMOVE | SH_DONTLETPROMOTEDQUEENMOVE)) != 0;
    const bool kingOnEdge = (board.m_shBoardFlags & BF_EDGE_DISTANCE) == 0;
    if ((mask & SH_KEEPKINGONTHEEDGE) && kingOnEdge && pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN] <= 2 &&
        KingDistance(board.WhiteKingSquare(), board.BlackKingSquare()) <= 3) {
        SwitchCustomLimitOn(ctx);
        // Raises only a limit below 3: a normal limit of 2 becomes 3, while 4 stays 4.
        if (ctx.m_chFFMCustomLimit < 3 && promotedRule && ctx.m_shBlackMaterialAtStart >= 25 &&
            CountBlackPawnsUpToRank(board, 2) > 2)
            ctx.m_chFFMCustomLimit = 3;
        return;
    }
    if (!(mask & SH_DONTLETBLACKQUEENCHECKTWICE) || !promotedRule || CountBlackPawnsUpToRank(board, 1) <= 2)
        return;
    if (HasWhitePawnThreateningPromotion(board)) return;
    // The king is lifted for the count, so that lines running through its square also cover the
    // squares behind it. Two or more flights rule the pattern out.
    if (WithSquareEmptied(board, board.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(board); }) > 1) return;
    if (pc[PC_WQ] == 0) {
        SwitchCustomLimitOn(ctx);
        return;
    }
    if (pc[PC_WQ] > 1) return;
    const int q = FirstSquareHolding(board, WHITE_QUEEN);
    // A lone white queen counts like no queen only when a black man other than the king attacks
    // her and White has no safe move for her.
    if (q < 0 || !board.IsSquareAttackedByBlackExceptKing(FileOf(q), RankOf(q)) ||
        HasWhitePieceSafeMove(board, uint8_t(q)))
        return;
    SwitchCustomLimitOn(ctx);
}

// Answers false without a search context, so it may be asked on a board outside a solve.
bool IsFindForcedMateLevelAbove3(const TChessboard& board) {
    return (board.m_nHeuristics & SH_FINDFORCEDMATE) && board.m_pSearchContext && board.m_pSearchContext->m_chFFMLevel > 3;
}
