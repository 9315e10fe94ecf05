// Small position tests of the automatic choice of special heuristics and of
// the search: the queen-against-rook pattern, attacked and frozen black
// figures, the wrong bishop, a freed black figure, and the material classes;
// and the fillers of the SH_DONTLETFIGUREUNBLOCK list with all black figures
// or pawns.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/bookkeeping/detail/make_move_steps.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/heuristics/heuristic_choice_tests.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/run/search_context.h"
#include "engine/predicates/king_zone_reach.h"

using namespace core::detail;

namespace {


// Walks the squares from a1 to h8 and offers every man that `fits` to the list. A result with bit
// 0x80 set is not counted, so the return value can be smaller than the number of matching men.
template <class Add>
uint8_t AddEach(TChessboard& b, Add&& fits) {
    uint8_t accepted = 0;
    for (int s = 0; s < 64; ++s)
        if (fits(b.m_aBoard[s]) && !(AddDontLetFigureUnblockSquareUpdatingParams(b, uint8_t(s)) & 0x80)) ++accepted;
    return accepted;
}

}  // namespace

// Compares square by square, with tolerance for a displaced queen or rook. The counts come first:
// exactly one white queen and at least one black rook, or nothing is compared.
bool MatchesQueenRookPattern(const TChessboard& board, const uint8_t* pattern) {
    if (board.m_aPieceCounts[PC_WQ] != 1 || !board.m_aPieceCounts[PC_BR]) return false;
    const uint8_t* queens = pattern;
    const uint8_t* rooks = pattern + 4;
    const uint8_t* stored = pattern + 8;
    for (int i = 0; i < 64; ++i) {
        const uint8_t p = stored[i], b = board.m_aBoard[i];
        if (p == b) continue;
        // A black pawn, stored or standing, matches anything but the queen.
        if ((p == BLACK_PAWN && b != WHITE_QUEEN) || b == BLACK_PAWN) continue;
        // An empty square is 0, so the sum equals the queen's code when one board has her here and
        // the other has nothing. That difference is forgiven only on the four listed squares; the
        // next line does the same for a rook on its three.
        if (p + b == WHITE_QUEEN && std::find(queens, queens + 4, i) != queens + 4) continue;
        if (p + b == BLACK_ROOK && std::find(rooks, rooks + 3, i) != rooks + 3) continue;
        return false;
    }
    return true;
}

// Without `mode` a plain attack is enough, with a special case beside the white king. With `mode`
// attackers are weighed against defenders.
bool HasAttackedBlackFigure(TChessboard& board, bool mode) {
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackFigure(board.m_aBoard[s])) continue;
        const uint8_t f = FileOf(s), r = RankOf(s);
        if (mode) {
            uint8_t defenders[40], attackers[40];
            const uint8_t d = board.ListBlackPiecesCapturingOnSquareMarkPinned(f, r, defenders);
            // Two defenders, or a single one that is neither marked (64 or more) nor the king,
            // protect the figure. What remains has at most one weak defender: guarded by the king
            // alone, d is 1 and White needs two attackers; unguarded, one is enough.
            if (d > 1 || (d == 1 && defenders[0] < 64 && defenders[0] != board.BlackKingSquare())) continue;
            const uint8_t w = board.ListWhiteAttackersOfSquareFlagged(f, r, attackers);
            if (w && w > d) return true;
        } else if (IsNextToWhiteKing(board, s)) {
            // The white king himself can take an unprotected neighbour. If Black covers the
            // square, another white piece must be able to capture there.
            uint8_t square;
            if (!board.IsSquareAttackedByBlack(f, r) || board.FindWhiteNonKingPieceCapturingOnSquareAlt(f, r, &square)) return true;
        } else if (board.IsSquareAttackedByWhite(f, r)) {
            return true;
        }
    }
    return false;
}

