// The sea-snake generator's king phase: the king route map and the region
// of squares the white king may use are brought up to date, the king's
// targets are chosen and recorded per move number, and the king's moves,
// the pawn moves that matter and the pawn phase's saved lists are gathered
// and ordered. Also the phase's small services: the short mate test by
// depth, the pendulum's second square, the checking pawn captures and the
// released pawns' moves. Trial moves go to the next ply slots.
#include <algorithm>
#include <memory>

#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_region.h"
#include "engine/predicates/king_routes.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/route_step_map.h"
#include "engine/sea_snake/sea_snake_candidate_filters.h"
#include "engine/sea_snake/sea_snake_replies.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/move_lists.h"
#include "engine/mate/node_context.h"
#include "engine/mate/quicker_mate.h"
#include "engine/sea_snake/sea_snake_generator.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/predicates/white_king_route_maps.h"
#include "engine/bookkeeping/make_move.h"

using node_support::Context;

namespace sea_snake {

namespace {

// Search flag tested by FollowReleasedPawn, MaybeRefreshRouteMap and KingCandidates; with it set,
// KingCandidates skips ChooseSeaSnakeKingStep and may answer with the released pawns' moves alone.
constexpr int16_t kPhaseFlag = 0x1000;
// Set on a node by the released-pawn step and by ParentRegionCandidates after a black capture.
// MaybeRefreshRouteMap reads it two plies further down, where it forces a new route map.
constexpr int16_t kMark = 0x2000;

// A range test that relies on the numeric order of the piece codes: white codes below the bishop's
// and all codes from COLOUR_BLACK up fail.
bool IsWhiteFigure(uint8_t code) { return code >= (COLOUR_WHITE | KIND_BISHOP) && code < COLOUR_BLACK; }

// Adds m at the end and advances n in place. A duplicate or a full list returns false and leaves
// both untouched. The list is full at NODE_MOVE_LIST_SIZE - 1 moves, so callers that ignore the
// result silently lose what comes after that.
bool AppendUnique(TMove* moves, uint8_t& n, const TMove& m) {
    for (uint8_t i = 0; i < n; ++i)
        if (TMove::IsSameMove(moves[i], m)) return false;
    if (n >= NODE_MOVE_LIST_SIZE - 1) return false;
    moves[n++] = m;
    return true;
}

// These four wrappers give ProbeWithMask plain functions of one signature, one for each search
// depth.
bool LookForQuickerMate5Probe(TChessboard& b) { return LookForQuickerMate5(b); }
bool LookForQuickerMate7Probe(TChessboard& b) { return LookForQuickerMate7(b); }
bool LookForQuickerMate9Probe(TChessboard& b) { return LookForQuickerMate9(b); }
bool LookForQuickerMate11Probe(TChessboard& b) { return LookForQuickerMate11(b); }

// Black's moves that count in the released-pawn test: every legal move
// (evasions in check, a pass in one-colour play) of a piece not frozen.
uint8_t CountMobileBlackMoves(TChessboard& pos) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    uint8_t n = node_support::GenerateBlackReplies(pos, moves, (pos.m_byOneColorPlay & 3) != 0);
    n = pos.FilterLegalBlackMoves(moves, n);
    const TSquareList& frozen = Context(pos).m_FrozenBlackPieces;
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (!frozen.Contains(moves[i].m_byFrom)) ++count;
    return count;
}

// Black's last move was made by a black pawn.
bool WasBlackPawnMove(const TChessboard& b) {
    // The piece is read where it landed, so a promotion does not count: the square then holds the
    // new piece and no longer a pawn.
    return b.m_pParent != nullptr && b.m_LastMove.m_byTo < 64 && b.m_aBoard[b.m_LastMove.m_byTo] == BLACK_PAWN;
}

// True when later undoes earlier, for example 62 to 63 followed by 63 to 62. A promotion on either
// side rules it out, since going back would not restore the pawn.
bool IsReverse(const TMove& later, const TMove& earlier) {
    return later.m_byFrom == earlier.m_byTo && later.m_byTo == earlier.m_byFrom && later.PromotionKind() == 0 &&
           earlier.PromotionKind() == 0;
}

bool HasLegalBlackReply(TChessboard& pos) {
    TMove moves[NODE_MOVE_LIST_SIZE];
    const uint8_t n = node_support::GenerateBlackReplies(pos, moves);
    return pos.FilterLegalBlackMoves(moves, n) != 0;
}

// Stalemate holds; the reply tests below would read "no reply" as lost.
bool IsStalemated(TChessboard& b) { return b.m_chBlackChecker < 0 && !HasLegalBlackReply(b); }

}  // namespace

// Called with Black to move after White took on the square Black had just moved to. Returns 1 when
// Black holds and 0 when Black is lost; blackMove is Black's move before the capture.
uint8_t HasBlackReplyAfterRecapture(TChessboard& b, const TMove& blackMove) {
    if (IsStalemated(b)) return 1;
    // With the checking figure taken back, only the pendulum's swing may be
    // left to Black: lost when every other reply is mated.
    const uint8_t taken = b.m_pParent != nullptr ? b.m_pParent->m_aBoard[b.m_LastMove.m_byTo] : uint8_t(NO_PIECE);
    // The parent's board still shows what stood on the landing square, so this reads the captured
    // piece. Only a captured black piece above a pawn gets the pendulum test; otherwise the
    // general reply test decides alone.
    if ((taken & COLOUR_BLACK) && (taken & KIND_MASK) > KIND_PAWN && AreOtherBlackRepliesMated(b, &Context(b).m_SeaSnake))
        return 0;
    return HasBlackReplyAvoidingShortMate(b, blackMove) ? 1 : 0;
}

// The checking piece still stands: Black's replies are judged against the
// sea-snake plan (Black's last move is read from the parent).
uint8_t HasBlackReplyAfterEvasion(TChessboard& b) {
    if (IsStalemated(b)) return 1;
    return HasBlackReplyEscapingSeaSnake(b) ? 1 : 0;
}

