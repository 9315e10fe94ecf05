// Attack tests, pins, flagged attacker lists, interposers and the
// en-passant exposure tests. Each white/black pair is one template.
#include "board/position.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "board/detail/rules.h"

#include <cstdlib>

using namespace core::detail;

namespace {

// Pieces of side S but the king that can step onto the empty square (f, r):
// pawn push or double push, knights, then the line pieces (tracked: queen,
// rooks, bishops; else diagonals, then files and ranks). PinFiltered drops
// the pieces whose move would break a pin.
template <Side S, bool PinFiltered>
uint8_t ListPiecesMovingToSquare(const TChessboard& b, int f, int r, uint8_t* pairs) {
    using T = SideTraits<S>;
    // Squares are numbered rank * 8 + file, so file 4 on rank 3 is 28. The low three bits give the
    // file back and the bits above them the rank, which is how add fills the pairs.
    const int t = r * 8 + f;
    uint8_t n = 0;
    auto add = [&](int from) {
        if (PinFiltered && !IsMovePinLegal<S>(b, from, t)) return;
        pairs[2 * n] = static_cast<uint8_t>(from & 7);
        pairs[2 * n + 1] = static_cast<uint8_t>(from >> 3);
        ++n;
    };
    // Pawn push or double push.
    const int behind = r - T::kForward;
    // Pawns stand only on ranks 1 to 6. The range also keeps s1 on the board: for White a target
    // on rank 0 would give behind = -1.
    if (behind >= 1 && behind <= 6) {
        const int s1 = behind * 8 + f;
        // A double push is tried only when the square next to the target is empty, since a piece
        // there blocks it. For White and target 28, s1 is 20 and must be empty, and the pawn must
        // stand on 12.
        if (b.m_aBoard[s1] == T::kPawn) add(s1);
        else if (b.m_aBoard[s1] == 0 && r == T::kPawnStartRank + 2 * T::kForward) {
            const int s2 = s1 - T::kPawnStep;
            if (b.m_aBoard[s2] == T::kPawn) add(s2);
        }
    }
    if (Count<S>(b, PC_WN)) {
        bool tracked = false;
        // Only White's piece squares are used this way; for Black the flag stays false and the
        // board is scanned.
        if constexpr (S == Side::White) tracked = b.m_bPieceSquaresTracked;
        if (tracked) {
            for (int i = 0; i < b.m_aPieceCounts[PC_WN] && i < 2; ++i) {
                const int s = b.m_aWhiteKnightSquares[i];
                // For a knight's jump the two distances are 1 and 2. No other pair of whole
                // distances has the product 2, so one test covers all eight jumps.
                const int adf = std::abs((s & 7) - f), adr = std::abs((s >> 3) - r);
                if (adf * adr == 2) add(s);
            }
        } else {
            const uint8_t cls = KnightJumpRowIndex[t];
            for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
                const int s = t + KnightJumpRows[cls][i];
                if (b.m_aBoard[s] == T::kKnight) add(s);
            }
        }
    }
    bool trackedSliders = false;
    if constexpr (S == Side::White) trackedSliders = b.m_bPieceSquaresTracked;
    if (trackedSliders) {
        auto reaches = [&](int s, bool straight, bool diagonal) {
            // A stored square above 63 is no square on the board, and a piece already on the
            // target does not move to it.
            if (s > 63 || s == t) return false;
            if (!IsOnSliderLine((s & 7) - f, (s >> 3) - r, straight, diagonal)) return false;
            return IsPathClear(b, s, t);
        };
        if (b.m_aPieceCounts[PC_WQ] && reaches(b.m_byWhiteQueenSquare, true, true)) add(b.m_byWhiteQueenSquare);
        for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (reaches(b.m_aWhiteRookSquares[i], true, false)) add(b.m_aWhiteRookSquares[i]);
        for (int i = 0; i < b.m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (reaches(b.m_aWhiteBishopSquares[i], false, true)) add(b.m_aWhiteBishopSquares[i]);
        // The tracked lists have covered queen, rooks and bishops by now. Going on to the ray scan
        // would list the same pieces twice.
        return n;
    }
    // The mask holds a colour bit and a line-kind bit, and both must be set. A queen carries both
    // kind bits, so she matches on diagonals as well as on files and ranks.
    ForEachSliderRay<S>(b, [&](int df, int dr, uint8_t mask) {
        const int s = FirstOccupied(b, f, r, df, dr);
        if (s >= 0 && (b.m_aBoard[s] & mask) == mask) add(s);
    });
    return n;
}

// Does the en-passant capture by side S (from -> to) open a line from an
// enemy slider to S's king through the two vacated squares? The pin of the
// capturing pawn itself is not tested here.
template <Side S>
bool DoesEnPassantExposeKing(const TChessboard& cb, const TMove& move) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    TChessboard& b = const_cast<TChessboard&>(cb);  // one square emptied and put back
    const int f = move.m_byFrom, t = move.m_byTo;
    const int rank = T::kEnPassantRank;
    // The captured pawn stands on the file of the destination but on the en-passant rank. For
    // White taking from 36 to 43, cf is 3 and c is 35.
    const int cf = t & 7, c = rank * 8 + cf;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int adf = std::abs(cf - kf), adr = std::abs(rank - kr);
    // On a diagonal through c the board needs no change: the capturing pawn starts on c's rank and
    // lands on c's file, so neither of its squares lies on that diagonal. The king must see c, and
    // the first piece beyond c must be an enemy bishop or queen.
    if (adf == adr && adf != 0) {
        if (!IsPathClear(b, c, SquareOf(kf, kr))) return false;
        const int s = FirstOccupied(b, cf, rank, SignOf(cf - kf), SignOf(rank - kr));
        return s >= 0 && (b.m_aBoard[s] & E::kDiagMask) == E::kDiagMask;
    }
    // On the king's own rank both pawns disappear from one line, so the capturing pawn has to be
    // lifted for the scan. With the king on 32, pawns on 35 and 36 and an enemy rook on 39, the
    // ray from 35 reaches 39 only because 36 is empty.
    if (kr == rank) {
        const uint8_t saved = b.m_aBoard[f];
        b.m_aBoard[f] = 0;
        bool result = false;
        if (IsPathClear(b, c, SquareOf(kf, kr))) {
            const int s = FirstOccupied(b, cf, rank, SignOf(cf - kf), 0);
            result = s >= 0 && (b.m_aBoard[s] & E::kStraightMask) == E::kStraightMask;
        }
        // Reached on every path after the square was emptied; a return added above it would leave
        // the pawn off the board.
        b.m_aBoard[f] = saved;
        return result;
    }
    // A king on the captured pawn's file is not exposed, because the capturing pawn lands next to
    // c on that same file and blocks it again.
    return false;
}

