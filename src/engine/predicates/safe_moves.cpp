// Can a white piece go somewhere without being lost: its first move to a
// square that a short exchange estimate calls safe, and, with White in
// check, its capture of the checker or a block that is not lost at once.
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/promotion_races.h"
#include "engine/predicates/safe_moves.h"

using namespace core::detail;

namespace {

// Capturer lists hold at most 17 entries; 40 bytes leave room for x-rays.
constexpr int kListRoom = 40;

enum class Outcome { Safe, Lost, LostUnguarded };

// A black pawn diagonally above T that may take there (not pinned off its
// capture diagonal) makes T lost for every piece but a pawn.
bool IsGuardedByBlackPawn(const TChessboard& b, int t) {
    const int f = t & 7, r = t >> 3;
    if (r >= 6 || !b.m_aPieceCounts[PC_BP]) return false;
    for (const int side : {-1, 1}) {
        if (f + side < 0 || f + side > 7) continue;
        const int p = t + 8 + side;
        if (b.m_aBoard[p] == BLACK_PAWN && IsMovePinLegal<Side::Black>(b, p, t)) return true;
    }
    return false;
}

// Square of the cheapest direct entry, else `fallback` (the own king).
uint8_t CheapestOr(const TChessboard& b, uint8_t count, const uint8_t* list, uint8_t fallback) {
    const uint8_t s = b.PickLeastValuablePieceSquare(count, list);
    return s == NO_SQUARE ? fallback : s;
}

// The exchange estimate of the piece `mover` going to t. The white
// capturers are listed with the mover off the board: `liftedFrom` is lifted
// for that list (a knight), or -1 when the mover is off already (a line
// piece, lifted for its whole walk).
Outcome EstimateExchange(TChessboard& b, uint8_t mover, int t, int liftedFrom) {
    const uint8_t tf = FileOf(t), tr = RankOf(t);
    uint8_t lb[kListRoom], lw[kListRoom];
    const uint8_t nB = b.ListBlackNonKingPiecesCapturingOnSquare(tf, tr, lb);
    const int h = nB + (IsNextToBlackKing(b, t) ? 1 : 0);
    if (h == 0) return Outcome::Safe;
    const auto listWhite = [&] { return b.ListWhitePiecesCapturingOnSquare(tf, tr, lw); };
    const uint8_t nW = liftedFrom < 0 ? listWhite() : WithPieceLifted(b, uint8_t(liftedFrom), listWhite);
    const int w = nW + (IsNextToWhiteKing(b, t) ? 1 : 0);
    if (w == 0) return Outcome::LostUnguarded;
    if (h <= 1 && nB == 0 && nW > 0) return Outcome::Safe;
    const uint8_t cw = CheapestOr(b, nW, lw, b.WhiteKingSquare());
    const uint8_t cb = CheapestOr(b, nB, lb, b.BlackKingSquare());
    return Value(b.m_aBoard[cw]) + Value(mover) < Value(b.m_aBoard[cb]) + Value(b.m_aBoard[t]) ? Outcome::Safe
                                                                                                 : Outcome::Lost;
}

// Bishop, rook and queen: walk the directions outward from the lifted piece.
bool LinePieceHasSafeMove(TChessboard& b, int s, uint8_t code) {
    const int f = s & 7, r = s >> 3;
    // The first black piece that is taken at once, whatever guards it.
    const uint8_t grabFrom = code == WHITE_BISHOP ? 0x84 : code == WHITE_ROOK ? 0x88 : 0x8C;
    const uint8_t grabTo = code == WHITE_QUEEN ? 0x8C : 0x90;
    bool pinFree[3][3];
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            pinFree[df + 1][dr + 1] = (df || dr) && IsMovePinLegal<Side::White>(b, s, s + 8 * dr + df);
    TLiftedPiece lift(b, uint8_t(s));
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const bool diagonal = df && dr;
            if ((!df && !dr) || (diagonal ? !(code & KIND_BISHOP) : !(code & KIND_ROOK))) continue;
            if (!OnBoard(f + df, r + dr) || !pinFree[df + 1][dr + 1]) continue;
            for (int tf = f + df, tr = r + dr; OnBoard(tf, tr); tf += df, tr += dr) {
                const int t = SquareOf(tf, tr);
                const uint8_t x = b.m_aBoard[t];
                if (x & COLOUR_WHITE) break;
                if ((x & COLOUR_BLACK) && x >= grabFrom && x <= grabTo) return true;
                if (IsGuardedByBlackPawn(b, t)) break;
                const Outcome o = EstimateExchange(b, code, t, -1);
                if (o == Outcome::Safe) return true;
                if (o == Outcome::LostUnguarded || x) break;
            }
        }
    return false;
}

