// Does a white move simply win: the queen stays safe, the black king is
// boxed in, Black's last rook falls, or every black reply to a queen move to
// a key square is answered. The queen searches of the white-move analysis
// apply these after each white move; all positions have Black to move unless
// said otherwise.
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/queen_wins.h"
#include "engine/ordering/reply_strength.h"
#include "engine/predicates/run_queries.h"
#include "engine/predicates/safe_occupation.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

bool InCheck(const TChessboard& b) { return b.m_chBlackChecker >= 0; }

bool CanBlackTake(TChessboard& b, uint8_t square) { return CanBlackCaptureOnSquare(b, FileOf(square), RankOf(square)); }

bool IsCornerSquare(uint8_t s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// Plays `reply` on the next ply slot: null when refused (or no slot),
// escaped set when the make-move's verdicts rule it an escape.
TChessboard* PlayReply(TChessboard& b, const TMove& reply, bool& escaped) {
    escaped = false;
    TChessboard* child = PrepareChild(b);
    if (!child) return nullptr;
    TMove played = reply;
    const uint8_t result = MakeBlackMove(*child, played, false);
    if (result == MOVE_REFUSED) return nullptr;
    escaped = static_cast<int8_t>(result) < 0;
    return child;
}

// Every reply of the list, played, passes `holds`; a reply ruled an escape
// fails. With no reply made (none legal): whether Black is in check.
template <class Holds>
bool EveryReplyHolds(TChessboard& b, const TMove* moves, uint8_t n, Holds&& holds) {
    bool made = false;
    for (uint8_t i = 0; i < n; ++i) {
        bool escaped;
        TChessboard* child = PlayReply(b, moves[i], escaped);
        if (!child) continue;
        made = true;
        if (escaped || !holds(*child, moves[i])) return false;
    }
    return made || InCheck(b);
}

// The mate-in-two probe of the key-square test on a position with White
// to move.
bool MateInTwoProbe(TChessboard& p) {
    if (p.m_shPliesLeft <= 1) return IsMateInOne(p);
    if (p.m_shPliesLeft <= 3) return FindMateIn2WithTempRegister(p);
    TChessboard* copy = PrepareChild(p);
    if (!copy) return false;
    copy->m_pParent = p.m_pParent;
    copy->m_shPliesLeft = 3;
    return FindMateIn2WithTempRegister(*copy);
}

}  // namespace

bool IsLastCaptureSafeNearBlackKing(TChessboard& board, uint8_t /*unused*/) {
    const uint8_t t = board.m_LastMove.m_byTo;
    if (!board.m_pParent || t > 63 || board.m_pParent->m_aBoard[t] == NO_PIECE || t == board.m_LastMove.m_byFrom) return false;
    return KingDistance(t, board.BlackKingSquare()) <= 3 && !CanBlackTake(board, t);
}

bool IsBlackPieceLostAfterEveryReply(TChessboard& board, uint8_t square) {
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, moves);
    return EveryReplyHolds(board, moves, n, [&](TChessboard& child, const TMove& reply) {
        const uint8_t e = reply.m_byFrom == square ? reply.m_byTo : square;
        return CanWhiteOccupySquareSafely(child, FileOf(e), RankOf(e));
    });
}

bool TestSafeQueenOrConfinedBlackKing(TChessboard& board) {
    // 1. Without black rooks a safe queen wins (with no white queen the
    // question falls through to the check tests).
    if (board.m_aPieceCounts[PC_BR] == 0 && board.m_aPieceCounts[PC_WQ] <= 1) {
        const int q = WhiteQueenSquareOf(board);
        if (q >= 0 && !CanBlackTake(board, uint8_t(q)) && EvaluateBlackPromotionThreat(board) == 0) return true;
    }
    // 2.
    if (!InCheck(board)) return false;
    if (!board.CanBlackEscapeCheck()) return true;
    // 3.
    const uint8_t bk = board.BlackKingSquare();
    const bool doubleCheck = board.m_chBlackChecker == 64;
    const uint8_t n = WithSquareEmptied(board, bk, [&] { return CountBlackKingFlightSquares(board); });
    if (n > 0) {
        if (IsCornerSquare(bk) && KingDistance(board.WhiteKingSquare(), bk) == 2 && AreAllBlackRepliesCornered(board))
            return true;
    } else if ((doubleCheck || !CanBlackTake(board, uint8_t(board.m_chBlackChecker))) &&
               AreAllBlackRepliesHeavyMovesToSafeSquares(board)) {
        // A double check cannot be ended by a capture.
        return true;
    }
    // 4.
    if (!doubleCheck && CanBlackTake(board, uint8_t(board.m_chBlackChecker))) return false;
    // 5.
    const int rook = FirstSquareHolding(board, BLACK_ROOK);
    if (rook < 0 || !board.IsSquareAttackedByWhite(FileOf(rook), RankOf(rook))) return false;
    return IsBlackPieceLostAfterEveryReply(board, uint8_t(rook));
}

