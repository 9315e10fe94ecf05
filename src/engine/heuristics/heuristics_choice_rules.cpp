// The rule groups of the automatic choice of special heuristics, in the
// order the choice runs them: the main diagonal, the few-men classes, the
// forced-mate level, the material decisions, the king confinement, the
// promoted pieces and the closing steps on the forced exchange and the
// SH_DONTLETFIGUREUNBLOCK list.
#include <algorithm>
#include <cstdlib>

#include "engine/heuristics/black_figure_freedom.h"
#include "board/geometry.h"
#include "board/legal_moves.h"
#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/black_mobility.h"
#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figure_choice.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/immobile_white_figures.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/king_zone_patterns.h"
#include "engine/predicates/listed_figure_counts.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/run/search_context.h"
#include "engine/mate/short_mate_escapes.h"
#include "engine/heuristics/side_mobility.h"
#include "engine/predicates/single_queen_mating_squares.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawn.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/forced_mate/forced_mate_analysis.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/king_zone_reach.h"

using namespace material;

// Three white heavy pieces against none decide at once; otherwise White needs five times Black's
// mobility, or four times in the edge case. With 24 against 5, 24 is below 25 and fails, but in
// the edge case 24 reaches 20 and passes on to the last test.
bool IsWhiteMobilityDominant(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    const int heavy = n[PC_WQ] + n[PC_WR], blackHeavy = n[PC_BR] + n[PC_BQ];
    if (heavy >= 3 && blackHeavy == 0) return true;
    const int a = SumWhiteMobility(b), bm = SumBlackMobility(b);
    const bool edgeCase = a >= 4 * bm && heavy >= 2 && blackHeavy == 0 && BlackKingEdgeDistance(b) == 0;
    if (!edgeCase && a < 5 * bm) return false;
    // The floor of 20 matters when Black's mobility is 0, since the ratio is then met by any
    // count. White also needs at least three figures.
    return a > 20 && heavy + n[PC_WB] + n[PC_WN] > 2;
}

// The mobility comparison comes first, and the mate test is asked only when mobility does not
// settle the matter.
bool PassesPromotedQueenTest(TChessboard& b) { return IsWhiteMobilityDominant(b) || DoesWhiteMateWithoutPromotingPawn(b); }

namespace {

// With the dialog's "Sea snake" tick and at least 17 half-moves left: a sea
// snake after one of White's moves (and Black's only defence), else, beyond
// 15 half-moves, after a move that leaves Black one reply.
bool FindSeaSnakeAlongForcedLine(TChessboard& b) {
    if (!b.m_pSearchContext->m_bSeaSnakeOption || b.m_shPliesLeft < 17) return false;
    TMove moves[256];
    // The move list serves the forced-line finder; the fallback works from the board and runs only
    // when that finder fails.
    const uint8_t n = GenerateWhiteMoveList(b, moves);
    return FindSeaSnakeAlongForcedLine(b, n, moves) || (b.m_shPliesLeft > 15 && FindSeaSnakeFallback(b));
}

// A white figure (not the key figure) has a legal move after which Black
// cannot win the moved piece: 1, else 0.
uint8_t HasWhiteFigureWithFreeMove(TChessboard& b) {
    // A key square that is not on the board matches no s, so without a key figure no white figure
    // is passed over.
    const uint8_t key = b.m_pSearchContext->m_byKeyWhiteFigureSquare;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (code != WHITE_QUEEN && code != WHITE_ROOK && code != WHITE_BISHOP && code != WHITE_KNIGHT) continue;
        if (s == key) continue;
        TMove moves[NODE_MOVE_LIST_SIZE];
        const uint8_t n = b.GenerateWhitePieceMoves(s, moves);
        for (int i = 0; i < n; ++i) {
            // Each move is tried on a newly prepared child, so the position itself stays as it
            // was. If no child can be had the answer is 0, which callers read as no free move.
            TChessboard* child = PrepareChild(b);
            if (!child) return 0;
            TMove m = moves[i];
            if (MakeWhiteMove(*child, m) != MOVE_REFUSED && !CanBlackWinLastMovedWhitePiece(*child)) return 1;
        }
    }
    return 0;
}

