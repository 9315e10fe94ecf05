// Checks and threats White has after a black reply: a checking move onto
// the square the reply went to, a check that wins the black piece there,
// the last moved piece en prise (for either side to move) and a white move
// threatening mate. Trial moves go to the ply-stack slots below the
// position; the position itself is left as it was.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/promotion_races.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_captures.h"
#include "engine/predicates/winning_checks.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

// Masking to the kind drops the colour, so a white and a black piece of one kind compare equal.
int Value(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }

// Value of what the move takes on the record before it (a pawn en passant).
int CapturedValue(const TChessboard& before, const TMove& m) {
    // Needs the position before the move, since afterwards the target square holds the mover
    // itself.
    const uint8_t target = before.m_aBoard[m.m_byTo];
    if (target) return Value(target);
    const uint8_t mover = before.m_aBoard[m.m_byFrom];
    // A pawn that changes file onto an empty square takes en passant: from 36 to 43 the files are
    // 4 and 3, so the gain is 1.
    if ((mover & KIND_MASK) == KIND_PAWN && (m.m_byFrom & 7) != (m.m_byTo & 7)) return 1;
    return 0;
}

bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }

// In double check the white king steps to s: does the step uncover a white
// line piece on the black king?
bool KingStepUncoversCheck(const TChessboard& b, int s) {
    const int wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    const int wf = wk & 7, wr = wk >> 3, bf = bk & 7, br = bk >> 3;
    const bool straight = wf == bf || wr == br;
    const bool diagonal = std::abs(wf - bf) == std::abs(wr - br);
    if (!straight && !diagonal) return false;
    if (!IsPathClear(b, wk, bk)) return false;
    // Searches from the white king directly away from the black king, since only a piece on that
    // far side can be uncovered by the king's step.
    const int behind = FirstOccupied(b, wf, wr, SignOf(wf - bf), SignOf(wr - br));
    if (behind < 0 || !IsWhite(b.m_aBoard[behind])) return false;
    const int sf = s & 7, sr = s >> 3;
    if (straight) {
        if ((b.m_aBoard[behind] & 0x48) != 0x48) return false;
        // With both kings on one file, only a step to another file opens it. For kings on 4 and
        // 60, a step to 11 uncovers the check and a step to 12 keeps blocking it.
        return wf == bf ? sf != wf : sr != wr;
    }
    if ((b.m_aBoard[behind] & 0x44) != 0x44) return false;
    const bool onWhiteDiagonal = std::abs(sf - wf) == std::abs(sr - wr);
    const bool onBlackDiagonal = std::abs(sf - bf) == std::abs(sr - br);
    // A square diagonal to both kings still lies on their common line. For kings on 18 and 45, a
    // step to 27 keeps blocking, while a step to 25 opens the line.
    return !(onWhiteDiagonal && onBlackDiagonal);
}

// After the evasion, is the black piece on d answered (won back) by White?
bool IsEvasionAnswered(TChessboard& after, int d, int g, int b) {
    // g is what the checking move took and b what the evasion took. When White is behind by more
    // than 1 (g = 0, b = 3), a different test is used than when the balance is -1 or better.
    if (g - b < -1) return CanWhiteOccupySquareSafely(after, FileOf(d), RankOf(d));
    return IsBlackPieceEnPriseOnSquare(after, uint8_t(d));
}

// The most valuable plain (below 64) entry and the least valuable entry
// without bit 6; -1 when none.
int MostValuablePlain(const TChessboard& b, const uint8_t* list, int n) {
    int best = -1;
    for (int i = 0; i < n; ++i)
        if (list[i] < 64 && (best < 0 || Value(b.m_aBoard[list[i]]) > Value(b.m_aBoard[best]))) best = list[i];
    return best;
}
int LeastValuableUnpinned(const TChessboard& b, const uint8_t* list, int n) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
        // Only bit 6 excludes an entry here. One with just bit 7 set still counts, so its square
        // has to be masked out below.
        if (list[i] & 64) continue;
        const int s = list[i] & 63;
        if (best < 0 || Value(b.m_aBoard[s]) < Value(b.m_aBoard[best])) best = s;
    }
    return best;
}

}  // namespace

