// Trial searches of the automatic choice: a candidate mask is put in force
// with the problem's safe mode on, the short mate search runs to a depth
// chosen from the material, and everything is put back.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/black_mobility_after_pass.h"
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/material_counts.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/short_mate_searches.h"

using namespace material;

namespace {


// The problem's safe mode switched on for the life of the object.
class TSafeModeOn {
public:
    // The pointer can be null; constructor and destructor then both leave things alone. Nesting
    // works because each object restores what it found: an inner one saves true and writes true
    // back, and the outermost one brings back the first value.
    explicit TSafeModeOn(TChessboard& board) : m_pSafeMode(RelaxationFieldsOf(board).m_pSafeMode) {
        if (m_pSafeMode) {
            m_bSaved = *m_pSafeMode;
            *m_pSafeMode = true;
        }
    }
    ~TSafeModeOn() {
        if (m_pSafeMode) *m_pSafeMode = m_bSaved;
    }
    // A copy would write the saved value back a second time, at the end of its own life, so
    // copying is ruled out.
    TSafeModeOn(const TSafeModeOn&) = delete;
    TSafeModeOn& operator=(const TSafeModeOn&) = delete;

private:
    bool* m_pSafeMode;
    bool m_bSaved = false;
};

// Some black pawn on the 2nd rank with a free square ahead runs to a
// promotion square White does not cover (pawn lifted meanwhile).
bool HasUncoveredBlackPromotion(TChessboard& b) {
    // Only a black pawn on rank index 1 with an empty square below it counts, and the scan from
    // the a-file stops at the first one found, so later pawns are not looked at.
    for (uint8_t f = 0; f < 8; ++f) {
        const uint8_t s = SquareOf(f, 1);
        if (b.m_aBoard[s] != BLACK_PAWN || b.m_aBoard[SquareOf(f, 0)] != NO_PIECE) continue;
        // With the pawn gone, a white rook or queen behind it on the file can see through to the
        // promotion square. The pawn must be put back before returning, since the board is the
        // live position.
        b.m_aBoard[s] = NO_PIECE;
        const bool covered = b.IsSquareAttackedByWhiteScan(f, 0);
        b.m_aBoard[s] = BLACK_PAWN;
        return !covered;  // the first such pawn decides
    }
    return false;
}

// The rules are tried in order and the first that fits returns, so moving one changes the depths
// of positions that fit several. The result depends on the mask and the king-on-edge flags, so
// both must already hold their trial values when this runs.
uint8_t ChooseTrialDepth(TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    const int h = b.m_shPliesLeft;
    int pawnsNearPromotion = 0;
    for (int s = 0; s < 64; ++s)
        pawnsNearPromotion += (s >= 48 && s < 56 && b.m_aBoard[s] == WHITE_PAWN) || (s < 16 && b.m_aBoard[s] == BLACK_PAWN);
    // Squares 48 to 55 are White's 7th rank and squares below 16 are the two lowest ranks for
    // Black. With six men and two such pawns, 24 plies left give depth 4 and 25 give depth 6.
    if (Men(n) <= 7 && pawnsNearPromotion >= 2) return h < 25 ? 4 : 6;
    const int wf = WhiteFigures(n), heavy = n[PC_WQ] + n[PC_WR];
    // The allowance for black figures that can still avoid mate in one is 1 when White has neither
    // queen nor rook, and 0 as soon as there is one.
    if (h >= 25 && wf <= 2 && CountBlackFiguresWithMoveAvoidingMateInOne(b) <= (heavy == 0 ? 1 : 0)) return 10;
    if (h > 28) {
        if (wf + n[PC_WP] <= 2 && n[PC_BR] + n[PC_BQ] == 0) return 10;
        // This needs the trial mask to be in force, since it reads the bit from the board. A black
        // rook or queen with a legal move rules out depth 10 here, and the later rules then
        // decide.
        if ((b.m_nHeuristics & SH_DONTLETPROMOTEDQUEENMOVE) && heavy == 0) {
            bool blackHeavyMoves = false;
            for (uint8_t s = 0; s < 64 && !blackHeavyMoves; ++s)
                if (b.m_aBoard[s] == BLACK_ROOK || b.m_aBoard[s] == BLACK_QUEEN)
                    blackHeavyMoves = CanBlackPieceOnSquareMoveLegally(b, s & 7, s >> 3);
            if (!blackHeavyMoves && HasUncoveredBlackPromotion(b)) return 10;
        }
    }
    if (h >= 25 && wf <= 1 && BlackFigures(n) == 0) return 8;
    // A black figure escapes mate in one after a white pass.
    const bool figureEscapes = BlackFigures(n) > 0 && CountBlackFiguresWithMoveAvoidingMateInOne(b) > 0;
    // Shorter problems, a white queen or an escaping black figure settle for a depth of 4 or 6;
    // what remains gets 6.
    if (h < 23 || n[PC_WQ] > 0 || (BlackFigures(n) > 0 && figureEscapes)) {
        const TSearchContext& ctx = *b.m_pSearchContext;
        if (h > 18 && (b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && ctx.m_bKeepKingOnEdgeStrict &&
            !ctx.m_bKeepKingOnEdgeAlmostStrict && HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank) &&
            wf <= 2 && n[PC_BQ] > 0) {
            // King distance is the larger of the file and rank gaps. Kings on e1 and g4 are 2
            // files and 3 ranks apart, so the distance is 3 and the depth 6; on e1 and g3 it is 2
            // and the depth 4.
            const int kings = std::max(std::abs(int(b.m_byWhiteKingFile) - int(b.m_byBlackKingFile)),
                                       std::abs(int(b.m_byWhiteKingRank) - int(b.m_byBlackKingRank)));
            return kings > 2 ? 6 : 4;
        }
        return 4;
    }
    return 6;
}

}  // namespace

