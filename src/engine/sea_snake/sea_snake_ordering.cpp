// The sea-snake candidates' order: each move gets a signed score (smaller
// first) from its distance to the king's targets, the region the white king
// may use, the manoeuvre squares of the king's triangle and the black pawns
// the king can win or must chase. Two instances differ in their constants
// and in whether the black pawns' race is looked at. The region questions
// (can the king be caught on a square, how far a pawn is along the region)
// are answered here too. Trial moves go to the next ply slots.
#include <algorithm>

#include "board/chess_exception.h"
#include "board/geometry.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/guard_moves.h"
#include "engine/predicates/king_region.h"
#include "engine/predicates/king_routes.h"
#include "engine/predicates/piece_route.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/sea_snake/sea_snake_generator.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

using node_support::Context;

namespace sea_snake {

namespace {

bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
// A target's pull on a move's landing square: its distance, and 0 for every
// move while the target is unset (255), so that an unset target orders
// nothing (the distance to 255 taken as a square would favour high ranks and
// overflow the score byte).
int Pull(uint8_t to, uint8_t target) { return target < 64 ? KingDistance(to, target) : 0; }
// Closeness tests: an unset square is near no square.
constexpr int kNotNear = 8;  // beyond every distance on the board
int Distance(uint8_t a, uint8_t b) { return a < 64 && b < 64 ? KingDistance(a, b) : kNotNear; }
// A positive entry means that the square belongs to the region. A null region or an unset square
// counts as outside.
bool InRegion(const int8_t* region, uint8_t s) { return region != nullptr && s < 64 && region[s] > 0; }

void RegionRouteMap(const int8_t* region, uint8_t out[64]) {
    // Turns the signed region into the bytes the route finder takes: 3 stays 3, -1 becomes 255,
    // and 0 or any other negative value becomes 0.
    for (int s = 0; s < 64; ++s) out[s] = region[s] >= 1 ? uint8_t(region[s]) : region[s] == -1 ? 255 : 0;
}

// The file below a black pawn, over black pawns, reaches an empty square or
// the white king.
bool IsFileBelowOpen(const TChessboard& b, uint8_t q) {
    // The first square that holds no black pawn decides. A run of pawns down to the lowest rank
    // gives false.
    for (int r = int(RankOf(q)) - 1; r >= 0; --r) {
        const uint8_t code = b.m_aBoard[SquareOf(FileOf(q), r)];
        if (code == BLACK_PAWN) continue;
        return code == NO_PIECE || code == WHITE_KING;
    }
    return false;
}

// A copy of the position with the black pawn on q moved one square down.
TChessboard WithPawnAdvanced(const TChessboard& b, uint8_t q) {
    TChessboard copy = b;
    // Callers first make sure that q lies above the lowest rank and that the square below is
    // empty, as neither is tested here. Only these two squares change; the last move and the
    // half-moves left stay as they were.
    copy.m_aBoard[q - 8] = BLACK_PAWN;
    copy.m_aBoard[q] = NO_PIECE;
    return copy;
}

int8_t RouteLength(TChessboard& b, uint8_t from, uint8_t to, const int8_t* region, const TRouteStepMap* steps,
                   uint8_t* path) {
    uint8_t map[64];
    RegionRouteMap(region, map);
    return FindPieceRoute(b, FileOf(from), RankOf(from), FileOf(to), RankOf(to), map, path, 0, steps, -1);
}

// Plays a black pawn's advance on the next slot with White to move passing
// first when it is White's turn; null when the advance is refused.
TChessboard* PlayBlackAdvance(TChessboard& b, TMove advance) {
    TChessboard* pos = PrepareChild(b);
    if (pos == nullptr) return nullptr;
    // An odd number of half-moves left means White is to move, so a pass is entered as the king
    // moving to its own square. With 5 left, the passed position has 4 and the pawn is played from
    // there. The checker is carried over because the pass changes nothing on the board.
    if (b.m_shPliesLeft & 1) {
        pos->m_LastMove = TMove{b.WhiteKingSquare(), b.WhiteKingSquare(), 0, 0};
        pos->m_shPliesLeft = uint16_t(b.m_shPliesLeft - 1);
        Context(b).m_aSlotDepth[b.m_shPliesLeft] = 0;
        pos->m_chBlackChecker = b.m_chBlackChecker;
        pos = PrepareChild(*pos);
        if (pos == nullptr) return nullptr;
    }
    return int8_t(MakeBlackMove(*pos, advance, false)) > 0 ? pos : nullptr;
}

}  // namespace

// Takes the pendulum piece off b itself and does not put it back, so a caller works on a copy or
// restores it from the result. The low byte holds the square and the next one the piece code:
// square 27 comes back as 27 + 256 * code. 255 alone means that nothing was lifted.
uint16_t LiftPendulumPiece(TChessboard& b) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    if (!(b.m_nHeuristics & SH_SEASNAKE) || rec.m_byPiece < BLACK_BISHOP || !IsBlackPiece(rec.m_byPiece))
        return uint16_t(NO_SQUARE);
    for (const uint8_t s : {rec.m_bySquare1, rec.m_bySquare2}) {
        if (s > 63 || b.m_aBoard[s] != rec.m_byPiece) continue;
        b.m_aBoard[s] = NO_PIECE;
        const uint8_t index = PieceCountIndexOfKind(rec.m_byPiece & KIND_MASK);
        // Black's counter is the one after the index found for the kind.
        if (index != 0xFF && b.m_aPieceCounts[index + 1] > 0) --b.m_aPieceCounts[index + 1];
        return uint16_t(s | (rec.m_byPiece << 8));
    }
    return uint16_t(NO_SQUARE);
}

