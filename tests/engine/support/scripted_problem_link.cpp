/*
 * Drives the state of one static run from a script held in shared statics. SetRunStateScript
 * resets the counts and the run and installs the look hook, and AttachScriptedRun points a board's
 * search context at that run. From then on each look at the run steps the clock, picks the state
 * for the new time and updates the counters the tests read.
 */
#include "scripted_problem_link.h"

#include "engine/run/search_context.h"
#include "engine/run/search_hooks.h"

namespace {

TRunStateScript g_Script;
platform::ManualClock* g_pClock = nullptr;
int g_nPolls = 0, g_nPaused = 0, g_nFirstRequest = 0;
TSolveRun g_Run;

// Each look at the state moves the clock on and posts the state the script
// gives for the time now.
void Look(TSolveRun& run) {
    if (&run != &g_Run || !g_pClock) return;
    g_pClock->Advance(1);
    ++g_nPolls;
    const uint64_t now = platform::GetTickCount64();
    // The request is tested first, so it wins once both times have passed: with a pause at 5 and a
    // request at 8, clock values 5 to 7 give a pause and 8 gives the request.
    const uint8_t state = now >= g_Script.m_nRequestAt ? g_Script.m_byRequest
                          : now >= g_Script.m_nPauseAt ? uint8_t(RUNSTATE_PAUSE)
                                                       : uint8_t(RUNSTATE_RUN);
    if (state == RUNSTATE_PAUSE) ++g_nPaused;
    if (now >= g_Script.m_nRequestAt && g_nFirstRequest == 0) g_nFirstRequest = g_nPolls;
    g_Run.m_byRunState = state;
}

}  // namespace

void SetRunStateScript(const TRunStateScript& script, platform::ManualClock* clock) {
    g_Script = script;
    g_pClock = clock;
    g_nPolls = g_nPaused = g_nFirstRequest = 0;
    g_Run.m_byRunState = RUNSTATE_RUN;
    g_Run.m_shRunStateThread = script.m_shThread;
    g_Run.m_shReorderLevel = uint16_t(script.m_shReorderLevel);
    g_pfnRunStateLookHook = clock != nullptr ? &Look : nullptr;
}

void AttachScriptedRun(TChessboard& board, bool attach) {
    if (board.m_pSearchContext != nullptr) board.m_pSearchContext->m_pRun = attach ? &g_Run : nullptr;
}

int RunStatePolls() { return g_nPolls; }
int PausedRunStatePolls() { return g_nPaused; }
int FirstRequestPoll() { return g_nFirstRequest; }
