// Safe white checks: a check counts when Black cannot answer it by taking
// the checking piece (or, for a discovered check, the square the moved
// piece went to is covered for the black king).
#include "engine/predicates/safe_checks.h"

#include <algorithm>

#include "engine/predicates/detail/free_to_capture.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

bool Collinear(int a, int b, int c) {
    return ((a >> 3) - (b >> 3)) * ((a & 7) - (c & 7)) == ((a >> 3) - (c >> 3)) * ((a & 7) - (b & 7));
}

// A one-step king move is played only where it can uncover a check: the
// kings on one open line, the step leaving it, and a white line piece of
// that line's kind right behind the white king.
bool MayKingStepDiscoverCheck(const TChessboard& b, const TMove& m) {
    const uint8_t wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    if (m.m_byFrom != wk || KingDistance(m.m_byFrom, m.m_byTo) != 1) return true;
    const int df = FileOf(bk) - FileOf(wk), dr = RankOf(bk) - RankOf(wk);
    const bool straight = df == 0 || dr == 0;
    if (!straight && df != dr && df != -dr) return false;
    if (!IsPathClear(b, wk, bk) || Collinear(wk, bk, m.m_byTo)) return false;
    const int behind = FirstOccupied(b, FileOf(wk), RankOf(wk), -SignOf(df), -SignOf(dr));
    if (behind < 0) return false;
    const uint8_t p = b.m_aBoard[behind];
    return (p & COLOUR_WHITE) && (p & (straight ? KIND_ROOK : KIND_BISHOP)) && !(p & KIND_KNIGHT);
}

// The safety of a check played on `child`; `forceCapture`: judge as if the
// moved piece gave the check (used when Black is not in check at all).
bool IsSafeCheck(TChessboard& child, const TMove& m, bool forceCapture) {
    const uint8_t t = m.m_byTo, bk = child.BlackKingSquare();
    if (child.m_chBlackChecker == int8_t(t) || forceCapture) {
        if (KingDistance(bk, t) <= 1 && !child.IsSquareAttackedByWhite(FileOf(t), RankOf(t))) return false;
        uint8_t taker;
        if (child.FindBlackNonKingPieceCapturingOnSquare(FileOf(t), RankOf(t), &taker)) return false;
        if (child.m_aBoard[t] == WHITE_PAWN && t - m.m_byFrom == 16 && child.m_shPliesLeft % 2 == 0) {
            for (const int side : {-1, 1}) {
                const int f = FileOf(t) + side;
                if (f < 0 || f > 7 || child.m_aBoard[t + side] != BLACK_PAWN) continue;
                if (!child.DoesBlackMoveExposeKing(TMove{uint8_t(t + side), uint8_t(t - 8), 0, 0})) return false;
            }
        }
        return true;
    }
    if (KingDistance(bk, t) == 1) {
        const bool guarded =
            WithSquareEmptied(child, bk, [&] { return child.IsSquareAttackedByWhiteScan(FileOf(t), RankOf(t)); });
        if (!guarded) return false;
    }
    return true;
}

// Plays the check on the next ply's board; 0 refused or (when `needCheck`)
// no check, 1 unsafe, 2 safe.
int TryCheck(TChessboard& b, const TMove& m, bool needCheck) {
    if (!MayKingStepDiscoverCheck(b, m)) return 0;
    TChessboard* child = PrepareChild(b);
    if (!child) return 0;
    TMove played = m;
    if (!MakeWhiteMove(*child, played)) return 0;
    const bool inCheck = child->m_chBlackChecker >= 0;
    if (needCheck && !inCheck) return 0;
    return IsSafeCheck(*child, m, !inCheck) ? 2 : 1;
}

}  // namespace

uint8_t FilterSafeChecksInHandedOverList(TChessboard& board, const TMove* moves, uint8_t count, TMove* out) {
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const TMove m = moves[i];
        if (TryCheck(board, m, true) == 2) out[n++] = m;
    }
    return n;
}

uint8_t CountSafeWhiteChecks(TChessboard& board) {
    TMove checks[WHITE_CHECKS_ROOM];
    const uint8_t count = GenerateWhiteChecks(board, checks);
    uint8_t n = 0;
    for (uint8_t i = 0; i < count; ++i) n += TryCheck(board, checks[i], false) == 2;
    return n;
}

uint8_t BestCaptureInHandedOverList(TChessboard& board, const TMove* moves, uint8_t count, bool promotablePawn) {
    static constexpr uint8_t kRating[32] = {0, 5, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2};
    const uint8_t* pc = board.m_aPieceCounts;
    const bool light = pc[PC_WQ] + pc[PC_BQ] + pc[PC_WR] + pc[PC_BR] == 0 && !promotablePawn;
    const uint8_t wk = board.WhiteKingSquare();
    uint8_t best = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t from = moves[i].m_byFrom, to = moves[i].m_byTo, victim = board.m_aBoard[to];
        if (!(victim & COLOUR_BLACK)) continue;
        if (from == wk) {
            if (WithSquareEmptied(board, wk, [&] { return board.IsSquareAttackedByBlack(FileOf(to), RankOf(to)); }))
                continue;
        } else if (!IsWhitePieceFreeToCapture(board, from, to)) {
            continue;
        }
        uint8_t rating = kRating[victim & KIND_MASK];
        if (rating == 2 && light) rating = 3;
        best = std::max(best, rating);
    }
    return best;
}