// Puts the white king on the square in a copy without the pendulum and asks two things: is it
// attacked there, and does an advance of a black pawn higher on the file cut off its route to the
// king's target. 1 means caught. The square must be empty or hold a black pawn, which counts as
// captured; anything else throws, the king's present square included.
uint8_t CanWhiteKingBeCaughtInRegion(TChessboard& b, uint8_t f, uint8_t r) {
    const uint8_t s = SquareOf(f, r);
    const uint8_t old = b.m_aBoard[s];
    if (old != NO_PIECE && old != BLACK_PAWN) throw ChessException("CanWhiteKingBeCaughtInRegion: square is occupied");
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    // Work on a copy: every exit leaves the node as it was.
    TChessboard w = b;
    LiftPendulumPiece(w);
    w.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    // The parameters are computed from the copy, so the flag has to be cleared first.
    w.m_nHeurParams = ComputeHeurParams(w);
    w.m_aBoard[w.WhiteKingSquare()] = NO_PIECE;
    w.m_aBoard[s] = WHITE_KING;
    w.m_byWhiteKingFile = f;
    w.m_byWhiteKingRank = r;
    if (old == BLACK_PAWN && w.m_aPieceCounts[PC_BP] > 0) --w.m_aPieceCounts[PC_BP];
    if (w.IsSquareAttackedByBlack(f, r)) return 1;
    TMove advances[12];
    int n = 0;
    for (int i = r + 1; i <= 7; ++i) {
        const uint8_t q = SquareOf(f, i);
        // A pawn directly above the king is blocked by it, so the first one able to move stands
        // two ranks up: with the king on rank index 2, a pawn on 3 is skipped and one on 4 can
        // count.
        if (w.m_aBoard[q] != BLACK_PAWN || w.m_aBoard[q - 8] != NO_PIECE) continue;
        advances[n++] = TMove{q, uint8_t(q - 8), 0, 0};
        // The double step from rank index 6 needs indices 5 and 4 empty; index 5 was tested just
        // above.
        if (i == 6 && w.m_aBoard[SquareOf(f, 4)] == NO_PIECE) advances[n++] = TMove{q, SquareOf(f, 4), 0, 0};
    }
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(w);
    for (int i = 0; i < n; ++i) {
        TChessboard* after = PlayBlackAdvance(w, advances[i]);
        // An advance that cannot be played or judged is skipped and does not count as a catch.
        if (after == nullptr || cache == nullptr) continue;
        const auto region = cache->GetOrBuild(*after, rec.m_bySquare1, rec.m_bySquare2);
        if (!region || rec.m_byKingTarget > 63) continue;
        uint8_t map[64], path[64];
        region->RouteMap(map);
        if (FindPieceRoute(*after, f, r, FileOf(rec.m_byKingTarget), RankOf(rec.m_byKingTarget), map, path, 0,
                                  region->SquareSet(), -1) < 0)
            return 1;
    }
    return 0;
}

