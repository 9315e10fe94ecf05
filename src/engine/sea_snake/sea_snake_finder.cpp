// The sea-snake finder: the pattern in a position, after one of White's
// moves along a forced line, and after a white move that leaves Black one
// reply; with its pieces: Black's mate-in-one answer to a white move, the
// black pawns beside entombed bishops, and the set comparison of the
// analyses' square lists.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/sea_snake/detail/sea_snake_exposure.h"
#include "engine/sea_snake/detail/sea_snake_services.h"
#include "engine/sea_snake/detail/sea_snake_shape.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/move_chain.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/predicates/only_defence.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/run/problem_access.h"
#include "engine/sea_snake/sea_snake_analysis.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/sea_snake/sea_snake_finder_tests.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawns.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/predicates/white_king_route_maps.h"

using namespace core::detail;

namespace {

// White has a check evasion the make-move accepts.
bool HasWhiteEvasion(TChessboard& b) {
    // The generated list alone does not settle it: an evasion counts only once the make-move has
    // accepted it, so a list made up of refused moves gives false.
    TMove evasions[kMoveRoom];
    const uint8_t n = b.GenerateWhiteCheckEvasions(evasions);
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t result;
        if (PlayOnChild<Side::White>(b, evasions[i], result)) return true;
    }
    return false;
}

// File and rank offsets. Diagonal neighbourhood runs both ways, so the same table serves to look
// from a bishop at its neighbours and from a pawn for bishops beside it.
constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// A black bishop all of whose on-board diagonal neighbours hold black men.
bool IsEntombedBlackBishop(const TChessboard& b, int f, int r) {
    // Callers pass a neighbour's coordinates unchecked, so f or r may be -1 or 8; the board test
    // has to come before the array is read.
    if (!OnBoard(f, r) || b.m_aBoard[SquareOf(f, r)] != BLACK_BISHOP) return false;
    for (const auto& d : kDiagonalSteps) {
        const int nf = f + d[0], nr = r + d[1];
        // Off-board neighbours count as closed, so a corner bishop needs just one black man beside
        // it. An empty square or a white man on any diagonal neighbour ends the test.
        if (OnBoard(nf, nr) && !(b.m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK)) return false;
    }
    return true;
}

// The move from `before` to `after` took a man (a pass takes none).
bool TookMan(const TChessboard& before, const TChessboard& after) {
    // Only the totals of the ten counters are compared, so a man that passes from one counter to
    // another, as in a promotion, does not look like a capture.
    int a = 0, c = 0;
    for (int i = 0; i < 10; ++i) a += before.m_aPieceCounts[i], c += after.m_aPieceCounts[i];
    return c < a;
}

// The white move and Black's one pattern-keeping reply, each on the next
// ply slot; null when either cannot be made.
TChessboard* PlayMoveAndSingleReply(TChessboard& b, const TMove& move) {
    uint8_t result;
    TChessboard* after = PlayOnChild<Side::White>(b, move, result);
    // `reply` may be filled even when the search fails, because the first candidate is stored
    // before a second one is found; it is used only after a true result.
    TMove reply{};
    if (!after || !FindSingleSeaSnakeReply(*after, reply)) return nullptr;
    return PlayOnChild<Side::Black>(*after, reply, result);
}

// Polled in the conditions of the long move loops, which then end early and leave the caller with
// what was gathered so far.
bool IsStoppedForAll(const TChessboard& b) { return IsProblemStoppingWorker(b, -1, false); }

// The analyses' lists the finder keeps for the chosen candidate.
struct TSeaSnakeLists {
    // ListsOf fills this struct by position, so the member order must match its braces. The three
    // small lists share one type, and swapping two of them would still compile.
    TSquareList m_Figures{};
    TSmallSquareList m_Busy{};
    TSmallSquareList m_PawnTests{};
    TSmallSquareList m_FigureTests{};
    std::map<uint8_t, TSmallSquareList> m_Targets;
    // ListsOf leaves this empty; the forced-line search copies it from the problem data when that
    // holds a guard map.
    TSeaSnakeGuardMap m_Guards;
};

