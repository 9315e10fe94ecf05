// The family of "which pieces of one side can take on a square" members:
// one scan in a fixed order, one pin rule, and settings for the side, the
// own king, the answer form, pinned pieces and x-ray entries.
#include "board/position.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"

#include <initializer_list>
#include <utility>

using namespace core::detail;

namespace {

// Squares run 0 to 63 and need six bits, so the two bits above them are free for flags. An entry
// of 204 is square 12 with both flags (12 + 64 + 128); entry & 63 gives the square back.
constexpr uint8_t ENTRY_PINNED = 64;
constexpr uint8_t ENTRY_XRAY = 128;

// Diagonal ray orders are a property of each colour (callers read first
// entries): White up-right, down-right, up-left, down-left; Black up-right,
// up-left, down-right, down-left. Lines: down, up, left, right for both.
template <Side S>
struct CaptureRays;
template <>
struct CaptureRays<Side::White> {
    static constexpr int kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
};
template <>
struct CaptureRays<Side::Black> {
    static constexpr int kDiagonal[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
};
constexpr int kStraightRays[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

struct ScanSettings {
    bool withKing;    // own king first when it stands next to the target
    bool xRay;        // pieces behind a capturer on its line, +128
    bool markPinned;  // pinned pieces listed (+64) instead of left out
    bool firstOnly;   // answer the first candidate only
};

// Writes candidates to `out` in the order king, pawns, knights, diagonal sliders, straight
// sliders, and returns how many were written. Nothing checks the size of `out`: a first-only scan
// writes at most one entry, but a list scan needs room for every candidate. When nothing
// qualifies, `out` stays untouched and the result is 0. The settings are template arguments, so
// each combination gets its own compiled scan.
template <Side S, ScanSettings C>
uint8_t ScanCapturers(const TChessboard& b, int f, int r, uint8_t* out) {
    using T = SideTraits<S>;
    const int t = r * 8 + f;
    uint8_t n = 0;
    // The pin test takes the target as well as the piece's square, so the verdict holds for this
    // one move and not for the piece in general.
    const auto pinned = [&](int s) { return !IsMovePinLegal<S>(b, s, t); };
    // Writes one candidate; true when the scan is over (first-only answer).
    const auto take = [&](int s, uint8_t flags) {
        // A pinned piece that is not to be marked returns false, so even a first-only scan goes on
        // to the next candidate instead of ending empty-handed.
        const bool isPinned = pinned(s);
        if (isPinned && !C.markPinned) return false;
        out[n++] = static_cast<uint8_t>(s | flags | (isPinned ? ENTRY_PINNED : 0));
        return C.firstOnly;
    };
    // Behind a capturer: further sliders of the side on the same ray.
    const auto xRayWalk = [&](int s, int df, int dr, uint8_t mask) {
        // Starts one step beyond the capturer, moving away from the target. Empty squares are
        // passed over, a piece that fits the mask is listed and the walk goes on behind it, and
        // any other piece ends the walk. The result of take is dropped here, so this walk does not
        // honour firstOnly.
        for (int nf = (s & 7) + df, nr = (s >> 3) + dr; OnBoard(nf, nr); nf += df, nr += dr) {
            const uint8_t code = b.m_aBoard[SquareOf(nf, nr)];
            if (!code) continue;
            if ((code & mask) != mask) return;
            take(SquareOf(nf, nr), ENTRY_XRAY);
        }
    };

    if constexpr (C.withKing) {
        // Nearness is the only test for the king; whether the other side covers the target is not
        // looked at, so a caller that needs a legal king capture must check that itself.
        if (IsAdjacentOrSame(b.*T::kKingFile, b.*T::kKingRank, f, r)) {
            out[n++] = static_cast<uint8_t>(KingSquare<S>(b));  // never pinned
            if constexpr (C.firstOnly) return 1;
        }
    }
    // A capturing pawn stands one rank behind the target as its own side sees it: with a forward
    // step of +1 and a target on rank 3, that is rank 2. Pawns can stand only on ranks 1 to 6, so
    // other values skip the step. Just the two diagonal neighbours are examined, so pawn pushes
    // and en passant never appear.
    const int pr = r - T::kForward;
    if (Count<S>(b, PC_WP) && pr >= 1 && pr <= 6) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, pr)) continue;
            const int s = SquareOf(f + df, pr);
            if (b.m_aBoard[s] != T::kPawn) continue;
            if (take(s, 0)) return n;
            // The ray runs on from the pawn, away from the target. With a forward step of +1,
            // target (4,4) and a pawn on (3,3), the walk begins at (2,2). It runs whether or not
            // the pawn itself was listed.
            if constexpr (C.xRay) xRayWalk(s, df, -T::kForward, T::kDiagMask);
        }
    }
    if (Count<S>(b, PC_WN)) {
        const auto knight = [&](int s) { return take(s, 0); };
        // With tracked squares the knights come in stored order, otherwise in jump-table order, so
        // a first-only answer can differ between the two paths when two knights qualify.
        if (S == Side::White && b.m_bPieceSquaresTracked) {
            for (int i = 0; i < 2 && i < b.m_aPieceCounts[PC_WN]; ++i) {
                const int s = b.m_aWhiteKnightSquares[i];
                // A stored value above 63 is no board square and must be skipped before file and
                // rank are taken from it.
                if (s > 63) continue;
                // The product of the two distances is 2 only for 1 by 2 or 2 by 1, which is
                // exactly a knight's jump. Square 45 (5,5) to target 28 (4,3) gives 1 * 2.
                const int adf = std::abs((s & 7) - f), adr = std::abs((s >> 3) - r);
                if (adf * adr == 2 && knight(s)) return n;
            }
        } else {
            // The target square selects a row of jump offsets. The loop has no edge test, so it
            // depends on each row holding only jumps that stay on the board from that square.
            const uint8_t cls = KnightJumpRowIndex[t];
            for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
                const int s = t + KnightJumpRows[cls][i];
                if (b.m_aBoard[s] == T::kKnight && knight(s)) return n;
            }
        }
    }
    const auto rays = [&](const int (&dirs)[4][2], uint8_t mask) {
        for (const auto& d : dirs) {
            const int s = FirstOccupied(b, f, r, d[0], d[1]);
            // A negative square means the ray left the board without meeting a piece. A first
            // piece that lacks any bit of the mask blocks the ray, so nothing behind it is
            // considered.
            if (s < 0 || (b.m_aBoard[s] & mask) != mask) continue;
            if (take(s, 0)) return true;  // a pinned first slider ends a first-only ray
            if constexpr (C.xRay) xRayWalk(s, d[0], d[1], mask);
        }
        return false;
    };
    // Each square lies on at most one ray from the target, so a slider that fits both masks is
    // still listed only once.
    if (HasDiagonalSliders<S>(b) && rays(CaptureRays<S>::kDiagonal, T::kDiagMask)) return n;
    if (HasStraightSliders<S>(b) && rays(kStraightRays, T::kStraightMask)) return n;
    return n;
}