// Returns 1 when White wins shortly, else 0. Odd depths from 1 to 11 go to the mate search of that
// length and return at once; every other depth falls through to the test of White's check evasions
// below.
uint8_t HasShortMateByDepth(TChessboard& b) {
    switch (b.m_shPliesLeft) {
    case 1: return IsMateInOne(b) ? 1 : 0;
    case 3: return IsMateInTwo(b) ? 1 : 0;
    case 5: return ProbeWithMask(b, SH_SEASNAKE, 0, LookForQuickerMate5Probe) ? 1 : 0;
    case 7: return ProbeWithMask(b, SH_SEASNAKE, 0, LookForQuickerMate7Probe) ? 1 : 0;
    case 9: return ProbeWithMask(b, SH_SEASNAKE, 0, LookForQuickerMate9Probe) ? 1 : 0;
    case 11: return ProbeWithMask(b, SH_SEASNAKE, 0, LookForQuickerMate11Probe) ? 1 : 0;
    default: break;
    }
    // White is in check: Black's last move came off a pin (or the piece now
    // stands pinned), so an evasion may leave Black without a good reply.
    const TChessboard* g = Ancestor(b, 2);
    const TMove last = b.m_LastMove;
    // Without a position two plies back or a real last move there is no pin to judge, so the
    // answer is no mate.
    if (g == nullptr || last.m_byFrom > 63 || last.m_byTo > 63) return 0;
    const uint8_t f = last.m_byFrom, t = last.m_byTo, gk = g->BlackKingSquare();
    bool pinned = false;
    // Only a piece that stood on a line with its king can have left a pin. The cross product then
    // tells whether it left that line: from e5 with the king on e8, a move to e3 gives 0*3 == -2*0
    // and stays on it, while a move to c5 gives -2*3 != 0*0 and leaves it.
    if (AreSquaresAligned(f, gk)) {
        const int df = int(FileOf(t)) - int(FileOf(f)), dr = int(RankOf(t)) - int(RankOf(f));
        const int kf = int(FileOf(gk)) - int(FileOf(f)), kr = int(RankOf(gk)) - int(RankOf(f));
        pinned = df * kr != dr * kf && g->IsPinnedToBlackKing(FileOf(f), RankOf(f));
    }
    // Either sign is enough: the move left a pin, or the piece is frozen by one where it now
    // stands. With neither, the evasions are not tried at all.
    if (!pinned && !b.IsBlackPieceFrozenByPin(FileOf(t), RankOf(t))) return 0;
    TMove evasions[NODE_MOVE_LIST_SIZE];
    const uint8_t n = b.GenerateWhiteCheckEvasions(evasions);
    // One evasion after which Black does not hold proves the win. An evasion that cannot be made
    // is passed over and does not count against White.
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        TMove e = evasions[i];
        if (child == nullptr || MakeWhiteMove(*child, e) == MOVE_REFUSED) continue;
        // An evasion landing on t captures the piece Black just moved, so it needs the recapture
        // test; any other evasion leaves that piece standing.
        const uint8_t holds =
            e.m_byTo == t ? HasBlackReplyAfterRecapture(*child, last) : HasBlackReplyAfterEvasion(*child);
        if (holds == 0) return 1;
    }
    return 0;
}

// Returns 1 when no black piece attacks the pendulum's second square, leaving out the pendulum
// piece itself. KingCandidates picks its scoring function by this answer.
uint8_t IsPendulumSecondSquareUncovered(TChessboard& b) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    const uint8_t sq2 = rec.m_bySquare2;
    // With no second square on record the answer is 0, the same as for a covered square.
    if (sq2 > 63) return 0;
    const uint8_t p = FindPendulumSquare(b);
    // When the piece already stands on the second square, or is not found, there is nothing to
    // lift and the board is tested as it is.
    if (p == sq2 || p > 63) return b.IsSquareAttackedByBlack(FileOf(sq2), RankOf(sq2)) ? 0 : 1;
    // The piece is removed on a copy, because its own attack on the second square would otherwise
    // count as cover. Its piece count goes down with it, but never below zero.
    TChessboard lifted = b;
    lifted.m_aBoard[p] = NO_PIECE;
    const uint8_t kind = PieceCountIndexOfKind(rec.m_byPiece & KIND_MASK);
    if (kind != 0xFF && lifted.m_aPieceCounts[kind + 1] > 0) --lifted.m_aPieceCounts[kind + 1];
    return lifted.IsSquareAttackedByBlack(FileOf(sq2), RankOf(sq2)) ? 0 : 1;
}

// Adds White's captures of a black pawn that give check, made by neither the king nor a pawn. Each
// is tried on the board and dropped if an evasion refutes it or leads to a bare repetition.
// Returns the new count; the moves already in the list stay.
uint8_t AppendCheckingPawnCaptures(TChessboard& b, uint8_t count, TMove* moves) {
    TMove all[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateAllWhiteMovesOf(b, all);
    const uint8_t wk = b.WhiteKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const TMove& m = all[i];
        if (m.m_byFrom == wk || b.m_aBoard[m.m_byTo] != BLACK_PAWN || b.m_aBoard[m.m_byFrom] == WHITE_PAWN) continue;
        TChessboard* child = PrepareChild(b);
        TMove played = m;
        if (child == nullptr || MakeWhiteMove(*child, played) == MOVE_REFUSED || child->m_chBlackChecker < 0) continue;
        TMove evasions[NODE_MOVE_LIST_SIZE];
        const uint8_t ne = child->GenerateBlackCheckEvasions(evasions);
        // Stays true until an evasion disproves the capture, so a check with no evasions at all is
        // kept.
        bool kept = true;
        for (uint8_t j = 0; j < ne && kept; ++j) {
            TChessboard* after = PrepareChild(*child);
            if (after == nullptr) break;
            const TMove e = evasions[j];
            // Read from the position before the evasion, since afterwards the landing square holds
            // Black's own piece.
            const bool capture = child->m_aBoard[e.m_byTo] != NO_PIECE;
            const int8_t made = int8_t(MakeBlackMove(*after, evasions[j], false));
            // A negative result drops the capture. Of the remaining results only 1 is followed
            // further; any other value just moves on to the next evasion.
            if (made < 0) kept = false;
            if (made != 1) continue;
            // An evasion that takes something, be it the checker or another piece, is enough to
            // drop the candidate.
            if (capture) {
                kept = false;
                continue;
            }
            // The checker going back with check, answered only by Black's
            // own move back: a repetition, no progress.
            TChessboard* back = PrepareChild(*after);
            // The candidate with its two squares swapped. If it cannot be played, or gives no
            // check, this evasion shows no repetition and the next one is examined.
            TMove retreat{m.m_byTo, m.m_byFrom, 0, 0};
            if (back == nullptr || MakeWhiteMove(*back, retreat) == MOVE_REFUSED || back->m_chBlackChecker < 0) continue;
            TMove answers[NODE_MOVE_LIST_SIZE];
            uint8_t na = back->GenerateBlackCheckEvasions(answers);
            na = back->FilterLegalBlackMoves(answers, na);
            // Exactly one legal answer is required. If the evasion was 62 to 63 and the only
            // answer is 63 to 62, the capture is dropped; with a second answer it stays.
            if (na == 1 && IsReverse(answers[0], e)) kept = false;
        }
        if (kept) AppendUnique(moves, count, m);
    }
    return count;
}

