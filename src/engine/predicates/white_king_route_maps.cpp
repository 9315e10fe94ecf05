// Where the white king may stand while Black shuttles its pendulum piece,
// and the route maps built from that: the square safety test with its reply
// evaluation, and the route-map builders that store their map in the
// problem's white-king region cache. The instances A, B, C and D differ only
// in the mate test behind each black reply; each is one template
// instantiation over that test.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_region.h"
#include "board/lifted_piece.h"
#include "engine/predicates/king_routes.h"
#include "engine/sea_snake/pawn_pin_rule.h"
#include "engine/predicates/piece_route.h"
#include "engine/run/problem_access.h"
#include "engine/sea_snake/sea_snake_pawns.h"
#include "engine/sea_snake/sea_snake_replies.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawns.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/predicates/white_king_route_maps.h"
#include "platform/clock.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/king_step_forced_mates.h"

using namespace core::detail;

namespace {

using TRung = bool (*)(TChessboard& afterReply, TSmallSquareList& continuations, TSeaSnakeRecord& record);

// Adapts a mate test to the common rung signature. The position must be the one right after
// Black's reply, because its last move is handed on as the reply to answer.
bool ForcedMateDeep(TChessboard& afterReply, TSmallSquareList& continuations, TSeaSnakeRecord& record) {
    return HasWhiteForcedMateAfterKingStepDeep(afterReply, afterReply.m_LastMove, &continuations, &record);
}

bool ForcedMateMid(TChessboard& afterReply, TSmallSquareList& continuations, TSeaSnakeRecord& record) {
    return HasWhiteForcedMateAfterKingStepMid(afterReply, afterReply.m_LastMove, &continuations, &record);
}

bool ForcedMateWithinFive(TChessboard& afterReply, TSmallSquareList& continuations, TSeaSnakeRecord& record) {
    return HasWhiteForcedMateWithinFive(afterReply, afterReply.m_LastMove, &continuations, &record);
}

bool ShortForcedMate(TChessboard& afterReply, TSmallSquareList& continuations, TSeaSnakeRecord& record) {
    return HasWhiteShortForcedMate(afterReply, afterReply.m_LastMove, &continuations, &record);
}

// D: a short mate, or a capture or quiet move that wins, whether or not the
// shuttling piece is on the board.
bool ForcingWinAfterCaptures(TChessboard& afterReply, TSmallSquareList& continuations, TSeaSnakeRecord& record) {
    // This rung takes the reply as one packed number, from-square in the high byte and to-square
    // in the low byte: from 12 to 20 gives 12 * 256 + 20 = 3092.
    const TMove& reply = afterReply.m_LastMove;
    const uint16_t packed = uint16_t(reply.m_byFrom << 8 | reply.m_byTo);
    return HasWhiteForcingWinAfterCaptures(afterReply, packed, &continuations, &record) != 0;
}

// A black pawn's reply matters only where a white piece could take it and
// the reply gives Black a pin it does not have yet.
bool IsPawnReplyExamined(TChessboard& b, const TMove& m) {
    // All three conditions must hold. A position where Black already has a pin on a white piece
    // makes the answer false for all pawn moves, so the reply loop then passes over them.
    return HasWhitePieceDiagonallyBelowFreeToCapture(b, m.m_byTo) && !HasBlackPinOnWhitePiece(b) &&
           DoesMoveAllowBlackPin(b, m);
}

// One instance of the safety test: the rungs its evaluation uses.
struct TSafetyInstance {
    // Chosen when no square is found for the shuttling piece; the other rung is used when one is.
    TRung m_pfnWithoutSnakePiece;
    TRung m_pfnWithSnakePiece;
};
// From A to C each instance starts one rung lower, and its rung with the shuttling piece present
// is the next instance's rung without it. D uses the same test in both cases.
constexpr TSafetyInstance kInstanceA{ForcedMateDeep, ForcedMateMid};
constexpr TSafetyInstance kInstanceB{ForcedMateMid, ForcedMateWithinFive};
constexpr TSafetyInstance kInstanceC{ForcedMateWithinFive, ShortForcedMate};
constexpr TSafetyInstance kInstanceD{ForcingWinAfterCaptures, ForcingWinAfterCaptures};

// The record the tests work on: while White is to move, a white pass on the
// next ply slot (the tests ask about Black's replies).
TChessboard* AfterWhitePasses(TChessboard& b) {
    // With Black to move the position itself comes back, so the nested calls below, which pass on
    // an already passed position, add no second pass. Callers must handle null, which means the
    // pass could not be made.
    if (!b.IsWhiteToMove()) return &b;
    TChessboard* pass = PlayWhitePass(b);
    return pass ? pass : nullptr;
}

// The bounds test comes first, so callers may ask about file -1 or 8 without reading outside the
// board.
bool IsBlackPawnAt(const TChessboard& b, int f, int r) {
    return OnBoard(f, r) && b.m_aBoard[SquareOf(f, r)] == BLACK_PAWN;
}

// Puts the white king on the square in place, generates Black's replies and demands an answer to
// those that count: mate in one, or success of the instance's rung. It tests neither whether the
// square is attacked nor what stands on it; that is the caller's part.
template <const TSafetyInstance& I>
bool AreRepliesAnswered(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                        TSmallSquareList& continuations) {
    TChessboard* b = AfterWhitePasses(board);
    if (!b) return false;
    // The edits below touch board, counts, king fields, checker and heuristics, so the whole
    // record is copied and put back at the end. Failures inside the loop therefore leave by break,
    // not by return.
    const TChessboard saved = *b;
    const bool pawnPair = HasUnstoppableWhitePawnPair(*b);
    const uint8_t s = SquareOf(file, rank);
    // Whatever stands on the target square counts as taken by the king, so it leaves the piece
    // counts as well as the board. The king itself is exempt, as the square may be the one he
    // already occupies.
    if (b->m_aBoard[s] && b->m_aBoard[s] != WHITE_KING) {
        RemovePieceFromCounts(*b, b->m_aBoard[s], s);
        b->m_aBoard[s] = NO_PIECE;
        if (b->m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) {
            const uint8_t* own = b->m_aDLFUBoardSquares;
            // If the removed piece stood on one of the eight squares listed for this heuristic,
            // the flag is dropped and the parameters derived from the flags are computed again.
            // The final restore brings both back.
            if (std::find(own, own + 8, s) != own + 8) {
                b->m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
                b->m_nHeurParams = ComputeHeurParams(*b);
            }
        }
    }
    // The old square is cleared before the king is set down. In the other order, testing the
    // king's present square would wipe him off the board.
    b->m_aBoard[b->WhiteKingSquare()] = NO_PIECE;
    b->m_aBoard[s] = WHITE_KING;
    b->m_byWhiteKingFile = file;
    b->m_byWhiteKingRank = rank;
    uint8_t checkers[40];
    const uint8_t bk = b->BlackKingSquare();
    // Moving the king or removing a piece can open a white line to the black king, so check is
    // looked up again before replies are generated. The mask keeps the square and drops the flag
    // bits: 76 & 63 = 12.
    if (b->ListWhiteAttackersOfSquarePinFlagged(FileOf(bk), RankOf(bk), checkers) > 0)
        b->m_chBlackChecker = int8_t(checkers[0] & 63);
    const uint8_t l = FindSeaSnakePieceSquare(*b, record);
    const TRung rung = l != NO_SQUARE ? I.m_pfnWithSnakePiece : I.m_pfnWithoutSnakePiece;
    const TSquareList& stops = b->m_pSearchContext->m_SnakeStopSquares;

    TMove replies[kMoveRoom];
    // If no replies are generated the loop does not run and the answer is true.
    const uint8_t n = GenerateBlackMoveList(*b, replies);
    bool answered = true;
    for (uint8_t i = 0; i < n && answered; ++i) {
        const TMove& m = replies[i];
        // Moves of the shuttling piece are the pendulum itself and need no answer here. When there
        // is no such piece, l is NO_SQUARE and matches no move.
        if (m.m_byFrom == l) continue;
        // Black king moves are passed over when White has the unstoppable pawn pair, which was
        // determined before the king was moved to the tested square.
        if (pawnPair && m.m_byFrom == bk) continue;
        if (b->m_aBoard[m.m_byFrom] == BLACK_PAWN && !IsPawnReplyExamined(*b, m)) continue;
        if (stops.Contains(m.m_byFrom)) break;
        uint8_t result;
        TChessboard* after = PlayOnChild<Side::Black>(*b, m, result);
        // A reply that cannot be played is skipped. The result code is read after this check,
        // since it has no initial value of its own.
        if (!after) continue;
        if (IsEscape(result)) {
            answered = false;
            break;
        }
        // Mate in one settles the reply before the rung is called, so such a reply adds no
        // continuations.
        if (IsMateInOne(*after)) continue;
        // The same continuation list goes to the rung for each reply, so what the rungs add
        // gathers over the whole loop. A false result ends the loop through its condition.
        answered = rung(*after, continuations, record);
    }
    *b = saved;
    return answered;
}

// Rejects squares the king cannot enter, then those Black attacks, and leaves the rest to the
// reply evaluation. An attacked square always returns 0, but if black pawns are the sole
// attackers, the flag reports the verdict with those pawns gone.
template <const TSafetyInstance& I>
uint8_t IsSquareSafe(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                     TSmallSquareList& continuations, uint8_t* pawnFlag) {
    // Cleared first, so that all the early returns below leave a defined 0.
    if (pawnFlag) *pawnFlag = 0;
    TChessboard* b = AfterWhitePasses(board);
    if (!b) return 0;
    const uint8_t s = SquareOf(file, rank);
    const uint8_t piece = b->m_aBoard[s];
    // The king may enter an empty square, stay on his own, take a black pawn, or take the
    // shuttling piece on the record's second square. Anything else there rules the square out.
    if (piece && piece != WHITE_KING && piece != BLACK_PAWN && !(s == record.m_bySquare2 && piece == record.m_byPiece))
        return 0;
    const uint8_t wk = b->WhiteKingSquare();
    // The king is lifted so that he does not shield squares behind him. With a black rook on a1
    // and the king on e1, f1 would otherwise look free although the rook reaches it once he steps
    // there.
    b->m_aBoard[wk] = NO_PIECE;
    const bool attacked = b->IsSquareAttackedByBlack(file, rank);
    b->m_aBoard[wk] = WHITE_KING;
    if (!attacked) return AreRepliesAnswered<I>(*b, file, rank, record, continuations);
    // The pawn verdict needs a caller that wants it and a black pawn on the board. Attacking pawns
    // stand one rank higher, so from rank index 6 they would have to be on index 7, where no black
    // pawn can stand.
    if (!pawnFlag || b->m_aPieceCounts[PC_BP] == 0 || rank >= 6) return 0;

    const int f = file, r = rank;
    // At least one adjacent pawn must be able to make the capture; pins on both sides of the
    // square are considered. For e4, file 4 and rank 3, the pawns looked for are on d5 and f5.
    const bool left = IsBlackPawnAt(*b, f - 1, r + 1) && !IsBlackPawnPinnedForMove(*b, SquareOf(f - 1, r + 1), s);
    if (!left && !(IsBlackPawnAt(*b, f + 1, r + 1) && !IsBlackPawnPinnedForMove(*b, SquareOf(f + 1, r + 1), s)))
        return 0;
    // Both neighbouring pawns are gathered, pinned or not, because the verdict is for a board with
    // neither of them.
    TSmallSquareList pawns{};
    for (const int side : {-1, 1})
        if (IsBlackPawnAt(*b, f + side, r + 1)) pawns.AddUnique(SquareOf(f + side, r + 1));
    // Changes the board squares alone and leaves the piece counts as they are, which is enough for
    // the attack test. It must be paired with putBack before the function returns.
    auto lift = [&] {
        for (int i = 0; i < pawns.m_byCount; ++i) b->m_aBoard[pawns.m_aSquares[i]] = NO_PIECE;
    };
    auto putBack = [&] {
        for (int i = 0; i < pawns.m_byCount; ++i) b->m_aBoard[pawns.m_aSquares[i]] = BLACK_PAWN;
    };
    lift();
    const bool stillAttacked = b->IsSquareAttackedByBlack(file, rank);
    putBack();
    // Some other black piece also attacks the square, so removing the pawns would not open it and
    // the flag stays 0.
    if (stillAttacked) return 0;
    // The king must be able to stand on each pawn's square too. These calls move one rank up each
    // time, and the rank limit above ends the recursion.
    for (int i = 0; i < pawns.m_byCount; ++i) {
        const uint8_t q = pawns.m_aSquares[i];
        if (b->IsSquareAttackedByBlack(FileOf(q), RankOf(q))) return 0;
        // A separate list and flag keep the findings about the pawn's square out of the caller's
        // results.
        TSmallSquareList own{};
        own.Clear();
        uint8_t ownFlag = 0;
        if (!IsSquareSafe<I>(*b, FileOf(q), RankOf(q), record, own, &ownFlag)) return 0;
    }
    // Verdict once the pawns are gone; their counts go with them for the test.
    TPieceBookkeeping counts(*b);
    lift();
    // The nested test reads a pawn count as well as the board, so the counts are lowered here and
    // restored from the snapshot after the pawns are put back.
    for (int i = 0; i < pawns.m_byCount; ++i) RemovePieceFromCounts(*b, BLACK_PAWN, pawns.m_aSquares[i]);
    TSmallSquareList own{};
    own.Clear();
    uint8_t ownFlag = 0;
    *pawnFlag = IsSquareSafe<I>(*b, file, rank, record, own, &ownFlag);
    putBack();
    counts.Restore(*b);
    // The pawns still stand in the real position, so the square itself remains closed; the verdict
    // travels through the flag.
    return 0;
}

using TSafetyTest = uint8_t (*)(TChessboard&, uint8_t, uint8_t, TSeaSnakeRecord&, TSmallSquareList&, uint8_t*);

// The king-route iterative deepening: from depth 16 on, one step search that
// takes half a second ends it.
void DeepenKingRouteStep(TChessboard& b, const TWhiteKingRegionEntry& entry, TSeaSnakeRecord& record) {
    // The limit is exclusive: 10 plies left give 10 / 2 + 1 = 6, so depths 1 to 5 are tried, and
    // long problems stop at depth 31.
    const int limit = std::min(b.m_shPliesLeft / 2 + 1, 32);
    for (int d = 1; d < limit; ++d) {
        TSquareList path{};
        path.Clear();
        const uint64_t start = platform::GetTickCount64();
        record.m_byKingTarget2 = FindKingRouteStep(b, int16_t(d), b.WhiteKingSquare(), entry, path,
                                                     record.m_byKingTarget, nullptr);
        const uint64_t took = platform::GetTickCount64() - start;
        // Depths rise one at a time, so the step kept comes from the smallest depth at which a
        // route was found.
        if (record.m_byKingTarget2 != NO_SQUARE) break;
        if (d >= 16 && took >= 500) break;
    }
}

// The builder; `withSnakeSquares` is the variant that opens the problem's
// sea-snake squares, replaces the cache entry and never falls back.
template <TSafetyTest Safe>
TWhiteKingRouteMap& BuildRouteMap(TChessboard& b, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                  const std::shared_ptr<TRouteStepMap>& steps, bool withSnakeSquares) {
    // In the map 1 is open, 0 is closed, and 255 marks a square that would open once its attacking
    // black pawns are gone.
    uint8_t* map = out.m_aSquareMap;
    std::memset(map, 255, 64);
    out.m_byRouteLength = 0;
    out.m_Squares.Clear();
    const uint8_t target = record.m_byKingTarget, a = record.m_bySquare1, bb = record.m_bySquare2;
    // The target is open and the record's two squares are closed without a test. The bounds checks
    // matter because an absent square is 255, far outside the map.
    if (target < 64) map[target] = 1;
    if (a < 64) map[a] = 0;
    if (bb < 64) map[bb] = 0;
    TSmallSquareList opened{};
    opened.Clear();
    if (withSnakeSquares) CollectTracedSeaSnakeSquares(b, opened);

    std::map<uint8_t, TSmallSquareList> candidates;
    for (uint8_t f = 0; f < 8; ++f)
        for (uint8_t r = 0; r < 8; ++r) {
            const uint8_t s = SquareOf(f, r);
            // This comes before the check for the fixed squares, so an opened sea-snake square
            // becomes 1 even if it is one of the record's two squares.
            if (opened.Contains(s)) {
                map[s] = 1;
                continue;
            }
            if (s == target || s == a || s == bb) continue;
            TSmallSquareList continuations{};
            continuations.Clear();
            uint8_t pawnFlag = 0;
            const uint8_t safe = Safe(b, f, r, record, continuations, &pawnFlag);
            // The king may stand here, but some replies rest on continuations. The square stays
            // closed until the loop below shows that one of them leads to the target.
            if (safe == 1 && continuations.m_byCount) {
                candidates[s] = continuations;
                map[s] = 0;
            } else if (safe == 1) {
                map[s] = 1;
            } else {
                map[s] = pawnFlag ? 255 : safe;
            }
        }

    // A square safe only with continuations opens once one of them leads on
    // to the target; each opening may open more.
    for (bool accepted = true; accepted;) {
        accepted = false;
        for (auto it = candidates.begin(); it != candidates.end() && !accepted; ++it) {
            const TSmallSquareList& next = it->second;
            // Without a target there is nothing to reach, so all the candidates open. Otherwise
            // one continuation with a route over the map as it now stands is enough.
            bool reaches = target == NO_SQUARE;
            for (int i = 0; i < next.m_byCount && !reaches; ++i) {
                uint8_t path[64];
                const uint8_t q = next.m_aSquares[i];
                reaches = FindPieceRoute(b, FileOf(q), RankOf(q), FileOf(target), RankOf(target), map, path, 0,
                                           nullptr, -1) >= 1;
            }
            if (!reaches) continue;
            map[it->first] = 1;
            {
                // The step map is held by shared pointer and has its own lock, so writing takes
                // that lock exclusively. The entry keeps the continuations that justified opening
                // the square.
                std::unique_lock<std::shared_mutex> lock(steps->m_Lock);
                steps->m_mapSteps[int8_t(it->first)] = next;
            }
            candidates.erase(it);
            accepted = true;
        }
    }

    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
    TWhiteKingRegionCache::TEntryPtr entry;
    if (cache) {
        int8_t allowed[64];
        // The cache takes signed values: 0 and 1 stay as they are and 255 becomes -1.
        for (int s = 0; s < 64; ++s) allowed[s] = int8_t(map[s]);
        if (withSnakeSquares) cache->Rebuild(b, allowed, a, bb, target, steps);
        else cache->Update(b, allowed, a, bb, target, steps);
        entry = cache->Get(b, a, bb);
    }
    // Without a cache or a stored entry there is nothing for the step search to walk, so the
    // record says that no route exists.
    if (!entry) record.m_byKingTarget2 = NO_SQUARE;
    else DeepenKingRouteStep(b, *entry, record);

    // When no step was found and the problem has sea-snake squares, the whole map is built again
    // into the same output with those squares opened. Passing true keeps this to a single retry.
    if (!withSnakeSquares && record.m_byKingTarget2 == NO_SQUARE) {
        const std::set<uint8_t>* set = ProblemSeaSnakeSquares(b);
        if (set && !set->empty()) return BuildRouteMap<Safe>(b, out, record, steps, true);
    }
    return out;
}

}  // namespace