// The values are positional: king, x-ray, mark pinned, first only. No set joins x-ray with
// first-only, since xRayWalk would not stop after its first entry.
constexpr ScanSettings kFirst{false, false, false, true};
constexpr ScanSettings kFirstMarked{false, false, true, true};
constexpr ScanSettings kFirstWithKing{true, false, false, true};
constexpr ScanSettings kFirstWithKingMarked{true, false, true, true};
constexpr ScanSettings kList{false, false, false, false};
constexpr ScanSettings kListWithKing{true, false, false, false};
constexpr ScanSettings kListXRay{true, true, false, false};
constexpr ScanSettings kListMarkedXRay{true, true, true, false};
constexpr ScanSettings kListMarkedWithKing{true, false, true, false};
constexpr ScanSettings kListNonKingMarkedXRay{false, true, true, false};

// The capturing pawn of an en-passant capture may not leave a pin line; then
// both pawns must not open a line to the own king.
template <Side S>
bool DoesEnPassantCaptureExposeKing(const TChessboard& b, const TMove& move) {
    // The pin rule is tested first because it settles the answer alone; the check for both pawns
    // leaving their squares runs only when the capturing pawn may move.
    if (!IsMovePinLegal<S>(b, move.m_byFrom, move.m_byTo)) return true;
    if constexpr (S == Side::White)
        return b.DoesWhiteEnPassantExposeKing(move);
    else
        return b.DoesBlackEnPassantExposeKing(move);
}

}  // namespace

