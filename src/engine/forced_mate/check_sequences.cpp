/*
 * Finds and filters white checks by what Black can do against them, and searches for mates in
 * which each check leaves a single reply. FindDiscoveredCheckerForWhiteMove underlies most of the
 * filters: it tells whether the piece to worry about is the one that moved or one standing behind
 * it. Simple cases are judged on the unchanged board, with pieces lifted and put back, while the
 * others are played in a child position. The recursive search plays a check and its reply, then
 * calls itself with two half-moves less.
 */
#include "engine/forced_mate/check_sequences.h"

#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/line_tests.h"
#include "engine/predicates/move_trials.h"
#include "engine/predicates/only_defence.h"
#include "engine/predicates/safe_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/black_reply_tests.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/forced_mate/line_tests.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace node_support;
using namespace forced_mate;

namespace {

// Gives the index step of one square along a line, for example 9 from square 0 toward 63. The
// walks that run until they meet the target need aligned squares, otherwise they would never hit
// it.
int StepToward(uint8_t from, uint8_t to) {
    return SignOf(int(RankOf(to)) - int(RankOf(from))) * 8 + SignOf(int(FileOf(to)) - int(FileOf(from)));
}

bool NextToBlackKing(const TChessboard& b, uint8_t square) { return KingDistance(square, b.BlackKingSquare()) <= 1; }

bool AttackedByWhite(const TChessboard& b, uint8_t square) {
    return b.IsSquareAttackedByWhite(FileOf(square), RankOf(square));
}

bool BlackCanTakeWithoutKing(const TChessboard& b, uint8_t square) {
    uint8_t capturer = NO_SQUARE;
    return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(square), RankOf(square), &capturer);
}

// The white pawn on d that has just double-stepped to give check can be
// taken en passant by a black pawn beside it without baring the black king.
bool IsPawnCheckDefusedEnPassant(const TChessboard& c, uint8_t d) {
    const TMove& last = c.m_LastMove;
    // The jump of 16 onto rank index 3 identifies the double step, and it must be the very last
    // move with Black to reply.
    if (c.m_aBoard[d] != WHITE_PAWN || last.m_byTo != d || last.m_byFrom + 16 != d || RankOf(d) != 3 ||
        c.IsWhiteToMove())
        return false;
    // The capture lands on the square the pawn skipped: after 12 to 28, a black pawn on 27 or 29
    // takes on 20.
    auto legalCapture = [&](uint8_t from) {
        return c.m_aBoard[from] == BLACK_PAWN && !c.DoesBlackMoveExposeKing(TMove{from, uint8_t(d - 8), 0, 0});
    };
    // The file tests keep d - 1 and d + 1 from wrapping onto a neighbouring rank.
    if (FileOf(d) > 0 && legalCapture(uint8_t(d - 1))) return true;
    if (FileOf(d) == 7) return false;
    return legalCapture(uint8_t(d + 1));
}

// A pinned piece keeps to its line; the pin test runs only where a pin is
// possible (an edge piece only when its king stands on that edge line).
bool LeavesPinLine(const TChessboard& b, const TMove& m) {
    const uint8_t from = m.m_byFrom, k = b.WhiteKingSquare();
    // A piece not in line with its king cannot be pinned, which avoids the costlier pin test at
    // the end.
    if (!AreSquaresAligned(k, from)) return false;
    // A pinning piece must stand beyond the pinned one, and from an edge square there is room for
    // that only along the edge.
    const bool edgeFile = FileOf(from) == 0 || FileOf(from) == 7, edgeRank = RankOf(from) == 0 || RankOf(from) == 7;
    if ((edgeFile || edgeRank) && !((edgeFile && FileOf(k) == FileOf(from)) || (edgeRank && RankOf(k) == RankOf(from))))
        return false;
    const int vf = int(FileOf(m.m_byTo)) - int(FileOf(from)), vr = int(RankOf(m.m_byTo)) - int(RankOf(from));
    const int kf = int(FileOf(from)) - int(FileOf(k)), kr = int(RankOf(from)) - int(RankOf(k));
    // Equal cross products mean parallel directions. With the king on (4,0) and the piece on
    // (4,3), a move to (4,5) gives 0 * 3 == 2 * 0 and keeps to the line.
    if (vf * kr == vr * kf) return false;  // along the line
    return b.IsPinnedToWhiteKing(FileOf(from), RankOf(from));
}

