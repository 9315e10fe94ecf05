// The white-king region cache: reduced keys, the flood fill of the king's
// region, path lengths, tempo triangles, and the copy-on-write store.
#include "engine/predicates/white_king_region_cache.h"
#include "engine/predicates/white_king_route_maps.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "board/detail/side_traits.h"
#include "engine/predicates/piece_route.h"
#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/run/run_problem_fields.h"

using core::detail::OnBoard;

namespace {

bool IsBlackPiece(uint8_t piece) { return (piece & COLOUR_BLACK) != 0; }

// A piece standing next to `centre` that the pendulum can have stepped to:
// a diagonal slider diagonally next to the centre on the file or the rank of
// `reference`, or a straight slider orthogonally next to it on neither; the
// first such square whose piece passes `accepts`, scanning file offsets
// outer and rank offsets inner; 255 none.
template <typename Accepts>
uint8_t FindSteppedSlider(const TChessboard& b, uint8_t centre, uint8_t reference, Accepts accepts) {
    const int cf = FileOf(centre), cr = RankOf(centre);
    const int of = FileOf(reference), orank = RankOf(reference);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || !OnBoard(cf + df, cr + dr)) continue;
            const uint8_t n = SquareOf(cf + df, cr + dr);
            const uint8_t piece = b.m_aBoard[n];
            if (!accepts(piece)) continue;
            // With the centre on d4 and the reference on e8, a bishop on e5 is accepted because it
            // shares the e-file. A rook on d5 is accepted because it shares neither line, while a
            // rook on e4 is passed over.
            const bool sharesLine = cf + df == of || cr + dr == orank;
            if ((piece & KIND_BISHOP) && df && dr && sharesLine) return n;
            if ((piece & KIND_ROOK) && (!df || !dr) && !sharesLine) return n;
        }
    return NO_SQUARE;
}

// The allowed value of a square as the route searches read it.
bool IsOpen(int8_t v) { return v >= 1; }

// A black pawn attacking `square` that the fill's current walk has not taken.
bool HasUntakenPawnGuard(const TChessboard& b, uint8_t square, const uint8_t* path, uint8_t depth) {
    // Black pawns capture down the board, so the guards of d4 stand on c5 and e5. A pawn whose
    // square is on the current walk counts as taken by the king; one other pawn is enough to guard
    // the square. The top rank has no rank above it to hold a guard.
    const int f = FileOf(square), r = RankOf(square);
    if (r >= 7) return false;
    for (const int side : {-1, 1}) {
        if (!OnBoard(f + side, r + 1)) continue;
        const uint8_t p = SquareOf(f + side, r + 1);
        if (b.m_aBoard[p] == BLACK_PAWN && std::find(path, path + depth + 1, p) == path + depth + 1) return true;
    }
    return false;
}

// The third square of a tempo triangle on X and its neighbour Y: adjacent
// to both and allowed; 255 none.
int TriangleCorner(const int8_t* allowed, int x, int y) {
    // Neighbours on one file or rank have a corner on either side, and the lower side is tried
    // first: for d4 and d5 the order is c4, c5, e4, e5. The edge tests keep x - 1 and x + 1 from
    // wrapping to another rank. Diagonal neighbours d4 and e5 have just d5 and e4. The result is
    // -1 when no corner is open.
    const int xf = FileOf(x), xr = RankOf(x), yf = FileOf(y), yr = RankOf(y);
    auto first = [&](std::initializer_list<int> squares) {
        for (const int s : squares)
            if (IsOpen(allowed[s])) return s;
        return -1;
    };
    if (xf == yf) {
        int z = xf > 0 ? first({x - 1, y - 1}) : -1;
        if (z < 0 && xf < 7) z = first({x + 1, y + 1});
        return z;
    }
    if (xr == yr) {
        int z = xr > 0 ? first({x - 8, y - 8}) : -1;
        if (z < 0 && xr < 7) z = first({x + 8, y + 8});
        return z;
    }
    return first({SquareOf(xf, yr), SquareOf(yf, xr)});
}

