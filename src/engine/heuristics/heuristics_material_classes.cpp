// Material classes of the start position: from the figures each side has,
// a large share of the special heuristics and the material-class word the
// search reads from m_shSearchFlags.
#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figure_choice.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/enclosed_bishop.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/piece_mobility.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawn.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/node_services.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"

using namespace material;

namespace {

// The bishop's region closed by blocked black pawns: the bishop can never
// take part, so one-colour play may leave it out. `pawns` and `region` get
// the wall and the squares behind it (both emptied first).
bool FindWalledInBlackBishopRegion(TChessboard& b, uint8_t bishop, TSmallSquareList& pawns, TSquareList& region) {
    uint8_t path[64];
    pawns.Clear();
    region.Clear();
    return CollectEnclosedBishopRegion(b.m_aBoard, FileOf(bishop), RankOf(bishop), path, 0, pawns,
                                                    region);
}

// Takes signed values, so stepped coordinates can be tested before they become a square.
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
// a1 gives 0 + 0, even and dark; b1 gives 1, odd and light.
bool SquareIsLight(uint8_t s) { return (FileOf(s) + RankOf(s)) % 2 == 1; }
// Returns 0xFF when no such piece stands on the board, so test the result before using it as an
// index.
uint8_t FirstSquareOf(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == code) return s;
    return 0xFF;
}
// Men of one colour (pieces with `code` when non-zero, else any black man)
// in the box of `radius` around the black king, its own square left out.
int BlackMenInBox(const TChessboard& b, int radius, uint8_t code) {
    int n = 0;
    for (int df = -radius; df <= radius; ++df)
        for (int dr = -radius; dr <= radius; ++dr) {
            const int f = b.m_byBlackKingFile + df, r = b.m_byBlackKingRank + dr;
            if ((!df && !dr) || !OnBoard(f, r)) continue;
            const uint8_t c = b.m_aBoard[SquareOf(f, r)];
            n += code ? c == code : (c & COLOUR_BLACK) != 0;
        }
    return n;
}

// The most advanced black pawn's distance to promotion, or -1 without one.
int FirstBlackPawnDistance(const TChessboard& b) {
    // Taking the first pawn found as the most advanced relies on squares being numbered rank by
    // rank from White's side.
    const uint8_t s = FirstSquareOf(b, BLACK_PAWN);
    if (s == 0xFF) return -1;
    // A pawn on its start rank needs five moves, not six, thanks to the double step. From rank
    // index 3 it needs three.
    return RankOf(s) == 6 ? 5 : RankOf(s);
}

// A black figure (scanned from a1) defended at most once that more white
// pieces attack.
bool HasHangingBlackFigure(TChessboard& b) {
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_BLACK) || code == BLACK_KING || code == BLACK_PAWN) continue;
        uint8_t defenders[32], attackers[32];
        const uint8_t d = b.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(s), RankOf(s), defenders);
        if (d > 1) continue;
        int counted = 0;
        // A king as the only defender counts as none, and so does an entry of 64 or above. One
        // attacker is then enough, while another single defender calls for two.
        if (d == 1 && defenders[0] < 64 && b.m_aBoard[defenders[0]] != BLACK_KING) counted = 1;
        if (b.ListWhiteAttackersOfSquareFlagged(FileOf(s), RankOf(s), attackers) > counted) return true;
    }
    return false;
}

