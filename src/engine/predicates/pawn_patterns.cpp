// Pawn races and known king-and-pawn draws that let the make-moves and the
// pruning test cut lines early, and small neighbourhood tests of the black
// king.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// Short geometric tests answer from king and pawn squares, without trying a move. The two draw
// tests start from the pawn found here, the lowest on the board, and judge the ending by that pawn
// alone. HasListedPawnFreeRunNearFile takes squares noted in the search context and first sends
// them through TraceSquareThroughMoveChain, which replays the moves made since. The last three
// scan the squares around the black king.
int FirstWhitePawn(const TChessboard& b) {
    for (int s = 8; s < 56; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN) return s;
    return -1;
}

int Distance(int f1, int r1, int f2, int r2) { return std::max(std::abs(f1 - f2), std::abs(r1 - r2)); }

}  // namespace

// True only if no white pawn can promote or come near the king in the moves left; without pawns it
// is true. m is the number of white moves among the half-moves left: both 3 and 4 give 2.
bool CanNoWhitePawnPromoteInTime(const TChessboard& board) {
    const int m = (board.m_shPliesLeft + 1) / 2;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (int s = 8; s < 56; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        // A pawn on its second rank saves a move by the double step and needs 5; from the fifth
        // rank (r = 4) it needs 7 - 4 = 3.
        if ((r == 1 && m >= 5) || (r > 1 && m >= 7 - r)) return false;
        if (std::abs(kf - f) > m + 1) continue;
        if (kr > r) {
            // Counts the pushes to the rank just below the king, from which a pawn attacks it.
            // With a pawn on e2 and the king on the seventh rank that is 6 - 1 - 1 = 4, or 3 with
            // the double step.
            int a = (kr - r) - 1;
            if (r == 1 && a > 0) --a;
            if (m >= a) return false;
        } else if (board.m_shPliesLeft == 1 || r - kr + 3 <= m) {
            return false;
        }
    }
    return true;
}

// Works through fixed patterns in order, and later lines rely on the earlier exits. False means
// only that no draw was recognised.
bool IsKingAndPawnEndingDrawn(const TChessboard& board) {
    const int p = FirstWhitePawn(board);
    if (p < 0) return false;
    const int f = p & 7, r = p >> 3;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank, k = board.BlackKingSquare();
    const int wf = board.m_byWhiteKingFile, wr = board.m_byWhiteKingRank;
    // Against a rook pawn it is enough that the black king stands ahead of it on the same or the
    // next file.
    if (f == 0 || f == 7) return std::abs(kf - f) <= 1 && kr > r;
    if (r <= 1) return false;
    if ((k == p + 8 || k == p + 16) && kr != 7) return true;
    if (r >= 5) return false;
    if (KingDistance(uint8_t(k), uint8_t(p + 8)) != 1) return false;
    // These are the key squares: for a pawn on e4, a white king on d6, e6 or f6 wins.
    if (wr == r + 2 && std::abs(wf - f) <= 1) return false;
    // g is the file on the far side of the pawn from the black king, where the white king would
    // have to come through. More than one file from it, he is too late.
    const int g = kf == f - 1 ? f + 1 : f - 1;
    if (std::abs(wf - g) > 1) return true;
    if (kr == r) {
        if (std::abs(wr - r) <= 1) return false;
        return std::abs(wr - (r + 2)) > 1;
    }
    // Drawn unless the white king is on ranks r to r + 3. With a pawn on e4 and the black king on
    // d5, a white king on g2 draws and one on g4 does not.
    return !(std::abs(wr - (r + 1)) <= 1 || std::abs(wr - (r + 2)) <= 1);
}