// ---------------------------------------------------------------- checking captures

bool HasWhiteCheckingCaptureOnSquare(TChessboard& board, uint8_t square) {
    const uint8_t f = FileOf(square), r = RankOf(square);
    // The value 64 stands for double check, where only the king can move, so the check on Black
    // has to come from the line it leaves.
    if (board.m_chWhiteChecker == 64) {
        if (KingDistance(board.WhiteKingSquare(), square) != 1) return false;
        // The white king is lifted first, otherwise it would hide squares behind it from the black
        // line piece that is checking it.
        if (WithSquareEmptied(board, board.WhiteKingSquare(), [&] { return board.IsSquareAttackedByBlack(f, r); })) return false;
        return KingStepUncoversCheck(board, square);
    }
    // In single check a move onto the square helps only by taking the checker there; a negative
    // value means White is not in check.
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != square) return false;
    uint8_t list[40];
    // The king joins the candidates only when Black does not attack the square, as it could not
    // legally capture there otherwise.
    const uint8_t n = board.IsSquareAttackedByBlack(f, r) ? board.ListWhitePiecesCapturingOnSquare(f, r, list)
                                                    : board.ListWhitePiecesCapturingOnSquareWithKing(f, r, list);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t from = list[i] & 63;
        // On the last rank, queen and knight are enough: a check by a promoted rook or bishop
        // would also be given by the queen.
        if (board.m_aBoard[from] == WHITE_PAWN && square >= 56) {
            if (board.DoesWhiteMoveGiveCheck(TMove{from, square, KIND_QUEEN, 0})) return true;
            if (board.DoesWhiteMoveGiveCheck(TMove{from, square, KIND_KNIGHT, 0})) return true;
        } else if (board.DoesWhiteMoveGiveCheck(TMove{from, square, 0, 0})) {
            return true;
        }
    }
    return false;
}

// Tries each white check in turn and accepts the first one that either holds the square itself or
// leaves Black no evasion that keeps the piece. The evasion loop weighs captures by both sides
// against the value of the piece.
bool CanWhiteWinPieceWithCheck(TChessboard& board, uint8_t square) {
    const int v = Value(board.m_aBoard[square]);
    TMove checks[256];
    const uint8_t nc = GenerateWhiteChecks(board, checks);
    for (uint8_t i = 0; i < nc; ++i) {
        TMove c = checks[i];
        const int g = CapturedValue(board, c);
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) return false;
        if (MakeWhiteMove(*child, c) == MOVE_REFUSED || child->m_chBlackChecker < 0) continue;
        const uint8_t bk = child->BlackKingSquare();
        const uint8_t sf = FileOf(square), sr = RankOf(square);
        if (c.m_byTo == square) {
            // The piece that arrived gives the check itself, so taking it would end the check: by
            // the king if White does not guard the square, or by another black piece.
            if (DoesPieceAttackSquare(*child, bk, square)) {
                uint8_t taker;
                if (KingDistance(bk, square) <= 1 && !child->IsSquareAttackedByWhite(sf, sr)) continue;
                if (child->FindBlackNonKingPieceCapturingOnSquare(sf, sr, &taker)) continue;
                return true;
            }
            // The check comes from another piece, so only a king capture is considered. The king
            // is lifted so that white lines running through it count as guarding the square.
            const bool unguarded = KingDistance(bk, square) == 1 &&
                                   !WithSquareEmptied(*child, bk, [&] { return child->IsSquareAttackedByWhiteScan(sf, sr); });
            if (unguarded) continue;
            return true;
        }
        // A cheap filter before the evasions are generated: White cannot capture on the square
        // even with the black king lifted, and the king has a flight.
        if (!CanWhiteCaptureOnSquareWithPieceLifted(*child, sf, sr, bk) &&
            HasBlackKingFlightFromSquare(*child, FileOf(bk), RankOf(bk)))
            continue;
        TMove evasions[256];
        const uint8_t ne = child->GenerateBlackCheckEvasions(evasions);
        if (ne == 0) return true;
        bool fails = false;
        for (uint8_t j = 0; j < ne && !fails; ++j) {
            TMove e = evasions[j];
            const int b = CapturedValue(*child, e);
            TChessboard* after = PrepareChild(*child);
            if (after == nullptr) return false;
            const uint8_t made = MakeBlackMove(*after, e, false);
            // A refused evasion is not a legal reply and does not count against the check; if all
            // are refused, the check succeeds.
            if (made == MOVE_REFUSED) continue;
            // Black also holds if the evasion nets at least half the target's value. With v = 5
            // the limit is 2: g = 0 and b = 3 fails at once, while b = 1 goes on to the recapture
            // test.
            if (made != MOVE_MADE || (g - b < 0 && b - g >= v / 2)) {
                fails = true;
                break;
            }
            // If the threatened piece itself made the evasion, it is followed to its new square.
            const int d = e.m_byFrom == square ? e.m_byTo : square;
            fails = !IsEvasionAnswered(*after, d, g, b);
        }
        if (!fails) return true;
    }
    return false;
}

