// Move-list filters and short forcing searches: king moves two steps from
// the black king, captures of figures near it, the pin filter, every black
// move answered by a short mate, the positions after single refutations,
// uncapturable checks, trapped white pieces, and the legal moves onto one
// square of either side.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/forcing_searches.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/trapped_pieces.h"
#include "engine/mate/mate_search.h"
#include "engine/predicates/white_checks.h"
#include "engine/predicates/king_zone_bearing.h"

using namespace core::detail;

namespace {

// White mates soon from the position after a black move, never looking
// deeper than mate in two: with more than 3 half-moves left the test runs on
// a copy in the next slot set to 3 (same parent).
bool ShortMateTest(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;  // no half-move left: no mate
    if (b.m_shPliesLeft == 1) return IsMateInOne(b);
    if (b.m_shPliesLeft <= 3) return IsMateInTwo(b);
    // The copy takes b's parent instead of b itself, so the line behind it reads the same as from
    // b. Without a free slot the answer is false, so callers see "no short mate" rather than a
    // proof.
    TChessboard* copy = PrepareChild(b);
    if (!copy) return false;
    copy->m_pParent = b.m_pParent;
    copy->m_shPliesLeft = 3;
    return IsMateInTwo(*copy);
}

// The squares of S tell its rules: no en-passant chance and no castling
// right that the squares would suggest and the line has lost.
bool SquaresTellRules(const TChessboard& s) {
    // The side that just moved is the one not to move now; the pawn colours and the checker looked
    // at follow from that.
    const TMove& m = s.m_LastMove;
    const bool whiteMoved = !s.IsWhiteToMove();
    const uint8_t pawn = whiteMoved ? WHITE_PAWN : BLACK_PAWN, enemyPawn = whiteMoved ? BLACK_PAWN : WHITE_PAWN;
    // A double step is told by its squares alone: White's e2-e4 is 12 to 28, landing on rank index
    // 3 with a difference of 16; Black's e7-e5 is 52 to 36 on rank index 4. The line after it
    // makes sure a pawn made the move.
    const bool doubleStep = whiteMoved ? (RankOf(m.m_byTo) == 3 && m.m_byTo == m.m_byFrom + 16)
                                       : (RankOf(m.m_byTo) == 4 && m.m_byTo + 16 == m.m_byFrom);
    if (doubleStep && s.m_aBoard[m.m_byTo] == pawn) {
        const int checker = whiteMoved ? s.m_chBlackChecker : s.m_chWhiteChecker;
        // A neighbouring enemy pawn counts only if the double step gave no check or the pawn
        // itself checks. With another checker, or several, the neighbours are not looked at.
        // Whether the capturing pawn is pinned is not asked, so some positions without a real
        // en-passant chance are turned down too.
        if (checker < 0 || checker == m.m_byTo) {
            const int f = FileOf(m.m_byTo);
            if ((f > 0 && s.m_aBoard[m.m_byTo - 1] == enemyPawn) || (f < 7 && s.m_aBoard[m.m_byTo + 1] == enemyPawn))
                return false;
        }
    }
    auto told = [&](uint8_t king, uint8_t rook, int home, uint8_t value) {
        if (s.m_aBoard[home] != king) return true;
        // Rebuilds the castling value from the squares: 2 for a rook four files left of the king's
        // home, 1 for one three files right. With home 4 and rooks on 0 and 7 this gives 3; a
        // stored value of 2 means a right was lost that the squares still suggest, so the position
        // is rejected. A king away from home passes without this test.
        const int implied = (s.m_aBoard[home - 4] == rook ? 2 : 0) + (s.m_aBoard[home + 3] == rook ? 1 : 0);
        return implied == value;
    };
    return told(WHITE_KING, WHITE_ROOK, 4, s.GetWhiteCastlingValue()) &&
           told(BLACK_KING, BLACK_ROOK, 60, s.GetBlackCastlingValue());
}

}  // namespace

// The list must have room behind count for the king moves that get added. Entries already there
// keep their places.
uint8_t AppendWhiteKingMovesAtDistanceTwo(const TChessboard& board, TMove* moves, uint8_t count) {
    TMove kingMoves[16];
    const uint8_t n = board.GenerateWhiteKingMoves(board.m_byWhiteKingFile, board.m_byWhiteKingRank, kingMoves);
    unsigned total = count;
    for (int i = 0; i < n; ++i) {
        if (KingDistance(kingMoves[i].m_byTo, board.BlackKingSquare()) != 2) continue;
        bool present = false;
        // Only the first count entries are compared, the ones the caller brought; the king moves
        // appended here come from a single generation and are not checked against each other.
        for (int j = 0; j < count && !present; ++j) present = TMove::IsSameMove(moves[j], kingMoves[i]);
        if (!present) moves[total++] = kingMoves[i];
    }
    return uint8_t(total);
}

