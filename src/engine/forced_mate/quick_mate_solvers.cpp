// The quick mate solvers: one frame for the exhaustive, bounded and excused
// searches, one for the check with a single reply.
#include "engine/forced_mate/quick_mate_solvers.h"

#include "board/geometry.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"
#include "engine/predicates/static_exchange.h"
#include "engine/forced_mate/checking_mate_finder.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/quick_solver_register.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/forced_mate/services.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace node_support;
using namespace forced_mate;

namespace {

// The second White moves a solver looks for after a reply not mated in one.
enum class SecondMoves : uint8_t {
    None,               // the reply must be mated in one
    Checks,             // checks leaving at most two legal replies
    ChecksAndCaptures,  // ... then line-opening captures and safe queen promotions
    Deep,               // ... all moves against a capturable checker, deeper answers
};

struct TQuickSolver {
    uint16_t probeCap;     // 0: no probe
    bool probeMateOnly;    // a stored no-mate does not answer
    SecondMoves second;
    uint16_t deepStore;    // n stored for a success that needed a second move
    bool writeFoundMove;   // the first move goes to m_nFoundFirstMove
    bool excuse;           // unanswered quiet replies may be excused (answer 2)
};

constexpr TQuickSolver Plain(SecondMoves second, uint16_t deepStore) {
    return {0, false, second, deepStore, true, false};
}
constexpr TQuickSolver Probing(uint16_t cap, SecondMoves second) { return {cap, false, second, cap, false, false}; }
constexpr TQuickSolver Excused(uint16_t cap, SecondMoves second) { return {cap, true, second, 3, false, true}; }

constexpr TQuickSolver kExhaustive = Plain(SecondMoves::None, 3);
constexpr TQuickSolver kThreeByChecks = Plain(SecondMoves::Checks, 5);
constexpr TQuickSolver kThreeByChecksAndCaptures = Plain(SecondMoves::ChecksAndCaptures, 5);
constexpr TQuickSolver kFourByChecksAndCaptures = Plain(SecondMoves::Deep, 9);
constexpr TQuickSolver kMateInTwoFast = Probing(5, SecondMoves::ChecksAndCaptures);
constexpr TQuickSolver kMateInTwoQuick = Probing(9, SecondMoves::Deep);
constexpr TQuickSolver kTwoNearKing = Excused(3, SecondMoves::None);
constexpr TQuickSolver kThreeNearKing = Excused(5, SecondMoves::Checks);
static_assert(!kTwoNearKing.writeFoundMove && !kMateInTwoQuick.writeFoundMove);

enum class Outcome : uint8_t { Refuted, Mates, Excused };

bool IsSlider(uint8_t code) { return (code & (KIND_BISHOP | KIND_ROOK)) != 0 && (code & KIND_MASK) != KIND_KNIGHT; }

// The excuse rule: a made reply that is no capture (or the pass) does not
// count against White when the listed figure under test is not loose after it.
bool IsReplyExcused(const TChessboard& before, const TMove& reply, TChessboard& after) {
    const bool capture = before.m_aBoard[reply.m_byTo] != NO_PIECE && !reply.IsPass();
    return !capture && !IsListedFigureLoose(after, after.m_pSearchContext->m_byDLFUTestIndex);
}

// The `count` legal replies on `h` are each made without an escape and
// answered (mated in one, or by the deeper answers of the third search);
// with none made, Black must be in check. A reply the make-move refuses
// after all is no reply.
template <class Answered>
bool AllLegalRepliesAnswered(TChessboard& h, TMove* replies, uint8_t count, bool& escapeSeen, Answered&& answered) {
    bool played = false;
    const bool all = PlayEachBlackMoveOf(
        h, replies, count,
        [&](const TMove&, TChessboard& next, uint8_t made) {
            if (made != MOVE_MADE) {
                escapeSeen = true;
                return false;
            }
            return answered(next);
        },
        &played);
    return all && (played || h.m_chBlackChecker >= 0);
}

bool MatedInOne(TChessboard& next) { return IsMateInOne(next); }

// The deeper answers of the third search after a quiet second move that
// leaves more than two legal replies.
bool AnsweredDeep(TChessboard& next, bool allMoves) {
    if (IsMateInOne(next)) return true;
    if (next.m_shPliesLeft <= 1) return false;
    if (FindMateByCheckPatterns(next)) return true;
    return (allMoves || CanWhiteCaptureCheckingPiece(next)) && IsMateWithinTwoMoves(next);
}

// A second move that gives no check is followed only when it captured and
// opens or nearly opens a line to the black king, or promotes to a queen
// that Black cannot take at once.
bool QuietSecondMoveQualifies(const TChessboard& g, TChessboard& h, const TMove& w) {
    const uint8_t to = w.m_byTo;
    if (g.m_aBoard[to] != NO_PIECE && w.m_byFrom != to &&
        (ffm::IsLineToBlackKingClear(h, to) || (IsSlider(h.m_aBoard[to]) && HasSingleBlockerToBlackKing(h, to))))
        return true;
    if (w.PromotionKind() != KIND_QUEEN) return false;
    const uint8_t f = FileOf(to), r = RankOf(to), k = h.BlackKingSquare();
    if (KingDistance(to, k) <= 1 && !IsCoveredByWhiteWithBlackKingLifted(h, to)) return false;
    uint8_t capturer = NO_SQUARE;
    return !h.FindBlackNonKingPieceCapturingOnSquare(f, r, &capturer);
}

// White (to move on g) has a second move that refutes the reply that led to g.
template <const TQuickSolver& M>
bool FindSecondMove(TChessboard& g, bool& escapeSeen) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t n = 0;
    bool allMoves = false;
    if (M.second == SecondMoves::Deep && CanWhiteCaptureCheckingPiece(g)) {
        n = GenerateAllWhiteMoves(g, moves);
        allMoves = true;
    } else {
        n = GenerateWhiteChecks(g, moves);
        if constexpr (M.second != SecondMoves::Checks) {
            for (uint8_t sq = 0; sq < 64; ++sq) {
                if (!(g.m_aBoard[sq] & COLOUR_WHITE)) continue;
                TMove captures[64];
                const uint8_t c = GenerateWhitePieceCaptures(g, sq, captures);
                for (uint8_t i = 0; i < c && n < NODE_MOVE_LIST_SIZE - 1; ++i) moves[n++] = captures[i];
            }
        }
    }
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* h = PrepareChild(g);
        if (h == nullptr) return false;
        TMove w = moves[i];
        if (!MakeWhiteMove(*h, w)) continue;
        const bool check = h->m_chBlackChecker >= 0;
        if (!check) {
            if (M.second == SecondMoves::Checks) continue;
            if (!allMoves && !QuietSecondMoveQualifies(g, *h, moves[i])) continue;
        }
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t k = h->FilterLegalBlackMoves(replies, GenerateBlackReplies(*h, replies));
        if (k == 0) {
            if (check) return true;
            continue;  // stalemate
        }
        if (k <= 2 || (!check && M.second == SecondMoves::ChecksAndCaptures)) {
            if (AllLegalRepliesAnswered(*h, replies, k, escapeSeen, MatedInOne)) return true;
            continue;
        }
        if (!check && M.second == SecondMoves::Deep &&
            AllLegalRepliesAnswered(*h, replies, k, escapeSeen,
                                    [allMoves](TChessboard& next) { return AnsweredDeep(next, allMoves); }))
            return true;
    }
    return false;
}