// The bool forms turn the count into found or not found. On false, `out` is not written, so
// callers must not read it then.
bool TChessboard::FindBlackNonKingPieceCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kFirst>(*this, file, rank, out) != 0;
}
// Pinned pieces count here, so the answer may carry +64: a pinned piece on square 12 is returned
// as 76. The scan stops at it even if an unpinned capturer would follow later in the order.
bool TChessboard::FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kFirstMarked>(*this, file, rank, out) != 0;
}
bool TChessboard::FindWhiteNonKingPieceCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, kFirst>(*this, file, rank, out) != 0;
}
bool TChessboard::FindWhiteNonKingPieceCapturingOnSquareAlt(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, kFirstMarked>(*this, file, rank, out) != 0;
}
// Includes the king and marks pinned pieces, unlike FindBlackPieceCapturingOnSquare, which leaves
// pinned pieces out. The Black member with the same settings is FindBlackPieceReachingSquare.
bool TChessboard::FindWhitePieceAttackingSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, kFirstWithKingMarked>(*this, file, rank, out) != 0;
}
bool TChessboard::FindBlackPieceCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kFirstWithKing>(*this, file, rank, out) != 0;
}
uint8_t TChessboard::ListBlackNonKingPiecesCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kList>(*this, file, rank, out);
}
uint8_t TChessboard::ListBlackPiecesCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kListWithKing>(*this, file, rank, out);
}
// Leaves the king out, although the Black member of the matching name includes it. The White list
// with the king is ListWhitePiecesCapturingOnSquareWithKing.
uint8_t TChessboard::ListWhitePiecesCapturingOnSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, kList>(*this, file, rank, out);
}
uint8_t TChessboard::ListWhitePiecesCapturingOnSquareWithKing(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, kListWithKing>(*this, file, rank, out);
}
// The king, when present, is the first entry. Pinned pieces are dropped both in front and behind,
// so entries are plain squares or squares +128.
uint8_t TChessboard::ListBlackPiecesCapturingOnSquareWithXRay(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kListXRay>(*this, file, rank, out);
}
uint8_t TChessboard::ListWhitePiecesCapturingOnSquareWithXRay(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, kListXRay>(*this, file, rank, out);
}
uint8_t TChessboard::ListBlackPiecesCapturingOnSquareMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kListMarkedXRay>(*this, file, rank, out);
}
// Not a mirror of the Black member above: that one also lists the king and x-ray entries, while
// this one gives only direct non-king capturers, with +64 on pinned ones.
uint8_t TChessboard::ListWhitePiecesCapturingOnSquareMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, ScanSettings{false, false, true, false}>(*this, file, rank, out);
}
uint8_t TChessboard::ListBlackNonKingCapturersMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kListNonKingMarkedXRay>(*this, file, rank, out);
}
uint8_t TChessboard::ListWhiteNonKingCapturersMarkPinned(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::White, kListNonKingMarkedXRay>(*this, file, rank, out);
}

// Expects entries in the form the list members write and looks each piece up on the current board,
// so the position must not have changed since the list was made.
uint8_t TChessboard::PickLeastValuablePieceSquare(uint8_t count, const uint8_t* entries) const {
    uint8_t best = 99, square = NO_SQUARE;
    for (int i = 0; i < count; ++i) {
        // Anything from 64 up carries a flag, so pinned and x-ray pieces are passed over. Of 12,
        // 76 and 148, only 12 is considered.
        if (entries[i] >= 64) continue;
        const uint8_t value = PieceValueByKind[m_aBoard[entries[i]] & KIND_MASK];
        // The strict comparison keeps the earlier entry on equal values, so the scan order decides
        // ties. With no entries, or only flagged ones, NO_SQUARE is returned.
        if (value < best) {
            best = value;
            square = entries[i];
        }
    }
    return square;
}

// The name is general but the test is the en-passant one, so it is meant for en-passant captures;
// king moves get no separate treatment.
bool TChessboard::DoesBlackMoveExposeKing(const TMove& move) const {
    return DoesEnPassantCaptureExposeKing<Side::Black>(*this, move);
}
bool TChessboard::DoesWhiteMoveExposeKing(const TMove& move) const {
    return DoesEnPassantCaptureExposeKing<Side::White>(*this, move);
}

// ---------------------------------------------------------------- black reach