// Asks whether the king may take the pawn on f, r once the pendulum has gone to its other square.
// If the pendulum cannot swing, being off its squares, blocked or refused the move, the answer is
// 1. After the swing the capture has to hold against each move that guards the square.
uint8_t CanWhiteKingTakePawnAfterPendulumMove(TChessboard& b, uint8_t f, uint8_t r) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    const uint8_t p = FindPendulumSquare(b);
    if (p > 63 || !IsBlackPiece(b.m_aBoard[p])) return 1;
    if (p != rec.m_bySquare1 && p != rec.m_bySquare2) return 1;
    const uint8_t other = p == rec.m_bySquare1 ? rec.m_bySquare2 : rec.m_bySquare1;
    if (other > 63 || IsBlackPiece(b.m_aBoard[other])) return 1;
    // Only an aligned pair more than one step apart has squares between to test: from 0 to 18 the
    // loop looks at 9. A knight's two squares are not aligned and pass this test.
    if (KingDistance(p, other) > 1 && AreSquaresAligned(p, other)) {
        const int df = SignOf(int(FileOf(other)) - int(FileOf(p))), dr = SignOf(int(RankOf(other)) - int(RankOf(p)));
        for (int x = FileOf(p) + df, y = RankOf(p) + dr; SquareOf(x, y) != other; x += df, y += dr)
            if (b.m_aBoard[SquareOf(x, y)] != NO_PIECE) return 1;
    }
    TChessboard* swung = PrepareChild(b);
    if (swung == nullptr) return 1;
    TMove swing{p, other, 0, 0};
    const int8_t made = int8_t(MakeBlackMove(*swung, swing, false));
    if (made < 0) return 0;
    if (made == 0) return 1;
    if (swung->IsSquareAttackedByBlack(f, r)) return 0;
    // The guarding moves are collected while the pawn still stands and played only after the
    // king's capture.
    TMove guards[32];
    const uint8_t ng = GenerateBlackPieceMovesToGuardSquare(*swung, other, SquareOf(f, r), guards);
    if (ng == 0) return 1;
    TChessboard* taken = PrepareChild(*swung);
    TMove capture{swung->WhiteKingSquare(), SquareOf(f, r), 0, 0};
    if (taken == nullptr || MakeWhiteMove(*taken, capture) == MOVE_REFUSED) return 0;
    for (uint8_t i = 0; i < ng; ++i) {
        TChessboard* reply = PrepareChild(*taken);
        if (reply == nullptr) return 0;
        const TMove guard = guards[i];
        // A refused guard is ignored. One that can be played must run into a short forced mate,
        // and a negative result counts for Black.
        const int8_t answer = int8_t(MakeBlackMove(*reply, guards[i], false));
        if (answer < 0) return 0;
        if (answer > 0 && !HasWhiteShortForcedMate(*reply, guard, nullptr, nullptr)) return 0;
    }
    return 1;
}

// Depth-first walk that returns 1 with the path stored from index depth on. The caller fills marks
// with 255, and attacked with 255 for unknown, 0 for free or 1 for barred. Both arrays serve the
// whole recursion, and marks are not cleared on the way back, so each square is expanded at most
// once and the path found need not be the shortest.
uint8_t FindKingPathAvoidingAttacks(TChessboard& b, uint8_t depth, uint8_t* path, uint8_t from, uint8_t to,
                                    uint8_t* attacked, uint8_t* marks) {
    if (depth >= 64 || from > 63 || to > 63) return 0;
    // A stopped search gives 0, the same answer as no path.
    if (b.m_pSearchContext != nullptr && node_support::IsStopFor(RunOf(b), Context(b).m_shWorkerId)) return 0;
    if (from == to) return 1;
    // A target one step away is accepted without asking whether it is attacked or barred; only the
    // squares in between have to be free.
    if (KingDistance(from, to) == 1) {
        path[depth] = to;
        return 1;
    }
    marks[from] = depth;
    // The steps nearer the target first; the walk keeps the first path found.
    uint8_t next[8];
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int x = FileOf(from) + df, y = RankOf(from) + dr;
            if ((df != 0 || dr != 0) && OnBoard(x, y)) next[n++] = SquareOf(x, y);
        }
    // Stable, so that equally near steps keep their file and rank order and the same position
    // gives the same path.
    std::stable_sort(next, next + n, [to](uint8_t a, uint8_t c) { return KingDistance(a, to) < KingDistance(c, to); });
    for (int i = 0; i < n; ++i) {
        const uint8_t s = next[i];
        if (marks[s] != 255) continue;
        // The attack test is made once for a square and its answer kept for the other branches.
        if (attacked[s] == 255) attacked[s] = b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) ? 1 : 0;
        if (attacked[s] != 0) continue;
        path[depth] = s;
        if (FindKingPathAvoidingAttacks(b, uint8_t(depth + 1), path, s, to, attacked, marks)) return 1;
    }
    path[depth] = NO_SQUARE;
    return 0;
}