// ---------------------------------------------------------------- pieces en prise

bool IsBlackPieceEnPriseOnSquare(TChessboard& board, uint8_t square) {
    const uint8_t f = FileOf(square), r = RankOf(square);
    uint8_t list[40];
    uint8_t n = board.ListWhiteAttackersOfSquareFlagged(f, r, list);
    if (board.m_nHeuristics & SH_SWEEPINGWHITEROOK) KeepOnlyWhiteRookSquares(board, list, n);
    if (n == 0) return false;
    const uint8_t attacker = board.PickLeastValuablePieceSquare(n, list);
    if (attacker == NO_SQUARE) return false;
    // Winning the more valuable piece pays even if the attacker is retaken, so defenders are
    // looked at only for equal or cheaper targets.
    if (Value(board.m_aBoard[square]) > Value(board.m_aBoard[attacker])) return true;
    uint8_t defender;
    // A lone attacker leaves its square when it captures, so it is lifted to let a defender behind
    // it on the same line count.
    const bool defended = n == 1 ? board.FindBlackCapturerWithSquareLifted(f, r, &defender, attacker)
                                 : board.FindBlackNonKingPieceCapturingOnSquare(f, r, &defender);
    if (defended) return false;
    // The king can retake from a lone attacker only; with a second attacker the square stays
    // guarded.
    return !(n == 1 && KingDistance(board.BlackKingSquare(), square) <= 1);
}

// ---------------------------------------------------------------- the last moved piece

