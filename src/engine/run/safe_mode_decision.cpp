/*
 * Switches a solve's safe mode on when tests of material, mobility and king position at the start
 * position call for it. DecideSafeMode runs its steps in a fixed order and the first step that
 * returns settles the answer, so moving a step changes results. The counting helpers get their
 * lists by playing moves or a white pass on child boards and collecting the squares men can leave.
 * The board's heuristic mask and its derived parameters are shared state: one step may rewrite
 * them, and the steps after it read the new values.
 */
#include "engine/run/safe_mode_decision.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/black_mobility.h"
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/pin_lines.h"
#include "engine/sea_snake/sea_snake_analysis.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/mate_search.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

using core::detail::OnBoard;
using core::detail::PlayOnChild;
using core::detail::PlayWhitePass;
using core::detail::Side;
using namespace material;

namespace {

uint8_t Kind(uint8_t code) { return code & KIND_MASK; }
bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
// The flag bits under BF_EDGE_DISTANCE are all zero exactly when this answers true.
bool KingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }

bool ListHolds(const TSquareList& list, const TChessboard& b, uint8_t code) {
    for (uint8_t i = 0; i < list.m_byCount; ++i)
        if (b.m_aBoard[list.m_aSquares[i]] == code) return true;
    return false;
}
// Gives the first match in list order, or NO_SQUARE when no listed man has this code; callers must
// test for that before using the result as an index.
uint8_t FirstOf(const TSquareList& list, const TChessboard& b, uint8_t code) {
    for (uint8_t i = 0; i < list.m_byCount; ++i)
        if (b.m_aBoard[list.m_aSquares[i]] == code) return list.m_aSquares[i];
    return NO_SQUARE;
}
// Does nothing when the square is not listed. The order of the list is not kept, so no caller may
// rely on it afterwards.
void Remove(TSquareList& list, uint8_t square) {
    for (uint8_t i = 0; i < list.m_byCount; ++i)
        if (list.m_aSquares[i] == square) {
            // The last entry fills the gap: removing 5 from {5, 9, 12} leaves {12, 9}.
            list.m_aSquares[i] = list.m_aSquares[--list.m_byCount];
            return;
        }
}
bool OnBoardDlfuList(const TChessboard& b, uint8_t square) {
    for (const uint8_t s : b.m_aDLFUBoardSquares)
        if (s == square) return true;
    return false;
}

// A black pawn that can run: the square below it empty, no white man to take
// on either side below, and two more black pawns behind it on its file before
// any white pawn.
bool HasRunningBlackPawnColumn(const TChessboard& b) {
    // Pawns stand on squares 8 to 55 only, which also keeps s - 8 on the board. With black pawns
    // on 27, 35 and 43, square 19 empty and no white man on 18 or 20, the pawn on 27 has two
    // behind it and the answer is true.
    for (uint8_t s = 8; s < 56; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN || b.m_aBoard[s - 8] != NO_PIECE) continue;
        const int f = FileOf(s), r = RankOf(s);
        bool taker = false;
        // OnBoard comes first in the test, so a pawn on an edge file never reads a square off the
        // board.
        for (const int df : {-1, 1}) taker = taker || (OnBoard(f + df, r - 1) && IsWhite(b.m_aBoard[SquareOf(f + df, r - 1)]));
        if (taker) continue;
        int behind = 0;
        // Black pawns move down the ranks, so "behind" means higher ranks. Pieces other than a
        // white pawn neither stop the count nor add to it.
        for (int q = r + 1; q < 8; ++q) {
            const uint8_t c = b.m_aBoard[SquareOf(f, q)];
            if (c == WHITE_PAWN) break;
            behind += c == BLACK_PAWN;
        }
        if (behind >= 2) return true;
    }
    return false;
}

