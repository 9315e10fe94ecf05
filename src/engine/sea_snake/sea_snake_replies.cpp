// Short forcing tests that judge a sea-snake line: which black replies
// escape the short mate tests, whether a white check leaves Black one named
// reply, whether Black can contest a file above a square, whether Black
// escapes the plan, and whether White wins by a capture or a quiet move.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/run_queries.h"
#include "engine/sea_snake/sea_snake_replies.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_captures.h"
#include "engine/mate/candidate_expansion.h"
#include "engine/forced_mate/quick_mate_solvers.h"
#include "engine/forced_mate/sea_snake_forcing.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/quicker_mate.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

// Room for the lists of men that reach one square.
constexpr int kListRoom = 40;

// White mates after a black reply: mate in one with one half-move left,
// else mate in two (no deeper than three half-moves), else the plain search.
bool IsMatedAfterReply(TChessboard& child) {
    const uint16_t plies = child.m_shPliesLeft;
    if (plies == 0) return false;
    if (plies == 1) return IsMateInOne(child);
    TChessboard* shortCopy = plies > 3 ? PrepareCappedCopy(child, 3) : &child;
    if (shortCopy && IsMateInTwo(*shortCopy)) return true;
    return FindMatePlain(child);
}

// Level `L` of four of the forcing search for mate or a safe queen: mate in
// one, a promotion whose queen Black cannot win, or (below the last level)
// a white move after which every black reply leads to the next level.
template <int L>
bool ForcesMateOrQueen(TChessboard& b) {
    if (IsMateInOne(b)) return true;
    TMove moves[kMoveRoom];
    const uint8_t n = core::detail::GenerateWhiteMoveList(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const bool queening = (m.m_byPromotion & KIND_MASK) == KIND_QUEEN;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(b, m, result);
        if (!child) continue;
        if (queening && IsSafeQueenPromotion(b, m.m_byFrom, m.m_byTo)) return true;
        if constexpr (L < 4) {
            if (child->m_shPliesLeft < 2) continue;
            TMove replies[kMoveRoom];
            const uint8_t count = GenerateBlackMoveList(*child, replies);
            const TReplies r =
                PlayEach<Side::Black>(*child, replies, count, [](TChessboard& x) { return ForcesMateOrQueen<L + 1>(x); });
            if (r == TReplies::AllPass) return true;
            if (r == TReplies::NoneMade && child->m_chBlackChecker >= 0) return true;
        }
    }
    return false;
}

// Where the black pawns stand: any at all, any on the first two ranks.
struct TBlackPawnSpread {
    bool any = false;
    bool low = false;
};
TBlackPawnSpread BlackPawnSpread(const TChessboard& b) {
    TBlackPawnSpread s;
    for (uint8_t q = 0; q < 64; ++q) {
        if (b.m_aBoard[q] != BLACK_PAWN) continue;
        s.any = true;
        if (RankOf(q) <= 1) s.low = true;
    }
    return s;
}

// A black pawn on the second rank can take on `y` (first rank) without
// breaking a pin: the longer march the promotion threat calls for.
bool CanBlackPawnRetakeOnFirstRank(const TChessboard& b, uint8_t y) {
    if (RankOf(y) != 0) return false;
    for (const int df : {-1, 1}) {
        const int f = FileOf(y) + df;
        if (f < 0 || f > 7) continue;
        const uint8_t p = SquareOf(uint8_t(f), 1);
        if (b.m_aBoard[p] == BLACK_PAWN && IsMovePinLegal<Side::Black>(b, p, y)) return true;
    }
    return false;
}

// A white pawn on the seventh rank has a promotion Black cannot win at once.
bool HasGoodWhitePromotion(TChessboard& b) {
    for (uint8_t s = 48; s < 56; ++s) {
        if (b.m_aBoard[s] != WHITE_PAWN) continue;
        const uint8_t ahead = uint8_t(s + 8);
        if (b.m_aBoard[ahead] == NO_PIECE && IsSafeQueenPromotion(b, s, ahead)) return true;
        for (const int df : {-1, 1}) {
            const int f = FileOf(s) + df;
            if (f < 0 || f > 7) continue;
            const uint8_t t = SquareOf(uint8_t(f), 7);
            if ((b.m_aBoard[t] & COLOUR_BLACK) && b.m_aBoard[t] != BLACK_KING && IsSafeQueenPromotion(b, s, t)) return true;
        }
    }
    return false;
}

// White mates within the half-moves left by the short solvers (a copy cut
// to nine half-moves when ten or more are left).
bool IsShortMateForCaptureTest(TChessboard& b) {
    const uint16_t p = b.m_shPliesLeft;
    if (p == 0) return false;
    if (p == 1) return IsMateInOne(b);
    if (p <= 3) return IsMateInTwo(b);
    if (p <= 5) return IsMateInTwoFast(b);
    TChessboard* copy = p >= 10 ? PrepareCappedCopy(b, 9) : &b;
    return copy != nullptr && FindMateInTwoQuick(*copy);
}