// Writes through the problem's own field, so the setting reaches beyond this position. Nothing
// happens when the problem offers no such field, and nothing in these rules turns it off again.
void SetSafeMode(const TChessboard& b) {
    if (bool* safe = RelaxationFieldsOf(b).m_pSafeMode) *safe = true;
}
bool OnLongDiagonal(uint8_t s) { return FileOf(s) == RankOf(s) || FileOf(s) + RankOf(s) == 7; }
// Compares coordinates only: men in between do not matter, and a square lies on a diagonal with
// itself.
bool OnDiagonal(uint8_t a, uint8_t c) { return std::abs(FileOf(a) - FileOf(c)) == std::abs(RankOf(a) - RankOf(c)); }
// s lies strictly between a and c in file and in rank.
bool IsSquareBetweenInFileAndRank(uint8_t s, uint8_t a, uint8_t c) {
    // Strict on both sides and independent of the order of the ends, so an end square is not
    // between.
    auto between = [](int x, int p, int q) { return (p < x && x < q) || (q < x && x < p); };
    return between(FileOf(s), FileOf(a), FileOf(c)) && between(RankOf(s), RankOf(a), RankOf(c));
}

// The forced-mate level (step 13.5).
void ChooseForcedMateLevel(TChessboard& b, TChoiceState& st) {
    // Three outcomes in a fixed order: no level, the first level with its limits, or whatever the
    // material analysis gives. The analysis is reached only when the first level is not indicated,
    // so it cannot overwrite the values set for that level.
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    const int wm = st.m_nWhiteMaterial, bm = st.m_nBlackMaterial;
    // Short problems, a root without mobile black pieces and a Black without a figure that has a
    // safe move get no level here. Bits already in the mask are left alone.
    if (b.m_shPliesLeft < 11 || ctx.m_byRootMobileBlackPieces == 0 || HasBlackFigureWithSafeMove(b) == 0) {
        // no forced-mate level
    } else if (IsForcedMateAtFirstLevelIndicated(b, uint16_t(wm), uint16_t(bm), uint8_t(st.m_nK))) {
        ctx.m_chVerifyHeuristics = 1;
        ctx.m_chFFMLevelLimit = 0;
        const int kd = KingsDistance(b), wf = WhiteFigures(n);
        // Halves are rounded down. White 6 against Black 20 gives 6 <= 10 and 3 + 12 = 15 < 20, so
        // the limit becomes 3 if White has no heavy piece, the kings are two apart and there are
        // no flights. White 12 against Black 18 fails 12 <= 9 but meets 18 <= 18, which gives
        // limit 2 when its other conditions hold. Otherwise the limit stays 0.
        if (wm <= bm / 2) {
            if (n[PC_WQ] + n[PC_WR] == 0 && kd == 2 && wm / 2 + 2 * wm < bm && st.m_nK == 0)
                ctx.m_chFFMLevelLimit = 3;
            else if (wf == 1 && CountBlackPiecesAroundBlackKing(b) >= 2 && CountBlackPiecesNearBlackKing(b) >= 4)
                ctx.m_chFFMLevelLimit = 1;
        } else if (wm + wm / 2 <= bm && wf <= 2 && kd == 2) {
            ctx.m_chFFMLevelLimit = 2;
        }
        ctx.m_chFFMLevel = 3;
        ctx.m_chFFMBaseLevel = 3;
        b.m_nHeuristics |= SH_FINDFORCEDMATE;
    } else if (const uint16_t v = AnalyseForcedMateMaterial(b, wm, bm, st.m_nK)) {
        // A tied black heavy piece in a long problem: a forced line under the
        // surround assertion that needs no listed figures keeps the mode off.
        if (!(b.m_shPliesLeft > 23 && ctx.m_bApplyDLFUDynamically && IsBlackHeavyPieceTied(b) &&
              ProbeSurroundedKingForcedLine(b, 5, true))) {
            // Reached when the probe is not called for or finds no such line. The conditions stand
            // with the probe last, so it runs only in long problems with a tied heavy piece.
            ApplyForcedMateAnalysis(b, v);
            b.m_nHeuristics |= SH_FINDFORCEDMATE;
        }
    }
    // The first-level branch sets m_chVerifyHeuristics to 1, so this can become true only by way
    // of the analysis. Assigning it here also clears a value left from before.
    ctx.m_bFFMPreliminary = (b.m_nHeuristics & SH_FINDFORCEDMATE) && ctx.m_chVerifyHeuristics == -1 &&
                            b.m_shPliesLeft > 60 && BlackKingEdgeDistance(b) < 2;
}

