// The conditions of one-colour play: White plays on one square colour only
// and the black bishop of the other colour leaves the board. They hold when
// no pawn can disturb that play, the bishop is not needed next to its king,
// and every white knight (which never moves again: a jump changes colour)
// already does work next to the black king.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/one_colour_play.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// Each test reads one board, changes nothing and answers false as soon as a man breaks its
// condition. The two knight tests work from opposite ends: one starts at the king and takes its
// squares from GetKingSquaresCoveredByKnight, the other starts at the knight and jumps toward the
// king. Both then count White's attackers on the square through WhiteAttackerCount. The pawn test
// walks the board, and the bishop test also looks back at earlier positions through the ply stack
// and the parent links. None of them needs another to have run first.
bool IsPinnedOffLine(const TChessboard& b, int f, int r, int lf, int lr) {
    return core::detail::IsPinnedOffLine<Side::Black>(b, f, r, lf, lr);
}

int WhiteAttackerCount(const TChessboard& b, uint8_t square, uint8_t* entries) {
    return b.ListWhiteAttackersOfSquareFlagged(FileOf(square), RankOf(square), entries);
}

}  // namespace

// The sum of the two distances between knight and king picks the case, and the signs turn the
// pattern to the knight's side. With the king on e8 and a knight on e5 the offset is (0, -3), the
// sum is 3 and the squares are d7 and f7. The result holds no more than two squares.
TKnightCoveredSquares GetKingSquaresCoveredByKnight(uint8_t knight, uint8_t king) {
    TKnightCoveredSquares out{};
    const int kf = FileOf(king), kr = RankOf(king);
    const int dx = FileOf(knight) - kf, dy = RankOf(knight) - kr;
    const int ax = std::abs(dx), ay = std::abs(dy), sx = SignOf(dx), sy = SignOf(dy);
    // From farther away no single jump lands next to the king. An offset of (3, 3) has the sum 6
    // and leaves here too.
    if (ax > 3 || ay > 3 || ax + ay > 5) return out;
    int cand[2][2];
    int n = 2;
    auto set = [&](int f0, int r0, int f1, int r1) {
        cand[0][0] = f0, cand[0][1] = r0, cand[1][0] = f1, cand[1][1] = r1;
    };
    switch (ax + ay) {
    case 1:
        if (dx == 0)
            set(kf - 1, kr - sy, kf + 1, kr - sy);
        else
            set(kf - sx, kr - 1, kf - sx, kr + 1);
        break;
    // Two squares away on a line, or in diagonal contact. A knight on f7 against a king on e8
    // yields d8 and a square above the board, which the last loop drops.
    case 2:
        if (dx == 0)
            set(kf - 1, kr, kf + 1, kr);
        else if (dy == 0)
            set(kf, kr - 1, kf, kr + 1);
        else
            set(kf, kr - dy, kf - dx, kr);
        break;
    case 3:
        if (dx == 0)
            set(kf - 1, kr + sy, kf + 1, kr + sy);
        else
            set(kf + sx, kr - 1, kf + sx, kr + 1);
        break;
    case 4:
        if (ax == 2) {
            set(kf, kr + sy, kf + sx, kr);
        } else {
            // Only one square is in reach here. The zeros in the second slot would read as a1, so
            // n must be 1 to keep the loop away from them.
            n = 1;
            if (ax == 1)
                set(kf, kr + sy, 0, 0);
            else
                set(kf + sx, kr, 0, 0);
        }
        break;
    case 5:
        n = 1;
        set(kf + sx, kr + sy, 0, 0);
        break;
    default:
        return out;
    }
    for (int i = 0; i < n; ++i) {
        if (!OnBoard(cand[i][0], cand[i][1])) continue;
        out.m_aSquares[out.m_byCount][0] = uint8_t(cand[i][0]);
        out.m_aSquares[out.m_byCount][1] = uint8_t(cand[i][1]);
        ++out.m_byCount;
    }
    return out;
}

