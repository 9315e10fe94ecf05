// The automatic choice of special heuristics for the start position: reset
// of the context's qualifiers, the root counts, the fixed rule lists and the
// closing steps, for few men, for an empty candidate map and for the rest.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/predicates/black_mobility.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/forced_mate/forced_mate_limit.h"
#include "engine/heuristics/heuristic_choice_tests.h"
#include "engine/predicates/immobile_white_figures.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/king_zone_patterns.h"
#include "engine/predicates/line_mobility.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/run/search_context.h"
#include "engine/predicates/single_queen_pattern.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/static_piece_lists.h"
#include "engine/predicates/white_promotion_paths.h"
#include "stores/registers/temporary_register.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/predefined_heuristics.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/safe_mode_decision.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"

namespace {

int WhiteMaterial(const uint8_t* n) {
    return 9 * n[PC_WQ] + 5 * n[PC_WR] + 3 * (n[PC_WB] + n[PC_WN]) + n[PC_WP];
}
int BlackMaterial(const uint8_t* n) {
    return 9 * n[PC_BQ] + 5 * n[PC_BR] + 3 * (n[PC_BB] + n[PC_BN]) + n[PC_BP];
}

// Step 1, the sea-snake part: the finder's work state of a former solve.
void ResetSeaSnakeState(TSearchContext& ctx) {
    ctx.m_SeaSnakeMovedBlackPieces.Clear();
    ctx.m_bSeaSnakeReanalyse = false;
    ctx.m_bSeaSnakeRejected = false;
}

// Step 8: a sea snake found in the start position switches its heuristic on.
void ChooseSeaSnake(TChessboard& b, TSearchContext& ctx) {
    TSeaSnakeRecord record{};
    std::vector<TSeaSnakeRoute> routes;
    FindSeaSnake(b, record, routes);
    if (record.m_bySquare1 == NO_SQUARE) return;
    b.m_nHeuristics |= SH_SEASNAKE;
    ctx.m_SeaSnake = record;
    ctx.m_vSeaSnakeRoutes = routes;
    StoreSeaSnakeSquares(ctx);
}

// Step 1: the per-solve state of the context, as a fresh solve needs it.
void ResetChoiceState(TChessboard& b, TSearchContext& ctx) {
    ctx.m_pLineRootBoard = &b;
    ctx.ClearPlyArrays();
    ctx.m_byMainDiagonalSquare = 0xFF;
    ctx.m_chVerifyHeuristics = -1;
    // The strict form is the default form of the edge heuristic.
    ctx.m_bKeepKingOnEdgeStrict = true;
    ctx.m_bKeepKingOnEdgeAlmostStrict = false;
    ctx.m_bKeepKingOnEdgeLoose = false;
    ctx.m_bFewMenEdgeKing = false;
    ctx.m_bQueenLossExpected = false;
    ctx.m_bExtEdgeStrict = false;
    ctx.m_bAssertBKSStrict = false;
    ctx.m_chNearCornerDistance = 0;
    ctx.m_bKeepKingOnEdgeInclCorner = false;
    ctx.m_byDontLoseAnyFiguresMode = 0;
    ctx.m_byEdgeRelaxCaptures = 0;
    ctx.m_bEdgeRelaxCountPawns = false;
    ctx.m_bEdgeRelaxOnAdvancedPawn = false;
    ctx.m_bDLFUHasBlackPawn = false;
    ctx.m_bDLFUListAtRoot = false;
    ctx.m_bApplyDLFUDynamically = true;
    ctx.m_bDLFUSetByAnalysis = false;
    ctx.m_bBishopBlockadesPawns = false;
    // The separated black bishop's lists belong to the solve that found it.
    ctx.m_EnclosedBishopWall = TSmallSquareList{};
    ctx.m_EnclosedBishopRegion = TSquareList{};
    ctx.m_bySaveQueenRookMode = 1;
    // The relaxation starts afresh.
    ctx.m_byRelaxationSlot = 0;
    ctx.m_bSwapDLFUAndKeyFigure = false;
    ctx.m_bDLFUParked = false;
    ctx.m_chSeaSnakeCount = 0;
    ResetSeaSnakeState(ctx);
    ctx.m_nSingleQueenMateSquares = 0xFFFFFFFF;
    ctx.m_StaticPieceSquares = TSquareList{};
    ctx.m_FixedBlackPawnSquares = TSquareList{};
    ctx.m_byAbandonCount = 0;
    ctx.m_bFFMCustom = false;
    ctx.m_bFFMPreliminary = false;
    // The dialog's "Sea snake" tick is the user's, kept by the problem from
    // one solve to the next.
    if (b.m_pProblem) ctx.m_bSeaSnakeOption = RelaxationFieldsOf(b).m_bSeaSnakeOption;
}

// Step 14: the candidate first moves whose key lies in [0, largest / 5].
bool HasLeadingCandidates(const TRootMoveKeyMap& map) {
    const int32_t largest = map.rbegin()->first;
    for (const auto& [key, moves] : map)
        if (key >= 0 && key <= largest / 5 && !moves.empty()) return true;
    return false;
}

// Closing of every return: the header's clauses, then the parameters. The
// clauses are the user's word on the mask, so they come after every rule and
// the built-in texts (nothing chosen later can undo one), and they apply to
// every position, not only to those the material classes look at.
void ApplyClausesAndParams(TChessboard& b) {
    const TRelaxationProblemFields f = RelaxationFieldsOf(b);
    f.ApplyHeuristicClauses(b);
    b.m_nHeurParams = ComputeHeurParams(b);
}

// The built-in texts of known positions, when the user lets them be used.
void ApplyPredefinedTexts(TChessboard& b) {
    if (RelaxationFieldsOf(b).m_bUsePredefinedIndications) ApplyPredefinedAdditionalHeuristics(b);
}

// The forced-mate qualifiers for promotion patterns (alias
// AdjustForcedMateSettings), unless the level is verified or preliminary.
void AdjustForcedMateSettings(TChessboard& b) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    if ((b.m_nHeuristics & SH_FINDFORCEDMATE) && ctx.m_chVerifyHeuristics != 1 && !ctx.m_bFFMPreliminary)
        ChooseForcedMateCustomLimit(b);
}