uint8_t CountKingStepsInRegion(TChessboard& b, uint8_t kf, uint8_t kr, uint8_t tf, uint8_t tr, const int8_t* region) {
    const uint8_t from = SquareOf(kf, kr), to = SquareOf(tf, tr);
    uint8_t attacked[64], marks[64], path[64];
    // Squares outside the region are barred in advance; the others stay unknown and are tested
    // when the walk reaches them.
    for (int s = 0; s < 64; ++s) attacked[s] = region[s] <= 0 ? 1 : 255;
    std::fill(marks, marks + 64, uint8_t(255));
    std::fill(path, path + 64, uint8_t(NO_SQUARE));
    path[0] = from;
    // The king's own square blocks no line it walks away along.
    TChessboard lifted = b;
    lifted.m_aBoard[b.WhiteKingSquare()] = NO_PIECE;
    if (!FindKingPathAvoidingAttacks(lifted, 1, path, from, to, attacked, marks)) return 255;
    // The start is at index 0 and the walk writes from index 1, so the target's index is the
    // number of steps: one square in between gives 2, and a target equal to the start gives 0.
    const uint8_t* end = std::find(path, path + 64, to);
    return end == path + 64 ? 255 : uint8_t(end - path);
}

// Joins two routes: from k to the pawn on s in the present region, and from s to t in the region
// that holds once this pawn has advanced. 255 stands for no route and also for a region that could
// not be had.
uint8_t CountKingRouteViaPawnSquare(TChessboard& b, uint8_t k, uint8_t s, uint8_t t) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
    if (cache == nullptr || s > 63 || t > 63 || k > 63) return 255;
    const auto r1 = cache->Get(b, rec.m_bySquare1, rec.m_bySquare2);
    if (!r1) return 255;
    uint8_t p1[64];
    const int8_t c1 = RouteLength(b, k, s, r1->m_aAllowed, r1->SquareSet(), p1);
    if (c1 <= 0) return 255;
    // A pawn on the second rank whose square below is empty would promote
    // there: no route is counted through it. Blocked, it is taken off only.
    if (s < 8 || (s < 16 && b.m_aBoard[s - 8] == NO_PIECE)) return 255;
    TChessboard advanced = b;
    if (advanced.m_aBoard[s - 8] == NO_PIECE) advanced.m_aBoard[s - 8] = BLACK_PAWN;
    advanced.m_aBoard[s] = NO_PIECE;
    const auto r2 = cache->GetOrBuild(advanced, rec.m_bySquare1, rec.m_bySquare2);
    if (!r2) return 255;
    uint8_t p2[64];
    const int8_t c2 = RouteLength(b, s, t, r2->m_aAllowed, r2->SquareSet(), p2);
    if (c2 <= 0) return 255;
    // Half the remaining half-moves plus one, at most 32: with 10 left, j runs from 1 to 5.
    const int limit = std::min(b.m_shPliesLeft / 2 + 1, 32);
    int best = 255;
    TSquareList work{};
    work.Clear();
    // For each square p1[1] to p1[c1 - 2] the smallest j that yields a step is used, hence the
    // break, and the lowest value wins. With c1 = 3, c2 = 4 and j = 1 only p1[1] is tried, and the
    // value is 2 + 3 + 4 - 4 = 5.
    for (int i = 1; i <= c1 - 2 && i < 64; ++i)
        for (int j = 1; j < limit; ++j) {
            uint8_t step = NO_SQUARE;
            if (FindKingRouteStep(b, int16_t(j), p1[i], *r1, work, t, &step) == NO_SQUARE) continue;
            const int value = int8_t(2 * j + c1 + c2 - 4);
            if (best == 255 || value < int8_t(best)) best = uint8_t(value);
            break;
        }
    return uint8_t(best);
}

// For each black pawn free to step down, takes the position after the step, finds a route step
// towards the king's target there and measures the king's route from k to it. Larger counts
// replace smaller ones. 255 is the starting value and remains if no pawn yields a count.
uint8_t LongestKingRouteAfterPawnAdvance(TChessboard& b, uint8_t k) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
    uint8_t result = 255;
    if (cache == nullptr || rec.m_byKingTarget > 63 || k > 63) return result;
    const int limit = std::min(b.m_shPliesLeft / 2 + 1, 32);
    // Starting at 8 keeps s - 8 on the board.
    for (uint8_t s = 8; s <= 55; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN || b.m_aBoard[s - 8] != NO_PIECE) continue;
        TChessboard advanced = WithPawnAdvanced(b, s);
        const auto region = cache->Get(advanced, rec.m_bySquare1, rec.m_bySquare2);
        if (!region) continue;
        TSquareList work{};
        work.Clear();
        // The smallest j that gives a square on the board is used: continue tries the next j, and
        // the break at the end goes on to the next pawn.
        for (int j = 1; j < limit; ++j) {
            uint8_t g = NO_SQUARE;
            if (FindKingRouteStep(advanced, int16_t(j), rec.m_byKingTarget, *region, work, rec.m_byKingTarget, &g) ==
                    NO_SQUARE ||
                g > 63)
                continue;
            uint8_t path[64];
            const int n = RouteLength(advanced, k, g, region->m_aAllowed, region->SquareSet(), path);
            // A pawn that cuts the king off dominates once a count is held.
            if (result == 255) {
                if (n >= 0) result = uint8_t(n - 1);
            } else if (n < 0) {
                result = uint8_t(-2);
            } else if (int8_t(n - 1) > int8_t(result)) {
                result = uint8_t(n - 1);
            }
            break;
        }
    }
    return result;
}