// The guard map of a found pattern: per white piece (the king aside: its
// walk has rules of its own), each black figure it holds and the squares of
// that figure's moves the piece covers. Later moves of the piece are kept as
// candidates only where those squares stay covered.
TSeaSnakeGuardMap GuardsOf(const TChessboard& b) {
    TSeaSnakeGuardMap guards;
    TMove moves[kMoveRoom];
    for (uint8_t f = 0; f < 64; ++f) {
        const uint8_t code = b.m_aBoard[f];
        // An empty square has no black bit and drops out here too, so what remains are black
        // queens, rooks, bishops and knights.
        if (!(code & COLOUR_BLACK) || code == BLACK_KING || code == BLACK_PAWN) continue;
        const uint8_t n = b.GenerateBlackPieceMoves(f, moves);
        for (uint8_t w = 0; w < 64; ++w) {
            if (!(b.m_aBoard[w] & COLOUR_WHITE) || b.m_aBoard[w] == WHITE_KING) continue;
            TSmallSquareList covered{};
            // A move that captures the piece on `w` is left out, since a piece cannot cover its
            // own square. Collecting stops at 23 squares, the same cap the swing squares have.
            for (uint8_t k = 0; k < n && covered.m_byCount < 23; ++k)
                if (moves[k].m_byTo != w && DoesPieceAttackSquare(b, moves[k].m_byTo, w))
                    covered.AddUnique(moves[k].m_byTo);
            // An entry is made only when something is covered, so a white piece that holds no
            // figure has no key in the map.
            if (covered.m_byCount) guards[w][f] = covered;
        }
    }
    return guards;
}

// Copies the context's lists by value. That is needed because the next successful FindSeaSnake
// call writes over them, while the forced-line search still has to compare and restore them.
TSeaSnakeLists ListsOf(const TSearchContext& ctx, const std::map<uint8_t, TSmallSquareList>& targets) {
    return TSeaSnakeLists{ctx.m_SeaSnakeBlackFigureSquares, ctx.m_SeaSnakeBusyPieces, ctx.m_SeaSnakePawnTestSquares,
                          ctx.m_SeaSnakeFigureTestSquares, targets, {}};
}

// Maps iterate in key order, so equal maps can be walked in step; the size test first keeps `j`
// from running past its end.
bool SameTargets(const std::map<uint8_t, TSmallSquareList>& a, const std::map<uint8_t, TSmallSquareList>& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !AreSquareListsEqualAsSets(i->second, j->second)) return false;
    return true;
}

// Order is ignored. Equal counts and containment one way are enough as long as `kept` lists no
// square twice.
bool SameFigures(const TSquareList& kept, const TSquareList& now) {
    if (kept.m_byCount != now.m_byCount) return false;
    for (uint8_t i = 0; i < kept.m_byCount; ++i)
        if (!now.Contains(kept.m_aSquares[i])) return false;
    return true;
}

// The leading route records that allow the routed piece's square.
int RouteRunOf(const std::vector<TSeaSnakeRoute>& routes, uint8_t square) {
    // A record with an empty square list allows any square, and the first record that excludes the
    // square ends the count. With lists {}, {12, 21}, {30} and square 12 the run is 2.
    int run = 0;
    for (const TSeaSnakeRoute& r : routes) {
        if (r.m_BishopSquares.m_byCount != 0 && !r.m_BishopSquares.Contains(square)) break;
        ++run;
    }
    return run;
}

// The white king may stand on `q` while the pendulum swings: Black does not
// attack it and the square safety test accepts it.
bool IsWhiteKingSquareSafe(TChessboard& b, TSeaSnakeRecord& pattern, uint8_t q) {
    // The continuations the safety test collects are scratch and are dropped here. The plain
    // attack test goes first, so an attacked square is refused without the costlier test.
    TSmallSquareList continuations{};
    return !b.IsSquareAttackedByBlack(FileOf(q), RankOf(q)) &&
           IsSquareSafeForWhiteKingA(b, FileOf(q), RankOf(q), pattern, continuations, nullptr);
}

}  // namespace

