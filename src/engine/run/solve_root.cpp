#include "engine/run/solve_root.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>

#include "board/legal_moves.h"
#include "engine/predicates/line_mobility.h"
#include "engine/ordering/move_ordering_keys.h"
#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/relaxation.h"
#include "engine/analysis/root_analysis.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_run.h"
#include "engine/run/solve_stages.h"
#include "engine/run/thread_split.h"

namespace solve_root {

namespace {
constexpr uint64_t PROGRESS_INTERVAL_MS = 1000;
}

TRootSolveCount::TRootSolveCount() {
    g_nRootSolveThreads.fetch_add(1);
    g_nActiveSearchThreads.fetch_add(1);
}
TRootSolveCount::~TRootSolveCount() {
    g_nActiveSearchThreads.fetch_sub(1);
    g_nRootSolveThreads.fetch_sub(1);
}

// The process's watch thread: started at the first watch, it sleeps while
// no watch is alive and polls them all every 10 ms while any is.
// Never destroyed: at the end of the process the thread, asleep with no
// watch left, ends with it; joining it would wait for it to wake up first,
// a wait that a busy machine makes long, at the end of every short solve.
class TRunWatchThread {
public:
    static TRunWatchThread& Get() {
        static TRunWatchThread* const instance = new TRunWatchThread;
        return *instance;
    }
    TRunWatchThread(const TRunWatchThread&) = delete;
    TRunWatchThread& operator=(const TRunWatchThread&) = delete;

    void Add(TRunWatch& watch) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_pThread || m_nPid != ::getpid()) {
                TStageClock clock(STAGE_THREAD_START);
                g_SolveStages.m_llThreadsStarted.fetch_add(1, std::memory_order_relaxed);
                (void)m_pThread.release();  // a thread of the parent process, not ours to join
                m_nPid = ::getpid();
                m_pThread = std::make_unique<platform::Thread>([this] { Loop(); });
            }
            watch.m_bWatched = true;
            m_vWatches.push_back(&watch);
        }
        m_cv.notify_all();
    }

    // Waits for a poll of `watch` that is running now.
    void Remove(TRunWatch& watch) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!watch.m_bWatched) return;
        watch.m_bWatched = false;
        m_vWatches.erase(std::find(m_vWatches.begin(), m_vWatches.end(), &watch));
    }

private:
    TRunWatchThread() = default;

    void Loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_vWatches.empty()) {
                m_cv.wait(lock, [this] { return !m_vWatches.empty(); });
                continue;
            }
            const uint64_t now = platform::GetTickCount64();
            for (size_t i = 0; i < m_vWatches.size();) {
                TRunWatch* w = m_vWatches[i];
                if (w->Poll(now)) {
                    ++i;
                } else {
                    w->m_bWatched = false;
                    m_vWatches.erase(m_vWatches.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            g_nRunWatchPolls.fetch_add(1, std::memory_order_acq_rel);
            m_cv.wait_for(lock, std::chrono::milliseconds(10));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<TRunWatch*> m_vWatches;
    pid_t m_nPid = 0;
    std::unique_ptr<platform::Thread> m_pThread;
};

TRunWatch::TRunWatch(TSolveRun* run, int32_t limitSeconds, uint64_t startTick)
    : m_pRun(run),
      m_ullDeadline(limitSeconds >= 0 && run != nullptr ? startTick + uint64_t(limitSeconds) * 1000 : UINT64_MAX),
      m_ullPromptAtStart(run != nullptr ? run->m_ullPromptMs.load() : 0),
      m_ullLastReport(startTick) {
    TRunWatchThread::Get().Add(*this);
}

bool TRunWatch::Poll(uint64_t now) {
    // The time the heuristics dialog stood open during the run is the
    // user's, not the search's: the limit moves on by it.
    const uint64_t prompt = m_pRun != nullptr ? m_pRun->m_ullPromptMs.load() - m_ullPromptAtStart : 0;
    if (m_ullDeadline != UINT64_MAX && now >= m_ullDeadline + prompt) {
        m_bHit.store(true, std::memory_order_release);
        RequestRunStateOf(m_pRun, RUNSTATE_STOP, RUNSTATE_ALL_THREADS);
        return false;
    }
    if (now - m_ullLastReport >= PROGRESS_INTERVAL_MS) {
        m_ullLastReport = now;
        Report();
    }
    return true;
}

void TRunWatch::SetLine(const TChessboard& child) {
    // Taken here, on the searching thread: the watch thread reports from
    // these copies and never reads the context itself.
    const TWatchReport facts =
        child.m_pSearchContext != nullptr ? MakeWatchReport(*child.m_pSearchContext) : TWatchReport{};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_Line = child;
    m_LineFacts = facts;
    m_LineContext = child.m_pSearchContext;
    m_Line.m_pSearchContext = nullptr;
    m_bHasLine = true;
}

void TRunWatch::Finish() { TRunWatchThread::Get().Remove(*this); }

void TRunWatch::ForgetLine(const TSearchContext* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bHasLine && m_LineContext == context) m_bHasLine = false;
}

void TRunWatch::Report() {
    const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire);
    if (callback == nullptr) return;
    // Held during the callback: the line's parent is its thread's root,
    // which ForgetLine keeps alive until then.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bHasLine) return;
    TChessboard line = m_Line;
    const TWatchReport facts = m_LineFacts;
    callback(&line, &facts);
}