// The third search's last chance for one deferred reply: made again, the
// checking piece taken, and every reply then mated within two moves.
bool IsDeferredReplyAnswered(TChessboard& c, const TMove& deferred) {
    TChessboard* g = PrepareChild(c);
    if (g == nullptr) return false;
    TMove reply = deferred;
    if (MakeBlackMove(*g, reply, false) != MOVE_MADE) return false;
    TMove captures[64];
    const uint8_t n = g->m_bPieceSquaresTracked ? GenerateWhiteCapturesOnSquareTracked(*g, captures, deferred.m_byTo)
                                                : GenerateWhiteCapturesOnSquare(*g, captures, deferred.m_byTo);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* h = PrepareChild(*g);
        if (h == nullptr) return false;
        if (MakeWhiteMove(*h, captures[i]) && AreAllBlackRepliesMatedWithinTwo(*h)) return true;
    }
    return false;
}

// Black's replies after White's first move (position c, Black to move).
template <const TQuickSolver& M>
Outcome JudgeFirstMove(TChessboard& c, bool& deep, bool& escapeSeen) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackReplies(c, replies);
    bool legal = false, excused = false;
    uint8_t deferredCount = 0;
    TMove deferred{};
    deep = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* g = PrepareChild(c);
        if (g == nullptr) return Outcome::Refuted;
        const uint8_t made = MakeBlackMove(*g, replies[i], false);
        if (made == MOVE_REFUSED) continue;
        legal = true;
        if (made != MOVE_MADE) {
            escapeSeen = true;
            return Outcome::Refuted;
        }
        if (IsMateInOne(*g)) continue;
        if (M.second != SecondMoves::None && g->m_shPliesLeft > 1) {
            deep = true;
            if (FindSecondMove<M>(*g, escapeSeen)) continue;
            if (M.second == SecondMoves::Deep && CanWhiteCaptureCheckingPiece(*g)) {
                ++deferredCount;
                deferred = replies[i];
                continue;
            }
        }
        if constexpr (M.excuse) {
            if (IsReplyExcused(c, replies[i], *g)) {
                excused = true;
                continue;
            }
        }
        return Outcome::Refuted;
    }
    if (deferredCount > 1) return Outcome::Refuted;
    if (deferredCount == 1 && !IsDeferredReplyAnswered(c, deferred)) return Outcome::Refuted;
    if (!legal && c.m_chBlackChecker < 0) return Outcome::Refuted;  // stalemate
    return excused ? Outcome::Excused : Outcome::Mates;
}

