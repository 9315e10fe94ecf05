// Which white pieces guard what: the white men a piece bears on, the sole
// guards of the black king's squares after a candidate move, self-blocked
// white attackers and unlisted white pawn guards.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/guard_lists.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// The list calls receive just a pointer, so this size is a limit they have to keep to; nothing
// here checks it.
constexpr int kListRoom = 40;

// The step pin rule of the owner of the piece on s.
bool IsStepHeldByPin(const TChessboard& b, int s, int df, int dr) {
    return (b.m_aBoard[s] & COLOUR_WHITE) ? IsWhiteStepBlockedByPin(b, uint8_t(s), int8_t(df), int8_t(dr))
                                          : IsBlackStepBlockedByPin(b, uint8_t(s), int8_t(df), int8_t(dr));
}

// The white figure on `square` has no useful move: every square it could
// step to holds a blocker (a white man; the white king too with KingBlocks),
// apart from diagonal edge squares where the black king would take it.
template <bool KingBlocks>
bool IsWhitePieceBoxedIn(TChessboard& b, uint8_t square) {
    // The two variants differ in the white king alone. A bishop on c1 with a pawn on b2 and the
    // king on d2 is boxed in with KingBlocks, but not without it, since the king could step away.
    auto IsBlocker = [](uint8_t code) { return (code & COLOUR_WHITE) && (KingBlocks || code != WHITE_KING); };
    const int s = square, f = s & 7, r = s >> 3;
    const uint8_t code = b.m_aBoard[s];
    // A step off the board counts as blocked, so a piece on the edge needs fewer blockers.
    auto blocked = [&](int df, int dr) { return !OnBoard(f + df, r + dr) || IsBlocker(b.m_aBoard[SquareOf(f + df, r + dr)]); };
    if (code == WHITE_KNIGHT) {
        const uint8_t cls = KnightJumpRowIndex[s];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i)
            if (!IsBlocker(b.m_aBoard[s + KnightJumpRows[cls][i]])) return false;
        return true;
    }
    // Anything but a white line piece, such as a pawn, the king, a black man or an empty square,
    // is reported as boxed in. Callers for whom that matters must sort these out first.
    if (!(code & COLOUR_WHITE) || !(code & (KIND_ROOK | KIND_BISHOP)) || (code & KIND_KNIGHT)) return true;
    if (code & KIND_ROOK) {
        // Straight steps have no exception for the black king: one neighbour without a blocker,
        // even a black man, gives the piece a move. A queen that passes still has to be tested on
        // the diagonals.
        if (!blocked(-1, 0) || !blocked(1, 0) || !blocked(0, -1) || !blocked(0, 1)) return false;
        if (code == WHITE_ROOK) return true;
    }
    static constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : kDiagonals) {
        const int nf = f + d[0], nr = r + d[1];
        if (!OnBoard(nf, nr)) continue;
        const int n = SquareOf(nf, nr);
        if (IsBlocker(b.m_aBoard[n])) continue;
        // An edge square next to the black king that White does not cover
        // once the piece has left: the king would take it there.
        const bool kingTakes = IsEdgeSquare(n) && KingDistance(uint8_t(n), b.BlackKingSquare()) <= 1 &&
                               !WithSquareEmptied(b, uint8_t(s), [&] {
                                   return b.IsSquareAttackedByWhiteScan(uint8_t(nf), uint8_t(nr));
                               });
        if (!kingTakes) return false;
    }
    return true;
}

}  // namespace

// Each entry is a square from 0 to 63 with 64 added when a pin holds the piece back from it: a
// held target on 20 is written as 84. Readers mask with 63 to get the square.
uint8_t ListWhitePiecesInReachOfSquare(const TChessboard& board, uint8_t square, uint8_t* out) {
    const int s = square, f = s & 7, r = s >> 3;
    const uint8_t p = board.m_aBoard[s];
    uint8_t n = 0;
    auto add = [&](int t, bool held) {
        if (board.m_aBoard[t] & COLOUR_WHITE) out[n++] = uint8_t(t | (held ? 64 : 0));
    };
    const uint8_t kind = p & KIND_MASK;
    if (kind == KIND_PAWN) {
        // Pawns are listed by their capture squares, not by their push, and forward depends on the
        // pawn's colour.
        const int dr = (p & COLOUR_WHITE) ? 1 : -1;
        for (const int df : {-1, 1})
            if (OnBoard(f + df, r + dr)) add(SquareOf(f + df, r + dr), IsStepHeldByPin(board, s, df, dr));
        return n;
    }
    if (kind == KIND_KNIGHT) {
        const uint8_t cls = KnightJumpRowIndex[s];
        int held = -1;  // asked once, at the first white target
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const int t = s + KnightJumpRows[cls][i];
            if (!(board.m_aBoard[t] & COLOUR_WHITE)) continue;
            if (held < 0)
                held = ((p & COLOUR_WHITE) ? board.IsWhitePieceFrozenByPin(uint8_t(f), uint8_t(r))
                                           : board.IsBlackPieceFrozenByPin(uint8_t(f), uint8_t(r)))
                           ? 1
                           : 0;
            add(t, held == 1);
        }
        return n;
    }
    // With pawns and knights gone, a piece without rook or bishop bits steps like a king. Its
    // targets are never marked as held.
    if (!(p & (KIND_ROOK | KIND_BISHOP))) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && OnBoard(f + df, r + dr)) add(SquareOf(f + df, r + dr), false);
        return n;
    }
    auto ray = [&](int df, int dr) {
        // Only the first man on the line counts. A black one ends the ray with nothing listed,
        // even with a white man behind it. The pin is asked for each direction, as a pinned piece
        // may still move along its pin.
        const int t = FirstOccupied(board, f, r, df, dr);
        if (t >= 0) add(t, IsStepHeldByPin(board, s, df, dr));
    };
    if (p & KIND_ROOK) {
        ray(-1, 0);
        ray(1, 0);
        ray(0, -1);
        ray(0, 1);
    }
    if (p & KIND_BISHOP) {
        ray(-1, -1);
        ray(-1, 1);
        ray(1, -1);
        ray(1, 1);
    }
    return n;
}

