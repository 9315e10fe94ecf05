// Cheap pawn-structure scans: black pawns on a file or ahead of a white
// pawn, the black king by its own advanced pawn, and whether a step of the
// white king would let a black pawn run.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/pawn_structure.h"
#include "engine/predicates/white_guard_tests.h"

using namespace core::detail;

bool HasBlackPawnOnFile(const TChessboard& board, uint8_t file) {
    // Ranks count from 0, and pawns stand only on ranks 1 to 6, so the scan leaves out both end
    // ranks.
    if (!board.m_aPieceCounts[PC_BP]) return false;
    for (int r = 1; r <= 6; ++r)
        if (board.m_aBoard[SquareOf(file, r)] == BLACK_PAWN) return true;
    return false;
}

uint8_t CountBlackPawnsAheadOnFileAndNeighbours(const TChessboard& b, uint8_t file, uint8_t rank) {
    uint8_t n = 0;
    for (int i = rank + 1; i < 7; ++i) {
        if (b.m_aBoard[SquareOf(file, i)] == BLACK_PAWN) ++n;
        // Neighbour files start one rank later than the pawn's own file: from rank 3, the own file
        // is read on 4 to 6 and the neighbours on 5 and 6. A black pawn diagonally adjacent in
        // front is therefore not counted.
        if (i > rank + 1) {
            if (file > 0 && b.m_aBoard[SquareOf(file - 1, i)] == BLACK_PAWN) ++n;
            if (file < 7 && b.m_aBoard[SquareOf(file + 1, i)] == BLACK_PAWN) ++n;
        }
    }
    return n;
}

// Unlike the count above, neighbour files are read from the very next rank, so a pawn that could
// be captured at once also answers true.
bool IsWhitePawnBlockedOrOpposed(const TChessboard& board, uint8_t file, uint8_t rank) {
    if (rank >= 6) return false;
    for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f)
        for (int r = rank + 1; r <= 6; ++r)
            if (board.m_aBoard[SquareOf(f, r)] == BLACK_PAWN) return true;
    return false;
}

bool IsBlackKingNearOwnAdvancedPawn(const TChessboard& board) {
    // Nothing is lost here: from rank 4 a pawn on rank 2 is at least two away, and distance two
    // counts only for pawns on rank 1 or lower.
    if (board.m_byBlackKingRank >= 4) return false;
    const uint8_t k = board.BlackKingSquare();
    for (int s = 0; s < 24; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        const int d = KingDistance(uint8_t(s), k);
        if (d < 2) return true;
        if (d == 2 && s < 16 &&
            (board.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) || !board.IsSquareAttackedByWhite(FileOf(s), RankOf(s))))
            return true;
    }
    return false;
}

bool DoesWhiteKingStepReleaseBlackPawn(TChessboard& board, uint8_t square) {
    const int q = square, g = board.WhiteKingSquare();
    for (int p = 8; p < 24; ++p) {
        if (board.m_aBoard[p] != BLACK_PAWN) continue;
        const bool third = p >= 16;
        // A pawn on 17 gets b1 = 9 and b2 = 1; one on 10 gets b1 = 2 and b2 = -1, so each use of
        // b2 must be guarded by third.
        const int b1 = p - 8, b2 = third ? p - 16 : -1;
        // The white king counts as empty because the step may take him off the pawn's path.
        const auto freeSquare = [&](int s) { return board.m_aBoard[s] == 0 || board.m_aBoard[s] == WHITE_KING; };
        if (!freeSquare(b1) || (third && !freeSquare(b2))) continue;
        bool held;
        // With no step to play, the king is lifted for this test and back for the later ones,
        // which shows whether he screens b1 from his own pieces.
        if (q == g) {
            held = WithSquareEmptied(board, uint8_t(g),
                                     [&] { return board.IsSquareAttackedByWhiteScan(FileOf(b1), RankOf(b1)); });
        } else {
            held = board.IsSquareAttackedByWhite(FileOf(b1), RankOf(b1));
        }
        // A pawn White does not hold beforehand cannot be released by the step.
        if (!held) continue;
        const TChessboard saved = board;
        if (q != g) {
            board.m_aBoard[q] = WHITE_KING;
            board.m_aBoard[g] = 0;
            board.m_byWhiteKingFile = FileOf(q);
            board.m_byWhiteKingRank = RankOf(q);
            // The stored checker belonged to the king's old square.
            board.m_chWhiteChecker = -1;
        }
        const bool runs = !((third && board.IsSquareAttackedByWhite(FileOf(b2), RankOf(b2))) ||
                            board.IsSquareAttackedByWhite(FileOf(b1), RankOf(b1)) ||
                            (third && CanWhiteMoveToGuardSquare(board, FileOf(b2), RankOf(b2))));
        // Restore before returning, since the caller's board was changed in place.
        board = saved;
        if (runs) return true;
    }
    return false;
}