// Searches growing rings up to five squares from the king and returns the first suitable pawn, its
// square in the low byte and the steps in the high one: square 35 in 3 steps is 35 + 768 = 803.
// Nearest means board distance, so the walk may be longer than to a pawn farther out. 0x7FFF means
// none; its low byte is 255, an unset square.
uint16_t FindNearestReachableBlackPawn(TChessboard& b, uint8_t kf, uint8_t kr) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
    if (cache == nullptr) return 0x7FFF;
    const auto region = cache->Get(b, rec.m_bySquare1, rec.m_bySquare2);
    if (!region) return 0x7FFF;
    const uint8_t k = SquareOf(kf, kr);
    for (int d = 1; d <= 5; ++d)
        for (int i = std::max(kf - d, 0); i <= std::min(kf + d, 7); ++i)
            for (int j = std::max(kr - d, 0); j <= std::min(kr + d, 7); ++j) {
                // Inner squares belonged to the smaller rings, so only the rim of this one is
                // looked at.
                if (i != kf - d && i != kf + d && j != kr - d && j != kr + d) continue;
                const uint8_t q = SquareOf(i, j);
                if (b.m_aBoard[q] != BLACK_PAWN || region->m_aAllowed[q] <= 0 || !IsFileBelowOpen(b, q)) continue;
                // A higher pawn on the file matters from two ranks up, since one directly above
                // would be blocked by the king. From rank index 5 on, the loop has no rank left to
                // look at.
                if (j < 5) {
                    bool higher = false;
                    for (int x = j + 2; x <= 6; ++x)
                        if (b.m_aBoard[SquareOf(i, x)] == BLACK_PAWN) higher = true;
                    if (higher && CanWhiteKingBeCaughtInRegion(b, uint8_t(i), uint8_t(j))) continue;
                }
                // A pawn two or more squares away needs a walk through the region, and is passed
                // over if there is none. One next to the king counts as one step.
                if (KingDistance(q, k) >= 2) {
                    const uint8_t steps = CountKingStepsInRegion(b, kf, kr, uint8_t(i), uint8_t(j), region->m_aAllowed);
                    if (steps == 255) continue;
                    return uint16_t(q | (steps << 8));
                }
                return uint16_t(q | ((q == k ? 0 : 1) << 8));
            }
    return 0x7FFF;
}