// Tells whether the piece on (pf, pr) would break a pin by going to (tf, tr) while another square
// counts as empty. The board is not const because the lift changes it, and the whole test has to
// run while lift is alive.
template <Side S>
bool IsPinnedWithSquareLifted(TChessboard& b, int pf, int pr, int tf, int tr, uint8_t square) {
    using T = SideTraits<S>;
    TLiftedPiece lift(b, square);
    bool result = false;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int from = SquareOf(pf, pr), ks = SquareOf(kf, kr);
    if (AreSquaresAligned(static_cast<uint8_t>(from), static_cast<uint8_t>(ks))) {
        const int df = SignOf(pf - kf), dr = SignOf(pr - kr);
        // A piece on the edge facing away from its king has no square behind it from which a
        // slider could pin it.
        const bool beyond = OnBoard(pf + df, pr + dr);
        const int mf = tf - pf, mr = tr - pr, lf = pf - kf, lr = pr - kr;
        // Cross product of the move and the line from the king; it is zero when the move stays on
        // that line. With the king on (0, 0) and the piece on (3, 3), a move to (5, 5) gives 6
        // against 6 and stays, while (4, 3) gives 3 against 0 and leaves.
        const bool leaves = mf * lr != mr * lf;
        if (beyond && leaves) result = IsPinnedToKing<S>(b, pf, pr);
    }
    return result;
}