// Marks with 2 the squares where the king can spend an extra move by going round three mutually
// adjacent squares. It compares path lengths, so these must be in place first.
void MarkTempoTriangles(TWhiteKingRegionEntry& e) {
    for (int xf = 0; xf < 8; ++xf)
        for (int xr = 0; xr < 8; ++xr) {
            const int x = SquareOf(xf, xr);
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    // Re-read: an earlier triangle may have marked X.
                    if (!IsOpen(e.m_aAllowed[x])) continue;
                    if ((!df && !dr) || !OnBoard(xf + df, xr + dr)) continue;
                    const int y = SquareOf(xf + df, xr + dr);
                    // Y must still be exactly 1, so a marked square no longer serves as Y, though
                    // it can still be X or the corner.
                    if (e.m_aAllowed[y] != 1) continue;
                    const int z = TriangleCorner(e.m_aAllowed, x, y);
                    if (z < 0) continue;
                    const int squares[3] = {x, y, z};
                    // The square nearest the target keeps its value: lengths 3, 4, 4 mark the two
                    // squares at 4. When all three are equal, all three are marked.
                    const int8_t low = std::min({e.m_aPathLength[x], e.m_aPathLength[y], e.m_aPathLength[z]});
                    const bool equal = e.m_aPathLength[x] == e.m_aPathLength[y] && e.m_aPathLength[y] == e.m_aPathLength[z];
                    for (const int s : squares)
                        if (equal || e.m_aPathLength[s] != low) e.m_aAllowed[s] = 2;
                }
        }
}

}  // namespace

uint8_t FindAdjacentPieceOfCode(const TChessboard& board, const TSeaSnakeRecord& record) {
    const uint8_t piece = record.m_byPiece;
    // When the record carries a list, the list alone decides; the squares round the pair are not
    // searched as a fallback.
    if (record.m_bUseSnakeSquareList) {
        for (int i = 0; i < record.m_SnakeSquares.m_byCount; ++i)
            if (board.m_aBoard[record.m_SnakeSquares.m_aSquares[i]] == piece) return record.m_SnakeSquares.m_aSquares[i];
        return NO_SQUARE;
    }
    const uint8_t a = record.m_bySquare1, b = record.m_bySquare2;
    if (a > 63 || b > 63) return NO_SQUARE;
    auto isPiece = [piece](uint8_t p) { return p == piece; };
    // The neighbours of the second square are searched before those of the first, with the other
    // square of the pair as reference each time.
    const uint8_t found = FindSteppedSlider(board, b, a, isPiece);
    return found != NO_SQUARE ? found : FindSteppedSlider(board, a, b, isPiece);
}

// The key must come in as a copy of the board's squares. Pieces are looked up on the board, and
// only the key is changed, so positions differing only in where the king and the pendulum piece
// stand reduce to one key. A false result still leaves the king removed.
bool TWhiteKingRegionCache::ReduceKey(TKey& key, uint8_t a, uint8_t b, const TChessboard& board) {
    for (uint8_t& s : key)
        if (s == WHITE_KING) {
            s = NO_PIECE;
            break;
        }
    // The square is emptied whatever its colour; only the return value tells whether a black piece
    // stood there.
    auto clearBlack = [&](uint8_t s) {
        const bool black = IsBlackPiece(key[s]);
        key[s] = NO_PIECE;
        return black;
    };
    const TSearchContext* ctx = board.m_pSearchContext;
    // A record with its first square set takes over completely, and a and b are then not
    // consulted. The piece is sought on its two squares first and beside them last.
    if (ctx && ctx->m_SeaSnake.m_bySquare1 != NO_SQUARE) {
        const TSeaSnakeRecord& r = ctx->m_SeaSnake;
        if (r.m_bySquare1 < 64 && board.m_aBoard[r.m_bySquare1] == r.m_byPiece) return clearBlack(r.m_bySquare1);
        if (r.m_bySquare2 < 64 && board.m_aBoard[r.m_bySquare2] == r.m_byPiece) return clearBlack(r.m_bySquare2);
        const uint8_t s = FindAdjacentPieceOfCode(board, r);
        return s < 64 ? clearBlack(s) : false;
    }
    // Without a record, a black piece other than a pawn on a or b is taken as the pendulum;
    // failing that, a black slider beside them is sought.
    for (const uint8_t s : {a, b})
        if (s < 64 && IsBlackPiece(board.m_aBoard[s]) && board.m_aBoard[s] != BLACK_PAWN) return clearBlack(s);
    if (a > 63 || b > 63) return false;
    auto isBlack = [](uint8_t p) { return IsBlackPiece(p); };
    uint8_t s = FindSteppedSlider(board, b, a, isBlack);
    if (s == NO_SQUARE) s = FindSteppedSlider(board, a, b, isBlack);
    return s != NO_SQUARE && clearBlack(s);
}

