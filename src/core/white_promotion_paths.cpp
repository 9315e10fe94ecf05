// White pawns on their way to the last rank: a file free of blockers and of
// black pawn guards, promotions whose new piece Black cannot take (also
// when it checks along a line), and the pawns on the 7th rank. A piece
// lifted for a test is put back before the answer.
#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/geometry.h"

using namespace core::detail;

namespace {

// Runs test() with the piece on `square` lifted (counts and tracked squares
// kept) and puts it back.
template <class Test>
bool WithPieceOff(TChessboard& b, uint8_t square, Test&& test) {
    const uint8_t code = b.m_aBoard[square];
    if (!code) return test();
    b.LiftPiece(square);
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

}  // namespace

bool TChessboard::IsWhitePawnPathFreeWithPieceLifted(uint8_t pawn, uint8_t lifted) {
    const int f = pawn & 7;
    return WithPieceOff(*this, lifted, [&] {
        for (int r = (pawn >> 3) + 1; r <= 6; ++r) {
            const uint8_t on = m_aBoard[SquareOf(f, r)];
            if ((on & KIND_MASK) == KIND_PAWN) return false;
            // A black pawn beside the path square guards the one below it.
            const bool left = f > 0 && m_aBoard[SquareOf(f - 1, r)] == BLACK_PAWN;
            const bool right = f < 7 && m_aBoard[SquareOf(f + 1, r)] == BLACK_PAWN;
            if (left || right) return false;
        }
        return true;
    });
}

bool TChessboard::IsWhitePromotionSafe(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    if (!MayPromote(*this, from, to)) return false;
    return WithPieceOff(*this, from, [&] { return IsNewPieceUntakeable(*this, to); });
}

bool TChessboard::IsWhitePromotionLineCheckSafe(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank) {
    const uint8_t from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank), k = BlackKingSquare();
    if (!MayPromote(*this, from, to) || !AreSquaresAligned(to, k)) return false;
    return WithPieceOff(*this, from, [&] { return IsPathClear(*this, to, k) && IsNewPieceUntakeable(*this, to); });
}

uint8_t TChessboard::CountWhitePawnsOnSeventhRank() const {
    if (!m_aPieceCounts[PC_WP]) return 0;
    uint8_t n = 0;
    for (int s = 48; s < 56; ++s) n += m_aBoard[s] == WHITE_PAWN;
    return n;
}
