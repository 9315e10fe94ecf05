// When the white king steps next to two black targets at once (a figure it
// attacks, a promotion square it supports), can Black meet both threats
// with one move? Also whether a black move guards a square or opens a black
// line onto it. The move predicates never play the move: the mover still
// stands on its from-square when they look at the board.
#include <cstdlib>
#include <utility>

#include "engine/predicates/black_checks.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/trial_placement.h"
#include "engine/predicates/double_attack.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/king_fork_answers.h"
#include "engine/predicates/moves_off_line.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/promotion_races.h"

using namespace core::detail;

namespace {

constexpr int kMoveRoom = 256;

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool SharesDiagonal(uint8_t a, uint8_t b) {
    const int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    return a != b && (df == dr || df == -dr);
}
bool SharesFileOrRank(uint8_t a, uint8_t b) { return a != b && (FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b)); }

// Safe landing: White cannot take on the landing square once the mover has left.
bool SafeLanding(TChessboard& b, uint8_t landing, uint8_t from) {
    return !CanWhiteCaptureOnSquareWithPieceLifted(b, FileOf(landing), RankOf(landing), from);
}
bool SafeChecker(TChessboard& b, uint8_t square) { return !CanWhiteCaptureOnSquare(b, FileOf(square), RankOf(square)); }

// The pin rule for the piece on `from` leaving toward `to`: a line
// direction as unit steps, a knight's jump as it is.
bool PinAllows(const TChessboard& b, uint8_t from, uint8_t to) {
    int df = FileOf(to) - FileOf(from), dr = RankOf(to) - RankOf(from);
    if (std::abs(df * dr) != 2) df = SignOf(df), dr = SignOf(dr);
    return !IsBlackStepBlockedByPin(b, from, int8_t(df), int8_t(dr));
}

// First move of the list with a safe landing.
bool AnySafeLanding(TChessboard& b, const TMove* moves, uint8_t n) {
    for (uint8_t i = 0; i < n; ++i)
        if (SafeLanding(b, moves[i].m_byTo, moves[i].m_byFrom)) return true;
    return false;
}

// A line piece on `a` with exactly one piece, a white one, between it and
// the white king: taking that piece checks.
bool TakesLoneBlocker(TChessboard& b, uint8_t a, uint8_t w) {
    const int df = SignOf(FileOf(w) - FileOf(a)), dr = SignOf(RankOf(w) - RankOf(a));
    const int step = dr * 8 + df;
    int blocker = -1;
    for (int s = a + step; s != w; s += step) {
        if (!b.m_aBoard[s]) continue;
        if (blocker >= 0) return false;
        blocker = s;
    }
    if (blocker < 0 || !(b.m_aBoard[blocker] & COLOUR_WHITE) || !PinAllows(b, a, w)) return false;
    return SafeLanding(b, uint8_t(blocker), a);
}

// A safe check by the figure on `a` itself (step 1 of the pair answer).
bool HasSafeCheckByFigure(TChessboard& b, uint8_t a) {
    const uint8_t w = b.WhiteKingSquare();
    const int fa = FileOf(a), ra = RankOf(a), wf = FileOf(w), wr = RankOf(w);
    const uint8_t code = b.m_aBoard[a];
    auto tryLanding = [&](int xf, int xr, bool knight) {
        if (!OnBoard(xf, xr)) return false;
        const uint8_t x = SquareOf(xf, xr);
        if (x == a || x == w || IsBlack(b.m_aBoard[x]) || !PinAllows(b, a, x)) return false;
        if (knight) return SafeChecker(b, x);
        return IsPathClear(b, a, x) && IsPathClear(b, w, x) && SafeLanding(b, x, a);
    };
    switch (code) {
    case BLACK_KNIGHT: {
        const uint8_t cls = KnightJumpRowIndex[a];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const uint8_t x = uint8_t(a + KnightJumpRows[cls][i]);
            if (std::abs(wf - FileOf(x)) * std::abs(wr - RankOf(x)) == 2 && tryLanding(FileOf(x), RankOf(x), true))
                return true;
        }
        return false;
    }
    case BLACK_BISHOP: {
        if (SharesDiagonal(a, w)) return TakesLoneBlocker(b, a, w);
        if (((std::abs(fa - wf) - std::abs(ra - wr)) & 1) != 0) return false;
        // The two crossings of a diagonal of a with a diagonal of w.
        return tryLanding((fa - ra + wf + wr) / 2, (wf + wr - fa + ra) / 2, false) ||
               tryLanding((fa + ra + wf - wr) / 2, (fa + ra - wf + wr) / 2, false);
    }
    case BLACK_ROOK:
        if (SharesFileOrRank(a, w)) return TakesLoneBlocker(b, a, w);
        return tryLanding(fa, wr, false) || tryLanding(wf, ra, false);
    default:
        return false;
    }
}