// The single movable black figure swings as a sea-snake pendulum that
// White's men cannot stop. The figure-unblock rule is off for the test: it
// would tie down the very figure that swings.
bool IsSingleBlackFigureSeaSnake(TChessboard& b) {
    // Both values are saved because the test changes them on the caller's board. They are put back
    // before AnalyseSeaSnakeWhitePieces, so only the pendulum analysis runs with the rule off.
    const uint32_t mask = b.m_nHeuristics, params = b.m_nHeurParams;
    b.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    // The parameters are recomputed right after the mask changes, so that the two agree during the
    // analysis.
    b.m_nHeurParams = ComputeHeurParams(b);
    TSquareList figures{};
    TSmallSquareList busy{}, second{}, pawnTests{}, moved{}, figureTests{}, fixedPawns{};
    int8_t count = 0;
    // The record and the two lists, busy and second, carry the result over to the analysis of
    // White's men; the other lists are not read again here.
    TSeaSnakeRecord record = AnalyseSeaSnakePendulum(b, figures, busy, second, pawnTests, moved, figureTests, count);
    b.m_nHeuristics = mask;
    b.m_nHeurParams = params;
    std::map<uint8_t, TSmallSquareList> targets;
    std::vector<TSeaSnakeRoute> routes;
    return AnalyseSeaSnakeWhitePieces(b, record, busy, second, fixedPawns, targets, routes);
}
// Black's fewest pieces with a usable move after a quiet White move.
uint8_t MinBlackFigureMobility(TChessboard& b) { return MinBlackPiecesWithSafeMoveAfterWhiteMove(b); }
// The key white rook on the black king's edge line: safe when at most one
// man attacks the squares beside the king's corners.
bool IsKeyEdgeRookUnopposed(TChessboard& b, const TSearchContextData& c, const TSquareList& active) {
    // Both squares come from the context and may hold no square at all. The key is tested against
    // 64 before the board is indexed with it, and the edge test below answers false for such a
    // blocker.
    const uint8_t key = c.m_byKeyWhiteFigureSquare, blocker = c.m_byKeyPinnedSquare, bk = b.BlackKingSquare();
    auto edge = [](uint8_t s) { return s < 64 && (FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7); };
    if (!(b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) || !KingOnEdge(b) || key >= 64 || b.m_aBoard[key] != WHITE_ROOK ||
        !edge(key) || !edge(blocker) || (FileOf(key) != FileOf(bk) && RankOf(key) != RankOf(bk)))
        return false;
    // The king's neighbours on the second and seventh lines of its edge.
    TSmallSquareList targets;
    // A black king on file 2, rank 0 gives one target, file 1 on rank 0. In the corner at file 0,
    // rank 0 it gives two, file 1 on rank 0 and rank 1 on file 0. On file 4, rank 0 there is none,
    // so no attacker is counted and the answer is true.
    targets.Clear();
    const int kf = FileOf(bk), kr = RankOf(bk);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const bool besideCorner = ((kr == 0 || kr == 7) && r == kr && (f == 1 || f == 6)) ||
                                      ((kf == 0 || kf == 7) && f == kf && (r == 1 || r == 6));
            if (besideCorner) targets.AddUnique(SquareOf(f, r));
        }
    int attackers = 0;
    for (uint8_t i = 0; i < active.m_byCount; ++i)
        for (uint8_t j = 0; j < targets.m_byCount; ++j)
            if (DoesPieceAttackSquare(b, targets.m_aSquares[j], active.m_aSquares[i])) {
                // A man is counted once however many targets it attacks, hence the break.
                ++attackers;
                break;
            }
    return attackers < 2;
}

// Which rule step 4.5 goes on to. Safe is just the starting value; step 4.5 replaces it on entry,
// and the answer itself is given through the safe() calls.
enum class Next { Safe, KingRule, BishopRule };

}  // namespace