// The white king's region for the pattern, grown step by step from its own
// square over safe squares: only the squares the king reaches are asked,
// since the safety test is costly. The region cache floods the result once
// more and measures its paths.
void core::detail::AnalyseWhiteKingRegion(TChessboard& b, const TSeaSnakeRecord& record, int8_t allowed[64]) {
    TSeaSnakeRecord pattern = record;  // the safety test takes its record by reference
    // Squares the search does not reach keep this 0, so an area cut off from the king counts as
    // closed even if its squares would pass the test.
    std::fill(allowed, allowed + 64, int8_t(0));
    bool seen[64] = {};
    // A square is marked seen before it is queued and is queued at most once, so 64 slots are
    // enough.
    uint8_t queue[64];
    int head = 0, tail = 0;
    const uint8_t king = b.WhiteKingSquare();
    seen[king] = true;
    queue[tail++] = king;
    // The king's own square is queued whatever the test says, so the search still spreads to the
    // neighbours when the king now stands on a square that gets 0.
    allowed[king] = int8_t(IsWhiteKingSquareSafe(b, pattern, king));
    while (head < tail) {
        const uint8_t s = queue[head++];
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if ((df == 0 && dr == 0) || !OnBoard(f, r) || seen[SquareOf(f, r)]) continue;
                const uint8_t n = SquareOf(f, r);
                // Marked before the test, so a refused square is not tested again from its other
                // neighbours.
                seen[n] = true;
                if (!IsWhiteKingSquareSafe(b, pattern, n)) continue;
                allowed[n] = 1;
                queue[tail++] = n;
            }
    }
}

// Spreads diagonally from the pendulum squares and gives up with false once the squares reach too
// far in both directions. The record is written only on success, so after false the caller has to
// clear the two snake fields itself. m_bySquare1 must be a real square, as it is added unchecked.
bool core::detail::CollectSwingSquares(TChessboard& b, TSeaSnakeRecord& r) {
    TSmallSquareList list{};
    list.AddUnique(r.m_bySquare1);
    if (r.m_bySquare2 < 64) list.AddUnique(r.m_bySquare2);
    constexpr int kDiagonal[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The limits start inverted, so the first square sets both ends of each range.
    int minF = 8, maxF = -1, minR = 8, maxR = -1;
    auto spans = [&](uint8_t q) {
        minF = std::min<int>(minF, FileOf(q)), maxF = std::max<int>(maxF, FileOf(q));
        minR = std::min<int>(minR, RankOf(q)), maxR = std::max<int>(maxR, RankOf(q));
        // Both spreads must reach 2. Squares (2,7), (1,6) and (3,6), as file and rank, spread over
        // 2 files but 1 rank and pass; adding (0,5) makes it 3 by 2, and the collection fails.
        return maxF - minF >= 2 && maxR - minR >= 2;  // more than two files and more than two ranks
    };
    for (uint8_t i = 0; i < list.m_byCount; ++i)
        if (spans(list.m_aSquares[i])) return false;
    const uint8_t bishop = r.m_bySquare1;
    // The list is its own work queue: the count is read anew on each round, so squares added below
    // are expanded in turn.
    for (uint8_t i = 0; i < list.m_byCount; ++i) {
        const uint8_t q = list.m_aSquares[i];
        for (const auto& d : kDiagonal) {
            const int f = FileOf(q) + d[0], rk = RankOf(q) + d[1];
            if (!OnBoard(f, rk)) continue;
            const uint8_t n = SquareOf(f, rk);
            // Black men block the way, while empty squares and white men let it go on.
            if (list.Contains(n) || (b.m_aBoard[n] & COLOUR_BLACK)) continue;
            if (IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(rk))) continue;
            const uint8_t t = r.m_byKingTarget2;
            // With no turn-back square on the board the neighbour is accepted at once. Otherwise
            // it must lie more than one king step from that square, or pass the protection test
            // below.
            bool add = t >= 64 || KingDistance(n, t) > 1;
            if (!add && b.m_aBoard[bishop] == BLACK_BISHOP) {
                // The bishop is lifted so that its own attack on the neighbour does not count as
                // protection: another black man has to guard a square the white king could take
                // on.
                TLiftedPiece lifted(b, bishop);
                add = b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(rk));
            }
            if (!add) continue;
            // At 23 entries the list stays as it is, and the result can still be true.
            if (list.m_byCount == 23) break;
            list.AddUnique(n);
            if (spans(n)) return false;
        }
    }
    r.m_SnakeSquares = list;
    // Up to three squares are stored but not flagged for use; the flag needs at least four.
    r.m_bUseSnakeSquareList = list.m_byCount > 3;
    return true;
}

