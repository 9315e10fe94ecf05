// The white king's march to the black king: a static test of the position
// and a forcing test that reaches such a position by checks, each answered
// by a single defence. Trials use the ply slots below the board.
#include "engine/analysis/analysis_node_predicates.h"
#include "engine/heuristics/black_figure_freedom.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/black_piece_safe_moves.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/piece_route.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/white_forcing_moves.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

namespace {

// Black's single defence: with at most one flight for the lifted king,
// exactly one reply that is not met by a mate in one (a reply out of a
// check that does not take the checker or move the king counts only then).
bool FindSingleBlackReply(TChessboard& b, TMove& out) {
    // Two or more flights end the test before any reply is generated.
    if (CountLiftedBlackKingFlights(b) > 1) return false;
    TMove moves[MAX_MOVES];
    const uint8_t count = CollectLegalBlackMoves(b, moves);
    const bool inCheck = b.m_chBlackChecker != -1;
    const uint8_t bk = b.BlackKingSquare();
    int defences = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(b);
        if (!child) return false;
        TMove m = moves[i];
        const uint8_t made = MakeBlackMove(*child, m, true);
        // A single reply with this result fails the whole test, while a refused one is merely
        // passed over.
        if (made == MOVE_MADE_BLACK_ESCAPES) return false;
        if (made == MOVE_REFUSED) continue;
        // Out of check each legal reply counts. In check, taking the checker or moving the king
        // counts at once, and the mate-in-one test runs only for other replies, such as an
        // interposition.
        const bool defence = !inCheck || m.m_byTo == uint8_t(b.m_chBlackChecker) || m.m_byFrom == bk || !IsMateInOne(*child);
        // The first defence is stored even if a second one later turns the result to false, so
        // read `out` only after true.
        if (defence && ++defences == 1) out = moves[i];
    }
    return defences == 1;
}

}  // namespace

// Counts and distances are tested first, then a route over a map of allowed squares, then Black's
// ways to disturb the march. With `listFlag` the position must also carry the don't-let-unblock
// heuristic.
bool CanWhiteKingMarchToBlackKing(TChessboard& b, bool listFlag) {
    const uint8_t* n = b.m_aPieceCounts;
    const TSearchContext& ctx = *b.m_pSearchContext;
    const bool listed = (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0;
    if (n[PC_BQ] + n[PC_BR] == 0 || (listFlag && !listed)) return false;
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    if (KingDistance(wk, bk) < 4) return false;
    if (!HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank)) return false;
    if (!HasWhiteCheckWithUncapturableChecker(b)) return false;
    if (listed) {
        // One listed black piece must still be able to move.
        bool mobile = false;
        for (int i = 0; i < ctx.m_byDLFUCount && i < 8 && !mobile; ++i) {
            // Entries of 0x80 and above are passed over before the board is indexed.
            const uint8_t s = b.m_aDLFUBoardSquares[i];
            mobile = s < 0x80 && (b.m_aBoard[s] & COLOUR_BLACK) && CanBlackPieceOnSquareMoveLegally(b, FileOf(s), RankOf(s));
        }
        if (!mobile) return false;
    }
    uint8_t blocked = CountBlockedWhiteFigures(b);
    // The second-rank pawn block counts as one blocked figure, and only when no other was found.
    if (blocked == 0) blocked = HasBlackPawnBlockedByWhiteFigureOnSecondRank(b) ? 1 : 0;
    // At most two unblocked figures may remain: three with one blocked pass, three free ones do
    // not.
    if (n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] - blocked > 2) return false;
    if (CountStuckBlackFigures(b) > 1) return false;

    uint8_t map[64];
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        bool allowed;
        // White's own men bar the way. The king's start square is tested like an ordinary one, and
        // the black king's square is open as the target of the route.
        if ((code & COLOUR_WHITE) && code != WHITE_KING) allowed = false;
        else if (s == bk) allowed = true;
        else {
            bool avoided = false;
            for (int i = 0; i < ctx.m_byWhiteKingAvoidCount && !avoided; ++i) avoided = ctx.m_aWhiteKingAvoidSquares[i] == s;
            // The black king's own cover is ignored, so squares next to him can belong to the
            // route.
            allowed = !avoided && (!b.IsSquareAttackedByBlackExceptKing(FileOf(s), RankOf(s)) ||
                                   IsPromotionSquareCoveredByOneBlackPiece(b, s));
        }
        map[s] = allowed ? 1 : 0;
    }
    uint8_t path[64];
    const int8_t length = FindPieceRoute(b, FileOf(wk), RankOf(wk), FileOf(bk), RankOf(bk), map, path, 0, nullptr, -1);
    if (length < 2 || path[1] >= 64) return false;

    // The count is lowered by one ply for the black move test and restored before the result is
    // used, so the early return leaves it unchanged.
    --b.m_shPliesLeft;
    const bool blackChecks = HasBlackCheckingMove(b);
    ++b.m_shPliesLeft;
    if (blackChecks) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            // Signed coordinates let a step off the edge show as -1 before the conversion to
            // unsigned.
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((!df && !dr) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t s = SquareOf(unsigned(f), unsigned(r));
            if (b.m_aBoard[s] == BLACK_PAWN && CanBlackPieceMoveSafely(b, s)) return false;
        }
    return true;
}

// Each level plays one white move and Black's single answer, then tries the static test before
// going deeper. Depth 2 thus allows up to three such pairs, as long as more than three plies are
// left at each level.
bool CanForceWhiteKingMarch(TChessboard& b, uint8_t depth) {
    if (b.m_shPliesLeft <= 3) return false;
    TMove moves[NODE_MOVE_LIST_SIZE];
    // The last two levels try checks only; deeper ones use the wider forcing list and the matching
    // defence finder.
    const uint8_t count = depth <= 1 ? GenerateWhiteChecks(b, moves) : GenerateWhiteForcingMoves(b, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard* afterWhite = PrepareChild(b);
        if (!afterWhite || MakeWhiteMove(*afterWhite, moves[i]) == MOVE_REFUSED) continue;
        TMove defence{};
        const bool single = depth <= 1 ? FindSingleBlackReply(*afterWhite, defence)
                                       : FindSingleBlackDefence(*afterWhite, defence);
        if (!single) continue;
        TChessboard* afterBlack = PrepareChild(*afterWhite);
        // The signed cast turns results with the top bit set negative, so they are dropped
        // together with zero.
        if (!afterBlack || int8_t(MakeBlackMove(*afterBlack, defence, false)) <= 0) continue;
        if (CanWhiteKingMarchToBlackKing(*afterBlack, true) ||
            (depth > 0 && CanForceWhiteKingMarch(*afterBlack, uint8_t(depth - 1))))
            return true;
    }
    return false;
}
