// Checking moves of the black queen: whether the queen on a square has a
// pin-legal move onto a square that sees the white king along a clear line,
// and whether White cannot take it there.
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/promotion_races.h"
#include "engine/predicates/single_piece_reach.h"

using namespace core::detail;

namespace {

// The black queen on q has a pin-legal move onto a square that sees the
// white king (Safe: one where White cannot take it, the queen lifted). A
// direction ends after a white man and before a black one.
template <bool Safe>
bool HasQueenCheck(TChessboard& b, uint8_t q) {
    const int k = b.WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = (q & 7) + df, r = (q >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
                const int s = SquareOf(f, r);
                const uint8_t code = b.m_aBoard[s];
                if (code & COLOUR_BLACK) break;
                if (s != k && AreSquaresAligned(uint8_t(s), uint8_t(k)) && IsPathClear(b, s, k) &&
                    IsMovePinLegal<Side::Black>(b, q, s) &&
                    (!Safe || !CanWhiteCaptureOnSquareWithPieceLifted(b, uint8_t(f), uint8_t(r), q)))
                    return true;
                if (code) break;
            }
        }
    return false;
}

}  // namespace

bool CanBlackQueenGiveCheck(TChessboard& board, uint8_t square) { return HasQueenCheck<false>(board, square); }

bool CanBlackQueenGiveSafeCheck(TChessboard& board, uint8_t square) { return HasQueenCheck<true>(board, square); }
