// White's checks that Black cannot answer by taking the checking piece: for
// the whole position or for one white piece, with or without the test that
// the check repeats no earlier position of the line. Every candidate is
// played on the next ply slot; the asking record is left as it was.
//
// One candidate loop serves all members: a king step counts only when it
// uncovers a check, the move must be made, may have to avoid a repetition,
// and must leave the checking piece where Black cannot take it.
#include <cstring>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/check_lists.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/detail/repetition.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/run/problem_access.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

bool core::detail::RepeatsEarlierPosition(const TChessboard& n) {
    const TChessboard* e = &n;
    auto stepBack = [&](int halfMoves) {
        for (int k = 0; k < halfMoves; ++k) {
            if (!e->m_pParent || WasReachedIrreversibly(*e)) return false;
            e = e->m_pParent;
        }
        return true;
    };
    if (!stepBack(4)) return false;
    const bool rights = n.m_aBoard[60] == BLACK_KING && (n.m_aBoard[56] == BLACK_ROOK || n.m_aBoard[63] == BLACK_ROOK);
    const int searchPlies = ProblemSearchPliesOf(n);
    for (;;) {
        if (std::memcmp(n.m_aBoard, e->m_aBoard, 64) == 0 &&
            (!rights || e->GetBlackCastlingValue() == n.GetBlackCastlingValue()))
            return e->m_shPliesLeft != 0 && e->m_shPliesLeft <= searchPlies;
        if (!stepBack(2)) return false;
    }
}

namespace {

bool IsDroppedKingStep(const TChessboard& b, const TMove& m) { return IsKingStep(b, m) && !IsUncoveringKingStep(b, m); }

// The candidates: all of White's checks (square < 0) or one piece's.
uint8_t CheckCandidates(const TChessboard& b, int square, TMove* out) {
    if (square < 0) return GenerateWhiteChecks(b, out);
    if (!(b.m_aBoard[square] & COLOUR_WHITE)) return 0;
    return uint8_t(AppendWhiteChecksOfPiece(b, square, out, 0, WHITE_CHECKS_ROOM));
}

enum class TRepetition : bool { Ignored, Excluded };

// Plays the candidates on the next ply slot (White to move) and keeps those
// that pass the king-step filter, are made, repeat nothing (when asked) and
// leave the checking piece where Black cannot take it. `out` (may be null)
// receives the kept moves; StopAtFirst answers 1 at the first.
template <TRepetition R, bool StopAtFirst>
int KeepSafeChecks(TChessboard& b, const TMove* candidates, int n, TMove* out) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const TMove& m = candidates[i];
        if (IsDroppedKingStep(b, m)) continue;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, m, result);
        if (!child) continue;
        if (R == TRepetition::Excluded && RepeatsEarlierPosition(*child)) continue;
        if (IsWhiteCheckerTaken(*child, m.m_byTo)) continue;
        if (out) out[kept] = m;
        ++kept;
        if (StopAtFirst) return 1;
    }
    return kept;
}

// With Black to move the question is asked after a black pass, without the
// repetition test (the line has a null move in it): the twins of the
// uncapturable-check tests answer it.
bool HasSafeNonRepeatingCheckT(TChessboard& b, int square) {
    if (!b.IsWhiteToMove())
        return (square < 0 ? HasWhiteCheckWithUncapturableChecker(b) : TestWhiteChecksOfPiece(b, uint8_t(square))) != 0;
    TMove candidates[WHITE_CHECKS_ROOM];
    const uint8_t n = CheckCandidates(b, square, candidates);
    return KeepSafeChecks<TRepetition::Excluded, true>(b, candidates, n, nullptr) > 0;
}

// The safe checks (no repetition test) written to out or counted.
uint8_t SafeChecksT(TChessboard& b, int square, TMove* out) {
    TChessboard* w = PassForWhite(b);
    if (!w) return 0;  // Black in check cannot pass
    TMove candidates[WHITE_CHECKS_ROOM];
    const uint8_t n = CheckCandidates(*w, square, candidates);
    return uint8_t(KeepSafeChecks<TRepetition::Ignored, false>(*w, candidates, n, out));
}

