#pragma once
// TWhiteKingRegionCache: per problem, the white king's region for the
// sea-snake manoeuvre, keyed by the position with the white king and the
// pendulum piece taken off, so that every position of one king walk shares
// one entry.
//
// Entries are immutable snapshots handed out as shared pointers: a caller
// keeps reading its snapshot without a lock while another thread grows the
// region (Get stores a grown copy) or replaces a provisional entry (Update).
// The map is guarded by the cache's own mutex, held only to look up and to
// store; flood fills, path searches and route-map builds run outside it, so
// one slow build never stalls the other threads.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/king_region.h"

class TWhiteKingRegionCache {
public:
    using TKey = std::array<uint8_t, 64>;
    using TEntryPtr = std::shared_ptr<const TWhiteKingRegionEntry>;

    // The entry of the board's reduced key, none when nothing is cached. When
    // the white king stands outside the cached region the region is grown
    // from the king's square and the grown entry is stored and returned.
    TEntryPtr Get(TChessboard& board, uint8_t a, uint8_t b);
    // Get; with nothing cached, builds the king's allowed map with the route
    // map builder of the pattern's kind, stores it and asks Get again (only
    // when the builder found the king's route step).
    TEntryPtr GetOrBuild(TChessboard& board, uint8_t a, uint8_t b);
    // Computes and stores the entry of the board when there is none or the
    // stored one is provisional.
    void Update(TChessboard& board, const int8_t allowed[64], uint8_t a, uint8_t b, uint8_t target,
                std::shared_ptr<const TRouteStepMap> squareSet);
    // The same, stored whether or not an entry exists (alias Replace).
    void Rebuild(TChessboard& board, const int8_t allowed[64], uint8_t a, uint8_t b, uint8_t target,
                 std::shared_ptr<const TRouteStepMap> squareSet);

    // Takes the white king and the pendulum piece off the key (the board's
    // squares); true when a black piece was taken off.
    static bool ReduceKey(TKey& key, uint8_t a, uint8_t b, const TChessboard& board);

    void Clear();
    size_t Size() const;

private:
    void Store(TChessboard& board, const int8_t allowed[64], uint8_t a, uint8_t b, uint8_t target,
               std::shared_ptr<const TRouteStepMap> squareSet, bool onlyOverProvisional);

    mutable std::mutex m_Lock;
    std::map<TKey, TEntryPtr> m_mapEntries;
};

// Fills the entry's region, path lengths and tempo triangles from the
// board's white king square (alias TChessboard::ComputeWhiteKingRegion).
void ComputeWhiteKingRegion(TChessboard& board, TWhiteKingRegionEntry& entry, uint8_t target);
// The flood fill over the allowed map from square (file, rank); `path` holds
// the squares of the fill's current walk, path[depth] the square itself
// (alias TChessboard::FloodWhiteKingRegion).
void FloodWhiteKingRegion(const TChessboard& board, uint8_t* region, uint8_t& count, uint8_t file, uint8_t rank,
                          const int8_t* allowed, uint8_t* path, uint8_t depth);

// The king route map builder GetOrBuild uses for the pattern's kind
// (m_chSeaSnakeKind): C for 0, A for 2 or more, B for every other kind.
using TWhiteKingRouteMapBuilder = TWhiteKingRouteMap& (*)(TChessboard&, TWhiteKingRouteMap&, TSeaSnakeRecord&,
                                                          const std::shared_ptr<TRouteStepMap>&);
TWhiteKingRouteMapBuilder WhiteKingRouteMapBuilderOfKind(int8_t kind);

// The cache of the problem the board belongs to; none outside a problem.
TWhiteKingRegionCache* ProblemWhiteKingRegionCache(const TChessboard& board);

// --- the sea-snake pendulum ---
// Where the pendulum piece stands after it left both of its squares
// (the record's list, or a square next to A or B it can have stepped
// to); 255 not found.
uint8_t FindAdjacentPieceOfCode(const TChessboard& board, const TSeaSnakeRecord& record);
