// Short looks ahead with the real make-moves on the ply stack: a mate in two
// or a quiet move threatening an unanswerable mate, winning the black rooks
// with the queen kept, loose black heavy-piece moves, and the gain of a
// black promotion White cannot answer.
#include <algorithm>

#include "engine/predicates/candidate_filter_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/mate/mate_threats.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/ordering/reply_strength.h"
#include "engine/predicates/run_queries.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/mate/mate_search.h"

using namespace core::detail;

namespace {

// Scans up from square 0, so with several such pieces the lowest square wins; -1 means none is on
// the board.
int FirstSquareHolding(const TChessboard& b, uint8_t code) {
    const uint8_t* p = std::find(b.m_aBoard, b.m_aBoard + 64, code);
    return p == b.m_aBoard + 64 ? -1 : int(p - b.m_aBoard);
}

// After White's capture of a black rook, with one white queen on q: is the
// queen safe on the new board (Black to move)?
bool IsQueenKeptAfterRookCapture(TChessboard& a, int q) {
    const uint8_t qf = FileOf(uint8_t(q)), qr = RankOf(uint8_t(q));
    const int checker = a.m_chBlackChecker;
    // With no check, or with the queen herself checking, any black man may take her: the king only
    // if no white piece covers q, another piece if it can capture there. A check from elsewhere
    // rules out those other captures, and the king is then lifted so that white lines running
    // through his square still count as cover of q.
    if (checker < 0 || checker == q) {
        if (IsNextToBlackKing(a, q) && !a.IsSquareAttackedByWhite(qf, qr)) return false;
        uint8_t taker;
        return !a.FindBlackNonKingPieceCapturingOnSquare(qf, qr, &taker);
    }
    // Another piece gives check: only the king may answer by taking.
    return !IsNextToBlackKing(a, q) ||
           WithSquareEmptied(a, a.BlackKingSquare(), [&] { return a.IsSquareAttackedByWhiteScan(qf, qr); });
}

// Recurses with DoAllBlackRepliesLoseRooksToQueen, n falling by one per White move. Only the
// outermost call can have NoteMove set, because the recursion goes through the non-noting wrapper,
// so deeper wins never overwrite the noted move.
template <bool NoteMove>
bool CanWinBlackRooksKeepingQueen(TChessboard& b, uint8_t n) {
    if (b.m_aPieceCounts[PC_WQ] == 0 || IsRunStateForPosition(b)) return false;
    // At the last level no move is tried from the list. A black queen or a second rook fails, no
    // rook at all succeeds, and a single rook must be safely takeable unless White mates at once.
    // Success here leaves m_nFoundFirstMove untouched.
    if (n <= 1) {
        if (b.m_aPieceCounts[PC_BQ] || b.m_aPieceCounts[PC_BR] > 1) return false;
        if (b.m_aPieceCounts[PC_BR] == 0) return true;
        const int rook = FirstSquareHolding(b, BLACK_ROOK);
        return (rook >= 0 && CanWhiteOccupySquareSafely(b, FileOf(uint8_t(rook)), RankOf(uint8_t(rook)))) ||
               IsMateInOne(b);
    }
    TMove moves[kMoveRoom];
    uint8_t count = ::GenerateWhiteMoveList(b, moves);
    if (n > 3) count = AssignCheckingMoveSortKeys(b, moves, count);
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::White>(b, moves[i], result);
        if (!a) continue;
        bool won = false;
        // The move was played on the child, so b still shows what stood on the target square. With
        // two queens left the loss of one does not matter; a lone queen must survive Black's
        // answer.
        if (b.m_aBoard[moves[i].m_byTo] == BLACK_ROOK && a->m_aPieceCounts[PC_WQ] > 0) {
            won = a->m_aPieceCounts[PC_WQ] >= 2 || IsQueenKeptAfterRookCapture(*a, FirstSquareHolding(*a, WHITE_QUEEN));
        }
        // Only forcing moves go deeper: a check, or a quiet move that threatens mate in one. Other
        // moves that win no rook outright are dropped, which keeps the tree small.
        if (!won)
            won = (a->m_chBlackChecker >= 0 || ThreatensMateInOne(*a)) && DoAllBlackRepliesLoseRooksToQueen(*a, n);
        if (won) {
            if constexpr (NoteMove) b.m_pSearchContext->m_nFoundFirstMove = moves[i];
            return true;
        }
    }
    return false;
}