// The pendulum as the black-piece analysis finds it with the white king on
// its triangulation square; dropped when its other square holds a white man
// or Black would be stalemated without it (the analysis lists then emptied).
TSeaSnakeRecord AnalyseSeaSnakePendulum(TChessboard& b, TSquareList& figures, TSmallSquareList& busy, TSmallSquareList& second,
                                TSmallSquareList& pawnTests, TSmallSquareList& moved, TSmallSquareList& figureTests,
                                int8_t& count) {
    const uint8_t bk = b.BlackKingSquare();
    TSeaSnakeRecord record{};
    {
        // The analysis runs with the white king on its triangulation square.
        const uint8_t wk = b.WhiteKingSquare();
        uint8_t t = NO_SQUARE;
        if (b.IsWhiteToMove() && KingDistance(wk, bk) <= 2) t = FindTriangulationSquare(b);
        // The king is moved by hand below, in the board array and the king coordinates only. The
        // whole board is therefore copied and put back, which also undoes whatever else the
        // analysis may change on it.
        const TChessboard saved = b;
        if (t < 64) {
            // Cleared before the new square is set, so the king would stay on the board even if
            // `t` were its own square.
            b.m_aBoard[wk] = NO_PIECE;
            b.m_aBoard[t] = WHITE_KING;
            b.m_byWhiteKingFile = FileOf(t);
            b.m_byWhiteKingRank = RankOf(t);
        }
        // Moving the king may open a line onto the black king with White to move, which is no
        // legal position. The analysis is then skipped, and the record stays as it was
        // initialised.
        if (!(t < 64 && b.IsSquareAttackedByWhite(FileOf(bk), RankOf(bk))))
            AnalyseSeaSnakeBlackPieces(b, record, 9, busy, figures, second, pawnTests, moved, figureTests, count, false);
        b = saved;
    }
    // Read after the restore, so the code comes from the real board and not from the one with the
    // shifted king.
    record.m_byPiece = record.m_bySquare1 < 64 ? b.m_aBoard[record.m_bySquare1] : 0;
    if (record.m_bySquare1 < 64 &&
        ((record.m_bySquare2 < 64 && (b.m_aBoard[record.m_bySquare2] & COLOUR_WHITE)) ||
         IsBlackStalematedWithoutPiece(b, record.m_bySquare1)))
        record.m_bySquare1 = record.m_bySquare2 = NO_SQUARE;
    // Only these two lists are emptied; figures, busy, moved and figureTests keep what the
    // analysis put there.
    if (record.m_bySquare1 >= 64) {
        second.Clear();
        pawnTests.Clear();
    }
    return record;
}

// Copies from ctx.m_SeaSnake, so the record must be stored there first. Both pendulum squares are
// held twice, as single fields and in the array, and have to change together.
void StoreSeaSnakeSquares(TSearchContext& ctx) {
    const TSeaSnakeRecord& r = ctx.m_SeaSnake;
    ctx.m_bySeaSnakePendulumSquare1 = r.m_bySquare1;
    ctx.m_bySeaSnakePendulumSquare2 = r.m_bySquare2;
    ctx.m_bySeaSnakeApproachSquare = r.m_byKingTarget;
    ctx.m_bySeaSnakeTurnBackSquare = r.m_byKingTarget2;
    ctx.m_aSeaSnakeSquares[0] = r.m_bySquare1;
    ctx.m_aSeaSnakeSquares[1] = r.m_bySquare2;
}