std::vector<TMove> BuildRootMoveList(TChessboard& root, bool firstOfRun, TRootOrder* order) {
    TStageClock clock(STAGE_ANALYSIS);
    TMove legal[MAX_MOVES];
    uint8_t count = CollectLegalWhiteMoves(root, legal);
    count = AssignMoveSortKeys(root, count, legal);
    // Short stipulations keep the move-ordering keys: the analysis would
    // cost more than it saves.
    if (root.m_shPliesLeft > 3) count = AnalyseRootWhiteMoves(root, count, legal, firstOfRun, order);
    else if (firstOfRun) PromptForHeuristics(root);
    return std::vector<TMove>(legal, legal + count);
}

void ChooseRootHeuristics(TChessboard& root, TRootCandidateKeys* keys) {
    TStageClock clock(STAGE_CHOICE);
    TMove legal[MAX_MOVES];
    const uint8_t count = CollectLegalWhiteMoves(root, legal);
    // Counting the keys plays every first move and replies to it: about a
    // mate in two's search, spent only where the choice reads them.
    uint8_t figures = 0, pawns = 0, whiteFigures = 0, whitePawns = 0;
    CountFiguresAndPawns(root, figures, pawns, whiteFigures, whitePawns);
    TRootCandidateSummary candidates;
    if (figures + pawns > 7) {
        if (keys != nullptr && keys->m_bCounted) {
            candidates = keys->m_Summary;
        } else {
            candidates = SummariseRootCandidates(root, legal, count);
            if (keys != nullptr) keys->m_bCounted = true, keys->m_Summary = candidates;
        }
    }
    root.m_shSearchFlags = int16_t(uint16_t(root.m_shSearchFlags) | ChooseSpecialHeuristics(root, count, candidates));
    root.m_pSearchContext->m_nStartHeuristics = root.m_nHeuristics;
}

bool WaitWhilePaused(const TSolveRun* run, int16_t worker) {
    while (IsRunStateForThread(run, worker) && RunStateOf(run) == RUNSTATE_PAUSE) platform::SleepMs(10);
    return !IsStopForThread(run, worker);
}

bool IsRootSkipPending(const TSolveRun* run, uint16_t plies, int16_t worker) {
    if (RunStateOf(run) != RUNSTATE_SKIP || !IsRunStateForThread(run, worker)) return false;
    return uint16_t(ReorderRequestOf(run).m_shReorderLevel) >= plies;
}

uint8_t ServeRootSkipRequest(TSolveRun* run, int16_t worker) {
    const TReorderRequest request = ReorderRequestOf(run);
    while (!RestoreAfterServedSkipOf(run, request)) {
        if (IsStopForThread(run, worker)) break;
        platform::SleepMs(1);
    }
    return request.m_byReorderMode;
}

bool IsMateAfterWhiteMove(TChessboard& child) {
    if (!child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank)) return false;
    TMove replies[MAX_MOVES];
    return CollectLegalBlackMoves(child, replies) == 0;
}

namespace {

struct TForcedMateSettings {
    int8_t level, limit, customLimit, verify;
    bool custom, preliminary, kingZoneCaptures;
};

TForcedMateSettings ForcedMateSettingsOf(const TSearchContextData& c) {
    // A run starts its relaxation at the base level, whatever level the
    // last run's relaxation reached.
    return {c.m_chFFMBaseLevel, c.m_chFFMLevelLimit, c.m_chFFMCustomLimit, c.m_chVerifyHeuristics,
            c.m_bFFMCustom,     c.m_bFFMPreliminary, c.m_bFFMAddKingZoneCaptures};
}

void SetForcedMateSettings(TSearchContextData& c, const TForcedMateSettings& s) {
    c.m_chFFMLevel = c.m_chFFMBaseLevel = s.level;
    c.m_chFFMLevelLimit = s.limit;
    c.m_chFFMCustomLimit = s.customLimit;
    c.m_chVerifyHeuristics = s.verify;
    c.m_bFFMCustom = s.custom;
    c.m_bFFMPreliminary = s.preliminary;
    c.m_bFFMAddKingZoneCaptures = s.kingZoneCaptures;
}

}  // namespace

