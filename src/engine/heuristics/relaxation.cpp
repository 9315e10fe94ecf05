/*
 * Weakens a board's special heuristics one step per call, until the answer is RELAX_NOTHING.
 * TryRelaxSpecialHeuristics logs the state before and after and hands the work to RelaxStep, which
 * passes a position with Black to move on to its parent and otherwise settles postponed swaps
 * before RelaxByTable picks the first row that fits. The state is split between the mask on the
 * board and flags, levels and lists in the search context, so a step may leave the mask as it was
 * and still count. TRelaxationDryRun lets the same steps run for counting and then puts the saved
 * state back.
 */
#include "engine/heuristics/relaxation.h"
#include "platform/file_utils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/predicates/black_king_surroundings.h"
#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/heuristics/material_counts.h"
#include "engine/predicates/open_lines.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_text.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "engine/forced_mate/forced_mate_analysis.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/relaxation_position_tests.h"
#include "engine/heuristics/special_heuristics.h"

std::atomic<bool> g_bTryRelaxSpecialHeuristicsLog{false};
std::atomic<TApplicationLogHook> g_pfnRelaxationAppLog{nullptr};

using namespace material;

namespace {

// The process-wide spin counter guarding the time stamps of the problems.
std::atomic<uint16_t> g_shRelaxationTickSpin{0};
// Held from building the text until the file is closed, so that the lines of several workers do
// not mix.
std::mutex g_RelaxationLogLock;
// Dry runs on this thread: their steps write no log lines. Per thread, so
// that a dry run neither silences another thread's real steps nor, when two
// overlap, leaves the log setting switched off.
thread_local int t_nQuietRelaxationLog = 0;

// The numeric order matters: RelaxForcedMate climbs by adding 1 and compares levels with "<", so a
// new level has to fit into this sequence.
constexpr uint8_t kForcedMateLevelCheckOnly = 2;
constexpr uint8_t kForcedMateLevelMateIn1 = 3;
constexpr uint8_t kForcedMateLevelMateIn1Plus = 4;
constexpr uint8_t kForcedMateLevelMateIn2 = 5;
constexpr uint8_t kForcedMateLevelMateIn2Plus = 6;

// Changes the mask and recomputes m_nHeurParams together, so that the two cannot drift apart.
// Steps that change only a context flag or a list call it with the mask as it is, to have the
// parameters computed again.
void SetMask(TChessboard& b, uint32_t mask) {
    b.m_nHeuristics = mask;
    b.m_nHeurParams = ComputeHeurParams(b);
}
void Clear(TChessboard& b, uint32_t bits) { SetMask(b, b.m_nHeuristics & ~bits); }
// A step that clears the last bit therefore answers RELAX_NOTHING although it changed the mask.
// With SH_ZUGZWANG alone set, row C clears it and the caller hears that nothing is left.
uint8_t MaskLeft(const TChessboard& b) { return b.m_nHeuristics != 0 ? RELAX_STEP : RELAX_NOTHING; }

bool BlackKingInCorner(const TChessboard& b) {
    return (b.m_byBlackKingFile == 0 || b.m_byBlackKingFile == 7) &&
           (b.m_byBlackKingRank == 0 || b.m_byBlackKingRank == 7);
}
// Reads bits 3 and 4 of m_shBoardFlags, not the king's file and rank as the corner test does, so
// the flags must be up to date before a step is taken.
bool BlackKingOnEdge(const TChessboard& b) { return ((b.m_shBoardFlags >> 3) & 3) == 0; }

// ---------------------------------------------------------------- position tests
// A lone white queen (no pawn about to promote) against a king on the edge
// whose figures are all on the list the choice made: "#1+" cannot help, the
// level goes straight to "#2".
bool IsLoneQueenAgainstBlockedFigures(TChessboard& b, const TSearchContextData& c) {
    const uint8_t* pc = b.m_aPieceCounts;
    if (pc[PC_WQ] != 1 || pc[PC_WR] + pc[PC_WB] + pc[PC_WN] != 0 || !BlackKingOnEdge(b)) return false;
    // Only the numbers are compared, not the squares: a black queen and two rooks give 3, so
    // m_byBlockedFigureCount must be 3 as well.
    if (pc[PC_BQ] + pc[PC_BR] + pc[PC_BB] + pc[PC_BN] != c.m_byBlockedFigureCount) return false;
    return HasWhitePawnThreateningPromotion(b) == 0;
}
// The black king in a corner, or on an edge square next to the corner of
// its quarter while that corner holds a black man.
bool IncludesCorner(const TChessboard& b) {
    // Distance to the nearer edge, for files and ranks alike. A king on file 6, rank 7 gives 1 and
    // 0, so it stands next to a corner, and the square looked at is file 7, rank 7. On file 5 the
    // larger value is 2 and the test fails.
    static constexpr uint8_t kEdge[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    const uint8_t f = b.m_byBlackKingFile, r = b.m_byBlackKingRank;
    if (BlackKingInCorner(b)) return true;
    if (std::min(kEdge[f], kEdge[r]) != 0 || std::max(kEdge[f], kEdge[r]) != 1) return false;
    const uint8_t corner = SquareOf(f > 3 ? 7 : 0, r > 3 ? 7 : 0);
    return (b.m_aBoard[corner] & COLOUR_BLACK) != 0;
}

// Row K3, the strict-to-plain analysis: the plain edge stays, unless a
// black king walled in by two heavy pieces and a bishop is better held by
// the surround assertion.
uint8_t RelaxStrictEdgeToPlain(TChessboard& b, TSearchContextData& c) {
    // Cleared before any decision, so that row K3 cannot match a second time. The step counts even
    // when the mask stays as it is, because the edge rule has become the plain one.
    c.m_bKeepKingOnEdgeStrict = false;
    const uint8_t* pc = b.m_aPieceCounts;
    uint32_t mask = b.m_nHeuristics;
    const uint32_t toSurround = (mask & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED;
    if (c.m_byRootMobileBlackPieces > 1) {
        if (!(b.m_shSearchFlags & 0x2) && pc[PC_WR] + pc[PC_WQ] == 2 && pc[PC_WB] > 0 &&
            !HasBlackKingFlightFromSquare(b, b.m_byBlackKingFile, b.m_byBlackKingRank))
            mask = toSurround;
        else if (IsBlackKingEscapeBlocked(b)) {
            // Queen and knight alone: the assertion waits until the edge goes.
            if (pc[PC_WP] + pc[PC_WR] + pc[PC_WB] == 0 && pc[PC_WQ] > 0 && pc[PC_WN] > 0) {
                // Read by row U: when the edge bit is finally cleared there, this flag makes
                // SH_ASSERTBLACKKINGSURROUNDED take its place.
                c.m_bEdgeToAssertBKSLater = true;
                c.m_bKeepKingOnEdgeInclCorner = IncludesCorner(b);
            } else {
                mask = toSurround;
            }
        }
    }
    SetMask(b, mask);
    return RELAX_STEP;
}

// ---------------------------------------------------------------- the steps

// The tick at which this slot's time-dependent step was first reached in the
// run, stored under the process-wide spin counter.
uint64_t StampSlot(const TRelaxationProblemFields& f, uint8_t slot) {
    // The counter works as a lock: whoever raises it from 0 to 1 owns the slots, and anyone else
    // takes the increment back and tries again, yielding after every 100 failures. Each way out
    // after the loop must lower the counter, or all later callers would spin for ever.
    uint64_t& entry = f.m_pStepTicks[slot];
    unsigned tries = 0;
    while (g_shRelaxationTickSpin.fetch_add(1, std::memory_order_acq_rel) + 1 > 1) {
        g_shRelaxationTickSpin.fetch_sub(1, std::memory_order_acq_rel);
        if (++tries % 100 == 0) platform::YieldThread();
    }
    // A tick older than the run's start is replaced, a newer one is kept. With a run start of 5000
    // and an entry of 3000, a call at 5400 stores 5400, and a call at 9000 in the same run still
    // returns 5400.
    if (entry < *f.m_pRunStartTick) entry = platform::GetTickCount64();
    const uint64_t stamp = entry;
    g_shRelaxationTickSpin.fetch_sub(1, std::memory_order_acq_rel);
    return stamp;
}

// Decides whether an extra step that depends on the clock is worth trying: White needs three
// figures, or two without a queen, and none of the three exceptions below may hold.
bool TimedStepApplies(TChessboard& b, const TSearchContextData& c) {
    (void)c;
    const int F = WhiteFigures(b);
    const bool queen = b.m_aPieceCounts[PC_WQ] > 0;
    if (!(F >= 3 || (F == 2 && !queen))) return false;
    if (BlackKingInCorner(b) && F > 3 && CanBlackCaptureWhiteRookOrQueen(b) && CountWhiteFiguresNearBlackKing(b) <= 1)
        return false;
    const int v = SumDlfuFigureValuesGuardingSquare(b, b.BlackKingSquare());
    // Leaves out the figures that guard the king's square and compares what remains. With
    // Material(b, 1) = 20, v = 9 and Material(b, 0) = 12, 11 is less than 12 and the timed step is
    // refused. With v = 0 the comparison is skipped.
    if (v > 0 && Material(b, 1) - v < Material(b, 0)) return false;
    if (queen && F >= 3 && TestEachWhiteQueen(b) && HasWhiteMoveThreateningMateInOne(b)) return false;
    return true;
}

// Row A: the forced-mate steps.
uint8_t RelaxForcedMate(TChessboard& b, TSearchContextData& c, uint8_t slot) {
    // The first step after the preliminary analysis only brings the saved mask back and leaves the
    // level alone. m_nSavedHeuristics must be filled by then, as SwitchPreliminaryFFMToExtEdge
    // does.
    if (c.m_bFFMPreliminary) {
        c.m_bFFMPreliminary = false;
        SetMask(b, c.m_nSavedHeuristics);
        return MaskLeft(b);
    }
    const int limit = c.m_bFFMCustom ? c.m_chFFMCustomLimit : c.m_chFFMLevelLimit;
    // The limit counts from the base level, it is not a level itself. With base 2 and limit 2 the
    // steps reach 3 and then 4, and the next call goes on below. The lone-queen jump from 4 to 5
    // may pass the limit by one.
    if (c.m_chFFMLevel - c.m_chFFMBaseLevel < limit) {
        ++c.m_chFFMLevel;
        if (c.m_chFFMLevel == kForcedMateLevelMateIn1Plus && IsLoneQueenAgainstBlockedFigures(b, c))
            c.m_chFFMLevel = kForcedMateLevelMateIn2;
        SetMask(b, b.m_nHeuristics);
        return MaskLeft(b);
    }
    const bool whiteQueen = b.m_aPieceCounts[PC_WQ] > 0;
    // One more level beyond the limit, from "#2" to "#2+". It can happen only once per climb,
    // since the level is no longer 5 afterwards.
    if (c.m_chFFMLevel == kForcedMateLevelMateIn2 && !whiteQueen &&
        (((b.m_shSearchFlags & 0x20) && b.m_aPieceCounts[PC_BQ] > 0) || b.m_shPliesTotal <= 21)) {
        c.m_chFFMLevel = kForcedMateLevelMateIn2Plus;
        SetMask(b, b.m_nHeuristics);
        return MaskLeft(b);
    }
    // A code of 0 means the analysis has nothing to offer and the timed step gets its turn. With
    // any other code its result is applied and the step ends here.
    if (c.m_chVerifyHeuristics >= 1) {
        const uint16_t code = AnalyseForcedMateMaterial(b, Material(b, 0), Material(b, 1), CountLiftedBlackKingFlights(b));
        if (code != 0) {
            ApplyForcedMateAnalysis(b, code);
            SetMask(b, b.m_nHeuristics);
            return MaskLeft(b);
        }
    }
    const TRelaxationProblemFields f = RelaxationFieldsOf(b);
    if (f.m_pStepTicks != nullptr && TimedStepApplies(b, c)) {
        // Measures from the start of the pass to the moment this slot was first reached in the
        // run, not to the present. A later call with the same slot and pass start thus gets the
        // same duration, however long the search has taken since.
        const uint64_t calcTime = StampSlot(f, slot) - *f.m_pPassStartTick;
        // This band, both ends included, only decides whether a message is written. The step
        // itself depends on kTimedRelaxationLimitMs below.
        if (calcTime >= 800 && calcTime <= 1200) {
            if (const TApplicationLogHook log = g_pfnRelaxationAppLog.load(std::memory_order_acquire))
                log("Time dependent relaxation near the limit: calcTime=" + std::to_string(calcTime) +
                    " msec.; limit=" + std::to_string(kTimedRelaxationLimitMs) + " msec. " +
                    (calcTime < kTimedRelaxationLimitMs ? "(additional relaxation accepted)"
                                                        : "(additional relaxation refused)"));
        }
        // Level 6 is the top of the ladder, and a level of 2 with a white queen on the board gets
        // no timed step.
        if (calcTime < kTimedRelaxationLimitMs && c.m_chFFMLevel < kForcedMateLevelMateIn2Plus &&
            !(c.m_chFFMLevel == kForcedMateLevelCheckOnly && whiteQueen)) {
            // "#1" and "#2" are skipped: 2 and 3 go to "#1+", 4 and 5 to "#2+".
            int8_t level = int8_t(c.m_chFFMLevel + 1);
            if (level == kForcedMateLevelMateIn1) level = kForcedMateLevelMateIn1Plus;
            if (level == kForcedMateLevelMateIn2) level = kForcedMateLevelMateIn2Plus;
            c.m_chFFMLevel = level;
            SetMask(b, b.m_nHeuristics);
            return b.m_nHeuristics != 0 ? RELAX_TIMED : RELAX_NOTHING;
        }
    }
    // After a custom limit the heuristic is not dropped yet: the level falls back to its base and
    // the climb starts again under the ordinary limit. Only when that is used up as well does
    // SH_FINDFORCEDMATE go.
    if (c.m_bFFMCustom) {
        c.m_bFFMCustom = false;
        c.m_chFFMLevel = c.m_chFFMBaseLevel;
        SetMask(b, b.m_nHeuristics);
    } else {
        Clear(b, SH_FINDFORCEDMATE);
    }
    return MaskLeft(b);
}

// Rows H, L and V: the list shrinks, or SH_DONTLETFIGUREUNBLOCK goes.
void DropDontLetFigureUnblock(TChessboard& b, TSearchContextData& c, bool markJustRelaxed) {
    // Both flags must fall together with the bit. RelaxByTable treats the list as active when
    // m_bDLFUSetByAnalysis alone is set, so leaving it on would make rows L or V match again and
    // again.
    c.m_bApplyDLFUDynamically = false;
    c.m_bDLFUSetByAnalysis = false;
    if (markJustRelaxed && c.m_bHeuristicsFallback) c.m_bDLFUJustRelaxed = true;
    Clear(b, SH_DONTLETFIGUREUNBLOCK);
}
// A false answer covers two cases, no marked square found in the list and a list that became
// empty. In both the whole heuristic goes.
uint8_t RelaxMarkedList(TChessboard& b, TSearchContextData& c) {
    if (DropMarkedDontLetFigureUnblockSquares(b))
        SetMask(b, b.m_nHeuristics);
    else
        DropDontLetFigureUnblock(b, c, true);
    return MaskLeft(b);
}

// The ext-edge exception of row V: Black's figures cannot move and only
// pawns guard the king's square, so the extended edge goes first.
bool ExtEdgeExceptionHolds(TChessboard& b) {
    // While this holds, row V is passed over and row W weakens the extended edge. Once that bit is
    // gone the first test fails and row V gets its turn. A king's square with no guard at all
    // passes the pawn test too.
    if (!(b.m_nHeuristics & SH_KEEPKINGWITHINEXTEDGE)) return false;
    if (HasLegallyMobileBlackFigure(b)) return false;
    uint8_t list[24];
    const uint8_t n = b.ListBlackNonKingPiecesCapturingOnSquare(b.m_byBlackKingFile, b.m_byBlackKingRank, list);
    for (uint8_t i = 0; i < n; ++i)
        if ((b.m_aBoard[list[i]] & KIND_MASK) != KIND_PAWN) return false;
    return !HasMobileBlackPawnGuardedByFigure(b);
}

// Rows B to Y of the step with White to move.
uint8_t RelaxByTable(TChessboard& b, TSearchContextData& c, uint8_t slot, bool dlfuJustPutBack) {
    // The rows are tried from top to bottom and the first that fits takes the step, so their order
    // is the order of priority. The mask is read once on entry; after a change, b.m_nHeuristics
    // holds the new value and m still the old one.
    const uint32_t m = b.m_nHeuristics;
    const int F = WhiteFigures(b);
    const bool strictEdge = (m & SH_KEEPKINGONTHEEDGE) && c.m_bKeepKingOnEdgeStrict;
    const bool dlfuActive = (m & SH_DONTLETFIGUREUNBLOCK) || c.m_bDLFUSetByAnalysis;
    auto clearBit = [&](uint32_t bit) {
        Clear(b, bit);
        return MaskLeft(b);
    };
    // Has to run before the key-figure bit is cleared. It books an exchange that RelaxWhiteToMove
    // carries out over the next two steps.
    auto markSwap = [&] {
        if (strictEdge && (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) c.m_bSwapDLFUAndKeyFigure = true;
    };

    if (m & SH_FINDFORCEDMATE) return RelaxForcedMate(b, c, slot);                          // A
    if (m & SH_SWEEPINGWHITEROOK) return clearBit(SH_SWEEPINGWHITEROOK);                    // B
    if (m & SH_ZUGZWANG) return clearBit(SH_ZUGZWANG);                                      // C
    if (m & SH_SEASNAKE) {                                                                  // D
        const TRelaxationProblemFields f = RelaxationFieldsOf(b);
        // Unlike the other changes in this table, this one reaches the problem's own data through
        // a pointer. A dry run therefore saves and restores it separately and reports it through
        // SafeModeChanged.
        if (c.m_SeaSnakeMovedBlackPieces.m_byCount == 0 && f.m_pSafeMode != nullptr) *f.m_pSafeMode = true;
        return clearBit(SH_SEASNAKE);
    }
    if (m & SH_ONECOLORPLAYPOSSIBLE) {                                                      // E
        // Cleared before the mask bit, so that the recomputation of the parameters in clearBit
        // already sees the new value.
        b.m_byOneColorPlay &= uint8_t(~3u);
        return clearBit(SH_ONECOLORPLAYPOSSIBLE);
    }
    if (m & SH_KEEPKINGNEARCORNER) return clearBit(SH_KEEPKINGNEARCORNER);                  // F
    if (strictEdge && c.m_bKeepKingOnEdgeAlmostStrict && c.m_bEdgeKingHadFlight) {          // G
        SetMask(b, (m & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED);
        return RELAX_STEP;
    }
    // The byte is read as signed, so a stored 255 counts as -1 and does not reach 3. The action is
    // the same as in row L; three or more unblocked figures only bring it forward, ahead of the
    // rows between.
    if (c.m_bDLFUFiguresChosen && dlfuActive && int8_t(c.m_byUnblockedBlackFigures) >= 3) return RelaxMarkedList(b, c);  // H
    if (m & SH_DONTLEAVEMAINDIAGONAL) return clearBit(SH_DONTLEAVEMAINDIAGONAL);            // I
    if ((m & SH_KEYWHITEFIGURE) && F >= 2 && BlackKingInCorner(b) && IsBlackKingWalledIn(b)) {  // J
        markSwap();
        return clearBit(SH_KEYWHITEFIGURE);
    }
    // The list is lifted for one step only, and RelaxWhiteToMove puts it back at the start of the
    // next. Without the dlfuJustPutBack test this row would park it again at once and the two
    // states would alternate for ever.
    if (strictEdge && (m & SH_DONTLETFIGUREUNBLOCK) && !dlfuJustPutBack && F == 1 && c.m_byDLFUCount >= 3) {  // K1
        c.m_bDLFUParked = true;
        Clear(b, SH_DONTLETFIGUREUNBLOCK);
        return RELAX_STEP;
    }
    if (strictEdge && !c.m_bKeepKingOnEdgeAlmostStrict && HoldsAlmostStrictException(b)) {  // K2
        c.m_bKeepKingOnEdgeAlmostStrict = true;
        SetMask(b, m);
        return RELAX_STEP;
    }
    if (strictEdge && BlackKingOnEdge(b)) return RelaxStrictEdgeToPlain(b, c);              // K3
    if (c.m_bDLFUFiguresChosen && dlfuActive) return RelaxMarkedList(b, c);                 // L
    if (m & SH_KEYWHITEFIGURE) {                                                            // M
        markSwap();
        Clear(b, SH_KEYWHITEFIGURE);
        return RELAX_STEP;
    }
    if (c.m_bBlackQueenCheckCounted && (m & SH_DONTLETBLACKQUEENCHECKTWICE))                // N
        return clearBit(SH_DONTLETBLACKQUEENCHECKTWICE);
    if (c.m_bPromotedQueenTestPassed && (m & SH_DONTLETPROMOTEDQUEENMOVE))                  // O
        return clearBit(SH_DONTLETPROMOTEDQUEENMOVE);
    // Changes how the list is applied, not the mask. The flag makes sure that this step is taken
    // once.
    if (c.m_byDLFUCount > 0 && !c.m_bDLFUPerBoard) {                                        // P
        c.m_bDLFUPerBoard = true;
        SetMask(b, m);
        return RELAX_STEP;
    }
    if (m & SH_SINGLEQUEENMATE) return clearBit(SH_SINGLEQUEENMATE);                        // Q
    // Reverses the order of R and S for a small white force without queen or rook. The surround
    // assertion is weakened and dropped first, and as the condition needs that bit, row R then
    // clears SH_DONTLOSEANYFIGURES in the step after.
    const bool keepForSurround = (b.m_shSearchFlags & 0x400) && !CanSomeWhitePawnPromote(b) &&
                                 (m & SH_ASSERTBLACKKINGSURROUNDED) && b.m_aPieceCounts[PC_WQ] == 0 &&
                                 b.m_aPieceCounts[PC_WR] == 0 && F <= 3;
    if ((m & SH_DONTLOSEANYFIGURES) && !keepForSurround) return clearBit(SH_DONTLOSEANYFIGURES);  // R
    if (m & SH_ASSERTBLACKKINGSURROUNDED) {                                                 // S
        if (c.m_bAssertBKSStrict) {
            c.m_bAssertBKSStrict = false;
            SetMask(b, m);
            return MaskLeft(b);
        }
        return clearBit(SH_ASSERTBLACKKINGSURROUNDED);
    }
    if (m & SH_DONTLOSEANYFIGURES) return clearBit(SH_DONTLOSEANYFIGURES);                  // T
    // The edge may be replaced rather than just dropped, so the mask can gain a bit here. An
    // assertion set this way is taken down later by row S, which stands higher in the table.
    if (m & SH_KEEPKINGONTHEEDGE) {                                                         // U
        Clear(b, SH_KEEPKINGONTHEEDGE);
        if (c.m_bEdgeToAssertBKSLater) {
            SetMask(b, b.m_nHeuristics | SH_ASSERTBLACKKINGSURROUNDED);
            return RELAX_STEP;
        }
        return ReplaceEdgeHeuristic(b, c);
    }
    if (dlfuActive && !ExtEdgeExceptionHolds(b)) {                                          // V
        if (ReduceDontLetFigureUnblockToHeavyFigures(b))
            SetMask(b, m);
        else
            DropDontLetFigureUnblock(b, c, false);
        return MaskLeft(b);
    }
    // Takes two steps when the rule is strict, first the strictness and then the bit. With at most
    // one lifted flight, or with the pawn-wall pattern, the surround assertion follows it, so the
    // mask does not become empty yet.
    if (m & SH_KEEPKINGWITHINEXTEDGE) {                                                     // W
        if (c.m_bExtEdgeStrict) {
            c.m_bExtEdgeStrict = false;
            SetMask(b, m);
            return MaskLeft(b);
        }
        Clear(b, SH_KEEPKINGWITHINEXTEDGE);
        if (CountLiftedBlackKingFlights(b) <= 1 || IsQueenAgainstPawnWallPattern(b) != 0)
            SetMask(b, b.m_nHeuristics | SH_ASSERTBLACKKINGSURROUNDED);
        return MaskLeft(b);
    }
    if (m & SH_DONTLETBLACKQUEENCHECKTWICE) return clearBit(SH_DONTLETBLACKQUEENCHECKTWICE);  // X1
    if (m & SH_SKIPWORSTWHITEMOVES) return clearBit(SH_SKIPWORSTWHITEMOVES);                // X2
    if (m & SH_SAVEQUEENROOK) return clearBit(SH_SAVEQUEENROOK);                            // X3
    if (m & SH_AREKINGSNEAR) return clearBit(SH_AREKINGSNEAR);                              // X4
    // Bits that have no row of their own are dropped together here.
    SetMask(b, 0);                                                                          // Y
    return RELAX_NOTHING;
}

uint8_t RelaxWhiteToMove(TChessboard& b, TSearchContextData& c) {
    // Raised before use, so the first step has slot 1. The number is kept in the context, which
    // gives each step of a pass its own time stamp.
    const uint8_t slot = ++c.m_byRelaxationSlot;
    bool dlfuJustPutBack = false;
    if (c.m_bDLFUParked) {
        c.m_bDLFUParked = false;
        SetMask(b, b.m_nHeuristics | SH_DONTLETFIGUREUNBLOCK);
        dlfuJustPutBack = true;
    }
    // Tries the two heuristics in turn under a strict edge. From edge, list and key figure,
    // markSwap's row leaves edge and list; the next step exchanges the list for the key figure;
    // the one after brings the list back, ends the swap and goes on to the table within the same
    // call.
    if (c.m_bSwapDLFUAndKeyFigure) {
        if (b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) {
            SetMask(b, (b.m_nHeuristics & ~uint32_t(SH_DONTLETFIGUREUNBLOCK)) | SH_KEYWHITEFIGURE);
            return RELAX_STEP;
        }
        c.m_bSwapDLFUAndKeyFigure = false;
        SetMask(b, (b.m_nHeuristics & ~uint32_t(SH_KEYWHITEFIGURE)) | SH_DONTLETFIGUREUNBLOCK);
    }
    return RelaxByTable(b, c, slot, dlfuJustPutBack);
}

uint8_t RelaxStep(TChessboard& b) {
    TSearchContextData& c = *b.m_pSearchContext;
    c.m_bDLFUJustRelaxed = false;
    // With relaxing switched off all heuristics go at once instead of step by step.
    if (!c.m_bLetRelaxHeuristics) {
        SetMask(b, 0);
        return RELAX_NOTHING;
    }
    if ((b.m_shPliesLeft & 1) == 0) {
        // Black to move: the step belongs to the position White moves in. Its
        // trial moves may use this record's ply slot, hence the copy.
        if (b.m_pParent == nullptr) return RELAX_NOTHING;
        const TChessboard saved = b;
        const uint8_t result = TryRelaxSpecialHeuristics(*b.m_pParent);
        b = saved;
        // The mask is set after the copy is restored, because the assignment would overwrite it.
        // When the parent has nothing left to relax, this board gets an empty mask as well.
        SetMask(b, result != RELAX_NOTHING ? b.m_pParent->m_nHeuristics : 0);
        return result;
    }
    return RelaxWhiteToMove(b, c);
}

// Writes the "AFTER " line however the step ends.
struct TAfterLine {
    TChessboard& b;
    ~TAfterLine() { LogTryRelaxSpecialHeuristics(b, false); }
};

}  // namespace

// Without a search context nothing is changed or logged. The AFTER line comes from a destructor,
// so it is written once RelaxStep has finished, whichever return it took.
uint8_t TryRelaxSpecialHeuristics(TChessboard& board) {
    if (board.m_pSearchContext == nullptr) return RELAX_NOTHING;
    LogTryRelaxSpecialHeuristics(board, true);
    const TAfterLine after{board};
    return RelaxStep(board);
}

// Meant to run before the first step: it puts the extended edge in place of the two stricter king
// rules and keeps the full mask for RelaxForcedMate to bring back. The answer is false, with
// nothing changed, unless a preliminary forced-mate analysis is pending.
bool SwitchPreliminaryFFMToExtEdge(TChessboard& board) {
    TSearchContextData* c = board.m_pSearchContext;
    if (c == nullptr || !c->m_bFFMPreliminary || !(board.m_nHeuristics & SH_FINDFORCEDMATE)) return false;
    c->m_nSavedHeuristics = board.m_nHeuristics;
    SetMask(board, (board.m_nHeuristics & ~uint32_t(SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)) |
                       SH_KEEPKINGWITHINEXTEDGE);
    return true;
}

// The pointers in fields still lead to the problem's live data; safeMode and ticks hold the values
// found there at the start.
struct TRelaxationDryRun::TSaved {
    TChessboard board;
    TSearchContextData context;
    TRelaxationProblemFields fields;
    bool safeMode = false;
    std::array<uint64_t, 64> ticks{};
    explicit TSaved(const TChessboard& b) : board(b) {}
};

TRelaxationDryRun::TRelaxationDryRun(TChessboard& board) : m_Board(board) {
    if (board.m_pSearchContext == nullptr) return;
    // Everything a step may touch goes back afterwards: the board record, the
    // context's data part, the problem's safe mode and first tick slots.
    m_pSaved = std::make_unique<TSaved>(board);
    InitDataCopy(m_pSaved->context, *board.m_pSearchContext);
    m_pSaved->fields = RelaxationFieldsOf(board);
    const TRelaxationProblemFields& f = m_pSaved->fields;
    m_pSaved->safeMode = f.m_pSafeMode != nullptr && *f.m_pSafeMode;
    // Slots 1 to 64 are saved, as slot 0 is not used by the steps. The tick array must have at
    // least 65 entries.
    if (f.m_pStepTicks != nullptr) std::copy(f.m_pStepTicks + 1, f.m_pStepTicks + 65, m_pSaved->ticks.begin());
    // The relaxation log stays quiet for a dry run.
    ++t_nQuietRelaxationLog;
}

// Must run on the thread that built the object, because the quiet counter is per thread. An object
// built without a context saved nothing and leaves everything alone.
TRelaxationDryRun::~TRelaxationDryRun() {
    if (!m_pSaved) return;
    --t_nQuietRelaxationLog;
    CopyDataFrom(*m_Board.m_pSearchContext, m_pSaved->context);
    m_Board = m_pSaved->board;
    const TRelaxationProblemFields& f = m_pSaved->fields;
    if (f.m_pSafeMode != nullptr) *f.m_pSafeMode = m_pSaved->safeMode;
    if (f.m_pStepTicks != nullptr) std::copy(m_pSaved->ticks.begin(), m_pSaved->ticks.end(), f.m_pStepTicks + 1);
}

// Compares the live value with the one saved at the start, so it has to be asked after the trial
// steps and before the object is destroyed.
bool TRelaxationDryRun::SafeModeChanged() const {
    if (!m_pSaved || m_pSaved->fields.m_pSafeMode == nullptr) return false;
    return *m_pSaved->fields.m_pSafeMode != m_pSaved->safeMode;
}

// Walks through the real steps under a dry run, so the count follows the same rules as the search.
// A final step that empties the mask and answers RELAX_NOTHING is not counted.
TRelaxationCounts CountRemainingRelaxations(TChessboard& board, bool stopAtEdgeEnd) {
    TRelaxationCounts counts;
    if (board.m_pSearchContext == nullptr) return counts;
    const TRelaxationDryRun dry(board);
    SwitchPreliminaryFFMToExtEdge(board);
    // Every step weakens the mask; the bound only guards against a step
    // that would keep answering "relaxed" for ever.
    for (int guard = 0; guard < 4096; ++guard) {
        const uint8_t r = TryRelaxSpecialHeuristics(board);
        if (r == RELAX_NOTHING) break;
        ++counts.m_ullSteps;
        // Timed steps are included in both counts, and ExpectedPassCount takes them off again.
        if (r & 0x80) ++counts.m_ullTimedSteps;
        // Tested after counting, so the step that removed the last of the two king rules is
        // included.
        if (stopAtEdgeEnd && !(board.m_nHeuristics & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED))) break;
    }
    return counts;
}

// With 7 steps, 2 of them timed, a second pass and a mask that is not empty, the result is 7 + 1 +
// 1 - 2 = 7. The values are made signed before the subtraction.
int64_t ExpectedPassCount(const TRelaxationCounts& counts, uint32_t mask, bool runPass2) {
    return int64_t(counts.m_ullSteps) + (runPass2 ? 1 : 0) + (mask != 0 ? 1 : 0) - int64_t(counts.m_ullTimedSteps);
}

bool DropMarkedDontLetFigureUnblockSquares(TChessboard& board) {
    TSearchContextData& c = *board.m_pSearchContext;
    if (c.m_byDLFUDropFirstCount == 0 || c.m_byDLFUCount == 0) return false;
    bool removed = false;
    const unsigned marks = std::min<unsigned>(c.m_byDLFUDropFirstCount, 8);
    for (unsigned i = 0; i < marks; ++i) {
        const unsigned count = std::min<unsigned>(c.m_byDLFUCount, 8);
        for (unsigned j = 0; j < count; ++j) {
            if (c.m_aDLFUSquares[j] != c.m_aDLFUDropFirstSquares[i]) continue;
            if (!removed) c.m_byDLFUPrevCount = c.m_byDLFUCount;
            removed = true;
            // Fills the gap with the last entry, so the order is not kept. From 10, 20, 30 with 10
            // marked, the list becomes 30, 20 and the count 2.
            std::swap(c.m_aDLFUSquares[j], c.m_aDLFUSquares[count - 1]);
            --c.m_byDLFUCount;
            break;
        }
    }
    // The marks are used up by one call. The next call finds none and answers false, which makes
    // RelaxMarkedList drop the heuristic.
    c.m_byDLFUDropFirstCount = 0;
    return removed && c.m_byDLFUCount > 0;
}

bool ReduceDontLetFigureUnblockToHeavyFigures(TChessboard& board) {
    TSearchContextData& c = *board.m_pSearchContext;
    if (c.m_byDLFUCount <= 1 || SearchSettingsOf(board).m_bSolvingFromCurrentPosition) return false;
    // Sorts the kept squares and removes duplicates. A queen on 40, a rook on 12 and a knight on
    // 33 leave the list 12, 40.
    std::set<uint8_t> heavy;
    bool queen = false;
    int minors = 0;
    const unsigned count = std::min<unsigned>(c.m_byDLFUCount, 8);
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t sq = c.m_aDLFUSquares[i];
        const uint8_t piece = sq < 64 ? board.m_aBoard[sq] : uint8_t(NO_PIECE);
        if (piece == BLACK_BISHOP || piece == BLACK_KNIGHT) {
            ++minors;
            continue;
        }
        if (piece == BLACK_QUEEN) queen = true;
        heavy.insert(sq);
    }
    // Needs a queen to keep and a bishop or knight to drop. After a reduction no such minor figure
    // is left in the list, so on an unchanged board a second call answers false and row V gives up
    // the heuristic.
    if (!queen || minors == 0) return false;
    c.m_byDLFUPrevCount = c.m_byDLFUCount;
    // The two lists mark unused places differently, 0xFF on the board and 0 in the context. As 0
    // is also a square, readers of the context list must go by m_byDLFUCount.
    std::fill(std::begin(board.m_aDLFUBoardSquares), std::end(board.m_aDLFUBoardSquares), uint8_t(0xFF));
    std::fill(std::begin(c.m_aDLFUSquares), std::end(c.m_aDLFUSquares), uint8_t(0));
    uint8_t n = 0;
    for (const uint8_t sq : heavy) {
        c.m_aDLFUSquares[n] = sq;
        board.m_aDLFUBoardSquares[n] = sq;
        ++n;
    }
    c.m_byDLFUCount = n;
    c.m_byDLFUMinorCount = 0;
    return true;
}

// Keeps the order of the remaining moves and returns their number; entries beyond it must not be
// read. Only the low five bits of the promotion are compared, so 0x25 and 0x05 count as the same.
uint8_t RemoveListedMoves(const TChessboard&, uint8_t count, TMove* moves, const std::vector<TMove>& listed) {
    if (listed.empty()) return count;
    auto isListed = [&](const TMove& m) {
        return std::any_of(listed.begin(), listed.end(), [&](const TMove& l) {
            return l.m_byFrom == m.m_byFrom && l.m_byTo == m.m_byTo &&
                   (l.m_byPromotion & 0x1F) == (m.m_byPromotion & 0x1F);
        });
    };
    return uint8_t(std::remove_if(moves, moves + count, isListed) - moves);
}

std::string RelaxationLogFileName() { return ".\\TryRelaxSpecialHeuristics.log"; }

void LogTryRelaxSpecialHeuristics(TChessboard& board, bool before) {
    // Tested before the lock is taken, so that a quiet or switched-off log costs the searching
    // threads no waiting and no text building.
    if (t_nQuietRelaxationLog > 0 || !g_bTryRelaxSpecialHeuristicsLog.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(g_RelaxationLogLock);
    const std::string text = HeuristicsText(board, true, SearchHeuristicsInputs(board));
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);  // the log's lock guards the shared result
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const int worker = board.m_pSearchContext != nullptr ? board.m_pSearchContext->m_shWorkerId : 0;
    const std::filesystem::path path = platform::ResolveProgramPath(RelaxationLogFileName());
    std::FILE* f = platform::OpenRegularFileForAppend(path);
    // A log that cannot be opened loses this line silently, and the relaxation goes on.
    if (f == nullptr) return;
    std::fprintf(f, "%s %s th=%d %s\n", stamp, before ? "BEFORE" : "AFTER ", worker, text.c_str());
    std::fclose(f);
}