namespace {

// Constants of one ordering. Scores are signed bytes and the smallest is tried first, so values
// near -128 put a move ahead of the distance scores. stepOffset is added to a count of king steps;
// the other numbers replace the score outright.
struct TScoreTable {
    bool pawnRace;        // the manoeuvre test looks at the black pawns' race
    bool kingOnlyOnTriangle;
    int8_t manoeuvre, goodCapture, pawnMove, repeat, pawnChase, pawnWin, stepOffset;
};
// A chase leads with -128, followed by the manoeuvre, good captures and pawn moves at -127. A pawn
// three king steps away scores -126 + 3 = -123, behind a pawn win at -125 and a repeat at -124.
constexpr TScoreTable kUncovered{true, true, -127, -127, -127, -124, -128, -125, -126};
constexpr TScoreTable kCovered{false, false, -128, -128, -128, -125, 0, -126, -127};

// Step 1: the second square M of the king's triangle, 255 none.
uint8_t FindManoeuvreSquare(const TChessboard& b, uint8_t t1, uint8_t t0, uint8_t t2, const int8_t* region) {
    // Needs t1 and t2 side by side, the king two steps from t1, and t0 different from t1;
    // otherwise there is no triangle.
    const uint8_t wk = b.WhiteKingSquare();
    if (t2 > 63 || t0 > 63 || t1 > 63 || t1 == t0 || KingDistance(t2, t1) != 1 || KingDistance(wk, t1) != 2)
        return NO_SQUARE;
    const int f1 = FileOf(t1), r1 = RankOf(t1);
    int o = -1, t = -1;
    // Looks for a region square around t1 other than t1 and t2. The break leaves only the rank
    // loop, so a find on a higher file replaces one on a lower file.
    for (int f = std::max(f1 - 1, 0); f <= std::min(f1 + 1, 7); ++f)
        for (int r = std::max(r1 - 1, 0); r <= std::min(r1 + 1, 7); ++r) {
            const uint8_t s = SquareOf(f, r);
            if (s != t1 && s != t2 && InRegion(region, s)) {
                o = f;
                t = r;
                break;
            }
        }
    if (o < 0) return NO_SQUARE;
    const int want = KingDistance(t2, t0);
    // Searches the block around both squares with a margin of one. M must lie in the region next
    // to the king, differ from t2 and be exactly as far from t0 as t2 is.
    for (int f = std::max(std::min(o, f1) - 1, 0); f <= std::min(std::max(o, f1) + 1, 7); ++f)
        for (int r = std::max(std::min(t, r1) - 1, 0); r <= std::min(std::max(t, r1) + 1, 7); ++r) {
            const uint8_t s = SquareOf(f, r);
            if (InRegion(region, s) && KingDistance(s, wk) == 1 && s != t2 && KingDistance(s, t0) == want) return s;
        }
    return NO_SQUARE;
}

// Step 3.6: the black pawns near a king move's target.
int ScorePawnScan(const TScoreTable& table, TChessboard& b, const TMove& move, const int8_t* region, int score) {
    // Looks up to five squares around the landing square for region pawns with an open file below.
    // A chase or a win returns at once; otherwise the fewest steps to a pawn decide, and with no
    // pawn the incoming score stands.
    const uint8_t d = move.m_byTo, f = move.m_byFrom;
    int best = 255;
    for (int x = std::max(FileOf(d) - 5, 0); x <= std::min(FileOf(d) + 5, 7); ++x)
        for (int y = std::max(RankOf(d) - 5, 0); y <= std::min(RankOf(d) + 5, 7); ++y) {
            const uint8_t q = SquareOf(x, y);
            if (q == d || b.m_aBoard[q] != BLACK_PAWN || !InRegion(region, q) || !IsFileBelowOpen(b, q)) continue;
            bool higher = false;
            for (int z = y + 2; z <= 6; ++z)
                if (b.m_aBoard[SquareOf(x, z)] == BLACK_PAWN) higher = true;
            if (higher && CanWhiteKingBeCaughtInRegion(b, uint8_t(x), uint8_t(y))) continue;
            if (KingDistance(q, d) >= 2) {
                const uint8_t k =
                    CountKingStepsInRegion(b, FileOf(d), RankOf(d), uint8_t(x), uint8_t(y), region);
                if (!table.pawnRace) {
                    best = std::min<int>(best, k);
                    continue;
                }
                // The move must bring the king closer in steps than its present square does. An
                // unreachable pawn, counted as 255, fails this as well.
                if (k >= CountKingStepsInRegion(b, FileOf(f), RankOf(f), uint8_t(x), uint8_t(y), region)) continue;
                // It is a chase if the pawn's next square is still in the region after its advance
                // and the king would not be caught there. y > 1 leaves out a pawn one step from
                // promotion.
                if (y > 1 && b.m_aBoard[q - 8] == NO_PIECE) {
                    TChessboard advanced = WithPawnAdvanced(b, q);
                    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
                    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
                    const auto after = cache ? cache->Get(advanced, rec.m_bySquare1, rec.m_bySquare2) : nullptr;
                    if (after && after->m_aAllowed[q - 8] > 0 &&
                        CanWhiteKingBeCaughtInRegion(b, uint8_t(x), uint8_t(y - 1)) == 0)
                        return table.pawnChase;
                }
                best = std::min<int>(best, k);
            } else {
                // The pawn is next to the landing square, so the king's move is played first and
                // the pendulum test starts from the position after it.
                TChessboard* child = PrepareChild(b);
                TMove played = move;
                if (child != nullptr && MakeWhiteMove(*child, played) != MOVE_REFUSED &&
                    CanWhiteKingTakePawnAfterPendulumMove(*child, uint8_t(x), uint8_t(y)) == 1)
                    return table.pawnWin;
            }
        }
    if (best != 255) return best + table.stepOffset;
    return score;
}

// Runs each move through a chain of cases: those that settle it call finish and go on to the next
// move, the others only adjust the score. Region and manoeuvre come first, then captures, pawn and
// piece moves, and last the pawn scan for the king. After the loop come the captures of black
// pawns by other pieces, the sort and the split of ties at the front. moves is changed in place
// and n is returned as given.
uint8_t ScoreCandidates(const TScoreTable& table, TChessboard& b, uint8_t n, TMove* moves, uint8_t t1, uint8_t t0,
                        uint8_t t2, const int8_t* region) {
    const TSearchContext& ctx = Context(b);
    const TSeaSnakeRecord& rec = ctx.m_SeaSnake;
    const uint8_t wk = b.WhiteKingSquare();
    const bool phase = (b.m_shSearchFlags & 0x1000) != 0;
    const uint8_t m = FindManoeuvreSquare(b, t1, t0, t2, region);
    uint16_t pawn = 0x7FFF;
    int8_t longest = 127;
    if (table.pawnRace) {
        pawn = FindNearestReachableBlackPawn(b, FileOf(wk), RankOf(wk));
        if (t1 < 64) longest = int8_t(LongestKingRouteAfterPawnAdvance(b, t1));
    }
    const uint8_t pawnSquare = uint8_t(pawn & 0xFF), pawnSteps = uint8_t(pawn >> 8);
    bool marked = false;
    for (uint8_t i = 0; i < n; ++i) {
        TMove& mv = moves[i];
        const uint8_t from = mv.m_byFrom, to = mv.m_byTo, mover = b.m_aBoard[from];
        // The weight of 8 lets t1 outweigh t0, whose distance is at most 7: two steps from t1 and
        // three from t0 give 19, one and seven give 15.
        int score = Pull(to, t0) + 8 * Pull(to, t1);
        // Clamped because a sum outside the signed byte would wrap, and a bad move could then sort
        // first.
        auto finish = [&](int value) { mv.m_chScore = int8_t(std::clamp(value, -128, 127)); };
        bool done = false;
        if (InRegion(region, to)) {
            score -= 20;
            const bool triangle = (to == t2 || to == m) && to < 64 && (!table.kingOnlyOnTriangle || mover == WHITE_KING);
            if (triangle) {
                const int d2 = Distance(to, rec.m_bySquare2);
                // The landing square must be within one step of the second pendulum square, or two
                // steps from it and at most one from t1.
                if (d2 < 2 || (d2 == 2 && Distance(to, t1) < 2)) {
                    bool applies = true;
                    if (table.pawnRace && pawnSquare < 64) {
                        // Weighs the king's detour over the pawn against w. With longest = 4, d2 =
                        // 1 and via = 12, s is 13 and w is 10, so the manoeuvre applies; for a
                        // pawn that is not low, 11 is compared instead.
                        const uint8_t via = CountKingRouteViaPawnSquare(b, from, pawnSquare, t1);
                        const int s = via == 255 ? 127 : int8_t(via + d2);
                        const int w = int8_t(2 * longest + d2 + 1);
                        const bool low = RankOf(pawnSquare) < 3 ||
                                         (pawnSquare >= 24 && b.m_aBoard[pawnSquare - 16] == BLACK_PAWN &&
                                          b.m_aBoard[pawnSquare - 24] != NO_PIECE);
                        const int sPrime = low ? s : s - 2;
                        uint8_t path[64];
                        const int8_t route = RouteLength(b, to, pawnSquare, region, nullptr, path);
                        const int routeLength = route < 0 ? 127 : route;
                        // The second way in: the route from the landing square to the pawn, less
                        // one, is below the steps counted from the king's present square.
                        applies = sPrime >= w || routeLength - 1 < int(pawnSteps);
                    }
                    if (applies) {
                        finish(table.manoeuvre);
                        continue;
                    }
                }
                // A triangle square that is not settled as a manoeuvre still gains 70 on top of
                // the 20 for the region.
                score -= 70;
            }
        }
        uint8_t taken = b.m_aBoard[to];
        // A pawn that changes file onto an empty square captures en passant.
        if (mover == WHITE_PAWN && FileOf(from) != FileOf(to) && taken == NO_PIECE) taken = BLACK_PAWN;
        const bool onPendulumSquare = (to == rec.m_bySquare1 || to == rec.m_bySquare2) && taken >= BLACK_BISHOP &&
                                      IsBlackPiece(taken);
        bool kingNext = false;
        if (onPendulumSquare) {
            // With the triangle's 70 already counted, 20 + 70 + 10 comes to the same 100 as 20 +
            // 80 for another pendulum square in the region.
            score -= (to == t2 || to == m) ? 10 : 80;
        } else if (taken == BLACK_PAWN) {
            uint8_t pawnAt = to;
            // En passant, the captured pawn is the one that moved last and does not stand on the
            // landing square.
            if (mover == WHITE_PAWN && b.m_aBoard[to] == NO_PIECE) pawnAt = b.m_LastMove.m_byTo;
            // The squares diagonally above t0, from which a black pawn attacks it: t0 = 28 gives
            // 35 and 37. The file tests keep the sums from wrapping round the edge of the board.
            const bool aboveT0 = t0 < 64 && ((FileOf(t0) > 0 && pawnAt == t0 + 7) || (FileOf(t0) < 7 && pawnAt == t0 + 9));
            if (!phase || aboveT0) {
                if (mover == WHITE_KING) {
                    if (!InRegion(region, to)) {
                        finish(score);
                        continue;
                    }
                    if (IsFileBelowOpen(b, to) || aboveT0) {
                        finish(table.goodCapture);
                        continue;
                    }
                    kingNext = true;
                } else {
                    // Parked at the worst value, because the final one depends on the lowest score
                    // of the whole list; marked makes the pass after the loop run.
                    score = 127;
                    marked = true;
                }
            }
        }
        if (!kingNext) {
            if (mover == WHITE_PAWN) {
                finish(table.pawnMove);
                continue;
            }
            if (mover != WHITE_KING) {
                const TChessboard* p1 = b.m_pParent;
                const TChessboard* p3 = Ancestor(b, 3);
                // The parent's last move is White's previous one, so this finds the same piece
                // moving twice running. The second test finds two king moves in a row before this
                // move. Either way the move gets the repeat score.
                bool repeat = p1 != nullptr && p1->m_pParent != nullptr && p1->m_LastMove.m_byTo == from;
                if (!repeat && p1 != nullptr && p3 != nullptr && p1->m_pParent != nullptr && p3->m_pParent != nullptr)
                    repeat = p1->m_LastMove.m_byTo == p1->WhiteKingSquare() &&
                             p3->m_LastMove.m_byTo == p3->WhiteKingSquare();
                finish(repeat ? table.repeat : score);
                done = true;
            }
        }
        if (done) continue;
        // A score at or below the manoeuvre's is kept, since the scan could replace it with a
        // later place in the order.
        if (mover == WHITE_KING && InRegion(region, to) && score > table.manoeuvre)
            score = ScorePawnScan(table, b, mv, region, score);
        finish(score);
    }
    // Captures of a black pawn by pieces other than the king go one below the lowest score, so
    // that they lead: -40 gives -41, while at -128 they can only tie. The landing square is read
    // from the board, so an en passant capture, landing on an empty square, keeps its score.
    if (marked) {
        int lowest = 127;
        for (uint8_t i = 0; i < n; ++i) lowest = std::min<int>(lowest, moves[i].m_chScore);
        for (uint8_t i = 0; i < n; ++i)
            if (b.m_aBoard[moves[i].m_byTo] == BLACK_PAWN && b.m_aBoard[moves[i].m_byFrom] != WHITE_KING)
                moves[i].m_chScore = int8_t(std::max(lowest - 1, -128));
    }
    auto bySigned = [](const TMove& a, const TMove& c) { return a.m_chScore < c.m_chScore; };
    std::sort(moves, moves + n, bySigned);
    // Only the moves sharing the best score are played out. One that lets Black give check is set
    // back by one, behind its equals but never past a higher score: -40, -40, -38 may become -40,
    // -39, -38. Sorting the group alone therefore keeps the whole list in order.
    if (n > 1 && moves[0].m_chScore == moves[1].m_chScore) {
        uint8_t group = 1;
        while (group < n && moves[group].m_chScore == moves[0].m_chScore) ++group;
        for (uint8_t i = 0; i < group; ++i) {
            TChessboard* child = PrepareChild(b);
            TMove played = moves[i];
            if (child != nullptr && MakeWhiteMove(*child, played) != MOVE_REFUSED && HasBlackCheckingMove(*child) &&
                moves[i].m_chScore < 127)
                ++moves[i].m_chScore;
        }
        std::sort(moves, moves + group, bySigned);
    }
    return n;
}

}  // namespace

uint8_t ScoreSeaSnakeCandidates(TChessboard& b, uint8_t n, TMove* moves, uint8_t t1, uint8_t t0, uint8_t t2,
                                const int8_t* region) {
    // With the pawns' race, and with the triangle squares kept for king moves.
    return ScoreCandidates(kUncovered, b, n, moves, t1, t0, t2, region);
}

uint8_t ScoreSeaSnakeCandidatesCovered(TChessboard& b, uint8_t n, TMove* moves, uint8_t t1, uint8_t t0, uint8_t t2,
                                       const int8_t* region) {
    // Without the race; a move of any piece to a triangle square can count as the manoeuvre.
    return ScoreCandidates(kCovered, b, n, moves, t1, t0, t2, region);
}

}  // namespace sea_snake
