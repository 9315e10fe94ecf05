#pragma once
// A run whose state follows a script on a manual clock, for the route tests.
// Every look at the state moves the clock on by one millisecond, so the
// script's times count looks (the route searches look once per level), and a
// request arrives at an exact point of a long search whatever the machine's
// speed. The problem link answers as for a position of no problem.
#include <cstdint>

#include "platform/clock.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/run.h"

struct TRunStateScript {
    uint64_t m_nPauseAt = UINT64_MAX;  // clock value from which the state is a pause ...
    uint64_t m_nRequestAt = UINT64_MAX;  // ... and from which it is the request below
    uint8_t m_byRequest = RUNSTATE_STOP;
    int16_t m_shThread = RUNSTATE_ALL_THREADS;  // the address of pause and request
    int16_t m_shReorderLevel = 0;
};

// Installs the script (clock null: the state stays RUN) and zeroes the counts.
void SetRunStateScript(const TRunStateScript& script, platform::ManualClock* clock);
// Makes the searches on `board` serve the scripted run (or none).
void AttachScriptedRun(TChessboard& board, bool attach = true);
// Looks at the state so far, and those that found a pause.
int RunStatePolls();
int PausedRunStatePolls();
// The look that first found the request (0: none yet).
int FirstRequestPoll();
