// The quicker-mate search: one deepening loop behind every member.
#include "engine/mate/quicker_mate.h"

#include "engine/predicates/forcing_searches.h"
#include "engine/heuristics/material_counts.h"
#include "board/chess_exception.h"
#include "board/geometry.h"
#include "engine/heuristics/preferred_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/node_context.h"
#include "engine/predicates/pawn_patterns.h"

using namespace node_support;

using namespace material;

namespace {

// How a member chooses its cap.
enum class CapRule : uint8_t {
    Driver,  // problem setting, else the automatic rules
    Fixed,   // min(N, r)
    InLoop,  // like the driver (or N) when the problem caps the loops, else r - 2
};

// One row describes a whole member. The rows are constants passed to QuickerMateT by reference, so
// the flags are decided when the template is instantiated, while the cap is worked out per
// position.
struct TQuickerMateMember {
    CapRule capRule;
    int cap;              // N of the fixed members and of InLoop1..17; 0 = the driver's rules
    bool singleDepth;     // only the depth min(N, r)
    bool shortMateCheck;  // nothing while the iterative short-mate search runs
    bool probes;          // post-loop probes (the driver only)
    // The node search and the additional-moves search should belong to the same multithreading
    // level, as they do in the rows below.
    int8_t (*node)(TChessboard&, bool);
    bool (*additionalMoves)(TChessboard&, TMove*);
};

// At least as large as the half-moves left in ordinary positions, so the min(N, L) of a fixed
// member yields L and each odd depth up to it is tried.
constexpr int kMateAtEveryDepth = 32767;

// Fixed members run on the plain node family and don't look at the short-mate nesting, so they
// also work inside that search.
constexpr TQuickerMateMember Fixed(int n) {
    return {CapRule::Fixed, n, false, false, false, &FindMate, &LookForQuickerMateWithAdditionalMoves};
}
constexpr TQuickerMateMember InLoop(int n) {
    return {CapRule::InLoop, n, false, true, false, &FindMateLevel2, &LookForQuickerMateWithAdditionalMovesLevel2};
}
constexpr TQuickerMateMember kDriver{CapRule::Driver, 0,     false, true, true,
                                     &FindMate,       &LookForQuickerMateWithAdditionalMoves};
constexpr TQuickerMateMember kCap1 = Fixed(1), kCap3 = Fixed(3), kCap5 = Fixed(5), kCap7 = Fixed(7),
                             kCap9 = Fixed(9), kCap11 = Fixed(11), kCap13 = Fixed(13), kCap15 = Fixed(15),
                             kCap17 = Fixed(17), kCap19 = Fixed(19), kDeepening = Fixed(kMateAtEveryDepth);
// Searches depth 9 alone, or the highest odd depth that fits, without the shallower ones first.
constexpr TQuickerMateMember kCap9B{CapRule::Fixed, 9, true, false, false, &FindMate,
                                    &LookForQuickerMateWithAdditionalMoves};
constexpr TQuickerMateMember kInLoopAuto = InLoop(0);
// Written out in full because InLoop() wires in the level 2 functions.
constexpr TQuickerMateMember kInLoopAutoLevel1{CapRule::InLoop, 0,     false, true, false,
                                               &FindMateLevel1, &LookForQuickerMateWithAdditionalMovesLevel1};
constexpr TQuickerMateMember kInLoop1 = InLoop(1), kInLoop3 = InLoop(3), kInLoop5 = InLoop(5), kInLoop7 = InLoop(7),
                             kInLoop9 = InLoop(9), kInLoop11 = InLoop(11), kInLoop13 = InLoop(13),
                             kInLoop15 = InLoop(15), kInLoop17 = InLoop(17);


// The cap of a member for this position; *pbGiveUp asks for false at once.
uint16_t MemberCap(const TQuickerMateMember& m, const TChessboard& board, bool* pbGiveUp) {
    const int L = board.m_shPliesLeft;
    // Without a problem the setting is 0, which gives the driver a cap of 0, so its loop searches
    // no depth.
    const int16_t setting = board.m_pProblem ? LookForQuickerMateDepthOf(board) : 0;
    switch (m.capRule) {
    case CapRule::Driver:
        return QuickerMateDriverCap(board, setting, pbGiveUp);
    case CapRule::Fixed:
        // A cap of 9 with 7 half-moves left becomes 7.
        return static_cast<uint16_t>(m.cap < L ? m.cap : L);
    case CapRule::InLoop:
    default: {
        const bool capInLoops =
            board.m_pProblem != nullptr && QuickerMateCapInLoopsOf(board);
        // Leaves the full depth to the loop that asks: 9 half-moves left give a cap of 7, and 2 or
        // fewer give 0, so no depth is searched.
        if (!capInLoops) return static_cast<uint16_t>(L > 2 ? L - 2 : 0);
        // A member with its own N uses it here; N = 0 falls through to the driver's rules.
        if (m.cap != 0) return static_cast<uint16_t>(m.cap < L ? m.cap : L);
        return QuickerMateDriverCap(board, setting, pbGiveUp);
    }
    }
}

// Positions counted by this thread since `start` are taken off the problem's
// counter again: a pre-search does not count. Only this thread's own tally
// is subtracted, so the counts of the other threads stay.
class TPositionTallyGuard {
public:
    explicit TPositionTallyGuard(TSolveRun* run) : m_pRun(run), m_llStart(PositionTally()) {}
    // With a tally of 100 at the start and 140 at the end, 40 are taken off the run's counter and
    // the tally goes back to 100. An enclosing guard then sees just its own positions.
    ~TPositionTallyGuard() {
        const int64_t own = PositionTally() - m_llStart;
        if (own != 0 && m_pRun != nullptr) m_pRun->AddPositionCount(-own);
        PositionTally() = m_llStart;  // an outer search must not take them off twice
    }
    // A copy would subtract the same positions a second time when it is destroyed.
    TPositionTallyGuard(const TPositionTallyGuard&) = delete;
    TPositionTallyGuard& operator=(const TPositionTallyGuard&) = delete;

private:
    TSolveRun* m_pRun;
    int64_t m_llStart;
};

// The deepening loop: works out the cap, then searches odd depths upward until one mates. The
// board is put back after each depth, and the context's counters are put back on the way out
// whether or not a mate was found.
template <const TQuickerMateMember& M>
bool QuickerMateT(TChessboard& board) {
    TSearchContext& ctx = Context(board);
    if constexpr (M.shortMateCheck) {
        // Returns before the nesting counter is raised, so there is nothing to undo.
        if (ctx.m_byShortMateNesting != 0) return false;
    }
    const uint16_t L = board.m_shPliesLeft;
    const int16_t savedSkipped = ctx.m_shQuickerMateSkippedMoves;
    const int16_t savedExtra = ctx.m_shQuickerMateExtraMoves;
    ++ctx.m_byQuickerMateNesting;
    bool mate = false;
    uint16_t cap = 0;
    {
        // The guard's block ends before the probes below, so it doesn't cover positions they
        // count.
        TPositionTallyGuard tally(RunOf(board));

        bool giveUp = false;
        // giveUp skips the loop but not the restoring code after it; the function returns false
        // once the counters are back.
        cap = MemberCap(M, board, &giveUp);
        if (!giveUp) {
            const uint32_t H = board.m_nHeuristics;
            const int16_t S = board.m_shSearchFlags;
            // No replay inside a replay (the pattern's active flag is set).
            bool skipAdditional = board.m_byPass > 1 || board.m_chWhiteChecker >= 0 ||
                                  ctx.m_bZugzwangTrianglePatternSet ||
                                  ((S & 0x2) ? L <= 13 : L <= 11) || (H & SH_SWEEPINGWHITEROOK);
            // The outermost loop owns the skipped and extra counters and starts them at zero. An
            // inner loop adds to them, so they hold the sum over the nested loops.
            const bool outermost = ctx.m_byQuickerMateNesting == 1;
            if (outermost) {
                ctx.m_shQuickerMateSkippedMoves = 0;
                ctx.m_shQuickerMateExtraMoves = 0;
                ctx.m_shQuickerMateRootPlies = L;
                ctx.m_pQuickerMateRootBoard = &board;
            }
            // Depths are odd because White makes the first and the last move. For a single depth
            // an even cap is rounded down, 8 to 7, and the step of two then passes the cap, so the
            // loop runs once. A cap of 0 gives -1 and no run.
            const int first = M.singleDepth ? (cap % 2 ? cap : cap - 1) : 1;
            for (int i = first; i >= 1 && i <= cap; i += 2) {
                // 1. The additional-moves replay, at most once per loop.
                if (!skipAdditional && board.m_bPieceSquaresTracked && (i >= L / 3 || i >= cap - 1) &&
                    ctx.m_byPruningNesting == 0) {
                    // With L = 21 and a cap of 13, the replay first becomes due at i = 7, which is
                    // L / 3, after depths 1, 3 and 5 have failed.
                    board.m_shPliesLeft = L;
                    // The nesting is lowered and both counters are cleared during the replay, so
                    // quicker-mate searches started there don't add to this loop's cuts. The
                    // values are put back before the result is used.
                    --ctx.m_byQuickerMateNesting;
                    const int16_t skipped = ctx.m_shQuickerMateSkippedMoves, extra = ctx.m_shQuickerMateExtraMoves;
                    ctx.m_shQuickerMateSkippedMoves = 0;
                    ctx.m_shQuickerMateExtraMoves = 0;
                    const bool found = M.additionalMoves(board, nullptr);
                    ctx.m_shQuickerMateSkippedMoves = skipped;
                    ctx.m_shQuickerMateExtraMoves = extra;
                    ++ctx.m_byQuickerMateNesting;
                    if (found) {
                        mate = true;
                        break;
                    }
                    // A failed replay isn't repeated at the deeper depths of this loop.
                    skipAdditional = true;
                }
                // 2. The whole record aside.
                const TChessboard saved = board;
                // 3. Bookkeeping: the moves this depth cuts from the line.
                const int16_t v = static_cast<int16_t>((L - i) / 2);
                // v counts the full moves this depth leaves out: L = 15 with i = 5 gives 5. The
                // outermost loop assigns it, since it starts from zero at each depth.
                if (outermost) {
                    ctx.m_shQuickerMateSkippedMoves = v;
                    // With a cap of 13 this is depth 7, and L - i > 14 asks for at least 22
                    // half-moves left. Shallower depths leave the extra moves at 0; once they are
                    // set, deeper depths keep them up to date.
                    if (i + 6 == cap &&
                        (!ctx.m_bQuickerMateLateLoneFigure || (WhiteFigures(board) == 1 && BlackFigures(board) == 0)) &&
                        L - i > 14 && !(S & SF_GLOBAL_REGISTER_AT_HAND)) {
                        // A longer stored mate counts from here on; the node
                        // that uses it sets the flag again (alias
                        // m_bQuickerMateLateActive cleared).
                        ctx.m_bQuickerMateByRegister = false;
                        ctx.m_shQuickerMateExtraMoves = v;
                    } else if (i + 6 > cap && ctx.m_shQuickerMateExtraMoves != 0) {
                        ctx.m_shQuickerMateExtraMoves = v;
                    }
                } else {
                    // An inner loop adds its cut to what the outer loops have cut and takes the
                    // same v off again after the search.
                    ctx.m_shQuickerMateSkippedMoves = static_cast<int16_t>(ctx.m_shQuickerMateSkippedMoves + v);
                    // The extra moves grow only if an outer loop has already switched them on.
                    if (ctx.m_shQuickerMateExtraMoves != 0)
                        ctx.m_shQuickerMateExtraMoves = static_cast<int16_t>(ctx.m_shQuickerMateExtraMoves + v);
                }
                // 4. The search at depth i, in the slot of depth i.
                ctx.m_aSlotDepth[i + 1] = ctx.m_aSlotDepth[L + 1];
                // The node reads its depth from the half-moves left; the total stays as it was, so
                // the two no longer agree on how far the line has come.
                board.m_shPliesLeft = static_cast<uint16_t>(i);
                const int8_t a = M.node(board, true);
                // 5. Back to the record as it was.
                board = saved;
                // A counter found at zero after the search is left there, because subtracting v
                // would make it negative.
                if (!outermost) {
                    if (ctx.m_shQuickerMateExtraMoves != 0)
                        ctx.m_shQuickerMateExtraMoves = static_cast<int16_t>(ctx.m_shQuickerMateExtraMoves - v);
                    if (ctx.m_shQuickerMateSkippedMoves != 0)
                        ctx.m_shQuickerMateSkippedMoves = static_cast<int16_t>(ctx.m_shQuickerMateSkippedMoves - v);
                }
                // 6. Stopped (253) and doubtful (255) answers go on deeper.
                if (a == NODE_MATE) {
                    // Depths rise, so the first mate found ends the loop and deeper ones are not
                    // searched.
                    mate = true;
                    break;
                }
            }
        }
        board.m_shPliesLeft = L;
        // The outermost loop leaves the counters at zero, while an inner one hands back the values
        // its caller had.
        if (ctx.m_byQuickerMateNesting == 1) {
            ctx.m_shQuickerMateSkippedMoves = 0;
            ctx.m_shQuickerMateExtraMoves = 0;
        } else {
            ctx.m_shQuickerMateSkippedMoves = savedSkipped;
            ctx.m_shQuickerMateExtraMoves = savedExtra;
        }
        --ctx.m_byQuickerMateNesting;
        // Comes after the restoring code and before the probes, so giving up skips the probes too.
        if (giveUp) return false;
    }
    // The probes run on the restored position, outside the counted loop.
    if constexpr (M.probes) {
        // A cap above 13 or a mate already found leaves the probes out.
        if (!mate && cap <= 13) return RunQuickerMatePostLoopProbes(board, cap);
    }
    return mate;
}

}  // namespace

