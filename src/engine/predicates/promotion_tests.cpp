// Promotion tests: safe and uncontested white promotions, forcing one,
// the lone guard of a promotion square, black pieces that stop a seventh-rank
// pawn, moves that keep Black's second-rank pawns stopped, the seventh-rank
// rule and what every black reply leaves White.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_guards.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/run/search_context.h"
#include "engine/predicates/white_captures.h"
#include "engine/forced_mate/forcing_appenders.h"

using namespace core::detail;

namespace {

// Judges promotions on three levels. Static tests ask the board who attacks a pawn's target
// squares, usually with the pawn lifted in place so that lines through its square open up. The
// recapture generators turn such attacker lists into moves. The deeper tests play those moves, or
// wider candidate lists, on child positions and apply a static test again after Black's replies.
// Lifted pieces and the check field are restored before a test returns, and the fixed-size buffers
// must have room for what the generators write.
constexpr int kListRoom = 40;

// Counts queens, rooks, bishops and knights, without pawns or king. Offset 0 gives White's and 1
// gives Black's, which relies on each black count following its white one.
int FigureCount(const TChessboard& b, uint8_t offset) {
    const uint8_t* c = b.m_aPieceCounts;
    return c[PC_WQ + offset] + c[PC_WR + offset] + c[PC_WB + offset] + c[PC_WN + offset];
}

// The promotion targets of the white pawn on p in the order push, capture
// toward the a-file, toward the h-file.
int PromotionTargets(const TChessboard& b, int p, int* out) {
    int n = 0;
    const int f = p & 7;
    // A pawn on e7 is square 52: the push goes to 60 and the captures to 59 and 61. The file tests
    // keep the captures from wrapping round the board edge.
    if (!b.m_aBoard[p + 8]) out[n++] = p + 8;
    if (f > 0 && (b.m_aBoard[p + 7] & COLOUR_BLACK)) out[n++] = p + 7;
    if (f < 7 && (b.m_aBoard[p + 9] & COLOUR_BLACK)) out[n++] = p + 9;
    return n;
}

// Side S's non-king men that take on the square under the pin rule, as
// moves; a pawn reaching the last rank takes as a knight.
template <Side S>
uint8_t GenerateRecaptures(const TChessboard& b, uint8_t square, TMove* out) {
    using T = SideTraits<S>;
    const int checker = b.*T::kChecker;
    // While a piece standing elsewhere gives check, taking on this square does not remove it, so
    // there is nothing to list.
    if (checker >= 0 && checker != square) return 0;
    uint8_t list[kListRoom];
    const uint8_t n = S == Side::White ? b.ListWhitePiecesCapturingOnSquare(FileOf(square), RankOf(square), list)
                                       : b.ListBlackNonKingPiecesCapturingOnSquare(FileOf(square), RankOf(square), list);
    const bool lastRank = RankOf(square) == T::kLastRank;
    for (int i = 0; i < n; ++i) {
        // The low six bits of a list entry are the square.
        const uint8_t from = list[i] & 63;
        const uint8_t promotion = lastRank && b.m_aBoard[from] == T::kPawn ? KIND_KNIGHT : 0;
        out[i] = TMove{from, square, promotion, 0};
    }
    return n;
}

}  // namespace

bool IsSafeWhitePromotion(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr) {
    const int p = SquareOf(pf, pr), t = SquareOf(tf, tr);
    // In check, a promotion can help only by taking the checker on the target square.
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != t) return false;
    if (!IsMovePinLegal<Side::White>(board, p, t)) return false;
    uint8_t out;
    return WithPieceLifted(board, uint8_t(p), [&] {
        // The black king is judged apart from the other pieces: it can take the new piece only
        // when it is adjacent and White does not attack the square.
        return !board.FindBlackNonKingPieceCapturingOnSquare(tf, tr, &out) &&
               (!IsNextToBlackKing(board, t) || board.IsSquareAttackedByWhite(tf, tr));
    });
}

uint8_t GenerateWhiteRecapturesOnSquare(const TChessboard& b, uint8_t square, TMove* out) {
    return GenerateRecaptures<Side::White>(b, square, out);
}
uint8_t GenerateBlackRecapturesOnSquare(const TChessboard& b, uint8_t square, TMove* out) {
    return GenerateRecaptures<Side::Black>(b, square, out);
}

