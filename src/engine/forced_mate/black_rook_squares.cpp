/*
 * Decides whether a black rook can use a square by weighing who can take it there, who can retake,
 * and whether White then mates. The two square tests share BlackRecapture and end in
 * UsableUnlessMated, so the mate test runs only after the exchange has been accepted. The line
 * scan calls IsLineSquareUsableByBlackRook square by square and passes along a list of capturers
 * that Black cannot answer.
 */
#include "engine/forced_mate/black_rook_squares.h"

#include "board/geometry.h"
#include "engine/forced_mate/gathered_services.h"

namespace {

bool UsableUnlessMated(TChessboard& b, uint8_t x, uint8_t y, uint8_t f, uint8_t r) {
    return TestMateAfterRelocatingPiece(b, x, y, f, r) == 0;
}

// Black recaptures on the square: someone besides the rook itself.
enum class Recapture : uint8_t { None, OnlyTheRook, Some };
Recapture BlackRecapture(const TChessboard& b, uint8_t f, uint8_t r, uint8_t x, uint8_t y) {
    uint8_t list[32];
    const uint8_t k = b.ListBlackPiecesCapturingOnSquareMarkPinned(f, r, list);
    if (k == 0) return Recapture::None;
    // A single capturer that is the rook itself cannot retake, since it is the piece that would
    // have been taken.
    if (k == 1 && list[0] == SquareOf(x, y)) return Recapture::OnlyTheRook;
    return Recapture::Some;
}

void AddSquare(TSmallSquareList& list, uint8_t square) {
    // The callers' lists never fill up; a full one keeps what it has.
    if (!list.Contains(square) && list.m_byCount < 23) list.AddUnique(square);
}

}  // namespace

bool IsSquareUsableByBlackRook(TChessboard& b, uint8_t f, uint8_t r, uint8_t x, uint8_t y,
                               const TSmallSquareList& busy) {
    uint8_t w[32];
    const uint8_t n = b.ListWhiteNonKingCapturersMarkPinned(f, r, w);
    uint8_t best = 99, chosen = NO_SQUARE;
    for (uint8_t i = 0; i < n; ++i) {
        // Entries of 64 and above are not plain squares; skipping them also keeps the board lookup
        // in range.
        if (w[i] >= 64 || busy.Contains(w[i])) continue;
        const uint8_t value = PieceValueByKind[b.m_aBoard[w[i]] & KIND_MASK];
        // The strict comparison keeps the first listed of equally cheap capturers.
        if (value < best) {
            best = value;
            chosen = w[i];
        }
    }
    if (chosen == NO_SQUARE) return UsableUnlessMated(b, x, y, f, r);
    if (b.m_aBoard[chosen] == WHITE_PAWN) {
        // The count is of the whole list, including marked and busy entries, so one pawn plus one
        // busy piece already refuses the square.
        if (n > 1) return false;
        // Against a lone pawn the black king must stand on or next to the square.
        if (KingDistance(SquareOf(f, r), b.BlackKingSquare()) > 1) return false;
    }
    if (BlackRecapture(b, f, r, x, y) != Recapture::Some) return false;
    return UsableUnlessMated(b, x, y, f, r);
}

bool IsLineSquareUsableByBlackRook(TChessboard& b, uint8_t f, uint8_t r, uint8_t x, uint8_t y,
                                   TSmallSquareList& unanswered) {
    uint8_t w[32];
    const uint8_t n = b.ListWhiteNonKingCapturersMarkPinned(f, r, w);
    if (n == 0) return UsableUnlessMated(b, x, y, f, r);
    const uint8_t c = FindCheapestCapturerForSquare(b, n, w, SquareOf(x, y));
    if (c == NO_SQUARE) return UsableUnlessMated(b, x, y, f, r);
    if (b.m_aBoard[c] == WHITE_PAWN) {
        AddSquare(unanswered, c);
        return false;
    }
    switch (BlackRecapture(b, f, r, x, y)) {
    case Recapture::None: AddSquare(unanswered, c); return false;
    // The square is refused here too, but its capturer is not recorded as unanswered.
    case Recapture::OnlyTheRook: return false;
    default: return UsableUnlessMated(b, x, y, f, r);
    }
}

bool HasBlackRookLineEscape(TChessboard& b, uint8_t f, uint8_t r, uint8_t x, uint8_t y,
                            TSmallSquareList& unanswered) {
    // Squares tried before a usable one may already have added capturers; this copy undoes that on
    // success.
    const TSmallSquareList kept = unanswered;
    const uint8_t rook = SquareOf(x, y);
    // Rank toward file 0, toward file 7, then file toward rank 0, toward rank 7.
    static constexpr int kDirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kDirs) {
        for (int g = f + d[0], h = r + d[1]; g >= 0 && g < 8 && h >= 0 && h < 8; g += d[0], h += d[1]) {
            const uint8_t s = SquareOf(g, h), code = b.m_aBoard[s];
            if (code & COLOUR_BLACK) break;
            // The rook bit is set for a queen as well, so either piece ends the scan with true.
            if ((code & COLOUR_WHITE) && (code & KIND_ROOK)) {
                unanswered = kept;
                return true;
            }
            // Only empty neighbours are passed over, and the scan continues beyond them; a white
            // man next to the rook is still tested as a capture.
            if (code == NO_PIECE && KingDistance(s, rook) <= 1) continue;
            if (IsLineSquareUsableByBlackRook(b, uint8_t(g), uint8_t(h), x, y, unanswered)) {
                unanswered = kept;
                return true;
            }
            if (code != NO_PIECE) break;  // a white man ends the direction
        }
    }
    return false;
}