// A plain function around the template instance, so that it can serve both outside callers and the
// builders, which take the test as a template argument.
uint8_t IsSquareSafeForWhiteKingA(TChessboard& b, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations, uint8_t* pawnFlag) {
    return IsSquareSafe<kInstanceA>(b, file, rank, record, continuations, pawnFlag);
}
uint8_t IsSquareSafeForWhiteKingB(TChessboard& b, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations, uint8_t* pawnFlag) {
    return IsSquareSafe<kInstanceB>(b, file, rank, record, continuations, pawnFlag);
}
uint8_t IsSquareSafeForWhiteKingC(TChessboard& b, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations, uint8_t* pawnFlag) {
    return IsSquareSafe<kInstanceC>(b, file, rank, record, continuations, pawnFlag);
}
// No route-map builder in this group uses this instance; it serves as a square test alone.
uint8_t IsSquareSafeForWhiteKingD(TChessboard& b, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                               TSmallSquareList& continuations, uint8_t* pawnFlag) {
    return IsSquareSafe<kInstanceD>(b, file, rank, record, continuations, pawnFlag);
}
// Gives the reply evaluation without the occupancy and attack checks of the square test. Call it
// for squares already known to be open to the king, since it removes whatever stands there.
bool AreBlackRepliesAnsweredAfterKingStepA(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations) {
    return AreRepliesAnswered<kInstanceA>(board, file, rank, record, continuations);
}
bool AreBlackRepliesAnsweredAfterKingStepB(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations) {
    return AreRepliesAnswered<kInstanceB>(board, file, rank, record, continuations);
}
bool AreBlackRepliesAnsweredAfterKingStepC(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations) {
    return AreRepliesAnswered<kInstanceC>(board, file, rank, record, continuations);
}
bool AreBlackRepliesAnsweredAfterKingStepD(TChessboard& board, uint8_t file, uint8_t rank, TSeaSnakeRecord& record,
                                           TSmallSquareList& continuations) {
    return AreRepliesAnswered<kInstanceD>(board, file, rank, record, continuations);
}