// Returns 1 when the short mate search yields 0, and 0 when it yields anything else. Mask and
// parameters must be in force before the call, because they form the cache key. A depth of 0 means
// choose one from the position.
uint8_t TrialSearch(TChessboard& b, TTrialCache* cache, uint8_t depth) {
    if (depth == 0) depth = ChooseTrialDepth(b);
    const std::pair<int32_t, int32_t> key{int32_t(b.m_nHeuristics), int32_t(b.m_nHeurParams)};
    if (cache) {
        const auto it = cache->find(key);
        // A stored result serves requests up to its own depth: an entry made at depth 6 answers a
        // request for 4, while a request for 10 searches again.
        if (it != cache->end() && it->second.first >= depth) return it->second.second ? 0 : 1;
    }
    TSearchContext& ctx = *b.m_pSearchContext;
    ++ctx.m_byTrialSearchLevel;
    const uint8_t d = FindShortMateIterative(b, 2, depth, true);
    --ctx.m_byTrialSearchLevel;
    ctx.m_byLastTrialDepth = depth;
    if (cache) {
        auto& entry = (*cache)[key];
        // A fresh entry has depth 0 and so is filled; an older one gives way only to a deeper
        // search. The flag stored is the opposite of the returned value, which is why the lookup
        // above turns it round.
        if (entry.first < depth) entry = {depth, d != 0};
    }
    return d == 0 ? 1 : 0;
}

uint8_t TryHeuristicsTrial(TChessboard& b, uint32_t mask, TTrialCache* cache, uint8_t depth) {
    const uint32_t savedMask = b.m_nHeuristics;
    uint32_t trial = mask;
    // An edge trial keeps a key-figure bit that is already set, except at the root (plies left
    // equal to the total) when the sweeping rook test applies.
    if ((mask & SH_KEEPKINGONTHEEDGE) && (savedMask & SH_KEYWHITEFIGURE) &&
        (b.m_shPliesLeft != b.m_shPliesTotal || !IsSweepingWhiteRookApplicable(b)))
        trial |= SH_KEYWHITEFIGURE;
    const uint8_t oneColour = b.m_byOneColorPlay;
    // Only the two low bits are cleared for the trial, and only these two are put back below; the
    // other bits keep whatever value they have after the search.
    b.m_byOneColorPlay &= uint8_t(~3u);
    b.m_nHeuristics = trial;
    // The parameters are computed from the board's current state, so this has to follow the change
    // of mask. The same holds for the second call, after the mask and the low bits are back.
    b.m_nHeurParams = ComputeHeurParams(b);
    uint8_t r;
    {
        TSafeModeOn safe(b);
        r = TrialSearch(b, cache, depth);
    }
    b.m_nHeuristics = savedMask;
    b.m_byOneColorPlay = uint8_t((b.m_byOneColorPlay & ~3u) | (oneColour & 3u));
    b.m_nHeurParams = ComputeHeurParams(b);
    return r;
}