// A discovered check: the piece on `a` stands between the white king and a
// black slider of that line, and moving it off uncovers a check White
// cannot end by taking the slider.
bool HasSafeDiscoveredCheck(TChessboard& b, uint8_t a) {
    const uint8_t w = b.WhiteKingSquare();
    if (!AreSquaresAligned(a, w) || !IsPathClear(b, a, w)) return false;
    const int df = SignOf(FileOf(a) - FileOf(w)), dr = SignOf(RankOf(a) - RankOf(w));
    const int s = FirstOccupied(b, FileOf(a), RankOf(a), df, dr);
    if (s < 0) return false;
    const uint8_t mask = (df == 0 || dr == 0) ? 0x88 : 0x84;
    if ((b.m_aBoard[s] & mask) != mask) return false;
    if (!CanBlackPieceMoveOffLine(b, FileOf(a), RankOf(a), int8_t(df), int8_t(dr))) return false;
    if (SafeChecker(b, uint8_t(s))) return true;
    TMove moves[kMoveRoom];
    const uint8_t n = CollectBlackPieceMovesOffLine(b, FileOf(a), RankOf(a), int8_t(df), int8_t(dr), moves);
    for (uint8_t i = 0; i < n; ++i)
        if (!CanWhiteCaptureOnSquareAfterMove(b, uint8_t(s), moves[i])) return true;
    return false;
}

// Black takes the white pawn below the promotion square B and still guards
// the figure on A.
bool TakesPromotingPawn(TChessboard& b, uint8_t a, uint8_t bsq) {
    const uint8_t p = uint8_t(bsq - 8), f = FileOf(p), r = RankOf(p);
    uint8_t entries[32];
    if (IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r)) || b.ListWhitePiecesCapturingOnSquare(f, r, entries) != 0)
        return false;
    if (KingDistance(b.WhiteKingSquare(), p) <= 1 && b.ListBlackPiecesCapturingOnSquareMarkPinned(f, r, entries) < 2)
        return false;
    TMove moves[kMoveRoom];
    const uint8_t n = GenerateLegalBlackMovesToSquare(b, p, moves);
    for (uint8_t i = 0; i < n; ++i)
        if (moves[i].m_byFrom == a || IsSquareAttackedByBlackAfterMoveWithKing(b, FileOf(a), RankOf(a), moves[i])) return true;
    return false;
}

// Black's moves that bring a piece standing on neither square to guard one
// of them where White cannot take it on arrival, kept when they guard the
// other too: first those guarding a, then those guarding b (a move may come
// twice).
uint8_t GenerateBlackMovesGuardingSquarePair(TChessboard& b, uint8_t a, uint8_t c, TMove* out) {
    uint8_t n = 0;
    for (const auto& [first, second] : {std::pair{a, c}, std::pair{c, a}}) {
        TMove moves[kMoveRoom];
        const uint8_t k = CollectSafeBlackMovesToGuardSquare(b, FileOf(first), RankOf(first), moves, second);
        for (uint8_t i = 0; i < k && n < 255; ++i)
            if (DoesBlackMoveGuardSquare(b, second, moves[i])) out[n++] = moves[i];
    }
    return n;
}

// The black queen on a can go, along one of its lines and as its pin allows,
// to a square from which it checks the white king over empty squares and
// where White cannot take it.
bool HasSafeBlackQueenCheck(TChessboard& b, uint8_t a) {
    const uint8_t w = b.WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(a) + df, r = RankOf(a) + dr; OnBoard(f, r); f += df, r += dr) {
                const uint8_t x = SquareOf(f, r), code = b.m_aBoard[x];
                if (code & COLOUR_BLACK) break;
                if (x != w && AreSquaresAligned(x, w) && WithSquareEmptied(b, a, [&] { return IsPathClear(b, x, w); }) &&
                    PinAllows(b, a, x) && !CanWhiteCaptureOnSquareWithPieceLifted(b, uint8_t(f), uint8_t(r), a))
                    return true;
                if (code) break;
            }
        }
    return false;
}

}  // namespace

bool DoesMoveOpenBlackLineToSquare(const TChessboard& board, const TMove& move, uint8_t a) {
    const uint8_t f = move.m_byFrom;
    if (f == a) return false;
    const uint8_t kind = board.m_aBoard[f] & KIND_MASK;
    const int sf = SignOf(FileOf(f) - FileOf(a)), sr = SignOf(RankOf(f) - RankOf(a));
    const bool straight = SharesFileOrRank(f, a), diagonal = SharesDiagonal(f, a);
    switch (kind) {
    case KIND_BISHOP:
        return straight && IsPathClear(board, f, a) && board.IsBlackRookOrQueenFirstOnRay(FileOf(f), RankOf(f), sf, sr);
    case KIND_ROOK:
        return diagonal && IsPathClear(board, f, a) && board.IsBlackBishopOrQueenFirstOnRay(FileOf(f), RankOf(f), sf, sr);
    case KIND_QUEEN:
        return false;
    default: {
        if ((!straight && !diagonal) || !IsPathClear(board, f, a)) return false;
        const bool slider = straight ? board.IsBlackRookOrQueenFirstOnRay(FileOf(f), RankOf(f), sf, sr)
                                     : board.IsBlackBishopOrQueenFirstOnRay(FileOf(f), RankOf(f), sf, sr);
        if (!slider) return false;
        const uint8_t t = move.m_byTo;
        if (!AreSquaresAligned(f, t)) return true;
        const int tf = SignOf(FileOf(t) - FileOf(f)), tr = SignOf(RankOf(t) - RankOf(f));
        return !((tf == sf && tr == sr) || (tf == -sf && tr == -sr));
    }
    }
}

