// Defence questions of the reply ordering: can Black defend a square (bring
// a guard, or move the threatened piece to safety), the same after a piece
// is shifted for a trial, can White bring another man onto a square, and
// what a white pawn on the seventh rank gains by promoting at once.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_defence.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/moves_to_square.h"

using namespace core::detail;

bool core::detail::CanWhiteTakeBlackMoverOn(TChessboard& b, uint8_t from, uint8_t to) {
    TLiftedPiece mover(b, from);
    const uint8_t tf = FileOf(to), tr = RankOf(to);
    uint8_t taker;
    if (b.FindWhiteNonKingPieceCapturingOnSquare(tf, tr, &taker)) return true;
    return IsNextToWhiteKing(b, to) && !b.IsSquareAttackedByBlack(tf, tr);
}

namespace {

// A black pawn that can still move along a pin to its king: on the king's
// file with the square in front empty, or diagonally below the king where
// its capture keeps to that diagonal (the king on the b- or g-file, or a
// white man to take further down).
bool MayPawnSkipPinTest(const TChessboard& b, int i) {
    const int k = b.BlackKingSquare(), kf = k & 7;
    if ((i & 7) == kf && i >= 8 && b.m_aBoard[i - 8] == NO_PIECE) return true;
    if (kf != 0 && i == k - 9 && (kf == 1 || (i >= 9 && (b.m_aBoard[i - 9] & COLOUR_WHITE)))) return true;
    if (kf != 7 && i == k - 7 && (kf == 6 || (i >= 7 && (b.m_aBoard[i - 7] & COLOUR_WHITE)))) return true;
    return false;
}

// White cannot simply take the black piece once it has gone from `from` to
// `to`: no white man but the king takes there, and next to the white king
// Black still covers `to` with `from` empty.
bool LandsSafely(TChessboard& b, uint8_t from, uint8_t to) {
    const uint8_t tf = FileOf(to), tr = RankOf(to);
    uint8_t taker;
    const bool taken = WithPieceLifted(b, from, [&] { return b.FindWhiteNonKingPieceCapturingOnSquare(tf, tr, &taker); });
    if (taken) return false;
    if (!IsNextToWhiteKing(b, to)) return true;
    return WithSquareEmptied(b, from, [&] { return b.IsSquareAttackedByBlack(tf, tr); });
}

}  // namespace

bool HasSafeBlackMoveForSquare(TChessboard& b, uint8_t file, uint8_t rank) {
    const uint8_t s = SquareOf(file, rank);
    TMove moves[kMoveRoom];
    for (int i = 0; i < 64; ++i) {
        const uint8_t code = b.m_aBoard[i];
        if (!(code & COLOUR_BLACK)) continue;
        uint8_t n;
        if (i == s) {
            if (code == BLACK_PAWN) continue;
            n = b.FilterLegalBlackMoves(moves, b.GenerateBlackPieceMoves(uint8_t(i), moves));
        } else {
            const bool pinTest = code != BLACK_KING && !(code == BLACK_PAWN && MayPawnSkipPinTest(b, i));
            if (pinTest && b.IsBlackPieceFrozenByPin(FileOf(uint8_t(i)), RankOf(uint8_t(i)))) continue;
            n = GenerateBlackPieceMovesToGuardSquare(b, uint8_t(i), s, moves);
        }
        for (uint8_t j = 0; j < n; ++j)
            if (LandsSafely(b, moves[j].m_byFrom, moves[j].m_byTo)) return true;
    }
    return false;
}

bool CanBlackDefendSquareAfterShift(TChessboard& b, uint8_t asked, uint8_t from, uint8_t to) {
    if (from == to) return CanBlackDefendPieceOnSquare(b, FileOf(asked), RankOf(asked));
    // The shifted piece keeps its kind (a pawn reaching the last rank is not
    // promoted): the shift only moves material.
    const uint8_t kind = b.m_aBoard[from] & KIND_MASK;
    TTemporaryPieceMove shift(b, from, to, kind);
    return CanBlackDefendPieceOnSquare(b, FileOf(asked), RankOf(asked));
}

bool HasWhiteMoveToSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    const uint8_t s = SquareOf(file, rank);
    const uint8_t code = board.m_aBoard[s];
    if (code == WHITE_KING) return false;
    TMove moves[kMoveRoom];
    if (!(code & COLOUR_WHITE)) return GenerateWhiteMovesToSquare(board, s, moves) != 0;
    // The man standing there is left out: the square counts as empty.
    TLiftedPiece lifted(board, s);
    return GenerateWhiteMovesToSquare(board, s, moves) != 0;
}

int16_t AnalyzeSeventhRankWhitePawns(TChessboard& board) {
    if (board.m_aPieceCounts[PC_WP] == 0) return 0;
    int16_t best = 0;
    TMove moves[kMoveRoom];
    for (uint8_t q = 56; q < 64 && best < 9; ++q) {
        const uint8_t f = FileOf(q);
        const bool pawnBelow = board.m_aBoard[q - 8] == WHITE_PAWN || (f > 0 && board.m_aBoard[q - 9] == WHITE_PAWN) ||
                               (f < 7 && board.m_aBoard[q - 7] == WHITE_PAWN);
        if (!pawnBelow || (board.m_aBoard[q] & COLOUR_WHITE)) continue;
        const uint8_t n = GenerateWhiteMovesToSquare(board, q, moves);
        for (uint8_t i = 0; i < n; ++i) {
            const TMove& m = moves[i];
            if (board.m_aBoard[m.m_byFrom] != WHITE_PAWN || (m.m_byPromotion & KIND_MASK) != KIND_QUEEN) continue;
            const int16_t taken = PieceValueByKind[board.m_aBoard[q] & KIND_MASK];
            TTemporaryPieceMove promotion(board, m.m_byFrom, q, KIND_QUEEN);
            int16_t gain;
            if (!board.IsSquareAttackedByBlack(f, 7))
                gain = 9;  // the new queen stays
            else if (taken)
                gain = taken;  // the queen is lost, what it took is kept
            else
                gain = board.IsSquareAttackedByWhite(f, 7) ? 1 : 0;  // Black's taker is lost in return
            best = std::max(best, gain);
        }
    }
    return best;
}

bool CanBlackPieceReachSquareInTime(TChessboard& board, uint8_t knight, uint8_t square) {
    if (knight == square) return false;
    const int tf = FileOf(square), tr = RankOf(square);
    const uint8_t cls = KnightJumpRowIndex[knight];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const uint8_t j = uint8_t(knight + KnightJumpRows[cls][i]);
        if (KingDistance(j, square) > KingDistance(knight, square) || (board.m_aBoard[j] & COLOUR_BLACK)) continue;
        if (board.IsAttackedByWhiteWithSquareLifted(FileOf(j), RankOf(j), knight)) continue;
        // Near the path ahead of the pawn the knight is in time.
        if (std::abs(FileOf(j) - tf) <= 2 && RankOf(j) >= tr) return true;
        // Otherwise the pawn steps on while the knight follows it.
        if (tr < 7) {
            TTemporaryPieceMove jump(board, knight, j, KIND_KNIGHT);
            if (CanBlackPieceReachSquareInTime(board, j, uint8_t(square + 8))) return true;
        }
    }
    return false;
}
