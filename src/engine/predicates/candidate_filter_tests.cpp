// Tests behind the white candidate filters: can Black simply take the piece
// that just moved, has Black exactly one legal move, and is a white piece
// the only guard against a black promotion.
#include <cstdlib>

#include "engine/predicates/candidate_filter_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"

using namespace core::detail;


// Cheap refusals come first: a king or pawn that moved, rich white material, or a capture of a man
// of bishop kind or higher. What is left is decided by whether the black king or another black man
// can take on the square.
bool CanBlackTakeLastMovedWhitePiece(TChessboard& board) {
    const int a = board.m_LastMove.m_byTo;
    const uint8_t code = board.m_aBoard[a];
    if (code == WHITE_KING) return false;
    const uint8_t* c = board.m_aPieceCounts;
    // Both halves must hold. Queen, rook, bishop and knight give 2 heavy pieces and 4 in all, so
    // the answer is no; queen, rook and knight give only 3 and the tests go on.
    if (c[PC_WR] + c[PC_WQ] > 1 && c[PC_WN] + c[PC_WB] + c[PC_WR] + c[PC_WQ] > 3) return false;
    if (code == WHITE_PAWN) return false;
    // The parent record shows what stood on the square before the move; without a parent the move
    // counts as no capture.
    const uint8_t x = board.m_pParent ? board.m_pParent->m_aBoard[a] : 0;
    if ((x & KIND_MASK) >= KIND_BISHOP) return false;
    if (x && !board.m_LastMove.IsPass() && IsNextToBlackKing(board, a)) return false;
    const uint8_t af = FileOf(a), ar = RankOf(a);
    // With a check from another square only the king's own capture can count. His square is
    // emptied for the test so that he does not shield the target from a slider behind him.
    if (board.m_chBlackChecker >= 0 && board.m_chBlackChecker != a)
        return IsNextToBlackKing(board, a) &&
               !WithSquareEmptied(board, board.BlackKingSquare(), [&] { return board.IsSquareAttackedByWhiteScan(af, ar); });
    if (IsNextToBlackKing(board, a) && !board.IsSquareAttackedByWhite(af, ar)) return true;
    uint8_t out;
    return board.FindBlackNonKingPieceCapturingOnSquare(af, ar, &out);
}

// Stops at the second legal move, so the full count is not needed. No legal move at all (mate or
// stalemate) also gives false.
bool HasBlackExactlyOneLegalMove(TChessboard& b) {
    int legal = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_BLACK)) continue;
        TMove moves[32];
        const uint8_t n = b.GenerateBlackPieceMoves(uint8_t(s), moves);
        for (int i = 0; i < n; ++i) {
            const int t = moves[i].m_byTo;
            bool ok;
            // A king step changes the file by at most one, so a larger change means castling: e8
            // to g8 is files 4 to 6.
            const bool wide = std::abs((t & 7) - (s & 7)) > 1;
            if ((code == BLACK_KING && wide) || (code == BLACK_PAWN && (t & 7) != (s & 7) && !b.m_aBoard[t])) {
                // Castling and en passant are judged by making them.
                uint8_t result;
                ok = PlayOnChild<Side::Black>(b, moves[i], result) != nullptr;
            } else if (code == BLACK_KING) {
                ok = !b.IsSquareAttackedByWhite(FileOf(t), RankOf(t));
            } else {
                ok = IsMovePinLegal<Side::Black>(b, s, t);
            }
            if (ok && ++legal > 1) return false;
        }
    }
    return legal == 1;
}

// True when some black pawn one step from promotion has a target square that only the piece on
// `square` guards, while White holds the pawn's other targets without it being decisive there.
bool TestBlackPromotionsAgainstWhitePiece(TChessboard& b, uint8_t square) {
    const int a = square;
    for (int c = 8; c < 16; ++c) {
        if (b.m_aBoard[c] != BLACK_PAWN) continue;
        int targets[3], nt = 0;
        if (!b.m_aBoard[c - 8]) targets[nt++] = c - 8;
        // The file checks stop wrap-around: from 15, minus 7 would give 8, a square on the other
        // edge of the board.
        if (c != 8 && (b.m_aBoard[c - 9] & COLOUR_WHITE)) targets[nt++] = c - 9;
        if (c != 15 && (b.m_aBoard[c - 7] & COLOUR_WHITE)) targets[nt++] = c - 7;
        for (int i = 0; i < nt; ++i) {
            const int d = targets[i];
            bool onlyGuard;
            {
                // The pawn leaves its square when it promotes, so it is lifted to open the lines
                // through it. The block ends its lifetime, which puts it back before the next
                // tests.
                TLiftedPiece pawn(b, uint8_t(c));
                uint8_t out;
                // Three things must hold: the piece attacks the target, no black man backs the
                // target up once the piece is gone, and no other white man reaches it.
                onlyGuard = DoesPieceAttackSquare(b, uint8_t(d), uint8_t(a)) &&
                            !WithSquareEmptied(b, uint8_t(a), [&] {
                                return b.FindBlackPieceCapturingOnSquare(FileOf(d), RankOf(d), &out);
                            }) &&
                            !WithPieceLifted(b, uint8_t(a), [&] { return FindWhitePieceReachingSquare(b, FileOf(d), RankOf(d), &out); });
            }
            if (!onlyGuard) continue;
            if (nt == 1) return true;
            bool othersCovered = true;
            for (int j = 0; j < nt && othersCovered; ++j) {
                const int t = targets[j];
                if (t == d) continue;
                uint8_t out;
                othersCovered = b.IsSquareAttackedByWhite(FileOf(t), RankOf(t)) &&
                                !WithPieceLifted(b, uint8_t(c), [&] {
                                    return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &out);
                                });
            }
            if (othersCovered) return true;
            break;  // one other target failed: the next pawn
        }
    }
    return false;
}
