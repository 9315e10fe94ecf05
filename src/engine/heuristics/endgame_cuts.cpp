// Two endgame cuts of the special-heuristics pruning test: the position with
// the far, idle black pawns lifted off looked up among the precalculated
// mates, and a black rook that two white minor pieces cannot win; with the
// stalemate probe the first one needs.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/chessboard.h"
#include "engine/heuristics/endgame_cuts.h"
#include "engine/mate/global_register_finders.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_captures.h"
#include "engine/predicates/white_lines_at_black_king.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

constexpr int kMoveRoom = 256;

// Black to move, not in check, without a legal move.
bool IsStalemate(TChessboard& p) {
    // No legal move while in check is mate, not stalemate, so a checked king is ruled out first.
    if (p.m_chBlackChecker != -1) return false;
    TMove moves[kMoveRoom];
    return p.FilterLegalBlackMoves(moves, GenerateBlackMoveList(p, moves)) == 0;
}

// Some move of the list, made on the next ply slot, stalemates Black.
bool AnyStalemates(TChessboard& b, const TMove* moves, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        // Without a ply slot nothing can be tried, and false here means only that no stalemate was
        // shown.
        if (!child) return false;
        TMove move = moves[i];
        if (MakeWhiteMove(*child, move) && IsStalemate(*child)) return true;
    }
    return false;
}

// Walking from s away from `from`, the first piece is a slider of `colour`
// that runs along that line.
bool SliderBehind(const TChessboard& b, uint8_t s, uint8_t from, uint8_t colour) {
    if (!AreSquaresAligned(s, from)) return false;
    const int df = SignOf(FileOf(s) - FileOf(from)), dr = SignOf(RankOf(s) - RankOf(from));
    const int q = FirstOccupied(b, FileOf(s), RankOf(s), df, dr);
    if (q < 0) return false;
    // The line's direction picks the kind bit, rook for a file or rank and bishop for a diagonal;
    // colour and kind must both be present.
    const uint8_t mask = uint8_t(colour | ((df == 0 || dr == 0) ? KIND_ROOK : KIND_BISHOP));
    return (b.m_aBoard[q] & mask) == mask;
}

// A black pawn that the reduced position keeps: near its king, on its
// file or rank, or part of a pin.
bool KeepsPawn(const TChessboard& b, uint8_t p) {
    const uint8_t k = b.BlackKingSquare(), w = b.WhiteKingSquare();
    // Example: with the king on g8, a pawn on e6 is two king steps away and stays, while one on d5
    // goes on to the line tests.
    if (KingDistance(p, k) <= 2 || FileOf(p) == FileOf(k)) return true;
    const bool rookFile = FileOf(p) == 0 || FileOf(p) == 7;
    if (RankOf(p) == RankOf(k) && !rookFile) return true;
    const int df = std::abs(FileOf(p) - FileOf(k)), dr = std::abs(RankOf(p) - RankOf(k));
    // A white slider beyond a pawn on the king's diagonal may be held off by that pawn alone, so
    // lifting it could open a check that the real position does not have.
    if ((df == dr || (RankOf(p) == RankOf(k) && rookFile)) && SliderBehind(b, p, k, COLOUR_WHITE)) return true;
    // The same for the white king: the pawn may be what shuts off a black slider behind it.
    return SliderBehind(b, p, w, COLOUR_BLACK);
}

bool LastMoveCapturedOrPromoted(const TChessboard& b) {
    const TMove& m = b.m_LastMove;
    if (m.PromotionKind()) return true;
    // The target square is read on the parent's board, since on this one the moved piece already
    // stands there. An en passant capture lands on an empty square and so does not count.
    return b.m_pParent && !m.IsPass() && b.m_pParent->m_aBoard[m.m_byTo & 63] != NO_PIECE;
}

}  // namespace