// Works out the cap step by step from material, heuristics and the last moves. The order matters:
// later steps may raise a value that earlier caps have lowered, and some of them test the d
// reached so far.
uint16_t QuickerMateAutomaticDepth(const TChessboard& b, bool* pbGiveUp) {
    if (pbGiveUp) *pbGiveUp = false;
    const TSearchContext* ctx = b.m_pSearchContext;
    const int L = b.m_shPliesLeft, T = b.m_shPliesTotal;
    const uint32_t H = b.m_nHeuristics;
    const uint32_t S = static_cast<uint16_t>(b.m_shSearchFlags);
    const uint32_t B = b.m_shBoardFlags;
    const uint8_t* pc = b.m_aPieceCounts;
    const int wq = pc[PC_WQ], figures = WhiteFigures(b);
    // Without a context the position is treated as belonging to the outermost search.
    const int nesting = ctx ? ctx->m_byQuickerMateNesting : 1;
    auto capAt = [](int& d, int c) {
        if (d > c) d = c;
    };
    constexpr uint32_t kConfining =
        SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETFIGUREUNBLOCK | SH_ASSERTBLACKKINGSURROUNDED;

    // 4. Start value.
    int d = ((H & SH_SWEEPINGWHITEROOK) && b.m_byBlackKingRank > 0 && nesting == 1) ? L : L - 1;
    // Ten half-moves left start at 9 and stay there; 20 start at 19 and come down to 13. A
    // sweeping rook in the outermost search starts at L instead, if the black king is off rank 0.
    capAt(d, 13);
    if (d < 0) d = 0;
    // 5. Cap 11.
    if ((S & 0x20) || H == 0 || (wq >= 2 && figures >= 3) ||
        (!(H & kConfining) && L < T - 4 &&
         (wq == 0 || (figures == 1 && wq == 1 && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) >= 4 &&
                      !IsWhitePawnNextToBlackKing(b)))))
        capAt(d, 11);
    // 6. Zugzwang, one-colour play, sweeping rook.
    if (H & (SH_ZUGZWANG | SH_ONECOLORPLAYPOSSIBLE | SH_SWEEPINGWHITEROOK)) {
        if ((H & SH_ONECOLORPLAYPOSSIBLE) || (S & 0x80)) {
            // Roughly halves the depth and ends at 7 or less: d = 13 gives 9, which is above 7, so
            // 13 / 2 + 1 = 7 is used; d = 8 with L = 9 gives 7 directly.
            const int half = d / 2 + 3;
            d = (half >= L || half > 7) ? d / 2 + 1 : half;
        }
        // Matches when zugzwang is set and none of the three confining heuristics in the mask is.
        if ((H & (SH_ZUGZWANG | SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE)) ==
            SH_ZUGZWANG)
            capAt(d, 11);
    }
    // 7.
    if (B & 0x200) capAt(d, 11);
    // 8.
    if (B & 0x4) {
        if (!(H & SH_ZUGZWANG)) {
            // The context's limit may be negative, so d is brought back to zero afterwards.
            if (ctx) capAt(d, ctx->m_shQuickerMateDepthLimit);
            if (d < 0) d = 0;
        } else if (L == T - 2) {
            if (IsLastMoveInIndicationList(b)) {
                // The caller has to look at the flag: a plain 0 means no depth to search, while
                // giving up also skips the driver's probes.
                if (pbGiveUp) *pbGiveUp = true;
                return 0;
            }
        }
    }
    // 9.
    if (wq >= 3 && Men(b) < 16) capAt(d, 9);
    // 10. White just took a black queen: a few more moves may be needed.
    const TChessboard* P = b.m_pParent;
    // P is the position after White's capture and G the one before it, so the captured piece is
    // read from G's board on the capture square.
    const TChessboard* G = P ? P->m_pParent : nullptr;
    if (G != nullptr && G->m_aBoard[P->m_LastMove.m_byTo] == BLACK_QUEEN && pc[PC_BQ] == 0 && L + 1 >= 2 * d) {
        bool promoted = false;
        const bool gIsRoot = G->m_shPliesLeft == G->m_shPliesTotal;
        const bool fromCurrent = b.m_pProblem && SolvingFromCurrentPositionOf(b);
        if (T - L > 2 && (!gIsRoot || (G->m_pParent != nullptr && fromCurrent))) {
            // Follow the queen back through Black's earlier moves.
            uint8_t tracked = P->m_LastMove.m_byTo;
            for (const TChessboard* pos = G; pos != nullptr && pos->m_pParent != nullptr && !promoted;
                 pos = pos->m_pParent->m_pParent) {
                if (pos->m_LastMove.m_byTo != tracked) continue;
                tracked = pos->m_LastMove.m_byFrom;
                if (pos->m_pParent->m_aBoard[tracked] == BLACK_PAWN) promoted = true;
            }
        }
        if (!promoted && (H & kConfining) && wq >= 1 && (figures == 2 || figures == 3)) {
            // Steps of two keep the parity while d is brought within L: d = 5 with L = 9 becomes
            // 11, then 9.
            d += 6;
            while (d > L) d -= 2;
        }
    }
    // 11. White just promoted to a queen with another pawn on the seventh rank.
    if (d <= 13 && P != nullptr && P->m_LastMove.PromotionKind() == KIND_QUEEN && pc[PC_WP] > 0) {
        bool pawnOnSeventh = false;
        // Squares 48 to 55 are White's seventh rank.
        for (unsigned s = 48; s < 56 && !pawnOnSeventh; ++s) pawnOnSeventh = b.m_aBoard[s] == WHITE_PAWN;
        if (pawnOnSeventh) {
            // The trap tests move a bishop on the record and put it back.
            TChessboard probe = b;
            const int trapped = CountTrappedWhitePieces(probe, nullptr);
            // Trapped figures don't count as helpers: two figures with one trapped leave 1, so the
            // cap grows by 2.
            if (figures - trapped <= 1) d += 2;
        }
    }
    // 12.
    if (!(H & (SH_SEASNAKE | SH_ASSERTBLACKKINGSURROUNDED | SH_FINDFORCEDMATE | SH_DONTLETFIGUREUNBLOCK |
               SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE)) &&
        d >= 13 && L - d <= 4 && wq >= 1)
        d -= 2;
    // The result is unsigned, so a negative d must become 0 and not wrap to a large cap.
    return static_cast<uint16_t>(d < 0 ? 0 : d);
}

