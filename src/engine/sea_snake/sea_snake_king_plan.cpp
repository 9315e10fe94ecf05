// The white king's plan against the sea snake: the pendulum's second
// square, the square the king marches to (next to the pendulum where
// possible), the route map for that target and the king's route from its
// route step to the target.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/predicates/chessboard.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/king_region.h"
#include "engine/predicates/piece_route.h"
#include "engine/sea_snake/sea_snake_king_plan.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_route_maps.h"
#include "engine/predicates/white_king_targets.h"

using namespace core::detail;

namespace {

// The neighbours of c, file offset outer and rank offset inner.
template <class Visit>
void ForEachNeighbour(uint8_t c, Visit&& visit) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            // f and r are ints so that a step over the edge gives -1 or 8, which OnBoard rejects
            // before SquareOf takes them as bytes. A visitor returns true to stop the walk and
            // false to go on.
            const int f = FileOf(c) + df, r = RankOf(c) + dr;
            if ((df || dr) && OnBoard(f, r) && visit(SquareOf(uint8_t(f), uint8_t(r)))) return;
        }
}

bool IsOtherWhitePiece(uint8_t code) { return (code & COLOUR_WHITE) && code != WHITE_KING; }

// The pendulum piece moved from one of its squares to the other for the
// time of a test, the board's own DLFU square following it.
class TSwungPendulum {
public:
    // Both squares' contents are kept before either is overwritten, so a piece already standing on
    // the target square is set aside, not lost. With followDlfu the first list entry equal to from
    // follows the piece, and its address is kept for the way back.
    TSwungPendulum(TChessboard& b, uint8_t from, uint8_t to, bool followDlfu) : m_Board(b), m_byFrom(from), m_byTo(to) {
        m_byPiece = b.m_aBoard[from];
        m_byTaken = b.m_aBoard[to];
        b.m_aBoard[from] = NO_PIECE;
        b.m_aBoard[to] = m_byPiece;
        if (followDlfu && (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK))
            for (uint8_t& s : b.m_aDLFUBoardSquares)
                if (s == from) {
                    s = to;
                    m_pDlfu = &s;
                    break;
                }
    }
    // Undoes the swing at the end of the scope, so an early return inside a test leaves the board
    // as it was. Two swings on the same squares must therefore be undone in reverse order.
    ~TSwungPendulum() {
        m_Board.m_aBoard[m_byTo] = m_byTaken;
        m_Board.m_aBoard[m_byFrom] = m_byPiece;
        if (m_pDlfu) *m_pDlfu = m_byFrom;
    }
    // A copy would restore the squares a second time, possibly after the board has moved on.
    TSwungPendulum(const TSwungPendulum&) = delete;
    TSwungPendulum& operator=(const TSwungPendulum&) = delete;

private:
    TChessboard& m_Board;
    uint8_t m_byFrom, m_byTo, m_byPiece = NO_PIECE, m_byTaken = NO_PIECE;
    uint8_t* m_pDlfu = nullptr;
};

// Only the sign of the route length counts here, and the squares written to path are dropped.
bool HasRoute(TChessboard& b, uint8_t to, const uint8_t* map) {
    uint8_t path[64];
    const uint8_t k = b.WhiteKingSquare();
    return FindPieceRoute(b, FileOf(k), RankOf(k), FileOf(to), RankOf(to), map, path, 0, nullptr, -1) >= 0;
}

}  // namespace

