// Pawns near promotion: can a black pawn promote now, can a white pawn run
// through safely, did the last move change a black pawn's race.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/lifted_piece.h"
#include "engine/predicates/first_rank_attacks.h"
#include "engine/predicates/promotion_races.h"

using namespace core::detail;

// Answers yes-or-no questions on pawn races by asking who can capture on the squares of a pawn's
// path. Where a pawn or king would block a line to the square in question, it is taken off the
// board in place and put back after the answer, so a board must not be read elsewhere during a
// call. CanBlackPawnPromoteNow joins the capture tests to a search for a stopping move;
// IsBlackPawnRunning puts the same questions to a position and its parent and compares the
// answers.
bool AreAllWhitePawnsOnOneRookFile(const TChessboard& board) {
    int file = -1;
    for (int s = 8; s < 56; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN) continue;
        if (file < 0) {
            file = s & 7;
            if (file != 0 && file != 7) return false;
        } else if ((s & 7) != file) {
            return false;
        }
    }
    // A position without white pawns also ends here and counts as true.
    return true;
}

// A black pawn counts too, so a true answer does not prove that a white piece is near.
bool HasWhiteKingOrPawnNearFileLow(const TChessboard& board, uint8_t file, int8_t rankCount) {
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
        for (int r = 0; r < rankCount && r < 8; ++r) {
            const uint8_t code = board.m_aBoard[SquareOf(f, r)];
            if (code == WHITE_KING || code == WHITE_PAWN || code == BLACK_PAWN) return true;
        }
    return false;
}

bool CanWhiteCaptureOnSquareWithPieceLifted(TChessboard& board, uint8_t file, uint8_t rank, uint8_t lifted) {
    return WithPieceLifted(board, lifted, [&] { return CanWhiteCaptureOnSquare(board, file, rank); });
}

bool CanWhiteTakeOnPromotionSquare(TChessboard& board, uint8_t file, uint8_t pawnSquare) {
    const uint8_t piece = board.m_aBoard[pawnSquare];
    LiftPiece(board, pawnSquare);
    const uint8_t t = SquareOf(file, 0);
    bool result = false;
    // The king comes off first because it can shield the square: with a black rook on a1 and the
    // king on f1, g1 looks unattacked until f1 is emptied.
    if (KingDistance(board.WhiteKingSquare(), t) == 1) {
        result = !WithSquareEmptied(board, board.WhiteKingSquare(), [&] { return board.IsSquareAttackedByBlack(file, 0); });
    }
    uint8_t out;
    if (!result) result = board.FindWhiteNonKingPieceCapturingOnSquare(file, 0, &out);
    board.SetPiece(pawnSquare, piece);
    return result;
}

bool CanWhiteCaptureOnSquareWithTwoPiecesLifted(TChessboard& board, uint8_t file, uint8_t rank, uint8_t a, uint8_t b) {
    TLiftedPiece first(board, a);
    TLiftedPiece second(board, b);
    const int8_t checker = board.m_chWhiteChecker;
    // Lifting two pieces can make the recorded check stale, so it is set to -1, no check, until
    // the answer is known.
    board.m_chWhiteChecker = -1;
    const bool result = CanWhiteCaptureOnSquare(board, file, rank);
    board.m_chWhiteChecker = checker;
    return result;
}

bool CanWhiteCaptureOnFirstRankWithSquareLifted(TChessboard& board, uint8_t file, uint8_t s) {
    const uint8_t piece = board.m_aBoard[s];
    LiftPiece(board, s);
    const int8_t checker = board.m_chWhiteChecker;
    board.m_chWhiteChecker = -1;
    bool result = false;
    const uint8_t t = SquareOf(file, 0), k = board.WhiteKingSquare();
    // Distance 0 passes too, so a king already on the square counts if Black does not attack it.
    if (KingDistance(k, t) <= 1) {
        result = !WithSquareEmptied(board, k, [&] { return board.IsSquareAttackedByBlack(file, 0); });
    }
    uint8_t out;
    if (!result) result = board.FindWhiteNonKingPieceCapturingOnSquare(file, 0, &out);
    board.m_chWhiteChecker = checker;
    board.SetPiece(s, piece);
    return result;
}

bool CanBlackPawnPromoteNow(TChessboard& board) {
    if (!board.m_aPieceCounts[PC_BP]) return false;
    for (int s = 8; s < 16; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN || board.m_aBoard[s - 8]) continue;
        const int q = s - 8;
        if (!board.IsWhiteToMove()) {
            if (IsMovePinLegal<Side::Black>(board, s, q)) return true;
            continue;
        }
        // With White to move the pawn must survive capture where it stands, capture on arrival,
        // and a safe move that attacks or guards the promotion square. It is lifted for that last
        // search so that lines through its square are open.
        if (CanWhiteCaptureOnSquare(board, FileOf(s), RankOf(s))) continue;
        if (CanWhiteTakeOnPromotionSquare(board, FileOf(s), uint8_t(s))) continue;
        LiftPiece(board, uint8_t(s));
        const bool stopped = board.IsSquareAttackedByBlack(FileOf(q), 0) ? HasSafeWhiteMoveAttackingSquare(board, uint8_t(q))
                                                                   : HasSafeWhiteMoveToGuardSquare(board, uint8_t(q));
        board.SetPiece(uint8_t(s), BLACK_PAWN);
        if (!stopped) return true;
    }
    return false;
}