// The material decisions (step 13.6).
void ApplyMaterialDecisions(TChessboard& b, TChoiceState& st) {
    // The five numbered decisions are mostly independent, and each works directly on the mask.
    // They rely on the material, flight and figure counts that InitChoiceState put into the state,
    // and on m_bS1 from ClassifyLargerMaterial.
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    uint32_t& mask = b.m_nHeuristics;
    const int wm = st.m_nWhiteMaterial, bm = st.m_nBlackMaterial;
    // Figures held on the unblock list are counted by kind, so that the tests below can set them
    // apart from those free to act.
    const uint8_t fQ = CountHeldListedBlackQueens(b), fR = CountHeldListedBlackRooks(b);
    const uint8_t fB = CountHeldListedBlackBishops(b), fN = CountHeldListedBlackKnights(b);
    const bool corner = (b.m_byBlackKingFile == 0 || b.m_byBlackKingFile == 7) &&
                        (b.m_byBlackKingRank == 0 || b.m_byBlackKingRank == 7);

    // 1. A lone queen.
    if (n[PC_WQ] == 1 && n[PC_WR] == 0 && wm < 22) {
        bool go = !(st.m_nF > 3 && uint8_t((n[PC_BQ] - fQ) + (n[PC_BR] - fR) + (n[PC_BB] - fB) - fN + n[PC_BP]) == 0);
        if (go && corner && n[PC_WB] + n[PC_WN] > 0) {
            // With the king in a corner and a white minor piece present, the rule survives only
            // for a corner on the first rank and a single bishop without knights.
            if (b.m_byBlackKingRank != 0 || n[PC_WN] > 0 || n[PC_WB] != 1) {
                go = false;
            } else {
                uint8_t bishop = 0xFF;
                for (uint8_t s = 0; s < 64 && bishop == 0xFF; ++s)
                    if (b.m_aBoard[s] == WHITE_BISHOP) bishop = s;
                // Squares share a colour when file plus rank has the same parity. For a king on
                // h1, 7 + 0 is odd; a bishop on c1, 2 + 0, is on the other colour and the rule
                // goes on. A bishop of the corner's colour needs a king flight.
                const bool sameColour = bishop < 64 && (FileOf(bishop) + RankOf(bishop)) % 2 ==
                                                           (b.m_byBlackKingFile + b.m_byBlackKingRank) % 2;
                go = !sameColour || st.m_nK > 0;
            }
        }
        if (go) {
            // One pawn on the seventh that can promote is enough to drop the rule, and the scan
            // ends with it.
            bool promotes = false;
            for (uint8_t f = 0; f < 8 && !promotes; ++f)
                promotes = b.m_aBoard[SquareOf(f, 6)] == WHITE_PAWN && CanWhitePawnPromote(b, SquareOf(f, 6));
            go = !promotes;
        }
        if (go) {
            // The queen is taken off so that the flights are those left by White's other men. The
            // square returned by the lift is needed to put her back.
            const uint8_t q = LiftWhiteQueen(b, 0);
            const int c = CountLiftedBlackKingFlights(b);
            // She must be back before the tests below, which read the board again.
            PutBackWhiteQueen(b, q);
            const int count = WhiteFigures(n);
            // With three white figures, one flight gives 1 + 2 < 3, which is false, so the
            // rook-and-queen rule is set unless more than two pawns stand below the king. No
            // flight gives 2 < 3 and leaves it to the count of black figures that can avoid a mate
            // in one.
            if (count <= 1 || c >= count) {
                mask |= SH_SAVEQUEENROOK;
            } else if (CountWhitePawnsBelowBlackKing(b) > 2 ||
                       (c + 2 < count && CountBlackFiguresWithMoveAvoidingMateInOne(b) <= count)) {
                // The last chance for the rule: few white figures, kings more than two apart, and
                // no black piece with a move that avoids mate in one.
                if (count < 4 && n[PC_WQ] + n[PC_WR] == 1 && KingsDistance(b) > 2 &&
                    CountBlackPiecesWithMoveAvoidingMateInOne(b) == 0)
                    mask |= SH_SAVEQUEENROOK;
            } else {
                mask |= SH_SAVEQUEENROOK;
            }
        }
    }
    // 2. A lone rook.
    if (n[PC_WQ] == 0 && n[PC_WR] == 1 && (n[PC_WB] + n[PC_WN]) - (IsWhiteMinorBlockedOnBackRank(b) ? 1 : 0) <= 1) {
        // A minor piece blocked on the back rank was not counted above, so a rook with two minor
        // pieces can still come here when one is shut in. This first case needs no mobile black
        // figure and at least six free squares two steps from the king.
        if (!HasMobileBlackFigure(b) && CountFreeSecondRingSquares(b) > 5) {
            mask |= SH_SAVEQUEENROOK;
        } else if (HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank) &&
                   CountAdvanceableWhitePawnsOnSeventh(b) <= 1 && bm > 17) {
            // The second case wants at least six black pawns on the lowest sixteen squares.
            int low = 0;
            for (uint8_t s = 0; s < 16; ++s) low += b.m_aBoard[s] == BLACK_PAWN;
            if (low > 5) mask |= SH_SAVEQUEENROOK;
        }
    }
    // 3. Promoted black pieces.
    if (n[PC_BP] > 0 && CanFirstBlackPawnPromoteInTime(b)) {
        // The figure rule needs fewer than two usable white figures, and either no usable queen or
        // less material than Black. With no white figure at all Black must also own a rook or
        // queen. In other cases the queen rule is taken instead.
        if (st.m_nF < 2 && (st.m_nWQ == 0 || wm < bm) && (st.m_nF > 0 || n[PC_BR] + n[PC_BQ] > 0))
            mask |= SH_DONTLETPROMOTEDFIGUREMOVE;
        else
            mask |= SH_DONTLETPROMOTEDQUEENMOVE;
    }
    // 4. The receding king.
    if (st.m_nHeavy == 0 && n[PC_BR] + n[PC_BQ] == 0 && !HasPromotingWhitePawn(b) && KingsDistance(b) == 2 &&
        BlackKingEdgeDistance(b) != 0 && CountWhitePawnsNearBlackKing(b) < 4 && !st.m_bS1)
        mask |= SH_DONTRECEDEBLACKKING;
    // A second way to the same bit, independent of the conditions above.
    if (BlackKingEdgeDistance(b) > 1 && IsQueenKnightAgainstOpenKing(b)) mask |= SH_DONTRECEDEBLACKKING;
    // 5. Black queen checks.
    if (n[PC_BQ] > 0 && n[PC_BQ] - fQ > 0) mask |= SH_DONTLETBLACKQUEENCHECKTWICE;
    // The confirmation comes after the bit is set and can take it away again, also when an earlier
    // step had set it.
    if (n[PC_BQ] > 0 && !ConfirmQueenCheckTwiceHeuristic(b)) mask &= ~uint32_t(SH_DONTLETBLACKQUEENCHECKTWICE);
    // Trials are cached under the mask and the parameter word together, so the word is brought up
    // to date before later rules run trials with the changed mask.
    b.m_nHeurParams = ComputeHeurParams(b);
    (void)ctx;
}

}  // namespace