uint8_t ChooseWhiteKingTargetNearSeaSnake(TChessboard& board, uint8_t a, uint8_t b, const TSeaSnakeRecord& record) {
    uint8_t safety[64];
    for (uint8_t f = 0; f < 8; ++f)
        for (uint8_t r = 0; r < 8; ++r) {
            uint8_t& v = safety[SquareOf(f, r)];
            v = 0;
            // Attacked squares stay 0 and skip the longer safety test. Each test gets its own copy
            // of the record, so nothing written there reaches the next square or the caller.
            if (board.IsSquareAttackedByBlack(f, r)) continue;
            TSeaSnakeRecord copy = record;
            TSmallSquareList continuations{};
            v = IsSquareSafeForWhiteKingA(board, f, r, copy, continuations, nullptr) ? 1 : 0;
        }
    for (const uint8_t s : {a, b})
        if (s < 64) safety[s] = 0;

    const uint8_t piece = record.m_byPiece, pa = record.m_bySquare1, pb = record.m_bySquare2;
    // At most one flag is set, A being asked first. With the piece on neither square, other stays
    // 255 and attacked neighbours are judged without a swing.
    const bool onA = pa < 64 && board.m_aBoard[pa] == piece;
    const bool onB = !onA && pb < 64 && board.m_aBoard[pb] == piece;
    const uint8_t other = onA ? pb : onB ? pa : NO_SQUARE;
    const uint8_t king = board.WhiteKingSquare();
    uint8_t best = NO_SQUARE;
    for (const uint8_t c : {a, b}) {
        if (c > 63) continue;
        ForEachNeighbour(c, [&](uint8_t n) {
            if (IsOtherWhitePiece(board.m_aBoard[n])) return false;
            // An attacked neighbour stays a candidate if the attack vanishes once the pendulum is
            // on its other square. One that is attacked either way, or is that other square
            // itself, is dropped.
            if (board.IsSquareAttackedByBlack(FileOf(n), RankOf(n))) {
                if (n == other) return false;
                if (onA || onB) {
                    const uint8_t from = onA ? pa : pb;
                    if (other > 63) return false;
                    // Lives only to the end of this block, so the board is back in its real state
                    // before the evaluation below sets up its own swing.
                    TSwungPendulum swing(board, from, other, false);
                    if (board.IsSquareAttackedByBlack(FileOf(n), RankOf(n))) return false;
                }
                const uint8_t code = board.m_aBoard[n];
                if (!(code && code != WHITE_KING && code != BLACK_PAWN)) {
                    // Evaluated with the pendulum on B: the square is
                    // attacked only while it stands on A.
                    std::unique_ptr<TSwungPendulum> swing;
                    if (onA && pb < 64) swing = std::make_unique<TSwungPendulum>(board, pa, pb, true);
                    TSeaSnakeRecord copy = record;
                    TSmallSquareList continuations{};
                    // Overwrites the 0 left by the first pass. The map is shared by the whole
                    // scan, so later candidates and the fallback see the new value too.
                    safety[n] = AreBlackRepliesAnsweredAfterKingStepA(board, FileOf(n), RankOf(n), copy, continuations) ? 1 : 0;
                }
            }
            bool neighbourOpen = false;
            // The assignment is also the visitor's result, so the scan ends at the first usable
            // neighbour. A square with none is dropped before the route search.
            ForEachNeighbour(n, [&](uint8_t m) { return neighbourOpen = safety[m] != 0; });
            if (!neighbourOpen || !HasRoute(board, n, safety)) return false;
            uint8_t reaching[16];
            uint8_t count;
            {
                // Whatever stands on A is lifted for the count, so that it is neither listed
                // itself nor blocks a line to c.
                const uint8_t lifted = pa < 64 ? board.m_aBoard[pa] : uint8_t(NO_PIECE);
                if (pa < 64) board.m_aBoard[pa] = NO_PIECE;
                count = board.ListBlackPiecesReachingSquare(FileOf(c), RankOf(c), reaching);
                if (pa < 64) board.m_aBoard[pa] = lifted;
            }
            // The one capturer allowed stands on n itself, where the king removes it by arriving.
            // The strict comparison keeps the first of equally near squares: of distances 3, 2, 2
            // the second is chosen.
            const bool qualifies = count == 0 || (count == 1 && (reaching[0] & 63) == n);
            if (qualifies && (best == NO_SQUARE || KingDistance(n, king) < KingDistance(best, king))) best = n;
            return false;
        });
    }
    if (best != NO_SQUARE) return best;

    // Fallback: beside a black piece that guards its king and that White
    // attacks, a square the king can walk to. Not against a knight, whose
    // jumps the neighbourhood does not describe.
    const uint8_t first = a < 64 && board.m_aBoard[a] != NO_PIECE ? a : b;
    if (first < 64 && board.m_aBoard[first] == BLACK_KNIGHT) return NO_SQUARE;
    const uint8_t bk = board.BlackKingSquare();
    for (const uint8_t c : {a, b}) {
        if (c > 63) continue;
        ForEachNeighbour(c, [&](uint8_t x) {
            if (!(board.m_aBoard[x] & COLOUR_BLACK) || KingDistance(x, bk) != 1 || !board.IsSquareAttackedByWhite(FileOf(x), RankOf(x)))
                return false;
            ForEachNeighbour(x, [&](uint8_t y) {
                if ((board.m_aBoard[y] != NO_PIECE && board.m_aBoard[y] != WHITE_KING) || board.IsSquareAttackedByBlack(FileOf(y), RankOf(y)))
                    return false;
                // No distance is compared here: the first square that fits is taken, and the true
                // results end the nested walks. A king already on y needs no route.
                if (y == king || HasRoute(board, y, safety)) best = y;
                return best != NO_SQUARE;
            });
            return best != NO_SQUARE;
        });
        if (best != NO_SQUARE) return best;
    }
    return NO_SQUARE;
}

