// The shortest walk of a king-stepping piece over a caller's map of
// passable squares (the white king's marches), and the king path that
// afterwards picks a first step after which Black has no check. Depth-first
// with three prunes: the moves left, the best length found, and routes of
// twelve or more squares that pass next to an earlier square of their own.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "engine/predicates/piece_route.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/run_queries.h"
#include "engine/predicates/route_step_map.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

constexpr uint8_t kPawnGuarded = 255;  // map value: enter after the pawns guarding it are taken

// The eight neighbour steps of (sf, sr), the target's direction first.
struct TNeighbourOrder {
    int8_t steps[8][2];
};

TNeighbourOrder NeighbourOrder(int sf, int sr, int tf, int tr) {
    const int df = tf >= sf ? 1 : -1, dr = tr >= sr ? 1 : -1;
    TNeighbourOrder order{};
    int i = 0;
    if (sf != tf) {
        for (const int a : {df, 0, -df})
            for (const int b : {dr, 0, -dr})
                if (a || b) order.steps[i][0] = int8_t(a), order.steps[i++][1] = int8_t(b);
    } else {
        for (const int b : {dr, 0, -dr})
            for (const int a : {1, 0, -1})
                if (a || b) order.steps[i][0] = int8_t(a), order.steps[i++][1] = int8_t(b);
    }
    return order;
}

bool OnRoute(const uint8_t* path, int n, int square) { return std::find(path, path + n, uint8_t(square)) != path + n; }

// A square marked 255 may be entered once every black pawn diagonally above
// it (the pawns that guard it) is on the route, i.e. has been taken.
bool ArePawnGuardsTaken(const TChessboard& b, int square, const uint8_t* path, int n) {
    const int f = square & 7, r = square >> 3;
    if (r == 7) return true;
    for (const int side : {-1, 1}) {
        if (f + side < 0 || f + side > 7) continue;
        const int p = SquareOf(f + side, r + 1);
        if (b.m_aBoard[p] == BLACK_PAWN && !OnRoute(path, n, p)) return false;
    }
    return true;
}

// A route of n squares with two non-consecutive squares next to each other
// has a shorter twin; a pair whose earlier square has a step-map entry is
// forced by the map and allowed.
bool HasShortcut(const uint8_t* path, int n, const TRouteStepMap* steps) {
    std::shared_lock<std::shared_mutex> lock;
    if (steps) lock = std::shared_lock<std::shared_mutex>(steps->m_Lock);
    for (int i = 0; i + 2 < n; ++i) {
        if (steps && steps->m_mapSteps.count(int8_t(path[i]))) continue;
        for (int j = i + 2; j < n; ++j)
            if (KingDistance(path[i], path[j]) <= 1) return true;
    }
    return false;
}

}  // namespace

int8_t FindPieceRoute(TChessboard& board, uint8_t startFile, uint8_t startRank, uint8_t targetFile, uint8_t targetRank,
                      const uint8_t* squareMap, uint8_t* path, int8_t depth, const TRouteStepMap* steps,
                      int8_t best) {
    const int start = SquareOf(startFile, startRank), target = SquareOf(targetFile, targetRank);
    path[depth] = uint8_t(start);
    const int n = depth + 1;
    if (start == target) return int8_t(n);
    const uint8_t nesting = board.m_pSearchContext ? board.m_pSearchContext->m_byQuickerMateNesting : 0;
    if (n > board.m_shPliesLeft / 2 + 1 && nesting == 0) return -1;
    if (n >= 12 && HasShortcut(path, n, steps)) return -1;
    TSmallSquareList allowed;
    const bool constrained = steps && steps->Lookup(uint8_t(start), allowed);
    if (ShouldLongSearchGiveUp(board)) return -1;

    uint8_t bestRoute[64];
    bool found = false;
    const TNeighbourOrder order = NeighbourOrder(startFile, startRank, targetFile, targetRank);
    for (const auto& d : order.steps) {
        const int f = startFile + d[0], r = startRank + d[1];
        if (!OnBoard(f, r)) continue;
        const int q = SquareOf(f, r);
        if (best != -1 && n + KingDistance(uint8_t(q), uint8_t(target)) > best) continue;
        if (constrained && !allowed.Contains(uint8_t(q))) continue;
        if (squareMap[q] == 0) continue;
        if (squareMap[q] == kPawnGuarded && !ArePawnGuardsTaken(board, q, path, n)) continue;
        if (OnRoute(path, n, q)) continue;
        const int8_t length = FindPieceRoute(board, uint8_t(f), uint8_t(r), targetFile, targetRank, squareMap, path,
                                             int8_t(n), steps, best);
        if (length >= 0 && (best == -1 || length < best)) {
            std::memcpy(bestRoute, path, size_t(length));
            best = length;
            found = true;
        }
    }
    if (found) std::memcpy(path, bestRoute, size_t(best));
    return best;
}