uint8_t CollectSoleGuardsOfBlackKingSquares(TChessboard& board, TSmallSquareList& guards, const TMove& move) {
    TChessboard* trial = PrepareChild(board);
    if (trial) {
        // Making the move may write into its record, so a copy is handed over and the caller's
        // const move stays as it was.
        TMove m = move;
        MakeWhiteMove(*trial, m);  // refused or not, the slot is only looked at
    }
    uint8_t result = 1;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    // Two passes, because a guard found late can settle a square seen early. If one square is
    // covered by A and B and a later one by A alone, the first pass adds A at the later square and
    // the second then finds B as the only new guard of the earlier one. Failure is recorded only
    // in the second pass.
    for (int pass = 0; pass < 2; ++pass)
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = kf + df, r = kr + dr;
                // Squares and guards are read from the position before the move; the trial serves
                // only the pin step at the end. Squares with a black man are passed over, as the
                // king cannot step there.
                if ((!df && !dr) || !OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
                uint8_t attackers[kListRoom];
                const uint8_t n = board.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), attackers);
                if (n == 1) {
                    guards.AddUnique(attackers[0] & 0x3F);
                    continue;
                }
                if (n == 0) {
                    // A square without any white guard makes the result 0, though the guards of
                    // the other squares are still collected.
                    if (pass == 1) result = 0;
                    continue;
                }
                uint8_t fresh[kListRoom];
                int m = 0;
                for (int i = 0; i < n; ++i) {
                    const uint8_t a = attackers[i] & 0x3F;
                    // Keeps attackers not yet in guards, each once, so m counts the different new
                    // ones.
                    if (!guards.Contains(a) && std::find(fresh, fresh + m, a) == fresh + m) fresh[m++] = a;
                }
                // Exactly one new attacker is added as a guard. In the second pass any other
                // number, zero included, sets the result to 0.
                if (m == 1) guards.AddUnique(fresh[0]);
                else if (pass == 1) result = 0;
            }
    // In double check no black piece but the king can take the moved piece, so pinned takers do
    // not matter and the step is skipped.
    if (trial && trial->m_chBlackChecker != SEVERAL_SQUARES) {
        const int t = move.m_byTo, k = trial->BlackKingSquare();
        uint8_t takers[kListRoom];
        const uint8_t n = trial->ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(t), RankOf(t), takers);
        for (int i = 0; i < n; ++i) {
            if (!(takers[i] & 0x40)) continue;
            const int p = takers[i] & 0x3F;
            // Walks from the pinned taker away from the king to the first man, the pinner: with
            // the king on 60 and the taker on 52 it runs down the file. The pinner is listed
            // because its pin keeps the taker from capturing the moved piece.
            const int pinner = FirstOccupied(*trial, p & 7, p >> 3, SignOf((p & 7) - (k & 7)), SignOf((p >> 3) - (k >> 3)));
            if (pinner >= 0) guards.AddUnique(uint8_t(pinner));
        }
    }
    return result;
}

bool HasSelfBlockedWhiteAttacker(TChessboard& board, uint8_t file, uint8_t rank) {
    uint8_t attackers[kListRoom];
    const uint8_t n = board.ListWhiteAttackersOfSquareFlagged(file, rank, attackers);
    for (int i = 0; i < n; ++i) {
        // Values from 64 up carry a flag and are passed over; this also keeps the plain value
        // usable as a board index.
        if (attackers[i] >= 64) continue;
        const uint8_t code = board.m_aBoard[attackers[i]];
        // The boxed-in test answers true for kings and pawns without looking at their moves, so
        // they must be excluded before it is asked.
        if (code == WHITE_KING || code == WHITE_PAWN) continue;
        if (IsWhitePieceSelfBlocked(board, attackers[i])) return true;
    }
    return false;
}

uint8_t FindUnlistedWhitePawnGuard(const TChessboard& board, uint8_t file, uint8_t rank, const TSmallSquareList& list) {
    // White pawns guard upward, so nothing can guard the lowest rank, and rank - 1 would leave the
    // board. For file 4, rank 3 the squares looked at are 19 and then 21; the first unlisted pawn
    // is returned, with no regard to pins.
    if (rank == 0) return NO_SQUARE;
    if (file > 0) {
        const uint8_t s = SquareOf(file - 1, rank - 1);
        if (board.m_aBoard[s] == WHITE_PAWN && !list.Contains(s)) return s;
    }
    if (file != 7) {
        const uint8_t s = SquareOf(file + 1, rank - 1);
        if (board.m_aBoard[s] == WHITE_PAWN && !list.Contains(s)) return s;
    }
    return NO_SQUARE;
}

bool IsWhitePieceSelfBlocked(TChessboard& board, uint8_t square) { return IsWhitePieceBoxedIn<false>(board, square); }
bool IsWhitePieceWalledIn(TChessboard& board, uint8_t square) { return IsWhitePieceBoxedIn<true>(board, square); }