// With Black to move the moves are generated on the board itself, otherwise on a child after a
// white null move. A man with several moves is listed once, at the place of its first move.
uint8_t ListMovableBlackMen(TChessboard& b, TSmallSquareList& out) {
    out.Clear();
    TChessboard* at = &b;
    if (b.IsWhiteToMove()) {
        at = PrepareChild(b);
        // When no child is at hand or the null move is refused, the list stays empty and the
        // caller sees no movable black men.
        if (at == nullptr || !MakeWhiteNullMove(*at)) return 0;
    }
    TMove moves[256];
    const uint8_t n = GenerateLegalBlackMoves(*at, moves);
    for (uint8_t i = 0; i < n; ++i) out.AddUnique(moves[i].m_byFrom);
    return out.m_byCount;
}

namespace {

// Black men (pawns and king among them) that pass `test` after a white pass.
// The pass is made in check too: a black man giving check then counts at
// once, since it could take the king.
template <class Test>
uint8_t CountBlackMenAfterPass(TChessboard& b, TSmallSquareList* out, Test test) {
    // The list is cleared before the pass is tried, so a failed pass leaves it empty together with
    // the answer 0.
    if (out != nullptr) out->Clear();
    TChessboard* at = &b;
    if (b.IsWhiteToMove()) {
        at = PlayWhitePass(b);
        if (at == nullptr) return 0;
    }
    // Only a pass made here can leave White in check with Black to move, so a board that already
    // had Black to move never takes the shortcut.
    const bool inCheck = at != &b && b.m_chWhiteChecker >= 0;
    const uint8_t wk = at->WhiteKingSquare();
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlack(at->m_aBoard[s])) continue;
        if (!((inCheck && DoesPieceAttackSquare(*at, wk, s)) || test(*at, s))) continue;
        ++count;
        if (out != nullptr) out->AddUnique(s);
    }
    return count;
}

// Generates the moves of one man and filters them in the same buffer. A queen has at most 27
// moves, so 32 entries are enough for any man.
bool HasLegalBlackMove(TChessboard& b, uint8_t s) {
    TMove moves[32];
    return b.FilterLegalBlackMoves(moves, b.GenerateBlackPieceMoves(s, moves)) > 0;
}

}  // namespace

// The callee is given a list in every case; the local one takes the squares when the caller wants
// only the count.
uint8_t CountMovableBlackMenNarrow(TChessboard& b, TSmallSquareList* out) {
    TSmallSquareList local{};
    TSmallSquareList& list = out != nullptr ? *out : local;
    list.Clear();
    return ListBlackPiecesWithMateFreeMove(b, &list);
}

// The king is held to legal moves because its raw moves include steps onto attacked squares, which
// would count a king that cannot move. For the other men raw moves are enough, so a pinned man
// counts.
uint8_t CountMovableBlackMenWide(TChessboard& b, TSmallSquareList* out) {
    return CountBlackMenAfterPass(b, out, [](TChessboard& at, uint8_t s) {
        if (at.m_aBoard[s] == BLACK_KING) return HasLegalBlackMove(at, s);
        TMove moves[32];
        return at.GenerateBlackPieceMoves(s, moves) > 0;
    });
}

// Differs from ListMovableBlackMen when White is in check: the checking man is then counted even
// if it has no legal move.
uint8_t CountMovableBlackMenKeyTest(TChessboard& b, TSmallSquareList* out) {
    return CountBlackMenAfterPass(b, out, HasLegalBlackMove);
}

// Plays moves on a child until one is accepted for a man. ListActiveWhiteMen asks for legality
// alone, so it can list men that are missing here.
uint8_t ListActiveWhiteMenKeyTest(TChessboard& b, TSquareList& out) {
    out.Clear();
    if (!b.IsWhiteToMove()) return 0;
    TMove moves[256];
    const uint8_t n = CollectLegalMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        // A man already listed needs no further trial, which saves playing its other moves.
        if (out.Contains(moves[i].m_byFrom)) continue;
        uint8_t result = MOVE_REFUSED;
        if (PlayOnChild<Side::White>(b, moves[i], result) != nullptr) out.AddUnique(moves[i].m_byFrom);
    }
    return out.m_byCount;
}