TWhiteKingRouteMap& PlanSeaSnakeKingRoute(TChessboard& board, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                         const TSmallSquareList* excluded1,
                                         const TSmallSquareList& excluded2,
                                         const TSmallSquareList& squares,
                                         const std::shared_ptr<TRouteStepMap>& steps) {
    // Set before the early returns, so that a failed plan still hands back a defined map, a zero
    // length and the caller's squares.
    out.m_byRouteLength = 0;
    std::memset(out.m_aSquareMap, 0xFE, sizeof out.m_aSquareMap);
    out.m_Squares = squares;
    uint8_t& a = record.m_bySquare1;
    uint8_t& b = record.m_bySquare2;
    if (b == NO_SQUARE && a < 64) b = FindSafeSquareForBlackLinePiece(board, a, excluded1, excluded2);

    uint8_t target = ChooseWhiteKingTargetNearSeaSnake(board, a, b, record);
    if (target == NO_SQUARE) target = FindWhiteKingSquareBesideBlackKing(board);
    if (target == NO_SQUARE) target = FindWhiteKingSquareForCapture(board, a, b);
    record.m_byKingTarget = target;
    // A at 255 is the sign for no plan, so callers have to test the record and not the returned
    // map.
    if (target == NO_SQUARE || a > 63) {
        a = NO_SQUARE;
        return out;
    }
    // Kept because the swaps below exchange the names A and B while the pendulum itself stays
    // where it is.
    const uint8_t originalA = a;
    if (KingDistance(target, a) < 2) std::swap(a, b);
    // B must not stand beside the target while Black can take there (bar
    // the king's own target and the pendulum coming back from A).
    for (int attempt = 0;; ++attempt) {
        if (b > 63 || KingDistance(b, target) != 1) break;
        uint8_t capturers[40];
        uint8_t n = board.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(b), RankOf(b), capturers);
        // A capturer on the target square is left out, since the king's arrival there removes it.
        n = uint8_t(std::remove(capturers, capturers + n, target) - capturers);
        if (n == 0 || (n == 1 && capturers[0] == originalA)) break;
        // Two rounds at most: the first failure swaps A and B and tests the other square, the
        // second gives the plan up.
        if (attempt == 1) {
            a = NO_SQUARE;
            return out;
        }
        std::swap(a, b);
    }

    TWhiteKingRouteMap built;
    BuildWhiteKingRouteMapA(board, built, record, steps);
    // The assignment replaces the whole result, including the squares set at the start, so they
    // are copied in again.
    out = built;
    out.m_Squares = squares;
    const uint8_t step = record.m_byKingTarget2;
    if (step > 63) return out;
    const int8_t length = FindPieceRoute(board, FileOf(step), RankOf(step), FileOf(target), RankOf(target), out.m_aSquareMap,
                                         out.m_aRouteSquares, 0, steps.get(), -1);
    // A missing route is stored as 255. The plan is not withdrawn for it: A stays set and the map
    // stays in the result.
    out.m_byRouteLength = length < 0 ? NO_SQUARE : uint8_t(length);
    return out;
}