bool HasWhitePromotionMove(TChessboard& board) {
    for (int p = 48; p < 56; ++p) {
        if (board.m_aBoard[p] != WHITE_PAWN) continue;
        int targets[3];
        const int n = PromotionTargets(board, p, targets);
        for (int i = 0; i < n; ++i)
            if (IsSafeWhitePromotion(board, FileOf(p), RankOf(p), FileOf(targets[i]), RankOf(targets[i]))) return true;
    }
    return false;
}

// The scan goes on after a find, so with several matching pawns the guard found for the last one
// is returned.
uint8_t FindLoneGuardOfPromotionSquare(const TChessboard& board) {
    uint8_t result = NO_SQUARE;
    for (int p = 48; p < 56; ++p) {
        const int q = p + 8;
        if (board.m_aBoard[p] != WHITE_PAWN || board.m_aBoard[q] || !IsMovePinLegal<Side::White>(board, p, q)) continue;
        uint8_t list[kListRoom];
        // Attackers lined up behind another are listed too, so a count of one means no second
        // piece stands ready behind the guard.
        const uint8_t n = board.ListBlackAttackersOfSquareWithXRay(FileOf(q), RankOf(q), list);
        // An unguarded promotion square ends the search with 0, which the
        // caller reads as a square.
        if (n == 0) return 0;
        if (n != 1) continue;
        const uint8_t e = list[0] & 63;
        // Three conditions make the guard worth attacking: the black king does not hold the
        // promotion square by itself, no other black piece protects the guard, and the king does
        // not protect it unless White attacks it as well.
        const bool squareHeld = !IsNextToBlackKing(board, q) || board.IsSquareAttackedByWhite(FileOf(q), RankOf(q));
        const bool guardAlone = !board.IsSquareAttackedByBlackExceptKing(FileOf(e), RankOf(e));
        const bool guardReachable = !IsNextToBlackKing(board, e) || board.IsSquareAttackedByWhite(FileOf(e), RankOf(e));
        if (squareHeld && guardAlone && guardReachable) result = e;
    }
    return result;
}

bool CanBlackPieceCaptureSeventhRankPawn(TChessboard& board, uint8_t square) {
    const int s = square;
    const uint8_t code = board.m_aBoard[s];
    if (code == BLACK_PAWN) return false;
    for (int p = 48; p < 56; ++p) {
        if (board.m_aBoard[p] != WHITE_PAWN) continue;
        const int adf = std::abs((p & 7) - (s & 7)), adr = std::abs((p >> 3) - (s >> 3));
        switch (code) {
        case BLACK_KING:
            // The king is lifted for the attack test, since it could hide the pawn's square from a
            // white line piece behind it.
            if (adf <= 1 && adr <= 1 &&
                !WithSquareEmptied(board, uint8_t(s), [&] { return board.IsSquareAttackedByWhiteScan(FileOf(p), RankOf(p)); }))
                return true;
            break;
        case BLACK_BISHOP:
        case BLACK_ROOK:
        case BLACK_QUEEN: {
            const bool straight = adf == 0 || adr == 0, diagonal = adf == adr;
            // The kinds are tested as bits, which lets one condition serve bishop, rook and queen.
            if (!((straight && (code & KIND_ROOK)) || (diagonal && (code & KIND_BISHOP)))) break;
            if (IsPathClear(board, s, p) && IsMovePinLegal<Side::Black>(board, s, p)) return true;
            break;
        }
        case BLACK_KNIGHT:
            // The product is 2 just for a one-by-two jump. A pinned knight has no move along the
            // pin line, so being frozen rules it out, while line pieces need the pin rule for the
            // exact move.
            if (adf * adr == 2 && !board.IsBlackPieceFrozenByPin(FileOf(s), RankOf(s))) return true;
            break;
        default: return false;
        }
    }
    return false;
}

