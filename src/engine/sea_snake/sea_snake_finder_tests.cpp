// Tests the sea-snake finder asks of a start position: whether the position
// is worth the search at all, how many safe moves the single mobile black
// figure has, whether one piece alone stops a short mate, and where the
// white king can triangulate far from the black king.
#include <cstdlib>

#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/line_screens.h"
#include "engine/predicates/detail/probes.h"
#include "engine/sea_snake/detail/sea_snake_shape.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/ordering/reply_strength.h"
#include "engine/predicates/safe_black_moves_after_pass.h"
#include "engine/sea_snake/sea_snake_finder_tests.h"
#include "engine/run/search_context.h"
#include "engine/predicates/unstoppable_pawns.h"
#include "engine/mate/mate_search.h"
#include "engine/predicates/check_answers.h"

using namespace core::detail;

namespace {

// s on a line of the white king with only empty squares between, and a
// black slider of the line's kind first beyond s.
bool IsScreeningBlackSliderFromWhiteKing(const TChessboard& b, int s) {
    // The ray goes on from s, away from the king. With the king on e1 and s on e4, fd is 0 and rd
    // is 3, so the step is (0, 1) and the first piece from e5 upwards must be a rook or queen.
    const int k = b.WhiteKingSquare();
    const int fd = (s & 7) - (k & 7), rd = (s >> 3) - (k >> 3);
    if (s == k || !(fd == 0 || rd == 0 || std::abs(fd) == std::abs(rd)) || !IsPathClear(b, k, s)) return false;
    const int df = SignOf(fd), dr = SignOf(rd);
    return (df == 0 || dr == 0) ? b.IsBlackRookOrQueenFirstOnRay(s & 7, s >> 3, df, dr)
                                : b.IsBlackBishopOrQueenFirstOnRay(s & 7, s >> 3, df, dr);
}

}  // namespace

bool IsSeaSnakeCandidatePosition(TChessboard& board) {
    if (board.m_shPliesLeft < 15) return false;
    if (!HasMinorPieceOrPawn(board)) return false;
    if (CountWhiteKingFlights(board) == 0) return false;
    if (!board.IsWhiteToMove() && !AreBlackKingFlightsNarrow(board, board.m_chBlackChecker >= 0 ? 0 : 1)) return false;
    if (HasUnstoppableBlackPawn(board)) return false;
    const uint8_t mobile = CountAndNoteLegallyMobileBlackFigures(board);
    if (mobile != 1 && mobile != 2) return false;
    // Reads the square noted in the context, so it has to come after
    // CountAndNoteLegallyMobileBlackFigures. A lone figure with three or more safe moves rules the
    // position out; with White to move and in check, or without a context, this limit is not
    // applied.
    if (mobile == 1 && (!board.IsWhiteToMove() || board.m_chWhiteChecker < 0) && board.m_pSearchContext &&
        CountSafeMovesOfNotedBlackFigure(board, board.m_pSearchContext->m_byMobileBlackFigureSquare) > 2)
        return false;
    if (AreWhiteKingMovesAnsweredByCheck(board)) return false;
    return CountBlackFiguresWithNonLosingMateFreeMove(board) <= 3;
}

uint8_t CountSafeMovesOfNotedBlackFigure(TChessboard& board, uint8_t square) {
    if (!board.IsWhiteToMove()) return CountSafeMovesOfBlackPiece(board, square);
    if (board.m_chWhiteChecker < 0) {
        TChessboard* pass = PlayWhitePass(board);
        return pass ? CountSafeMovesOfBlackPiece(*pass, square) : 0;
    }
    TMove evasions[kMoveRoom];
    const uint8_t n = board.GenerateWhiteCheckEvasions(evasions);
    // Evasions without a child position are skipped, and the first that takes the figure or leaves
    // it no safe move settles the answer. A 1 therefore only says that no evasion did so; it is
    // not a number of moves.
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(board, evasions[i], result);
        if (!after) continue;
        // The target comparison comes first, so the count is not asked about a square where a
        // white piece now stands.
        if (evasions[i].m_byTo == square || CountSafeMovesOfBlackPiece(*after, square) == 0) return 0;
    }
    return 1;
}

uint8_t DoesRemovingPieceAllowShortMate(TChessboard& board, uint8_t square) {
    if (board.m_chBlackChecker >= 0) return 255;
    if (WhiteSliderBehind(board, board.BlackKingSquare(), square) >= 0) return 255;
    if (IsScreeningBlackSliderFromWhiteKing(board, square)) return 0;
    // Both line tests above need the piece still in place, so it is lifted only here, and it has
    // to stay off until the mate probe is done.
    TLiftedPiece lifted(board, square);
    const uint32_t heuristics = board.m_nHeuristics, params = board.m_nHeurParams;
    board.m_nHeuristics = 0;
    board.m_nHeurParams = 0;
    bool mate = false;
    if (board.m_shPliesLeft == 1) {
        mate = IsMateInOne(board);
    } else if (board.m_shPliesLeft <= 3) {
        // Two or three half-moves left suffice for the mate in two. A longer budget is cut to 3 on
        // a child copy instead, which leaves the board's own m_shPliesLeft alone; without a copy
        // the answer is 0.
        mate = IsMateInTwo(board);
    } else if (TChessboard* copy = PrepareChild(board)) {
        // Gives the copy the same predecessor as the board, since no move lies between the two.
        copy->m_pParent = board.m_pParent;
        copy->m_shPliesLeft = 3;
        mate = IsMateInTwo(*copy);
    }
    board.m_nHeuristics = heuristics;
    board.m_nHeurParams = params;
    return mate ? 1 : 0;
}

uint8_t FindTriangulationSquare(TChessboard& board) {
    const uint8_t bk = board.BlackKingSquare();
    if (KingDistance(board.WhiteKingSquare(), bk) > 3) return NO_SQUARE;
    bool safe[64];
    for (int s = 0; s < 64; ++s) safe[s] = !board.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
    auto marked = [&](int f, int r) { return OnBoard(f, r) && safe[SquareOf(f, r)]; };
    uint8_t remembered = NO_SQUARE;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            const uint8_t s = SquareOf(f, r);
            // Only the corner returned must be empty; the other two corners need only be free of
            // black attack.
            if (!safe[s] || board.m_aBoard[s] || KingDistance(s, bk) < 4) continue;
            // Two marked neighbours next to each other close a triangle.
            bool triangle = false;
            for (int df1 = -1; df1 <= 1 && !triangle; ++df1)
                for (int dr1 = -1; dr1 <= 1 && !triangle; ++dr1) {
                    if ((!df1 && !dr1) || !marked(f + df1, r + dr1)) continue;
                    for (int df2 = -1; df2 <= 1 && !triangle; ++df2)
                        for (int dr2 = -1; dr2 <= 1 && !triangle; ++dr2) {
                            if ((!df2 && !dr2) || (df1 == df2 && dr1 == dr2) || !marked(f + df2, r + dr2)) continue;
                            // From e4, d5 is (-1, 1) and e5 is (0, 1): the offsets differ by 1 and
                            // 0, so the king can go round. d5 and f5 differ by 2 files and do not
                            // touch.
                            triangle = std::abs(df1 - df2) <= 1 && std::abs(dr1 - dr2) <= 1;
                        }
                }
            if (!triangle) continue;
            // An unguarded square wins at once, in the order a1, a2 ... h8; the first guarded one
            // is kept as second choice.
            if (!HasBlackPieceGuardingSquare(board, uint8_t(f), uint8_t(r))) return s;
            if (remembered == NO_SQUARE) remembered = s;
        }
    return remembered;
}