// A setting of zero or more replaces the automatic rules, and then giveUp stays false; a negative
// one asks for them. The result never exceeds the half-moves left: a setting of 9 with 7 left
// gives 7.
uint16_t QuickerMateDriverCap(const TChessboard& board, int16_t setting, bool* pbGiveUp) {
    if (pbGiveUp) *pbGiveUp = false;
    const uint16_t d = setting >= 0 ? static_cast<uint16_t>(setting) : QuickerMateAutomaticDepth(board, pbGiveUp);
    return d < board.m_shPliesLeft ? d : board.m_shPliesLeft;
}

// Each named member is one instantiation with the same signature, which lets
// LookForQuickerMateCapped keep them in a table.
bool LookForQuickerMate(TChessboard& board) { return QuickerMateT<kDriver>(board); }
bool LookForQuickerMate1(TChessboard& board) { return QuickerMateT<kCap1>(board); }
bool LookForQuickerMate3(TChessboard& board) { return QuickerMateT<kCap3>(board); }
bool LookForQuickerMate5(TChessboard& board) { return QuickerMateT<kCap5>(board); }
bool LookForQuickerMate7(TChessboard& board) { return QuickerMateT<kCap7>(board); }
bool LookForQuickerMate9(TChessboard& board) { return QuickerMateT<kCap9>(board); }
bool LookForQuickerMate11(TChessboard& board) { return QuickerMateT<kCap11>(board); }
bool LookForQuickerMate13(TChessboard& board) { return QuickerMateT<kCap13>(board); }
bool LookForQuickerMate15(TChessboard& board) { return QuickerMateT<kCap15>(board); }
bool LookForQuickerMate17(TChessboard& board) { return QuickerMateT<kCap17>(board); }
bool LookForQuickerMate19(TChessboard& board) { return QuickerMateT<kCap19>(board); }
bool LookForQuickerMate9B(TChessboard& board) { return QuickerMateT<kCap9B>(board); }
bool LookForQuickerMateByDeepening(TChessboard& board) { return QuickerMateT<kDeepening>(board); }
// The loop members differ from the fixed ones in two ways: they return false while the short-mate
// search is nested, and their cap depends on whether the problem caps the loops.
bool LookForQuickerMateInLoopAuto(TChessboard& board) { return QuickerMateT<kInLoopAuto>(board); }
bool LookForQuickerMateInLoopAutoLevel1(TChessboard& board) { return QuickerMateT<kInLoopAutoLevel1>(board); }
bool LookForQuickerMateInLoop1(TChessboard& board) { return QuickerMateT<kInLoop1>(board); }
bool LookForQuickerMateInLoop3(TChessboard& board) { return QuickerMateT<kInLoop3>(board); }
bool LookForQuickerMateInLoop5(TChessboard& board) { return QuickerMateT<kInLoop5>(board); }
bool LookForQuickerMateInLoop7(TChessboard& board) { return QuickerMateT<kInLoop7>(board); }
bool LookForQuickerMateInLoop9(TChessboard& board) { return QuickerMateT<kInLoop9>(board); }
bool LookForQuickerMateInLoop11(TChessboard& board) { return QuickerMateT<kInLoop11>(board); }
bool LookForQuickerMateInLoop13(TChessboard& board) { return QuickerMateT<kInLoop13>(board); }
bool LookForQuickerMateInLoop15(TChessboard& board) { return QuickerMateT<kInLoop15>(board); }
bool LookForQuickerMateInLoop17(TChessboard& board) { return QuickerMateT<kInLoop17>(board); }

// Chooses a fixed member by a cap known only at run time. Valid caps are the odd numbers 1 to 19
// and the deepening value; others throw, including 0, negative and even ones.
bool LookForQuickerMateCapped(TChessboard& board, int cap) {
    static constexpr bool (*kByCap[])(TChessboard&) = {
        &LookForQuickerMate1,  &LookForQuickerMate3,  &LookForQuickerMate5,  &LookForQuickerMate7,
        &LookForQuickerMate9,  &LookForQuickerMate11, &LookForQuickerMate13, &LookForQuickerMate15,
        &LookForQuickerMate17, &LookForQuickerMate19,
    };
    // Tested before the range check, which would otherwise reject it.
    if (cap == kMateAtEveryDepth) return LookForQuickerMateByDeepening(board);
    // Halving an odd cap gives its table index: 1 gives 0, 9 gives 4 and 19 gives 9, the last
    // entry.
    if (cap >= 1 && cap <= 19 && (cap & 1)) return kByCap[cap / 2](board);
    throw ChessException("Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for "
                         "m_shLookForQuickerMateDepth");
}