// The mask must match in full, so an enemy piece of the wrong kind, or a line piece of the other
// colour, ends the ray with false.
template <uint8_t Mask>
bool FirstOnRayIs(const TChessboard& b, int f, int r, int df, int dr) {
    const int s = FirstOccupied(b, f, r, df, dr);
    return s >= 0 && (b.m_aBoard[s] & Mask) == Mask;
}

}  // namespace

// ---------------------------------------------------------------- attack tests

bool TChessboard::IsSquareAttackedByWhite(uint8_t file, uint8_t rank) const {
    return IsAttackedBy<Side::White, true, true>(*this, file, rank);
}
bool TChessboard::IsSquareAttackedByBlack(uint8_t file, uint8_t rank) const {
    return IsAttackedBy<Side::Black, true, false>(*this, file, rank);
}
bool TChessboard::IsSquareAttackedByBlackExceptKing(uint8_t file, uint8_t rank) const {
    return IsAttackedBy<Side::Black, false, false>(*this, file, rank);
}
bool TChessboard::IsSquareAttackedByWhiteExceptKing(uint8_t file, uint8_t rank) const {
    return IsAttackedBy<Side::White, false, false>(*this, file, rank);
}
bool TChessboard::IsSquareAttackedByWhiteScan(uint8_t file, uint8_t rank) const {
    return IsAttackedBy<Side::White, true, false>(*this, file, rank);
}

bool TChessboard::IsAttackedByWhiteWithSquareLifted(uint8_t file, uint8_t rank, uint8_t squareToEmpty) {
    return WithSquareEmptied(*this, squareToEmpty, [&] { return IsSquareAttackedByWhiteScan(file, rank); });
}