bool AreBlackRepliesToKeySquareMoveAnswered(TChessboard& board) {
    if (!board.m_pSearchContext) return false;
    const int8_t k = board.m_pSearchContext->m_chQueenKeySquare;
    if (k < 0 || board.m_LastMove.m_byTo != k || InCheck(board)) return false;
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& reply = moves[i];
        bool escaped;
        TChessboard* child = PlayReply(board, reply, escaped);
        if (!child) continue;
        if (escaped) return false;
        if (board.m_aBoard[reply.m_byFrom] == BLACK_PAWN) {
            if (reply.m_byTo == k) return false;
            if (reply.m_byTo > 7) continue;
            uint8_t piece;
            if (!FindWhitePieceToOccupySquareSafely(*child, FileOf(reply.m_byTo), RankOf(reply.m_byTo), &piece))
                return false;
            continue;
        }
        if (IsMateInOne(*child) || MateInTwoProbe(*child)) continue;
        if (child->m_aPieceCounts[PC_BR] != 1 || child->m_aPieceCounts[PC_BQ] != 0) return false;
        const int rook = FirstSquareHolding(*child, BLACK_ROOK);
        uint8_t piece;
        if (rook < 0 || !FindWhitePieceToOccupySquareSafely(*child, FileOf(rook), RankOf(rook), &piece))
            return false;
    }
    return true;
}

bool CanBlackPawnAttackSquareNextMove(const TChessboard& board, uint8_t square) {
    const int f = FileOf(square), r = RankOf(square);
    if (r >= 5) return false;
    // A pawn step is legal unless a pin holds the pawn off its file.
    auto canStep = [&](int pf, int pr) { return !IsPinnedOffLine<Side::Black>(board, pf, pr, 0, 1); };
    for (const int pf : {f - 1, f + 1}) {
        if (pf < 0 || pf > 7) continue;
        if (board.m_aBoard[SquareOf(pf, r + 2)] == BLACK_PAWN && board.m_aBoard[SquareOf(pf, r + 1)] == NO_PIECE &&
            canStep(pf, r + 2))
            return true;
    }
    if (r == 3) {
        for (const int pf : {f - 1, f + 1}) {
            if (pf < 0 || pf > 7) continue;
            if (board.m_aBoard[SquareOf(pf, 6)] == BLACK_PAWN && board.m_aBoard[SquareOf(pf, 5)] == NO_PIECE &&
                board.m_aBoard[SquareOf(pf, 4)] == NO_PIECE && canStep(pf, 6))
                return true;
        }
    }
    return false;
}

bool CanBlackPawnContestQueenKeySquare(TChessboard& board) {
    if (InCheck(board) || board.m_aPieceCounts[PC_WQ] != 1 || board.m_aPieceCounts[PC_BR] != 1) return false;
    if (KingDistance(board.WhiteKingSquare(), board.BlackKingSquare()) != 2 || !board.m_bPieceSquaresTracked) return false;
    if (!board.m_pSearchContext || board.m_pSearchContext->m_chQueenKeySquare < 0) return false;
    if (HasBlackCheckNotRefutedByCapture(board)) return false;
    if (CanBlackTake(board, board.m_byWhiteQueenSquare)) return false;
    if (!CanBlackPawnAttackSquareNextMove(board, uint8_t(board.m_pSearchContext->m_chQueenKeySquare))) return false;
    return !ThreatensMateInOne(board);
}