// The map leads from a white piece's square to black pieces, and from each of those to the squares
// White must keep guarded. A move of the white piece is added only if, after it, White still
// attacks each listed square that the black piece can reach. Without a map, n comes back
// unchanged.
uint8_t AppendGuardMapCandidates(TChessboard& b, uint8_t n, TMove* moves, const TSeaSnakeGuardMap* guards,
                                 bool intro) {
    if (guards == nullptr) return n;
    // The map's squares belong to an earlier position, so they are followed through the moves
    // played since. After an introductory line the trace starts from the second move.
    auto trace = [&](uint8_t s) {
        return intro ? TraceSquareForwardFromSecondMove(b, s) : TraceSquareThroughMoveChain(b, s);
    };
    for (const auto& [white, inner] : *guards) {
        const uint8_t from = trace(white);
        if (from > 63) continue;
        TMove pieceMoves[64];
        const uint8_t np = b.GenerateWhitePieceMoves(from, pieceMoves);
        for (uint8_t i = 0; i < np; ++i) {
            TChessboard* child = PrepareChild(b);
            TMove played = pieceMoves[i];
            if (child == nullptr || MakeWhiteMove(*child, played) == MOVE_REFUSED) continue;
            bool accepted = true;
            for (auto it = inner.begin(); it != inner.end() && accepted; ++it) {
                const uint8_t black = it->first;
                // A black piece counts only while it still stands on its original square and was
                // not captured by the trial move; otherwise its listed squares need no guard.
                if (trace(black) != black || !IsBlackPiece(child->m_aBoard[black])) continue;
                TMove blackMoves[64];
                const uint8_t nb = child->GenerateBlackPieceMoves(black, blackMoves);
                const TSmallSquareList& squares = it->second;
                for (uint8_t j = 0; j < squares.m_byCount && accepted; ++j) {
                    const uint8_t q = squares.m_aSquares[j];
                    bool target = false;
                    // A listed square matters only if the black piece can move there now. An
                    // unguarded square out of its reach does not reject the move.
                    for (uint8_t k = 0; k < nb && !target; ++k) target = blackMoves[k].m_byTo == q;
                    uint8_t attacker = NO_SQUARE;
                    if (target && !child->FindWhitePieceAttackingSquare(FileOf(q), RankOf(q), &attacker)) accepted = false;
                }
            }
            if (accepted) AppendUnique(moves, n, pieceMoves[i]);
        }
    }
    return n;
}

namespace {

// Follows a released pawn that left its square along the line of play; 255
// when the entry is given up.
uint8_t FollowReleasedPawn(const TChessboard& b, uint8_t s) {
    // Filled backwards, newest move first: even entries are Black's moves, odd ones White's. For s
    // = 12 with White moves 12 to 20 and later 20 to 28, the search stops at entry 3, and the
    // replay turns 12 into 20 and then 28.
    TMove line[PLY_STACK_SLOTS + 4];
    int n = 0;
    line[n++] = b.m_LastMove;
    const TChessboard* pos = b.m_pParent;
    bool found = false;
    while (!found) {
        // The walk stays inside positions that carry the phase flag. Reaching one without it, or
        // the root, before the departure is found gives the entry up.
        if (pos == nullptr || !(pos->m_shSearchFlags & kPhaseFlag) || pos->m_pParent == nullptr) return NO_SQUARE;
        line[n++] = pos->m_LastMove;
        if (pos->m_LastMove.m_byFrom == s) {
            found = true;
            break;
        }
        const TChessboard* black = pos->m_pParent;
        // Each round adds two moves, so the length is checked here to keep the line inside its
        // array.
        if (black == nullptr || black->m_pParent == nullptr || n >= PLY_STACK_SLOTS - 1) return NO_SQUARE;
        line[n++] = black->m_LastMove;
        // A black piece landed on the square after the last point where the pawn could be
        // confirmed there, so the entry is dropped without telling a capture from a later arrival.
        if (black->m_LastMove.m_byTo == s) return NO_SQUARE;
        pos = black->m_pParent;
    }
    if (line[n - 1].m_byTo > 63) return NO_SQUARE;
    // Replay from the departure (a White move) to the node's last move.
    for (int i = n - 1, white = 1; i >= 0; --i, white ^= 1) {
        // The square moves along with White's moves. A black move onto the current square means
        // the piece was captured, and the entry ends there.
        if (white && line[i].m_byFrom == s)
            s = line[i].m_byTo;
        else if (!white && line[i].m_byTo == s)
            return NO_SQUARE;
    }
    return s;
}

// Black's mobile moves after a white pass (no pass in check).
uint8_t MobileMovesAfterPass(TChessboard& b) {
    TChessboard* child = PrepareChild(b);
    // The value 255 is the largest a uint8_t holds, so without a free slot the caller's comparison
    // with this count lets every move through.
    if (child == nullptr) return 255;
    if (b.m_chWhiteChecker < 0) {
        child->m_shPliesLeft = uint16_t(b.m_shPliesLeft - 1);
        // A pass is written as the king moving from its square to the same square. Other code here
        // tests for equal squares to keep a pass from being read as a capture.
        child->m_LastMove = TMove{b.WhiteKingSquare(), b.WhiteKingSquare(), 0, 0};
        Context(b).m_aSlotDepth[b.m_shPliesLeft] = 0;
    }
    return CountMobileBlackMoves(*child);
}

}  // namespace

