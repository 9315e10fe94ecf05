#include "engine/forced_mate/king_route.h"

#include "engine/analysis/square_lines.h"

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/predicates/winning_captures.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/trial_moves.h"
#include "engine/run/run_problem_fields.h"

namespace {

bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// A stop addressed to all threads or to this one. The state is read once
// plainly and, when it says stop, again with the thread it addresses.
bool IsStopRequested(const TChessboard& b) {
    TSolveRun* const solveRun = RunOf(b);
    if (solveRun == nullptr || RunStateOf(solveRun) != RUNSTATE_STOP) return false;
    const int16_t worker = b.m_pSearchContext ? b.m_pSearchContext->m_shWorkerId : 0;
    return IsStopForThread(solveRun, worker);
}

// White attacks the square; computed once per search. `kingLifted` tells how
// an unknown entry is computed: with the black king's square emptied (the
// route's own squares) or with the king on it (the squares beside them).
bool AttackedCached(TChessboard& b, uint8_t square, uint8_t* cache, bool kingLifted) {
    if (cache[square] == 0xFF) {
        bool attacked;
        if (kingLifted) {
            attacked = forced_mate::IsCoveredByWhiteWithBlackKingLifted(b, square);
        } else {
            attacked = b.IsSquareAttackedByWhite(FileOf(square), RankOf(square));
        }
        cache[square] = attacked ? 1 : 0;
    }
    return cache[square] != 0;
}

}  // namespace

uint8_t SearchBlackKingRoute(TChessboard& b, uint8_t d, uint8_t* path, uint8_t a, uint8_t target, uint8_t* cache,
                             int8_t* memo) {
    if (IsStopRequested(b)) return 255;
    TSmallSquareList candidates;
    candidates.Clear();
    for (int f = FileOf(a) - 1; f <= FileOf(a) + 1; ++f)
        for (int r = RankOf(a) - 1; r <= RankOf(a) + 1; ++r) {
            if (!OnBoard(f, r)) continue;
            const uint8_t m = SquareOf(f, r);
            if (m == a || (b.m_aBoard[m] & COLOUR_BLACK)) continue;
            if (AttackedCached(b, m, cache, true)) continue;
            bool admissible = true;
            for (uint8_t i = 0; i < d && admissible; ++i) admissible = path[i] != m;
            // The route never steps next to one of its own earlier squares,
            // nor where a free square beside both would have cut it short.
            for (int i = 0; i + 2 <= d && admissible; ++i) {
                const int dist = KingDistance(path[i], m);
                if (dist < 2) {
                    admissible = false;
                } else if (dist == 2 && i + 3 <= d) {
                    TSmallSquareList common{};
                    ListCommonNeighbourSquares(path[i], m, common);
                    for (uint8_t j = 0; j < common.m_byCount && admissible; ++j)
                        admissible = (b.m_aBoard[common.m_aSquares[j]] & COLOUR_BLACK) ||
                                     AttackedCached(b, common.m_aSquares[j], cache, false);
                }
            }
            if (admissible) candidates.AddUnique(m);
        }
    SortSquaresByDistance(candidates, target);
    for (uint8_t i = 0; i < candidates.m_byCount; ++i) {
        const uint8_t m = candidates.m_aSquares[i];
        path[d] = m;
        if (KingDistance(m, target) <= 1) {
            path[d + 1] = target;
            return 1;
        }
        if (memo[m] > 0) return static_cast<uint8_t>(memo[m] + 1);
        if (memo[m] == 0) continue;
        const uint8_t r = SearchBlackKingRoute(b, uint8_t(d + 1), path, m, target, cache, memo);
        if (r != 255) {
            memo[m] = static_cast<int8_t>(r);
            return static_cast<uint8_t>(r + 1);
        }
        memo[m] = 0;
    }
    return 255;
}

uint8_t SpreadBlackBishopDistances(TChessboard& b, int8_t* distance, TSquareList& frontier, uint8_t t) {
    static constexpr int kDirs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    while (frontier.m_byCount != 0) {
        TSquareList next;
        next.Clear();
        for (uint8_t i = 0; i < frontier.m_byCount; ++i) {
            const uint8_t c = frontier.m_aSquares[i];
            for (const auto& dir : kDirs) {
                for (int f = FileOf(c) + dir[0], r = RankOf(c) + dir[1]; OnBoard(f, r); f += dir[0], r += dir[1]) {
                    const uint8_t s = SquareOf(f, r), code = b.m_aBoard[s];
                    if ((code & COLOUR_BLACK) && s != t) break;
                    if (distance[s] < 0) {
                        distance[s] = static_cast<int8_t>(distance[c] + 1);
                        // The bishop can stand on s (never on the white king's square);
                        // CanWhiteWinSquareAfterMove is CanWhiteWinMovedPiece.
                        bool walk = s == t;
                        if (!walk && code != WHITE_KING && !CanWhiteWinSquareAfterMove(b, uint8_t(f), uint8_t(r), t, s)) {
                            walk = true;
                            if (KingDistance(s, b.WhiteKingSquare()) <= 1) {
                                const uint8_t piece = b.m_aBoard[t];
                                b.m_aBoard[t] = NO_PIECE;
                                walk = b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r));
                                b.m_aBoard[t] = piece;
                            }
                        }
                        if (walk) next.AddUnique(s);
                    }
                    if (code != NO_PIECE && code != WHITE_KING) break;
                }
            }
        }
        frontier = next;
    }
    return 0;
}
