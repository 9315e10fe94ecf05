// Capture rules of a square (can the side take there now, after a trial
// move, with a piece lifted) and the capture tests of squares and of the last
// moved piece built on them.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/lifted_piece.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// Entries of an x-ray list that stand directly on the square (below 64, no
// x-ray mark): their number, and the last of them in `last` (left as it is
// when there is none).
int CountDirectEntries(const uint8_t* entries, uint8_t count, int& last) {
    int direct = 0;
    for (int i = 0; i < count; ++i)
        if (entries[i] < 64) {
            ++direct;
            last = entries[i];
        }
    return direct;
}

// Side S's king on the square of `king` emptied for the enemy attack test:
// a king does not shield the squares behind it from the slider it steps from.
template <Side S>
bool IsAttackedWithKingSquareEmptied(TChessboard& b, int f, int r) {
    return WithSquareEmptied(b, KingSquare<S>(b), [&] {
        if constexpr (S == Side::Black)
            return b.IsSquareAttackedByWhiteScan(static_cast<uint8_t>(f), static_cast<uint8_t>(r));
        else
            return b.IsSquareAttackedByBlack(static_cast<uint8_t>(f), static_cast<uint8_t>(r));
    });
}

// Can side S take on (f, r) now? The rule of each colour, with the two
// asymmetries the rules state: Black's king is NOT lifted for its first test
// (a slider checking through it still "stops" at it), White's is; White's en
// passant needs a parent record, Black's does not.
template <Side S>
bool CanCaptureOnSquareRule(TChessboard& b, int f, int r) {
    using T = SideTraits<S>;
    const int s = r * 8 + f;
    const int checker = b.*T::kChecker;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int distance = std::max(std::abs(kf - f), std::abs(kr - r));
    if (checker >= 0 && checker != s)
        return distance == 1 && !IsAttackedWithKingSquareEmptied<S>(b, f, r);

    if (distance <= 1) {
        bool attacked;
        if constexpr (S == Side::Black)
            attacked = b.IsSquareAttackedByWhite(static_cast<uint8_t>(f), static_cast<uint8_t>(r));
        else
            attacked = IsAttackedWithKingSquareEmptied<S>(b, f, r);
        if (!attacked) return true;
    }
    uint8_t capturer;
    if constexpr (S == Side::Black) {
        if (b.FindBlackNonKingPieceCapturingOnSquare(static_cast<uint8_t>(f), static_cast<uint8_t>(r), &capturer))
            return true;
    } else {
        if (b.FindWhiteNonKingPieceCapturingOnSquare(static_cast<uint8_t>(f), static_cast<uint8_t>(r), &capturer))
            return true;
    }
    // En passant: the enemy pawn on s has just double-stepped past it.
    using E = SideTraits<T::kEnemy>;
    const TMove& last = b.m_LastMove;
    const bool sideToMove = b.IsWhiteToMove() == (S == Side::White);
    if (b.m_aBoard[s] != E::kPawn || r != T::kEnPassantRank || last.m_byTo != s || !sideToMove) return false;
    if (int(last.m_byTo) - int(last.m_byFrom) != 2 * E::kPawnStep) return false;
    if constexpr (S == Side::White) {
        if (!b.m_pParent) return false;
    }
    for (const int df : {-1, 1}) {
        if (!OnBoard(f + df, r) || b.m_aBoard[s + df] != T::kPawn) continue;
        const TMove ep{static_cast<uint8_t>(s + df), static_cast<uint8_t>(s + T::kPawnStep), 0, 0};
        const bool exposes = S == Side::Black ? b.DoesBlackMoveExposeKing(ep) : b.DoesWhiteMoveExposeKing(ep);
        if (!exposes) return true;
    }
    return false;
}

// The pin rule of a single move of side S's piece from `from` to `to`.
template <Side S>
bool IsAllowedByPinRule(const TChessboard& b, int from, int to) {
    return IsMovePinLegal<S>(b, from, to);
}

}  // namespace

void TChessboard::LiftPiece(uint8_t square) {
    const uint8_t code = m_aBoard[square];
    m_aBoard[square] = 0;
    RemovePieceFromCounts(*this, code, square);
}

bool TChessboard::CanBlackCaptureOnSquare(uint8_t file, uint8_t rank) {
    return CanCaptureOnSquareRule<Side::Black>(*this, file, rank);
}
bool TChessboard::CanWhiteCaptureOnSquare(uint8_t file, uint8_t rank) {
    return CanCaptureOnSquareRule<Side::White>(*this, file, rank);
}