// The replies to `move` that White cannot answer with a mate in one (0 for
// a mate at once), -1 for a stalemate, -2 when the move cannot be made, and
// the number of replies. The count stops once it passes `limit` (then it is
// not exact, and no smaller than limit + 1); a limit of -1 only plays the
// move and counts its replies.
struct TOpenReplies {
    int32_t key = -2;
    int32_t replies = 0;
    bool exact = true;
};
// Plays the move and lists its legal replies into `replies`. False when the
// count is settled without them (the move refused: key -2; no reply: 0 for
// mate, -1 for stalemate; no time left for a mate after the reply: the
// number of replies); `key` and `replies` of `r` are filled either way.
template <class TCount>
bool PlayAndListReplies(TChessboard& root, const TMove& move, TMove* replies, TChessboard*& after, TCount& r) {
    using namespace core::detail;
    uint8_t made;
    after = PlayOnChild<Side::White>(root, move, made);
    if (!after || made != MOVE_MADE) return false;
    const uint8_t n = GenerateLegalBlackMoves(*after, replies);
    r.replies = n;
    if (n == 0) {
        r.key = after->m_chBlackChecker >= 0 ? 0 : -1;
        return false;
    }
    r.key = n;
    return after->m_shPliesLeft >= 2;
}

TOpenReplies CountOpenRepliesUpTo(TChessboard& root, const TMove& move, int32_t limit) {
    using namespace core::detail;
    TOpenReplies r;
    TMove replies[kMoveRoom];
    TChessboard* after = nullptr;
    if (!PlayAndListReplies(root, move, replies, after, r)) return r;
    const int32_t n = r.replies;
    int32_t open = 0;
    for (int i = 0; i < n; ++i) {
        if (open > limit) {
            r.exact = false;
            break;
        }
        uint8_t result;
        TChessboard* next = PlayOnChild<Side::Black>(*after, replies[i], result);
        if (!next) continue;  // refused: not a reply
        if (result != MOVE_MADE || !IsMateInOne(*next)) ++open;
    }
    r.key = open;
    return r;
}

