// White's answers to a black pawn one step from promotion: captures and
// blocks, moves that cover the promotion square, pins and checks, each
// scored 0 (plain), 1 (Black may refute it) or 2 (a check), sorted by score.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/careful_mode.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/promotion_answers.h"
#include "engine/predicates/promotion_pin_renewal.h"
#include "engine/predicates/promotion_pins.h"
#include "engine/predicates/safe_moves.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/lifted_piece.h"
#include "engine/predicates/uncapturable_checks.h"

using namespace core::detail;

namespace {

constexpr int8_t kPlain = 0, kRefutable = 1, kCheck = 2;

// Black, in the position as it stands, covers t with a man other than the
// king, or the black king stands next to t and White does not cover it.
bool IsSquareContestedByBlack(TChessboard& b, int t, bool scan) {
    const uint8_t tf = FileOf(uint8_t(t)), tr = RankOf(uint8_t(t));
    if (b.IsSquareAttackedByBlackExceptKing(tf, tr)) return true;
    if (!IsNextToBlackKing(b, t)) return false;
    return !(scan ? b.IsSquareAttackedByWhiteScan(tf, tr) : b.IsSquareAttackedByWhite(tf, tr));
}

// Strict-mode test of an undecided move played on `a` (Black to move): can
// Black take the moved piece on t, or the pawn just double-stepped there?
bool CanBlackWinMovedPieceAfter(TChessboard& a, int t) {
    const uint8_t tf = FileOf(uint8_t(t)), tr = RankOf(uint8_t(t));
    const int checker = a.m_chBlackChecker;
    if (checker < 0 || checker == t) {
        uint8_t taker;
        if (a.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &taker)) return true;
        if (IsNextToBlackKing(a, t) && !a.IsSquareAttackedByWhite(tf, tr)) return true;
    } else if (IsNextToBlackKing(a, t) &&
               !WithSquareEmptied(a, a.BlackKingSquare(), [&] { return a.IsSquareAttackedByWhite(tf, tr); })) {
        return true;
    }
    const TMove& m = a.m_LastMove;
    if (a.m_aBoard[t] == WHITE_PAWN && (t >> 3) == 3 && m.m_byFrom == t - 16) {
        for (const int side : {-1, 1}) {
            const int p = t + side;
            if ((t & 7) + side < 0 || (t & 7) + side > 7 || a.m_aBoard[p] != BLACK_PAWN) continue;
            if (!a.DoesBlackMoveExposeKing(TMove{uint8_t(p), uint8_t(t - 8), 0, 0})) return true;
        }
    }
    return false;
}

}  // namespace

int8_t ClassifyWhiteMoveLegality(TChessboard& board, const TMove& move) {
    const int from = move.m_byFrom, to = move.m_byTo;
    const uint8_t code = board.m_aBoard[from];
    if (code == WHITE_KING) {
        if (std::abs((to & 7) - (from & 7)) > 1) return -1;  // castling: to be played
        return board.IsSquareAttackedByBlack(FileOf(uint8_t(to)), RankOf(uint8_t(to))) ? 0 : 1;
    }
    if (code == WHITE_PAWN && (from & 7) != (to & 7) && !board.m_aBoard[to]) return -1;  // en passant
    return IsMovePinLegal<Side::White>(board, from, to) ? 1 : 0;
}

bool CanBlackTakeMovedWhitePiece(TChessboard& b, const TMove& move) {
    const int s = move.m_byFrom, t = move.m_byTo, k = b.BlackKingSquare();
    const uint8_t tf = FileOf(uint8_t(t)), tr = RankOf(uint8_t(t));
    const uint8_t code = b.m_aBoard[s];
    const bool bare = WithPieceLifted(b, uint8_t(s), [&] {
        if (b.IsSquareAttackedByBlackExceptKing(tf, tr)) return false;
        return !IsNextToBlackKing(b, t) || (code != WHITE_KING && b.IsSquareAttackedByWhiteScan(tf, tr));
    });
    if (bare) return false;
    if (IsNextToBlackKing(b, t)) return true;
    if (code == WHITE_PAWN && (s & 7) != (t & 7) && !b.m_aBoard[t]) return !DoesWhiteMoveDiscoverCheck(b, move);
    // Does the move uncover a white line piece on the black king? Then the
    // taker would leave Black in check.
    if (!AreSquaresAligned(uint8_t(s), uint8_t(k)) || !IsPathClear(b, s, k)) return true;
    const int lf = SignOf((s & 7) - (k & 7)), lr = SignOf((s >> 3) - (k >> 3));
    const int mf = (t & 7) - (s & 7), mr = (t >> 3) - (s >> 3);
    if (mf * lr == mr * lf) return true;  // stays on the line
    const int beyond = FirstOccupied(b, s & 7, s >> 3, lf, lr);
    const uint8_t mask = (lf == 0 || lr == 0) ? 0x48 : 0x44;
    return beyond < 0 || (b.m_aBoard[beyond] & mask) != mask;
}

