// White pawns on their way to the last rank: pawns that promote (in time,
// or away from the black king), a file free of blockers and of black pawn
// guards, promotions whose new piece Black cannot take (also when it checks
// along a line), and the pawns on the 7th rank. A piece lifted for a test
// is put back before the answer.
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/unstoppable_pawn.h"
#include "engine/predicates/white_promotion_paths.h"

using namespace core::detail;

namespace {

// Runs test() with the piece on `square` lifted (counts and tracked squares
// kept) and puts it back.
template <class Test>
bool WithPieceOff(TChessboard& b, uint8_t square, Test&& test) {
    const uint8_t code = b.m_aBoard[square];
    if (!code) return test();
    LiftPiece(b, square);
    const bool result = test();
    b.SetPiece(square, code);
    return result;
}

// Steps 1 and 2 of both promotion tests: in check only onto the checker,
// and no move off a pin line.
bool MayPromote(const TChessboard& b, uint8_t from, uint8_t to) {
    if (b.m_chWhiteChecker >= 0 && b.m_chWhiteChecker != to) return false;
    return IsMovePinLegal<Side::White>(b, from, to);
}

// With the pawn lifted: no black man but the king takes on `to`, and the
// king only where White covers the square.
bool IsNewPieceUntakeable(const TChessboard& b, uint8_t to) {
    uint8_t square;
    if (b.FindBlackNonKingPieceCapturingOnSquare(FileOf(to), RankOf(to), &square)) return false;
    return KingDistance(to, b.BlackKingSquare()) != 1 || b.IsSquareAttackedByWhite(FileOf(to), RankOf(to));
}

// A promoting pawn counts as away from the black king when it is more than
// two files off, or above the king's rank, or level with it two files off
// and either on the 7th rank or with the square ahead of the midway file
// covered twice.
bool IsPawnAwayFromBlackKing(const TChessboard& b, uint8_t pawn) {
    const int pf = FileOf(pawn), pr = RankOf(pawn), kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int d = std::abs(pf - kf);
    if (d > 2) return true;
    if (pr > kr) return true;
    if (pr < kr || d == 1) return false;
    if (pr == 6) return true;
    uint8_t attackers[64];
    return b.ListWhiteAttackersOfSquareFlagged(uint8_t((kf + pf) / 2), uint8_t(pr + 1), attackers) >= 2;
}

}  // namespace

bool HasWhitePawnPromotingInTime(TChessboard& board) {
    if (!board.m_aPieceCounts[PC_WP]) return false;
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN) continue;
        const uint8_t r = RankOf(s);
        if (IsWhitePassedPawnUnstoppable(board, FileOf(s), r) && board.m_shPliesLeft / 2 + 1 >= 7 - r) return true;
    }
    return false;
}

bool HasPromotingWhitePawn(TChessboard& board, uint8_t* awayFlag) {
    if (!board.m_aPieceCounts[PC_WP]) return false;
    if (awayFlag) *awayFlag = 1;
    bool found = false;
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != WHITE_PAWN || !CanWhitePawnPromote(board, s)) continue;
        if (!awayFlag) return true;
        if (IsPawnAwayFromBlackKing(board, s)) {
            *awayFlag = 0;
            return true;
        }
        found = true;
    }
    return found;
}

bool IsWhitePawnPathFreeWithPieceLifted(TChessboard& board, uint8_t pawn, uint8_t lifted) {
    const int f = pawn & 7;
    return WithPieceOff(board, lifted, [&] {
        for (int r = (pawn >> 3) + 1; r <= 6; ++r) {
            const uint8_t on = board.m_aBoard[SquareOf(f, r)];
            if ((on & KIND_MASK) == KIND_PAWN) return false;
            // A black pawn beside the path square guards the one below it.
            const bool left = f > 0 && board.m_aBoard[SquareOf(f - 1, r)] == BLACK_PAWN;
            const bool right = f < 7 && board.m_aBoard[SquareOf(f + 1, r)] == BLACK_PAWN;
            if (left || right) return false;
        }
        return true;
    });
}

bool IsWhitePromotionSafe(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (!MayPromote(board, from, to)) return false;
    return WithPieceOff(board, from, [&] { return IsNewPieceUntakeable(board, to); });
}

bool IsWhitePromotionLineCheckSafe(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank), k = board.BlackKingSquare();
    if (!MayPromote(board, from, to) || !AreSquaresAligned(to, k)) return false;
    return WithPieceOff(board, from, [&] { return IsPathClear(board, to, k) && IsNewPieceUntakeable(board, to); });
}

uint8_t CountWhitePawnsOnSeventhRank(const TChessboard& board) {
    if (!board.m_aPieceCounts[PC_WP]) return 0;
    uint8_t n = 0;
    for (int s = 48; s < 56; ++s) n += board.m_aBoard[s] == WHITE_PAWN;
    return n;
}