// Starts a new list at moves[0], so the caller must not pass a buffer whose contents it still
// needs. Released pieces come first, filtered by how far they restrict Black; then come the moves
// of the listed pieces, filtered only by the black king's flights.
uint8_t AppendBlackPawnSquareCandidates(TChessboard& b, TMove* moves) {
    TSearchContext& ctx = Context(b);
    uint8_t n = 0;
    for (uint8_t i = 0; i < ctx.m_ReleasedWhitePawns.m_byCount; ++i) {
        uint8_t s = ctx.m_ReleasedWhitePawns.m_aSquares[i];
        // A white piece still on the recorded square is used directly. Only when the square holds
        // none is the line of play searched for where the piece went.
        if (!IsWhitePiece(b.m_aBoard[s])) s = FollowReleasedPawn(b, s);
        if (s > 63 || !IsWhitePiece(b.m_aBoard[s])) continue;
        const uint8_t c0 = MobileMovesAfterPass(b);
        TMove pieceMoves[64];
        const uint8_t np = b.GenerateWhitePieceMoves(s, pieceMoves);
        for (uint8_t j = 0; j < np; ++j) {
            const TMove& m = pieceMoves[j];
            // Taking a black piece on a target square is kept without counting Black's replies.
            if (ctx.m_TargetSquares.Contains(m.m_byTo) && IsBlackPiece(b.m_aBoard[m.m_byTo])) {
                AppendUnique(moves, n, m);
                continue;
            }
            TChessboard* child = PrepareChild(b);
            TMove played = m;
            if (child == nullptr || MakeWhiteMove(*child, played) == MOVE_REFUSED) continue;
            // The move must leave Black no more mobile moves than a pass would: with c0 = 5, a
            // move leaving 5 is kept and one leaving 6 is dropped.
            if (CountMobileBlackMoves(*child) <= c0) AppendUnique(moves, n, m);
        }
    }
    // Marks where the listed pieces' moves begin. A move that already stands in the first group is
    // not added again and so escapes the filter below.
    const uint8_t second = n;
    for (uint8_t i = 0; i < ctx.m_ListedWhitePawns.m_byCount; ++i) {
        const uint8_t s = TraceSquareThroughMoveChain(b, ctx.m_ListedWhitePawns.m_aSquares[i]);
        if (s > 63 || !IsWhitePiece(b.m_aBoard[s])) continue;
        TMove pieceMoves[64];
        const uint8_t np = b.GenerateWhitePieceMoves(s, pieceMoves);
        for (uint8_t j = 0; j < np; ++j) AppendUnique(moves, n, pieceMoves[j]);
    }
    // A listed piece's move that opens a flight for a boxed-in black king is
    // removed.
    TChessboard lifted = b;
    // The king is taken off the copy so that its own body shields no square behind it from White's
    // lines.
    lifted.m_aBoard[b.BlackKingSquare()] = NO_PIECE;
    if (n > second && CountBlackKingFlightSquares(lifted) == 0) {
        // The list is closed up in place; kept never runs ahead of i, so no unread move is
        // overwritten. Pieces that do not bear on the king's zone keep all their moves.
        uint8_t kept = second;
        for (uint8_t i = second; i < n; ++i) {
            const TMove m = moves[i];
            if (DoesWhitePieceBearOnBlackKingZone(b, FileOf(m.m_byFrom), RankOf(m.m_byFrom)) &&
                CountBlackKingFlightsAfterMove(b, m) != 0)
                continue;
            moves[kept++] = m;
        }
        n = kept;
    }
    return n;
}

