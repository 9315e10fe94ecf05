// Whether White holds a black pawn on its way down: a man in its way, a
// white pawn it could take that is guarded or useless to take, a white pawn
// ready to take it when it steps, or a white rook that can settle on its
// promotion square. The pawn need not stand on its square (imagined pawns
// are tested too); the board is left as found.
#include "engine/predicates/black_pawn_held.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/guard_lists.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/mating_every_reply.h"

using namespace core::detail;

namespace {

enum class TStep { Next, Held, Free };

struct THeldTest {
    TChessboard& b;
    const TSmallSquareList& keys;
    TSmallSquareList& blocks;
    uint8_t& rookSquare;
    int8_t rookTest;
    bool firstStep;
    int a, start;  // the pawn's file and its starting rank

    uint8_t At(int f, int r) const { return b.m_aBoard[SquareOf(f, r)]; }

    // One capture square of the pawn's step from (a, f + 1) to (a, f): the
    // side dir = -1 (left) or +1 (right).
    TStep CaptureSide(int dir, int f) {
        const int x = a + dir;
        const uint8_t l = SquareOf(x, f);
        const uint8_t code = b.m_aBoard[l];
        if ((code & COLOUR_WHITE) && code != WHITE_PAWN && code != WHITE_KING) {
            // The pin is judged for the pawn's starting square and the
            // direction of the capture.
            const bool pinned = start > 0 && !IsMovePinLegal<Side::Black>(b, SquareOf(a, start), SquareOf(x, start - 1));
            return pinned ? TStep::Next : TStep::Free;
        }
        if (code != WHITE_PAWN) return TStep::Next;
        if (firstStep && f == start - 1) return TStep::Next;
        const uint8_t guard = FindUnlistedWhitePawnGuard(b, uint8_t(x), uint8_t(f), blocks);
        if (guard != NO_SQUARE) {
            blocks.AddUnique(guard);
            return TStep::Next;
        }
        bool blackPawnAbove = false;
        for (int r = f + 1; r <= 6 && !blackPawnAbove; ++r) blackPawnAbove = At(x, r) == BLACK_PAWN;
        if (!blackPawnAbove && !keys.Contains(l) && !b.IsSquareAttackedByBlack(uint8_t(a), uint8_t(f + 1))) {
            blocks.AddUnique(l);
            return TStep::Held;
        }
        if (HasSelfBlockedWhiteAttacker(b, uint8_t(x), uint8_t(f))) return TStep::Next;
        {
            TSmallSquareList own{};
            if (IsBlackPawnHeld(b, uint8_t(x), uint8_t(f), keys, own, rookSquare, rookTest, firstStep)) return TStep::Next;
        }
        const bool pinned = IsPinnedToKing<Side::White>(b, x, f);
        if (!pinned && !keys.Contains(l)) {
            // Taking the white pawn gains nothing unless a black pawn above
            // it on its file would then run free.
            for (int r = 0; r < 8; ++r) {
                if (r == f) continue;
                const uint8_t c = At(x, r);
                if (c == NO_PIECE || c == WHITE_KING || (c == BLACK_PAWN && r < f)) continue;
                if (c == BLACK_PAWN) break;  // above L: on to the last rule
                blocks.AddUnique(l);
                return TStep::Held;
            }
            bool above = false;
            for (int r = f + 1; r < 8 && !above; ++r) above = At(x, r) == BLACK_PAWN;
            if (!above) {
                blocks.AddUnique(l);
                return TStep::Held;
            }
        }
        const int other = a - dir;
        if (other < 0 || other > 7 || At(other, f) != WHITE_PAWN) return TStep::Free;
        return TStep::Next;
    }

    // A white pawn on (x, f - 1) that is ready to take on (a, f).
    bool IsReadyCapturer(int x, int f) const {
        if (x < 0 || x > 7 || f < 1 || At(x, f - 1) != WHITE_PAWN) return false;
        if (At(x, f) == BLACK_PAWN && !(f >= 2 && At(x, f - 2) == WHITE_PAWN)) return false;
        return true;
    }