// Runs cheap refusals first, then the black-piece analysis, then the white-piece analysis, each of
// which can drop the pattern. The result is in both `out` and the return value; m_bySquare1 below
// 64 means found. The context lists are written only when a pattern is found, so a failed probe
// leaves the earlier ones in place.
TSeaSnakeRecord FindSeaSnake(TChessboard& board, TSeaSnakeRecord& out, std::vector<TSeaSnakeRoute>& routes) {
    out = TSeaSnakeRecord{};
    TSearchContext* ctx = board.m_pSearchContext;
    // The early returns here and below do not set m_bSeaSnakeRejected; that flag is for positions
    // that went through the full analysis.
    if (!ctx || (board.IsWhiteToMove() && board.m_chWhiteChecker >= 0) || !IsSeaSnakeCandidatePosition(board)) return out;
    const uint8_t bk = board.BlackKingSquare();
    // When Black has no mobile pawn and at most one mobile figure, the search goes on only with a
    // pinned, frozen rook beside a king without flights, or with an unstoppable white pawn pair.
    if (!HasMobileBlackPawn(board) && CountLegallyMobileBlackFigures(board) <= 1) {
        bool go = false;
        // The king's square is emptied for the count, so the king does not shield the squares
        // behind it from a line piece.
        if (WithSquareEmptied(board, bk, [&] { return CountBlackKingFlightSquares(board); }) == 0)
            for (uint8_t k = 0; k < 64 && !go; ++k)
                go = board.m_aBoard[k] == BLACK_ROOK && board.IsBlackPieceFrozenByPin(FileOf(k), RankOf(k));
        if (!go && !HasUnstoppableWhitePawnPair(board)) return out;
    }

    TSquareList figures{};
    TSmallSquareList busy{}, second{}, pawnTests{}, moved{}, figureTests{};
    int8_t count = 0;
    TSeaSnakeRecord record = AnalyseSeaSnakePendulum(board, figures, busy, second, pawnTests, moved, figureTests, count);
    std::map<uint8_t, TSmallSquareList> targets;
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(board);
    int8_t allowed[64];
    bool regionFilled = false;
    if (record.m_bySquare1 < 64) {
        TSmallSquareList fixedPawns{};
        if (!AnalyseSeaSnakeWhitePieces(board, record, busy, second, fixedPawns, targets, routes)) {
            record.m_bySquare1 = record.m_bySquare2 = NO_SQUARE;
        } else if (record.m_byRookSquare >= 64) {
            // Worked out only where the cache would take it: no entry yet,
            // or one computed too near the horizon.
            if (cache) {
                const auto entry = cache->Get(board, record.m_bySquare1, record.m_bySquare2);
                regionFilled = !entry || entry->m_bProvisional;
            }
            if (regionFilled) AnalyseWhiteKingRegion(board, record, allowed);
        } else {
            // With a rook square set, the king target is the square of the last route record but
            // one: of four records, the one at index 2. Fewer than two records give no target.
            record.m_byKingTarget = routes.size() >= 2 ? routes[routes.size() - 2].m_bySquare : NO_SQUARE;
        }
    }
    if (record.m_bySquare1 < 64) {
        ctx->m_SeaSnakeBlackFigureSquares = figures;
        ctx->m_SeaSnakeBusyPieces = busy;
        ctx->m_SeaSnakePawnTestSquares = pawnTests;
        ctx->m_SeaSnakeFigureTestSquares = figureTests;
        ctx->m_chSeaSnakeCount = count;
        // Both pointers may be null, in which case that result is not kept outside this call.
        const TSeaSnakeProblemData data = ProblemSeaSnakeData(board);
        if (data.m_pTargets) *data.m_pTargets = targets;
        if (data.m_pGuards) *data.m_pGuards = GuardsOf(board);
        if (cache) {
            // `allowed` is still uninitialised on this path, so all 64 entries must be filled
            // before the cache reads them. This plainer map gives 0 to squares holding white men,
            // the king's own included.
            if (!regionFilled)
                for (uint8_t q = 0; q < 64; ++q)
                    allowed[q] =
                        int8_t(!(board.m_aBoard[q] & COLOUR_WHITE) && !board.IsSquareAttackedByBlack(FileOf(q), RankOf(q)));
            cache->Update(board, allowed, record.m_bySquare1, record.m_bySquare2, record.m_byKingTarget, nullptr);
        }
        ListPawnsBesideEntombedBishops(board);
        // The swinging piece is looked for on the first square, then on the second, and last
        // through FindAdjacentPieceOfCode. That too may yield no square, hence the test of `at`
        // before the removal probe.
        const uint8_t at = record.m_bySquare1 < 64 && board.m_aBoard[record.m_bySquare1] == record.m_byPiece
                               ? record.m_bySquare1
                           : record.m_bySquare2 < 64 && board.m_aBoard[record.m_bySquare2] == record.m_byPiece
                               ? record.m_bySquare2
                               : FindAdjacentPieceOfCode(board, record);
        record.m_bQuickProbe = at < 64 && DoesRemovingPieceAllowShortMate(board, at) == 1;
        record.m_bUnstoppablePawnPair = HasUnstoppableWhitePawnPair(board);
        // Swing squares are collected for a bishop only, and only when the quick probe did not
        // succeed. If they spread too far, the pattern stays and just the list is given up.
        if (record.m_byPiece == BLACK_BISHOP && !record.m_bQuickProbe && !CollectSwingSquares(board, record)) {
            record.m_SnakeSquares.Clear();
            record.m_bUseSnakeSquareList = false;
        }
    }
    if (record.m_bySquare1 >= 64) ctx->m_bSeaSnakeRejected = true;
    out = record;
    return out;
}