bool DoesWhiteMoveCoverPromotionSquare(TChessboard& board, const TMove& move, uint8_t g) {
    const int s = move.m_byFrom, t = move.m_byTo;
    const uint8_t code = board.m_aBoard[s];
    if (s == g && code != WHITE_PAWN) return true;
    if (code != WHITE_QUEEN && AreSquaresAligned(uint8_t(s), g) && IsPathClear(board, s, g)) {
        const int lf = SignOf((s & 7) - (g & 7)), lr = SignOf((s >> 3) - (g >> 3));
        const int mf = (t & 7) - (s & 7), mr = (t >> 3) - (s >> 3);
        if (mf * lr != mr * lf) {
            const int beyond = FirstOccupied(board, s & 7, s >> 3, lf, lr);
            const uint8_t mask = (lf == 0 || lr == 0) ? 0x48 : 0x44;
            if (beyond >= 0 && (board.m_aBoard[beyond] & mask) == mask) return true;
        }
    }
    TLiftedPiece mover(board, uint8_t(s));
    uint8_t kind = code & KIND_MASK;
    if (code == WHITE_PAWN && (t >> 3) == 7 && move.PromotionKind()) kind = move.PromotionKind();
    const int adf = std::abs((t & 7) - (g & 7)), adr = std::abs((t >> 3) - (g >> 3));
    switch (kind) {
    case KIND_KING: return adf <= 1 && adr <= 1 && !board.IsSquareAttackedByBlack(FileOf(g), RankOf(g));
    case KIND_PAWN: return (g == t + 7 && (t & 7) > 0) || (g == t + 9 && (t & 7) < 7);
    case KIND_KNIGHT: return adf * adr == 2;
    default: break;
    }
    if ((kind & KIND_ROOK) && (adf == 0 || adr == 0) && (t == g || IsPathClear(board, t, g))) return true;
    return (kind & KIND_BISHOP) && adf == adr && adf != 0 && IsPathClear(board, t, g);
}

uint8_t ListWhiteAnswersToBlackPromotionInCheck(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t gf, uint8_t gr, TMove* out) {
    const int p = SquareOf(pf, pr), g = SquareOf(gf, gr), wk = board.WhiteKingSquare();
    uint8_t n = 0;
    auto add = [&](int from, int to) { out[n++] = TMove{uint8_t(from), uint8_t(to), 0, kPlain}; };
    auto freeForKing = [&](int q) {
        return !(board.m_aBoard[q] & COLOUR_WHITE) &&
               !WithSquareEmptied(board, uint8_t(wk), [&] { return board.IsSquareAttackedByBlack(FileOf(uint8_t(q)), RankOf(uint8_t(q))); });
    };
    if (IsNextToWhiteKing(board, p) && freeForKing(p)) add(wk, p);
    const int distance = KingDistance(uint8_t(wk), uint8_t(g));
    if (distance == 1 && freeForKing(g)) {
        TMove step{uint8_t(wk), uint8_t(g), 0, 0};
        uint8_t result;
        TChessboard* a = PlayOnChild<Side::White>(board, step, result);
        if (a && !HasBlackCheckNotRefutedByCapture(*a)) add(wk, g);
    } else if (distance == 2) {
        TSmallSquareList common;
        ListCommonNeighbourSquares(uint8_t(wk), uint8_t(g), common);
        for (int i = 0; i < common.m_byCount; ++i) {
            const int q = common.m_aSquares[i];
            if (!freeForKing(q) || IsNextToBlackKing(board, g)) continue;
            TLiftedPiece pawn(board, uint8_t(p));
            TLiftedPiece king(board, uint8_t(wk));
            if (!board.IsSquareAttackedByBlackExceptKing(gf, gr)) add(wk, q);
        }
    }
    const int checker = board.m_chWhiteChecker;
    if (checker >= 0 && checker < 64 && checker != g) {
        // The taker of the checker must cover the promotion square from there.
        const int adf = std::abs((checker & 7) - gf), adr = std::abs((checker >> 3) - gr);
        const bool clear = AreSquaresAligned(uint8_t(checker), uint8_t(g)) && IsPathClear(board, checker, g);
        uint8_t takers[24];
        const uint8_t nt = board.ListWhitePiecesCapturingOnSquare(FileOf(uint8_t(checker)), RankOf(uint8_t(checker)), takers);
        for (uint8_t i = 0; i < nt; ++i) {
            const int c = takers[i] & 63;
            const uint8_t code = board.m_aBoard[c];
            bool keeps = false;
            if (adf * adr == 2) keeps = code == WHITE_KNIGHT;
            else if (clear && (adf == 0 || adr == 0)) keeps = code == WHITE_ROOK || code == WHITE_QUEEN;
            else if (clear) keeps = code == WHITE_BISHOP || code == WHITE_QUEEN;
            if (keeps) add(c, checker);
        }
    }
    n = uint8_t(n + ListWhiteKingStepsUncoveringLine(board, gf, gr, out + n));
    for (uint8_t i = 0; i < n; ++i) out[i].m_chScore = kPlain;
    SortMovesBySignedScore(out, n);
    return n;
}