uint8_t KeepCapturesOfKingZoneFigures(TChessboard& board, TMove* moves, uint8_t count) {
    unsigned n = count;
    // Runs from the back so that closing a gap shifts only moves already judged; a forward walk
    // would skip the one sliding into slot i. The order of the kept moves stays as it was.
    for (int i = int(n) - 1; i >= 0; --i) {
        const uint8_t t = moves[i].m_byTo;
        // The figure is read from the target square before the move, so a quiet move, and an
        // en-passant capture with its empty target, falls out of the list.
        if ((board.m_aBoard[t] & KIND_MASK) >= KIND_BISHOP && DoesFigureBearOnBlackKingZone(board, t)) continue;
        std::copy(moves + i + 1, moves + n, moves + i);
        --n;
    }
    return uint8_t(n);
}

uint8_t FilterPinnedWhiteMoves(TChessboard& board, TMove* moves, uint8_t count) {
    // Under this heuristic the full legality filter replaces the pin test below, so the two paths
    // can keep different moves from the same list.
    if (board.m_nHeuristics & SH_SINGLEQUEENMATE) return board.FilterLegalWhiteMoves(moves, count);
    const int king = board.WhiteKingSquare();
    uint8_t kept = 0;
    // King moves pass without a test: a pin cannot hold the king, and whether its target is
    // attacked is not asked here. Writing in place works because kept never runs ahead of i.
    for (int i = 0; i < count; ++i)
        if (moves[i].m_byFrom == king || IsMovePinLegal<Side::White>(board, moves[i].m_byFrom, moves[i].m_byTo))
            moves[kept++] = moves[i];
    return kept;
}

bool DoAllBlackMovesAllowShortMate(TChessboard& board) {
    const TReplies r = ForEachBlackReply(board, [](TChessboard& after) { return ShortMateTest(after); });
    // With no black move made, a check means Black is already mated and counts as true; without a
    // check it is stalemate and gives false.
    return r == TReplies::AllPass || (r == TReplies::NoneMade && board.m_chBlackChecker >= 0);
}

uint8_t CollectSingleRefutationPositions(TChessboard& board, TPositionSquares* out, bool mateInOneOnly) {
    // With one half-move left there is no room for a white move, a reply and the mate that should
    // follow, so nothing is collected.
    if (board.m_shPliesLeft == 1) return 0;
    TMove whiteMoves[kMoveRoom];
    const uint8_t nw = ::GenerateWhiteMoveList(board, whiteMoves);
    uint8_t collected = 0;
    for (int i = 0; i < nw; ++i) {
        uint8_t result;
        TChessboard* afterWhite = PlayOnChild<Side::White>(board, whiteMoves[i], result);
        if (!afterWhite) continue;
        TMove replies[kMoveRoom];
        const uint8_t nr = GenerateBlackMoveList(*afterWhite, replies);
        int refutations = 0, lastMade = -1;
        // Stops at the second refutation, since only a count of exactly one is of use. A count of
        // 0 means that each reply made runs into a mate, or that none could be made; those white
        // moves are left out as well.
        for (int j = 0; j < nr && refutations < 2; ++j) {
            TChessboard* afterBlack = PlayOnChild<Side::Black>(*afterWhite, replies[j], result);
            if (!afterBlack) continue;
            if (IsEscape(result)) {
                ++refutations;
                // An escape counts as a refutation but leaves no index, so a white move refuted by
                // an escape alone is dropped at the test after the loop instead of being
                // collected.
                lastMade = -1;
                continue;
            }
            const bool mated = mateInOneOnly ? IsMateInOne(*afterBlack) : ShortMateTest(*afterBlack);
            if (!mated) {
                ++refutations;
                lastMade = j;
            }
        }
        if (refutations != 1 || lastMade < 0) continue;
        // The replies share one child slot, so the slot now holds whichever reply was tried last.
        // The refutation has to be played again before its squares are copied.
        TChessboard* s = PlayOnChild<Side::Black>(*afterWhite, replies[lastMade], result);
        if (!s || !SquaresTellRules(*s)) continue;
        std::copy(s->m_aBoard, s->m_aBoard + 64, out[collected++].m_aSquares);
    }
    return collected;
}

