#pragma once
// Routines of other subsystems that the reply ordering's scoring tests call
// before those routines land. Where the routine is a few lines of plain rule
// the stand-in answers it exactly; otherwise it gives the answer that claims
// least. Every answer here feeds scores or the search's own exact tests, so
// none can change what the search proves. Remove an entry when its routine
// lands.
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/lifted_piece.h"

namespace core::ordering_pending {

// TODO(FindWhiteInterposer): stand-in until the interposition test lands:
// the core's pin-filtered list of white pieces (other than the king) that
// can step onto the empty square, which answers the same question.
inline bool FindWhitePieceToInterpose(const TChessboard& b, uint8_t file, uint8_t rank) {
    uint8_t pairs[40];
    return b.ListWhiteBlockersOfSquare(file, rank, pairs) > 0;
}

// TODO(ListWhiteCheckingMovesToSquare): stand-in until the white-king step
// tests land; the rule in full: the capturers of the square (the king only
// when Black does not attack it), each move kept when it gives check, a
// promotion tried as queen (then rook and bishop when the queen checks) and
// always as knight.
inline uint8_t ListWhiteCheckingMovesToSquare(const TChessboard& b, uint8_t square, TMove* out) {
    const uint8_t f = FileOf(square), r = RankOf(square);
    uint8_t list[40];
    const uint8_t n = b.IsSquareAttackedByBlack(f, r) ? b.ListWhitePiecesCapturingOnSquare(f, r, list)
                                                      : b.ListWhitePiecesCapturingOnSquareWithKing(f, r, list);
    uint8_t count = 0;
    auto tryMove = [&](uint8_t from, uint8_t promotion) {
        const TMove m{from, square, promotion, 0};
        if (b.DoesWhiteMoveGiveCheck(m)) {
            out[count++] = m;
            return true;
        }
        return false;
    };
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t x = list[i] & 63;
        if (b.m_aBoard[x] == WHITE_PAWN && square >= 56) {
            if (tryMove(x, KIND_QUEEN)) {
                tryMove(x, KIND_ROOK);
                tryMove(x, KIND_BISHOP);
            }
            tryMove(x, KIND_KNIGHT);
        } else {
            tryMove(x, 0);
        }
    }
    return count;
}

// TODO(HasWhiteMoveToSquare): stand-in until the reach predicates land: with
// the piece on the square lifted, White attacks the square.
inline bool HasWhiteMoveToSquare(TChessboard& b, uint8_t file, uint8_t rank) {
    return b.IsAttackedByWhiteWithSquareLifted(file, rank, SquareOf(file, rank));
}

}  // namespace core::ordering_pending