namespace {

// The king route map of the pattern's kind, stored in the region cache.
void RefreshKingRouteMap(TChessboard& b) {
    TSearchContext& ctx = Context(b);
    TWhiteKingRouteMap map;
    auto steps = std::make_shared<TRouteStepMap>();
    // Kind 0 uses builder C, kinds from 2 up use A, and whatever remains uses B.
    if (ctx.m_chSeaSnakeKind == 0)
        BuildWhiteKingRouteMapC(b, map, ctx.m_SeaSnake, steps);
    else if (ctx.m_chSeaSnakeKind >= 2)
        BuildWhiteKingRouteMapA(b, map, ctx.m_SeaSnake, steps);
    else
        BuildWhiteKingRouteMapB(b, map, ctx.m_SeaSnake, steps);
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
    // Without a cache or a second king target there is nowhere to store the map, and the one just
    // built is discarded.
    if (cache == nullptr || ctx.m_SeaSnake.m_byKingTarget2 > 63) return;
    int8_t allowed[64];
    for (int s = 0; s < 64; ++s) allowed[s] = int8_t(map.m_aSquareMap[s]);
    cache->Update(b, allowed, ctx.m_SeaSnake.m_bySquare1, ctx.m_SeaSnake.m_bySquare2, ctx.m_SeaSnake.m_byKingTarget,
                  steps);
}

// 11.1: when the route map is refreshed.
void MaybeRefreshRouteMap(TChessboard& b) {
    const TChessboard* p1 = b.m_pParent;
    if (p1 == nullptr) return;
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    const TChessboard* p2 = p1->m_pParent;
    const uint8_t t = p1->m_LastMove.m_byTo, f = p1->m_LastMove.m_byFrom;
    // The grandparent is the position before White's last move, so a piece on the landing square
    // there was captured. The test t != f keeps a pass from counting.
    const bool whiteCaptured = p2 != nullptr && t < 64 && p2->m_aBoard[t] != NO_PIECE && t != f;
    const bool bFlag = (b.m_shSearchFlags & kPhaseFlag) && whiteCaptured;
    // A missing grandparent counts as carrying the heuristic, so its absence alone does not cause
    // a refresh.
    const bool s2 = p2 == nullptr || (p2->m_nHeuristics & SH_SEASNAKE);
    const bool m2 = p2 != nullptr && (p2->m_shSearchFlags & kMark);
    const uint8_t to = b.m_LastMove.m_byTo;
    const bool pawnMove = WasBlackPawnMove(b);
    const bool ontoAB = to == rec.m_bySquare1 || to == rec.m_bySquare2;
    bool refresh = false;
    bool clearBit = false;
    // A black pawn move to any square other than the pendulum's two always refreshes the map.
    // Other moves, and pawn moves onto those two squares, refresh it only for one of the reasons
    // below.
    if (!pawnMove || ontoAB) {
        if (m2) {
            refresh = clearBit = true;
        } else if (!s2 || bFlag || (p2 != nullptr && f < 64 && p2->m_aBoard[f] == WHITE_PAWN) ||
                   (p2 != nullptr && t < 64 && p2->m_aBoard[t] == BLACK_PAWN)) {
            refresh = true;
        }
        else if (const TSeaSnakeGuardMap* guards = SeaSnakeGuardsOf(b);
                   guards && !guards->empty() && t < 64) {
            // The piece White moved last, followed back to the pattern's
            // position (the second one after an introductory line).
            const bool intro = HasSeaSnakeIntroOf(b);
            // Walks back from the landing square: if the piece went 12 to 28 and then 28 to 36, s
            // runs 36, 28, 12, and 12 is looked up in the map. With an introductory line the walk
            // stops one move earlier, so the first move is not undone.
            uint8_t s = t;
            for (const TChessboard* q = p1; q != nullptr && q->m_pParent != nullptr &&
                                            (!intro || q->m_pParent->m_pParent != nullptr);
                 q = q->m_pParent)
                if (q->m_LastMove.m_byTo == s) s = q->m_LastMove.m_byFrom;
            refresh = guards->count(s) != 0;
        }
    } else {
        refresh = true;
        clearBit = m2;
    }
    if (!refresh) return;
    // Done before the map is built, so that RefreshKingRouteMap works with the cleared bit and the
    // recomputed parameters.
    if (clearBit && (b.m_shBoardFlags & 0x8000)) {
        b.m_shBoardFlags &= uint16_t(~0x8000u);
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    RefreshKingRouteMap(b);
}

// 11.2.4: White in check after taking back a promoted piece.
bool IsCheckAfterPromotionTaken(const TChessboard& b) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    const TChessboard* p1 = b.m_pParent;
    const TChessboard* p2 = Ancestor(b, 2);
    if (rec.m_byMoveCount == 0 || p1 == nullptr || p2 == nullptr) return false;
    const TMove& white = p1->m_LastMove;
    // Direct case: Black's previous move promoted, and White's last move landed on that very
    // square.
    const bool tookPromotion = p2->m_pParent != nullptr && p2->m_LastMove.PromotionKind() != 0 &&
                               p2->m_LastMove.m_byTo == white.m_byTo;
    const TChessboard* p3 = Ancestor(b, 3);
    const TChessboard* p4 = Ancestor(b, 4);
    // Delayed case: White took the promoted piece one move earlier and has since brought the
    // recorded piece back to its return square.
    const bool returned = rec.m_byReturnSquare < 64 && white.m_byTo == rec.m_byReturnSquare &&
                          b.m_aBoard[rec.m_byReturnSquare] == rec.m_byReturnPiece && p3 != nullptr && p4 != nullptr &&
                          p4->m_pParent != nullptr && p4->m_LastMove.PromotionKind() != 0 &&
                          p4->m_LastMove.m_byTo == p3->m_LastMove.m_byTo;
    const TMove& last = b.m_LastMove;
    // Looks at the board before Black's last move. If that move captured something, the position
    // does not qualify, whichever case applies.
    const bool capture = last.m_byFrom != last.m_byTo && p1->m_aBoard[last.m_byTo] != NO_PIECE;
    return (tookPromotion || returned) && !capture;
}

// The box of two squares as FindUnattackedSquareInBox builds it.
void BoxRange(uint8_t a, uint8_t c, int (&files)[2], int (&ranks)[2]) {
    auto range = [](int x, int y, int (&out)[2]) {
        out[0] = std::min(x, y);
        out[1] = std::max(x, y);
        // Equal coordinates would give a box one line wide, so it is widened by one on each side
        // within the board: 4 and 4 become 3 to 5, 0 and 0 become 0 to 1, 7 and 7 become 6 to 7.
        if (x == y) {
            out[0] = std::max(x - 1, 0);
            out[1] = std::min(x + 1, 7);
            if (x == 0) out[1] = 1;
            if (x == 7) out[0] = 6;
        }
    };
    range(FileOf(a), FileOf(c), files);
    range(RankOf(a), RankOf(c), ranks);
}

// 11.3.8: a saved advance is kept when its pawn has a point to it.
bool KeepsSavedAdvance(TChessboard& b, const TMove& m, bool pawnOnRoute) {
    if (pawnOnRoute) return true;
    const int f = FileOf(m.m_byTo), tr = RankOf(m.m_byTo);
    // Looks up the file from the landing square to the first piece met. A black pawn there keeps
    // the advance; any other piece ends the look and leaves the decision to the promotion test.
    // Rank 7 is left out because no pawn can stand there.
    if (tr < 6)
        for (int r = tr + 1; r <= 6; ++r) {
            const uint8_t code = b.m_aBoard[SquareOf(f, r)];
            if (code == NO_PIECE) continue;
            if (code == BLACK_PAWN) return true;
            break;
        }
    const int pawnRank = RankOf(m.m_byFrom);
    // White's remaining moves must suffice to bring the pawn to rank index 6. From rank 3 that
    // takes three: 4 plies give 5/2 = 2 and fail, 5 plies give 3 and pass.
    if ((b.m_shPliesLeft + 1) / 2 < 6 - pawnRank) return false;
    // The whole path up to the last rank must be empty and out of reach of Black's pieces. The
    // king is left out of that capture test, so a square next to it must instead be covered by
    // White.
    for (int r = pawnRank + 1; r <= 7; ++r) {
        const uint8_t s = SquareOf(f, r);
        if (b.m_aBoard[s] != NO_PIECE) return false;
        uint8_t capturer = NO_SQUARE;
        if (b.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &capturer)) return false;
        uint8_t attacker = NO_SQUARE;
        if (KingDistance(s, b.BlackKingSquare()) == 1 && !b.FindWhitePieceAttackingSquare(uint8_t(f), uint8_t(r), &attacker))
            return false;
    }
    return true;
}

