// The single-queen mate pattern (SH_SINGLEQUEENMATE): every black figure is
// walled in by its own men, every white man but the queen stands behind a
// defended black pawn, and White mates with the lone queen. Also the same
// test for a White that has no queen yet but promotes one at once, and the
// routine that switches the heuristic on.
#include <cstdlib>

#include "engine/predicates/black_guards.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_mating_squares.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

// Room for the lists of men that reach one square.
constexpr int kListRoom = 40;

bool IsBlackNonKing(uint8_t code) { return (code & COLOUR_BLACK) && code != BLACK_KING; }
bool IsWhiteNonKing(uint8_t code) { return (code & COLOUR_WHITE) && code != WHITE_KING; }

// Every on-board neighbour of s in the given steps holds a black man other
// than the king.
template <size_t N>
bool AreNeighboursBlack(const TChessboard& b, int s, const int (&steps)[N][2]) {
    for (const auto& d : steps) {
        const int f = (s & 7) + d[0], r = (s >> 3) + d[1];
        if (OnBoard(f, r) && !IsBlackNonKing(b.m_aBoard[SquareOf(f, r)])) return false;
    }
    return true;
}

constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr int kOrthogonal[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// Plain rule for a black pawn: something other than its own king stands in
// front of it and it has no white man to take.
bool IsPawnBlockedPlain(const TChessboard& b, int s) {
    const int f = s & 7, r = s >> 3;
    if (r == 0) return true;
    const uint8_t front = b.m_aBoard[s - 8];
    if (front == NO_PIECE || front == BLACK_KING) return false;
    for (const int df : {-1, 1})
        if (OnBoard(f + df, r - 1) && (b.m_aBoard[SquareOf(f + df, r - 1)] & COLOUR_WHITE)) return false;
    return true;
}

// Path rule: the pawn may walk and take, but every white man it could take
// stops it further down and it never reaches the first rank.
bool IsPawnBlockedOnPath(const TChessboard& b, int s) {
    const int f = s & 7;
    for (int r = (s >> 3) - 1; r >= 0; --r) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, r)) continue;
            if (IsWhiteNonKing(b.m_aBoard[SquareOf(f + df, r)]) &&
                !IsArrivingBlackPawnStopped(b, uint8_t(f + df), uint8_t(r)))
                return false;
        }
        const uint8_t code = b.m_aBoard[SquareOf(f, r)];
        if (IsBlackNonKing(code) || code == WHITE_KING) return true;
    }
    return false;
}

// Black cannot win a white queen standing on t at once (t holds the queen,
// the pawn that promoted has left its square).
bool IsNewQueenSafe(TChessboard& b, int t) {
    const int bk = b.BlackKingSquare();
    const uint8_t tf = FileOf(uint8_t(t)), tr = RankOf(uint8_t(t));
    const bool nextToKing = KingDistance(uint8_t(t), uint8_t(bk)) == 1;
    // A check by another white man (discovered) leaves the king busy.
    const bool checkedElsewhere = b.IsAttackedByWhiteWithSquareLifted(FileOf(uint8_t(bk)), RankOf(uint8_t(bk)), uint8_t(t));
    if (checkedElsewhere) return !nextToKing || b.IsAttackedByWhiteWithSquareLifted(tf, tr, uint8_t(bk));
    uint8_t taker = NO_SQUARE;
    return (!nextToKing || b.IsSquareAttackedByWhite(tf, tr)) && !b.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &taker);
}

// The promotion of the pawn on `from` to a queen on `t` keeps the queen.
bool IsGoodPromotion(TChessboard& b, int from, int t, bool capture) {
    if (!IsMovePinLegal<Side::White>(b, from, t)) return false;
    bool good;
    {
        TTemporaryPieceMove promote(b, uint8_t(from), uint8_t(t), 0);
        good = IsNewQueenSafe(b, t);
    }
    if (good || !capture) return good;
    // A second pawn two files over takes back on t, and Black has fewer than
    // two men for t once both pawns are off.
    const int second = t + (t & 7) - (from & 7) - 8;
    if (std::abs((second & 7) - (t & 7)) != 1 || b.m_aBoard[second] != WHITE_PAWN) return false;
    TLiftedPiece first(b, uint8_t(from));
    if (!IsSquareCapturableByWhitePawn(b, int8_t(t & 7), int8_t(t >> 3))) return false;
    TLiftedPiece other(b, uint8_t(second));
    uint8_t list[kListRoom];
    return b.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(uint8_t(t)), RankOf(uint8_t(t)), list) < 2;
}

