// Steps of the white king across a region of squares toward a target: the
// depth-limited route search with its final step chosen by distance, the
// sea-snake generator's king step with its parity verdict, and the current
// squares of the problem's sea-snake squares.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/blocked_black_pieces.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_region.h"
#include "engine/predicates/king_routes.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/piece_route.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

bool Marked(const TWhiteKingRegionEntry& region, int square) { return region.m_aAllowed[square] > 0; }

// The final step from s to t judged through the corner square of the 2x2
// block that holds both; NO_SQUARE when the step is not usable.
uint8_t FinalStepCandidate(const TWhiteKingRegionEntry& region, uint8_t s, uint8_t t, int df, int dr, uint8_t avoid) {
    const int sf = FileOf(s), sr = RankOf(s);
    int h = -1;
    if (df == 0) {
        if (sf > 0 && Marked(region, s - 1)) h = s - 1;
        else if (sf > 0 && Marked(region, t - 1)) h = t - 1;
        else if (sf != 7 && Marked(region, s + 1)) h = s + 1;
        else if (sf != 7 && Marked(region, t + 1)) h = t + 1;
    } else if (dr == 0) {
        if (sr > 0 && Marked(region, s - 8)) h = s - 8;
        else if (sr > 0 && Marked(region, t - 8)) h = t - 8;
        else if (sr != 7 && Marked(region, s + 8)) h = s + 8;
        else if (sr != 7 && Marked(region, t + 8)) h = t + 8;
    } else {
        // The corner replaces a diagonal step, so the avoided square is never it.
        if (Marked(region, s + 8 * dr) && s + 8 * dr != avoid) h = s + 8 * dr;
        else if (Marked(region, s + df) && s + df != avoid) h = s + df;
    }
    if (h < 0) return NO_SQUARE;
    if (df != 0 && dr != 0) return uint8_t(h);
    if (SquareColour(uint8_t(h)) == SquareColour(s)) return t;
    return region.m_aPathLength[h] < region.m_aPathLength[t] && h != avoid ? uint8_t(h) : t;
}

// A king path from `from` to `target` through the region: its squares,
// `from` first; the length, -1 none.
int RegionRoute(TChessboard& b, uint8_t from, uint8_t target, const TWhiteKingRegionEntry& region, uint8_t* path) {
    uint8_t map[64];
    region.RouteMap(map);
    const uint8_t n = FindKingPathTowards(b, FileOf(from), RankOf(from), FileOf(target), RankOf(target), map, path, 0,
                                            -1, region.SquareSet());
    return n == NO_SQUARE ? -1 : n;
}

// The same with the route search bounded by the moves left.
int PieceRoute(TChessboard& b, uint8_t from, uint8_t target, const TWhiteKingRegionEntry& region, uint8_t* path) {
    uint8_t map[64];
    region.RouteMap(map);
    return FindPieceRoute(b, FileOf(from), RankOf(from), FileOf(target), RankOf(target), map, path, 0,
                            region.SquareSet(), -1);
}

int KingPath(TChessboard& b, uint8_t target, const TWhiteKingRegionEntry& region, uint8_t* path) {
    return RegionRoute(b, b.WhiteKingSquare(), target, region, path);
}

}  // namespace

uint8_t FindKingRouteStep(const TChessboard& board, int16_t depth, uint8_t s, const TWhiteKingRegionEntry& region,
                          const TSquareList& path, uint8_t avoid, uint8_t* outStep) {
    const int16_t worker = board.m_pSearchContext ? board.m_pSearchContext->m_shWorkerId : 0;
    if (IsProblemStoppingWorker(board, worker, false)) return NO_SQUARE;
    TSmallSquareList successors{};
    const bool restricted = region.FindSuccessors(s, successors);
    const int sf = FileOf(s), sr = RankOf(s);
    if (depth <= 1) {
        int best = 255;
        uint8_t bestSquare = NO_SQUARE;
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || !OnBoard(sf + df, sr + dr)) continue;
                const uint8_t t = SquareOf(sf + df, sr + dr);
                if (!Marked(region, t) || t == avoid) continue;
                const uint8_t c = FinalStepCandidate(region, s, t, df, dr, avoid);
                if (c == NO_SQUARE || region.m_aPathLength[c] == -1 || region.m_aPathLength[c] >= best) continue;
                best = region.m_aPathLength[c];
                bestSquare = c;
            }
        }
        if (bestSquare != NO_SQUARE && outStep) *outStep = bestSquare;
        return bestSquare;
    }
    TSquareList extended = path;
    extended.AddUnique(s);
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || !OnBoard(sf + df, sr + dr)) continue;
            const uint8_t t = SquareOf(sf + df, sr + dr);
            if (restricted && !successors.Contains(t)) continue;
            // A black pawn's square may be left downward aside into the
            // outside: the pawn is taken there.
            const bool takesPawn = board.m_aBoard[s] == BLACK_PAWN && dr == -1 && df != 0 && region.m_aAllowed[t] == -1;
            if (!Marked(region, t) && !takesPawn) continue;
            if (path.Contains(t)) continue;
            const uint8_t r = FindKingRouteStep(board, int16_t(depth - 1), t, region, extended, avoid, nullptr);
            if (r != NO_SQUARE) {
                if (outStep) *outStep = t;
                return r;
            }
        }
    }
    return NO_SQUARE;
}