// The moving black piece of a legal reply is a rook or queen that lands on
// a square no other black man covers, next to the king only when at least
// two white pieces attack it.
bool IsLooseHeavyPieceMove(TChessboard& b, const TMove& m) {
    const uint8_t code = b.m_aBoard[m.m_byFrom];
    if (code != BLACK_ROOK && code != BLACK_QUEEN) return false;
    const uint8_t tf = FileOf(m.m_byTo), tr = RankOf(m.m_byTo);
    // The mover is lifted first, or it would count as cover of its own target square and block
    // lines that open once it leaves.
    if (WithPieceLifted(b, m.m_byFrom, [&] { return b.IsSquareAttackedByBlackExceptKing(tf, tr); })) return false;
    uint8_t attackers[32];
    // Beside the king a single attacker could be retaken by him; a second one covers the square
    // after the first has captured.
    if (IsNextToBlackKing(b, m.m_byTo) && b.ListWhiteAttackersOfSquareFlagged(tf, tr, attackers) < 2) return false;
    return true;
}

}  // namespace

// A true result from the quiet branch is a threat, not a proven mate, since few black defences are
// examined there.
bool HasWhiteMateInTwoOrThreat(TChessboard& board) {
    if (board.m_shPliesLeft <= 1) return false;
    TMove moves[kMoveRoom];
    const uint8_t count = ::GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::White>(board, moves[i], result);
        if (!a) continue;
        // After a check the evasions are played out in full, and the move counts unless one of
        // them escapes mate in one. A failed check skips the pass test below, as Black may not
        // pass while in check.
        if (a->m_chBlackChecker >= 0) {
            TMove replies[kMoveRoom];
            const uint8_t n = a->GenerateBlackCheckEvasions(replies);
            const TReplies fate = PlayEach<Side::Black>(*a, replies, n, [](TChessboard& c) { return IsMateInOne(c); });
            if (fate != TReplies::SomeFail) return true;
            continue;
        }
        // The pass shows what White threatens if Black does nothing. The only defence then looked
        // at is taking the piece just moved; without a pass position the move counts as no threat.
        TChessboard* pass = PlayBlackPass(*a);
        if (pass && IsMateInOne(*pass) && !CanBlackTakeLastMovedWhitePiece(*a)) return true;
    }
    return false;
}

bool CanWhiteWinBlackRooksKeepingQueen(TChessboard& board, uint8_t n) { return CanWinBlackRooksKeepingQueen<false>(board, n); }
bool CanWhiteWinBlackRooksKeepingQueenNotingMove(TChessboard& board, uint8_t n) {
    return CanWinBlackRooksKeepingQueen<true>(board, n);
}

// Needs n of at least 1, since n - 1 is narrowed to uint8_t. With n = 2 each reply is played and
// the position after it is judged at n = 1, without a further move search.
bool DoAllBlackRepliesLoseRooksToQueen(TChessboard& board, uint8_t n) {
    TMove replies[kMoveRoom];
    const uint8_t count = GenerateBlackMoveList(board, replies);
    // A return of 255 is a refusal, not a count. For n up to 2 the strength test is made instead
    // on each reply after it is played.
    if (n > 2 && SortBlackRepliesUnlessStrong(board, count, replies) == 255) return false;
    bool played = false;
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(board, replies[i], result);
        if (!a) continue;
        if (IsEscape(result)) return false;
        played = true;
        if (n <= 2 && IsStrongBlackReply(*a)) return false;
        if (!CanWhiteWinBlackRooksKeepingQueen(*a, uint8_t(n - 1))) return false;
    }
    // When no reply could be played, check means mate and counts as success, while stalemate does
    // not.
    return played || board.m_chBlackChecker >= 0;
}

