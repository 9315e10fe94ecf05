/*
 * Judges a position by playing it forward and handing each child to a callback: the walkers
 * PlayEachWhiteMove and PlayEachBlackReply go on while the callback returns true and report false
 * once it has stopped them. The public tests differ mainly in what their callback accepts and in
 * which side moves first. Two of them write a move to the caller, so that output means something
 * only after a true answer.
 */
#include "engine/forced_mate/black_reply_tests.h"

#include "engine/predicates/black_piece_safe_moves.h"
#include "engine/predicates/forcing_check_lines.h"
#include "engine/predicates/last_white_move_class.h"
#include "engine/mate/quicker_mate_escapes.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/mate_probes.h"

using namespace forced_mate;

namespace {

// The short mate test after a reply, never deeper than five half-moves.
bool ShortMateAfterReply(TChessboard& child) {
    // The half-moves left choose the test: 3 left asks for a mate in two, 5 for the two-or-three
    // search, and 8 runs that search on a copy capped at 5.
    const uint16_t d = child.m_shPliesLeft;
    if (d <= 1) return false;  // the mate in one has already failed
    if (d <= 3) return IsMateInTwo(child);
    if (d <= 5) return FindMateIn2Or3WithTempRegisterAllMoves(child);
    TChessboard* copy = PrepareCappedCopy(child, 5);
    // With no copy to be had no mate is claimed, so the reply can still count as an escape.
    return copy != nullptr && FindMateIn2Or3WithTempRegisterAllMoves(*copy);
}

}  // namespace

uint8_t CountBlackDefencesAfterReturn(TChessboard& g) {
    return (g.m_nHeuristics & SH_SEASNAKE) ? CountBlackPiecesWithMoveAvoidingMateInTwo(g)
                                           : CountBlackPiecesWithMoveAvoidingMateInOne(g);
}

bool FindOnlyEscapingBlackReply(TChessboard& b, TMove* out) {
    if (b.m_shPliesLeft < 2) return false;
    uint8_t escapes = 0;
    const bool walked = PlayEachBlackReply(b, [&](const TMove& reply, TChessboard& child, uint8_t made) {
        if (made != MOVE_MADE) return false;
        // The mate in one has to be tested first, because ShortMateAfterReply relies on it having
        // failed.
        if (IsMateInOne(child) || ShortMateAfterReply(child) || HasWhiteMoveForcingOnlyReply(child, 7)) return true;
        *out = reply;
        // The first escape gives 1 < 2 and the walk goes on; a second stops it, which makes
        // `walked` false.
        return ++escapes < 2;
    });
    // A finished walk can also mean that no reply escaped, hence the count.
    return walked && escapes == 1;
}

bool HasNoWhiteMoveConfiningBlackKing(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return true;
    return PlayEachWhiteMove(b, [](const TMove&, TChessboard& child, uint8_t) {
        if (CountBlackKingFlightsKingLifted(child) != 0 && CanBlackPieceMoveSafely(child, child.BlackKingSquare()))
            return true;
        // A move that does confine the king is tolerated only when its class is not 0; class 0
        // stops the walk and makes the answer false.
        return ClassifyLastWhiteMove(child, true) != 0;
    });
}

bool FindWhiteMoveMatingAllReplies(TChessboard& b, TMove* out) {
    if (b.m_shPliesLeft < 3) return false;
    // Without a parent there is no last move to take back.
    const uint8_t f0 = b.m_pParent ? b.m_LastMove.m_byFrom : NO_SQUARE;
    // NO_SQUARE matches no reply, so without a parent both return rules below drop out and only
    // the mate tests count.
    const uint8_t t0 = b.m_pParent ? b.m_LastMove.m_byTo : NO_SQUARE;
    auto answered = [&](const TMove& r, TChessboard& g, uint8_t made) {
        if (made != MOVE_MADE) return false;
        if (r.m_byFrom == t0 && r.m_byTo == f0) return true;  // the last move taken back
        if (r.m_byTo == f0 && g.m_shPliesLeft > 1 && CountBlackDefencesAfterReturn(g) == 0) return true;
        return IsMateWithinTwoMoves(g) || FindMatePlainDeep(g);
    };
    bool found = false;
    PlayEachWhiteMove(b, [&](const TMove& move, TChessboard& c, uint8_t) {
        // A walk cut short means one reply went unanswered, so true moves on to the next white
        // move.
        if (!PlayEachBlackReply(c, answered)) return true;
        *out = move;
        found = true;
        return false;
    });
    return found;
}