bool KnightHasSafeMove(TChessboard& b, int s) {
    if (b.IsPinnedToWhiteKing(FileOf(s), RankOf(s))) return false;
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int t = s + KnightJumpRows[cls][i];
        const uint8_t x = b.m_aBoard[t];
        if (x & COLOUR_WHITE) continue;
        if (IsBlackFigure(x)) return true;
        if (IsGuardedByBlackPawn(b, t)) continue;
        if (EstimateExchange(b, WHITE_KNIGHT, t, s) == Outcome::Safe) return true;
    }
    return false;
}

bool PawnHasSafeMove(TChessboard& b, int s) {
    const int f = s & 7, r = s >> 3;
    for (const int side : {-1, 1}) {
        if (f + side < 0 || f + side > 7) continue;
        const int t = s + 8 + side;
        if ((b.m_aBoard[t] & COLOUR_BLACK) && IsMovePinLegal<Side::White>(b, s, t)) return true;
    }
    const int ahead = s + 8;
    if (!b.m_aBoard[ahead] && IsMovePinLegal<Side::White>(b, s, ahead)) {
        uint8_t lb[kListRoom], lw[kListRoom];
        uint8_t nB, nW;
        {
            TLiftedPiece lift(b, uint8_t(s));
            nB = b.ListBlackPiecesCapturingOnSquareWithXRay(uint8_t(f), uint8_t(r + 1), lb);
            nW = nB ? b.ListWhitePiecesCapturingOnSquareWithXRay(uint8_t(f), uint8_t(r + 1), lw) : 0;
        }
        if (nB == 0) return true;
        if (nW != 0) {
            if (nB == 1) return true;
            const uint8_t cw = CheapestOr(b, nW, lw, b.WhiteKingSquare());
            const uint8_t cb = CheapestOr(b, nB, lb, b.BlackKingSquare());
            if (Value(b.m_aBoard[cw]) + 1 < Value(b.m_aBoard[cb])) return true;
        }
    }
    if (r != 4) return false;
    const TMove& last = b.m_LastMove;
    auto justDoubleStepped = [&](int p) {
        return b.m_aBoard[p] == BLACK_PAWN && last.m_byTo == p && last.m_byFrom == p + 16;
    };
    if (f > 0 && justDoubleStepped(s - 1) && IsMovePinLegal<Side::White>(b, s, s + 7) &&
        !b.DoesWhiteEnPassantExposeKing(TMove{uint8_t(s), uint8_t(s + 7), 0, 0}))
        return true;
    if (f == 7) return false;
    if (!justDoubleStepped(s + 1)) return false;
    if (!IsMovePinLegal<Side::White>(b, s, s + 9)) return false;
    return !b.DoesWhiteEnPassantExposeKing(TMove{uint8_t(s), uint8_t(s + 9), 0, 0});
}

// Is the piece on c contact-only (pawn or knight): no bishop or rook bit.
bool IsContactChecker(uint8_t code) { return !(code & (KIND_BISHOP | KIND_ROOK)); }

// The block squares of a line check, from the checker toward the king
// (none when the king stands next to the checker). Returns the count.
int BlockSquares(const TChessboard& b, int c, int* out) {
    const int k = b.WhiteKingSquare();
    // A knight's check has no squares between; a contact check neither.
    if (KingDistance(uint8_t(c), uint8_t(k)) <= 1 || !AreSquaresAligned(uint8_t(c), uint8_t(k))) return 0;
    const int step = SignOf((k >> 3) - (c >> 3)) * 8 + SignOf((k & 7) - (c & 7));
    int n = 0;
    for (int q = c + step; q != k; q += step) out[n++] = q;
    return n;
}

// `from` reaches `to` along a line of the piece's kind with nothing between.
bool ReachesAlong(const TChessboard& b, int from, int to, bool straight, bool diagonal) {
    if (from == to || !AreSquaresAligned(uint8_t(from), uint8_t(to))) return false;
    const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
    if (!IsOnSliderLine(df, dr, straight, diagonal)) return false;
    return IsPathClear(b, from, to);
}

enum class BlockKind { Rook, Minor, Pawn };

