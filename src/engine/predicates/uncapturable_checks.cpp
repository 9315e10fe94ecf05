// Checks after which the checking piece cannot simply be taken: White's
// (over all checks, over one piece's checks, and a quick form that plays
// nothing) and Black's (a test and a count). Moves and passes are played on
// the next ply slot; the position itself is not changed.
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/black_checks.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/check_lists.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

// Black to move: runs test on the position after a black pass (0 when Black
// is in check and cannot pass, or there is no slot).
template <class Test>
uint8_t AfterBlackPass(TChessboard& b, Test&& test) {
    if (b.m_chBlackChecker >= 0) return 0;
    TChessboard* copy = PrepareChild(b);
    if (!copy || !MakeBlackNullMove(*copy)) return 0;
    return test(*copy);
}

// White to move: runs test on the position after a white pass.
template <class Test>
uint8_t AfterWhitePass(TChessboard& b, Test&& test) {
    TChessboard* copy = PrepareChild(b);
    if (!copy || !MakeNullMove(*copy)) return 0;
    return test(*copy);
}

// Steps 2 and 3 over a list of White's checks: the first one played whose
// checker Black cannot take answers 1.
uint8_t AnyUncapturable(TChessboard& b, const TMove* checks, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        if (IsKingStep(b, checks[i]) && !IsUncoveringKingStep(b, checks[i])) continue;
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(b, checks[i], result);
        if (c && !IsWhiteCheckerTaken(*c, checks[i].m_byTo)) return 1;
    }
    return 0;
}

// Black's checks played one by one; visit(escape, counts) per check made:
// escape when the make-move ruled it one, counts when the white king cannot
// take the checker. visit returns true to stop.
template <class Visit>
void WalkBlackChecks(TChessboard& b, Visit&& visit) {
    TMove checks[kMoveRoom];
    const uint8_t n = GenerateBlackChecks(b, checks);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::Black>(b, checks[i], result);
        if (!c) continue;
        const bool escape = IsEscape(result);
        if (escape && visit(true, false)) return;
        const int w = c->m_chWhiteChecker;
        int tested;
        uint8_t square;
        if (w == SEVERAL_SQUARES) {
            tested = checks[i].m_byTo;
        } else {
            if (w < 0 || c->FindWhiteNonKingPieceCapturingOnSquare(FileOf(w), RankOf(w), &square)) continue;
            tested = w;
        }
        const bool counts = !IsNextToWhiteKing(*c, tested) ||
                            c->FindBlackPieceReachingSquare(FileOf(tested), RankOf(tested), &square);
        if (counts && visit(false, true)) return;
    }
}

uint8_t HasBlackCheckNotRefutedT(TChessboard& b) {
    uint8_t found = 0;
    WalkBlackChecks(b, [&](bool, bool) { return (found = 1) != 0; });
    return found;
}
uint8_t CountBlackChecksNotRefutedT(TChessboard& b) {
    uint8_t count = 0;
    WalkBlackChecks(b, [&](bool, bool) {
        ++count;
        return false;
    });
    return count;
}

}  // namespace

// The move of the white piece on T just made in c: can Black take it back?
// (true = the check is answered by a capture).
bool core::detail::IsWhiteCheckerTaken(TChessboard& c, int t) {
    const int checker = c.m_chBlackChecker;
    if (checker < 0 || checker == t) return CanBlackTakeMovedWhitePiece(c, t);
    // Another piece checks, or two do: only the black king could take.
    if (!IsNextToBlackKing(c, t)) return false;
    return !WithSquareEmptied(c, c.BlackKingSquare(),
                              [&] { return c.IsSquareAttackedByWhiteScan(FileOf(t), RankOf(t)); });
}

// A one-step white king move counts only as the front piece of a battery:
// kings on one line with nothing between, the step off that line, and a white
// line piece of the line's kind first behind the white king.
bool core::detail::IsUncoveringKingStep(const TChessboard& b, const TMove& m) {
    const int w = m.m_byFrom, k = b.BlackKingSquare(), t = m.m_byTo;
    if (!AreSquaresAligned(uint8_t(w), uint8_t(k)) || !IsPathClear(b, w, k)) return false;
    const int df = SignOf((k & 7) - (w & 7)), dr = SignOf((k >> 3) - (w >> 3));
    const int mf = (t & 7) - (w & 7), mr = (t >> 3) - (w >> 3);
    if (mf * dr == mr * df) return false;
    const int behind = FirstOccupied(b, w & 7, w >> 3, -df, -dr);
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    return behind >= 0 && (b.m_aBoard[behind] & mask) == mask;
}
bool core::detail::IsKingStep(const TChessboard& b, const TMove& m) {
    return b.m_aBoard[m.m_byFrom] == WHITE_KING && std::abs((m.m_byFrom & 7) - (m.m_byTo & 7)) <= 1;
}