// Returns 1 when the joint mask passes. Otherwise the second mask is tried alone, at the depth the
// last search recorded: 0 means it passes by itself, 0xFF that it fails too. Without a second mask
// a failure is plain 0.
uint8_t TryHeuristicsPairTrial(TChessboard& b, uint32_t first, uint32_t second, TTrialCache* cache) {
    if (TryHeuristicsTrial(b, first | second, cache, 0) == 1) return 1;
    if (second == 0) return 0;
    return TryHeuristicsTrial(b, second, cache, b.m_pSearchContext->m_byLastTrialDepth) ? 0 : 0xFF;
}

uint8_t TryEdgeTrial(TChessboard& b, bool strict, bool almostStrict, bool promoted, TTrialCache* cache) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const bool savedStrict = ctx.m_bKeepKingOnEdgeStrict, savedAlmost = ctx.m_bKeepKingOnEdgeAlmostStrict;
    // The flags go in before the trial because the choice of depth reads them.
    ctx.m_bKeepKingOnEdgeStrict = strict;
    ctx.m_bKeepKingOnEdgeAlmostStrict = almostStrict;
    b.m_nHeurParams = ComputeHeurParams(b);
    uint8_t r;
    {
        TSafeModeOn safe(b);
        r = TryHeuristicsTrial(b, SH_KEEPKINGONTHEEDGE | (promoted ? SH_DONTLETPROMOTEDQUEENMOVE : 0u), cache, 0);
    }
    ctx.m_bKeepKingOnEdgeStrict = savedStrict;
    ctx.m_bKeepKingOnEdgeAlmostStrict = savedAlmost;
    // The inner trial recomputed the parameters while the trial flags were still set, so they are
    // computed once more now that the old flags are back.
    b.m_nHeurParams = ComputeHeurParams(b);
    return r;
}

// Runs TrialSearch directly at a fixed depth of 6, so no key-figure bit is carried over and
// m_byOneColorPlay stays as it is. Mask and parameters return from saved copies instead of being
// recomputed.
uint8_t TryEdgeTrialDepth6(TChessboard& b, TTrialCache* cache) {
    TSearchContext& ctx = *b.m_pSearchContext;
    const uint32_t savedMask = b.m_nHeuristics, savedParams = b.m_nHeurParams;
    const bool savedStrict = ctx.m_bKeepKingOnEdgeStrict, savedAlmost = ctx.m_bKeepKingOnEdgeAlmostStrict;
    b.m_nHeuristics = SH_KEEPKINGONTHEEDGE;
    ctx.m_bKeepKingOnEdgeStrict = true;
    ctx.m_bKeepKingOnEdgeAlmostStrict = true;
    b.m_nHeurParams = ComputeHeurParams(b);
    uint8_t r;
    {
        TSafeModeOn safe(b);
        r = TrialSearch(b, cache, 6);
    }
    b.m_nHeurParams = savedParams;
    b.m_nHeuristics = savedMask;
    ctx.m_bKeepKingOnEdgeStrict = savedStrict;
    ctx.m_bKeepKingOnEdgeAlmostStrict = savedAlmost;
    return r;
}

// The byte does not record which flags it was filled for, so a caller needs a separate byte for
// each combination of strict and almostStrict. It must start as kTrialNotRun, or no trial is run.
uint8_t TryStrictEdgeTrialCached(TChessboard& b, bool strict, bool almostStrict, uint8_t& cacheByte,
                                 TTrialCache* cache) {
    if (cacheByte != kTrialNotRun) return cacheByte != 0;
    cacheByte = TryEdgeTrial(b, strict, almostStrict, false, cache);
    return cacheByte;
}

// The byte has to belong to the SH_KEEPKINGWITHINEXTEDGE trial, the one mask that is run here;
// once filled, it answers without a search.
uint8_t TryMaskTrialCached(TChessboard& b, uint32_t, uint8_t& cacheByte, TTrialCache* cache) {
    if (cacheByte != kTrialNotRun) return cacheByte != 0;
    cacheByte = TryHeuristicsTrial(b, SH_KEEPKINGWITHINEXTEDGE, cache, 0);
    return cacheByte;
}