// 11.3.9: the first white rook's manoeuvre and its return.
void AppendRookRule(TChessboard& b, TMove* moves, uint8_t& n) {
    const TSeaSnakeRecord& rec = Context(b).m_SeaSnake;
    // The rule applies only to patterns with recorded moves and only while White is not in check.
    if (rec.m_byMoveCount == 0 || b.m_chWhiteChecker >= 0) return;
    uint8_t rook = NO_SQUARE;
    for (uint8_t s = 0; s < 64 && rook == NO_SQUARE; ++s)
        if (b.m_aBoard[s] == (COLOUR_WHITE | KIND_ROOK)) rook = s;
    if (rook == NO_SQUARE) return;
    // The rook manoeuvre (AppendRookManoeuvreMoves): a rook still on the
    // first rank is lifted only where it goes safely and threatens mate.
    if (rook < 7) n = AppendSafeMateThreatsOfWhitePiece(b, rook, n, moves);
    const uint8_t rs = rec.m_byReturnSquare;
    // The return is considered only when the recorded piece is a rook that is not yet back and no
    // white piece occupies its square.
    if (rs > 63 || rec.m_byReturnPiece != (COLOUR_WHITE | KIND_ROOK) || rs == rook || IsWhitePiece(b.m_aBoard[rs]))
        return;
    // This alignment test also guarantees that the stepping loop below ends: without a shared file
    // or rank it could miss rs and run off the board.
    if (FileOf(rs) != FileOf(rook) && RankOf(rs) != RankOf(rook)) return;
    const int df = SignOf(int(FileOf(rs)) - int(FileOf(rook))), dr = SignOf(int(RankOf(rs)) - int(RankOf(rook)));
    // Only the squares in between must be empty; rs itself may hold a black piece. From 3 to 27
    // the step is one rank up, and 11 and 19 are checked.
    for (int f = FileOf(rook) + df, r = RankOf(rook) + dr; SquareOf(f, r) != rs; f += df, r += dr)
        if (b.m_aBoard[SquareOf(f, r)] != NO_PIECE) return;
    if (PassesWhitePinTest(b, rook, rs)) AppendUnique(moves, n, TMove{rook, rs, 0, 0});
}

// Wraps a result the phase stands by, even an empty one after a stop request, as opposed to the {}
// returned when it has nothing to offer.
TPhaseEnd End(uint8_t count, uint8_t mate) { return {true, {count, mate}}; }