int32_t CountOpenReplies(TChessboard& root, const TMove& move) { return CountOpenRepliesUpTo(root, move, INT32_MAX).key; }

// The same count with the replies listed once: the first sweep lists every
// move's replies, the counts after it play them from the list.
struct TListedCount {
    int32_t key = -2;  // as TOpenReplies; 0 while the open replies are not counted
    int32_t replies = 0;
    bool exact = true;
    uint32_t offset = 0;  // where its replies start in the shared list
};

// Plays the move and lists its replies (the open ones not counted yet).
TListedCount ListOpenReplyCandidates(TChessboard& root, const TMove& move, std::vector<TMove>& store) {
    using namespace core::detail;
    TListedCount c;
    TMove replies[kMoveRoom];
    TChessboard* after = nullptr;
    if (!PlayAndListReplies(root, move, replies, after, c)) return c;
    c.key = 0;
    c.exact = false;
    c.offset = uint32_t(store.size());
    store.insert(store.end(), replies, replies + c.replies);
    return c;
}

// CountOpenRepliesUpTo(root, move, limit) on the listed replies: `c` comes
// from ListOpenReplyCandidates for the move and gets the count.
void CountListedOpenReplies(TChessboard& root, const TMove& move, const std::vector<TMove>& store, TListedCount& c,
                            int32_t limit) {
    using namespace core::detail;
    if (c.exact) return;
    uint8_t made;
    TChessboard* after = PlayOnChild<Side::White>(root, move, made);
    if (!after || made != MOVE_MADE) return;  // it was made when its replies were listed
    int32_t open = 0;
    c.exact = true;
    for (int32_t i = 0; i < c.replies; ++i) {
        if (open > limit) {
            c.exact = false;
            break;
        }
        uint8_t result;
        TChessboard* next = PlayOnChild<Side::Black>(*after, store[c.offset + uint32_t(i)], result);
        if (!next) continue;  // refused: not a reply
        if (result != MOVE_MADE || !IsMateInOne(*next)) ++open;
    }
    c.key = open;
}

}  // namespace

TRootCandidateSummary SummariseRootCandidates(const TRootMoveKeyMap& moveMap) {
    return {!moveMap.empty(), !moveMap.empty() && HasLeadingCandidates(moveMap)};
}

TRootCandidateSummary SummariseRootCandidates(TChessboard& root, const TMove* moves, uint8_t count) {
    TRootCandidateSummary summary;
    if (root.m_pSearchContext == nullptr || count == 0) return summary;
    const uint32_t mask = root.m_nHeuristics, params = root.m_nHeurParams;
    root.m_nHeuristics = 0;
    root.m_nHeurParams = ComputeHeurParams(root);
    // First every move's replies: their number bounds its key, and the most
    // of them bounds the largest key. The replies are kept for the counts.
    std::vector<TMove> store;
    TListedCount known[256];  // a move count is a byte
    int32_t bound = -1;  // the largest key is at most this
    for (int i = 0; i < count; ++i) {
        const TListedCount& r = known[i] = ListOpenReplyCandidates(root, moves[i], store);
        if (r.key == -2) continue;
        summary.m_bAny = true;
        bound = std::max(bound, r.exact ? r.key : r.replies);
    }
    // A leading key lies in [0, largest / 5]: the least key leads when the
    // largest is at least five times it. Moves with few replies first (the
    // likeliest to have few open ones); a move is counted only while it can
    // still pass the least key so far (it cannot lead otherwise), and every
    // count, finished or not, bounds the largest key from below.
    const int32_t fifth = bound / 5;
    uint8_t order[256];
    for (int i = 0; i < count; ++i) order[i] = uint8_t(i);
    std::stable_sort(order, order + count, [&](uint8_t a, uint8_t b) {
        return (known[a].exact ? known[a].key : known[a].replies) < (known[b].exact ? known[b].key : known[b].replies);
    });
    int32_t least = INT32_MAX, atLeast = -1;
    for (int k = 0; k < count && !summary.m_bLeading; ++k) {
        TListedCount& m = known[order[k]];
        if (m.key == -2) continue;
        CountListedOpenReplies(root, moves[order[k]], store, m, std::min(fifth, least - 1));
        atLeast = std::max(atLeast, m.key);
        if (m.exact && m.key >= 0 && m.key <= fifth) least = std::min(least, m.key);
        summary.m_bLeading = least != INT32_MAX && atLeast >= 5 * least;
    }
    // A move cut short at the least key may still reach five times it
    // (counted again, from its listed replies).
    for (int i = 0; i < count && !summary.m_bLeading && least != INT32_MAX; ++i) {
        if (known[i].key == -2 || known[i].exact || known[i].replies < 5 * least) continue;
        TListedCount again = known[i];
        again.key = 0;
        CountListedOpenReplies(root, moves[i], store, again, 5 * least - 1);
        summary.m_bLeading = again.key >= 5 * least;
    }
    root.m_nHeuristics = mask;
    root.m_nHeurParams = params;
    return summary;
}

