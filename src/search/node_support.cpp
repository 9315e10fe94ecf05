/*
 * Holds the move generation, king flight and castling tests that the mate search's nodes share,
 * and the rule for when a result may be stored. The list builders give check evasions alone when
 * the side to move is in check, else the moves of its pieces from a1 to h8, and leave legality to
 * the make-move. The castling test compares the rights the squares suggest with those the line of
 * play has left.
 */
#include "search/node_support.h"

#include "core/chess_exception.h"
#include "search/mate_search.h"

namespace node_support {

// Every condition must hold: a search that was skipped, stopped or abandoned may have ended before
// its result was proven.
bool MayStore(const TChessboard& board) {
    const TSearchContext& ctx = Context(board);
    if (board.m_shPliesTotal <= 9 || board.m_shPliesLeft < 3) return false;
    if (IsSkipOrStopForThread(board.m_pProblem, ctx.m_shWorkerId)) return false;
    // The pause byte is a plain field that other threads may change, hence the atomic view; values
    // 0 and 1 still allow storing.
    if (std::atomic_ref<const uint8_t>(ctx.m_byPause).load(std::memory_order_acquire) > 1) return false;
    if (ctx.m_byAbandonCount != 0) return false;
    return CanUseSquaresAsKey(board);
}

bool GenerateNextWhitePieceMoves(const TChessboard& board, TMove* out, uint8_t& count, uint8_t& cursor) {
    if (board.m_chWhiteChecker >= 0) {
        // Evasions are added to count, which the caller must set to 0 first. The false returned
        // here means no further batch, not an empty list.
        count = static_cast<uint8_t>(count + board.GenerateWhiteCheckEvasions(out));
        return false;
    }
    for (unsigned sq = cursor; sq < 64; ++sq) {
        if ((board.m_aBoard[sq] & COLOUR_WHITE) == 0) continue;
        const uint8_t n = board.GenerateWhitePieceMoves(static_cast<uint8_t>(sq), out);
        if (n > 0) {
            count = n;
            // The next call resumes after this piece: one found on square 12 leaves the cursor at
            // 13. Pieces without moves are stepped over.
            cursor = static_cast<uint8_t>(sq + 1);
            return true;
        }
    }
    return false;
}

namespace {
// Room one more piece's moves may need (a queen 27, a pawn's promotions 12).
constexpr unsigned kPieceRoom = 32;

// Called before each piece, since the generators are given no limit for the list.
void CheckRoom(unsigned n) {
    // Legal positions stay far below the room of a list; only a made-up
    // position with many promoted pieces could come near it.
    if (n + kPieceRoom > NODE_MOVE_LIST_SIZE) throw ChessException("Too many moves in the position.");
}
}  // namespace

uint8_t GenerateAllWhiteMoves(const TChessboard& board, TMove* out) {
    if (board.m_chWhiteChecker >= 0) return board.GenerateWhiteCheckEvasions(out);
    unsigned n = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & COLOUR_WHITE)) continue;
        CheckRoom(n);
        n += board.GenerateWhitePieceMoves(sq, out + n);
    }
    return static_cast<uint8_t>(n);
}

uint8_t GenerateBlackReplies(const TChessboard& board, TMove* out, bool withPass) {
    if (board.m_chBlackChecker >= 0) return board.GenerateBlackCheckEvasions(out);
    unsigned n = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & COLOUR_BLACK)) continue;
        CheckRoom(n);
        n += board.GenerateBlackPieceMoves(sq, out + n);
    }
    // No room test is needed: the last one left 32 places and a piece fills at most 27.
    if (withPass && (board.m_byOneColorPlay & 3)) out[n++] = BlackPassMove(board);
    return static_cast<uint8_t>(n);
}

namespace {

bool FlightAround(const TChessboard& board, int kf, int kr, uint8_t lifted) {
    TChessboard probe = board;  // the king is lifted on a copy: the board is never changed
    // With the king left in place it would shield the squares behind it: a rook on e1 checking a
    // king on e4 also covers e5.
    probe.m_aBoard[lifted] = NO_PIECE;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int f = kf + df, r = kr + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            if (probe.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK) continue;
            // A white man on the square does not rule it out; unguarded, the king can capture it.
            if (!probe.IsSquareAttackedByWhite(static_cast<uint8_t>(f), static_cast<uint8_t>(r))) return true;
        }
    return false;
}

}  // namespace

bool HasBlackKingFlightFromSquare(const TChessboard& board, uint8_t file, uint8_t rank) {
    return FlightAround(board, file, rank, SquareOf(file, rank));
}

int RealCastlingRights(const TChessboard& board, bool white) {
    return white ? board.GetWhiteCastlingValue() : board.GetBlackCastlingValue();
}

bool CastlingTold(const TChessboard& board, bool white) {
    const uint8_t king = white ? WHITE_KING : BLACK_KING, rook = white ? WHITE_ROOK : BLACK_ROOK;
    const uint8_t e = white ? 4 : 60, a = white ? 0 : 56, h = white ? 7 : 63;
    if (board.m_aBoard[e] != king) return true;
    // Rooks on a1 and h1 imply 2 + 1 = 3; if the a1 rook has moved and come back, the real rights
    // are at most 1 and the squares do not tell them.
    const int implied = (board.m_aBoard[a] == rook ? 2 : 0) + (board.m_aBoard[h] == rook ? 1 : 0);
    return implied == 0 || RealCastlingRights(board, white) == implied;
}

}  // namespace node_support
