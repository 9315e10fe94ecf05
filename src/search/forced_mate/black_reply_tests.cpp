/*
 * Plays every move on a child board from PrepareChild and judges it by short mate searches, to
 * tell whether Black has just one escaping reply, whether White can confine the black king, and
 * whether a White move beats every reply. The board passed in stays the parent, and each trial
 * gets a fresh child. A null child ends a test at once. An out move is meaningful only when the
 * function returns true.
 */
#include "search/forced_mate/black_reply_tests.h"

#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "search/forced_mate/predicate_stand_ins.h"
#include "search/forced_mate/quick_mate_solvers.h"
#include "search/mate_search.h"
#include "search/move_lists.h"

using namespace node_support;

namespace {

// The short mate test after a reply, never deeper than five half-moves.
bool ShortMateAfterReply(TChessboard& child) {
    const uint16_t d = child.m_shPliesLeft;
    if (d <= 1) return false;  // the mate in one has already failed
    // The half-moves left pick the solver: 3 gives mate in two, 5 the longer search, and 9 the
    // same search on a copy capped at 5. A null copy counts as no mate, so the reply then passes
    // as unanswered.
    if (d <= 3) return IsMateInTwo(child);
    if (d <= 5) return FindMateIn2Or3WithTempRegisterAllMoves(child);
    TChessboard* copy = PrepareCappedCopy(child, 5);
    return copy != nullptr && FindMateIn2Or3WithTempRegisterAllMoves(*copy);
}

}  // namespace

// Keeps the latest escape in out and gives up at the second one, so out may be written although
// the answer is false. No escape at all is false too.
bool FindOnlyEscapingBlackReply(TChessboard& b, TMove* out) {
    if (b.m_shPliesLeft < 2) return false;
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackReplies(b, replies);
    uint8_t escapes = 0;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        const uint8_t made = child->MakeBlackMove(replies[i], false);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return false;
        // Cheapest tests first: the search for a forcing White move runs only when no short mate
        // is found.
        if (IsMateInOne(*child) || ShortMateAfterReply(*child)) continue;
        if (HasWhiteMoveForcingOnlyReply(*child, 7)) continue;
        *out = replies[i];
        if (++escapes == 2) return false;
    }
    return escapes == 1;
}

bool HasNoWhiteMoveConfiningBlackKing(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return true;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) break;
        if (!child->MakeWhiteMove(moves[i])) continue;
        const uint8_t k = child->BlackKingSquare();
        // The king is lifted so that it does not block lines running through its own square while
        // its flights are counted. It must be back before the calls below see the board.
        child->m_aBoard[k] = NO_PIECE;
        const uint8_t flights = child->CountBlackKingFlightSquares();
        child->m_aBoard[k] = BLACK_KING;
        // A move counts as confining only if the king has no flight or no other piece can move
        // safely, and the classification is 0 as well.
        if (flights != 0 && CanBlackPieceMoveSafely(*child, k)) continue;
        if (ClassifyLastWhiteMove(*child, true) == 0) return false;
    }
    return true;
}

bool FindWhiteMoveMatingAllReplies(TChessboard& b, TMove* out) {
    if (b.m_shPliesLeft < 3) return false;
    // Without a parent there is no last move to take back.
    const uint8_t f0 = b.m_pParent ? b.m_LastMove.m_byFrom : NO_SQUARE;
    const uint8_t t0 = b.m_pParent ? b.m_LastMove.m_byTo : NO_SQUARE;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        // The copy is played, so moves[i] is still as generated when it goes to out.
        TMove move = moves[i];
        if (!c->MakeWhiteMove(move)) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t m = GenerateBlackReplies(*c, replies);
        bool fails = false;
        for (uint8_t j = 0; j < m && !fails; ++j) {
            TChessboard* g = PrepareChild(*c);
            if (g == nullptr) return false;
            const TMove r = replies[j];
            const uint8_t made = g->MakeBlackMove(replies[j], false);
            if (made == MOVE_REFUSED) continue;
            if (made != MOVE_MADE) {
                fails = true;
                break;
            }
            if (r.m_byFrom == t0 && r.m_byTo == f0) continue;  // the last move taken back
            // A reply onto the square that Black's last move left is first tested by counting
            // pieces with a defence; zero settles it without the deeper searches.
            if (r.m_byTo == f0 && g->m_shPliesLeft > 1) {
                const uint8_t defences = (g->m_nHeuristics & SH_SEASNAKE) ? CountBlackPiecesWithMoveAvoidingMateInTwo(*g)
                                                                          : CountBlackPiecesWithMoveAvoidingMateInOne(*g);
                if (defences == 0) continue;
            }
            if (IsMateWithinTwoMoves(*g)) continue;
            fails = !FindMatePlainDeep(*g);
        }
        if (fails) continue;
        *out = moves[i];
        return true;
    }
    return false;
}