// Attack test that also counts line pieces standing behind other White pieces, as in an exchange
// where the front piece takes first. Pins are not considered, and a king standing on the square
// itself counts as covering it.
bool TChessboard::IsSquareAttackedByWhiteWithXRay(uint8_t file, uint8_t rank) const {
    const int f = file, r = rank, t = r * 8 + f;
    if (IsAdjacentOrSame(m_byWhiteKingFile, m_byWhiteKingRank, f, r)) return true;
    if (r >= 2) {
        // The file tests stop the index from wrapping round the edge: from square 16, t - 9 is 7,
        // which lies on the far side of the board.
        if (f > 0 && m_aBoard[t - 9] == WHITE_PAWN) return true;
        if (f < 7 && m_aBoard[t - 7] == WHITE_PAWN) return true;
    }
    if (m_aPieceCounts[PC_WN]) {
        const int8_t* row = KnightJumpRows[KnightJumpRowIndex[t]];
        for (int i = 0; i < 8; ++i)
            if (m_aBoard[t + row[i]] == WHITE_KNIGHT) return true;
    }
    if (m_bPieceSquaresTracked) {
        // One white non-pawn piece may stand in the way (a battery).
        auto attacks = [&](uint8_t sq, bool straight, bool diagonal) {
            if (sq == t || sq > 63) return false;
            const int df = (sq & 7) - f, dr = (sq >> 3) - r;
            if (!IsOnSliderLine(df, dr, straight, diagonal)) return false;
            // From t = 28 to a piece on 10, both differences are -2 and the step is -9, so the
            // walk visits 19 and then ends on 10. The line test before this is needed, as from an
            // unaligned start the loop would miss sq and run off the board.
            const int step = SignOf(dr) * 8 + SignOf(df);
            int passed = 0;
            for (int s = t + step; s != sq; s += step) {
                const uint8_t c = m_aBoard[s];
                if (!c) continue;
                // The first White piece other than a pawn is let through; a second one, a pawn or
                // a Black piece closes the line.
                if ((c & COLOUR_WHITE) && c != WHITE_PAWN && passed == 0) {
                    ++passed;
                    continue;
                }
                return false;
            }
            return true;
        };
        if (m_aPieceCounts[PC_WQ] && attacks(m_byWhiteQueenSquare, true, true)) return true;
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (attacks(m_aWhiteRookSquares[i], true, false)) return true;
        for (int i = 0; i < m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (attacks(m_aWhiteBishopSquares[i], false, true)) return true;
        return false;
    }
    // Untracked: Black pieces and White pawns block; other White pieces pass.
    auto ray = [&](int df, int dr, uint8_t mask) {
        for (int nf = f + df, nr = r + dr; OnBoard(nf, nr); nf += df, nr += dr) {
            const uint8_t c = m_aBoard[SquareOf(nf, nr)];
            if (!c) continue;
            // The attacker test comes before the blocking test, so a matching piece counts however
            // many White pieces the ray has already passed.
            if ((c & mask) == mask) return true;
            if ((c & COLOUR_BLACK) || c == WHITE_PAWN) return false;
        }
        return false;
    };
    if (m_aPieceCounts[PC_WQ] || m_aPieceCounts[PC_WB]) {
        if (ray(1, 1, 0x44) || ray(-1, 1, 0x44) || ray(1, -1, 0x44) || ray(-1, -1, 0x44)) return true;
    }
    if (m_aPieceCounts[PC_WQ] || m_aPieceCounts[PC_WR]) {
        if (ray(0, -1, 0x48) || ray(0, 1, 0x48) || ray(-1, 0, 0x48) || ray(1, 0, 0x48)) return true;
    }
    return false;
}

bool TChessboard::CanWhiteKingStep() {
    const int f = m_byWhiteKingFile, r = m_byWhiteKingRank, k = r * 8 + f;
    // The king is taken off his square so that he does not shield the squares behind him. With the
    // king on 4 and a Black rook on 0, square 5 is covered only once 4 is empty.
    m_aBoard[k] = 0;
    static constexpr int order[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    bool result = false;
    for (const auto& o : order) {
        const int nf = f + o[0], nr = r + o[1];
        if (!OnBoard(nf, nr)) continue;
        // Only White's own men bar a step. A Black piece there may be taken, and the attack test
        // then tells whether it is protected.
        if (m_aBoard[SquareOf(nf, nr)] & COLOUR_WHITE) continue;
        if (!IsSquareAttackedByBlack(static_cast<uint8_t>(nf), static_cast<uint8_t>(nr))) {
            result = true;
            // Leaves the loop instead of returning, so that the king is put back below.
            break;
        }
    }
    m_aBoard[k] = WHITE_KING;
    return result;
}

// The square must be empty beforehand: it is set to 0 afterwards, not to its former content, so a
// piece standing there would be lost.
bool TChessboard::IsLineClearWithPiecePlaced(uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank,
                                             uint8_t code, uint8_t square) {
    m_aBoard[square] = code;
    const int from = SquareOf(fromFile, fromRank), to = SquareOf(toFile, toRank);
    const bool clear = from == to || IsPathClear(*this, from, to);
    m_aBoard[square] = 0;
    return clear;
}

// ---------------------------------------------------------------- flagged lists

namespace {

// Bit 6 for a white attacker on sq pinned to its king so that capturing on t
// leaves the pin line.
uint8_t PinFlag(const TChessboard& b, int sq, int t) {
    // A list entry packs the square into its low six bits, the pin flag 0x40 and the flag 0x80 for
    // a piece standing behind another. A pinned second attacker on 27 becomes 27 + 64 + 128 = 219,
    // so readers must mask with 63 to get the square.
    const int ks = b.WhiteKingSquare();
    if (!AreSquaresAligned(static_cast<uint8_t>(sq), static_cast<uint8_t>(ks))) return 0;
    const int mf = (t & 7) - (sq & 7), mr = (t >> 3) - (sq >> 3);
    const int lf = (sq & 7) - (ks & 7), lr = (sq >> 3) - (ks >> 3);
    if (mf * lr == mr * lf) return 0;
    return IsPinnedToKing<Side::White>(b, sq & 7, sq >> 3) ? 0x40 : 0;
}

// Lists king, pawns, knights, diagonal pieces and then pieces on files and ranks, in that order.
// With XRay the line pieces queued behind a pawn or another line piece are added. The out buffer
// is not bounds-checked.
template <bool XRay>
uint8_t ListWhiteAttackersFlagged(const TChessboard& b, int f, int r, uint8_t* out) {
    const int t = r * 8 + f;
    uint8_t n = 0;
    auto put = [&](int sq, uint8_t flags) { out[n++] = static_cast<uint8_t>(sq | flags | PinFlag(b, sq, t)); };
    const int kf = b.m_byWhiteKingFile, kr = b.m_byWhiteKingRank;
    // The king goes in without flags and without a test whether the target is covered by Black, so
    // the caller has to decide if he may really take.
    if (IsAdjacentOrSame(kf, kr, f, r) && !(kf == f && kr == r)) out[n++] = static_cast<uint8_t>(SquareOf(kf, kr));
    if (b.m_aPieceCounts[PC_WP] && r >= 2) {
        for (int side = -1; side <= 1; side += 2) {
            const int pf = f + side, pr = r - 1;
            if (!OnBoard(pf, pr) || b.m_aBoard[SquareOf(pf, pr)] != WHITE_PAWN) continue;
            put(SquareOf(pf, pr), 0);
            if constexpr (XRay) {
                // Goes on past the pawn in the direction away from the target. For target (4, 4),
                // a pawn on (3, 3) and a bishop on (1, 1), the bishop is added as 9 with 0x80 set.
                // The diagonal rays below stop at the pawn, so they do not list it again.
                for (int nf = pf + side, nr = pr - 1; OnBoard(nf, nr); nf += side, --nr) {
                    const uint8_t c = b.m_aBoard[SquareOf(nf, nr)];
                    if (!c) continue;
                    if ((c & 0x44) != 0x44) break;
                    put(SquareOf(nf, nr), 0x80);
                }
            }
        }
    }
    if (b.m_aPieceCounts[PC_WN]) {
        if (b.m_bPieceSquaresTracked) {
            for (int i = 0; i < b.m_aPieceCounts[PC_WN] && i < 2; ++i) {
                const int s = b.m_aWhiteKnightSquares[i];
                if (std::abs((s & 7) - f) * std::abs((s >> 3) - r) == 2) put(s, 0);
            }
        } else {
            const uint8_t cls = KnightJumpRowIndex[t];
            for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
                const int s = t + KnightJumpRows[cls][i];
                if (b.m_aBoard[s] == WHITE_KNIGHT) put(s, 0);
            }
        }
    }
    auto ray = [&](int df, int dr, uint8_t mask) {
        bool first = true;
        for (int nf = f + df, nr = r + dr; OnBoard(nf, nr); nf += df, nr += dr) {
            const uint8_t c = b.m_aBoard[SquareOf(nf, nr)];
            if (!c) continue;
            // The first piece that does not move along this kind of line ends the ray, whatever
            // its colour. In a battery the front piece gets no 0x80 and those behind it do.
            if ((c & mask) != mask) return;
            put(SquareOf(nf, nr), first ? 0 : 0x80);
            first = false;
            if constexpr (!XRay) return;
        }
    };
    if (b.m_aPieceCounts[PC_WQ] || b.m_aPieceCounts[PC_WB]) {
        ray(1, 1, 0x44);
        ray(1, -1, 0x44);
        ray(-1, 1, 0x44);
        ray(-1, -1, 0x44);
    }
    if (b.m_aPieceCounts[PC_WQ] || b.m_aPieceCounts[PC_WR]) {
        ray(0, -1, 0x48);
        ray(0, 1, 0x48);
        ray(-1, 0, 0x48);
        ray(1, 0, 0x48);
    }
    return n;
}

}  // namespace

uint8_t TChessboard::ListWhiteAttackersOfSquareFlagged(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ListWhiteAttackersFlagged<true>(*this, file, rank, out);
}
uint8_t TChessboard::ListWhiteAttackersOfSquarePinFlagged(uint8_t file, uint8_t rank, uint8_t* out) const {
    return ListWhiteAttackersFlagged<false>(*this, file, rank, out);
}

// ---------------------------------------------------------------- pins

bool TChessboard::IsPinnedToWhiteKing(uint8_t file, uint8_t rank) const {
    return IsPinnedToKing<Side::White>(*this, file, rank);
}
bool TChessboard::IsPinnedToBlackKing(uint8_t file, uint8_t rank) const {
    return IsPinnedToKing<Side::Black>(*this, file, rank);
}

namespace {

// The piece of side S on (f, r) is pinned to its king and cannot move along
// the pin line (a line piece of the pin's kind can).
template <Side S>
bool IsFrozenByPin(const TChessboard& b, int f, int r) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int s = SquareOf(f, r);
    const uint8_t code = b.m_aBoard[s];
    const int df = f - kf, dr = r - kr;
    uint8_t mask;
    if (df == 0 || dr == 0) {
        // Piece and king on the same square give no line to test.
        if (df == 0 && dr == 0) return false;
        // The kind tests come before the board is walked: a rook or queen pinned on a file or
        // rank, like a bishop or queen pinned on a diagonal, can still slide along the line and is
        // not frozen.
        if (code & KIND_ROOK) return false;  // moves along its line
        if constexpr (S == Side::Black) {
            // Black only: a pawn on its king's file with a free square below
            // moves along the pin line.
            if (df == 0 && code == T::kPawn && r > 0 && !b.m_aBoard[s - 8]) return false;
        }
        mask = E::kStraightMask;
    } else if (df == dr || df == -dr) {
        if (code & KIND_BISHOP) return false;
        mask = E::kDiagMask;
    } else {
        return false;
    }
    // A pin needs nothing between piece and king, and an enemy line piece of the right kind as the
    // first man on the far side.
    if (!IsPathClear(b, s, SquareOf(kf, kr))) return false;
    const int beyond = FirstOccupied(b, f, r, SignOf(df), SignOf(dr));
    return beyond >= 0 && (b.m_aBoard[beyond] & mask) == mask;
}

}  // namespace

