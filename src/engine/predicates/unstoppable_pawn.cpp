// Whether a white pawn promotes whatever Black does: a race count in the
// manner of the rule of the square, in White's moves left, with special
// rules for a lone black knight and for a pawn that black pawns oppose.
// Figures still held on the SH_DONTLETFIGUREUNBLOCK list do not count as
// free defenders.
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/predicates/pawn_structure.h"
#include "engine/predicates/unstoppable_pawn.h"

using namespace core::detail;

namespace {

int FreeBlackFigures(TChessboard& b) {
    const uint8_t* pc = b.m_aPieceCounts;
    const int n = pc[PC_BQ] - CountHeldListedBlackQueens(b) + pc[PC_BR] - CountHeldListedBlackRooks(b) +
                  pc[PC_BB] - CountHeldListedBlackBishops(b) + pc[PC_BN] - CountHeldListedBlackKnights(b);
    return static_cast<int8_t>(n);
}

int FirstWhiteBishopSquare(const TChessboard& b) {
    if (b.m_bPieceSquaresTracked && b.m_aPieceCounts[PC_WB]) return b.m_aWhiteBishopSquares[0];
    return FirstSquareHolding(b, WHITE_BISHOP);
}

int SquareShade(int square) { return (FileOf(square) + RankOf(square)) & 1; }

// `freeFiguresAllowed`: the race runs against at most that many free black
// figures (0 for the plain test, 1 for its tolerant twin).
bool CanWhitePawnPromoteT(TChessboard& b, uint8_t pawn, int freeFiguresAllowed) {
    const int f = FileOf(pawn), r = RankOf(pawn);
    const uint8_t* pc = b.m_aPieceCounts;
    // 1. One step from the last rank: straight on, or taking beside.
    if (r == 6) {
        if (!b.m_aBoard[pawn + 8] && !b.IsSquareAttackedByBlack(uint8_t(f), 7)) return true;
        for (const int tf : {f - 1, f + 1}) {
            if (tf < 0 || tf > 7) continue;
            if ((b.m_aBoard[SquareOf(tf, 7)] & COLOUR_BLACK) && !b.IsSquareAttackedByBlack(uint8_t(tf), 7)) return true;
        }
    }
    const int plies = b.m_shPliesLeft;
    const int movesLeft = (plies + 1) / 2;
    const bool opposed = IsWhitePawnBlockedOrOpposed(b, uint8_t(f), uint8_t(r));
    const bool kingInFront = b.m_byBlackKingRank > r && std::abs(int(b.m_byBlackKingFile) - f) <= 1;
    // 2. The race.
    if (FreeBlackFigures(b) <= freeFiguresAllowed && !opposed) {
        if (b.m_byBlackKingRank < r) return 7 - r <= movesLeft;
        const int whiteFigures = pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN];
        const int even = (plies + 1) & ~1;
        if (whiteFigures > 0 && KingDistance(b.WhiteKingSquare(), pawn) < even / 3) {
            const int moves = kingInFront ? (plies + 1) / 4 : movesLeft;
            if (7 - r <= moves) return true;
        }
    }
    // 3. Only a lone knight may stand against the pawn.
    if (pc[PC_BQ] || pc[PC_BR] || pc[PC_BB] || pc[PC_BN] > 1) return false;
    const int half = std::min(movesLeft, 127) / 2;
    const int t = std::max(0, 7 - half);
    if (r < t + (kingInFront ? 1 : 0)) return false;
    // 4.
    if (!opposed) return true;
    // 5. An opposed pawn needs two white figures and no black one.
    if (pc[PC_WQ] + pc[PC_WR] + pc[PC_WB] + pc[PC_WN] <= 1 || pc[PC_BN] || r < t + 2) return false;
    // 6.
    if (f >= 2 && f <= 5 && CountBlackPawnsAheadOfWhitePawn(b, uint8_t(f), uint8_t(r)) <= 1) return true;
    // 7.
    const int w = pc[PC_WQ] + pc[PC_WR] + pc[PC_WN];
    if (w >= 2) return true;
    if (w == 0 || !pc[PC_WB]) return false;
    // 8.
    if (pc[PC_WB] >= 2 && HasWhiteBishopPair(b)) return true;
    // 9. A lone bishop must reach the black pawns that can meet the pawn.
    const int bishop = FirstWhiteBishopSquare(b);
    if (bishop < 0) return false;
    for (int s = r * 8; s < 64; ++s)
        if (b.m_aBoard[s] == BLACK_PAWN && std::abs(FileOf(s) - f) <= 1 && SquareShade(s) != SquareShade(bishop))
            return false;
    return true;
}

}  // namespace

bool CanWhitePawnPromote(TChessboard& board, uint8_t square) { return CanWhitePawnPromoteT(board, square, 0); }

bool CanWhitePawnPromoteAgainstOneFigure(TChessboard& board, uint8_t square) {
    return CanWhitePawnPromoteT(board, square, 1);
}

bool HasWhiteBishopPair(const TChessboard& board) {
    if (board.m_aPieceCounts[PC_WB] < 2) return false;
    bool shade[2] = {false, false};
    if (board.m_bPieceSquaresTracked) {
        shade[SquareShade(board.m_aWhiteBishopSquares[0])] = shade[SquareShade(board.m_aWhiteBishopSquares[1])] = true;
    } else {
        for (int s = 0; s < 64; ++s)
            if (board.m_aBoard[s] == WHITE_BISHOP) shade[SquareShade(s)] = true;
    }
    return shade[0] && shade[1];
}
