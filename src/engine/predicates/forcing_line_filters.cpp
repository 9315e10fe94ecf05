// Filters of the search for a forcing line: the white moves after which
// Black stays bound, and Black's only defence, if there is exactly one.
// Moves are tried on the next ply slot; the position is not changed.
#include "engine/analysis/candidate_test_predicates.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/check_lists.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/squeeze.h"
#include "engine/predicates/forcing_line_filters.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/threat_tests.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/candidate_filter_tests.h"

using namespace core::detail;

namespace {


// White could take some black queen now.
bool CanWhiteTakeBlackQueen(TChessboard& b) {
    const int wk = b.WhiteKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (b.m_aBoard[s] != BLACK_QUEEN) continue;
        uint8_t square;
        const uint8_t f = FileOf(s), r = RankOf(s);
        if (KingDistance(uint8_t(wk), uint8_t(s)) == 1 &&
            !WithSquareEmptied(b, uint8_t(wk), [&] { return b.IsSquareAttackedByBlack(f, r); }))
            return true;
        if (b.FindWhiteNonKingPieceCapturingOnSquare(f, r, &square)) return true;
    }
    return false;
}

// The move is played on the record itself, so that the kept record carries
// the score byte the make-move writes.
bool KeepsBlackBound(TChessboard& b, TMove& move) {
    const uint8_t captured = b.m_aBoard[move.m_byTo];
    TChessboard* c = PrepareChild(b);
    if (!c || MakeWhiteMove(*c, move) == MOVE_REFUSED) return false;
    if (c->m_chBlackChecker >= 0 || HasBlackExactlyOneLegalMove(*c)) return true;
    bool threat;
    if (!captured || !(b.m_aPieceCounts[PC_WQ] || b.m_aPieceCounts[PC_WR]) || Figures(b, 1) > 4)
        threat = HasWhiteMateInOneThreat(*c);
    else if (Value(captured) < 4 && b.m_aPieceCounts[PC_BQ] && CanWhiteTakeBlackQueen(b))
        threat = HasWhiteMateInOneThreat(*c);
    else
        threat = CanBlackTakeMovedWhitePiece(*c, move.m_byTo) ? HasWhiteMateInOneThreat(*c) : HasWhiteShortMateThreat(*c);
    return threat || SqueezesBlack<TBlackMoveTest::Usable>(*c, captured, move.m_byTo);
}

// White's mate search by the half-moves left on c (after a black reply).
bool WhiteMatesShortly(TChessboard& c) {
    if (IsMateInOne(c)) return true;
    const uint16_t left = c.m_shPliesLeft;
    if (left <= 1) return false;
    if (left <= 3) return IsMateInTwo(c);
    if (left <= 5) return FindMateIn2Or3WithTempRegisterAllMoves(c);
    // Capped at a mate in three: a copy with 5 half-moves left, same parent.
    TChessboard* cut = PrepareCappedCopy(c, 5);
    if (!cut) return false;
    return FindMateIn2Or3WithTempRegisterAllMoves(*cut);
}

// Black's replies, each played; isDefence(child, move) decides. 1 with the
// defence written when exactly one reply defends; 0 on a second defence or
// on a reply ruled an escape.
template <class IsDefence>
uint8_t SingleDefence(TChessboard& b, TMove& out, IsDefence&& isDefence) {
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, moves);
    int defences = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (!c) return 0;
        const uint8_t result = MakeBlackMove(*c, moves[i], false);
        if (result == MOVE_REFUSED) continue;
        if (IsEscape(result)) return 0;
        if (!isDefence(*c, moves[i])) continue;
        out = moves[i];
        if (++defences > 1) return 0;
    }
    return defences == 1;
}

}  // namespace

uint8_t FilterWhiteMovesKeepingBlackBound(TChessboard& board, TMove* out) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(board, moves);
    uint8_t kept = 0;
    for (int i = 0; i < n; ++i)
        if (KeepsBlackBound(board, moves[i])) out[kept++] = moves[i];
    return kept;
}

uint8_t FindSingleBlackReplyWithoutMate(TChessboard& board, TMove& out) {
    return SingleDefence(board, out, [](TChessboard& c, const TMove&) { return !WhiteMatesShortly(c); });
}

uint8_t FindSingleBlackReplyAgainstMateInOne(TChessboard& board, TMove& out) {
    if (WithSquareEmptied(board, board.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(board); }) > 1) return 0;
    const int checker = board.m_chBlackChecker, king = board.BlackKingSquare();
    return SingleDefence(board, out, [&](TChessboard& c, const TMove& m) {
        return checker < 0 || m.m_byTo == checker || m.m_byFrom == king || !IsMateInOne(c);
    });
}