bool CanBlackPieceGuardFreePromotionSquare(TChessboard& board, uint8_t square) {
    if (board.m_aBoard[square] == BLACK_PAWN) return false;
    const uint8_t bk = board.BlackKingSquare();
    for (int p = 48; p < 56; ++p) {
        const int q = p + 8;
        if (board.m_aBoard[p] != WHITE_PAWN || board.m_aBoard[q]) continue;
        // The pawn is lifted as if it had advanced. A square that another black piece or the king
        // already holds does not count, because the piece asked about would add nothing there.
        const bool guards = WithSquareEmptied(board, uint8_t(p), [&] {
            if (board.IsSquareAttackedByBlackExceptKing(FileOf(q), RankOf(q))) return false;
            if (IsNextToBlackKing(board, q) &&
                !WithSquareEmptied(board, bk, [&] { return board.IsSquareAttackedByWhiteScan(FileOf(q), RankOf(q)); }))
                return false;
            return CanBlackPieceMoveToGuardSquare(board, square, uint8_t(q));
        });
        if (guards) return true;
    }
    return false;
}

bool DoesWhiteMoveKeepPromotionSquaresGuarded(TChessboard& board, uint8_t from, uint8_t to) {
    for (int c = 8; c < 16; ++c) {
        const int q = c - 8;
        if (board.m_aBoard[c] != BLACK_PAWN || c == to || board.m_aBoard[q]) continue;
        uint8_t list[kListRoom];
        // The move matters just where the mover is the single guard. With a rook on a1 alone
        // guarding c1 against a pawn on c2, a move to b1 keeps the guard, while a move to a5
        // passes only if it attacks the black king.
        if (board.ListWhitePiecesCapturingOnSquareWithKing(FileOf(q), RankOf(q), list) != 1 || list[0] != from) continue;
        // The move simulated on the record itself, then the record restored.
        const TChessboard before = board;
        const uint8_t mover = board.m_aBoard[from];
        LiftPiece(board, from);
        if (board.m_aBoard[to]) LiftPiece(board, to);
        board.SetPiece(to, mover);
        const bool guarded = board.ListWhitePiecesCapturingOnSquareWithKing(FileOf(q), RankOf(q), list) != 0 ||
                             board.IsSquareAttackedByWhite(board.m_byBlackKingFile, board.m_byBlackKingRank);
        board = before;
        if (!guarded) return false;
    }
    return true;
}

bool CanWhiteCaptureAndPromote(TChessboard& board, uint8_t square) {
    // Capture, recapture and promotion take three plies.
    if (board.m_shPliesLeft <= 2) return false;
    if (std::none_of(board.m_aBoard + 48, board.m_aBoard + 56, [](uint8_t c) { return c == WHITE_PAWN; })) return false;
    TMove captures[kListRoom];
    const uint8_t n = GenerateWhiteRecapturesOnSquare(board, square, captures);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(board, captures[i], result);
        if (!child) continue;
        TMove replies[kListRoom];
        const uint8_t nr = GenerateBlackRecapturesOnSquare(*child, square, replies);
        // A capture with no playable recapture holds at once; otherwise each recapture that can be
        // played must leave a safe promotion.
        bool holds = true;
        for (int j = 0; j < nr && holds; ++j) {
            TChessboard* after = PlayOnChild<Side::Black>(*child, replies[j], result);
            if (!after) continue;
            holds = result == MOVE_MADE && HasWhitePromotionMove(*after);
        }
        if (holds) return true;
    }
    return false;
}