// The piece standing on t after the evasion (a promotion's new piece) gives
// check from there.
bool EvasionChecksFrom(const TChessboard& b, const TMove& m) {
    const uint8_t t = m.m_byTo, k = b.BlackKingSquare();
    // The move has not been played yet, so the piece is read from its start square.
    const uint8_t code = m.PromotionKind() ? uint8_t(COLOUR_WHITE | m.PromotionKind()) : b.m_aBoard[m.m_byFrom];
    const int df = int(FileOf(k)) - int(FileOf(t)), dr = int(RankOf(k)) - int(RankOf(t));
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    auto clearLine = [&]() {
        // The start square counts as empty because the mover will have left it.
        for (int s = t + StepToward(t, k); s != k; s += StepToward(t, k))
            if (b.m_aBoard[s] != NO_PIECE && s != m.m_byFrom) return false;
        return true;
    };
    switch (code & KIND_MASK) {
    // The king must be exactly one rank ahead on a neighbouring file.
    case KIND_PAWN: return dr == 1 && adf == 1;
    case KIND_BISHOP: return adf == adr && adf != 0 && clearLine();
    // Exactly one difference may be zero, which also excludes a king on the same square.
    case KIND_ROOK: return (df == 0) != (dr == 0) && clearLine();
    case KIND_QUEEN: return AreSquaresAligned(t, k) && clearLine();
    // Only a 1 by 2 step has the product 2.
    case KIND_KNIGHT: return adf * adr == 2;
    default: return false;
    }
}

// White not in check: is the check M accepted (its checker safe from Black)?
bool IsCheckUncapturable(TChessboard& b, const TMove& m) {
    const uint8_t from = m.m_byFrom, t = m.m_byTo, mover = b.m_aBoard[from];
    const uint8_t c = FindDiscoveredCheckerForWhiteMove(b, m);
    const bool castling = mover == WHITE_KING && KingDistance(from, t) > 1;
    const bool pawnToEmpty = mover == WHITE_PAWN && b.m_aBoard[t] == NO_PIECE;
    // In these cases the checker may not be the moved piece, or the capture rules depend on the
    // move itself, so the move is played and the checker read from the child.
    if (c != NO_SQUARE || castling || pawnToEmpty) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        TMove played = m;
        if (!MakeWhiteMove(*child, played)) return false;
        if (NextToBlackKing(*child, t) && !AttackedByWhite(*child, t)) return false;  // the king takes it
        const int8_t d = child->m_chBlackChecker;
        // In a double check only the king can take, so it is enough that an uncovered checker next
        // to the king is protected; the moved piece was tested above.
        if (d == SEVERAL_SQUARES) return c == NO_SQUARE || !NextToBlackKing(*child, c) || AttackedByWhite(*child, c);
        // Any other negative value names no checker square, and the move is not accepted.
        if (d < 0) return false;
        if (NextToBlackKing(*child, uint8_t(d)) && !AttackedByWhite(*child, uint8_t(d))) return false;
        if (BlackCanTakeWithoutKing(*child, uint8_t(d))) return false;
        return !IsPawnCheckDefusedEnPassant(*child, uint8_t(d));
    }
    // This branch never plays the move, so a pinned mover has to be ruled out here.
    if (LeavesPinLine(b, m)) return false;
    // The mover is lifted so that lines through its start square are open to black capturers.
    return !CanBlackCaptureOnSquareWithSquareLifted(b, FileOf(t), RankOf(t), from);
}

// White in check: is the evasion M a check Black cannot simply answer by
// taking the checker?
bool IsEvasionUncapturableCheck(TChessboard& b, const TMove& m) {
    const uint8_t from = m.m_byFrom, t = m.m_byTo, mover = b.m_aBoard[from];
    // A diagonal pawn move onto an empty square takes the pawn beside it, so two men leave their
    // squares and the discovery needs its own test.
    const bool enPassant = mover == WHITE_PAWN && FileOf(from) != FileOf(t) && b.m_aBoard[t] == NO_PIECE;
    const bool discovers = enPassant ? DoesWhiteMoveDiscoverCheck(b, m)
                                     : FindDiscoveredCheckerForWhiteMove(b, m) != NO_SQUARE;
    if (discovers) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr) return false;
        TMove played = m;
        if (!MakeWhiteMove(*child, played)) return false;
        return !(NextToBlackKing(*child, t) && !AttackedByWhite(*child, t));
    }
    // A king gives check only by uncovering a line, and that case was handled above.
    if (mover == WHITE_KING) return false;
    if (CanBlackCaptureOnSquareWithSquareLifted(b, FileOf(t), RankOf(t), from)) return false;
    // Evasions need not be checks at all, unlike the generated checks, so the check itself is
    // confirmed last.
    return EvasionChecksFrom(b, m);
}