bool TChessboard::CanBlackCaptureOnSquareAfterWhiteMove(uint8_t square, const TMove& move) {
    const TChessboard saved = *this;
    uint8_t mover = m_aBoard[move.m_byFrom];
    const uint8_t captured = m_aBoard[move.m_byTo];
    LiftPiece(move.m_byFrom);
    if (captured) LiftPiece(move.m_byTo);
    if (move.PromotionKind()) {
        mover = static_cast<uint8_t>(move.PromotionKind() | COLOUR_WHITE);
    } else if (mover == WHITE_KING && KingDistance(move.m_byFrom, move.m_byTo) == 2) {
        // Castling: the rook comes along.
        if (FileOf(move.m_byTo) == 6) {
            LiftPiece(7);
            SetPiece(5, WHITE_ROOK);
        } else {
            LiftPiece(0);
            SetPiece(3, WHITE_ROOK);
        }
    } else if (mover == WHITE_PAWN && FileOf(move.m_byFrom) != FileOf(move.m_byTo) && !captured) {
        const uint8_t taken = SquareOf(FileOf(move.m_byTo), RankOf(move.m_byFrom));
        m_aBoard[taken] = 0;
        if (m_aPieceCounts[PC_BP]) --m_aPieceCounts[PC_BP];
    }
    SetPiece(move.m_byTo, mover);

    uint8_t entries[32];
    const uint8_t n = ListWhitePiecesCapturingOnSquareMarkPinned(m_byBlackKingFile, m_byBlackKingRank, entries);
    m_chBlackChecker = n == 0 ? int8_t(-1) : n == 1 ? int8_t(entries[0] & 0x3F) : int8_t(64);

    const int f = FileOf(square), r = RankOf(square);
    bool result;
    if (m_chBlackChecker >= 0 && m_chBlackChecker != square)
        result = KingDistance(BlackKingSquare(), square) == 1 &&
                 !IsAttackedWithKingSquareEmptied<Side::Black>(*this, f, r);
    else
        result = CanCaptureOnSquareRule<Side::Black>(*this, f, r);
    *this = saved;
    return result;
}

bool TChessboard::CanBlackCaptureOnSquareWithSquareLifted(uint8_t file, uint8_t rank, uint8_t liftedSquare) {
    return WithPieceLifted(*this, liftedSquare, [&] { return CanCaptureOnSquareRule<Side::Black>(*this, file, rank); });
}

bool TChessboard::CanWhiteCaptureOnSquareAfterMove(uint8_t square, const TMove& move) {
    const uint8_t captured = m_aBoard[move.m_byTo];
    const uint8_t mover = m_aBoard[move.m_byFrom];
    const TPieceBookkeeping saved(*this);
    if (captured) LiftPiece(move.m_byTo);
    LiftPiece(move.m_byFrom);
    SetPiece(move.m_byTo, mover);
    const bool result = CanCaptureOnSquareRule<Side::White>(*this, FileOf(square), RankOf(square));
    m_aBoard[move.m_byTo] = captured;
    m_aBoard[move.m_byFrom] = mover;
    if ((mover & KIND_MASK) == KIND_KING) SetPiece(move.m_byFrom, mover);  // the king fields
    saved.Restore(*this);
    return result;
}

// ---------------------------------------------------------------- squares

bool TChessboard::IsSquareCapturableByWhitePawn(int8_t file, int8_t rank) const {
    return FindWhitePawnCapturingOnSquare(file, rank) != NO_SQUARE;
}

uint8_t TChessboard::FindWhitePawnCapturingOnSquare(int8_t file, int8_t rank) const {
    if (rank < 2 || rank > 7 || file < 0 || file > 7 || !m_aPieceCounts[PC_WP]) return NO_SQUARE;
    const int t = rank * 8 + file;
    const bool left = file > 0 && m_aBoard[t - 9] == WHITE_PAWN && IsAllowedByPinRule<Side::White>(*this, t - 9, t);
    const bool right = file < 7 && m_aBoard[t - 7] == WHITE_PAWN && IsAllowedByPinRule<Side::White>(*this, t - 7, t);
    if (left && right) return SEVERAL_SQUARES;
    if (left) return static_cast<uint8_t>(t - 9);
    if (right) return static_cast<uint8_t>(t - 7);
    return NO_SQUARE;
}

bool TChessboard::CanWhiteBishopReachSquare(uint8_t file, uint8_t rank) const {
    if (!m_aPieceCounts[PC_WB]) return false;
    const int t = rank * 8 + file;
    static constexpr int rays[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : rays) {
        const int s = FirstOccupied(*this, file, rank, d[0], d[1]);
        if (s >= 0 && m_aBoard[s] == WHITE_BISHOP && IsAllowedByPinRule<Side::White>(*this, s, t)) return true;
    }
    return false;
}