bool CanBlackAvoidUncapturableCheck(TChessboard& board, uint8_t budget) {
    // A budget used up counts as its last step (no wrap to 255).
    const uint8_t next = budget > 1 ? uint8_t(budget - 1) : 1;
    // The lambda is negated: a reply "passes" when Black fails to avoid the checks after it.
    // SomeFail therefore means that at least one reply saves Black. If no reply can be made,
    // stalemate counts as avoiding and mate does not.
    if (!board.IsWhiteToMove()) {
        // An escape, or a move after which Black avoids the checks, is enough.
        const TReplies r =
            ForEachBlackReply(board, [&](TChessboard& after) { return !CanBlackAvoidUncapturableCheck(after, next); });
        return r == TReplies::SomeFail || (r == TReplies::NoneMade && board.m_chBlackChecker < 0);
    }
    // The recursion ends here, with White to move. From a budget of 3 with White to move, Black
    // replies at 2 and White is judged at 1 by whether a safe, non-repeating move is left, no
    // longer by checks.
    if (budget <= 1) return !HasSafeNonRepeatingWhiteMove(board, NO_SQUARE, 0);
    TMove checks[kMoveRoom];
    const uint8_t n = GenerateWhiteChecks(board, checks);
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(board, checks[i], result);
        if (!c) continue;
        // h is the checking square and l the square the moved piece landed on. They differ when
        // the check is discovered, and the branches below need both because either piece might be
        // taken.
        const int h = c->m_chBlackChecker, l = checks[i].m_byTo;
        const uint8_t lf = FileOf(l), lr = RankOf(l);
        if (h == SEVERAL_SQUARES) {
            // Against a double check only the king can move, so the moved piece falls only to the
            // king: it must stand next to it and be uncovered. Otherwise the check holds and Black
            // has not avoided it.
            if (!IsNextToBlackKing(*c, l) || c->IsSquareAttackedByWhite(lf, lr)) return false;
        } else if (h >= 0 && h != l) {
            // Taking the piece that gives the discovered check answers it. If that fails, the
            // remaining hope is the king taking the moved piece, which needs it adjacent and not
            // covered by White.
            if (CanBlackCaptureOnSquare(*c, FileOf(h), RankOf(h))) continue;
            if (!IsNextToBlackKing(*c, l)) return false;
            // The king is lifted off its square for the attack test, so that it does not shield
            // the landing square from a white line piece behind it.
            if (WithSquareEmptied(*c, c->BlackKingSquare(), [&] { return c->IsSquareAttackedByWhiteScan(lf, lr); }))
                return false;
        } else if (h == l) {
            uint8_t out;
            if ((IsNextToBlackKing(*c, l) && !c->IsSquareAttackedByWhite(lf, lr)) ||
                c->FindBlackNonKingPieceCapturingOnSquare(lf, lr, &out))
                continue;
            // A pawn that just double-stepped may still be taken en passant.
            const bool doubleStep = c->m_aBoard[l] == WHITE_PAWN && lr == 3 && checks[i].m_byFrom + 16 == l;
            bool taken = false;
            for (const int side : {-1, 1}) {
                if (!doubleStep || taken || int(lf) + side < 0 || int(lf) + side > 7) continue;
                const int p = l + side;
                // For e2-e4 the pawn lands on 28, the black pawn stands on 27 or 29 and captures
                // onto 20, the square passed over. The capture counts only if it does not expose
                // the black king.
                taken = c->m_aBoard[p] == BLACK_PAWN &&
                        !c->DoesBlackMoveExposeKing(TMove{uint8_t(p), uint8_t(l - 8), 0, 0});
            }
            // No black capture of the checking piece was found, so this one check settles the
            // answer for White.
            if (!taken) return false;
        } else if (!CanBlackAvoidUncapturableCheck(*c, next)) {
            return false;
        }
    }
    // Also reached when White has no check at all.
    return true;
}

uint8_t CountTrappedWhitePieces(TChessboard& board, uint8_t* out) {
    uint8_t n = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (code != WHITE_BISHOP && code != WHITE_ROOK && code != WHITE_QUEEN && code != WHITE_KNIGHT) continue;
        if (!IsWhiteFigureTrappedByBlackPawns(board, uint8_t(s))) continue;
        // A null out asks for the count alone; otherwise it needs one entry for each trapped
        // piece, written in rising square order.
        if (out) out[n] = uint8_t(s);
        ++n;
    }
    return n;
}

