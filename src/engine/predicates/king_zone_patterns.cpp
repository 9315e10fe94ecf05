// Counts around the two kings that the automatic choice of special
// heuristics combines: white pawns below the black king, free squares two
// steps from it, white pawns ready to promote, black pawns beside it, black
// rooks near the white king, white rook lines through the black king's
// neighbours, and the white pieces bearing on its zone. All read only.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/king_zone_patterns.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

// The squares next to the black king in the order the zone lists use.
constexpr int kZoneOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

// Counts exact matches of one piece code in a box of files f0..f1 and ranks r0..r1, both ends
// included. The bounds are clipped here, so callers may pass values off the board such as kf - 2 =
// -1; a range left empty gives 0.
uint8_t CountInBox(const TChessboard& b, uint8_t code, int f0, int f1, int r0, int r1) {
    uint8_t n = 0;
    for (int f = std::max(0, f0); f <= std::min(7, f1); ++f)
        for (int r = std::max(0, r0); r <= std::min(7, r1); ++r) n += b.m_aBoard[SquareOf(unsigned(f), unsigned(r))] == code;
    return n;
}

// Shared walk behind the two zone lists: it asks for White's attackers of each square next to the
// black king and keeps those whose piece code passes `keep`. Entries of 64 or more carry a flag on
// top of the square and are dropped. AddUnique stores a piece that hits several neighbours once,
// so the list's count is a number of pieces, not of attacks.
template <class Keep>
TSmallSquareList& ListZoneAttackers(const TChessboard& b, TSmallSquareList& list, Keep&& keep) {
    list.Clear();
    for (const auto& d : kZoneOrder) {
        const int f = b.m_byBlackKingFile + d[0], r = b.m_byBlackKingRank + d[1];
        if (!OnBoard(f, r)) continue;
        uint8_t attackers[40];
        const uint8_t n = b.ListWhiteAttackersOfSquareFlagged(uint8_t(f), uint8_t(r), attackers);
        for (uint8_t i = 0; i < n; ++i)
            if (attackers[i] < 64 && keep(b.m_aBoard[attackers[i]])) list.AddUnique(attackers[i]);
    }
    return list;
}

}  // namespace

// With the king on g8 the files are e to h and the ranks 6 and 7. With the king on e5 the box
// reaches down to the 2nd rank instead of the 3rd, so a pawn on d2 counts.
uint8_t CountWhitePawnsBelowBlackKing(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    const int low = std::max(1, kr == 4 ? 1 : kr - 2), high = std::min(6, kr + 1);
    return CountInBox(board, WHITE_PAWN, kf - 2, kf + 2, low, high);
}

// The box includes the king's own square, which needs no exception because it cannot hold a pawn.
uint8_t CountBlackPawnsNextToBlackKing(const TChessboard& board) {
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    return CountInBox(board, BLACK_PAWN, kf - 1, kf + 1, kr - 1, kr + 1);
}

// The king stays on its square during the attack tests, unlike in
// CountFreeSquaresTwoFromBlackKing, which lifts it first; the two counts can therefore differ on
// squares behind the king.
uint8_t CountFreeSquaresTwoStepsFromBlackKing(const TChessboard& board) {
    uint8_t n = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            // Keeps only the outer ring of the 5 by 5 box, at most 16 squares.
            if (std::max(std::abs(df), std::abs(dr)) != 2) continue;
            const int f = board.m_byBlackKingFile + df, r = board.m_byBlackKingRank + dr;
            // A square held by a white man still counts when White does not guard it.
            if (!OnBoard(f, r) || (board.m_aBoard[SquareOf(unsigned(f), unsigned(r))] & COLOUR_BLACK)) continue;
            n += !board.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r));
        }
    return n;
}