bool TChessboard::CanWhiteFigureCaptureOnSquare(uint8_t file, uint8_t rank) const {
    const int t = rank * 8 + file;
    if (m_aBoard[t] == 0) {
        uint8_t f, r;
        return FindWhiteFigureMovingToSquare(file, rank, &f, &r);
    }
    if (!(m_aBoard[t] & COLOUR_BLACK)) return false;
    if (m_chWhiteChecker >= 0 && m_chWhiteChecker != t) return false;
    uint8_t entries[32];
    const uint8_t n = ListWhitePiecesCapturingOnSquare(file, rank, entries);
    for (int i = 0; i < n; ++i)
        if (m_aBoard[entries[i] & 0x3F] > 0x43) return true;
    return false;
}

bool TChessboard::IsEdgeSquareGuardedOnlyByBlackKnight(uint8_t square) const {
    const int file = FileOf(square);
    if (file >= 1 && file <= 6 && square >= 9 && square <= 54) return false;
    uint8_t entries[32];
    const uint8_t n = ListBlackPiecesCapturingOnSquare(file, RankOf(square), entries);
    if (n == 0) return false;
    bool knight = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t code = m_aBoard[entries[i] & 0x3F];
        if (code != BLACK_KNIGHT && code != BLACK_KING) return false;
        knight = knight || code == BLACK_KNIGHT;
    }
    if (!knight) return false;
    if (KingDistance(BlackKingSquare(), square) > 1) return true;
    return IsSquareAttackedByWhite(static_cast<uint8_t>(file), RankOf(square));
}

uint8_t TChessboard::IsLoneWhiteHeavyPieceEnPrise() {
    auto firstSquareOf = [&](uint8_t code) -> int {
        for (int s = 0; s < 64; ++s)
            if (m_aBoard[s] == code) return s;
        return -1;
    };
    int p;
    uint8_t value;
    if (m_aPieceCounts[PC_WQ] == 1) {
        p = m_bPieceSquaresTracked ? m_byWhiteQueenSquare : firstSquareOf(WHITE_QUEEN);
        value = 9;
    } else if (m_aPieceCounts[PC_WQ] == 0 && m_aPieceCounts[PC_WR] == 1) {
        p = m_bPieceSquaresTracked ? m_aWhiteRookSquares[0] : firstSquareOf(WHITE_ROOK);
        value = 5;
    } else {
        return 0;
    }
    if (p < 0 || p > 63) return 0;
    if (p == m_LastMove.m_byTo) return 0;
    if (m_chBlackChecker >= 0 && m_chBlackChecker != p) return 0;
    const int f = p & 7, r = p >> 3;
    bool hangs = false;
    if (m_aPieceCounts[PC_BP] && r < 6) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, r + 1)) continue;
            const int s = SquareOf(f + df, r + 1);
            if (m_aBoard[s] == BLACK_PAWN && IsAllowedByPinRule<Side::Black>(*this, s, p)) {
                hangs = true;
                break;
            }
        }
    }
    if (!hangs) {
        uint8_t capturer;
        hangs = FindBlackPieceCapturingOnSquare(f, r, &capturer) && !IsSquareAttackedByWhite(f, r);
    }
    if (!hangs) return 0;
    if (m_pSearchContext) m_pSearchContext->m_byEnPriseSquare = static_cast<uint8_t>(p);
    return value;
}

// ---------------------------------------------------------------- last moved piece