// The replies are judged on the board as it stands, not played. With no legal black move the
// result is true, in mate and stalemate alike.
bool AreAllBlackMovesLooseHeavyPieceMoves(TChessboard& board) {
    TMove replies[kMoveRoom];
    const uint8_t n = board.FilterLegalBlackMoves(replies, GenerateBlackMoveList(board, replies));
    for (uint8_t i = 0; i < n; ++i)
        if (!IsLooseHeavyPieceMove(board, replies[i])) return false;
    return true;
}

// Unlike the test above, this one plays each reply and asks for White's actual answer. Here too an
// empty list gives true.
bool DoesEveryBlackMoveLoseHeavyPieceOrMate(TChessboard& board) {
    TMove replies[kMoveRoom];
    const uint8_t n = board.FilterLegalBlackMoves(replies, GenerateBlackMoveList(board, replies));
    for (uint8_t i = 0; i < n; ++i) {
        // Read before the move, so a promoting pawn still counts as a pawn. Pawn, bishop and
        // knight moves have no accepted answer, and one of them makes the whole test false.
        const uint8_t code = board.m_aBoard[replies[i].m_byFrom];
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::Black>(board, replies[i], result);
        if (!a) continue;
        if (IsEscape(result)) return false;
        const uint8_t t = replies[i].m_byTo;
        bool answered = false;
        if (code == BLACK_KING) answered = IsMateInOne(*a);
        else if (code == BLACK_ROOK || code == BLACK_QUEEN) answered = CanWhiteOccupySquareSafely(*a, FileOf(t), RankOf(t));
        if (!answered) return false;
    }
    return true;
}

void CanBlackPawnPromoteUnanswered(TChessboard& board, uint8_t* out, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    out[0] = out[1] = 0;
    const int from = SquareOf(ff, fr), to = SquareOf(tf, tr);
    // In check, the promotion is considered only if it captures the checking piece; interposing on
    // the first rank is not counted.
    if (board.m_chBlackChecker >= 0 && board.m_chBlackChecker != to) return;
    if (!IsMovePinLegal<Side::Black>(board, from, to)) return;
    // The pawn stays off its old square for the tests below, so white lines through that square
    // reach the target.
    TLiftedPiece pawn(board, uint8_t(from));
    uint8_t taker;
    if (board.FindWhiteNonKingPieceCapturingOnSquare(tf, tr, &taker)) return;
    // The white king can take the new piece only if no black man covers it, so cover decides
    // between a gain of 8 and none.
    if (IsNextToWhiteKing(board, to)) {
        out[0] = board.IsSquareAttackedByBlack(tf, tr);
        out[1] = out[0] ? 8 : 0;
        return;
    }
    out[0] = 1;
    out[1] = 8;
}

uint8_t BestBlackPromotionGain(TChessboard& board) {
    uint8_t best = 0;
    // Squares 8 to 15 are the second rank, one step from promotion. A pawn on 12 (file 4) captures
    // on 3 or 5 and pushes to 4; the file tests below stop a rook's pawn from wrapping round the
    // board.
    for (int s = 8; s < 16; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        const uint8_t f = FileOf(uint8_t(s));
        // Only the yes or no in answer[0] is used; the gain is worked out below, where the
        // captured piece is known.
        auto unanswered = [&](int t) {
            uint8_t answer[2];
            CanBlackPawnPromoteUnanswered(board, answer, f, 1, FileOf(uint8_t(t)), 0);
            return answer[0] != 0;
        };
        // The white king is no piece a pawn can take.
        auto takeable = [&](int t) { return (board.m_aBoard[t] & COLOUR_WHITE) && board.m_aBoard[t] != WHITE_KING; };
        int c = 0;
        if (f > 0 && takeable(s - 9) && unanswered(s - 9)) c = 8 + Value(board.m_aBoard[s - 9]);
        if (f < 7 && takeable(s - 7) && unanswered(s - 7)) c = std::max(c, 8 + Value(board.m_aBoard[s - 7]));
        // A push is worth 8 and a successful capture at least that, so it is tested only when no
        // capture worked. Zero remains if nothing did.
        if (!board.m_aBoard[s - 8] && c < 8 && unanswered(s - 8)) c = std::max(c, 8);
        best = std::max(best, uint8_t(c));
    }
    return best;
}