// Would the white piece moved from f to t be lost there?
bool IsBlockUnsafe(TChessboard& b, int f, int t, BlockKind kind) {
    const uint8_t tf = FileOf(t), tr = RankOf(t);
    auto whiteCovers = [&] {
        return WithSquareEmptied(b, uint8_t(f), [&] { return b.IsSquareAttackedByWhiteScan(tf, tr); });
    };
    if (DoesWhiteMoveUncoverLine(b, f, t)) {
        if (!IsNextToBlackKing(b, t)) return false;
        return !whiteCovers();
    }
    uint8_t takers[kListRoom];
    const uint8_t n = WithSquareEmptied(b, uint8_t(f), [&] { return b.ListBlackPiecesCapturingOnSquare(tf, tr, takers); });
    for (int i = 0; i < n; ++i) {
        const int taker = takers[i] & 63;
        const uint8_t code = b.m_aBoard[taker];
        if (code == BLACK_KING) {
            if (!whiteCovers()) return true;
            continue;
        }
        if (kind == BlockKind::Rook && !(code & KIND_ROOK)) return true;
        if (kind == BlockKind::Minor && code == BLACK_PAWN) return true;
        if (!CanWhiteCaptureOnSquareWithTwoPiecesLifted(b, tf, tr, uint8_t(f), uint8_t(taker))) return true;
    }
    return false;
}

bool CanBlackRetakeWithLifted(TChessboard& b, int c, int s) {
    return CanBlackCaptureOnSquareWithSquareLifted(b, FileOf(c), RankOf(c), uint8_t(s));
}

}  // namespace

bool HasWhitePieceSafeMove(TChessboard& board, uint8_t square) {
    if (board.m_chWhiteChecker == SEVERAL_SQUARES) return false;
    if (board.m_chWhiteChecker >= 0) return HasWhitePieceSafeCheckAnswer(board, square);
    switch (board.m_aBoard[square]) {
    case WHITE_PAWN: return PawnHasSafeMove(board, square);
    case WHITE_BISHOP:
    case WHITE_ROOK:
    case WHITE_QUEEN: return LinePieceHasSafeMove(board, square, board.m_aBoard[square]);
    case WHITE_KNIGHT: return KnightHasSafeMove(board, square);
    default: return false;
    }
}