bool TChessboard::CanSideToMoveWinLastMovedPiece() {
    const int a = m_LastMove.m_byTo;
    const uint8_t moved = m_aBoard[a];
    const bool capture = m_pParent && m_pParent->m_aBoard[a] != 0;
    if (!IsWhiteToMove()) {
        if (moved == WHITE_KING || capture) return false;
        if (IsSquareAttackedByWhite(FileOf(a), RankOf(a))) return false;
        return IsSquareAttackedByBlack(FileOf(a), RankOf(a));
    }
    if (moved == BLACK_KING || capture) return false;
    uint8_t entries[40];
    if (m_chWhiteChecker == 64) {
        return KingDistance(WhiteKingSquare(), static_cast<uint8_t>(a)) == 1 &&
               !IsSquareAttackedByBlack(FileOf(a), RankOf(a));
    }
    if (m_chWhiteChecker >= 0 && m_chWhiteChecker != a) {
        const uint8_t k = static_cast<uint8_t>(m_chWhiteChecker);
        const uint8_t n = ListWhitePiecesCapturingOnSquare(FileOf(k), RankOf(k), entries);
        if (n == 0) return false;
        uint8_t defender;
        if (n == 1) return !FindBlackPieceCapturingOnSquare(FileOf(k), RankOf(k), &defender);
        return !FindBlackNonKingPieceCapturingOnSquare(FileOf(k), RankOf(k), &defender);
    }
    const uint8_t w = ListWhitePiecesCapturingOnSquareWithXRay(FileOf(a), RankOf(a), entries);
    int lastDirect = -1;
    const int direct = CountDirectEntries(entries, w, lastDirect);
    if (direct == 0) return false;
    if (direct == 1 && m_aBoard[lastDirect] == WHITE_KING) {
        uint8_t reacher;
        return !FindBlackPieceReachingSquare(FileOf(a), RankOf(a), &reacher);
    }
    const uint8_t nb = ListBlackPiecesReachingSquare(FileOf(a), RankOf(a), entries);
    int defender = -1;
    const int defenders = CountDirectEntries(entries, nb, defender);
    if (defenders == 0) return true;
    if (defenders >= 2) return false;
    return m_aBoard[defender] == BLACK_KING;
}

bool TChessboard::CanWhiteWinLastMovedPiece() {
    const int a = m_LastMove.m_byTo;
    const uint8_t f = FileOf(a), r = RankOf(a);
    if (IsSquareCapturableByWhitePawn(static_cast<int8_t>(f), static_cast<int8_t>(r))) return true;
    uint8_t attackers[40];
    const uint8_t nl = ListWhiteAttackersOfSquareFlagged(f, r, attackers);
    if (nl == 0) return false;
    const uint8_t aSquare = PickLeastValuablePieceSquare(nl, attackers);
    if (aSquare == NO_SQUARE) return false;
    const uint8_t aValue = PieceValueByKind[m_aBoard[aSquare] & KIND_MASK];
    if (aValue < 9) return true;
    uint8_t defenders[40];
    const uint8_t nd = ListBlackPiecesCapturingOnSquareMarkPinned(f, r, defenders);
    if (nd == 0) return true;
    const uint8_t bSquare = PickLeastValuablePieceSquare(nd, defenders);
    if (bSquare != NO_SQUARE) return m_aBoard[bSquare] == BLACK_KING && nl > nd;
    return aValue < 10;
}

bool TChessboard::CanBlackWinLastMovedWhitePiece() {
    const int a = m_LastMove.m_byTo, from = m_LastMove.m_byFrom;
    const uint8_t f = FileOf(a), r = RankOf(a);
    if (m_pParent && m_pParent->m_aBoard[a] != 0 && from != a) return false;
    if (r == 3 && a - from == 16 && m_aBoard[a] == WHITE_PAWN && m_aPieceCounts[PC_BP]) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, 3) || m_aBoard[a + df] != BLACK_PAWN) continue;
            if (!IsAllowedByPinRule<Side::Black>(*this, a + df, a - 8)) continue;
            // The first pawn that may take decides; otherwise the tests go on.
            if (!IsSquareCapturableByWhitePawn(static_cast<int8_t>(f), 2) &&
                (!IsSquareAttackedByWhite(f, 2) ||
                 (f > 0 && f < 7 && m_aBoard[a - 1] == BLACK_PAWN && m_aBoard[a + 1] == BLACK_PAWN)))
                return true;
            break;
        }
    }
    if (KingDistance(BlackKingSquare(), static_cast<uint8_t>(a)) > 1 && !IsSquareAttackedByBlackExceptKing(f, r))
        return false;
    uint8_t d;
    uint8_t entries[40];
    const bool kingNext = KingDistance(WhiteKingSquare(), static_cast<uint8_t>(a)) == 1;
    if (FindWhiteNonKingPieceCapturingOnSquare(f, r, &d)) {
        if (kingNext) return false;
        const uint8_t n = ListBlackPiecesCapturingOnSquareWithXRay(f, r, entries);
        if (n < 2) return false;
        const uint8_t cheapest = PickLeastValuablePieceSquare(n, entries);
        // Two or more entries, none direct: no capturer to compare, so the
        // piece is not won (the lists give no such list in legal positions).
        if (cheapest == NO_SQUARE) return false;
        return PieceValueByKind[m_aBoard[d] & KIND_MASK] >= PieceValueByKind[m_aBoard[cheapest] & KIND_MASK];
    }
    if (kingNext) return ListBlackPiecesCapturingOnSquareWithXRay(f, r, entries) >= 2;
    return true;
}