// Must come before the rule groups that read the state. A trapped white queen is taken out of the
// queen, figure and heavy counts but stays in the material: a trapped queen and a rook give m_nWQ
// 0, m_nF 1 and m_nHeavy 1. m_nBlackMen counts the black king as well.
void InitChoiceState(TChessboard& b, TChoiceState& st) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    st.m_bP = ctx.m_bRootPromotionThreat;
    uint8_t exchange = 0;
    const int trapped = IsWhiteQueenTrapped(b, &exchange) ? 1 : 0;
    st.m_nWQ = n[PC_WQ] - trapped;
    st.m_nF = WhiteFigures(n) - trapped;
    st.m_nHeavy = st.m_nWQ + n[PC_WR];
    st.m_nK = CountLiftedBlackKingFlights(b);
    st.m_nWhiteMaterial = Material(n, 0);
    st.m_nBlackMaterial = Material(n, 1);
    ctx.m_shWhiteMaterialAtStart = uint16_t(st.m_nWhiteMaterial);
    ctx.m_shBlackMaterialAtStart = uint16_t(st.m_nBlackMaterial);
    st.m_nBlackMen = BlackFigures(n) + 1 + n[PC_BP];
}

// Looks for one black piece with a safe move that stands on a long diagonal between its cornered
// king and a white bishop. Each condition that fails leaves the mask as it was, so the heuristic
// and safe mode are set together at the very end.
void ChooseMainDiagonal(TChessboard& b, TChoiceState& st) {
    TSearchContext& ctx = *b.m_pSearchContext;
    if (ctx.m_byRootMobileBlackPieces > 3) return;
    TSmallSquareList safe{};
    // The count goes into the state before the test, so it stays available even when the rule ends
    // here.
    st.m_bySafeMoveCount = ListBlackPiecesWithSafeMove(b, &safe);
    if (st.m_bySafeMoveCount != 1 || safe.m_byCount != 1) return;
    const uint8_t s = safe.m_aSquares[0] & 63, k = b.BlackKingSquare();
    st.m_bySafeMoveSquare = s;
    const uint8_t code = b.m_aBoard[s];
    if (!OnLongDiagonal(s) || !(code & 0x4) || (code & KIND_MASK) == (WHITE_PAWN & KIND_MASK)) return;
    const bool corner = (FileOf(k) == 0 || FileOf(k) == 7) && (RankOf(k) == 0 || RankOf(k) == 7);
    if (!corner || !OnDiagonal(s, k)) return;
    TMove captures[NODE_MOVE_LIST_SIZE];
    // The tracked generator may be used only when the position keeps its piece squares up to date.
    const uint8_t count = b.m_bPieceSquaresTracked ? GenerateWhiteCapturesOnSquareTracked(b, captures, s)
                                                   : GenerateWhiteCapturesOnSquare(b, captures, s);
    if (count == 0) return;
    uint8_t bishop = 0xFF;
    for (int i = 0; i < count; ++i) {
        TChessboard* child = PrepareChild(b);
        if (!child) return;
        TMove m = captures[i];
        const uint8_t from = m.m_byFrom;
        // A capture that cannot be carried out is passed over and does not count against the rule.
        if (!MakeWhiteMove(*child, m)) continue;
        // The mover is read from the parent position, because on the child it has already left its
        // square. The first bishop on the king's diagonal is kept.
        if (bishop == 0xFF && b.m_aBoard[from] == WHITE_BISHOP && OnDiagonal(from, k)) bishop = from;
        TMove replies[NODE_MOVE_LIST_SIZE];
        // Every capture carried out must leave m_chBlackChecker at -1 and Black without a legal
        // move. One exception ends the rule.
        if (child->m_chBlackChecker != -1 || CollectLegalBlackMoves(*child, replies) > 0) return;
    }
    // A corner has a single diagonal, and both the piece and the bishop lie on it, so the strict
    // test on file and rank places the piece on the line between king and bishop.
    if (bishop == 0xFF || !IsSquareBetweenInFileAndRank(s, k, bishop)) return;
    b.m_nHeuristics |= SH_DONTLEAVEMAINDIAGONAL;
    ctx.m_byMainDiagonalSquare = s;
    SetSafeMode(b);
}