bool TChessboard::IsWhitePieceFrozenByPin(uint8_t file, uint8_t rank) const {
    return IsFrozenByPin<Side::White>(*this, file, rank);
}
bool TChessboard::IsBlackPieceFrozenByPin(uint8_t file, uint8_t rank) const {
    return IsFrozenByPin<Side::Black>(*this, file, rank);
}

bool TChessboard::IsPinnedToWhiteKingWithSquareLifted(uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr, uint8_t square) {
    return IsPinnedWithSquareLifted<Side::White>(*this, pf, pr, tf, tr, square);
}
bool TChessboard::IsPinnedToBlackKingWithSquareLifted(uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr, uint8_t square) {
    return IsPinnedWithSquareLifted<Side::Black>(*this, pf, pr, tf, tr, square);
}

// Looks only at the line through the square, not at what stands on it or where it would go. With
// the king on 60 and a White rook on 4, a piece on 44 is pinned if the squares between are empty.
// That suffices for a knight, whose every move leaves the line.
bool TChessboard::IsSquarePinnedToBlackKing(uint8_t square) const {
    const int ks = BlackKingSquare();
    if (!AreSquaresAligned(square, static_cast<uint8_t>(ks))) return false;
    if (!IsPathClear(*this, square, ks)) return false;
    const int df = SignOf((square & 7) - (ks & 7)), dr = SignOf((square >> 3) - (ks >> 3));
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    const int s = FirstOccupied(*this, square & 7, square >> 3, df, dr);
    return s >= 0 && (m_aBoard[s] & mask) == mask;
}