// The region doubles as the visited set, so each square is entered once and 64 places are enough
// for both region and path. The starting square is added without asking the allowed map.
void FloodWhiteKingRegion(const TChessboard& board, uint8_t* region, uint8_t& count, uint8_t file, uint8_t rank,
                          const int8_t* allowed, uint8_t* path, uint8_t depth) {
    const uint8_t s = SquareOf(file, rank);
    if (std::find(region, region + count, s) == region + count) region[count++] = s;
    // Overwriting this place is enough when the fill backs up: path[0] to path[depth] then again
    // hold just the current walk.
    path[depth] = s;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t n = SquareOf(f, r);
            if (std::find(region, region + count, n) != region + count) continue;
            // A square at -1 may be entered only when no untaken black pawn guards it. A refusal
            // is not recorded, so a later walk that has passed over the pawn's square can still
            // enter.
            const bool enter = IsOpen(allowed[n]) || (allowed[n] == -1 && !HasUntakenPawnGuard(board, n, path, depth));
            if (enter) FloodWhiteKingRegion(board, region, count, uint8_t(f), uint8_t(r), allowed, path, uint8_t(depth + 1));
        }
}

// The entry's allowed map must be filled beforehand. An entry that already has a region can be
// passed to grow it: squares at 2 are still open to the fill, and squares already listed are not
// added twice.
void ComputeWhiteKingRegion(TChessboard& board, TWhiteKingRegionEntry& entry, uint8_t target) {
    uint8_t filled[64], path[64];
    uint8_t count = 0;
    FloodWhiteKingRegion(board, filled, count, board.m_byWhiteKingFile, board.m_byWhiteKingRank, entry.m_aAllowed,
                         path, 0);
    for (int i = 0; i < count; ++i)
        if (!entry.InRegion(filled[i])) entry.m_aRegion[entry.m_byRegionCount++] = filled[i];
    // Without a target on the board, path lengths and next steps stay as they were.
    if (target < 64) {
        uint8_t map[64], route[64];
        entry.RouteMap(map);
        for (int i = 0; i < count; ++i) {
            const uint8_t s = filled[i];
            const uint8_t length = FindKingPathTowards(board, FileOf(s), RankOf(s), FileOf(target), RankOf(target), map,
                                                             route, 0, -1, entry.SquareSet());
            entry.m_aPathLength[s] = int8_t(length);
            // The length is read as signed, so 255 becomes -1 and sets no next step. At length 1
            // the next step is the target itself.
            if (int8_t(length) > 0) entry.m_aNextStep[s] = int8_t(length == 1 ? target : route[1]);
        }
    }
    // Comes last because the marking compares the path lengths stored just above.
    MarkTempoTriangles(entry);
}