bool TChessboard::FindBlackPieceReachingSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kFirstWithKingMarked>(*this, file, rank, out) != 0;
}
uint8_t TChessboard::ListBlackPiecesReachingSquare(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, kListMarkedWithKing>(*this, file, rank, out);
}
// Neither the king nor pinned pieces appear, so the entries are plain squares or squares +128.
uint8_t TChessboard::ListBlackAttackersOfSquareWithXRay(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ScanCapturers<Side::Black, ScanSettings{false, true, false, false}>(*this, file, rank, out);
}

namespace {
// A black piece of exactly `code` first on one of the rays, pin-legal.
bool IsBlackPieceFirstOnRays(const TChessboard& b, int f, int r, uint8_t code,
                             std::initializer_list<std::pair<int, int>> rays) {
    const int t = r * 8 + f;
    for (const auto& [df, dr] : rays) {
        const int s = FirstOccupied(b, f, r, df, dr);
        // The comparison is with the exact piece code, not a slider mask, so a queen does not
        // answer for a bishop or rook. A pinned match does not end the search; the next ray is
        // tried.
        if (s >= 0 && b.m_aBoard[s] == code && IsMovePinLegal<Side::Black>(b, s, t)) return true;
    }
    return false;
}
}  // namespace

namespace {
// A knight of side S a jump away from the square that no pin holds; the
// square's own content is not read.
template <Side S>
bool CanKnightReachSquare(const TChessboard& b, int file, int rank) {
    // Always uses the jump table, never the tracked White knight squares; with a yes or no answer
    // the order of the jumps does not matter.
    if (!Count<S>(b, PC_WN)) return false;
    const int t = rank * 8 + file;
    const uint8_t cls = KnightJumpRowIndex[t];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int s = t + KnightJumpRows[cls][i];
        if (b.m_aBoard[s] == SideTraits<S>::kKnight && IsMovePinLegal<S>(b, s, t)) return true;
    }
    return false;
}
}  // namespace

bool TChessboard::CanBlackKnightReachSquare(uint8_t file, uint8_t rank) const {
    return CanKnightReachSquare<Side::Black>(*this, file, rank);
}
bool TChessboard::CanWhiteKnightReachSquare(uint8_t file, uint8_t rank) const {
    return CanKnightReachSquare<Side::White>(*this, file, rank);
}
bool TChessboard::CanBlackBishopReachSquare(uint8_t file, uint8_t rank) const {
    // The count check avoids walking the rays when no such piece is left.
    return m_aPieceCounts[PC_BB] &&
           IsBlackPieceFirstOnRays(*this, file, rank, BLACK_BISHOP, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}});
}
bool TChessboard::CanBlackRookReachSquare(uint8_t file, uint8_t rank) const {
    return m_aPieceCounts[PC_BR] &&
           IsBlackPieceFirstOnRays(*this, file, rank, BLACK_ROOK, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}});
}
bool TChessboard::CanBlackQueenReachSquare(uint8_t file, uint8_t rank) const {
    return m_aPieceCounts[PC_BQ] &&
           IsBlackPieceFirstOnRays(*this, file, rank, BLACK_QUEEN,
                                   {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}});
}

bool TChessboard::FindWhiteFigureMovingToSquare(uint8_t file, uint8_t rank, uint8_t* outFile,
                                                uint8_t* outRank) const {
    // The list holds file and rank pairs, two bytes for each piece, so the buffer takes 32 pieces
    // and `n` counts pairs, not bytes.
    uint8_t pairs[2 * 32];
    const uint8_t n = ListWhitePiecesMovingToSquare(file, rank, pairs);
    for (int i = 0; i < n; ++i) {
        // Only pawns are passed over, so a king in the list would be accepted. If nothing but
        // pawns is listed, the outputs stay unwritten and the result is false.
        if (m_aBoard[SquareOf(pairs[2 * i], pairs[2 * i + 1])] == WHITE_PAWN) continue;
        *outFile = pairs[2 * i];
        *outRank = pairs[2 * i + 1];
        return true;
    }
    return false;
}

bool TChessboard::FindBlackPieceReachingSquareIgnoringSquare(uint8_t file, uint8_t rank, uint8_t* out,
                                                             uint8_t ignored) {
    // The search must run inside the helper, because it reads this same board. With the ignored
    // square empty, a slider behind it can be the first piece on its ray. As in the plain search,
    // a pinned piece is returned with +64.
    return WithSquareEmptied(*this, ignored, [&] { return FindBlackPieceReachingSquare(file, rank, out); });
}