template <const TQuickSolver& M>
uint8_t QuickSolveT(TChessboard& b) {
    if constexpr (M.probeCap != 0) {
        const uint8_t stored = ProbeTemporaryRegisterCapped(b, M.probeCap);
        if (stored == REG_MATE) return 1;
        if (!M.probeMateOnly && stored == REG_NO_MATE) return 0;
    }
    bool escapeSeen = false, excusable = false;
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) break;
        TMove w = moves[i];
        if (!MakeWhiteMove(*c, w)) continue;
        bool deep = false;
        const Outcome outcome = JudgeFirstMove<M>(*c, deep, escapeSeen);
        if (outcome == Outcome::Excused) excusable = true;
        if (outcome != Outcome::Mates) continue;
        if constexpr (!M.excuse) StoreQuickSolverResult(b, deep ? M.deepStore : 3, true);
        if constexpr (M.writeFoundMove) b.m_pSearchContext->m_nFoundFirstMove = moves[i];
        return 1;
    }
    if (excusable) return 2;
    StoreQuickSolverFailure(b, 3, escapeSeen);
    return 0;
}

// A check leaving one legal reply that is no capture and no king step out of
// a corner, then mate in one; with Excuse an unmated reply may be excused.
template <bool Excuse>
uint8_t CheckSingleReplyT(TChessboard& b) {
    const uint8_t stored = ProbeTemporaryRegisterCapped(b, 3);
    if (stored == REG_MATE) return 1;
    if (!Excuse && stored == REG_NO_MATE) return 0;
    TMove checks[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateWhiteChecks(b, checks);
    bool excusable = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* c = PrepareChild(b);
        if (c == nullptr) break;
        TMove w = checks[i];
        if (!MakeWhiteMove(*c, w)) continue;
        TMove replies[NODE_MOVE_LIST_SIZE];
        const uint8_t m = c->FilterLegalBlackMoves(replies, GenerateBlackReplies(*c, replies));
        if (m == 0) return 1;  // the check mates; nothing stored
        if (m > 1) continue;
        const TMove reply = replies[0];
        const uint8_t to = reply.m_byTo;
        const bool corner = to == 0 || to == 7 || to == 56 || to == 63;
        if (reply.m_byFrom == c->BlackKingSquare() && !corner) continue;
        if (c->m_aBoard[to] != NO_PIECE) continue;
        TChessboard* g = PrepareChild(*c);
        if (g == nullptr) break;
        TMove played = reply;
        const uint8_t made = MakeBlackMove(*g, played, false);
        if (made == MOVE_MADE) {
            if (!IsMateInOne(*g)) {
                if (Excuse && IsReplyExcused(*c, reply, *g)) excusable = true;
                continue;
            }
        } else if (made != MOVE_REFUSED) {
            continue;  // an escape by the heuristics
        }
        // Mated in one, or refused (Black, in check, then has no reply).
        if constexpr (!Excuse) StoreQuickSolverResult(b, 3, true);
        return 1;
    }
    return excusable ? 2 : 0;
}

}  // namespace

bool IsMateInTwoExhaustive(TChessboard& board) { return QuickSolveT<kExhaustive>(board) == 1; }
bool FindMateInThreeByChecks(TChessboard& board) { return QuickSolveT<kThreeByChecks>(board) == 1; }
bool FindMateInThreeByChecksAndCaptures(TChessboard& board) {
    return QuickSolveT<kThreeByChecksAndCaptures>(board) == 1;
}
bool FindMateInFourByChecksAndCaptures(TChessboard& board) {
    return QuickSolveT<kFourByChecksAndCaptures>(board) == 1;
}
bool IsMateInTwoFast(TChessboard& board) { return QuickSolveT<kMateInTwoFast>(board) == 1; }
bool FindMateInTwoQuick(TChessboard& board) { return QuickSolveT<kMateInTwoQuick>(board) == 1; }
bool IsMateInTwoByCheckSingleReply(TChessboard& board) { return CheckSingleReplyT<false>(board) == 1; }

uint8_t FindMateInTwoNearKing(TChessboard& board) { return QuickSolveT<kTwoNearKing>(board); }
uint8_t FindMateInTwoByCheckNearKing(TChessboard& board) { return CheckSingleReplyT<true>(board); }
uint8_t FindMateInThreeNearKing(TChessboard& board) { return QuickSolveT<kThreeNearKing>(board); }

bool IsMateWithinTwoMoves(TChessboard& b) {
    if (b.m_shPliesLeft == 0) return false;
    if (b.m_shPliesLeft == 1) return IsMateInOne(b);
    if (b.m_shPliesLeft <= 3) return IsMateInTwo(b);
    TChessboard* copy = PrepareCappedCopy(b, 3);
    return copy != nullptr && IsMateInTwo(*copy);
}

bool MateTestByLadder(TChessboard& board) {
    const uint16_t p = board.m_shPliesLeft;
    if (p == 0) return false;
    if (p == 1) return IsMateInOne(board);
    if (p <= 3) return IsMateInTwoExhaustive(board);
    if (p <= 5) return FindMateInThreeByChecksAndCaptures(board);
    if (p <= 9) return FindMateInFourByChecksAndCaptures(board);
    TChessboard* copy = PrepareCappedCopy(board, 9);
    return copy != nullptr && FindMateInFourByChecksAndCaptures(*copy);
}