TRootMoveKeyMap KeyRootCandidates(TChessboard& root, const TMove* moves, uint8_t count) {
    TRootMoveKeyMap map;
    if (root.m_pSearchContext == nullptr) return map;
    // The keys tell the position, not a mask a former solve left behind.
    const uint32_t mask = root.m_nHeuristics, params = root.m_nHeurParams;
    root.m_nHeuristics = 0;
    root.m_nHeurParams = ComputeHeurParams(root);
    for (int i = 0; i < count; ++i) {
        const int32_t key = CountOpenReplies(root, moves[i]);
        if (key != -2) map[key].push_back(moves[i]);
    }
    root.m_nHeuristics = mask;
    root.m_nHeurParams = params;
    return map;
}

void DropDoubtfulResultsForExactPass(TChessboard& b) {
    const bool* safe = RelaxationFieldsOf(b).m_pSafeMode;
    if (b.m_byPass < 2 && !(safe != nullptr && *safe)) return;
    if (TAggregatedTemporaryChessboardRegister* reg = ProblemTemporaryRegister(b)) reg->RemoveDoubtful(0, 0);
}

void ClearEdgeForSeaSnakePawnPair(TChessboard& b) {
    if ((b.m_nHeuristics & SH_SEASNAKE) && b.m_pSearchContext->m_SeaSnake.m_bUnstoppablePawnPair) {
        b.m_nHeuristics &= ~uint32_t(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
        b.m_nHeurParams = ComputeHeurParams(b);
    }
}

void SeedRegisterWithKnownMates(TChessboard& b) {
    const auto* known = RelaxationFieldsOf(b).m_pKnownMatePositions;
    TAggregatedTemporaryChessboardRegister* reg = ProblemTemporaryRegister(b);
    if (!known || known->empty() || !reg) return;
    std::vector<TKnownMatePosition> mates;
    mates.reserve(known->size());
    for (const auto& [squares, moves] : *known) {
        TKnownMatePosition k{};
        std::copy(squares.begin(), squares.end(), k.m_aBoard);
        k.m_shMoves = moves;
        mates.push_back(k);
    }
    SeedTemporaryRegister(*reg, b, mates);
}

void DropSeaSnakeSquaresFromUnblockList(TChessboard& b, bool found) {
    const TSeaSnakeRecord& r = b.m_pSearchContext->m_SeaSnake;
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !((b.m_nHeuristics & SH_SEASNAKE) || found) || !r.m_bQuickProbe)
        return;
    const uint8_t pair[2] = {r.m_bySquare1, r.m_bySquare2};
    RemoveDontLetFigureUnblockSquaresAt(b, pair);
}

void DecideSafeModeForChoice(TChessboard& b, bool seaSnakeFound, TTrialCache* cache) {
    const bool* safe = RelaxationFieldsOf(b).m_pSafeMode;
    if (safe == nullptr || *safe) return;
    constexpr uint32_t kPromoted = SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE;
    const bool edgeBefore = (b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) != 0;
    DecideSafeMode(b, seaSnakeFound, cache);
    if (cache == nullptr || edgeBefore || !(b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) || !(b.m_nHeuristics & kPromoted))
        return;
    const uint32_t promoted =
        (b.m_nHeuristics & SH_DONTLETPROMOTEDFIGUREMOVE) ? SH_DONTLETPROMOTEDFIGUREMOVE : SH_DONTLETPROMOTEDQUEENMOVE;
    if (TryHeuristicsTrial(b, promoted | SH_KEEPKINGONTHEEDGE, cache, 0) == 0) {
        b.m_nHeuristics &= ~kPromoted;
        b.m_nHeurParams = ComputeHeurParams(b);
    }
}