TWhiteKingRegionCache::TEntryPtr TWhiteKingRegionCache::Get(TChessboard& board, uint8_t a, uint8_t b) {
    TKey key;
    std::memcpy(key.data(), board.m_aBoard, 64);
    ReduceKey(key, a, b, board);
    TEntryPtr cached;
    {
        // The lock covers the lookup only. The shared pointer keeps the snapshot alive even if the
        // map drops or replaces it afterwards.
        std::lock_guard<std::mutex> guard(m_Lock);
        const auto it = m_mapEntries.find(key);
        if (it == m_mapEntries.end()) return nullptr;
        cached = it->second;
    }
    // An entry with an empty region, or one that does not hold the king's square, has to be grown
    // first.
    if (cached->m_byRegionCount != 0 && cached->InRegion(board.WhiteKingSquare())) return cached;
    // Grow a copy: readers of the stored snapshot are not disturbed.
    auto grown = std::make_shared<TWhiteKingRegionEntry>(*cached);
    const uint8_t target = board.m_pSearchContext ? board.m_pSearchContext->m_SeaSnake.m_byKingTarget : NO_SQUARE;
    ComputeWhiteKingRegion(board, *grown, target);
    std::lock_guard<std::mutex> guard(m_Lock);
    // A replacement stored meanwhile wins, and an entry cleared meanwhile
    // stays cleared (never an empty slot); ours still answers this caller.
    const auto it = m_mapEntries.find(key);
    if (it != m_mapEntries.end() && it->second == cached) it->second = grown;
    return grown;
}

void TWhiteKingRegionCache::Store(TChessboard& board, const int8_t allowed[64], uint8_t a, uint8_t b, uint8_t target,
                                  std::shared_ptr<const TRouteStepMap> squareSet, bool onlyOverProvisional) {
    TKey key;
    std::memcpy(key.data(), board.m_aBoard, 64);
    ReduceKey(key, a, b, board);
    // A final entry ends the call before the costly fill and path searches begin.
    if (onlyOverProvisional) {
        std::lock_guard<std::mutex> guard(m_Lock);
        const auto it = m_mapEntries.find(key);
        if (it != m_mapEntries.end() && !it->second->m_bProvisional) return;
    }
    auto entry = std::make_shared<TWhiteKingRegionEntry>();
    std::memcpy(entry->m_aAllowed, allowed, 64);
    entry->m_pSquareSet = std::move(squareSet);
    ComputeWhiteKingRegion(board, *entry, target);
    // With 8 plies left the entry is provisional and a later Update may replace it; with 9 it is
    // final. The flag is set before storing because entries are read-only once in the map.
    entry->m_bProvisional = board.m_shPliesLeft < 9;
    std::lock_guard<std::mutex> guard(m_Lock);
    // The entry is stored complete, over whatever the slot holds. Callers holding the former entry
    // keep reading their own snapshot.
    m_mapEntries[key] = std::move(entry);
}

void TWhiteKingRegionCache::Update(TChessboard& board, const int8_t allowed[64], uint8_t a, uint8_t b, uint8_t target,
                                   std::shared_ptr<const TRouteStepMap> squareSet) {
    Store(board, allowed, a, b, target, std::move(squareSet), true);
}

void TWhiteKingRegionCache::Rebuild(TChessboard& board, const int8_t allowed[64], uint8_t a, uint8_t b, uint8_t target,
                                    std::shared_ptr<const TRouteStepMap> squareSet) {
    Store(board, allowed, a, b, target, std::move(squareSet), false);
}

void TWhiteKingRegionCache::Clear() {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Snapshots already handed out stay valid, as their holders share ownership.
    m_mapEntries.clear();
}

size_t TWhiteKingRegionCache::Size() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_mapEntries.size();
}

TWhiteKingRegionCache* ProblemWhiteKingRegionCache(const TChessboard& board) {
    // Callers must be ready for null, which is returned when the board has no problem fields.
    const TRunProblemFields* f = ProblemFieldsOf(board);
    return f ? f->m_pWhiteKingRegionCache : nullptr;
}

TWhiteKingRouteMapBuilder WhiteKingRouteMapBuilderOfKind(int8_t kind) {
    if (kind == 0) return &BuildWhiteKingRouteMapC;
    // Kind 1 and negative kinds both fall to B.
    return kind >= 2 ? &BuildWhiteKingRouteMapA : &BuildWhiteKingRouteMapB;
}