// Tries to prove a stalemate by making moves, so true rests on a move actually played. While Black
// has figures and some man other than the king is neither frozen by a pin nor blocked, only
// captures and pinning moves are tried, since a stalemate has to take away that man's moves; false
// then covers just the moves tried. With no black figures, or no such man, the whole white move
// list is played.
bool HasWhiteStalematingMove(TChessboard& board) {
    const uint8_t* pc = board.m_aPieceCounts;
    const int figures = pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN];
    TMove moves[kMoveRoom];
    if (figures > 0) {
        uint8_t list[64];
        int n = 0;
        for (uint8_t s = 0; s < 64; ++s) {
            if (!(board.m_aBoard[s] & COLOUR_BLACK) || board.m_aBoard[s] == BLACK_KING) continue;
            if (board.IsBlackPieceFrozenByPin(FileOf(s), RankOf(s)) || IsBlackPieceOnSquareBlocked(board, int8_t(FileOf(s)), int8_t(RankOf(s))))
                continue;
            list[n++] = s;
        }
        if (n > 0) {
            unsigned count = 0;
            if (figures == 1) {
                count = board.m_bPieceSquaresTracked ? GenerateWhiteCapturesOnSquareTracked(board, moves, list[0])
                                               : GenerateWhiteCapturesOnSquare(board, moves, list[0]);
            } else {
                // Stopping at 224 entries leaves 32 for the piece in hand, more than the 27 moves
                // a single piece can have at most.
                for (uint8_t s = 0; s < 64 && count < kMoveRoom - 32; ++s)
                    if (board.m_aBoard[s] & COLOUR_WHITE) count += ::GenerateWhitePieceCaptures(board, s, moves + count);
            }
            if (AnyStalemates(board, moves, count)) return true;
            // Each qualifying square's pin moves replace the previous ones:
            // only the last square's moves are tried.
            const bool whiteStraight = pc[PC_WR] + pc[PC_WQ] > 0, whiteDiagonal = pc[PC_WB] + pc[PC_WQ] > 0;
            const uint8_t k = board.BlackKingSquare();
            // Starting again from zero drops the captures already tried; if no square qualifies,
            // the empty list answers false.
            count = 0;
            for (int i = 0; i < n; ++i) {
                const uint8_t s = list[i], code = board.m_aBoard[s];
                const int df = std::abs(FileOf(s) - FileOf(k)), dr = std::abs(RankOf(s) - RankOf(k));
                bool qualifies = false;
                if (df == 0 || dr == 0)
                    qualifies = (code & 0x88) != 0x88 && whiteStraight;
                else if (df == dr)
                    qualifies = (code & 0x84) != 0x84 && whiteDiagonal;
                if (qualifies)
                    count = board.m_bPieceSquaresTracked ? GenerateWhiteMovesPinningBlackPieceTracked(board, moves, FileOf(s), RankOf(s))
                                                   : GenerateWhiteMovesPinningBlackPiece(board, moves, FileOf(s), RankOf(s));
            }
            return AnyStalemates(board, moves, count);
        }
    }
    return AnyStalemates(board, moves, ::GenerateWhiteMoveList(board, moves));
}