uint8_t ListActiveWhiteMen(TChessboard& b, TSquareList& out) {
    out.Clear();
    if (!b.IsWhiteToMove()) return 0;
    TMove moves[256];
    const uint8_t n = CollectLegalMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) out.AddUnique(moves[i].m_byFrom);
    return out.m_byCount;
}

// Three plies are the least a mate in two needs: White, Black, White. The first white move that
// passes ends the search.
bool HasWhiteMateInTwoIgnoringChecks(TChessboard& b) {
    if (!b.IsWhiteToMove() || b.m_shPliesLeft < 3) return false;
    TMove moves[256];
    const uint8_t n = CollectLegalMoves(b, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = PrepareChild(b);
        if (child == nullptr || MakeWhiteMoveForGui(*child, moves[i]) == 0) continue;
        TMove replies[256];
        const uint8_t m = GenerateLegalBlackMoves(*child, replies);
        // No reply means mate if Black stands in check and stalemate otherwise; after stalemate
        // the next white move is tried.
        if (m == 0) {
            if (child->m_chBlackChecker >= 0) return true;
            continue;
        }
        // The move holds until a reply refutes it. Replies that check White are passed over, so a
        // move to which Black has only checking replies holds as well.
        bool holds = true;
        for (uint8_t j = 0; j < m && holds; ++j) {
            TChessboard* grand = PrepareChild(*child);
            if (grand == nullptr) {
                holds = false;
                break;
            }
            // Result 0 skips the reply, while 255 counts against the white move, just as a missing
            // child board does above.
            const uint8_t made = MakeBlackMove(*grand, replies[j], true);
            if (made == 0) continue;
            if (made == 255) holds = false;
            else if (grand->m_chWhiteChecker < 0 && !IsMateInOne(*grand)) holds = false;
        }
        if (holds) return true;
    }
    return false;
}

// Walks the squares the bishop could reach, turning at squares no white pawn takes on. The visited
// list is shared by all levels of the recursion; it stops the walk from circling between two
// squares and must not be cleared between calls.
bool IsBishopRegionCoveredByWhitePawns(const TChessboard& b, uint8_t s, TSquareList* visited) {
    TSquareList own{};
    if (visited == nullptr) {
        own.Clear();
        visited = &own;
    }
    visited->AddUnique(s);
    auto pawnTakes = [&](int f, int r) { return IsSquareCapturableByWhitePawn(b, int8_t(f), int8_t(r)); };
    static constexpr int kDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& d : kDirs) {
        const int df = FileOf(s) + d[0], dr = RankOf(s) + d[1];
        if (!OnBoard(df, dr)) continue;
        const uint8_t dsq = SquareOf(df, dr), dc = b.m_aBoard[dsq];
        // A black man next to the bishop shuts this diagonal, and a square already visited is not
        // tried again.
        if (IsBlack(dc) || visited->Contains(dsq)) continue;
        visited->AddUnique(dsq);
        if (IsWhite(dc)) {
            // One white figure other than a pawn or king within reach makes the whole answer
            // false.
            if (Kind(dc) != KIND_PAWN && Kind(dc) != KIND_KING) return false;
            // A man here that a white pawn protects closes the diagonal, so nothing beyond it is
            // looked at. Without that protection the bishop could take it and go on, so the ray
            // behind it is checked too.
            if (pawnTakes(df, dr)) continue;
        }
        // The ray beyond d, up to the first black man.
        for (int f = df + d[0], r = dr + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t q = SquareOf(f, r), qc = b.m_aBoard[q];
            if (IsBlack(qc)) break;
            visited->AddUnique(q);
            if (IsWhite(qc)) {
                if (Kind(qc) != KIND_PAWN && Kind(qc) != KIND_KING) return false;
                if (!pawnTakes(f, r)) return false;
                break;
            }
            // From file 2, rank 2 in direction (1, 1) the first square is (3, 3). The squares from
            // (4, 4) on must each be covered by a white pawn until a man stops the ray; one
            // uncovered square answers false.
            if (!pawnTakes(f, r)) return false;
        }
        // The first square is allowed to be uncovered, but the bishop could then turn there, so
        // its own diagonals must pass the same test.
        if (!pawnTakes(df, dr) && !IsBishopRegionCoveredByWhitePawns(b, dsq, visited)) return false;
    }
    return true;
}