void ApplyHeuristicsOverride(TChessboard& b) {
    if (!RelaxationFieldsOf(b).m_bHeuristicsOverride) return;
    b.m_nHeuristics = 0;
    b.m_nHeurParams = 0;
    b.m_byPass = 2;
}

uint16_t ChooseSpecialHeuristics(TChessboard& b, uint8_t count, const TRootMoveKeyMap& moveMap) {
    return ChooseSpecialHeuristics(b, count, SummariseRootCandidates(moveMap));
}

uint16_t ChooseSpecialHeuristics(TChessboard& b, uint8_t, const TRootCandidateSummary& candidates) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const bool globalRegisterAtEntry = (b.m_shSearchFlags & SF_GLOBAL_REGISTER_AT_HAND) != 0;

    // 1. Reset.
    if (int16_t* depth = RelaxationFieldsOf(b).m_pLookForQuickerMateDepth) *depth = -1;
    ResetChoiceState(b, ctx);

    // 2.-4. Root facts.
    const uint8_t* n = b.m_aPieceCounts;
    ctx.m_bRootPromotionThreat = n[PC_WP] > 0 && HasWhitePawnThreateningPromotion(b) != 0;
    ctx.m_bStartPromotionThreat = ctx.m_bRootPromotionThreat;
    ctx.m_byRootBlackHeavyPieces = uint8_t(n[PC_BQ] + n[PC_BR]);
    ctx.m_byRootWhiteHeavyPieces = uint8_t(n[PC_WQ] + n[PC_WR]);
    ctx.m_byRootWhiteMinorPieces = uint8_t(n[PC_WB] + n[PC_WN]);
    ctx.m_byRootImmobileWhiteFigures = CountImmobileWhiteFigures(b);
    uint8_t exchange = 0;
    ctx.m_bRootWhiteQueenTrapped = IsWhiteQueenTrapped(b, &exchange) != 0;
    uint8_t figures = 0, pawns = 0, whiteFigures = 0, whitePawns = 0;
    CountFiguresAndPawns(b, figures, pawns, whiteFigures, whitePawns);
    const int men = figures + pawns;

    // 5. Start mask: nothing of an earlier solve survives.
    b.m_nHeuristics = IsQueenVersusRookAndPawnsOnEdge(b) ? uint32_t(SH_REDUCTIONTOGLOBREGPOS) : 0u;

    // 6. Flights, mobility, material.
    ctx.m_byRootMobileBlackPieces = CountMobileBlackPieces(b, true);
    UpdateWrongBishopFlag(b);  // the bishop-colour mark from the start (UpdateBishopColourFlag)
    const int whiteMaterial = WhiteMaterial(n), blackMaterial = BlackMaterial(n);
    ctx.m_shRootWhitePawnsOnSeventh = CountWhitePawnsOnSeventhRank(b);

    // 7. The pattern rules: main diagonal.
    TChoiceState rules;
    InitChoiceState(b, rules);
    ChooseMainDiagonal(b, rules);
    // 8. Sea snake: the pendulum and the king's squares go to the context.
    ChooseSeaSnake(b, ctx);

    // 9. Single queen (the test sets its bit itself).
    if (TrySetSingleQueenMateHeuristic(b)) ListStaticPieceSquares(b, ctx.m_StaticPieceSquares, ctx.m_FixedBlackPawnSquares);
    // 10. The pattern rules: the queen-distance flag.
    ChooseQueenDistanceFlag(b, rules);

    // 11. Always.
    b.m_nHeuristics |= SH_3MOVESTOMATE;
    const bool loneBishop = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] + n[PC_WP] == 1 && n[PC_WB] == 1;
    uint16_t w = loneBishop ? 0x0080 : 0;

    // 12. Few men: the material classes give the word; the built-in texts
    // and the problem's override apply here as well.
    if (men <= 7) {
        w |= ApplyFewMenRules(b, rules);
        DecideSafeModeForChoice(b, false, nullptr);
        ApplyPredefinedTexts(b);
        ApplyClausesAndParams(b);
        ApplyHeuristicsOverride(b);
        return uint16_t(w | (globalRegisterAtEntry ? SF_GLOBAL_REGISTER_AT_HAND : 0));
    }

    // 13. Larger material: the flags of the search.
    // The pattern rules: the material classes where the material allows.
    const bool fewNeighbours = ClassifyLargerMaterial(b, rules, figures, whiteFigures, pawns, whitePawns);
    const int wf = n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN];
    if (fewNeighbours && (rules.m_nF == 0 || rules.m_nK > 1)) w |= 0x0008;
    if (figures >= 12) w |= 0x0020;
    if (HasLightWhiteMaterial(b)) w |= 0x0100;
    if (n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] + n[PC_BP] == 0) w |= 0x0400;
    // Capture relaxation of the edge heuristics: a trapped white queen does
    // not count as White's one queen here.
    const int blackFigures = n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];
    if (rules.m_nWQ == 1 && rules.m_nF == 1 && n[PC_BR] == 1 && blackFigures == 1) {
        ctx.m_byEdgeRelaxCaptures = 1;
        ctx.m_shEdgeRelaxDeferMoves = 0;
    } else if (n[PC_WQ] == 1 && n[PC_WB] + n[PC_WN] + n[PC_WR] == 0 && n[PC_BR] == 1 && n[PC_BB] + n[PC_BN] > 0 &&
               n[PC_BQ] == 0) {
        ctx.m_byEdgeRelaxCaptures = uint8_t(n[PC_BB] + n[PC_BN] + 1);
        ctx.m_shEdgeRelaxDeferMoves = 0;
    }
    // The pattern rules: forced-mate level, material
    // decisions, king confinement, the key figure's list.
    ApplyLargerMaterialRules(b, rules);

    // 14. The caller's candidate moves. Without any, the choice ends here:
    // no built-in texts, no override, no global-register flag.
    if (!candidates.m_bAny) {
        ApplyClausesAndParams(b);
        return w;
    }
    if (candidates.m_bLeading || (blackMaterial >= 15 && whiteMaterial * 3 / 2 <= blackMaterial)) w |= 0x0001;
    // The pattern rules: king confinement phase F, the promoted pieces.
    ApplyAfterMoveMapRules(b, rules);

    // No mobile black piece against two white figures, one of them heavy.
    if (ctx.m_byRootMobileBlackPieces == 0 && wf >= 2 && n[PC_WQ] + n[PC_WR] >= 1) w |= 0x4000;
    // The closing steps that rest on the pattern tests; the king march and
    // the sweeping rook come before the safe mode, which reads the latter.
    ApplyEarlyClosingRules(b, rules);
    ApplyChoiceKingMarchAndSweepingRook(b);
    // The forced-mate level's limits for promotion patterns.
    AdjustForcedMateSettings(b);
    // The safe mode, with the sea snake found along a forced line.
    DecideSafeModeForChoice(b, rules.m_bFound, &rules.m_TrialCache);
    ApplyChoiceExtEdgeAndCorner(b);
    // An exact pass must not rest on doubtful mask-0 results.
    DropDoubtfulResultsForExactPass(b);
    SeedRegisterWithKnownMates(b);
    ApplyLateClosingRules(b, rules);
    DropSeaSnakeSquaresFromUnblockList(b, rules.m_bFound);
    // The edge given up for a sea snake won by a pawn pair, then the strict
    // surrounded-king test.
    ClearEdgeForSeaSnakePawnPair(b);
    ApplyChoiceAssertBKSStrict(b);

    // The built-in texts (they may set the safe mode the single-piece rule
    // then reads).
    ApplyPredefinedTexts(b);
    ApplyChoiceSafeModeForSingleWhitePiece(b);
    ApplyClausesAndParams(b);
    ApplyHeuristicsOverride(b);
    if (globalRegisterAtEntry) w |= SF_GLOBAL_REGISTER_AT_HAND;
    return w;
}