// Black takes the white piece on `s` back at once.
bool IsCaptureWonBack(const TChessboard& after, uint8_t s) {
    const uint8_t f = FileOf(s), r = RankOf(s);
    if (KingDistance(s, after.BlackKingSquare()) == 1 && !after.IsSquareAttackedByWhite(f, r)) return true;
    uint8_t taker;
    return after.FindBlackNonKingPieceCapturingOnSquare(f, r, &taker);
}

// A checking black pawn on `t` that no other black man guards, which the
// white king could take when the sea-snake square test accepts the square:
// the reply needs no mate.
bool IsCheckByLoosePawnAnswered(TChessboard& after, uint8_t t, const TSeaSnakeRecord* state) {
    if (after.m_aBoard[t] != BLACK_PAWN || after.m_chWhiteChecker != int8_t(t)) return false;
    after.m_aBoard[t] = NO_PIECE;
    bool answered = !after.IsSquareAttackedByBlack(FileOf(t), RankOf(t));
    if (answered) {
        TSeaSnakeRecord record = state ? *state : after.m_pSearchContext->m_SeaSnake;
        TSmallSquareList steps{};
        steps.Clear();
        answered = IsSeaSnakeKingSquareUsable(after, FileOf(t), RankOf(t), record, steps, nullptr);
    }
    after.m_aBoard[t] = BLACK_PAWN;
    return answered;
}

// Every black reply to White's capture is mated (or excused); true also for
// a capture that mates.
bool DoesCaptureWin(TChessboard& child, bool tookFigure, const TSeaSnakeRecord* state) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(child, replies);
    bool judged = false;
    for (uint8_t j = 0; j < n; ++j) {
        const TMove& r = replies[j];
        const uint8_t mover = child.m_aBoard[r.m_byFrom];
        const uint8_t taken = r.m_byFrom != r.m_byTo ? child.m_aBoard[r.m_byTo] : uint8_t(NO_PIECE);
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(child, r, result);
        if (!after) continue;
        if (IsEscape(result)) return false;
        if (mover == BLACK_PAWN && IsCheckByLoosePawnAnswered(*after, r.m_byTo, state)) continue;
        judged = true;
        if (MateTestByLadder(*after)) continue;
        if (tookFigure && FindMateIn4WithTempRegister(*after)) continue;
        if (tookFigure && (taken & KIND_MASK) <= KIND_PAWN && AreOtherBlackRepliesMated(child, state)) continue;
        return false;
    }
    return judged || child.m_chBlackChecker >= 0;
}

bool HasLegalBlackReply(TChessboard& b) {
    TMove moves[kMoveRoom];
    return b.FilterLegalBlackMoves(moves, GenerateBlackMoveList(b, moves)) > 0;
}

}  // namespace

bool CanWhiteForceMateOrQueen(TChessboard& board) { return ForcesMateOrQueen<1>(board); }

uint8_t KeepBlackRepliesEscapingMate(TChessboard& board, TMove* moves, uint8_t count) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(board, moves[i], result);
        if (!child || IsEscape(result) || IsMatedAfterReply(*child)) continue;
        moves[kept++] = moves[i];
    }
    return kept;
}

bool HasWhiteCheckForcingReply(TChessboard& board, uint8_t from, uint8_t to) {
    TMove checks[WHITE_CHECKS_ROOM];
    const uint8_t n = GenerateWhiteChecks(board, checks);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(board, checks[i], result);
        if (!child) continue;
        TMove replies[kMoveRoom];
        uint8_t count = child->FilterLegalBlackMoves(replies, GenerateBlackMoveList(*child, replies));
        if (count == 0) {
            if (child->m_chBlackChecker >= 0) return true;  // mate
            continue;
        }
        count = KeepBlackRepliesEscapingMate(*child, replies, count);
        if (count == 1 && replies[0].m_byFrom == from && replies[0].m_byTo == to) return true;
    }
    return false;
}

bool IsFileAboveContestedByBlack(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t except) {
    const TSquareList* ignored = board.m_pSearchContext ? &board.m_pSearchContext->m_SnakeIgnoredSquares : nullptr;
    for (int r = rank + 1; r < 8; ++r) {
        const uint8_t s = SquareOf(file, uint8_t(r));
        if (r > rank + 1 && (board.m_aBoard[s] & COLOUR_BLACK)) return true;
        uint8_t capturers[kListRoom];
        const uint8_t n = board.IsSquareAttackedByWhite(file, uint8_t(r))
                              ? board.ListBlackNonKingPiecesCapturingOnSquare(file, uint8_t(r), capturers)
                              : board.ListBlackPiecesCapturingOnSquare(file, uint8_t(r), capturers);
        for (uint8_t i = 0; i < n; ++i) {
            const uint8_t c = capturers[i] & 63;
            if (c != except && !(ignored && ignored->Contains(c))) return true;
        }
    }
    return false;
}