// 11.3: the candidates of the king's walk, ordered.
TPhaseEnd KingCandidates(TChessboard& b, uint8_t p, TMove* moves, const TSavedLists& saved,
                         const TWhiteKingRegionEntry* region) {
    TSearchContext& ctx = Context(b);
    const TSeaSnakeRecord& rec = ctx.m_SeaSnake;
    const uint8_t wk = b.WhiteKingSquare(), t0 = rec.m_byKingTarget;
    const uint8_t a = rec.m_bySquare1, sqB = rec.m_bySquare2;
    const bool inCheck = b.m_chWhiteChecker >= 0;
    const bool phase = (b.m_shSearchFlags & kPhaseFlag) != 0;

    // 1. King moves and the moves of the pawns on the listed files.
    uint8_t n = b.GenerateWhitePieceMoves(wk, moves);
    for (uint8_t i = 0; i < ctx.m_byPawnFileSquareCount && i < 10; ++i) {
        // Climbs the file from the listed square in steps of 8 to the first white pawn. If there
        // is none, s passes 63 and the entry is skipped.
        uint8_t s = ctx.m_aPawnFileSquares[i];
        while (s < 64 && b.m_aBoard[s] != WHITE_PAWN) s = uint8_t(s + 8);
        if (s > 63) continue;
        TMove pawnMoves[16];
        const uint8_t np = b.GenerateWhitePieceMoves(s, pawnMoves);
        for (uint8_t j = 0; j < np; ++j) AppendUnique(moves, n, pawnMoves[j]);
    }
    // 2. Manoeuvre data (ChooseKingManoeuvreSquare is built as
    // ChooseSeaSnakeKingStep).
    uint8_t t2Next = NO_SQUARE, pawnOnRoute = 0, m = 0;
    // In this mode m and pawnOnRoute stay 0. The first target then remains the king target, and a
    // saved advance must pass KeepsSavedAdvance on its own merits.
    if (phase) {
        t2Next = region ? uint8_t(region->m_aNextStep[wk]) : NO_SQUARE;
        if (t2Next > 63) t2Next = NO_SQUARE;
    } else {
        m = ChooseSeaSnakeKingStep(b, region, int8_t(p < 64 ? p : -1), &pawnOnRoute, &t2Next);
    }
    // 3. Stop request.
    if (IsStopRequested(b)) return End(0, 0);
    // 4. Saved advances first.
    if ((m || (wk == t0 && p == a && p < 64 && KingDistance(p, wk) >= 2)) && saved.m_byAdvances > 0 && !inCheck &&
        region != nullptr && region->m_aAllowed[wk] != 0 && CanPendulumPieceCheckWhiteKing(b, p) == 0) {
        // Writing restarts at the front, so the king and pawn moves gathered above are replaced:
        // only the saved advances, at most 16, and the saved captures are searched.
        uint8_t k = 0;
        for (uint8_t i = 0; i < saved.m_byAdvances && i < 16; ++i) moves[k++] = saved.m_aAdvances[i];
        for (uint8_t i = 0; i < saved.m_byCaptures; ++i) AppendUnique(moves, k, saved.m_aCaptures[i]);
        return End(k, 0);
    }
    // 5. Released pawns.
    if (phase && !inCheck && t0 < 64 &&
        (wk == t0 || (region && region->m_aPathLength[wk] == -1) ||
         (KingDistance(wk, t0) == 1 && b.IsSquareAttackedByBlack(FileOf(t0), RankOf(t0))))) {
        // If the pendulum piece was not found, its first square stands in for the distance test.
        const uint8_t found = p < 64 ? p : a;
        if (found < 64 && KingDistance(found, wk) >= 2) {
            // A separate buffer is needed because the attempt may yield nothing, and the king's
            // moves already in the list must then survive.
            TMove released[NODE_MOVE_LIST_SIZE];
            uint8_t k = AppendBlackPawnSquareCandidates(b, released);
            if (k > 0) {
                b.m_shSearchFlags = int16_t(b.m_shSearchFlags | kMark);
                for (uint8_t i = 0; i < saved.m_byCaptures; ++i) AppendUnique(released, k, saved.m_aCaptures[i]);
                std::copy(released, released + k, moves);
                return End(k, 0);
            }
        }
    }
    // 6. Target T1, recorded per move number.
    uint8_t t1 = t0;
    if (m) {
        // With a manoeuvre the king heads for the second target if there is one. When that lies
        // two or more steps from the first target and the king is next to the first, the nearby
        // box is searched for an allowed square instead.
        t1 = rec.m_byKingTarget2 < 64 ? rec.m_byKingTarget2 : t0;
        if (t1 < 64 && t0 < 64 && KingDistance(t1, t0) >= 2 && KingDistance(wk, t0) == 1 && region) {
            int files[2], ranks[2];
            BoxRange(wk, t0, files, ranks);
            bool found = false;
            // With the king on 4 and the target on 12 the box is files 3 to 5, ranks 0 to 1. Both
            // occupied ends are skipped and the first allowed square wins; if there is none, the
            // second target stays.
            for (int f = files[0]; f <= files[1] && !found; ++f)
                for (int r = ranks[0]; r <= ranks[1] && !found; ++r) {
                    const uint8_t s = SquareOf(f, r);
                    if (s != wk && s != t0 && region->m_aAllowed[s] > 0) {
                        t1 = s;
                        found = true;
                    }
                }
        }
    }
    // Indexed by half the plies left. ParentRegionCandidates adds one to its own half, so at 14
    // plies it reads entry 8, the one written here at 16.
    ctx.m_aKingTargetByMove[(b.m_shPliesLeft / 2) % (PLY_STACK_SLOTS / 2)] = t1;
    // 7. Second square T2.
    uint8_t t2 = t2Next;
    // The second target follows the swing: from square 2 the king goes back to its target, and
    // from the target it goes to square 2 if square 1 is empty. Elsewhere the precomputed next
    // step is used.
    if (wk == sqB)
        t2 = t0;
    else if (wk == t0)
        t2 = (a < 64 && b.m_aBoard[a] == NO_PIECE) ? sqB : t2Next;
    // 8. The lists that join the king's moves.
    if (WasBlackPawnMove(b)) n = AppendCheckingPawnCaptures(b, n, moves);
    if (b.m_shPliesLeft >= 14)
        n = AppendGuardMapCandidates(b, n, moves, SeaSnakeGuardsOf(b),
                                     HasSeaSnakeIntroOf(b));
    // Duplicates of moves already gathered are filtered out. The list has a fixed capacity, so
    // lists added earlier have the better claim to room.
    for (uint8_t i = 0; i < saved.m_byCaptures; ++i) AppendUnique(moves, n, saved.m_aCaptures[i]);
    for (uint8_t i = 0; i < saved.m_byFigureCaptures; ++i) AppendUnique(moves, n, saved.m_aFigureCaptures[i]);
    if (saved.m_bRookMove) AppendUnique(moves, n, saved.m_RookMove);
    for (uint8_t i = 0; i < saved.m_byAdvances; ++i)
        if (KeepsSavedAdvance(b, saved.m_aAdvances[i], pawnOnRoute != 0)) AppendUnique(moves, n, saved.m_aAdvances[i]);
    // 9. Rook rule.
    AppendRookRule(b, moves, n);
    // 10. Ordering region: the region, else the squares safe for the king.
    int8_t local[64];
    const int8_t* order = region ? region->m_aAllowed : local;
    if (!region) {
        // The record is const here, so the safety test works on a copy, and the same copy serves
        // all 64 squares.
        TSeaSnakeRecord copy = rec;
        for (int s = 0; s < 64; ++s) {
            TSmallSquareList continuations{};
            continuations.Clear();
            // The attack test comes first and spares attacked squares the costlier safety test. A
            // square scores 1 only when that test returns exactly 1.
            local[s] = !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) &&
                               IsSquareSafeForWhiteKingC(b, FileOf(s), RankOf(s), copy, continuations, nullptr) == 1
                           ? 1
                           : 0;
        }
    }
    // 11. Scoring and sorting.
    if (IsPendulumSecondSquareUncovered(b))
        ScoreSeaSnakeCandidates(b, n, moves, t1, t0, t2, order);
    else
        ScoreSeaSnakeCandidatesCovered(b, n, moves, t1, t0, t2, order);
    return End(n, 0);
}