// Some pawn on the seventh rank promotes to a queen Black cannot win.
bool HasGoodSeventhRankPromotion(TChessboard& b) {
    const bool inCheck = b.m_chWhiteChecker >= 0;
    for (int s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7;
        if (inCheck) {
            const int c = b.m_chWhiteChecker;
            if (c < 64 && (c >> 3) == 7 && std::abs((c & 7) - f) == 1 && IsGoodPromotion(b, s, c, true)) return true;
            continue;
        }
        if (b.m_aBoard[s + 8] == NO_PIECE && IsGoodPromotion(b, s, s + 8, false)) return true;
        for (const int df : {-1, 1})
            if (OnBoard(f + df, 7) && (b.m_aBoard[s + 8 + df] & COLOUR_BLACK) && IsGoodPromotion(b, s, s + 8 + df, true))
                return true;
    }
    return false;
}

// A pawn on the sixth rank reaches the eighth without Black stopping it.
bool HasSafeSixthRankRun(TChessboard& b) {
    const int bk = b.BlackKingSquare();
    for (int s = 40; s < 48; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const int f = s & 7;
        if ((bk >> 3) == 7 && std::abs((bk & 7) - f) == 1 && IsMovePinLegal<Side::White>(b, s, s + 8)) {
            TLiftedPiece pawn(b, uint8_t(s));
            uint8_t taker = NO_SQUARE;
            const bool clear = b.IsSquareAttackedByWhite(uint8_t(f), 6) && b.IsSquareAttackedByWhite(uint8_t(f), 7) &&
                               !b.FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t(f), 6, &taker) &&
                               !b.FindBlackNonKingPieceCapturingOnSquareAlt(uint8_t(f), 7, &taker);
            if (clear) return true;
        }
        int targets[3];
        int n = 0;
        for (const int df : {-1, 1})
            if (OnBoard(f + df, 7) && (b.m_aBoard[s + 8 + df] & COLOUR_BLACK) && b.m_aBoard[s + 16 + df] == NO_PIECE)
                targets[n++] = s + 16 + df;
        if (b.m_aBoard[s + 8] == NO_PIECE && b.m_aBoard[s + 16] == NO_PIECE) targets[n++] = s + 16;
        for (int i = 0; i < n; ++i) {
            const int t = targets[i], below = t - 8;
            if (b.IsSquareAttackedByBlack(FileOf(uint8_t(below)), 6)) continue;
            TChessboard* child = PrepareChild(b);
            TMove step{uint8_t(s), uint8_t(below), 0, 0};
            if (!child || !MakeWhiteMove(*child, step)) continue;
            const uint8_t tf = FileOf(uint8_t(t));
            if (!child->IsSquareAttackedByBlack(tf, 7) && !HasOtherBlackPieceToGuardSquare(*child, tf, 7) &&
                !HasBlackCheckingMove(*child))
                return true;
        }
    }
    return false;
}

// The blocking tests with the white queen (the first one from a1) lifted.
bool HoldsSingleQueenPattern(TChessboard& b, bool strict) {
    uint8_t queen = NO_SQUARE;
    for (uint8_t s = 0; s < 64 && queen == NO_SQUARE; ++s)
        if (b.m_aBoard[s] == WHITE_QUEEN) queen = s;
    if (queen == NO_SQUARE) return AreAllBlackFiguresBlocked(b, strict) && AreWhitePiecesBlockedByBlackPawns(b);
    TLiftedPiece lifted(b, queen);
    return AreAllBlackFiguresBlocked(b, strict) && AreWhitePiecesBlockedByBlackPawns(b);
}

}  // namespace

bool IsSafeQueenPromotion(TChessboard& board, uint8_t from, uint8_t to) {
    return IsGoodPromotion(board, from, to, board.m_aBoard[to] != NO_PIECE);
}

bool IsArrivingBlackPawnStopped(const TChessboard& board, uint8_t file, uint8_t rank) {
    for (int r = int(rank) - 1; r >= 0; --r) {
        for (const int df : {-1, 1}) {
            const int f = file + df;
            if (OnBoard(f, r) && IsWhiteNonKing(board.m_aBoard[SquareOf(f, r)]) &&
                !IsArrivingBlackPawnStopped(board, uint8_t(f), uint8_t(r)))
                return false;
        }
        const uint8_t code = board.m_aBoard[SquareOf(file, r)];
        if (IsBlackNonKing(code) || code == WHITE_KING) return true;
    }
    return false;
}

