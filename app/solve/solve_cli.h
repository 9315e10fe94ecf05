#pragma once
// The console solver quorvel-solve as a function, so that tests can run it
// in their own process (with a manual clock and the search's hooks).
#include <cstdio>

// Runs the console solver on the arguments (argv[0] is the program name);
// results go to `out`, progress lines and messages to `err`. Returns the
// exit status: 0 every stored answer met, 1 one not met, 2 bad input.
int RunSolveCli(int argc, char** argv, FILE* out = stdout, FILE* err = stderr);

// For a process that ends once RunSolveCli has returned (quorvel-solve's
// own): the threads of its solves are left to end with the process, not
// woken and joined one by one at the end of every run.
void LeaveSolveCliThreadsToProcessEnd();