// Black pawns of two neighbouring files passed and unblocked: the first file.
int FindPassedBlackPawnPair(const TChessboard& b) {
    auto lowestBlack = [&](int f) {
        for (int r = 1; r <= 6; ++r)
            if (b.m_aBoard[SquareOf(f, r)] == BLACK_PAWN) return r;
        return -1;
    };
    auto whitePawnOn = [&](int f) {
        // Files off the board count as free of white pawns, so pairs on the edge need no case of
        // their own.
        if (f < 0 || f > 7) return false;
        for (int r = 1; r <= 6; ++r)
            if (b.m_aBoard[SquareOf(f, r)] == WHITE_PAWN) return true;
        return false;
    };
    auto whiteBelow = [&](int f, int rank) {
        // Only white men block here; a black man in front of the pawn is ignored.
        for (int r = 0; r < rank; ++r) {
            const uint8_t c = b.m_aBoard[SquareOf(f, r)];
            if (c != NO_PIECE && !(c & COLOUR_BLACK)) return true;
        }
        return false;
    };
    // For pawns on c4 and d5, files b to e must hold no white pawn, and c1-c3 and d1-d4 no white
    // man. With several pawns on a file the most advanced one is used.
    for (int f = 0; f < 7; ++f) {
        const int a = lowestBlack(f), c = lowestBlack(f + 1);
        if (a < 0 || c < 0) continue;
        bool open = true;
        for (int g = f - 1; g <= f + 2 && open; ++g) open = !whitePawnOn(g);
        if (open && !whiteBelow(f, a) && !whiteBelow(f + 1, c)) return f;
    }
    return -1;
}

}  // namespace

// One figure or none is light whatever else stands on the board. The later cases add conditions on
// pawns, on heavy pieces and on the crowd around the black king.
bool HasLightWhiteMaterial(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    const int w = WhiteFigures(n);
    const bool pawns = n[PC_WP] + n[PC_BP] > 0;
    if (w <= 1) return true;
    if (w == 2 && (n[PC_WB] == 2 || !pawns)) return true;
    const int heavy = n[PC_WQ] + n[PC_WR];
    if (heavy == 0 && BlackFigures(n) >= 3 && CountBlackPiecesNearBlackKing(b) <= 3 && CountWhitePawnsNearBlackKing(b) <= 2)
        return true;
    // Without pawns, up to three minor pieces are still light if Black has neither bishop nor
    // knight.
    return !pawns && n[PC_BB] + n[PC_BN] == 0 && heavy == 0 && n[PC_WB] + n[PC_WN] <= 3;
}

// The limit depends on where the king stands: no black neighbour in the corner, at most one on the
// edge, at most three elsewhere. The corner is tested first because it also has edge distance 0.
bool IsBlackKingLooselySurrounded(const TChessboard& b) {
    const int near = BlackMenInBox(b, 1, 0);
    if (IsBlackKingInCorner(b)) return near == 0;
    if (BlackKingEdgeDistance(b) == 0) return near < 2;
    return near < 4;
}