bool HasWhitePieceSafeCheckAnswer(TChessboard& board, uint8_t square) {
    const int s = square, f = s & 7, r = s >> 3, c = board.m_chWhiteChecker;
    if (c < 0 || c > 63) return false;
    const uint8_t k = board.m_aBoard[c];
    int blocks[8];
    const int nBlocks = BlockSquares(board, c, blocks);
    const uint8_t code = board.m_aBoard[s];
    auto legal = [&](int to) { return IsMovePinLegal<Side::White>(board, s, to); };
    switch (code) {
    case WHITE_PAWN: {
        if ((c >> 3) == r + 1 && std::abs((c & 7) - f) == 1 && legal(c)) return true;
        if (IsContactChecker(k)) return false;
        for (int i = 0; i < nBlocks; ++i) {
            const int q = blocks[i];
            const bool reachable = (q & 7) == f && ((q >> 3) == r + 1 || (r == 1 && (q >> 3) == 3 && !board.m_aBoard[s + 8]));
            if (reachable && legal(q) && !IsWhitePawnBlockUnsafe(board, uint8_t(f), uint8_t(r), FileOf(q), RankOf(q)))
                return true;
        }
        return false;
    }
    case WHITE_BISHOP:
    case WHITE_ROOK: {
        const bool straight = code == WHITE_ROOK;
        if (ReachesAlong(board, s, c, straight, !straight) && legal(c)) {
            // The capture is given up only when Black takes back a piece
            // worth less than the capturer: a pawn for the bishop, anything
            // below a rook or queen for the rook.
            const bool cheap = straight ? (k & 0x88) != 0x88 : k < 0x84;
            if (!cheap || !CanBlackRetakeWithLifted(board, c, s)) return true;
        }
        if (IsContactChecker(k)) return false;
        for (int i = 0; i < nBlocks; ++i) {
            const int q = blocks[i];
            if (!ReachesAlong(board, s, q, straight, !straight) || !legal(q)) continue;
            const bool unsafe = straight ? IsWhiteRookBlockUnsafe(board, uint8_t(f), uint8_t(r), FileOf(q), RankOf(q))
                                         : IsWhiteMinorBlockUnsafe(board, uint8_t(f), uint8_t(r), FileOf(q), RankOf(q));
            if (!unsafe) return true;
        }
        return false;
    }
    case WHITE_QUEEN: {
        if (ReachesAlong(board, s, c, true, true) && legal(c)) {
            if (k == BLACK_QUEEN || !CanBlackRetakeWithLifted(board, c, s)) return true;
        }
        if (k != BLACK_QUEEN) return false;
        for (int i = 0; i < nBlocks; ++i) {
            const int q = blocks[i];
            if (!ReachesAlong(board, s, q, true, true) || !legal(q)) continue;
            uint8_t takers[kListRoom];
            const uint8_t n = WithPieceLifted(board, uint8_t(s), [&] {
                return board.ListBlackPiecesCapturingOnSquare(FileOf(q), RankOf(q), takers);
            });
            bool answered = true;
            for (int j = 0; j < n && answered; ++j) {
                const int takerSquare = takers[j] & 63;
                const uint8_t taker = board.m_aBoard[takerSquare];
                if (taker == BLACK_KING)
                    answered = WithSquareEmptied(board, uint8_t(s), [&] {
                        return board.IsSquareAttackedByWhiteScan(FileOf(q), RankOf(q));
                    });
                // A second black queen is lifted itself, not the checker:
                // the checker may still stand between a white retaker and q.
                else if (taker == BLACK_QUEEN)
                    answered = CanWhiteCaptureOnSquareWithTwoPiecesLifted(board, FileOf(q), RankOf(q), uint8_t(s),
                                                                          uint8_t(takerSquare));
                else
                    answered = false;
            }
            if (answered) return true;
        }
        return false;
    }
    case WHITE_KNIGHT: {
        const bool pinned = board.IsPinnedToWhiteKing(uint8_t(f), uint8_t(r));
        auto jump = [&](int t) { return std::abs((t & 7) - f) * std::abs((t >> 3) - r) == 2; };
        if (jump(c) && !pinned && (k > 0x83 || !CanBlackRetakeWithLifted(board, c, s))) return true;
        if (IsContactChecker(k) || k < 0x84) return false;
        for (int i = 0; i < nBlocks; ++i) {
            const int q = blocks[i];
            if (jump(q) && !pinned && !IsWhiteMinorBlockUnsafe(board, uint8_t(f), uint8_t(r), FileOf(q), RankOf(q)))
                return true;
        }
        return false;
    }
    default: return false;
    }
}

bool IsWhiteRookBlockUnsafe(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return IsBlockUnsafe(board, SquareOf(ff, fr), SquareOf(tf, tr), BlockKind::Rook);
}
bool IsWhiteMinorBlockUnsafe(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return IsBlockUnsafe(board, SquareOf(ff, fr), SquareOf(tf, tr), BlockKind::Minor);
}
bool IsWhitePawnBlockUnsafe(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr) {
    return IsBlockUnsafe(board, SquareOf(ff, fr), SquareOf(tf, tr), BlockKind::Pawn);
}

bool DoesWhiteMoveDiscoverCheck(TChessboard& board, const TMove& move) {
    const int f = move.m_byFrom, t = move.m_byTo, r = f >> 3;
    const int c = SquareOf(t & 7, r);
    const int k = board.BlackKingSquare(), kf = k & 7, kr = k >> 3;
    auto firstBeyondIs = [&](int from, uint8_t mask) {
        const int s = FirstOccupied(board, from & 7, from >> 3, SignOf((from & 7) - kf), SignOf((from >> 3) - kr));
        return s >= 0 && (board.m_aBoard[s] & mask) == mask;
    };
    if (std::abs((t & 7) - kf) == std::abs(r - kr) && c != k && IsPathClear(board, c, k) && firstBeyondIs(c, 0x44))
        return true;
    if (kr == r && c != k &&
        WithSquareEmptied(board, uint8_t(f), [&] { return IsPathClear(board, c, k) && firstBeyondIs(c, 0x48); }))
        return true;
    if (((f & 7) == kf || r == kr) && f != k &&
        WithSquareEmptied(board, uint8_t(c), [&] { return IsPathClear(board, f, k) && firstBeyondIs(f, 0x48); }))
        return true;
    if (std::abs((f & 7) - kf) == std::abs(r - kr) && f != k) {
        if (std::abs((t & 7) - kf) == std::abs((t >> 3) - kr)) return false;
        return IsPathClear(board, f, k) && firstBeyondIs(f, 0x44);
    }
    return false;
}