// Stops at the first piece found, trying pawns, knights, diagonals, then files and ranks. Pawns
// are tried by pushes only, so the target is expected to be empty, and the king is not tried. The
// outputs are written only when the result is true.
bool TChessboard::FindBlackPieceMovingToSquare(uint8_t file, uint8_t rank, uint8_t* outFile, uint8_t* outRank) const {
    const int f = file, r = rank, t = r * 8 + f;
    auto found = [&](int s) {
        *outFile = static_cast<uint8_t>(s & 7);
        *outRank = static_cast<uint8_t>(s >> 3);
        return true;
    };
    // Black pawns move down the board, so the pushing pawn stands on t + 8, at most on rank 6. The
    // double push ends on rank 4: for target 36, square 44 must be empty and the pawn on 52.
    if (r <= 5) {
        const int s1 = t + 8;
        if (m_aBoard[s1] == BLACK_PAWN) {
            if (IsMovePinLegal<Side::Black>(*this, s1, t)) return found(s1);
        } else if (r == 4 && m_aBoard[s1] == 0 && m_aBoard[t + 16] == BLACK_PAWN) {
            if (IsMovePinLegal<Side::Black>(*this, t + 16, t)) return found(t + 16);
        }
    }
    if (m_aPieceCounts[PC_BN]) {
        const uint8_t cls = KnightJumpRowIndex[t];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const int s = t + KnightJumpRows[cls][i];
            if (m_aBoard[s] == BLACK_KNIGHT && !IsSquarePinnedToBlackKing(static_cast<uint8_t>(s))) return found(s);
        }
    }
    auto ray = [&](int df, int dr, uint8_t mask) {
        const int s = FirstOccupied(*this, f, r, df, dr);
        // Returns -1 for nothing found, because 0 is a real square. A first piece held by a pin
        // also gives -1, and the search goes on with the next ray.
        return s >= 0 && (m_aBoard[s] & mask) == mask && IsMovePinLegal<Side::Black>(*this, s, t) ? s : -1;
    };
    if (m_aPieceCounts[PC_BQ] || m_aPieceCounts[PC_BB]) {
        static constexpr int d[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& x : d)
            if (const int s = ray(x[0], x[1], 0x84); s >= 0) return found(s);
    }
    if (m_aPieceCounts[PC_BQ] || m_aPieceCounts[PC_BR]) {
        static constexpr int d[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& x : d)
            if (const int s = ray(x[0], x[1], 0x88); s >= 0) return found(s);
    }
    return false;
}