bool HasBlackReplyEscapingSeaSnake(TChessboard& board) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    if (n == 0 || !board.m_pSearchContext) return false;
    const TSeaSnakeRecord& snake = board.m_pSearchContext->m_SeaSnake;
    // Black's previous move went from V to U.
    const uint8_t u = board.m_pParent ? board.m_pParent->m_LastMove.m_byTo : NO_SQUARE;
    const uint8_t v = board.m_pParent ? board.m_pParent->m_LastMove.m_byFrom : NO_SQUARE;
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& r = replies[i];
        const uint8_t x = r.m_byFrom, y = r.m_byTo;
        const uint8_t mover = board.m_aBoard[x];
        const bool captured = x != y && board.m_aBoard[y] != NO_PIECE;
        // Going back, and pawn steps onto empty squares, are answered.
        if (x == u && y == v) continue;
        if (mover == BLACK_PAWN && board.m_aBoard[y] == NO_PIECE) continue;
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(board, r, result);
        if (!child) continue;
        if (IsEscape(result)) return true;
        if (r.PromotionKind() && !CanWhiteOccupySquareSafely(*child, FileOf(y), RankOf(y))) return true;

        const bool snakeMoved = (x == snake.m_bySquare1 || x == snake.m_bySquare2) && mover == snake.m_byPiece;
        const bool snakeLeft = snakeMoved && y != snake.m_bySquare1 && y != snake.m_bySquare2;
        child->m_nHeuristics &= ~uint32_t(SH_SEASNAKE);
        child->m_nHeurParams = ComputeHeurParams(*child);
        // Off its squares the shuttling piece may take longer to be mated.
        if (snakeLeft ? LookForQuickerMate11(*child) : LookForQuickerMate9(*child)) continue;

        if (!captured && x == u) {
            // The piece Black moved last moves on again.
            if (child->m_chWhiteChecker >= 0 && !CanWhiteOccupySquareSafely(*child, FileOf(y), RankOf(y))) return true;
            if (HasWhiteCheckForcingReply(*child, y, v)) continue;
            const uint8_t budget = CanBlackPawnRetakeOnFirstRank(*child, y) ? 11 : 9;
            const TBlackPawnSpread pawns = BlackPawnSpread(*child);
            if (snake.m_bySnakeMarchLength == 0 || !pawns.any || !pawns.low) return true;
            if (!ForceMateOrPieceToSquare(*child, budget, y, v)) return true;
            continue;
        }
        if (!snakeMoved || captured || x == u) return true;
        if (snakeLeft && !HasGoodWhitePromotion(*child)) return true;
        if (!HasWhiteCheckForcingReply(*child, u, v)) return true;
    }
    return false;
}

uint8_t HasWhiteForcingWinAfterCaptures(TChessboard& board, uint16_t blackMove, TSmallSquareList* kingSquares,
                                         const TSeaSnakeRecord* state) {
    if (IsShortMateForCaptureTest(board)) return 1;

    for (uint8_t s = 0; s < 64; ++s) {
        if (!(board.m_aBoard[s] & COLOUR_WHITE)) continue;
        TMove captures[kMoveRoom];
        const uint8_t n = GenerateWhitePieceCaptures(board, s, captures);
        for (uint8_t i = 0; i < n; ++i) {
            const TMove& m = captures[i];
            const uint8_t taken = board.m_aBoard[m.m_byTo];
            uint8_t result;
            TChessboard* child = PlayOnChild<Side::White>(board, m, result);
            if (!child) continue;
            if (child->m_chBlackChecker < 0) {
                if ((taken & KIND_MASK) == KIND_PAWN || taken == NO_PIECE) continue;
                if (IsCaptureWonBack(*child, m.m_byTo)) continue;
            }
            if (DoesCaptureWin(*child, IsBlackFigure(taken), state)) return 1;
        }
    }

    if (board.m_pParent && board.m_LastMove.m_byFrom != board.m_LastMove.m_byTo && board.m_pParent->m_aBoard[board.m_LastMove.m_byTo] != NO_PIECE)
        return 0;

    const uint8_t king = board.WhiteKingSquare();
    uint8_t found = 0;
    TMove moves[kMoveRoom];
    const uint8_t n = core::detail::GenerateWhiteMoveList(board, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const uint8_t taken = board.m_aBoard[m.m_byTo];
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::White>(board, m, result);
        if (!child) continue;
        // Stalemate leaves no reply to escape with, yet it is no win.
        if (child->m_chBlackChecker < 0 && !HasLegalBlackReply(*child)) continue;
        if (IsBlackFigure(taken) && AreOtherBlackRepliesMated(*child, state)) return 1;
        if (HasBlackReplyEscapingShortMateExcept(*child, blackMove)) continue;
        if (!kingSquares) return 1;
        found = 1;
        if (m.m_byFrom == king) kingSquares->AddUnique(m.m_byTo);
    }
    return found;
}