// The search for a mate by checks with single replies; Safe filters the
// checks whose checker Black can take.
template <bool Safe>
bool ChecksWithSingleRepliesT(TChessboard& b, int budget);

// Safe search, before M is played: may the check be followed? `mayTake`
// tells whether Black's single answer may then take the checker.
bool IsSafeCheckToFollow(TChessboard& b, const TMove& m, bool* mayTake) {
    *mayTake = false;
    const uint8_t from = m.m_byFrom, t = m.m_byTo;
    const uint8_t c = FindDiscoveredCheckerForWhiteMove(b, m);
    bool capturable;
    // In a discovered check the piece to protect is the one uncovered, not the one that moves.
    if (c != NO_SQUARE) {
        capturable = IsSquareAttackedByBlackAfterMove(b, FileOf(c), RankOf(c), m);
    } else {
        const uint8_t mover = b.m_aBoard[from];
        LiftPiece(b, from);
        uint8_t capturer = NO_SQUARE;
        capturable = b.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &capturer);
        b.SetPiece(from, mover);
        // The finder above leaves out the king, so his capture is tested separately. The mover is
        // lifted so it does not count as its own protector, and the king so he does not block a
        // white line through his square.
        if (!capturable && NextToBlackKing(b, t)) {
            const uint8_t k = b.BlackKingSquare();
            LiftPiece(b, from);
            LiftPiece(b, k);
            capturable = !b.FindWhitePieceAttackingSquare(FileOf(t), RankOf(t), &capturer);
            b.SetPiece(k, BLACK_KING);
            b.SetPiece(from, mover);
        }
    }
    if (!capturable) return true;
    // A capture that keeps White a queen may still be followed when the black
    // king had at most one flight before it.
    const uint8_t* pc = b.m_aPieceCounts;
    // The exception needs a check that itself captures something and a white queen other than the
    // mover: with one queen giving the check it fails, with two it can pass.
    if (pc[PC_WQ] == 0 || b.m_aBoard[t] == NO_PIECE || (pc[PC_WQ] < 2 && b.m_aBoard[from] == WHITE_QUEEN)) return false;
    if (CountBlackKingFlightsKingLifted(b) > 1) return false;
    *mayTake = true;
    return true;
}

template <bool Safe>
bool ChecksWithSingleRepliesT(TChessboard& b, int budget) {
    if (b.m_shPliesLeft == 0) return false;
    if (IsMateInOne(b)) return true;
    // The smaller limit rules: a budget of 7 with 5 half-moves left gives 5, and the next level
    // receives 3.
    const int m = budget < b.m_shPliesLeft ? budget : b.m_shPliesLeft;
    if (m <= 1) return false;
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateWhiteChecks(b, checks);
    for (uint8_t i = 0; i < n; ++i) {
        // The unfiltered search leaves this true, as it never asks whether the checker can be
        // taken.
        bool mayTake = true;
        if constexpr (Safe) {
            if (!IsSafeCheckToFollow(b, checks[i], &mayTake)) continue;
        }
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) return false;
        TMove played = checks[i];
        if (!MakeWhiteMove(*c, played)) continue;
        TMove reply{};
        const uint8_t g = FindOnlyBlackReplyWithKingConfined(*c, reply, NO_SQUARE);
        // 0 drops the check, 2 ends the search as a success, and anything else goes on with the
        // single move left in `reply`.
        if (g == 0) continue;
        if (g == 2) return true;
        // The check was followed on the understanding that its checker cannot be taken, so a reply
        // landing on its target square drops it.
        if (Safe && !mayTake && reply.m_byTo == checks[i].m_byTo) continue;
        TChessboard* grand = PrepareChild(*c);
        if (grand == nullptr) return false;
        // A reply that is not plainly made proves nothing for White, so the next check is tried.
        if (MakeBlackMove(*grand, reply, false) != MOVE_MADE) continue;
        if (ChecksWithSingleRepliesT<Safe>(*grand, m - 2)) return true;
    }
    return false;
}

}  // namespace