// Must run before the rules that drop SH_AREKINGSNEAR, which read m_bQ1. The flag is written only
// when Black has just pawns beside his king and White has a lone usable queen, or no usable figure
// but a promotion threat; otherwise it keeps its value.
void ChooseQueenDistanceFlag(TChessboard& b, TChoiceState& st) {
    const uint8_t* n = b.m_aPieceCounts;
    if (BlackFigures(n) == 0 && n[PC_BP] > 0 && ((st.m_nF == 1 && st.m_nWQ == 1) || (st.m_nF == 0 && st.m_bP)))
        st.m_bQ1 = IsMatingSquareFarFromWhiteKing(b, PackSingleQueenMatingSquares(b));
}

// The classification comes first because the two corrections take back bits it may have set. It
// shares the choice's trial cache, and its result word is handed on unchanged to the caller.
uint16_t ApplyFewMenRules(TChessboard& b, TChoiceState& st) {
    const bool globalRegister = (b.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) != 0;
    const uint16_t w = ClassifyMaterialForHeuristics(b, true, globalRegister, &st.m_TrialCache);
    if (st.m_bQ1) b.m_nHeuristics &= ~uint32_t(SH_AREKINGSNEAR);
    if (b.m_aPieceCounts[PC_BQ] > 0 && (b.m_nHeuristics & SH_DONTLETBLACKQUEENCHECKTWICE) &&
        !ConfirmQueenCheckTwiceHeuristic(b))
        b.m_nHeuristics &= ~uint32_t(SH_DONTLETBLACKQUEENCHECKTWICE);
    b.m_nHeurParams = ComputeHeurParams(b);
    return w;
}

bool ClassifyLargerMaterial(TChessboard& b, TChoiceState& st, uint8_t figures, uint8_t whiteFigures, uint8_t pawns,
                            uint8_t whitePawns) {
    // One small count is enough. Ten figures, five of them white, and eight pawns, four of them
    // white, fail all four tests (18, 9, 5, 5); with one white pawn instead, 5 + 1 = 6 passes.
    const int men = figures + pawns;
    st.m_bM = men <= 12 || whiteFigures + whitePawns <= 6 || figures - whiteFigures <= 2 || whiteFigures <= 2;
    // Clears m_bS1 as well, so that the receding-king rule does not read an old value.
    if (!st.m_bM) return st.m_bS1 = false;
    // Called here for its effect on the position's heuristics; the result word is not used.
    ClassifyMaterialForHeuristics(b, false, (b.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) != 0, &st.m_TrialCache);
    return st.m_bS1 = HasBlackKingFewOwnNeighbours(b);
}