// Starts from the tested squares alone and turns to the sea-snake squares if that yields no route
// step.
TWhiteKingRouteMap& BuildWhiteKingRouteMapA(TChessboard& b, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                         const std::shared_ptr<TRouteStepMap>& steps) {
    return BuildRouteMap<IsSquareSafeForWhiteKingA>(b, out, record, steps, false);
}
TWhiteKingRouteMap& BuildWhiteKingRouteMapB(TChessboard& b, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                         const std::shared_ptr<TRouteStepMap>& steps) {
    return BuildRouteMap<IsSquareSafeForWhiteKingB>(b, out, record, steps, false);
}
TWhiteKingRouteMap& BuildWhiteKingRouteMapC(TChessboard& b, TWhiteKingRouteMap& out, TSeaSnakeRecord& record,
                                                         const std::shared_ptr<TRouteStepMap>& steps) {
    return BuildRouteMap<IsSquareSafeForWhiteKingC>(b, out, record, steps, false);
}
// Opens the sea-snake squares from the start, so a missing route step here is final.
TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresA(TChessboard& board, 
TWhiteKingRouteMap& out, TSeaSnakeRecord& record, const std::shared_ptr<TRouteStepMap>& steps) {
    return BuildRouteMap<IsSquareSafeForWhiteKingA>(board, out, record, steps, true);
}
TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresB(TChessboard& board, 
TWhiteKingRouteMap& out, TSeaSnakeRecord& record, const std::shared_ptr<TRouteStepMap>& steps) {
    return BuildRouteMap<IsSquareSafeForWhiteKingB>(board, out, record, steps, true);
}
TWhiteKingRouteMap& BuildWhiteKingRouteMapWithSeaSnakeSquaresC(TChessboard& board, 
TWhiteKingRouteMap& out, TSeaSnakeRecord& record, const std::shared_ptr<TRouteStepMap>& steps) {
    return BuildRouteMap<IsSquareSafeForWhiteKingC>(board, out, record, steps, true);
}