// Returns the square of the white line piece that the move would uncover against the black king,
// or NO_SQUARE. It looks from the mover to the king, which must be clear, and then the opposite
// way for the piece behind. The board is read as it stands before the move.
uint8_t FindDiscoveredCheckerForWhiteMove(TChessboard& b, const TMove& m) {
    const uint8_t from = m.m_byFrom, t = m.m_byTo, k = b.BlackKingSquare();
    if (b.m_aBoard[from] == WHITE_PAWN && FileOf(from) != FileOf(t) && b.m_aBoard[t] == NO_PIECE)
        return FindDiscoveredCheckerForWhiteEnPassant(b, m);  // alias FindDiscoveredCheckerForWhitePawnMove
    if (!AreSquaresAligned(from, k)) return NO_SQUARE;
    const int step = StepToward(from, k);
    for (int s = from + step; s != k; s += step)
        if (b.m_aBoard[s] != NO_PIECE) return NO_SQUARE;
    // A move toward or away from the king keeps the line covered; any other direction opens it.
    if (AreSquaresAligned(from, t)) {
        const int moveStep = StepToward(from, t);
        if (moveStep == step || moveStep == -step) return NO_SQUARE;  // stays on the line
    }
    int f = FileOf(from), r = RankOf(from);
    // The scan runs away from the king: with the king on 60 and the mover on 28 it visits 20, 12
    // and 4.
    const int df = -SignOf(int(FileOf(k)) - f), dr = -SignOf(int(RankOf(k)) - r);
    for (f += df, r += dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        const uint8_t code = b.m_aBoard[SquareOf(f, r)];
        if (code == NO_PIECE) continue;
        const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
        // The first man met settles it. Both mask bits must be set, and any other man hides
        // whatever stands beyond.
        return (code & mask) == mask ? SquareOf(f, r) : NO_SQUARE;
    }
    return NO_SQUARE;
}

// Answers 0, 1 or 2, where 2 means at least two, so `out` needs room for two moves. The origin of
// the candidates decides the filter: evasions when White is in check, generated checks otherwise.
uint8_t ListChecksWithUncapturableChecker(TChessboard& b, TMove* out) {
    const bool inCheck = b.m_chWhiteChecker >= 0;
    TMove candidates[NODE_MOVE_LIST_SIZE];
    const uint8_t n = inCheck ? b.GenerateWhiteCheckEvasions(candidates) : GenerateWhiteChecks(b, candidates);
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const bool accepted = inCheck ? IsEvasionUncapturableCheck(b, candidates[i]) : IsCheckUncapturable(b, candidates[i]);
        if (!accepted) continue;
        out[count++] = candidates[i];
        // Stopping here saves work, since a caller asking for a single check already has its
        // answer.
        if (count == 2) return 2;
    }
    return count;
}

bool FindSingleCheckWithAtMostOneReply(TChessboard& b, TMove* out) {
    TMove checks[2];
    if (ListChecksWithUncapturableChecker(b, checks) != 1) return false;
    TChessboard* c = PrepareChild(b);
    if (c == nullptr) return false;
    TMove played = checks[0];
    if (!MakeWhiteMove(*c, played)) return false;
    const uint8_t k = c->BlackKingSquare();
    // With the king off the board, squares behind him on a checking line count as attacked too. He
    // must be put back before anything else reads the child.
    c->m_aBoard[k] = NO_PIECE;
    const uint8_t f = ListBlackKingFlightSquares(*c);
    c->m_aBoard[k] = BLACK_KING;
    if (f > 1) return false;
    // The board before the check is consulted: a lone flight on which the king would take a white
    // man is not accepted.
    if (f == 1 && (b.m_aBoard[c->m_pSearchContext->m_aBlackKingFlightSquares[0]] & COLOUR_WHITE)) return false;
    unsigned s = 0;
    const int8_t d = c->m_chBlackChecker;
    // Only a line piece can be blocked, so for a knight, a pawn or a double check the pawn count
    // stays 0.
    if (d >= 0 && d < 64 && (c->m_aBoard[d] & (KIND_BISHOP | KIND_ROOK)) && (c->m_aBoard[d] & KIND_MASK) != KIND_KNIGHT) {
        const int step = StepToward(uint8_t(d), k);
        for (int q = d + step; q != k; q += step) {
            uint8_t pairs[32];
            s += ListBlackPawnMovesToSquare(*c, FileOf(q), RankOf(q), pairs);
        }
    }
    // Flights and pawn blocks share one allowance: one flight with no block passes, one flight
    // with one block does not.
    if (f + s > 1) return false;
    *out = checks[0];
    return true;
}