// A false answer also covers a problem without a safe mode field and one whose safe mode was
// already on, so it does not mean that the mode is off.
bool DecideSafeMode(TChessboard& b, bool seaSnake, TTrialCache* cache) {
    bool* const safeMode = RelaxationFieldsOf(b).m_pSafeMode;
    // Fewer than 13 plies, which is less than a mate in seven, never switch the mode on.
    if (safeMode == nullptr || *safeMode || b.m_shPliesLeft < 13) return false;
    TSearchContext& c = *b.m_pSearchContext;
    const uint8_t* pc = b.m_aPieceCounts;
    // This copy holds the mask as it was on entry. Step 4.4 may change the board's mask, which is
    // why the later steps read b.m_nHeuristics again.
    const uint32_t mask = b.m_nHeuristics;
    const int W = Material(b, 0), B = Material(b, 1), wf = WhiteFigures(b), bf = BlackFigures(b);
    auto safe = [&] {
        *safeMode = true;
        return true;
    };

    // 2. A sea snake: safe unless Black has pieces of its own to bring or a
    // pawn column that runs.
    if ((mask & SH_SEASNAKE) || seaSnake) {
        // A sea snake settles the question either way; none of the later steps is tried when this
        // returns false.
        if (c.m_SeaSnakeMovedBlackPieces.m_byCount != 0 || HasRunningBlackPawnColumn(b)) return false;
        return safe();
    }
    // 3. Material patterns.
    if (pc[PC_WP] == 1 && wf == 0) return false;
    // This comes after the test for a lone white pawn, so that case answers false even with the
    // sweeping rook rule set.
    if (mask & SH_SWEEPINGWHITEROOK) return safe();
    // The comparison is strict: Black's 3 against White's 7 passes since 6 < 7, while 3 against 6
    // does not.
    if (pc[PC_BP] == 0 && bf == 1 && 2 * B < W) return safe();

    // In check the whole of step 4 is skipped, and step 5 expects one more black man, because the
    // checker is counted after the pass.
    const bool whiteInCheck = b.m_chWhiteChecker >= 0;
    const uint8_t bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
    if (!whiteInCheck) {
        TSmallSquareList movable;
        const uint8_t N = ListMovableBlackMen(b, movable);
        TSquareList active;
        int M = ListActiveWhiteMen(b, active);
        // Without a movable black man the square is NO_SQUARE and the code NO_PIECE, so the tests
        // on firstCode below never index the board out of range.
        const uint8_t first = N > 0 ? movable.m_aSquares[0] : NO_SQUARE;
        const uint8_t firstCode = first < 64 ? b.m_aBoard[first] : uint8_t(NO_PIECE);
        // 4.1 The one movable black figure swinging as a pendulum.
        if (N == 1 && M >= 1 && active.Contains(wk) && Kind(firstCode) != KIND_KING && Kind(firstCode) != KIND_PAWN &&
            !ListHolds(active, b, WHITE_PAWN) && IsSingleBlackFigureSeaSnake(b))
            return safe();
        // 4.2
        if ((mask & SH_DONTLETFIGUREUNBLOCK) && N > 0 && OnBoardDlfuList(b, first) && ListHolds(active, b, WHITE_PAWN))
            return false;
        // 4.3 The key figure is not one of the men White may use.
        if ((mask & SH_KEYWHITEFIGURE) && active.Contains(c.m_byKeyWhiteFigureSquare)) {
            // The key figure must go before q is read. The later steps thus count only White's
            // other men; with the key figure and the king active, q is 1.
            Remove(active, c.m_byKeyWhiteFigureSquare);
            --M;
        }
        const int q = active.m_byCount;
        Next next = Next::Safe;
        bool step5 = true;
        // 4.4 White behind in material.
        if (W < B) {
            if (N == 1 && (mask & SH_DONTLETFIGUREUNBLOCK) && c.m_byDLFUCount < 8 && MinBlackFigureMobility(b) == 0 &&
                Kind(firstCode) != KIND_KING && !OnBoardDlfuList(b, first) &&
                !(Kind(firstCode) == KIND_PAWN && !c.m_bDLFUHasBlackPawn && b.m_pParent != nullptr)) {
                // The square stays on the list even when the cache is null or the pruning answers
                // other than 0; only the change of king rules below depends on them.
                const uint8_t index = AddDontLetFigureUnblockSquareUpdatingParams(b, first);
                if (index != 0xFF && cache != nullptr && PruneDontLetFigureUnblockSquares(b, index, cache) == 0) {
                    // The edge rule replaces the surrounded and extended-edge rules together, so
                    // that they are not in force at once. The change stays on the board even if no
                    // later step switches safe mode on.
                    b.m_nHeuristics = (b.m_nHeuristics & ~uint32_t(SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE)) |
                                      SH_KEEPKINGONTHEEDGE;
                    c.m_bKeepKingOnEdgeStrict = true;
                    c.m_bKeepKingOnEdgeAlmostStrict = true;
                    // The parameters follow from the mask and must be renewed after it changed,
                    // since the later steps make moves on this board.
                    b.m_nHeurParams = ComputeHeurParams(b);
                }
            }
            if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && B >= 4 * W && N >= 6) {
                if (wf == 1) return safe();
                step5 = false;
            }
        }
        // 4.5 Few men move at all.
        if (step5 && N < 2 && M < 3) {
            // The bishop rule is the default. A movable queen, rook or king of White's leads to
            // the king rule instead, with exceptions when the king is the one that moves.
            next = Next::BishopRule;
            if (N == 1 && (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && OnBoardDlfuList(b, first)) {
                bool pins = false;
                // With two active men, one of them must be a line piece pinning a black man other
                // than a pawn. With fewer than two, the listed square alone is enough.
                if (q == 2)
                    for (int i = 0; i < 2 && !pins; ++i) {
                        const uint8_t s = active.m_aSquares[i], k = Kind(b.m_aBoard[s]);
                        if (k != KIND_BISHOP && k != KIND_ROOK && k != KIND_QUEEN) continue;
                        const uint8_t pinned = FindBlackPiecePinnedBy(b, s);
                        pins = pinned != 0 && pinned < 64 && Kind(b.m_aBoard[pinned]) != KIND_PAWN;
                    }
                if (q < 2 || pins) return safe();
            }
            if (ListHolds(active, b, WHITE_QUEEN) || ListHolds(active, b, WHITE_ROOK)) {
                next = Next::KingRule;
            } else if (active.Contains(wk)) {
                next = Next::KingRule;
                // Kings two apart with no flight for Black keep the bishop rule.
                if (q >= 2 && KingDistance(wk, bk) == 2 && CountBlackKingFlightSquares(b) == 0) {
                    next = Next::BishopRule;
                } else {
                    int whiteNear = 0;
                    for (int df = -1; df <= 1; ++df)
                        for (int dr = -1; dr <= 1; ++dr) {
                            const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
                            // The black king's own square lies in this block but adds nothing,
                            // since only white men are counted.
                            whiteNear += OnBoard(f, r) && IsWhite(b.m_aBoard[SquareOf(f, r)]);
                        }
                    if (whiteNear + CountBlackPiecesAroundBlackKing(b) > 5 && pc[PC_BB] == 1 && bf == 1 &&
                        pc[PC_WN] == 1 && wf == 1)
                        next = Next::BishopRule;
                }
            }
            if (next == Next::BishopRule) {
                if (N == 1 && firstCode == BLACK_BISHOP) {
                    // If Black's only mover is a bishop and White has no bishop to move, nothing
                    // more has to be tried.
                    const uint8_t bishop = FirstOf(active, b, WHITE_BISHOP);
                    if (bishop == NO_SQUARE) return safe();
                    // A bishop region left open by the pawns leads to a trial of White's bishop
                    // moves, unless the bishop is White's one active man.
                    if (q != 1 && !IsBishopRegionCoveredByWhitePawns(b, first)) {
                        TMove moves[64];
                        const uint8_t n = b.FilterLegalWhiteMoves(moves, b.GenerateWhitePieceMoves(bishop, moves));
                        for (uint8_t i = 0; i < n && next != Next::KingRule; ++i) {
                            TChessboard* child = PrepareChild(b);
                            // One bishop move that leaves the black king without flights is enough
                            // to stop the trial and refuse safe mode here.
                            if (child != nullptr && MakeWhiteMoveForGui(*child, moves[i]) != 0 &&
                                CountBlackKingFlightSquares(*child) == 0)
                                next = Next::KingRule;
                        }
                        // What has not returned by now drops to the king rule below, which needs
                        // no test of next.
                        if (next != Next::KingRule) return safe();
                    } else {
                        return safe();
                    }
                } else {
                    return safe();
                }
            }
            // King rule.
            if (q == 1 && active.m_aSquares[0] == wk && N == 1 && firstCode == BLACK_KING && CountLiftedBlackKingFlights(b) == 1 &&
                wf >= 3 && bf >= 3)
                return safe();
        }
        // 4.6 A king on the edge without flights against two minor pieces.
        if (KingOnEdge(b) && pc[PC_WQ] + pc[PC_WR] == 0 && pc[PC_WB] + pc[PC_WN] <= 2 && B > W &&
            CountBlackKingFlightSquares(b) == 0 && CountWhiteFiguresReachingBlackKingZone(b) != 0)
            return safe();
        // 4.7 Only the black king moves, with one flight.
        if (N == 1 && firstCode == BLACK_KING && CountMovableBlackMenNarrow(b) == 1 && CountMovableBlackMenWide(b) > 1 &&
            CountBlackKingFlightSquares(b) == 1 && wf < 3 && !TrySetSingleQueenMateHeuristic(b))
            return safe();
        // 4.8 Long lists against heavy pieces, or a mate in two Black can only
        // delay by checks.
        if ((c.m_byDLFUCount >= 7 && c.m_PredefinedDLFUSquares.m_byCount >= 7 && pc[PC_WQ] + pc[PC_WR] >= 2) ||
            (CountBlackKingFlightSquares(b) > 0 && HasWhiteMateInTwoIgnoringChecks(b)))
            return safe();
    }
    // 5. The key figure is all White has to move.
    if ((b.m_nHeuristics & SH_KEYWHITEFIGURE) && CountMovableBlackMenKeyTest(b) == (whiteInCheck ? 2 : 1)) {
        // The list here holds men with a move the make-move accepts, so its length can differ from
        // that in step 4.
        TSquareList active;
        int P = ListActiveWhiteMenKeyTest(b, active);
        // Only the count is lowered. The key figure stays in the list, so the rook test below
        // counts it among the attackers too.
        if (active.Contains(c.m_byKeyWhiteFigureSquare)) --P;
        if (P < 2) return safe();
        if (IsKeyEdgeRookUnopposed(b, c, active)) return safe();
    }
    // No step applied. The mode is left off, but changes made to the heuristics in step 4.4
    // remain.
    return false;
}