// Tells whether the mate search can be cut because the position without its idle black pawns has
// no mate within reach. It applies only without white pawns, with a black pawn and with a white
// bishop, rook or queen. The pawns are lifted from the board passed in and are not put back on
// return.
bool IsNoMateInReducedPosition(TChessboard& board) {
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WP] || !pc[PC_BP] || pc[PC_WB] + pc[PC_WR] + pc[PC_WQ] == 0) return false;
    TSquareList removed{};
    bool mobile = false;
    for (uint8_t p = 8; p < 56; ++p) {
        if (board.m_aBoard[p] != BLACK_PAWN || KeepsPawn(board, p)) continue;
        board.m_aBoard[p] = NO_PIECE;
        --board.m_aPieceCounts[PC_BP];
        removed.AddUnique(p);
        // The scan climbs the ranks, so the front pawn of a doubled pair is gone before the rear
        // one is looked at. With pawns on a3 (16) and a4 (24), square 16 is empty by then, but the
        // list still knows it was occupied, so a4 does not count as mobile.
        if (board.m_aBoard[p - 8] == NO_PIECE && !removed.Contains(uint8_t(p - 8))) mobile = true;
    }
    if (removed.m_byCount == 0) return false;
    auto noCut = [&] {
        // A refusal before or at the lookup clears the flag, so none set earlier outlives it; the
        // returns after a successful lookup leave it set.
        board.m_shSearchFlags = int16_t(board.m_shSearchFlags & ~SF_GLOBAL_REGISTER_AT_HAND);
        return false;
    };
    int left = 0;
    for (int i = 0; i < 10; ++i) left += pc[i];
    if (left == 0) return noCut();
    const bool root = board.m_shPliesLeft == board.m_shPliesTotal;
    // Up to five counted men go straight to the lookup; larger positions must first pass the tests
    // below.
    if (left > 5) {
        if (!(board.m_nHeuristics & SH_SINGLEQUEENMATE)) {
            if (!root && !LastMoveCapturedOrPromoted(board)) return noCut();
            bool blockedWithoutQueen = false;
            if (board.m_shPliesLeft > 7 && pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] > 1 && pc[PC_WQ] == 1) {
                const int q = WhiteQueenSquareOf(board);
                if (q >= 0) {
                    // The queen leaves both the board and the piece count for the two blocking
                    // tests, and both are restored before the pattern test, which needs the real
                    // position.
                    board.m_aBoard[q] = NO_PIECE;
                    --board.m_aPieceCounts[PC_WQ];
                    blockedWithoutQueen =
                        AreAllBlackFiguresBlocked(board, false) && AreWhitePiecesBlockedByBlackPawns(board);
                    board.m_aBoard[q] = WHITE_QUEEN;
                    ++board.m_aPieceCounts[PC_WQ];
                }
            }
            if (!blockedWithoutQueen && !IsSingleQueenMatePattern(board, true)) return noCut();
        }
        if (!root) {
            if (pc[PC_WQ] == 0) return noCut();
            const uint8_t to = board.m_LastMove.m_byTo & 63;
            const bool captured = board.m_pParent && !board.m_LastMove.IsPass() && board.m_pParent->m_aBoard[to] != NO_PIECE;
            if (captured && board.m_pSearchContext && board.m_pSearchContext->m_StaticPieceSquares.Contains(to) &&
                !board.m_pSearchContext->m_FixedBlackPawnSquares.Contains(to))
                return noCut();
        }
    }
    uint16_t mateDepth = 0;
    if (!core_registers::FindGlobalRegisterMateDepth(board, &mateDepth)) return noCut();
    board.m_shSearchFlags = int16_t(board.m_shSearchFlags | SF_GLOBAL_REGISTER_AT_HAND);
    if (!board.HasNoCastlingOrEnPassantRights()) return false;
    // 0xFFFF (a position not generated) never cuts.
    if (mateDepth == 0xFFFF) return false;
    // A register depth of 0 is treated like one out of reach. With 6 half-moves left, depth 8 does
    // not cut and depth 9 does. The stalemate probe guards against a false cut: a lifted pawn that
    // could move would give Black a reply in the real position, so a stalemate seen here need not
    // be one there.
    if (mateDepth == 0 || mateDepth > board.m_shPliesLeft + 2) return !(mobile && HasWhiteStalematingMove(board));
    return false;
}

bool IsBlackRookSafeFromMinorPieces(const TChessboard& board) {
    const int r = FirstSquareHolding(board, BLACK_ROOK);
    // Without a black rook there is nothing to win. With several, just the first one found is
    // examined.
    if (r < 0) return true;
    const uint8_t rook = uint8_t(r), k = board.BlackKingSquare(), w = board.WhiteKingSquare();
    const int df = std::abs(FileOf(rook) - FileOf(k)), dr = std::abs(RankOf(rook) - RankOf(k));
    // Declines when the rook touches its king, is already attacked, or shares a diagonal with its
    // king, where one bishop could hit both.
    if (std::max(df, dr) == 1 || board.IsSquareAttackedByWhite(FileOf(rook), RankOf(rook)) || df == dr) return false;
    // The white king may face the black king along an open diagonal; what stands beyond the black
    // king then decides.
    if (std::max(df, dr) == 2 && AreSquaresAligned(w, k) && w != k && (FileOf(w) != FileOf(k) && RankOf(w) != RankOf(k)) &&
        IsPathClear(board, w, k)) {
        // The first piece beyond the black king, seen from the white king.
        const int q = FirstOccupied(board, FileOf(k), RankOf(k), SignOf(FileOf(k) - FileOf(w)), SignOf(RankOf(k) - RankOf(w)));
        if (q >= 0 && (board.m_aBoard[q] & 0x84) == 0x84) return false;
    }
    if (board.m_aPieceCounts[PC_WN]) {
        // These are distances at which one knight can attack king and rook together: with the king
        // on e8, a knight on g7 also hits a rook on e6, and one on d6 also hits a rook on e4.
        if (df == 0 && (dr == 2 || dr == 4)) return false;
        if (dr == 0 && (df == 2 || df == 4)) return false;
        if (df == 1) return dr != 3;
    }
    return true;
}