uint8_t FindKingPathTowards(TChessboard& board, uint8_t startFile, uint8_t startRank, uint8_t targetFile, uint8_t targetRank,
                            const uint8_t* squareMap, uint8_t* path, int8_t /*depth*/, int8_t /*best*/,
                            const TRouteStepMap* steps) {
    const int start = SquareOf(startFile, startRank), target = SquareOf(targetFile, targetRank);
    path[0] = uint8_t(start);
    if (start == target) return 1;
    TSmallSquareList allowed;
    const bool constrained = steps && steps->Lookup(uint8_t(start), allowed);
    if (ShouldLongSearchGiveUp(board)) return NO_SQUARE;

    uint8_t bestRoute[64];
    int8_t best = -1;
    const TNeighbourOrder order = NeighbourOrder(startFile, startRank, targetFile, targetRank);
    for (const auto& d : order.steps) {
        const int f = startFile + d[0], r = startRank + d[1];
        if (!OnBoard(f, r)) continue;
        const int q = SquareOf(f, r);
        if (best != -1 && KingDistance(uint8_t(q), uint8_t(target)) >= best) continue;
        if (constrained && !allowed.Contains(uint8_t(q))) continue;
        if (squareMap[q] == 0) continue;
        if (squareMap[q] == kPawnGuarded && !ArePawnGuardsTaken(board, q, path, 1)) continue;
        const int8_t length =
            FindPieceRoute(board, uint8_t(f), uint8_t(r), targetFile, targetRank, squareMap, path, 1, steps, best);
        if (length >= 0 && (best == -1 || length < best)) {
            std::memcpy(bestRoute, path, size_t(length));
            best = length;
        }
    }
    if (best < 0) return NO_SQUARE;
    std::memcpy(path, bestRoute, size_t(best));
    if (best <= 2) return uint8_t(best);

    // First step: among the squares next to the start that also lead to the
    // route's third square, one after which Black has no check.
    const uint8_t wk = board.WhiteKingSquare();
    const bool kingMoved = start != wk;
    if (kingMoved && board.m_aBoard[start]) return uint8_t(best);
    TSmallSquareList firstSteps;
    firstSteps.Clear();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = startFile + df, r = startRank + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const int q = SquareOf(f, r);
            if (squareMap[q] >= 1 && squareMap[q] <= 127 && KingDistance(uint8_t(q), path[2]) == 1)
                firstSteps.AddUnique(uint8_t(q));
        }
    if (firstSteps.m_byCount <= 1) return uint8_t(best);
    if (kingMoved) {
        board.m_aBoard[wk] = 0;
        board.m_aBoard[start] = WHITE_KING;
        board.m_byWhiteKingFile = startFile;
        board.m_byWhiteKingRank = startRank;
    }
    for (int i = 0; i < firstSteps.m_byCount; ++i) {
        TChessboard* from = &board;
        if (!board.IsWhiteToMove()) {
            // Black passes first so that White's step can be tried.
            if (board.m_chBlackChecker >= 0) break;
            TChessboard* pass = PrepareChild(board);
            if (!pass) break;
            pass->m_LastMove.m_byFrom = pass->m_LastMove.m_byTo = board.BlackKingSquare();
            pass->m_LastMove.m_byPromotion = 0;
            --pass->m_shPliesLeft;
            board.m_pSearchContext->m_aSlotDepth[pass->m_shPliesLeft + 1] = 0;
            from = pass;
        }
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(*from, TMove{uint8_t(start), firstSteps.m_aSquares[i], 0, 0}, result);
        if (after && !HasBlackCheckingMove(*after)) {
            path[1] = firstSteps.m_aSquares[i];
            break;
        }
    }
    if (kingMoved) {
        board.m_aBoard[start] = 0;
        board.m_aBoard[wk] = WHITE_KING;
        board.m_byWhiteKingFile = FileOf(wk);
        board.m_byWhiteKingRank = RankOf(wk);
    }
    return uint8_t(best);
}