// The flag is cleared first, so every early return leaves it off. It is set only for bishops of
// one colour with pawns that all stand on the a-file or all on the h-file.
void UpdateWrongBishopFlag(TChessboard& board) {
    board.m_shBoardFlags &= uint16_t(~BF_WRONG_BISHOP);
    const uint8_t* n = board.m_aPieceCounts;
    if (n[PC_WR] || n[PC_WN] || n[PC_WQ] || !n[PC_WP] || !n[PC_WB] || !AreWhiteBishopsOfOneColour(board)) return;
    int file = -1;
    for (int s = 8; s < 56; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN) continue;
        if (file < 0) file = s & 7;
        else if ((s & 7) != file) return;
    }
    if (file != 0 && file != 7) return;
    // The promotion corner decides: with h-pawns it is h8, a dark square, so light-squared bishops
    // set the flag.
    if (SquareColour(SquareOf(file, 7)) != FirstWhiteBishopColour(board)) board.m_shBoardFlags |= BF_WRONG_BISHOP;
}

// Follows a chain of black pawns down the file until it ends at the black king or a listed blocked
// figure, which makes the starting man frozen too. Pawns on e7 and e6 above a king on e5 give 52,
// 44, 36 and the answer true. Any other end means not frozen.
bool IsBlackPieceFrozen(const TChessboard& board, uint8_t square) {
    if (!(board.m_aBoard[square] & COLOUR_BLACK)) return false;
    const TSearchContext* c = board.m_pSearchContext;
    for (int s = square; s >= 0;) {
        if (c && std::find(c->m_aBlockedFigureSquares, c->m_aBlockedFigureSquares + std::min<int>(c->m_byBlockedFigureCount, 16),
                           s) != c->m_aBlockedFigureSquares + std::min<int>(c->m_byBlockedFigureCount, 16))
            return true;
        const uint8_t code = board.m_aBoard[s];
        if (code == BLACK_KING) return true;
        // A figure outside the list ends the chain as free. The test for s < 8 also keeps the
        // reads at s - 8 and s - 9 on the board.
        if (code != BLACK_PAWN || s < 8) return false;
        const int f = s & 7;
        const bool captures = (f > 0 && (board.m_aBoard[s - 9] & COLOUR_WHITE)) || (f < 7 && (board.m_aBoard[s - 7] & COLOUR_WHITE));
        // A pawn that can capture is not frozen, nor is one with an empty square or a white man in
        // front; only a black man below carries the chain on.
        if (captures || !(board.m_aBoard[s - 8] & COLOUR_BLACK)) return false;
        s -= 8;
    }
    return false;
}

// All eight neighbours are addressed without a board test, so the king must stand off the edge
// once the flag check has passed.
bool IsBlackKingWalledInByFrozenPieces(const TChessboard& board) {
    if ((board.m_shBoardFlags & BF_EDGE_DISTANCE) == 0) return false;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    bool frozen[3][3] = {};
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && (frozen[df + 1][dr + 1] = IsBlackPieceFrozen(board, SquareOf(kf + df, kr + dr)))) ++count;
    if (count < 5) return false;
    const int open = 8 - count;
    for (int side = 0; side <= 2; side += 2) {
        if (frozen[side][0] + frozen[side][1] + frozen[side][2] == open) return true;  // a file beside the king
        if (frozen[0][side] + frozen[1][side] + frozen[2][side] == open) return true;  // a rank beside it
    }
    return false;
}

uint8_t AddBlackFiguresToDontLetFigureUnblockList(TChessboard& board) { return AddEach(board, IsBlackFigure); }
uint8_t AddBlackPawnsToDontLetFigureUnblockList(TChessboard& board) {
    return AddEach(board, [](uint8_t code) { return code == BLACK_PAWN; });
}