namespace {

// White (with a queen) wins Black's last heavy piece or mates within `depth`
// white moves: at the last move no black queen and at most one rook that
// White can occupy safely, or a mate in one; before that a white move after
// which every black reply is answered the same way one move shorter.
// NoteMove leaves the winning move in the context's m_nQueenSearchMove.
template <bool NoteMove>
bool QueenWinsRookOrMates(TChessboard& b, uint16_t depth) {
    if (b.m_aPieceCounts[PC_WQ] == 0 || IsRunStateForPosition(b)) return false;
    if (depth <= 1) {
        if (b.m_aPieceCounts[PC_BQ] == 0 && b.m_aPieceCounts[PC_BR] == 0) return true;
        if (b.m_aPieceCounts[PC_BQ] == 0 && b.m_aPieceCounts[PC_BR] == 1) {
            const int rook = FirstSquareHolding(b, BLACK_ROOK);
            if (rook >= 0 && CanWhiteOccupySquareSafely(b, FileOf(uint8_t(rook)), RankOf(uint8_t(rook)))) return true;
        }
        return IsMateInOne(b);
    }
    TMove moves[kMoveRoom];
    uint8_t count = ::GenerateWhiteMoveList(b, moves);
    if (depth > 3) count = AssignCheckingMoveSortKeys(b, moves, count);
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::White>(b, moves[i], result);
        if (!a || !AreAllBlackRepliesAnsweredByQueen(*a, uint16_t(depth - 1))) continue;
        if constexpr (NoteMove) b.m_pSearchContext->m_nQueenSearchMove = moves[i];
        return true;
    }
    return false;
}

}  // namespace

bool AreAllBlackRepliesAnsweredByQueen(TChessboard& board, uint16_t depth) {
    TMove moves[kMoveRoom];
    uint8_t n = GenerateBlackMoveList(board, moves);
    if (depth > 2) {
        // CollectStrongBlackReplies: the queen proof shares the rook proof's
        // reply sort. It drops only refused replies and gives up (255) at an
        // escape or a strong reply, so the proof still answers every reply.
        n = SortBlackRepliesUnlessStrong(board, n, moves);
        if (n == 255) return false;
    }
    return EveryReplyHolds(board, moves, n, [&](TChessboard& child, const TMove&) {
        return !(depth <= 2 && IsStrongBlackReply(child)) &&
               QueenWinsRookOrMates<false>(child, uint16_t(depth - 1));
    });
}

uint16_t FindQueenWinIterative(TChessboard& board, TMove* out, uint16_t maxDepth) {
    for (uint16_t d = 1; d <= maxDepth; ++d) {
        if (QueenWinsRookOrMates<true>(board, d)) {
            *out = board.m_pSearchContext->m_nQueenSearchMove;
            return d;
        }
    }
    return 0;
}

namespace {

bool IsHeavyBlack(uint8_t code) { return code == BLACK_ROOK || code == BLACK_QUEEN; }

// Black's legal replies (one at least) each pass `fine(reply, moved piece,
// position after)`; an escape by the make-move's rules fails.
template <class Fine>
bool EveryBlackReplyIs(TChessboard& b, Fine&& fine) {
    return ForEachBlackReply(b, [&](TChessboard& after) {
        const TMove& r = after.m_LastMove;
        return fine(r, b.m_aBoard[r.m_byFrom], after);
    }) == TReplies::AllPass;
}

}  // namespace

bool AreAllBlackRepliesCornered(TChessboard& board) {
    return EveryBlackReplyIs(board, [](const TMove& r, uint8_t moved, TChessboard& after) {
        if (moved == BLACK_KING) return IsMateInOne(after);
        return IsHeavyBlack(moved) && CanWhiteOccupySquareSafely(after, FileOf(r.m_byTo), RankOf(r.m_byTo));
    });
}

bool AreAllBlackRepliesHeavyMovesToSafeSquares(TChessboard& board) {
    return EveryBlackReplyIs(board, [](const TMove& r, uint8_t moved, TChessboard& after) {
        if (!IsHeavyBlack(moved)) return false;
        const uint8_t t = r.m_byTo, tf = FileOf(t), tr = RankOf(t);
        const bool covered = WithSquareEmptied(after, t, [&] { return after.IsSquareAttackedByBlackExceptKing(tf, tr); });
        if (covered) return false;
        if (KingDistance(after.BlackKingSquare(), t) > 1) return true;
        uint8_t attackers[24];
        return after.ListWhiteAttackersOfSquareFlagged(tf, tr, attackers) >= 2;
    });
}