bool IsLastMovedPieceEnPrise(TChessboard& board) {
    const uint8_t s = board.m_LastMove.m_byTo;
    const uint8_t f = FileOf(s), r = RankOf(s);
    const int v = Value(board.m_aBoard[s]);
    // The parent still shows what stood on the square before the last move, hence what the moved
    // piece took.
    const int captured = board.m_pParent ? Value(board.m_pParent->m_aBoard[s]) : 0;
    uint8_t attackers[40], defenders[40];
    uint8_t na, nd;
    if (board.IsWhiteToMove()) {
        if (board.m_aBoard[s] == BLACK_KING) return false;
        // White must win more than the exchange already gave Black. With v = 3 and captured = 3
        // the answer is false here, whereas the Black-to-move branch goes on testing an equal
        // trade.
        if (board.m_pParent && board.m_pParent->m_aBoard[s] && captured >= v) return false;
        na = board.ListWhitePiecesCapturingOnSquareWithKing(f, r, attackers);
        if (na == 0) return false;
        for (uint8_t i = 0; i < na; ++i)
            if (Value(board.m_aBoard[attackers[i] & 63]) < v) return true;
        if (na == 1 && KingDistance(board.BlackKingSquare(), s) <= 1) return false;
        // With the king as lone attacker, one listed defender is enough for false in the count
        // below, so the list without X-rays is used.
        nd = (na == 1 && board.m_aBoard[attackers[0] & 63] == WHITE_KING) ? board.ListBlackNonKingCapturersMarkPinned(f, r, defenders)
                                                                     : board.ListBlackAttackersOfSquareWithXRay(f, r, defenders);
    } else {
        if (board.m_aBoard[s] == WHITE_KING) return false;
        if (board.m_pParent && board.m_pParent->m_aBoard[s] && captured > v) return false;
        na = board.ListBlackPiecesCapturingOnSquare(f, r, attackers);
        if (na == 0) return false;
        for (uint8_t i = 0; i < na; ++i)
            if (Value(board.m_aBoard[attackers[i] & 63]) < v) return true;
        if (na == 1 && KingDistance(board.WhiteKingSquare(), s) <= 1) return false;
        nd = (na == 1 && board.m_aBoard[attackers[0] & 63] == BLACK_KING) ? board.ListWhiteNonKingCapturersMarkPinned(f, r, defenders)
                                                                     : ListWhiteAttackersOfSquareWithXRay(board, f, r, defenders);
    }
    if (nd == 0) return true;
    if (nd >= na) return false;
    // With every attacker flagged, or every defender pinned, there is nothing
    // to compare: the piece counts as safe.
    const int a = MostValuablePlain(board, attackers, na), d = LeastValuableUnpinned(board, defenders, nd);
    if (a < 0 || d < 0) return false;
    // Reached only when attackers outnumber defenders. Attackers worth 3 and 3 against a defender
    // worth 3 give true; attackers worth 3 and 5 give false, since 5 > 3.
    return Value(board.m_aBoard[a]) <= Value(board.m_aBoard[d]);
}

// A checking move must lead to mate in one after every legal evasion; a quiet move is tested by
// letting Black pass.
bool HasWhiteMoveThreateningMate(TChessboard& board) {
    if (board.m_shPliesLeft <= 1) return false;
    TMove moves[256];
    uint8_t n = 0;
    if (board.m_chWhiteChecker >= 0) {
        n = board.GenerateWhiteCheckEvasions(moves);
    } else {
        for (int s = 0; s < 64; ++s)
            if (IsWhite(board.m_aBoard[s])) n = uint8_t(n + board.GenerateWhitePieceMoves(uint8_t(s), moves + n));
    }
    for (uint8_t i = 0; i < n; ++i) {
        TMove m = moves[i];
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) return false;
        if (MakeWhiteMove(*child, m) == MOVE_REFUSED) continue;
        if (child->m_chBlackChecker >= 0) {
            TMove evasions[256];
            const uint8_t ne = child->GenerateBlackCheckEvasions(evasions);
            // Stays true when there is no legal evasion, so a move that mates at once counts too.
            bool all = true;
            for (uint8_t j = 0; j < ne && all; ++j) {
                TChessboard* after = PrepareChild(*child);
                if (after == nullptr) return false;
                const uint8_t made = MakeBlackMove(*after, evasions[j], false);
                if (made == MOVE_REFUSED) continue;
                all = made == MOVE_MADE && IsMateInOne(*after);
            }
            if (all) return true;
            // Black cannot pass while in check, so a check that fails here gets no second test.
            continue;
        }
        // Black passes: does White then mate at once?
        TChessboard* pass = PrepareChild(*child);
        if (pass == nullptr) continue;
        const uint8_t bk = pass->BlackKingSquare();
        // The pass is recorded as a king move from its square to itself, replacing White's move as
        // the last one.
        pass->m_LastMove = TMove{bk, bk, 0, 0};
        --pass->m_shPliesLeft;
        if (pass->m_pSearchContext) pass->m_pSearchContext->m_aSlotDepth[pass->m_shPliesLeft + 1] = 0;
        // Black moved nothing, so White's check state is the one left by its own move.
        pass->m_chWhiteChecker = child->m_chWhiteChecker;
        if (pass->m_shPliesLeft > 0 && IsMateInOne(*pass)) return true;
    }
    return false;
}