bool HasSafeOrUncapturableWhiteMove(TChessboard& board) {
    return HasSafeNonRepeatingWhiteMove(board, NO_SQUARE, 0) || HasWhiteMoveWithUncapturablePiece(board);
}

// The caller should pass a square without a black man on it: the knight branch adds its moves
// without looking at what stands there.
uint8_t GenerateLegalBlackMovesToSquare(TChessboard& board, uint8_t square, TMove* out) {
    const int t = square, tf = t & 7, tr = t >> 3, k = board.BlackKingSquare();
    uint8_t n = 0;
    auto add = [&](int from, uint8_t promotion) { out[n++] = TMove{uint8_t(from), square, promotion, 0}; };
    auto kingMove = [&] {
        // The king is lifted before the attack test; otherwise a rook on e1 checking a king on e4
        // would seem not to reach e5, hidden behind the king itself.
        if (IsNextToBlackKing(board, t) &&
            !WithSquareEmptied(board, uint8_t(k), [&] { return board.IsSquareAttackedByWhiteScan(uint8_t(tf), uint8_t(tr)); }))
            add(k, 0);
    };
    // Against a single check another piece helps by taking the checker or by stepping between it
    // and the king. A double check leaves just the king move.
    const int checker = board.m_chBlackChecker;
    if (checker >= 0 && checker != t &&
        (checker == SEVERAL_SQUARES || !IsSquareBetween(square, uint8_t(k), uint8_t(checker)))) {
        kingMove();
        return n;
    }
    auto pinLegal = [&](int from) { return IsMovePinLegal<Side::Black>(board, from, t); };
    if (board.m_aPieceCounts[PC_BN]) {
        // Knight jumps work both ways, so the offsets leading away from t also give the squares a
        // knight can come from.
        const uint8_t cls = KnightJumpRowIndex[t];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const int s = t + KnightJumpRows[cls][i];
            // A knight never stays on the line of its pin, so a pinned one is ruled out whatever
            // the target, while line pieces and pawns are tested with the target.
            if (board.m_aBoard[s] == BLACK_KNIGHT && !board.IsBlackPieceFrozenByPin(FileOf(s), RankOf(s))) add(s, 0);
        }
    }
    ForEachFirstSlider<Side::Black>(board, tf, tr, [&](int s) {
        if (pinLegal(s)) add(s, 0);
    });
    // Black pawns start on rank index 6, so none can arrive above index 5; the limit also keeps t
    // + 8 and the capture squares on the board.
    if (board.m_aPieceCounts[PC_BP] && tr <= 5) {
        if (!board.m_aBoard[t]) {
            if (board.m_aBoard[t + 8] == BLACK_PAWN) {
                if (pinLegal(t + 8)) add(t + 8, 0);
            } else if (tr == 4 && !board.m_aBoard[t + 8] && board.m_aBoard[t + 16] == BLACK_PAWN) {
                if (pinLegal(t + 16)) add(t + 16, 0);
            }
            const int w = t + 8;  // the white pawn that double-stepped across t
            // With t = 20 the last move must be the white pawn going 12 to 28. The black pawns
            // that may capture then stand on 27 and 29.
            if (tr == 2 && board.m_LastMove.m_byFrom == t - 8 && board.m_LastMove.m_byTo == w && board.m_aBoard[w] == WHITE_PAWN) {
                for (const int side : {-1, 1}) {
                    const int p = w + side;
                    if (tf + side < 0 || tf + side > 7 || board.m_aBoard[p] != BLACK_PAWN) continue;
                    // Two pawns leave the rank at once, which an ordinary pin test misses. With a
                    // king on a4, pawns on d4 and e4 and a white rook on h4, neither pawn is
                    // pinned alone, yet the capture opens the rank; hence the captured pawn's
                    // square w is passed as lifted.
                    if (!board.IsPinnedToBlackKingWithSquareLifted(FileOf(p), RankOf(p), uint8_t(tf), uint8_t(tr), uint8_t(w)))
                        add(p, 0);
                }
            }
        } else if (board.m_aBoard[t] & COLOUR_WHITE) {
            for (const int side : {-1, 1}) {
                const int p = t + 8 + side;
                if (tf + side < 0 || tf + side > 7 || board.m_aBoard[p] != BLACK_PAWN || !pinLegal(p)) continue;
                // A capture on the last rank becomes four moves, one for each promotion piece.
                if (tr == 0)
                    for (const uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT}) add(p, kind);
                else
                    add(p, 0);
            }
        }
    }
    kingMove();
    return n;
}