// FindBlackNonKingPieceCapturingOnSquare: with its family in capture_lists.cpp.

bool TChessboard::FindBlackCapturerWithSquareLifted(uint8_t file, uint8_t rank, uint8_t* outSquare,
                                                    uint8_t squareToEmpty) {
    return WithSquareEmptied(*this, squareToEmpty,
                             [&] { return FindBlackNonKingPieceCapturingOnSquare(file, rank, outSquare); });
}

uint8_t TChessboard::ListWhitePiecesMovingToSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const {
    return ListPiecesMovingToSquare<Side::White, true>(*this, file, rank, pairs);
}
uint8_t TChessboard::ListBlackPiecesMovingToSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const {
    return ListPiecesMovingToSquare<Side::Black, true>(*this, file, rank, pairs);
}
// Gives the same list as ListWhitePiecesMovingToSquare, as the Black pair below does for Black; a
// change in the shared template reaches both names.
uint8_t TChessboard::ListWhiteBlockersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const {
    return ListPiecesMovingToSquare<Side::White, true>(*this, file, rank, pairs);
}
uint8_t TChessboard::ListBlackBlockersOfSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const {
    return ListPiecesMovingToSquare<Side::Black, true>(*this, file, rank, pairs);
}
// Pins are not tested here, so the list may hold pieces that cannot legally make the move.
uint8_t TChessboard::ListWhitePiecesAbleToBlockOnSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const {
    return ListPiecesMovingToSquare<Side::White, false>(*this, file, rank, pairs);
}
uint8_t TChessboard::ListBlackPiecesAbleToBlockOnSquare(uint8_t file, uint8_t rank, uint8_t* pairs) const {
    return ListPiecesMovingToSquare<Side::Black, false>(*this, file, rank, pairs);
}
bool TChessboard::FindWhiteFigureAttackingSquare(uint8_t file, uint8_t rank, uint8_t* pair) const {
    // The list's order past its pawn entry is the figures' order; the square
    // itself is not read by the figure scans.
    uint8_t pairs[2 * 32];
    const uint8_t n = ListPiecesMovingToSquare<Side::White, false>(*this, file, rank, pairs);
    for (int i = 0; i < n; ++i) {
        // The list has pawns that push to the square, and a push is no attack, so they are
        // skipped. The first entry left is a knight if there is one, otherwise a line piece; the
        // king is never in this list.
        if (m_aBoard[SquareOf(pairs[2 * i], pairs[2 * i + 1])] == WHITE_PAWN) continue;
        pair[0] = pairs[2 * i];
        pair[1] = pairs[2 * i + 1];
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- en passant, rays

bool TChessboard::DoesWhiteEnPassantExposeKing(const TMove& move) const {
    // Must be asked before the capture is made on the board, since the test reads both pawns from
    // their old squares.
    return DoesEnPassantExposeKing<Side::White>(*this, move);
}
bool TChessboard::DoesBlackEnPassantExposeKing(const TMove& move) const {
    return DoesEnPassantExposeKing<Side::Black>(*this, move);
}

bool TChessboard::IsBlackRookOrQueenFirstOnRay(int file, int rank, int df, int dr) const {
    return FirstOnRayIs<0x88>(*this, file, rank, df, dr);
}
bool TChessboard::IsBlackBishopOrQueenFirstOnRay(int file, int rank, int df, int dr) const {
    return FirstOnRayIs<0x84>(*this, file, rank, df, dr);
}
bool TChessboard::IsWhiteRookOrQueenOnRay(int file, int rank, int df, int dr) const {
    return FirstOnRayIs<0x48>(*this, file, rank, df, dr);
}
bool TChessboard::IsWhiteBishopOrQueenOnRay(int file, int rank, int df, int dr) const {
    return FirstOnRayIs<0x44>(*this, file, rank, df, dr);
}

bool TChessboard::IsSquareAttackedByBlackIgnoringSquare(uint8_t file, uint8_t rank, uint8_t squareToEmpty) {
    return WithSquareEmptied(*this, squareToEmpty, [&] { return IsSquareAttackedByBlack(file, rank); });
}
bool TChessboard::IsSquareAttackedByBlackNonKingIgnoringSquare(uint8_t file, uint8_t rank, uint8_t squareToEmpty) {
    return WithSquareEmptied(*this, squareToEmpty, [&] { return IsSquareAttackedByBlackExceptKing(file, rank); });
}

// Returns the square itself, with NO_SQUARE for a miss, because 0 is a valid result.
uint8_t TChessboard::FindWhiteBishopOrQueenOnRay(int file, int rank, int df, int dr) const {
    const int s = FirstOccupied(*this, file, rank, df, dr);
    return s >= 0 && (m_aBoard[s] & 0x44) == 0x44 ? uint8_t(s) : NO_SQUARE;
}

// Writes White's captures on the target to out and returns their number. The score field of each
// entry keeps whatever the caller's buffer held, so it must not be read as a result.
uint8_t TChessboard::GenerateLegalWhiteCapturesOnSquare(uint8_t target, TMove* out) {
    const int wk = WhiteKingSquare();
    const uint8_t tf = FileOf(target), tr = RankOf(target);
    // The king may take when Black does not cover the target through the
    // king's own square either.
    const auto kingMayTake = [&] {
        // With the king left in place he would hide a line running through him: a king on 3 taking
        // on 4 stays in the line of a Black rook on 0.
        return !WithSquareEmptied(*this, uint8_t(wk), [&] { return IsSquareAttackedByBlack(tf, tr); });
    };
    // When the check comes from another square, a capture by any other piece leaves the checker
    // standing. It cannot block either, as an occupied target between checker and king would
    // already have stopped the check. Only the king's own capture is left.
    if (m_chWhiteChecker >= 0 && m_chWhiteChecker != target) {
        if (KingDistance(uint8_t(wk), target) != 1 || !kingMayTake()) return 0;
        out[0] = TMove{uint8_t(wk), target, 0, out[0].m_chScore};
        return 1;
    }
    uint8_t list[40];
    const uint8_t n = ListWhitePiecesCapturingOnSquareWithKing(tf, tr, list);
    uint8_t written = 0;
    for (int i = 0; i < n; ++i) {
        // Removes the flag bits above the square number before it is used as an index.
        const int from = list[i] & 63;
        if (from == wk && !kingMayTake()) continue;
        // One move is written for each capturer. A pawn arriving on squares 56 to 63 gets the
        // knight as its promotion, so the count is one of capturers and not of promotion choices.
        const uint8_t promotion = (m_aBoard[from] == WHITE_PAWN && target >= 56) ? KIND_KNIGHT : 0;
        out[written].m_byFrom = uint8_t(from);
        out[written].m_byTo = target;
        out[written].m_byPromotion = promotion;
        ++written;
    }
    return written;
}