void CopyForcedMateSettings(TSearchContextData& dst, const TSearchContextData& src) {
    SetForcedMateSettings(dst, ForcedMateSettingsOf(src));
}

void ResetRootContext(TSearchContext& context) {
    const bool relax = context.m_bLetRelaxHeuristics, pass2 = context.m_bRunPass2;
    const TForcedMateSettings forcedMate = ForcedMateSettingsOf(context);
    context.ResetPositionData(true);
    context.m_bLetRelaxHeuristics = relax;
    context.m_bRunPass2 = pass2;
    SetForcedMateSettings(context, forcedMate);
}

void InheritPassState(TSearchContextData& w, const TSearchContextData& r) {
    w.m_chFFMLevel = r.m_chFFMLevel;
    w.m_chFFMBaseLevel = r.m_chFFMBaseLevel;
    w.m_chFFMLevelLimit = r.m_chFFMLevelLimit;
    w.m_chFFMCustomLimit = r.m_chFFMCustomLimit;
    w.m_bFFMCustom = r.m_bFFMCustom;
    w.m_bFFMPreliminary = r.m_bFFMPreliminary;
    w.m_nSavedHeuristics = r.m_nSavedHeuristics;
    w.m_chVerifyHeuristics = r.m_chVerifyHeuristics;
    w.m_bKeepKingOnEdgeStrict = r.m_bKeepKingOnEdgeStrict;
    w.m_bKeepKingOnEdgeAlmostStrict = r.m_bKeepKingOnEdgeAlmostStrict;
    w.m_bKeepKingOnEdgeInclCorner = r.m_bKeepKingOnEdgeInclCorner;
    w.m_bExtEdgeStrict = r.m_bExtEdgeStrict;
    w.m_bAssertBKSStrict = r.m_bAssertBKSStrict;
    w.m_byDLFUCount = r.m_byDLFUCount;
    std::copy(std::begin(r.m_aDLFUSquares), std::end(r.m_aDLFUSquares), w.m_aDLFUSquares);
    w.m_bDLFUPerBoard = r.m_bDLFUPerBoard;
    w.m_bApplyDLFUDynamically = r.m_bApplyDLFUDynamically;
    w.m_bDLFUSetByAnalysis = r.m_bDLFUSetByAnalysis;
    w.m_bDLFUJustRelaxed = r.m_bDLFUJustRelaxed;
    w.m_bHeuristicsFallback = r.m_bHeuristicsFallback;
    w.m_bySubPassLetterIndex = r.m_bySubPassLetterIndex;
    w.m_byRelaxationSlot = r.m_byRelaxationSlot;
    w.m_nPassHeuristics = r.m_nPassHeuristics;
}

TPassPlan StartPasses(TChessboard& root, uint64_t startTick) {
    TSearchContext& c = *root.m_pSearchContext;
    c.m_bSwapDLFUAndKeyFigure = false;
    c.m_bySubPassLetterIndex = 0;
    TPassPlan plan;
    plan.m_llExpectedPasses =
        std::max<int64_t>(1, ExpectedPassCount(CountRemainingRelaxations(root, false), root.m_nHeuristics,
                                               c.m_bRunPass2));
    SwitchPreliminaryFFMToExtEdge(root);
    c.m_nPassHeuristics = root.m_nHeuristics;
    root.m_byPass = 1;
    if (TSolveRun* run = RunOf(root)) run->PassStarting(startTick, plan.m_llExpectedPasses);
    return plan;
}

std::vector<TMove> PassRootMoves(TChessboard& root, const TPassPlan& plan, const std::vector<TMove>& first,
                                 const std::vector<TMove>& keys, TRootOrder* order) {
    std::vector<TMove> moves =
        plan.m_bySteps == 0 && root.m_byPass == 1 ? first : BuildRootMoveList(root, false, order);
    moves.resize(RemoveListedMoves(root, uint8_t(std::min<size_t>(moves.size(), 255)), moves.data(), keys));
    return moves;
}

