// The key-square searches by depth.
#include "engine/analysis/key_square_wins.h"

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/run/search_context.h"

using namespace core::detail;

uint16_t FirstWinningDepth(TChessboard& b, TMove* move, TKeySquareSearch search, int deepest, TKeySquareSearch last) {
    if (move) *move = TMove{};
    TSearchContext& ctx = *b.m_pSearchContext;
    if (ctx.m_chKeySearchTarget < 0) return 0;
    for (int depth = 1; depth <= deepest; ++depth) {
        const TKeySquareSearch run = depth == deepest && last ? last : search;
        if (run(b, depth)) {
            if (move) *move = ctx.m_KeySearchMove;
            return uint16_t(depth);
        }
    }
    return 0;
}

// The searches are only known by what their callers rely on: a line of at
// most `depth` White moves that wins the target square against Black's
// defence. Read here as a bounded AND-OR search in which White plays only
// forcing moves (checks, captures and moves onto the target, so that seven
// White moves stay affordable) and wins when, after a White move, a white
// man other than the king stands on the target and Black cannot take it,
// or Black is mated. Everything is played on the ply slots below the
// position, within its half-moves left; the position is left unchanged.
namespace {

enum class TKeySearchKind { Plain, Alt, Extended };

struct TKeySearch {
    TKeySearchKind kind;
    uint8_t target;
};

bool IsTargetWon(TChessboard& afterWhite, uint8_t target) {
    const uint8_t code = afterWhite.m_aBoard[target];
    if (code == NO_PIECE || !(code & COLOUR_WHITE) || code == WHITE_KING) return false;
    return !CanBlackCaptureOnSquare(afterWhite, FileOf(target), RankOf(target));
}

// The extended member's extra goal: White attacks the target and Black has
// no man that could take there, so White's next move reaches it.
bool IsTargetOpen(TChessboard& afterWhite, uint8_t target) {
    return afterWhite.IsSquareAttackedByWhite(FileOf(target), RankOf(target)) &&
           !afterWhite.IsSquareAttackedByBlack(FileOf(target), RankOf(target));
}

// The alternative member's strong replies: captures, checks and moves onto
// the target; the others are taken as no defence (out of check: every
// answer to a check is one).
bool IsStrongReply(const TChessboard& before, const TChessboard& after, const TMove& r, uint8_t target) {
    return before.m_aBoard[r.m_byTo] != NO_PIECE || after.m_chWhiteChecker >= 0 || r.m_byTo == target;
}

bool WhiteReaches(TChessboard& b, int depth, const TKeySearch& k, TMove* first);

// Black to move after a White move: every defence loses within `depth` more
// White moves. No legal reply: only a mate counts.
bool EveryReplyLoses(TChessboard& b, int depth, const TKeySearch& k) {
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(b, replies);
    const bool inCheck = b.m_chBlackChecker >= 0;
    bool made = false;
    for (int i = 0; i < n; ++i) {
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(b, replies[i], result);
        if (IsEscape(result)) return false;
        if (!after) continue;
        made = true;
        if (k.kind == TKeySearchKind::Alt && !inCheck && !IsStrongReply(b, *after, replies[i], k.target)) continue;
        if (!WhiteReaches(*after, depth, k, nullptr)) return false;
    }
    return made || inCheck;
}

bool WhiteReaches(TChessboard& b, int depth, const TKeySearch& k, TMove* first) {
    if (depth < 1 || b.m_shPliesLeft < 1) return false;
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(b, moves);
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const bool capture = b.m_aBoard[m.m_byTo] != NO_PIECE;
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(b, m, result);
        if (!after) continue;
        const bool check = after->m_chBlackChecker >= 0;
        if (!capture && !check && m.m_byTo != k.target) continue;
        bool won = IsTargetWon(*after, k.target) || (check && !after->CanBlackEscapeCheck());
        if (!won && k.kind == TKeySearchKind::Extended) won = IsTargetOpen(*after, k.target);
        if (!won && depth > 1 && after->m_shPliesLeft >= 2) won = EveryReplyLoses(*after, depth - 1, k);
        if (won) {
            if (first) *first = m;
            return true;
        }
    }
    return false;
}

bool FindKeySquareWinOf(TChessboard& b, int depth, TKeySearchKind kind) {
    TSearchContext& ctx = *b.m_pSearchContext;
    if (ctx.m_chKeySearchTarget < 0 || !b.IsWhiteToMove()) return false;
    TMove first{};
    if (!WhiteReaches(b, depth, TKeySearch{kind, uint8_t(ctx.m_chKeySearchTarget)}, &first)) return false;
    ctx.m_KeySearchMove = first;
    return true;
}

}  // namespace

bool FindKeySquareWin(TChessboard& b, int depth) { return FindKeySquareWinOf(b, depth, TKeySearchKind::Plain); }
bool FindKeySquareWinAlt(TChessboard& b, int depth) { return FindKeySquareWinOf(b, depth, TKeySearchKind::Alt); }
bool FindKeySquareWinExtended(TChessboard& b, int depth) { return FindKeySquareWinOf(b, depth, TKeySearchKind::Extended); }

uint16_t FindForcingWinDepth(TChessboard& b, TMove* move, int deepest) {
    return FirstWinningDepth(b, move, &FindKeySquareWin, deepest, nullptr);
}

uint16_t FindKeySquareWinDepth(TChessboard& b, TMove* move) { return FirstWinningDepth(b, move, &FindKeySquareWin, 7, nullptr); }
uint16_t FindKeySquareWinAltDepth(TChessboard& b, TMove* move) { return FirstWinningDepth(b, move, &FindKeySquareWinAlt, 7, nullptr); }
uint16_t FindKeySquareWinExtendedDepth(TChessboard& b, TMove* move) {
    return FirstWinningDepth(b, move, &FindKeySquareWin, 4, &FindKeySquareWinExtended);
}

uint8_t FindLoneUnprotectedPawnGuard(const TChessboard& b, uint8_t square) {
    uint8_t list[32];
    const uint8_t n = b.ListBlackPiecesCapturingOnSquare(FileOf(square), RankOf(square), list);
    // A piece pinned off the line cannot take (the list marks it + 64).
    uint8_t takers = 0, s = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (!(list[i] & 64)) ++takers, s = list[i] & 63;
    if (takers != 1) return 0;
    if (b.m_aBoard[s] != BLACK_PAWN) return 0;
    return b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) ? 0 : s;
}