    TStep Ahead(int f) {
        const uint8_t front = SquareOf(a, f);
        const uint8_t code = b.m_aBoard[front];
        if (code == WHITE_PAWN) {
            blocks.AddUnique(front);
            return TStep::Held;
        }
        if (code != NO_PIECE && code != WHITE_KING) return TStep::Held;
        if (!IsSquareCapturableByWhitePawn(b, int8_t(a), int8_t(f))) return TStep::Next;
        const bool left = IsReadyCapturer(a - 1, f), right = IsReadyCapturer(a + 1, f);
        if (left && right) {
            blocks.AddUnique(SquareOf(a - 1, f - 1));
            return TStep::Held;
        }
        if (!left && !right) return TStep::Next;
        const int x = left ? a - 1 : a + 1;
        const uint8_t pawn = SquareOf(x, f - 1);
        if (!IsMovePinLegal<Side::White>(b, pawn, front)) return TStep::Next;
        for (int r = f; r < 8; ++r) {
            if (At(x, r) != BLACK_PAWN) continue;
            // That black pawn, with the white one gone, must be held too.
            const bool held = WithPieceLifted(b, pawn, [&] {
                TSmallSquareList own{};
                return IsBlackPawnHeld(b, uint8_t(x), uint8_t(r), keys, own, rookSquare, rookTest, firstStep);
            });
            if (held) {
                blocks.AddUnique(pawn);
                return TStep::Held;
            }
            break;
        }
        return TStep::Next;
    }

    // A white rook that can settle on the promotion square (a, 0).
    bool RookBlocks() {
        const uint8_t target = SquareOf(a, 0);
        if (rookTest < 0 || b.IsSquareAttackedByBlack(uint8_t(a), 0) || (b.m_aBoard[target] & COLOUR_WHITE)) return false;
        auto tryRook = [&](int s) {
            if (s < 0 || s > 63 || b.m_aBoard[s] != WHITE_ROOK || s == target) return false;
            if ((s & 7) != a && (s >> 3) != 0) return false;
            if (!IsPathClear(b, s, target)) return false;
            if (!CanWhiteRookBlockPromotionSquare(b, uint8_t(s), target, rookTest)) return false;
            rookSquare = uint8_t(s);
            return true;
        };
        if (b.m_bPieceSquaresTracked) {
            for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i)
                if (tryRook(b.m_aWhiteRookSquares[i])) return true;
            return false;
        }
        for (int s = 0; s < 64; ++s)
            if (tryRook(s)) return true;
        return false;
    }
};

}  // namespace

bool IsBlackPawnHeld(TChessboard& board, uint8_t file, uint8_t rank, const TSmallSquareList& keys, TSmallSquareList& blocks,
                     uint8_t& rookSquare, int8_t rookTestSquare, bool firstStep) {
    rookSquare = NO_SQUARE;
    if (rank == 0) return false;
    THeldTest t{board, keys, blocks, rookSquare, rookTestSquare, firstStep, file, rank};
    for (int f = rank - 1; f >= 0; --f) {
        TStep step = TStep::Next;
        if (file > 0) step = t.CaptureSide(-1, f);
        if (step == TStep::Next && file < 7) step = t.CaptureSide(+1, f);
        if (step == TStep::Next) step = t.Ahead(f);
        if (step == TStep::Next && f == 0 && t.RookBlocks()) return true;
        if (step != TStep::Next) return step == TStep::Held;
    }
    return false;
}

bool CanWhiteRookBlockPromotionSquare(TChessboard& board, uint8_t from, uint8_t to, int8_t excluded) {
    uint8_t result;
    TChessboard* after = PlayOnChild<Side::White>(board, TMove{from, to, 0, 0}, result);
    if (!after) return false;
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(*after, replies);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& reply = replies[i];
        if (after->m_aBoard[reply.m_byFrom] == BLACK_PAWN || int(reply.m_byFrom) == excluded) continue;
        TChessboard* next = PlayOnChild<Side::Black>(*after, reply, result);
        if (!next) continue;
        if (IsEscape(result)) return false;
        if (!reply.IsPass() && after->m_aBoard[reply.m_byTo] != NO_PIECE) return false;
        TMove mate{};
        if (!FindWhiteMoveMatingEveryReply(*next, mate)) return false;
    }
    return true;
}