bool IsWrongBishopRookPawnDrawn(const TChessboard& board) {
    const int p = FirstWhitePawn(board);
    if (p < 0) return false;
    const int f = p & 7, r = p >> 3;
    if (f != 0 && f != 7) return false;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    if (std::abs(kf - f) > 1 || kr <= r) return false;
    // 64 stands for no bishop. With tracking on the list is trusted and the board scan is skipped.
    int bishop = board.m_bPieceSquaresTracked && board.m_aPieceCounts[PC_WB] ? board.m_aWhiteBishopSquares[0] : 64;
    for (int s = 0; s < 64 && !board.m_bPieceSquaresTracked && bishop == 64; ++s)
        if (board.m_aBoard[s] == WHITE_BISHOP) bishop = s;
    const int cornerColour = (f + 7) & 1;  // a8 light (1), h8 dark (0)
    // A bishop that controls the promotion corner can drive the king out, so the draw is gone.
    if (bishop < 64 && SquareColour(uint8_t(bishop)) == cornerColour) return false;
    if (Distance(kf, kr, f, 7) <= 1) return true;
    const int c = f == 0 ? 1 : 6;
    // Outside the corner Black must be at least two steps nearer to b7 or g7 than White: 2 against
    // 4 passes, 2 against 3 does not.
    return Distance(kf, kr, c, 6) < Distance(board.m_byWhiteKingFile, board.m_byWhiteKingRank, c, 6) - 1;
}

// The square is meant for the oldest position of the chain, so the moves are replayed oldest
// first. For e2, the moves e2-e4 and then d5xe4 give NO_SQUARE, since a man landing on the
// followed square has captured the piece.
uint8_t TraceSquareThroughMoveChain(const TChessboard& board, uint8_t square) {
    const TChessboard* chain[PLY_STACK_SLOTS];  // newest first
    int n = 0;
    for (const TChessboard* p = &board; p->m_pParent && n < PLY_STACK_SLOTS; p = p->m_pParent) chain[n++] = p;
    int s = square;
    while (n > 0) {
        const TMove& m = chain[--n]->m_LastMove;
        if (m.m_byFrom == m.m_byTo) continue;  // a pass moves nothing
        if (m.m_byTo == s) return NO_SQUARE;
        if (m.m_byFrom == s) s = m.m_byTo;
    }
    return static_cast<uint8_t>(s);
}

bool HasListedPawnFreeRunNearFile(const TChessboard& board, uint8_t square) {
    if (!board.m_pSearchContext) return false;
    const TSmallSquareList& list = board.m_pSearchContext->m_SeaSnakeWhitePieceSquares;
    const int x = square & 7;
    for (int i = 0; i < list.m_byCount && i < 23; ++i) {
        const uint8_t s = TraceSquareThroughMoveChain(board, list.m_aSquares[i]);
        if (s == NO_SQUARE || std::abs((s & 7) - x) > 1) continue;
        bool free = true;
        for (int q = s + 8, step = 1; q < 64 && free; q += 8, ++step) {
            // The white king does not count as a blocker, since he can step aside.
            if (board.m_aBoard[q] && board.m_aBoard[q] != WHITE_KING) free = false;
            // From the second square on, a black pawn beside it attacks the square below.
            if (free && step >= 2 && (((q & 7) > 0 && board.m_aBoard[q - 1] == BLACK_PAWN) ||
                                      ((q & 7) < 7 && board.m_aBoard[q + 1] == BLACK_PAWN)))
                free = false;
        }
        if (free) return true;
    }
    return false;
}

bool IsWhitePawnNextToBlackKing(const TChessboard& b) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(kf + df, kr + dr) && b.m_aBoard[SquareOf(kf + df, kr + dr)] == WHITE_PAWN)
                return true;
    return false;
}

bool HasProtectedWhitePawnNextToBlackKing(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            // A pawn on the second rank is passed over: its protector would have to stand on the
            // first.
            if ((!df && !dr) || !OnBoard(f, r) || r < 2 || board.m_aBoard[SquareOf(f, r)] != WHITE_PAWN) continue;
            if ((f > 0 && board.m_aBoard[SquareOf(f - 1, r - 1)] == WHITE_PAWN) ||
                (f < 7 && board.m_aBoard[SquareOf(f + 1, r - 1)] == WHITE_PAWN))
                return true;
        }
    return false;
}

// The square scanned reaches radius + 1 each way, so radius 0 already covers the king's
// neighbours. With radius 1 and the king on g8 it is files e to h and ranks six to eight.
bool HasBlackPieceNearBlackKing(const TChessboard& board, uint8_t radius) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank, a = radius;
    for (int f = std::max(0, kf - a - 1); f <= std::min(7, kf + a + 1); ++f)
        for (int r = std::max(0, kr - a - 1); r <= std::min(7, kr + a + 1); ++r) {
            const uint8_t code = board.m_aBoard[SquareOf(f, r)];
            if ((code & COLOUR_BLACK) && code != BLACK_KING) return true;
        }
    return false;
}