// Runs the forced-mate level, the material decisions and the king confinement in that order. The
// material step therefore sees the mask as the forced-mate step left it, and the confinement step
// sees both.
void ApplyLargerMaterialRules(TChessboard& b, TChoiceState& st) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    // Rebuilds the list only where one exists though its heuristic is not set. The material test
    // rounds down: White 20 gives 40 / 3 = 13, so Black needs at least 14.
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) && b.m_shPliesLeft >= 7 &&
        (st.m_nHeavy <= 2 || st.m_nWhiteMaterial * 2 / 3 < st.m_nBlackMaterial) &&
        (ctx.m_byDLFUCount > 0 || ctx.m_bDLFUListAtRoot))
        RebuildDontLetFigureUnblockList(b);
    // Cleared before the level is chosen, so that a value from an earlier choice does not carry
    // over.
    ctx.m_bFFMCustom = false;
    ChooseForcedMateLevel(b, st);
    ApplyMaterialDecisions(b, st);
    ChooseKingConfinementAtoD(b, st);
    // Asked after the steps above, since they may have changed which heuristics are set. The
    // squares are taken over only when White has fewer than three usable heavy pieces or no clear
    // lead in material.
    if (b.m_nHeuristics & SH_KEYWHITEFIGURE) {
        uint8_t squares[16];
        const uint8_t count = ChooseDontLetFigureUnblockSquares(b, squares, false);
        if (count > 0 && (n[PC_WR] + st.m_nWQ < 3 || st.m_nWhiteMaterial * 2 / 3 < st.m_nBlackMaterial))
            SetDontLetFigureUnblockSquares(b, count, squares);
    }
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Tidies the mask in a fixed order: confinement, sea snake, conflicting bits, then the trials of
// the promoted-piece heuristics. The steps after the trials may still exchange or drop those
// heuristics, and such a change is not tried again here.
void ApplyAfterMoveMapRules(TChessboard& b, TChoiceState& st) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    uint32_t& mask = b.m_nHeuristics;
    if (st.m_bQ1) mask &= ~uint32_t(SH_AREKINGSNEAR);
    ChooseKingConfinementF(b, st);

    // Sea snake along a forced line.
    st.m_bFound = !(mask & SH_SEASNAKE) && FindSeaSnakeAlongForcedLine(b);
    // The sea-snake search comes first; the list is then thinned with the help of the shared trial
    // cache.
    if (mask & SH_DONTLETFIGUREUNBLOCK) PruneDontLetFigureUnblockSquares(b, 0xFF, &st.m_TrialCache);
    // A sea snake excludes the forced-mate mode, whether it is set as a heuristic or was found
    // along a forced line.
    if ((mask & SH_SEASNAKE) || st.m_bFound) {
        mask &= ~uint32_t(SH_FINDFORCEDMATE);
        if ((mask & (SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE)) ||
            ((mask & SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict && ctx.m_bKeepKingOnEdgeAlmostStrict)) {
            // When the king has no flight from his square, the surround and extended-edge rules
            // give way to the strict edge without its almost strict form.
            if (!HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank)) {
                mask &= ~uint32_t(SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE);
                mask |= SH_KEEPKINGONTHEEDGE;
                ctx.m_bKeepKingOnEdgeStrict = true;
                ctx.m_bKeepKingOnEdgeAlmostStrict = false;
            }
        }
    }
    // Two pairs of overlapping rules follow. The rule on losing figures replaces the
    // queen-and-rook one, and the promoted-figure rule replaces the promoted-queen one, so one of
    // each pair remains.
    if (mask & SH_DONTLOSEANYFIGURES) mask &= ~uint32_t(SH_SAVEQUEENROOK);
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && (mask & SH_DONTLETPROMOTEDFIGUREMOVE))
        mask &= ~uint32_t(SH_DONTLETPROMOTEDQUEENMOVE);
    // The promoted-piece heuristics stay only when a trial under them succeeds.
    while (mask & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) {
        const uint32_t first =
            (mask & SH_DONTLETPROMOTEDFIGUREMOVE) ? SH_DONTLETPROMOTEDFIGUREMOVE : SH_DONTLETPROMOTEDQUEENMOVE;
        // The edge rule joins the trial only when Black has figures. With 0 here the pair trial
        // answers 0 or 1, so 0xFF means that the edge rule failed alone too.
        const uint32_t second = BlackFigures(n) > 0 ? (mask & SH_KEEPKINGONTHEEDGE) : 0u;
        const uint8_t r = TryHeuristicsPairTrial(b, first, second, &st.m_TrialCache);
        // The promoted-piece rule is to blame, so both of its forms go and the edge rule stays.
        if (r == 0) {
            mask &= ~uint32_t(SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE);
            break;
        }
        if (r == 1) break;
        // Both parts failed. A strict edge with the king on it is loosened and tried once more;
        // the strict flag is then off, so a second 0xFF leaves the loop here with the
        // promoted-piece bit still set.
        if (!(ctx.m_bKeepKingOnEdgeStrict && BlackKingEdgeDistance(b) == 0)) break;
        ctx.m_bKeepKingOnEdgeStrict = false;
        ctx.m_bKeepKingOnEdgeAlmostStrict = false;
        // Loosening the edge changes the parameters, not the mask, so without a new word the next
        // trial could be answered from the cache entry of the strict edge.
        b.m_nHeurParams = ComputeHeurParams(b);
    }
    if (RelaxationFieldsOf(b).m_bHasZugzwangPositions) mask |= SH_ZUGZWANG;
    // The list is marked as chosen either by confinement with more than one usable white figure,
    // or by a plain lead in white material. With the queen-against-pawn-wall pattern neither way
    // applies.
    if ((mask & SH_DONTLETFIGUREUNBLOCK) && IsQueenAgainstPawnWallPattern(b) == 0) {
        if (st.m_nF > 1 && ((mask & SH_ASSERTBLACKKINGSURROUNDED) ||
                            ((mask & SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict && ctx.m_bEdgeKingHadFlight)))
            ctx.m_bDLFUFiguresChosen = true;
        if (st.m_nWhiteMaterial > st.m_nBlackMaterial) ctx.m_bDLFUFiguresChosen = true;
    }
    // Notes the result in the context for the promoted-queen rule as it stands here; the exchange
    // that follows can bring that rule in without this test.
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && PassesPromotedQueenTest(b)) ctx.m_bPromotedQueenTestPassed = true;
    // A lone knight without pawns gets the queen form in place of the figure form.
    if ((mask & SH_DONTLETPROMOTEDFIGUREMOVE) && st.m_nF == 1 && n[PC_WN] == 1 && n[PC_WP] == 0) {
        mask &= ~uint32_t(SH_DONTLETPROMOTEDFIGUREMOVE);
        mask |= SH_DONTLETPROMOTEDQUEENMOVE;
    }
    // Comes after the exchange above, so it also judges a queen rule that was just put in. Five or
    // more black pawns on the lowest sixteen squares, with a white queen or a threatened
    // promotion, turn it into the rule on queen checks.
    if (mask & SH_DONTLETPROMOTEDQUEENMOVE) {
        int low = 0;
        for (uint8_t s = 0; s < 16; ++s) low += b.m_aBoard[s] == BLACK_PAWN;
        if (low >= 5 && (n[PC_WQ] > 0 || HasWhitePawnThreateningPromotion(b))) {
            mask &= ~uint32_t(SH_DONTLETPROMOTEDQUEENMOVE);
            mask |= SH_DONTLETBLACKQUEENCHECKTWICE;
        }
    }
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Runs after the main diagonal and the key figure are settled. A key figure on a diagonal with the
// main-diagonal square loses its rule, whatever stands between them; both squares must be on the
// board before they are compared.
void ApplyEarlyClosingRules(TChessboard& b, TChoiceState& st) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    uint32_t& mask = b.m_nHeuristics;
    if ((mask & SH_DONTLEAVEMAINDIAGONAL) && (mask & SH_KEYWHITEFIGURE) && ctx.m_byMainDiagonalSquare < 64 &&
        ctx.m_byKeyWhiteFigureSquare < 64 && OnDiagonal(ctx.m_byKeyWhiteFigureSquare, ctx.m_byMainDiagonalSquare))
        mask &= ~uint32_t(SH_KEYWHITEFIGURE);
    // The single-queen mate does not go together with these three rules. They are dropped before
    // the last confinement step, which may read the mask.
    if (mask & SH_SINGLEQUEENMATE) mask &= ~uint32_t(SH_FINDFORCEDMATE | SH_REDUCTIONTOGLOBREGPOS | SH_KEEPKINGONTHEEDGE);
    ChooseKingConfinementH(b, st);
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Brings the unblock list, the key figure and safe mode to their final state. It reads m_bFound,
// so the sea-snake search must have run before it.
void ApplyLateClosingRules(TChessboard& b, TChoiceState& st) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint8_t* n = b.m_aPieceCounts;
    uint32_t& mask = b.m_nHeuristics;
    // Pawns held by a white bishop: the bishop must be kept at once, and
    // Black's men stay where they are.
    ctx.m_bBishopBlockadesPawns = AreBlackPawnAdvancesCoveredByWhiteBishop(b);
    if (ctx.m_bBishopBlockadesPawns && !(mask & SH_SAVEQUEENROOK)) {
        mask |= SH_SAVEQUEENROOK;
        ctx.m_bySaveQueenRookMode = 0;
        // Two sweeps, figures first and pawns second. The loops over this list read no more than
        // eight entries, so the figures should come first.
        for (const bool pawns : {false, true})
            for (uint8_t s = 0; s < 64; ++s) {
                const uint8_t code = b.m_aBoard[s];
                if ((code & COLOUR_BLACK) && code != BLACK_KING && (code == BLACK_PAWN) == pawns)
                    AddDontLetFigureUnblockSquareUpdatingParams(b, s);
            }
    }
    // Recomputed from the list as it now stands, and the half-moves left are stored as the point
    // at which the list was made. Squares added further down are not covered by this pass.
    if (mask & SH_DONTLETFIGUREUNBLOCK) {
        ctx.m_bDLFUHasBlackPawn = false;
        for (int i = 0; i < ctx.m_byDLFUCount && i < 8; ++i)
            if (ctx.m_aDLFUSquares[i] < 64 && b.m_aBoard[ctx.m_aDLFUSquares[i]] == BLACK_PAWN) ctx.m_bDLFUHasBlackPawn = true;
        ctx.m_bDLFUListAtRoot = true;
        ctx.m_shDLFUListPly = b.m_shPliesLeft;
    }
    // The position after a forced exchange lends its key figure and its
    // unblock squares to the start position.
    if (TChessboard* p = FindForcedExchangePosition(b)) {
        // The last move of the exchange position is Black's reply, so White's capture is found on
        // its parent. Without a parent, 0xFF matches no square.
        const uint8_t whiteTo = p->m_pParent ? p->m_pParent->m_LastMove.m_byTo : 0xFF;
        // Choosing a key figure on the exchange position writes into the same context, so the old
        // squares are kept for putting back.
        const uint8_t keySquare = ctx.m_byKeyWhiteFigureSquare, keyPinned = ctx.m_byKeyPinnedSquare;
        if (!(mask & SH_KEYWHITEFIGURE)) {
            // A figure that arrived on its square during the exchange is refused, because in the
            // start position it does not stand there.
            if (ChooseKeyWhiteFigure(*p) && (p->m_nHeuristics & SH_KEYWHITEFIGURE) && ctx.m_byKeyWhiteFigureSquare != whiteTo)
                mask |= SH_KEYWHITEFIGURE;
            else {
                // Undoes the writes of the refused choice; otherwise the context would name a key
                // figure that the mask does not use.
                ctx.m_byKeyWhiteFigureSquare = keySquare;
                ctx.m_byKeyPinnedSquare = keyPinned;
            }
        }
        uint8_t squares[16];
        const uint8_t count = ChooseDontLetFigureUnblockSquares(*p, squares, false);
        uint8_t kept[16];
        int k = 0;
        // The black man that moved last in the exchange stands elsewhere in the start position, so
        // its square is left out.
        for (int i = 0; i < count && i < 16; ++i)
            if (squares[i] != p->m_LastMove.m_byTo) kept[k++] = squares[i];
        if (k > 0) {
            // An active list is extended and keeps its own squares; without one the kept squares
            // become a new list.
            if (mask & SH_DONTLETFIGUREUNBLOCK) {
                for (int i = 0; i < k; ++i) AddDontLetFigureUnblockSquareUpdatingParams(b, kept[i]);
            } else {
                SetDontLetFigureUnblockSquares(b, uint8_t(k), kept);
            }
        }
        // Under the strict edge, a White with a free figure move and a Black with at most one
        // piece able to avoid a mate in one call for safe mode.
        if ((mask & SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict && HasWhiteFigureWithFreeMove(*p) == 1 &&
            CountBlackPiecesWithMoveAvoidingMateInOne(*p) <= 1)
            SetSafeMode(b);
    }
    // The opposite case, on the start position itself: no white figure besides the key figure has
    // a free move, while at least two black pieces can avoid a mate in one. It is judged with the
    // key figure and list as the exchange step left them.
    if ((mask & SH_KEYWHITEFIGURE) && (mask & SH_DONTLETFIGUREUNBLOCK) && !(mask & SH_SEASNAKE) && !st.m_bFound &&
        WhiteFigures(n) > 1 && HasWhiteFigureWithFreeMove(b) == 0 && CountBlackPiecesWithMoveAvoidingMateInOne(b) > 1) {
        // Puts forward all black figures but no pawns; the pruning afterwards decides which of
        // them stay.
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = b.m_aBoard[s];
            if ((code & COLOUR_BLACK) && code != BLACK_KING && code != BLACK_PAWN)
                AddDontLetFigureUnblockSquareUpdatingParams(b, s);
        }
        // Must follow the additions, since it thins the list they made, and it uses the choice's
        // trial cache again.
        PruneDontLetFigureUnblockSquares(b, 0xFF, &st.m_TrialCache);
        SetSafeMode(b);
    }
    b.m_nHeurParams = ComputeHeurParams(b);
}