// 11.4: the parent's region.
TPhaseEnd ParentRegionCandidates(TChessboard& b, TMove* moves) {
    TSearchContext& ctx = Context(b);
    const TSeaSnakeRecord& rec = ctx.m_SeaSnake;
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
    if (cache == nullptr || b.m_pParent == nullptr) return {};
    // The lookup may grow the parent's region with searches of its own: the
    // node and the quicker-mate bookkeeping are kept as they were.
    const TChessboard node = b;
    const int16_t skipped = ctx.m_shQuickerMateSkippedMoves, extra = ctx.m_shQuickerMateExtraMoves;
    // If more than one ply was dropped between parent and node, for example 16 and 13, the lookup
    // runs with both counters at zero. They are put back afterwards in either case.
    if (b.m_pParent->m_shPliesLeft > b.m_shPliesLeft + 1) ctx.m_shQuickerMateSkippedMoves = ctx.m_shQuickerMateExtraMoves = 0;
    const TWhiteKingRegionCache::TEntryPtr region = cache->Get(*b.m_pParent, rec.m_bySquare1, rec.m_bySquare2);
    // The whole node is restored before it is read again, so the lookup's searches leave no trace
    // in its board, flags or depth.
    b = node;
    ctx.m_shQuickerMateSkippedMoves = skipped;
    ctx.m_shQuickerMateExtraMoves = extra;
    const uint8_t wk = b.WhiteKingSquare();
    // The region describes the position before Black's check, and it helps only if it allows the
    // square the king stands on.
    if (!region || region->m_aAllowed[wk] == 0) return {};
    const TMove& last = b.m_LastMove;
    if (last.m_byFrom != last.m_byTo && b.m_pParent->m_aBoard[last.m_byTo] != NO_PIECE)
        b.m_shSearchFlags = int16_t(b.m_shSearchFlags | kMark);
    // ListWhiteMovesTestingBlackReplies: the evasions that every black reply
    // loses to (the quicker-mate search after each), a non-repeating return
    // of Black's last move excepted.
    const uint8_t n = ListWhiteMovesWithAllRepliesMatedDeep(b, moves);
    // With 13 plies or fewer the evasions are returned in the order they were found, without
    // scoring.
    if (b.m_shPliesLeft <= 13) return End(n, 0);
    const uint8_t t0 = rec.m_byKingTarget;
    uint8_t t1 = ctx.m_aKingTargetByMove[(b.m_shPliesLeft / 2 + 1) % (PLY_STACK_SLOTS / 2)];
    // A king already on the recorded target is steered back to the pattern's main one.
    if (wk == t1) t1 = t0;
    ScoreSeaSnakeCandidates(b, n, moves, t1, t0, NO_SQUARE, region->m_aAllowed);
    return End(n, 0);
}

}  // namespace

// The route map must come first, because the region lookup reads the cache that it updates. After
// that the sources are tried in turn: the node's own region, the grandparent's, and, only in
// check, a run without a region or the parent's region.
TPhaseEnd RunKingPhase(TChessboard& b, uint8_t p, TMove* moves, const TSavedLists& saved) {
    TSearchContext& ctx = Context(b);
    const TSeaSnakeRecord& rec = ctx.m_SeaSnake;
    const bool root = b.m_pParent == nullptr;
    // 1. Route map.
    if (!root) MaybeRefreshRouteMap(b);
    // 2. Region.
    TWhiteKingRegionCache* cache = ProblemWhiteKingRegionCache(b);
    // Holds the entry for the whole call; KingCandidates gets only the bare pointer, so this owner
    // must outlive it.
    TWhiteKingRegionCache::TEntryPtr region;
    if (cache) {
        const TChessboard* p1 = b.m_pParent;
        const TChessboard* p2 = Ancestor(b, 2);
        const TChessboard* p3 = Ancestor(b, 3);
        const bool tookFigure = p1 != nullptr && b.m_LastMove.m_byTo < 64 && IsWhiteFigure(p1->m_aBoard[b.m_LastMove.m_byTo]);
        // Both sides' last moves undo their previous ones, which brings an earlier position back.
        // This case, like the loss of a white figure, may build a region where other nodes only
        // look one up.
        const bool reversing = rec.m_byMoveCount != 0 && p2 != nullptr && p3 != nullptr && p2->m_pParent != nullptr &&
                               IsReverse(b.m_LastMove, p2->m_LastMove) && IsReverse(p1->m_LastMove, p3->m_LastMove);
        region = tookFigure || reversing ? cache->GetOrBuild(b, rec.m_bySquare1, rec.m_bySquare2)
                                         : cache->Get(b, rec.m_bySquare1, rec.m_bySquare2);
    }
    // The root always goes on, if need be without a region; KingCandidates then works out the safe
    // squares itself. Past this point a parent is certain to exist.
    if (region || root) return KingCandidates(b, p, moves, saved, region.get());
    TChessboard* grand = b.m_pParent->m_pParent;
    const uint8_t to = b.m_LastMove.m_byTo;
    const bool pawnMove = WasBlackPawnMove(b);
    // A black pawn moving onto one of the pendulum's squares, or moving right after the white king
    // stepped onto the second, lets the region from before White's last move serve here.
    if (cache && grand != nullptr &&
        ((pawnMove && (to == rec.m_bySquare1 || to == rec.m_bySquare2)) ||
         (b.WhiteKingSquare() == rec.m_bySquare2 && pawnMove && b.m_pParent->m_LastMove.m_byTo == rec.m_bySquare2))) {
        region = cache->Get(*grand, rec.m_bySquare1, rec.m_bySquare2);
        if (region) return KingCandidates(b, p, moves, saved, region.get());
    }
    // Without a check and without a region the phase offers nothing, and both remaining steps can
    // rely on White being in check.
    if (b.m_chWhiteChecker < 0) return {};
    // The cheap pattern test comes first, so the mate search runs only after a promoted piece was
    // taken.
    if (IsCheckAfterPromotionTaken(b) && HasShortMateByDepth(b) == 1) return KingCandidates(b, p, moves, saved, nullptr);
    return ParentRegionCandidates(b, moves);
}

}  // namespace sea_snake