// Legal candidates whose to-square Black cannot take on with the mover
// lifted, counted (StopAtFirst: 1 at the first); nothing is played.
template <bool StopAtFirst>
uint8_t CountUncapturableT(TChessboard& b, int square) {
    TChessboard* w = PassForWhite(b);
    if (!w) return 0;
    TMove candidates[WHITE_CHECKS_ROOM];
    const uint8_t n = w->FilterLegalWhiteMoves(candidates, CheckCandidates(*w, square, candidates));
    uint8_t count = 0;
    for (int i = 0; i < n; ++i) {
        const TMove& m = candidates[i];
        if (IsDroppedKingStep(*w, m)) continue;
        if (CanBlackCaptureOnSquareWithSquareLifted(*w, FileOf(m.m_byTo), RankOf(m.m_byTo), m.m_byFrom)) continue;
        ++count;
        if (StopAtFirst) return 1;
    }
    return count;
}

}  // namespace

bool HasSafeNonRepeatingWhiteCheck(TChessboard& board) { return HasSafeNonRepeatingCheckT(board, -1); }

bool HasSafeNonRepeatingCheckOfWhitePiece(TChessboard& board, uint8_t square) {
    return HasSafeNonRepeatingCheckT(board, square);
}

uint8_t ListSafeWhiteChecks(TChessboard& board, TMove* moves) { return SafeChecksT(board, -1, moves); }

uint8_t CountSafeChecksOfWhitePiece(TChessboard& board, uint8_t square) { return SafeChecksT(board, square, nullptr); }

uint8_t CountWhiteChecksWithUncapturableChecker(TChessboard& board) { return CountUncapturableT<false>(board, -1); }

bool HasUncapturableCheckOfWhitePiece(TChessboard& board, uint8_t square) { return CountUncapturableT<true>(board, square) != 0; }

uint8_t ListWhiteFiguresWithUncapturableCheck(TChessboard& board, TSmallSquareList& list) {
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!IsWhiteFigure(code) || list.Contains(uint8_t(s))) continue;
        if (HasUncapturableCheckOfWhitePiece(board, uint8_t(s))) list.AddUnique(uint8_t(s));
    }
    return list.m_byCount;
}

// ------------------------------------------------------------ safe moves
// The same questions for any white move, not only checks: a move worth
// playing in a quiet line keeps its piece and does not go round in circles.

namespace {

// White's moves of the whole position (square NO_SQUARE) or of one piece;
// in check the evasions (of that piece).
uint8_t MoveCandidates(const TChessboard& b, uint8_t square, TMove* out) {
    if (square == NO_SQUARE || b.m_chWhiteChecker >= 0) {
        uint8_t n = ::GenerateWhiteMoveList(b, out);
        if (square == NO_SQUARE) return n;
        uint8_t kept = 0;
        for (int i = 0; i < n; ++i)
            if (out[i].m_byFrom == square) out[kept++] = out[i];
        return kept;
    }
    if (square >= 64 || !(b.m_aBoard[square] & COLOUR_WHITE)) return 0;
    return b.GenerateWhitePieceMoves(square, out);
}

// Plays each candidate on the next ply slot; true at the first that is made,
// repeats nothing (when asked) and leaves its piece where Black cannot take it.
template <TRepetition R>
bool HasSafeMoveT(TChessboard& b, uint8_t square) {
    TMove candidates[kMoveRoom];
    const uint8_t n = MoveCandidates(b, square, candidates);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, candidates[i], result);
        if (!child) continue;
        if (R == TRepetition::Excluded && RepeatsEarlierPosition(*child)) continue;
        if (!IsWhiteCheckerTaken(*child, candidates[i].m_byTo)) return true;
    }
    return false;
}

}  // namespace

bool HasSafeNonRepeatingWhiteMove(TChessboard& board, uint8_t square, uint8_t /*flag*/) {
    if (!board.IsWhiteToMove()) {
        // After a black pass the line holds a null move: no repetition test.
        if (square == NO_SQUARE) return HasWhiteCheckWithUncapturableChecker(board) != 0;
        TChessboard* w = PassForWhite(board);
        return w && HasSafeMoveT<TRepetition::Ignored>(*w, square);
    }
    return HasSafeMoveT<TRepetition::Excluded>(board, square);
}

bool HasSafeNonRepeatingMoveOfWhitePiece(TChessboard& b, uint8_t square, uint8_t flag) {
    return HasSafeNonRepeatingWhiteMove(b, square, flag);
}

bool HasWhiteMoveWithUncapturablePiece(TChessboard& board) {
    TChessboard* w = PassForWhite(board);
    return w && HasSafeMoveT<TRepetition::Ignored>(*w, NO_SQUARE);
}