bool DoesBlackMoveGuardSquare(const TChessboard& board, uint8_t a, const TMove& move) {
    const uint8_t t = move.m_byTo;
    const uint8_t kind = board.m_aBoard[move.m_byFrom] & KIND_MASK;
    if (t == a && kind != KIND_PAWN) return false;
    const int adf = std::abs(FileOf(t) - FileOf(a)), adr = std::abs(RankOf(t) - RankOf(a));
    switch (kind) {
    case KIND_KING:
        if (KingDistance(t, a) == 1) return true;
        break;
    case KIND_PAWN:
        if (RankOf(t) == RankOf(a) + 1 && adf == 1) return true;
        break;
    case KIND_BISHOP:
        if (SharesDiagonal(t, a) && IsPathClear(board, t, a)) return true;
        break;
    case KIND_ROOK:
        if (SharesFileOrRank(t, a) && IsPathClear(board, t, a)) return true;
        break;
    case KIND_QUEEN:
        // A queen move never counts through an opened line.
        return AreSquaresAligned(t, a) && IsPathClear(board, t, a);
    case KIND_KNIGHT:
        if (adf * adr == 2) return true;
        break;
    default:
        return false;
    }
    return DoesMoveOpenBlackLineToSquare(board, move, a);
}

bool CanBlackGuardSquarePair(TChessboard& board, uint8_t n, const uint8_t* squares) {
    if (n != 2) return false;
    uint8_t figures[2], promotions[2];
    int nf = 0, np = 0;
    for (int i = 0; i < 2; ++i) {
        const uint8_t s = squares[i];
        if (!IsBlack(board.m_aBoard[s]) && s >= 56 && board.m_aBoard[s - 8] == WHITE_PAWN)
            promotions[np++] = s;
        else
            figures[nf++] = s;
    }
    TMove moves[kMoveRoom];
    if (nf == 2) {
        const uint8_t s0 = figures[0], s1 = figures[1];
        return AnySafeLanding(board, moves, GenerateBlackPieceMovesToGuardSquare(board, s0, s1, moves)) ||
               AnySafeLanding(board, moves, GenerateBlackPieceMovesToGuardSquare(board, s1, s0, moves)) ||
               AnySafeLanding(board, moves, GenerateBlackMovesGuardingSquarePair(board, s0, s1, moves));
    }
    if (nf != 1) return false;
    const uint8_t a = figures[0], b = promotions[0];
    const bool queen = board.m_aBoard[a] == BLACK_QUEEN;
    if (queen ? HasSafeBlackQueenCheck(board, a) : HasSafeCheckByFigure(board, a)) return true;
    if (!queen && HasSafeDiscoveredCheck(board, a)) return true;
    if (TakesPromotingPawn(board, a, b)) return true;
    if (AnySafeLanding(board, moves, GenerateBlackMovesGuardingSquarePair(board, a, b, moves))) return true;
    const uint8_t n5 = GenerateBlackChecks(board, moves);
    const uint8_t wk = board.WhiteKingSquare();
    for (uint8_t i = 0; i < n5; ++i) {
        if (!SafeLanding(board, moves[i].m_byTo, moves[i].m_byFrom)) continue;
        if (WithSquareEmptied(board, wk, [&] { return DoesBlackMoveGuardSquare(board, a, moves[i]); })) return true;
    }
    return false;
}

bool TestSquarePairAfterWhiteMove(TChessboard& board, uint8_t n, const uint8_t* squares, const TMove& move) {
    const uint8_t from = move.m_byFrom, to = move.m_byTo;
    const bool kingMove = from == board.WhiteKingSquare();
    const int8_t checker = board.m_chWhiteChecker;
    if (kingMove) board.m_chWhiteChecker = -1;
    bool result;
    {
        const TTrialPlacement trial(board, from, to, board.m_aBoard[from]);
        result = !board.IsSquareAttackedByWhite(board.m_byBlackKingFile, board.m_byBlackKingRank) && CanBlackGuardSquarePair(board, n, squares);
    }
    if (kingMove) board.m_chWhiteChecker = checker;
    return result;
}