uint8_t CountWhitePawnsReadyToPromote(const TChessboard& board) {
    if (!board.m_aPieceCounts[PC_WP]) return 0;
    uint8_t n = 0;
    // Squares 48 to 55 are the 7th rank, so s + 8 is the promotion square straight ahead.
    for (int s = 48; s < 56; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7;
        // The file tests stop a capture from wrapping round the edge: for a7 (48), s + 7 would be
        // h7, and for h7 (55), s + 9 would be 64, off the board. A pawn with several ways to
        // promote still counts once.
        const bool take = (f > 0 && (board.m_aBoard[s + 7] & COLOUR_BLACK)) || (f < 7 && (board.m_aBoard[s + 9] & COLOUR_BLACK));
        n += !board.m_aBoard[s + 8] || take;
    }
    return n;
}

// Masking with 63 strips the flags instead of rejecting flagged entries, so here, unlike in
// ListZoneAttackers, flagged rooks count too.
uint8_t CountBlackRooksNearWhiteKing(const TChessboard& board) {
    TSmallSquareList rooks{};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = board.m_byWhiteKingFile + df, r = board.m_byWhiteKingRank + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            uint8_t attackers[40];
            const uint8_t n = board.ListBlackAttackersOfSquareWithXRay(uint8_t(f), uint8_t(r), attackers);
            for (uint8_t i = 0; i < n; ++i)
                if (board.m_aBoard[attackers[i] & 63] == BLACK_ROOK) rooks.AddUnique(attackers[i] & 63);
        }
    return rooks.m_byCount;
}

// Looks outwards from each neighbour, so the first man met decides and anything in between hides
// the rook. With the king on e8, a rook on d1 and the d-file otherwise empty, d7 and d8 both
// count, giving 2. Queens are not counted.
uint8_t CountBlackKingNeighboursOnWhiteRookLines(const TChessboard& board) {
    static constexpr int kLooks[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = board.m_byBlackKingFile + df, r = board.m_byBlackKingRank + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            for (const auto& d : kLooks) {
                const int s = FirstOccupied(board, f, r, d[0], d[1]);
                if (s >= 0 && board.m_aBoard[s] == WHITE_ROOK) {
                    ++n;
                    // One rook is enough; without the break a neighbour seen from two sides would
                    // count twice.
                    break;
                }
            }
        }
    return n;
}

TSmallSquareList& ListWhitePiecesAttackingBlackKingZone(const TChessboard& board, TSmallSquareList& list) {
    return ListZoneAttackers(board, list, [](uint8_t code) { return code != WHITE_PAWN; });
}

TSmallSquareList& ListWhiteLinePiecesAttackingBlackKingZone(const TChessboard& board, TSmallSquareList& list) {
    return ListZoneAttackers(board, list,
                             [](uint8_t code) { return code == WHITE_BISHOP || code == WHITE_ROOK || code == WHITE_QUEEN; });
}

// Stops at the first listed piece that can be taken; an empty list gives false. The capturer's
// square is filled in by the call but not used.
bool CanBlackCaptureListedPiece(const TChessboard& board, const TSmallSquareList& list) {
    for (uint8_t i = 0; i < list.m_byCount; ++i) {
        const uint8_t s = list.m_aSquares[i];
        uint8_t capturer;
        if (board.FindBlackNonKingPieceCapturingOnSquare(FileOf(s), RankOf(s), &capturer)) return true;
        if (KingDistance(s, board.BlackKingSquare()) == 1 && !board.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return true;
    }
    return false;
}

// Changes both the list and the heuristic flags of the board, and does nothing without a search
// context.
void RemoveDontLetFigureUnblockSquaresAt(TChessboard& board, const uint8_t* pair) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !board.m_pSearchContext) return;
    TSearchContext& c = *board.m_pSearchContext;
    if (!pair) {
        if (!(board.m_nHeuristics & SH_SEASNAKE)) return;
        pair = c.m_aSeaSnakeSquares;
    }
    // The index moves on only when nothing was removed, because the next entry is expected to
    // close up into slot i. The count is read afresh on each pass for the same reason, and i < 8
    // bounds the reads of the square array.
    for (uint8_t i = 0; i < c.m_byDLFUCount && i < 8;) {
        const uint8_t s = board.m_aDLFUBoardSquares[i];
        if (s != NO_SQUARE && (s == pair[0] || s == pair[1])) RemoveDontLetFigureUnblockSquare(board, i);
        else ++i;
    }
    if (!c.m_byDLFUCount) board.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
}