uint8_t ListWhiteAnswersToBlackPromotion(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t gf, uint8_t gr, TMove* out) {
    if (board.m_chWhiteChecker >= 0) return ListWhiteAnswersToBlackPromotionInCheck(board, pf, pr, gf, gr, out);
    const int p = SquareOf(pf, pr), g = SquareOf(gf, gr);
    TMove moves[kMoveRoom];
    const uint8_t count = ::GenerateWhiteMoveList(board, moves);  // not in check: every piece's moves, a1..h8
    const bool strict = IsCarefulPromotionMode(board);
    uint8_t n = 0;
    auto add = [&](TMove m, int8_t score) {
        m.m_chScore = score;
        out[n++] = m;
    };
    for (uint8_t i = 0; i < count; ++i) {
        TMove m = moves[i];
        m.m_chScore = 0;
        const int s = m.m_byFrom, t = m.m_byTo;
        const int8_t legality = ClassifyWhiteMoveLegality(board, m);
        if (legality == 0) continue;
        if (legality < 0) {
            uint8_t result;
            TChessboard* a = PlayOnChild<Side::White>(board, m, result);
            if (!a) continue;
            TLiftedPiece pawn(*a, uint8_t(p));
            if (!a->IsSquareAttackedByWhiteScan(gf, gr)) {
                if (a->m_chBlackChecker >= 0) add(m, kCheck);
                continue;
            }
            const bool refutable =
                strict && (CanBlackWinMovedPieceAfter(*a, t) ||
                           WithPieceLifted(*a, uint8_t(t), [&] { return IsSquareContestedByBlack(*a, g, false); }));
            add(m, refutable ? kRefutable : kPlain);
            continue;
        }
        if (t == p || (t == g && g == p - 8)) {
            add(m, strict && CanBlackTakeMovedWhitePiece(board, m) ? kRefutable : kPlain);
            continue;
        }
        if (WithPieceLifted(board, uint8_t(p), [&] { return DoesWhiteMoveCoverPromotionSquare(board, m, uint8_t(g)); })) {
            bool refutable = false;
            if (strict) {
                refutable = CanBlackTakeMovedWhitePiece(board, m) || WithPieceLifted(board, uint8_t(p), [&] {
                                return board.IsSquareAttackedByBlackExceptKing(gf, gr) ||
                                       (IsNextToBlackKing(board, g) &&
                                        WithPieceLifted(board, uint8_t(s), [&] { return !board.IsSquareAttackedByWhiteScan(gf, gr); }));
                            });
            }
            add(m, refutable ? kRefutable : kPlain);
            continue;
        }
        if (DoesWhiteMovePinBlackPieceOnSquare(board, m, uint8_t(p), uint8_t(g)) &&
            !CanBlackKingRenewPromotionAfterPin(board, m, uint8_t(p), uint8_t(g))) {
            const bool refutable =
                strict && (CanBlackTakeMovedWhitePiece(board, m) ||
                           WithPieceLifted(board, uint8_t(p), [&] { return IsSquareContestedByBlack(board, t, false); }));
            add(m, refutable ? kRefutable : kPlain);
            continue;
        }
        if (board.DoesWhiteMoveGiveCheck(m)) {
            const bool refutable =
                strict && WithPieceLifted(board, uint8_t(s), [&] { return IsSquareContestedByBlack(board, t, false); });
            add(m, refutable ? kRefutable : kCheck);
        }
    }
    SortMovesBySignedScore(out, n);
    return n;
}