bool CanWhiteForcePromotion(TChessboard& board) {
    if (HasWhitePromotionMove(board)) return true;
    TMove candidates[kMoveRoom];
    unsigned n = 0;
    for (int s = 40; s < 48; ++s)
        if (board.m_aBoard[s] == WHITE_PAWN) n += board.GenerateWhitePieceMoves(uint8_t(s), candidates + n);
    n = AppendForcingWhiteMoves(board, uint8_t(n), candidates);
    // Captures missing from the list so far are added when they do not check Black. They are
    // compared with the first `listed` entries alone, since captures of different pieces cannot
    // repeat one another.
    if (board.m_shPliesLeft >= 2) {
        const unsigned listed = n;
        // The bound keeps 64 free places, enough for one piece's whole capture buffer.
        for (int s = 0; s < 64 && n < kMoveRoom - 64; ++s) {
            if (!(board.m_aBoard[s] & COLOUR_WHITE)) continue;
            TMove captures[64];
            const uint8_t nc = GenerateWhitePieceCaptures(board, uint8_t(s), captures);
            for (int i = 0; i < nc; ++i) {
                bool present = false;
                for (unsigned j = 0; j < listed && !present; ++j) present = TMove::IsSameMove(candidates[j], captures[i]);
                if (present) continue;
                uint8_t result;
                TChessboard* child = PlayOnChild<Side::White>(board, captures[i], result);
                if (child && child->m_chBlackChecker < 0) candidates[n++] = captures[i];
            }
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(board, candidates[i], result);
        if (!child) continue;
        const TReplies r = ForEachBlackReply(*child, [](TChessboard& after) { return HasWhitePromotionMove(after); });
        // A candidate wins when a safe promotion follows each reply. With no reply possible, it
        // counts if Black is in check, which is mate; stalemate does not count.
        if (r == TReplies::AllPass) return true;
        if (r == TReplies::NoneMade && child->m_chBlackChecker >= 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------- analysis tests

bool HasWhitePawnUncontestedPromotion(TChessboard& board) {
    for (int p = 48; p < 56; ++p) {
        if (board.m_aBoard[p] != WHITE_PAWN) continue;
        int targets[3];
        const int n = PromotionTargets(board, p, targets);
        for (int i = 0; i < n; ++i) {
            const int t = targets[i];
            // Stricter than IsSafeWhitePromotion about the king, whose neighbourhood is refused
            // even if White guards it, but without any pin or check test.
            if (KingDistance(uint8_t(t), board.BlackKingSquare()) <= 1) continue;  // the king itself is no target
            if (!WithSquareEmptied(board, uint8_t(p), [&] { return board.IsSquareAttackedByBlackExceptKing(FileOf(t), RankOf(t)); }))
                return true;
        }
    }
    return false;
}

bool CanWhitePawnOnSeventhRankPromote(const TChessboard& board, uint8_t square) {
    const int r = square >> 3, p = SquareOf(square & 7, 7);
    // For a pawn on e7 the king stops it from g6, two files away, but not from e5, where it is two
    // ranks behind. After that, a Black without pieces cannot stop the pawn.
    if (KingDistance(square, board.BlackKingSquare()) <= 2 && board.m_byBlackKingRank > r - 2) return false;
    if (FigureCount(board, 1) == 0) return true;
    return !board.IsSquareAttackedByBlackExceptKing(FileOf(p), RankOf(p)) &&
           !board.IsSquareAttackedByBlackExceptKing(FileOf(square), RankOf(square));
}

bool HasPromotableWhitePawnOnSeventhRank(const TChessboard& board) {
    for (int p = 48; p < 56; ++p)
        if (board.m_aBoard[p] == WHITE_PAWN && CanWhitePawnOnSeventhRankPromote(board, uint8_t(p))) return true;
    return false;
}

bool CanBlackPawnOnSecondRankPromote(const TChessboard& board, uint8_t square) {
    const int r = square >> 3;
    // The mirror of the white test: for a pawn on e2 the white king stops it from g3 but not from
    // e4.
    if (KingDistance(square, board.WhiteKingSquare()) <= 2 && board.m_byWhiteKingRank < r + 2) return false;
    if (FigureCount(board, 0) == 0) return true;
    uint8_t out;
    return !board.FindWhiteNonKingPieceCapturingOnSquare(FileOf(square), 0, &out) &&
           !board.FindWhiteNonKingPieceCapturingOnSquare(FileOf(square), RankOf(square), &out);
}

uint8_t FindPromotableBlackPawnOnSecondRank(const TChessboard& board) {
    for (int s = 0; s < 16; ++s)
        if (board.m_aBoard[s] == BLACK_PAWN && CanBlackPawnOnSecondRankPromote(board, uint8_t(s))) return uint8_t(s);
    return NO_SQUARE;
}

bool CanPawnPromoteSafelyFromSeventhRank(TChessboard& board, uint8_t square, bool capturesOnly) {
    const int p = square;
    if (p < 48 || p > 55 || board.m_aBoard[p] != WHITE_PAWN) return false;
    const int checker = board.m_chWhiteChecker;
    auto safeOn = [&](int t) {
        return !WithSquareEmptied(board, uint8_t(p), [&] { return CanBlackCaptureOnSquare(board, FileOf(t), RankOf(t)); });
    };
    const int f = p & 7;
    if (checker >= 0) {
        // In check only the capture of a single checker on the eighth rank.
        if (checker == SEVERAL_SQUARES || (checker >> 3) != 7) return false;
        // The file tests matter because p + 7 from a7 would be h7, and p + 9 from h7 would leave
        // the board.
        return ((f > 0 && checker == p + 7) || (f < 7 && checker == p + 9)) && safeOn(checker) &&
               IsMovePinLegal<Side::White>(board, p, checker);
    }
    if (!capturesOnly && !board.m_aBoard[p + 8] && safeOn(p + 8) && IsMovePinLegal<Side::White>(board, p, p + 8)) return true;
    for (const int side : {-1, 1}) {
        if (f + side < 0 || f + side > 7) continue;
        const int t = p + 8 + side;
        if (!(board.m_aBoard[t] & COLOUR_BLACK)) continue;
        if (safeOn(t)) {
            if (IsMovePinLegal<Side::White>(board, p, t)) return true;
            continue;
        }
        // Guarded once, but a second white pawn takes again.
        const int second = p + 2 * side;
        // For e7 taking on f8, the second pawn is on g7. With both lifted, fewer than two black
        // capturers may remain: the one guard takes on f8, g7 takes back, and nothing is left to
        // capture again.
        const bool retaken = WithSquareEmptied(board, uint8_t(p), [&] {
            if (!IsSquareCapturableByWhitePawn(board, int8_t(FileOf(t)), int8_t(RankOf(t)))) return false;
            if (f + 2 * side < 0 || f + 2 * side > 7 || board.m_aBoard[second] != WHITE_PAWN) return false;
            return WithSquareEmptied(board, uint8_t(second), [&] {
                uint8_t list[kListRoom];
                return board.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(t), RankOf(t), list) < 2;
            });
        });
        if (retaken) return true;
    }
    return false;
}

bool FindSafeSeventhRankPromotion(TChessboard& board) {
    for (uint8_t p = 48; p < 56; ++p)
        if (CanPawnPromoteSafelyFromSeventhRank(board, p)) return true;
    return false;
}

bool DoAllBlackRepliesAllowWhitePromotion(TChessboard& board) {
    const TReplies r = ForEachBlackReply(board, [](TChessboard& after) { return FindSafeSeventhRankPromotion(after); });
    // No playable reply is a success when it is mate, not when it is stalemate.
    if (r == TReplies::NoneMade) return board.m_chBlackChecker >= 0;
    return r == TReplies::AllPass;
}

bool HasWhitePromotionThreatWithPieceLifted(TChessboard& board, uint8_t square) {
    const int q = square, wk = board.WhiteKingSquare(), bk = board.BlackKingSquare();
    const int8_t savedCheck = board.m_chWhiteChecker;
    TLiftedPiece lift(board, square);
    const uint8_t lifted = lift.m_byCode;
    const bool onWhiteKingLine = AreSquaresAligned(uint8_t(q), uint8_t(wk)) && IsPathClear(board, q, wk);
    const bool knightJump = lifted == BLACK_KNIGHT &&
                            std::abs((q & 7) - (wk & 7)) * std::abs((q >> 3) - (wk >> 3)) == 2;
    // White's check state is recomputed if the lifted piece could have given check itself or
    // blocked one: it stood on an open line to the white king or a knight's jump away. Otherwise
    // the recorded state still fits.
    if (onWhiteKingLine || knightJump) {
        uint8_t out;
        board.m_chWhiteChecker = board.FindBlackNonKingPieceCapturingOnSquareAlt(FileOf(wk), RankOf(wk), &out) ? int8_t(out & 63) : -1;
    }
    bool result;
    // If the lift lets White attack the black king with White to move, the position could not
    // arise in play, so no threat is reported.
    if (AreSquaresAligned(uint8_t(q), uint8_t(bk)) && IsPathClear(board, q, bk) && board.IsWhiteToMove() &&
        board.IsSquareAttackedByWhite(FileOf(bk), RankOf(bk)))
        result = false;
    else
        result = HasWhitePawnThreateningPromotion(board) != 0;
    board.m_chWhiteChecker = savedCheck;
    return result;
}

// Ranks count from 0. Beside a pawn on e6 the king must be on d7 or f7; beside one on e7, d8 and
// f8 serve as well. From all of these it touches e8.
bool IsWhiteKingBesidePawnPath(const TChessboard& board, uint8_t file, uint8_t rank) {
    if (rank < 5 || std::abs(int(board.m_byWhiteKingFile) - int(file)) != 1) return false;
    if (rank == 5) return board.m_byWhiteKingRank == 6;
    return board.m_byWhiteKingRank == 6 || board.m_byWhiteKingRank == 7;
}