// Sets heuristic bits on the board and fields in the search context, and returns the class word
// for the caller to store. The order matters: the material rules propose bits, the corrections
// replace some, trials confirm the edge, and the parameters are computed last. `final` unlocks
// several of the rules.
uint16_t ClassifyMaterialForHeuristics(TChessboard& b, bool final, bool globalRegister, TTrialCache* cache) {
    TSearchContext& ctx = *b.m_pSearchContext;
    // A reference to the board's own field, so helpers called with `b` see a bit as soon as it is
    // set.
    uint32_t& mask = b.m_nHeuristics;
    const uint8_t* n = b.m_aPieceCounts;
    auto set = [&](uint32_t bit) { mask |= bit; };
    auto clear = [&](uint32_t bit) { mask &= ~bit; };
    // With several bits given, one of them is enough for true.
    auto has = [&](uint32_t bit) { return (mask & bit) != 0; };

    if (final) b.m_shSearchFlags = int16_t(b.m_shSearchFlags | 0x2);
    uint8_t exchange = 0;
    const bool trapped = IsWhiteQueenTrapped(b, &exchange) != 0;
    // A trapped queen is counted as already lost. With queen and rook against a single rook and an
    // exchange, W falls from 2 to 1, Q to 0 and Bb from 1 to 0, while Bb0 keeps the real count.
    // The material sums below are not adjusted.
    const int W = WhiteFigures(n) - trapped, Q = n[PC_WQ] - trapped;
    const int R = n[PC_WR], Bw = n[PC_WB], Nw = n[PC_WN], P = n[PC_WP];
    const int Bb0 = BlackFigures(n);
    const int Bb = Bb0 - (trapped && exchange ? 1 : 0);
    const int men = Men(n) - trapped - (trapped && exchange ? 1 : 0);
    const int wm = Material(n, 0), bm = Material(n, 1);
    const bool fewOwn = HasBlackKingFewOwnNeighbours(b);
    const int plies = b.m_shPliesLeft;

    uint16_t word = 0x0002;
    if (HasLightWhiteMaterial(b)) word |= 0x0100;
    if (Bb0 + n[PC_BP] == 0) word |= 0x0400;
    if (fewOwn) word |= 0x0008;

    // A list marked as made at the root is kept; otherwise the squares are chosen anew on each
    // call.
    if (!ctx.m_bDLFUListAtRoot) ctx.m_byDLFUCount = ChooseDontLetFigureUnblockSquares(b, ctx.m_aDLFUSquares, false);

    bool loneRook = false;
    if (b.m_bPieceSquaresTracked) {
        const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
        // Black has no figures and his king stands outside the central block c3-f6; White has a
        // queen or rook but no bishop.
        if (Bb0 == 0 && (kf < 2 || kf > 5 || kr < 2 || kr > 5) && (Q > 0 || R > 0) && Bw == 0) word |= 0x0004;
        if (Bb0 == 1 && R == 1 && P == 0) {
            const bool knight = n[PC_BN] == 1;
            if (W == 1) {
                // Stays true even if the knight case below sets nothing, and later helps to move
                // the edge heuristic to its wider form.
                loneRook = true;
                if (knight && HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank)) {
                    set(SH_CAPTUREKNIGHT);
                    ctx.m_byCaptureKnightQualifier = 0;
                    ctx.m_byEdgeRelaxCaptures = 1;
                    ctx.m_shEdgeRelaxDeferMoves = 3;
                } else if (!knight) {
                    ctx.m_byEdgeRelaxCaptures = 1;
                    ctx.m_shEdgeRelaxDeferMoves = 1;
                }
            } else if (knight && W == 2 && Bw + Nw == 1) {
                set(SH_CAPTUREKNIGHT);
                ctx.m_byCaptureKnightQualifier = 0;
                // The edge bit is set further down, so here it can only come from the mask as it
                // was on entry. The corrections make the same swap for a bit set later.
                if (BlackKingEdgeDistance(b) == 0 && has(SH_KEEPKINGONTHEEDGE)) {
                    clear(SH_KEEPKINGONTHEEDGE);
                    set(SH_KEEPKINGWITHINEXTEDGE);
                }
                ctx.m_byEdgeRelaxCaptures = 1;
                ctx.m_shEdgeRelaxDeferMoves = 2;
            }
        }
        if (Bb0 == 1 && n[PC_BR] == 1 && W == 1 && Q == 1) {
            ctx.m_byEdgeRelaxCaptures = 1;
            ctx.m_shEdgeRelaxDeferMoves = 0;
        }
        if (BlackKingEdgeDistance(b) == 0 && Bb0 < 2 && CountLiftedBlackKingFlights(b) > 1) word |= 0x0004;
        const int enPrise = IsBlackFigureEnPrise(b) ? 1 : 0;
        // White's pawns must not outnumber the black figures that are not en prise: one pawn
        // against two figures, one of them en prise, gives 1 - 2 + 1 = 0 and passes; against one
        // figure en prise it gives 1 and fails.
        if (W == 2 && Bw + Nw == 2 && P - Bb0 + enPrise <= 0 && IsBlackKingLooselySurrounded(b) && !fewOwn) {
            word |= 0x0004;
            if (Nw == 2) {
                // With two knights a hanging figure is taken off the count, so a lone hanging one
                // leaves nothing to keep and the bit stays unset.
                if (Bb0 - (HasHangingBlackFigure(b) ? 1 : 0) > 0) set(SH_DONTLOSEANYFIGURES);
            } else {
                set(SH_DONTLOSEANYFIGURES);
            }
            if (trapped) ctx.m_bQueenLossExpected = true;
        } else if (W == 3 && R == 1 && Bw == 2 && P == 0 && wm + 2 < bm && !fewOwn) {
            // The kings must be at least five apart and the black king without company.
            if (KingsDistance(b) > 4 && CountBlackPiecesNearBlackKing(b) == 0) set(SH_DONTLOSEANYFIGURES);
        }
        // One bishop each: bishops of opposite colours.
        if (n[PC_BQ] + n[PC_BR] == 0 && n[PC_BB] == 1) {
            const uint8_t bishop = FirstSquareOf(b, BLACK_BISHOP);
            if (n[PC_BN] == 0 && bishop < 64) {
                int free = 0;
                bool walled = true;
                static constexpr int kDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
                // Follows the four diagonals. Each must end at the board edge or at a black pawn;
                // another man clears `walled`, which also stops the remaining rays.
                for (const auto& d : kDirs)
                    for (int f = FileOf(bishop) + d[0], r = RankOf(bishop) + d[1]; OnBoard(f, r) && walled;
                         f += d[0], r += d[1]) {
                        const uint8_t c = b.m_aBoard[SquareOf(f, r)];
                        if (c == NO_PIECE) {
                            ++free;
                            continue;
                        }
                        if (c != BLACK_PAWN) walled = false;
                        break;
                    }
                TSmallSquareList pawns;
                TSquareList region;
                // The ray count is a cheap filter: only a bishop with 3 to 11 free squares on its
                // diagonals goes on to the full region search.
                if (walled && free >= 3 && free <= 11 && FindWalledInBlackBishopRegion(b, bishop, pawns, region)) {
                    // The bishop leaves the board at White's first move; White
                    // may then neither use its region nor touch its wall, or a
                    // line it could never have had would open.
                    set(SH_ONECOLORPLAYPOSSIBLE);
                    b.m_byOneColorPlay |= 3;
                    ctx.m_EnclosedBishopWall = pawns;
                    ctx.m_EnclosedBishopRegion = region;
                }
            }
            // Reached only if the walled-in case did not already allow one-colour play.
            if (!has(SH_ONECOLORPLAYPOSSIBLE) && Bw == 1) {
                const uint8_t white = FirstSquareOf(b, WHITE_BISHOP);
                // For example a white bishop on c1 (2 + 0, dark) against a black one on c8 (2 + 7,
                // light). The class bit is set even with heavy white pieces, one-colour play only
                // without them and without a black knight.
                if (white < 64 && bishop < 64 && SquareIsLight(white) != SquareIsLight(bishop)) {
                    word |= 0x0010;
                    if (Q + R == 0 && n[PC_BN] == 0) set(SH_ONECOLORPLAYPOSSIBLE);
                }
            }
        }
        // If the held queens match all the black queens, no bit is set. White also needs a queen
        // with another figure beside it, and there must be pawns on the board.
        if (n[PC_BQ] != CountHeldListedBlackQueens(b) && Q > 0 && W > 1 && n[PC_WP] + n[PC_BP] > 0)
            set(SH_DONTLETBLACKQUEENCHECKTWICE);
        if (final && Q == 1 && R == 0) {
            bool advanced = false;
            for (int f = 0; f < 8; ++f)
                advanced = advanced || b.m_aBoard[SquareOf(f, 5)] == WHITE_PAWN || b.m_aBoard[SquareOf(f, 6)] == WHITE_PAWN;
            // A white pawn on the sixth or seventh rank leaves the queen free to be given up,
            // since this bit is then not set.
            if (!advanced) {
                bool except = false;
                if (BlackKingEdgeDistance(b) == 0 && W != 1) {
                    // White's remaining moves, at most seven. With 9 plies left m is 5 and the
                    // scan starts at rank index 2, from where a pawn needs just five single steps
                    // to promote.
                    const int m = std::min(7, (plies + 1) / 2);
                    bool pawnLow = false;
                    for (int r = 7 - m; r <= 6; ++r)
                        for (int f = 0; f < 8; ++f) pawnLow = pawnLow || b.m_aBoard[SquareOf(f, r)] == WHITE_PAWN;
                    bool pawnOnKingFile = false;
                    for (int r = 1; r <= 6; ++r) pawnOnKingFile = pawnOnKingFile || b.m_aBoard[SquareOf(kf, r)] == BLACK_PAWN;
                    // These exceptions need the king on the edge and a figure count other than
                    // one, so a lone queen always gets the bit.
                    except = W > 2 || pawnLow || (Nw > 0 && kr <= 3 && n[PC_BP] > 0 && pawnOnKingFile);
                }
                if (!except) set(SH_SAVEQUEENROOK);
            }
        }
    }

    if (plies > 10) {
        const int d = FirstBlackPawnDistance(b);
        // The pawn must be able to promote and still have one move left. With 11 plies the limit
        // is 5, so distance 4 qualifies but a pawn on its start rank, at 5, does not.
        if (d >= 0 && d + 1 <= plies / 2) {
            // Weak white material bars moves of a promoted figure of whatever kind; otherwise only
            // the promoted queen is held. With no white figure Black must own a queen or rook for
            // the stronger rule.
            if (((W < 2 && Q == 0) || (Q + R == 0 && Bw + Nw < 3 && P == 0)) && (W > 0 || n[PC_BQ] + n[PC_BR] > 0))
                set(SH_DONTLETPROMOTEDFIGUREMOVE);
            else
                set(SH_DONTLETPROMOTEDQUEENMOVE);
        }
        if (Q + R < 2 && (ctx.m_byDLFUCount > 0 || ctx.m_PredefinedDLFUSquares.m_byCount > 0))
            RebuildDontLetFigureUnblockList(b);
        if (final && (Q + R == 0 || WhiteFigures(n) + P == 1)) {
            bool except = false;
            uint8_t away = 0;
            // `away` is filled by the call, so it may be read only after it in this condition. A
            // non-zero value needs further support: a second figure, a bare enemy side and, with
            // exactly two figures, a king near the edge.
            if (W > 0 && HasPromotingWhitePawn(b, &away) && (!away || (W > 1 && Bb == 0 && (W != 2 || BlackKingEdgeDistance(b) < 2))))
                except = true;
            // The trial stands last because it is far costlier than the counts, which rule out
            // most positions first.
            if (!except && BlackKingEdgeDistance(b) == 0 && W > 2 && Bb == 0 && BlackMenInBox(b, 2, 0) > 0 &&
                TryEdgeTrial(b, false, false, false, cache))
                except = true;
            if (!except) set(SH_AREKINGSNEAR);
        }
        if (BlackKingEdgeDistance(b) == 0) {
            set(SH_KEEPKINGONTHEEDGE);
            if (IsBlackKingInCorner(b)) {
                ctx.m_bKeepKingOnEdgeStrict = true;
                // Applies only when the two bishops are White's whole force besides the king.
                if (n[PC_WB] == 2 && WhiteFigures(n) + P == 2 && b.m_bPieceSquaresTracked) {
                    for (uint8_t s = 0; s < 64; ++s) {
                        if (b.m_aBoard[s] != WHITE_BISHOP) continue;
                        const bool longDiagonal = FileOf(s) == RankOf(s) || FileOf(s) + RankOf(s) == 7;
                        // The long diagonal must be the one through the cornered king. With the
                        // king on h8, a bishop on c3 qualifies (5 files, 5 ranks away); one on c6
                        // stands on the other long diagonal (5 and 2) and does not.
                        const bool throughKing =
                            std::abs(FileOf(s) - int(b.m_byBlackKingFile)) == std::abs(RankOf(s) - int(b.m_byBlackKingRank));
                        if (longDiagonal && throughKing) {
                            set(SH_DONTLEAVEMAINDIAGONAL);
                            ctx.m_byMainDiagonalSquare = 0xFF;
                            break;
                        }
                    }
                }
            } else if (Q == 0 && R == 0) {
                // Only without queen and rook is the strict form switched off; otherwise the flag
                // keeps the value it had.
                ctx.m_bKeepKingOnEdgeStrict = false;
            }
        } else if (BlackKingEdgeDistance(b) >= 2) {
            // Collects the reasons against the open-board heuristics. A king exactly one step from
            // the edge gets neither this branch nor the edge one and is handled under `final`
            // below.
            bool skip = false;
            for (uint8_t s = 0; s < 64 && !skip; ++s)
                skip = b.m_aBoard[s] == WHITE_PAWN && CanWhitePawnPromote(b, s);
            // What passes is either no heavy piece and at most three minor ones, or a single rook
            // with fewer than three.
            skip = skip || (Q + R == 0 && Bw + Nw > 3) || (Q + R > 0 && !(Q == 0 && R == 1 && Bw + Nw < 3));
            skip = skip || BlackMenInBox(b, 1, BLACK_PAWN) > 1;
            if (!skip) {
                const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
                // For a king on the fifth rank the box reaches one rank further down: indices 1 to
                // 6 there, but 1 to 5 for a king on the fourth.
                const int low = kr == 4 ? kr - 3 : kr - 2;
                int whitePawns = 0;
                for (int f = kf - 2; f <= kf + 2; ++f)
                    for (int r = low; r <= kr + 2; ++r) whitePawns += OnBoard(f, r) && b.m_aBoard[SquareOf(f, r)] == WHITE_PAWN;
                skip = whitePawns > 2;
            }
            if (!skip) {
                // A rook may press a bare king if time allows: 9 plies suffice for an edge
                // distance of 3. If this fails, the figures are protected instead, unless the king
                // has few neighbours of his own.
                if (R > 0 && plies / 3 >= BlackKingEdgeDistance(b) && Bb == 0 && !HasMobileBlackPawn(b)) set(SH_SAVEQUEENROOK);
                else if (!fewOwn) set(SH_DONTLOSEANYFIGURES);
                if (KingsDistance(b) == 2 && !fewOwn) {
                    // A black pawn beside the white king that Black does not
                    // cover keeps the king from being pushed back.
                    const uint8_t wk = SquareOf(b.m_byWhiteKingFile, b.m_byWhiteKingRank);
                    bool loosePawn = false;
                    // The king is lifted so that he does not shield a pawn behind him from a black
                    // line piece. The board must get him back before other code reads it.
                    b.m_aBoard[wk] = NO_PIECE;
                    for (uint8_t s = 0; s < 64 && !loosePawn; ++s)
                        loosePawn = b.m_aBoard[s] == BLACK_PAWN && KingDistance(s, wk) == 1 &&
                                    !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
                    b.m_aBoard[wk] = WHITE_KING;
                    if (!loosePawn) set(SH_DONTRECEDEBLACKKING);
                }
                if (n[PC_BP] > 0) set(SH_DONTLETPROMOTEDQUEENMOVE);
            }
        }
    }

    if (Q + R == 0) {
        const int d = FirstBlackPawnDistance(b);
        // The same time limit as above, here without the minimum of eleven plies.
        if (d >= 0 && d + 1 <= plies / 2) {
            const int f = FindPassedBlackPawnPair(b);
            if (f >= 0) {
                word |= 0x0040;
                // Written only together with the 0x0040 bit, so the file has meaning only when
                // that bit is set.
                ctx.m_byCorridorFile = uint8_t(f);
            }
        }
    }

    // The surrounded king.
    {
        const int c = CountLiftedBlackKingFlights(b);
        TSmallSquareList reach{};
        // Either the king is off the edge with at most two flights, or he has exactly three while
        // at least four white pieces reach his zone and Black has no figures. The second way holds
        // on the edge too.
        if ((BlackKingEdgeDistance(b) >= 1 && c <= 2) || (c == 3 && ListWhitePiecesReachingBlackKingZone(b, &reach) >= 4 && Bb == 0)) {
            if (W >= 3) {
                set(SH_ASSERTBLACKKINGSURROUNDED);
            } else if (W == 2 && !(KingsDistance(b) > 2 || men <= 4)) {
                // Two knights with no pawn near the king need more: a white pawn that threatens to
                // promote, or a white pawn and no flight at all.
                if (Nw != 2 || CountWhitePawnsNearBlackKing(b) != 0) set(SH_ASSERTBLACKKINGSURROUNDED);
                else if (P > 0 && HasWhitePawnThreateningPromotion(b)) set(SH_ASSERTBLACKKINGSURROUNDED);
                else if (c == 0 && P > 0) set(SH_ASSERTBLACKKINGSURROUNDED);
            }
        }
    }

    // The black king on the edge against little material: the men of the
    // problem's start position, kings included (a solve from a later
    // position of the game still counts those).
    if (BlackKingEdgeDistance(b) == 0) {
        const TStartMaterial start = ProblemStartMaterial(b);
        const int startWhiteMen = start.m_byStartWhiteFigures + start.m_byStartWhitePawns;
        const int startMen = startWhiteMen + start.m_byStartBlackFigures + start.m_byStartBlackPawns;
        // At most one queen or rook on both sides together, and not a White without figures facing
        // black ones.
        const bool littleHeavy = Q + n[PC_BR] + n[PC_BQ] + R <= 1 && !(W == 0 && Bb0 > 0);
        // The flag is only raised here, never lowered. The second way in is a start position where
        // White had the king and one other man, with a bishop or pawn still present.
        if ((startMen <= 10 && littleHeavy) || (startWhiteMen == 2 && (Bw > 0 || P > 0))) ctx.m_bFewMenEdgeKing = true;
    }

    // Corrections.
    if (has(SH_ASSERTBLACKKINGSURROUNDED)) clear(SH_DONTRECEDEBLACKKING);
    // Must follow the long-problem block, which may have set the edge bit. With no black pawns the
    // king is given the wider zone, so that the rook or the knight hunt has room.
    if ((loneRook || has(SH_CAPTUREKNIGHT)) && n[PC_BP] == 0 && has(SH_KEEPKINGONTHEEDGE)) {
        clear(SH_KEEPKINGONTHEEDGE);
        set(SH_KEEPKINGWITHINEXTEDGE);
    }
    // The surrounded bit has already removed the one about pushing the king back; dropping it here
    // does not bring that one back.
    if (n[PC_WP] + n[PC_BP] == 0 && W < 3 && Q == 0) {
        clear(SH_ASSERTBLACKKINGSURROUNDED);
        set(SH_AREKINGSNEAR);
    }
    // With a rook and fewer than two black men besides the king, only the heavy pieces stay
    // protected.
    if (has(SH_DONTLOSEANYFIGURES) && R > 0 && n[PC_BP] + Bb < 2) {
        clear(SH_DONTLOSEANYFIGURES);
        set(SH_SAVEQUEENROOK);
    }
    if (final) {
        // Fills the gap left for a king one step from the edge, but only if none of the three
        // rules that confine him is set.
        if (BlackKingEdgeDistance(b) == 1 && !has(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED) &&
            (n[PC_WQ] + n[PC_WR] > 0 || Nw > 1))
            set(SH_KEEPKINGWITHINEXTEDGE);
        if (has(SH_DONTLETPROMOTEDQUEENMOVE) && PassesPromotedQueenTest(b)) ctx.m_bPromotedQueenTestPassed = true;
    }

    // Two white knights alone: Black's figures stay where they are.
    if (Nw == 2 && n[PC_WQ] + n[PC_WR] + n[PC_WB] + P == 0) {
        clear(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
        uint8_t squares[8];
        int count = 0;
        const bool listed = has(SH_DONTLETFIGUREUNBLOCK);
        // Old and new entries together may not exceed eight: a list of six takes two more. Figures
        // already listed are skipped.
        for (uint8_t s = 0; s < 64 && (listed ? ctx.m_byDLFUCount : 0) + count < 8; ++s) {
            const uint8_t code = b.m_aBoard[s];
            if (!(code & COLOUR_BLACK) || code == BLACK_KING || code == BLACK_PAWN) continue;
            bool onList = false;
            for (int i = 0; listed && i < 8; ++i) onList = onList || b.m_aDLFUBoardSquares[i] == s;
            if (!onList) squares[count++] = s;
        }
        if (count > 0) {
            if (listed) {
                // An existing list is extended one square at a time, and the fields describing its
                // origin stay as they were.
                for (int i = 0; i < count; ++i) AddDontLetFigureUnblockSquareUpdatingParams(b, squares[i]);
            } else {
                SetDontLetFigureUnblockSquares(b, uint8_t(count), squares);
                ctx.m_bDLFUHasBlackPawn = false;
                // True only when no ply has been played yet. Such a list is then not chosen anew
                // by later calls.
                ctx.m_bDLFUListAtRoot = b.m_shPliesTotal == b.m_shPliesLeft;
                ctx.m_shDLFUListPly = b.m_shPliesLeft;
            }
            ctx.m_bDLFUFiguresChosen = true;
        }
    }

    // The edge, confirmed by trials in long problems.
    if (b.m_shPliesTotal > 23 && has(SH_KEEPKINGONTHEEDGE)) {
        const bool promoted = has(SH_DONTLETPROMOTEDQUEENMOVE);
        bool done = TryEdgeTrial(b, ctx.m_bKeepKingOnEdgeStrict, ctx.m_bKeepKingOnEdgeAlmostStrict, promoted, cache) != 0;
        if (!done && !ctx.m_bKeepKingOnEdgeAlmostStrict) {
            done = TryEdgeTrial(b, ctx.m_bKeepKingOnEdgeStrict, true, promoted, cache) != 0;
            // Kept only after the trial has succeeded; until then it is passed as a mere argument.
            if (done) ctx.m_bKeepKingOnEdgeAlmostStrict = true;
        }
        if (!done) {
            // The loose form stays set whether or not the next trial succeeds. That trial runs
            // only if there was strictness to give up, and it leaves the promoted-queen rule out.
            ctx.m_bKeepKingOnEdgeLoose = true;
            if (ctx.m_bKeepKingOnEdgeStrict) {
                ctx.m_bKeepKingOnEdgeStrict = false;
                done = TryEdgeTrial(b, false, ctx.m_bKeepKingOnEdgeAlmostStrict, false, cache) != 0;
            }
        }
        if (!done) {
            clear(SH_KEEPKINGONTHEEDGE);
            // The edge bit is gone by now, so the wider zone is tried in its place and set only if
            // it holds.
            if (TryHeuristicsTrial(b, SH_KEEPKINGWITHINEXTEDGE, cache, 0)) set(SH_KEEPKINGWITHINEXTEDGE);
        }
    }

    // White needs about one and a half times Black's material. The division drops the remainder:
    // for bm 5 the bound is 7.
    if (has(SH_DONTLETPROMOTEDQUEENMOVE) && has(SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGONTHEEDGE) && n[PC_WQ] > 0 &&
        wm >= 3 * bm / 2)
        clear(SH_DONTLETPROMOTEDQUEENMOVE);
    // The rule for promoted figures replaces the queen rule, which an earlier branch may have set
    // beside it.
    if (has(SH_DONTLETPROMOTEDFIGUREMOVE)) clear(SH_DONTLETPROMOTEDQUEENMOVE);
    // Must stay behind the last change to the mask, from which the parameters are worked out.
    b.m_nHeurParams = ComputeHeurParams(b);
    return uint16_t(word | (globalRegister ? SF_GLOBAL_REGISTER_AT_HAND : 0));
}