bool AreAllBlackFiguresBlocked(const TChessboard& board, bool strict) {
    for (int s = 0; s < 64; ++s) {
        bool blocked = true;
        switch (board.m_aBoard[s]) {
        case BLACK_PAWN: blocked = strict ? IsPawnBlockedOnPath(board, s) : IsPawnBlockedPlain(board, s); break;
        case BLACK_BISHOP: blocked = AreNeighboursBlack(board, s, kDiagonal); break;
        case BLACK_ROOK: blocked = AreNeighboursBlack(board, s, kOrthogonal); break;
        case BLACK_QUEEN: blocked = AreNeighboursBlack(board, s, kAround); break;
        case BLACK_KNIGHT: blocked = AreNeighboursBlack(board, s, kKnight); break;
        default: break;
        }
        if (!blocked) return false;
    }
    return true;
}

bool IsSingleQueenMatePattern(const TChessboard& board, bool strict) {
    const uint8_t* n = board.m_aPieceCounts;
    if (board.m_shPliesLeft < 8 || n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] < 2 || n[PC_WQ] != 1) return false;
    // The queen is lifted and put back: the record reads the same afterwards.
    return HoldsSingleQueenPattern(const_cast<TChessboard&>(board), strict);
}

namespace {

// The pattern test, also for a White without a queen that promotes one at
// once. The search asks for at least 8 half-moves left; the window's test of
// the position it shows does not.
bool PatternAfterPromotion(TChessboard& b, bool strict, bool askPlies) {
    const uint8_t* n = b.m_aPieceCounts;
    if ((askPlies && b.m_shPliesLeft < 8) || n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] < 2) return false;
    if (n[PC_WQ] == 1) return HoldsSingleQueenPattern(b, strict);
    if (n[PC_WQ] == 0 && b.IsWhiteToMove()) {
        if (HasGoodSeventhRankPromotion(b)) return HoldsSingleQueenPattern(b, strict);
        if (b.m_chWhiteChecker >= 0) {
            if (HasPromotableWhitePawnOnSeventhRank(b)) return HoldsSingleQueenPattern(b, strict);
        } else if (HasSafeSixthRankRun(b)) {
            return HoldsSingleQueenPattern(b, strict);
        }
    }
    // A lone white pawn and no figure: the pawn is the coming queen.
    if (n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] == 0 && n[PC_WP] == 1) return HoldsSingleQueenPattern(b, strict);
    return false;
}

// Switches SH_SINGLEQUEENMATE on: the plain pattern with its mating squares
// (mode 0), else the strict pattern by `strictTest` (mode 1).
template <class StrictTest>
bool TrySetSingleQueenMate(TChessboard& b, StrictTest&& strictTest) {
    TSearchContext* ctx = b.m_pSearchContext;
    if (ctx == nullptr) return false;
    if (b.m_chBlackChecker >= 0) {
        ctx->m_chSingleQueenMode = -1;
        return false;
    }
    if (PatternAfterPromotion(b, false, true)) {
        ctx->m_nSingleQueenMateSquares = PackSingleQueenMatingSquares(b);
        ctx->m_vContextMoves.clear();
        if (ctx->m_nSingleQueenMateSquares != 0xFF) {
            b.m_nHeuristics |= SH_SINGLEQUEENMATE;
            ctx->m_chSingleQueenMode = 0;
        }
    }
    if (b.m_nHeuristics & SH_SINGLEQUEENMATE) return true;
    if (strictTest()) {
        ctx->m_vContextMoves.clear();
        b.m_nHeuristics |= SH_SINGLEQUEENMATE;
        ctx->m_chSingleQueenMode = 1;
        return true;
    }
    ctx->m_chSingleQueenMode = -1;
    return false;
}

}  // namespace

bool IsSingleQueenMatePatternAfterPromotion(TChessboard& board, bool strict) {
    return PatternAfterPromotion(board, strict, true);
}

bool TestSingleQueenMateVariantOne(TChessboard& board) { return PatternAfterPromotion(board, true, false); }

bool TrySetSingleQueenMateHeuristic(TChessboard& board) {
    return TrySetSingleQueenMate(board, [&board] { return PatternAfterPromotion(board, true, true); });
}

bool TrySetSingleQueenMateHeuristicForWindow(TChessboard& board) {
    return TrySetSingleQueenMate(board, [&board] { return TestSingleQueenMateVariantOne(board); });
}