bool CanWhitePawnPromoteSafely(TChessboard& board, int8_t file, int8_t rank) {
    if (rank < 5 || rank > 6 || file < 0 || file > 7) return false;
    const int f = file, r = rank, s = r * 8 + f;
    auto safe = [&](int tf, int tr) {
        return !CanBlackCaptureOnSquareWithSquareLifted(board, uint8_t(tf), uint8_t(tr), uint8_t(s));
    };
    auto pinLegal = [&](int tf, int tr) { return IsMovePinLegal<Side::White>(board, s, SquareOf(tf, tr)); };
    auto black = [&](int tf, int tr) { return (board.m_aBoard[SquareOf(tf, tr)] & COLOUR_BLACK) != 0; };
    auto empty = [&](int tf, int tr) { return board.m_aBoard[SquareOf(tf, tr)] == 0; };
    if (r == 6) {
        if (empty(f, 7) && pinLegal(f, 7) && safe(f, 7)) return true;
        if (f > 0 && black(f - 1, 7) && pinLegal(f - 1, 7) && safe(f - 1, 7)) return true;
        if (f == 7) return false;
        return black(f + 1, 7) && pinLegal(f + 1, 7) && safe(f + 1, 7);
    }
    // From the sixth rank both steps are judged at once: the square entered and the one beyond
    // must be safe, while the pin rule is asked of the first step.
    if (empty(f, 6) && empty(f, 7) && pinLegal(f, 6) && safe(f, 6) && safe(f, 7)) return true;
    if (f > 0 && black(f - 1, 6) && pinLegal(f - 1, 6) && empty(f - 1, 7) && safe(f - 1, 6) && safe(f - 1, 7)) {
        if (f == 7) return true;
        // With white pawns on e6 and f7 and the black king on f8, taking on d7 gives up e6's guard
        // of f7. The capture then counts if White still attacks f7 with e6 emptied, or e8 with f7
        // emptied.
        if (!(board.m_aBoard[SquareOf(f + 1, 6)] == WHITE_PAWN && board.m_aBoard[SquareOf(f + 1, 7)] == BLACK_KING)) return true;
        auto attackedWithEmptied = [&](int tf, int tr, int emptied) {
            return WithSquareEmptied(board, uint8_t(emptied),
                                     [&] { return board.IsSquareAttackedByWhiteScan(uint8_t(tf), uint8_t(tr)); });
        };
        if (attackedWithEmptied(f + 1, 6, SquareOf(f, 5)) || attackedWithEmptied(f, 7, SquareOf(f + 1, 6))) return true;
    }
    return f < 7 && black(f + 1, 6) && pinLegal(f + 1, 6) && empty(f + 1, 7) && safe(f + 1, 6) && safe(f + 1, 7);
}

bool IsBlackPawnRunning(TChessboard& board, uint8_t square) {
    if (!board.m_pParent) return false;
    const int s = square, f = s & 7, r = s >> 3;
    for (int q = s - 8; q >= 0; q -= 8)
        if (board.m_aBoard[q]) return false;
    if (!CanWhiteCaptureOnSquare(board, uint8_t(f), uint8_t(r)) && !CanBlackCaptureOnSquare(board, uint8_t(f), uint8_t(r)))
        return false;
    TChessboard& parent = *board.m_pParent;
    bool changed = false;
    // Two changes count on a path square: White could capture there in the parent and no longer
    // can, or White still can but Black has gained a capture there. A pawn on b4 has b3, b2 and b1
    // compared, with b4 emptied on both boards.
    for (int rank = r - 1; rank >= 0; --rank) {
        const uint8_t qf = uint8_t(f), qr = uint8_t(rank);
        if (!CanWhiteCaptureOnSquareWithPieceLifted(board, qf, qr, square)) {
            if (CanWhiteCaptureOnSquareWithPieceLifted(parent, qf, qr, square)) changed = true;
        } else if (!CanBlackCaptureOnSquareWithSquareLifted(parent, qf, qr, square) &&
                   CanBlackCaptureOnSquareWithSquareLifted(board, qf, qr, square)) {
            changed = true;
        }
    }
    return changed;
}

bool HasListedRunningBlackPawn(TChessboard& board, const TSmallSquareList& list) {
    // The piece test comes first because IsBlackPawnRunning does not check what stands on its
    // square. At most 23 entries are read, whatever the count says.
    for (int i = 0; i < list.m_byCount && i < 23; ++i)
        if (board.m_aBoard[list.m_aSquares[i]] == BLACK_PAWN && IsBlackPawnRunning(board, list.m_aSquares[i])) return true;
    return false;
}