// Expects the board after the move, with the figure already on its target. A figure with more than
// one open way there is refused, then one that can simply be taken; last, its lines are searched
// for a good square.
bool TestMovedBlackFigureEscape(const TChessboard& board, const TMove& move) {
    const int s = move.m_byTo, o = move.m_byFrom;
    const uint8_t code = board.m_aBoard[s];
    const int sf = s & 7, sr = s >> 3;
    if ((code & KIND_MASK) == KIND_KNIGHT) {
        int free = 0;
        const uint8_t cls = KnightJumpRowIndex[s];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) free += !(board.m_aBoard[s + KnightJumpRows[cls][i]] & COLOUR_BLACK);
        // The square the knight came from is now empty and counts as one, so more than one means a
        // further jump is open.
        if (free > 1) return false;
    } else {
        int open = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((!df && !dr) || !(code & ((df && dr) ? KIND_BISHOP : KIND_ROOK))) continue;
                // A direction is open only if two squares in a row are empty. Testing the farther
                // one for the board covers the nearer one too.
                open += OnBoard(sf + 2 * df, sr + 2 * dr) && !board.m_aBoard[SquareOf(sf + df, sr + dr)] &&
                        !board.m_aBoard[SquareOf(sf + 2 * df, sr + 2 * dr)];
            }
        if (open > 1) return false;
    }
    // The parent board still shows what stood on the target. After a capture worth more than 2 the
    // two recapture tests are skipped.
    const uint8_t taken = board.m_pParent ? board.m_pParent->m_aBoard[s] : 0;
    if (Value(taken) <= 2) {
        if (sr >= 2 && ((sf > 0 && board.m_aBoard[s - 9] == WHITE_PAWN) || (sf < 7 && board.m_aBoard[s - 7] == WHITE_PAWN))) return false;
        if (board.IsSquareAttackedByWhite(uint8_t(sf), uint8_t(sr)) && !board.IsSquareAttackedByBlack(uint8_t(sf), uint8_t(sr)))
            return false;
    }
    static constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kDiagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const auto escapes = [&](const int (&rays)[4][2]) {
        for (const auto& d : rays) {
            // After a one-step move the direction straight back is no escape.
            if (OnBoard(sf + d[0], sr + d[1]) && SquareOf(sf + d[0], sr + d[1]) == o) continue;
            for (int f = sf + d[0], r = sr + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
                const uint8_t x = board.m_aBoard[SquareOf(f, r)];
                if (!(x & COLOUR_BLACK)) {
                    uint8_t list[40];
                    // Taking a white man of at least equal value counts even if the square is
                    // guarded.
                    if ((x & COLOUR_WHITE) && Value(x) >= Value(code)) return true;
                    // Otherwise no white pawn may capture there, and a square White attacks needs
                    // a second black capturer, since the moving figure is itself one of those
                    // listed.
                    if (!IsSquareCapturableByWhitePawn(board, int8_t(f), int8_t(r)) &&
                        (!board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)) ||
                         board.ListBlackPiecesCapturingOnSquareMarkPinned(uint8_t(f), uint8_t(r), list) > 1))
                        return true;
                }
                if (x) break;
            }
        }
        return false;
    };
    return ((code & KIND_ROOK) && escapes(kStraight)) || ((code & KIND_BISHOP) && escapes(kDiagonal));
}

// Looks for a black pawn on the second rank, stopped by a white knight or bishop below it, with no
// black pawn beside it. The first man above it on the file must be a black rook or queen.
bool HasBlockedBlackPawnBackedByHeavyPiece(const TChessboard& board) {
    for (int f = 0; f < 8; ++f) {
        if (board.m_aBoard[8 + f] != BLACK_PAWN) continue;
        const uint8_t below = board.m_aBoard[f];
        if (below != WHITE_KNIGHT && below != WHITE_BISHOP) continue;
        if ((f > 0 && board.m_aBoard[8 + f - 1] == BLACK_PAWN) || (f < 7 && board.m_aBoard[8 + f + 1] == BLACK_PAWN)) continue;
        const int first = FirstOccupied(board, f, 1, 0, 1);
        if (first >= 0 && (board.m_aBoard[first] == BLACK_ROOK || board.m_aBoard[first] == BLACK_QUEEN)) return true;
    }
    return false;
}

bool IsLowWhiteMaterialCase(const TChessboard& board) {
    const uint8_t* c = board.m_aPieceCounts;
    const int n = Figures(board, 0);
    if (n <= 1) return true;
    // Two white figures qualify as a bishop pair, or in any mix when neither side has pawns.
    if (n == 2 && (c[PC_WB] == 2 || (!c[PC_WP] && !c[PC_BP]))) return true;
    if (!c[PC_WQ] && !c[PC_WR] && Figures(board, 1) >= 3 && CountBlackPiecesNearBlackKing(board) <= 3 &&
        CountWhitePawnsNearBlackKing(board) <= 2)
        return true;
    // Pawnless positions with two white figures have already returned, so here three minor pieces
    // pass and four do not.
    if (!c[PC_WP] && !c[PC_BP] && !c[PC_BB] && !c[PC_BN] && !c[PC_WQ] && !c[PC_WR]) return c[PC_WB] + c[PC_WN] <= 3;
    return false;
}