uint8_t ChooseSeaSnakeKingStep(TChessboard& board, const TWhiteKingRegionEntry* region, int8_t a, uint8_t* pawnFlag,
                               uint8_t* outStep) {
    TSearchContext& ctx = *board.m_pSearchContext;
    const uint8_t c = ctx.m_bySeaSnakeSquare, target = ctx.m_bySeaSnakeTarget, wk = board.WhiteKingSquare();
    const int plies = board.m_shPliesLeft;
    int f = (c < 64 && (board.m_aBoard[c] & COLOUR_BLACK)) ? 1 : 0;
    if (ctx.m_bSeaSnakeParity && a >= 0) f = (KingDistance(c, uint8_t(a)) & 1) == 0 ? 1 : 0;
    if (f == 1 && wk == target) {
        if (outStep) *outStep = c;
        return 0;
    }
    auto parity = [&] { return uint8_t((f + KingDistance(wk, target) + plies) & 1); };
    if (!region) return parity();
    TSmallSquareList mobilePawns{};
    // The region's marked squares (any non-zero mark) bound the pawns looked at.
    uint8_t marks[64];
    for (int s = 0; s < 64; ++s) marks[s] = uint8_t(region->m_aAllowed[s]);
    const bool g = CollectMarkedBlackPawnColumns(board, ctx.m_SeaSnakeSquares.m_byCount, ctx.m_SeaSnakeSquares.m_aSquares,
                                                 marks, mobilePawns);
    const TSquareList& snake = ctx.m_SeaSnakeSquares;
    for (int i = 0; i < snake.m_byCount; ++i)
        if (board.m_aBoard[snake.m_aSquares[i]] == WHITE_PAWN) *pawnFlag = 1;
    int l = region->m_aPathLength[wk];
    int m = int8_t(region->m_aNextStep[wk]);
    if (l < 0 || m < 0) {
        uint8_t path[64];
        l = KingPath(board, target, *region, path);
        if (l < 0) return parity();
        m = l > 1 ? path[1] : NO_SQUARE;
        for (int i = 0; i < l; ++i)
            if (board.m_aBoard[path[i]] == WHITE_PAWN) *pawnFlag = 1;
        if (m == NO_SQUARE) return parity();
    }
    if (((l - 1 + f + plies) & 1) == 0 && (!g || ctx.m_aSlotDepth[0] != 0)) {
        if (outStep) *outStep = uint8_t(m);
        return 0;
    }
    uint8_t route[64];
    const int n = KingPath(board, target, *region, route);
    if (IsProblemStoppingWorker(board, ctx.m_shWorkerId, true)) return 0;
    bool clear = n >= 0;
    // The route holds n squares: the test stops at its end even when the
    // first path (l squares) was longer.
    for (int i = 1; i < l && i < n && clear; ++i) clear = region->m_aAllowed[route[i]] != 2;
    const uint8_t p1 = n > 1 ? route[1] : NO_SQUARE;
    if (g) {
        // Only the king's own square is compared with the mobile pawns.
        bool near = false;
        for (int i = 0; i < mobilePawns.m_byCount && !near; ++i) near = KingDistance(wk, mobilePawns.m_aSquares[i]) <= 1;
        if (!near) {
            uint8_t toPawn[64];
            if (PieceRoute(board, wk, mobilePawns.m_aSquares[0], *region, toPawn) > 1 && outStep)
                *outStep = toPawn[1];
            return 1;
        }
    }
    if (!clear) {
        if (outStep) *outStep = p1;
        return 0;
    }
    const TSquareList empty{};
    uint8_t first = NO_SQUARE, t = NO_SQUARE;
    const int maxDepth = std::min(plies / 2 + 1, 32);
    int j = 1;
    for (; j < maxDepth && t == NO_SQUARE; ++j) t = FindKingRouteStep(board, int16_t(j), wk, *region, empty, target, &first);
    if (t != NO_SQUARE && n > 1 && first != p1) {
        TSquareList fromKing{};
        fromKing.AddUnique(wk);
        const uint8_t t2 = FindKingRouteStep(board, int16_t(j - 1), p1, *region, fromKing, target, nullptr);
        if (t2 != NO_SQUARE && KingDistance(t2, t) > 1) first = p1;
    }
    if (outStep) *outStep = t == NO_SQUARE ? NO_SQUARE : first;
    return 1;
}

void CollectTracedSeaSnakeSquares(const TChessboard& board, TSmallSquareList& out) {
    const std::set<uint8_t>* squares = ProblemSeaSnakeSquares(board);
    if (!squares) return;
    const std::set<uint32_t>* selected = ProblemSelectedFirstMoves(board);
    const bool fromSecond = selected && !selected->empty();
    for (const uint8_t s : *squares) {
        const uint8_t now = fromSecond ? TraceSquareForwardFromSecondMove(board, s) : TraceSquareThroughMoveChain(board, s);
        if (now != NO_SQUARE && out.m_byCount < 23) out.AddUnique(now);
    }
}