// Tries each given move and looks for the pattern right after it or, failing that, after Black's
// only defence. The best candidate's record, routes and lists end up in the context, and the moves
// leading to it in the problem's move set.
bool FindSeaSnakeAlongForcedLine(TChessboard& b, uint8_t count, const TMove* moves) {
    TSearchContext* ctx = b.m_pSearchContext;
    if (!ctx || b.m_shPliesLeft <= 14 || !HasMinorPieceOrPawn(b)) return false;
    // A black king in check may have no flight under this limit, otherwise one.
    if (!b.IsWhiteToMove() && !AreBlackKingFlightsNarrow(b, b.m_chBlackChecker >= 0 ? 0 : 1)) return false;
    if (HasUnstoppableBlackPawn(b) || CountLegallyMobileBlackFigures(b) == 0 || IsWhiteKingExposedToChecks(b))
        return false;

    const uint32_t savedMask = b.m_nHeuristics, savedParams = b.m_nHeurParams;
    // The refusals above return before the mask is changed. From here on the only exit is at the
    // end, where mask and parameters are put back; a return added in between would leave them
    // altered.
    b.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    b.m_nHeurParams = ComputeHeurParams(b);
    TSeaSnakeProblemData data = ProblemSeaSnakeData(b);
    std::set<uint32_t> ownMoves;
    // Without a set in the problem data the moves go into a local one and are lost on return; the
    // return value still tells whether a pattern was found.
    std::set<uint32_t>& taken = data.m_pWhiteMoves ? *data.m_pWhiteMoves : ownMoves;

    bool found = false;
    TSeaSnakeLists kept;
    int keptRun = 0;
    const TChessboard* parent = b.m_pParent;
    for (uint8_t i = 0; i < count && !IsStoppedForAll(b); ++i) {
        const TMove& m = moves[i];
        // Taking back White's previous move when nothing was captured since.
        if (parent && parent->m_pParent) {
            // With White to move, the parent's last move is White's previous one. If that went
            // from 4 to 12 and neither it nor Black's answer captured, a move from 12 to 4 is
            // skipped.
            const TMove& prev = parent->m_LastMove;
            const bool quiet = !TookMan(*parent->m_pParent, *parent) && !TookMan(*parent, b);
            if (quiet && m.m_byFrom == prev.m_byTo && m.m_byTo == prev.m_byFrom && !m.m_byPromotion) continue;
        }
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::White>(b, m, result);
        if (!after || CanBlackMateInOne(*after)) continue;
        TSeaSnakeRecord record{};
        std::vector<TSeaSnakeRoute> routes;
        TChessboard* at = after;
        // After a checking move the finder is not run on this position; the record keeps its
        // initial value and control goes on to the search for the only defence.
        if (after->m_chBlackChecker < 0) FindSeaSnake(*after, record, routes);
        if (record.m_bySquare1 >= 64) {
            // A quiet move must threaten mate in one to force anything, while a check needs no
            // further threat.
            if (after->m_chBlackChecker < 0 && !ThreatensMateInOne(*after)) continue;
            TMove defence{};
            // With 15 plies left after the move the plain search is used, with 16 the deep one.
            const uint8_t only = after->m_shPliesLeft < 16 ? FindOnlyBlackDefence(*after, defence)
                                                           : FindOnlyBlackDefenceDeep(*after, defence);
            if (only != 1) continue;
            TChessboard* reply = PlayOnChild<Side::Black>(*after, defence, result);
            if (!reply) continue;
            FindSeaSnake(*reply, record, routes);
            at = reply;
            if (record.m_bySquare1 >= 64) continue;
        }
        // Copied at once, because the finder overwrites the problem's map for the next candidate
        // that shows a pattern.
        std::map<uint8_t, TSmallSquareList> targets = data.m_pTargets ? *data.m_pTargets : kept.m_Targets;
        TSeaSnakeLists now = ListsOf(*ctx, targets);
        if (data.m_pGuards) now.m_Guards = *data.m_pGuards;
        int run = 0;
        if (record.m_byRoutedWhiteSquare < 64) {
            uint8_t traced = record.m_byRoutedWhiteSquare;
            // Below the root the routed square is first carried along the line by the trace; at
            // the full search depth it is used as it stands. Without a routed piece the run stays
            // 0.
            if (at->m_shPliesLeft < ProblemSearchPliesOf(*at)) traced = TraceSquareForwardFromSecondMove(*at, traced);
            run = RouteRunOf(routes, traced);
        }
        if (found) {
            if (record.m_byRookSquare >= 64) {
                // The first pattern found is kept without comparison. Later, an equal pattern adds
                // its move to the set, while a different one replaces it, unless its move ends
                // nearer to the white king than the lowest-coded move taken so far. At distance 2
                // against 3 it is skipped; at 3 against 3 it replaces.
                const bool same = SameFigures(kept.m_Figures, now.m_Figures) &&
                                  AreSquareListsEqualAsSets(now.m_Busy, kept.m_Busy) &&
                                  SameTargets(now.m_Targets, kept.m_Targets);
                if (!same) {
                    const uint8_t wk = b.WhiteKingSquare();
                    if (!taken.empty()) {
                        const TMove smallest = TMove::FromUInt32(*taken.begin());
                        if (KingDistance(wk, m.m_byTo) < KingDistance(wk, smallest.m_byTo)) continue;
                    }
                    taken.clear();
                }
            } else {
                // For rook patterns only a strictly longer run wins: against a kept run of 2,
                // another 2 is skipped and a 3 replaces it. Ties thus stay with the earlier move.
                if (run <= keptRun) continue;
                taken.clear();
            }
        }
        taken.insert(m.AsUInt32());
        ctx->m_SeaSnake = record;
        ctx->m_vSeaSnakeRoutes = routes;
        kept = now;
        keptRun = run;
        found = true;
    }
    if (found) {
        // Later candidates may have shown a pattern and still lost the comparison, leaving their
        // lists in the context, so the winner's are written back.
        ctx->m_SeaSnakeBlackFigureSquares = kept.m_Figures;
        ctx->m_SeaSnakeBusyPieces = kept.m_Busy;
        ctx->m_SeaSnakePawnTestSquares = kept.m_PawnTests;
        ctx->m_SeaSnakeFigureTestSquares = kept.m_FigureTests;
        if (data.m_pTargets) *data.m_pTargets = kept.m_Targets;
        if (data.m_pGuards) *data.m_pGuards = kept.m_Guards;
        // The finder listed these pawns for a trial position; here they are listed again for `b`
        // itself.
        ListPawnsBesideEntombedBishops(b);
        StoreSeaSnakeSquares(*ctx);
    }
    b.m_nHeuristics = savedMask;
    b.m_nHeurParams = savedParams;
    return found;
}

