// quorvel-solve: the console solver (app/solve/solve_cli.h).
#include "solve/solve_cli.h"

int main(int argc, char** argv) { return RunSolveCli(argc, argv); }