// Without tracking the stored knight squares cannot be relied on, so the answer is false. With
// tracking and no knight it is true, and one knight without such a square makes it false.
bool AreWhiteKnightsSoleGuardsOfOpenKingSquares(const TChessboard& board) {
    if (!board.m_bPieceSquaresTracked) return false;
    const uint8_t king = board.BlackKingSquare();
    for (int j = 0; j < board.m_aPieceCounts[PC_WN] && j < 2; ++j) {
        const TKnightCoveredSquares covered = GetKingSquaresCoveredByKnight(board.m_aWhiteKnightSquares[j], king);
        if (covered.m_byCount == 0) return false;
        bool open = false;
        for (int i = 0; i < covered.m_byCount && !open; ++i) {
            const uint8_t s = SquareOf(covered.m_aSquares[i][0], covered.m_aSquares[i][1]);
            const uint8_t c = board.m_aBoard[s];
            // A black bishop there is no blocker: one-colour play takes it off.
            const bool heldByBlack = (c & COLOUR_BLACK) && c != BLACK_BISHOP;
            uint8_t entries[32];
            // One white attacker at most is accepted. Unlike the next test, this one does not
            // compare the attacker's square with the knight's.
            open = !heldByBlack && WhiteAttackerCount(board, s, entries) <= 1;
        }
        if (!open) return false;
    }
    return true;
}

// Builds the jumps that bring the knight toward the king and needs one accepted landing square per
// knight. A knight that already attacks the king has the king's own square among its candidates.
// The stored squares must match the board, because tracking is not asked for here.
bool AreWhiteKnightsSoleGuardsNearBlackKing(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    for (int j = 0; j < board.m_aPieceCounts[PC_WN] && j < 2; ++j) {
        const uint8_t n = board.m_aWhiteKnightSquares[j];
        const int nf = FileOf(n), nr = RankOf(n);
        const int dx = nf - kf, dy = nr - kr, ax = std::abs(dx), ay = std::abs(dy);
        const int tx = SignOf(kf - nf), ty = SignOf(kr - nr);
        if (std::max(ax, ay) > 3 || (ax == 3 && ay == 3)) return false;
        // Candidates in order; `last` marks the one whose failure is final.
        struct Candidate {
            int f, r;
            bool skipOffBoard;  // an off-board first candidate is skipped
        } cand[2];
        int count = 0;
        // The long leg of the jump runs along the shared file. A knight on e5 and a king on e8
        // give rank index 4 + 2 = 6, so d7 and then f7; a knight on e7 would need index 8, and the
        // test fails.
        if (dx == 0) {
            const int t = nr + 2 * ty;
            if (t < 0 || t > 7) return false;
            cand[count++] = {nf - 1, t, true};
            cand[count++] = {nf + 1, t, false};
        } else if (dy == 0) {
            const int t = nf + 2 * tx;
            if (t < 0 || t > 7) return false;
            cand[count++] = {t, nr - 1, true};
            cand[count++] = {t, nr + 1, false};
        } else if (std::max(ax, ay) == 3) {
            // At distance three the long leg must cover the longer distance, or the jump ends
            // short of the king's neighbours.
            if (ax == 3)
                cand[count++] = {nf + 2 * tx, nr + ty, false};
            else
                cand[count++] = {nf + tx, nr + 2 * ty, false};
        } else {
            cand[count++] = {nf + tx, nr + 2 * ty, true};
            cand[count++] = {nf + 2 * tx, nr + ty, false};
        }
        bool accepted = false;
        for (int i = 0; i < count && !accepted; ++i) {
            if (!OnBoard(cand[i].f, cand[i].r)) {
                // With the king on a8 and a knight on a5 the first candidate has file -1; it is
                // skipped and b7 decides.
                if (cand[i].skipOffBoard) continue;
                return false;
            }
            uint8_t entries[32];
            const uint8_t s = SquareOf(cand[i].f, cand[i].r);
            // The low six bits of an entry are the attacker's square. A count of one is not
            // enough: that one attacker must be this knight.
            accepted = WhiteAttackerCount(board, s, entries) == 1 && (entries[0] & 0x3F) == n;
        }
        if (!accepted) return false;
    }
    return true;
}