// Returns the stored entry if there is one; otherwise runs the builder for the context's sea-snake
// kind and reads back what it stored. Null means there is no search context or no route step, or
// that the last lookup found nothing.
TWhiteKingRegionCache::TEntryPtr TWhiteKingRegionCache::GetOrBuild(TChessboard& board, uint8_t a, uint8_t b) {
    if (TEntryPtr found = Get(board, a, b)) return found;
    if (!board.m_pSearchContext) return nullptr;
    TSearchContext& ctx = *board.m_pSearchContext;
    // The builder stores its map in this cache itself (built outside the
    // cache's lock); the record's route step tells whether a route exists.
    TWhiteKingRouteMap map;
    // The local map is only the builder's working output and is dropped on return. What lasts is
    // the cache entry and the route step written into the context's record.
    WhiteKingRouteMapBuilderOfKind(ctx.m_chSeaSnakeKind)(board, map, ctx.m_SeaSnake, std::make_shared<TRouteStepMap>());
    if (ctx.m_SeaSnake.m_byKingTarget2 == NO_SQUARE) return nullptr;
    // The builder files its map under the record's two squares, so the lookup uses those and not
    // the arguments.
    return Get(board, ctx.m_SeaSnake.m_bySquare1, ctx.m_SeaSnake.m_bySquare2);
}