// Lists the pawn moves onto squares strictly between a and k, and returns their number.
// Neighbouring or unaligned squares have nothing between them and give 0.
uint8_t ListBlackPawnInterpositions(const TChessboard& b, uint8_t a, uint8_t k, TMove* out) {
    static constexpr uint8_t kPromotions[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
    if (!AreSquaresAligned(a, k)) return 0;
    const int step = StepToward(a, k);
    uint8_t n = 0;
    for (int q = a + step; q != k; q += step) {
        uint8_t pairs[32];
        const uint8_t m = ::ListBlackPawnMovesToSquare(b, FileOf(q), RankOf(q), pairs);
        for (uint8_t i = 0; i < m; ++i) {
            const uint8_t s = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
            // A block on the last rank is a promotion, so one pawn adds four moves there.
            if (RankOf(q) == 0 && b.m_aBoard[s] == BLACK_PAWN) {
                for (uint8_t kind : kPromotions) out[n++] = TMove{s, uint8_t(q), kind, 0};
            } else {
                out[n++] = TMove{s, uint8_t(q), 0, 0};
            }
        }
    }
    return n;
}

uint8_t ListSafeNonRepeatingChecks(TChessboard& b, TMove* out) {
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateWhiteChecks(b, checks);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const TMove m = checks[i];
        const uint8_t t = m.m_byTo;
        if (b.m_aBoard[m.m_byFrom] == WHITE_KING && KingDistance(m.m_byFrom, t) == 1 &&
            FindDiscoveredCheckerForWhiteMove(b, m) == NO_SQUARE)
            continue;  // a king step checks only by uncovering a line
        TChessboard* c = PrepareChild(b);
        // The checks kept so far are still returned when no child can be had.
        if (c == nullptr) break;
        TMove played = m;
        if (!MakeWhiteMove(*c, played) || ffm::IsPositionRepeated(*c)) continue;
        const int8_t d = c->m_chBlackChecker;
        // Either the moved piece is the checker or no single checker square is known; in both
        // cases the target square must withstand the king, the other pieces and an en passant
        // capture.
        if (d < 0 || d == int8_t(t)) {
            if (NextToBlackKing(*c, t) && !AttackedByWhite(*c, t)) continue;
            if (BlackCanTakeWithoutKing(*c, t)) continue;
            if (IsPawnCheckDefusedEnPassant(*c, t)) continue;
        } else if (KingDistance(t, c->BlackKingSquare()) == 1 && !IsCoveredByWhiteWithBlackKingLifted(*c, t)) {
            continue;
        }
        out[kept++] = m;
    }
    return kept;
}

bool FindCheckForcingReturn(TChessboard& b, TMove* out) {
    // Three half-moves cover the check, the return and one more white move, and the parent is
    // needed because the last move is what gets taken back.
    if (b.m_shPliesLeft < 3 || b.m_pParent == nullptr) return false;
    const uint8_t f0 = b.m_LastMove.m_byFrom, t0 = b.m_LastMove.m_byTo;
    // Every reply goes back to f0: the last move taken back without a
    // repetition, or another piece returning there that defends nothing.
    auto returns = [&](const TMove& r, TChessboard& g, uint8_t made) {
        if (made != MOVE_MADE) return false;
        if (r.m_byFrom == t0 && r.m_byTo == f0) return !ffm::IsPositionRepeated(g);
        return r.m_byTo == f0 && g.m_shPliesLeft != 1 && CountBlackDefencesAfterReturn(g) == 0;
    };
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateWhiteChecks(b, checks);
    bool found = false;
    PlayEachWhiteMoveOf(b, checks, n, [&](const TMove& check, TChessboard& c, uint8_t) {
        // One reply that does not return stops the inner walk, and the next check is tried.
        if (!PlayEachBlackReply(c, returns)) return true;
        *out = check;
        found = true;
        return false;
    });
    return found;
}

bool FindMateByChecksWithSingleReplies(TChessboard& board, uint16_t budget) {
    // Follows checks even if Black can take the checker; that capture then simply has to be his
    // single reply.
    return ChecksWithSingleRepliesT<false>(board, budget);
}

bool FindMateBySafeChecksWithSingleReplies(TChessboard& board, uint16_t budget) {
    // Filters each check before playing it, so it follows fewer lines than the unfiltered search.
    return ChecksWithSingleRepliesT<true>(board, budget);
}