void PrepareSeaSnakeRegionData(TChessboard& board) {
    TSearchContext* ctx = board.m_pSearchContext;
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(board);
    if (!ctx || !cache) return;
    TSeaSnakeRecord& pattern = ctx->m_SeaSnake;
    if (pattern.m_bySquare1 == NO_SQUARE || pattern.m_bySquare2 == NO_SQUARE) return;
    // Any entry ends the call, even a provisional one, which FindSeaSnake would compute anew.
    if (cache->Get(board, pattern.m_bySquare1, pattern.m_bySquare2)) return;
    std::map<uint8_t, TSmallSquareList> targets;
    const bool analyse = ctx->m_bSeaSnakeSelected;
    if (analyse) {
        TSquareList figures{};
        TSmallSquareList busy{}, second{}, pawnTests{}, moved{}, figureTests{}, fixedPawns{};
        int8_t count = 0;
        // This record serves only to obtain the fixed pawns and the targets; the region below is
        // built for the context's own pattern.
        TSeaSnakeRecord r = AnalyseSeaSnakePendulum(board, figures, busy, second, pawnTests, moved, figureTests, count);
        std::vector<TSeaSnakeRoute> routes;
        AnalyseSeaSnakeWhitePieces(board, r, busy, second, fixedPawns, targets, routes);
        ctx->m_SeaSnakeSquares.Clear();
        for (uint8_t i = 0; i < fixedPawns.m_byCount; ++i) ctx->m_SeaSnakeSquares.AddUnique(fixedPawns.m_aSquares[i]);
    }
    int8_t allowed[64];
    // Unlike the step-by-step search, this asks all 64 squares, whether or not the king can reach
    // them.
    for (uint8_t q = 0; q < 64; ++q) allowed[q] = int8_t(IsWhiteKingSquareSafe(board, pattern, q));
    cache->Update(board, allowed, pattern.m_bySquare1, pattern.m_bySquare2, pattern.m_byKingTarget, nullptr);
    if (TSeaSnakeTargetMap* map = ProblemSeaSnakeData(board).m_pTargets) *map = targets;
}