uint8_t GenerateLegalWhiteMovesToSquare(const TChessboard& board, uint8_t square, TMove* out) {
    const int t = square, tf = t & 7, tr = t >> 3, k = board.WhiteKingSquare();
    uint8_t n = 0;
    auto add = [&](int from, uint8_t promotion) { out[n++] = TMove{uint8_t(from), square, promotion, 0}; };
    const bool kingNext = IsNextToWhiteKing(board, t);
    const int checker = board.m_chWhiteChecker;
    if (checker >= 0 && checker != t &&
        (checker == SEVERAL_SQUARES || !IsSquareBetween(square, uint8_t(k), uint8_t(checker)))) {
        if (kingNext) add(k, 0);
        return n;
    }
    if (board.m_aPieceCounts[PC_WN]) {
        const uint8_t cls = KnightJumpRowIndex[t];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const int s = t + KnightJumpRows[cls][i];
            // No pin test here, unlike in the black counterpart; callers needing full legality
            // must filter the list afterwards.
            if (board.m_aBoard[s] == WHITE_KNIGHT) add(s, 0);
        }
    }
    // With tracked squares the few known line pieces are tested directly against t; without them
    // the lines are searched outward from t.
    if (board.m_bPieceSquaresTracked) {
        auto walk = [&](int s, bool straight, bool diagonal) {
            // A stored square above 63 holds no piece. A bishop on 2 reaches t = 20 as both
            // differences are -2 and square 11 is empty; a rook there fails the line test.
            if (s > 63 || s == t || !AreSquaresAligned(uint8_t(s), uint8_t(t))) return;
            if (!IsOnSliderLine((s & 7) - tf, (s >> 3) - tr, straight, diagonal)) return;
            if (IsPathClear(board, s, t)) add(s, 0);
        };
        if (board.m_aPieceCounts[PC_WQ]) walk(board.m_byWhiteQueenSquare, true, true);
        for (int i = 0; i < std::min<int>(board.m_aPieceCounts[PC_WB], 2); ++i) walk(board.m_aWhiteBishopSquares[i], false, true);
        for (int i = 0; i < std::min<int>(board.m_aPieceCounts[PC_WR], 2); ++i) walk(board.m_aWhiteRookSquares[i], true, false);
    } else {
        ForEachFirstSlider<Side::White>(board, tf, tr, [&](int s) { add(s, 0); });
    }
    // White pawns start on rank index 1, so index 2 is the lowest they reach. This also keeps t -
    // 8 and t - 9 on the board.
    if (board.m_aPieceCounts[PC_WP] && tr >= 2) {
        auto addPawn = [&](int from) {
            if (tr == 7)
                for (const uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT}) add(from, kind);
            else
                add(from, 0);
        };
        if (!board.m_aBoard[t]) {
            if (board.m_aBoard[t - 8] == WHITE_PAWN) addPawn(t - 8);
            else if (tr == 3 && !board.m_aBoard[t - 8] && board.m_aBoard[t - 16] == WHITE_PAWN) add(t - 16, 0);
            const int b = t - 8;  // the black pawn that double-stepped across t
            // Mirror of the black case: with t = 44 the black pawn went 52 to 36, and the white
            // pawns on 35 and 37 may capture. The file tests stop b - 1 and b + 1 from wrapping to
            // another rank.
            if (tr == 5 && board.m_LastMove.m_byFrom == t + 8 && board.m_LastMove.m_byTo == b && board.m_aBoard[b] == BLACK_PAWN) {
                if (tf > 0 && board.m_aBoard[b - 1] == WHITE_PAWN) add(b - 1, 0);
                if (tf < 7 && board.m_aBoard[b + 1] == WHITE_PAWN) add(b + 1, 0);
            }
        } else if (board.m_aBoard[t] & COLOUR_BLACK) {
            if (tf > 0 && board.m_aBoard[t - 9] == WHITE_PAWN) addPawn(t - 9);
            if (tf < 7 && board.m_aBoard[t - 7] == WHITE_PAWN) addPawn(t - 7);
        }
    }
    if (kingNext) add(k, 0);
    return n;
}