bool ArePawnsFitForOneColourPlay(const TChessboard& board, uint8_t colour) {
    if (board.m_aPieceCounts[PC_WP] == 0 && board.m_aPieceCounts[PC_BP] == 0) return true;
    for (int s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        if (SquareColour(s) == colour) return false;
        const int f = s & 7, r = s >> 3;
        // No lower bound is needed, since a black pawn cannot stand on the first rank. The pawn is
        // off White's colour, so this square is on it.
        const int below = s - 8;
        const uint8_t c = board.m_aBoard[below];
        if (c & COLOUR_BLACK) continue;
        if (c & COLOUR_WHITE) {
            // A white man in front stops the pawn only as long as Black cannot capture it.
            if (board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r - 1))) return false;
            continue;
        }
        if (f > 0 && (board.m_aBoard[below - 1] & COLOUR_WHITE) && !IsPinnedOffLine(board, f, r, -1, -1)) return false;
        if (f < 7 && (board.m_aBoard[below + 1] & COLOUR_WHITE) && !IsPinnedOffLine(board, f, r, 1, -1)) return false;
        if (IsPinnedOffLine(board, f, r, 0, 1)) continue;
        // A push is harmless only if White can take the pawn on its new square and no black man
        // attacks that square.
        if (!board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r - 1)) || board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r - 1)))
            return false;
    }
    // White pawns of the seventh rank are not examined.
    for (int s = 8; s < 48; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN) continue;
        if (SquareColour(s) != colour) return false;
        if (board.m_aBoard[s + 8] == BLACK_PAWN) continue;
        const int r = s >> 3;
        // Unblocked pawns pass on the third to fifth ranks. In play on the light squares e4 (r =
        // 3) passes, while e2 (r = 1) passes only with a black pawn on e3.
        if (r < 2 || r > 4) return false;
    }
    return true;
}

bool IsSquareFitForOneColourPlay(const TChessboard& board, uint8_t square) {
    if (KingDistance(square, board.BlackKingSquare()) > 1) return true;
    if (board.m_shPliesTotal >= board.m_shPliesLeft + 3) {
        const unsigned slot = board.m_shPliesLeft + 3u;
        if (board.m_pSearchContext && slot < PLY_STACK_SLOTS) {
            // Higher slots hold earlier positions. If the last move there went to this square and
            // the slot before had it empty, the piece has only just arrived and is not tied to the
            // king. The slot bound protects the array read.
            const TChessboard& oneBack = board.m_pSearchContext->m_pPlyStack[board.m_shPliesLeft + 2];
            const TChessboard& twoBack = board.m_pSearchContext->m_pPlyStack[slot];
            if (oneBack.m_LastMove.m_byTo == square && twoBack.m_aBoard[square] == NO_PIECE) return true;
        }
        const TChessboard* twoBack = board.m_pParent ? board.m_pParent->m_pParent : nullptr;
        // Here it was the king that moved, and no check forced it to.
        if (twoBack && twoBack->m_aBoard[twoBack->m_LastMove.m_byTo] == BLACK_KING && twoBack->m_pParent &&
            twoBack->m_pParent->m_chBlackChecker == -1)
            return true;
    }
    // Neighbouring squares of different colours share a rank or file. With the king on g8 a bishop
    // on f8 can pass if White attacks it, but one on f7 cannot.
    return board.IsSquareAttackedByWhite(FileOf(square), RankOf(square)) &&
           SquareColour(square) != SquareColour(board.BlackKingSquare());
}