namespace {

enum class TPassStep : uint8_t { kEnd, kNext, kTimed };

// The root's mask and pass number for the pass after this one; kTimed when
// the step that set them depends on how long the pass took.
TPassStep StepPass(TChessboard& root, TPassPlan& plan, bool doubtful) {
    TSearchContext& c = *root.m_pSearchContext;
    if (root.m_nHeuristics != 0) {
        const uint8_t step = TryRelaxSpecialHeuristics(root);
        if (step != RELAX_NOTHING) {
            if (step & 0x80) ++plan.m_llExpectedPasses;
            ++plan.m_bySteps;
            // Pass 1, then 1b, 1c, ...
            c.m_bySubPassLetterIndex = uint8_t(plan.m_bySteps + 1);
            c.m_nPassHeuristics = root.m_nHeuristics;
            return (step & 0x80) ? TPassStep::kTimed : TPassStep::kNext;
        }
    } else if (!doubtful) {
        // A pass without heuristics whose every "no mate" is proven is exact.
        return TPassStep::kEnd;
    }
    root.m_nHeuristics = 0;
    root.m_nHeurParams = 0;
    // One-colour play goes with its heuristic, as its relaxation step drops
    // it: the separated black bishop would otherwise still be set aside.
    root.m_byOneColorPlay = static_cast<uint8_t>(root.m_byOneColorPlay & ~3u);
    root.m_byPass = 2;
    c.m_nPassHeuristics = 0;
    c.m_bySubPassLetterIndex = 0;
    if (!c.m_bRunPass2) {
        plan.m_bPass2Skipped = true;
        return TPassStep::kEnd;
    }
    return TPassStep::kNext;
}

}  // namespace

bool NextPass(TChessboard& root, TPassPlan& plan, uint16_t plies, bool wanted, bool doubtful) {
    TSearchContext& c = *root.m_pSearchContext;
    if (root.m_byPass >= 2 || plies <= 1 || !wanted) return false;
    // Depths and lists the last pass left in the ply slots belong to its
    // mask; the next pass starts from clean slots, as a run does.
    c.ClearPlyArrays();
    std::fill(std::begin(c.m_aSlotDepth), std::end(c.m_aSlotDepth), uint16_t(0));
    return StepPass(root, plan, doubtful) != TPassStep::kEnd;
}

TPassAhead::TPassAhead(const TChessboard& root)
    : m_Board(root), m_pState(std::make_unique<TSearchContextData>()) {
    InheritPassState(*m_pState, *root.m_pSearchContext);
}

TPassAhead::~TPassAhead() = default;
TPassAhead::TPassAhead(TPassAhead&&) noexcept = default;
TPassAhead& TPassAhead::operator=(TPassAhead&&) noexcept = default;

bool TPassAhead::IsStateOf(const TChessboard& root) const { return Matches(root, *root.m_pSearchContext); }

bool TPassAhead::Matches(const TChessboard& root, const TSearchContextData& b) const {
    const TSearchContextData& a = *m_pState;
    return m_Board.m_nHeuristics == root.m_nHeuristics && m_Board.m_nHeurParams == root.m_nHeurParams &&
           m_Board.m_byPass == root.m_byPass && m_Board.m_byOneColorPlay == root.m_byOneColorPlay &&
           m_Board.m_shSearchFlags == root.m_shSearchFlags && a.m_chFFMLevel == b.m_chFFMLevel &&
           a.m_bFFMCustom == b.m_bFFMCustom && a.m_bFFMPreliminary == b.m_bFFMPreliminary &&
           a.m_byDLFUCount == b.m_byDLFUCount &&
           std::equal(std::begin(a.m_aDLFUSquares), std::end(a.m_aDLFUSquares), std::begin(b.m_aDLFUSquares)) &&
           a.m_bySubPassLetterIndex == b.m_bySubPassLetterIndex && a.m_byRelaxationSlot == b.m_byRelaxationSlot &&
           a.m_nPassHeuristics == b.m_nPassHeuristics && a.m_bKeepKingOnEdgeStrict == b.m_bKeepKingOnEdgeStrict &&
           a.m_bKeepKingOnEdgeAlmostStrict == b.m_bKeepKingOnEdgeAlmostStrict &&
           a.m_bExtEdgeStrict == b.m_bExtEdgeStrict && a.m_bAssertBKSStrict == b.m_bAssertBKSStrict;
}

std::vector<TPassAhead> PeekPasses(TChessboard& root, const TPassPlan& plan, uint16_t plies, size_t most) {
    std::vector<TPassAhead> passes;
    // Only a pass under heuristics knows what follows it: after one without,
    // pass 2 runs only when one of its "no mate" verdicts was doubtful.
    if (most == 0 || plies <= 1 || root.m_byPass >= 2 || root.m_nHeuristics == 0 || root.m_pSearchContext == nullptr)
        return passes;
    const TRelaxationDryRun dry(root);
    TPassPlan p = plan;
    while (passes.size() < most && root.m_byPass < 2) {
        // A step that reads the clock, or one that switches the problem's
        // safe mode (which the searches of this pass read), is known only
        // once this pass has ended.
        if (StepPass(root, p, false) != TPassStep::kNext || dry.SafeModeChanged()) break;
        passes.emplace_back(root);
    }
    return passes;
}

}  // namespace solve_root
