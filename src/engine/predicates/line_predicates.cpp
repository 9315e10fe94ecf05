/*
 * Answers small questions about lines, files and boxes of squares for the move tests. A white man
 * is asked whether it can step off a given line, with pawns and line pieces going through a shared
 * pin check and the king through an attack test of his own. A black man is asked by collecting its
 * moves off the line and testing White's capture after each. The remaining scans look for attacked
 * squares or pawns along files and for an unattacked square between two others. The pin check
 * reads the stored white king file and rank, so these must match the board.
 */
#include "engine/predicates/line_predicates.h"

#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/moves_off_line.h"
#include "engine/run/search_context.h"

namespace {

bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// A step (sf, sr) of the piece on (f, r) keeps the own king safe from a pin.
bool PinAllows(const TChessboard& b, int f, int r, int sf, int sr) {
    // Off the king's lines no pin is possible, and a step along the king's line keeps the shield.
    // With the king on e1 and a piece on e4, the step (0, 1) gives 0 and passes, while (1, 0)
    // gives 3 and the pin is asked.
    const int vf = f - b.m_byWhiteKingFile, vr = r - b.m_byWhiteKingRank;
    if (!(vf == 0 || vr == 0 || std::abs(vf) == std::abs(vr))) return true;
    if (sf * vr - sr * vf == 0) return true;
    return !b.IsPinnedToWhiteKing(uint8_t(f), uint8_t(r));
}

// Files (or ranks) of the box: the span of the two, or one either side of
// a shared one, kept on the board.
void Span(int x, int y, int& lo, int& hi) {
    // 2 and 5 give 2 to 5; a shared 3 gives 2 to 4; a shared 0 gives 0 to 1.
    lo = std::min(x, y);
    hi = std::max(x, y);
    if (lo == hi) {
        lo = std::max(lo - 1, 0);
        hi = std::min(hi + 1, 7);
        if (x == 0) hi = 1;
        if (x == 7) lo = 6;
    }
}

}  // namespace

bool CanWhitePieceMoveOffLine(TChessboard& b, uint8_t file, uint8_t rank, int8_t dx, int8_t dy) {
    const uint8_t code = b.m_aBoard[rank * 8 + file];
    if (code < 0x41 || code > 0x50) return false;
    const uint8_t kind = code & KIND_MASK;
    // The line runs both ways, so a step against (dx, dy) stays on it as well.
    auto excluded = [&](int i, int j) { return (i == dx && j == dy) || (i == -dx && j == -dy); };
    // No knight jump stays on a rank, file or diagonal, so any legal one will do.
    if (kind == KIND_KNIGHT) return CanWhiteKnightMoveLegally(b, file, rank);
    if (kind == KIND_KING) {
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const int f = file + i, r = rank + j;
                if ((i == 0 && j == 0) || excluded(i, j) || !OnBoard(f, r) || (b.m_aBoard[r * 8 + f] & COLOUR_WHITE)) continue;
                // The king is lifted so that he does not shield the square behind him from a black
                // line piece, and is put back before any return.
                b.m_aBoard[rank * 8 + file] = NO_PIECE;
                const bool attacked = b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r));
                b.m_aBoard[rank * 8 + file] = code;
                if (!attacked) return true;
            }
        return false;
    }
    if (kind == KIND_PAWN) {
        if (rank >= 7) return false;
        const int up = (rank + 1) * 8;
        // On a file line, dx = 0, the push stays on the line. A double step needs this same square
        // empty, so testing one step is enough.
        if (dx != 0 && b.m_aBoard[up + file] == NO_PIECE && PinAllows(b, file, rank, 0, 1)) return true;
        if (file > 0 && (b.m_aBoard[up + file - 1] & COLOUR_BLACK) && !((dx == -1 && dy == 1) || (dx == 1 && dy == -1)) &&
            PinAllows(b, file, rank, -1, 1))
            return true;
        if (file < 7 && (b.m_aBoard[up + file + 1] & COLOUR_BLACK) && !((dx == 1 && dy == 1) || (dx == -1 && dy == -1)) &&
            PinAllows(b, file, rank, 1, 1))
            return true;
        return false;
    }
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            if (i == 0 && j == 0) continue;
            const bool diagonal = i != 0 && j != 0;
            if ((diagonal && !(kind & KIND_BISHOP)) || (!diagonal && !(kind & KIND_ROOK)) || excluded(i, j)) continue;
            // The neighbouring square decides: if it is empty or holds a black man, a move that
            // way exists, and squares further on add nothing.
            const int f = file + i, r = rank + j;
            if (!OnBoard(f, r) || (b.m_aBoard[r * 8 + f] & COLOUR_WHITE)) continue;
            if (PinAllows(b, file, rank, i, j)) return true;
        }
    return false;
}

bool CanBlackPieceLeaveLineUncaptured(TChessboard& b, uint8_t file, uint8_t rank, int8_t dx, int8_t dy, uint8_t square) {
    TMove moves[64];
    // The square tested for a white capture stays the same for every move. No moves at all gives
    // false.
    const uint8_t n = CollectBlackPieceMovesOffLine(b, file, rank, dx, dy, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (!CanWhiteCaptureOnSquareAfterMove(b, square, moves[i])) return true;
    return false;
}

bool IsFileAboveAttackedByBlack(const TChessboard& b, uint8_t file, uint8_t rank) {
    // Neither the given rank nor the top one is tested, so a rank of 6 or more gives false.
    for (int r = 6; r > rank; --r)
        if (b.IsSquareAttackedByBlack(file, uint8_t(r))) return true;
    return false;
}

bool HasWhitePawnBelowOnFile(const TChessboard& b, uint8_t file, uint8_t n) {
    // n is exclusive: 3 looks at ranks 0 to 2, and 0 finds nothing.
    for (int r = 0; r < n && r < 8; ++r)
        if (b.m_aBoard[r * 8 + file] == WHITE_PAWN) return true;
    return false;
}

bool HasBlackPawnAheadOnFile(const TChessboard& b, uint8_t file, uint8_t rank) {
    for (int r = rank + 1; r <= 6; ++r)
        if (b.m_aBoard[r * 8 + file] == BLACK_PAWN) return true;
    return false;
}

bool HasBlackPawnAheadNearFile(const TChessboard& b, uint8_t file, uint8_t rank) {
    // Clamped at the edges: file 0 looks at files 0 and 1.
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
        if (HasBlackPawnAheadOnFile(b, uint8_t(f), rank)) return true;
    return false;
}

uint8_t FindUnattackedSquareInBox(const TChessboard& b, uint8_t a, uint8_t c) {
    int f0, f1, r0, r1;
    Span(FileOf(a), FileOf(c), f0, f1);
    Span(RankOf(a), RankOf(c), r0, r1);
    // Goes file by file, upwards, and returns the first hit; occupied squares are not passed over.
    // For b2 and b5 the box is files a to c, ranks 2 to 5, and a2 is asked first.
    for (int f = f0; f <= f1; ++f)
        for (int r = r0; r <= r1; ++r) {
            const uint8_t s = uint8_t(r * 8 + f);
            if (s != a && s != c && !b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r))) return s;
        }
    return NO_SQUARE;
}