// Keeps a move if Black has one pattern-keeping reply to it and, after that reply, exactly one
// black piece can still avoid mate in one. `out` needs room for as many moves as the generator can
// return; a stop leaves the list partial.
uint8_t ListWhiteMovesWithSingleBlackReply(TChessboard& board, TMove* out) {
    TMove moves[kMoveRoom];
    const uint8_t n = ::GenerateWhiteMoveList(board, moves);
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n && !IsStoppedForAll(board); ++i) {
        TChessboard* next = PlayMoveAndSingleReply(board, moves[i]);
        if (next && CountBlackPiecesWithMoveAvoidingMateInOne(*next) == 1) out[kept++] = moves[i];
    }
    return kept;
}

bool FindSeaSnakeFallback(TChessboard& board) {
    TMove moves[kMoveRoom];
    const uint8_t n = ListWhiteMovesWithSingleBlackReply(board, moves);
    for (uint8_t i = 0; i < n && !IsStoppedForAll(board); ++i) {
        // The list holds moves and not positions, and its trial boards have been reused since, so
        // the move and its reply are played again.
        TChessboard* next = PlayMoveAndSingleReply(board, moves[i]);
        if (!next) continue;
        TMove white[kMoveRoom];
        const uint8_t w = ::GenerateWhiteMoveList(*next, white);
        if (!FindSeaSnakeAlongForcedLine(*next, w, white)) continue;
        TSeaSnakeProblemData data = ProblemSeaSnakeData(board);
        if (data.m_pWhiteMoves) {
            // The forced-line search left moves that belong to the position two plies on. They are
            // set aside before the set is cleared and given the introductory move, which is the
            // one playable here.
            if (data.m_pWhiteMovesSaved) *data.m_pWhiteMovesSaved = *data.m_pWhiteMoves;
            data.m_pWhiteMoves->clear();
            data.m_pWhiteMoves->insert(moves[i].AsUInt32());
        }
        // Found after an introductory line: the generator traces the guard
        // map's squares from the line's second position.
        if (data.m_pIntro) {
            data.m_pIntro->clear();
            data.m_pIntro->emplace(moves[i].AsUInt32(), uint8_t(1));
        }
        return true;
    }
    // Without a find, an introductory move left from an earlier search must not remain.
    if (TSeaSnakeProblemData data = ProblemSeaSnakeData(board); data.m_pIntro) data.m_pIntro->clear();
    return false;
}

// Tries Black's replies until one mates. Heuristics are switched off for the trial and put back
// before the single return.
bool CanBlackMateInOne(TChessboard& board) {
    // The black make-move must not refuse or excuse a reply for a heuristic.
    const uint32_t savedMask = board.m_nHeuristics, savedParams = board.m_nHeurParams;
    board.m_nHeuristics = 0;
    board.m_nHeurParams = 0;
    TMove replies[kMoveRoom];
    const uint8_t n = GenerateBlackMoveList(board, replies);
    bool mates = false;
    for (uint8_t i = 0; i < n && !mates; ++i) {
        uint8_t result;
        TChessboard* child = PlayOnChild<Side::Black>(board, replies[i], result);
        if (!child) continue;
        // An IsEscape result counts as mate without a look at the child. Otherwise White must be
        // in check with no playable evasion; the check is asked first, so a stalemate does not
        // count.
        mates = IsEscape(result) || (child->m_chWhiteChecker >= 0 && !HasWhiteEvasion(*child));
    }
    board.m_nHeuristics = savedMask;
    board.m_nHeurParams = savedParams;
    return mates;
}

void ListPawnsBesideEntombedBishops(TChessboard& board) {
    if (!board.m_pSearchContext) return;
    // The context's list is rebuilt in place, so it describes the last board passed in.
    TSmallSquareList& pawns = board.m_pSearchContext->m_SeaSnakeBishopPawns;
    pawns.Clear();
    for (uint8_t s = 0; s < 64; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = s & 7, r = s >> 3;
        for (const auto& d : kDiagonalSteps)
            if (IsEntombedBlackBishop(board, f + d[0], r + d[1])) {
                pawns.AddUnique(s);
                // One entombed bishop is enough, and the pawn needs no second entry.
                break;
            }
    }
}

// [3, 12] equals [12, 3]. As with the figures, the one-way test relies on `a` holding no square
// twice, which lists built with AddUnique satisfy.
bool AreSquareListsEqualAsSets(const TSmallSquareList& a, const TSmallSquareList& b) {
    if (a.m_byCount != b.m_byCount) return false;
    for (uint8_t i = 0; i < a.m_byCount; ++i)
        if (!b.Contains(a.m_aSquares[i])) return false;
    return true;
}
