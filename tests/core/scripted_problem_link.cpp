/*
 * Answers the search's questions about its problem from a script. Each poll of the run state moves
 * a manual clock on by one and compares the time with the script's pause and request times, so a
 * stop or pause comes at a chosen poll instead of a real moment. SetRunStateScript has to be
 * called before the search, and the counters are read after it. The other functions give default
 * or refusing answers.
 */
#include "scripted_problem_link.h"

#include <atomic>

namespace {

TRunStateScript g_Script;
platform::ManualClock* g_pClock = nullptr;
int g_nPolls = 0, g_nPaused = 0, g_nFirstRequest = 0;
uint8_t g_byLastState = RUNSTATE_RUN;

}  // namespace

void SetRunStateScript(const TRunStateScript& script, platform::ManualClock* clock) {
    g_Script = script;
    g_pClock = clock;
    g_nPolls = g_nPaused = g_nFirstRequest = 0;
    g_byLastState = RUNSTATE_RUN;
}

int RunStatePolls() { return g_nPolls; }
int PausedRunStatePolls() { return g_nPaused; }
int FirstRequestPoll() { return g_nFirstRequest; }

uint8_t ProblemRunState(const TChessProblem* problem) {
    // Without a problem or a clock the poll is not counted and time stands still.
    if (!problem || !g_pClock) return RUNSTATE_RUN;
    g_pClock->Advance(1);
    ++g_nPolls;
    const uint64_t now = platform::GetTickCount64();
    // The request is tested first and so wins over the pause. With the clock at 0, a pause at 2
    // and a request at 4, poll 1 runs, polls 2 and 3 pause and poll 4 gets the request.
    g_byLastState = now >= g_Script.m_nRequestAt ? g_Script.m_byRequest
                    : now >= g_Script.m_nPauseAt ? uint8_t(RUNSTATE_PAUSE)
                                                 : uint8_t(RUNSTATE_RUN);
    if (g_byLastState == RUNSTATE_PAUSE) ++g_nPaused;
    // Polls count from 1, so 0 means that no request was served yet.
    if (now >= g_Script.m_nRequestAt && g_nFirstRequest == 0) g_nFirstRequest = g_nPolls;
    return g_byLastState;
}
int16_t ProblemRunStateThread(const TChessProblem*) { return g_Script.m_shThread; }
TReorderRequest ProblemReorderRequest(const TChessProblem*) {
    TReorderRequest r;
    r.m_shReorderLevel = g_Script.m_shReorderLevel;
    return r;
}
TProblemSearchSettings ProblemSearchSettings(const TChessProblem*) { return TProblemSearchSettings{}; }
TRelaxationProblemFields ProblemRelaxationFields(TChessProblem*) { return TRelaxationProblemFields{}; }
bool ProblemRequestRunState(TChessProblem*, uint8_t, int16_t) { return false; }
bool ProblemSetRunState(TChessProblem*, uint8_t, int16_t) { return false; }
bool ProblemRestoreAfterServedSkip(TChessProblem*, const TReorderRequest&) { return false; }
bool ProblemLowerStopOf(TChessProblem*, int16_t) { return false; }
void ProblemAddPositionCount(TChessProblem*, int64_t) {}
bool ProblemIsKeyMoveToStop(const TChessProblem*, const TMove&) { return false; }
const TSeaSnakeGuardMap* ProblemSeaSnakeGuards(const TChessProblem*) { return nullptr; }
bool ProblemHasSeaSnakeIntro(const TChessProblem*) { return false; }
void ProblemClearRunState(TChessProblem*) {}
int64_t ProblemSecondPositionCount(const TChessProblem*) { return 0; }
// Worker ids of the thread splits: distinct, above the key-move threads' range.
int16_t ProblemAllocateWorkerId(TChessProblem*, int16_t, uint16_t) {
    // Shared by all runs and not reset with the script: ids start at 256 and a released one is not
    // handed out again. Atomic, so threads asking at once get different ids.
    static std::atomic<int16_t> next{256};
    return next.fetch_add(1);
}
void ProblemReleaseWorkerId(TChessProblem*, int16_t) {}