bool core::detail::CanBlackTakeMovedWhitePiece(TChessboard& c, int t) {
    const uint8_t tf = FileOf(t), tr = RankOf(t);
    uint8_t square;
    if ((IsNextToBlackKing(c, t) && !c.IsSquareAttackedByWhite(tf, tr)) ||
        c.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &square))
        return true;
    const TMove& m = c.m_LastMove;
    const bool doubleStep =
        c.m_aBoard[t] == WHITE_PAWN && m.m_byTo == t && tr == 3 && m.m_byTo - m.m_byFrom == 16 && !c.IsWhiteToMove();
    if (!doubleStep) return false;
    // En passant: the pawn on the left, then the one on the right.
    for (const int side : {-1, 1}) {
        if ((side < 0 && tf == 0) || (side > 0 && tf == 7)) continue;
        const int p = t + side;
        if (c.m_aBoard[p] == BLACK_PAWN && !c.DoesBlackMoveExposeKing(TMove{uint8_t(p), uint8_t(t - 8), 0, 0}))
            return true;
    }
    return false;
}

uint8_t HasWhiteCheckWithUncapturableChecker(TChessboard& board) {
    if (!board.IsWhiteToMove()) return AfterBlackPass(board, [](TChessboard& c) { return HasWhiteCheckWithUncapturableChecker(c); });
    TMove checks[WHITE_CHECKS_ROOM];
    const uint8_t n = GenerateWhiteChecks(board, checks);
    return AnyUncapturable(board, checks, n);
}

bool HasCandidateCheckWithUncapturableChecker(TChessboard& b) {
    if (!b.IsWhiteToMove())
        return AfterBlackPass(b, [](TChessboard& c) { return uint8_t(HasCandidateCheckWithUncapturableChecker(c)); }) != 0;
    const TSearchContext& ctx = *b.m_pSearchContext;
    const TMove* moves = ctx.m_pAnalysisSavedMoves;
    for (int i = 0; moves && i < ctx.m_byAnalysisSavedMoveCount; ++i) {
        const TMove& m = moves[i];
        if (IsKingStep(b, m) && !IsUncoveringKingStep(b, m)) continue;
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(b, m, result);
        if (!c || c->m_chBlackChecker < 0) continue;
        if (!IsWhiteCheckerTaken(*c, m.m_byTo)) return true;
    }
    return false;
}

uint8_t TestWhiteChecksOfPiece(TChessboard& board, uint8_t square) {
    if (!board.IsWhiteToMove())
        return AfterBlackPass(board, [square](TChessboard& c) { return TestWhiteChecksOfPiece(c, square); });
    if (!(board.m_aBoard[square] & COLOUR_WHITE)) return 0;
    TMove checks[WHITE_CHECKS_ROOM];
    const unsigned n = AppendWhiteChecksOfPiece(board, square, checks, 0, WHITE_CHECKS_ROOM);
    return AnyUncapturable(board, checks, n);
}

uint8_t HasWhiteCheckWithUncapturableCheckerQuick(TChessboard& board) {
    if (!board.IsWhiteToMove())
        return AfterBlackPass(board, [](TChessboard& c) { return HasWhiteCheckWithUncapturableCheckerQuick(c); });
    TMove checks[WHITE_CHECKS_ROOM];
    const uint8_t n = board.FilterLegalWhiteMoves(checks, GenerateWhiteChecks(board, checks));
    for (int i = 0; i < n; ++i) {
        if (IsKingStep(board, checks[i]) && !IsUncoveringKingStep(board, checks[i])) continue;
        const uint8_t t = checks[i].m_byTo;
        if (!CanBlackCaptureOnSquareWithSquareLifted(board, FileOf(t), RankOf(t), checks[i].m_byFrom)) return 1;
    }
    return 0;
}

uint8_t HasBlackCheckNotRefutedByCapture(TChessboard& board) {
    if (board.IsWhiteToMove()) {
        if (board.m_chWhiteChecker >= 0) return 1;
        return AfterWhitePass(board, HasBlackCheckNotRefutedT);
    }
    return HasBlackCheckNotRefutedT(board);
}

uint8_t CountBlackChecksNotRefutedByCapture(TChessboard& board) {
    if (board.IsWhiteToMove()) {
        if (board.m_chWhiteChecker >= 0) return 1;
        return AfterWhitePass(board, CountBlackChecksNotRefutedT);
    }
    return CountBlackChecksNotRefutedT(board);
}
